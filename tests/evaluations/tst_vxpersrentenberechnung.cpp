/*
 * Tests the pension gap in two layers. First the PensionGap free functions (Project,
 * WeightedKindRate, AppendPensionRows, MonthlySaving, GrowthRateBetween, RoundRate) run on
 * hand-built Plan rows with no database. Then VxPersRentenberechnung runs against the household
 * test database, once per database kind that VxTestDatabases::addRows supplies, under a
 * CFixedClock that fixes the program's "now". The calculation is driven by SetPerson or SetValue
 * followed by its Calc steps; results come back through Value, Date, the phase records and the
 * plan tables, which planRows flattens into comparable strings.
 */
#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "VxError.h"
#include "evaluations/VxPensionGapCalc.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "persons/VxFinancial.h"

#include <QTest>

#include <cmath>

using namespace PensionGap;
using Calc = VxPersRentenberechnung;
// kind, amount, interest (empty: none)
using KindRows = QList<std::tuple<int, QString, QString>>;

namespace {

// Parses a decimal literal into Money and dereferences the optional unchecked, so it is only given
// literals that parse.
Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// The rows of a plan table as "date amount rate interest kind description".
QStringList planRows(CDbTable &plan)
{
    QStringList rows;
    for (plan.First(); !plan.Eof(); plan.Next()) {
        // A null interest prints as "-" so a row whose interest was never computed can be told
        // apart from one computed as 0.00.
        const CField &interest = plan.FieldByName(Calc::PlanZins);
        // Amounts print with two decimals and rates with four, which is why a rate of 0 appears as
        // "0.0000" in the expected rows.
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(plan.FieldByName(Calc::PlanDatum).AsDate().toString(Qt::ISODate),
                         plan.FieldByName(Calc::PlanBetrag).AsMoney().toString(2),
                         plan.FieldByName(Calc::PlanZinssatz).AsMoney().toString(4),
                         interest.IsNull() ? QStringLiteral("-") : interest.AsMoney().toString(2),
                         plan.FieldByName(Calc::PlanBetTyp).AsString(),
                         plan.FieldByName(Calc::PlanBetDesc).AsString());
    }
    return rows;
}

} // namespace

// The pension gap: its arithmetic over plain rows, then the calculation over the household's
// real contracts on both databases.
class TestVxPersRentenberechnung : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so each database row starts with a fresh
    // database and clock.
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    // ---- arithmetic ----
    void projectGrowsEveryRowToThePhaseEnd();
    void weightedKindRate_data();
    void weightedKindRate();
    void pensionAndNeedRows();
    void monthlySaving_data();
    void monthlySaving();

    // ---- the calculation ----
    void defaultsFromTheViewAndOtherIncome_data() { VxTestDatabases::addRows(); }
    // Each calculation test runs once per database row from addRows; open reads that row's dbKind.
    void defaultsFromTheViewAndOtherIncome();
    void messagesKeepWhatWasWritten_data() { VxTestDatabases::addRows(); }
    void messagesKeepWhatWasWritten();
    void incomeAtRetirement_data() { VxTestDatabases::addRows(); }
    void incomeAtRetirement();
    void savingsPhaseOverTheHousehold_data() { VxTestDatabases::addRows(); }
    void savingsPhaseOverTheHousehold();
    void retirementNotInTheFuture_data() { VxTestDatabases::addRows(); }
    void retirementNotInTheFuture();
    void pensionPhaseAndMonthlySaving_data() { VxTestDatabases::addRows(); }
    void pensionPhaseAndMonthlySaving();
    void displayCurrencyAndAbsentClass_data() { VxTestDatabases::addRows(); }
    void displayCurrencyAndAbsentClass();

private:
    // Only callable from tests whose _data adds the dbKind column, since QFETCH needs it. The
    // tests that pass false for withContracts supply their inputs through SetValue, and the clock
    // fixes the date every Calc step reads.
    void open(const QDateTime &now, bool withContracts = true)
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind, withContracts);
        m_clock = std::make_unique<CFixedClock>(now);
    }

    // Eight in the morning, not midnight: the savings test shows this time reaching the phase's
    // DateFrom while DateTo stays at midnight.
    static QDateTime morning(const QDate &date) { return QDateTime(date, QTime(8, 0)); }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

