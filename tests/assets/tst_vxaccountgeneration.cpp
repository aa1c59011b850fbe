#include "assets/VxAccountGeneration.h"

#include <QTest>

using namespace VxAccountGeneration;

Q_DECLARE_METATYPE(QList<VxAccountGeneration::Txn>)
Q_DECLARE_METATYPE(QList<VxAccountGeneration::RatePeriod>)

namespace {

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A row the user entered: its balance as the table would have computed it.
Txn userRow(int id, const char *date, const char *amount, const char *balance, int kind = 2)
{
    Txn t;
    t.id = id;
    t.date = d(date);
    t.kind = kind;
    t.amount = m(amount);
    t.balance = m(balance);
    t.user = true;
    return t;
}

// "date kind amount balance" and S (savings), Z (interest), U (user) per row.
QStringList texts(const std::vector<Txn> &rows)
{
    QStringList out;
    for (const Txn &t : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5%6%7")
                   .arg(t.date.toString(Qt::ISODate))
                   .arg(t.kind)
                   .arg(t.amount.toString(2), t.balance.toString(2),
                        t.savings ? QStringLiteral("S") : QString(),
                        t.interest ? QStringLiteral("Z") : QString(),
                        t.user ? QStringLiteral("U") : QString());
    return out;
}

Plan yearlyInterest(const char *next)
{
    Plan p;
    p.nextInterest = d(next);
    p.interestMonths = 12;
    p.interestDay = d(next).day();
    return p;
}

RunInput input(std::vector<Txn> rows, Plan plan, const char *today,
               QList<RatePeriod> rates = {{d("2022-12-31"), {}, m("3")}})
{
    RunInput in;
    in.rows = std::move(rows);
    in.plan = plan;
    in.rates = rates;
    in.today = d(today);
    return in;
}

// The stored state after a run, as the next run reads it.
RunInput after(const RunResult &r, const RunInput &before, const char *today = nullptr)
{
    RunInput in = before;
    in.rows = r.rows;
    in.plan = r.plan;
    in.regenerateFrom = QDate();
    in.oldMaturity = QDate();
    if (today)
        in.today = d(today);
    return in;
}

void verifyRerunChangesNothing(const RunResult &r, const RunInput &before)
{
    const RunResult again = Run(after(r, before));
    QVERIFY(again.deleted.isEmpty());
    QVERIFY(again.added.isEmpty());
    QVERIFY(again.changed.isEmpty());
    QVERIFY(!again.nextSavingsChanged && !again.nextInterestChanged);
    QVERIFY(again.taxYears.isEmpty());
}

} // namespace

// The generation as a calculation: the interest of a span by 30/360 and the runs of the
// examples (savings, interest, maturity moves, user rows), each run again without change.
class TestVxAccountGeneration : public QObject
{
    Q_OBJECT

private slots:
    void interestForPeriod_data();
    void interestForPeriod();
    void interestRoundsOnceHalfToEven();
    void isInterestDate();
    void yearlyInterestOf300();
    void firstPeriodFromTheDayAfterTheFirstRow();
    void monthlySavingsAndInterest();
    void savingsFromThe31st();
    void targetSumStopsSavings();
    void onceBooksOneInstalment();
    void maturityMoves();
    void userInterestRowStays();
    void interestOfZeroWritesNoRow();
    void quarterlyWithUserAmountBetween_data();
    void quarterlyWithUserAmountBetween();
    void earlyAmountEdited();

