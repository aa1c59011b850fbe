/*
 * Tests the income tax assessment table `VxEStVeranlagung` against every database kind that
 * `VxTestDatabases::addRows` lists. Each test function builds a fresh `EStTestDatabase`, seeds
 * persons, templates and assessments, then drives the table through edits, posts, link changes,
 * transactions and year copies. Results are checked twice: in the in-memory child tables
 * (positions, person links, display structures) and in the rows that plain SQL reads back. The
 * helpers in the anonymous namespace open assessments sorted by key and flatten columns and
 * structure rows into string or integer lists so that whole tables compare in one `QCOMPARE`. Two
 * subclasses hook into the table: one counts computation runs, and one makes posts of changed rows
 * throw so that a failing copy can be observed.
 */
#include "EStTestDatabase.h"
#include "VxErrorText.h"
#include "VxGoldenFile.h"
#include "evaluations/EStPositions.h"

#include <QTest>

using namespace EStSchema;

namespace {

// Two test templates: A (2000 to 2004) and B (2005 on, without position 12 and person
// position 23, with 33).
const QString PosA =
    QStringLiteral("<Veranlagung><Pos>31</Pos><Pos>4</Pos><Pos>32</Pos><Pos>12</Pos>"
                   "<Person><Pos>23</Pos><Pos>4</Pos><Pos>1</Pos></Person></Veranlagung>");
// Household structure for A: 12 carries the "-" operator and 32 the "=" operator, while 99 is not
// among A's positions, so `structureAndValues` expects no row for it; the person part lists
// positions 4 and 23.
const QString StructA = QStringLiteral(
    "<Structure><Pos><PosId>31</PosId></Pos><Pos><PosId>12</PosId><Op>-</Op></Pos>"
    "<Pos><PosId>99</PosId></Pos><Pos><PosId>32</PosId><Op>=</Op></Pos>"
    "<Person><Pos><PosId>4</PosId></Pos><Pos><PosId>23</PosId><Op>-</Op></Pos></Person>"
    "</Structure>");
const QString PosB =
    QStringLiteral("<Veranlagung><Pos>31</Pos><Pos>33</Pos><Pos>32</Pos><Pos>4</Pos>"
                   "<Person><Pos>4</Pos><Pos>1</Pos></Person></Veranlagung>");
// B's structure has two household rows (31 and 33) and one person row (1), which is why `hooks`
// expects 2 structure rows and one person-structure row per link.
const QString StructB =
    QStringLiteral("<Structure><Pos><PosId>31</PosId></Pos><Pos><PosId>33</PosId></Pos>"
                   "<Person><Pos><PosId>1</PosId></Pos></Person></Structure>");

using Template = std::tuple<int, int, int, QString, QString>;
// Tuple fields as the tests use them are key, first year, last year (0 leaves the end open),
// positions XML and structure XML; with these two templates, 2003 selects key 1 and 2090 selects
// key 2.
const QList<Template> TemplatesAB{{1, 2000, 2004, PosA, StructA}, {2, 2005, 0, PosB, StructB}};

// The computation as a double: counts its calls.
class CountingAssessment : public VxEStVeranlagung
{
public:
    // Read by `rowsAsTheAssetBaseWritesThem` to tell whether moving to a record ran the
    // computation.
    int calcCalls = 0;
    void CalcAssessment() override
    {
        ++calcCalls;
        // The base still runs, so counting leaves the table's behaviour unchanged.
        VxEStVeranlagung::CalcAssessment();
    }
};

// Fails at the post of a changed row: the copy's target.
class FailingTargetAssessment : public VxEStVeranlagung
{
protected:
    void BeforePostHook() override
    {
        // The base hook runs first, so the throw comes only after the normal pre-post work;
        // unchanged rows still post normally.
        VxEStVeranlagung::BeforePostHook();
        if (GetChanged())
            throw VxError(QStringLiteral("Testfehler beim Speichern."));
    }
};

// An empty `where` opens every assessment; otherwise `where` is turned into an integer literal and
// compared with the key. The sort on the key fixes the row order that `First`, `Next` and `Prior`
// in the tests depend on.
std::unique_ptr<VxEStVeranlagung> openAssessments(const QString &where = QString())
{
    auto table = std::make_unique<VxEStVeranlagung>();
    if (!where.isEmpty()) {
        // `toInt` of a non-numeric string gives 0, which would select the assessment with key 0.
        table->Stmt()->SetLiteral(QStringLiteral("Val_Id"), where.toInt());
        table->Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
    }
    table->Stmt()->AddSort(VeranlId);
    table->Reopen();
    return table;
}

// Collects the named column of every row as integers in the table's row order, e.g. {4, 12, 31,
// 32} for the household positions of template A.
QList<int> columnInts(CDbTable &table, const QString &column)
{
    QList<int> values;
    for (int row = 0; row < table.RecordCount(); ++row)
        values << table.RecordValue(row, table.FieldIndex(column)).toInt();
    return values;
}

// Flattens either structure table into "owner:name:value:user" strings, choosing the household or
// the person field names. For example, the first household row of assessment 1 with value 100 and
// no user value gives "1:Summe der Einkünfte:100:0".
QStringList structureRows(CDbTable &table, bool household)
{
    QStringList rows;
    const QString bez = household ? StructBez : PersStructBez;
    const QString owner = household ? StructEStVeranlId : PersStructPersEStVeranlId;
    const QString user = household ? StructWertBenutzer : PersStructWertBenutzer;
    const QString value = household ? StructWert : PersStructWert;
    // Money values go through `Var::toMoney` so that both database kinds print the same text, such
    // as "0" rather than a raw decimal.
    for (int row = 0; row < table.RecordCount(); ++row)
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(table.RecordValue(row, table.FieldIndex(owner)).toInt())
                    .arg(table.RecordValue(row, table.FieldIndex(bez)).toString())
                    .arg(Var::toMoney(table.RecordValue(row, table.FieldIndex(value))).toString())
                    .arg(Var::toMoney(table.RecordValue(row, table.FieldIndex(user))).toString());
    return rows;
}

} // namespace

