#include "assets/DepositsSchema.h"

#include "assets/AccountBalanceRepair.h"
#include "assets/SecuritiesSchema.h"

#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <functional>

using namespace DepositsSchema;
using namespace SchemaColumns;

namespace {

// Transactions and rates go with their deposit: the database deletes them with it.
CDbForeignKeyDef toDeposit(const QString &table, const QString &column)
{
    return {.name = QStringLiteral("FK_%1_VxPersBankanlage").arg(table),
            .columns = {column},
            .refTable = AnlageTable,
            .refColumns = {AnlId},
            .onDelete = CDbFkRule::Cascade};
}

CDbForeignKeyDef toInterval(const QString &column, const QString &suffix)
{
    return {.name = QStringLiteral("FK_VxPersBankanlage_%1").arg(suffix),
            .columns = {column},
            .refTable = MasterDataSchema::IntervallTable,
            .refColumns = {MasterDataSchema::IntervallId}};
}

// Per deposit the transaction with the latest date, of several on that date the one with the
// highest key: the order of the running balance. `day` wraps a date column for comparing by day.
QString latestRowSelect(const std::function<QString(const QString &)> &day)
{
    const QString u = day(QStringLiteral("u.VxPersBankAnlUmsatzDatum"));
    const QString n = day(QStringLiteral("n.VxPersBankAnlUmsatzDatum"));
    return QStringLiteral("SELECT u.VxPersBankAnlUmsatzAnlId, u.VxPersBankAnlUmsatzId, "
                          "u.VxPersBankAnlUmsatzDatum, u.VxPersBankAnlUmsatzStand\n"
                          "FROM VxPersBankanlageUmsatz u\n"
                          "WHERE NOT EXISTS (SELECT 1 FROM VxPersBankanlageUmsatz n\n"
                          "  WHERE n.VxPersBankAnlUmsatzAnlId = u.VxPersBankAnlUmsatzAnlId\n"
                          "  AND (%2 > %1 OR (%2 = %1 AND n.VxPersBankAnlUmsatzId > "
                          "u.VxPersBankAnlUmsatzId)))")
        .arg(u, n);
}

// What the three databases run: a correlated NOT EXISTS with OR does not walk the index on
// SQLite and MariaDB, each row would scan the rows of its deposit (quadratic in a deposit's
// rows). The row with the highest (date, key) of its deposit comes from the index (deposit,
// date, key) read backwards. The table objects write dates as days, so no date() is needed.
QString indexedLatestRowSelect(const QString &top, const QString &limit)
{
    return QStringLiteral(
               "SELECT u.VxPersBankAnlUmsatzAnlId, u.VxPersBankAnlUmsatzId, "
               "u.VxPersBankAnlUmsatzDatum, u.VxPersBankAnlUmsatzStand\n"
               "FROM VxPersBankanlageUmsatz u\n"
               "WHERE u.VxPersBankAnlUmsatzId = (SELECT %1n.VxPersBankAnlUmsatzId\n"
               "  FROM VxPersBankanlageUmsatz n\n"
               "  WHERE n.VxPersBankAnlUmsatzAnlId = u.VxPersBankAnlUmsatzAnlId\n"
               "  ORDER BY n.VxPersBankAnlUmsatzDatum DESC, n.VxPersBankAnlUmsatzId DESC%2)")
        .arg(top, limit);
}

} // namespace