    // The building-society contract's rules on the same run.
    void buildingSocietyInterestDays_data();
    void buildingSocietyInterestDays();
    void buildingSocietyInterestDate();
    void buildingSocietyOpeningAndInterestOff();
    void buildingSocietySavingsStops();
    void buildingSocietyUserAndNegativeInterest();
    void buildingSocietyAllocationMoves();
};

void TestVxAccountGeneration::interestForPeriod_data()
{
    QTest::addColumn<QList<Txn>>("rows");
    QTest::addColumn<QList<RatePeriod>>("rates");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("interest");

    const QList<RatePeriod> open3{{d("2023-01-01"), {}, m("3.6")}};
    const QList<Txn> one{userRow(1, "2023-01-31", "1000", "1000")};
    // 3.6 % of 1,000.00 is 0.10 a day.
    QTest::newRow("days before the first row carry nothing")
        << one << open3 << d("2023-01-01") << d("2023-02-10") << "1.0000";
    QTest::newRow("the latest row runs to today")
        << one << open3 << d("2023-02-01") << d("2023-12-31") << "33.0000";
    // Two rows on one date: the one with the higher key gives the balance.
    QTest::newRow("two rows on one date")
        << QList<Txn>{userRow(5, "2023-01-31", "500", "1500"),
                      userRow(2, "2023-01-31", "1000", "1000")}
        << open3 << d("2023-02-01") << d("2023-02-10") << "1.5000";
    // The segment ending 28 February counts that day as day 28 (no month-end rule): 2 days.
    QTest::newRow("segment ending 28 February")
        << QList<Txn>{userRow(1, "2023-02-26", "1000", "1000"),
                      userRow(2, "2023-02-28", "1000", "2000")}
        << open3 << d("2023-02-27") << d("2023-02-28") << "0.2000";
    // A rate from the middle of a segment, open-ended, beside one that ended before it.
    QTest::newRow("rate periods starting mid-segment and open")
        << one
        << QList<RatePeriod>{{d("2023-01-01"), d("2023-02-05"), m("3.6")},
                             {d("2023-02-06"), {}, m("7.2")}}
        << d("2023-02-01") << d("2023-02-10") << "1.5000";
    QTest::newRow("no rates") << one << QList<RatePeriod>{} << d("2023-02-01") << d("2023-02-10")
                              << "0.0000";
    QTest::newRow("no rows") << QList<Txn>{} << open3 << d("2023-02-01") << d("2023-02-10")
                             << "0.0000";
}

void TestVxAccountGeneration::interestForPeriod()
{
    QFETCH(QList<Txn>, rows);
    QFETCH(QList<RatePeriod>, rates);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, interest);
    std::vector<Txn> sorted(rows.cbegin(), rows.cend());
    SortRows(sorted);
    const InterestSum sum = InterestForPeriod(sorted, rates, first, last, d("2024-01-10"));
    QCOMPARE(Money::fromDouble(sum.value()).rounded(4).toString(4), interest);
}

void TestVxAccountGeneration::interestRoundsOnceHalfToEven()
{
    // 1 % of 4.50 for 360 days is 0.045: half to even gives 0.04, 0.055 gives 0.06.
    std::vector<Txn> rows{userRow(1, "2022-12-31", "4.50", "4.50")};
    const QList<RatePeriod> rate{{{}, {}, m("1")}};
    QCOMPARE(
        InterestForPeriod(rows, rate, d("2023-01-01"), d("2023-12-31"), d("2024-01-01")).rounded(),
        m("0.04"));
    rows[0].balance = m("5.50");
    QCOMPARE(
        InterestForPeriod(rows, rate, d("2023-01-01"), d("2023-12-31"), d("2024-01-01")).rounded(),
        m("0.06"));
}

void TestVxAccountGeneration::isInterestDate()
{
    Plan p;
    p.nextInterest = d("2024-03-31");
    p.interestMonths = 3;
    p.interestDay = 31;
    const Rules rules;
    QVERIFY(rules.IsInterestDate(p, d("2024-03-31")));
    QVERIFY(rules.IsInterestDate(p, d("2024-06-30")));
    QVERIFY(rules.IsInterestDate(p, d("2023-12-31")));
    QVERIFY(rules.IsInterestDate(p, d("2023-09-30")));
    QVERIFY(!rules.IsInterestDate(p, d("2024-05-31")));
    p.interestMonths = 0;
    QVERIFY(!rules.IsInterestDate(p, d("2024-06-30")));
    QVERIFY(rules.IsInterestDate(p, d("2024-03-31")));

    // The plan's interest date on or after a date, also decades on: each step keeps the day,
    // or the month's last day (30 June, 29 February), as stepping from the plan's date does.
    p.interestMonths = 3;
    const struct
    {
        const char *date, *expected;
    } from[] = {{"2024-01-01", "2024-03-31"}, {"2024-04-01", "2024-06-30"},
                {"2024-06-30", "2024-06-30"}, {"2024-07-01", "2024-09-30"},
                {"2054-05-15", "2054-06-30"}, {"2054-07-01", "2054-09-30"},
                {"2054-12-31", "2054-12-31"}};
    for (const auto &f : from)
        QCOMPARE(PlanInterestDateFrom(p, d(f.date)), d(f.expected));
    p.nextInterest = d("2024-01-31");
    p.interestMonths = 1;
    QCOMPARE(PlanInterestDateFrom(p, d("2064-02-02")), d("2064-02-29"));
    QCOMPARE(PlanInterestDateFrom(p, d("2064-03-01")), d("2064-03-31"));
    // Without a day of its own a step keeps the day the step before reached.
    p.interestDay = 0;
    QCOMPARE(PlanInterestDateFrom(p, d("2024-03-01")), d("2024-03-29"));
}

