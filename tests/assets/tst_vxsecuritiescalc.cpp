/*
 * Qt Test cases pin down the results of the VxSecuritiesCalc functions: entering units or an
 * amount on a row, running units and values, finding a row's neighbours, re-posting the rows after
 * an edit, instalment and forecast dates of savings plans, and tax years. Each data-driven slot
 * X_data fills a table through a local row lambda, and QTest then runs X once per table row,
 * reading the columns with QFETCH. Money literals go through m and om, so a nullptr field stands
 * for an empty optional. Results are compared as strings through show, where an empty optional
 * reads "null".
 */
#include "assets/VxSecuritiesCalc.h"

#include <QTest>

using namespace VxSecuritiesCalc;

// Registers the optional type with the meta-type system so it can serve as a QTest column and be
// read back by QFETCH.
Q_DECLARE_METATYPE(std::optional<Money>)

namespace {

// Dereferences the parsed result unchecked, so every literal passed here must parse as Money.
Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// Lets a table row write nullptr for a field that should stay empty, instead of a parsed value.
std::optional<Money> om(const char *text)
{
    if (!text)
        return std::nullopt;
    return m(text);
}

// Only id and date are set; every other field keeps the Record's defaults, which the tests then
// fill as needed.
Record record(int id, const QDate &date)
{
    Record r;
    r.id = id;
    r.date = date;
    return r;
}

// Makes an empty optional comparable with a plain expected string, so "null" in a table means the
// field was left empty.
QString show(const std::optional<Money> &value)
{
    return value ? value->toString() : QStringLiteral("null");
}

} // namespace

// The arithmetic of transactions and savings plans without tables.
class TestVxSecuritiesCalc : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls each *_data slot first to build its rows, then the slot of the same name once
    // per row.
    void unitsAndAmounts_data();
    void unitsAndAmounts();
    void runningValues_data();
    void runningValues();
    void previousAndNext();
    void recalcFollowing();
    void cascadeOfANewRow();
    void instalmentDates_data();
    void instalmentDates();
    void forecastDates_data();
    void forecastDates();
    void yearsAndPositions();
};

// Entering units (U) or an amount (A) on a row that may already hold the other.
void TestVxSecuritiesCalc::unitsAndAmounts_data()
{
    // Any value other than "units" sends the row to ApplyAmountEntered.
    QTest::addColumn<QString>("entered"); // "units" or "amount"
    QTest::addColumn<std::optional<Money>>("units");
    QTest::addColumn<std::optional<Money>>("amount");
    QTest::addColumn<Money>("load");
    QTest::addColumn<Money>("buy");
    QTest::addColumn<Money>("sell");
    QTest::addColumn<QString>("expUnits");
    QTest::addColumn<QString>("expAmount");

    // Converts the C strings of one table row into the column types, in the order the columns were
    // added.
    const auto row = [](const char *name, const char *entered, const char *units,
                        const char *amount, const char *load, const char *buy, const char *sell,
                        const char *expUnits, const char *expAmount) {
        QTest::newRow(name) << QString::fromLatin1(entered) << om(units) << om(amount) << m(load)
                            << m(buy) << m(sell) << QString::fromLatin1(expUnits)
                            << QString::fromLatin1(expAmount);
    };
    // 95 x 200 / 100: the load is taken off the units' value.
    row("buy units, load 5", "units", "10", nullptr, "5", "21", "20", "10", "190");
    // 210 x 100 / 105 / 20: the load is taken out of the amount.
    row("buy amount, load 5", "amount", nullptr, "210", "5", "21", "20", "10", "210");
    // The expected -180 is -10 x 18, the first price, while the buys above are valued at the
    // second.
    row("sell units", "units", "-10", nullptr, "0", "18", "17", "-10", "-180");
    // A negative amount already on the row is overwritten by the units' value.
    row("sell units over a negative amount", "units", "-10", "-5", "0", "18", "17", "-10", "-180");
    // A positive amount on a sale is kept as it stands.
    row("sell units keep a positive amount", "units", "-10", "50", "0", "18", "17", "-10", "50");
    // With units already present, entering the amount leaves both as given.
    row("amount with units already positive", "amount", "3", "500", "0", "21", "20", "3", "500");
    // -90 / 18 gives -5 units, again using the first price for a negative entry.
    row("sell amount", "amount", nullptr, "-90", "0", "18", "17", "-5", "-90");
    // A zero price leaves the side that was not entered empty.
    row("no price for the date: units", "units", "10", nullptr, "0", "0", "0", "10", "null");
    row("no price for the date: amount", "amount", nullptr, "100", "0", "0", "0", "null", "100");
    // No amount means no units can be derived.
    row("null amount", "amount", nullptr, nullptr, "0", "21", "20", "null", "null");
    // A stored load of -100 would divide by zero: no units at all.
    row("load of -100", "amount", nullptr, "100", "-100", "21", "20", "null", "100");
    // Any load at or below -100 yields no units either.
    row("load of -150", "amount", nullptr, "100", "-150", "21", "20", "null", "100");
    // Halves: 0.125 -> 0.12 and 0.375 -> 0.38 at 2 places; 0.03125 -> 0.0312 and
    // 0.09375 -> 0.0938 at 4.
    row("half at 2 places, even", "units", "0.5", nullptr, "0", "0.25", "0.25", "0.5", "0.12");
    row("half at 2 places, odd", "units", "1.5", nullptr, "0", "0.25", "0.25", "1.5", "0.38");
    row("half at 4 places, even", "amount", nullptr, "1", "0", "32", "32", "0.0312", "1");
    row("half at 4 places, odd", "amount", nullptr, "3", "0", "32", "32", "0.0938", "3");
    // Exactly 0.12505: rounding U x S to four places first would give 0.125 and then 0.12.
    row("rounded once", "units", "0.2501", nullptr, "0", "0.5", "0.5", "0.2501", "0.13");
}

