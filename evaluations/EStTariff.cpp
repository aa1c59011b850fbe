#include "evaluations/EStTariff.h"

#include "evaluations/EStYearTables.h"

#include <algorithm>
#include <cmath>

namespace EStTariff {

namespace {

// DM per EUR, the fixed conversion rate; the tariffs up to 2001 are written in DM.
constexpr double DemPerEur = 1.95583;
constexpr int LastDemYear = 2001;
constexpr int FirstFlatTaxYear = 2009;
constexpr double FlatTaxRate = 0.25;

// Up to 2000 every zone limit is inclusive ("not above", "up to"); from 2001 a zone ends below
// its limit.

double tax1997(double m)
{
    if (m <= 12095)
        return 0;
    if (m <= 55727) {
        const double y = m / 10000 - 1.2042;
        return (86.63 * y + 2590) * y;
    }
    if (m <= 120041) {
        const double y = m / 10000 - 5.5674;
        return (151.91 * y + 3346) * y + 12949;
    }
    return 0.53 * m - 22842;
}

double tax1998(double m)
{
    if (m <= 12365)
        return 0;
    if (m <= 58643) {
        const double y = m / 10000 - 1.2312;
        return (91.19 * y + 2590) * y;
    }
    if (m <= 120041) {
        const double y = m / 10000 - 5.859;
        return (151.96 * y + 3434) * y + 13938;
    }
    return 0.53 * m - 22843;
}

double tax1999(double m)
{
    if (m <= 13067)
        return 0;
    if (m <= 17063) {
        const double y = (m - 13014) / 10000;
        return (350.35 * y + 2390) * y;
    }
    if (m <= 66365) {
        const double y = (m - 17010) / 10000;
        return (101.31 * y + 2670) * y + 1011;
    }
    if (m <= 120041) {
        const double y = (m - 66312) / 10000;
        return (151.93 * y + 3669) * y + 16637;
    }
    return 0.53 * m - 22886;
}

double tax2000(double m)
{
    if (m <= 13499)
        return 0;
    if (m <= 17459) {
        const double y = (m - 13446) / 10000;
        return (262.76 * y + 2290) * y;
    }
    if (m <= 114695) {
        const double y = (m - 17442) / 10000;
        return (133.74 * y + 2500) * y + 957;
    }
    return 0.51 * m - 20575;
}

double tax2001(double m)
{
    m += 27;
    if (m < 14094)
        return 0;
    if (m < 18090) {
        const double y = (m - 14040) / 10000;
        return (387.89 * y + 1990) * y;
    }
    if (m < 107569) {
        const double y = (m - 18036) / 10000;
        return (142.49 * y + 2300) * y + 857;
    }
    return 0.485 * m - 19299;
}

double tax2002(double z)
{
    z += 18;
    if (z < 7236)
        return 0;
    if (z < 9252) {
        const double y = (z - 7200) / 10000;
        return (768.85 * y + 1990) * y;
    }
    if (z < 55008) {
        const double y = (z - 9216) / 10000;
        return (278.65 * y + 2300) * y + 432;
    }
    return 0.485 * z - 9872;
}

double tax2004(double z)
{
    if (z < 7665)
        return 0;
    if (z < 12740) {
        const double y = (z - 7664) / 10000;
        return (793.1 * y + 1600) * y;
    }
    if (z < 52152) {
        const double y = (z - 12739) / 10000;
        return (265.78 * y + 2405) * y + 1016;
    }
    return 0.45 * z - 8845;
}

// 2005 to 2008. The top rate of 45 % above 250000 came in 2007; in 2007 profit income stayed at
// 42 %. The share s of profit income in the taxable income moves the tax between the two:
// s = 0 gives 0.45 z - 15414, s = 1 gives 0.42 z - 7914. Splitting the amount into a profit
// and a non-profit part, each with its own offset, would subtract both offsets and let one euro
// of profit cut the tax by thousands; the share keeps the tax continuous and also works for a
// joint assessment, whose z is half the household's income.
double tax2005(int year, double z, double profitShare)
{
    if (z < 7665)
        return 0;
    if (z < 12740) {
        const double y = (z - 7664) / 10000;
        return (883.74 * y + 1500) * y;
    }
    if (z < 52152) {
        const double y = (z - 12739) / 10000;
        return (228.74 * y + 2397) * y + 989;
    }
    if (year < 2007 || z <= 250000)
        return 0.42 * z - 7914;
    if (year == 2007)
        return 0.45 * z - 15414 - 0.03 * (z - 250000) * profitShare;
    return 0.45 * z - 15414;
}

double tableTax(const EStYearTables::TariffRow &row, double z)
{
    // A zone "up to" a whole euro limit ends below the next euro (see EStYearTables.h).
    if (z < row.gfb + 1)
        return 0;
    if (z < row.e1 + 1) {
        const double y = (z - row.gfb) / 10000;
        return (row.a1 * y + row.b1) * y;
    }
    if (z < row.e2 + 1) {
        const double y = (z - row.e1) / 10000;
        return (row.a2 * y + 2397) * y + row.c2;
    }
    if (z < row.e3 + 1)
        return 0.42 * z - row.d;
    return 0.45 * z - row.e;
}

// The cut of the taxable income with rounding, applied to the EUR amount before any DM
// conversion.
double roundingStep(int year)
{
    if (year <= LastDemYear)
        return 54;
    if (year <= 2003)
        return 36;
    return 1;
}

const EStYearTables::SurchargeRow &surchargeRow(int year)
{
    const auto rows = EStYearTables::SurchargeRows();
    const auto *row = EStYearTables::RowForYear(rows, year);
    return row ? *row : rows.front();
}

// A surcharge in cents (rate in percent times EUR), floored when the year asks for it.
double surchargeFromCents(const EStYearTables::SurchargeRow &row, double cents)
{
    return row.cents ? FloorWhole(cents) / 100 : cents / 100;
}

} // namespace

double FloorWhole(double value)
{
    return std::floor(value + 1e-9);
}

double TariffZoneTax(int year, double amount, double profitShare)
{
    year = std::max(year, FirstYear);
    if (const auto *row = EStYearTables::RowForYear(EStYearTables::TariffRows(), year))
        return tableTax(*row, amount);
    switch (year) {
    case 1997:
        return tax1997(amount);
    case 1998:
        return tax1998(amount);
    case 1999:
        return tax1999(amount);
    case 2000:
        return tax2000(amount);
    case 2001:
        return tax2001(amount);
    case 2002:
    case 2003:
        return tax2002(amount);
    case 2004:
        return tax2004(amount);
    default:
        return tax2005(year, amount, profitShare);
    }
}

TariffResult TariffTax(const Household &household, bool rounding, double taxableIncome)
{
    TariffResult result;
    if (taxableIncome <= 0)
        return result;
    const int year = std::max(household.year, FirstYear);
    double z = household.joint ? taxableIncome / 2 : taxableIncome;
    if (rounding) {
        const double step = roundingStep(year);
        z = FloorWhole(z / step) * step;
    }
    const double profitShare = std::clamp(household.profitIncome / taxableIncome, 0.0, 1.0);
    double tax = year <= LastDemYear ? TariffZoneTax(year, z * DemPerEur) / DemPerEur
                                     : TariffZoneTax(year, z, profitShare);
    if (rounding)
        tax = FloorWhole(tax);
    if (tax <= 0)
        return result;
    if (household.joint)
        tax *= 2;
    result.tax = tax;
    result.surcharge = SolidaritySurcharge(year, household.joint, tax);
    result.averageRate = tax / taxableIncome * 100;
    return result;
}

double SolidaritySurcharge(int year, bool joint, double incomeTax)
{
    if (incomeTax <= 0)
        return 0;
    const EStYearTables::SurchargeRow &row = surchargeRow(year);
    double cents = incomeTax * row.rate;
    if (row.limit > 0) {
        const double limit = joint ? 2 * row.limit : row.limit;
        if (incomeTax <= limit)
            return 0;
        cents = std::min(cents, (incomeTax - limit) * row.taperRate);
    }
    return surchargeFromCents(row, cents);
}

double MarginalRate(const Household &household, double taxableIncome)
{
    return (TariffTax(household, false, taxableIncome + 1).tax -
            TariffTax(household, false, taxableIncome).tax) *
           100;
}

TariffResult ProgressionTax(const Household &household, double taxableIncome,
                            double progressionIncome)
{
    if (taxableIncome <= 0)
        return {};
    const TariffResult tariff = TariffTax(household, true, taxableIncome + progressionIncome);
    if (progressionIncome <= 0)
        return tariff;
    TariffResult result;
    result.averageRate = tariff.averageRate;
    result.tax = taxableIncome * tariff.averageRate / 100;
    result.surcharge = SolidaritySurcharge(household.year, household.joint, result.tax);
    return result;
}

FlatTaxResult FlatCapitalTax(int year, double capitalIncome)
{
    FlatTaxResult result;
    if (capitalIncome <= 0 || year < FirstFlatTaxYear)
        return result;
    result.tax = capitalIncome * FlatTaxRate;
    // No exemption limit: the flat tax's surcharge is always the plain rate.
    const EStYearTables::SurchargeRow &row = surchargeRow(year);
    result.surcharge = surchargeFromCents(row, result.tax * row.rate);
    return result;
}

} // namespace EStTariff