// 10,000.00 booked on 31 December at 3 % and a yearly interest date of 31 December: 300.00
// on the next 31 December (360 days).
void TestVxAccountGeneration::yearlyInterestOf300()
{
    const RunInput in = input({userRow(1, "2022-12-31", "10000", "10000")},
                              yearlyInterest("2023-12-31"), "2024-01-10");
    const RunResult r = Run(in);
    QCOMPARE(texts(r.rows),
             (QStringList{"2022-12-31 2 10000.00 10000.00 U", "2023-12-31 4 300.00 10300.00 Z"}));
    QCOMPARE(r.plan.nextInterest, d("2024-12-31"));
    QCOMPARE(r.taxYears, (QList<YearSpan>{{2023, 2023}}));
    QCOMPARE(r.added.size(), 1);
    verifyRerunChangesNothing(r, in);
}

// Opened on 15 January: the first period runs from 16 January, 345 days.
void TestVxAccountGeneration::firstPeriodFromTheDayAfterTheFirstRow()
{
    const RunInput in =
        input({userRow(1, "2023-01-15", "3600", "3600")}, yearlyInterest("2023-12-31"),
              "2024-01-10", {{d("2023-01-01"), {}, m("10")}});
    const RunResult r = Run(in);
    // 3,600.00 x 10 % x 345 / 360 = 345.00.
    QCOMPARE(texts(r.rows).last(), "2023-12-31 4 345.00 3945.00 Z");
}

// Monthly savings on the 1st, monthly interest at month end at 12 %: the interest rows go
// between the instalments, and the instalments after them take the interest into their balance.
void TestVxAccountGeneration::monthlySavingsAndInterest()
{
    Plan p;
    p.generateSavings = true;
    p.savingsAmount = m("100");
    p.savingsMonths = 1;
    p.nextSavings = d("2024-01-01");
    p.savingsDay = 1;
    p.nextInterest = d("2024-01-31");
    p.interestMonths = 1;
    p.interestDay = 31;
    const RunInput in = input({}, p, "2024-03-15", {{d("2024-01-01"), {}, m("12")}});
    const RunResult r = Run(in);
    QCOMPARE(texts(r.rows), (QStringList{
                                "2024-01-01 1 100.00 100.00 S",
                                "2024-01-31 4 0.97 100.97 Z", // 29 days of 100.00
                                "2024-02-01 1 100.00 200.97 S",
                                "2024-02-29 4 1.91 202.88 Z", // 1 day 100.97, 28 days 200.97
                                "2024-03-01 1 100.00 302.88 S",
                            }));
    // New rows keep the booking order in their keys: the savings rows first.
    QCOMPARE(r.added.size(), 5);
    QCOMPARE(r.added.at(0).date, d("2024-01-01"));
    QCOMPARE(r.added.at(3).date, d("2024-01-31"));
    QVERIFY(r.added.at(3).id > r.added.at(2).id);
    QCOMPARE(r.plan.nextSavings, d("2024-04-01"));
    QCOMPARE(r.plan.nextInterest, d("2024-03-31"));
    QCOMPARE(r.savingsFrom, d("2024-01-01"));
    QCOMPARE(r.taxYears, (QList<YearSpan>{{2024, 2024}, {2024, 2024}}));
    verifyRerunChangesNothing(r, in);

    // A month later: one more instalment and the interest of March, nothing before changes.
    const RunResult next = Run(after(r, in, "2024-04-15"));
    QVERIFY(next.deleted.isEmpty());
    QVERIFY(next.changed.isEmpty());
    // 1 day of 202.88, 29 days of 302.88.
    QCOMPARE(texts(next.rows).mid(5),
             (QStringList{"2024-03-31 4 3.00 305.88 Z", "2024-04-01 1 100.00 405.88 S"}));
}

