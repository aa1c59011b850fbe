#include "evaluations/EStYearTables.h"

namespace EStYearTables {

namespace {

// clang-format off
// The tariffs of 1997 to 2008 do not fit this shape (DM amounts, shifted zone variables, other
// zone counts); they are code in EStTariff.cpp. 2009 and 2010 were published as "z below
// limit" zones, which is exactly this shape with every limit one euro lower.
constexpr TariffRow Tariffs[] = {
    //  year   gfb    e1     a1       b1    e2     a2      c2       e3      d         e
    {2009,  7834, 13139,  939.68, 1400, 52551, 228.74, 1007,    250400,  8064,    15576},
    {2010,  8004, 13469,  912.17, 1400, 52881, 228.74, 1038,    250730,  8172,    15694},
    {2011,  8004, 13469,  912.17, 1400, 52881, 228.74, 1038,    250730,  8172,    15694}, // to 2012
    {2013,  8130, 13469,  933.70, 1400, 52881, 228.74, 1014,    250730,  8196,    15718},
    {2014,  8354, 13469,  974.58, 1400, 52881, 228.74,  971,    250730,  8239,    15761},
    {2015,  8472, 13469,  997.60, 1400, 52881, 228.74,  948.68, 250730,  8261.29, 15783.19},
    {2016,  8652, 13669,  993.62, 1400, 53665, 225.40,  952.48, 254446,  8394.14, 16027.52},
    {2017,  8820, 13769, 1007.27, 1400, 54057, 223.76,  939.57, 256303,  8475.44, 16164.53},
    {2018,  9000, 13996,  997.80, 1400, 54949, 220.13,  948.49, 260532,  8621.75, 16437.70},
    {2019,  9168, 14254,  980.14, 1400, 55960, 216.16,  965.58, 265326,  8780.90, 16740.68},
    {2020,  9408, 14532,  972.87, 1400, 57051, 212.02,  972.79, 270500,  8963.74, 17078.74},
    {2021,  9744, 14753,  995.21, 1400, 57918, 208.85,  950.96, 274612,  9136.63, 17374.99},
    {2022, 10347, 14926, 1088.67, 1400, 58596, 206.43,  869.32, 277825,  9336.45, 17671.20},
    {2023, 10908, 15999,  979.18, 1400, 62809, 192.59,  966.53, 277825,  9972.98, 18307.73},
    // 2024: the tariff as amended in December 2024, which replaced the first one retroactively.
    {2024, 11784, 17005,  954.80, 1400, 66760, 181.19,  991.21, 277825, 10636.31, 18971.06},
    {2025, 12096, 17443,  932.30, 1400, 68480, 176.64, 1015.13, 277825, 10911.92, 19246.67},
    {2026, 12348, 17799,  914.51, 1400, 69878, 173.10, 1034.87, 277825, 11135.63, 19470.38},
};

// No row before 1997: earlier years have no child allowance.
constexpr ChildAllowanceRow ChildAllowances[] = {
    {1997, 3534}, {2000, 5080}, {2002, 5808}, {2009, 6024}, {2010, 7008}, {2015, 7152},
    {2016, 7248}, {2017, 7356}, {2018, 7428}, {2019, 7620}, {2020, 7812}, {2021, 8388},
    {2023, 8952}, {2024, 9540}, {2025, 9600}, {2026, 9756},
};

// Up to 2010 the surcharge is the plain rate of the tax, unrounded; from 2011 the exemption
// limit with its taper applies and the amount is floored to cents.
constexpr SurchargeRow Surcharges[] = {
    // year  rate limit  taper  cents
    {1997, 7.5,     0,    0, false},
    {1998, 5.5,     0,    0, false},
    {2011, 5.5,   972,   20, true},
    {2021, 5.5, 16956, 11.9, true},
    {2023, 5.5, 17543, 11.9, true},
    {2024, 5.5, 18130, 11.9, true},
    {2025, 5.5, 19950, 11.9, true},
    {2026, 5.5, 20350, 11.9, true},
};

// 11 %: the law's share of the wages for the part of the lump sum capped at 1500 / 3000.
constexpr LumpSumShareRow LumpSumShares[] = {
    {2005, 0.11},
};
// clang-format on

} // namespace

std::span<const TariffRow> TariffRows()
{
    return Tariffs;
}

std::span<const ChildAllowanceRow> ChildAllowanceRows()
{
    return ChildAllowances;
}

std::span<const SurchargeRow> SurchargeRows()
{
    return Surcharges;
}

std::span<const LumpSumShareRow> LumpSumShareRows()
{
    return LumpSumShares;
}

} // namespace EStYearTables
