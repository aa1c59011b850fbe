#pragma once

// What the tests of the deposit windows around an outage of the server share: the session
// cutter in front of the MariaDB test server, the assets forms' database the test creates
// behind it, the window (or container) and the main window the test opens, and the texts of a
// grid's column. A test class derives from it and calls startRelay() in its init() and
// endWindows() in its cleanup().

#include "CDbGrid.h"
#include "KindFormsTestKit.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestDatabases.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

#include <memory>

class DepositOutageFixture : public QObject
{
protected:
    // The relay, through which the database fixture created afterwards connects; false without
    // MariaDB.
    bool startRelay()
    {
        if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
            return false;
        m_cutter = std::make_unique<VxSessionCutter>();
        m_env = std::make_unique<VxScopedEnv>();
        m_cutter->connectTestsHere(*m_env);
        return true;
    }

    // A message box still open is answered, the windows go before the fixture, and new sessions
    // are taken again before the relay ends.
    void endWindows()
    {
        {
            VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
            QCoreApplication::processEvents();
        }
        delete m_main.data();
        delete m_form.data();
        if (m_cutter)
            m_cutter->refuseSessions(false);
        m_app.reset();
        m_env.reset();
        m_cutter.reset();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // The server goes away: the program's session ends, and no new one is taken.
    bool serverAway()
    {
        m_cutter->refuseSessions(false);
        const bool killed = m_app->killSession();
        m_cutter->refuseSessions(true);
        return killed;
    }

    // The texts of the grid's column, row by row, as the grid shows them.
    static QStringList columnTexts(CDbGrid *grid, const QString &field)
    {
        QStringList texts;
        int column = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->ColumnFieldName(c) == field)
                column = c;
        for (int row = 0; column >= 0 && row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, column).data().toString();
        return texts;
    }

    std::unique_ptr<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_env;
    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmBase> m_form;
    QPointer<TFrmVxMain> m_main;
};
