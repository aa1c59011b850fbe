/*
 * Checks RoundToMoney and the overridable clock. RoundToMoney has to round a double the way its
 * decimal value reads, halves going to the even digit, and has to throw VxError for NaN, infinity
 * and amounts beyond Money's range. CFixedClock objects are checked to nest, to restore the outer
 * value when destroyed, to accept a new value through Set, and to be visible from another thread.
 */
#include "Clock.h"
#include "Money.h"
#include "VxError.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <thread>

class TestClockRounding : public QObject
{
    Q_OBJECT

private slots:
    void roundsOnTheDecimalValue_data();
    void roundsOnTheDecimalValue();
    void refusesWhatIsNoAmount_data();
    void refusesWhatIsNoAmount();
    void fixedClockNestsAndRestores();
};

void TestClockRounding::roundsOnTheDecimalValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");
    // 2.675 and 1.005 lie just below their decimal value as doubles; a person rounds the
    // decimal value.
    QTest::newRow("double below its decimal half, to the even 8") << 2.675 << 2 << "2.68";
    // toString drops trailing zeros, so 1.00 prints as "1".
    QTest::newRow("double below its decimal half, to the even 0") << 1.005 << 2 << "1";
    QTest::newRow("half to the even 2") << 0.125 << 2 << "0.12";
    QTest::newRow("half to the even 4") << 0.135 << 2 << "0.14";
    QTest::newRow("negative half") << -2.675 << 2 << "-2.68";
    // Rounding to four places first would give 0.1250, and half-to-even would then give 0.12.
    QTest::newRow("just above the half: straight, not through four places")
        << 0.12501 << 2 << "0.13";
    // The product of these doubles is not exactly 146.41, yet it must still round to it.
    QTest::newRow("growth result with binary noise")
        << 100 * 1.1 * 1.1 * 1.1 * 1.1 << 2 << "146.41";
    QTest::newRow("four places, half to even 0") << 0.00005 << 4 << "0";
    QTest::newRow("four places, half to even 2") << 0.00015 << 4 << "0.0002";
    QTest::newRow("unit count") << 12.345678 << 4 << "12.3457";
    QTest::newRow("tiny value") << 1e-20 << 2 << "0";
    QTest::newRow("exponent notation") << 1.5e10 << 2 << "15000000000";
    QTest::newRow("whole number") << 42.0 << 0 << "42";
    QTest::newRow("half to even whole") << 2.5 << 0 << "2";
    // The sign of a negative zero does not show in the text.
    QTest::newRow("negative zero") << -0.0 << 2 << "0";
}

void TestClockRounding::roundsOnTheDecimalValue()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, expected);
    QCOMPARE(RoundToMoney(value, places).toString(), expected);
}

void TestClockRounding::refusesWhatIsNoAmount_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("not a number") << std::nan("");
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    // Finite, but too large for Money.
    QTest::newRow("beyond the range of Money") << 1e16;
}

void TestClockRounding::refusesWhatIsNoAmount()
{
    QFETCH(double, value);
    QVERIFY_THROWS_EXCEPTION(VxError, RoundToMoney(value, 2));
}

// A date-only CFixedClock reports 12:00 as Now. The inner clock overrides the outer one until it
// is destroyed, and once both are gone the real time comes back, which is checked against the
// moment taken before.
void TestClockRounding::fixedClockNestsAndRestores()
{
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(Clock::Now() >= before);
    {
        CFixedClock outer(QDate(2024, 2, 29));
        QCOMPARE(Clock::Today(), QDate(2024, 2, 29));
        QCOMPARE(Clock::Now(), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
        {
            CFixedClock inner(QDateTime(QDate(2030, 1, 1), QTime(8, 30)));
            QCOMPARE(Clock::Now(), QDateTime(QDate(2030, 1, 1), QTime(8, 30)));
            // A worker thread sees the same moment.
            QDate seen;
            // join() makes sure seen is written before it is compared.
            std::thread([&seen] { seen = Clock::Today(); }).join();
            QCOMPARE(seen, QDate(2030, 1, 1));
        }
        QCOMPARE(Clock::Today(), QDate(2024, 2, 29));
        outer.Set(QDate(2024, 3, 1));
        QCOMPARE(Clock::Today(), QDate(2024, 3, 1));
    }
    QVERIFY(Clock::Now() >= before);
    QVERIFY(Clock::Today() >= before.date());
}

QTEST_GUILESS_MAIN(TestClockRounding)

#include "tst_clockrounding.moc"