// The assessment tables: template choice and application, the display structure, the hooks,
// the reader and the copy into other years.
class TestVxEStVeranlagung : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row, dropping the database so that the next row
    // starts from an empty one.
    void cleanup() { m_db.reset(); }

    // Each test runs once per row that `VxTestDatabases::addRows` adds; those rows supply the
    // `dbKind` column read by `QFETCH` in the test.
    void templateChoice_data() { VxTestDatabases::addRows(); }
    void templateChoice();
    void templateApplication_data() { VxTestDatabases::addRows(); }
    void templateApplication();
    void structureAndValues_data() { VxTestDatabases::addRows(); }
    void structureAndValues();
    void hooks_data() { VxTestDatabases::addRows(); }
    void hooks();
    void widenedPersonPositions_data() { VxTestDatabases::addRows(); }
    void widenedPersonPositions();
    void rowsAsTheAssetBaseWritesThem_data() { VxTestDatabases::addRows(); }
    void rowsAsTheAssetBaseWritesThem();
    void reader_data() { VxTestDatabases::addRows(); }
    void reader();
    void copyMergesSpouses_data() { VxTestDatabases::addRows(); }
    void copyMergesSpouses();
    void copyOptionsAndUserValues_data() { VxTestDatabases::addRows(); }
    void copyOptionsAndUserValues();
    void copyFailureKeepsMergedAssessments_data() { VxTestDatabases::addRows(); }
    void copyFailureKeepsMergedAssessments();
    void copyRangeWithOwnYear_data() { VxTestDatabases::addRows(); }
    void copyRangeWithOwnYear();

private:
    // Creates assessment `id` for `year` linked to `persons` and gives it the template through an
    // edit and post.
    void setUpHousehold(int id, int year, const QList<int> &persons, int templateId);
    // Owned per test function and reset in `cleanup`.
    std::unique_ptr<EStTestDatabase> m_db;
};

// An assessment with its template applied through the hooks (positions of A or B).
void TestVxEStVeranlagung::setUpHousehold(int id, int year, const QList<int> &persons,
                                          int templateId)
{
    // The checks below rely on link keys equal to the assessment key times ten plus the person's
    // 1-based place in the list: assessment 1 with {2, 1} gets link 11 for person 2 and link 12
    // for person 1.
    QVERIFY(m_db->addAssessment(id, year, persons));
    auto table = openAssessments(QString::number(id));
    table->Edit();
    // Setting the template inside an edit is what fills household and person positions; the post
    // stores them.
    table->SetTemplateId(templateId);
    table->Post();
}

void TestVxEStVeranlagung::templateChoice()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(1));
    // The single assessment is reused by every case; its year changes from case to case.
    QVERIFY(m_db->addAssessment(1, 2003, {1}));
    struct Case
    {
        const char *name;
        QList<Template> templates;
        int year;
        // The key the year should select, with 0 meaning no template covers it.
        int expected; // 0: none
    };
    const QList<Case> cases{
        {"first year", TemplatesAB, 2000, 1},
        {"last year", TemplatesAB, 2004, 1},
        {"open end covers later years", TemplatesAB, 2090, 2},
        {"before the first", TemplatesAB, 1999, 0},
        {"gap", {{1, 2000, 2002, PosA, StructA}, {2, 2005, 0, PosB, StructB}}, 2003, 0},
        {"two covering: the later start wins",
         {{1, 2000, 0, PosA, StructA}, {2, 2003, 2003, PosB, StructB}, {3, 2001, 2010, PosA, {}}},
         2003,
         2},
        {"two covering with the same start: the higher key wins",
         {{7, 2000, 0, PosA, StructA}, {3, 2000, 2010, PosB, StructB}},
         2003,
         7},
    };
    // Each case replaces the template set before reopening, so the choice is made against that
    // case's templates only.
    for (const Case &c : cases) {
        QVERIFY2(m_db->setTemplates(c.templates), c.name);
        auto table = openAssessments();
        table->Edit();
        // Example: for c.year 2003 the year first goes to 2002, so the following `SetYear(2003)`
        // is still a change and the template choice runs again.
        table->SetYear(c.year == 2003 ? 2002 : 2003); // a change of the year either way
        table->SetYear(c.year);
        QCOMPARE(table->GetTemplateId(), c.expected);
        // A template counts as current exactly when one was found for the year.
        QVERIFY2(table->IsTemplateCurrent() == (c.expected > 0), c.name);
        if (c.expected == 0)
            QVERIFY2(table->GetPositions()->IsEmpty(), c.name); // the gap clears the positions
        table->Post();
        // After the post, the position table is empty exactly in the cases without a template.
        QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxEStVeranlagungPos").toInt() == 0,
                 c.expected == 0);
    }
}

