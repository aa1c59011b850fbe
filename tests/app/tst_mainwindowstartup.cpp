// The program started as a whole (in this process, offscreen): the main window and its menus as
// an administrator and as a user whose role may only read persons.
#include "TFrmBase.h"
#include "TFrmVxMain.h"
#include "VexaroApp.h"
#include "app/CAppManager.h"
#include "users/CLogin.h"
#include "users/CPasswordHash.h"

#include "VxApplicationTestMain.h"
#include "VxScopedEnv.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// One password for every account in the test: it is handed to the program as the administrator
// password through the environment and stored hashed in the clerk's row, so every run passes the
// same "pwd=" argument.
const QString Password = QStringLiteral("Start-Kennwort-1");

// What the main window showed; it is closed as soon as it is seen.
struct Seen
{
    // Set by the watcher when it first finds a visible main window, and cleared again by run()
    // when the program ends with a nonzero code, so true means both that the window appeared and
    // that the run ended with 0.
    bool shown = false;
    // Only names that findChild finds are inserted, so an action that does not exist reads as
    // false through value(), the same as a hidden one.
    QHash<QString, bool> items;   // menu item name -> visible
    QHash<QString, bool> buttons; // tool button name -> shown
    // The texts of status panels 0 to 2 in that order; the test reads index 1 as the login and
    // index 2 as the role name.
    QStringList status;
    QString title;
    // The icons as drawn at 32 pixels: main window, and a form opened from the menu.
    QImage mainIcon;
    // Stays a null image when the user management item is missing or hidden or no child form
    // becomes active, so comparing it with the program icon then fails.
    QImage childIcon;
    // The window title X11 would show: Qt appends an explicitly set display name.
    bool displayNameAppended = true;
};

// Rendering at a fixed size lets icons from different sources be compared by their pixels through
// QImage's equality.
QImage drawn(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}

// Runs poll() on a 10 ms timer while VexaroApp::Run keeps the event loop going, so it reaches a
// main window the test holds no pointer to. It records that window once and then closes it, which
// lets the run end.
class Watcher : public QObject
{
public:
    Watcher(Seen &seen, QStringList items, QStringList buttons)
        : m_seen(seen), m_items(std::move(items)), m_buttons(std::move(buttons))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

private:
    void poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<TFrmVxMain *>(widget);
            // The shown flag limits the capture to one pass per run, even though the timer keeps
            // firing while the window closes.
            if (!main || !main->isVisible() || m_seen.shown)
                continue;
            m_seen.shown = true;
            m_seen.title = main->windowTitle();
            for (const QString &name : m_items)
                if (auto *item = main->findChild<QAction *>(name))
                    m_seen.items.insert(name, item->isVisible());
            for (const QString &name : m_buttons)
                if (auto *button = main->findChild<QToolButton *>(name))
                    m_seen.buttons.insert(name, main->ToolButtonShown(button));
            for (int i = 0; i < 3; ++i)
                m_seen.status << main->StatusPanel(i)->text();
            m_seen.mainIcon = drawn(main->windowIcon());
            // Triggering the action opens a form, so the icon of its subwindow can be captured.
            // This happens only when the item is visible, so for the clerk childIcon stays null.
            if (auto *item = main->findChild<QAction *>(QStringLiteral("mnuUserManagement"));
                item && item->isVisible()) {
                item->trigger();
                if (TFrmBase *child = main->ActiveChild())
                    m_seen.childIcon = drawn(child->SubWindow()->windowIcon());
            }
            // A display name that merely follows the application name was never set.
            const QString name = QCoreApplication::applicationName();
            // An unset display name follows applicationName and so turns into "Probe", while an
            // explicitly set one stays as it was. The real name is restored straight away, so the
            // rest of the run sees no change.
            QCoreApplication::setApplicationName(QStringLiteral("Probe"));
            m_seen.displayNameAppended =
                QGuiApplication::applicationDisplayName() != QStringLiteral("Probe");
            QCoreApplication::setApplicationName(name);
            // Turning off the close confirmation keeps close() from stopping at a question that
            // nobody answers in this offscreen run.
            main->SetCloseConfirmation(false);
            main->close();
        }
    }

    Seen &m_seen;
    QStringList m_items;
    QStringList m_buttons;
    QTimer m_timer;
};

// Checked by name after every run: all of them must be visible to the administrator, and only
// mnuPerson and mnuClose to the clerk.
const QStringList Items{"mnuUserManagement", "mnuPerson",   "mnuStammdaten", "mnuBenutzerMenue",
                        "mnuItmWVLAblauf",   "mnuAbfragen", "mnuClose"};
const QStringList Buttons{"tbtnUser", "tbtnPerson", "tbtnStammdaten"};

} // namespace

class TestMainWindowStartup : public QObject
{
    Q_OBJECT

private slots:
    void administratorAndRestrictedRole();

private:
    Seen run(const QStringList &arguments);
    QTemporaryDir m_base;
};

// Each call starts the whole program again over the same m_base, so whatever one run writes to the
// database is what the next run opens. FreeAppManager is called after every run, whatever its
// code, before the next VexaroApp is built.
Seen TestMainWindowStartup::run(const QStringList &arguments)
{
    Seen seen;
    // Built before Run, so its timer is already started when the program's event loop begins.
    Watcher watcher(seen, Items, Buttons);
    VexaroApp vexaro(*qApp, arguments, m_base.path());
    const int code = vexaro.Run();
    FreeAppManager();
    // A nonzero exit code counts as not shown, even if the window did appear.
    if (code != 0)
        seen.shown = false;
    return seen;
}

