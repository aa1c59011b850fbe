/*
 * Exact calculation rules for securities transactions, on Money values and plain record lists with
 * no table access. Sums are kept as 128-bit fractions and rounded once at the end. On that base it
 * converts between amounts and units (with a front-end load and buy/sell prices) and works out
 * each row's running units and value from the row before. It finds neighbour rows in a list sorted
 * by date and id, and spreads an edited field through a row via the RowAccess interface.
 * RecordAccess binds that interface to a plain Record for RecalcRow and RecalcFollowing. The
 * savings-plan date rules and small tax and liquidity helpers come last.
 */
#include "assets/VxSecuritiesCalc.h"

#include "support/TextUtils.h"

#include <algorithm>

namespace VxSecuritiesCalc {

namespace {

// A value as an exact fraction of 128-bit integers (denominator above 0), built from Money's
// four-place units. The formulas here multiply at most four such values: far inside the range.
struct Exact
{
    // Carries the sign; division keeps den above 0, so roundExact can divide by den directly.
    __int128 num = 0;
    __int128 den = 1;

    static Exact of(Money m) { return {m.units(), Money::Scale}; }
    static Exact whole(int value) { return {value, 1}; }
    // Fractions are never reduced: each product or sum multiplies the denominators, so the
    // four-factor limit above is what keeps these in range.
    Exact operator*(const Exact &o) const { return {num * o.num, den * o.den}; }
    Exact operator+(const Exact &o) const { return {num * o.den + o.num * den, den * o.den}; }
    Exact operator-(const Exact &o) const { return {num * o.den - o.num * den, den * o.den}; }
    // The divisor is not 0 (callers check).
    Exact operator/(const Exact &o) const
    {
        // Dividing by a negative value would leave the sign in den; it is moved to num.
        Exact r{num * o.den, den * o.num};
        if (r.den < 0) {
            r.num = -r.num;
            r.den = -r.den;
        }
        return r;
    }
};

// Rounded once to `places` decimals (0 to 4), a half to the even neighbour.
Money roundExact(const Exact &value, int places)
{
    __int128 pow = 1;
    for (int i = 0; i < places; ++i)
        pow *= 10;
    // Example with two places: 1.2345 is num 12345 over den 10000; scaled 1234500 divided by 10000
    // gives q 123, rest 4500, so 1.23.
    const __int128 scaled = value.num * pow;
    const bool negative = scaled < 0;
    const __int128 magnitude = negative ? -scaled : scaled;
    // Rounding works on the magnitude, so negative values round the same way as positive ones and
    // the sign is put back at the end.
    __int128 q = magnitude / value.den;
    const __int128 rest = magnitude % value.den;
    // A rest of exactly half rounds to the even q: 0.125 gives q 12, rest half of den, 12 is even,
    // so 0.12; 0.135 gives 0.14.
    if (rest * 2 > value.den || (rest * 2 == value.den && (q % 2) != 0))
        ++q;
    __int128 units = q;
    // The rounded digits are padded back out to Money's four places.
    for (int i = places; i < Money::Places; ++i)
        units *= 10;
    return Money::fromUnits(std::int64_t(negative ? -units : units));
}

// An empty value counts as neither above nor below 0.
bool above0(const std::optional<Money> &v)
{
    return v && *v > Money();
}

bool below0(const std::optional<Money> &v)
{
    return v && *v < Money();
}

Money orZero(const std::optional<Money> &v)
{
    return v ? *v : Money();
}

// Strict order by date, then id, the same order SortRows gives; it is the predicate for
// FindPrevious's lower_bound.
bool before(const Record &r, const QDate &date, int id)
{
    return r.date < date || (r.date == date && r.id < id);
}

} // namespace

Money AmountOfPurchase(Money units, Money sell, Money load)
{
    // Example: 10 units at a sell price of 50 with a load of 5 give 95 × 500 / 100 = 475.00.
    const Exact amount = (Exact::whole(100) - Exact::of(load)) *
                         (Exact::of(units) * Exact::of(sell)) / Exact::whole(100);
    return roundExact(amount, 2);
}

Money AmountOfSale(Money units, Money buy)
{
    // Sales carry negative units, so the amount comes out negative.
    return roundExact(Exact::of(units) * Exact::of(buy), 2);
}

namespace {

// Q of the amount rule: a positive amount without the load; empty when 100 + load is 0 or
// less (no units can be taken from it).
std::optional<Exact> amountWithoutLoad(Money amount, Money load)
{
    // Only a positive amount loses the load: 105 with a load of 5 gives 105 × 100 / 105 = 100.
    // Zero and negative amounts are returned unchanged.
    if (amount > Money()) {
        const Exact base = Exact::whole(100) + Exact::of(load);
        if (base.num <= 0)
            return std::nullopt;
        return Exact::of(amount) * Exact::whole(100) / base;
    }
    return Exact::of(amount);
}

} // namespace

std::optional<Money> UnitsOfAmount(Money amount, Money load, const Prices &prices)
{
    const std::optional<Exact> q = amountWithoutLoad(amount, load);
    if (!q)
        return std::nullopt;
    // Example: 105 with load 5 at sell 20 gives 100 / 20 = 5.0000 units. A zero amount, or a
    // missing price for the amount's sign, gives no units.
    if (q->num > 0 && prices.sell > Money())
        return roundExact(*q / Exact::of(prices.sell), 4);
    if (q->num < 0 && prices.buy > Money())
        return roundExact(*q / Exact::of(prices.buy), 4);
    return std::nullopt;
}

bool ApplyUnitsEntered(Record &row, Money load, const Prices &prices)
{
    const Money units = orZero(row.units);
    // An amount already entered as positive is kept; units then never overwrite it.
    if (above0(row.amount))
        return false;
    std::optional<Money> amount;
    if (prices.sell > Money() && units > Money())
        amount = AmountOfPurchase(units, prices.sell, load);
    else if (prices.buy > Money() && units < Money())
        amount = AmountOfSale(units, prices.buy);
    // False when no price fits the units' sign or the amount would not change, so callers set
    // nothing.
    if (!amount || row.amount == amount)
        return false;
    row.amount = amount;
    return true;
}

bool ApplyAmountEntered(Record &row, Money load, const Prices &prices)
{
    if (!row.amount)
        return false; // Q = 0: no units
    const std::optional<Exact> q = amountWithoutLoad(*row.amount, load);
    if (!q)
        return false;
    std::optional<Money> units;
    // Units are filled only while they are empty or of the other sign, so a value the user typed
    // with the right sign stays.
    if (prices.sell > Money() && q->num > 0 && !above0(row.units))
        units = roundExact(*q / Exact::of(prices.sell), 4);
    else if (prices.buy > Money() && q->num < 0 && !below0(row.units))
        units = roundExact(*q / Exact::of(prices.buy), 4);
    if (!units || row.units == units)
        return false;
    row.units = units;
    return true;
}

Money RunningUnits(Money previousUnits, Money previousValue, const Prices &prices,
                   const std::optional<Money> &units)
{
    Exact p = Exact::of(previousUnits);
    // With no units before but a value before, the units are worked out from the value: value 100
    // at buy 25 gives 4, plus 2 new units gives 6.0000.
    if (previousUnits.isZero() && previousValue > Money() && prices.buy > Money())
        p = Exact::of(previousValue) / Exact::of(prices.buy);
    return roundExact(p + Exact::of(orZero(units)), 4);
}

Money RunningValue(const Prices &prices, const std::optional<Money> &units,
                   const std::optional<Money> &amount, const std::optional<Money> &runningUnits,
                   Money previousValue)
{
    Exact buy = Exact::of(prices.buy);
    bool buyAbove0 = prices.buy > Money();
    const Money u = orZero(units);
    const Money a = orZero(amount);
    // Example: no buy price, 2 units for 50 give a price of 25, which then values the running
    // units.
    if (!buyAbove0 && !u.isZero() && !a.isZero()) {
        // The transaction's own price.
        buy = Exact::of(a) / Exact::of(u);
        buyAbove0 = buy.num > 0;
    }
    const bool hasRunning = runningUnits.has_value();
    const Money r = hasRunning ? *runningUnits : Money();
    // Buy price first, then sell price with positive running units; only without either is the
    // value carried forward as the value before plus the amount.
    if (buyAbove0 && hasRunning && r >= Money())
        return roundExact(buy * Exact::of(r), 2);
    if (prices.sell > Money() && hasRunning && r > Money())
        return roundExact(Exact::of(prices.sell) * Exact::of(r), 2);
    return roundExact(Exact::of(previousValue) + Exact::of(a), 2);
}

void SortRows(std::vector<Record> &rows)
{
    // Stable order by date, then id; FindPrevious, FindNext and RecalcFollowing need rows in this
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const Record &a, const Record &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
}

QSet<int> WorkedOutRows(const std::vector<Record> &rows,
                        const std::function<Prices(const QDate &)> &priceAt)
{
    // The ids of rows whose stored running figures match what the rules give from the row before.
    QSet<int> keys;
    Money units; // running, of the row before
    Money value;
    for (const Record &r : rows) {
        bool workedOut = true;
        if (r.runningUnits) {
            // The prices only count where the units before are 0 and the value before is not.
            const bool priced = units.isZero() && value > Money() && r.date.isValid();
            workedOut = *r.runningUnits ==
                        RunningUnits(units, value, priced ? priceAt(r.date) : Prices(), r.units);
        } else if (r.runningValue) {
            // Without running units no price counts: the value before plus the amount.
            workedOut = *r.runningValue == RunningValue(Prices(), r.units, r.amount, {}, value);
        }
        // A row with neither running figure stored counts as worked out.
        if (workedOut)
            keys.insert(r.id);
        // The stored figures, not the worked-out ones, feed the next row; an empty one counts as
        // 0.
        units = orZero(r.runningUnits);
        value = orZero(r.runningValue);
    }
    return keys;
}

int FindPrevious(const std::vector<Record> &rows, int id, const QDate &date, int holdingId)
{
    if (rows.empty() || !date.isValid())
        return -1;
    // Finds the first row not before (date, id); the value 0 is not used by the predicate.
    auto it = std::lower_bound(rows.begin(), rows.end(), 0,
                               [&](const Record &r, int) { return before(r, date, id); });
    while (it != rows.begin()) {
        --it;
        // A holding id of 0 or less accepts rows of every holding; the row's own id is skipped.
        if (it->id != id && (holdingId <= 0 || it->holdingId == holdingId))
            return int(it - rows.begin());
    }
    return -1;
}

int FindNext(const std::vector<Record> &rows, int id, const QDate &date, int holdingId)
{
    if (rows.empty() || !date.isValid())
        return -1;
    const auto ours = [&](const Record &r) { return holdingId <= 0 || r.holdingId == holdingId; };
    if (id == -1) {
        // A deleted row: the first row dated after the date, else the last one dated on it.
        auto after = std::upper_bound(rows.begin(), rows.end(), date,
                                      [](const QDate &d, const Record &r) { return d < r.date; });
        for (auto it = after; it != rows.end(); ++it)
            if (ours(*it))
                return int(it - rows.begin());
        // Walks back only over rows dated exactly on the date, so the last such row of the holding
        // is found.
        for (auto it = after; it != rows.begin();) {
            --it;
            if (it->date != date)
                break;
            if (ours(*it))
                return int(it - rows.begin());
        }
        return -1;
    }
    // The first row after (date, id) in the sort order; the row itself and other holdings are
    // skipped next.
    auto it = std::upper_bound(rows.begin(), rows.end(), 0, [&](int, const Record &r) {
        return r.date > date || (r.date == date && r.id > id);
    });
    for (; it != rows.end(); ++it)
        if (it->id != id && ours(*it))
            return int(it - rows.begin());
    return -1;
}

// --- the field cascade ----------------------------------------------------------------------

void FieldChanged(RowAccess &row, Field field)
{
    // The cascade ends by itself (each rule fills a value only while the other is unset or
    // of the other sign); the depth guard only keeps a bad price table from looping.
    if (row.depth >= MaxCascadeDepth)
        return;
    ++row.depth;
    // Restores the depth on every way out of the switch, so nested calls count correctly.
    struct Leave
    {
        RowAccess &row;
        ~Leave() { --row.depth; }
    } leave{row};

    const QDate date = row.Date();
    // Without a valid date no prices apply, so units and amounts are not converted into each
    // other.
    const Prices prices = date.isValid() ? row.PricesAt(date) : Prices();
    const Money load = row.Load();
    switch (field) {
    case Field::Units: {
        Record r = row.Values();
        if (ApplyUnitsEntered(r, load, prices))
            row.Set(Field::Amount, r.amount);
        if (date.isValid())
            row.Set(Field::RunningUnits, CalcRunningUnits(row, date));
        break;
    }
    case Field::Amount: {
        Record r = row.Values();
        if (ApplyAmountEntered(r, load, prices))
            row.Set(Field::Units, r.units);
        if (date.isValid())
            row.Set(Field::RunningValue, CalcRunningValue(row, date));
        break;
    }
    case Field::Date:
        // A new date changes the prices, so both the units rule and the amount rule run again.
        if (date.isValid()) {
            FieldChanged(row, Field::Units);
            FieldChanged(row, Field::Amount);
        }
        break;
    case Field::RunningUnits: {
        const Record r = row.Values();
        // The running value is recalculated when a buy price exists or no running value is set;
        // otherwise it is zeroed only once the running units reach 0.
        if (prices.buy > Money() || orZero(r.runningValue).isZero())
            row.Set(Field::RunningValue, CalcRunningValue(row, date));
        else if (r.runningUnits && r.runningUnits->isZero())
            row.Set(Field::RunningValue, Money());
        break;
    }
    case Field::RunningValue: {
        const Record r = row.Values();
        // Derives running units only when none are stored and the value is positive, e.g. value
        // 150 at buy 25 gives 6.0000.
        if (prices.buy > Money() && !r.runningUnits && above0(r.runningValue))
            row.Set(Field::RunningUnits,
                    roundExact(Exact::of(*r.runningValue) / Exact::of(prices.buy), 4));
        break;
    }
    }
}

Money CalcRunningUnits(RowAccess &row, const QDate &date)
{
    const Money previousUnits = row.PreviousRunningUnits(date);
    // RunningUnits only uses the value before when the units before are 0, so it is only looked up
    // then.
    const Money previousValue = previousUnits.isZero() ? row.PreviousRunningValue(date) : Money();
    const Prices prices = date.isValid() ? row.PricesAt(date) : Prices();
    return RunningUnits(previousUnits, previousValue, prices, row.Values().units);
}

Money CalcRunningValue(RowAccess &row, const QDate &date)
{
    const Prices prices = date.isValid() ? row.PricesAt(date) : Prices();
    const Record r = row.Values();
    return RunningValue(prices, r.units, r.amount, r.runningUnits, row.PreviousRunningValue(date));
}

namespace {

// A record with fixed neighbours: the pure binding of the cascade.
class RecordAccess : public RowAccess
{
public:
    RecordAccess(Record &row, Money previousUnits, Money previousValue, Money load,
                 const Prices &prices)
        : m_row(row), m_previousUnits(previousUnits), m_previousValue(previousValue), m_load(load),
          m_prices(prices)
    {
    }

