/*
 * Checks the income tax tariff functions of EStTariff against fixed expected values. Each `_data`
 * function fills a QTest table with year, household and amount columns, and its slot fetches one
 * row, calls one function and compares the result. The functions are TariffTax, TariffZoneTax,
 * SolidaritySurcharge, MarginalRate, ProgressionTax and FlatCapitalTax. Two slots walk
 * EStYearTables::TariffRows directly: one recomputes every whole euro with integer arithmetic, the
 * other probes each zone limit for a jump. The Household argument is always built in brace form as
 * {year, joint, profit income}, and the slots share no state.
 */
#include "evaluations/EStTariff.h"
#include "evaluations/EStYearTables.h"

#include <QTest>

#include <cmath>
#include <cstdint>

using namespace EStTariff;

// Expected values are worked out from the published tariffs with exact fractions, not taken
// from this code. A few are shown step by step beside their rows.
class TestEStTariff : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs each slot that has a `_data` twin once per row the twin adds, pairing the two by
    // name, so renaming one without the other drops its data.
    void tariffTax_data();
    void tariffTax();
    void tableYears_data();
    void tableYears();
    void everyWholeEuroOfTableYearsIsExact();
    void tableRowsAreContinuous();
    void zoneLimits_data();
    void zoneLimits();
    void nonPositiveIncomeGivesNothing();
    void surcharge_data();
    void surcharge();
    void topRate2007WithProfitIncome_data();
    void topRate2007WithProfitIncome();
    void marginalRateIsUnrounded_data();
    void marginalRateIsUnrounded();
    void progressionTax_data();
    void progressionTax();
    void flatCapitalTax_data();
    void flatCapitalTax();
};

namespace {

// Declares the five columns in the order in which add() streams its values, so the two functions
// must be changed together.
void addTariffColumns()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("surcharge");
}

// Appends one row for tariffTax; the name is what QTest prints when that row fails.
void add(const char *name, int year, bool joint, double income, double tax, double surcharge)
{
    QTest::newRow(name) << year << joint << income << tax << surcharge;
}

} // namespace

