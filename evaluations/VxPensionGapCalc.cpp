#include "evaluations/VxPensionGapCalc.h"

#include "persons/VxFinancial.h"
#include "support/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace PensionGap {

namespace {

// Orders the rows by date as a stable sort does: rows of one day keep their order. A plan is
// made of runs already in date order (the flows of each kind, the pension and need rows, the
// capital row), so an ordered plan costs one look over the dates and allocates nothing; else
// the runs are merged on row numbers, not on the rows, and every row then moves once, straight
// to its place. A stable sort of the rows themselves moved each row about log2(rows) times
// through a buffer of half the plan, which was allocated (and faulted in) on every call.
void sortByDate(Plan &plan)
{
    const size_t count = plan.size();
    std::vector<quint32> runEnds;
    for (size_t row = 1; row < count; ++row)
        if (plan[row].date < plan[row - 1].date)
            runEnds.push_back(quint32(row));
    if (runEnds.empty())
        return;
    runEnds.push_back(quint32(count));

    std::vector<quint32> order(count);
    std::vector<quint32> merged(count);
    for (size_t row = 0; row < count; ++row)
        order[row] = quint32(row);
    const auto byDate = [&plan](quint32 a, quint32 b) { return plan[a].date < plan[b].date; };
    // Neighbouring runs merged pairwise, the earlier run first on a tie, until one is left.
    while (runEnds.size() > 1) {
        size_t kept = 0;
        quint32 begin = 0;
        for (size_t run = 0; run < runEnds.size(); run += 2) {
            const quint32 middle = runEnds[run];
            const quint32 end = run + 1 < runEnds.size() ? runEnds[run + 1] : middle;
            std::merge(order.begin() + begin, order.begin() + middle, order.begin() + middle,
                       order.begin() + end, merged.begin() + begin, byDate);
            runEnds[kept++] = end;
            begin = end;
        }
        runEnds.resize(kept);
        order.swap(merged);
    }

    // order[place] names the row that belongs at place: follow each cycle of the permutation,
    // marking a place as done by naming itself.
    for (quint32 first = 0; first < count; ++first) {
        if (order[first] == first)
            continue;
        PlanRow held = std::move(plan[first]);
        quint32 place = first;
        for (;;) {
            const quint32 source = order[place];
            order[place] = place;
            if (source == first) {
                plan[place] = std::move(held);
                break;
            }
            plan[place] = std::move(plan[source]);
            place = source;
        }
    }
}

} // namespace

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
    sortByDate(plan);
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
    // One more for the capital row the calculation adds after these.
    plan.reserve(plan.size() + size_t(std::max(0, months)) * 2 + 1);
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
