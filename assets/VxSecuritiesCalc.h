#pragma once

#include "Money.h"

#include <QDate>
#include <QList>
#include <QSet>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

// The arithmetic of securities transactions and savings plans without tables: units and
// amounts from prices and the front-end load, the running units and value of a row from the
// previous one, the walk over the following rows, the instalment dates of a plan and the dates
// a forecast projects. VxPersWertpapierUmsatz and VxPersWertpapier read their rows into these
// records and write the results back through their field hooks.
//
// Each formula is computed exactly (on the four-place fixed-point values, without rounding in
// between) and rounded once: money to 2 places, units to 4, halves to the even neighbour.
namespace VxSecuritiesCalc {

// The buy (B) and sell (S) price of a security at a date; 0 when there is none.
struct Prices
{
    Money buy;
    Money sell;
};

// (100 - load) x (units x sell) / 100 to 2 places: the amount of units bought (the load is
// taken off). Empty when a load of 100 or more or a price of 0 or less leaves nothing.
Money AmountOfPurchase(Money units, Money sell, Money load);
// units x buy to 2 places: the amount of units sold.
Money AmountOfSale(Money units, Money buy);
// The units an amount buys or sells: a positive amount loses the load, amount x 100 /
// (100 + load), and buys at the sell price; a negative amount sells at the buy price. Empty
// when the price is 0 or less, or when 100 + load is 0 or less (a load of -100 or below has
// no meaning: no units rather than a division by zero).
std::optional<Money> UnitsOfAmount(Money amount, Money load, const Prices &prices);

// One transaction row as the calculations see it.
struct Record
{
    int id = 0;
    QDate date;
    int holdingId = 0;
    int kind = 0;
    std::optional<Money> units;        // Null: not entered
    std::optional<Money> amount;       // Null: not entered
    std::optional<Money> runningUnits; // units held after the row
    std::optional<Money> runningValue; // value of the holding after the row
    std::optional<Money> taxValue;
    bool userDefined = false;
    bool savingsInstalment = false;
};

// What FieldChangedHook does when the units (1) or the amount (2) are entered: the other of
// the two, when it may be filled. Returns whether it changed the record.
bool ApplyUnitsEntered(Record &row, Money load, const Prices &prices);
bool ApplyAmountEntered(Record &row, Money load, const Prices &prices);

// The units held after the row: the previous running units, or, when they are 0 and the
// previous value is above 0 and the buy price is, the previous value at the buy price; plus
// the row's units. To 4 places.
Money RunningUnits(Money previousUnits, Money previousValue, const Prices &prices,
                   const std::optional<Money> &units);
// The value of the holding after the row: running units at the buy price (or, without one, at
// the row's own price amount / units), else at the sell price, else the previous value plus
// the amount. To 2 places.
Money RunningValue(const Prices &prices, const std::optional<Money> &units,
                   const std::optional<Money> &amount, const std::optional<Money> &runningUnits,
                   Money previousValue);

// The fields of a row that the cascade of FieldChanged reads and writes.
enum class Field { Units, Amount, Date, RunningUnits, RunningValue };

// A row as the cascade sees it: its values, the prices and load, and the running values of the
// previous row. Set assigns a value and, when it differs from the one the row holds, runs the
// cascade for that field again (a table does this through its field events, the pure binding
// itself).
class RowAccess
{
public:
    virtual ~RowAccess() = default;
    virtual Record Values() const = 0;
    virtual QDate Date() const = 0;
    virtual void Set(Field field, const std::optional<Money> &value) = 0;
    virtual Prices PricesAt(const QDate &date) = 0;
    virtual Money Load() = 0;
    virtual Money PreviousRunningUnits(const QDate &date) = 0;
    virtual Money PreviousRunningValue(const QDate &date) = 0;

