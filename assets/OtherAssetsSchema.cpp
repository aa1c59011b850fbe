/*
 * Builds version 1 of the OtherAssets schema: a lookup of asset kinds, the persons' other assets,
 * and their tax exemption orders, with keys, references, per-person indexes and seed rows. Two
 * local helpers keep the table definitions short. One gives a two-place decimal amount column, the
 * other a single-column foreign key whose name is derived from its table and column.
 * RegisterOtherAssetsDbSchema passes the built schema to RegisterDbSchema.
 */
#include "assets/OtherAssetsSchema.h"

#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace OtherAssetsSchema;

using namespace SchemaColumns;

namespace {

// Two decimal places hold cents; 18 digits in all leave 16 before the point.
CDbColumnDef amount(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(18, 2)};
}

// The name comes from table and column, so AnlTable with AnlArt gives
// FK_VxPersSonstAnlage_VxPersSonstAnlArt; each column therefore carries at most one such
// reference.
CDbForeignKeyDef reference(const QString &table, const QString &column, const QString &refTable,
                           const QString &refColumn)
{
    return {.name = QStringLiteral("FK_%1_%2").arg(table, column),
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn}};
}

} // namespace

CDbSchema OtherAssetsDbSchema()
{
    CDbSchema schema(Module, 1);
    schema.AddTable(ArtTable).Column(key(ArtId)).Column(text(ArtBez, 50)).PrimaryKey({ArtId});

    // Like the accounts, both tables keep their person from being deleted: the program moves
    // or deletes a person's assets (with their tax years) before the person goes.
    schema.AddTable(AnlTable)
        .Column(key(AnlId))
        .Column(integer(AnlPersId))
        .Column(text(AnlBez, 100))
        .Column(integer(AnlArt))
        .Column(amount(AnlWert))
        .Column(integer(AnlRisikoklasse))
        .Column({.name = AnlBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({AnlId})
        .ForeignKey(
            reference(AnlTable, AnlPersId, PersonsSchema::PersonTable, PersonsSchema::PersonId))
        .ForeignKey(reference(AnlTable, AnlArt, ArtTable, ArtId))
        .ForeignKey(reference(AnlTable, AnlRisikoklasse, MasterDataSchema::RisikoTable,
                              MasterDataSchema::RisikoId))
        .Index(QStringLiteral("VxPersSonstAnlage_PersId"), {AnlPersId});

    // The insurance company lies in the contracts module, installed later: no foreign key can
    // name it.
    schema.AddTable(FsTable)
        .Column(key(FsId))
        .Column(integer(FsPersId))
        .Column(flag(FsTyp))
        .Column(integer(FsBLZ))
        .Column(integer(FsVersGesId))
        .Column(amount(FsBetrag))
        .Column(date(FsVon))
        .Column(date(FsBis))
        .Column({.name = FsBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({FsId})
        .ForeignKey(
            reference(FsTable, FsPersId, PersonsSchema::PersonTable, PersonsSchema::PersonId))
        .ForeignKey(reference(FsTable, FsBLZ, PersonsSchema::BankTable, PersonsSchema::BankId))
        .Index(QStringLiteral("VxPersFreistellung_PersId"), {FsPersId});

    // The kind ids 1 to 6 are fixed here because each asset's AnlArt refers to them. The names go
    // through fromUtf8 because they contain umlauts.
    const QList<std::pair<int, const char *>> kinds{
        {1, "Edelmetalle"},       {2, "Kunst und Antiquitäten"},
        {3, "Schmuck und Uhren"}, {4, "Forderungen"},
        {5, "Fahrzeuge"},         {6, "Sonstiges"}};
    for (const auto &[id, name] : kinds)
        schema.AddSeedRow(ArtTable, {{ArtId, id}, {ArtBez, QString::fromUtf8(name)}});
    // Gives each of the three tables its display name through the core schema's object-info seed
    // rows.
    AddObjectInfoSeedRows(schema, {{ArtTable, QStringLiteral("Art der sonstigen Anlage")},
                                   {AnlTable, QStringLiteral("Sonstige Anlage")},
                                   {FsTable, QStringLiteral("Freistellungsauftrag")}});
    return schema;
}

// RegisterOtherAssetsData calls this before it registers the table classes.
void RegisterOtherAssetsDbSchema()
{
    RegisterDbSchema(OtherAssetsDbSchema());
}