void TestVxAccountGeneration::savingsFromThe31st()
{
    Plan p;
    p.generateSavings = true;
    p.savingsAmount = m("50");
    p.savingsMonths = 1;
    p.nextSavings = d("2024-01-31");
    p.savingsDay = 31;
    const RunResult r = Run(input({}, p, "2024-04-05", {}));
    QCOMPARE(texts(r.rows),
             (QStringList{"2024-01-31 1 50.00 50.00 S", "2024-02-29 1 50.00 100.00 S",
                          "2024-03-31 1 50.00 150.00 S"}));
    QCOMPARE(r.plan.nextSavings, d("2024-04-30"));
    QCOMPARE(r.plan.savingsDay, 31);
}

void TestVxAccountGeneration::targetSumStopsSavings()
{
    Plan p;
    p.generateSavings = true;
    p.savingsAmount = m("100");
    p.savingsMonths = 1;
    p.nextSavings = d("2024-01-15");
    p.savingsDay = 15;
    p.target = m("250");
    const RunInput in = input({}, p, "2024-06-30", {});
    const RunResult r = Run(in);
    QCOMPARE(r.rows.size(), size_t(2));
    // The next savings date stays on the instalment that would have passed the target.
    QCOMPARE(r.plan.nextSavings, d("2024-03-15"));
    // Each run books nothing more, but finds the same instalment due again.
    const RunResult again = Run(after(r, in));
    QVERIFY(again.added.isEmpty() && again.deleted.isEmpty() && again.changed.isEmpty());
}

// A one-time instalment is booked once; the next savings date is cleared, so the next day's
// run books nothing again.
void TestVxAccountGeneration::onceBooksOneInstalment()
{
    Plan p;
    p.generateSavings = true;
    p.savingsAmount = m("5000");
    p.savingsMonths = 0;
    p.nextSavings = d("2024-02-01");
    const RunInput in = input({}, p, "2024-06-30", {});
    const RunResult r = Run(in);
    QCOMPARE(texts(r.rows), QStringList{"2024-02-01 1 5000.00 5000.00 S"});
    QVERIFY(!r.plan.nextSavings.isValid());
    QVERIFY(r.nextSavingsChanged);
    const RunResult tomorrow = Run(after(r, in, "2024-07-01"));
    QVERIFY(tomorrow.added.isEmpty());
}

// Maturity before today, then moved later, cleared and moved earlier (each with the old
// maturity and the from date the deposit's maturity hook gives).
void TestVxAccountGeneration::maturityMoves()
{
    Plan p = yearlyInterest("2023-12-31");
    p.maturity = d("2023-06-15");
    p.generateSavings = true;
    p.savingsAmount = m("100");
    p.savingsMonths = 1;
    p.nextSavings = d("2023-05-31");
    p.savingsDay = 31;
    RunInput in = input({userRow(1, "2022-12-31", "10000", "10000")}, p, "2024-03-01");
    in.regenerateFrom = d("2023-06-15");
    RunResult r = Run(in);
    // Savings stop at the maturity; the last period ends on it: 150 days of 10,000.00 and 15
    // of 10,100.00 are 137.625, half to even 137.62.
    QCOMPARE(texts(r.rows),
             (QStringList{"2022-12-31 2 10000.00 10000.00 U", "2023-05-31 1 100.00 10100.00 S",
                          "2023-06-15 4 137.62 10237.62 Z"}));
    QCOMPARE(r.plan.nextInterest, d("2023-12-31"));
    QCOMPARE(r.plan.nextSavings, d("2023-06-30"));
    verifyRerunChangesNothing(r, in);

    // Later: the rows from the old maturity go, the period runs to the new one.
    in = after(r, in);
    in.plan.maturity = d("2023-09-30");
    in.oldMaturity = d("2023-06-15");
    in.regenerateFrom = d("2023-06-15");
    r = Run(in);
    // The instalments booked while the old interest row stood take their balances without it.
    QCOMPARE(texts(r.rows).mid(2),
             (QStringList{"2023-06-30 1 100.00 10200.00 S", "2023-07-31 1 100.00 10300.00 S",
                          "2023-08-31 1 100.00 10400.00 S", "2023-09-30 1 100.00 10500.00 S",
                          "2023-09-30 4 227.50 10727.50 Z"}));
    QCOMPARE(r.deleted.size(), 1);
    verifyRerunChangesNothing(r, in);

    // Cleared: interest up to the last period end before today.
    in = after(r, in);
    in.plan.maturity = QDate();
    in.oldMaturity = d("2023-09-30");
    in.regenerateFrom = d("2023-09-30");
    r = Run(in);
    QCOMPARE(texts(r.rows).at(6), "2023-10-31 1 100.00 10600.00 S");
    QCOMPARE(texts(r.rows).at(8), "2023-12-31 1 100.00 10800.00 S");
    QCOMPARE(texts(r.rows).at(9), "2023-12-31 4 307.00 11107.00 Z");
    QCOMPARE(texts(r.rows).at(11), "2024-02-29 1 100.00 11307.00 S");
    QCOMPARE(r.plan.nextInterest, d("2024-12-31"));

    // Earlier, before today: the later interest rows go, the last period ends on it.
    in = after(r, in);
    in.plan.maturity = d("2023-03-31");
    in.oldMaturity = QDate();
    in.regenerateFrom = d("2023-03-31");
    r = Run(in);
    QStringList interest;
    for (const QString &row : texts(r.rows))
        if (row.endsWith(u'Z'))
            interest << row;
    QCOMPARE(interest, QStringList{"2023-03-31 4 75.00 10075.00 Z"});
    QCOMPARE(r.plan.nextInterest, d("2023-12-31"));
}

