#pragma once

#include <QDate>
#include <QList>

// Allowances, minimum deductions and the deduction of provision expenses of the German income
// tax, as pure functions of the values the assessment gathers from its positions. "joint" is an
// assessment with more than one person; "sum" means the sum of a position over the persons.
//
// Every amount is EUR (see EStTariff.h): the assessment converts the values it passes in with
// IndexCurrencyToEur at 31 December of the year and the results back with EurToIndexCurrency.
// Each rule is a combination of sums, shares, minima and maxima of its amounts, so this gives
// the same result as converting the fixed EUR amounts into the index currency instead.
namespace EStAllowances {

// The child allowance per child of the year: 0 before 1997, the same for joint and single.
double ChildAllowancePerChild(int year);
// children x the allowance per child (the number of children may be fractional).
double ChildAllowance(int year, double children);

// The limit of the saver's allowance: up to 2006 2842 joint / 1421 single, from 2007 1602 / 801
// (from 2009 the allowance on capital income under the flat tax).
double SaversAllowanceLimit(int year, bool joint);
// The saver's allowance to apply to the capital income of position 5 (its sum), given the sum
// of the claimed amounts: up to 2008 position 36, whose claim is kept
// when it is at least the limit and the capital income covers it, otherwise replaced by the
// capital income up to the limit; from 2009 position 41, the claim up to the capital income.
// Never below 0.
double SaversAllowance(int year, bool joint, double claimed, double capitalIncome);

struct FlatRateCapital
{
    double allowance = 0; // position 40
    double income = 0;    // position 42: the capital income under the flat tax
};
// From 2009: the capital income (sum of position 39) less the allowance of 1602 joint / 801
// single, neither below 0. Before 2009 both are 0.
FlatRateCapital FlatRateCapitalIncome(int year, bool joint, double capitalIncome);

// The work-related expenses of wages (position 23) after the minimum rule: at least 920, at
// most the wages less the wage deduction (position 27), and never below 0 by that cap. A claim
// within these bounds stays.
double WageExpenses(double wages, double wageDeduction, double expenses);
// The expenses of other income (position 37): at least 102, at most the income.
double OtherIncomeExpenses(double income, double expenses);

// The special expenses besides provision expenses (sum of position 9), raised to at least
// 72 joint / 36 single.
double MinimumSpecialExpenses(bool joint, double specialExpenses);

// The reasonable burden on extraordinary expenses: a percentage of the sum of income by band
// (below 15340, below 51130, from 51130) and number of children (below 1, below 3, from 3),
// not below 0.
double ReasonableBurden(bool joint, double children, double sumOfIncome);

// The values of one person that the provision deduction reads.
struct ProvisionPerson
{
    QDate birthDate = {};          // from the person record; invalid when not known
    double profitIncome = 0;       // positions 1 + 2 + 3
    double wages = 0;              // position 4
    double incomeDeduction = 0;    // position 11
    double employeePension = 0;    // position 24
    double otherPension = 0;       // position 25
    double otherProvision = 0;     // position 26
    double wageDeduction = 0;      // position 27
    double careInsurance = 0;      // position 35
    double basicHealthAndCare = 0; // position 43
};

struct ProvisionHousehold
{
    int year = 0;
    bool joint = false;
    // "gekürzte Vorsorgepauschale (f. Beamte)"
    bool reduced = false;
    QList<ProvisionPerson> persons;
};

// The deductible provision expenses by the caps of the rules up to 2004.
double ProvisionCapOld(const ProvisionHousehold &household);
// ... by the caps of the rules from 2005.
double ProvisionCap2005(const ProvisionHousehold &household);
// ... by the caps of the rules from 2010.
double ProvisionCap2010(const ProvisionHousehold &household);
// The best of the caps in force in the year, at least that of the rules up to 2004.
double ProvisionCapBest(const ProvisionHousehold &household);

// The provision lump sum of the rules up to 2004, with or without the reduced flag.
double ProvisionLumpSumOld(const ProvisionHousehold &household);
// The provision lump sum of the rules from 2005 (share of the wages by the year table).
double ProvisionLumpSum2005(const ProvisionHousehold &household);
// The better of both lump sums (only the old one before 2005).
double ProvisionLumpSumBest(const ProvisionHousehold &household);

// The provision deduction (position 34): from 2010 the caps only, before 2010 the better of
// caps and lump sum.
double ProvisionDeduction(const ProvisionHousehold &household);

} // namespace EStAllowances