// ---- arithmetic ----

void TestVxPersRentenberechnung::projectGrowsEveryRowToThePhaseEnd()
{
    // Four years of exactly 1461 days; appended out of order.
    Plan plan{{QDate(2030, 1, 1), m("200"), m("0"), std::nullopt, 4, "Bankanlage"},
              {QDate(2027, 1, 1), m("1000"), m("5"), std::nullopt, 3, "Wertpapiere"},
              {QDate(2029, 1, 1), m("500"), m("5"), std::nullopt, 3, "Wertpapiere"}};
    // Project sorts the plan by date in place, which is why plan[0] is afterwards the 2027 row
    // although it was appended second.
    const Projection p = Project(plan, QDate(2027, 1, 1), QDate(2031, 1, 1));
    QCOMPARE(plan[0].date, QDate(2027, 1, 1));
    QCOMPARE(plan[1].date, QDate(2029, 1, 1));
    QCOMPARE(plan[2].date, QDate(2030, 1, 1));
    // 1000 * 1.05^4 = 1215.50625; 500 * 1.05^(730 / 365.25) = 551.2132...
    QCOMPARE(plan[0].interest, std::optional<Money>(m("215.51")));
    QCOMPARE(plan[1].interest, std::optional<Money>(m("51.21")));
    QVERIFY(!plan[2].interest); // no rate: left empty
    // The interest is the sum of the row interests, 215.51 + 51.21 = 266.72. The end value is the
    // amounts 1700 plus that interest.
    QCOMPARE(p.interest, m("266.72"));
    QCOMPARE(p.endValue, m("1966.72"));
    // 1000 * 4/4 + 500 * (730 / 365.25) / 4 + 200 * (365 / 365.25) / 4
    QVERIFY(qAbs(p.weighted - (1000 + 500 * 730 / 1461.0 + 200 * 365 / 1461.0)) < 1e-9);
    // SumAmounts adds the amounts alone, 1000 + 500 + 200, without interest.
    QCOMPARE(SumAmounts(plan), m("1700"));

    Plan empty;
    // An empty plan gives an empty Money end value and zero weight rather than failing.
    const Projection none = Project(empty, QDate(2027, 1, 1), QDate(2031, 1, 1));
    QCOMPARE(none.endValue, Money());
    QCOMPARE(none.weighted, 0.0);

    // A phase of no length weighs nothing and grows nothing.
    Plan sameDay{{QDate(2027, 1, 1), m("100"), m("5"), std::nullopt, 3, "Wertpapiere"}};
    const Projection flat = Project(sameDay, QDate(2027, 1, 1), QDate(2027, 1, 1));
    QCOMPARE(flat.endValue, m("100"));
    QCOMPARE(flat.weighted, 0.0);
}

// Each row's weight is its amount plus its interest. In the first case kind 3 has 650 + 450 =
// 1100, kind 4 has 400 and kind 10 has -500, so the total is 1000 and the result is 6 * 1.1 + 2 *
// 0.4 = 7.4.
void TestVxPersRentenberechnung::weightedKindRate_data()
{
    QTest::addColumn<KindRows>("rows");
    QTest::addColumn<double>("expected");
    using Rows = KindRows;
    // Rates: securities (3) 6 %, deposits (4) 2 %, other income (10) none.
    QTest::newRow("mix of kinds, empty interest counts 0")
        << Rows{{3, "600", "50"}, {4, "400", ""}, {3, "400", "50"}, {10, "-500", ""}}
        << 6 * 1100 / 1000.0 + 2 * 400 / 1000.0;
    // Kind 10's 500 has rate 0 but still counts in the total: 6 * 500 / 1000 = 3.
    QTest::newRow("kind without rate only dilutes") << Rows{{3, "500", ""}, {10, "500", ""}} << 3.0;
    // Kind 4 nets 100 - 100 = 0 and drops out, leaving kind 3 alone at 6.
    QTest::newRow("kind totalling 0 left out") << Rows{{3, "500", ""}, {4, "100", "-100"}} << 6.0;
    // A total of 0 yields 0 instead of dividing by zero.
    QTest::newRow("nothing in the end") << Rows{{3, "500", ""}, {10, "-500", ""}} << 0.0;
    // A negative total of -400 also yields 0, not a negative weighted rate.
    QTest::newRow("debt in the end") << Rows{{3, "100", ""}, {10, "-500", ""}} << 0.0;
    QTest::newRow("empty plan") << Rows{} << 0.0;
}