void TestVxAccountGeneration::userInterestRowStays()
{
    Txn own = userRow(2, "2023-12-31", "280", "10280", 4);
    own.interest = true;
    const RunInput in = input({userRow(1, "2022-12-31", "10000", "10000"), own},
                              yearlyInterest("2023-12-31"), "2024-01-10");
    const RunResult r = Run(in);
    QVERIFY(r.added.isEmpty() && r.changed.isEmpty() && r.deleted.isEmpty());
    QCOMPARE(r.plan.nextInterest, d("2024-12-31"));
}

void TestVxAccountGeneration::interestOfZeroWritesNoRow()
{
    for (const char *rate : {"0", "-1"}) {
        const RunInput in =
            input({userRow(1, "2022-12-31", "10000", "10000")}, yearlyInterest("2023-12-31"),
                  "2024-01-10", {{d("2022-12-31"), {}, m(rate)}});
        const RunResult r = Run(in);
        QVERIFY(r.added.isEmpty());
        QCOMPARE(r.plan.nextInterest, d("2024-12-31"));
        QVERIFY(r.taxYears.isEmpty());
    }
}

void TestVxAccountGeneration::quarterlyWithUserAmountBetween_data()
{
    QTest::addColumn<QString>("balance"); // of the user's deposit of 15 May
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("worked out") << QStringLiteral("12000")
                                << QStringList{
                                       "2023-01-01 2 10000.00 10000.00 U",
                                       "2023-03-31 4 89.00 10089.00 Z", // 89 days
                                       "2023-05-15 2 2000.00 12089.00 U",
                                       "2023-06-30 4 99.80 12188.80 Z",  // 45 + 45 days
                                       "2023-09-30 4 109.70 12298.50 Z", // 90 days
                                   };
    QTest::newRow("typed") << QStringLiteral("12500")
                           << QStringList{
                                  "2023-01-01 2 10000.00 10000.00 U",
                                  "2023-03-31 4 89.00 10089.00 Z",
                                  "2023-05-15 2 2000.00 12500.00 U",
                                  "2023-06-30 4 101.65 12601.65 Z",
                                  "2023-09-30 4 113.41 12715.06 Z",
                              };
}

// A user's deposit between quarterly interest dates. Its balance worked out (the balance before
// plus its amount): the interest before it reaches that balance. Typed by the user (a bank
// statement's, not 10000 plus 2000): the balance stays as typed. The later interest counts from
// the balance.
void TestVxAccountGeneration::quarterlyWithUserAmountBetween()
{
    QFETCH(QString, balance);
    QFETCH(QStringList, rows);
    Plan p;
    p.nextInterest = d("2023-03-31");
    p.interestMonths = 3;
    p.interestDay = 31;
    const RunInput in = input({userRow(1, "2023-01-01", "10000", "10000"),
                               userRow(2, "2023-05-15", "2000", qPrintable(balance))},
                              p, "2023-10-10", {{d("2023-01-01"), {}, m("3.6")}});
    const RunResult r = Run(in);
    QCOMPARE(texts(r.rows), rows);
    QCOMPARE(r.plan.nextInterest, d("2023-12-31"));
    verifyRerunChangesNothing(r, in);
}

