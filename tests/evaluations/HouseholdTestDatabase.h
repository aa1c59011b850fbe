#pragma once

// A fresh database with every module up to the contracts, all asset and contract classes
// registered as the program registers them, and a household: Anna Anders (1, born 1 May 1970,
// retiring on 1 May 2037),
// her husband Bernd (2, born 15 July 1958) and their daughter Clara (3, born 2 March 1990).
// Anna holds one contract of every kind present:
//
//   kind (type)              key  notes
//   securities (3)            11  depot 100, begun 2015
//   bank deposit (4)          12  account 110, opened 2018
//   building society (7)      20  account 130, opened 2019
//   insurance (8)             13  Clara is the beneficiary, 2010 to 2040
//   closed-end fund (11)      14  joined 2012
//   real estate (9)           15  bought 2005
//   other income (10)         16  group 1, 3000 (net 2000) a month from 2020, +2 % a year;
//                                 type group 3
//                             19  her pension, group 7, 1500 a month from 1 May 2037, +1 %
//   loan (2)                  17  10,000 US dollars, account 120 opened 2020
//   other asset (5)           18  worth 25,000, no dates
//
// The US dollar (2) is worth 0.80 in the index currency (euro, 1) from 2020.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsModule.h"
#include "assets/AssetsSchema.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/DepositsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "contracts/ContractsModule.h"
#include "contracts/FundsSchema.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/RealEstateSchema.h"

#include <QSqlQuery>

inline QList<CDbSchema> householdSchemas()
{
    return {AssetsDbSchema(),      LoansDbSchema(),     SecuritiesDbSchema(),
            OtherAssetsDbSchema(), DepositsDbSchema(),  BuildingSocietyDbSchema(),
            OtherIncomeDbSchema(), InsuranceDbSchema(), RealEstateDbSchema(),
            FundsDbSchema()};
}

// The statements that write Anna's contracts (the table above).
inline QStringList householdContracts()
{
    return {// securities
            "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) VALUES "
            "(10, 'Aktienfonds', 1, 0)",
            "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
            "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (100, 1, 2, 0, "
            "'2015-01-01', 'D-100')",
            "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
            "VxPersWPBeginn) VALUES (11, 100, 10, '2015-01-01')",
            // bank deposit
            "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
            "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (110, 1, 3, 0, "
            "'2018-01-01', 'K-110')",
            "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId) VALUES (12, 110)",
            // building-society contract
            "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
            "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (130, 1, 5, 0, "
            "'2019-01-01', 'B-130')",
            "INSERT INTO VxPersBSV (VxPersBSVId, VxPersBSVKtoId) VALUES (20, 130)",
            // insurance for the daughter
            "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
            "VxPersVersPersIdBerechtigt, VxPersVersBeginn, VxPersVersEnde, VxPersVersNr) "
            "VALUES (13, 1, 3, '2010-01-01', '2040-12-31', 'V-13')",
            // closed-end fund
            "INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsTeilverkauf) VALUES (1, "
            "'Solarpark', 0)",
            "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId, "
            "VxPersGFondsBeitritt) VALUES (14, 1, 1, '2012-06-01')",
            // real estate
            "INSERT INTO VxImmobilie (VxImmoId) VALUES (777)",
            "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
            "VxPersImmoAnteil, VxPersImmoEigen, VxPersImmoDatum) VALUES (15, 1, 777, 100, 0, "
            "'2005-03-01')",
            // other income
            "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
            "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
            "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, VxPersEASonstVon) VALUES (16, "
            "1, 1, 'Gehalt', 3000, 12, 2, '2020-01-01')",
            "UPDATE VxPersEASonst SET VxPersEASonstBetragNetto = 2000, "
            "VxPersEASonstVeraenderungNetto = 2 WHERE VxPersEASonstId = 16",
            "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
            "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
            "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, VxPersEASonstVon) VALUES (19, "
            "1, 7, 'Rente', 1500, 12, 1, '2037-05-01')",
            // loan in US dollars
            "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
            "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (120, 1, 4, 0, "
            "'2020-01-01', 'KR-120')",
            "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag, "
            "VxPersKreditWhrgId) VALUES (17, 120, 10000, 2)",
            // other asset
            "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
            "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (18, 1, 'Oldtimer', 25000)"};
}

