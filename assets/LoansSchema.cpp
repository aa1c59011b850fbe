#include "assets/LoansSchema.h"

#include "assets/AccountBalanceRepair.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace LoansSchema;

using namespace SchemaColumns;

namespace {

CDbColumnDef reference(const QString &name)
{
    return {.name = name, .type = CDbType::Integer()};
}

// The detail rows of a loan go with it: the database deletes them with the loan row.
CDbForeignKeyDef toLoan(const QString &table, const QString &column)
{
    return {.name = QStringLiteral("FK_%1_VxPersKredit").arg(table),
            .columns = {column},
            .refTable = KreditTable,
            .refColumns = {KreditId},
            .onDelete = CDbFkRule::Cascade};
}

CDbForeignKeyDef toInterval(const QString &table, const QString &column, const QString &suffix)
{
    return {.name = QStringLiteral("FK_%1_%2").arg(table, suffix),
            .columns = {column},
            .refTable = MasterDataSchema::IntervallTable,
            .refColumns = {MasterDataSchema::IntervallId}};
}

// Per loan, the schedule row with the latest date on or before the server's date, of several
// rows on that date the one with the highest key. `day` wraps a date column for comparing by
// day, `today` is the server's current date.
QString currentRowSelect(const std::function<QString(const QString &)> &day, const QString &today)
{
    const QString u = day(QStringLiteral("u.VxPersKrUmsatzDatum"));
    const QString n = day(QStringLiteral("n.VxPersKrUmsatzDatum"));
    return QStringLiteral(
               "SELECT u.VxPersKrUmsatzKrId, u.VxPersKrUmsatzId, u.VxPersKrUmsatzDatum, "
               "u.VxPersKrUmsatzRest\n"
               "FROM VxPersKreditUmsatz u\n"
               "WHERE %1 <= %3\n"
               "AND NOT EXISTS (SELECT 1 FROM VxPersKreditUmsatz n\n"
               "  WHERE n.VxPersKrUmsatzKrId = u.VxPersKrUmsatzKrId AND %2 <= %3\n"
               "  AND (%2 > %1 OR (%2 = %1 AND n.VxPersKrUmsatzId > u.VxPersKrUmsatzId)))")
        .arg(u, n, today);
}

} // namespace

