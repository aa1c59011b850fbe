#pragma once

// A fresh database with the persons module's tables and the loans, the loan table classes
// registered, and helpers that write an account, a loan and its conditions the way the loan
// form does.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/VxPersKreditZhlgKond.h"

#include <QTest>

// The payment intervals of the master tables.
namespace TestInterval {
inline constexpr int Once = 1;
inline constexpr int Monthly = 2;
inline constexpr int Quarterly = 3;
} // namespace TestInterval

class LoansTestDatabase : public PersonsTestDatabase
{
public:
    explicit LoansTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {AssetsDbSchema(), LoansDbSchema()})
    {
        RegisterLoanTableClasses();
        addPersons({1, 2});
    }

    // A loan account of the person, opened on the date; its key.
    int addAccount(int personId, const QDate &opening)
    {
        static int next = 0;
        const int id = 100 + ++next;
        exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                             "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (%1, %2, 4, 0, '%3')")
                  .arg(id)
                  .arg(personId)
                  .arg(opening.toString(Qt::ISODate))});
        return id;
    }
};

// A loan on a new account with its conditions table, opened as the loan form opens them.
struct TestLoan
{
    std::unique_ptr<VxPersKredit> loan = std::make_unique<VxPersKredit>();

    TestLoan(LoansTestDatabase &db, const char *amount, const QDate &opening = QDate(2024, 1, 1),
             const char *maxSoti = "0")
    {
        const int account = db.addAccount(1, opening);
        loan->Reopen();
        loan->Append();
        loan->SetAccountId(account);
        loan->FieldByName(LoansSchema::KreditBetrag)
            .SetValue(Var::fromMoney(*Money::fromString(QString::fromLatin1(amount))));
        loan->FieldByName(LoansSchema::KreditMaxSotiJahr)
            .SetValue(Var::fromMoney(*Money::fromString(QString::fromLatin1(maxSoti))));
        loan->Post();
    }

    VxPersKreditZhlgKond &conditions() { return *loan->GetPaymentConditions(); }
    VxPersKreditUmsatz &schedule() { return *loan->GetSchedule(); }

    // Monthly interest and payments unless told otherwise; an empty rate: interest-only.
    void addCondition(const QDate &von, const QDate &bis, const char *zins, const char *rate,
                      int interest = TestInterval::Monthly, int payment = TestInterval::Monthly,
                      bool fixedRate = false)
    {
        VxPersKreditZhlgKond &c = conditions();
        c.Append();
        c.FieldByName(LoansSchema::ZhlgKondKrId).SetValue(loan->GetId());
        c.FieldByName(LoansSchema::ZhlgKondVon).SetValue(von);
        if (bis.isValid())
            c.FieldByName(LoansSchema::ZhlgKondBis).SetValue(bis);
        c.FieldByName(LoansSchema::ZhlgKondZins).SetValue(money(zins));
        c.FieldByName(LoansSchema::ZhlgKondZinsberech).SetValue(interest);
        if (fixedRate)
            c.FieldByName(LoansSchema::ZhlgKondZinsBindg).SetValue(1);
        if (rate) {
            c.FieldByName(LoansSchema::ZhlgKondRate).SetValue(money(rate));
            c.FieldByName(LoansSchema::ZhlgKondZahlweise).SetValue(payment);
        } else {
            c.FieldByName(LoansSchema::ZhlgKondTilgung).SetValue(0);
        }
        c.Post();
    }

    static Variant money(const char *text)
    {
        return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
    }
};