// The Record holds only units and amount, and the apply function updates it in place.
void TestVxSecuritiesCalc::unitsAndAmounts()
{
    QFETCH(QString, entered);
    QFETCH(std::optional<Money>, units);
    QFETCH(std::optional<Money>, amount);
    QFETCH(Money, load);
    QFETCH(Money, buy);
    QFETCH(Money, sell);
    QFETCH(QString, expUnits);
    QFETCH(QString, expAmount);
    Record row;
    row.units = units;
    row.amount = amount;
    // Aggregate order matters: the first member takes the buy column, the second the sell column.
    const Prices prices{buy, sell};
    if (entered == QLatin1String("units"))
        ApplyUnitsEntered(row, load, prices);
    else
        ApplyAmountEntered(row, load, prices);
    QCOMPARE(show(row.units), expUnits);
    QCOMPARE(show(row.amount), expAmount);
}

void TestVxSecuritiesCalc::runningValues_data()
{
    QTest::addColumn<Money>("prevUnits");
    QTest::addColumn<Money>("prevValue");
    QTest::addColumn<Money>("buy");
    QTest::addColumn<Money>("sell");
    QTest::addColumn<std::optional<Money>>("units");
    QTest::addColumn<std::optional<Money>>("amount");
    QTest::addColumn<QString>("expUnits");
    QTest::addColumn<QString>("expValue");

    const auto row = [](const char *name, const char *pu, const char *pv, const char *buy,
                        const char *sell, const char *units, const char *amount,
                        const char *expUnits, const char *expValue) {
        QTest::newRow(name) << m(pu) << m(pv) << m(buy) << m(sell) << om(units) << om(amount)
                            << QString::fromLatin1(expUnits) << QString::fromLatin1(expValue);
    };
    // Value 10 x 20 = 200 uses the first price, not the row's amount of 190.
    row("first row with price", "0", "0", "20", "19", "10", "190", "10", "200");
    // Without a price the amount 190 itself becomes the running value.
    row("first row without price", "0", "0", "0", "0", "10", "190", "10", "190");
    // Without a price the row's own price (amount / units) values the running units.
    row("no price, own price", "5", "100", "0", "0", "10", "190", "15", "285");
    // Units 0: the previous value plus the amount.
    row("no price, units 0", "5", "100", "0", "0", nullptr, "50", "5", "150");
    // Previous units 0 but a value: the value at the buy price.
    row("units from the previous value", "0", "100", "20", "19", "1", "20", "6", "120");
    // With only the second price, the 2 running units are valued at 2 x 19 = 38.
    row("sell price only", "2", "40", "0", "19", nullptr, nullptr, "2", "38");
}

// RunningUnits must run first, because its result is an input to RunningValue.
void TestVxSecuritiesCalc::runningValues()
{
    QFETCH(Money, prevUnits);
    QFETCH(Money, prevValue);
    QFETCH(Money, buy);
    QFETCH(Money, sell);
    QFETCH(std::optional<Money>, units);
    QFETCH(std::optional<Money>, amount);
    QFETCH(QString, expUnits);
    QFETCH(QString, expValue);
    const Prices prices{buy, sell};
    const Money running = RunningUnits(prevUnits, prevValue, prices, units);
    QCOMPARE(running.toString(), expUnits);
    QCOMPARE(RunningValue(prices, units, amount, running, prevValue).toString(), expValue);
}