    // Returns a copy; changes go only through Set.
    Record Values() const override { return m_row; }
    QDate Date() const override { return m_row.date; }
    void Set(Field field, const std::optional<Money> &value) override
    {
        std::optional<Money> *target = nullptr;
        switch (field) {
        case Field::Units:
            target = &m_row.units;
            break;
        case Field::Amount:
            target = &m_row.amount;
            break;
        case Field::RunningUnits:
            target = &m_row.runningUnits;
            break;
        case Field::RunningValue:
            target = &m_row.runningValue;
            break;
        case Field::Date:
            return;
        }
        // An unchanged value ends the cascade here; a change re-enters FieldChanged for that
        // field.
        if (*target == value)
            return;
        *target = value;
        FieldChanged(*this, field);
    }
    // The prices and the neighbour figures are the ones given to the constructor, whatever the
    // date.
    Prices PricesAt(const QDate &) override { return m_prices; }
    Money Load() override { return m_load; }
    Money PreviousRunningUnits(const QDate &) override { return m_previousUnits; }
    Money PreviousRunningValue(const QDate &) override { return m_previousValue; }

private:
    Record &m_row;
    Money m_previousUnits;
    Money m_previousValue;
    Money m_load;
    Prices m_prices;
};

} // namespace

void RecalcRow(Record &row, Money previousUnits, Money previousValue, Money load,
               const Prices &prices)
{
    RecordAccess access(row, previousUnits, previousValue, load, prices);
    // Zero or empty units skip the units rule; the amount rule always runs.
    if (!orZero(row.units).isZero())
        FieldChanged(access, Field::Units);
    FieldChanged(access, Field::Amount);
}

QList<int> RecalcFollowing(std::vector<Record> &rows, int id, const QDate &date, Money load,
                           const std::function<Prices(const QDate &)> &priceAt)
{
    QList<int> done;
    // The first following row of any holding decides which holding is recalculated.
    int index = FindNext(rows, id, date);
    if (index < 0)
        return done;
    const int holdingId = rows[size_t(index)].holdingId;
    for (; index < int(rows.size()); ++index) {
        Record &row = rows[size_t(index)];
        if (row.holdingId != holdingId)
            continue;
        // A user-defined row ends the run; it and every row after it stay as they are.
        if (row.userDefined)
            break;
        // The previous row may already have been recalculated in this loop, so each change ripples
        // down to the next row.
        const int previous = FindPrevious(rows, row.id, row.date, holdingId);
        const Money units = previous >= 0 ? orZero(rows[size_t(previous)].runningUnits) : Money();
        const Money value = previous >= 0 ? orZero(rows[size_t(previous)].runningValue) : Money();
        RecalcRow(row, units, value, load, row.date.isValid() ? priceAt(row.date) : Prices());
        done.append(index);
    }
    return done;
}

// --- savings plans ---------------------------------------------------------------------------

QList<QDate> SavingsInstalmentDates(const QDate &next, const QDate &limit, int months,
                                    int paymentDay, QDate *nextAfter)
{
    QList<QDate> dates;
    QDate d = next;
    // Dates are collected up to the limit, inclusive; an invalid next date or limit gives none.
    while (d.isValid() && limit.isValid() && d <= limit) {
        dates.append(d);
        // With no interval in months only the next date is booked, and d is moved past the limit
        // to end the loop.
        if (months < 1)
            d = limit.addDays(1); // one instalment only
        else
            d = IncMonthToDay(months, paymentDay, d);
    }
    // The first date after the limit, which becomes the plan's next savings date.
    if (nextAfter)
        *nextAfter = d;
    return dates;
}

QList<QDate> ForecastDates(const ForecastPlan &plan, int firstYear, int lastYear, QDate after,
                           bool fromNextDate)
{
    QList<QDate> dates;
    const int day = plan.paymentDay;
    // Empty for a non-positive amount, payment day or month count, and for interval ids of 0 or
    // less or 1.
    if (plan.amount <= Money() || day <= 0 || plan.intervalId <= 0 || plan.intervalId == 1 ||
        plan.months <= 0)
        return dates;
    // From the next savings date on, the later of it and the given date is the start point.
    if (fromNextDate && plan.nextDate.isValid() && (!after.isValid() || after < plan.nextDate))
        after = plan.nextDate;
    const auto dayOf = [](int year, int month, int d) {
        const QDate first(year, month, 1);
        // The payment day is clamped to the month's length: day 31 in a 30-day month gives the
        // 30th.
        return QDate(year, month, std::min(d, first.daysInMonth()));
    };
    QDate start;
    // A start point past the payment day moves the first instalment to the following month.
    if (after.isValid() && after.day() > day)
        start = IncMonthToDay(1, day, after);
    else if (after.isValid())
        start = dayOf(after.year(), after.month(), day);
    else
        start = dayOf(firstYear, 1, day);
    QDate limit = dayOf(lastYear + 1, 1, day);
    bool endIsLimit = false;
    if (fromNextDate && plan.end.isValid() && plan.end < limit) {
        limit = plan.end;
        endIsLimit = true;
    }
    // Steps of the interval from the first date that stay on or before the limit. Up to the
    // January date of the following year that date itself belongs to the next year; with the
    // plan's end as limit every date up to and including the end is paid.
    int count = MonthsBetween(limit, start) / plan.months;
    // Example: 12 months between start and limit with a 3-month interval give 4 steps; with the
    // plan's end as limit a fifth step lands on the end itself.
    if (endIsLimit && start <= limit)
        ++count;
    for (int i = 0; i < count; ++i) {
        const QDate g = IncMonthToDay(i * plan.months, day, start);
        // Steps before the plan's begin or after its end are left out but still counted.
        if (plan.begin.isValid() && plan.begin > g)
            continue;
        if (plan.end.isValid() && g > plan.end)
            continue;
        dates.append(g);
    }
    return dates;
}

bool TaxPositionApplies(int positionId, int year)
{
    return year <= 2008 ? positionId == 5 : positionId == 39;
}

int PlanModeIncomeYear(int year, const QDate &today)
{
    // Example: year 2024 asked on 1 June 2024 gives 2023, since 2024 is not yet over.
    return today >= QDate(year, 12, 31) ? year : year - 1;
}

bool HasTaxValue(int kind)
{
    return kind == 2 || kind == 4 || kind == 6 || kind == 7;
}

} // namespace VxSecuritiesCalc
