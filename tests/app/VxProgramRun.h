#pragma once

// The program started as a whole in this process (offscreen) on a fresh embedded database in a
// temporary folder, logged in as its first administrator. The work runs once the main window is
// shown (inside the program's event loop, so it may open forms and wait); then the main window
// closes and the program ends. A second run of the same object starts the program again on the
// same database, as its first administrator or as another user with the same password.
//
//   VxProgramRun program;
//   QVERIFY(program.run([](TFrmVxMain &main) { ... }));

#include "TFrmVxMain.h"
#include "VexaroApp.h"
#include "app/CAppManager.h"
#include "users/CLogin.h"

#include "VxFormFixture.h"
#include "VxScopedEnv.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

class VxProgramRun
{
public:
    using Work = std::function<void(TFrmVxMain &main)>;

    VxProgramRun()
    {
        m_env.set("XDG_DATA_HOME", m_base.filePath(QStringLiteral("xdg")));
        m_env.set("XDG_CONFIG_HOME", m_base.filePath(QStringLiteral("config")));
        m_env.set(CLogin::AdminLoginVariable, QStringLiteral("chef"));
        m_env.set(CLogin::AdminPasswordVariable, Password);
        m_env.unset(VexaroApp::QuitAfterStartVariable);
    }

    static inline const QString Password = QStringLiteral("Start-Kennwort-1");

    // Whether the main window was shown and the program ended normally.
    bool run(const Work &work, const QString &login = QStringLiteral("chef"))
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *main = qobject_cast<TFrmVxMain *>(widget);
                if (!main || !main->isVisible() || shown)
                    continue;
                shown = true;
                poll.stop();
                work(*main);
                main->SetCloseConfirmation(false);
                main->close();
                return;
            }
        });
        poll.start();
        VexaroApp vexaro(*qApp, {"vexaro", "usr=" + login, "pwd=" + Password, "db=1"},
                         m_base.path());
        const int code = vexaro.Run();
        FreeAppManager();
        return shown && code == 0;
    }

private:
    QTemporaryDir m_base;
    VxScopedEnv m_env;
};

// Closes the forms of the main window, a record left in edit discarded ("Nein" to the save
// question): a work that stops at a failed check leaves the program able to end.
inline void VxCloseFormsUnsaved(TFrmVxMain &main)
{
    auto *area = main.findChild<QMdiArea *>();
    if (!area)
        return;
    VxMessageBoxAnswer discard(QMessageBox::No);
    for (QMdiSubWindow *sub : area->subWindowList())
        sub->close();
    if (!QTest::qWaitFor([area] { return area->subWindowList().isEmpty(); }, 5000))
        QTest::qFail("the windows did not close", __FILE__, __LINE__);
}
