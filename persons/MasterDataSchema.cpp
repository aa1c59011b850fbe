/*
 * Builds the MasterData module's schema at version 1: coded lookup tables (payment intervals,
 * contract kinds and their groups, risk classes, income and expense kinds and groups, price
 * values) and a table that maps outside-source keys to local rows. MasterDataDbSchema first
 * declares every table with its columns, primary key, foreign keys and indexes. It then calls the
 * helpers in the anonymous namespace, which add the fixed rows, and gives each table a caption
 * through AddObjectInfoSeedRows. RegisterMasterDataDbSchema passes the finished schema to
 * RegisterDbSchema.
 */
#include "persons/MasterDataSchema.h"

#include "sql/CoreSchema.h"

using namespace MasterDataSchema;

using namespace SchemaColumns;

namespace {

// Each row carries its length in months, which is 0 for the once-only interval. For example, id 3
// "vierteljährlich" stands for 3 months and IntervallJaehrlich (5) for 12.
void addIntervals(CDbSchema &schema)
{
    // Once and yearly are fixed ids the code names; the others lie between by length.
    const QList<std::tuple<int, const char *, int>> rows{
        {IntervallEinmalig, "einmalig", 0},
        {2, "monatlich", 1},
        {3, "vierteljährlich", 3},
        {4, "halbjährlich", 6},
        {IntervallJaehrlich, "jährlich", 12},
    };
    // Names go through fromUtf8 because some hold umlauts, such as "vierteljährlich".
    for (const auto &[id, name, months] : rows)
        schema.AddSeedRow(IntervallTable, {{IntervallId, id},
                                           {IntervallBez, QString::fromUtf8(name)},
                                           {IntervallAnzMon, months}});
}

// Seeds the three contract-kind groups and then the twelve contract kinds, which point at those
// groups through VxBetTypGrpId.
void addContractKinds(CDbSchema &schema)
{
    // Group 1 assets, 2 liabilities, 3 kinds that count neither way (the pension gap leaves
    // them out of the current assets, the self-disclosure lists groups 1 and 2 only).
    const QList<std::pair<int, const char *>> groups{
        {1, "Vermögen"}, {2, "Verbindlichkeiten"}, {3, "Sonstige Verträge"}};
    // The groups are added before the kinds, so every group id a kind names (1, 2 or 3) is seeded
    // ahead of the kind that uses it under FK_VxBeteiligungsArt_Grp.
    for (const auto &[id, name] : groups)
        schema.AddSeedRow(BetArtGrpTable,
                          {{BetTypGrpId, id}, {BetTypGrpBez, QString::fromUtf8(name)}});

    // One contract kind as it is seeded: id, caption, group, the class of its asset table and the
    // class of the form that edits it.
    struct Kind
    {
        int id;
        const char *name;
        int group;
        const char *tableClass; // empty: no asset class
        const char *formClass;
    };
    const QList<Kind> kinds{
        {1, "Notiz / Kontakt", 3, "", "TFrmVxPersNotizen"},
        {2, "Kredit", 2, "VxPersKredit", "TFrmVxPersKredit"},
        {3, "Wertpapiere", 1, "VxPersWertpapier", "TFrmVxPersWertpapier"},
        {4, "Bankanlage", 1, "VxPersBankanlage", "TFrmVxPersBankanlage"},
        {5, "Sonstige Anlage", 1, "VxPersSonstAnlage", "TFrmVxPersSonstAnlage"},
        {6, "Freistellungsauftrag", 3, "", "TFrmVxPersFreistellung"},
        {7, "Bausparvertrag", 1, "VxPersBSV", "TFrmVxPersBSV"},
        {8, "Versicherung", 1, "VxPersVersicherung", "TFrmVxPersVersicherung"},
        {9, "Immobilie", 1, "VxPersImmobilie", "TFrmVxPersImmobilie"},
        {10, "Sonstige Einnahmen / Ausgaben", 3, "VxPersEASonst", "TFrmVxPersEASonstige"},
        {11, "Geschlossener Fonds", 1, "VxPersGFonds", "TFrmVxPersGFonds"},
        {12, "Einkommensteuerveranlagung", 3, "", "TFrmVxPersEstVeranlagung"},
    };
    // Class names are plain ASCII and are read with fromLatin1, while captions may hold umlauts
    // and are read with fromUtf8.
    for (const Kind &kind : kinds) {
        // An empty tableClass is stored as NULL rather than an empty string. For example, kind 1
        // "Notiz / Kontakt" gets NULL as its class name, while kind 2 gets "VxPersKredit".
        const QString tableClass = QString::fromLatin1(kind.tableClass);
        schema.AddSeedRow(BetArtTable,
                          {{BetTypId, kind.id},
                           {BetTypBez, QString::fromUtf8(kind.name)},
                           {BetTypGrp, kind.group},
                           {BetTypClsName, tableClass.isEmpty() ? Var::null() : tableClass},
                           {BetTypFormCls, QString::fromLatin1(kind.formClass)}});
    }
}

// Seeds five risk classes whose ids rise with the risk, from 1 "Sehr geringes Risiko" to 5 "Sehr
// hohes Risiko".
void addRiskClasses(CDbSchema &schema)
{
    const QList<std::pair<int, const char *>> rows{{1, "Sehr geringes Risiko"},
                                                   {2, "Geringes Risiko"},
                                                   {3, "Mittleres Risiko"},
                                                   {4, "Hohes Risiko"},
                                                   {5, "Sehr hohes Risiko"}};
    for (const auto &[id, name] : rows)
        schema.AddSeedRow(RisikoTable, {{RisikoId, id}, {RisikoBez, QString::fromUtf8(name)}});
}

// Seeds the two kinds (1 income, 2 expense) first, so that each group's kind value refers to an
// existing row under FK_VxEASonstGruppe_Art.
void addIncomeExpenseGroups(CDbSchema &schema)
{
    schema.AddSeedRow(EAArtTable, {{EAArtId, 1}, {EAArtBez, QStringLiteral("Einnahmen")}});
    schema.AddSeedRow(EAArtTable, {{EAArtId, 2}, {EAArtBez, QStringLiteral("Ausgaben")}});
    struct Group
    {
        int id;
        const char *name;
        int kind;      // 1 income, 2 expense
        int grossNet;  // gross and net entered apart
        int anyHealth; // independent of the ability to work
    };
    // The code names the ids: 1 to 4 earned income and 7 pensions (pension gap), 5 interest
    // and payouts, 8 withdrawals, 12 savings, 13 premiums (deposits, building-society and
    // insurance contracts), 6 rent and 14 costs (real estate, funds), 11 loan payments.
    const QList<Group> groups{
        {1, "Einkünfte aus nichtselbständiger Arbeit", 1, 1, 0},
        {2, "Einkünfte aus selbständiger Arbeit", 1, 1, 0},
        {3, "Einkünfte aus Gewerbebetrieb", 1, 1, 0},
        {4, "Einkünfte aus Land- und Forstwirtschaft", 1, 1, 0},
        {5, "Zinsen und Auszahlungen", 1, 0, 1},
        {6, "Mieteinnahmen", 1, 0, 1},
        {7, "Renten und Pensionen", 1, 1, 1},
        {8, "Entnahmen aus Anlagen", 1, 0, 1},
        {9, "Sonstige Einnahmen", 1, 0, 1},
        {10, "Lebenshaltungskosten", 2, 0, 1},
        {11, "Kreditraten", 2, 0, 1},
        {12, "Sparleistungen", 2, 0, 1},
        {13, "Versicherungsbeiträge", 2, 0, 1},
        {14, "Kosten von Immobilien und Beteiligungen", 2, 0, 1},
    };
    // Every seeded group has VxEASonstGrpBenutzer set to 0, which marks it as one of the system's
    // groups. The two flags are taken from the table above; for example, group 7 (pensions) has
    // gross/net 1 and any-health 1.
    for (const Group &group : groups)
        schema.AddSeedRow(EAGrpTable, {{EAGrpId, group.id},
                                       {EAGrpBez, QString::fromUtf8(group.name)},
                                       {EAGrpArt, group.kind},
                                       {EAGrpEingNetto, group.grossNet},
                                       {EAGrpBUHV, group.anyHealth},
                                       {EAGrpBenutzer, 0}});
}

// Seeds the three values a price source can read: the issue or buy price, the redemption or sell
// price, and the currency rate. Each has a short code, read with fromLatin1, and a caption, read
// with fromUtf8 because of "Rücknahme".
void addPriceValues(CDbSchema &schema)
{
    const QList<std::tuple<int, const char *, const char *>> rows{
        {1, "AP", "Ausgabe/Kauf"}, {2, "RP", "Rücknahme/Verkauf"}, {3, "WHRG", "Währungskurs"}};
    for (const auto &[id, code, name] : rows)
        schema.AddSeedRow(KUWertTable, {{KUWertId, id},
                                        {KUWertKurzbez, QString::fromLatin1(code)},
                                        {KUWertBez, QString::fromUtf8(name)}});
}

} // namespace

