/*
 * Builds the RealEstate module's database schema at version 1 and hands it to RegisterDbSchema.
 * The three lookup tables and their seeded rows come first. Then come the scenario and rate
 * tables, the objects, their yearly rows and parameter rows, the persons' shares and the links
 * from shares to loans. Each table is added after every table its foreign keys name, so each
 * reference points at a table already in the schema. Seed rows then start key counters for the
 * seven tables that are not lookups and give all ten tables a name row through
 * AddObjectInfoSeedRows.
 */
#include "contracts/RealEstateSchema.h"

#include "assets/LoansSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace RealEstateSchema;

using namespace SchemaColumns;

namespace {

// Money columns have 18 digits, 2 of them after the point, which leaves 16 before it.
CDbColumnDef amount(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(18, 2)};
}

// Rates and shares have 9 digits with 4 after the point, such as 2.5000 or 100.0000, so at most
// five digits come before the point.
CDbColumnDef percent(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(9, 4)};
}

// Areas have 12 digits, 2 after the point.
CDbColumnDef area(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(12, 2)};
}

// The key's name is FK_, the table, an underscore and the column: for SatzTable and SatzSzenId
// that gives FK_VxImmoAfaSatz_VxImmoAfaSatzSzenId, so each column has at most one key per table.
// onDelete defaults to NoAction, which stops a referenced row from being deleted while rows still
// name it. Cascade is passed only where child rows should go with their parent.
CDbForeignKeyDef reference(const QString &table, const QString &column, const QString &refTable,
                           const QString &refColumn, CDbFkRule onDelete = CDbFkRule::NoAction)
{
    return {.name = QStringLiteral("FK_") + table + QLatin1Char('_') + column,
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn},
            .onDelete = onDelete};
}

// Adds a two-column table (a key and a name of up to 60 characters) and one seed row per pair. The
// ids in rows become fixed values that code compares against, such as EAKind and AfaKind. Two
// pairs with the same id would clash on the primary key.
void lookupTable(CDbSchema &schema, const QString &table, const QString &id, const QString &name,
                 const QList<QPair<int, QString>> &rows)
{
    schema.AddTable(table).Column(key(id)).Column(text(name, 60)).PrimaryKey({id});
    for (const auto &[rowId, rowName] : rows)
        schema.AddSeedRow(table, {{id, rowId}, {name, rowName}});
}

} // namespace

