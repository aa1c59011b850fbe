/*
 * Computes German income-tax allowances, minimum deductions and the provision deduction from plain
 * amounts; only the child allowance and the 2005 lump-sum share read the year tables of
 * EStYearTables. Helpers sum a value over the household's persons and pick the joint or single
 * amount. The old cap and the old lump sum share one capping routine. ProvisionDeduction sits on
 * top: it takes the best cap in force and, before 2010, the lump sum when that is higher.
 */
#include "evaluations/EStAllowances.h"

#include "evaluations/EStYearTables.h"

#include <algorithm>

namespace EStAllowances {

namespace {

// From this year the saver's allowance only caps the claim by the capital income, and
// FlatRateCapitalIncome returns nonzero values.
constexpr int FirstFlatTaxYear = 2009;

double jointOrSingle(bool joint, double jointAmount, double singleAmount)
{
    return joint ? jointAmount : singleAmount;
}

template <typename Value> double sumOver(const ProvisionHousehold &household, Value value)
{
    double sum = 0;
    for (const ProvisionPerson &person : household.persons)
        sum += value(person);
    return sum;
}

// The advance and basic amount of the old cap and lump sum; the advance amount shrinks by 16 %
// of the wage base.
struct OldAmounts
{
    double advance;
    double basic;
};

OldAmounts oldAmounts(bool joint, double wageBase)
{
    const double advance = jointOrSingle(joint, 6136, 3068);
    // Example joint, wage base 10000: advance 6136 - 1600 = 4536; from a base of 38350 (single
    // 19175) the advance stays 0 instead of going negative.
    return {std::max(advance - 0.16 * wageBase, 0.0), jointOrSingle(joint, 2668, 1334)};
}

// Up to advance plus basic amount in full, of the rest half, at most half the basic amount.
double oldCapped(const OldAmounts &amounts, double expenses)
{
    const double full = amounts.advance + amounts.basic;
    const double rest = expenses > full ? (expenses - full) / 2 : 0;
    // Example single, advance 3068, basic 1334, expenses 6000: full 4402, rest 799 capped at 667,
    // result 5069; expenses up to full pass unchanged.
    return std::min(expenses, full) + std::min(rest, amounts.basic / 2);
}

// The per-person cap of other provision expenses: the higher amount for the self-employed
// (profit income and no wages), who pay their health insurance themselves.
double otherProvisionCap(const ProvisionHousehold &household, double lower, double higher)
{
    return sumOver(household, [&](const ProvisionPerson &p) {
        // Wages win over profit income; with the 2005 amounts, a self-employed person and an
        // employee together give 2400 + 1500 = 3900.
        if (p.wages > 0)
            return lower;
        return p.profitIncome > 0 ? higher : lower;
    });
}

// The pension part shared by the caps from 2005: 60 % of employee and employer contributions
// up to the cap, less the tax-free employer share.
double pensionPart(const ProvisionHousehold &household)
{
    const double employee = sumOver(household, [](const auto &p) { return p.employeePension; });
    const double other = sumOver(household, [](const auto &p) { return p.otherPension; });
    // Employee contributions count twice, once again as the employer share. Example single,
    // employee 3000, other 500: min(6500, 12000) * 0.6 - 3000 = 900.
    return std::min(2 * employee + other, jointOrSingle(household.joint, 24000, 12000)) * 0.6 -
           employee;
}

double wageBase(const ProvisionHousehold &household)
{
    return sumOver(household, [](const ProvisionPerson &p) {
        // A person's negative base lowers the household's sum.
        return p.wages - p.incomeDeduction - p.wageDeduction;
    });
}

double lumpSumShare(int year)
{
    const auto rows = EStYearTables::LumpSumShareRows();
    const auto *row = EStYearTables::RowForYear(rows, year);
    // A year without a row takes the first row's share.
    return row ? row->share : rows.front().share;
}

} // namespace

double ChildAllowancePerChild(int year)
{
    const auto *row = EStYearTables::RowForYear(EStYearTables::ChildAllowanceRows(), year);
    return row ? row->perChild : 0;
}

double ChildAllowance(int year, double children)
{
    return children * ChildAllowancePerChild(year);
}

double SaversAllowanceLimit(int year, bool joint)
{
    return year >= 2007 ? jointOrSingle(joint, 1602, 801) : jointOrSingle(joint, 2842, 1421);
}

double SaversAllowance(int year, bool joint, double claimed, double capitalIncome)
{
    double allowance = claimed;
    if (year >= FirstFlatTaxYear) {
        allowance = std::min(claimed, capitalIncome);
    } else {
        const double limit = SaversAllowanceLimit(year, joint);
        // Example single 2005, limit 1421: claim 500 with capital income 1000 gives 1000; claim
        // 2000 with income 3000 stays 2000; claim 2000 with income 1200 gives 1200.
        if (claimed < limit || claimed > capitalIncome)
            allowance = std::min(capitalIncome, limit);
    }
    // Keeps negative capital income from yielding a negative allowance.
    return std::max(allowance, 0.0);
}

FlatRateCapital FlatRateCapitalIncome(int year, bool joint, double capitalIncome)
{
    if (year < FirstFlatTaxYear)
        return {};
    const double allowance =
        std::max(std::min(capitalIncome, jointOrSingle(joint, 1602, 801)), 0.0);
    // Example single, capital income 500: allowance 500, income 0; capital income 2000: allowance
    // 801, income 1199.
    return {allowance, std::max(capitalIncome - allowance, 0.0)};
}

double WageExpenses(double wages, double wageDeduction, double expenses)
{
    const double maximum = wages - wageDeduction;
    // Example: wages 10000 with claim 500 gives 920; wages 600 give 600; a wage deduction above
    // the wages gives 0.
    if (expenses < 920 || expenses > maximum)
        return std::min(std::max(920.0, expenses), std::max(maximum, 0.0));
    return expenses;
}

double OtherIncomeExpenses(double income, double expenses)
{
    if (expenses < 102 || expenses > income)
        return std::min(std::max(102.0, expenses), income);
    return expenses;
}

double MinimumSpecialExpenses(bool joint, double specialExpenses)
{
    return std::max(specialExpenses, jointOrSingle(joint, 72, 36));
}

double ReasonableBurden(bool joint, double children, double sumOfIncome)
{
    // Percent by band (rows) and children (columns: none single, none joint, 1 or 2, 3 or more).
    static constexpr double Percent[3][4] = {{5, 4, 2, 1}, {6, 5, 3, 1}, {7, 6, 4, 2}};
    // Example joint, no children, sum 40000: band 1, column 1, 5 % gives 2000. Half a child counts
    // as none, 2.5 children as one or two.
    const int band = sumOfIncome < 15340 ? 0 : sumOfIncome < 51130 ? 1 : 2;
    const int column = children < 1 ? (joint ? 1 : 0) : children < 3 ? 2 : 3;
    // A negative sum of income must not turn the burden into an extra deduction.
    return std::max(sumOfIncome * Percent[band][column] / 100, 0.0);
}

double ProvisionCapOld(const ProvisionHousehold &household)
{
    // A person born on or before this date, or with no valid birth date, gets no care extra; each
    // entitled person adds at most 184.
    static const QDate CareCutoff(1957, 12, 31);
    const double wages = sumOver(household, [](const auto &p) { return p.wages; });
    const double expenses =
        sumOver(household, [](const auto &p) { return p.employeePension + p.otherProvision; });
    // The extra amount for care insurance of persons born after 1957.
    const double care = sumOver(household, [](const ProvisionPerson &p) {
        const bool entitled = p.birthDate.isValid() && p.birthDate > CareCutoff;
        return entitled && p.careInsurance > 0 ? std::min(p.careInsurance, 184.0) : 0.0;
    });
    // Unlike the old lump sum, the advance amount here shrinks by 16 % of the gross wages, not of
    // the wage base.
    return care + oldCapped(oldAmounts(household.joint, wages), expenses);
}

double ProvisionCap2005(const ProvisionHousehold &household)
{
    const double other =
        sumOver(household, [](const auto &p) { return p.otherProvision + p.basicHealthAndCare; });
    // Example single self-employed person: other expenses of 3000 are capped at 2400.
    return pensionPart(household) + std::min(other, otherProvisionCap(household, 1500, 2400));
}

double ProvisionCap2010(const ProvisionHousehold &household)
{
    const double other = sumOver(household, [](const auto &p) { return p.otherProvision; });
    const double basic = sumOver(household, [](const auto &p) { return p.basicHealthAndCare; });
    // Basic health and care contributions are deductible in full, even above the cap.
    const double cap = std::max(otherProvisionCap(household, 1900, 2800), basic);
    // Example single employee, other 1000, basic 2500: cap max(1900, 2500) = 2500, so 2500 counts
    // besides the pension part.
    return pensionPart(household) + std::min(other + basic, cap);
}

double ProvisionCapBest(const ProvisionHousehold &household)
{
    double best = 0;
    if (household.year >= 2010)
        best = std::max(ProvisionCap2010(household), ProvisionCap2005(household));
    else if (household.year >= 2005)
        best = ProvisionCap2005(household);
    // Before 2005 best stays 0, so the old cap counts, floored at 0.
    return std::max(ProvisionCapOld(household), best);
}

double ProvisionLumpSumOld(const ProvisionHousehold &household)
{
    const double base = wageBase(household);
    // A base of 0 or less gives no lump sum, reduced or not.
    if (base <= 0)
        return 0;
    if (household.reduced) {
        const double limit = jointOrSingle(household.joint, 11340, 5670);
        // Example joint reduced, base 10000: 2000; from a base of 11340 the flat 2268 applies.
        return base < limit ? 0.2 * base : jointOrSingle(household.joint, 2268, 1134);
    }
    // The unreduced lump sum is 20 % of the base, capped like expenses by the old amounts.
    return oldCapped(oldAmounts(household.joint, base), 0.2 * base);
}

double ProvisionLumpSum2005(const ProvisionHousehold &household)
{
    const double base = wageBase(household);
    const double pension = sumOver(household, [](const auto &p) { return p.employeePension; });
    const double cap = jointOrSingle(household.joint, 3000, 1500);
    // Example single reduced without pension contributions, base 20000: min(2200, 1500) = 1500.
    if (household.reduced && pension <= 0)
        return std::min(0.11 * base, cap);
    const double other =
        household.reduced ? 3000 : std::min(base * lumpSumShare(household.year), cap);
    // Example single, not reduced, pension 2000: 2000 / 2 * 0.5 = 500, plus the year's share of
    // the base up to 1500.
    return pension / 2 * 0.5 + other;
}

double ProvisionLumpSumBest(const ProvisionHousehold &household)
{
    const double old = ProvisionLumpSumOld(household);
    return household.year >= 2005 ? std::max(old, ProvisionLumpSum2005(household)) : old;
}

double ProvisionDeduction(const ProvisionHousehold &household)
{
    // From 2010 the lump sum no longer competes.
    if (household.year >= 2010)
        return ProvisionCapBest(household);
    return std::max(ProvisionCapBest(household), ProvisionLumpSumBest(household));
}

} // namespace EStAllowances