void TestEStTariff::tariffTax_data()
{
    addTariffColumns();
    // Up to 2010 the surcharge is a plain 5.5 % of the tax: 2701 x 0.055 = 148.555.
    add("2010 single 20000", 2010, false, 20000, 2701, 148.555);
    add("2010 joint twice the income, twice the tax", 2010, true, 40000, 5402, 297.11);
    // Halving 40001 gives 20000.5, yet the tax stays 2 x 2701, so the odd half euro does not raise
    // the tax.
    add("2010 joint splits the odd euro away", 2010, true, 40001, 5402, 297.11);
    // 8004 lies in the tax-free zone, like the 8004.5 of zoneLimits.
    add("2010 single 8004 tax-free", 2010, false, 8004, 0, 0);
    // y = 0.0001, t = (912.17 y + 1400) y = 0.14000912..., truncated to 0.
    add("2010 single 8005 truncated to 0", 2010, false, 8005, 0, 0);

    // DM years: the income is cut to a multiple of 54 EUR and converted at 1.95583.
    // 1997 at 10000: 9990 EUR = 19538.74 DM; y = 1.953874 - 1.2042 = 0.749674;
    // (86.63 y + 2590) y = 1990.3... DM = 1017.6 EUR -> 1017; surcharge 7.5 % = 76.275.
    add("1997 single 10000", 1997, false, 10000, 1017, 76.275);
    // A year before 1997 yields exactly the 1997 numbers, tax and 7.5 % surcharge alike.
    add("1996 computed as 1997", 1996, false, 10000, 1017, 76.275);
    add("1997 below the DM limit", 1997, false, 6156, 0, 0);
    // 6210 is one 54-euro step above 6156; the surcharge is 7.5 % x 13 = 0.975.
    add("1997 first DM zone", 1997, false, 6210, 13, 0.975);
    add("1997 second DM zone", 1997, false, 30000, 7130, 534.75);
    add("1997 DM top", 1997, false, 70000, 25412, 1905.9);
    add("1997 joint", 1997, true, 60000, 14260, 1069.5);
    // From 1998 the surcharge rate is 5.5 %: 7131 x 0.055 = 392.205.
    add("1998 single", 1998, false, 30000, 7131, 392.205);
    add("1999 first zone", 1999, false, 8000, 332, 18.26);
    add("1999 third zone", 1999, false, 40000, 10836, 595.98);
    add("2000 second zone", 2000, false, 20000, 3574, 196.57);
    add("2000 DM top", 2000, false, 60000, 20077, 1104.235);
    // 7182 EUR = 14046.8 DM, +27 stays below 14094; 7236 EUR = 14152.4 DM is taxed.
    add("2001 below the shifted limit", 2001, false, 7182, 0, 0);
    // 7236 is one 54-euro step above 7182, the first step that is taxed.
    add("2001 first step above it", 2001, false, 7236, 14, 0.77);
    add("2001 joint top", 2001, true, 150000, 52980, 2913.9);
    // Steps of 36 EUR plus 18: 7200 + 18 is below 7236, 7236 + 18 is taxed.
    add("2002 below the shifted limit", 2002, false, 7200, 0, 0);
    add("2002 first step above it", 2002, false, 7236, 10, 0.55);
    add("2003 top", 2003, false, 60000, 19225, 1057.375);
    // 30035 lies between the multiples 30024 and 30060 of 36, so it is taxed as 30024 + 18 =
    // 30042.
    add("2003 cut to a step of 36", 2003, false, 30035, 6430, 353.65);
    add("2004 first zone truncated to 0", 2004, false, 7665, 0, 0);
    // The 0.99 is dropped before the tariff; the surcharge is 5959 x 0.055 = 327.745.
    add("2004 cut to whole euros", 2004, false, 30000.99, 5959, 327.745);
    add("2004 top", 2004, false, 60000, 18155, 998.525);
    add("2005 second zone", 2005, false, 30000, 5807, 319.385);
    // Splitting taxes 100000 in the 42 % zone and doubles the result: 68172 = 2 x 34086.
    add("2006 joint 42 %", 2006, true, 200000, 68172, 3749.46);
    // This is the same 0.45 x 300000 - 15414 as 2007 without profit income.
    add("2008 top above 250000", 2008, false, 300000, 119586, 6577.23);

    // From 2011 with the surcharge's exemption limit.
    add("2021 joint, surcharge on the joint tax", 2021, true, 200000, 65726, 3614.93);
    // 14922 is below even the single exemption limit of 18130 used in surcharge_data, so the
    // surcharge is 0.
    add("2024 joint", 2024, true, 80000, 14922, 0);
    // Each half of 600001 is taxed like 300000 (115529 in tableYears), giving 231058; at the full
    // rate the surcharge is 231058 x 0.055 = 12708.19.
    add("2026 joint top", 2026, true, 600001, 231058, 12708.19);
    // Equals the 2026 tax at 40000 in tableYears, which shows that later years fall back to the
    // last row.
    add("2040 computed as 2026", 2040, false, 40000, 7209, 0);
    add("2040 joint computed as 2026", 2040, true, 80000, 14418, 0);

    // Whole taxes, some of which lie just below the whole euro in double.
    // 0.42 x 60000 - 8172 = 25200 - 8172 = 17028 exactly.
    add("2011 42 % zone", 2011, false, 60000, 17028, 936.54);
    // 0.45 x 300000 - 15694 = 119306 exactly.
    add("2011 top zone", 2011, false, 300000, 119306, 6561.83);
    // 0.42 x 54082 = 22714.44; - 8475.44 = 14239 exactly; in double 14238.999999999998.
    add("2017 42 % zone", 2017, false, 54082, 14239, 783.14);
    // The surcharge 14737 x 0.055 = 810.535 is floored to cents, as from 2011.
    add("2019 42 % zone", 2019, false, 55995, 14737, 810.53);
    // 0.42 x 57097 = 23980.74; - 8963.74 = 15017 exactly.
    add("2020 42 % zone", 2020, false, 57097, 15017, 825.93);
    // Above the limit of 17543 the surcharge tapers: 11.9 % x (22816 - 17543) = 627.487, floored
    // to 627.48.
    add("2023 42 % zone", 2023, false, 78069, 22816, 627.48);
    // The joint limit is twice 17543: 11.9 % x (45632 - 35086) = 1254.974 becomes 1254.97, below
    // the full 5.5 % of 2509.76.
    add("2023 42 % zone joint", 2023, true, 156138, 45632, 1254.97);
}

