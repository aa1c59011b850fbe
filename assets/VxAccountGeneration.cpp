#include "assets/VxAccountGeneration.h"

#include "persons/VxFinancial.h"
#include "support/TextUtils.h"

#include <algorithm>
#include <limits>
#include <map>

namespace VxAccountGeneration {

namespace {

// 10^4 (rate units) x 10^4 (balance units) x 100 (percent) x 360 (days), over 100 for cents.
constexpr __int128 CentDenominator = __int128(10000) * 10000 * 100 * 360 / 100;

bool before(const Txn &a, const Txn &b)
{
    return a.date != b.date ? a.date < b.date : a.id < b.id;
}

QDate maxDate(const QDate &a, const QDate &b)
{
    return !a.isValid() ? b : (!b.isValid() ? a : std::max(a, b));
}

} // namespace

Money InterestSum::rounded() const
{
    // Cents, half to even; the division truncates toward zero.
    __int128 cents = m_numerator / CentDenominator;
    __int128 rest = m_numerator % CentDenominator;
    if (rest < 0)
        rest = -rest;
    const bool negative = m_numerator < 0;
    if (2 * rest > CentDenominator || (2 * rest == CentDenominator && (cents % 2) != 0))
        cents += negative ? -1 : 1;
    return Money::fromUnits(std::int64_t(cents) * (Money::Scale / 100));
}

double InterestSum::value() const
{
    return double(m_numerator) / double(CentDenominator) / 100.0;
}

QDate Rules::LimitDate(const Plan &plan, const QDate &today) const
{
    return plan.maturity.isValid() && plan.maturity < today ? plan.maturity : today;
}

QDate Rules::FallbackPeriodEnd(const Plan &plan, const QDate &from, const QDate &limit) const
{
    if (plan.interestMonths >= 1)
        return StepMonths(plan.interestMonths, plan.interestDay, from);
    return limit.addDays(1);
}

bool Rules::IsInterestDate(const Plan &plan, const QDate &date) const
{
    if (!date.isValid() || !plan.nextInterest.isValid())
        return false;
    if (date == plan.nextInterest)
        return true;
    if (plan.interestMonths < 1)
        return false;
    const int step = date < plan.nextInterest ? -plan.interestMonths : plan.interestMonths;
    QDate d = plan.nextInterest;
    // Stepping stops at the first step at or beyond the date.
    while (true) {
        d = StepMonths(step, plan.interestDay, d);
        if (step < 0 ? d <= date : d >= date)
            return d == date;
    }
}

QDate BuildingSocietyRules::FallbackPeriodEnd(const Plan &, const QDate &from, const QDate &) const
{
    return StepMonths(InterestMonths, InterestDay, from);
}

bool BuildingSocietyRules::IsInterestDate(const Plan &plan, const QDate &date) const
{
    return date.isValid() && plan.nextInterest.isValid() && date.day() == plan.nextInterest.day() &&
           date.month() == plan.nextInterest.month();
}

void SortRows(std::vector<Txn> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), before);
}

void WorkOutEmptyBalances(std::vector<Txn> &rows)
{
    Money previous;
    for (Txn &t : rows) {
        if (t.balanceEmpty)
            t.balance = (previous + t.amount).rounded(2);
        previous = t.balance;
    }
}

QSet<int> WorkedOutBalances(const std::vector<Txn> &rows)
{
    QSet<int> keys;
    Money previous;
    for (const Txn &t : rows) {
        const Money workedOut = (previous + t.amount).rounded(2);
        if (t.balanceEmpty || t.balance == workedOut)
            keys.insert(t.id);
        previous = t.balanceEmpty ? workedOut : t.balance;
    }
    return keys;
}

QDate StepMonths(int months, int day, const QDate &date)
{
    return IncMonthToDay(months, day, date);
}

