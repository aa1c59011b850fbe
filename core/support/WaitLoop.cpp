/*
 * Runs Qt's event processing with user input held back. WaitWithoutInput builds on ExecWaitLoop: a
 * single-shot timer quits a local loop after the wait.
 */
#include "support/WaitLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

int ExecWaitLoop(QEventLoop &loop)
{
    return loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ProcessEventsWithoutInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitWithoutInput(int ms)
{
    if (ms <= 0)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or away from its thread, no event loop is run here, so the thread
    // simply sleeps.
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    ExecWaitLoop(loop);
    // A loop that ends at once (the application quitting) still waits the time.
    const qint64 left = ms - waited.elapsed();
    // Example: with ms 500 and a loop that returned after 120, the thread sleeps the remaining
    // 380.
    if (left > 0)
        QThread::msleep(ulong(left));
}
