#include "evaluations/VxPensionGapCalc.h"

#include "persons/VxFinancial.h"
#include "support/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace PensionGap {

Money RoundRate(double rate)
{
    return RoundToMoney(rate, 4);
}

Projection Project(Plan &plan, const QDate &phaseStart, const QDate &phaseEnd)
{
    Projection result;
    if (plan.empty())
        return result;
    const double years = std::max(0.0, YearSpan(phaseStart, phaseEnd));
    std::stable_sort(plan.begin(), plan.end(),
                     [](const PlanRow &a, const PlanRow &b) { return a.date < b.date; });
    double end = 0;
    for (PlanRow &row : plan) {
        if (!row.rate.isZero() && !row.amount.isZero()) {
            const double amount = row.amount.toDouble();
            const double grown = GrowValue(row.date, phaseEnd, amount, row.rate.toDouble());
            row.interest = RoundToMoney(grown - amount, 2);
            result.interest += *row.interest;
            end += grown;
        } else {
            end += row.amount.toDouble();
        }
        if (years > 0)
            result.weighted += row.amount.toDouble() * YearSpan(row.date, phaseEnd) / years;
    }
    result.endValue = RoundToMoney(end, 2);
    return result;
}

Money SumAmounts(const Plan &plan)
{
    Money sum;
    for (const PlanRow &row : plan)
        sum += row.amount;
    return sum;
}

double WeightedKindRate(const Plan &savingsPlan, const std::function<double(int kindId)> &rateOf)
{
    std::vector<std::pair<int, Money>> kinds; // first appearance order
    Money total;
    for (const PlanRow &row : savingsPlan) {
        const Money value = row.amount + row.interest.value_or(Money());
        total += value;
        auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&](const auto &kind) { return kind.first == row.kindId; });
        if (found == kinds.end())
            kinds.emplace_back(row.kindId, value);
        else
            found->second += value;
    }
    if (!(total > Money()))
        return 0;
    double rate = 0;
    for (const auto &[kindId, kindTotal] : kinds) {
        if (kindTotal.isZero())
            continue;
        const double kindRate = rateOf(kindId);
        if (kindRate > 0)
            rate += kindRate * kindTotal.toDouble() / total.toDouble();
    }
    return rate;
}

void AppendPensionRows(Plan &plan, const QDate &retirement, const QDate &start, const QDate &end,
                       Money pension, Money pensionIncrease, Money need, Money phaseRate)
{
    const int months = MonthsBetween(end, retirement);
    plan.reserve(plan.size() + size_t(std::max(0, months)) * 2);
    for (int k = 0; k < months; ++k) {
        const QDate date = IncMonthToDay(k, start.day(), start);
        const double grown = GrowValueByYears(start.year(), date.year(), pension.toDouble(),
                                              pensionIncrease.toDouble());
        plan.push_back({date, RoundToMoney(grown, 2), phaseRate, std::nullopt, 0, PensionText});
        plan.push_back({date, -need, phaseRate, std::nullopt, 0, NeedText});
    }
}

Money MonthlySaving(Money gap, int monthsLeft, Money yearlyRate)
{
    if (!(gap < Money()))
        return Money();
    // No whole month left: the whole gap is due at once (the formulas would divide by 0).
    if (monthsLeft <= 0)
        return gap.rounded(2);
    const double i = yearlyRate.toDouble() / 1200.0;
    const double g = gap.toDouble();
    const double saving = i > 0 ? g * i / (std::pow(1.0 + i, monthsLeft) - 1.0) : g / monthsLeft;
    return RoundToMoney(saving, 2);
}

} // namespace PensionGap
