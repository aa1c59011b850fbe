#pragma once

#include "Money.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The generation of savings instalments and interest on an account-based asset (bank deposits,
// building-society contracts) as a calculation without tables, in two layers:
//
//  - pure functions: the interest of a span of days from the rows' running balances and the
//    dated rates (30/360, both ends counted, no month-end rule: 28 February counts as day 28),
//    the interest-date test and the period walk;
//  - the run: the stored rows, the plan and the rates go in; the rows to delete, to add and to
//    change, the next savings and interest dates and the income-tax years to mark come out.
//
// The run replays what the tables would do row by row (the running balance of a new row from
// the row before it, a generated interest row re-posting the rows after it up to the first
// row whose balance a user typed), but on memory: the table layer then writes every row at
// most once. Rows a user entered or changed are never deleted, and only their balance changes,
// where it is the one worked out for them (WorkedOutBalances).
//
// What differs between the kinds is a Rules object; the bank deposit's rules are the base.
namespace VxAccountGeneration {

// Kinds of VxFAUmsatzArt the generation writes.
inline constexpr int KindSavings = 1;
inline constexpr int KindInterest = 4;

// One transaction row.
struct Txn
{
    int id = 0; // stored key; a new row's key is above every stored one, in booking order
    QDate date{};
    int kind = 0;
    Money amount{};  // signed
    Money balance{}; // after the row
    bool savings = false;
    bool interest = false;
    bool user = false;
    // Stored without a balance (as older versions kept a payment without an amount): `balance`
    // is the one worked out for it, never a balance the user typed, and the run writes it.
    bool balanceEmpty = false;

    bool operator==(const Txn &) const = default;
};

// One dated interest rate; a null `from` or `to` is open.
struct RatePeriod
{
    QDate from;
    QDate to;
    Money rate; // percent
};

// The savings and interest plan of the account.
struct Plan
{
    bool generateSavings = false;
    Money savingsAmount;
    int savingsMonths = -1; // months of the savings interval; -1 without an interval row
    QDate nextSavings;
    int savingsDay = 0;
    std::optional<Money> target;
    QDate nextInterest;
    int interestMonths = -1; // -1 without an interval row
    int interestDay = 0;
    QDate maturity;
};

// The days on which balances earn interest; a null day is open on that side.
struct EarningSpan
{
    QDate first;
    QDate last;
};

// The interest of a span, exact: the sum of rate (1/10000 percent) x balance (1/10000) x days.
// Rounded once, to cents, half to even.
class InterestSum
{
public:
    void add(Money rate, Money balance, int days)
    {
        m_numerator += __int128(rate.units()) * __int128(balance.units()) * days;
    }
    Money rounded() const;
    double value() const;
    bool operator==(const InterestSum &) const = default;

private:
    __int128 m_numerator = 0; // over 10^4 * 10^4 * 100 * 360
};

// How a kind differs. The defaults are those of the bank deposit.
class Rules
{
public:
    virtual ~Rules() = default;
    // The last day generation books up to: today, or the maturity when it lies before today.
    virtual QDate LimitDate(const Plan &plan, const QDate &today) const;
    // The end of the period that starts after `from` when no stored interest row or step from
    // the next interest date gives one: one interval on, or beyond `limit` without an interval.
    virtual QDate FallbackPeriodEnd(const Plan &plan, const QDate &from, const QDate &limit) const;
    // Whether the day is an interest date of the plan: the next interest date, or a whole
    // number of interest intervals before or after it.
    virtual bool IsInterestDate(const Plan &plan, const QDate &date) const;
    // The dated rates interest is computed with.
    virtual QList<RatePeriod> RatesFor(const QList<RatePeriod> &stored) const { return stored; }
    // Days where a balance segment is cut besides the rows' dates (none for deposits).
    virtual QList<QDate> SegmentCuts(const Plan &) const { return {}; }
    // Whether interest is generated at all.
    virtual bool InterestOn(const Plan &) const { return true; }
    // Whether a generated savings row re-posts the rows after it (not for deposits).
    virtual bool RecalcAfterSavingsPost() const { return false; }
    // The days balances earn interest on (every day for deposits).
    virtual EarningSpan EarningDays(const Plan &) const { return {}; }
    // Whether nothing is saved after a set maturity: generated savings rows dated after it are
    // deleted and the next savings date goes back to the first of them (not for deposits).
    virtual bool NoSavingsAfterMaturity() const { return false; }
};

// The building-society contract. Its plan holds the allocation date as the maturity (nothing
// is saved or earned after it; the last period ends on it) and yearly interest steps (12
// months, day 31). Interest periods are a year each; a day is a regular interest date when it
// has the day and month of the next interest date; one credit rate applies (the stored rates
// hold it alone); interest only when the contract computes it; balances earn from the
// account's opening date up to the allocation date; a generated savings row re-posts the rows
// after it; an allocation moved before generated savings rows takes them back.
class BuildingSocietyRules : public Rules
{
public:
    BuildingSocietyRules(const QDate &opening, bool interestOn)
        : m_opening(opening), m_interestOn(interestOn)
    {
    }
    QDate FallbackPeriodEnd(const Plan &plan, const QDate &from, const QDate &limit) const override;
    bool IsInterestDate(const Plan &plan, const QDate &date) const override;
    bool InterestOn(const Plan &) const override { return m_interestOn; }
    bool RecalcAfterSavingsPost() const override { return true; }
    bool NoSavingsAfterMaturity() const override { return true; }
    EarningSpan EarningDays(const Plan &plan) const override { return {m_opening, plan.maturity}; }

