#pragma once

// Lets what the last step queued run to its end (layouts, a form fitted to its grids, posted
// resizes, a focus handed on) in passes over the queue after the wait given, so that a slow
// machine checks the same settled windows as a fast one: a fixed wait alone ends, under load,
// before the window got its turn.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

inline void VxSettle(int waitMs = 0)
{
    if (waitMs > 0)
        QTest::qWait(waitMs);
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