void TestEStTariff::tariffTax()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, income);
    QFETCH(double, tax);
    QFETCH(double, surcharge);
    // Every TariffTax call in these tests passes true as its second argument; the Household's
    // profit income is 0 here.
    const TariffResult result = TariffTax({year, joint, 0}, true, income);
    QCOMPARE(result.tax, tax);
    // QCOMPARE on doubles compares fuzzily relative to magnitude, so an exact check needs a plain
    // != as in everyWholeEuroOfTableYearsIsExact.
    QCOMPARE(result.surcharge, surcharge);
    // The average rate relates the household's tax to the income as passed in.
    QCOMPARE(result.averageRate, tax > 0 ? tax / income * 100 : 0.0);
}

void TestEStTariff::tableYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("zone1Income"); // the basic allowance + 3000
    QTest::addColumn<double>("zone1Tax");
    QTest::addColumn<double>("taxAt40000");  // zone 2
    QTest::addColumn<double>("taxAt100000"); // 42 % zone
    QTest::addColumn<double>("taxAt300000"); // top zone

    QTest::newRow("2009") << 2009 << 10834.0 << 504.0 << 9095.0 << 33936.0 << 119424.0;
    // 2011 and 2012 give equal taxes at every sampled income.
    QTest::newRow("2011") << 2011 << 11004.0 << 502.0 << 9007.0 << 33828.0 << 119306.0;
    QTest::newRow("2012") << 2012 << 11004.0 << 502.0 << 9007.0 << 33828.0 << 119306.0;
    QTest::newRow("2013") << 2013 << 11130.0 << 504.0 << 8983.0 << 33804.0 << 119282.0;
    QTest::newRow("2014") << 2014 << 11354.0 << 507.0 << 8940.0 << 33761.0 << 119239.0;
    QTest::newRow("2015") << 2015 << 11472.0 << 509.0 << 8918.0 << 33738.0 << 119216.0;
    QTest::newRow("2016") << 2016 << 11652.0 << 509.0 << 8826.0 << 33605.0 << 118972.0;
    QTest::newRow("2017") << 2017 << 11820.0 << 510.0 << 8766.0 << 33524.0 << 118835.0;
    QTest::newRow("2018") << 2018 << 12000.0 << 509.0 << 8670.0 << 33378.0 << 118562.0;
    QTest::newRow("2019") << 2019 << 12168.0 << 508.0 << 8569.0 << 33219.0 << 118259.0;
    QTest::newRow("2020") << 2020 << 12408.0 << 507.0 << 8452.0 << 33036.0 << 117921.0;
    QTest::newRow("2021") << 2021 << 12744.0 << 509.0 << 8333.0 << 32863.0 << 117625.0;
    QTest::newRow("2022") << 2022 << 13347.0 << 517.0 << 8177.0 << 32663.0 << 117328.0;
    QTest::newRow("2023") << 2023 << 13908.0 << 508.0 << 7828.0 << 32027.0 << 116692.0;
    // Zone 2: y = (40000 - 17005) / 10000 = 2.2995; 181.19 y = 416.646405;
    // (416.646405 + 2397) y = 6469.97990829...; + 991.21 = 7461.18990829... -> 7461.
    // Top: 0.45 x 300000 - 18971.06 = 116028.94 -> 116028.
    QTest::newRow("2024") << 2024 << 14784.0 << 505.0 << 7461.0 << 31363.0 << 116028.0;
    QTest::newRow("2025") << 2025 << 15096.0 << 503.0 << 7320.0 << 31088.0 << 115753.0;
    // Zone 1: y = (15348 - 12348) / 10000 = 0.3; (914.51 y + 1400) y = 1674.353 x 0.3
    // = 502.3059 -> 502.
    QTest::newRow("2026") << 2026 << 15348.0 << 502.0 << 7209.0 << 30864.0 << 115529.0;
}