    // The months and day of the steps from the next interest date.
    static constexpr int InterestMonths = 12;
    static constexpr int InterestDay = 31;

private:
    QDate m_opening;
    bool m_interestOn;
};

// ---- pure functions ----

// Orders rows by date, then key (the order "previous" and "following" refer to).
void SortRows(std::vector<Txn> &rows);

// Gives each row (sorted) stored without a balance the one worked out for it: the balance of
// the row before (0 for the first) plus its amount; balanceEmpty stays set.
void WorkOutEmptyBalances(std::vector<Txn> &rows);

// The keys of the rows (sorted) whose balance is the one worked out for them: the balance of
// the row before (0 for the first) plus their amount; a row stored without a balance counts
// so, with the balance worked out in this order. Any other balance was typed (a bank
// statement's, say): a re-posting keeps it and stops there, where it goes on through a row of
// the user whose balance was worked out.
QSet<int> WorkedOutBalances(const std::vector<Txn> &rows);

// The interest of the days first..last from the rows (sorted) and rates: per date the row with
// the highest key gives the balance from the day after it up to the next row's date (the latest
// up to today); days before the first row carry none, nor days outside the earning span (a
// segment starting after its last day is skipped whole). 0 without rows or rates.
InterestSum InterestForPeriod(const std::vector<Txn> &rows, const QList<RatePeriod> &rates,
                              const QDate &first, const QDate &last, const QDate &today,
                              const QList<QDate> &cuts = {}, const EarningSpan &earning = {});

// Steps of `months` from the date, each taking `day` (the month's last day where shorter).
QDate StepMonths(int months, int day, const QDate &date);

// The earliest row date; null without rows.
QDate FirstTransactionDate(const std::vector<Txn> &rows);
// The latest date of an interest row (user's or generated) before the date; without one the
// first row's date.
QDate LastInterestDate(const std::vector<Txn> &rows, const QDate &date);
// The earliest date of an interest row after the date; without one PlanInterestDateFrom.
QDate NextInterestDate(const std::vector<Txn> &rows, const Plan &plan, const QDate &date);
// The plan's next interest date when the date is not after it, else the first step from it (by
// the interest interval) on or after the date; null without an interval of at least one month.
QDate PlanInterestDateFrom(const Plan &plan, const QDate &date);
// The latest date of a generated savings row on or after the date; null when none.
QDate LastGeneratedSavingsDate(const std::vector<Txn> &rows, const QDate &date);

// ---- the run ----

struct RunInput
{
    std::vector<Txn> rows; // the stored rows of the account
    Plan plan;
    QList<RatePeriod> rates;
    QDate today;
    QDate regenerateFrom; // null: none
    QDate oldMaturity;    // the maturity before the user's last edit; null: none
    // The steps to run; interestFrom replaces the from date of the interest step (a run of
    // the interest step alone).
    bool savings = true;
    bool interest = true;
    std::optional<QDate> interestFrom;
};

struct YearSpan
{
    int first = 0;
    int last = 0;
    bool operator==(const YearSpan &) const = default;
};

// Stored generated rows of one kind deleted together (savings or interest rows no user entered,
// dated on or after `from`, or after it): one condition for the statement that deletes them.
struct DeleteRule
{
    bool interest = false;
    QDate from;
    bool after = false;
    QList<int> ids; // the stored rows it covers
    bool operator==(const DeleteRule &) const = default;
};

struct RunResult
{
    QList<int> deleted;            // stored keys, in the order deleted
    QList<DeleteRule> deleteRules; // the same as conditions, in the order applied
    QList<Txn> added;              // new rows with their final values, in booking order
    QList<Txn> changed;            // stored rows whose values changed, in row order
    std::vector<Txn> rows;         // every row after the run, sorted
    Plan plan;                     // with the new next savings and interest dates
    bool nextSavingsChanged = false;
    bool nextInterestChanged = false;
    QList<YearSpan> taxYears; // spans to mark, in order
    QDate savingsFrom;        // the next savings date before the run when savings ran
};

RunResult Run(const RunInput &input, const Rules &rules = Rules());

} // namespace VxAccountGeneration
