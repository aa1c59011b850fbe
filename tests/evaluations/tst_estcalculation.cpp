#include "EStTestDatabase.h"
#include "EStTestKinds.h"
#include "VxErrorText.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"
#include "evaluations/EStPositions.h"
#include "evaluations/VxPersEstAssetManager.h"

#include <QTest>

using namespace EStSchema;

namespace {

// A value a test kind answers: kind (Deposits or OtherIncome), person, position, year, amount.
struct AssetValue
{
    int kind; // 1 deposits, 6 other income
    int person;
    int position;
    int year;
    QString amount;
};

Money money(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

std::unique_ptr<VxEStVeranlagung> openAssessment(int id)
{
    auto table = std::make_unique<VxEStVeranlagung>();
    table->Stmt()->SetLiteral(QStringLiteral("Val_Id"), id);
    table->Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
    table->Reopen();
    return table;
}

} // namespace

// The computation of an assessment: the asset manager, the persons' positions from their
// assets, the chain to the taxable income and the tariff with the child-allowance check and
// the flat tax, on the seeded templates.
class TestEStCalculation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_db.reset();
        EStTest::UnregisterKinds();
        UnregisterDbTableClass(QStringLiteral("VxPersWertpapier"));
    }

    void assetManager_data() { VxTestDatabases::addRows(); }
    void assetManager();
    void households_data() { VxTestDatabases::addRows(); }
    void households();
    void signsAndNoPersons_data() { VxTestDatabases::addRows(); }
    void signsAndNoPersons();
    void manualAssessment_data() { VxTestDatabases::addRows(); }
    void manualAssessment();
    void assetErrorRestoresState_data() { VxTestDatabases::addRows(); }
    void assetErrorRestoresState();
    void otherIndexCurrency_data() { VxTestDatabases::addRows(); }
    void otherIndexCurrency();
    void realSecuritiesKind_data() { VxTestDatabases::addRows(); }
    void realSecuritiesKind();
    void realOtherIncomeKind_data() { VxTestDatabases::addRows(); }
    void realOtherIncomeKind();

private:
    void setUp(const QString &dbKind);
    bool addValues(const QList<AssetValue> &values);
    // An assessment of the year with its template applied (automatic, not changed).
    std::unique_ptr<VxEStVeranlagung> prepare(int id, int year, const QList<int> &persons,
                                              double children = 0);

    std::unique_ptr<EStTestDatabase> m_db;
    int m_nextValueId = 1;
};

void TestEStCalculation::setUp(const QString &dbKind)
{
    m_db = std::make_unique<EStTestDatabase>(dbKind, QList<CDbSchema>{EStTest::Schema()});
    EStTest::RegisterKinds();
    m_nextValueId = 1;
    QVERIFY(m_db->addPersonsUpTo(4));
}

bool TestEStCalculation::addValues(const QList<AssetValue> &values)
{
    QStringList statements;
    for (const AssetValue &v : values)
        statements << QStringLiteral("INSERT INTO TstEStWert VALUES (%1, '%2', %3, %4, %5, %6)")
                          .arg(m_nextValueId++)
                          .arg(VxPersEstAssetManager::ClassNames().at(v.kind))
                          .arg(v.person)
                          .arg(v.position)
                          .arg(v.year)
                          .arg(v.amount);
    return m_db->exec(statements);
}

std::unique_ptr<VxEStVeranlagung>
TestEStCalculation::prepare(int id, int year, const QList<int> &persons, double children)
{
    if (!m_db->addAssessment(id, year, persons, 0, false, children))
        return nullptr;
    auto table = openAssessment(id);
    table->Edit();
    table->SelectTemplate();
    table->Post();
    return table;
}

