#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The arithmetic of the pension gap without a database: the payment plans of the savings and
// the pension phase as plain rows, their projection to the end of the phase, the rate the
// pension phase takes over from the savings phase's mix of kinds, the pension and need rows,
// and the monthly saving that closes a gap. The calculation (VxPersRentenberechnung) reads
// its plans into these rows, calls the functions and writes the rows back.
//
// Amounts are Money (two places in the plans), rates are percent a year with four places,
// growth works in double and is rounded once into Money, halves to the even neighbour.
namespace PensionGap {

// One row of a payment plan, as the columns of the plan tables hold it.
struct PlanRow
{
    QDate date;
    Money amount;
    Money rate;                    // percent a year, four places
    std::optional<Money> interest; // written by Project; empty until then
    int kindId = 0;                // VxBetTypId; 0 for pension, need and capital rows
    QString description;           // kind name, or "Rente", "Bedarf", "Vermögensstand"
};
using Plan = std::vector<PlanRow>;

inline const QString PensionText = QStringLiteral("Rente");
inline const QString NeedText = QStringLiteral("Bedarf");
inline const QString CapitalText = QStringLiteral("Vermögensstand");

struct Projection
{
    Money endValue;      // every row grown to the end of the phase
    double weighted = 0; // W: the amounts weighted by the share of the phase they are invested
    Money interest;      // I: the sum of the rows' stored interest
};

// Sorts the plan by date (rows of one day keep their order) and grows every row with a rate
// and an amount to the phase end: the row's interest is the grown value less the amount,
// rounded to cents and stored in the row; I sums the stored interest. The end value is the
// sum of the grown values (the amounts of rows without growth as they are), rounded once.
// W adds each amount times the years from its date to the phase end over the years of the
// phase (0 for a phase of no length). An empty plan gives zeros.
Projection Project(Plan &plan, const QDate &phaseStart, const QDate &phaseEnd);

// The sum of the plan's amounts.
Money SumAmounts(const Plan &plan);

// The rate of the pension phase from the savings plan's final mix of kinds: per kind (in the
// order the kinds first appear) the total of amount and interest (an empty interest counts
// 0) and the kind's rate; G the total over all rows. When G > 0 the kinds with a total other
// than 0 and a rate above 0 add rate * total / G; else 0. Not rounded.
double WeightedKindRate(const Plan &savingsPlan, const std::function<double(int kindId)> &rateOf);

// The rows of the pension phase from start to end: for each of the months steps from the
// retirement date that stay on or before the end (MonthsBetween), a "Rente" row with the
// pension grown once per calendar year since the start's year and a "Bedarf" row with the
// need, negative; both dated start moved by the step and grown at the phase rate.
void AppendPensionRows(Plan &plan, const QDate &retirement, const QDate &start, const QDate &end,
                       Money pension, Money pensionIncrease, Money need, Money phaseRate);

// The monthly saving that reaches the gap (negative, like the gap) by the retirement date:
// with i = yearly rate / 1200 and n whole months left, gap * i / ((1 + i)^n - 1) for i > 0,
// else gap / n; the whole gap when no whole month is left (it is due at once). 0 for a
// gap that is none (above 0 or 0).
Money MonthlySaving(Money gap, int monthsLeft, Money yearlyRate);

// A rate rounded to four places, halves to the even neighbour.
Money RoundRate(double rate);

} // namespace PensionGap
