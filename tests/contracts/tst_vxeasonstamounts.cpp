/*
 * Tests the EASonstAmounts calculations on a single VxEASonstRow built in memory, with no
 * database. It covers the yearly amount, gross or net, grown by the change rate each year after
 * the first. It also covers the pro-rata share for the days of the year the row is active, the
 * begin and end dates GetYearAmount reports, and the cash-flow date of a year. row builds a row
 * from a decimal string, and pension is the fixed row most cases start from.
 */
#include "contracts/VxEASonstAmounts.h"

#include <QTest>

#include <cmath>

// Lets VxEASonstRow be used as a QTest data column type.
Q_DECLARE_METATYPE(VxEASonstRow)

namespace {

VxEASonstRow row(const char *amount, int payments, double rate, const QDate &from,
                 const QDate &to = QDate())
{
    VxEASonstRow r;
    // The amounts passed are plain decimal literals, so the parsed value is used directly.
    r.amount = *Money::fromString(QString::fromLatin1(amount));
    r.paymentsPerYear = payments;
    r.changeRate = rate;
    r.from = from;
    r.to = to;
    r.groupKind = 1;
    return r;
}

// The Part's income row: 3,000.00 twelve times a year, 2 % a year, from 1 April 2020.
VxEASonstRow pension(const QDate &to = QDate())
{
    return row("3000", 12, 2.0, QDate(2020, 4, 1), to);
}

} // namespace

// The yearly and pro-rata amounts of one row, without a database.
class TestVxEASonstAmounts : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void outDates();
    void cashFlowDate_data();
    void cashFlowDate();
};

void TestVxEASonstAmounts::amounts_data()
{
    QTest::addColumn<VxEASonstRow>("row");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("net");
    QTest::addColumn<double>("yearly");
    QTest::addColumn<double>("proRata");

    // 1 April 2020 is day 92 of a leap year, which leaves 366 - 91 = 275 active days: 36000 * 275
    // / 366 = 27049.18...
    QTest::newRow("first year, leap year from day 92")
        << pension() << 2020 << false << 36000.0 << 36000.0 * 275 / 366;
    // One year of growth: 36000 * 1.02 = 36720.
    QTest::newRow("second year grown by 2 %") << pension() << 2021 << false << 36720.0 << 36720.0;
    // 2029 is nine years after the first year 2020, hence 1.02 to the ninth power.
    QTest::newRow("tenth year") << pension() << 2029 << false << 36000 * std::pow(1.02, 9)
                                << 36000 * std::pow(1.02, 9);
    // 1 January to 30 June 2021 is 181 days of 365: 36720 * 181 / 365 = 18209.10...
    QTest::newRow("ends 30 June 2021")
        << pension(QDate(2021, 6, 30)) << 2021 << false << 36720.0 << 36720.0 * 181 / 365;
    QTest::newRow("after the end") << pension(QDate(2021, 6, 30)) << 2022 << false << 0.0 << 0.0;
    QTest::newRow("before the begin") << pension() << 2019 << false << 0.0 << 0.0;
    // A single payment gives the full 1000 as the yearly amount, and March has 31 active days of
    // 365.
    QTest::newRow("begin and end in one year")
        << row("1000", 1, 0.0, QDate(2023, 3, 1), QDate(2023, 3, 31)) << 2023 << false << 1000.0
        << 1000.0 * 31 / 365;
    // 29 February is day 60 of 2024, so 366 - 59 = 307 days remain.
    QTest::newRow("from 29 February of a leap year")
        << row("100", 12, 0.0, QDate(2024, 2, 29)) << 2024 << false << 1200.0 << 1200.0 * 307 / 366;
    // 1 January to 29 February 2024 is 60 days.
    QTest::newRow("ends on 29 February")
        << row("100", 12, 0.0, QDate(2020, 1, 1), QDate(2024, 2, 29)) << 2024 << false << 1200.0
        << 1200.0 * 60 / 366;
    // The yearly amount ignores the reversed dates, but the pro-rata amount is 0.
    QTest::newRow("end before the begin")
        << row("100", 12, 0.0, QDate(2024, 5, 1), QDate(2024, 4, 1)) << 2024 << false << 1200.0
        << 0.0;
    QTest::newRow("base of 0") << row("0", 12, 2.0, QDate(2020, 1, 1)) << 2021 << false << 0.0
                               << 0.0;
    QTest::newRow("no payments") << row("500", 0, 2.0, QDate(2020, 1, 1)) << 2021 << false << 0.0
                                 << 0.0;
    // The yearly amount keeps its sign, while the pro-rata amount becomes 0.
    QTest::newRow("negative amount: no pro-rata amount")
        << row("-100", 12, 0.0, QDate(2020, 1, 1)) << 2021 << false << -1200.0 << 0.0;
    // Without a first day no year count exists, so 2030 still yields 100 * 12.
    QTest::newRow("no first day: no growth")
        << row("100", 12, 5.0, QDate()) << 2030 << false << 1200.0 << 1200.0;

    VxEASonstRow net = pension();
    net.netAmount = Money::fromInt(2000);
    net.netChangeRate = 1.0;
    // Net: 2000 * 12 = 24000, grown once by 1 % = 24240. The pro-rata call takes no net flag and
    // still gives the gross 36720.
    QTest::newRow("net with its own rate") << net << 2021 << true << 24240.0 << 36720.0;
    QTest::newRow("net: the gross row without a net amount")
        << pension() << 2021 << true << 0.0 << 36720.0;
}