void TestVxEStVeranlagung::templateApplication()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    // Templates 3 to 5 hold malformed position lists: only blanks, a wrong root element and a
    // non-integer position.
    QVERIFY(m_db->setTemplates(
        TemplatesAB +
        QList<Template>{
            {3, 2030, 2030, QStringLiteral("  "), {}},
            {4, 2031, 2031, QStringLiteral("<Andere><Pos>4</Pos></Andere>"), {}},
            {5, 2032, 2032, QStringLiteral("<Veranlagung><Pos>x</Pos></Veranlagung>"), {}}}));
    setUpHousehold(1, 2003, {1, 2}, 1);
    auto table = openAssessments();
    // Household and person positions stand at their sorted place.
    QCOMPARE(columnInts(*table->GetPositions(), VeranlPosPosId), QList<int>({4, 12, 31, 32}));
    // Person positions 23, 4, 1 are applied to both links, 11 and 12, and sorted per link.
    QCOMPARE(m_db->rows("SELECT VxPersEStVeranlPosPersVeranlId, VxPersEStVeranlPosEStPosId FROM "
                        "VxPersEStVeranlagungPos ORDER BY 1, 2"),
             QStringList({"11,1", "11,4", "11,23", "12,1", "12,4", "12,23"}));
    // The person position table holds only the current link's three rows, not the six of both
    // links.
    QCOMPARE(columnInts(*table->GetPersonAssessments()->GetPositions(), PersVeranlPosEStPosId),
             QList<int>({1, 4, 23}));

    // Dropped ids go with their user values; new ones appear.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWertBenutzer = 50",
                        "UPDATE VxPersEStVeranlagungPos SET VxPersEStVeranlPosWertBenutzer = 5"}));
    // Reopen so that the table sees the values written directly through SQL.
    table->Reopen();
    table->Edit();
    table->SetTemplateId(2);
    table->Post();
    // Switching from A to B keeps 4, 31 and 32 with their user value 50, drops 12, and adds 33
    // with 0.
    QCOMPARE(m_db->rows("SELECT VxEStVeranlPosPosId, VxEStVeranlPosWertBenutzer FROM "
                        "VxEStVeranlagungPos ORDER BY 1"),
             QStringList({"4,50", "31,50", "32,50", "33,0"}));
    // B's person positions are 4 and 1, so 23 disappears for both links.
    QCOMPARE(m_db->rows("SELECT VxPersEStVeranlPosPersVeranlId, VxPersEStVeranlPosEStPosId FROM "
                        "VxPersEStVeranlagungPos ORDER BY 1, 2"),
             QStringList({"11,1", "11,4", "12,1", "12,4"}));

    // A non-integer position fails before anything changes.
    table->Edit();
    // `VxErrorText` runs the call and returns the text of the error it raises.
    QCOMPARE(VxErrorText([&] { table->SetTemplateId(5); }),
             QStringLiteral("'x' ist kein gültiger Integerwert."));
    // Cancel ends the edit; the count below shows that no position row was written or removed by
    // the failed switch.
    table->Cancel();
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxEStVeranlagungPos").toInt(), 4);

    // An empty list, one without the element and no template at all clear every position.
    for (const Variant &templateId : {Variant(3), Variant(4), Var::null()}) {
        setUpHousehold(2 + templateId.toInt(), 2003, {1}, 2);
        auto other = openAssessments(QString::number(2 + templateId.toInt()));
        QVERIFY(!other->GetPositions()->IsEmpty());
        other->Edit();
        other->SetTemplateId(templateId);
        other->Post();
        QVERIFY(other->GetPositions()->IsEmpty());
        // The first link of assessment n has key n * 10 + 1, so the query for template 3 checks
        // link 51.
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxPersEStVeranlagungPos WHERE "
                                            "VxPersEStVeranlPosPersVeranlId = %1")
                                 .arg((2 + templateId.toInt()) * 10 + 1))
                     .toInt(),
                 0);
    }
}

