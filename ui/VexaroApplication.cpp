#include "VexaroApplication.h"

#include "ErrorBoundary.h"
#include "UiLogging.h"

#include <exception>

VexaroApplication::VexaroApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VexaroApplication::notify(QObject *receiver, QEvent *event)
{
    std::exception_ptr failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Kept for the code that sent the event; raised again there once sendEvent returned.
        if (KeepOwnEventFailure(event))
            return false;
        failure = std::current_exception();
    }
    // Deferred: the event may be a paint or a focus change, where no modal box may open.
    const int type = int(event->type());
    if (!RunGuarded(
            QApplication::activeWindow(), [&failure] { std::rethrow_exception(failure); },
            ErrorDisplay::Deferred))
        qCWarning(lcUi) << "an event handler let an exception through; event type" << type;
    return false;
}
