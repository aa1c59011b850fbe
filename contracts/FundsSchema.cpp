/*
 * Builds the database schema of the closed-fund module: fund kinds, issuers and funds, the dated
 * percentage, tax, payment, residual-value and document rows of each fund, persons' holdings in
 * funds with their amount rows, and links from holdings to loans. Small helpers turn a name into a
 * column or foreign-key definition, and FundsDbSchema chains tables, keys, indexes and seed rows
 * onto one CDbSchema. RegisterFundsDbSchema hands that schema to RegisterDbSchema. Its foreign
 * keys name tables of the currency, master-data, persons and loans modules, so those tables have
 * to exist when this schema is installed.
 */
#include "contracts/FundsSchema.h"

#include "assets/LoansSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace FundsSchema;

using namespace SchemaColumns;

namespace {

// Money column: 18 digits, 2 of them after the point, so values up to 9999999999999999.99.
CDbColumnDef amount(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(18, 2)};
}

// Percentage column: 9 digits, 4 of them after the point, so values up to 99999.9999 with four
// places kept.
CDbColumnDef percent(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(9, 4)};
}

// Builds a one-column foreign key. Its name is made from table and suffix, so table "T" with
// suffix "Fonds" gives "FK_T_Fonds"; two keys of one table therefore need different suffixes.
// Without an onDelete argument the rule is NoAction, so a referenced row that is still in use
// cannot be deleted.
CDbForeignKeyDef reference(const QString &table, const QString &column, const QString &suffix,
                           const QString &refTable, const QString &refColumn,
                           CDbFkRule onDelete = CDbFkRule::NoAction)
{
    // Designated initializers name each member; members left out keep their default values.
    return {.name = QStringLiteral("FK_%1_%2").arg(table, suffix),
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn},
            .onDelete = onDelete};
}

// A detail row of a fund goes with its fund.
CDbForeignKeyDef toFund(const QString &table, const QString &column)
{
    // The suffix is always "Fonds", so a table can carry only one such key. The holding table's
    // key to the fund uses the same suffix but is built with reference directly and keeps
    // NoAction.
    return reference(table, column, QStringLiteral("Fonds"), FondsTable, FondsId,
                     CDbFkRule::Cascade);
}

// A detail row of a holding goes with its holding.
CDbForeignKeyDef toHolding(const QString &table, const QString &column)
{
    // The suffix is always "Beteiligung"; Cascade removes these rows when their holding row is
    // deleted.
    return reference(table, column, QStringLiteral("Beteiligung"), PersTable, PersId,
                     CDbFkRule::Cascade);
}

} // namespace