void TestEStTariff::tableYears()
{
    QFETCH(int, year);
    QFETCH(double, zone1Income);
    QFETCH(double, zone1Tax);
    QFETCH(double, taxAt40000);
    QFETCH(double, taxAt100000);
    QFETCH(double, taxAt300000);
    const Household single{year, false, 0};
    const Household joint{year, true, 0};
    QCOMPARE(TariffTax(single, true, zone1Income).tax, zone1Tax);
    QCOMPARE(TariffTax(single, true, 40000).tax, taxAt40000);
    QCOMPARE(TariffTax(single, true, 100000).tax, taxAt100000);
    QCOMPARE(TariffTax(single, true, 300000).tax, taxAt300000);
    // Splitting halves 200000 to 100000 and doubles that tax, which ties the joint path to the
    // single column.
    QCOMPARE(TariffTax(joint, true, 200000).tax, 2 * taxAt100000);
}

// The rounded tariff of every whole euro of every table year against exact integer arithmetic
// on the same row: the coefficients have two decimals and y four, so 10^10 t is an integer.
void TestEStTariff::everyWholeEuroOfTableYearsIsExact()
{
    // Turns a two-decimal coefficient into an exact integer; rounding rather than truncating
    // matters because v x 100 can land just below the whole number in double.
    const auto hundredths = [](double v) { return std::int64_t(std::llround(v * 100)); };
    for (const EStYearTables::TariffRow &row : EStYearTables::TariffRows()) {
        // The zone limits are cast to integers, so the zones are compared on whole euros.
        const auto gfb = std::int64_t(row.gfb), e1 = std::int64_t(row.e1);
        const auto e2 = std::int64_t(row.e2), e3 = std::int64_t(row.e3);
        const Household single{row.year, false, 0};
        // Starts ten euros below gfb, so the tax-free side is covered, and ends 1000 above e3, so
        // the start of the top zone is covered.
        for (std::int64_t z = gfb - 10; z <= e3 + 1000; ++z) {
            std::int64_t exact = 0;
            if (z <= gfb) {
                exact = 0;
            } else if (z <= e1) {
                // With Y = y / 10^4, (100 a1 y + 100 b1 x 10^4) y equals 10^10 (a1 Y + b1) Y, and
                // dividing by 10^10 truncates to whole euros. For 2010 at 8005, y = 1 gives
                // 1400091217 / 10^10 = 0.
                const std::int64_t y = z - gfb;
                exact = (hundredths(row.a1) * y + hundredths(row.b1) * 10000) * y / 10000000000;
            } else if (z <= e2) {
                // The same scaling, with the fixed 2397 multiplied by 10^6. For 2024 at 40000: y =
                // 22995, (18119 y + 2397000000) y + 99121 x 10^8 = 74611899082975, which is 7461
                // after the division.
                const std::int64_t y = z - e1;
                exact = ((hundredths(row.a2) * y + std::int64_t(2397) * 1000000) * y +
                         hundredths(row.c2) * 100000000) /
                        10000000000;
            } else {
                // Both linear zones are positive here, so integer division floors.
                exact = z <= e3 ? (42 * z - hundredths(row.d)) / 100
                                : (45 * z - hundredths(row.e)) / 100;
            }
            const double tax = TariffTax(single, true, double(z)).tax;
            // Demands bit equality, so a double such as 14238.999999999998 fails where 14239 is
            // due; QFAIL stops at the first wrong euro and reports it.
            if (tax != double(exact))
                QFAIL(qPrintable(QStringLiteral("%1 at %2: %3 instead of %4")
                                     .arg(row.year)
                                     .arg(z)
                                     .arg(tax, 0, 'f', 2)
                                     .arg(exact)));
        }
    }
}

// Guards the year table against a mistyped number: the published tariff is continuous, each
// zone ending within half a euro of where the next one starts.
void TestEStTariff::tableRowsAreContinuous()
{
    for (const EStYearTables::TariffRow &row : EStYearTables::TariffRows()) {
        for (double limit : {row.gfb, row.e1, row.e2, row.e3}) {
            // The two probes lie 1e-7 apart just below and at limit + 1, so they straddle the zone
            // change however the limit is counted, and any jump between the formulas shows in
            // their difference.
            const double below = TariffZoneTax(row.year, limit + 1 - 1e-7);
            const double above = TariffZoneTax(row.year, limit + 1);
            QVERIFY2(std::abs(above - below) < 0.5,
                     qPrintable(QStringLiteral("%1 at %2").arg(row.year).arg(limit)));
        }
    }
}

