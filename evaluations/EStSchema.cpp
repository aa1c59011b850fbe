/*
 * Describes the income-tax assessment tables as version 1 of the module: positions, year templates
 * and the stored values of household and person positions. Seed rows fill in the known positions,
 * each with a kind derived from the sets of EStPositions. They also add four templates serialized
 * by EStTemplate's writers, the key counters of the template and value tables, and the descriptive
 * rows. RegisterEStAssessmentDbSchema builds this description and hands it to the registry.
 */
#include "evaluations/EStSchema.h"

#include "evaluations/EStPositions.h"
#include "evaluations/EStTemplate.h"
#include "sql/CoreSchema.h"

#include <algorithm>

using namespace EStSchema;

namespace {

// A known position: its id and its name as UTF-8, converted when the seed row is built.
struct PositionSeed
{
    int id;
    const char *name;
};

// The positions the program knows, with the names the assessment shows.
constexpr PositionSeed PositionSeeds[] = {
    {1, "Einkünfte aus Land- und Forstwirtschaft"},
    {2, "Einkünfte aus Gewerbebetrieb"},
    {3, "Einkünfte aus selbständiger Arbeit"},
    {4, "Bruttoarbeitslohn"},
    {5, "Einnahmen aus Kapitalvermögen"},
    {6, "Einkünfte aus Vermietung und Verpachtung"},
    {7, "Sonstige Einkünfte"},
    {8, "Einkünfte unter Progressionsvorbehalt"},
    {9, "Sonderausgaben"},
    {10, "Außergewöhnliche Belastungen"},
    {11, "Altersentlastungsbetrag"},
    {12, "Abzug von der Summe der Einkünfte"},
    {13, "Verlustabzug"},
    {14, "Abzug vom Gesamtbetrag der Einkünfte"},
    {15, "Sonstiger Abzug vom Gesamtbetrag der Einkünfte"},
    {16, "Abzüge der Personen vom Gesamtbetrag der Einkünfte"},
    {17, "Hinzurechnungen zum Gesamtbetrag der Einkünfte"},
    {18, "Kinderfreibetrag"},
    {19, "Abzug vom Einkommen"},
    {20, "Sonstiger Abzug vom Einkommen"},
    {21, "Hinzurechnung zu den Einkünften"},
    {22, "Abzug von den Einkünften"},
    {23, "Werbungskosten nichtselbständige Arbeit"},
    {24, "Arbeitnehmerbeiträge zur Rentenversicherung"},
    {25, "Sonstige Beiträge zur Altersvorsorge"},
    {26, "Sonstige Vorsorgeaufwendungen"},
    {27, "Versorgungsfreibetrag"},
    {28, "Zumutbare Belastung"},
    {31, "Summe der Einkünfte"},
    {32, "Gesamtbetrag der Einkünfte"},
    {33, "Zu versteuerndes Einkommen"},
    {34, "Abziehbare Vorsorgeaufwendungen"},
    {35, "Pflegeversicherungsbeiträge (geboren nach 1957)"},
    {36, "Sparerfreibetrag"},
    {37, "Werbungskosten sonstige Einkünfte"},
    {38, "Kindergeld"},
    {39, "Einkünfte aus Kapitalvermögen"},
    {40, "Sparer-Pauschbetrag"},
    {41, "Beantragter Sparer-Pauschbetrag"},
    {42, "Kapitalerträge mit Abgeltungsteuer"},
    {43, "Basiskranken- und Pflegeversicherung"},
};

// IncomeSet is checked before ComputedSet, and ids in neither, including all of ContributionSet,
// become deductions. Example: 39 gives kind 1, 34 kind 3, 27 kind 2.
int positionKind(int id)
{
    const auto in = [id](const auto &set) {
        return std::find(set.begin(), set.end(), id) != set.end();
    };
    if (in(EStPos::IncomeSet))
        return EStPos::Kind::Income;
    if (in(EStPos::ComputedSet))
        return EStPos::Kind::Computed;
    return EStPos::Kind::Deduction;
}

// One seeded template: the years it covers, the position ids of household and person, and the rows
// shown for each.
struct TemplateSeed
{
    int id = 0;
    int from = 0;
    int to = 0; // 0: open
    // Position ids, written into the template's positions column by WritePositions.
    QList<int> household;
    QList<int> person;
    // Display rows: a position id with a text such as "+", "-", "=" or "(P)", or none; written by
    // WriteStructure.
    QList<EStStructureItem> householdStructure;
    QList<EStStructureItem> personStructure;
};

// The templates of the seeded years: split where the law changed the positions (2005 the
// provision deduction with the pension contributions, 2009 the flat tax on capital income,
// 2010 the basic health and care contributions).
QList<TemplateSeed> templateSeeds()
{
    using Items = QList<EStStructureItem>;
    // Incomes every template shares; capital income 5 is added only by the templates up to 2008.
    const QList<int> incomes{1, 2, 3, 4, 6, 7, 8};
    // Person rows shared by all templates: profit incomes and wages less 23 and 27, rental and
    // other income less 37, additions and deductions, then 8 marked (P) and rows with no text.
    const Items incomeRows{{1, {}},    {2, "+"}, {3, "+"},  {4, "+"},  {23, "-"}, {27, "-"},
                           {6, "+"},   {7, "+"}, {37, "-"}, {21, "+"}, {22, "-"}, {11, "-"},
                           {8, "(P)"}, {9, {}},  {26, {}},  {35, {}},  {16, {}},  {17, {}}};
    // Household rows from the sum of income through the total income and its deductions to the
    // deductions from income.
    const Items householdTop{{31, {}},  {12, "-"}, {32, "="}, {13, "-"}, {14, "-"},
                             {15, "-"}, {16, "-"}, {17, "+"}, {34, "-"}, {9, "-"},
                             {10, "-"}, {28, {}},  {18, "-"}, {19, "-"}, {20, "-"}};
    // Closing rows: the taxable income, then child benefit with no text.
    const Items householdEnd{{33, "="}, {38, {}}};

    TemplateSeed t1997;
    t1997.id = 1;
    t1997.from = 1997;
    t1997.to = 2004;
    // Up to 2004, capital income 5 and the saver's allowance 36 belong to household and person
    // alike.
    t1997.household = {5, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 28, 31, 32, 33, 34, 36, 38};
    t1997.person = incomes + QList<int>{5, 9, 11, 16, 17, 21, 22, 23, 26, 27, 35, 36, 37};
    // Capital income and the saver's allowance sit between the household's deductions and the
    // taxable income.
    t1997.householdStructure = householdTop + Items{{5, {}}, {36, "-"}} + householdEnd;
    t1997.personStructure = incomeRows + Items{{5, "+"}, {36, "-"}};

    // 2005 copies 1997 with its years changed and adds pension contributions 24 and 25 to the
    // person only.
    TemplateSeed t2005 = t1997;
    t2005.id = 2;
    t2005.from = 2005;
    t2005.to = 2008;
    t2005.person << 24 << 25;
    // Sorting puts 5, which followed the incomes, and the appended 24 and 25 into ascending order.
    std::sort(t2005.person.begin(), t2005.person.end());
    // The new rows come after 5 and 36, at the end of the person's rows.
    t2005.personStructure << EStStructureItem{24, {}} << EStStructureItem{25, {}};

    // 2009 starts afresh: 5 and 36 drop out, and capital income 39, claimed allowance 41,
    // allowance 40 and flat-tax income 42 come in, of which the person takes 39 and 41 only.
    TemplateSeed t2009;
    t2009.id = 3;
    t2009.from = 2009;
    t2009.to = 2009;
    t2009.household = {9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                       28, 31, 32, 33, 34, 38, 39, 40, 41, 42};
    t2009.person = incomes + QList<int>{9, 11, 16, 17, 21, 22, 23, 24, 25, 26, 27, 35, 37, 39, 41};
    std::sort(t2009.person.begin(), t2009.person.end());
    // Here the capital income rows follow the taxable income and child benefit: 39 less 41, the
    // allowance 40, then 42.
    t2009.householdStructure =
        householdTop + householdEnd + Items{{39, {}}, {41, "-"}, {40, {}}, {42, "="}};
    t2009.personStructure = incomeRows + Items{{24, {}}, {25, {}}, {39, {}}, {41, {}}};

    // 2010 copies 2009, stays open with to 0 and adds basic health and care 43; appended last, it
    // keeps both id lists ascending.
    TemplateSeed t2010 = t2009;
    t2010.id = 4;
    t2010.from = 2010;
    t2010.to = 0;
    t2010.household << 43;
    t2010.person << 43;
    t2010.personStructure << EStStructureItem{43, {}};
    return {t1997, t2005, t2009, t2010};
}

} // namespace