// An early amount changed by the user: the run from its date recomputes the interest in place
// (same keys) and carries the balances forward.
void TestVxAccountGeneration::earlyAmountEdited()
{
    const RunInput in = input({userRow(1, "2022-12-31", "10000", "10000")},
                              yearlyInterest("2022-12-31"), "2025-01-10");
    const RunResult r = Run(in);
    QCOMPARE(texts(r.rows).mid(1),
             (QStringList{"2023-12-31 4 300.00 10300.00 Z", "2024-12-31 4 309.00 10609.00 Z"}));
    RunInput edited = after(r, in);
    edited.rows[0].amount = m("20000");
    edited.rows[0].balance = m("20000");
    // What the row's propagation leaves: the rows after it carried forward.
    edited.rows[1].balance = m("20300");
    edited.rows[2].balance = m("20609");
    edited.regenerateFrom = d("2022-12-31");
    const RunResult again = Run(edited);
    QVERIFY(again.added.isEmpty() && again.deleted.isEmpty());
    QCOMPARE(texts(again.rows).mid(1),
             (QStringList{"2023-12-31 4 600.00 20600.00 Z", "2024-12-31 4 618.00 21218.00 Z"}));
    QCOMPARE(again.changed.size(), 2);
    QCOMPARE(again.changed.at(0).id, r.rows.at(1).id);
}

namespace {

// The plan of a contract: 100.00 monthly on the 15th from 15 January 2023, yearly interest.
Plan contractPlan(const char *allocation = nullptr)
{
    Plan p;
    p.generateSavings = true;
    p.savingsAmount = m("100");
    p.savingsMonths = 1;
    p.nextSavings = d("2023-01-15");
    p.savingsDay = 15;
    p.nextInterest = d("2023-12-31");
    p.interestMonths = BuildingSocietyRules::InterestMonths;
    p.interestDay = BuildingSocietyRules::InterestDay;
    if (allocation)
        p.maturity = d(allocation);
    return p;
}

const QList<RatePeriod> Credit24{{{}, {}, m("2.4")}};

} // namespace

// The earning span: days before the opening date and after the allocation date earn nothing; a
// full year counts 360 days, March 30.
void TestVxAccountGeneration::buildingSocietyInterestDays_data()
{
    QTest::addColumn<QDate>("opening");
    QTest::addColumn<QDate>("allocation");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("interest");
    // 10,000.00 from 31 December 2022 at 3.6 %: 1.00 a day.
    QTest::newRow("full year") << QDate() << QDate() << d("2023-01-01") << d("2023-12-31")
                               << "360.00";
    QTest::newRow("March") << QDate() << QDate() << d("2023-03-01") << d("2023-03-31") << "30.00";
    QTest::newRow("opened on 1 March")
        << d("2023-03-01") << QDate() << d("2023-01-01") << d("2023-12-31") << "300.00";
    QTest::newRow("allocated on 30 June")
        << QDate() << d("2023-06-30") << d("2023-01-01") << d("2023-12-31") << "180.00";
    QTest::newRow("period after the allocation")
        << QDate() << d("2023-06-30") << d("2023-07-01") << d("2023-12-31") << "0.00";
}

void TestVxAccountGeneration::buildingSocietyInterestDays()
{
    QFETCH(QDate, opening);
    QFETCH(QDate, allocation);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, interest);
    const std::vector<Txn> rows{userRow(1, "2022-12-31", "10000", "10000")};
    Plan p = contractPlan();
    p.maturity = allocation;
    const BuildingSocietyRules rules(opening, true);
    const InterestSum sum =
        InterestForPeriod(rows, {{{}, {}, m("3.6")}}, first, last, d("2024-06-01"),
                          rules.SegmentCuts(p), rules.EarningDays(p));
    QCOMPARE(sum.rounded().toString(2), interest);
}