void TestVxPersRentenberechnung::weightedKindRate()
{
    QFETCH(KindRows, rows);
    QFETCH(double, expected);
    Plan plan;
    // Every row gets the same date and a rate of 0; only a non-empty interest column fills the
    // optional.
    for (const auto &[kind, amount, interest] : rows) {
        PlanRow row{QDate(2027, 1, 1), *Money::fromString(amount), m("0"), std::nullopt, kind,
                    QString()};
        if (!interest.isEmpty())
            row.interest = *Money::fromString(interest);
        plan.push_back(row);
    }
    // Kind 3 earns 6 %, kind 4 earns 2 % and every other kind 0, matching the rates named in the
    // data rows.
    const auto rateOf = [](int kind) { return kind == 3 ? 6.0 : kind == 4 ? 2.0 : 0.0; };
    // The result is a double, so it is compared within a tolerance.
    QVERIFY(qAbs(WeightedKindRate(plan, rateOf) - expected) < 1e-12);
}

void TestVxPersRentenberechnung::pensionAndNeedRows()
{
    // 1 January 2030 to 31 December 2049: 239 monthly steps stay on or before the end.
    Plan plan;
    // The rows come in pairs per month, a pension row and then a need row, with the pension
    // growing by 2 % and the need fixed at 1300.
    AppendPensionRows(plan, QDate(2030, 1, 1), QDate(2030, 1, 1), QDate(2049, 12, 31), m("1000"),
                      m("2"), m("1300"), m("3.5"));
    // Two rows for each of the 239 months: 2 * 239 = 478.
    QCOMPARE(plan.size(), size_t(478));
    const auto count = [&](const QString &text) {
        return std::count_if(plan.begin(), plan.end(),
                             [&](const PlanRow &r) { return r.description == text; });
    };
    QCOMPARE(count(PensionText), 239);
    QCOMPARE(count(NeedText), 239);
    QCOMPARE(plan.front().date, QDate(2030, 1, 1));
    QCOMPARE(plan.front().amount, m("1000"));
    // The need goes into the plan as a negative amount.
    QCOMPARE(plan[1].amount, m("-1300"));
    // The pension grows once per calendar year, the need stays.
    QCOMPARE(plan[24].date, QDate(2031, 1, 1));
    // Index 24 is the pension of the thirteenth month, the first of 2031, so 1000 * 1.02 = 1020.
    QCOMPARE(plan[24].amount, m("1020"));
    // Index 22 is December 2030, still in the first calendar year, so it stays at 1000.
    QCOMPARE(plan[22].amount, m("1000"));
    QCOMPARE(plan[476].date, QDate(2049, 11, 1));
    QCOMPARE(plan[476].amount, m("1456.81")); // 1000 * 1.02^19
    QCOMPARE(plan[477].amount, m("-1300"));
    // Every row carries the rate passed in and kind 0, whether it is a pension or a need row.
    for (const PlanRow &row : plan) {
        QCOMPARE(row.rate, m("3.5"));
        QCOMPARE(row.kindId, 0);
    }

    // An end not after the start gives no rows; a month's last day is kept where it can be.
    Plan none;
    // The start equals the end, so no month fits and the plan stays empty.
    AppendPensionRows(none, QDate(2030, 1, 1), QDate(2030, 1, 1), QDate(2030, 1, 1), m("1000"),
                      m("0"), m("0"), m("0"));
    QVERIFY(none.empty());
    Plan lastDays;
    // From 31 January to 30 April there are three pairs. The second pension, index 2, is dated 28
    // February because February has no 31st.
    AppendPensionRows(lastDays, QDate(2030, 1, 31), QDate(2030, 1, 31), QDate(2030, 4, 30),
                      m("1000"), m("0"), m("0"), m("0"));
    QCOMPARE(lastDays.size(), size_t(6));
    QCOMPARE(lastDays[2].date, QDate(2030, 2, 28));
}

