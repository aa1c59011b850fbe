/*
 * Checks two pure calculations on tables of cases. ImmoAfa::Compute turns a basis, a start date,
 * an optional end date and an ordered list of rates into a map from year to depreciation amount.
 * ImmoAfa::GrowByYears spreads a value over a range of years with yearly growth. Each _data slot
 * adds inputs with the expected year/amount pairs, and the matching slot compares the result
 * through toList, so the order of the years, every amount and any trailing zero row must all
 * match.
 */
#include "contracts/VxImmoAfa.h"

#include <QTest>

// Depreciation and the growth of parameter rows as tables of cases, without a database.
class TestVxImmoAfa : public QObject
{
    Q_OBJECT

private slots:
    void depreciation_data();
    void depreciation();
    void consecutiveLinearRatesSumToBasis();
    void growth_data();
    void growth();
};

namespace {

using Amounts = QList<QPair<int, double>>;

// The map already runs by ascending year. Each amount is rounded to cents, so a double such as
// 1000 × 1.02 × 1.02 compares equal to the literal 1040.4 in the table.
Amounts toList(const std::map<int, double> &map)
{
    Amounts list;
    for (const auto &[year, amount] : map)
        list.append({year, std::round(amount * 100.0) / 100.0});
    return list;
}

// The braces fill Rate in order: kind code, years, percent. With years 0 the table expects the
// duration to follow from the rate.
ImmoAfa::Rate linear(double rate, int years = 0)
{
    return {1, years, rate};
}

ImmoAfa::Rate degressive(double rate, int years)
{
    return {2, years, rate};
}

} // namespace

// Lets ImmoAfa::Input pass through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(ImmoAfa::Input)

void TestVxImmoAfa::depreciation_data()
{
    QTest::addColumn<ImmoAfa::Input>("input");
    QTest::addColumn<Amounts>("expected");

    // 300,000 from 1 July 2000 at 2 % for 50 years: 6 months, 49 full years, 6 months.
    {
        // The rows add up to the basis: 3,000 + 49 × 6,000 + 3,000 = 300,000.
        Amounts expected{{2000, 3000.0}};
        for (int year = 2001; year <= 2049; ++year)
            expected.append({year, 6000.0});
        expected.append({2050, 3000.0});
        QTest::addRow("mid-year linear start")
            << ImmoAfa::Input{300000.0, QDate(2000, 7, 1), {}, {linear(2.0, 50)}} << expected;
    }
    // No years given: 100 / 25 % = 4 years; January start writes 12 months, the end year 0.
    QTest::addRow("years from the rate")
        << ImmoAfa::Input{1000.0, QDate(2010, 1, 1), {}, {linear(25.0)}}
        << Amounts{{2010, 250.0}, {2011, 250.0}, {2012, 250.0}, {2013, 250.0}, {2014, 0.0}};
    // The zero rate neither adds an amount nor moves the start. The 50 % rate takes 500 in 2010
    // and 2011 and writes 0 for its end year.
    QTest::addRow("rate 0 skipped, start stays")
        << ImmoAfa::Input{1000.0, QDate(2010, 1, 1), {}, {linear(0.0), linear(50.0)}}
        << Amounts{{2010, 500.0}, {2011, 500.0}, {2012, 0.0}};
    // 5 % of what remains, 2010 to 2012, the start moved to 1 January.
    QTest::addRow("degressive from 1 January")
        << ImmoAfa::Input{100000.0, QDate(2010, 3, 15), {}, {degressive(5.0, 3)}}
        << Amounts{{2010, 5000.0}, {2011, 4750.0}, {2012, 4512.5}};
    // 10 % of 12,000 is 1,200 a year. The end on 1 July leaves 6 months, so 2012 gets 600 and no
    // later year appears.
    QTest::addRow("end cuts linear")
        << ImmoAfa::Input{12000.0, QDate(2010, 1, 1), QDate(2012, 7, 1), {linear(10.0, 10)}}
        << Amounts{{2010, 1200.0}, {2011, 1200.0}, {2012, 600.0}};
    // The end's own year still gets its degressive amount.
    QTest::addRow("end cuts degressive")
        << ImmoAfa::Input{1000.0, QDate(2010, 6, 1), QDate(2011, 3, 1), {degressive(10.0, 5)}}
        << Amounts{{2010, 100.0}, {2011, 90.0}};
    // Cut in its start year: end month − start month.
    QTest::addRow("end in the start year")
        << ImmoAfa::Input{1200.0, QDate(2010, 3, 1), QDate(2010, 9, 1), {linear(10.0, 10)}}
        << Amounts{{2010, 60.0}};
    // The second rate would start on 1 January 2012, the end date itself, so it adds nothing to
    // 2012's zero row.
    QTest::addRow("rate starting at the end writes nothing")
        << ImmoAfa::Input{1200.0,
                          QDate(2010, 1, 1),
                          QDate(2012, 1, 1),
                          {linear(10.0, 2), linear(50.0, 2)}}
        << Amounts{{2010, 120.0}, {2011, 120.0}, {2012, 0.0}};
    // Degressive 2010..2011 on 1,000 (100, 90), then linear 10 % of 810 from 1 January 2012.
    QTest::addRow("degressive then linear")
        << ImmoAfa::Input{1000.0, QDate(2010, 5, 1), {}, {degressive(10.0, 2), linear(10.0, 2)}}
        << Amounts{{2010, 100.0}, {2011, 90.0}, {2012, 81.0}, {2013, 81.0}, {2014, 0.0}};
    // An invalid start, a basis of 0 and an empty rate list each give an empty map.
    QTest::addRow("no start") << ImmoAfa::Input{1000.0, QDate(), {}, {linear(10.0, 2)}}
                              << Amounts{};
    QTest::addRow("no basis") << ImmoAfa::Input{0.0, QDate(2010, 1, 1), {}, {linear(10.0, 2)}}
                              << Amounts{};
    QTest::addRow("no rates") << ImmoAfa::Input{1000.0, QDate(2010, 1, 1), {}, {}} << Amounts{};
}

