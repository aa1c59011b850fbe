/*
 * Checks the financial helpers against fixed expectations: the 30/360 day count with and without
 * the end-of-month flag, compounding an amount by exact dates or by whole years, the reverse
 * growth-rate calculation, lookups in the master tables of a freshly built persons database, and
 * the code-list helpers on Variant arrays. Each data-driven slot has a _data table, and the test
 * function fetches one row of it at a time. Growth results are rounded through RoundToMoney and
 * compared as strings, so the expected values carry no trailing zeros. Only lookups builds a
 * database, one per database kind, and cleanup drops it after every row.
 */
#include "PersonsTestDatabase.h"
#include "persons/VxFinancial.h"

#include <QTest>

#include <cmath>

// Day counts, growth and growth rates, the master-table lookups and the code-list helpers.
class TestVxFinancial : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row, so each database kind in lookups starts from its own fresh
    // database.
    void cleanup() { m_db.reset(); }

    void days30360_data();
    void days30360();
    void days30360ComparesTimes();
    void growth_data();
    void growth();
    void growthRates_data();
    void growthRates();
    // Supplies the dbKind column that lookups fetches.
    void lookups_data() { VxTestDatabases::addRows(); }
    void lookups();
    void codeLists_data();
    void codeLists();

private:
    std::unique_ptr<PersonsTestDatabase> m_db;
};

void TestVxFinancial::days30360_data()
{
    QTest::addColumn<bool>("endOfMonth");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    // Both ends count: 0 years * 360 + 11 months * 30 + (30 - 1) days + 1 = 360.
    QTest::newRow("whole year") << false << QDate(2008, 1, 1) << QDate(2008, 12, 31) << 360;
    // Counting includes both ends, so a single day is 1.
    QTest::newRow("same day") << false << QDate(2024, 5, 5) << QDate(2024, 5, 5) << 1;
    // An end before the start yields 0, never a negative count.
    QTest::newRow("end a day before start") << false << QDate(2024, 5, 5) << QDate(2024, 5, 4) << 0;
    QTest::newRow("end years before start") << true << QDate(2024, 5, 5) << QDate(2020, 6, 6) << 0;
    // 31 Jan is taken as day 30: (2 - 1) * 30 + (1 - 30) + 1 = 2.
    QTest::newRow("31st counts as 30th") << false << QDate(2024, 1, 31) << QDate(2024, 2, 1) << 2;
    // Both 31st days become 30: 2 * 30 + 0 + 1 = 61.
    QTest::newRow("month end to month end")
        << false << QDate(2024, 1, 31) << QDate(2024, 3, 31) << 61;
    // With the flag, the last day of February counts as day 30: 30 + (1 - 30) + 1 = 2.
    QTest::newRow("28 Feb with flag") << true << QDate(2007, 2, 28) << QDate(2007, 3, 1) << 2;
    // Without the flag, 28 stays 28: 30 + (1 - 28) + 1 = 4.
    QTest::newRow("28 Feb without flag") << false << QDate(2007, 2, 28) << QDate(2007, 3, 1) << 4;
    // In 2008 February has 29 days, so the 28th keeps its value even with the flag: 4.
    QTest::newRow("28 Feb of a leap year is no month end")
        << true << QDate(2008, 2, 28) << QDate(2008, 3, 1) << 4;
    // 29 Feb 2008 is the month end, so with the flag it becomes 30: 2. Without the flag: 30 + (1 -
    // 29) + 1 = 3.
    QTest::newRow("29 Feb with flag") << true << QDate(2008, 2, 29) << QDate(2008, 3, 1) << 2;
    QTest::newRow("29 Feb without flag") << false << QDate(2008, 2, 29) << QDate(2008, 3, 1) << 3;
    // The flag also lifts an end date on the last day of February to 30: (30 - 1) + 1 = 30.
    // Without it, (29 - 1) + 1 = 29.
    QTest::newRow("to 29 Feb with flag") << true << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 30;
    QTest::newRow("to 29 Feb without flag")
        << false << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 29;
}

void TestVxFinancial::days30360()
{
    QFETCH(bool, endOfMonth);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    QCOMPARE(Days30360(endOfMonth, start, end), days);
}