    int depth = 0; // of the cascade running on the row
};

// Deeper than any cascade the rules can produce; a guard, not a rule.
inline constexpr int MaxCascadeDepth = 32;

// The rules for a changed field:
//  - units U: the amount of a purchase (sell price, U > 0) or sale (buy price, U < 0) when the
//    amount is not above 0; then the running units;
//  - amount A: the units of A (UnitsOfAmount's rules) when the units are not above 0
//    (purchase) or not below 0 (sale); then the running value;
//  - date: the units rule, then the amount rule, with the prices of the new date;
//  - running units: the running value when there is a buy price or the value is 0; else a
//    value of 0 when the running units are 0;
//  - running value V: the running units V / buy price while they are Null.
void FieldChanged(RowAccess &row, Field field);
Money CalcRunningUnits(RowAccess &row, const QDate &date);
Money CalcRunningValue(RowAccess &row, const QDate &date);

// Rows sorted by (date, id), of one holding or, with holdingId above 0, only that holding's
// counting. The previous row of the row with key `id` at `date`: the last row before (date,
// id) in that order, other than itself; a new row, whose key is drawn last, thus follows every
// row of its date. -1 when there is none.
int FindPrevious(const std::vector<Record> &rows, int id, const QDate &date, int holdingId = 0);
// The first row after (date, id) in that order. With id -1 (a deleted row whose key is not
// known) the first row dated after the date, or, when there is none, the last row dated on
// it. -1 when there is none.
int FindNext(const std::vector<Record> &rows, int id, const QDate &date, int holdingId = 0);
// Sorts by (date, id).
void SortRows(std::vector<Record> &rows);

// The keys of the rows (one holding's, sorted) whose running figures are the ones worked out
// for them from the row before, as re-posting them gives: their running units from the running
// units before plus their units (RunningUnits, with the prices of their date from `priceAt`
// where the units before are 0); a row without running units, its running value from the
// value before plus its amount. Any other figure was typed: a re-posting keeps it and stops
// there, where it goes on through a user-defined row whose figures were worked out.
QSet<int> WorkedOutRows(const std::vector<Record> &rows,
                        const std::function<Prices(const QDate &)> &priceAt);

// Recomputes the running units and value of one row from the previous row's, as re-posting it
// does: the units rule when its units are not 0, then the amount rule, then the running units,
// then the running value.
void RecalcRow(Record &row, Money previousUnits, Money previousValue, Money load,
               const Prices &prices);
// Re-posts the generated rows following the row `id` at `date` (id -1: a row deleted at that
// date) up to the first user-defined row, which stays as it is. The prices of a date come from
// `priceAt`. Returns the indexes of the rows recomputed.
QList<int> RecalcFollowing(std::vector<Record> &rows, int id, const QDate &date, Money load,
                           const std::function<Prices(const QDate &)> &priceAt);

// The instalments a savings plan books from its next date `next` up to the limit (today or the
// plan's end when that is earlier), each `months` months later on the payment day (clamped to
// the month's length); an interval of fewer than one month books one instalment. `nextAfter`
// receives the plan's new next date (the next date itself when nothing is booked).
QList<QDate> SavingsInstalmentDates(const QDate &next, const QDate &limit, int months,
                                    int paymentDay, QDate *nextAfter = nullptr);

// The plan as a forecast sees it.
struct ForecastPlan
{
    Money amount; // instalment in the security's currency
    int paymentDay = 0;
    int months = 0;     // of the interval row
    int intervalId = 0; // 0: no interval row; 1: once
    QDate begin;        // no instalment before
    QDate end;          // none after (null: open-ended)
    QDate nextDate;     // the plan's next savings date
};

// The dates of the forecast instalments of the years firstYear..lastYear after `after` (null:
// from January of firstYear), from the plan's next date on when `fromNextDate`. Nothing for no
// amount, no payment day, no interval, interval 1 (once) or an interval of 0 or fewer months.
// With the plan's end as the limit every date up to and including the end counts.
QList<QDate> ForecastDates(const ForecastPlan &plan, int firstYear, int lastYear, QDate after,
                           bool fromNextDate);

// Whether the tax position applies in the year: 5 up to 2008, 39 from 2009.
bool TaxPositionApplies(int positionId, int year);
// The year whose income estimates a year in plan mode: the year itself once its 31 December
// has come, else the year before.
int PlanModeIncomeYear(int year, const QDate &today);

// Kinds of the transactions and where they count.
bool HasTaxValue(int kind); // 2, 4, 6, 7

} // namespace VxSecuritiesCalc