void TestVxEASonstAmounts::amounts()
{
    QFETCH(VxEASonstRow, row);
    QFETCH(int, year);
    QFETCH(bool, net);
    QFETCH(double, yearly);
    QFETCH(double, proRata);
    // The tolerance absorbs floating-point error from pow and the day divisions.
    QVERIFY(std::abs(EASonstAmounts::GetYearAmount(row, year, net) - yearly) < 1e-6);
    QVERIFY(std::abs(EASonstAmounts::GetProRataYearAmount(row, year) - proRata) < 1e-6);
}

// The Part's figures rounded as the cash-flow list rounds them, and the out dates.
void TestVxEASonstAmounts::outDates()
{
    // Rounded to cents, 36000 * 275 / 366 gives 27049.18.
    QCOMPARE(RoundToMoney(EASonstAmounts::GetProRataYearAmount(pension(), 2020), 2),
             *Money::fromString(QStringLiteral("27049.18")));
    QCOMPARE(
        RoundToMoney(EASonstAmounts::GetProRataYearAmount(pension(QDate(2021, 6, 30)), 2021), 2),
        *Money::fromString(QStringLiteral("18209.10")));

    QDate begin;
    QDate end;
    // This overload also reports the active span. In 2020 it runs from the first day to the year
    // end, because the end date falls in 2021.
    EASonstAmounts::GetYearAmount(pension(QDate(2021, 6, 30)), 2020, false, begin, end);
    QCOMPARE(begin, QDate(2020, 4, 1));
    QCOMPARE(end, QDate(2020, 12, 31));
    EASonstAmounts::GetYearAmount(pension(QDate(2021, 6, 30)), 2021, false, begin, end);
    // In the final year the reported end is the row's own end date.
    QCOMPARE(end, QDate(2021, 6, 30));
    // A base of 0 leaves them as they were.
    begin = end = QDate(1999, 1, 1);
    // The 1999 sentinel shows that a zero base returns before the out dates are written.
    EASonstAmounts::GetYearAmount(row("0", 1, 0.0, QDate(2020, 1, 1)), 2021, false, begin, end);
    QCOMPARE(begin, QDate(1999, 1, 1));
    QCOMPARE(end, QDate(1999, 1, 1));
}

void TestVxEASonstAmounts::cashFlowDate_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("date");
    QTest::newRow("day and month of the begin") << QDate(2020, 4, 1) << 2023 << QDate(2023, 4, 1);
    QTest::newRow("29 February, leap year") << QDate(2020, 2, 29) << 2024 << QDate(2024, 2, 29);
    // 29 February falls back to 28 February in a year without it.
    QTest::newRow("29 February, other year") << QDate(2020, 2, 29) << 2021 << QDate(2021, 2, 28);
    // Without a begin date the cash flow falls on 1 January.
    QTest::newRow("no begin") << QDate() << 2021 << QDate(2021, 1, 1);
}

void TestVxEASonstAmounts::cashFlowDate()
{
    QFETCH(QDate, from);
    QFETCH(int, year);
    QFETCH(QDate, date);
    // Only the begin date matters here; every other field keeps its default.
    VxEASonstRow r;
    r.from = from;
    QCOMPARE(EASonstAmounts::CashFlowDate(r, year), date);
}

QTEST_GUILESS_MAIN(TestVxEASonstAmounts)
#include "tst_vxeasonstamounts.moc"
