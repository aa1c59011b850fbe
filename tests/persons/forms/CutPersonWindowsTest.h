#pragma once

// The main window on MariaDB with the program's sessions behind the session cutter, and the
// persons Bernd Schulz (1) and Anna Weber (2); a test class of windows meeting an outage derives
// from it and calls openWindows() in its init() and closeWindows() in its cleanup().

#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestDatabases.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <memory>

class CutPersonWindowsTest : public QObject
{
protected:
    // The fixture behind a fresh cutter, the two persons and the statements' rows, and the
    // main window. False where one of them failed.
    bool openWindows(const QStringList &statements)
    {
        m_cutter = std::make_unique<VxSessionCutter>();
        m_env = std::make_unique<VxScopedEnv>();
        m_cutter->connectTestsHere(*m_env);
        m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::MariaDB);
        if (!m_app->addPerson(1, QStringLiteral("Schulz"), QStringLiteral("Bernd")) ||
            !m_app->addPerson(2, QStringLiteral("Weber"), QStringLiteral("Anna")) ||
            !m_app->exec(statements))
            return false;
        m_main = VxMainWindow::createActive();
        return m_main;
    }

    // A message box still open is answered, the window goes before the fixture, and new
    // sessions are taken again before the relay ends.
    void closeWindows()
    {
        {
            VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
            QCoreApplication::processEvents();
        }
        delete m_main.data();
        if (m_cutter)
            m_cutter->refuseSessions(false);
        m_app.reset();
        m_env.reset();
        m_cutter.reset();
    }

    std::unique_ptr<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_env;
    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};