class HouseholdTestDatabase : public PersonsTestDatabase
{
public:
    static inline const QDate BeginOf2015 = QDate(2015, 1, 1);

    explicit HouseholdTestDatabase(const QString &kind, bool withContracts = true,
                                   const QList<CDbSchema> &moreSchemas = {})
        : PersonsTestDatabase(kind, 7, householdSchemas() + moreSchemas)
    {
        RegisterAssetsData();
        RegisterContractsData();
        exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
              "VALUES (1, 'Anders', 'Anna', '1970-05-01')",
              "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
              "VALUES (2, 'Anders', 'Bernd', '1958-07-15')",
              "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
              "VALUES (3, 'Anders', 'Clara', '1990-03-02')",
              "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
              "1)",
              "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
              "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)"});
        if (withContracts)
            addContracts();
    }

    void addContracts() { exec(householdContracts()); }

    // The household keeps its books in Swiss francs (3), the index currency from now on. The
    // euro is worth 1.20 francs from 2018, 1.50 from 2024, 1.60 from 2026 and 1.70 from
    // February 2027; the dollar 0.80 from 2020 (as above) and 0.90 from 2026. The contracts
    // get amounts in three currencies:
    //   - the deposit (12) in francs: 60,000 paid in on 2 January 2024, 3,000 interest at the
    //     end of 2024; 100 a month from January 2027 up to its target sum of 63,300 (three
    //     instalments);
    //   - the building-society contract (20) in euros: contract sum 20,000, 1,000 saved on
    //     30 June 2024, 50 interest at the end of 2024; 200 a month from January 2027 up to
    //     its allocation on 31 March 2027;
    //   - the loan (17) in dollars: two instalments of 600 in 2024 (tax results -100 and -95)
    //     leave 8,995.
    // Call it after the contracts are written.
    bool useFrancsAsIndexCurrency()
    {
        return exec(
            {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (3, 'CHF', "
             "1)",
             "UPDATE VxParam SET VxParamWert = 'CHF' WHERE VxParamName = 'PrmIdxWhrg' AND "
             "VxParamMitarbId IS NULL",
             "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
             "VxWhrgKursInIndex) VALUES (2, 1, '2018-01-01', 1.2), (3, 1, '2024-01-01', 1.5), "
             "(4, 1, '2026-01-01', 1.6), (5, 1, '2027-02-01', 1.7), (6, 2, '2026-01-01', 0.9)",
             // the deposit in francs
             "UPDATE VxPersBankanlage SET VxPersBankAnlWhrg = 3, VxPersBankAnlSparbetrag = 100, "
             "VxPersBankAnlSparIntervall = 2, VxPersBankAnlSpardatum = '2027-01-01', "
             "VxPersBankAnlSparTag = 1, VxPersBankAnlZielsumme = 63300, "
             "VxPersBankAnlGenUmsaetze = 0 "
             "WHERE VxPersBankAnlId = 12",
             "INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
             "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, "
             "VxPersBankAnlUmsatzBetrag, VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, "
             "VxPersBankAnlUmsatzZins, VxPersBankAnlUmsatzBenutzerDef) VALUES "
             "(1201, 12, '2024-01-02', 2, 60000, 60000, 0, 0, 1), "
             "(1202, 12, '2024-12-31', 4, 3000, 63000, 0, 1, 1)",
             // the building-society contract in euros
             "UPDATE VxPersBSV SET VxPersBSVWhrg = 1, VxPersBSVSumme = 20000, "
             "VxPersBSVSparbetrag = 200, VxPersBSVSparIntervall = 2, "
             "VxPersBSVSpardatum = '2027-01-01', VxPersBSVSparTag = 1, "
             "VxPersBSVZugeteiltAm = '2027-03-31', VxPersBSVGenSparumsaetze = 0, "
             "VxPersBSVGenZins = 0 WHERE VxPersBSVId = 20",
             "INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, VxPersBSVUmsatzBSVId, "
             "VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
             "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, VxPersBSVUmsatzIstZins, "
             "VxPersBSVUmsatzBenutzerDef) VALUES "
             "(2001, 20, '2024-06-30', 1, 1000, 1000, 0, 0, 1), "
             "(2002, 20, '2024-12-31', 4, 50, 1050, 0, 1, 1)",
             // the loan's schedule in dollars
             "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
             "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, "
             "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
             "VxPersKrUmsatzStErg) VALUES "
             "(1701, 17, '2024-06-30', 600, 100, 500, 0, 9500, -100), "
             "(1702, 17, '2024-12-31', 600, 95, 505, 0, 8995, -95)"});
    }

    // A further person "Name, Vorname".
    bool addPerson(int id, const QString &name, const QString &firstName)
    {
        return exec({QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                    "VxPersonVorname) VALUES (%1, '%2', '%3')")
                         .arg(id)
                         .arg(name, firstName)});
    }

    // A row of other income or expenses: the same amount every year of the group (in the
    // index currency) from 1 January of the first year, up to 31 December of the last (0: no
    // end).
    bool addYearly(int id, int personId, int groupId, int perYear, int fromYear, int toYear = 0)
    {
        return exec(
            {QStringLiteral("INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
                            "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
                            "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, VxPersEASonstVon, "
                            "VxPersEASonstBis) VALUES (%1, %2, %3, 'Eintrag %1', %4, 1, 0, "
                            "'%5-01-01', %6)")
                 .arg(id)
                 .arg(personId)
                 .arg(groupId)
                 .arg(perYear)
                 .arg(fromYear)
                 .arg(toYear > 0 ? QStringLiteral("'%1-12-31'").arg(toYear)
                                 : QStringLiteral("NULL"))});
    }

    // A household assessment of the year with its income tax and surcharge, linked to the
    // persons (link keys id * 10 + 1, + 2, ...). Needs the assessment's schema.
    bool addAssessment(int id, int year, const QList<int> &persons, int tax, int surcharge)
    {
        QStringList statements{
            QStringLiteral("INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                           "VxEStVeranlagungJahr, VxEStVeranlagungAnzKinder, "
                           "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                           "VxEStVeranlagungGeaendert, VxEStVeranlagungSteuer, "
                           "VxEStVeranlagungSoli) VALUES (%1, %2, 0, 0, 1, 0, %3, %4)")
                .arg(id)
                .arg(year)
                .arg(tax)
                .arg(surcharge)};
        for (int i = 0; i < persons.size(); ++i)
            statements << QStringLiteral("INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                                         "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) "
                                         "VALUES (%1, %2, %3)")
                              .arg(id * 10 + i + 1)
                              .arg(id)
                              .arg(persons[i]);
        return exec(statements);
    }

    // A currency with its rates (rate in the index currency from the day).
    bool addCurrency(int id, const QString &code, const QList<std::pair<QDate, double>> &rates)
    {
        QStringList statements{QStringLiteral("INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, "
                                              "VxWhrgAnzEinheiten) VALUES (%1, '%2', 1)")
                                   .arg(id)
                                   .arg(code)};
        int key = id * 100;
        for (const auto &[day, rate] : rates)
            statements << QStringLiteral("INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                                         "VxWhrgKursDatum, VxWhrgKursInIndex) VALUES (%1, %2, "
                                         "'%3', %4)")
                              .arg(++key)
                              .arg(id)
                              .arg(day.toString(Qt::ISODate))
                              .arg(rate);
        return exec(statements);
    }

    // An insurance contract of the person (dates null for none).
    bool addInsurance(int id, int personId, const QDate &begin, const QDate &end,
                      int beneficiary = 0)
    {
        const auto date = [](const QDate &d) {
            return d.isValid() ? u'\'' + d.toString(Qt::ISODate) + u'\'' : QStringLiteral("NULL");
        };
        return exec(
            {QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, "
                            "VxPersVersPersId, VxPersVersPersIdBerechtigt, "
                            "VxPersVersBeginn, VxPersVersEnde) VALUES (%1, %2, %3, %4, %5)")
                 .arg(id)
                 .arg(personId)
                 .arg(beneficiary > 0 ? QString::number(beneficiary) : QStringLiteral("NULL"))
                 .arg(date(begin), date(end))});
    }
};