// The schema is built anew on every call, and each call declares the same tables and seed rows.
CDbSchema MasterDataDbSchema()
{
    // The module name is the key under which the schema is registered, and 1 is its version.
    CDbSchema schema(Module, 1);
    schema.AddTable(IntervallTable)
        .Column(key(IntervallId))
        .Column(text(IntervallBez, 50))
        .Column({.name = IntervallAnzMon, .type = CDbType::Integer()})
        .PrimaryKey({IntervallId});

    schema.AddTable(BetArtGrpTable)
        .Column(key(BetTypGrpId))
        .Column(text(BetTypGrpBez, 50))
        .PrimaryKey({BetTypGrpId});
    // The kind's group column uses the same name as the group table's key, VxBetTypGrpId, because
    // BetTypGrp and BetTypGrpId hold the same string.
    schema.AddTable(BetArtTable)
        .Column(key(BetTypId))
        .Column(text(BetTypBez, 50))
        .Column({.name = BetTypGrp, .type = CDbType::Integer()})
        .Column(text(BetTypClsName, 50))
        .Column(text(BetTypFormCls, 50))
        .PrimaryKey({BetTypId})
        .ForeignKey({.name = QStringLiteral("FK_VxBeteiligungsArt_Grp"),
                     .columns = {BetTypGrp},
                     .refTable = BetArtGrpTable,
                     .refColumns = {BetTypGrpId}});

    schema.AddTable(RisikoTable)
        .Column(key(RisikoId))
        .Column(text(RisikoBez, 50))
        .PrimaryKey({RisikoId});

    schema.AddTable(EAArtTable)
        .Column(key(EAArtId))
        .Column(text(EAArtBez, 50))
        .PrimaryKey({EAArtId});
    // Users add groups of their own; VxEASonstGrpBenutzer tells them from the system's.
    schema.AddTable(EAGrpTable)
        .Column(key(EAGrpId))
        .Column(text(EAGrpBez, 50))
        .Column({.name = EAGrpArt, .type = CDbType::Integer(), .notNull = true})
        .Column(flag(EAGrpEingNetto))
        .Column(flag(EAGrpBUHV))
        .Column(flag(EAGrpBenutzer))
        .PrimaryKey({EAGrpId})
        .ForeignKey({.name = QStringLiteral("FK_VxEASonstGruppe_Art"),
                     .columns = {EAGrpArt},
                     .refTable = EAArtTable,
                     .refColumns = {EAArtId}});

    // The short code is required and marked to compare without regard to letter case.
    schema.AddTable(KUWertTable)
        .Column(key(KUWertId))
        .Column(
            {.name = KUWertKurzbez, .type = CDbType::Text(10), .notNull = true, .ignoreCase = true})
        .Column(text(KUWertBez, 50))
        .PrimaryKey({KUWertId});

    // One row per record of an outside source: a local record is mapped once per source and
    // table (the unique index makes a second mapping fail rather than exist twice).
    schema.AddTable(FsTable)
        .Column(key(FsId))
        .Column({.name = FsHKId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = FsTabelleName, .type = CDbType::Text(50), .notNull = true})
        .Column({.name = FsTabelleId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = FsFremdId, .type = CDbType::Text(100), .notNull = true})
        .PrimaryKey({FsId})
        .UniqueIndex(QStringLiteral("VxFremdschluessel_Lokal"),
                     {FsTabelleName, FsHKId, FsTabelleId})
        .Index(QStringLiteral("VxFremdschluessel_Fremd"), {FsTabelleName, FsHKId, FsFremdId});

    // Seed rows are added only after all tables are declared, so each table a seed row names is
    // already in the schema.
    addIntervals(schema);
    addContractKinds(schema);
    addRiskClasses(schema);
    addIncomeExpenseGroups(schema);
    addPriceValues(schema);
    // Gives each of the eight tables declared above its display caption.
    AddObjectInfoSeedRows(schema, {{IntervallTable, QStringLiteral("Zahlungsintervall")},
                                   {BetArtGrpTable, QStringLiteral("Gruppe der Anlageformen")},
                                   {BetArtTable, QStringLiteral("Anlageform")},
                                   {RisikoTable, QStringLiteral("Risikoklasse")},
                                   {EAArtTable, QStringLiteral("Einnahme-/Ausgabeart")},
                                   {EAGrpTable, QStringLiteral("Einnahme-/Ausgabegruppe")},
                                   {KUWertTable, QStringLiteral("Kurswert")},
                                   {FsTable, QStringLiteral("Fremdschlüssel")}});
    return schema;
}

// Registers a freshly built schema, so later changes to MasterDataDbSchema take effect on the next
// registration.
void RegisterMasterDataDbSchema()
{
    RegisterDbSchema(MasterDataDbSchema());
}