// Rows (id@day): 1@1, 2@2, 3@2, 5@3.
void TestVxSecuritiesCalc::previousAndNext()
{
    const QDate d1(2024, 1, 1), d2(2024, 1, 2), d3(2024, 1, 3);
    // The rows start unsorted; SortRows puts them into date order, then id order, as 1, 2, 3, 5.
    std::vector<Record> rows{record(5, d3), record(3, d2), record(1, d1), record(2, d2)};
    SortRows(rows);
    // A negative index means no neighbour was found and reads as id 0.
    const auto idAt = [&](int index) { return index < 0 ? 0 : rows[size_t(index)].id; };
    // Within one day, a row's predecessor is the row with the next lower id.
    QCOMPARE(idAt(FindPrevious(rows, 3, d2)), 2);
    QCOMPARE(idAt(FindPrevious(rows, 2, d2)), 1);
    // The earliest row has no predecessor.
    QCOMPARE(idAt(FindPrevious(rows, 1, d1)), 0);
    // A new row follows every row of its date.
    QCOMPARE(idAt(FindPrevious(rows, 9, d2)), 3);
    QCOMPARE(idAt(FindPrevious(rows, 9, d1)), 1);
    // A date before every row has no predecessor.
    QCOMPARE(idAt(FindPrevious(rows, 9, QDate(2023, 12, 31))), 0);
    // On a shared date the next row is the next id; across dates it is the first row of the later
    // day.
    QCOMPARE(idAt(FindNext(rows, 2, d2)), 3);
    QCOMPARE(idAt(FindNext(rows, 3, d2)), 5);
    QCOMPARE(idAt(FindNext(rows, 5, d3)), 0);
    // A deleted row (-1): the first row after its date, else the last row of its date.
    QCOMPARE(idAt(FindNext(rows, -1, d2)), 5);
    // Nothing lies after 3 January, so the last row of that date, 5, is returned.
    QCOMPARE(idAt(FindNext(rows, -1, d3)), 5);
    QCOMPARE(idAt(FindNext(rows, -1, QDate(2024, 2, 1))), 0);
    // A deleted row by its key: the rows after it on the same day follow too.
    QCOMPARE(idAt(FindNext(rows, 4, d2)), 5);
    QCOMPARE(idAt(FindNext(rows, 1, d1)), 2);
}

// Four monthly instalments of 100 at price 20 (no load), the third edited by the user: editing
// the first to 200 re-posts the second only; the user-defined third stays, the fourth too.
void TestVxSecuritiesCalc::recalcFollowing()
{
    std::vector<Record> rows;
    Money units, value;
    // Each of the four rows of 100 at price 20 buys 5 units, giving running units of 5, 10, 15 and
    // 20.
    for (int i = 0; i < 4; ++i) {
        Record r = record(i + 1, QDate(2024, i + 1, 15));
        r.amount = m("100");
        r.userDefined = i == 2;
        // The default Money in the load position leaves 100 / 20 = 5 units per row, as the check
        // below shows.
        RecalcRow(r, units, value, Money(), {m("20"), m("20")});
        // Carries this row's totals in as the next row's previous units and value.
        units = *r.runningUnits;
        value = *r.runningValue;
        rows.push_back(r);
    }
    QCOMPARE(show(rows[3].runningUnits), QStringLiteral("20"));
    rows[0].amount = m("200");
    // Clearing the units makes the recalculation derive them from the new amount, 200 / 20 = 10.
    rows[0].units.reset();
    rows[0].userDefined = true;
    // Zero previous totals, since the first row has no predecessor.
    RecalcRow(rows[0], Money(), Money(), Money(), {m("20"), m("20")});
    QCOMPARE(show(rows[0].runningUnits), QStringLiteral("10"));
    // The edited row is passed by its id and date, with the load and a price lookup by date that
    // returns 20 for every date.
    const QList<int> done = RecalcFollowing(rows, 1, rows[0].date, Money(), [](const QDate &) {
        return Prices{m("20"), m("20")};
    });
    // The single entry 1 matches the index of rows[1], the only row re-posted.
    QCOMPARE(done, QList<int>{1});
    // 10 + 5 = 15 units and 15 x 20 = 300.
    QCOMPARE(show(rows[1].runningUnits), QStringLiteral("15"));
    QCOMPARE(show(rows[1].runningValue), QStringLiteral("300"));
    // Still 15, its earlier total; had it been re-posted it would read 20, so the user-defined row
    // stops the cascade.
    QCOMPARE(show(rows[2].runningUnits), QStringLiteral("15"));
    QCOMPARE(show(rows[3].runningUnits), QStringLiteral("20"));
    // Deleting the second row (-1 at its date) re-posts nothing before the user-defined one.
    rows.erase(rows.begin() + 1);
    QCOMPARE(RecalcFollowing(rows, -1, QDate(2024, 2, 15), Money(),
                             [](const QDate &) {
                                 return Prices{m("20"), m("20")};
                             }),
             QList<int>{});
}

