#pragma once

// A fresh database with the persons module's tables and the other income and expenses,
// VxPersEASonst registered, persons 1 and 2, and a helper that writes a row as the form does.

#include "../persons/PersonsTestDatabase.h"
#include "VxTestMoney.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"

#include <QSqlQuery>

class OtherIncomeTestDatabase : public PersonsTestDatabase
{
public:
    explicit OtherIncomeTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {OtherIncomeDbSchema()})
    {
        RegisterOtherIncomeTableClasses();
        addPersons({1, 2});
    }

    // A US dollar worth 0.80 in the index currency from 2020 and 0.90 from 31 December 2021.
    void addDollar()
    {
        exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
              "1)",
              "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
              "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)",
              "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
              "VxWhrgKursInIndex) VALUES (2, 2, '2021-12-31', 0.9)"});
    }

    // The years of the person's assessments with their changed flag, "year:flag" in year order.
    QStringList years(int personId)
    {
        QStringList list;
        QSqlQuery query(db());
        query.exec(QStringLiteral("SELECT e.VxEStVeranlagungJahr, e.VxEStVeranlagungGeaendert "
                                  "FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
                                  "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
                                  "p.VxPersEStVeranlPersId = %1 ORDER BY e.VxEStVeranlagungJahr")
                       .arg(personId));
        while (query.next())
            list << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        return list;
    }
};

// One row of other income or expenses as the form enters it.
struct EASonstEntry
{
    int group = 1;
    const char *amount = "3000";
    int payments = 12;
    const char *rate = "2";
    QDate from = QDate(2020, 4, 1);
    QDate to = QDate();
    int person = 1;
    int currency = 0; // 0: the index currency the insert sets
    int taxPosition = 0;
    const char *taxShare = nullptr;
    const char *netAmount = nullptr;
    const char *netRate = nullptr;
};

// Appends and posts the row; the table stays on it.
inline void addEntry(VxPersEASonst &table, const EASonstEntry &e)
{
    using namespace OtherIncomeSchema;
    if (!table.Active())
        table.Reopen();
    table.Append();
    table.SetPersonId(e.person);
    table.FieldByName(GrpId).SetValue(e.group);
    table.FieldByName(Bez).SetValue(QStringLiteral("Eintrag"));
    table.FieldByName(Betrag).SetValue(money(e.amount));
    table.SetPaymentsPerYear(e.payments);
    table.FieldByName(Veraenderung).SetValue(money(e.rate));
    if (e.from.isValid())
        table.FieldByName(Von).SetValue(e.from);
    if (e.to.isValid())
        table.FieldByName(Bis).SetValue(e.to);
    if (e.currency > 0)
        table.SetCurrencyId(e.currency);
    if (e.taxPosition > 0)
        table.FieldByName(EStPosId).SetValue(e.taxPosition);
    if (e.taxShare)
        table.FieldByName(Steuerwirkung).SetValue(money(e.taxShare));
    if (e.netAmount)
        table.FieldByName(BetragNetto).SetValue(money(e.netAmount));
    if (e.netRate)
        table.FieldByName(VeraenderungNetto).SetValue(money(e.netRate));
    table.Post();
}
