/*
 * Builds on the persons test database: the constructor adds the asset, loan and real-estate
 * schemas, registers the loan and real-estate classes and adds persons 1 and 2. The query helpers
 * read rows back as text lines that a test can compare. The free functions write through the table
 * classes as the form does. addScenario returns the key that ObjectEntry::scenario takes.
 * addObject returns the object's key, which addShare takes, and it leaves the table on the posted
 * object, which addParam needs because it reads that object's key.
 */
#pragma once

// A fresh database with the persons module's tables, the loans and the real-estate tables,
// the loan and real-estate classes registered, persons 1 and 2, and helpers that write an
// object, its parameter rows, a scenario with rates and owner shares as the form does.

#include "../persons/PersonsTestDatabase.h"
#include "VxTestMoney.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersImmobilien.h"
#include "persons/VxFieldAccess.h"

#include <QSqlQuery>

class RealEstateTestDatabase : public PersonsTestDatabase
{
public:
    explicit RealEstateTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {AssetsDbSchema(), LoansDbSchema(), RealEstateDbSchema()})
    {
        RegisterLoanTableClasses();
        RegisterRealEstateObjectClasses();
        RegisterRealEstateShareClasses();
        addPersons({1, 2});
    }

    // A US dollar worth 0.80 in the index currency from 2020 and 0.90 from 31 December 2021.
    void addDollar()
    {
        // Currency key 2 gets two dated rows, so dates on either side of 31 December 2021 can meet
        // different rates.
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
        // Both columns are read with toInt, so a null flag shows as 0; a row for 2021 with the
        // flag set reads "2021:1".
        while (query.next())
            list << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        return list;
    }

    int count(const QString &sql)
    {
        QSqlQuery query(db());
        query.exec(sql);
        // Returns -1 when the query fails or yields no row, so a failed count is never mistaken
        // for a count of 0.
        return query.next() ? query.value(0).toInt() : -1;
    }

    // The object's yearly rows as "year rent costs depreciation", in year order.
    QStringList yearRows(int objectId)
    {
        QStringList list;
        QSqlQuery query(db());
        query.exec(QStringLiteral("SELECT VxImmoEAJahr, VxImmoEAMiete, VxImmoEAKosten, "
                                  "VxImmoEAAfa FROM VxImmoEinnahmeAusgabe WHERE VxImmoEAImmoId = "
                                  "%1 ORDER BY VxImmoEAJahr")
                       .arg(objectId));
        // A null column becomes "-". A value that Money::fromString cannot parse falls back to a
        // default Money instead of failing the read.
        const auto amount = [](const QVariant &v) {
            return v.isNull() ? QStringLiteral("-")
                              : Money::fromString(v.toString()).value_or(Money()).toString(2);
        };
        // The year is the first argument; the three amounts are filled in one multi-argument arg
        // call, so a "%" inside one amount's text is not replaced by the next amount.
        while (query.next())
            list << QStringLiteral("%1 %2 %3 %4")
                        .arg(query.value(0).toInt())
                        .arg(amount(query.value(1)), amount(query.value(2)),
                             amount(query.value(3)));
        return list;
    }
};

struct ObjectEntry
{
    const char *basis = nullptr;
    // An invalid start or end date leaves that field unset instead of writing a null date.
    QDate start{};
    QDate end{};
    int constructionYear = 0;
    // 0 leaves the depreciation scenario unset; pass a key from addScenario to link one.
    int scenario = 0;
    int currency = 0; // 0: the index currency the insert sets
    const char *value = "400000";
    const char *price = "300000";
};

// Appends and posts an object; the table stays on it.
inline int addObject(VxImmobilie &table, const ObjectEntry &e)
{
    using namespace RealEstateSchema;
    // A closed table is reopened first so that Append has an open data set to work on.
    if (!table.Active())
        table.Reopen();
    table.Append();
    table.FieldByName(ImmoBez).SetValue(QStringLiteral("Haus am See"));
    table.FieldByName(ImmoArtId).SetValue(2);
    table.FieldByName(ImmoRisikoklasse).SetValue(3);
    table.FieldByName(ImmoWert).SetValue(money(e.value));
    table.FieldByName(ImmoKaufpreis).SetValue(money(e.price));
    if (e.basis)
        table.FieldByName(ImmoAfaGrundlage).SetValue(money(e.basis));
    if (e.start.isValid())
        table.FieldByName(ImmoAfaBeginn).SetValue(e.start);
    if (e.end.isValid())
        table.FieldByName(ImmoAfaEnde).SetValue(e.end);
    if (e.constructionYear)
        table.FieldByName(ImmoBaujahr).SetValue(e.constructionYear);
    if (e.scenario)
        table.SetDepreciationScenarioId(e.scenario);
    if (e.currency)
        table.SetCurrencyId(e.currency);
    table.Post();
    // The key is read after Post, when the posted row is current.
    return table.GetId();
}

inline void addParam(VxImmobilie &object, int from, int to, int kind, const char *value,
                     const char *growth = "0")
{
    using namespace RealEstateSchema;
    // The parameter rows belong to the current object, so it must be posted first; otherwise GetId
    // yields no usable key for SetObjectId.
    VxImmoEAParam &p = *object.GetIncomeExpenseParams();
    p.Append();
    p.SetObjectId(object.GetId());
    p.FieldByName(ParamVon).SetValue(from);
    p.FieldByName(ParamBis).SetValue(to);
    p.FieldByName(ParamArt).SetValue(kind);
    p.FieldByName(ParamWert).SetValue(money(value));
    p.FieldByName(ParamStgrg).SetValue(money(growth));
    p.Post();
}

struct RateEntry
{
    int kind = 1;
    int years = 0;
    const char *rate = "2";
    // 0 takes the next number from a counter that only non-zero-position entries skip: positions
    // {0, 5, 0} are written as 1, 5, 2.
    int position = 0; // 0: after the last
};

// A new scenario with the rates; its key.
inline int addScenario(const QList<RateEntry> &rates)
{
    using namespace RealEstateSchema;
    VxImmoAfaSzenario scenario;
    scenario.Reopen();
    scenario.Append();
    scenario.FieldByName(SzenBez).SetValue(QStringLiteral("Szenario"));
    scenario.Post();
    // The scenario's key is read after Post so that every rate row can point at it.
    const int id = FieldInt(scenario, SzenId);
    VxImmoAfaSatz &r = *scenario.GetRates();
    int position = 0;
    for (const RateEntry &rate : rates) {
        r.Append();
        r.FieldByName(SatzSzenId).SetValue(id);
        // An explicit position is written as it stands, so two entries can end up with the same
        // number.
        r.FieldByName(SatzPos).SetValue(rate.position ? rate.position : ++position);
        r.FieldByName(SatzArtId).SetValue(rate.kind);
        r.FieldByName(SatzJahre).SetValue(rate.years);
        r.FieldByName(SatzSatz).SetValue(money(rate.rate));
        r.Post();
    }
    return id;
}

// A share of the object for the person; its key.
inline int addShare(VxPersImmobilie &shares, int person, int object, double percent,
                    const QDate &date)
{
    if (!shares.Active())
        shares.Reopen();
    shares.Append();
    shares.SetPersonId(person);
    shares.SetObjectId(object);
    shares.SetShare(percent);
    // An invalid date leaves the share's date field unset.
    if (date.isValid())
        shares.FieldByName(RealEstateSchema::PersImmoDatum).SetValue(date);
    shares.Post();
    return shares.GetId();
}