void TestVxPersRentenberechnung::monthlySaving_data()
{
    QTest::addColumn<QString>("gap");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("expected");
    // A gap of 0 or above needs no saving, so the result is 0.
    QTest::newRow("surplus") << "100" << 12 << "5"
                             << "0";
    QTest::newRow("no gap") << "0" << 12 << "5"
                            << "0";
    // With a rate of 0 the gap is spread evenly: -12000 / 120 = -100.
    QTest::newRow("zero rate: gap over months") << "-12000" << 120 << "0"
                                                << "-100";
    // A negative rate is treated as 0: -1200 / 12 = -100.
    QTest::newRow("negative rate: as zero") << "-1200" << 12 << "-1"
                                            << "-100";
    // -10000 * 0.005 / (1.005^12 - 1)
    QTest::newRow("annuity") << "-10000" << 12 << "6"
                             << "-810.66";
    // With one month the annuity factor is 0.005 / (1.005 - 1) = 1, so the whole gap is due.
    QTest::newRow("one month left") << "-10000" << 1 << "6"
                                    << "-10000";
    QTest::newRow("no whole month left: due at once") << "-10000" << 0 << "6"
                                                      << "-10000";
    // With nothing to spread the gap is returned unchanged, cents included.
    QTest::newRow("no whole month, zero rate") << "-10000.55" << 0 << "0"
                                               << "-10000.55";
}

void TestVxPersRentenberechnung::monthlySaving()
{
    QFETCH(QString, gap);
    QFETCH(int, months);
    QFETCH(QString, rate);
    QFETCH(QString, expected);
    // The exact Money values are compared, so the result must already be rounded to cents.
    QCOMPARE(MonthlySaving(*Money::fromString(gap), months, *Money::fromString(rate)),
             *Money::fromString(expected));
}

// ---- the calculation ----

void TestVxPersRentenberechnung::defaultsFromTheViewAndOtherIncome()
{
    // The clock is fixed at 13 December 2026, so "this year" below is 2026.
    open(morning(QDate(2026, 12, 13)));
    Calc calc;
    // Before a person is set there is no income or pension to calculate with.
    QVERIFY(!calc.CanCalculate());
    calc.SetPerson(1);
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2037, 5, 1));
    QCOMPARE(calc.Date(Calc::Ende), QDate(2057, 5, 1));
    // Net income: 2000 * 12 grown 2 % a year since 2020, for 2026 and for 2037.
    QCOMPARE(calc.Value(Calc::EinkommenAkt), m("2252.32"));
    QCOMPARE(calc.Value(Calc::Einkommen), m("2800.48"));
    QCOMPARE(calc.Value(Calc::EinkommenStgrg), m("2"));
    // The pension of group 7 in the year of retirement, gross.
    QCOMPARE(calc.Value(Calc::Rente), m("1500"));
    QCOMPARE(calc.Value(Calc::RenteStgrg), m("1"));
    QVERIFY(calc.CanCalculate());

    // Values the caller put in stay once; the next change loads again.
    calc.SetValue(Calc::Rente, Var::fromMoney(m("1700")));
    // Clearing the flag suppresses the default load for one person change only; the SetPerson call
    // below sets it back to true.
    calc.LoadDefaultsOnPersonChange = false;
    calc.SetPerson(3);
    QVERIFY(calc.LoadDefaultsOnPersonChange);
    // Anna's defaults and the value set by hand both survive the switch to Clara.
    QCOMPARE(calc.Value(Calc::Rente), m("1700"));
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2037, 5, 1));
    // Switching away and back loads Clara's own defaults, overwriting the hand-set pension.
    calc.SetPerson(1);
    calc.SetPerson(3);
    // Clara: the view's dates, no other income (the growth rate keeps its value).
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2057, 4, 1));
    QCOMPARE(calc.Date(Calc::Ende), QDate(2077, 4, 1));
    QCOMPARE(calc.Value(Calc::EinkommenAkt), Money());
    QCOMPARE(calc.Value(Calc::Rente), Money());
    QCOMPARE(calc.Value(Calc::EinkommenStgrg), m("2"));
    QVERIFY(!calc.CanCalculate());

    // A person without birth date: empty dates.
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (4, 'Dorn')"}));
    calc.SetPerson(4);
    QVERIFY(!calc.Date(Calc::Beginn).isValid());
    QVERIFY(!calc.Date(Calc::Ende).isValid());
}