void TestEStTariff::zoneLimits_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("tax");

    // Up to 2000 the limits are inclusive. The tariff is not quite continuous, so the zone an
    // amount falls in shows in its tax: 55727 DM by the second zone's formula would be 12966.9.
    QTest::newRow("1997 DM limit itself tax-free") << 1997 << 12095.0 << 0.0;
    // Amounts of DM years are given in DM here, and TariffZoneTax returns the formula's value
    // unrounded, which is why the expected values carry ten decimals.
    QTest::newRow("1997 one DM above") << 1997 << 12096.0 << 13.9885261308;
    QTest::newRow("1997 first zone up to 55727") << 1997 << 55727.0 << 12967.6439226175;
    // About 0.57 below the tax at 55727, so the tax falls across this limit.
    QTest::newRow("1997 second zone from 55728") << 1997 << 55728.0 << 12967.0728296956;
    QTest::newRow("1998 DM limit itself tax-free") << 1998 << 12365.0 << 0.0;
    QTest::newRow("1999 first zone up to 17063") << 1999 << 17063.0 << 1025.1487839035;
    QTest::newRow("1999 second zone from 17064") << 1999 << 17064.0 << 1025.4209541996;
    QTest::newRow("2000 DM limit itself tax-free") << 2000 << 13499.0 << 0.0;
    QTest::newRow("2000 one DM above") << 2000 << 13500.0 << 12.3736620816;
    // From 2001 a zone ends below its limit; 14067 + 27 = 14094 is taxed.
    QTest::newRow("2001 below the shifted limit") << 2001 << 14066.0 << 0.0;
    QTest::newRow("2001 at the shifted limit") << 2001 << 14067.0 << 10.7573108724;
    QTest::newRow("2002 below the shifted limit") << 2002 << 7217.0 << 0.0;
    QTest::newRow("2002 at the shifted limit") << 2002 << 7218.0 << 7.173964296;
    QTest::newRow("2004 tax-free below 7665") << 2004 << 7664.0 << 0.0;
    // 0.16 here against 0 for the same amount in tariffTax, where the tax is truncated to whole
    // euros.
    QTest::newRow("2004 first zone from 7665") << 2004 << 7665.0 << 0.160007931;
    // 2009 and 2010 were published as zones "below" a limit; the table rows give the same
    // zones for amounts between two euros.
    QTest::newRow("2010 tax-free below 8005") << 2010 << 8004.5 << 0.0;
    QTest::newRow("2010 first zone below 13470") << 2010 << 13469.5 << 1037.650596953425;
    QTest::newRow("2010 second zone from 13470") << 2010 << 13470.0 << 1038.2397022874;
    QTest::newRow("2009 42 % below 250401") << 2009 << 250400.5 << 97104.21;
    QTest::newRow("2009 top from 250401") << 2009 << 250401.0 << 97104.45;
}

void TestEStTariff::zoneLimits()
{
    QFETCH(int, year);
    QFETCH(double, amount);
    QFETCH(double, tax);
    // Uses a tolerance of 1e-7 instead of QCOMPARE; the failure message prints the value to ten
    // places so a row can be checked against it.
    QVERIFY2(std::abs(TariffZoneTax(year, amount) - tax) < 1e-7,
             qPrintable(QString::number(TariffZoneTax(year, amount), 'f', 10)));
}

void TestEStTariff::nonPositiveIncomeGivesNothing()
{
    for (int year : {1996, 1997, 2001, 2004, 2007, 2010, 2011, 2026, 2040}) {
        for (bool joint : {false, true}) {
            for (double income : {0.0, -1.0, -250000.0}) {
                // A negative profit income and a non-positive income must leave the tax, the
                // surcharge and the average rate at 0, so no division by the income takes place.
                const TariffResult result = TariffTax({year, joint, -1000}, true, income);
                QCOMPARE(result.tax, 0.0);
                QCOMPARE(result.surcharge, 0.0);
                QCOMPARE(result.averageRate, 0.0);
                // Even 50000 of progression income yields no tax while the taxable income is not
                // positive.
                QCOMPARE(ProgressionTax({year, joint, 0}, income, 50000).tax, 0.0);
            }
        }
    }
}

