#pragma once

#include <span>

// The parts of the income-tax law that change from year to year, as data. A row holds from its
// year until the year of the next row; the last row also holds for every later year, so later
// assessments are projections with the law in force today. Amounts are EUR.
namespace EStYearTables {

// The tariff of one year for one person (the splitting of a joint assessment is applied by the
// caller), in the shape of the Ministry of Finance's yearly program flowcharts:
//   z up to gfb:          0
//   zone 1, up to e1:     y = (z - gfb) / 10000, t = (a1 y + b1) y
//   zone 2, up to e2:     y = (z - e1) / 10000,  t = (a2 y + 2397) y + c2
//   42 % zone, up to e3:  t = 0.42 z - d
//   top zone:             t = 0.45 z - e
// "up to" means below the next whole euro, so that fractional amounts (the marginal rate works
// without rounding) fall into the zone their whole euro belongs to.
struct TariffRow
{
    int year;
    double gfb, e1, a1, b1, e2, a2, c2, e3, d, e;
};

// The child allowance per child (both parents, including the care and education allowance).
struct ChildAllowanceRow
{
    int year;
    double perChild;
};

// The solidarity surcharge on the income tax. limit is the exemption limit of a single
// assessment (doubled for a joint one; 0 = none): a tax up to the limit carries no surcharge,
// above it the surcharge is at most taperRate percent of the tax exceeding the limit.
struct SurchargeRow
{
    int year;
    double rate;      // percent of the income tax
    double limit;     // EUR of income tax, single assessment
    double taperRate; // percent
    bool cents;       // the surcharge is floored to cents
};

// The share of the wage base in the provision lump sum of 2005 and later (without the reduced
// flag), capped at 1500 single / 3000 joint by the computation.
struct LumpSumShareRow
{
    int year;
    double share;
};

std::span<const TariffRow> TariffRows();
std::span<const ChildAllowanceRow> ChildAllowanceRows();
std::span<const SurchargeRow> SurchargeRows();
std::span<const LumpSumShareRow> LumpSumShareRows();

// The row in force in the year: the last row whose year is not after it; nullptr when the year
// lies before the first row.
template <typename Row> const Row *RowForYear(std::span<const Row> rows, int year)
{
    const Row *found = nullptr;
    for (const Row &row : rows) {
        if (row.year > year)
            break;
        found = &row;
    }
    return found;
}

} // namespace EStYearTables