void TestVxPersRentenberechnung::messagesKeepWhatWasWritten()
{
    open(morning(QDate(2026, 12, 13)), false);
    // Returns the VxError text of the step, or an empty string when the step returns normally.
    const auto message = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const VxError &e) {
            return e.message();
        }
        return QString();
    };
    Calc calc;
    // The step throws, but only after creating the row, which leaves the dataset in insert state.
    QCOMPARE(message([&] { calc.CalcIncomeAtRetirement(); }), Calc::NoIncomeText);
    QVERIFY(calc.State() == CDataSetState::Insert); // the row was made

    calc.SetValue(Calc::EinkommenAkt, Var::fromMoney(m("2000")));
    calc.SetValue(Calc::Einkommen, Var::fromMoney(m("2500")));
    // The income at retirement is cleared to an empty value before the missing retirement date
    // makes the step throw.
    QCOMPARE(message([&] { calc.CalcIncomeAtRetirement(); }), Calc::NoRetirementText);
    QCOMPARE(calc.Value(Calc::Einkommen), Money()); // written before the check
    // The assets step stops at the same missing date.
    QCOMPARE(message([&] { calc.CalcAssetsAtRetirement(false, false); }), Calc::NoRetirementText);

    calc.SetValue(Calc::Beginn, QDate(2030, 1, 1));
    // The gap step runs the income step first, so Einkommen is refilled before the missing end
    // date makes it throw. No growth rate was set in this test, and the income comes out unchanged
    // at 2000.
    QCOMPARE(message([&] { calc.CalcPensionGap(false, false, false); }), Calc::NoPensionEndText);
    QCOMPARE(calc.Value(Calc::Einkommen), m("2000")); // income at retirement ran first
    calc.SetValue(Calc::Ende, QDate(2049, 12, 31));
    // The inputs are checked in order: end date, then pension. With both present no message is
    // raised.
    QCOMPARE(message([&] { calc.CalcPensionGap(false, false, false); }), Calc::NoPensionText);
    calc.SetValue(Calc::Rente, Var::fromMoney(m("100")));
    QCOMPARE(message([&] { calc.CalcPensionGap(false, false, false); }), QString());
    // No step posts the row; it stays in insert state throughout.
    QVERIFY(calc.State() == CDataSetState::Insert); // never posted
}

void TestVxPersRentenberechnung::incomeAtRetirement()
{
    open(morning(QDate(2026, 12, 13)), false);
    struct Case
    {
        const char *current;
        const char *rate;
        QDate retirement;
        const char *expected;
    };
    // Growth counts calendar years from the clock's year 2026 to the retirement year, so 2037
    // gives 11 years. A retirement in 2026 or earlier gives none.
    const QList<Case> cases{
        {"2000", "2", QDate(2037, 5, 1), "2486.75"}, // 2000 * 1.02^11
        {"2000", "0", QDate(2037, 5, 1), "2000"},
        {"2000", "2", QDate(2026, 12, 31), "2000"}, // this year: no growth
        {"2000", "2", QDate(2020, 1, 1), "2000"},   // past
    };
    Calc calc;
    // One object serves all cases; each SetValue overwrites the previous case's input before the
    // step runs.
    for (const Case &c : cases) {
        calc.SetValue(Calc::EinkommenAkt, Var::fromMoney(m(c.current)));
        calc.SetValue(Calc::EinkommenStgrg, Var::fromMoney(m(c.rate)));
        calc.SetValue(Calc::Beginn, c.retirement);
        calc.CalcIncomeAtRetirement();
        QCOMPARE(calc.Value(Calc::Einkommen), m(c.expected));
    }
}