// Entering an amount on a new row fills units, running units and value; the cascade ends.
void TestVxSecuritiesCalc::cascadeOfANewRow()
{
    Record r = record(1, QDate(2024, 3, 1));
    r.amount = m("210");
    // Arguments: previous units 5, previous value 100, load 5, prices 21 and 20.
    RecalcRow(r, m("5"), m("100"), m("5"), {m("21"), m("20")});
    // 210 x 100 / 105 / 20 = 10 units.
    QCOMPARE(show(r.units), QStringLiteral("10"));
    QCOMPARE(show(r.runningUnits), QStringLiteral("15"));
    // Running units 5 + 10 = 15, valued at the first price: 15 x 21 = 315.
    QCOMPARE(show(r.runningValue), QStringLiteral("315"));
}

void TestVxSecuritiesCalc::instalmentDates_data()
{
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QDate>("limit");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("dates");
    QTest::addColumn<QDate>("nextAfter");
    // The 15th of January to March falls on or before the limit of 20 March; 15 April is returned
    // as the next date.
    QTest::newRow("monthly") << QDate(2024, 1, 15) << QDate(2024, 3, 20) << 1 << 15
                             << "2024-01-15 2024-02-15 2024-03-15" << QDate(2024, 4, 15);
    // The day 31 is cut to 29 in February of the leap year but comes back as 31 in March, and as
    // 30 in April for the next date.
    QTest::newRow("day 31 clamped per month")
        << QDate(2024, 1, 31) << QDate(2024, 4, 20) << 1 << 31 << "2024-01-31 2024-02-29 2024-03-31"
        << QDate(2024, 4, 30);
    // A limit on 28 February still includes the instalment of 15 February.
    QTest::newRow("end 28 February") << QDate(2023, 1, 15) << QDate(2023, 2, 28) << 1 << 15
                                     << "2023-01-15 2023-02-15" << QDate(2023, 3, 15);
    // A zero interval yields only the first date, and the next date becomes the day after the
    // limit.
    QTest::newRow("0-month interval: one instalment")
        << QDate(2024, 1, 15) << QDate(2024, 3, 20) << 0 << 15 << "2024-01-15"
        << QDate(2024, 3, 21);
    // A next date past the limit yields nothing and is passed back unchanged.
    QTest::newRow("next date in the future")
        << QDate(2024, 5, 15) << QDate(2024, 3, 20) << 1 << 15 << "" << QDate(2024, 5, 15);
    // Three-month steps from 30 November give 29 February, then 30 May; the next date is 30
    // August.
    QTest::newRow("quarterly") << QDate(2023, 11, 30) << QDate(2024, 6, 1) << 3 << 30
                               << "2023-11-30 2024-02-29 2024-05-30" << QDate(2024, 8, 30);
}

void TestVxSecuritiesCalc::instalmentDates()
{
    QFETCH(QDate, next);
    QFETCH(QDate, limit);
    QFETCH(int, months);
    QFETCH(int, day);
    QFETCH(QString, dates);
    QFETCH(QDate, nextAfter);
    // Starts invalid and is filled through the out pointer.
    QDate after;
    QStringList texts;
    for (const QDate &d : SavingsInstalmentDates(next, limit, months, day, &after))
        texts << d.toString(Qt::ISODate);
    QCOMPARE(texts.join(u' '), dates);
    QCOMPARE(after, nextAfter);
}

