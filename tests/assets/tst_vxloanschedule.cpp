/*
 * Tests the loan schedule functions against hand-worked numbers. The helpers in the anonymous
 * namespace build Condition values and flatten a Row into one text line, so data rows can state
 * expected rows as plain strings. Each data function fills columns that its test slot fetches,
 * builds a plan from 12,000.00 or a given amount, and compares chosen rows. The same "date
 * interest repayment instalment rest tax" format serves the schedule, rebuild and end-of-build
 * tests.
 */
#include "assets/VxLoanSchedule.h"

#include <QTest>

using namespace VxLoanSchedule;

// QTest columns and QFETCH need the list type registered as a metatype, or the condition columns
// will not compile.
Q_DECLARE_METATYPE(QList<VxLoanSchedule::Condition>)

namespace {

// The result of fromString is dereferenced unchecked, so every fixture string must be a valid
// amount.
Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// Monthly interest and payments unless told otherwise.
Condition annuity(QDate von, const char *rate, const char *zins = "6")
{
    Condition c;
    c.von = von;
    c.zins = m(zins);
    c.interestMonths = 1;
    c.paymentMonths = 1;
    // The rate is the instalment per payment date: with 1000 the first fixture pays 1000.00 each
    // month.
    c.rate = m(rate);
    return c;
}

Condition fixedRepayment(QDate von, const char *tilgSatz, const char *zins = "6")
{
    Condition c = annuity(von, "0", zins);
    // With the rate at 0, the repayment comes from tilgSatz as a yearly percent of the amount: 12
    // on 12,000.00 repays 120.00 a month.
    c.tilgSatz = m(tilgSatz);
    return c;
}

Condition interestOnly(QDate von, QDate bis, const char *zins = "6")
{
    Condition c = annuity(von, "0", zins);
    c.bis = bis;
    // Rows of this condition repay nothing and keep the rest unchanged until bis.
    c.withRepayment = false;
    return c;
}

QString rowText(const Row &r)
{
    // Two places and ISO dates give the exact text that the expected rows are written in.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(r.date.toString(Qt::ISODate), r.interest.toString(2), r.repayment.toString(2),
             r.instalment.toString(2), r.rest.toString(2), r.taxResult.toString(2));
}

// Start date of most fixtures.
const QDate Jan1(2024, 1, 1);

} // namespace

// The schedule as a calculation: fixtures worked by hand, the interval helpers and the builds
// that must end (intervals of 0, 5 and 24 months, a grown open-ended annuity, a repayment rate
// too small for a hundred years).
class TestVxLoanSchedule : public QObject
{
    Q_OBJECT

private slots:
    void schedules_data();
    void schedules();
    void rebuildFromRowKeepsEarlierConditions();
    void interestPeriodEnd_data();
    void interestPeriodEnd();
    void paymentDates();
    void percentOfRoundsOnceHalfToEven_data();
    void percentOfRoundsOnceHalfToEven();
    void buildsEnd_data();
    void buildsEnd();
};

