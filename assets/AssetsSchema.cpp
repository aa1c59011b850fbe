/*
 * Builds the schema module for commissions: the kinds of commission, the payment statuses, the
 * commission itself, its payment dates and its split to employees, with their seed rows and object
 * information rows. AssetsDbSchema only describes the tables, and RegisterAssetsDbSchema passes
 * that description to RegisterDbSchema. Each lookup table is added before the table whose foreign
 * key names it. Commissions go with their person, and payment dates and shares go with their
 * commission, through Cascade rules.
 */
#include "assets/AssetsSchema.h"

#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace AssetsSchema;

using namespace SchemaColumns;

namespace {

// Every money column gets the same Decimal(18, 2) type, so all amounts of the module share one
// precision.
CDbColumnDef amount(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(18, 2)};
}

// Builds a single-column foreign key. Without an explicit rule it uses NoAction, so a referenced
// row cannot be deleted while a row still refers to it. Callers pass Cascade where the child row
// must go with its parent.
CDbForeignKeyDef reference(const QString &name, const QString &column, const QString &table,
                           const QString &refColumn, CDbFkRule onDelete = CDbFkRule::NoAction)
{
    return {.name = name,
            .columns = {column},
            .refTable = table,
            .refColumns = {refColumn},
            .onDelete = onDelete};
}

} // namespace

CDbSchema AssetsDbSchema()
{
    CDbSchema schema(Module, 1);
    // The lookup tables come first: commission kinds and payment statuses, each made of a key and
    // a 50-character name, filled by the seed rows below.
    schema.AddTable(ProvArtTable)
        .Column(key(ProvArtId))
        .Column({.name = ProvArtBez, .type = CDbType::Text(50)})
        .PrimaryKey({ProvArtId});
    schema.AddTable(ZhlgStatusTable)
        .Column(key(ZhlgStatusId))
        .Column({.name = ZhlgStatusBez, .type = CDbType::Text(50)})
        .PrimaryKey({ZhlgStatusId});

    // The contract is a pair of asset type and key in the kind's own table: no foreign key
    // can name it. A commission goes with its customer, its payments and shares with it.
    schema.AddTable(ProvTable)
        .Column(key(ProvId))
        .Column(integer(ProvPersId))
        .Column(integer(ProvBetTyp))
        .Column(integer(ProvBetId))
        .Column({.name = ProvBez, .type = CDbType::Text(100)})
        .Column(integer(ProvArtIdColumn))
        .Column(amount(ProvBetrag))
        .Column(integer(ProvWhrgId))
        .Column(
            {.name = ProvEingang, .type = CDbType::Integer(), .notNull = true, .defaultValue = 0})
        .Column({.name = ProvBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({ProvId})
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteiligungProv_PersId"), ProvPersId,
                              PersonsSchema::PersonTable, PersonsSchema::PersonId,
                              CDbFkRule::Cascade))
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteiligungProv_BetTyp"), ProvBetTyp,
                              MasterDataSchema::BetArtTable, MasterDataSchema::BetTypId))
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteiligungProv_Art"), ProvArtIdColumn,
                              ProvArtTable, ProvArtId))
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteiligungProv_Whrg"), ProvWhrgId,
                              CurrencySchema::WhrgTable, CurrencySchema::WhrgId))
        .Index(QStringLiteral("VxPersBeteiligungProv_PersId"), {ProvPersId})
        .Index(QStringLiteral("VxPersBeteiligungProv_Bet"), {ProvBetTyp, ProvBetId});

    // Payment dates and shares belong to their commission and go with it.
    schema.AddTable(ZhlgTable)
        .Column(key(ZhlgId))
        .Column({.name = ZhlgProvId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ZhlgDatum, .type = CDbType::Date()})
        .Column(integer(ZhlgStatusIdColumn))
        .Column(amount(ZhlgBetrag))
        .Column({.name = ZhlgEingang, .type = CDbType::Date()})
        .PrimaryKey({ZhlgId})
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteilungProvZhlg_Prov"), ZhlgProvId,
                              ProvTable, ProvId, CDbFkRule::Cascade))
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteilungProvZhlg_Status"),
                              ZhlgStatusIdColumn, ZhlgStatusTable, ZhlgStatusId))
        .Index(QStringLiteral("VxPersBeteilungProvZhlg_ProvId"), {ZhlgProvId, ZhlgDatum});

    // Holds each employee's share of a commission and goes with the commission through Cascade.
    // MAUserId carries no foreign key.
    schema.AddTable(MATable)
        .Column(key(MAId))
        .Column({.name = MAProvId, .type = CDbType::Integer(), .notNull = true})
        .Column(integer(MAUserId))
        .Column(amount(MABetrag))
        .PrimaryKey({MAId})
        .ForeignKey(reference(QStringLiteral("FK_VxPersBeteiligungProvMA_Prov"), MAProvId,
                              ProvTable, ProvId, CDbFkRule::Cascade))
        .Index(QStringLiteral("VxPersBeteiligungProvMA_ProvId"), {MAProvId});

    // Seeded with the fixed keys 1 to 5 instead of generated ones. The names are converted from
    // UTF-8 literals.
    for (const auto &[id, name] : QList<std::pair<int, const char *>>{{1, "Abschlussprovision"},
                                                                      {2, "Bestandsprovision"},
                                                                      {3, "Folgeprovision"},
                                                                      {4, "Bonifikation"},
                                                                      {5, "Sonstige Provision"}})
        schema.AddSeedRow(ProvArtTable, {{ProvArtId, id}, {ProvArtBez, QString::fromUtf8(name)}});
    // The payment statuses are seeded the same way, with the keys 1 to 4.
    for (const auto &[id, name] : QList<std::pair<int, const char *>>{
             {1, "offen"}, {2, "angefordert"}, {3, "eingegangen"}, {4, "storniert"}})
        schema.AddSeedRow(ZhlgStatusTable,
                          {{ZhlgStatusId, id}, {ZhlgStatusBez, QString::fromUtf8(name)}});
    // Every table of the module, the lookup tables included, gets an object information row with
    // its German display name.
    AddObjectInfoSeedRows(schema, {{ProvArtTable, QStringLiteral("Provisionsart")},
                                   {ZhlgStatusTable, QStringLiteral("Zahlungsstatus")},
                                   {ProvTable, QStringLiteral("Provision")},
                                   {ZhlgTable, QStringLiteral("Provisionszahlung")},
                                   {MATable, QStringLiteral("Provisionsanteil")}});
    return schema;
}

void RegisterAssetsDbSchema()
{
    // Builds a fresh description on each call and passes it on.
    RegisterDbSchema(AssetsDbSchema());
}