void TestEStCalculation::assetManager()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(addValues({{1, 1, 5, 2008, "100"},
                       {6, 1, 5, 2008, "50.25"},
                       {6, 1, 5, 2007, "1000"},
                       {1, 2, 5, 2008, "7"}}));
    VxPersEstAssetManager manager;
    // The seven places in their order; the five kinds not registered stay empty.
    QList<int> present;
    for (size_t i = 0; i < manager.Kinds().size(); ++i)
        if (manager.Kinds()[i])
            present << int(i);
    QCOMPARE(manager.Kinds().size(), size_t(7));
    QCOMPARE(present, QList<int>({1, 6}));

    struct Step
    {
        int person;
        int position;
        int year;
        const char *sum;
        int opens; // opens of the kinds so far
    };
    // Both kinds are opened for person 1; the same person is not read again, another person
    // is; no person leaves the tables as they are; ids above 255 never get asset values;
    // after no person the assets are read again.
    const QList<Step> steps{
        {1, 5, 2008, "150.25", 2}, {1, 5, 2007, "1000", 2}, {1, 4, 2008, "0", 2},
        {2, 5, 2008, "7", 4},      {0, 5, 2008, "7", 4},    {2, 300, 2008, "0", 4},
        {2, 5, 2008, "7", 6},      {2, 5, 2007, "0", 6},
    };
    for (const Step &step : steps) {
        manager.SetPerson(step.person);
        QCOMPARE(manager.GetValue(step.position, step.year), money(step.sum));
        QCOMPARE(EStTest::KindState::opens, step.opens);
    }
}

