#pragma once

#include "Money.h"

#include <QDate>
#include <QList>

// The premium arithmetic of an insurance contract over plain values: the premium in force at a
// date with its yearly increase, the premiums of a date range spread by days over their
// payment periods, and the premium rows of a range of years. Amounts are in the contract's own
// currency; the contract table converts them into the index currency at the dates it names.
//
// The premium part is a set of bits chosen by the caller:
//   8  gross premium (before all other bits)
//   16 net premium (before 1 and 2)
//   1 and 2 the whole premium
//   1  the savings share (grows with its own increase)
//   2  the risk share: premium minus savings share for a contract without kind or with a
//      capital-funded kind, else the whole premium
//   4  adds the flat-rate tax share: the (grown) premium times the flat rate, when flat-rate
//      taxation is on and the rate is above 0
// A premium in force is answered rounded to the cent (half to even); the sums over a range
// spread the premium as computed, unrounded, and round only their result to four places; the
// cash-flow list rounds each row when it stores it.
namespace InsurancePremiums {

constexpr int PartSavings = 1;
constexpr int PartRisk = 2;
constexpr int PartWhole = PartSavings | PartRisk;
constexpr int PartFlatRateTax = 4;
constexpr int PartGross = 8;
constexpr int PartNet = 16;

enum class Interval {
    None,     // no interval row: no periods
    Single,   // one premium at the begin
    Periodic, // every `months` months from the begin, keeping its day
};

struct Terms
{
    QDate begin;
    // The end of premium payment: the date premiums are paid until, else the contract end;
    // null for none (PaymentEnd).
    QDate paymentEnd;
    Money premium;
    Money premiumIncrease; // percent per year, also of gross and net
    Money savings;
    Money savingsIncrease;
    Money gross;
    Money net;
    Interval interval = Interval::None;
    // Months per period; a periodic row of 0 months counts as one month.
    int months = 0;
    bool hasKind = false;
    bool capitalFunded = false;
    bool flatRateTax = false;
    Money flatRatePercent;
};

struct Flow
{
    QDate date;
    Money amount;
    bool operator==(const Flow &) const = default;
};

// The end of premium payment of a contract: the paid-until date when it is set and after
// 30 December 1899 (day 0), else the contract end.
QDate PaymentEnd(const QDate &contractEnd, const QDate &paidUntil);

// Whole days between two dates, whichever is earlier.
int DaysBetween(const QDate &a, const QDate &b);

// The premium part of the contract year `year` (the increase applied year - begin year
// times); 0 without begin or before the begin year.
Money PremiumForYear(const Terms &terms, int year, int bits);
// The premium part in force at the date: the increase counts the years completed from the
// day before the begin up to the date. 0 without begin or before it.
Money PremiumAtDate(const Terms &terms, int bits, const QDate &date);

// The start of the payment period holding the date: the begin for a single premium; null
// without begin, before it, without interval row, or when the period starts after the end of
// premium payment.
QDate PeriodStart(const Terms &terms, const QDate &date);
// The start of the period after the one holding the date: for a single premium the begin
// while the date is on or before it; null when no period follows before the end of premium
// payment.
QDate NextPeriodStart(const Terms &terms, const QDate &date);

// The premiums of the periods that touch from..to, each spread evenly over the days of its
// period, counting only the days in the range and up to the end of premium payment. A single
// premium counts whole whenever `from` is on or after the begin (and the begin is not after
// `to`). 0 when `from` lies before the begin.
Money PremiumSum(const Terms &terms, int bits, const QDate &from, const QDate &to);

// Whether premium rows of these bits are written for the contract at all: bit 2 is set, or
// the contract's kind exists and is capital-funded.
bool TakesPremiumRows(const Terms &terms, int bits);

// The premium rows of the years fromYear..toYear: a single premium once, dated the begin, in
// the begin year; periodic premiums from 1 January (or the begin) with the part of the running
// period, then one row per period start, the last cut at 31 December or the end of premium
// payment. Rows of 0 are left out. Empty when TakesPremiumRows is false.
QList<Flow> PremiumFlows(const Terms &terms, int fromYear, int toYear, int bits);

// The whole premium paid in the calendar year as the income tax counts it: from 1 January or
// the later begin to 31 December; a single premium in the year of the begin only.
Money PremiumsOfTaxYear(const Terms &terms, int year);

} // namespace InsurancePremiums