CDbSchema RealEstateDbSchema()
{
    CDbSchema schema(Module, 1);

    // Object kinds are seeded with ids 1 to 5. The object's ImmoArtId column has the same name as
    // ArtId but no foreign key, because 0 stands for no kind.
    lookupTable(schema, ArtTable, ArtId, ArtBez,
                {{1, QStringLiteral("Einfamilienhaus")},
                 {2, QStringLiteral("Mehrfamilienhaus")},
                 {3, QStringLiteral("Eigentumswohnung")},
                 {4, QStringLiteral("Gewerbeobjekt")},
                 {5, QStringLiteral("Grundstück")}});
    // The ids of parameter-row kinds come from EAKind, so the seeded rows and the enum share one
    // source. ParamArt references this table.
    lookupTable(schema, EAArtTable, EAArtId, EAArtBez,
                {{Rent, QStringLiteral("Miete")}, {Costs, QStringLiteral("Kosten")}});
    // The ids of rate kinds come from AfaKind, and SatzArtId references this table, so a kind that
    // rates still use cannot be deleted.
    lookupTable(schema, AfaArtTable, AfaArtId, AfaArtBez,
                {{Linear, QStringLiteral("Linear")}, {Degressive, QStringLiteral("Degressiv")}});

    // Scenarios are the parents of the rate rows, which cascade with them. The object's
    // ImmoAfaSzenId has no key on this table.
    schema.AddTable(SzenTable)
        .Column(key(SzenId))
        .Column(text(SzenBez, 100))
        .Column({.name = SzenBeschreibung, .type = CDbType::Memo()})
        .PrimaryKey({SzenId});

    // The rates go with their scenario.
    schema.AddTable(SatzTable)
        .Column(key(SatzId))
        .Column(key(SatzSzenId))
        .Column(integer(SatzPos))
        .Column(integer(SatzArtId))
        .Column(integer(SatzJahre))
        .Column(percent(SatzSatz))
        .PrimaryKey({SatzId})
        .ForeignKey(reference(SatzTable, SatzSzenId, SzenTable, SzenId, CDbFkRule::Cascade))
        .ForeignKey(reference(SatzTable, SatzArtId, AfaArtTable, AfaArtId))
        .Index(QStringLiteral("VxImmoAfaSatz_SzenId"), {SatzSzenId, SatzPos});

    // Kind, risk class and scenario may be 0 for none: no foreign key can hold them. A scenario
    // that objects still name may be deleted; the objects then compute no depreciation.
    schema.AddTable(ImmoTable)
        .Column(key(ImmoId))
        .Column(text(ImmoBez, 100))
        .Column(integer(ImmoArtId))
        .Column(integer(ImmoBaujahr))
        .Column(amount(ImmoKaufpreis))
        .Column(amount(ImmoWert))
        .Column(area(ImmoGrundstFlaeche))
        .Column(area(ImmoWohnflaeche))
        .Column(area(ImmoVermietFlaeche))
        .Column(integer(ImmoRisikoklasse))
        .Column(integer(ImmoWhrg))
        .Column(integer(ImmoAfaSzenId))
        .Column(amount(ImmoAfaGrundlage))
        .Column(date(ImmoAfaBeginn))
        .Column(date(ImmoAfaEnde))
        .Column({.name = ImmoBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({ImmoId})
        .ForeignKey(
            reference(ImmoTable, ImmoWhrg, CurrencySchema::WhrgTable, CurrencySchema::WhrgId));

    // One row per object and year; the rows and the parameters go with their object.
    schema.AddTable(EATable)
        .Column(key(EAId))
        .Column(key(EAImmoId))
        .Column(key(EAJahr))
        .Column(amount(EAMiete))
        .Column(amount(EAKosten))
        .Column(amount(EAAfa))
        .PrimaryKey({EAId})
        .ForeignKey(reference(EATable, EAImmoId, ImmoTable, ImmoId, CDbFkRule::Cascade))
        .UniqueIndex(QStringLiteral("VxImmoEinnahmeAusgabe_Jahr"), {EAImmoId, EAJahr});

    // Parameter rows belong to one object and are deleted with it by cascade. Each has a kind from
    // EAArtTable, and that kind cannot be deleted while rows name it. ParamVon and ParamBis are
    // plain integers. Unlike the yearly rows, parameter rows have only a plain index on
    // ParamImmoId and no unique index, so one object may have several rows for the same range.
    schema.AddTable(ParamTable)
        .Column(key(ParamId))
        .Column(key(ParamImmoId))
        .Column(integer(ParamVon))
        .Column(integer(ParamBis))
        .Column(integer(ParamArt))
        .Column(amount(ParamWert))
        .Column(percent(ParamStgrg))
        .PrimaryKey({ParamId})
        .ForeignKey(reference(ParamTable, ParamImmoId, ImmoTable, ImmoId, CDbFkRule::Cascade))
        .ForeignKey(reference(ParamTable, ParamArt, EAArtTable, EAArtId))
        .Index(QStringLiteral("VxImmoEAParam_ImmoId"), {ParamImmoId});

    // A share keeps its object from being deleted (the program refuses with a message first).
    schema.AddTable(PersImmoTable)
        .Column(key(PersImmoId))
        .Column(integer(PersImmoPersId))
        .Column(integer(PersImmoImmoId))
        .Column(percent(PersImmoAnteil))
        .Column(date(PersImmoDatum))
        .Column(flag(PersImmoEigen))
        .PrimaryKey({PersImmoId})
        .ForeignKey(reference(PersImmoTable, PersImmoPersId, PersonsSchema::PersonTable,
                              PersonsSchema::PersonId))
        .ForeignKey(reference(PersImmoTable, PersImmoImmoId, ImmoTable, ImmoId))
        .Index(QStringLiteral("VxPersImmobilie_PersId"), {PersImmoPersId})
        .Index(QStringLiteral("VxPersImmobilie_ImmoId"), {PersImmoImmoId});

    // Links go with their share or their loan.
    schema.AddTable(ZuKrTable)
        .Column(key(ZuKrId))
        .Column(key(ZuKrPersImmoId))
        .Column(key(ZuKrPersKrId))
        .PrimaryKey({ZuKrId})
        .ForeignKey(
            reference(ZuKrTable, ZuKrPersImmoId, PersImmoTable, PersImmoId, CDbFkRule::Cascade))
        .ForeignKey(reference(ZuKrTable, ZuKrPersKrId, LoansSchema::KreditTable,
                              LoansSchema::KreditId, CDbFkRule::Cascade))
        .Index(QStringLiteral("VxPersImmoZuPersKredit_PersImmoId"), {ZuKrPersImmoId});

    // One counter per table that draws keys, starting at 0 (the first key is 1).
    for (const QString &table :
         {ImmoTable, EATable, ParamTable, SzenTable, SatzTable, PersImmoTable, ZuKrTable})
        schema.AddSeedRow(CoreSchema::NumberIncTable, {{CoreSchema::NumberIncName, table},
                                                       {CoreSchema::NumberIncSys, 0},
                                                       {CoreSchema::NumberIncValue, 0}});

    // Name rows go to all ten tables, the lookup tables included. The lookup tables get no counter
    // rows, because their ids are seeded.
    AddObjectInfoSeedRows(schema, {{ImmoTable, QStringLiteral("Immobilie")},
                                   {EATable, QStringLiteral("Immobilie: Einnahmen und Ausgaben")},
                                   {ParamTable, QStringLiteral("Immobilie: Parameter")},
                                   {SzenTable, QStringLiteral("Abschreibungsszenario")},
                                   {SatzTable, QStringLiteral("Abschreibungssatz")},
                                   {PersImmoTable, QStringLiteral("Eigentumsanteil Immobilie")},
                                   {ZuKrTable, QStringLiteral("Immobilie: Kreditzuordnung")},
                                   {ArtTable, QStringLiteral("Immobilienart")},
                                   {EAArtTable, QStringLiteral("Art der Einnahme/Ausgabe")},
                                   {AfaArtTable, QStringLiteral("Abschreibungsart")}});
    return schema;
}

// Builds a fresh schema value on each call and registers it.
void RegisterRealEstateDbSchema()
{
    RegisterDbSchema(RealEstateDbSchema());
}