void TestVxFinancial::days30360ComparesTimes()
{
    const QDate day(2024, 3, 1);
    // Times are compared too: 15:00 to 09:00 on the same day is an end before the start and gives
    // 0. The reverse order gives 1.
    QCOMPARE(Days30360(false, QDateTime(day, QTime(15, 0)), QDateTime(day, QTime(9, 0))), 0);
    QCOMPARE(Days30360(false, QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(15, 0))), 1);
}

void TestVxFinancial::growth_data()
{
    QTest::addColumn<int>("kind"); // 0 by dates, 1 by whole years
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("expected"); // rounded to cents
    const QDate start(2010, 1, 1);
    // 1461 days after 1 Jan 2010 is 1 Jan 2014, four years on: 100 * 1.1^4 = 146.41.
    QTest::newRow("four years of 1461 days")
        << 0 << start << start.addDays(1461) << 100.0 << 10.0 << "146.41";
    // Swapped dates give the same growth, so GrowValue does not depend on the order of its dates.
    QTest::newRow("dates swapped")
        << 0 << start.addDays(1461) << start << 100.0 << 10.0 << "146.41";
    // Zero days leave the amount unchanged. RoundToMoney prints "100", not "100.00".
    QTest::newRow("same day") << 0 << start << start << 100.0 << 10.0 << "100";
    QTest::newRow("rate 0") << 0 << start << start.addDays(400) << 100.0 << 0.0 << "100";
    // A factor of 1 - 1 = 0 leaves nothing after any positive span.
    QTest::newRow("rate of -100 % leaves nothing")
        << 0 << start << start.addDays(400) << 100.0 << -100.0 << "0";
    // (1 - 1.5) ^ 1.095... is no number: the amount stays.
    QTest::newRow("rate below -100 %")
        << 0 << start << start.addDays(400) << 100.0 << -150.0 << "100";
    // Only the years count, 2012 - 2010 = 2: 100 * 1.1^2 = 121.
    QTest::newRow("whole years") << 1 << QDate(2010, 1, 1) << QDate(2012, 1, 1) << 100.0 << 10.0
                                 << "121";
    // Unlike GrowValue, GrowValueByYears does not swap its arguments: a to-year before the
    // from-year leaves the amount unchanged.
    QTest::newRow("to year before from year")
        << 1 << QDate(2012, 1, 1) << QDate(2010, 1, 1) << 100.0 << 10.0 << "100";
    // Months are ignored, so the same year means zero years and the amount stays.
    QTest::newRow("same year") << 1 << QDate(2012, 1, 1) << QDate(2012, 6, 1) << 100.0 << 10.0
                               << "100";
    // 0^3 = 0.
    QTest::newRow("whole years at -100 %")
        << 1 << QDate(2010, 1, 1) << QDate(2013, 1, 1) << 100.0 << -100.0 << "0";
    // (-0.5) ^ 3 would turn the amount negative, ^ 4 positive again.
    QTest::newRow("whole years below -100 %")
        << 1 << QDate(2010, 1, 1) << QDate(2013, 1, 1) << 100.0 << -150.0 << "100";
    // 100 * 0.9^2 = 81.
    QTest::newRow("shrinking") << 1 << QDate(2010, 1, 1) << QDate(2012, 1, 1) << 100.0 << -10.0
                               << "81";
}

void TestVxFinancial::growth()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(double, amount);
    QFETCH(double, rate);
    QFETCH(QString, expected);
    // GrowValueByYears receives only the two years, not the dates.
    const double result = kind == 0 ? GrowValue(from, to, amount, rate)
                                    : GrowValueByYears(from.year(), to.year(), amount, rate);
    // Cases whose power is no number must still come back as a finite value, here the original
    // amount.
    QVERIFY(std::isfinite(result));
    QCOMPARE(RoundToMoney(result, 2).toString(), expected);
}

