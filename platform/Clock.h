#pragma once

#include <QDate>
#include <QDateTime>

// The program's notion of the current moment. Every rule that depends on the day it runs on
// (due follow-ups, transactions generated up to today, values at today, birthdays, rates at
// today) asks here instead of QDateTime::currentDateTime(), so that a test can fix the moment
// and get the same result on any day. Local time, like everything the user sees.
namespace Clock {

QDateTime Now();
// The date of Now().
QDate Today();

} // namespace Clock

// While it lives, Clock::Now() answers the moment it holds instead of the system clock; the
// clock before it comes back when it goes (scopes nest). Process-wide, so a worker thread sees
// the same moment. Meant for tests.
class CFixedClock
{
public:
    explicit CFixedClock(const QDateTime &now);
    // A day alone stands for noon of that day: later than every date-only value of the day,
    // as the current moment is during a working day.
    explicit CFixedClock(const QDate &today);
    ~CFixedClock();
    CFixedClock(const CFixedClock &) = delete;
    CFixedClock &operator=(const CFixedClock &) = delete;

    void Set(const QDateTime &now);
    void Set(const QDate &today);

private:
    QDateTime m_previous; // invalid: the system clock
};
