/*
 * Guards the assessment module's database setup in two ways. Golden files fix the create
 * statements that each SQL dialect produces for the assessment schema and for the evaluation-kinds
 * schema. A freshly built test database per kind must hold the seeded positions with their kinds,
 * and a chain of templates per year from 1997 whose documents name only known positions.
 * Driver-info classes are registered once before any dialect is created, and the database member
 * is dropped after each test row so every row starts from an empty database.
 */
#include "EStTestDatabase.h"
#include "VxGoldenFile.h"
#include "evaluations/EStPositions.h"
#include "evaluations/EStTemplate.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "sql/CDriverInfo.h"
#include "table/CNumberCounter.h"

#include <QSet>
#include <QTest>

using namespace EStSchema;

// The assessment module's tables as each database gets them, and what a fresh database holds:
// the positions the program knows and templates for every year from 1997.
class TestEStAssessmentSeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    // Runs after each row, so the next database kind is built from scratch instead of reusing the
    // previous one.
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void freshDatabase_data() { VxTestDatabases::addRows(); }
    void freshDatabase();

private:
    std::unique_ptr<EStTestDatabase> m_db;
};

void TestEStAssessmentSeeds::golden_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("schema");
    // Three drivers times two schemas give six rows, named for example "MySQL" and "MySQL
    // evaluation kinds".
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"}) {
        QTest::newRow(driver) << QString::fromLatin1(driver) << QStringLiteral("assessment");
        // The evaluation kinds, a module of their own beside the assessment.
        QTest::addRow("%s evaluation kinds", driver)
            << QString::fromLatin1(driver) << QStringLiteral("evaluationkinds");
    }
}

void TestEStAssessmentSeeds::golden()
{
    QFETCH(QString, driver);
    QFETCH(QString, schema);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const CDbSchema tables =
        schema == QLatin1String("assessment") ? EStAssessmentDbSchema() : EvaluationKindsDbSchema();
    // Statements are joined by a blank line and the last one gets its own terminator: A and B
    // become "A;\n\nB;\n".
    const QString actual =
        tables.CreateStatements(*dialect).join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
    // For example "data/schema/mssql-evaluationkinds.sql", with the driver name lower-cased.
    const QString file =
        QStringLiteral("data/schema/") + driver.toLower() + u'-' + schema + QStringLiteral(".sql");
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    // An empty difference means a match; otherwise the difference text becomes the failure
    // message.
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestEStAssessmentSeeds::freshDatabase()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind);
    // Positions 1 to 28 and 31 to 43, each with a name and its kind.
    QStringList expected;
    const auto in = [](const auto &set, int id) {
        return std::find(set.begin(), set.end(), id) != set.end();
    };
    // This gives 41 positions, ids 1 to 43 without 29 and 30. Income is tested before computed, so
    // an id in both would expect kind 1.
    for (int id = 1; id <= 43; ++id) {
        if (id == 29 || id == 30)
            continue;
        const int kind = in(EStPos::IncomeSet, id) ? 1 : in(EStPos::ComputedSet, id) ? 3 : 2;
        expected << QStringLiteral("%1,%2").arg(id).arg(kind);
    }
    QCOMPARE(m_db->rows("SELECT VxEStPosId, VxEStPosArtId FROM VxEStPosition ORDER BY 1"),
             expected);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxEStPosition WHERE VxEStPosBez IS NULL OR "
                         "VxEStPosBez = ''")
                 .toInt(),
             0);
    // Contribution positions must lie in neither set, so they fall to kind 2.
    for (int id : EStPos::ContributionSet)
        QVERIFY(!in(EStPos::IncomeSet, id) && !in(EStPos::ComputedSet, id));

    // Every year from 1997 has exactly one template; its documents name known positions and
    // have a structure.
    QSet<int> known;
    for (const QString &id : m_db->rows("SELECT VxEStPosId FROM VxEStPosition"))
        known.insert(id.toInt());
    QSqlQuery query(m_db->db());
    QVERIFY(query.exec("SELECT VxEStVeranlTmplVon, VxEStVeranlTmplBis, VxEStVeranlTmplPos, "
                       "VxEStVeranlTmplStruct FROM VxEStVeranlagungTmpl ORDER BY 1"));
    // The templates must form a chain without gaps. Each row starts where the previous one ended
    // plus one, and a row without an end year (open) must be the last, which the check at the top
    // of the next iteration enforces. For example 1997–2004, 2005–2008, 2009–open passes.
    int nextYear = 1997;
    bool open = false;
    while (query.next()) {
        QVERIFY(!open);
        QCOMPARE(query.value(0).toInt(), nextYear);
        open = query.isNull(1);
        nextYear = open ? 0 : query.value(1).toInt() + 1;
        const EStTemplatePositions positions =
            EStTemplate::ParsePositions(query.value(2).toString());
        QVERIFY(positions.present);
        QCOMPARE(positions.personLists.size(), 1);
        for (int id : positions.household + positions.personLists.first())
            QVERIFY2(known.contains(id), qPrintable(QString::number(id)));
        const EStStructureDoc structure = EStTemplate::ParseStructure(query.value(3).toString());
        QVERIFY(structure.present);
        for (const EStStructureItem &item : structure.household)
            QVERIFY(positions.household.contains(item.posId));
        for (const EStStructureItem &item : structure.person)
            QVERIFY(positions.personLists.first().contains(item.posId));
    }
    QVERIFY(open);
    // Where the law changed the positions.
    const auto templateOf = [&](int year) {
        return m_db
            ->value(QStringLiteral("SELECT VxEStVeranlTmplPos FROM VxEStVeranlagungTmpl "
                                   "WHERE VxEStVeranlTmplVon <= %1 AND "
                                   "(VxEStVeranlTmplBis >= %1 OR VxEStVeranlTmplBis IS "
                                   "NULL)")
                        .arg(year))
            .toString();
    };
    // Position 24 enters the person list with 2005; position 5 leaves the household list with
    // 2009, when 39 comes in; 43 follows with 2010.
    QVERIFY(!EStTemplate::ParsePositions(templateOf(2004)).personLists.first().contains(24));
    QVERIFY(EStTemplate::ParsePositions(templateOf(2005)).personLists.first().contains(24));
    QVERIFY(EStTemplate::ParsePositions(templateOf(2008)).household.contains(5));
    QVERIFY(!EStTemplate::ParsePositions(templateOf(2009)).household.contains(5));
    QVERIFY(EStTemplate::ParsePositions(templateOf(2009)).household.contains(39));
    QVERIFY(!EStTemplate::ParsePositions(templateOf(2009)).household.contains(43));
    QVERIFY(EStTemplate::ParsePositions(templateOf(2010)).household.contains(43));
    // New templates of users draw keys after the seeded ones.
    QCOMPARE(GetNextNumber(TmplTable, false), 5);
}

// Creates only a core application, with no GUI.
QTEST_GUILESS_MAIN(TestEStAssessmentSeeds)

#include "tst_estassessmentseeds.moc"
