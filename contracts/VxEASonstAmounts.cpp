#include "contracts/VxEASonstAmounts.h"

#include "persons/VxFinancial.h"

#include <algorithm>

namespace EASonstAmounts {

Money YearBase(const VxEASonstRow &row, bool net)
{
    return ((net ? row.netAmount : row.amount) * row.paymentsPerYear).rounded(2);
}

double GetYearAmount(const VxEASonstRow &row, int year, bool net, QDate &begin, QDate &end)
{
    const Money base = YearBase(row, net);
    if (base.isZero())
        return 0.0;
    begin = row.from;
    const int beginYear = row.from.isValid() ? row.from.year() : 0;
    if (year < beginYear) {
        end = QDate();
        return 0.0;
    }
    if (row.to.isValid() && year > row.to.year()) {
        end = row.to;
        return 0.0;
    }
    end = row.to.isValid() && year == row.to.year() ? row.to : QDate(year, 12, 31);
    const double rate = net ? row.netChangeRate : row.changeRate;
    // Without a first day the growth has no start year: the amount stands as entered.
    return GrowValueByYears(beginYear > 0 ? beginYear : year, year, base.toDouble(), rate);
}

double GetYearAmount(const VxEASonstRow &row, int year, bool net)
{
    QDate begin;
    QDate end;
    return GetYearAmount(row, year, net, begin, end);
}

namespace {

// The days of the year in which a row with these dates of its yearly amount is valid.
int validDays(const QDate &begin, const QDate &end, int year)
{
    const int days = QDate(year, 1, 1).daysInYear();
    const bool beginInYear = begin.isValid() && begin.year() == year;
    const bool endInYear = end.isValid() && end.year() == year;
    if (beginInYear && endInYear)
        return std::max(0, int(begin.daysTo(end)) + 1); // an end before the begin
    if (beginInYear)
        return days - begin.dayOfYear() + 1;
    if (endInYear)
        return end.dayOfYear();
    return days;
}

} // namespace

double GetProRataYearAmount(const VxEASonstRow &row, int year)
{
    QDate begin;
    QDate end;
    const double amount = GetYearAmount(row, year, false, begin, end);
    if (!(amount > 0.0))
        return 0.0;
    const int days = QDate(year, 1, 1).daysInYear();
    const int valid = validDays(begin, end, year);
    return valid == days ? amount : amount * (double(valid) / double(days));
}

YearPart GetProRataParts(const VxEASonstRow &row, int year)
{
    YearPart part;
    part.daysOfYear = QDate(year, 1, 1).daysInYear();
    QDate begin;
    QDate end;
    const double grown = GetYearAmount(row, year, false, begin, end);
    if (!(grown > 0.0))
        return part;
    const double rate = row.changeRate;
    const int beginYear = row.from.isValid() ? row.from.year() : year;
    // Without growth the amount is the entered one, exactly.
    part.amount = rate == 0.0 || year <= beginYear ? YearBase(row, false)
                                                   : RoundToMoney(grown, Money::Places);
    part.days = validDays(begin, end, year);
    return part;
}

TaxValueSum::TaxValueSum(int year) : m_daysOfYear(QDate(year, 1, 1).daysInYear()) {}

void TaxValueSum::Add(Money share, const YearPart &part, bool expense)
{
    // amount * days / daysOfYear * share / 100, kept over the common denominator.
    const __int128 term = __int128(part.amount.units()) * part.days * share.units();
    m_sum += expense ? -term : term;
}

Money TaxValueSum::Total() const
{
    const __int128 perCent = __int128(m_daysOfYear) * 100 * Money::Scale * (Money::Scale / 100);
    __int128 cents = m_sum / perCent;
    const __int128 rest = m_sum % perCent;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    if (twice > perCent || (twice == perCent && cents % 2 != 0))
        cents += m_sum < 0 ? -1 : 1;
    return Money::fromUnits(std::int64_t(cents) * (Money::Scale / 100));
}

QDate CashFlowDate(const VxEASonstRow &row, int year)
{
    if (!row.from.isValid())
        return QDate(year, 1, 1);
    const int month = row.from.month();
    int day = row.from.day();
    // 29 February exists only in leap years; the flow falls on the last day of February.
    if (month == 2 && day == 29 && !QDate::isLeapYear(year))
        day = 28;
    return QDate(year, month, day);
}

} // namespace EASonstAmounts