void TestMainWindowStartup::administratorAndRestrictedRole()
{
    VxScopedEnv env;
    // Both folders lie inside m_base, which is why the database file used below is found under
    // "xdg/".
    env.set("XDG_DATA_HOME", m_base.filePath(QStringLiteral("xdg")));
    env.set("XDG_CONFIG_HOME", m_base.filePath(QStringLiteral("config")));
    env.set(CLogin::AdminLoginVariable, QStringLiteral("chef"));
    env.set(CLogin::AdminPasswordVariable, Password);
    env.unset(VexaroApp::QuitAfterStartVariable);

    const Seen admin = run({"vexaro", "usr=chef", "pwd=" + Password, "db=1"});
    QVERIFY(admin.shown);
    QCOMPARE(admin.title, QStringLiteral("Quorvel Version 1.0.0.0"));
    QVERIFY(!admin.displayNameAppended);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quorvel"));
    // The program's own icon, on the main window and on its forms.
    const QImage programIcon = drawn(QIcon(QString::fromLatin1(VexaroApp::ProgramIconResource)));
    QVERIFY2(!programIcon.isNull(), "the icon cannot be drawn (SVG icon engine missing?)");
    QCOMPARE(admin.mainIcon, programIcon);
    QCOMPARE(admin.childIcon, programIcon);
    QCOMPARE(admin.status.value(1), QStringLiteral("chef"));
    QCOMPARE(admin.status.value(2), QStringLiteral("Administrator"));
    for (const QString &name : Items)
        QVERIFY2(admin.items.value(name), qPrintable(name));
    for (const QString &name : Buttons)
        QVERIFY2(admin.buttons.value(name), qPrintable(name));

    // A database of an older version that did not have the user-defined menu yet: its form
    // is added at the next start, and the administrator may open it.
    {
        // A separate connection name keeps this one apart from the program's connections. It is
        // removed only after the block has ended, because QSqlDatabase::removeDatabase warns while
        // a QSqlDatabase copy is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
        db.setDatabaseName(m_base.filePath(QStringLiteral("xdg/Quorvel/quorvel.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("DELETE FROM BsAuthKey WHERE BsAuthCompId IN (SELECT BsAuthCompId FROM "
                       "BsAuthComponent WHERE BsAuthCompName = 'TFrmVxBenutzerMenue')"));
        QVERIFY(q.exec("DELETE FROM BsAuthComponent WHERE BsAuthCompName = 'TFrmVxBenutzerMenue'"));
        // Exactly one component row is deleted, so the next run really starts without that form
        // and has to add it again.
        QCOMPARE(q.numRowsAffected(), 1);
        // The query is released before close(), so no query still refers to the connection when it
        // is closed and removed.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    const Seen upgraded = run({"vexaro", "usr=chef", "pwd=" + Password, "db=1"});
    QVERIFY(upgraded.shown);
    QVERIFY(upgraded.items.value("mnuBenutzerMenue"));

    // A clerk whose role reads persons and nothing else.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
        db.setDatabaseName(m_base.filePath(QStringLiteral("xdg/Quorvel/quorvel.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec("INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName) "
                        "VALUES (90, 'Sachbearbeitung')"),
                 qPrintable(q.lastError().text()));
        // Gives role 90 one key for the person component. Only the value 2 is written, and
        // numRowsAffected of 1 proves that the component exists exactly once.
        QVERIFY2(q.exec("INSERT INTO BsAuthKey (BsAuthRoleId, BsAuthCompId, BsAuthValue) "
                        "SELECT 90, BsAuthCompId, 2 FROM BsAuthComponent "
                        "WHERE BsAuthCompName = 'TFrmVxPerson'"),
                 qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 1);
        QVERIFY(q.prepare("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                          "BsUserPassword, BsUserActive, BsUserEmployee, BsUserRoleId) "
                          "VALUES (90, 'sb', 'Sachbearbeiter', ?, 1, 1, 90)"));
        // The row stores the hash, and logging in with "pwd=" plus Password has to match it.
        q.addBindValue(CPasswordHash::Hash(Password));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    // The third run opens the same database file, now holding the clerk and role 90.
    const Seen clerk = run({"vexaro", "usr=sb", "pwd=" + Password, "db=1"});
    QVERIFY(clerk.shown);
    QCOMPARE(clerk.status.value(1), QStringLiteral("sb"));
    QCOMPARE(clerk.status.value(2), QStringLiteral("Sachbearbeitung"));
    QVERIFY(clerk.items.value("mnuPerson"));
    QVERIFY(clerk.buttons.value("tbtnPerson"));
    QVERIFY(clerk.items.value("mnuClose"));
    for (const char *name :
         {"mnuUserManagement", "mnuStammdaten", "mnuBenutzerMenue", "mnuAbfragen"})
        QVERIFY2(!clerk.items.value(QString::fromLatin1(name)), name);
    QVERIFY(!clerk.buttons.value("tbtnUser"));
    QVERIFY(!clerk.buttons.value("tbtnStammdaten"));
    // An employee does not get the administrative tools.
    QVERIFY(!clerk.items.value("mnuItmWVLAblauf"));
}

VX_APPLICATION_TEST_MAIN(TestMainWindowStartup)

#include "tst_mainwindowstartup.moc"
