#pragma once

// The German income-tax tariff from 1997 on: tax, solidarity surcharge, average and marginal
// rate, and the flat tax on capital income.
//
// Every amount here is EUR. The assessment keeps its positions in the index currency; it converts
// the amounts it passes in with IndexCurrencyToEur at 31 December of the assessment year and the
// results back with EurToIndexCurrency at the same date. The tariff therefore rounds in whole
// euros, as the law does, whatever the index currency is.
//
// Years before 1997 are computed as 1997; years after the last table row as that row.
namespace EStTariff {

// The first year with a tariff of its own; earlier years are computed as this one.
constexpr int FirstYear = 1997;

// What the tariff needs to know of the household assessment.
struct Household
{
    int year = 0;
    // More than one person: splitting.
    bool joint = false;
    // The sum of the persons' profit income (positions 1 to 3). Only the top zone of 2007
    // uses it, as its share in the taxable income passed to the tariff.
    double profitIncome = 0;
};

struct TariffResult
{
    double tax = 0;
    double surcharge = 0;
    double averageRate = 0; // percent of the taxable income passed in
};

struct FlatTaxResult
{
    double tax = 0;
    double surcharge = 0;
};

// The income tax of the household on the taxable income, with its surcharge and average rate;
// all 0 for an income or tax not above 0. With rounding the income is cut down to the step of
// the year (54 EUR up to 2001, 36 EUR in 2002 and 2003, whole euros from 2004) and the tax
// truncated to whole euros; without it (the marginal rate) neither happens.
TariffResult TariffTax(const Household &household, bool rounding, double taxableIncome);

// The tax of one person by the zone table of the year, unrounded: the amount is DM up to 2001
// and EUR from 2002; the shift of 2001 (+27 DM) and of 2002/2003 (+18 EUR) is applied here, and
// so is the tax's unit (DM up to 2001). profitShare (0 to 1) is the part of the taxable income
// that is profit income, used by the top zone of 2007 only.
double TariffZoneTax(int year, double amount, double profitShare = 0);

// The solidarity surcharge on an income tax of the household: 7.5 % in 1997, 5.5 % from 1998,
// both unrounded up to 2010; from 2011 with the year's exemption limit (doubled when joint) and
// taper, floored to cents.
double SolidaritySurcharge(int year, bool joint, double incomeTax);

// The increase of the unrounded tariff tax by one more euro of taxable income, in percent.
double MarginalRate(const Household &household, double taxableIncome);

// The tax on income under the progression clause: with progression income above 0 the taxable
// income is taxed at the average rate of taxable plus progression income, and the surcharge is
// that of this tax; otherwise it is the rounded tariff of both together. The child-allowance
// check calls it with the allowance included in the taxable income when it tries it. A taxable
// income not above 0 gives 0.
TariffResult ProgressionTax(const Household &household, double taxableIncome,
                            double progressionIncome);

// The flat tax of 25 % on capital income from 2009 (0 before and for income not above 0) with
// its surcharge of 5.5 % without exemption limit, floored to cents from 2011.
FlatTaxResult FlatCapitalTax(int year, double capitalIncome);

// Truncates to whole units, allowing for the binary representation of an exact result: each
// zone formula yields an amount with a few decimals at most, which in double may lie just
// below the whole number it equals.
double FloorWhole(double value);

} // namespace EStTariff