void TestVxLoanSchedule::schedules_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QList<Condition>>("conditions");
    QTest::addColumn<int>("rowCount");
    // "index: date interest repayment instalment rest tax"; a negative index counts from the end.
    QTest::addColumn<QStringList>("expected");

    // 12,000.00 at 6 % over 12 months is 60.00 interest, so 940.00 repays and 11,060.00 remains;
    // the next month 11,060.00 × 0.5 % is 55.30.
    QTest::newRow("annuity, monthly interest and payments")
        << "12000" << QList<Condition>{annuity(Jan1, "1000")} << 13
        << QStringList{
               "0: 2024-01-31 60.00 940.00 1000.00 11060.00 0.00",
               "1: 2024-02-29 55.30 944.70 1000.00 10115.30 0.00",
               "2: 2024-03-31 50.58 949.42 1000.00 9165.88 0.00",
               // 1 January 2025: one day's interest on 404.57, the balance as repayment
               "-1: 2025-01-01 0.07 404.57 404.64 0.00 0.00",
           };

    // 12,000.00 repaid at 120.00 a month takes 100 rows; the last charges 0.5 % on 120.00, which
    // is 0.60.
    QTest::newRow("fixed repayment rate of 12 % a year")
        << "12000" << QList<Condition>{fixedRepayment(Jan1, "12")} << 100
        << QStringList{
               "0: 2024-01-31 60.00 120.00 180.00 11880.00 0.00",
               "1: 2024-02-29 59.40 120.00 179.40 11760.00 0.00",
               "-1: 2032-04-30 0.60 120.00 120.60 0.00 0.00",
           };

    Condition quarterly = annuity(Jan1, "1000");
    quarterly.interestMonths = 3;
    // Rows fall only on quarter ends, holding three payments of 1,000.00 and 12,000.00 × 1.5 % =
    // 180.00 interest; the second quarter charges 9,180.00 × 1.5 % = 137.70.
    QTest::newRow("quarterly interest, monthly payments")
        << "12000" << QList<Condition>{quarterly} << 5
        << QStringList{
               "0: 2024-03-31 180.00 2820.00 3000.00 9180.00 0.00",
               "1: 2024-06-30 137.70 2862.30 3000.00 6317.70 0.00",
               "2: 2024-09-30 94.77 2905.23 3000.00 3412.47 0.00",
               "3: 2024-12-31 51.19 2948.81 3000.00 463.65 0.00",
               // paid off on the first payment date of the quarter
               "4: 2025-01-01 0.08 463.65 463.73 0.00 0.00",
           };

    // Six interest-only rows of 60.00, then the first fixture's thirteen rows shifted by half a
    // year, 19 rows in all.
    QTest::newRow("interest-only half year, then annuity")
        << "12000"
        << QList<Condition>{interestOnly(Jan1, QDate(2024, 6, 30)),
                            annuity(QDate(2024, 7, 1), "1000")}
        << 19
        << QStringList{
               "0: 2024-01-31 60.00 0.00 60.00 12000.00 0.00",
               "5: 2024-06-30 60.00 0.00 60.00 12000.00 0.00",
               "6: 2024-07-31 60.00 940.00 1000.00 11060.00 0.00",
               "-1: 2025-07-01 0.07 404.57 404.64 0.00 0.00",
           };

    Condition late = annuity(Jan1, "1000");
    late.ersteZhlg = QDate(2024, 3, 1);
    // Before the first payment the instalment is 0 and the interest is added to the rest as a
    // negative repayment: 12,000.00 grows to 12,060.00 and then 12,120.30, and March charges
    // 60.60.
    QTest::newRow("late first payment adds the interest")
        << "12000" << QList<Condition>{late} << 15
        << QStringList{
               "0: 2024-01-31 60.00 -60.00 0.00 12060.00 0.00",
               "1: 2024-02-29 60.30 -60.30 0.00 12120.30 0.00",
               "2: 2024-03-31 60.60 939.40 1000.00 11180.90 0.00",
           };

    // An instalment of 60.00 only matches the first month's interest of 60.00; the expected plan
    // has no rows and is not truncated.
    QTest::newRow("open-ended annuity that never repays")
        << "12000" << QList<Condition>{annuity(Jan1, "60")} << 0 << QStringList{};

    // 1001 x 6 % / 12 = 5.005 goes to 5.00, 1003 gives 5.015 and 5.02; the tax result at
    // 50 % of 5.33 is 2.665 and goes to 2.66, of 5.35 it is 2.675 and 2.68.
    auto halfCent = [](const char *stErg) {
        // One row from 1 to 31 January, so the row's interest is exactly one month's.
        Condition c = interestOnly(Jan1, QDate(2024, 1, 31));
        c.stErg = m(stErg);
        return QList<Condition>{c};
    };
    QTest::newRow("half cent of interest, down to even")
        << "1001" << halfCent("0") << 1 << QStringList{"0: 2024-01-31 5.00 0.00 5.00 1001.00 0.00"};
    QTest::newRow("half cent of interest, up to even")
        << "1003" << halfCent("0") << 1 << QStringList{"0: 2024-01-31 5.02 0.00 5.02 1003.00 0.00"};
    QTest::newRow("half cent of tax result, down to even")
        << "1066" << halfCent("50") << 1
        << QStringList{"0: 2024-01-31 5.33 0.00 5.33 1066.00 2.66"};
    QTest::newRow("half cent of tax result, up to even")
        << "1070" << halfCent("50") << 1
        << QStringList{"0: 2024-01-31 5.35 0.00 5.35 1070.00 2.68"};
}

void TestVxLoanSchedule::schedules()
{
    QFETCH(QString, amount);
    QFETCH(QList<Condition>, conditions);
    QFETCH(int, rowCount);
    QFETCH(QStringList, expected);

    // An empty date with a rest of -1 asks for the whole plan; the rebuild test passes a start
    // date and a new rest instead.
    const Plan plan =
        BuildLoanSchedule(*Money::fromString(amount), conditions, {}, Money::fromInt(-1));
    QVERIFY(!plan.truncated);
    QCOMPARE(plan.rows.size(), rowCount);
    for (const QString &line : expected) {
        // The text before the colon is the row index; mid skips the colon and the space after it.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        int index = line.left(colon).toInt();
        // With 13 rows, -1 becomes index 12, the last row.
        if (index < 0)
            index += int(plan.rows.size());
        QCOMPARE(rowText(plan.rows.at(index)), line.mid(colon + 2));
    }
    // Every row, checked or not, must keep instalment equal to repayment plus interest.
    for (const Row &row : plan.rows)
        QCOMPARE(row.instalment, row.repayment + row.interest);
}

