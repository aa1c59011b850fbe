#pragma once

#include "Money.h"

#include <QDate>
#include <QList>

#include <optional>

// The payment instalments of a closed-end fund as the fund form's generator writes them. A
// repeating plan (`months` given) has `count` instalments from `start`, each `months` months
// after the one before on the day of the month of `start` (the month's last day where it is
// shorter, see IncMonthToDay); a month step of 0 repeats the start date. A single payment
// (`months` empty) is the one instalment on `start`, whatever the count. Nothing without a
// start, with a percentage not above 0 or, when repeating, with a count not above 0. The
// percentage of every instalment is the given one, at most 100 (the payments' own limit).
struct VxFundInstalment
{
    QDate date;
    Money percent;
};

QList<VxFundInstalment> FundInstalments(const QDate &start, std::optional<int> months, int count,
                                        Money percent);