void TestVxFinancial::growthRates_data()
{
    // In kind 0 the years become an end year after 2010. Kind 2 ignores the years column and
    // always uses dates 1461 days apart.
    QTest::addColumn<int>("kind"); // 0 by years, 1 for a number of years, 2 between dates
    QTest::addColumn<double>("years");
    QTest::addColumn<double>("startValue");
    QTest::addColumn<double>("endValue");
    QTest::addColumn<QString>("expected"); // rounded to four places
    // (121 / 100)^(1 / 2) - 1 = 0.1, which reads as 10 percent.
    QTest::newRow("two years") << 0 << 2.0 << 100.0 << 121.0 << "10";
    // A start of 0 gives 0 instead of dividing by zero.
    QTest::newRow("start 0") << 0 << 2.0 << 0.0 << 121.0 << "0";
    QTest::newRow("unchanged") << 0 << 2.0 << 121.0 << 121.0 << "0";
    // Zero years gives 0 instead of raising to 1 / 0.
    QTest::newRow("no years") << 0 << 0.0 << 100.0 << 121.0 << "0";
    // (0 / 100)^(1 / 2) - 1 = -1, which is -100 percent.
    QTest::newRow("end 0 is -100 %") << 0 << 2.0 << 100.0 << 0.0 << "-100";
    // (-1.21) ^ (1 / 2) is no number: no rate leads from one sign to the other.
    QTest::newRow("opposite signs") << 0 << 2.0 << 100.0 << -121.0 << "0";
    QTest::newRow("opposite signs, fractional years") << 1 << 1.5 << -100.0 << 50.0 << "0";
    // The ratio -121 / -100 = 1.21 is positive, so the rate is 10 as in the first row.
    QTest::newRow("both negative") << 0 << 2.0 << -100.0 << -121.0 << "10";
    // 1.21^(1 / 0.5) = 1.4641, which is a rate of 46.41.
    QTest::newRow("half a year") << 1 << 0.5 << 100.0 << 121.0 << "46.41";
    QTest::newRow("negative years") << 1 << -2.0 << 100.0 << 121.0 << "0";
    // 146.41 / 100 = 1.4641 over the four years from 2010 to 2014, whose fourth root is 1.1,
    // giving 10.
    QTest::newRow("between dates 1461 days apart") << 2 << 4.0 << 100.0 << 146.41 << "10";
}

void TestVxFinancial::growthRates()
{
    QFETCH(int, kind);
    QFETCH(double, years);
    QFETCH(double, startValue);
    QFETCH(double, endValue);
    QFETCH(QString, expected);
    double result = 0;
    // int(years) truncates, so 2.0 gives the years 2010 to 2012.
    if (kind == 0)
        result = GrowthRateByYears(2010, 2010 + int(years), startValue, endValue);
    else if (kind == 1)
        result = GrowthRateForYears(years, startValue, endValue);
    else
        result = GrowthRateBetween(QDate(2010, 1, 1), QDate(2010, 1, 1).addDays(1461), startValue,
                                   endValue);
    QVERIFY(std::isfinite(result));
    // Rates are rounded to four places and compared without trailing zeros.
    QCOMPARE(RoundToMoney(result, 4).toString(), expected);
}