// Households worked by hand (tariff rows of the data file), computed end to end from the test
// kinds' values and stored: sum of income with the minimum work-related expenses (920), the
// provision deduction and minimum special expenses, the child-allowance check, the flat tax
// against the personal rate, progression income, and a year after the last table row.
void TestEStCalculation::households()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    struct Case
    {
        const char *name;
        int year;
        QList<int> persons;
        double children;
        QList<AssetValue> values;
        QList<std::pair<int, int>> householdUser;      // position, user value
        QList<std::pair<int, const char *>> positions; // expected household values
        const char *tax;
        const char *surcharge;
        bool allowanceApplied;
        bool capitalAtPersonalRate;
        double averageRate = -1; // not checked when negative
    };
    const QList<Case> cases{
        // 40000 - 920 = 39080; provision: old cap 1334 + 667 beats 1900 (2010) and 1500
        // (2005); special expenses 36. Tariff 2010 on 37043: 7959, surcharge 5.5 % unrounded.
        {"2010 single",
         2010,
         {1},
         0,
         {{6, 1, 4, 2010, "40000"}, {6, 1, 26, 2010, "3000"}},
         {},
         {{31, "39080"}, {34, "2001"}, {9, "36"}, {32, "37043"}, {33, "37043"}, {18, "0"}},
         "7959",
         "437.745",
         false,
         false,
         7959.0 / 37043 * 100},
        // Twice the single household: splitting gives exactly twice the tax.
        {"2010 joint",
         2010,
         {1, 2},
         0,
         {{6, 1, 4, 2010, "40000"},
          {6, 1, 26, 2010, "3000"},
          {6, 2, 4, 2010, "40000"},
          {6, 2, 26, 2010, "3000"}},
         {},
         {{31, "78160"}, {34, "4002"}, {9, "72"}, {32, "74086"}, {33, "74086"}},
         "15918",
         "875.49",
         false,
         false,
         15918.0 / 74086 * 100},
        // Two children: the allowance (2 x 7008) saves 15918 - 11272 = 4646, more than the
        // child benefit 3936: tax 11272 + 3936, surcharge of 11272.
        {"2010 joint, child allowance applied",
         2010,
         {1, 2},
         2,
         {{6, 1, 4, 2010, "40000"},
          {6, 1, 26, 2010, "3000"},
          {6, 2, 4, 2010, "40000"},
          {6, 2, 26, 2010, "3000"}},
         {{38, 3936}},
         {{32, "74086"}, {18, "14016"}, {33, "60070"}, {38, "3936"}},
         "15208",
         "619.96",
         true,
         false},
        // Low wages: the allowance saves 1018, less than the benefit; the taxable income shown
        // is raised by it and the allowance shows 0.
        {"2010 joint, child allowance not applied",
         2010,
         {1, 2},
         2,
         {{6, 1, 4, 2010, "12000"}, {6, 2, 4, 2010, "12000"}},
         {{38, 3936}},
         {{31, "22160"}, {34, "0"}, {32, "22088"}, {18, "0"}, {33, "22088"}},
         "1018",
         "55.99",
         false,
         false},
        // Capital income 5000 less 801: flat tax 1049.75 (surcharge 57.73) beats the personal
        // rate (56190 on 153243 against 54426 + 1049.75). Surcharge of 2012 to cents.
        {"2012 capital income at the flat tax",
         2012,
         {1},
         0,
         {{6, 1, 4, 2012, "150000"}, {1, 1, 39, 2012, "5000"}},
         {},
         {{39, "5000"}, {40, "801"}, {42, "4199"}, {33, "149044"}},
         "55475.75",
         "3051.16",
         false,
         false},
        // Low income: 983 on 13243 is less than 155 + 1049.75; the surcharge tapers:
        // 20 % of (983 - 972).
        {"2012 capital income at the personal rate",
         2012,
         {1},
         0,
         {{6, 1, 4, 2012, "10000"}, {1, 1, 39, 2012, "5000"}},
         {},
         {{42, "4199"}, {33, "13243"}},
         "983",
         "2.2",
         false,
         true},
        // Progression income 10000: 37043 at the average rate of 47043 (11664 / 47043).
        {"2010 progression income",
         2010,
         {1},
         0,
         {{6, 1, 4, 2010, "40000"}, {6, 1, 26, 2010, "3000"}, {6, 1, 8, 2010, "10000"}},
         {},
         {{33, "37043"}},
         "9184.5663",
         "505.1511",
         false,
         false,
         11664.0 / 47043 * 100},
        // Progression income and the child allowance: without the allowance 74086 is taxed at
        // the average rate of 84086 (19508), with it 60070 at that of 70070 (14542). The
        // allowance saves 4721.35, more than the benefit. (Taxing only 60070 at the rate of
        // 84086 for the comparison would have left the allowance out.)
        {"2010 joint, progression income and child allowance",
         2010,
         {1, 2},
         2,
         {{6, 1, 4, 2010, "40000"},
          {6, 1, 26, 2010, "3000"},
          {6, 1, 8, 2010, "10000"},
          {6, 2, 4, 2010, "40000"},
          {6, 2, 26, 2010, "3000"}},
         {{38, 3936}},
         {{18, "14016"}, {33, "60070"}},
         "16402.6468",
         "685.6656",
         true,
         false,
         14542.0 / 70070 * 100},
        // A year after the last row: the law of 2026 (13865 on 59044, under the surcharge's
        // exemption limit).
        {"2040 as 2026",
         2040,
         {1},
         0,
         {{6, 1, 4, 2040, "60000"}},
         {},
         {{31, "59080"}, {33, "59044"}},
         "13865",
         "0",
         false,
         false},
        // 2007 above 250000: profit income stays at 42 % (its share of the taxable income
        // is 1 here): 0.42 x 299964 - 7914.
        {"2007 top zone with profit income",
         2007,
         {1},
         0,
         {{1, 1, 2, 2007, "300000"}},
         {},
         {{31, "300000"}, {34, "0"}, {33, "299964"}},
         "118070",
         "6493.85",
         false,
         false},
        // ... wages at 45 %: 0.45 x 297999 - 15414; the provision lump sum of the old rules
        // (1334 + 667) beats that of 2005 (1500).
        {"2007 top zone with wages",
         2007,
         {1},
         0,
         {{6, 1, 4, 2007, "300956"}},
         {},
         {{31, "300036"}, {34, "2001"}, {33, "297999"}},
         "118685",
         "6527.675",
         false,
         false},
        // Up to 2008 the saver's allowance (1421 single before 2007) comes off position 5.
        {"1998 saver's allowance",
         1998,
         {1},
         0,
         {{1, 1, 5, 1998, "3000"}},
         {},
         {{5, "3000"}, {36, "1421"}, {31, "1579"}, {33, "1543"}},
         "0",
         "0",
         false,
         false},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        QVERIFY(m_db->exec({"DELETE FROM TstEStWert"})); // every case on its own values
        QVERIFY2(addValues(c.values), c.name);
        auto table = prepare(id, c.year, c.persons, c.children);
        QVERIFY2(table && !table->GetPositions()->IsEmpty(), c.name);
        for (const auto &[position, user] : c.householdUser)
            QVERIFY(m_db->exec({QStringLiteral("UPDATE VxEStVeranlagungPos SET "
                                               "VxEStVeranlPosWertBenutzer = %1 WHERE "
                                               "VxEStVeranlPosVeranlId = %2 AND "
                                               "VxEStVeranlPosPosId = %3")
                                    .arg(user)
                                    .arg(id)
                                    .arg(position)}));
        table = openAssessment(id);
        int before = 0;
        int after = 0;
        table->OnBeforeCalc = [&](VxEStVeranlagung &) { ++before; };
        table->OnAfterCalc = [&](VxEStVeranlagung &) { ++after; };
        table->CalcAssessment();
        QVERIFY2(before == 1 && after == 1, c.name);
        for (const auto &[position, expected] : c.positions)
            QVERIFY2(table->GetValue(position) == money(expected),
                     qPrintable(QStringLiteral("%1: position %2 is %3")
                                    .arg(c.name)
                                    .arg(position)
                                    .arg(table->GetValue(position).toString())));
        // Stored: read back from the database.
        table = openAssessment(id);
        QVERIFY2(table->GetTax() == money(c.tax),
                 qPrintable(QStringLiteral("%1: tax %2").arg(c.name, table->GetTax().toString())));
        QVERIFY2(
            table->GetSurcharge() == money(c.surcharge),
            qPrintable(
                QStringLiteral("%1: surcharge %2").arg(c.name, table->GetSurcharge().toString())));
        QCOMPARE(table->GetChildAllowanceApplied(), c.allowanceApplied);
        QCOMPARE(table->GetCapitalAtPersonalRate(), c.capitalAtPersonalRate);
        QVERIFY2(!table->GetChanged(), c.name);
        // The average rate is that of the tariff call on the taxable income (four places).
        if (c.averageRate >= 0)
            QVERIFY2(qAbs(table->GetAverageRate() - c.averageRate) < 1e-4, c.name);
    }
    // The minimum work-related expenses stand in the person's position 23.
    QCOMPARE(m_db->value("SELECT VxPersEStVeranlPosWert FROM VxPersEStVeranlagungPos WHERE "
                         "VxPersEStVeranlPosPersVeranlId = 11 AND VxPersEStVeranlPosEStPosId = 23")
                 .toDouble(),
             920.0);
}