void TestVxImmoAfa::depreciation()
{
    QFETCH(ImmoAfa::Input, input);
    QFETCH(Amounts, expected);
    QCOMPARE(toList(ImmoAfa::Compute(input)), expected);
}

// A second linear rate starting where the first ends shares that year with it: the two halves
// add up, and the rows sum to the basis.
void TestVxImmoAfa::consecutiveLinearRatesSumToBasis()
{
    // Each rate takes its percent of what remains. 5 % of 100,000 makes 50,000 over ten years,
    // with 2,500 in each half year. 10 % of the remaining 50,000 is again 5,000 a year, with 2,500
    // in 2010 and in 2020.
    const ImmoAfa::Input input{
        100000.0, QDate(2000, 7, 1), {}, {linear(5.0, 10), linear(10.0, 10)}};
    const std::map<int, double> amounts = ImmoAfa::Compute(input);
    QCOMPARE(amounts.at(2010), 5000.0); // 2,500 of each rate
    QCOMPARE(amounts.at(2020), 2500.0);
    double total = 0.0;
    for (const auto &entry : amounts)
        total += entry.second;
    QCOMPARE(std::round(total * 100.0) / 100.0, 100000.0);
}

void TestVxImmoAfa::growth_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("growth");
    QTest::addColumn<Amounts>("expected");
    // Growth compounds: 1,000, then 1,020, then 1,020 × 1.02 = 1,040.4.
    QTest::addRow("yearly growth")
        << 2010 << 2012 << 1000.0 << 2.0 << Amounts{{2010, 1000.0}, {2011, 1020.0}, {2012, 1040.4}};
    QTest::addRow("no growth") << 2010 << 2011 << 500.0 << 0.0
                               << Amounts{{2010, 500.0}, {2011, 500.0}};
    // A value of 0, a last year before the first, a first year of 0 and a negative last year each
    // give an empty map.
    QTest::addRow("value 0 skipped") << 2010 << 2012 << 0.0 << 2.0 << Amounts{};
    QTest::addRow("to before from") << 2012 << 2010 << 1000.0 << 0.0 << Amounts{};
    QTest::addRow("from 0") << 0 << 2010 << 1000.0 << 0.0 << Amounts{};
    QTest::addRow("to negative") << 2010 << -1 << 1000.0 << 0.0 << Amounts{};
}

void TestVxImmoAfa::growth()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, value);
    QFETCH(double, growth);
    QFETCH(Amounts, expected);
    QCOMPARE(toList(ImmoAfa::GrowByYears(from, to, value, growth)), expected);
}

QTEST_GUILESS_MAIN(TestVxImmoAfa)
#include "tst_vximmoafa.moc"
