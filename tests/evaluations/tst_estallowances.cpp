/*
 * Checks the allowance and deduction rules of the income-tax assessment against fixed expected
 * amounts, one data-driven pair of slots per rule. Each `_data` slot builds rows of inputs and
 * expected results, and its partner fetches the row and compares a single free function of
 * `EStAllowances`. The provision rows describe whole households through `ProvisionHousehold`,
 * built by small helpers. Three layers are tested in turn: the single caps or lump sums, the
 * year-dependent best of them, and the final deduction. The worked numbers in the data comments
 * show how each expected amount comes about.
 */
#include "evaluations/EStAllowances.h"

#include <QTest>

using namespace EStAllowances;

// Registering the struct as a metatype is what lets `QTest::addColumn<ProvisionHousehold>` and
// `QFETCH` carry whole households as row values.
Q_DECLARE_METATYPE(EStAllowances::ProvisionHousehold)

class TestEStAllowances : public QObject
{
    Q_OBJECT

private slots:
    void childAllowance_data();
    void childAllowance();
    void childAllowanceCountsChildren();
    void saversAllowance_data();
    void saversAllowance();
    void flatRateCapitalIncome_data();
    void flatRateCapitalIncome();
    void wageExpenses_data();
    void wageExpenses();
    void otherIncomeExpenses_data();
    void otherIncomeExpenses();
    void minimumSpecialExpenses();
    void reasonableBurden_data();
    void reasonableBurden();
    void provisionCaps_data();
    void provisionCaps();
    void provisionCapBest_data();
    void provisionCapBest();
    void provisionLumpSums_data();
    void provisionLumpSums();
    void provisionDeduction_data();
    void provisionDeduction();
};

namespace {

// An employee born 1960 with care insurance of 300 (the old cap counts at most 184 of it).
ProvisionPerson employee(QDate birthDate = QDate(1960, 5, 1))
{
    return {.birthDate = birthDate,
            .wages = 40000,
            .employeePension = 3900,
            .otherProvision = 2500,
            .careInsurance = 300};
}

// The household's positional fields are year, joint assessment, reduced and persons, so a single
// is never joint; the reduced rows further down set the third field.
ProvisionHousehold single(int year, ProvisionPerson person, bool reduced = false)
{
    return {year, false, reduced, {person}};
}

// An employee born 1955 and a self-employed spouse born 1965.
ProvisionHousehold couple(int year)
{
    // Joint and not reduced, so the old caps double for both persons; the couple rows below use
    // 2668 = 2 x 1334 and 2 x 5800 for the pension base.
    return {year,
            true,
            false,
            {{.birthDate = QDate(1955, 1, 1),
              .wages = 60000,
              .employeePension = 5800,
              .otherProvision = 3000,
              .careInsurance = 400},
             {.birthDate = QDate(1965, 1, 1),
              .profitIncome = 30000,
              .otherPension = 2000,
              .otherProvision = 4000,
              .careInsurance = 250}}};
}

} // namespace

void TestEStAllowances::childAllowance_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("perChild");

    // 1996 lies before the first amount of the table, so no child allowance exists yet.
    QTest::newRow("1996 none") << 1996 << 0.0;
    // Amounts carry forward: 2040 expects 2026's 9756, and 2002 and 2008 share 5808. Years between
    // two listed ones are only bracketed, not checked.
    const QList<std::pair<int, double>> years = {
        {1997, 3534}, {1999, 3534}, {2000, 5080}, {2001, 5080}, {2002, 5808}, {2008, 5808},
        {2009, 6024}, {2010, 7008}, {2011, 7008}, {2014, 7008}, {2015, 7152}, {2016, 7248},
        {2017, 7356}, {2018, 7428}, {2019, 7620}, {2020, 7812}, {2021, 8388}, {2022, 8388},
        {2023, 8952}, {2024, 9540}, {2025, 9600}, {2026, 9756}, {2040, 9756}};
    // `addRow` names each row by its year, so a failure reports for example "2016".
    for (const auto &[year, amount] : years)
        QTest::addRow("%d", year) << year << amount;
}