// A negative sum of the assets keeps its sign in a position of kind 1 and turns positive in
// every other; an assessment without persons has no tax.
void TestEStCalculation::signsAndNoPersons()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(addValues({{6, 1, 6, 2010, "-500"}, {1, 1, 26, 2010, "-300"}, {6, 1, 4, 2010, "-20"}}));
    auto table = prepare(1, 2010, {1});
    table->CalcAssessment();
    VxPersEStVeranlagung *link = table->GetPersonAssessments();
    QCOMPARE(link->GetValue(6, false), Money::fromInt(-500));
    QCOMPARE(link->GetValue(26, false), Money::fromInt(300));
    QCOMPARE(link->GetValue(4, false), Money::fromInt(-20));
    QCOMPARE(table->GetTax(), Money());

    // Outside a computation a read with recompute goes to the assets, unless RefreshAllowed is
    // off; a computation sees the assets as they are when it starts.
    QVERIFY(m_db->exec({"UPDATE TstEStWert SET TstEStWertBetrag = 700 WHERE TstEStWertPos = 6"}));
    QCOMPARE(link->GetValue(6, true), Money::fromInt(-500)); // the kind's rows as read
    table->CalcAssessment();
    QCOMPARE(link->GetValue(6, false), Money::fromInt(700));
    QVERIFY(m_db->exec({"UPDATE TstEStWert SET TstEStWertBetrag = 800 WHERE TstEStWertPos = 6"}));
    link->GetPositions()->GetAssetManager()->SetPerson(0);
    link->SetRefreshAllowed(false);
    QCOMPARE(link->GetValue(6, true), Money::fromInt(700));
    link->SetRefreshAllowed(true);
    QCOMPARE(link->GetValue(6, true), Money::fromInt(800));

    auto empty = prepare(2, 2010, {});
    QVERIFY(!empty->GetPositions()->IsEmpty());
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungSteuer = 99, "
                        "VxEStVeranlagungGeaendert = 1 WHERE VxEStVeranlagungId = 2"}));
    empty = openAssessment(2);
    QCOMPARE(empty->GetTax(), Money());
    QVERIFY(!empty->GetChanged()); // computed at the visit
    QCOMPARE(m_db->value("SELECT VxEStVeranlagungSteuer FROM VxEStVeranlagung WHERE "
                         "VxEStVeranlagungId = 2")
                 .toDouble(),
             0.0);
}

