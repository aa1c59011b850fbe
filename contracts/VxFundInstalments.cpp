/*
 * Produces fund instalments: it checks the start, percentage and count, caps the percentage at
 * 100, then steps dates with IncMonthToDay.
 */
#include "contracts/VxFundInstalments.h"

#include "support/TextUtils.h"

#include <algorithm>

QList<VxFundInstalment> FundInstalments(const QDate &start, std::optional<int> months, int count,
                                        Money percent)
{
    QList<VxFundInstalment> instalments;
    if (!start.isValid() || percent <= Money())
        return instalments;
    const Money value = std::min(percent, Money::fromInt(100));
    if (!months) {
        instalments.append({start, value});
        return instalments;
    }
    if (count <= 0)
        return instalments;
    // Keeping the start's day lets the 31st come back after a shorter month, for example 31
    // January, then 28 February, then 31 March.
    const int day = start.day();
    QDate date = start;
    // Generation also stops early when a date turns invalid.
    for (int i = 0; i < count && date.isValid(); ++i) {
        instalments.append({date, value});
        date = IncMonthToDay(*months, day, date);
    }
    return instalments;
}