void TestVxPersRentenberechnung::savingsPhaseOverTheHousehold()
{
    // New Year's morning. The loan's payments of 500 dollars: today's has been paid and leaves
    // 10,000 dollars (the balance on the program's day), the one on the retirement date counts,
    // the one after it does not.
    open(morning(QDate(2027, 1, 1)));
    QStringList payments;
    int id = 0;
    for (const QDate &date :
         {QDate(2027, 1, 1), QDate(2028, 1, 1), QDate(2037, 5, 1), QDate(2037, 6, 1)}) {
        ++id;
        // The remaining balance after each payment is 10500 - 500 * id: 10000, 9500, 9000 and
        // 8500.
        payments << QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                   "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzZins, "
                                   "VxPersKrUmsatzTilgung, VxPersKrUmsatzRate, VxPersKrUmsatzRest) "
                                   "VALUES (%1, 17, '%2', 0, 500, 500, %3)")
                        .arg(id)
                        .arg(date.toString(Qt::ISODate))
                        .arg(10500 - 500 * id);
    }
    QVERIFY(m_db->exec(payments));
    // These global rates give 4 % to other assets and 6 % to loans; both show up in the expected
    // rows and in the weighted rate below.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateSonst"), QStringLiteral("4")));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmProgRateKredit"), QStringLiteral("6")));
    {
        Calc calc;
        calc.SetPerson(1);
        // A savings rate of 0 with growth disabled leaves every row at its amount.
        calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("0")));
        // Without growth the assets at retirement are the plan's sum.
        calc.CalcAssetsAtRetirement(true, false);
        // The other asset and the loan of 10,000 dollars at 0.80; the other income is of type
        // group 3. The loan's payments go into it.
        QCOMPARE(calc.Value(Calc::Vermoegen), m("17000"));
        // Each later payment of 500 dollars becomes 400 at 0.80. Today's payment is already inside
        // the balance, and the payment after retirement is left out.
        QCOMPARE(planRows(*calc.GetCapitalBeforePension()),
                 (QStringList{"2027-01-01 -8000.00 0.0000 - 2 Kredit",
                              "2027-01-01 25000.00 0.0000 - 5 Sonstige Anlage",
                              "2028-01-01 400.00 0.0000 - 2 Kredit",
                              "2037-05-01 400.00 0.0000 - 2 Kredit"}));
        // 17000 + 400 + 400 = 17800.
        QCOMPARE(calc.Value(Calc::VermoegenEintrittRente), m("17800"));
        QCOMPARE(calc.PhaseBeforePension().CapAvg, 17800.0);
        QCOMPARE(calc.PhaseBeforePension().Interest, 0.0);
        QCOMPARE(calc.PhaseBeforePension().DateFrom, morning(QDate(2027, 1, 1)));
        // The phase starts at the clock's moment but ends at midnight of the retirement date.
        QCOMPARE(calc.PhaseBeforePension().DateTo, QDateTime(QDate(2037, 5, 1), QTime(0, 0)));

        // With the kinds' rates each row grows by its kind, and the savings rate becomes the
        // one rate that turns the weighted capital into itself plus the interest. The loan's
        // plan holds its interest: its rows keep 0 % whatever the loan rate.
        calc.CalcAssetsAtRetirement(true, true);
        const QStringList rows = planRows(*calc.GetCapitalBeforePension());
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], QStringLiteral("2027-01-01 -8000.00 0.0000 - 2 Kredit"));
        // Only the start of the row is fixed, since its interest depends on the day count.
        QVERIFY(rows[1].startsWith("2027-01-01 25000.00 4.0000 "));
        QCOMPARE(rows[2], QStringLiteral("2028-01-01 400.00 0.0000 - 2 Kredit"));
        QCOMPARE(rows[3], QStringLiteral("2037-05-01 400.00 0.0000 - 2 Kredit"));
        const RPersRenteZhlg &phase = calc.PhaseBeforePension();
        // The expected plan is rebuilt by hand and projected with the same function, so the
        // calculation must agree with Project.
        Plan plan{{QDate(2027, 1, 1), m("-8000"), m("0"), std::nullopt, 2, ""},
                  {QDate(2027, 1, 1), m("25000"), m("4"), std::nullopt, 5, ""},
                  {QDate(2028, 1, 1), m("400"), m("0"), std::nullopt, 2, ""},
                  {QDate(2037, 5, 1), m("400"), m("0"), std::nullopt, 2, ""}};
        const Projection p = Project(plan, QDate(2027, 1, 1), QDate(2037, 5, 1));
        QCOMPARE(calc.Value(Calc::VermoegenEintrittRente), p.endValue);
        QCOMPARE(phase.Interest, p.interest.toDouble());
        // The savings rate is the one growth rate that turns the weighted capital into the
        // weighted capital plus interest, rounded by RoundRate.
        const Money rate = RoundRate(GrowthRateBetween(
            QDate(2027, 1, 1), QDate(2037, 5, 1), p.weighted, p.weighted + p.interest.toDouble()));
        QCOMPARE(calc.Value(Calc::Verzinsung), rate);
        QCOMPARE(phase.Rate, rate.toDouble());
        // The pension phase takes the savings plan's final mix of kinds.
        const double loans = -8000 + 800;
        const double others = 25000 + plan[1].interest->toDouble();
        QVERIFY(qAbs(calc.GetWeightedKindRate() - (6 * loans + 4 * others) / (loans + others)) <
                1e-9);
    }

    // A kind of type group 3 adds nothing to the current assets; its payments still count.
    QVERIFY(m_db->exec({"UPDATE VxBeteiligungsArt SET VxBetTypGrpId = 3 WHERE VxBetTypId = 2"}));
    Calc calc;
    calc.SetPerson(1);
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("0")));
    calc.CalcAssetsAtRetirement(true, false);
    QCOMPARE(calc.Value(Calc::Vermoegen), m("25000"));
    QCOMPARE(planRows(*calc.GetCapitalBeforePension()),
             (QStringList{"2027-01-01 25000.00 0.0000 - 5 Sonstige Anlage",
                          "2028-01-01 400.00 0.0000 - 2 Kredit",
                          "2037-05-01 400.00 0.0000 - 2 Kredit"}));
}

