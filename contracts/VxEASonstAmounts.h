#pragma once

#include "Money.h"

#include <QDate>

// The amounts of one row of other income or expenses, worked out without a database: the
// table class (VxPersEASonst) fills a row record from its current or stored row and calls
// these. Yearly and pro-rata amounts keep full precision (double, in the row's currency);
// whoever stores or lists them rounds.
struct VxEASonstRow
{
    Money amount;            // gross amount per payment
    Money netAmount;         // net amount per payment; 0 for groups that keep gross only
    int paymentsPerYear = 0; // payments per year
    double changeRate = 0;   // yearly change of the gross amount, percent
    double netChangeRate = 0;
    QDate from;         // first day of validity; null: none given
    QDate to;           // last day of validity; null: open-ended
    int groupKind = 0;  // VxEASonstGrpArt: 1 income, 2 expense, 0 when the group row is missing
    int groupId = 0;    // VxEASonstGrpId
    int currencyId = 0; // VxWhrgId; 0 for none (amounts taken as they are)
    int taxPositionId = 0;
    Money taxShare; // percent of the amount that counts for income tax

    static constexpr int ExpenseKind = 2;
    bool isExpense() const { return groupKind == ExpenseKind; }
};

namespace EASonstAmounts {

// The payments per year times the amount per payment, gross or net, to two places (the
// calculated columns VxPersEASonstBetragJahr and VxPersEASonstBetragNettoJahr).
Money YearBase(const VxEASonstRow &row, bool net);

// The row's yearly amount in the year, grown by its rate (net rate with net) for every year
// since the year of its first day: base * (1 + rate / 100) ^ (year - first year). 0 for a base
// of 0, a year before the first day's year or after the last day's year. begin and end are
// the row's first day and the end of its validity in the year (its last day when that lies in
// the year, else 31 December); they are left unchanged when the amount is 0 for the base. A
// row without a first day does not grow (its growth has no start) and counts from 1 January.
double GetYearAmount(const VxEASonstRow &row, int year, bool net, QDate &begin, QDate &end);
double GetYearAmount(const VxEASonstRow &row, int year, bool net);

// The gross yearly amount for the part of the year in which the row is valid: the yearly
// amount times the valid days of the year over the days of the year (365 or 366). 0 when the
// yearly amount is not above 0: negative amounts never give cash flows or tax values.
double GetProRataYearAmount(const VxEASonstRow &row, int year);

// The pro-rata yearly amount in its parts, for sums that must come out exact: the gross yearly
// amount and the valid days of the year over the days of the year. The amount is exact as long
// as it does not grow; a grown amount is the growth formula's result to four places. An amount
// of 0 when the yearly amount is not above 0.
struct YearPart
{
    Money amount;
    int days = 0;
    int daysOfYear = 365;
};
YearPart GetProRataParts(const VxEASonstRow &row, int year);

// The income-tax value of rows in one year: each row's share (percent) of its pro-rata amount,
// added for income and subtracted for expenses. The products and the sum are kept exact; the
// total is rounded once, to the cent, half to even.
class TaxValueSum
{
public:
    explicit TaxValueSum(int year);
    // part: the row's pro-rata parts in the index currency, of the sum's year.
    void Add(Money share, const YearPart &part, bool expense);
    Money Total() const;

private:
    __int128 m_sum = 0; // in 1 / (days of the year * 100 * Money::Scale) of a Money unit
    int m_daysOfYear;
};

// The date of the row's cash flow in the year: the day and month of its first day. A first
// day of 29 February gives 28 February in years that are no leap years; a row without a first
// day gives 1 January.
QDate CashFlowDate(const VxEASonstRow &row, int year);

} // namespace EASonstAmounts
