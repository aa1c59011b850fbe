#include "VexaroApp.h"
#include "KeychainSecretStore.h"
#include "VxModules.h"

#include "CSqlConnection.h"
#include "ErrorBoundary.h"
#include "SqlSessionState.h"
#include "TFrmFirstAdmin.h"
#include "TFrmLogin.h"
#include "TFrmNewPassword.h"
#include "TFrmVxMain.h"
#include "TFrmVxSplash.h"
#include "Translations.h"
#include "UiLogging.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/VxParam.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "sql/CSchemaInstaller.h"
#include "support/ProcessUtils.h"
#include "table/DbTextUtils.h"
#include "users/BsUserDirectory.h"
#include "users/CLogin.h"
#include "users/CUserRights.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

namespace {

const QString ProductTitle = QStringLiteral("Quorvel");

// A session lost during the start: the lost-session text asks to repeat the action, which a
// program that ends cannot offer. Told instead is why it ends: the server cannot be reached
// (the connection's own message, naming server and database), or the session was lost while
// the server answers again.
QString startFailureText(const QString &message)
{
    const QString ends = QStringLiteral("\nDas Programm wird beendet; bitte starten Sie es erneut, "
                                        "sobald der Datenbankserver wieder erreichbar ist.");
    // The statement after the loss could not open a new session: its message says so already.
    if (!message.contains(CSqlConnection::SessionLostMessage()))
        return AnySqlSessionLost() ? message + ends : message;
    CSqlConnection *connection = GetAppManager()->Connection();
    if (connection && connection->SessionLost()) {
        try {
            connection->RestoreSession();
        } catch (const VxError &unreachable) {
            return unreachable.message() + ends;
        }
    }
    return QStringLiteral("Die Verbindung zur Datenbank wurde während des Programmstarts "
                          "unterbrochen. Das Programm wird beendet; bitte starten Sie es "
                          "erneut.");
}

} // namespace

VexaroApp::VexaroApp(QApplication &app, const QStringList &arguments, const QString &baseDir)
    : m_app(app), m_arguments(arguments), m_baseDir(baseDir)
{
}

VexaroApp::~VexaroApp()
{
    CSchemaInstaller::SetWaitNotice({});
    ReleaseWindows();
}

int VexaroApp::Run()
{
    int exitCode = 1;
    try {
        PrepareApplication();
        exitCode = StartAndRun();
    } catch (const VxAbort &) {
        // A deliberate abort has been reported where it happened, if at all.
    } catch (const VxError &error) {
        ShowStartError(startFailureText(error.message()));
    } catch (const std::exception &error) {
        ShowStartError(QStringLiteral("Beim Start ist ein unerwarteter Fehler aufgetreten: %1")
                           .arg(QString::fromUtf8(error.what())));
    } catch (...) {
        ShowStartError(QStringLiteral("Beim Start ist ein unerwarteter Fehler aufgetreten."));
    }
    ReleaseWindows();
    // Closes the database connection while Qt SQL still exists.
    FreeAppManager();
    if (m_keyringInstalled) {
        SetSecretStore(std::move(m_previousSecretStore));
        m_keyringInstalled = false;
    }
    return exitCode;
}