void TestVxPersRentenberechnung::retirementNotInTheFuture()
{
    // Bernd retired on 1 August 2024; give him an asset.
    open(morning(QDate(2026, 12, 13)));
    QVERIFY(m_db->exec({"INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
                        "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (40, 2, 'Uhr', 5000)"}));
    Calc calc;
    calc.SetPerson(2);
    // The retirement date lies before the clock's date, so there is no savings phase.
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2024, 8, 1));
    calc.SetValue(Calc::EinkommenAkt, Var::fromMoney(m("3000")));
    calc.SetValue(Calc::Rente, Var::fromMoney(m("1000")));
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("5")));
    calc.CalcPensionGap(true, false, false);
    // Without a savings phase the capital at retirement equals the current 5000, with no interest
    // added.
    QCOMPARE(calc.Value(Calc::Vermoegen), m("5000"));
    QCOMPARE(calc.Value(Calc::VermoegenEintrittRente), m("5000"));
    const RPersRenteZhlg &phase = calc.PhaseBeforePension();
    QCOMPARE(phase.DateFrom, phase.DateTo);
    QCOMPARE(phase.Interest, 0.0);
    QCOMPARE(phase.Cap, 5000.0);
    // A need of 3000 against a pension of 1000 leaves a negative gap.
    QVERIFY(calc.Value(Calc::Luecke) < Money());
    QCOMPARE(calc.Value(Calc::LueckeMtl), Money()); // no saving after retirement
}

