#include "assets/BuildingSocietySchema.h"

#include "assets/AccountBalanceRepair.h"
#include "assets/LoansSchema.h"
#include "assets/SecuritiesSchema.h"

#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace BuildingSocietySchema;
using namespace SchemaColumns;

namespace {

CDbForeignKeyDef reference(const QString &suffix, const QString &column, const QString &refTable,
                           const QString &refColumn, CDbFkRule onDelete = CDbFkRule::NoAction)
{
    return {.name = QStringLiteral("FK_VxPersBSV_%1").arg(suffix),
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn},
            .onDelete = onDelete};
}

// Per contract the transaction with the latest date, of several on that date the one with the
// highest key: the order of the running balance.
QString latestRowSelect()
{
    return QStringLiteral("SELECT u.VxPersBSVUmsatzBSVId, u.VxPersBSVUmsatzId, "
                          "u.VxPersBSVUmsatzDatum, u.VxPersBSVUmsatzStand\n"
                          "FROM VxPersBSVUmsatz u\n"
                          "WHERE NOT EXISTS (SELECT 1 FROM VxPersBSVUmsatz n\n"
                          "  WHERE n.VxPersBSVUmsatzBSVId = u.VxPersBSVUmsatzBSVId\n"
                          "  AND (n.VxPersBSVUmsatzDatum > u.VxPersBSVUmsatzDatum OR "
                          "(n.VxPersBSVUmsatzDatum = u.VxPersBSVUmsatzDatum AND "
                          "n.VxPersBSVUmsatzId > u.VxPersBSVUmsatzId)))");
}

// What the three databases run: the row with the highest (date, key) of its contract read from
// the index (contract, date, key) backwards, instead of a NOT EXISTS with OR that scans the
// contract's rows for each row.
QString indexedLatestRowSelect(const QString &top, const QString &limit)
{
    return QStringLiteral("SELECT u.VxPersBSVUmsatzBSVId, u.VxPersBSVUmsatzId, "
                          "u.VxPersBSVUmsatzDatum, u.VxPersBSVUmsatzStand\n"
                          "FROM VxPersBSVUmsatz u\n"
                          "WHERE u.VxPersBSVUmsatzId = (SELECT %1n.VxPersBSVUmsatzId\n"
                          "  FROM VxPersBSVUmsatz n\n"
                          "  WHERE n.VxPersBSVUmsatzBSVId = u.VxPersBSVUmsatzBSVId\n"
                          "  ORDER BY n.VxPersBSVUmsatzDatum DESC, n.VxPersBSVUmsatzId DESC%2)")
        .arg(top, limit);
}

} // namespace