// Returns a new schema on each call, at version 1 of the module.
CDbSchema FundsDbSchema()
{
    CDbSchema schema(Module, 1);

    // The kinds table gets its seven fixed rows further down.
    schema.AddTable(ArtTable).Column(key(ArtId)).Column(text(ArtBez, 50)).PrimaryKey({ArtId});

    // Issuers are only referenced from funds, with NoAction, so an issuer that still has funds is
    // not deleted.
    schema.AddTable(InitiatorTable)
        .Column(key(InitiatorId))
        .Column(text(InitiatorBez, 100))
        .Column(text(InitiatorStr, 100))
        .Column(text(InitiatorPLZ, 10))
        .Column(text(InitiatorOrt, 100))
        .PrimaryKey({InitiatorId});

    // A fund keeps its kind, currency, risk class and issuer from being deleted.
    schema.AddTable(FondsTable)
        .Column(key(FondsId))
        .Column(text(FondsBez, 100))
        .Column(integer(FondsArtId))
        .Column(percent(FondsAgio))
        .Column(integer(FondsStart))
        .Column(integer(FondsEnde))
        .Column(integer(FondsWhrgId))
        .Column(integer(FondsRisikoId))
        .Column(integer(FondsInitiatorId))
        .Column(flag(FondsTeilverkauf))
        .PrimaryKey({FondsId})
        .ForeignKey(reference(FondsTable, FondsArtId, QStringLiteral("Art"), ArtTable, ArtId))
        .ForeignKey(reference(FondsTable, FondsWhrgId, QStringLiteral("Whrg"),
                              CurrencySchema::WhrgTable, CurrencySchema::WhrgId))
        .ForeignKey(reference(FondsTable, FondsRisikoId, QStringLiteral("Risiko"),
                              MasterDataSchema::RisikoTable, MasterDataSchema::RisikoId))
        .ForeignKey(reference(FondsTable, FondsInitiatorId, QStringLiteral("Initiator"),
                              InitiatorTable, InitiatorId));

    // The percentages and documents of a fund go with it. The actual percentages stay empty
    // (NULL) until they are entered.
    schema.AddTable(LQTable)
        .Column(key(LQId))
        .Column(key(LQGFId))
        .Column(date(LQDatum))
        .Column(percent(LQSoll))
        .Column(percent(LQIst))
        .Column(flag(LQVerkauf))
        .PrimaryKey({LQId})
        .ForeignKey(toFund(LQTable, LQGFId))
        .Index(QStringLiteral("VxGFondsLQ_GFId"), {LQGFId, LQDatum});

    // The income-tax position (VxEStPosition) lies in the evaluations module, installed later:
    // no foreign key can name it.
    schema.AddTable(StErgTable)
        .Column(key(StErgId))
        .Column(key(StErgGFId))
        .Column(date(StErgDatum))
        .Column(percent(StErgSoll))
        .Column(percent(StErgIst))
        .Column(integer(StErgEstPos))
        .Column(integer(StErgLand))
        .PrimaryKey({StErgId})
        .ForeignKey(toFund(StErgTable, StErgGFId))
        .ForeignKey(reference(StErgTable, StErgLand, QStringLiteral("Land"),
                              PersonsSchema::LandTable, PersonsSchema::LandId))
        .Index(QStringLiteral("VxGFondsStErg_GFId"), {StErgGFId, StErgDatum});

    // Payment percentages by date; the index on fund and date serves reading one fund's rows in
    // date order.
    schema.AddTable(EinzTable)
        .Column(key(EinzId))
        .Column(key(EinzGFId))
        .Column(date(EinzDatum))
        .Column(percent(EinzWert))
        .PrimaryKey({EinzId})
        .ForeignKey(toFund(EinzTable, EinzGFId))
        .Index(QStringLiteral("VxGFondsEinzahlung_GFId"), {EinzGFId, EinzDatum});

    // Residual values are keyed by year instead of date, with separate percentages for the values
    // and the inheritance and gift cases.
    schema.AddTable(RWTable)
        .Column(key(RWId))
        .Column(key(RWGFId))
        .Column(integer(RWJahr))
        .Column(percent(RWWert))
        .Column(percent(RWErbschaft))
        .Column(percent(RWSchenkung))
        .PrimaryKey({RWId})
        .ForeignKey(toFund(RWTable, RWGFId))
        .Index(QStringLiteral("VxGFondsRestwert_GFId"), {RWGFId, RWJahr});

    // Documents hold both a path and a blob column, next to a flag column; the index on the fund
    // serves listing a fund's documents.
    schema.AddTable(DokTable)
        .Column(key(DokId))
        .Column(key(DokGFId))
        .Column(text(DokBez, 100))
        .Column(text(DokPfad, 255))
        .Column({.name = DokDaten, .type = CDbType::Blob()})
        .Column(flag(DokInDB))
        .PrimaryKey({DokId})
        .ForeignKey(toFund(DokTable, DokGFId))
        .Index(QStringLiteral("VxGFondsDok_GFId"), {DokGFId});

    // A holding keeps its person and its fund: a fund with holdings is not deleted (the fund
    // class says so before the database refuses).
    schema.AddTable(PersTable)
        .Column(key(PersId))
        .Column(integer(PersPersId))
        .Column(integer(PersGFId))
        .Column(amount(PersBetSumme))
        .Column(date(PersBeitritt))
        .Column(flag(PersFremd))
        .Column({.name = PersBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({PersId})
        .ForeignKey(reference(PersTable, PersPersId, QStringLiteral("Person"),
                              PersonsSchema::PersonTable, PersonsSchema::PersonId))
        .ForeignKey(reference(PersTable, PersGFId, QStringLiteral("Fonds"), FondsTable, FondsId))
        .Index(QStringLiteral("VxPersGFonds_PersId"), {PersPersId})
        .Index(QStringLiteral("VxPersGFonds_GFId"), {PersGFId});

    // The amount rows and loan links of a holding go with it.
    schema.AddTable(PLQTable)
        .Column(key(PLQId))
        .Column(key(PLQPersGFId))
        .Column(date(PLQDatum))
        .Column(amount(PLQSoll))
        .Column(amount(PLQIst))
        .Column(flag(PLQSollBd))
        .Column(flag(PLQIstBd))
        .Column(flag(PLQVerkauf))
        .PrimaryKey({PLQId})
        .ForeignKey(toHolding(PLQTable, PLQPersGFId))
        .Index(QStringLiteral("VxPersGFondsLQ_PersGFId"), {PLQPersGFId, PLQDatum});

    // Holding-level counterpart of the fund's tax rows: amounts instead of percentages, each
    // target and actual amount paired with its own flag column.
    schema.AddTable(PStErgTable)
        .Column(key(PStErgId))
        .Column(key(PStErgPersGFId))
        .Column(date(PStErgDatum))
        .Column(amount(PStErgSoll))
        .Column(amount(PStErgIst))
        .Column(flag(PStErgSollBd))
        .Column(flag(PStErgIstBd))
        .Column(integer(PStErgEstPos))
        .Column(integer(PStErgLand))
        .PrimaryKey({PStErgId})
        .ForeignKey(toHolding(PStErgTable, PStErgPersGFId))
        .ForeignKey(reference(PStErgTable, PStErgLand, QStringLiteral("Land"),
                              PersonsSchema::LandTable, PersonsSchema::LandId))
        .Index(QStringLiteral("VxPersGFondsStErg_PersGFId"), {PStErgPersGFId, PStErgDatum});

    // Payments of a holding by date, with the amount paired with a flag column.
    schema.AddTable(PEinzTable)
        .Column(key(PEinzId))
        .Column(key(PEinzPersGFId))
        .Column(date(PEinzDatum))
        .Column(amount(PEinzWert))
        .Column(flag(PEinzBd))
        .PrimaryKey({PEinzId})
        .ForeignKey(toHolding(PEinzTable, PEinzPersGFId))
        .Index(QStringLiteral("VxPersGFondsEinzahlung_PersGFId"), {PEinzPersGFId, PEinzDatum});

    // Residual values of a holding by year; each of the three amounts has its own flag column.
    schema.AddTable(PRWTable)
        .Column(key(PRWId))
        .Column(key(PRWPersGFId))
        .Column(integer(PRWJahr))
        .Column(amount(PRWWert))
        .Column(amount(PRWErbschaft))
        .Column(amount(PRWSchenkung))
        .Column(flag(PRWWertBd))
        .Column(flag(PRWErbBd))
        .Column(flag(PRWSchenkBd))
        .PrimaryKey({PRWId})
        .ForeignKey(toHolding(PRWTable, PRWPersGFId))
        .Index(QStringLiteral("VxPersGFondsRestwert_PersGFId"), {PRWPersGFId, PRWJahr});

    // A link goes with its holding and with its loan.
    schema.AddTable(ZuKrTable)
        .Column(key(ZuKrId))
        .Column(key(ZuKrPersGFId))
        .Column(key(ZuKrPersKrId))
        .PrimaryKey({ZuKrId})
        .ForeignKey(toHolding(ZuKrTable, ZuKrPersGFId))
        .ForeignKey(reference(ZuKrTable, ZuKrPersKrId, QStringLiteral("Kredit"),
                              LoansSchema::KreditTable, LoansSchema::KreditId, CDbFkRule::Cascade))
        .Index(QStringLiteral("VxPersGFondsZuPersKredit_PersGFId"), {ZuKrPersGFId})
        .Index(QStringLiteral("VxPersGFondsZuPersKredit_PersKrId"), {ZuKrPersKrId});

    // Seven kinds with fixed ids 1 to 7; the key counter for the kinds table below starts at the
    // size of this list.
    const QList<std::pair<int, QString>> kinds = {
        {1, QStringLiteral("Immobilienfonds")}, {2, QStringLiteral("Schiffsfonds")},
        {3, QStringLiteral("Medienfonds")},     {4, QStringLiteral("Energiefonds")},
        {5, QStringLiteral("Private Equity")},  {6, QStringLiteral("Leasingfonds")},
        {7, QStringLiteral("Sonstige")}};
    // The third argument lists ArtId as the key columns of each seed row.
    for (const auto &[id, name] : kinds)
        schema.AddSeedRow(ArtTable, {{ArtId, id}, {ArtBez, name}}, {ArtId});

    // Every table draws its keys from its own counter; users' kinds continue after the seeded.
    for (const QString &table :
         {ArtTable, InitiatorTable, FondsTable, LQTable, StErgTable, EinzTable, RWTable, DokTable,
          PersTable, PLQTable, PStErgTable, PEinzTable, PRWTable, ZuKrTable})
        schema.AddSeedRow(CoreSchema::NumberIncTable,
                          {{CoreSchema::NumberIncName, table},
                           {CoreSchema::NumberIncSys, 0},
                           {CoreSchema::NumberIncValue, table == ArtTable ? kinds.size() : 0}});

    // Object descriptions are seeded for issuers, funds and holdings only; the detail tables get
    // none.
    AddObjectInfoSeedRows(schema,
                          {{InitiatorTable, QStringLiteral("Emittent")},
                           {FondsTable, QStringLiteral("Geschlossener Fonds")},
                           {PersTable, QStringLiteral("Beteiligung an geschlossenem Fonds")}});
    // The caller receives the whole schema by value; nothing is installed here.
    return schema;
}

// Registers the schema built by FundsDbSchema; ContractsModule calls this before it registers the
// fund table classes.
void RegisterFundsDbSchema()
{
    // Builds a fresh schema on each call, so repeated calls register equal copies.
    RegisterDbSchema(FundsDbSchema());
}