void TestEStAllowances::childAllowance()
{
    QFETCH(int, year);
    QFETCH(double, perChild);
    QCOMPARE(ChildAllowancePerChild(year), perChild);
}

void TestEStAllowances::childAllowanceCountsChildren()
{
    // The result is per-child amount times count, with fractional counts multiplied rather than
    // rounded: 2 x 6024 = 12048 and 1.5 x 9540 = 14310. A year without an allowance, or no
    // children, gives 0.
    QCOMPARE(ChildAllowance(2009, 2), 12048.0);
    QCOMPARE(ChildAllowance(2024, 1.5), 14310.0);
    QCOMPARE(ChildAllowance(1996, 3), 0.0);
    QCOMPARE(ChildAllowance(2026, 0), 0.0);
}

void TestEStAllowances::saversAllowance_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("claimed");
    QTest::addColumn<double>("capitalIncome");
    QTest::addColumn<double>("allowance");

    // Until 2006 (and 1996 too) the limit is 1421 single and 2842 joint; from 2007 it is 801 and
    // 1602. An empty claim gets the limit but no more than the capital income (500 stays 500).
    QTest::newRow("2006 nothing claimed gets the limit")
        << 2006 << false << 0.0 << 5000.0 << 1421.0;
    QTest::newRow("2006 joint limit") << 2006 << true << 0.0 << 10000.0 << 2842.0;
    QTest::newRow("1996 as before 2007") << 1996 << false << 0.0 << 5000.0 << 1421.0;
    QTest::newRow("2006 up to the capital income") << 2006 << false << 0.0 << 500.0 << 500.0;
    // Up to 2006 a claim above the limit is kept only if the capital income covers it; 2000
    // against 1500 falls back to the limit 1421 rather than to 1500.
    QTest::newRow("2006 a covered claim above the limit stays")
        << 2006 << false << 2000.0 << 5000.0 << 2000.0;
    QTest::newRow("2006 an uncovered claim falls back")
        << 2006 << false << 2000.0 << 1500.0 << 1421.0;
    QTest::newRow("2007 lower limit") << 2007 << false << 0.0 << 5000.0 << 801.0;
    QTest::newRow("2008 joint lower limit") << 2008 << true << 0.0 << 5000.0 << 1602.0;
    // From 2009 the claim itself is capped at the income (500 against 300 gives 300). A loss or a
    // negative claim gives 0.
    QTest::newRow("2008 no allowance on a loss") << 2008 << false << 0.0 << -300.0 << 0.0;
    QTest::newRow("2009 the claim up to the income") << 2009 << false << 500.0 << 300.0 << 300.0;
    QTest::newRow("2009 a covered claim") << 2009 << false << 500.0 << 1000.0 << 500.0;
    QTest::newRow("2009 never below 0") << 2009 << true << -5.0 << 1000.0 << 0.0;
}

void TestEStAllowances::saversAllowance()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, claimed);
    QFETCH(double, capitalIncome);
    QFETCH(double, allowance);
    QCOMPARE(SaversAllowance(year, joint, claimed, capitalIncome), allowance);
}

void TestEStAllowances::flatRateCapitalIncome_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("capitalIncome");
    QTest::addColumn<double>("allowance");
    QTest::addColumn<double>("income");

    // Before 2009 there is nothing. From then on the allowance is 801 single or 1602 joint but at
    // most the capital income, and the income is what remains: 5000 - 801 = 4199, 1000 - 1000 = 0.
    // A loss gives 0 for both.
    QTest::newRow("2008 not yet") << 2008 << false << 5000.0 << 0.0 << 0.0;
    QTest::newRow("2009 single") << 2009 << false << 5000.0 << 801.0 << 4199.0;
    QTest::newRow("2026 joint") << 2026 << true << 5000.0 << 1602.0 << 3398.0;
    QTest::newRow("below the allowance") << 2010 << true << 1000.0 << 1000.0 << 0.0;
    QTest::newRow("a loss") << 2010 << false << -200.0 << 0.0 << 0.0;
}