// Positions, person positions and templates; the household assessments and the person links
// belong to the persons module (schema "Veranlagung"), whose tables this one refers to.
//
// Positions go with their assessment and person positions with their person link: the foreign
// keys cascade on delete, so deleting an assessment (or a person link) in one statement leaves
// no orphaned position behind.
CDbSchema EStAssessmentDbSchema()
{
    CDbSchema schema(Module, 1);
    // The kind defaults to 2, the same kind positionKind gives any id in neither set.
    schema.AddTable(PositionTable)
        .Column({.name = PositionId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = PositionBez, .type = CDbType::Text(100)})
        .Column({.name = PositionArtId,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = EStPos::Kind::Deduction})
        .PrimaryKey({PositionId});

    // Template years: a null Bis leaves the template open, as seeded for 2010; Von is indexed.
    schema.AddTable(TmplTable)
        .Column({.name = TmplId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = TmplVon, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = TmplBis, .type = CDbType::Integer()})
        .Column({.name = TmplPos, .type = CDbType::Memo()})
        .Column({.name = TmplStruct, .type = CDbType::Memo()})
        .PrimaryKey({TmplId})
        .Index(QStringLiteral("VxEStVeranlagungTmpl_Von"), {TmplVon});

    // Household position values: a value and a user value per row, both money. The index covers
    // the assessment id, then the position id.
    schema.AddTable(VeranlPosTable)
        .Column({.name = VeranlPosId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = VeranlPosVeranlId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = VeranlPosPosId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = VeranlPosWert, .type = CDbType::Money()})
        .Column({.name = VeranlPosWertBenutzer, .type = CDbType::Money()})
        .PrimaryKey({VeranlPosId})
        .ForeignKey({.name = QStringLiteral("FK_VxEStVeranlagungPos_Veranl"),
                     .columns = {VeranlPosVeranlId},
                     .refTable = VeranlTable,
                     .refColumns = {VeranlId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxEStVeranlagungPos_VeranlId"), {VeranlPosVeranlId, VeranlPosPosId});

    // Person position values, tied to the person link, with the same value columns and index order
    // as the household table.
    schema.AddTable(PersVeranlPosTable)
        .Column({.name = PersVeranlPosId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = PersVeranlPosPersVeranlId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = PersVeranlPosEStPosId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = PersVeranlPosWert, .type = CDbType::Money()})
        .Column({.name = PersVeranlPosWertBenutzer, .type = CDbType::Money()})
        .PrimaryKey({PersVeranlPosId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersEStVeranlagungPos_Pers"),
                     .columns = {PersVeranlPosPersVeranlId},
                     .refTable = PersVeranlTable,
                     .refColumns = {PersVeranlId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxPersEStVeranlagungPos_PersId"),
               {PersVeranlPosPersVeranlId, PersVeranlPosEStPosId});

    // Every entry of PositionSeeds gets a row, with its kind from positionKind.
    for (const PositionSeed &seed : PositionSeeds)
        schema.AddSeedRow(PositionTable, {{PositionId, seed.id},
                                          {PositionBez, QString::fromUtf8(seed.name)},
                                          {PositionArtId, positionKind(seed.id)}});
    // The counter rows that follow start the template counter at templates.size(), here 4, and the
    // counters of both value tables at 0.
    const QList<TemplateSeed> templates = templateSeeds();
    // A to year of 0 is stored as null, which leaves the template open.
    for (const TemplateSeed &t : templates)
        schema.AddSeedRow(
            TmplTable,
            {{TmplId, t.id},
             {TmplVon, t.from},
             {TmplBis, t.to > 0 ? Variant(t.to) : Var::null()},
             {TmplPos, EStTemplate::WritePositions(t.household, t.person)},
             {TmplStruct, EStTemplate::WriteStructure(t.householdStructure, t.personStructure)}});
    // Keys of users' templates continue after the seeded ones.
    for (const auto &[table, value] : QList<std::pair<QString, int>>{
             {TmplTable, int(templates.size())}, {VeranlPosTable, 0}, {PersVeranlPosTable, 0}})
        schema.AddSeedRow(CoreSchema::NumberIncTable, {{CoreSchema::NumberIncName, table},
                                                       {CoreSchema::NumberIncSys, 0},
                                                       {CoreSchema::NumberIncValue, value}});
    AddObjectInfoSeedRows(
        schema,
        {{PositionTable, QStringLiteral("Einkommensteuerposition")},
         {TmplTable, QStringLiteral("Vorlage der Einkommensteuerveranlagung")},
         {VeranlPosTable, QStringLiteral("Position der Einkommensteuerveranlagung")},
         {PersVeranlPosTable, QStringLiteral("Personenposition der Einkommensteuerveranlagung")}});
    return schema;
}

// Builds the description anew on each call and registers it.
void RegisterEStAssessmentDbSchema()
{
    RegisterDbSchema(EStAssessmentDbSchema());
}
