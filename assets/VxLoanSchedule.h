#pragma once

#include "Money.h"

#include <QDate>
#include <QList>
#include <QString>

// The repayment schedule of a loan as a calculation without tables: the loan's payment
// conditions go in as plain records, the rows to delete and the rows to append come out.
// VxPersKredit reads its conditions into these records, applies the result to its schedule
// table and does the bookkeeping around it (building flag, tax years, stale sums).
//
// One row per interest period: its end date, the interest of the period, the repayment
// (negative when unpaid interest is added to the balance), the instalment (repayment +
// interest), the balance after the row and the tax result. The running balance and interest
// keep full precision; each stored value is rounded once to cents, half to even on its decimal
// value (RoundToMoney).
namespace VxLoanSchedule {

// One payment condition (a row of VxPersKreditZhlgKond).
struct Condition
{
    QDate von;              // valid from; a condition has one (the column is NOT NULL)
    QDate bis;              // valid to; null: open-ended
    Money zins;             // nominal interest rate in percent per year
    int interestMonths = 0; // months of the interest interval; 0 without one (counts as 1)
    // Months of the payment interval. A condition without an interval row and a stored
    // interval of 0 months ("once") count as one month (PaymentMonths).
    int paymentMonths = 1;
    bool withRepayment = true; // false: interest-only period
    Money tilgSatz;            // fixed repayment rate in percent per year; 0: annuity
    Money rate;                // annuity: the payment per payment date
    QDate ersteZhlg;           // first payment date; null: the start of the condition
    Money stErg;               // share of the interest that is a tax result, in percent
};

struct Row
{
    QDate date;
    Money interest;
    Money repayment;
    Money specialRepayment; // 0 when built
    Money instalment;
    Money rest;
    Money taxResult;
};

struct Plan
{
    // The dates DeleteScheduleFrom runs with, in order (one per condition taken). Stored rows
    // on or after the first go; the later ones only cut rows of this plan, which `rows` already
    // leaves out.
    QList<QDate> deletions;
    QList<Row> rows;
    // The build stopped because it reached MaxYears after its first period: `rows` holds the
    // schedule up to there, TruncatedMessage() says so.
    bool truncated = false;
};

inline constexpr int MaxYears = 100;
QString TruncatedMessage();

// The payment months of an interval row's month count; no row (below 0) and 0 give 1.
int PaymentMonths(int intervalMonths);

// The last day of the interest period of `months` months that holds the date (months <= 0
// count as 1). Periods are aligned to the months that are multiples of `months` (quarterly:
// March, June, September, December); a period that does not divide 12 carries into the next
// year (5 months from November end on 31 March).
QDate GetInterestPeriodEnd(int months, const QDate &date);
// Adds `months` (a year when months <= 0) to the date while it lies before the limit.
QDate AdvancePaymentDate(int months, QDate date, const QDate &limit);
// How many of first, first + months, first + 2 * months, ... lie on or before the limit;
// 0 when months <= 0.
int CountPaymentDates(int months, const QDate &first, const QDate &limit);

// Builds the schedule from `from` (null: from the first condition) with the start balance
// (below 0: the loan amount). Conditions are taken ordered by von, then bis (open-ended
// first); a condition that ends before `from` is skipped and its rows stay.
Plan BuildLoanSchedule(Money loanAmount, QList<Condition> conditions, const QDate &from,
                       Money startBalance);

// value * percent / 100, rounded once to cents half to even (the tax result of an interest).
Money PercentOf(Money value, Money percent);

} // namespace VxLoanSchedule