// A regular interest date has the day and month of the next interest date, in any year.
void TestVxAccountGeneration::buildingSocietyInterestDate()
{
    Plan p = contractPlan();
    const BuildingSocietyRules rules({}, true);
    QVERIFY(rules.IsInterestDate(p, d("2023-12-31")));
    QVERIFY(rules.IsInterestDate(p, d("2019-12-31")));
    QVERIFY(!rules.IsInterestDate(p, d("2023-06-30")));
    p.nextInterest = d("2024-06-30");
    QVERIFY(rules.IsInterestDate(p, d("2030-06-30")));
    QCOMPARE(rules.FallbackPeriodEnd(p, d("2024-02-29"), d("2024-03-01")), d("2025-02-28"));
}

// No allocation: the plan booked up to today with the yearly interest; a first row before the
// account's opening earns only from the opening; without interest computing no interest row.
void TestVxAccountGeneration::buildingSocietyOpeningAndInterestOff()
{
    RunInput in = input({}, contractPlan(), "2024-03-20", Credit24);
    const BuildingSocietyRules rules(d("2023-01-01"), true);
    RunResult r = Run(in, rules);
    QCOMPARE(r.rows.size(), size_t(16));
    QCOMPARE(texts(r.rows).at(12), "2023-12-31 4 14.40 1214.40 Z");
    QCOMPARE(texts(r.rows).at(15), "2024-03-15 1 100.00 1514.40 S");
    QCOMPARE(r.plan.nextSavings, d("2024-04-15"));
    QCOMPARE(r.plan.nextInterest, d("2024-12-31"));
    QCOMPARE(r.taxYears, (QList<YearSpan>{{2023, 2024}, {2023, 2023}}));
    QVERIFY(Run(after(r, in), rules).added.isEmpty());

    // 1,000.00 from 10 January, the account opened on 1 March: 300 days at 3 %.
    Plan plain = contractPlan();
    plain.generateSavings = false;
    in = input({userRow(1, "2023-01-10", "1000", "1000")}, plain, "2024-01-10");
    r = Run(in, BuildingSocietyRules(d("2023-03-01"), true));
    QCOMPARE(texts(r.rows).at(1), "2023-12-31 4 25.00 1025.00 Z");
    r = Run(in, BuildingSocietyRules(d("2023-03-01"), false));
    QCOMPARE(r.rows.size(), size_t(1));
    QVERIFY(!r.nextInterestChanged);
}

// A single payment is booked once; the instalment that would lift the balance above the target
// is not booked and the next savings date stays on it.
void TestVxAccountGeneration::buildingSocietySavingsStops()
{
    const BuildingSocietyRules rules(d("2023-01-01"), false);
    Plan once = contractPlan();
    once.savingsMonths = 0;
    once.savingsAmount = m("5000");
    RunInput in = input({}, once, "2023-06-30", Credit24);
    RunResult r = Run(in, rules);
    QCOMPARE(texts(r.rows), QStringList{"2023-01-15 1 5000.00 5000.00 S"});
    QVERIFY(!r.plan.nextSavings.isValid());
    QVERIFY(Run(after(r, in, "2023-07-01"), rules).added.isEmpty());

    Plan target = contractPlan();
    target.target = m("250");
    in = input({}, target, "2023-06-30", Credit24);
    r = Run(in, rules);
    QCOMPARE(texts(r.rows),
             (QStringList{"2023-01-15 1 100.00 100.00 S", "2023-02-15 1 100.00 200.00 S"}));
    QCOMPARE(r.plan.nextSavings, d("2023-03-15"));
    verifyRerunChangesNothing(r, in);
}