CDbSchema DepositsDbSchema()
{
    using namespace PersonsSchema;
    CDbSchema schema(DepositsSchema::Module, 2);

    schema.AddTable(ArtTable).Column(key(ArtId)).Column(text(ArtBez, 50)).PrimaryKey({ArtId});

    // A deposit lies on a deposit account of the person and goes with it.
    schema.AddTable(AnlageTable)
        .Column(key(AnlId))
        .Column(key(AnlKtoId))
        .Column(integer(AnlArt))
        .Column(integer(AnlRisikoklasse))
        .Column(integer(AnlWhrg))
        .Column(date(AnlFaellig))
        .Column(flag(AnlGenUmsaetze))
        .Column(money(AnlSparbetrag))
        .Column(date(AnlSpardatum))
        .Column(integer(AnlSparIntervall))
        .Column(integer(AnlSparTag))
        .Column(money(AnlZielsumme))
        .Column(date(AnlZinsdatum))
        .Column(integer(AnlZinszhlg))
        .Column(integer(AnlZinsTag))
        .PrimaryKey({AnlId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBankanlage_VxPersKto"),
                     .columns = {AnlKtoId},
                     .refTable = PersKtoTable,
                     .refColumns = {PersKtoId},
                     .onDelete = CDbFkRule::Cascade})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBankanlage_Art"),
                     .columns = {AnlArt},
                     .refTable = ArtTable,
                     .refColumns = {ArtId}})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBankanlage_Risikoklasse"),
                     .columns = {AnlRisikoklasse},
                     .refTable = MasterDataSchema::RisikoTable,
                     .refColumns = {MasterDataSchema::RisikoId}})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBankanlage_VxWhrg"),
                     .columns = {AnlWhrg},
                     .refTable = CurrencySchema::WhrgTable,
                     .refColumns = {CurrencySchema::WhrgId}})
        .ForeignKey(toInterval(AnlSparIntervall, QStringLiteral("SparIntervall")))
        .ForeignKey(toInterval(AnlZinszhlg, QStringLiteral("Zinszhlg")))
        .Index(QStringLiteral("VxPersBankanlage_KtoId"), {AnlKtoId});

    // The kind is one of the transaction kinds (VxFAUmsatzArt, with the securities). Every row
    // has a booking date: the running balance orders the rows by date, then by key, and so does
    // the index.
    schema.AddTable(UmsatzTable)
        .Column(key(UmsatzId))
        .Column(key(UmsatzAnlId))
        .Column({.name = UmsatzDatum, .type = CDbType::Date(), .notNull = true})
        .Column(integer(UmsatzBez))
        .Column(money(UmsatzBetrag))
        .Column(money(UmsatzStand))
        .Column(flag(UmsatzSpar))
        .Column(flag(UmsatzZins))
        .Column(flag(UmsatzBenutzerDef))
        .PrimaryKey({UmsatzId})
        .ForeignKey(toDeposit(UmsatzTable, UmsatzAnlId))
        .ForeignKey({.name = QStringLiteral("FK_VxPersBankanlageUmsatz_Art"),
                     .columns = {UmsatzBez},
                     .refTable = SecuritiesSchema::FAUmsatzArtTable,
                     .refColumns = {SecuritiesSchema::FAUmsatzArtId}})
        .Index(QStringLiteral("VxPersBankanlageUmsatz_AnlDatum"),
               {UmsatzAnlId, UmsatzDatum, UmsatzId});

    schema.AddTable(KondTable)
        .Column(key(KondId))
        .Column(key(KondAnlId))
        .Column(date(KondVon))
        .Column(date(KondBis))
        .Column(fourPlaces(KondSatz))
        .PrimaryKey({KondId})
        .ForeignKey(toDeposit(KondTable, KondAnlId))
        .Index(QStringLiteral("VxPersBankanlageKond_AnlId"), {KondAnlId, KondVon});

    // The standard form, and the form each database runs.
    schema.AddView(AktUmsatzView)
        .Column(UmsatzAnlId, CDbType::Integer())
        .Column(UmsatzId, CDbType::Integer())
        .Column(UmsatzDatum, CDbType::Date())
        .Column(UmsatzStand, CDbType::Amount())
        .DependsOn({UmsatzTable})
        .Select(latestRowSelect([](const QString &c) { return c; }))
        .Select(CDbDialect::SQLite, indexedLatestRowSelect(QString(), QStringLiteral(" LIMIT 1")))
        .Select(CDbDialect::MySQL, indexedLatestRowSelect(QString(), QStringLiteral(" LIMIT 1")))
        .Select(CDbDialect::MSSQL, indexedLatestRowSelect(QStringLiteral("TOP 1 "), QString()));

    // Version 2: the balances older versions stored empty are filled once.
    schema.AddUpgradeStep(2, [](CSqlConnection &connection, const CDriverInfo &driver) {
        FillEmptyAccountBalances(connection, driver,
                                 {.table = UmsatzTable,
                                  .id = UmsatzId,
                                  .owner = UmsatzAnlId,
                                  .date = UmsatzDatum,
                                  .amount = UmsatzBetrag,
                                  .balance = UmsatzStand});
    });

    const QList<QPair<int, const char *>> kinds{{ArtFestgeld, "Festgeld"},
                                                {ArtTagesgeld, "Tagesgeld"},
                                                {ArtSparbuch, "Sparbuch"},
                                                {ArtSparplan, "Sparplan"}};
    for (const auto &[id, name] : kinds)
        schema.AddSeedRow(ArtTable, {{ArtId, id}, {ArtBez, QString::fromUtf8(name)}}, {ArtId});
    // Users' kinds draw their keys after the seeded ones.
    for (const auto &[table, value] : QList<QPair<QString, int>>{
             {ArtTable, ArtSparplan}, {AnlageTable, 0}, {UmsatzTable, 0}, {KondTable, 0}})
        schema.AddSeedRow(CoreSchema::NumberIncTable,
                          {{CoreSchema::NumberIncName, table},
                           {CoreSchema::NumberIncSys, 0},
                           {CoreSchema::NumberIncValue, value}},
                          {CoreSchema::NumberIncName, CoreSchema::NumberIncSys});

    AddObjectInfoSeedRows(schema, {{ArtTable, QStringLiteral("Bankanlageart")},
                                   {AnlageTable, QStringLiteral("Bankanlage")},
                                   {UmsatzTable, QStringLiteral("Bankanlageumsatz")},
                                   {KondTable, QStringLiteral("Zinskondition")}});
    return schema;
}

void RegisterDepositsDbSchema()
{
    RegisterDbSchema(DepositsDbSchema());
}
