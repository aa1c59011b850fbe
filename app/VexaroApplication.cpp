#include "VexaroApplication.h"

#include "ErrorBoundary.h"
#include "UiLogging.h"

VexaroApplication::VexaroApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VexaroApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // Deferred: the event may be a paint or a focus change, where no modal box may open.
    if (!RunGuarded(
            QApplication::activeWindow(), [&] { handled = QApplication::notify(receiver, event); },
            ErrorDisplay::Deferred))
        qCWarning(lcUi) << "an event handler let an exception through; event type"
                        << int(event->type());
    return handled;
}