// A manual assessment ignores the assets: the tariff applies to the stored taxable income
// with its user value, and progression income and the child benefit are read as stored.
void TestEStCalculation::manualAssessment()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(addValues({{6, 1, 4, 2010, "90000"}}));
    auto table = prepare(1, 2010, {1});
    table->Edit();
    table->SetAutoCalc(false);
    table->Post();
    QVERIFY(m_db->exec(
        {"UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWert = 37000, VxEStVeranlPosWertBenutzer = "
         "43 WHERE VxEStVeranlPosPosId = 33",
         "UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWert = 5000 WHERE VxEStVeranlPosPosId = "
         "31"}));
    table = openAssessment(1);
    table->CalcAssessment();
    QCOMPARE(table->GetTax(), Money::fromInt(7959));
    QCOMPARE(table->GetValue(EStPos::SumOfIncome), Money::fromInt(5000)); // not recomputed
    QCOMPARE(table->GetValue(EStPos::TaxableIncome), Money::fromInt(37043));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersEStVeranlagungPos WHERE "
                         "VxPersEStVeranlPosWert <> 0")
                 .toInt(),
             0);
    // A second run gives the same (the shown taxable income is not counted twice).
    table->CalcAssessment();
    QCOMPARE(table->GetTax(), Money::fromInt(7959));
    QCOMPARE(table->GetValue(EStPos::TaxableIncome), Money::fromInt(37043));
    // Progression income as stored in the person's position 8: the average rate of 47043.
    QVERIFY(m_db->exec({"UPDATE VxPersEStVeranlagungPos SET VxPersEStVeranlPosWert = 10000 "
                        "WHERE VxPersEStVeranlPosEStPosId = 8"}));
    table = openAssessment(1);
    table->CalcAssessment();
    QCOMPARE(table->GetTax(), money("9184.5663"));
}

// An asset that fails: the error reaches the caller, nothing is stored, OnAfterCalc is not
// called, the persons' RefreshAllowed and the controls are back as before.
void TestEStCalculation::assetErrorRestoresState()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(addValues({{6, 1, 4, 2010, "40000"}}));
    auto table = prepare(1, 2010, {1});
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 1"}));
    table = openAssessment(1); // computed at the visit
    QVERIFY(!table->GetChanged());
    table->Edit();
    table->SetChanged(true);
    table->Post();
    int after = 0;
    table->OnAfterCalc = [&](VxEStVeranlagung &) { ++after; };
    EStTest::KindState::fail = true;
    QCOMPARE(VxErrorText([&] { table->CalcAssessment(); }),
             QStringLiteral("Testfehler der Anlage."));
    EStTest::KindState::fail = false;
    QCOMPARE(after, 0);
    QVERIFY(table->GetPersonAssessments()->RefreshAllowed());
    QVERIFY(!table->ControlsDisabled());
    QVERIFY(!table->GetPersonAssessments()->ControlsDisabled());
    QVERIFY(!table->GetPositions()->ControlsDisabled());
    QCOMPARE(m_db->value("SELECT VxEStVeranlagungGeaendert FROM VxEStVeranlagung").toInt(), 1);

    // A failure after some positions were written takes them back: the wages (4) are read
    // before the pension contributions (24), which fail.
    QVERIFY(m_db->exec({"UPDATE TstEStWert SET TstEStWertBetrag = 50000"}));
    EStTest::KindState::failAt = 24;
    QCOMPARE(VxErrorText([&] { table->CalcAssessment(); }),
             QStringLiteral("Testfehler der Anlage."));
    EStTest::KindState::failAt = 0;
    QCOMPARE(m_db->value("SELECT VxPersEStVeranlPosWert FROM VxPersEStVeranlagungPos WHERE "
                         "VxPersEStVeranlPosEStPosId = 4")
                 .toDouble(),
             40000.0);
    QCOMPARE(table->GetPersonAssessments()->GetValue(4, false), Money::fromInt(40000));
    QVERIFY(table->GetChanged());
    // The next run succeeds.
    table->CalcAssessment();
    QCOMPARE(after, 1);
    QCOMPARE(table->GetPersonAssessments()->GetValue(4, false), Money::fromInt(50000));
    QVERIFY(table->GetTax() > Money());
    QVERIFY(!table->GetChanged());
}

