// attachsweeper: deletes the temporary attachment copies recorded for this computer, and then
// their rows. Runs in the foreground under the service manager (SrvVxDelTempAttachment.service);
// traces go to the standard error output. Argument: the settings file (default
// <install folder>/config/attachsweeper.ini).

#include "ServiceHost.h"
#include "SweeperSettings.h"
#include "VxError.h"
#include "VxSrvTempAttachmtCleanThread.h"
#include "persons/VxPersNotiz.h"
#include "support/AppFolders.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvenwerk"));
    QCoreApplication::setApplicationName(QStringLiteral("attachsweeper"));
    const QStringList arguments = QCoreApplication::arguments();
    // The settings file is the first argument when one is given, otherwise
    // config/attachsweeper.ini under GetRootDir(); any further arguments are ignored.
    const QString settingsFile = arguments.size() > 1
                                     ? arguments.at(1)
                                     : GetRootDir() + QStringLiteral("config/attachsweeper.ini");
    try {
        // Loading happens inside the try, so a VxError or std::exception thrown here is traced
        // below and the program returns 1 before the service starts.
        const SweeperSettings settings = SweeperSettings::Load(settingsFile);
        RegisterPersNotizTableClasses();
        SignalServiceHost host;
        TSrvVxDelTempAttachment service(settings);
        // The host's stop, pause and continue requests are wired to the service before
        // ServiceStart, so any request raised once the service runs reaches it.
        QObject::connect(&host, &ServiceHost::stopRequested, &service,
                         &TSrvVxDelTempAttachment::ServiceStop);
        QObject::connect(&host, &ServiceHost::pauseRequested, &service,
                         &TSrvVxDelTempAttachment::ServicePause);
        QObject::connect(&host, &ServiceHost::continueRequested, &service,
                         &TSrvVxDelTempAttachment::ServiceContinue);
        // When the service reports it has stopped, the event loop ends with 0, and app.exec()
        // hands that code back as main's result.
        QObject::connect(&service, &TSrvVxDelTempAttachment::stopped, &app,
                         [] { QCoreApplication::exit(0); });
        service.ServiceStart();
        return app.exec();
    } catch (const VxError &error) {
        SweeperTrace(QStringLiteral("Start fehlgeschlagen: ") + error.message());
        return 1;
    } catch (const std::exception &error) {
        SweeperTrace(QStringLiteral("Start fehlgeschlagen: ") +
                     QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