void TestVxPersRentenberechnung::pensionPhaseAndMonthlySaving()
{
    open(morning(QDate(2026, 12, 13)), false);
    // The pension of 2030 to 2049: 239 pensions growing 2 % a year (290,111.63 in all) against
    // 239 months of 1300 (310,700), no growth in the pension phase.
    const auto calcWith = [](Calc &calc, const char *capital, const QDate &end) {
        calc.SetValue(Calc::EinkommenAkt, Var::fromMoney(m("1300")));
        calc.SetValue(Calc::EinkommenStgrg, Var::fromMoney(m("0")));
        calc.SetValue(Calc::Beginn, QDate(2030, 1, 1));
        calc.SetValue(Calc::Ende, end);
        calc.SetValue(Calc::Rente, Var::fromMoney(m("1000")));
        calc.SetValue(Calc::RenteStgrg, Var::fromMoney(m("2")));
        calc.SetValue(Calc::VermoegenEintrittRente, Var::fromMoney(m(capital)));
        calc.SetValue(Calc::VerzinsungRente, Var::fromMoney(m("0")));
        calc.CalcPensionGap(false, false, false);
    };
    Calc calc;
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("0")));
    calcWith(calc, "10000", QDate(2049, 12, 31));
    // The capital plus the pensions minus the needs: 10000 + 290111.63 - 310700 = -10588.37.
    QCOMPARE(calc.Value(Calc::Luecke), m("-10588.37"));
    // 36 whole months to 1 January 2030, no interest.
    QCOMPARE(calc.Value(Calc::LueckeMtl), m("-294.12"));
    // There are 478 pension and need rows plus one capital row.
    QStringList rows = planRows(*calc.GetCapitalAfterPension());
    QCOMPARE(rows.size(), 479);
    QCOMPARE(rows.filter(QStringLiteral("Vermögensstand")),
             QStringList{"2030-01-01 10000.00 0.0000 -  Vermögensstand"});
    QCOMPARE(rows.last(), QStringLiteral("2049-11-01 -1300.00 0.0000 -  Bedarf"));
    // The phase's average capital is the starting 10000, and its end capital equals the gap.
    QCOMPARE(calc.PhaseAfterPension().CapAvg, 10000.0);
    QCOMPARE(calc.PhaseAfterPension().Cap, -10588.37);

    // With a savings rate the annuity formula.
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("6")));
    // 6 % a year gives 0.005 a month over the same 36 months.
    calc.CalcMonthlySaving();
    QCOMPARE(calc.Value(Calc::LueckeMtl),
             RoundToMoney(-10588.37 * 0.005 / (std::pow(1.005, 36) - 1), 2));

    // A surplus needs no saving; a capital of 0 gives no capital row.
    calcWith(calc, "30000", QDate(2049, 12, 31));
    QCOMPARE(calc.Value(Calc::Luecke), m("9411.63"));
    QCOMPARE(calc.Value(Calc::LueckeMtl), Money());
    // Without a capital row the gap is 0 + 290111.63 - 310700 = -20588.37.
    calcWith(calc, "0", QDate(2049, 12, 31));
    QCOMPARE(planRows(*calc.GetCapitalAfterPension()).filter(QStringLiteral("Vermögensstand")),
             QStringList());
    QCOMPARE(calc.Value(Calc::Luecke), m("-20588.37"));

    // An end not after the start leaves the capital as it is.
    calcWith(calc, "10000", QDate(2030, 1, 1));
    QCOMPARE(calc.Value(Calc::Luecke), m("10000"));

    // No whole month to retirement: the whole gap is due at once.
    m_clock->Set(morning(QDate(2029, 12, 13)));
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("0")));
    calcWith(calc, "10000", QDate(2049, 12, 31));
    QCOMPARE(calc.Value(Calc::LueckeMtl), m("-10588.37"));
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("6")));
    calc.CalcMonthlySaving();
    // The rate does not matter once no whole month is left; the whole gap is still due at once.
    QCOMPARE(calc.Value(Calc::LueckeMtl), m("-10588.37"));
}

void TestVxPersRentenberechnung::displayCurrencyAndAbsentClass()
{
    open(morning(QDate(2026, 12, 13)));
    // The class is unregistered before the calculation is built, so its kinds lack the loans'
    // entry.
    UnregisterDbTableClass(QStringLiteral("VxPersKredit"));
    Calc calc;
    QCOMPARE(calc.DisplayCurrency(), 1);
    QVERIFY(!calc.Kinds()[7]); // the loans' entry
    calc.SetPerson(1);
    calc.CalcCurrentAssets();
    // Without the loans only the other asset of 25000 counts, in the index currency 1.
    QCOMPARE(calc.Value(Calc::Vermoegen), m("25000"));
    calc.SetDisplayCurrency(2);
    calc.CalcCurrentAssets();
    // In display currency 2 at 0.80: 25000 / 0.80 = 31250.
    QCOMPARE(calc.Value(Calc::Vermoegen), m("31250"));
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(m("0")));
    calc.CalcAssetsAtRetirement(true, false);
    // The plan row is dated on the clock's day and carries the amount already converted to the
    // display currency.
    QVERIFY(planRows(*calc.GetCapitalBeforePension())
                .contains("2026-12-13 31250.00 0.0000 - 5 Sonstige Anlage"));
}

QTEST_MAIN(TestVxPersRentenberechnung)
#include "tst_vxpersrentenberechnung.moc"