// `FlatRateCapitalIncome` returns the allowance and the remaining income together; both are
// compared per row.
void TestEStAllowances::flatRateCapitalIncome()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, capitalIncome);
    QFETCH(double, allowance);
    QFETCH(double, income);
    const FlatRateCapital result = FlatRateCapitalIncome(year, joint, capitalIncome);
    QCOMPARE(result.allowance, allowance);
    QCOMPARE(result.income, income);
}

void TestEStAllowances::wageExpenses_data()
{
    QTest::addColumn<double>("wages");
    QTest::addColumn<double>("deduction");
    QTest::addColumn<double>("expenses");
    QTest::addColumn<double>("result");

    // The rows describe max(expenses, 920) capped at wages minus deduction and floored at 0. For
    // example 30000 - 29500 leaves 500, and 1000 - 2000 gives 0.
    QTest::newRow("nothing claimed gets 920") << 30000.0 << 0.0 << 0.0 << 920.0;
    QTest::newRow("less than 920 is raised") << 30000.0 << 0.0 << 500.0 << 920.0;
    QTest::newRow("more than 920 stays") << 30000.0 << 0.0 << 1500.0 << 1500.0;
    QTest::newRow("at most the wages") << 500.0 << 0.0 << 0.0 << 500.0;
    QTest::newRow("at most the wages less the deduction") << 30000.0 << 29500.0 << 0.0 << 500.0;
    QTest::newRow("claim above the wages is capped") << 10000.0 << 0.0 << 12000.0 << 10000.0;
    QTest::newRow("never below 0") << 1000.0 << 2000.0 << 0.0 << 0.0;
    QTest::newRow("no wages") << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestEStAllowances::wageExpenses()
{
    QFETCH(double, wages);
    QFETCH(double, deduction);
    QFETCH(double, expenses);
    QFETCH(double, result);
    QCOMPARE(WageExpenses(wages, deduction, expenses), result);
}

void TestEStAllowances::otherIncomeExpenses_data()
{
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("expenses");
    QTest::addColumn<double>("result");

    // Same shape as the wage expenses with a floor of 102 and no deduction: the claim or 102,
    // whichever is larger, but never more than the income.
    QTest::newRow("nothing claimed gets 102") << 5000.0 << 0.0 << 102.0;
    QTest::newRow("more than 102 stays") << 5000.0 << 300.0 << 300.0;
    QTest::newRow("at most the income") << 50.0 << 0.0 << 50.0;
    QTest::newRow("claim above the income is capped") << 5000.0 << 6000.0 << 5000.0;
    QTest::newRow("no income") << 0.0 << 0.0 << 0.0;
}

void TestEStAllowances::otherIncomeExpenses()
{
    QFETCH(double, income);
    QFETCH(double, expenses);
    QFETCH(double, result);
    QCOMPARE(OtherIncomeExpenses(income, expenses), result);
}

void TestEStAllowances::minimumSpecialExpenses()
{
    // The floor is 36 single and 72 joint. A larger claim is kept, and 71.99 joint is raised to
    // 72.
    QCOMPARE(MinimumSpecialExpenses(false, 0), 36.0);
    QCOMPARE(MinimumSpecialExpenses(true, 0), 72.0);
    QCOMPARE(MinimumSpecialExpenses(true, 71.99), 72.0);
    QCOMPARE(MinimumSpecialExpenses(false, 50), 50.0);
}

void TestEStAllowances::reasonableBurden_data()
{
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("children");
    QTest::addColumn<double>("sumOfIncome");
    QTest::addColumn<double>("burden");

    // The brackets switch at 15340 and 51130, with the boundary belonging to the upper bracket.
    // Without children the percentages are 5/6/7 single and 4/5/6 joint, so 15339 x 5 % = 766.95
    // and 15340 x 6 % = 920.4. QCOMPARE on doubles is fuzzy, so products need not be bit-exact.
    QTest::newRow("single below 15340: 5 %") << false << 0.0 << 15339.0 << 766.95;
    QTest::newRow("single at 15340: 6 %") << false << 0.0 << 15340.0 << 920.4;
    QTest::newRow("single below 51130: 6 %") << false << 0.0 << 51129.0 << 3067.74;
    QTest::newRow("single at 51130: 7 %") << false << 0.0 << 51130.0 << 3579.1;
    QTest::newRow("joint below 15340: 4 %") << true << 0.0 << 15339.0 << 613.56;
    QTest::newRow("joint at 15340: 5 %") << true << 0.0 << 15340.0 << 767.0;
    QTest::newRow("joint at 51130: 6 %") << true << 0.0 << 51130.0 << 3067.8;
    // Counts below one child use the childless percentages: 0.5 children on 10000 gives 5 %, i.e.
    // 500.
    QTest::newRow("half a child counts as none") << false << 0.5 << 10000.0 << 500.0;
    // With one or two children the percentages are 2/3/4, and 2.5 children still count here (51130
    // x 4 % = 2045.2). From three children they are 1/1/2. These rows mix single and joint
    // households.
    QTest::newRow("1 child below 15340: 2 %") << false << 1.0 << 15339.0 << 306.78;
    QTest::newRow("1 child at 15340: 3 %") << true << 1.0 << 15340.0 << 460.2;
    QTest::newRow("2.5 children at 51130: 4 %") << false << 2.5 << 51130.0 << 2045.2;
    QTest::newRow("3 children below 15340: 1 %") << true << 3.0 << 15339.0 << 153.39;
    QTest::newRow("3 children at 15340: 1 %") << false << 3.0 << 15340.0 << 153.4;
    QTest::newRow("3 children at 51130: 2 %") << true << 3.0 << 51130.0 << 1022.6;
    // A negative sum of income yields no burden rather than a negative one.
    QTest::newRow("no burden on a negative sum of income") << false << 0.0 << -20000.0 << 0.0;
}

void TestEStAllowances::reasonableBurden()
{
    QFETCH(bool, joint);
    QFETCH(double, children);
    QFETCH(double, sumOfIncome);
    QFETCH(double, burden);
    QCOMPARE(ReasonableBurden(joint, children, sumOfIncome), burden);
}

void TestEStAllowances::provisionCaps_data()
{
    QTest::addColumn<ProvisionHousehold>("household");
    QTest::addColumn<double>("capOld");
    QTest::addColumn<double>("cap2005");
    QTest::addColumn<double>("cap2010");

    // Old: W = 40000 takes the advance amount to 0; V = 6400 > 1334: 1334 + min(2533, 667)
    // + care 184 = 2185. 2005: min(7800, 12000) x 0.6 - 3900 + min(2500, 1500) = 2280.
    // 2010: 780 + min(2500, 1900) = 2680.
    QTest::newRow("employee born 1960") << single(2010, employee()) << 2185.0 << 2280.0 << 2680.0;
    // Born at the end of 1957, the care amount of 184 drops out of the old cap: 2185 - 184 = 2001.
    // The 2005 and 2010 caps are unchanged.
    QTest::newRow("born 31.12.1957: no care amount")
        << single(2010, employee(QDate(1957, 12, 31))) << 2001.0 << 2280.0 << 2680.0;
    // A null QDate is treated like the too-early birth date: no care amount.
    QTest::newRow("birth date not known: no care amount")
        << single(2010, employee(QDate())) << 2001.0 << 2280.0 << 2680.0;
    ProvisionPerson basic = employee();
    basic.basicHealthAndCare = 3000;
    // 2005 caps basic contributions with the others (min(5500, 1500)); 2010 takes them in full.
    QTest::newRow("basic health contributions")
        << single(2010, basic) << 2185.0 << 2280.0 << 3780.0;
    // No wages: full advance amount 3068; 4402 + min(299, 667). Caps 2400 / 2800.
    QTest::newRow("self-employed")
        << single(2010,
                  {.birthDate = QDate(1970, 1, 1), .profitIncome = 50000, .otherProvision = 5000})
        << 4701.0 << 2400.0 << 2800.0;
    // A default person with all amounts zero gives 0 under every cap.
    QTest::newRow("no income, no expenses") << single(2010, {}) << 0.0 << 0.0 << 0.0;
    // Old: V = 12800; 2668 + min(5066, 1334) + care of the younger 184 = 4186.
    // 2005: min(2 x 5800 + 2000, 24000) x 0.6 - 5800 = 2360; + min(7000, 1500 + 2400) = 6260.
    // 2010: 2360 + min(7000, 1900 + 2800) = 7060.
    QTest::newRow("couple") << couple(2010) << 4186.0 << 6260.0 << 7060.0;
}

// Each cap function is computed whatever the household's year; all rows use 2010. Only the best-of
// below looks at the year.
void TestEStAllowances::provisionCaps()
{
    QFETCH(ProvisionHousehold, household);
    QFETCH(double, capOld);
    QFETCH(double, cap2005);
    QFETCH(double, cap2010);
    QCOMPARE(ProvisionCapOld(household), capOld);
    QCOMPARE(ProvisionCap2005(household), cap2005);
    QCOMPARE(ProvisionCap2010(household), cap2010);
}

void TestEStAllowances::provisionCapBest_data()
{
    QTest::addColumn<ProvisionHousehold>("household");
    QTest::addColumn<double>("best");

    ProvisionPerson basic = employee();
    basic.basicHealthAndCare = 3000;
    // The same household yields 2185 in 2004, 2280 from 2005 to 2009 and 3780 from 2010, so the
    // year picks which caps apply.
    QTest::newRow("2004 old caps only") << single(2004, basic) << 2185.0;
    QTest::newRow("2005 caps of 2005") << single(2005, basic) << 2280.0;
    QTest::newRow("2009 caps of 2005") << single(2009, basic) << 2280.0;
    QTest::newRow("2010 caps of 2010") << single(2010, basic) << 3780.0;
    QTest::newRow("2040 caps of 2010") << single(2040, basic) << 3780.0;
    // Without pension contributions the old caps win.
    QTest::newRow("2010 old caps better")
        << single(2010,
                  {.birthDate = QDate(1970, 1, 1), .profitIncome = 50000, .otherProvision = 5000})
        << 4701.0;
}

void TestEStAllowances::provisionCapBest()
{
    QFETCH(ProvisionHousehold, household);
    QFETCH(double, best);
    QCOMPARE(ProvisionCapBest(household), best);
}

void TestEStAllowances::provisionLumpSums_data()
{
    QTest::addColumn<ProvisionHousehold>("household");
    QTest::addColumn<double>("lumpSumOld");
    QTest::addColumn<double>("lumpSum2005");
    QTest::addColumn<double>("best");

    // Old: 0.2 a = 8000 against 0 + 1334, + min(3333, 667) = 2001.
    // 2005: 3900 / 2 x 0.5 = 975 + min(40000 x 11 %, 1500) = 2475.
    QTest::newRow("2005 employee") << single(2005, employee()) << 2001.0 << 2475.0 << 2475.0;
    // In 2004 only the old lump sum counts, although the 2005 one would give 2475.
    QTest::newRow("2004 employee: old only")
        << single(2004, employee()) << 2001.0 << 2475.0 << 2001.0;
    // a = 12000 - 1000 - 1000 = 10000: 0.2 a = 2000 within 1468 + 1334.
    // 2005: 0 + 11 % of 10000 = 1100.
    QTest::newRow("deductions from the wage base")
        << single(2005, {.wages = 12000, .incomeDeduction = 1000, .wageDeduction = 1000}) << 2000.0
        << 1100.0 << 2000.0;
    // 975 / 4 = 243.75 + 11 % of 10000.
    QTest::newRow("small wages with pension")
        << single(2005, {.wages = 10000, .employeePension = 975}) << 2000.0 << 1343.75 << 2000.0;
    // The 11 % share of the wage base does not change with later years: 2040 matches 2005.
    QTest::newRow("2040 keeps the share of 11 %")
        << single(2040, {.wages = 10000, .employeePension = 975}) << 2000.0 << 1343.75 << 2000.0;
    // A negative wage base makes the 2005 lump sum negative (11 % of -1000); the best-of
    // keeps the old lump sum of 0.
    QTest::newRow("no wage base") << single(2005, {.wages = 1000, .incomeDeduction = 2000}) << 0.0
                                  << -110.0 << 0.0;
    // Reduced: old 1134 from a wage base of 5670; 2005 without pension 11 % up to 1500.
    QTest::newRow("reduced, high wages")
        << single(2005, {.wages = 40000}, true) << 1134.0 << 1500.0 << 1500.0;
    // Old: 0.2 x 5000 = 1000 below the reduced cap; 2005: 11 % of 5000 = 550.
    QTest::newRow("reduced, small wages")
        << single(2005, {.wages = 5000}, true) << 1000.0 << 550.0 << 1000.0;
    // Joint reduced doubles the single cap of 1134 at a wage base of 5670: 11339 x 0.2 = 2267.8
    // stays below it, and 11340 reaches 2268. The 2005 side is 11 % of the wages: 1247.29 and
    // 1247.4.
    QTest::newRow("reduced joint just below 11340")
        << ProvisionHousehold{2004, true, true, {{.wages = 11339}}} << 2267.8 << 1247.29 << 2267.8;
    QTest::newRow("reduced joint at 11340")
        << ProvisionHousehold{2005, true, true, {{.wages = 11340}}} << 2268.0 << 1247.4 << 2268.0;
    // Joint reduced, the 2005 lump sum is capped at 3000, twice the single 1500; the old one stays
    // at 2268.
    QTest::newRow("reduced joint, 2005 cap 3000")
        << ProvisionHousehold{2005, true, true, {{.wages = 40000}}} << 2268.0 << 3000.0 << 3000.0;
    // With pension contributions the reduced 2005 lump sum adds 3000: 975 + 3000.
    QTest::newRow("reduced with pension")
        << single(2005, employee(), true) << 1134.0 << 3975.0 << 3975.0;
    // Old: 0.2 x 60000 = 12000 against 0 + 2668, + min(4666, 1334) = 4002.
    // 2005: 5800 / 4 = 1450 + min(6600, 3000) = 4450.
    QTest::newRow("couple") << couple(2005) << 4002.0 << 4450.0 << 4450.0;
}

void TestEStAllowances::provisionLumpSums()
{
    QFETCH(ProvisionHousehold, household);
    QFETCH(double, lumpSumOld);
    QFETCH(double, lumpSum2005);
    QFETCH(double, best);
    // All three values are computed for every row. Only the best-of depends on the year, as the
    // 2004 row shows with 2001 against 2475.
    QCOMPARE(ProvisionLumpSumOld(household), lumpSumOld);
    QCOMPARE(ProvisionLumpSum2005(household), lumpSum2005);
    QCOMPARE(ProvisionLumpSumBest(household), best);
}

void TestEStAllowances::provisionDeduction_data()
{
    QTest::addColumn<ProvisionHousehold>("household");
    QTest::addColumn<double>("deduction");

    // Wages without recorded contributions: the caps give nothing, the lump sum 2001 until
    // 2009; from 2010 only the caps count.
    QTest::newRow("2004 lump sum") << single(2004, {.wages = 40000}) << 2001.0;
    QTest::newRow("2009 lump sum") << single(2009, {.wages = 40000}) << 2001.0;
    QTest::newRow("2010 caps only") << single(2010, {.wages = 40000}) << 0.0;
    // In 2004 the old caps of 2185 beat the old lump sum of 2001. In 2005 the 2005 lump sum of
    // 2475 beats the 2005 caps of 2280.
    QTest::newRow("2004 caps better") << single(2004, employee()) << 2185.0;
    QTest::newRow("2005 lump sum better") << single(2005, employee()) << 2475.0;
    // From 2010 the deduction is the cap alone, here the 2010 cap of 2680.
    QTest::newRow("2010 caps") << single(2010, employee()) << 2680.0;
}

void TestEStAllowances::provisionDeduction()
{
    QFETCH(ProvisionHousehold, household);
    QFETCH(double, deduction);
    QCOMPARE(ProvisionDeduction(household), deduction);
}

// The functions under test need no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestEStAllowances)
#include "tst_estallowances.moc"