InterestSum InterestForPeriod(const std::vector<Txn> &rows, const QList<RatePeriod> &rates,
                              const QDate &first, const QDate &last, const QDate &today,
                              const QList<QDate> &cuts, const EarningSpan &earning)
{
    InterestSum sum;
    if (rows.empty() || rates.isEmpty() || !first.isValid() || !last.isValid())
        return sum;
    QList<RatePeriod> sorted = rates;
    std::stable_sort(sorted.begin(), sorted.end(), [](const RatePeriod &a, const RatePeriod &b) {
        if (a.from != b.from)
            return a.from < b.from; // null (open) first
        return a.to < b.to;
    });
    // Segments: per date the last row counts, from the day after it to the next row's date.
    struct Segment
    {
        QDate from;
        QDate to;
        Money balance;
    };
    std::vector<Segment> segments;
    // Only the rows whose span can reach the period: from the last row before its first day
    // (sorted by date, so found by halving) up to the last row before its last day.
    const auto byDate = [](const Txn &t, const QDate &date) { return t.date < date; };
    size_t i = size_t(std::lower_bound(rows.cbegin(), rows.cend(), first, byDate) - rows.cbegin());
    if (i > 0)
        --i;
    while (i > 0 && rows[i - 1].date == rows[i].date)
        --i;
    for (; i < rows.size() && rows[i].date < last; ++i) {
        if (!rows[i].date.isValid())
            continue;
        size_t j = i + 1;
        while (j < rows.size() && rows[j].date == rows[i].date)
            ++j;
        if (j != i + 1)
            continue; // not the last row of its date
        const QDate to = j < rows.size() ? rows[j].date : today;
        segments.push_back({rows[i].date.addDays(1), to, rows[i].balance});
    }
    // Further cuts split a segment into parts with the same balance.
    for (const QDate &cut : cuts) {
        for (size_t i = 0; i < segments.size(); ++i) {
            Segment &s = segments[i];
            if (cut >= s.from && cut < s.to) {
                const Segment tail{cut.addDays(1), s.to, s.balance};
                s.to = cut;
                segments.insert(segments.begin() + qsizetype(i) + 1, tail);
                break;
            }
        }
    }
    for (const Segment &s : segments) {
        if (!(s.from <= last && s.to >= first))
            continue;
        QDate g = std::max(s.from, first);
        QDate h = std::min(s.to, last);
        if (earning.last.isValid()) {
            if (earning.last < g)
                continue;
            h = std::min(h, earning.last);
        }
        g = maxDate(g, earning.first);
        for (const RatePeriod &r : std::as_const(sorted)) {
            if (r.to.isValid() && r.to < g)
                continue;
            if (r.from.isValid() && r.from > h)
                continue;
            const QDate m = maxDate(g, r.from);
            const QDate o = r.to.isValid() && r.to < h ? r.to : h;
            const int days = Days30360(false, m, o);
            if (days > 0)
                sum.add(r.rate, s.balance, days);
        }
    }
    return sum;
}

QDate FirstTransactionDate(const std::vector<Txn> &rows)
{
    QDate found;
    for (const Txn &t : rows)
        if (t.date.isValid() && (!found.isValid() || t.date < found))
            found = t.date;
    return found;
}

QDate LastInterestDate(const std::vector<Txn> &rows, const QDate &date)
{
    QDate found;
    auto it = std::lower_bound(rows.cbegin(), rows.cend(), date,
                               [](const Txn &t, const QDate &d) { return t.date < d; });
    while (it != rows.cbegin() && !found.isValid()) {
        --it;
        if (it->interest && it->date.isValid() && it->date < date)
            found = it->date;
    }
    return found.isValid() ? found : FirstTransactionDate(rows);
}

QDate NextInterestDate(const std::vector<Txn> &rows, const Plan &plan, const QDate &date)
{
    QDate found;
    const auto from = std::upper_bound(rows.cbegin(), rows.cend(), date,
                                       [](const QDate &d, const Txn &t) { return d < t.date; });
    for (auto it = from; it != rows.cend() && !found.isValid(); ++it)
        if (it->interest && it->date.isValid() && it->date > date)
            found = it->date;
    return found.isValid() ? found : PlanInterestDateFrom(plan, date);
}

