#pragma once

#include <array>

// The income-tax positions (VxEStPosition ids) the program knows by their role. Every other id
// of a template is data: it is stored and shown, the computation leaves it alone.
namespace EStPos {
enum : int {
    Profit1 = 1, // profit incomes, together the profit income of a person
    Profit2 = 2,
    Profit3 = 3,
    Wages = 4,                  // base of 23, 27, the provision lump sums and the 16 % reduction
    CapitalIncomeUpTo2008 = 5,  // base of the saver's allowance
    RentalIncome = 6,           // rental income
    OtherIncome = 7,            // other income, expenses 37
    ProgressionIncome = 8,      // not taxed, raises the rate
    SpecialExpenses = 9,        // besides provision expenses (minimum 36 / 72)
    ExtraordinaryBurdens = 10,  // extraordinary burdens
    PersonIncomeDeduction = 11, // from the persons' income in the sum of income
    HouseholdDeduction = 12,    // from the sum of income
    TotalIncomeDeduction1 = 13, // from the total income, not below 0
    TotalIncomeDeduction2 = 14, // in the total income
    TotalIncomeDeduction3 = 15, // from the total income, not below 0
    TotalIncomeDeductionPersons = 16, // in the total income, summed from the persons
    TotalIncomeAddition = 17,         // in the total income, summed from the persons
    ChildAllowance = 18,              // computed
    TaxableDeduction1 = 19,           // from the total income to the taxable income
    TaxableDeduction2 = 20,
    PersonIncomeAddition = 21,         // addition to a person's income
    PersonIncomeSubtraction = 22,      // deduction from a person's income
    WorkExpenses = 23,                 // of wages, at least 920
    EmployeePensionContributions = 24, // employee pension contributions
    OtherPensionContributions = 25,    // other pension contributions
    OtherProvisionExpenses = 26,       // other provision expenses
    WageDeduction = 27,                // deduction from wages
    ReasonableBurden = 28,             // computed
    SumOfIncome = 31,                  // computed
    TotalIncome = 32,                  // computed
    TaxableIncome = 33,                // computed
    ProvisionDeduction = 34,           // computed
    CareContributions = 35,            // persons born after 31.12.1957 (old provision cap)
    SaversAllowanceUpTo2008 = 36,      // the persons' values, capped by the household
    OtherIncomeExpenses = 37,          // at least 102
    ChildBenefit = 38,                 // compared with the child allowance
    CapitalIncome = 39,                // from 2009
    SaversAllowance = 40,              // from 2009, computed
    SaversAllowanceOnPos5 = 41,        // from 2009: the persons' values, capped by the household
    FlatTaxCapitalIncome = 42,         // computed
    BasicHealthContributions = 43,     // basic health and care contributions
};

// Asset classes report their positions as a set of 256 bits: higher ids never get asset values.
inline constexpr int MaxAssetPosition = 255;

// The kinds of VxEStPosition (VxEStPosArtId). Kind 1 keeps the sign of negative asset sums,
// every other kind makes them positive.
namespace Kind {
enum : int { Income = 1, Deduction = 2, Computed = 3 };
}

// The income positions of other income and expenses (kind 1).
inline constexpr std::array<int, 12> IncomeSet{1, 2, 3, 4, 5, 6, 7, 8, 17, 21, 38, 39};
// One set shared by insurance contracts and other income and expenses.
inline constexpr std::array<int, 12> ContributionSet{9, 10, 16, 23, 24, 25, 26, 35, 36, 37, 41, 43};
// The positions only the computation fills (kind 3); every other position is kind 2.
inline constexpr std::array<int, 8> ComputedSet{18, 28, 31, 32, 33, 34, 40, 42};

} // namespace EStPos