void TestVxEStVeranlagung::structureAndValues()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    // The persons are listed as {2, 1}, so link 11 belongs to person 2 and link 12 to person 1.
    setUpHousehold(1, 2003, {2, 1}, 1);
    // Household 31 gets value 100; link 12, position 4 gets value 20 and user value 3.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWert = 100 WHERE "
                        "VxEStVeranlPosPosId = 31",
                        "UPDATE VxPersEStVeranlagungPos SET VxPersEStVeranlPosWert = 20, "
                        "VxPersEStVeranlPosWertBenutzer = 3 WHERE VxPersEStVeranlPosEStPosId = 4 "
                        "AND VxPersEStVeranlPosPersVeranlId = 12"}));
    auto table = openAssessments();
    CDbTable *structure = table->GetStructure();
    CDbTable *persons = table->GetPersonStructure();
    // "Op" and a blank before the name, the name alone without; an unknown position gives no
    // row; persons in the order of their links (link 11 is person 2).
    QCOMPARE(
        structureRows(*structure, true),
        QStringList({"1:Summe der Einkünfte:100:0", "1:- Abzug von der Summe der Einkünfte:0:0",
                     "1:= Gesamtbetrag der Einkünfte:0:0"}));
    QCOMPARE(
        structureRows(*persons, false),
        QStringList({"11:Bruttoarbeitslohn:0:0", "11:- Werbungskosten nichtselbständige Arbeit:0:0",
                     "12:Bruttoarbeitslohn:20:3",
                     "12:- Werbungskosten nichtselbständige Arbeit:0:0"}));
    // Only edits of existing rows, the computed value read-only.
    QVERIFY(structure->FieldByName(StructWert).ReadOnly());
    QVERIFY(!structure->FieldByName(StructWertBenutzer).ReadOnly());
    QVERIFY(!structure->IsAllowed(DbTableAction::Insert));
    QVERIFY(!persons->IsAllowed(DbTableAction::Delete));

    // A user value reaches its position at the post of the assessment.
    structure->First();
    structure->Edit();
    structure->FieldByName(StructWertBenutzer).SetValue(Variant::fromValue(Money::fromInt(7)));
    structure->Post();
    // The last person row is link 12, position 23; its user value 9 is set without posting that
    // row.
    persons->Last();
    persons->Edit();
    persons->FieldByName(PersStructWertBenutzer).SetValue(Variant::fromValue(Money::fromInt(9)));
    const QString user31 = QStringLiteral("SELECT VxEStVeranlPosWertBenutzer FROM "
                                          "VxEStVeranlagungPos WHERE VxEStVeranlPosPosId = 31");
    // Posting the structure row alone has not yet written anything to the position table.
    QCOMPARE(m_db->value(user31).toDouble(), 0.0);
    table->Edit();
    table->Post();
    // Editing and posting the assessment writes back both structure tables, including the person
    // row that was still being edited.
    QCOMPARE(m_db->value(user31).toDouble(), 7.0);
    QCOMPARE(m_db->value("SELECT VxPersEStVeranlPosWertBenutzer FROM VxPersEStVeranlagungPos "
                         "WHERE VxPersEStVeranlPosPersVeranlId = 12 AND "
                         "VxPersEStVeranlPosEStPosId = 23")
                 .toDouble(),
             9.0);
    // The read value is the computed value plus the user value: 100 + 7 = 107.
    QCOMPARE(table->GetValue(31), Money::fromInt(107));

    // Missing positions read 0 and ignore sets; the household floors at 0, the person not.
    QCOMPARE(table->GetValue(33), Money());
    // Position 33 is not in template A, so the set is dropped and no row is created.
    table->SetValue(33, false, Money::fromInt(5));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxEStVeranlagungPos WHERE VxEStVeranlPosPosId = 33")
                 .toInt(),
             0);
    table->SetValue(31, true, Money::fromInt(5));
    // Position 31 has user value 7. Setting 5 stores max(5 - 7, 0) = 0 as the computed part, so
    // the read total is 0 + 7 = 7.
    QCOMPARE(table->GetValue(31), Money::fromInt(7)); // max(5 - 7, 0) + 7
    VxPersEStVeranlagung *links = table->GetPersonAssessments();
    QVERIFY(links->Locate(PersVeranlPersId, 1));
    // Person 1 is link 12, whose position 4 has user value 3. Setting 1 stores 1 - 3 = -2 without
    // a floor, so the total read back is still 1.
    links->SetValue(4, true, Money::fromInt(1));
    QCOMPARE(links->GetValue(4, false), Money::fromInt(1)); // (1 - 3) + 3
    QCOMPARE(links->GetValue(12, false), Money());
    // The key 1004 is not a position of this link, so the call changes nothing.
    links->SetValue(4 + 1000, false, Money::fromInt(1));
    QVERIFY(links->Locate(PersVeranlPersId, 2));
    links->SetValue(4, false, Money::fromInt(40));
    QCOMPARE(table->SumPersonValues(4, false), Money());
    // 41 is person 1's total of 1 plus person 2's 40; with `false` the sum expected here is zero.
    QCOMPARE(table->SumPersonValues(4, true), Money::fromInt(41));
    // With two persons linked, the assessment counts as joint.
    QVERIFY(table->IsJoint());

    // "Werte zurücksetzen" zeros values and user values and rebuilds.
    table->ResetUserValues();
    QCOMPARE(m_db->rows("SELECT DISTINCT VxEStVeranlPosWert, VxEStVeranlPosWertBenutzer FROM "
                        "VxEStVeranlagungPos"),
             QStringList({"0,0"}));
    QCOMPARE(m_db->rows("SELECT DISTINCT VxPersEStVeranlPosWert, VxPersEStVeranlPosWertBenutzer "
                        "FROM VxPersEStVeranlagungPos"),
             QStringList({"0,0"}));
    QCOMPARE(structureRows(*structure, true).first(), QString("1:Summe der Einkünfte:0:0"));

    // Without BuildsStructure nothing is built (nor written back).
    VxEStVeranlagung plain;
    plain.SetBuildsStructure(false);
    plain.Reopen();
    QVERIFY(plain.GetStructure()->IsEmpty());
    QVERIFY(plain.GetPersonStructure()->IsEmpty());
    // All values are already zero after the reset above, so this checks only that reading without
    // a structure returns zero.
    QCOMPARE(plain.GetValue(31), Money());
}