QDate PlanInterestDateFrom(const Plan &plan, const QDate &date)
{
    if (!plan.nextInterest.isValid())
        return {};
    if (date <= plan.nextInterest)
        return plan.nextInterest;
    if (plan.interestMonths < 1)
        return {};
    QDate d = plan.nextInterest;
    // With a day of its own every step lands on that day of its month (or on the month's last
    // day), whatever the steps before: the walk starts a step before the date rather than at
    // the plan's date, which a run over decades would walk from again for every period.
    if (plan.interestDay > 0) {
        const int months = (date.year() - d.year()) * 12 + date.month() - d.month();
        const int steps = months / plan.interestMonths - 1;
        if (steps > 0) {
            const QDate month =
                QDate(d.year(), d.month(), 1).addMonths(steps * plan.interestMonths);
            d = QDate(month.year(), month.month(), std::min(plan.interestDay, month.daysInMonth()));
        }
    }
    while (d < date)
        d = StepMonths(plan.interestMonths, plan.interestDay, d);
    return d;
}

QDate LastGeneratedSavingsDate(const std::vector<Txn> &rows, const QDate &date)
{
    QDate found;
    for (const Txn &t : rows)
        if (t.savings && !t.user && t.date.isValid() && t.date >= date)
            found = maxDate(found, t.date);
    return found;
}

namespace {

// The run on memory: the rows and the plan as the tables would hold them after each step.
class Sim
{
public:
    Sim(const RunInput &input, const Rules &rules)
        : m_rules(rules), m_today(input.today), m_plan(input.plan), m_rows(input.rows),
          m_rates(input.rates)
    {
        SortRows(m_rows);
        for (const Txn &t : m_rows) {
            m_original.emplace(t.id, t);
            m_nextId = std::max(m_nextId, t.id + 1);
        }
        m_workedOut = WorkedOutBalances(m_rows);
        // A row stored without a balance carries the one worked out for it: written with the
        // run's rows, it is no longer empty.
        WorkOutEmptyBalances(m_rows);
        for (Txn &t : m_rows)
            t.balanceEmpty = false;
        m_storedNextSavings = m_plan.nextSavings;
        m_storedNextInterest = m_plan.nextInterest;
    }

    QDate generateSavings();
    void generateInterest(const QDate &from, const QDate &oldMaturity);
    RunResult result(const QDate &savingsFrom);

private:
    QDate limit() const { return m_rules.LimitDate(m_plan, m_today); }
    QDate lastInterestDate(const QDate &date) const;
    QDate nextInterestDate(const QDate &date) const;
    QDate deleteGeneratedInterestFrom(const QDate &date);
    // Index of the row before a new row of the date (the last of its date, else of an earlier
    // date); -1 when none.
    int previousForNew(const QDate &date) const;
    int insert(Txn row);
    // The rows after `index`, up to `last`, take their balance from the row before them, up to
    // the first row whose balance the user typed. Returns the last row done, -1 when such a row
    // stopped it.
    int propagate(int index, int last = std::numeric_limits<int>::max());
    // After rows were deleted: the rows after the earliest deleted one take their balances
    // anew, up to the first row whose balance the user typed.
    void closeGap(const Txn &earliestDeleted);
    // Erases the row; true when it was a stored one.
    bool erase(int index);
    // Erases the generated rows of one kind that `from` (after it when `after`) covers; the
    // earliest and latest erased row. Recorded as a delete rule when stored rows went.
    std::optional<Txn> eraseGenerated(bool interest, const QDate &from, bool after, QDate &latest);