void TestVxLoanSchedule::rebuildFromRowKeepsEarlierConditions()
{
    // A special repayment of 2,000.00 on the row of 31 March: the loan form rebuilds from the
    // next day with the row's new rest.
    const QList<Condition> conditions{interestOnly(Jan1, QDate(2024, 2, 29)),
                                      annuity(QDate(2024, 3, 1), "1000")};
    const Plan full = BuildLoanSchedule(m("12000"), conditions, {}, Money::fromInt(-1));
    // March's row leaves 11,060.00; less the 2,000.00 special repayment that is 9,060.00, the rest
    // the rebuild starts from.
    const Plan rebuilt = BuildLoanSchedule(m("12000"), conditions, QDate(2024, 4, 1), m("9060"));
    // The interest-only condition ended before the date: skipped, its rows stay.
    QCOMPARE(rebuilt.deletions, QList<QDate>{QDate(2024, 4, 1)});
    QCOMPARE(rebuilt.rows.first().date, QDate(2024, 4, 30));
    // April charges 9,060.00 × 0.5 % = 45.30, so 954.70 repays and 8,105.30 remains.
    QCOMPARE(rowText(rebuilt.rows.first()), "2024-04-30 45.30 954.70 1000.00 8105.30 0.00");
    // Rows before April are not rebuilt, so the rebuilt plan has at least three rows fewer than
    // the full one.
    QVERIFY(rebuilt.rows.size() < full.rows.size() - 3);
    // A full build reports each condition's start date as a deletion, here the starts of both
    // conditions.
    QCOMPARE(full.deletions, (QList<QDate>{Jan1, QDate(2024, 3, 1)}));
}

void TestVxLoanSchedule::interestPeriodEnd_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("end");
    // The expected ends fit blocks of the given length counted from January of the date's year and
    // carried past December: with 5 months, Jan–May, Jun–Oct, then Nov–Mar.
    QTest::newRow("monthly") << 1 << QDate(2024, 2, 10) << QDate(2024, 2, 29);
    QTest::newRow("none counts as monthly") << 0 << QDate(2024, 4, 1) << QDate(2024, 4, 30);
    QTest::newRow("quarterly from February") << 3 << QDate(2024, 2, 15) << QDate(2024, 3, 31);
    QTest::newRow("quarterly on the quarter") << 3 << QDate(2024, 6, 1) << QDate(2024, 6, 30);
    QTest::newRow("half-yearly") << 6 << QDate(2024, 7, 1) << QDate(2024, 12, 31);
    QTest::newRow("yearly") << 12 << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("5 months from November carry") << 5 << QDate(2024, 11, 3) << QDate(2025, 3, 31);
    QTest::newRow("5 months from January") << 5 << QDate(2024, 1, 1) << QDate(2024, 5, 31);
    QTest::newRow("7 months from November") << 7 << QDate(2024, 11, 1) << QDate(2025, 2, 28);
    QTest::newRow("24 months") << 24 << QDate(2024, 3, 1) << QDate(2025, 12, 31);
}

void TestVxLoanSchedule::interestPeriodEnd()
{
    QFETCH(int, months);
    QFETCH(QDate, date);
    QFETCH(QDate, end);
    QCOMPARE(GetInterestPeriodEnd(months, date), end);
}

void TestVxLoanSchedule::paymentDates()
{
    // The series from the first date is advanced to the first date on or after the target; a date
    // already on the target is kept.
    QCOMPARE(AdvancePaymentDate(1, QDate(2024, 1, 15), QDate(2024, 3, 1)), QDate(2024, 3, 15));
    QCOMPARE(AdvancePaymentDate(3, QDate(2024, 3, 1), QDate(2024, 3, 1)), QDate(2024, 3, 1));
    // An interval of 0 steps a whole year here, not a month.
    QCOMPARE(AdvancePaymentDate(0, QDate(2024, 3, 1), QDate(2024, 3, 2)), QDate(2025, 3, 1));
    QCOMPARE(CountPaymentDates(1, QDate(2024, 1, 1), QDate(2024, 3, 31)), 3);
    // Starting on the 31st still counts 31 January, 29 February and 31 March.
    QCOMPARE(CountPaymentDates(1, QDate(2024, 1, 31), QDate(2024, 3, 31)), 3);
    QCOMPARE(CountPaymentDates(3, QDate(2024, 1, 1), QDate(2024, 3, 31)), 1);
    // An interval of 0 or an end before the start counts no dates.
    QCOMPARE(CountPaymentDates(0, QDate(2024, 1, 1), QDate(2024, 3, 31)), 0);
    QCOMPARE(CountPaymentDates(1, QDate(2024, 4, 1), QDate(2024, 3, 31)), 0);
    // Intervals of zero or less count as one month; larger ones are kept.
    QCOMPARE(PaymentMonths(0), 1);
    QCOMPARE(PaymentMonths(-1), 1);
    QCOMPARE(PaymentMonths(24), 24);
}