void TestVxEStVeranlagung::hooks()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(3));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    setUpHousehold(1, 2003, {1, 2}, 1);
    auto table = openAssessments();

    // The year changes in an edit: template, positions and structure follow.
    table->Edit();
    // 2006 falls under template B, so the year change alone replaces the template, the household
    // positions and the two-row structure.
    table->SetYear(2006);
    QCOMPARE(table->GetTemplateId(), 2);
    QCOMPARE(columnInts(*table->GetPositions(), VeranlPosPosId), QList<int>({4, 31, 32, 33}));
    QCOMPARE(table->GetStructure()->RecordCount(), 2);
    table->Post();
    QCOMPARE(m_db->value("SELECT VxEStVeranlagungTmplId FROM VxEStVeranlagung").toInt(), 2);

    // Posting a link gives the person the template's positions and rebuilds the structure.
    VxPersEStVeranlagung *links = table->GetPersonAssessments();
    // A new link inside the open assessment; its post gives person 3 B's person positions 1 and 4.
    links->Append();
    links->SetAssessmentId(1);
    links->SetPersonId(3);
    links->Post();
    const int newLink = links->GetId();
    QCOMPARE(m_db->rows(QStringLiteral("SELECT VxPersEStVeranlPosEStPosId FROM "
                                       "VxPersEStVeranlagungPos WHERE "
                                       "VxPersEStVeranlPosPersVeranlId = %1 ORDER BY 1")
                            .arg(newLink)),
             QStringList({"1", "4"}));
    // B's person structure has one row per link, and there are now three links.
    QCOMPARE(table->GetPersonStructure()->RecordCount(), 3);
    QVERIFY(table->IsJoint());

    // Deleting a link writes the structure's values back first and rebuilds without it.
    table->GetPersonStructure()->First();
    table->GetPersonStructure()->Edit();
    table->GetPersonStructure()
        ->FieldByName(PersStructWertBenutzer)
        .SetValue(Variant::fromValue(Money::fromInt(11)));
    table->GetPersonStructure()->Post();
    QVERIFY(links->Locate(PersVeranlId, newLink));
    // Deleting the new link writes the pending structure value of link 11 to the database, removes
    // the link's own positions and rebuilds the person structure with two links.
    links->Delete();
    QCOMPARE(table->GetPersonStructure()->RecordCount(), 2);
    QCOMPARE(m_db->value("SELECT VxPersEStVeranlPosWertBenutzer FROM VxPersEStVeranlagungPos "
                         "WHERE VxPersEStVeranlPosPersVeranlId = 11 AND "
                         "VxPersEStVeranlPosEStPosId = 1")
                 .toDouble(),
             11.0);
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxPersEStVeranlagungPos WHERE "
                                        "VxPersEStVeranlPosPersVeranlId = %1")
                             .arg(newLink))
                 .toInt(),
             0);

    // A search empties both structure tables.
    table->InitQuery();
    QVERIFY(table->GetStructure()->IsEmpty());
    QVERIFY(table->GetPersonStructure()->IsEmpty());
    table->CancelQuery();
}

void TestVxEStVeranlagung::widenedPersonPositions()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    setUpHousehold(1, 2003, {1, 2}, 1);
    auto table = openAssessments();
    VxPersEStVeranlagung *links = table->GetPersonAssessments();
    VxPersEStVeranlagungPos *positions = links->GetPositions();
    // Outside a transaction, the table holds only the current link's 3 rows.
    QCOMPARE(positions->RecordCount(), 3);

    for (const bool commit : {true, false}) {
        table->StartTransaction();
        // Joining the transaction widens the position table to the rows of every link (6), read
        // with an IN condition.
        table->AddToTransaction(positions);
        QVERIFY(positions->Widened());
        QCOMPARE(positions->RecordCount(), 6);
        QVERIFY(positions->Stmt()->GetSQL().contains(QStringLiteral(" IN (")));
        // Each link finds its own positions among all of them.
        QVERIFY(links->Locate(PersVeranlPersId, 2));
        // Both links are written while widened, with different amounts per loop pass, so a commit
        // can be told apart from a rollback.
        links->SetValue(1, false, Money::fromInt(commit ? 8 : 9));
        QVERIFY(links->Locate(PersVeranlPersId, 1));
        links->SetValue(1, false, Money::fromInt(commit ? 4 : 5));
        // Writing through either link keeps all 6 rows loaded.
        QCOMPARE(positions->RecordCount(), 6);
        if (commit)
            table->CommitTransaction();
        else
            table->RollbackTransaction();
        QVERIFY(!positions->Widened());
        QVERIFY(!positions->Stmt()->GetSQL().contains(QStringLiteral(" IN (")));
        // After the commit the link's own rows are read again; after a rollback the rows of
        // the transaction's start are back until the master moves on.
        QCOMPARE(positions->RecordCount(), commit ? 3 : 6);
        QVERIFY(links->Locate(PersVeranlPersId, 2));
        QCOMPARE(positions->RecordCount(), 3);
        // Link 11 (person 1) and link 12 (person 2) hold 4 and 8. In the rollback pass, 5 and 9
        // never reach the database.
        QCOMPARE(m_db->rows("SELECT VxPersEStVeranlPosWert FROM VxPersEStVeranlagungPos WHERE "
                            "VxPersEStVeranlPosEStPosId = 1 ORDER BY "
                            "VxPersEStVeranlPosPersVeranlId"),
                 QStringList({"4", "8"}));
    }
}

