/*
 * Implements the premium arithmetic of an insurance contract. premiumOfYear picks the premium part
 * that the bits select and grows it by the yearly increase; premiumAtDate maps a date to its
 * contract year; the public premium functions round those results. PeriodStart and NextPeriodStart
 * place a date on the grid of payment periods, which starts at the begin and is cut at paymentEnd.
 * PremiumSum walks that grid and spreads each period's unrounded premium over its days.
 * PremiumFlows splits a range of years into pieces on period boundaries and asks PremiumSum for
 * each, and PremiumsOfTaxYear is PremiumSum over one calendar year of the whole premium.
 */
#include "contracts/VxInsurancePremiums.h"

#include "persons/VxFinancial.h"
#include "support/TextUtils.h"

#include <algorithm>
#include <cstdlib>

namespace InsurancePremiums {

namespace {

// A periodic row of 0 months would never advance: it counts as one month, as loans count it.
int monthsPerPeriod(const Terms &terms)
{
    // The floor of 1 also keeps PeriodStart and PremiumFlows from dividing by zero months.
    return std::max(terms.months, 1);
}

bool flatRateApplies(const Terms &terms, int bits)
{
    // Gross premiums never get the share. A rate of 0 or below adds nothing even when flat-rate
    // taxation is on.
    return (bits & PartFlatRateTax) && !(bits & PartGross) && terms.flatRateTax &&
           terms.flatRatePercent > Money();
}

} // namespace

QDate PaymentEnd(const QDate &contractEnd, const QDate &paidUntil)
{
    // A paid-until date equal to day 0 counts as unset, like a null date, so the contract end is
    // used.
    return paidUntil.isValid() && paidUntil > QDate(1899, 12, 30) ? paidUntil : contractEnd;
}

int DaysBetween(const QDate &a, const QDate &b)
{
    // daysTo is signed; the absolute value makes the order irrelevant, e.g. 31 January to 1
    // January gives 30.
    return int(std::abs(a.daysTo(b)));
}

namespace {

// The premium part of the contract year as computed, without rounding: the sums spread it over
// days and round only their result.
double premiumOfYear(const Terms &terms, int year, int bits)
{
    if (!terms.begin.isValid() || year < terms.begin.year())
        return 0.0;
    const int firstYear = terms.begin.year();
    const auto grow = [&](Money amount, Money rate) {
        return GrowValueByYears(firstYear, year, amount.toDouble(), rate.toDouble());
    };
    double value = 0.0;
    // The first matching test wins: gross (8) overrides net (16), and both override the savings
    // and risk bits. Whole needs both 1 and 2 and is tested before either alone, so bits 3 give
    // the premium, not the savings share.
    if (bits & PartGross)
        value = grow(terms.gross, terms.premiumIncrease);
    else if (bits & PartNet)
        value = grow(terms.net, terms.premiumIncrease);
    else if ((bits & PartWhole) == PartWhole)
        value = grow(terms.premium, terms.premiumIncrease);
    else if (bits & PartSavings)
        value = grow(terms.savings, terms.savingsIncrease);
    else if (bits & PartRisk)
        value = !terms.hasKind || terms.capitalFunded
                    ? grow(terms.premium, terms.premiumIncrease) -
                          grow(terms.savings, terms.savingsIncrease)
                    : grow(terms.premium, terms.premiumIncrease);
    // The flat-rate tax share belongs to every premium paid, periodic ones included.
    if (flatRateApplies(terms, bits)) {
        // The share always comes from the whole grown premium, even when the bits select only
        // savings or risk, e.g. premium 1000 at 5 percent adds 50 to the savings share; a premium
        // of 0 or below adds nothing.
        const double premium = grow(terms.premium, terms.premiumIncrease);
        if (premium > 0.0)
            value += premium * terms.flatRatePercent.toDouble() / 100.0;
    }
    return value;
}

double premiumAtDate(const Terms &terms, int bits, const QDate &date)
{
    if (!terms.begin.isValid() || !date.isValid() || terms.begin > date)
        return 0.0;
    // Completed years counted from the day before the begin.
    const int years = WholeYearsBetween(date, terms.begin.addDays(-1));
    // std::max keeps a negative count from reaching a year before the begin year; the increase
    // then applies as PremiumForYear applies it for that contract year.
    return premiumOfYear(terms, terms.begin.year() + std::max(years, 0), bits);
}

} // namespace

Money PremiumForYear(const Terms &terms, int year, int bits)
{
    return RoundToMoney(premiumOfYear(terms, year, bits), 2);
}

Money PremiumAtDate(const Terms &terms, int bits, const QDate &date)
{
    return RoundToMoney(premiumAtDate(terms, bits, date), 2);
}

QDate PeriodStart(const Terms &terms, const QDate &date)
{
    if (!terms.begin.isValid() || !date.isValid() || terms.begin > date)
        return QDate();
    // Any date on or after the begin belongs to the one single-premium period.
    if (terms.interval == Interval::Single)
        return terms.begin;
    if (terms.interval == Interval::None)
        return QDate();
    const int months = monthsPerPeriod(terms);
    // The elapsed months are rounded down to whole periods; with quarterly periods and 7 months
    // counted, the start lies 6 months after the begin, on the begin's day.
    const int steps = MonthsBetween(date, terms.begin);
    const QDate start = IncMonthToDay(steps / months * months, terms.begin.day(), terms.begin);
    if (terms.paymentEnd.isValid() && terms.paymentEnd < start)
        return QDate();
    return start;
}

QDate NextPeriodStart(const Terms &terms, const QDate &date)
{
    if (terms.interval == Interval::Single)
        return terms.begin.isValid() && date.isValid() && date <= terms.begin ? terms.begin
                                                                              : QDate();
    const QDate &end = terms.paymentEnd;
    // A payment end on or before the date leaves no following period.
    if (end.isValid() && !(end > date))
        return QDate();
    const QDate start = PeriodStart(terms, date);
    if (!start.isValid() || terms.interval == Interval::None)
        return QDate();
    const QDate next = IncMonthToDay(monthsPerPeriod(terms), terms.begin.day(), start);
    // The next start must lie strictly before the payment end to count.
    return !end.isValid() || end > next ? next : QDate();
}

Money PremiumSum(const Terms &terms, int bits, const QDate &from, const QDate &to)
{
    if (!terms.begin.isValid() || !to.isValid())
        return Money();
    // Starting from the period holding `from` lets the first period count only its days from
    // `from` on.
    QDate d = PeriodStart(terms, from);
    if (!d.isValid())
        return Money();
    const QDate &end = terms.paymentEnd;
    double sum = 0.0;
    while (d <= to) {
        // The premium is taken at the period start, so a yearly increase applies from the first
        // period that starts in the new contract year.
        const double premium = premiumAtDate(terms, bits, d);
        if (terms.interval == Interval::None)
            break;
        if (terms.interval == Interval::Single)
            return d == terms.begin ? RoundToMoney(premium, Money::Places) : Money();
        // No period starts after the end of premium payment.
        if (end.isValid() && d > end)
            break;
        const QDate next = IncMonthToDay(monthsPerPeriod(terms), terms.begin.day(), d);
        // The divisor is the full period length even when paymentEnd cuts the period, so a cut
        // period pays only its share.
        const int days = DaysBetween(d, next);
        // paymentEnd plus one day makes the last paid day count inside the span.
        const QDate periodEnd = end.isValid() && end < next ? end.addDays(1) : next;
        const QDate spanStart = std::max(from, d);
        // Span ends are exclusive. Example: a monthly period 1 January to 1 February (31 days),
        // premium 100, range 10 to 31 January: spanEnd is 1 February, 22 days, giving 100 × 22 /
        // 31 ≈ 70.97.
        const QDate spanEnd = to >= periodEnd ? periodEnd : to.addDays(1);
        // Only the days inside the range count: a range that begins after the end of premium
        // payment gets nothing from the period in which payment ended.
        if (spanEnd > spanStart)
            sum += premium * double(spanStart.daysTo(spanEnd)) / double(days);
        d = next;
    }
    return RoundToMoney(sum, Money::Places);
}

bool TakesPremiumRows(const Terms &terms, int bits)
{
    return (bits & PartRisk) || (terms.hasKind && terms.capitalFunded);
}

QList<Flow> PremiumFlows(const Terms &terms, int fromYear, int toYear, int bits)
{
    QList<Flow> flows;
    if (!terms.begin.isValid() || !TakesPremiumRows(terms, bits) ||
        terms.interval == Interval::None)
        return flows;
    // The test amount: the part of the bits without increase (gross and net count nothing
    // here), with the flat-rate share.
    const Money test =
        RoundToMoney(premiumOfYear(terms, terms.begin.year(), bits & (PartWhole | PartFlatRateTax)),
                     Money::Places);
    // A part with no positive premium in the begin year yields no rows at all.
    if (test <= Money())
        return flows;
    if (terms.interval == Interval::Single) {
        const int year = terms.begin.year();
        if (year >= fromYear && year <= toYear)
            flows.append({terms.begin, test});
        return flows;
    }
    // The range is clipped to the begin and to the payment end.
    const QDate first = std::max(QDate(fromYear, 1, 1), terms.begin);
    QDate last(toYear, 12, 31);
    if (terms.paymentEnd.isValid() && terms.paymentEnd < last)
        last = terms.paymentEnd;
    if (first > last)
        return flows;
    const QDate firstStart = PeriodStart(terms, first);
    if (!firstStart.isValid())
        return flows;
    // Using the next period start, or else the period holding `last`, makes the count cover every
    // period that touches the range.
    QDate lastStart = NextPeriodStart(terms, last);
    if (!lastStart.isValid())
        lastStart = PeriodStart(terms, last);
    if (!lastStart.isValid() || firstStart > lastStart)
        return flows;
    const int months = monthsPerPeriod(terms);
    // One piece per period between the two starts plus one; pieces that fall after `last` sum to 0
    // and are dropped below.
    const int count = MonthsBetween(lastStart, firstStart) / months + 1;
    // The first piece starts at `first`, so it covers only the rest of the running period.
    QDate current = first;
    for (int k = 1; k <= count; ++k) {
        // Each boundary is counted from firstStart on the begin's day, so the grid stays aligned
        // to the begin.
        QDate next = IncMonthToDay(months * k, terms.begin.day(), firstStart);
        // The final piece ends at `last`.
        if (next >= last)
            next = last.addDays(1);
        // PremiumSum takes an inclusive end, hence the day before the next boundary.
        const Money amount = PremiumSum(terms, bits, current, next.addDays(-1));
        if (!amount.isZero())
            flows.append({current, amount});
        current = next;
    }
    return flows;
}

Money PremiumsOfTaxYear(const Terms &terms, int year)
{
    if (!terms.begin.isValid() || terms.begin.year() > year)
        return Money();
    // Counted from the begin in the first year (a range from 1 January would find no period),
    // and a single premium in its own year only.
    if (terms.interval == Interval::Single && terms.begin.year() != year)
        return Money();
    const QDate from = std::max(QDate(year, 1, 1), terms.begin);
    // PartWhole without bit 4: the flat-rate share is not part of the tax-year sum.
    return PremiumSum(terms, PartWhole, from, QDate(year, 12, 31));
}

} // namespace InsurancePremiums