void TestVxSecuritiesCalc::forecastDates_data()
{
    QTest::addColumn<int>("intervalId");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QDate>("after");
    QTest::addColumn<bool>("fromNext");
    QTest::addColumn<QString>("dates");

    // The after date, 1 March, lies before the start and removes nothing; with no end the dates
    // run to December.
    QTest::newRow("monthly from 15 May")
        << 2 << 1 << "100" << 15 << QDate(2024, 5, 15) << QDate() << QDate(2024, 3, 1) << true
        << "05-15 06-15 07-15 08-15 09-15 10-15 11-15 12-15";
    // The end on 20 September: the instalment of 15 September is still paid.
    QTest::newRow("end in September")
        << 2 << 1 << "100" << 15 << QDate(2024, 5, 15) << QDate(2024, 9, 20) << QDate() << true
        << "05-15 06-15 07-15 08-15 09-15";
    // An end falling exactly on an instalment date still includes that instalment.
    QTest::newRow("end on an instalment date")
        << 2 << 1 << "100" << 15 << QDate(2024, 5, 15) << QDate(2024, 9, 15) << QDate() << true
        << "05-15 06-15 07-15 08-15 09-15";
    // Two monthly steps to 15 January, no whole quarter.
    QTest::newRow("quarterly from 15 November")
        << 3 << 3 << "100" << 15 << QDate(2024, 11, 15) << QDate() << QDate() << true << "";
    // The payment day of 31 comes back in May after a next date of 30 April.
    QTest::newRow("day 31, next 30 April")
        << 2 << 1 << "100" << 31 << QDate(2024, 4, 30) << QDate(2024, 6, 30) << QDate() << true
        << "04-30 05-31 06-30";
    // With fromNext false, only 10 January is expected in 2024, not the next date in May.
    QTest::newRow("from January without next date")
        << 5 << 12 << "100" << 10 << QDate(2024, 5, 10) << QDate() << QDate() << false << "01-10";
    // None of intervalId 1, a zero interval or a zero amount yields any date.
    QTest::newRow("once") << 1 << 0 << "100" << 15 << QDate(2024, 5, 15) << QDate() << QDate()
                          << true << "";
    QTest::newRow("interval of 0 months")
        << 6 << 0 << "100" << 15 << QDate(2024, 5, 15) << QDate() << QDate() << true << "";
    QTest::newRow("no amount") << 2 << 1 << "0" << 15 << QDate(2024, 5, 15) << QDate() << QDate()
                               << true << "";
}

// The plan is filled only with the fields the test varies, and its amount is parsed and
// dereferenced unchecked, so each table value must parse.
void TestVxSecuritiesCalc::forecastDates()
{
    QFETCH(int, intervalId);
    QFETCH(int, months);
    QFETCH(QString, amount);
    QFETCH(int, day);
    QFETCH(QDate, next);
    QFETCH(QDate, end);
    QFETCH(QDate, after);
    QFETCH(bool, fromNext);
    QFETCH(QString, dates);
    ForecastPlan plan;
    plan.amount = *Money::fromString(amount);
    plan.paymentDay = day;
    plan.months = months;
    plan.intervalId = intervalId;
    plan.end = end;
    plan.nextDate = next;
    QStringList texts;
    // Both year arguments are 2024, so only dates in that year are expected, printed as month and
    // day.
    for (const QDate &d : ForecastDates(plan, 2024, 2024, after, fromNext))
        texts << d.toString(QStringLiteral("MM-dd"));
    QCOMPARE(texts.join(u' '), dates);
}

void TestVxSecuritiesCalc::yearsAndPositions()
{
    // Position 5 applies in 2008 and not in 2009, and position 39 the other way round.
    QVERIFY(TaxPositionApplies(5, 2008));
    QVERIFY(TaxPositionApplies(39, 2009));
    QVERIFY(!TaxPositionApplies(39, 2008));
    QVERIFY(!TaxPositionApplies(5, 2009));
    // A date in mid-2010 maps to 2009, while 31 December 2010 and 2 January 2011 both map to 2010.
    QCOMPARE(PlanModeIncomeYear(2010, QDate(2010, 6, 15)), 2009);
    QCOMPARE(PlanModeIncomeYear(2010, QDate(2010, 12, 31)), 2010);
    QCOMPARE(PlanModeIncomeYear(2010, QDate(2011, 1, 2)), 2010);
    // Among kinds 1 to 8, only 2, 4, 6 and 7 have a tax value.
    for (int kind = 1; kind <= 8; ++kind)
        QCOMPARE(HasTaxValue(kind), kind == 2 || kind == 4 || kind == 6 || kind == 7);
}

// Builds main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestVxSecuritiesCalc)
#include "tst_vxsecuritiescalc.moc"
