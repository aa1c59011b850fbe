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

double GetProRataYearAmount(const VxEASonstRow &row, int year)
{
    QDate begin;
    QDate end;
    const double amount = GetYearAmount(row, year, false, begin, end);
    if (!(amount > 0.0))
        return 0.0;
    const QDate first(year, 1, 1);
    const double days = first.daysInYear();
    const bool beginInYear = begin.isValid() && begin.year() == year;
    const bool endInYear = end.isValid() && end.year() == year;
    double factor = 1.0;
    if (beginInYear && endInYear)
        factor = std::max(0.0, double(begin.daysTo(end) + 1) / days); // an end before the begin
    else if (beginInYear)
        factor = double(days - begin.dayOfYear() + 1) / days;
    else if (endInYear)
        factor = double(end.dayOfYear()) / days;
    return amount * factor;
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
