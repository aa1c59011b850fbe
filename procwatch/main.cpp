// procwatch: started by the planner hand-over with the planner's process id; waits until the
// planner has ended and files its result for the person. No window of its own.

#include "QtProcWatchAsker.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/PersonsModule.h"
#include "users/BsUserDirectory.h"
#include "users/FrameworkModule.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvenwerk"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    app.setQuitOnLastWindowClosed(false);
    int exitCode = 0;
    try {
        RegisterFrameworkData();
        RegisterPersonsData();
        BsUserDirectory::Install(*GetAppManager());
        QtProcWatchAsker asker;
        exitCode = RunProcWatch(QCoreApplication::arguments(), asker);
    } catch (const VxStoredIncompleteError &error) {
        // Filed, told after a lost answer was read back: no error.
        QMessageBox::information(nullptr, QApplication::applicationDisplayName(), error.message());
    } catch (const VxError &error) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), error.message());
        exitCode = 1;
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QStringLiteral("Unerwarteter Fehler: ") +
                                  QString::fromLocal8Bit(error.what()));
        exitCode = 1;
    }
    FreeAppManager();
    return exitCode;
}
