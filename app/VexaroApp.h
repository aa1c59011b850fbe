#pragma once

#include "CFileListingGuard.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QApplication;
class QMainWindow;
class SecretStore;
class TFrmVxSplash;

// The start-up of the program: application title and translations, the desktop's keyring for
// service passwords (put back as it was when the run ends), the application manager
// started with the program's options (which runs the login), the splash while the main window
// is created, the message loop until the main window closes, and the application manager freed
// at the end. Errors at start are shown in a message box and end the program; none reaches
// Qt's event loop.
class VexaroApp
{
public:
    // The program's own start options: users, opened user table, archive, object information.
    static constexpr int StartOptions = 60;
    // For unattended checks of an installation: the program closes its main window by itself
    // once it has been shown, and ends.
    static constexpr char QuitAfterStartVariable[] = "VX_QUIT_AFTER_START";
    // The program's icon (app/quorvel.svg) among the program's resources.
    static constexpr char ProgramIconResource[] = ":/quorvel.svg";

    // `arguments` are the program's arguments (the login's "usr", "pwd" and "db" among them);
    // an empty base folder means the program's own folder, with "config/" below it.
    VexaroApp(QApplication &app, const QStringList &arguments, const QString &baseDir = QString());
    ~VexaroApp();
    VexaroApp(const VexaroApp &) = delete;
    VexaroApp &operator=(const VexaroApp &) = delete;

    // The whole run; returns the exit code: 0 after the main window closed or the login was
    // cancelled, 1 when the start failed.
    int Run();

    // The German message box of a failed start.
    static void ShowStartError(const QString &message);

private:
    void PrepareApplication();
    int StartAndRun();
    QMainWindow *CreateMainWindow();
    void ReleaseWindows();

    QApplication &m_app;
    QStringList m_arguments;
    QString m_baseDir;
    QPointer<TFrmVxSplash> m_splash;
    QPointer<QMainWindow> m_mainWindow;
    // The store installed before the keyring, back in place when the run ends.
    std::unique_ptr<SecretStore> m_previousSecretStore;
    bool m_keyringInstalled = false;
    // On the application while the program runs: dialogs never open the files they list.
    CFileListingGuard m_fileListingGuard;
};
