#include "Clock.h"
#include "RealEstateTestDatabase.h"
#include "VxError.h"

#include <QTest>

using namespace RealEstateSchema;

// Real-estate objects on SQLite and MariaDB: generating the yearly rows from the scenario and
// the parameter rows, the checks, unique rate positions, the tax years the rows mark and the
// delete rules.
class TestVxImmobilie : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }
    void generation_data() { VxTestDatabases::addRows(); }
    void generation();
    void rerunAfterShorterScenario_data() { VxTestDatabases::addRows(); }
    void rerunAfterShorterScenario();
    void noDepreciationWithoutStart_data() { VxTestDatabases::addRows(); }
    void noDepreciationWithoutStart();
    void checks_data() { VxTestDatabases::addRows(); }
    void checks();
    void uniquePositions_data() { VxTestDatabases::addRows(); }
    void uniquePositions();
    void taxYearsAndDelete_data() { VxTestDatabases::addRows(); }
    void taxYearsAndDelete();

private:
    std::unique_ptr<RealEstateTestDatabase> m_db;
};

// Depreciation and parameter rows in one run: growth, a value of 0 and a row without years
// write nothing, a later rent row replaces an earlier one, rent, costs and depreciation share
// one row per year.
void TestVxImmobilie::generation()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    const int scenario = addScenario({{.kind = 1, .years = 2, .rate = "10"}});
    VxImmobilie object;
    const int id =
        addObject(object, {.basis = "1200", .start = QDate(2010, 7, 1), .scenario = scenario});
    addParam(object, 2010, 2012, Rent, "1000", "2");
    addParam(object, 2011, 2012, Costs, "500");
    addParam(object, 2012, 2012, Rent, "1500");
    addParam(object, 2013, 2014, Costs, "0");
    addParam(object, 0, 2014, Rent, "700");
    addParam(object, 2015, -1, Rent, "700");
    // The rows without a first or last year are answered, for the form to name them.
    const QList<int> leftOut = object.GenerateIncomeExpenses();
    VxImmoEAParam &params = *object.GetIncomeExpenseParams();
    QStringList named;
    for (int row : leftOut)
        named << params.RecordValue(row, params.FieldIndex(ParamVon)).toString() + u'-' +
                     params.RecordValue(row, params.FieldIndex(ParamBis)).toString();
    QCOMPARE(named, (QStringList{"0-2014", "2015--1"}));
    QVERIFY(!object.GetIncomeExpenses()->InternalRowUpdate());
    QCOMPARE(m_db->yearRows(id), (QStringList{"2010 1000.00 - 60.00", "2011 1020.00 500.00 120.00",
                                              "2012 1500.00 500.00 60.00"}));
    int first = 0;
    int last = 0;
    object.GetYearRange(first, last);
    QCOMPARE(first, 2010);
    QCOMPARE(last, 2012);

    // A second run gives the same rows.
    object.GenerateIncomeExpenses();
    QCOMPARE(m_db->yearRows(id).size(), 3);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxImmoEinnahmeAusgabe"), 3);
}

// A rerun of the depreciation after the scenario lost a rate leaves no amount of the first run.
void TestVxImmobilie::rerunAfterShorterScenario()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    const int scenario =
        addScenario({{.kind = 2, .years = 2, .rate = "10"}, {.kind = 1, .years = 2, .rate = "10"}});
    VxImmobilie object;
    const int id =
        addObject(object, {.basis = "1000", .start = QDate(2010, 5, 1), .scenario = scenario});
    object.ComputeDepreciation();
    QCOMPARE(m_db->yearRows(id), (QStringList{"2010 - - 100.00", "2011 - - 90.00", "2012 - - 81.00",
                                              "2013 - - 81.00", "2014 - - 0.00"}));
    m_db->exec({QStringLiteral("DELETE FROM VxImmoAfaSatz WHERE VxImmoAfaSatzPos = 2")});
    object.ComputeDepreciation();
    QCOMPARE(m_db->yearRows(id), (QStringList{"2010 - - 100.00", "2011 - - 90.00", "2012 - - 0.00",
                                              "2013 - - 0.00", "2014 - - 0.00"}));
}