void TestVxEStVeranlagung::rowsAsTheAssetBaseWritesThem()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(3));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    // A changed year without template and a spouse link, as the asset base writes it with
    // PrmEStPartner on; beside it an unchanged one.
    QVERIFY(m_db->addAssessment(1, 2003, {1, 2}, 0, true));
    QVERIFY(m_db->addAssessment(2, 2004, {3}, 0, false));
    CountingAssessment table;
    table.Stmt()->AddSort(VeranlId);
    table.Reopen();
    // First visit: the template is chosen and posted, nothing is computed.
    QCOMPARE(table.GetTemplateId(), 1);
    QCOMPARE(table.calcCalls, 0);
    QCOMPARE(m_db->rows("SELECT VxEStVeranlagungTmplId, VxEStVeranlagungGeaendert FROM "
                        "VxEStVeranlagung WHERE VxEStVeranlagungId = 1"),
             QStringList({"1,1"}));
    // Two links with template A's three person positions each give 6 rows.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersEStVeranlagungPos").toInt(), 6);
    QCOMPARE(table.GetStructure()->RecordCount(), 3);
    // The unchanged one is neither given a template nor computed.
    table.Next();
    QCOMPARE(table.GetTemplateId(), 0);
    QCOMPARE(table.calcCalls, 0);
    // The next visit computes.
    table.Prior();
    QCOMPARE(table.calcCalls, 1);
    QCOMPARE(table.GetStructure()->RecordCount(), 3);
}

void TestVxEStVeranlagung::reader()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(3));
    QVERIFY(m_db->addAssessment(1, 2009, {1}));
    QVERIFY(m_db->addAssessment(2, 2009, {2, 3}));
    QVERIFY(m_db->addAssessment(3, 2010, {2}));
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungSteuer = 1000, "
                        "VxEStVeranlagungSoli = 55",
                        "UPDATE VxEStVeranlagung SET VxEStVeranlagungSteuer = 3001 WHERE "
                        "VxEStVeranlagungId = 2"}));
    // Tax plus solidarity surcharge of person 1's 2009 assessment: 1000 + 55 = 1055.
    QCOMPARE(ReadPersonYearTax(1, 2009), Money::fromInt(1055));
    // Person 3 shares assessment 2 with person 2: (3001 + 55) / 2 = 1528.
    QCOMPARE(ReadPersonYearTax(3, 2009), *Money::fromString("1528"));
    QCOMPARE(ReadPersonYearTax(2, 2010), Money::fromInt(1055));
    // Person 1 has no 2010 assessment, so the result is zero.
    QCOMPARE(ReadPersonYearTax(1, 2010), Money());

    // The reader's and the copy's statements.
    VxEStVeranlagung reader(nullptr, QStringLiteral("t1"));
    reader.RestrictToPersonsAndYear({5}, 2009);
    // From the FROM on: the select list is every column of the table.
    const auto fromOn = [](CStmt &stmt) {
        QString text = stmt.GetSQL();
        CStmt::ReplaceParams(stmt.GetParams(), text);
        return text.mid(text.indexOf(QStringLiteral("FROM ")));
    };
    for (const auto &[file, text] :
         {std::pair{"data/sql/reader-exists.sql", fromOn(*reader.Stmt())},
          std::pair{"data/sql/copy-exists.sql", [&] {
                        VxEStVeranlagung copy;
                        copy.RestrictToPersonsAndYear({1, 2}, 2011);
                        return fromOn(*copy.Stmt());
                    }()}}) {
        // An empty difference means the text matches the golden file; otherwise the difference
        // becomes the failure message.
        const QString difference = VxGoldenDifference(text, QFINDTESTDATA(file));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

namespace {

// Values of household positions (assessment, position: value, user) and person positions.
QStringList householdValues(const EStTestDatabase &db)
{
    // Rows read "assessment,position,value,user", sorted by assessment and position.
    return db.rows("SELECT VxEStVeranlPosVeranlId, VxEStVeranlPosPosId, VxEStVeranlPosWert, "
                   "VxEStVeranlPosWertBenutzer FROM VxEStVeranlagungPos ORDER BY 1, 2");
}

QStringList personValues(const EStTestDatabase &db)
{
    // Rows read "assessment,person,position,value,user", reached through the link table and sorted
    // in that order.
    return db.rows("SELECT l.VxPersEStVeranlVeranlId, l.VxPersEStVeranlPersId, "
                   "p.VxPersEStVeranlPosEStPosId, p.VxPersEStVeranlPosWert, "
                   "p.VxPersEStVeranlPosWertBenutzer FROM VxPersEStVeranlagungPos p JOIN "
                   "VxPersEStVeranlagung l ON l.VxPersEStVeranlId = "
                   "p.VxPersEStVeranlPosPersVeranlId ORDER BY 1, 2, 3");
}

} // namespace

void TestVxEStVeranlagung::copyMergesSpouses()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    setUpHousehold(1, 2003, {1, 2}, 1);
    // The spouses were assessed separately in 2004.
    setUpHousehold(2, 2004, {1}, 1);
    setUpHousehold(3, 2004, {2}, 1);
    // The two separate 2004 assessments get 1 and 2 children, value 10 and user value 1 on
    // position 31, and link 31 (assessment 3, person 2) gets value 7 and user value 2 on position
    // 4.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungAnzKinder = 1 WHERE "
                        "VxEStVeranlagungId = 2",
                        "UPDATE VxEStVeranlagung SET VxEStVeranlagungAnzKinder = 2 WHERE "
                        "VxEStVeranlagungId = 3",
                        "UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWert = 10, "
                        "VxEStVeranlPosWertBenutzer = 1 WHERE VxEStVeranlPosPosId = 31 AND "
                        "VxEStVeranlPosVeranlId IN (2, 3)",
                        "UPDATE VxPersEStVeranlagungPos SET VxPersEStVeranlPosWert = 7, "
                        "VxPersEStVeranlPosWertBenutzer = 2 WHERE VxPersEStVeranlPosEStPosId = 4 "
                        "AND VxPersEStVeranlPosPersVeranlId = 31"}));
    auto source = openAssessments(QStringLiteral("1"));
    // Copying the joint 2003 household into 2004 merges the two separate 2004 assessments into the
    // one with the lower key, 2.
    source->CopyAssessment(2004, false, false);

    // One 2004 assessment remains: key 2, with 1 + 2 = 3 children, marked as changed.
    QCOMPARE(m_db->rows("SELECT VxEStVeranlagungId, VxEStVeranlagungAnzKinder, "
                        "VxEStVeranlagungGeaendert FROM VxEStVeranlagung WHERE "
                        "VxEStVeranlagungJahr = 2004"),
             QStringList({"2,3,1"}));
    QCOMPARE(m_db->rows("SELECT VxPersEStVeranlPersId FROM VxPersEStVeranlagung WHERE "
                        "VxPersEStVeranlVeranlId = 2 ORDER BY 1"),
             QStringList({"1", "2"}));
    const QStringList household = householdValues(*m_db);
    // Position 31 of the merged assessment holds the sums of both: value 10 + 10 = 20, user value
    // 1 + 1 = 2.
    QVERIFY(household.contains("2,31,20,2"));
    // The joined list must contain no entry that starts with assessment 3.
    QVERIFY(!household.join(';').contains(QRegularExpression("(^|;)3,")));
    // Person 2's position 4 moved from link 31 to assessment 2 with value 7 and user value 2
    // unchanged.
    QVERIFY(personValues(*m_db).contains("2,2,4,7,2"));
    // No person position row is left whose link was removed.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersEStVeranlagungPos p WHERE NOT EXISTS "
                         "(SELECT 1 FROM VxPersEStVeranlagung l WHERE l.VxPersEStVeranlId = "
                         "p.VxPersEStVeranlPosPersVeranlId)")
                 .toInt(),
             0);

    // A year not above 0 does nothing.
    const QStringList before = m_db->rows("SELECT * FROM VxEStVeranlagung ORDER BY 1");
    // Years 0 and -1 are not above zero; the table rows must match the earlier snapshot.
    source->CopyAssessment(0, true, true);
    source->CopyAssessment(-1, true, true);
    QCOMPARE(m_db->rows("SELECT * FROM VxEStVeranlagung ORDER BY 1"), before);
}