void VexaroApp::PrepareApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Halvenwerk"));
    // Also the display name (message box titles): set as such, Qt would append it to every
    // window title on X11, and the title bar would read "Quorvel Version … — Quorvel".
    QCoreApplication::setApplicationName(ProductTitle);
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
    // Every window without an icon of its own, MDI children included, shows this one.
    QGuiApplication::setWindowIcon(QIcon(QString::fromLatin1(ProgramIconResource)));
    InstallGermanTranslations(m_app);
    // The embedded database's locks last only as long as no other descriptor of its files is
    // closed in this process: the file lists of dialogs tell types by names alone, and the
    // desktop's own file dialog, which would read the files it lists in this process, is not
    // used.
    m_app.installEventFilter(&m_fileListingGuard);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The login dialog and the splash come and go before the main window exists; only the
    // main window's closing ends the program.
    m_app.setQuitOnLastWindowClosed(false);

    RegisterVxModules();
    // Service passwords go into the desktop's keyring, never into the database.
    m_previousSecretStore = SetSecretStore(std::make_unique<KeychainSecretStore>());
    m_keyringInstalled = true;
    // The form framework asks the logged-in user's role for every right.
    SetRightsProvider(std::make_unique<CUserRights>());
    // xdg-open's exit code tells whether anything can show the file; the desktop services
    // report success as soon as they have handed it on. Its answer comes when its lookup has
    // ended, and a PDF nothing can show is reported with the place where it was kept.
    CPrintRunner::SetOpener([](const QUrl &url, const CPrintRunner::Shown &shown) {
        OpenDocument(url.toLocalFile(), shown);
    });
    // The answer comes while the user may already be typing into the next window: the notice
    // is a line in the main window, which takes no key.
    CPrintRunner::SetNotifier([](const QString &message) { ShowLateNotice(nullptr, message); });
    CPrintRunner::SetHtmlEncoder([](const QString &text) { return HtmlEncodeText(text); });
    CPrintDocument::SetLogoProvider(GetPrintLogo);
}

int VexaroApp::StartAndRun()
{
    CAppManager *manager = GetAppManager(m_baseDir, true);
    BsUserDirectory::Install(*manager);
    CLogin::Install(
        *manager, m_arguments, [] { return std::make_unique<TFrmLogin>(); },
        [] { return std::make_unique<TFrmFirstAdmin>(); },
        [] { return std::make_unique<TFrmNewPassword>(); },
        [](const QString &databaseName) {
            return std::make_unique<CNewDatabaseProgress>(databaseName);
        });

    // A start that waits for another PC's upgrade of the database, or upgrades it itself, says
    // so.
    CSchemaInstaller::SetWaitNotice(
        [](const QString &reason) { return std::make_unique<CSchemaWaitWindow>(reason); });

    if (!manager->Start(StartOptions, 1)) {
        qCInfo(lcUi) << "login cancelled";
        return 0;
    }

    m_splash = new TFrmVxSplash;
    m_splash->show();
    m_splash->repaint();

    try {
        m_mainWindow = CreateMainWindow();
    } catch (...) {
        if (m_splash)
            m_splash->AllowClose(true);
        throw;
    }
    m_splash->AllowClose(true);

    m_mainWindow->show();
    qCInfo(lcUi) << "main window shown";
    if (!qEnvironmentVariableIsEmpty(QuitAfterStartVariable))
        QTimer::singleShot(0, m_mainWindow, &QWidget::close);
    return m_app.exec();
}

QMainWindow *VexaroApp::CreateMainWindow()
{
    auto *window = new TFrmVxMain;
    window->setWindowState(Qt::WindowMaximized);
    // An unattended start check closes the window by itself; nobody is there to confirm.
    if (!qEnvironmentVariableIsEmpty(QuitAfterStartVariable))
        window->SetCloseConfirmation(false);
    try {
        window->FormCreate();
    } catch (...) {
        delete window;
        throw;
    }
    // Not quit(): that asks every window to close first, and the splash refuses during its
    // minimum time, which would keep the program running without a main window. Connected only
    // once the window is made: a window that fails to be made would, as it goes, have every
    // event loop end at once, the start error's message box among them.
    QObject::connect(window, &QObject::destroyed, &m_app, [] { QCoreApplication::exit(0); });
    return window;
}

void VexaroApp::ReleaseWindows()
{
    delete m_mainWindow.data();
    // Still waiting for its minimum time when the main window closed at once.
    delete m_splash.data();
}

void VexaroApp::ShowStartError(const QString &message)
{
    qCWarning(lcUi) << "start failed:" << message;
    QMessageBox box(QMessageBox::Critical, ProductTitle, message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("msgStartError"));
    box.exec();
}