    const Rules &m_rules;
    QDate m_today;
    Plan m_plan;
    std::vector<Txn> m_rows;
    QList<RatePeriod> m_rates;
    std::map<int, Txn> m_original;
    QSet<int> m_workedOut; // the stored rows whose balance was worked out, not typed
    QList<int> m_deleted;
    QList<DeleteRule> m_deleteRules;
    QList<int> m_addedOrder;
    int m_nextId = 1;
    QDate m_storedNextSavings;
    QDate m_storedNextInterest;
    QList<YearSpan> m_years;
};

int Sim::previousForNew(const QDate &date) const
{
    const auto after = std::upper_bound(m_rows.cbegin(), m_rows.cend(), date,
                                        [](const QDate &d, const Txn &t) { return d < t.date; });
    return int(after - m_rows.cbegin()) - 1;
}

int Sim::insert(Txn row)
{
    row.id = m_nextId++;
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, before);
    const int index = int(at - m_rows.begin());
    m_rows.insert(at, row);
    m_addedOrder.append(row.id);
    return index;
}

bool Sim::erase(int index)
{
    const Txn &row = m_rows[size_t(index)];
    const bool stored = m_original.count(row.id) != 0;
    if (stored)
        m_deleted.append(row.id);
    else
        m_addedOrder.removeAll(row.id);
    m_rows.erase(m_rows.begin() + index);
    return stored;
}

std::optional<Txn> Sim::eraseGenerated(bool interest, const QDate &from, bool after, QDate &latest)
{
    std::optional<Txn> earliest;
    DeleteRule rule{.interest = interest, .from = from, .after = after, .ids = {}};
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        const Txn &t = m_rows[size_t(i)];
        if ((interest ? t.interest : t.savings) && !t.user && t.date.isValid() &&
            (after ? t.date > from : t.date >= from)) {
            latest = maxDate(latest, t.date);
            earliest = t;
            const int id = t.id;
            if (erase(i))
                rule.ids.prepend(id);
        }
    }
    if (!rule.ids.isEmpty())
        m_deleteRules.append(rule);
    return earliest;
}

int Sim::propagate(int index, int last)
{
    int done = index;
    for (int j = index + 1; j <= last && j < int(m_rows.size()); ++j) {
        const Txn &row = m_rows[size_t(j)];
        if (row.user && !m_workedOut.contains(row.id))
            return -1;
        const Money previous = j > 0 ? m_rows[size_t(j) - 1].balance : Money();
        m_rows[size_t(j)].balance = (previous + m_rows[size_t(j)].amount).rounded(2);
        done = j;
    }
    return done;
}

void Sim::closeGap(const Txn &earliestDeleted)
{
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), earliestDeleted, before);
    propagate(int(at - m_rows.begin()) - 1);
}

QDate Sim::lastInterestDate(const QDate &date) const
{
    return LastInterestDate(m_rows, date);
}

QDate Sim::nextInterestDate(const QDate &date) const
{
    return NextInterestDate(m_rows, m_plan, date);
}

QDate Sim::deleteGeneratedInterestFrom(const QDate &date)
{
    QDate last;
    const std::optional<Txn> earliest = eraseGenerated(true, date, false, last);
    if (earliest)
        closeGap(*earliest);
    return last;
}