void TestEStTariff::surcharge_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("surcharge");

    // Up to 2010 a plain rate without limit or rounding.
    QTest::newRow("1996 as 1997") << 1996 << false << 1000.0 << 75.0;
    QTest::newRow("1997 7.5 %") << 1997 << false << 1000.0 << 75.0;
    QTest::newRow("2010 unrounded") << 2010 << false << 1000.5 << 55.0275;
    QTest::newRow("2010 no limit") << 2010 << true << 100000.0 << 5500.0;
    // 2011 to 2020: limit 972 / 1944, taper 20 % up to 1340.69.
    QTest::newRow("2011 at the limit") << 2011 << false << 972.0 << 0.0;
    // min(5.5 % x 973 = 53.515, 20 % x 1 = 0.20)
    QTest::newRow("2011 one euro above") << 2011 << false << 973.0 << 0.2;
    // 20 % x (1000 - 972) = 5.6, below 5.5 % x 1000 = 55.
    QTest::newRow("2011 in the taper") << 2011 << false << 1000.0 << 5.6;
    // min(73.70, 20 % x 368 = 73.60)
    QTest::newRow("2011 end of the taper") << 2011 << false << 1340.0 << 73.6;
    // min(73.755, 73.80), floored to cents
    QTest::newRow("2011 full rate floored") << 2011 << false << 1341.0 << 73.75;
    // 5.5 % x 50000 = 2750; beyond the taper the full rate applies.
    QTest::newRow("2020 full rate") << 2020 << false << 50000.0 << 2750.0;
    QTest::newRow("2011 joint at the limit") << 2011 << true << 1944.0 << 0.0;
    QTest::newRow("2011 joint one euro above") << 2011 << true << 1945.0 << 0.2;
    // 5.5 % x 2682 = 147.51, beyond the joint taper.
    QTest::newRow("2011 joint full rate") << 2011 << true << 2682.0 << 147.51;
    // From 2021: taper 11.9 %.
    QTest::newRow("2021 at the limit") << 2021 << false << 16956.0 << 0.0;
    QTest::newRow("2021 one euro above, floored") << 2021 << false << 16957.0 << 0.11;
    // 11.9 % x 3044 = 362.236
    QTest::newRow("2021 in the taper") << 2021 << false << 20000.0 << 362.23;
    // 11.9 % x (31527 - 16956) = 1733.949, just under 5.5 % x 31527 = 1733.985, floored to
    // 1733.94.
    QTest::newRow("2021 end of the taper") << 2021 << false << 31527.0 << 1733.94;
    // Here 5.5 % x 31528 = 1734.04 is below the taper's 1734.068, so the full rate wins.
    QTest::newRow("2021 full rate") << 2021 << false << 31528.0 << 1734.04;
    QTest::newRow("2022 joint at the limit") << 2022 << true << 33912.0 << 0.0;
    QTest::newRow("2022 joint one euro above") << 2022 << true << 33913.0 << 0.11;
    // 11.9 % x (50000 - 33912) = 1914.472, floored to 1914.47.
    QTest::newRow("2022 joint in the taper") << 2022 << true << 50000.0 << 1914.47;
    QTest::newRow("2023 at the limit") << 2023 << false << 17543.0 << 0.0;
    QTest::newRow("2023 one euro above") << 2023 << false << 17544.0 << 0.11;
    QTest::newRow("2024 at the limit") << 2024 << false << 18130.0 << 0.0;
    QTest::newRow("2024 one euro above") << 2024 << false << 18131.0 << 0.11;
    QTest::newRow("2025 at the limit") << 2025 << false << 19950.0 << 0.0;
    QTest::newRow("2025 one euro above") << 2025 << false << 19951.0 << 0.11;
    QTest::newRow("2026 at the limit") << 2026 << false << 20350.0 << 0.0;
    QTest::newRow("2026 one euro above") << 2026 << false << 20351.0 << 0.11;
    // 11.9 % x 9650 = 1148.35 exactly (1148.3499... in double)
    QTest::newRow("2026 in the taper, exact cents") << 2026 << false << 30000.0 << 1148.35;
    QTest::newRow("2026 joint at the limit") << 2026 << true << 40700.0 << 0.0;
    // 11.9 % x (60000 - 40700) = 2296.7.
    QTest::newRow("2026 joint in the taper") << 2026 << true << 60000.0 << 2296.7;
    QTest::newRow("2040 as 2026") << 2040 << false << 30000.0 << 1148.35;
}

