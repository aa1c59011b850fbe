#pragma once

#include "Variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The calculation helpers the asset, contract and evaluation classes share: the German 30/360
// day count, compound growth over whole years or over the span between two dates and its
// inverse, the lookups of the coded master tables, and two helpers for lists of codes.
//
// Growth works in floating point; callers round the result into Money (RoundToMoney). Rates
// are percentages (3.5 for 3.5 %). Dates come first, amounts second.

// Days from start to end with both ends counted and months of 30 days: a day above 30 counts
// as 30, and with endOfMonth a day that is the last of its month (28 or 29 February) too.
// 0 when the end lies before the start (comparing date and time).
int Days30360(bool endOfMonth, const QDateTime &start, const QDateTime &end);
int Days30360(bool endOfMonth, const QDate &start, const QDate &end);

// The years between two days: the days between them (whichever is later) over 365.25.
double YearSpan(const QDate &date1, const QDate &date2);

// amount * (1 + rate / 100) ^ (toYear - fromYear), in whole years; the amount when the rate is
// 0 or toYear is not after fromYear. A rate below -100 % has no meaning as growth (its power
// would change sign year by year): the amount comes back unchanged. -100 % gives 0.
double GrowValueByYears(int fromYear, int toYear, double amount, double rate);
// amount * (1 + rate / 100) ^ YearSpan(date1, date2); the amount when the rate is 0 or both
// are the same day. A rate below -100 % gives the amount unchanged (the real power of a
// negative base is no number); -100 % gives 0.
double GrowValue(const QDate &date1, const QDate &date2, double amount, double rate);
// amount * (1 + rate / 100) ^ (days / 365.25), with the same rules for rates of 0 and below
// -100 %: GrowValue over a number of whole days already counted.
double GrowValueOverDays(qint64 days, double amount, double rate);

// The yearly growth rate in percent that turns the start value into the end value:
// ((end / start) ^ (1 / years) - 1) * 100. 0 when the start value is 0, the values are equal,
// the years are not positive, or the values have opposite signs (no rate leads from one to
// the other). An end value of 0 gives -100.
double GrowthRateByYears(int fromYear, int toYear, double startValue, double endValue);
double GrowthRateForYears(double years, double startValue, double endValue);
double GrowthRateBetween(const QDate &date1, const QDate &date2, double startValue,
                         double endValue);

// Lookups of the master tables, each by key; empty text or 0 when there is no such row.
QString GetIntervalName(int intervalId);
int GetIntervalMonths(int intervalId);
// 12 over the interval's months, truncated; 0 for an interval of no months (once) or none.
int GetIntervalsPerYear(int intervalId);
QString GetContractKindName(int contractKindId);
QString GetRiskClassName(int riskClassId);
// Every income and expense group id, in key order; an empty array without groups.
Variant GetIncomeExpenseGroupIds();
// The transaction kinds 1 to 8 of account and securities transactions.
Variant GetAllTransactionKindIds();
// VxKUWertId of the value a price source reads ("AP", "RP", "WHRG"); 0 when unknown.
int FindPriceUpdateValueId(const QString &shortName);
// VxKUWertKurzbez of the value with that id, given as text; empty for none and for text that
// is no whole number.
QString GetPriceUpdateValueName(const QString &idText);

// True when the list is no array and equals the value, or is an array holding it.
bool VarInList(const Variant &value, const Variant &list);
// The source's elements that are not in the excluded value or list, in order, as a new array;
// a source that is no array comes back as it is.
Variant VarArrayExclude(const Variant &excluded, const Variant &source);