QDate Sim::generateSavings()
{
    const QDate end = limit();
    if (m_rules.NoSavingsAfterMaturity() && m_plan.maturity.isValid()) {
        QDate latest;
        const std::optional<Txn> earliest = eraseGenerated(false, m_plan.maturity, true, latest);
        if (earliest) {
            closeGap(*earliest);
            if (!m_plan.nextSavings.isValid() || earliest->date < m_plan.nextSavings)
                m_plan.nextSavings = earliest->date;
            m_years.append({earliest->date.year(), latest.year()});
        }
    }
    if (!m_plan.generateSavings || m_plan.savingsMonths < 0 || !m_plan.nextSavings.isValid() ||
        m_plan.nextSavings > end)
        return {};
    QDate lastDeleted;
    const std::optional<Txn> earliest =
        eraseGenerated(false, m_plan.nextSavings, false, lastDeleted);
    if (earliest)
        closeGap(*earliest);
    QDate d = m_plan.nextSavings;
    const QDate result = d;
    const int firstYear = d.year();
    int lastYear = lastDeleted.isValid() ? lastDeleted.year() : 0;
    bool once = false;
    while (d <= end) {
        Txn row;
        row.date = d;
        row.kind = KindSavings;
        row.amount = m_plan.savingsAmount;
        row.savings = true;
        const int prev = previousForNew(d);
        row.balance =
            ((prev >= 0 ? m_rows[size_t(prev)].balance : Money()) + row.amount).rounded(2);
        if (m_plan.target && *m_plan.target < row.balance)
            break;
        const int index = insert(row);
        if (m_rules.RecalcAfterSavingsPost())
            propagate(index);
        if (m_plan.savingsMonths < 1) {
            once = true;
            break;
        }
        d = StepMonths(m_plan.savingsMonths, m_plan.savingsDay, d);
    }
    // A one-time instalment is booked once: the next savings date is cleared, not moved to the
    // day after the limit, where the next day's run would book it again.
    if (once)
        d = QDate();
    if (d != m_plan.nextSavings) {
        if (d.isValid())
            lastYear = std::max(lastYear, d.year());
        else
            lastYear = std::max(lastYear, firstYear);
        m_plan.nextSavings = d;
    }
    if (firstYear > 0 && lastYear > 0)
        m_years.append({firstYear, lastYear});
    return result;
}