// An interest row of the user is neither changed nor booked a second time; a period whose
// interest is 0 or less leaves the generated row of its date as it is; of two rows on one day
// the later key gives the balance after it.
void TestVxAccountGeneration::buildingSocietyUserAndNegativeInterest()
{
    const BuildingSocietyRules rules(d("2022-01-01"), true);
    Plan p = contractPlan();
    p.generateSavings = false;
    Txn userInterest = userRow(2, "2023-12-31", "250", "10250", 4);
    userInterest.interest = true;
    RunInput in = input({userRow(1, "2022-12-31", "10000", "10000"), userInterest}, p, "2024-03-01",
                        Credit24);
    in.regenerateFrom = d("2023-01-01");
    RunResult r = Run(in, rules);
    QVERIFY(r.added.isEmpty() && r.changed.isEmpty() && r.deleted.isEmpty());
    QCOMPARE(r.plan.nextInterest, d("2024-12-31"));

    Txn generated{.id = 2,
                  .date = d("2023-12-31"),
                  .kind = 4,
                  .amount = m("5"),
                  .balance = m("-95"),
                  .interest = true};
    p.nextInterest = d("2024-12-31");
    in = input({userRow(1, "2022-12-31", "-100", "-100"), generated}, p, "2024-03-01", Credit24);
    in.regenerateFrom = d("2023-01-01");
    r = Run(in, rules);
    QVERIFY(r.added.isEmpty() && r.changed.isEmpty() && r.deleted.isEmpty());

    // 1,000.00 for 179 days, then 1,250.00 (the later key, not 1,500.00) for 180 days at 2.4 %.
    p.nextInterest = d("2023-12-31");
    in = input({userRow(1, "2023-01-01", "1000", "1000"), userRow(2, "2023-06-30", "500", "1500"),
                userRow(3, "2023-06-30", "-250", "1250")},
               p, "2024-01-05", Credit24);
    r = Run(in, rules);
    QCOMPARE(texts(r.rows).at(3), "2023-12-31 4 26.93 1276.93 Z");
}

// The allocation in the past ends savings and interest, the last period on it; moved later,
// removed and moved earlier (with the old date and the from date the contract's hook gives) the
// generated interest from the old date on is recomputed up to the new end.
void TestVxAccountGeneration::buildingSocietyAllocationMoves()
{
    const BuildingSocietyRules rules(d("2023-01-01"), true);
    RunInput in = input({}, contractPlan("2023-06-30"), "2024-03-20", Credit24);
    RunResult r = Run(in, rules);
    QCOMPARE(texts(r.rows).mid(5),
             (QStringList{"2023-06-15 1 100.00 600.00 S", "2023-06-30 4 3.60 603.60 Z"}));
    QCOMPARE(r.plan.nextSavings, d("2023-07-15"));
    QCOMPARE(r.plan.nextInterest, d("2023-12-31"));
    QVERIFY(Run(after(r, in, "2025-01-10"), rules).added.isEmpty());

    const auto move = [&](const char *to, const char *old, const char *from) {
        RunInput next = after(r, in);
        next.plan.maturity = to ? d(to) : QDate();
        next.oldMaturity = old ? d(old) : QDate();
        next.regenerateFrom = d(from);
        in = next;
        r = Run(in, rules);
    };
    move("2023-09-30", "2023-06-30", "2023-06-30");
    QCOMPARE(r.rows.size(), size_t(10));
    QCOMPARE(texts(r.rows).mid(8),
             (QStringList{"2023-09-15 1 100.00 900.00 S", "2023-09-30 4 8.10 908.10 Z"}));
    QCOMPARE(r.plan.nextSavings, d("2023-10-15"));
    QCOMPARE(r.plan.nextInterest, d("2023-12-31"));

    move(nullptr, "2023-09-30", "2023-09-30");
    QCOMPARE(texts(r.rows).at(12), "2023-12-31 4 14.40 1214.40 Z");
    QCOMPARE(texts(r.rows).last(), "2024-03-15 1 100.00 1514.40 S");
    QCOMPARE(r.plan.nextInterest, d("2024-12-31"));

    // Moved earlier: the instalments after it are taken back, the next savings date with them.
    move("2023-03-31", nullptr, "2023-03-31");
    QCOMPARE(texts(r.rows).mid(2),
             (QStringList{"2023-03-15 1 100.00 300.00 S", "2023-03-31 4 0.90 300.90 Z"}));
    QCOMPARE(r.plan.nextSavings, d("2023-04-15"));
    QCOMPARE(r.plan.nextInterest, d("2023-12-31"));
    QCOMPARE(r.taxYears.first(), (YearSpan{2023, 2024}));
    verifyRerunChangesNothing(r, in);
    move("2023-05-31", "2023-03-31", "2023-03-31");
    QCOMPARE(texts(r.rows).mid(3),
             (QStringList{"2023-04-15 1 100.00 400.00 S", "2023-05-15 1 100.00 500.00 S",
                          "2023-05-31 4 2.50 502.50 Z"}));
}

QTEST_APPLESS_MAIN(TestVxAccountGeneration)
#include "tst_vxaccountgeneration.moc"