void TestVxFinancial::lookups()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    // Unknown ids come back as an empty string or 0, not as an error.
    QCOMPARE(GetIntervalName(5), QStringLiteral("jährlich"));
    QCOMPARE(GetIntervalName(99), QString());
    QCOMPARE(GetIntervalMonths(3), 3);
    QCOMPARE(GetIntervalMonths(99), 0);
    QCOMPARE(GetIntervalsPerYear(2), 12);
    // Interval 1 gives 0 intervals per year, just like an unknown id.
    QCOMPARE(GetIntervalsPerYear(1), 0);
    QCOMPARE(GetIntervalsPerYear(99), 0);
    // The third column holds the months. A 5-month interval yields 2 per year (12 / 5), and NULL
    // months yield 0.
    QVERIFY(m_db->exec({"INSERT INTO VxIntervall VALUES (6, 'alle 5 Monate', 5)",
                        "INSERT INTO VxIntervall VALUES (7, 'ohne Angabe', NULL)"}));
    QCOMPARE(GetIntervalsPerYear(6), 2);
    QCOMPARE(GetIntervalsPerYear(7), 0);
    // A row with NULL months still supplies its name.
    QCOMPARE(GetIntervalName(7), QStringLiteral("ohne Angabe"));

    QCOMPARE(GetContractKindName(4), QStringLiteral("Bankanlage"));
    QCOMPARE(GetContractKindName(0), QString());
    QCOMPARE(GetRiskClassName(3), QStringLiteral("Mittleres Risiko"));
    QCOMPARE(GetRiskClassName(6), QString());

    QVariantList groups;
    for (int id = 1; id <= 14; ++id)
        groups << id;
    // Compared as a list, so the ids must also come back in ascending order.
    QCOMPARE(GetIncomeExpenseGroupIds().toList(), groups);

    // Abbreviations are found regardless of case: "whrg" finds id 3, whose name is "WHRG".
    QCOMPARE(FindPriceUpdateValueId("RP"), 2);
    QCOMPARE(FindPriceUpdateValueId("whrg"), 3);
    QCOMPARE(FindPriceUpdateValueId("XX"), 0);
    // The id comes as text. Surrounding blanks are tolerated, but trailing letters, empty text and
    // id 4 all yield an empty string.
    QCOMPARE(GetPriceUpdateValueName("1"), QStringLiteral("AP"));
    QCOMPARE(GetPriceUpdateValueName(" 3 "), QStringLiteral("WHRG"));
    QCOMPARE(GetPriceUpdateValueName("1abc"), QString());
    QCOMPARE(GetPriceUpdateValueName(""), QString());
    QCOMPARE(GetPriceUpdateValueName("4"), QString());

    // With every group deleted, the result is still an array, only an empty one, not null.
    QVERIFY(m_db->exec({"DELETE FROM VxEASonstGruppe"}));
    const Variant none = GetIncomeExpenseGroupIds();
    QVERIFY(Var::isArray(none));
    QVERIFY(none.toList().isEmpty());
}

void TestVxFinancial::codeLists_data()
{
    QTest::addColumn<Variant>("excluded");
    QTest::addColumn<Variant>("source");
    QTest::addColumn<Variant>("result");
    // 3 appears twice, so the rows below show that an exclusion removes every copy.
    const QVariantList source{1, 2, 3, 3, 4};
    QTest::newRow("one value") << Variant(3) << Variant(source) << Variant(QVariantList{1, 2, 4});
    // Each member of an excluded list is removed, and duplicates of values that are kept stay
    // duplicated.
    QTest::newRow("a list") << Variant(QVariantList{2, 4}) << Variant(source)
                            << Variant(QVariantList{1, 3, 3});
    // 3.0 excludes the integer 3, so values are compared as numbers and not by type.
    QTest::newRow("numbers of other types")
        << Variant(3.0) << Variant(source) << Variant(QVariantList{1, 2, 4});
    QTest::newRow("nothing excluded") << Variant(9) << Variant(source) << Variant(source);
    // A source that is not an array comes back as it is, even when it equals the excluded value.
    QTest::newRow("source no array") << Variant(3) << Variant(3) << Variant(3);
    // GetAllTransactionKindIds must therefore return the ids 1 to 8 in order.
    QTest::newRow("transaction kinds without 4 and 7")
        << Variant(QVariantList{4, 7}) << GetAllTransactionKindIds()
        << Variant(QVariantList{1, 2, 3, 5, 6, 8});
}

void TestVxFinancial::codeLists()
{
    QFETCH(Variant, excluded);
    QFETCH(Variant, source);
    QFETCH(Variant, result);
    QVERIFY(Var::equals(VarArrayExclude(excluded, source), result));
    // VarInList takes a list or a single value. The string "3" does not match the number 3 here,
    // unlike the numeric exclusion above.
    QVERIFY(VarInList(3, QVariantList{1, 3}));
    QVERIFY(VarInList(3, 3));
    QVERIFY(!VarInList(3, QVariantList{}));
    QVERIFY(!VarInList(3, 4));
    QVERIFY(!VarInList(3, QStringLiteral("3")));
}

QTEST_GUILESS_MAIN(TestVxFinancial)

#include "tst_vxfinancial.moc"