// With an index currency other than EUR the amounts are converted at 31 December: one EUR is
// two units here, so the single household of 2010 in EUR gives twice its tax.
void TestEStCalculation::otherIndexCurrency()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // EUR is seeded as currency 1; a rate after the year's end does not count.
    QVERIFY(m_db->exec({"INSERT INTO VxWhrg VALUES (10, 'CHF', NULL, 'Franken', 1)",
                        "INSERT INTO VxWhrgKurs VALUES (1, 1, '2010-01-01', 2)",
                        "INSERT INTO VxWhrgKurs VALUES (2, 1, '2011-01-01', 3)"}));
    QVERIFY(m_db->setGlobal("PrmIdxWhrg", "CHF"));
    QVERIFY(addValues({{6, 1, 4, 2010, "80000"}, {6, 1, 26, 2010, "6000"}}));
    auto table = prepare(1, 2010, {1});
    table->CalcAssessment();
    QCOMPARE(table->GetValue(EStPos::SumOfIncome), Money::fromInt(78160));
    QCOMPARE(table->GetValue(EStPos::TaxableIncome), Money::fromInt(74086));
    QCOMPARE(table->GetTax(), Money::fromInt(15918));
    QCOMPARE(table->GetSurcharge(), money("875.49"));
}

// The real securities kind takes the first place of the list and is opened for each person
// through its own OpenForPerson; the other kinds' values are computed beside it.
void TestEStCalculation::realSecuritiesKind()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(
        dbKind, QList<CDbSchema>{EStTest::Schema(), AssetsDbSchema(), SecuritiesDbSchema()});
    RegisterSecuritiesTableClasses();
    RegisterPersSecuritiesTableClasses();
    EStTest::RegisterKinds();
    QVERIFY(m_db->addPersonsUpTo(2));
    QVERIFY(addValues({{6, 1, 4, 2010, "40000"}, {6, 1, 26, 2010, "3000"}}));
    auto table = prepare(1, 2010, {1});
    table->CalcAssessment();
    QCOMPARE(table->GetTax(), Money::fromInt(7959));
    VxPersEstAssetManager *manager =
        table->GetPersonAssessments()->GetPositions()->GetAssetManager();
    VxPersAssetBasis *securities = manager->Kinds().at(0).asset;
    QVERIFY(securities && dynamic_cast<VxPersWertpapier *>(securities));
    QCOMPARE(securities->CurrentPersonId(), 1);
    QVERIFY(securities->Active());
}

// The real kind of other income and expenses feeds the wages of a person: 3000 a month through
// 2010 with its whole amount taxable. 36000 - 920 - 36 = 35044; tariff 2010: 7274.
void TestEStCalculation::realOtherIncomeKind()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<EStTestDatabase>(dbKind, QList<CDbSchema>{OtherIncomeDbSchema()});
    RegisterOtherIncomeTableClasses();
    QVERIFY(m_db->addPersonsUpTo(1));
    {
        using namespace OtherIncomeSchema;
        VxPersEASonst income;
        income.Reopen();
        income.Append();
        income.SetPersonId(1);
        income.FieldByName(GrpId).SetValue(1);
        income.FieldByName(Bez).SetValue(QStringLiteral("Gehalt"));
        income.FieldByName(Betrag).SetValue(Var::fromMoney(Money::fromInt(3000)));
        income.SetPaymentsPerYear(12);
        income.FieldByName(Veraenderung).SetValue(Var::fromMoney(Money()));
        income.FieldByName(Von).SetValue(QDate(2010, 1, 1));
        income.FieldByName(Bis).SetValue(QDate(2010, 12, 31));
        income.FieldByName(EStPosId).SetValue(EStPos::Wages);
        income.FieldByName(Steuerwirkung).SetValue(Var::fromMoney(Money::fromInt(100)));
        income.Post();
    }
    // (The post created the person's assessment of 2010 as well; this one stands beside it.)
    auto table = prepare(50, 2010, {1});
    QVERIFY(table);
    table->CalcAssessment();
    QCOMPARE(table->GetPersonAssessments()->GetValue(EStPos::Wages, false), Money::fromInt(36000));
    QCOMPARE(table->GetValue(EStPos::TaxableIncome), Money::fromInt(35044));
    QCOMPARE(table->GetTax(), Money::fromInt(7274));
    QCOMPARE(table->GetSurcharge(), money("400.07"));
}

QTEST_MAIN(TestEStCalculation)
#include "tst_estcalculation.moc"
