#include "support/WaitLoop.h"

#include <QCoreApplication>

int ExecWaitLoop(QEventLoop &loop)
{
    return loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ProcessEventsWithoutInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