void TestVxEStVeranlagung::copyOptionsAndUserValues()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    setUpHousehold(1, 2003, {1, 2}, 1);
    // The source holds options that differ from the defaults, values of 99 and user values derived
    // from the position key, so that each copied value shows where it came from.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungAnzKinder = 2, "
                        "VxEStVeranlagungVPGekuerzt = 1, VxEStVeranlagungAutoBerech = 0",
                        "UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWert = 99, "
                        "VxEStVeranlPosWertBenutzer = VxEStVeranlPosPosId",
                        "UPDATE VxPersEStVeranlagungPos SET VxPersEStVeranlPosWert = 99, "
                        "VxPersEStVeranlPosWertBenutzer = 100 + VxPersEStVeranlPosEStPosId"}));
    // 2006 exists for person 1 with its own user values; 2007 and 2008 do not exist.
    setUpHousehold(4, 2006, {1}, 2);
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWertBenutzer = 7, "
                        "VxEStVeranlPosWert = 5 WHERE VxEStVeranlPosVeranlId = 4"}));
    auto source = openAssessments(QStringLiteral("1"));
    // The three copies use different flag pairs: 2006 (true, true), 2007 (false, false) and 2008
    // (true, false).
    source->CopyAssessment(2006, true, true);
    source->CopyAssessment(2007, false, false);
    source->CopyAssessment(2008, true, false);

    const auto options = [&](int year) {
        return m_db->rows(QStringLiteral("SELECT VxEStVeranlagungVPGekuerzt, "
                                         "VxEStVeranlagungAutoBerech, VxEStVeranlagungAnzKinder, "
                                         "VxEStVeranlagungGeaendert, VxEStVeranlagungTmplId FROM "
                                         "VxEStVeranlagung WHERE VxEStVeranlagungJahr = %1")
                              .arg(year));
    };
    // Years 2006 and 2008 take the source's reduction flag, computation flag and child count; 2007
    // keeps the defaults "0,1,null".
    QCOMPARE(options(2006), QStringList({"1,0,2,1,2"}));
    QCOMPARE(options(2007), QStringList({"0,1,null,1,2"}));
    QCOMPARE(options(2008), QStringList({"1,0,2,1,2"}));
    // Every target holds the household's persons, with or without user values.
    for (int year : {2006, 2007, 2008})
        QCOMPARE(m_db->rows(QStringLiteral("SELECT l.VxPersEStVeranlPersId FROM "
                                           "VxPersEStVeranlagung l JOIN VxEStVeranlagung a ON "
                                           "a.VxEStVeranlagungId = l.VxPersEStVeranlVeranlId "
                                           "WHERE a.VxEStVeranlagungJahr = %1 ORDER BY 1")
                                .arg(year)),
                 QStringList({"1", "2"}));
    // User values replace the target's where it has the position (4 and 31, not 12, 33 keeps
    // its own); values are not copied.
    const QStringList household = householdValues(*m_db);
    // Assessment 4 keeps its value 5 everywhere, takes the source's user value on 4, 31 and 32,
    // and keeps 7 on 33, which the source does not have.
    for (const char *row : {"4,4,5,4", "4,31,5,31", "4,32,5,32", "4,33,5,7"})
        QVERIFY2(household.contains(row), row);
    // Exactly four rows: template B has no position 12, so the source's 12 is not added.
    QCOMPARE(household.filter(QRegularExpression("^4,")).size(), 4);
    const QStringList persons = personValues(*m_db);
    // Person 1 gets user value 104 on position 4, and the newly linked person 2 gets 101 on
    // position 1; the values stay at 0.
    QVERIFY(persons.contains("4,1,4,0,104"));
    QVERIFY(persons.contains("4,2,1,0,101"));
    // Without user values the new year keeps its own zeros.
    const int id2007 = m_db->value("SELECT VxEStVeranlagungId FROM VxEStVeranlagung WHERE "
                                   "VxEStVeranlagungJahr = 2007")
                           .toInt();
    // The 2007 copy has value 0 and user value 0 on position 31.
    QVERIFY(household.contains(QStringLiteral("%1,31,0,0").arg(id2007)));
}