CDbSchema LoansDbSchema()
{
    using namespace PersonsSchema;
    CDbSchema schema(LoansSchema::Module, 2);

    // A fresh database has no loan types: users enter their own in the master-data editor.
    schema.AddTable(KreditTypTable)
        .Column(key(KreditTypId))
        .Column(text(KreditTypBez, 50))
        .PrimaryKey({KreditTypId});

    // A loan is booked on a loan account of the person; an account with loans cannot be
    // deleted before them.
    schema.AddTable(KreditTable)
        .Column(key(KreditId))
        .Column(key(KreditKtoId))
        .Column(reference(KreditTypIdCol))
        .Column(text(KreditBez, 100))
        .Column(money(KreditBetrag))
        .Column(reference(KreditWhrgId))
        .Column(money(KreditMaxSotiJahr))
        .Column(fourPlaces(KreditDisagio))
        .Column(text(KreditBerater, 100))
        .Column(text(KreditKNSonst, 255))
        .PrimaryKey({KreditId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersKredit_VxPersKto"),
                     .columns = {KreditKtoId},
                     .refTable = PersKtoTable,
                     .refColumns = {PersKtoId}})
        .ForeignKey({.name = QStringLiteral("FK_VxPersKredit_VxKreditTyp"),
                     .columns = {KreditTypIdCol},
                     .refTable = KreditTypTable,
                     .refColumns = {KreditTypId}})
        .ForeignKey({.name = QStringLiteral("FK_VxPersKredit_VxWhrg"),
                     .columns = {KreditWhrgId},
                     .refTable = CurrencySchema::WhrgTable,
                     .refColumns = {CurrencySchema::WhrgId}})
        .Index(QStringLiteral("VxPersKredit_KtoId"), {KreditKtoId});

    // "Von" is required: a condition without it would rebuild the schedule from no date and
    // delete every row of the loan.
    schema.AddTable(ZhlgKondTable)
        .Column(key(ZhlgKondId))
        .Column(key(ZhlgKondKrId))
        .Column({.name = ZhlgKondVon, .type = CDbType::Date(), .notNull = true})
        .Column(date(ZhlgKondBis))
        .Column(fourPlaces(ZhlgKondZins))
        .Column(reference(ZhlgKondZinsberech))
        .Column({.name = ZhlgKondZinsBindg,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = 0})
        .Column({.name = ZhlgKondTilgung,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = 1})
        .Column(fourPlaces(ZhlgKondTilgSatz))
        .Column(money(ZhlgKondRate))
        .Column(date(ZhlgKondErsteZhlg))
        .Column(reference(ZhlgKondZahlweise))
        .Column(fourPlaces(ZhlgKondStErg))
        .PrimaryKey({ZhlgKondId})
        .ForeignKey(toLoan(ZhlgKondTable, ZhlgKondKrId))
        .ForeignKey(toInterval(ZhlgKondTable, ZhlgKondZinsberech, QStringLiteral("Zinsberech")))
        .ForeignKey(toInterval(ZhlgKondTable, ZhlgKondZahlweise, QStringLiteral("Zahlweise")))
        .Index(QStringLiteral("VxPersKreditZhlgKond_KrId"), {ZhlgKondKrId, ZhlgKondVon});

    // The index serves the current row of a loan: its rows by date, then by key.
    schema.AddTable(UmsatzTable)
        .Column(key(UmsatzId))
        .Column(key(UmsatzKrId))
        .Column(date(UmsatzDatum))
        .Column(money(UmsatzZins))
        .Column(money(UmsatzTilgung))
        .Column(money(UmsatzSoTi))
        .Column(money(UmsatzRate))
        .Column(money(UmsatzRest))
        .Column(money(UmsatzStErg))
        .PrimaryKey({UmsatzId})
        .ForeignKey(toLoan(UmsatzTable, UmsatzKrId))
        .Index(QStringLiteral("VxPersKreditUmsatz_KrDatum"), {UmsatzKrId, UmsatzDatum, UmsatzId});

    // The contract of the vehicle lies in the table of its kind (VxBetTypClsName): no key.
    schema.AddTable(TilgungTable)
        .Column(key(TilgId))
        .Column(key(TilgKrId))
        .Column(reference(TilgBetArtId))
        .Column(reference(TilgAnlageId))
        .PrimaryKey({TilgId})
        .ForeignKey(toLoan(TilgungTable, TilgKrId))
        .ForeignKey({.name = QStringLiteral("FK_VxPersKreditTilgung_BetArt"),
                     .columns = {TilgBetArtId},
                     .refTable = MasterDataSchema::BetArtTable,
                     .refColumns = {MasterDataSchema::BetTypId}})
        .Index(QStringLiteral("VxPersKreditTilgung_KrId"), {TilgKrId});

    schema.AddTable(SicherheitTable)
        .Column(key(SichId))
        .Column(key(SichKrId))
        .Column(text(SichBez, 255))
        .Column(money(SichWert))
        .PrimaryKey({SichId})
        .ForeignKey(toLoan(SicherheitTable, SichKrId))
        .Index(QStringLiteral("VxPersKreditSicherheit_KrId"), {SichKrId});

    // Dates compare by day: SQLite keeps them as text, with or without a time.
    schema.AddView(AktUmsatzView)
        .Column(UmsatzKrId, CDbType::Integer())
        .Column(UmsatzId, CDbType::Integer())
        .Column(UmsatzDatum, CDbType::Date())
        .Column(UmsatzRest, CDbType::Amount())
        .DependsOn({UmsatzTable})
        .Select(
            currentRowSelect([](const QString &c) { return c; }, QStringLiteral("CURRENT_DATE")))
        .Select(CDbDialect::SQLite,
                currentRowSelect([](const QString &c) { return QStringLiteral("date(%1)").arg(c); },
                                 QStringLiteral("date('now', 'localtime')")))
        .Select(CDbDialect::MySQL,
                currentRowSelect([](const QString &c) { return c; }, QStringLiteral("CURDATE()")))
        .Select(CDbDialect::MSSQL, currentRowSelect([](const QString &c) { return c; },
                                                    QStringLiteral("CAST(GETDATE() AS DATE)")));

    // Version 2: the rests older versions stored empty are filled once.
    schema.AddUpgradeStep(2, [](CSqlConnection &connection, const CDriverInfo &driver) {
        FillEmptyAccountBalances(
            connection, driver,
            {.table = UmsatzTable,
             .id = UmsatzId,
             .owner = UmsatzKrId,
             .date = UmsatzDatum,
             .balance = UmsatzRest,
             .subtracted = {UmsatzTilgung, UmsatzSoTi},
             .startTable = KreditTable,
             .startKey = KreditId,
             .start = KreditBetrag,
             .refused = QStringLiteral(
                 "Die leeren Kreditsalden der Zahlungspläne konnten nicht ergänzt werden.")});
    });

    AddObjectInfoSeedRows(schema, {{KreditTypTable, QStringLiteral("Kreditart")},
                                   {KreditTable, QStringLiteral("Kredit")},
                                   {ZhlgKondTable, QStringLiteral("Zahlungskondition")},
                                   {UmsatzTable, QStringLiteral("Tilgungsplanzeile")},
                                   {TilgungTable, QStringLiteral("Tilgungsträger")},
                                   {SicherheitTable, QStringLiteral("Kreditsicherheit")}});
    return schema;
}

void RegisterLoansDbSchema()
{
    RegisterDbSchema(LoansDbSchema());
}
