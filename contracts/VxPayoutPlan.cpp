#include "contracts/VxPayoutPlan.h"

#include "support/TextUtils.h"

QList<QDate> PayoutPlanDates(const QDate &start, const QDate &end, int months, int day)
{
    if (!start.isValid())
        return {};
    // An interval whose month count is 0 (or unknown) would never move the date on: it pays
    // once, like the single payment.
    if (months <= 0)
        return {start};
    if (!end.isValid() || start > end)
        return {};
    const int dayOfMonth = day > 0 ? day : start.day();
    QList<QDate> dates;
    dates.reserve(MonthsBetween(end, start) / months + 1);
    for (QDate date = start; date.isValid() && date <= end;
         date = IncMonthToDay(months, dayOfMonth, date))
        dates.append(date);
    return dates;
}
