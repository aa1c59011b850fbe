/*
 * Keeps one process-wide fixed moment behind a mutex. Clock::Now returns that moment while it is
 * valid and the system time otherwise. CFixedClock stores whatever moment it found and sets its
 * own, Set replaces the moment without touching that saved value, and each destructor puts back
 * what its constructor found.
 */
#include "Clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTime>

namespace {

QMutex &clockMutex()
{
    static QMutex mutex;
    return mutex;
}

// Invalid while the system clock rules.
QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}

QDateTime noonOf(const QDate &day)
{
    return QDateTime(day, QTime(12, 0));
}

} // namespace

QDateTime Clock::Now()
{
    {
        QMutexLocker lock(&clockMutex());
        if (fixedMoment().isValid())
            return fixedMoment();
    }
    // The system time is read after the lock is released, because only the shared moment needs the
    // mutex.
    return QDateTime::currentDateTime();
}

QDate Clock::Today()
{
    return Now().date();
}

CFixedClock::CFixedClock(const QDateTime &now)
{
    QMutexLocker lock(&clockMutex());
    m_previous = fixedMoment();
    fixedMoment() = now;
}

CFixedClock::CFixedClock(const QDate &today) : CFixedClock(noonOf(today)) {}

CFixedClock::~CFixedClock()
{
    QMutexLocker lock(&clockMutex());
    fixedMoment() = m_previous;
}

void CFixedClock::Set(const QDateTime &now)
{
    QMutexLocker lock(&clockMutex());
    fixedMoment() = now;
}

void CFixedClock::Set(const QDate &today)
{
    Set(noonOf(today));
}