void TestEStTariff::surcharge()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, tax);
    QFETCH(double, surcharge);
    QCOMPARE(SolidaritySurcharge(year, joint, tax), surcharge);
}

void TestEStTariff::topRate2007WithProfitIncome_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("profitIncome");
    QTest::addColumn<double>("tax");

    // 0.45 x 300000 - 15414
    QTest::newRow("no profit income") << 2007 << false << 300000.0 << 0.0 << 119586.0;
    // 0.42 x 300000 - 7914
    QTest::newRow("all profit income") << 2007 << false << 300000.0 << 300000.0 << 118086.0;
    // 119586 - 0.03 x 50000 x 0.5
    QTest::newRow("half profit income") << 2007 << false << 300000.0 << 150000.0 << 118836.0;
    // 0.45 x 260000 - 15414 - 0.03 x 10000 x 0.1
    QTest::newRow("a tenth profit income") << 2007 << false << 260000.0 << 26000.0 << 101556.0;
    // Profit income above the income is capped there, a share of 1.
    QTest::newRow("profit above the income counts as all")
        << 2007 << false << 300000.0 << 400000.0 << 118086.0;
    // A negative profit income counts as a share of 0.
    QTest::newRow("a profit loss counts as none")
        << 2007 << false << 300000.0 << -50000.0 << 119586.0;
    // The share is the household's; z is halved, the profit share is not.
    QTest::newRow("joint half profit income") << 2007 << true << 600000.0 << 300000.0 << 237672.0;
    // The two top rates meet at 250000: 0.42 x 250000 - 7914 = 0.45 x 250000 - 15414 = 97086; at
    // 250001 the 0.45 formula gives 97086.45, truncated to 97086.
    QTest::newRow("continuous at 250000") << 2007 << false << 250000.0 << 0.0 << 97086.0;
    QTest::newRow("one euro above 250000") << 2007 << false << 250001.0 << 0.0 << 97086.0;
    QTest::newRow("2008 ignores profit income")
        << 2008 << false << 300000.0 << 300000.0 << 119586.0;
    // 0.42 x 300000 - 7914 = 118086, the same as 2007 with all profit income.
    QTest::newRow("2006 has no 45 %") << 2006 << false << 300000.0 << 0.0 << 118086.0;
}

void TestEStTariff::topRate2007WithProfitIncome()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, income);
    QFETCH(double, profitIncome);
    QFETCH(double, tax);
    QCOMPARE(TariffTax({year, joint, profitIncome}, true, income).tax, tax);
}

void TestEStTariff::marginalRateIsUnrounded_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("rate");

    QTest::newRow("2010 second zone") << 2010 << false << 20000.0 << 26.95803062;
    // The rounded tariff would give 0 at 8005; unrounded it is 0.14000912.
    QTest::newRow("2010 entering the first zone") << 2010 << false << 8004.0 << 14.000912170;
    // The joint row at twice the income gives the same 42, because splitting changes the income,
    // not the rate per euro.
    QTest::newRow("2010 42 %") << 2010 << false << 60000.0 << 42.0;
    QTest::newRow("2010 joint 42 %") << 2010 << true << 120000.0 << 42.0;
    QTest::newRow("2026 top") << 2026 << false << 300000.0 << 45.0;
    QTest::newRow("2007 top without profit") << 2007 << false << 300000.0 << 45.0;
    QTest::newRow("1997 without the 54 EUR steps") << 1997 << false << 30000.0 << 34.372030548135;
    QTest::newRow("nothing at 0") << 2010 << false << 0.0 << 0.0;
}

void TestEStTariff::marginalRateIsUnrounded()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, income);
    QFETCH(double, rate);
    // The rate is compared unrounded with a tolerance of 1e-6, in percent.
    const double got = MarginalRate({year, joint, 0}, income);
    QVERIFY2(std::abs(got - rate) < 1e-6, qPrintable(QString::number(got, 'f', 10)));
}