void TestVxLoanSchedule::percentOfRoundsOnceHalfToEven_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("result");
    QTest::newRow("2.665 down") << "5.33"
                                << "50"
                                << "2.66";
    QTest::newRow("2.675 up") << "5.35"
                              << "50"
                              << "2.68";
    // Half of 5.3301 is 2.66505, above the half, so one rounding of the exact product gives 2.67.
    QTest::newRow("just above the half") << "5.3301"
                                         << "50"
                                         << "2.67";
    // Half to even holds for negatives too: -2.675 goes to -2.68.
    QTest::newRow("negative half") << "-5.35"
                                   << "50"
                                   << "-2.68";
    // 12.3456 % of 100 is 12.3456, rounded to 12.35.
    QTest::newRow("rate with places") << "100"
                                      << "12.3456"
                                      << "12.35";
}

void TestVxLoanSchedule::percentOfRoundsOnceHalfToEven()
{
    QFETCH(QString, value);
    QFETCH(QString, percent);
    QFETCH(QString, result);
    QCOMPARE(PercentOf(*Money::fromString(value), *Money::fromString(percent)).toString(2), result);
}

void TestVxLoanSchedule::buildsEnd_data()
{
    QTest::addColumn<QList<Condition>>("conditions");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<QString>("lastRow");

    Condition once = annuity(Jan1, "1000");
    once.paymentMonths = 0; // a stored "once" interval counts as monthly
    // Same last row as the monthly annuity fixture, so an interval of 0 builds a monthly plan.
    QTest::newRow("payment interval of 0 months")
        << QList<Condition>{once} << false << "2025-01-01 0.07 404.57 404.64 0.00 0.00";

    Condition five = annuity(Jan1, "1000");
    five.interestMonths = 5;
    five.paymentMonths = 5;
    QTest::newRow("5-month intervals")
        << QList<Condition>{five} << false << "2029-11-01 0.05 284.95 285.00 0.00 0.00";

    Condition twoYears = annuity(Jan1, "5000");
    twoYears.interestMonths = 24;
    twoYears.paymentMonths = 24;
    QTest::newRow("24-month intervals")
        << QList<Condition>{twoYears} << false << "2028-01-01 0.74 4452.80 4453.54 0.00 0.00";

    // 61.00 a month pays 732.00 a year, above 6 % of 12,000.00; unpaid interest of a year
    // grows the balance past 12,200.00, where the condition ends.
    Condition grown = annuity(Jan1, "61");
    grown.ersteZhlg = QDate(2025, 1, 1);
    QTest::newRow("grown open-ended annuity")
        << QList<Condition>{grown} << false << "2024-04-30 60.90 -60.90 0.00 12241.81 0.00";

    // 0.5 % a year repays 5.00 a month; after 1,200 months the rest is 6,000.00, and the last
    // interest of 0.5 % on 6,005.00 is 30.025, rounded to 30.02.
    QTest::newRow("0.5 % repayment rate stops after 100 years")
        << QList<Condition>{fixedRepayment(Jan1, "0.5")} << true
        << "2123-12-31 30.02 5.00 35.02 6000.00 0.00";
}

void TestVxLoanSchedule::buildsEnd()
{
    QFETCH(QList<Condition>, conditions);
    QFETCH(bool, truncated);
    QFETCH(QString, lastRow);
    const Plan plan = BuildLoanSchedule(m("12000"), conditions, {}, Money::fromInt(-1));
    QCOMPARE(plan.truncated, truncated);
    // constLast needs a row, so an empty plan must fail here first.
    QVERIFY(!plan.rows.isEmpty());
    QCOMPARE(rowText(plan.rows.constLast()), lastRow);
    // The truncation message is checked in every data row, whether or not the plan was truncated.
    QVERIFY(TruncatedMessage().contains(QStringLiteral("nach 100 Jahren abgebrochen")));
}

// Runs the tests without a GUI application; the moc include below is needed because the Q_OBJECT
// class sits in this .cpp file.
QTEST_GUILESS_MAIN(TestVxLoanSchedule)
#include "tst_vxloanschedule.moc"
