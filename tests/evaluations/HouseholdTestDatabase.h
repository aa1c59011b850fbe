#pragma once

// A fresh database with every module up to the contracts, all asset and contract classes
// registered as the program registers them, and a household: Anna Anders (1, born 1 May 1960),
// her husband Bernd (2, born 15 July 1958) and their daughter Clara (3, born 2 March 1990).
// Anna holds one contract of every kind present:
//
//   kind (type)              key  notes
//   securities (3)            11  depot 100, begun 2015
//   bank deposit (4)          12  account 110, opened 2018
//   insurance (8)             13  Clara is the beneficiary, 2010 to 2040
//   closed-end fund (11)      14  joined 2012
//   real estate (9)           15  bought 2005
//   other income (10)         16  group 1, 3000 a month from 2020, type group 3
//   loan (2)                  17  10,000 US dollars, account 120 opened 2020
//   other asset (5)           18  worth 25,000, no dates
//
// The US dollar (2) is worth 0.80 in the index currency (euro, 1) from 2020.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsModule.h"
#include "assets/AssetsSchema.h"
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
    return {AssetsDbSchema(),      LoansDbSchema(),      SecuritiesDbSchema(),
            OtherAssetsDbSchema(), DepositsDbSchema(),   OtherIncomeDbSchema(),
            InsuranceDbSchema(),   RealEstateDbSchema(), FundsDbSchema()};
}

class HouseholdTestDatabase : public PersonsTestDatabase
{
public:
    static inline const QDate BeginOf2015 = QDate(2015, 1, 1);

    explicit HouseholdTestDatabase(const QString &kind, bool withContracts = true)
        : PersonsTestDatabase(kind, 7, householdSchemas())
    {
        RegisterAssetsData();
        RegisterContractsData();
        exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
              "VALUES (1, 'Anders', 'Anna', '1960-05-01')",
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

    void addContracts()
    {
        exec({// securities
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
              // loan in US dollars
              "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
              "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (120, 1, 4, 0, "
              "'2020-01-01', 'KR-120')",
              "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag, "
              "VxPersKreditWhrgId) VALUES (17, 120, 10000, 2)",
              // other asset
              "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
              "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (18, 1, 'Oldtimer', 25000)"});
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