CDbSchema BuildingSocietyDbSchema()
{
    using namespace PersonsSchema;
    CDbSchema schema(BuildingSocietySchema::Module, 2);

    // A contract lies on a building-society account of the person and goes with it; the
    // building loan is a loan of the loans module, and a deleted loan leaves the contract
    // without one.
    schema.AddTable(BSVTable)
        .Column(key(Id))
        .Column(key(KtoId))
        .Column(integer(Whrg))
        .Column(integer(Risikoklasse))
        .Column(money(Summe))
        .Column(money(Ansparsumme))
        .Column(fourPlaces(BesparungPrz))
        .Column(fourPlaces(Habensatz))
        .Column(fourPlaces(Sollsatz))
        .Column(text(Tarif, 50))
        .Column(date(ZugeteiltAm))
        .Column(integer(KreditId))
        .Column(money(Sparbetrag))
        .Column(integer(SparIntervall))
        .Column(date(Spardatum))
        .Column(integer(SparTag))
        .Column(flag(GenSparumsaetze))
        .Column(flag(GenZins))
        .Column(date(Zinsdatum))
        .PrimaryKey({Id})
        .ForeignKey(reference(QStringLiteral("VxPersKto"), KtoId, PersKtoTable, PersKtoId,
                              CDbFkRule::Cascade))
        .ForeignKey(reference(QStringLiteral("VxWhrg"), Whrg, CurrencySchema::WhrgTable,
                              CurrencySchema::WhrgId))
        .ForeignKey(reference(QStringLiteral("Risikoklasse"), Risikoklasse,
                              MasterDataSchema::RisikoTable, MasterDataSchema::RisikoId))
        .ForeignKey(reference(QStringLiteral("VxPersKredit"), KreditId, LoansSchema::KreditTable,
                              LoansSchema::KreditId, CDbFkRule::SetNull))
        .ForeignKey(reference(QStringLiteral("SparIntervall"), SparIntervall,
                              MasterDataSchema::IntervallTable, MasterDataSchema::IntervallId))
        .Index(QStringLiteral("VxPersBSV_KtoId"), {KtoId})
        .Index(QStringLiteral("VxPersBSV_KreditId"), {KreditId});

    // The kind is one of the transaction kinds (VxFAUmsatzArt, with the securities). Every row
    // has a booking date: the running balance orders the rows by date, then by key, and so does
    // the index.
    schema.AddTable(UmsatzTable)
        .Column(key(UmsatzId))
        .Column(key(UmsatzBSVId))
        .Column({.name = UmsatzDatum, .type = CDbType::Date(), .notNull = true})
        .Column(integer(UmsatzBez))
        .Column(money(UmsatzBetrag))
        .Column(money(UmsatzStand))
        .Column(flag(UmsatzIstSpar))
        .Column(flag(UmsatzIstZins))
        .Column(flag(UmsatzBenutzerDef))
        .PrimaryKey({UmsatzId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBSVUmsatz_VxPersBSV"),
                     .columns = {UmsatzBSVId},
                     .refTable = BSVTable,
                     .refColumns = {Id},
                     .onDelete = CDbFkRule::Cascade})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBSVUmsatz_Art"),
                     .columns = {UmsatzBez},
                     .refTable = SecuritiesSchema::FAUmsatzArtTable,
                     .refColumns = {SecuritiesSchema::FAUmsatzArtId}})
        .Index(QStringLiteral("VxPersBSVUmsatz_BSVDatum"), {UmsatzBSVId, UmsatzDatum, UmsatzId});

    // The standard form, and the form each database runs.
    schema.AddView(AktUmsatzView)
        .Column(UmsatzBSVId, CDbType::Integer())
        .Column(UmsatzId, CDbType::Integer())
        .Column(UmsatzDatum, CDbType::Date())
        .Column(UmsatzStand, CDbType::Amount())
        .DependsOn({UmsatzTable})
        .Select(latestRowSelect())
        .Select(CDbDialect::SQLite, indexedLatestRowSelect(QString(), QStringLiteral(" LIMIT 1")))
        .Select(CDbDialect::MySQL, indexedLatestRowSelect(QString(), QStringLiteral(" LIMIT 1")))
        .Select(CDbDialect::MSSQL, indexedLatestRowSelect(QStringLiteral("TOP 1 "), QString()));

    // Version 2: the balances older versions stored empty are filled once.
    schema.AddUpgradeStep(2, [](CSqlConnection &connection, const CDriverInfo &driver) {
        FillEmptyAccountBalances(connection, driver,
                                 {.table = UmsatzTable,
                                  .id = UmsatzId,
                                  .owner = UmsatzBSVId,
                                  .date = UmsatzDatum,
                                  .amount = UmsatzBetrag,
                                  .balance = UmsatzStand});
    });

    for (const QString &table : {BSVTable, UmsatzTable})
        schema.AddSeedRow(CoreSchema::NumberIncTable,
                          {{CoreSchema::NumberIncName, table},
                           {CoreSchema::NumberIncSys, 0},
                           {CoreSchema::NumberIncValue, 0}},
                          {CoreSchema::NumberIncName, CoreSchema::NumberIncSys});

    AddObjectInfoSeedRows(schema, {{BSVTable, QStringLiteral("Bausparvertrag")},
                                   {UmsatzTable, QStringLiteral("Bausparumsatz")}});
    return schema;
}

void RegisterBuildingSocietyDbSchema()
{
    RegisterDbSchema(BuildingSocietyDbSchema());
}