// Without start (no date, no construction year), basis or scenario the rows get rent and
// costs only; the construction year stands in for a missing start.
void TestVxImmobilie::noDepreciationWithoutStart()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    const int scenario = addScenario({{.kind = 1, .years = 1, .rate = "10"}});
    VxImmobilie object;
    const int noStart = addObject(object, {.basis = "1000", .scenario = scenario});
    addParam(object, 2010, 2010, Rent, "100");
    object.GenerateIncomeExpenses();
    QCOMPARE(m_db->yearRows(noStart), QStringList{"2010 100.00 - -"});

    const int noBasis = addObject(object, {.start = QDate(2010, 1, 1), .scenario = scenario});
    object.GenerateIncomeExpenses();
    QCOMPARE(m_db->yearRows(noBasis), QStringList{});

    const int built =
        addObject(object, {.basis = "1000", .constructionYear = 2000, .scenario = scenario});
    object.GenerateIncomeExpenses();
    QCOMPARE(m_db->yearRows(built), (QStringList{"2000 - - 100.00", "2001 - - 0.00"}));
}

void TestVxImmobilie::checks()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 5, 15));
    VxImmobilie object;
    addObject(object, {});
    QCOMPARE(object.GetCurrencyId(), 1);
    object.Edit();
    object.FieldByName(ImmoBaujahr).SetValue(2024);
    QCOMPARE(FieldInt(object, ImmoKaufdatum), 2024);
    for (int year : {2025, -1}) {
        try {
            object.FieldByName(ImmoBaujahr).SetValue(year);
            QFAIL("accepted");
        } catch (const VxError &e) {
            QCOMPARE(e.message(), QStringLiteral("Kein korrektes Baujahr!"));
        }
    }
    object.Post();
    QCOMPARE(object.GetConstructionYear(), 2024);

    VxImmoAfaSzenario scenario;
    scenario.Reopen();
    scenario.Append();
    scenario.Post();
    VxImmoAfaSatz &rates = *scenario.GetRates();
    rates.Append();
    rates.FieldByName(SatzSzenId).SetValue(FieldInt(scenario, SzenId));
    rates.FieldByName(SatzArtId).SetValue(Degressive);
    rates.FieldByName(SatzJahre).SetValue(0);
    try {
        rates.Post();
        QFAIL("posted");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("Bei degressiver Abschreibung muß die Anzahl der "
                                             "Jahre angegeben werden"));
    }
    QCOMPARE(rates.State(), CDataSetState::Insert);
    rates.FieldByName(SatzJahre).SetValue(3);
    rates.Post();
    QCOMPARE(rates.GetKindName(), QStringLiteral("Degressiv"));
}

// Inserting a rate at an occupied position pushes the following rates down.
void TestVxImmobilie::uniquePositions()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    const int scenario =
        addScenario({{.rate = "1"}, {.rate = "2"}, {.rate = "3"}, {.rate = "4", .position = 1}});
    QSqlQuery query(m_db->db());
    query.exec(QStringLiteral("SELECT VxImmoAfaSatzSatz, VxImmoAfaSatzPos FROM VxImmoAfaSatz "
                              "WHERE VxImmoAfaSatzSzenId = %1 ORDER BY VxImmoAfaSatzPos")
                   .arg(scenario));
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
    QCOMPARE(rows, (QStringList{"4:1", "1:2", "2:3", "3:4"}));
}

void TestVxImmobilie::taxYearsAndDelete()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1"));
    VxImmobilie object;
    const int id = addObject(object, {});
    VxPersImmobilie shares;
    addShare(shares, 1, id, 50, QDate(2015, 1, 1));
    QCOMPARE(FieldInt(shares, PersImmoEigen), 0);

    // A yearly row posted or deleted marks its year for the owners.
    VxImmoEinnahmeAusgabe &rows = *object.GetIncomeExpenses();
    rows.Append();
    rows.SetObjectId(id);
    rows.SetYear(2020);
    rows.SetRent(Money::fromInt(100));
    rows.Post();
    QCOMPARE(m_db->years(1), QStringList{"2020:1"});
    m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"});
    rows.Edit();
    rows.Post();
    QCOMPARE(m_db->years(1), QStringList{"2020:0"});
    rows.Append();
    rows.SetObjectId(id);
    rows.SetYear(2022);
    rows.Post();
    m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"});
    rows.Locate(EAJahr, 2020);
    rows.Delete();
    QCOMPARE(m_db->years(1), (QStringList{"2020:1", "2022:0"}));

    // Deleting the object marks its whole range; refused while it has shares.
    addParam(object, 2010, 2011, Rent, "100");
    try {
        object.Delete();
        QFAIL("deleted");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("Die Immobilie kann nicht gelöscht werden, solange "
                                             "noch Eigentumsanteile bestehen."));
    }
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxImmobilie"), 1);
    shares.Delete();
    object.Delete();
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxImmobilie"), 0);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxImmoEinnahmeAusgabe"), 0);
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxImmoEAParam"), 0);
}

QTEST_MAIN(TestVxImmobilie)
#include "tst_vximmobilie.moc"
