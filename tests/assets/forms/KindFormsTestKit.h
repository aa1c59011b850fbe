/*
 * Builds a test database that adds the deposit, building-society and other-asset schemas to the
 * loan tables, and registers the matching table classes and forms. After the constructor writes
 * the master data and resets the key counters, a test adds the rows it needs with the add…
 * helpers, opens a form, and reads the results back with value, dateValue or count. Every helper
 * returns the exec result, so a false can be checked before the form is opened. A failed
 * master-data or counter write ends the process through qFatal instead of failing one test.
 */
#pragma once

// What the tests of the deposit, building-society and other-asset forms share: the assets forms'
// database with the loans, deposits, building-society contracts and other assets (persons
// 1 "Anders, Anna" and 2 "Brandt, Bernd", bank 1, EUR 1 and USD 2), and helpers that write
// accounts with their contracts as stored rows.

#include "LoanFormTestKit.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/DepositsSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersBankanlagen.h"
#include "assets/VxPersBausparen.h"
#include "assets/VxPersSonstAnlagen.h"

class KindFormsFixture : public PersonsFormsFixture
{
public:
    // The schema list matches LoanFormFixture's, plus the deposit, building-society and
    // other-asset schemas. All the Register… calls run before the first exec, so the tables are
    // registered before any row is written.
    explicit KindFormsFixture(const QString &kind)
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), SecuritiesDbSchema(), IntegrationDbSchema(),
                               AssetTest::Schema(), linkTestSchema(), LoansDbSchema(),
                               DepositsDbSchema(), BuildingSocietyDbSchema(),
                               OtherAssetsDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterCommissionTableClasses();
        RegisterLoanTableClasses();
        RegisterDepositsData();
        RegisterBuildingSocietyData();
        RegisterOtherAssetTableClasses();
        AssetTest::RegisterKinds();
        RegisterAssetsForms();
        // Only USD 2 is inserted here, so currency 1 has to come from one of the schemas above. A
        // later addDeposit or addBSV relies on currency 1 existing.
        if (!exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(1, 'Anders', 'Anna')",
                   "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(2, 'Brandt', 'Bernd')",
                   "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgZeichen, VxWhrgBez, "
                   "VxWhrgAnzEinheiten) VALUES (2, 'USD', '$', 'US-Dollar', 1)",
                   "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                   "(1, '10020030', 'Testbank')"}))
            qFatal("master data not written");
        // Keys drawn by the forms come after the ones the tests write.
        for (const char *table :
             {"VxPersKto", "VxPersBankanlage", "VxPersBankanlageKond", "VxPersBankanlageUmsatz",
              "VxPersBSV", "VxPersBSVUmsatz", "VxPersSonstAnlage", "VxPersKredit"})
            if (!exec({QStringLiteral("DELETE FROM BsNumberInc WHERE BsNumberIncName = '%1'")
                           .arg(QLatin1String(table)),
                       QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                      "BsNumberIncValue) VALUES ('%1', 0, 1000)")
                           .arg(QLatin1String(table))}))
                qFatal("counters not written");
    }
    // Only these three AssetTest names are unregistered. The registrations made by the other
    // Register… calls in the constructor stay in place.
    ~KindFormsFixture()
    {
        for (const QString &name : {AssetTest::Vertrag, AssetTest::KtoVertrag, AssetTest::Konto})
            UnregisterDbTableClass(name);
    }

    // An account of the type for the person (type 3 deposits, 5 building society).
    bool addAccount(int accountId, int personId, int typeId)
    {
        // The account number is built from the id, so account 101 gets 'K-101'. The opening date
        // 2020-01-01, bank 1 and VxPersKtoFremd 0 are the same for every type.
        return exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                    "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoNr, "
                                    "VxPersKtoEroeffnung, VxPersKtoBLZ) VALUES "
                                    "(%1, %2, %3, 0, 'K-%1', '2020-01-01', 1)")
                         .arg(accountId)
                         .arg(personId)
                         .arg(typeId)});
    }

    // A deposit without generation on a new account of the person.
    bool addDeposit(int accountId, int depositId, int personId, const QString &maturity)
    {
        // Because of &&, the deposit is inserted only after the account insert succeeds. If the
        // deposit insert then fails, the account row stays behind and the call still returns
        // false.
        return addAccount(accountId, personId, 3) &&
               exec({QStringLiteral("INSERT INTO VxPersBankanlage (VxPersBankAnlId, "
                                    "VxPersBankAnlKtoId, VxPersBankAnlArt, VxPersBankAnlWhrg, "
                                    "VxPersBankAnlFaellig, VxPersBankAnlGenUmsaetze) VALUES "
                                    "(%1, %2, 1, 1, '%3', 0)")
                         .arg(depositId)
                         .arg(accountId)
                         .arg(maturity)});
    }

    bool addDepositRate(int id, int depositId, const QString &from, const QString &rate)
    {
        // The rate has no end date (Bis is NULL). `rate` is inserted unquoted, so it must be SQL
        // numeric text such as "2.5", while `from` is quoted as a date.
        return exec({QStringLiteral("INSERT INTO VxPersBankanlageKond (VxPersBankAnlKondId, "
                                    "VxPersBankAnlKondAnlId, VxPersBankAnlKondVon, "
                                    "VxPersBankAnlKondBis, VxPersBankAnlKondSatz) VALUES "
                                    "(%1, %2, '%3', NULL, %4)")
                         .arg(id)
                         .arg(depositId)
                         .arg(from, rate)});
    }

    bool addDepositRow(int id, int depositId, const QString &date, const QString &amount)
    {
        // `amount` fills both Betrag and Stand, so "100" gives a row with amount 100 and balance
        // 100. A second row is therefore not stacked on the balance of the first. Bez is fixed at
        // 2 and BenutzerDef at 1.
        return exec({QStringLiteral("INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
                                    "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, "
                                    "VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
                                    "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzBenutzerDef) "
                                    "VALUES (%1, %2, '%3', 2, %4, %4, 1)")
                         .arg(id)
                         .arg(depositId)
                         .arg(date, amount)});
    }

    // A loan account of the person (type 4) with its loan of 100000 in EUR, opened 2020.
    bool addLoan(int accountId, int loanId, int personId, const QString &name)
    {
        // Unlike LoanFormFixture::addLoan, this writes no loan type and no details, only the name,
        // the amount 100000 and currency 1.
        return addAccount(accountId, personId, 4) &&
               exec({QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                                    "VxPersKreditBez, VxPersKreditBetrag, VxPersKreditWhrgId) "
                                    "VALUES (%1, %2, '%3', 100000, 1)")
                         .arg(loanId)
                         .arg(accountId)
                         .arg(name)});
    }

    // A building-society contract without generation on a new account of the person.
    bool addBSV(int accountId, int contractId, int personId, const QString &allocation,
                int currencyId = 1, const QString &loanId = QStringLiteral("NULL"))
    {
        // `loanId` is SQL text inserted unquoted. The default "NULL" leaves the contract without a
        // loan, and "7" links it to loan 7. The sum is fixed at 50000 and both generation flags at
        // 0.
        return addAccount(accountId, personId, 5) &&
               exec({QStringLiteral("INSERT INTO VxPersBSV (VxPersBSVId, VxPersBSVKtoId, "
                                    "VxPersBSVWhrg, VxPersBSVZugeteiltAm, VxPersBSVSumme, "
                                    "VxPersBSVGenSparumsaetze, VxPersBSVGenZins, "
                                    "VxPersBSVKreditId) VALUES (%1, %2, %3, '%4', 50000, 0, 0, "
                                    "%5)")
                         .arg(contractId)
                         .arg(accountId)
                         .arg(currencyId)
                         .arg(allocation, loanId)});
    }

    QDate dateValue(const QString &sql) const
    {
        // left(10) keeps the date part of a date-time text, so "2030-06-30 00:00:00" gives 30 June
        // 2030. A NULL or unparsable value gives an invalid QDate.
        return QDate::fromString(value(sql).toString().left(10), Qt::ISODate);
    }

    int count(const QString &table, const QString &where = QString()) const
    {
        // A non-empty `where` is appended after " WHERE ". For example, count("VxPersKto",
        // "VxPersKtoPersId = 1") runs SELECT COUNT(*) FROM VxPersKto WHERE VxPersKtoPersId = 1. A
        // failed query reads as 0.
        return value(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                         .arg(table, where.isEmpty() ? QString() : " WHERE " + where))
            .toInt();
    }
};