void Sim::generateInterest(const QDate &from, const QDate &oldMaturity)
{
    if (!m_plan.nextInterest.isValid() || !m_rules.InterestOn(m_plan))
        return;
    const QDate end = limit();
    const QDate stored = m_plan.nextInterest;
    if ((stored > end && !from.isValid()) || (from.isValid() && from > end && stored < end))
        return;
    QDate start = lastInterestDate(stored);
    if (from.isValid()) {
        const QDate s = lastInterestDate(from);
        if (s.isValid() && start.isValid() && s < start)
            start = s;
    }
    QDate next = stored;
    QDate deletedLast;
    const QDate maturity = m_plan.maturity;
    if (start.isValid()) {
        if (oldMaturity.isValid() && (!maturity.isValid() || maturity > oldMaturity)) {
            next = nextInterestDate(oldMaturity);
            deletedLast = deleteGeneratedInterestFrom(
                m_rules.IsInterestDate(m_plan, oldMaturity) ? oldMaturity.addDays(1) : oldMaturity);
        } else if (stored > end) {
            next = m_rules.IsInterestDate(m_plan, end) ? end : nextInterestDate(end);
            if (oldMaturity.isValid() && !m_rules.IsInterestDate(m_plan, oldMaturity) &&
                oldMaturity == next)
                next = stored;
            deletedLast = deleteGeneratedInterestFrom(end);
        } else {
            deletedLast = deleteGeneratedInterestFrom(stored);
        }
        if (next != m_plan.nextInterest)
            m_plan.nextInterest = next;
    }
    int firstYear = 0;
    int lastYear = deletedLast.isValid() ? deletedLast.year() : 0;
    const QList<RatePeriod> rates = m_rules.RatesFor(m_rates);
    const QList<QDate> cuts = m_rules.SegmentCuts(m_plan);
    const EarningSpan earning = m_rules.EarningDays(m_plan);
    // The rows after an interest row take their balances anew up to the first row whose
    // balance the user typed, but only once a period reads them: the rows after `stale` still wait
    // for it. A period reads the balances up to its end, so each row is re-posted once per run, not
    // once for every interest row before it (which grew with the square of the rows).
    int stale = -1;
    const auto settle = [&](int upTo) {
        if (stale >= 0)
            stale = propagate(stale, upTo);
    };
    QDate t = start;
    while (t.isValid() && t <= end) {
        next = nextInterestDate(t);
        if (!next.isValid() || next == t)
            next = m_rules.FallbackPeriodEnd(m_plan, t, end);
        QDate periodEnd = next;
        if (next > end && maturity == end)
            periodEnd = end;
        if (periodEnd > end || t > end)
            break;
        // Every row up to the period's end: the period's balances, the row before a new
        // interest row and a stored interest row of the day.
        settle(int(std::upper_bound(m_rows.cbegin(), m_rows.cend(), periodEnd,
                                    [](const QDate &d, const Txn &t) { return d < t.date; }) -
                   m_rows.cbegin()) -
               1);
        const InterestSum interest =
            InterestForPeriod(m_rows, rates, t.addDays(1), periodEnd, m_today, cuts, earning);
        const Money amount = interest.rounded();
        if (amount > Money()) {
            int found = -1;
            for (auto it =
                     std::lower_bound(m_rows.cbegin(), m_rows.cend(), periodEnd,
                                      [](const Txn &t, const QDate &d) { return t.date < d; });
                 it != m_rows.cend() && it->date == periodEnd; ++it)
                if (it->interest) {
                    found = int(it - m_rows.cbegin());
                    break;
                }
            int posted = -1;
            if (found >= 0 && !m_rows[size_t(found)].user) {
                Txn &row = m_rows[size_t(found)];
                row.kind = KindInterest;
                row.interest = true;
                if (row.amount != amount) {
                    row.amount = amount;
                    const Money prev = found > 0 ? m_rows[size_t(found) - 1].balance : Money();
                    row.balance = (prev + amount).rounded(2);
                }
                posted = found;
            } else if (found < 0) {
                Txn row;
                row.date = periodEnd;
                row.kind = KindInterest;
                row.amount = amount;
                row.interest = true;
                const int prev = previousForNew(periodEnd);
                row.balance =
                    ((prev >= 0 ? m_rows[size_t(prev)].balance : Money()) + amount).rounded(2);
                posted = insert(row);
            }
            if (posted >= 0) {
                stale = stale < 0 ? posted : std::min(stale, posted);
                firstYear =
                    firstYear > 0 ? std::min(firstYear, periodEnd.year()) : periodEnd.year();
                lastYear = std::max(lastYear, periodEnd.year());
            }
        }
        t = next;
    }
    settle(int(m_rows.size()) - 1);
    if (m_plan.nextInterest != next)
        m_plan.nextInterest = next;
    if (firstYear > 0 && lastYear > 0)
        m_years.append({firstYear, lastYear});
}

RunResult Sim::result(const QDate &savingsFrom)
{
    RunResult r;
    r.deleted = m_deleted;
    r.deleteRules = m_deleteRules;
    std::map<int, Txn> byId;
    for (const Txn &t : m_rows)
        byId.emplace(t.id, t);
    for (int id : std::as_const(m_addedOrder))
        r.added.append(byId.at(id));
    for (const Txn &t : m_rows) {
        const auto it = m_original.find(t.id);
        if (it != m_original.end() && !(it->second == t))
            r.changed.append(t);
    }
    r.rows = m_rows;
    r.plan = m_plan;
    r.nextSavingsChanged = m_plan.nextSavings != m_storedNextSavings;
    r.nextInterestChanged = m_plan.nextInterest != m_storedNextInterest;
    r.taxYears = m_years;
    r.savingsFrom = savingsFrom;
    return r;
}

} // namespace

RunResult Run(const RunInput &input, const Rules &rules)
{
    Sim sim(input, rules);
    const QDate first = input.savings ? sim.generateSavings() : QDate();
    QDate from = first;
    if (input.regenerateFrom.isValid() && (!first.isValid() || input.regenerateFrom < first))
        from = input.regenerateFrom;
    if (input.interestFrom)
        from = *input.interestFrom;
    if (input.interest)
        sim.generateInterest(from, input.oldMaturity);
    return sim.result(first);
}

} // namespace VxAccountGeneration