void TestEStTariff::progressionTax_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("joint");
    QTest::addColumn<double>("taxable");
    QTest::addColumn<double>("progression");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("surcharge");
    QTest::addColumn<double>("averageRate");

    // The tariff on 40000 is 9007, 22.5175 %; 30000 x 22.5175 % = 6755.25.
    QTest::newRow("2010 rate of taxable plus progression")
        << 2010 << false << 30000.0 << 10000.0 << 6755.25 << 371.53875 << 22.5175;
    // With the child allowance of 7008 tried: (30000 + 7008) at the rate of 47008.
    QTest::newRow("2010 with the child allowance included")
        << 2010 << false << 37008.0 << 10000.0 << 9171.698434309053 << 504.443413886998
        << 24.783015656909463;
    // The tariff on 100000 (30864) would carry a surcharge; 20 % of it (6172.80) does not.
    QTest::newRow("2026 surcharge of the tax at the rate")
        << 2026 << false << 20000.0 << 80000.0 << 6172.8 << 0.0 << 30.864;
    // 80000 split gives 2 x 7209 = 14418, a rate of 14418 / 80000 = 18.0225 %; 60000 x 18.0225 % =
    // 10813.5.
    QTest::newRow("2026 joint") << 2026 << true << 60000.0 << 20000.0 << 10813.5 << 0.0 << 18.0225;
    // Progression income below 0 is taken off the taxable income.
    QTest::newRow("2026 negative progression income")
        << 2026 << false << 40000.0 << -10000.0 << 4217.0 << 0.0 << 14.056666666666667;
    // Without progression income the result equals TariffTax's own: 2701 at 2701 / 20000 = 13.505
    // %.
    QTest::newRow("2010 without progression income")
        << 2010 << false << 20000.0 << 0.0 << 2701.0 << 148.555 << 13.505;
}

void TestEStTariff::progressionTax()
{
    QFETCH(int, year);
    QFETCH(bool, joint);
    QFETCH(double, taxable);
    QFETCH(double, progression);
    QFETCH(double, tax);
    QFETCH(double, surcharge);
    QFETCH(double, averageRate);
    const TariffResult result = ProgressionTax({year, joint, 0}, taxable, progression);
    QCOMPARE(result.tax, tax);
    QCOMPARE(result.surcharge, surcharge);
    // The average rate is the one used on the taxable income, not the tax divided by the taxable
    // income.
    QCOMPARE(result.averageRate, averageRate);
}

void TestEStTariff::flatCapitalTax_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("surcharge");

    QTest::newRow("2008 no flat tax") << 2008 << 10000.0 << 0.0 << 0.0;
    QTest::newRow("1996 no flat tax") << 1996 << 10000.0 << 0.0 << 0.0;
    // 25 % of 1000 and 5.5 % of that tax.
    QTest::newRow("2009") << 2009 << 1000.0 << 250.0 << 13.75;
    // 1234.56 x 25 % = 308.64; up to 2010 the surcharge 308.64 x 5.5 % = 16.9752 stays unrounded.
    QTest::newRow("2010 surcharge unrounded") << 2010 << 1234.56 << 308.64 << 16.9752;
    QTest::newRow("2011 surcharge floored to cents") << 2011 << 1234.56 << 308.64 << 16.97;
    // Far below any exemption limit of the income tax, yet with surcharge.
    QTest::newRow("2026 no exemption limit") << 2026 << 1000.0 << 250.0 << 13.75;
    QTest::newRow("2026 large") << 2026 << 1000000.0 << 250000.0 << 13750.0;
    // The tax 308.6425 keeps its fourth decimal, while its surcharge 16.9753375 is floored to
    // cents.
    QTest::newRow("2040 as 2026") << 2040 << 1234.57 << 308.6425 << 16.97;
    QTest::newRow("nothing on 0") << 2026 << 0.0 << 0.0 << 0.0;
    QTest::newRow("nothing on a loss") << 2026 << -500.0 << 0.0 << 0.0;
}

void TestEStTariff::flatCapitalTax()
{
    QFETCH(int, year);
    QFETCH(double, income);
    QFETCH(double, tax);
    QFETCH(double, surcharge);
    const FlatTaxResult result = FlatCapitalTax(year, income);
    QCOMPARE(result.tax, tax);
    QCOMPARE(result.surcharge, surcharge);
}

// Creates no application object; these computations need no event loop.
QTEST_APPLESS_MAIN(TestEStTariff)
#include "tst_esttariff.moc"
