#pragma once

#include <QDate>
#include <QList>

// The dates of a payout plan of an insurance contract. From `start`, every `months` months on
// day `day` of the month (the month's last day where it is shorter, see IncMonthToDay), as long
// as the date is not after `end`. A plan without a month step (a single payment, or an interval
// of no months) is the one date `start`, whatever the end; a repeating plan without an end has
// no dates, as has a plan without a start. A `day` of 0 or less means the day of `start`.
QList<QDate> PayoutPlanDates(const QDate &start, const QDate &end, int months, int day = 0);