void TestVxEStVeranlagung::copyFailureKeepsMergedAssessments()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    setUpHousehold(1, 2003, {1, 2}, 1);
    setUpHousehold(2, 2004, {1}, 1);
    setUpHousehold(3, 2004, {2}, 1);
    // Every household row gets user value 3, so any partial merge would change the snapshots
    // below.
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWertBenutzer = 3"}));
    const QStringList assessments = m_db->rows("SELECT * FROM VxEStVeranlagung ORDER BY 1");
    const QStringList household = householdValues(*m_db);
    const QStringList persons = personValues(*m_db);
    auto source = openAssessments(QStringLiteral("1"));
    // From here on, tables created for the assessment table are the failing subclass, so the copy
    // throws when it posts a changed target row.
    RegisterDbTableClass<FailingTargetAssessment>(VeranlTable);
    QCOMPARE(VxErrorText([&] { source->CopyAssessment(2004, true, true); }).isEmpty(), false);
    // Restores the normal table classes before the state is checked and the copy is retried.
    RegisterEStAssessmentTableClasses();
    // Nothing of the year's copy stays: the merged assessment and its values are still there.
    QCOMPARE(m_db->rows("SELECT * FROM VxEStVeranlagung ORDER BY 1"), assessments);
    QCOMPARE(householdValues(*m_db), household);
    QCOMPARE(personValues(*m_db), persons);
    // And the copy works once the error is gone.
    source->CopyAssessment(2004, true, true);
    // With the normal classes back, the same copy merges 2004 into one assessment.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxEStVeranlagung WHERE VxEStVeranlagungJahr = 2004")
                 .toInt(),
             1);
}

void TestVxEStVeranlagung::copyRangeWithOwnYear()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(m_db->setTemplates(TemplatesAB));
    // A separate assessment of the spouse in the source's own year, with the lower key.
    setUpHousehold(1, 2003, {2}, 1);
    setUpHousehold(5, 2003, {1, 2}, 1);
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWertBenutzer = 2 WHERE "
                        "VxEStVeranlPosVeranlId = 1",
                        "UPDATE VxEStVeranlagung SET VxEStVeranlagungAnzKinder = 1"}));
    auto source = openAssessments(QStringLiteral("5"));
    // The range includes the source's own year 2003 as well as two later years.
    for (int year = 2003; year <= 2005; ++year)
        source->CopyAssessment(year, true, true);
    // The source stays and took the spouse's assessment in; the other years got the household.
    QCOMPARE(m_db->rows("SELECT VxEStVeranlagungId, VxEStVeranlagungJahr, "
                        "VxEStVeranlagungAnzKinder FROM VxEStVeranlagung ORDER BY 2"),
             QStringList({"5,2003,2",
                          m_db->rows("SELECT VxEStVeranlagungId FROM "
                                     "VxEStVeranlagung WHERE "
                                     "VxEStVeranlagungJahr = 2004")
                                  .value(0) +
                              ",2004,2",
                          m_db->rows("SELECT VxEStVeranlagungId FROM VxEStVeranlagung WHERE "
                                     "VxEStVeranlagungJahr = 2005")
                                  .value(0) +
                              ",2005,2"}));
    // Position 31 of the source took over the user value 2 from assessment 1.
    QVERIFY(householdValues(*m_db).contains("5,31,0,2"));
    QCOMPARE(source->GetId(), 5);
    // The open source table already shows the merged child count and both links.
    QCOMPARE(source->GetChildren(), 2.0);
    QCOMPARE(source->GetPersonAssessments()->RecordCount(), 2);
}

// Runs the test class with a non-GUI core application.
QTEST_GUILESS_MAIN(TestVxEStVeranlagung)

#include "tst_vxestveranlagung.moc"
