#include "CBusyAnimation.h"
#include "CSqlConnection.h"
#include "TFrmAnimateHalvenwerk.h"
#include "TFrmMain.h"
#include "TFrmVxSplash.h"
#include "VexaroApp.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "sql/CDbSchema.h"
#include "sql/CSchemaInstaller.h"
#include "support/TextScrambler.h"
#include "users/CLogin.h"

#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "VxReadmeBlocks.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <sqlite3.h>

namespace {

const QString Password = QStringLiteral("Sonne=42 über");

void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(lines.join(u'\n').toUtf8());
}

// What the program showed while its message loop ran; closes the main window once seen.
struct Observation
{
    bool mainWindowShown = false;
    QString title;
    bool splashShown = false;
    int userId = 0;
    QString database;
    QString account; // the server's account of the connection; empty on SQLite
    int exitCode = -1;
};

class MainWindowWatcher : public QObject
{
public:
    explicit MainWindowWatcher(Observation &seen) : m_seen(seen)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

private:
    void poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<QMainWindow *>(widget);
            if (!window || !window->isVisible() || m_seen.mainWindowShown)
                continue;
            m_seen.mainWindowShown = true;
            m_seen.title = window->windowTitle();
            m_seen.splashShown = TFrmVxSplash::Current() && TFrmVxSplash::Current()->isVisible();
            m_seen.userId = GetAppManager()->GetUserId();
            m_seen.database = GetAppManager()->DbDisplayName();
            QSqlQuery account(GetAppManager()->Connection()->Database());
            if (account.exec(QStringLiteral("SELECT CURRENT_USER()")) && account.next())
                m_seen.account = account.value(0).toString();
            // Nobody is there to answer the question before closing.
            if (auto *main = qobject_cast<TFrmMain *>(window))
                main->SetCloseConfirmation(false);
            window->close();
        }
    }

    Observation &m_seen;
    QTimer m_timer;
};

bool managerConnectionOpen()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        if (name.startsWith(QStringLiteral("vx_connection")))
            return true;
    }
    return false;
}

// Every file below the folder that contains the text.
QStringList filesContaining(const QString &folder, const QString &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found << file.fileName();
    }
    return found;
}

// The code blocks of the README's section on a shared MariaDB server.
QList<QStringList> readmeServerBlocks()
{
    return VxReadmeBlocks(QStringLiteral(VX_SOURCE_DIR "/README.md"),
                          QStringLiteral("Several advisers on one MariaDB server"), 7);
}

// The texts of a busy window's labels, joined by "|".
QString busyText(const TFrmAnimateHalvenwerk *busy)
{
    QStringList texts;
    for (const QLabel *label : busy->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(u'|');
}

// The texts of the busy windows the start showed; calls `seen` once for each new one.
class BusyWindowWatcher : public QObject
{
public:
    explicit BusyWindowWatcher(std::function<void(const QString &)> seen = {})
        : m_seen(std::move(seen))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    const QStringList &texts() const { return m_texts; }

private:
    void poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *busy = qobject_cast<TFrmAnimateHalvenwerk *>(widget);
            if (!busy || !busy->isVisible() || m_windows.contains(busy))
                continue;
            m_windows << busy;
            m_texts << busyText(busy);
            if (m_seen)
                m_seen(m_texts.last());
        }
    }

    std::function<void(const QString &)> m_seen;
    QList<QPointer<TFrmAnimateHalvenwerk>> m_windows;
    QStringList m_texts;
    QTimer m_timer;
};

// A busy window's showing and hiding, told at the moment they happen (an event filter): a
// window shown only around a statement that blocks the event loop is seen too.
class BusyWindowEvents : public QObject
{
public:
    using Told = std::function<void(const QString &text)>;
    BusyWindowEvents(Told shown, Told hidden)
        : m_shown(std::move(shown)), m_hidden(std::move(hidden))
    {
        qApp->installEventFilter(this);
    }
    ~BusyWindowEvents() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *busy = qobject_cast<TFrmAnimateHalvenwerk *>(object);
        if (!busy || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show && m_shown)
            m_shown(busyText(busy));
        if (event->type() == QEvent::Hide && m_hidden)
            m_hidden(busyText(busy));
        return false;
    }

private:
    Told m_shown;
    Told m_hidden;
};

// What the busy window shows, looked at from time to time during a statement: whether it was
// on the screen, its texts and the frames its animation was drawn in.
struct BusyWindowSight
{
    bool exposed = false;
    QString text;
    QSet<int> framesDrawn;

    void look()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *busy = qobject_cast<TFrmAnimateHalvenwerk *>(widget);
            if (!busy || !busy->isVisible())
                continue;
            exposed = busy->windowHandle() && busy->windowHandle()->isExposed();
            text = busyText(busy);
            if (const auto *animation = busy->findChild<CBusyAnimation *>();
                animation && animation->PaintedFrame() >= 0)
                framesDrawn.insert(animation->PaintedFrame());
        }
    }
    // On the screen, and its animation seen moving.
    bool drawnAndMoving() const { return exposed && framesDrawn.size() >= 3; }
};

// Counts the paints of busy windows (and of their parts) delivered while `counting` says so.
class PaintCount : public QObject
{
public:
    PaintCount(std::function<bool()> counting, int &paints)
        : m_counting(std::move(counting)), m_paints(paints)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCount() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::Paint && widget &&
            qobject_cast<TFrmAnimateHalvenwerk *>(widget->window()) && m_counting())
            ++m_paints;
        return false;
    }

private:
    std::function<bool()> m_counting;
    int &m_paints;
};

// A module of the tests whose version 2 adds an index to its table.
const QString UpgradeModule = QStringLiteral("UpgradeTests");

CDbSchema upgradeSchema(int version)
{
    CDbSchema schema(UpgradeModule, version);
    CDbTableDef &table = schema.AddTable(QStringLiteral("TstUpgrade"))
                             .Column({QStringLiteral("UpId"), CDbType::Integer(), true})
                             .Column({QStringLiteral("UpName"), CDbType::Text(40)})
                             .PrimaryKey({QStringLiteral("UpId")});
    if (version >= 2)
        table.Index(QStringLiteral("IxTstUpgradeName"), {QStringLiteral("UpName")}, 2);
    return schema;
}

int queryInt(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

bool upgradeIndexExists(const QSqlDatabase &db)
{
    return queryInt(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS "
                                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
                                       "'TstUpgrade' AND INDEX_NAME = 'IxTstUpgradeName'")) > 0;
}

int upgradeVersion(const QSqlDatabase &db)
{
    return queryInt(db, QStringLiteral("SELECT BsSchemaVersionNumber FROM BsSchemaVersion WHERE "
                                       "BsSchemaVersionModule = 'UpgradeTests'"));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartAndLoginFromArguments_data() { VxTestDatabases::addRows(); }
    void firstStartAndLoginFromArguments();
    void readmeServerSetUp();
    void newDatabaseChosenInTheLoginDialog_data() { VxTestDatabases::addRows(); }
    void newDatabaseChosenInTheLoginDialog();
    void cancelledLoginShowsNoWindow();
    void startErrorShownInGerman_data();
    void startErrorShownInGerman();
    void serverGoneWhileTheMainWindowIsMade();
    void startWaitsForTheSchemaLockOnlyForAnUpgrade();
    void startShowsItsUpgrade();
    void upgradeWindowDrawnWhileAStatementRuns();
    void embeddedUpgradeWindowDrawnWhileAStatementRuns();
    void upgradeCutByItsBoundSaysTheTableWasHeld();
    void upgradeKeepsItsLockWhenTheStartsConnectionIsLost();
    void programEndToEnd();

private:
    QString base() const { return m_base->path(); }
    // A start with the administrator "chef" from the environment, logged in from the arguments.
    Observation firstStart();
    // The same on the test database of the MariaDB server, through the configuration files.
    Observation firstStartOn(const VxTestDb &mariaDb);
    // A later start of "chef" on the same configuration; `error`: the start's message box.
    Observation startAgain(QString &error);
    // The first start on a MariaDB database, the test module installed at version 1 with two
    // rows, and version 2 registered for the next start.
    bool prepareUpgrade(const VxTestDb &mariaDb);

    std::unique_ptr<QTemporaryDir> m_base;
    std::unique_ptr<VxScopedEnv> m_env;
};

void TestStartup::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    m_env = std::make_unique<VxScopedEnv>();
    m_env->set("XDG_DATA_HOME", m_base->filePath(QStringLiteral("xdg")));
    for (const char *name : {CLogin::LoginPasswordVariable, CLogin::AdminLoginVariable,
                             CLogin::AdminPasswordVariable, VexaroApp::QuitAfterStartVariable})
        m_env->unset(name);
}

void TestStartup::cleanup()
{
    FreeAppManager();
    m_env.reset();
    m_base.reset();
}

Observation TestStartup::firstStart()
{
    m_env->set(CLogin::AdminLoginVariable, QStringLiteral("chef"));
    m_env->set(CLogin::AdminPasswordVariable, Password);
    Observation seen;
    MainWindowWatcher watcher(seen);
    VexaroApp vexaro(*qApp, {"vexaro", "usr=chef", "pwd=" + Password, "db=1"}, base());
    seen.exitCode = vexaro.Run();
    return seen;
}

void TestStartup::firstStartAndLoginFromArguments()
{
    QFETCH(QString, dbKind);
    std::unique_ptr<VxTestDb> mariaDb;
    if (dbKind == VxTestDatabases::MariaDB) {
        mariaDb = std::make_unique<VxTestDb>(dbKind);
        writeLines(base() + "/config/hwConfig.ini",
                   {"[DB]", "NAME=Kanzlei", "DRIVER=MySQL", "CONNECTION=Maria", "HOST=localhost",
                    "DBPATH=" + mariaDb->databaseName(),
                    "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true),
                    "PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true)});
        writeLines(base() + "/config/hwConnection.ini",
                   {"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                    "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()});
    }
    // SQLite: no configuration at all, as on a fresh machine.
    const Observation seen = firstStart();
    QCOMPARE(seen.exitCode, 0);

    QVERIFY(seen.mainWindowShown);
    QCOMPARE(seen.title, QStringLiteral("Quorvel Version 1.0.0.0"));
    QVERIFY2(seen.splashShown, "the splash stays at least its minimum time");
    QVERIFY(seen.userId > 0);
    QCOMPARE(seen.database, QStringLiteral("Standard"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quorvel"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("quorvel"));

    // Clean exit: no window, no splash and no connection left behind.
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMainWindow *>(widget), "the main window outlived the run");
    QVERIFY(!managerConnectionOpen());

    QSqlDatabase db;
    if (dbKind == VxTestDatabases::SQLite) {
        const QString file = m_base->filePath(QStringLiteral("xdg/Quorvel/quorvel.sqlite"));
        QVERIFY(QFileInfo::exists(file));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
    } else {
        db = mariaDb->db();
    }
    const auto users = [&db] {
        QStringList rows;
        QSqlQuery q(db);
        q.exec("SELECT BsUserLogin, BsUserPassword FROM BsUser");
        while (q.next())
            rows << q.value(0).toString() + u' ' + q.value(1).toString().left(10);
        return rows;
    }();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    QCOMPARE(users, QStringList{"chef $argon2id$"});
}

// The set-up the README describes for an office on one MariaDB server, followed to the letter:
// its SQL run by the server's administrator, its two files written as they stand. Only the
// test server's own socket is added, through the connection's Socket the README names.
void TestStartup::readmeServerSetUp()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("no MariaDB server for the tests");
    const QList<QStringList> blocks = readmeServerBlocks();
    const QString sql = VxReadmeBlockWith(blocks, "CREATE DATABASE ").join(u' ');
    const QStringList config = VxReadmeBlockWith(blocks, "DRIVER=");
    const QStringList connection = VxReadmeBlockWith(blocks, "HostName=");
    QVERIFY2(!sql.isEmpty() && !config.isEmpty() && !connection.isEmpty(),
             "the README shows no complete example of a MariaDB set-up");
    const QString database = QRegularExpression("CREATE DATABASE (\\w+)").match(sql).captured(1);
    const QString account =
        QRegularExpression("CREATE USER ('[^']+'@'[^']+')").match(sql).captured(1);
    QVERIFY(!database.isEmpty() && !account.isEmpty());

    // vxtest stands for the server's administrator.
    VxTestDb server(VxTestDatabases::MariaDB);
    QSqlQuery admin(server.db());
    const auto dropAll = [&] {
        admin.exec("DROP DATABASE IF EXISTS " + database);
        admin.exec("DROP USER IF EXISTS " + account);
    };
    dropAll();
    const auto cleanup = qScopeGuard(dropAll);
    for (const QString &statement : sql.split(u';', Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty())
            QVERIFY2(admin.exec(statement), qPrintable(admin.lastError().text()));
    }
    writeLines(base() + "/config/hwConfig.ini", config);
    writeLines(base() + "/config/hwConnection.ini",
               connection + QStringList{"Socket=" + VxTestDb::mariaDbSocket()});

    // The first to connect to the empty database creates the administrator.
    const Observation seen = firstStart();
    QCOMPARE(seen.exitCode, 0);
    QVERIFY(seen.mainWindowShown);
    QVERIFY(seen.userId > 0);
    QCOMPARE(seen.database, config.filter(QRegularExpression("^NAME=")).value(0).mid(5));
    QCOMPARE(seen.account, QString(account).remove(u'\''));

    QVERIFY(admin.exec("SELECT BsUserLogin FROM " + database + ".BsUser"));
    QVERIFY(admin.next());
    QCOMPARE(admin.value(0).toString(), QStringLiteral("chef"));
}

// The login dialog chooses among several databases; the chosen one turns out to have no
// tables yet. The user is told at once that it is being set up, in a busy window with a bar
// while that lasts, and then asked for its administrator, with the login just typed offered.
void TestStartup::newDatabaseChosenInTheLoginDialog()
{
    QFETCH(QString, dbKind);
    std::unique_ptr<VxTestDb> mariaDb;
    QStringList config{"[INFO]", "DBCOUNT=1", "[DB1]", "NAME=Kanzlei"};
    if (dbKind == VxTestDatabases::MariaDB) {
        mariaDb = std::make_unique<VxTestDb>(dbKind);
        config << QStringList{"DRIVER=MySQL",
                              "CONNECTION=Maria",
                              "HOST=localhost",
                              "DBPATH=" + mariaDb->databaseName(),
                              "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true),
                              "PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true)};
        writeLines(base() + "/config/hwConnection.ini",
                   {"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                    "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()});
    }
    writeLines(base() + "/config/hwConfig.ini", config);

    // What a busy window showed while the events ran: its text, its bar's range and where it
    // stood.
    QStringList busyTexts;
    QList<QRect> busyPlaces;
    int busySteps = 0;
    QTimer busyWatch;
    busyWatch.setInterval(0);
    connect(&busyWatch, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != u"FrmAnimateHalvenwerk" || !widget->isVisible())
                continue;
            const QString text = widget->findChild<QLabel *>("lblPrg")->text();
            if (!busyTexts.contains(text))
                busyTexts << text;
            if (!busyPlaces.contains(widget->frameGeometry()))
                busyPlaces << widget->frameGeometry();
            busySteps = std::max(busySteps, widget->findChild<QProgressBar *>()->value());
        }
    });
    busyWatch.start();

    Observation seen;
    MainWindowWatcher watcher(seen);
    VxModalDriver driver;
    QRect loginPlace;
    driver.add("TFrmLogin", [&loginPlace](QWidget *w) {
        loginPlace = w->frameGeometry();
        QTest::keyClicks(w->findChild<QLineEdit *>("txtUsername"), "anna");
        QTest::keyClicks(w->findChild<QLineEdit *>("txtPassword"), "irgendwas");
        QTest::mouseClick(w->findChild<QPushButton *>("cmdOk"), Qt::LeftButton);
        // Closed, it leaves no window of the program active, as on the desktop.
        if (!w->isVisible())
            QApplication::setActiveWindow(nullptr);
    });
    // Noted when "Administrator anlegen" comes and checked after the run: the dialog is always
    // answered, so that a failed check does not leave the program waiting.
    QStringList busyBeforeAdmin;
    bool busyStillShown = false;
    QString info;
    QString offeredLogin;
    bool focusOnPassword = false;
    driver.add("TFrmFirstAdmin", [&](QWidget *w) {
        busyBeforeAdmin = busyTexts;
        for (QWidget *widget : QApplication::topLevelWidgets())
            busyStillShown |=
                widget->objectName() == u"FrmAnimateHalvenwerk" && widget->isVisible();
        info = w->findChild<QLabel *>("lblInfo")->text();
        auto *login = w->findChild<QLineEdit *>("txtLogin");
        auto *password = w->findChild<QLineEdit *>("txtPassword");
        offeredLogin = login->text();
        focusOnPassword = VxFocusOnceOn(password) == password;
        if (offeredLogin.isEmpty())
            QTest::keyClicks(login, "anna");
        QTest::keyClicks(password, "Sonne-42-Mond");
        QTest::keyClicks(w->findChild<QLineEdit *>("txtRepetition"), "Sonne-42-Mond");
        QTest::mouseClick(w->findChild<QPushButton *>("cmdOk"), Qt::LeftButton);
    });

    VexaroApp vexaro(*qApp, {"vexaro"}, base());
    QCOMPARE(vexaro.Run(), 0);
    QVERIFY(driver.done());
    QCOMPARE(busyBeforeAdmin, QStringList{QString::fromUtf8(
                                  "Die Datenbank „Kanzlei“ ist neu und wird jetzt eingerichtet. "
                                  "Das dauert einige Sekunden; danach legen Sie Ihren "
                                  "Administrator an.")});
    // In the middle of the screen, where the login dialog stood.
    QCOMPARE(busyPlaces.size(), 1);
    QVERIFY2((busyPlaces.constFirst().center() - loginPlace.center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("busy window at %1,%2, login dialog at %3,%4")
                            .arg(busyPlaces.constFirst().x())
                            .arg(busyPlaces.constFirst().y())
                            .arg(loginPlace.x())
                            .arg(loginPlace.y())));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY((busyPlaces.constFirst().center() - screen.center()).manhattanLength() <= 4);
    QVERIFY2(busySteps > 1, "the bar did not move");
    QVERIFY(!busyStillShown);
    QVERIFY2(info.endsWith("Die Anmeldung von eben wird dafür nicht gebraucht; ihr Login ist als "
                           "Login des Administrators vorgeschlagen."),
             qPrintable(info));
    QCOMPARE(offeredLogin, QStringLiteral("anna"));
    QVERIFY(focusOnPassword);
    QVERIFY(seen.mainWindowShown);
    QCOMPARE(seen.database, QStringLiteral("Kanzlei"));

    QSqlDatabase db;
    if (mariaDb) {
        db = mariaDb->db();
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(m_base->filePath(QStringLiteral("xdg/Quorvel/quorvel.sqlite")));
        QVERIFY(db.open());
    }
    QStringList logins;
    {
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT BsUserLogin FROM BsUser"));
        while (q.next())
            logins << q.value(0).toString();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    QCOMPARE(logins, QStringList{"anna"});
}

void TestStartup::cancelledLoginShowsNoWindow()
{
    // The administrator comes from the environment; nobody is named on the command line, so
    // the login dialog asks, and is cancelled.
    m_env->set(CLogin::AdminLoginVariable, QStringLiteral("chef"));
    m_env->set(CLogin::AdminPasswordVariable, Password);
    Observation seen;
    MainWindowWatcher watcher(seen);
    VxModalDriver driver;
    driver.add("TFrmLogin", [](QWidget *w) { w->close(); });

    VexaroApp vexaro(*qApp, {"vexaro"}, base());
    QCOMPARE(vexaro.Run(), 0);
    QVERIFY(driver.done());
    QVERIFY(!seen.mainWindowShown);
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
    QVERIFY(!managerConnectionOpen());
}

void TestStartup::startErrorShownInGerman_data()
{
    QTest::addColumn<QStringList>("config");
    QTest::addColumn<bool>("needsServer");
    QTest::addColumn<QString>("text"); // the message begins so; %1 the configuration file

    const QStringList maria{"[DB]",
                            "DRIVER=MySQL",
                            "CONNECTION=Maria",
                            "HOST=localhost",
                            "DBPATH=%DB%",
                            "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true),
                            "PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true)};
    QTest::newRow("unknown driver") << QStringList{"[DB]", "DRIVER=Oracle"} << false
                                    << "Der angegebene Datenbanktreiber wird nicht unterstützt.";
    // Read as empty, the user would have logged in as the system account.
    QTest::newRow("user in plain text")
        << maria.mid(0, 5) + QStringList{"USER=" + VxTestDb::mariaDbUser(), maria.at(6)} << false
        << QString::fromUtf8("Die Einstellung USER im Abschnitt [DB] der Datei „%1“ ist nicht in "
                             "der gespeicherten Form geschrieben.");
    QTest::newRow("password in plain text")
        << maria.mid(0, 6) + QStringList{"PASSWORD=" + VxTestDb::mariaDbPassword()} << false
        << QString::fromUtf8("Die Einstellung PASSWORD im Abschnitt [DB] der Datei „%1“ ist nicht "
                             "in der gespeicherten Form geschrieben.");
    // Without a user name the client library would log in as this computer's account, as the
    // server's superuser when the program runs as root, and create the tables there.
    const QString noUser = QString::fromUtf8(
        "Die Einstellung USER im Abschnitt [DB] der Datei „%1“ fehlt oder ist leer: ohne "
        "Benutzernamen würde sich das Programm unter dem Namen des Benutzerkontos dieses Rechners "
        "anmelden. Bitte tragen Sie dort den Benutzernamen des Datenbankkontos ein.");
    QTest::newRow("user missing") << maria.mid(0, 5) + maria.mid(6) << false << noUser;
    QTest::newRow("user empty") << maria.mid(0, 5) + QStringList{"USER=", maria.at(6)} << false
                                << noUser;
    QTest::newRow("user misspelt")
        << maria.mid(0, 5) + QStringList{"USR=" + maria.at(5).mid(5), maria.at(6)} << false
        << noUser;
    QStringList unknown = maria;
    unknown[4] = "DBPATH=kanzlei_neu";
    QTest::newRow("unknown database")
        << unknown << true
        << QString::fromUtf8("Die Datenbank „kanzlei_neu“ gibt es auf dem Datenbankserver "
                             "„localhost, Socket %2“ nicht. Bitte legen Sie sie dort an "
                             "(Zeichensatz utf8mb4), erteilen Sie dem Benutzer „%3“ die Rechte "
                             "an ihr, oder tragen Sie unter DBPATH in hwConfig.ini den Namen der "
                             "richtigen Datenbank ein.\nTechnischer Grund: Unknown database "
                             "'kanzlei_neu'");
}

void TestStartup::startErrorShownInGerman()
{
    QFETCH(QStringList, config);
    QFETCH(bool, needsServer);
    QFETCH(QString, text);
    const bool withServer = VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB);
    if (needsServer && !withServer)
        QSKIP("no MariaDB server for the tests");
    std::unique_ptr<VxTestDb> mariaDb;
    if (withServer)
        mariaDb = std::make_unique<VxTestDb>(VxTestDatabases::MariaDB);
    const QString configFile = base() + "/config/hwConfig.ini";
    writeLines(configFile,
               config.replaceInStrings("%DB%", mariaDb ? mariaDb->databaseName() : "x"));
    writeLines(base() + "/config/hwConnection.ini",
               {"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()});
    Observation seen;
    MainWindowWatcher watcher(seen);
    QString title;
    QString shown;
    VxModalDriver driver;
    driver.add("QMessageBox", [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        title = box->windowTitle();
        shown = box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->accept();
    });

    VexaroApp vexaro(*qApp, {"vexaro", "usr=chef", "pwd=" + Password, "db=1"}, base());
    QCOMPARE(vexaro.Run(), 1);
    QVERIFY(driver.done());
    QCOMPARE(title, QStringLiteral("Quorvel"));
    const QString expected = QString(text)
                                 .replace("%1", configFile)
                                 .replace("%2", VxTestDb::mariaDbSocket())
                                 .replace("%3", VxTestDb::mariaDbUser());
    QVERIFY2(shown.startsWith(expected), qPrintable(shown));
    QVERIFY(!seen.mainWindowShown);
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
    // Nothing was created on the server, under whatever account.
    if (mariaDb) {
        QSqlQuery tables(mariaDb->db());
        QVERIFY(tables.exec("SHOW TABLES"));
        QVERIFY(!tables.next());
    }
}

Observation TestStartup::firstStartOn(const VxTestDb &mariaDb)
{
    writeLines(base() + "/config/hwConfig.ini",
               {"[DB]", "NAME=Kanzlei", "DRIVER=MySQL", "CONNECTION=Maria", "HOST=localhost",
                "DBPATH=" + mariaDb.databaseName(),
                "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true),
                "PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true)});
    writeLines(base() + "/config/hwConnection.ini",
               {"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()});
    return firstStart();
}

// The server goes away once the user has logged in, while the main window is made: the
// window goes, and the start's message box is shown before the program ends.
void TestStartup::serverGoneWhileTheMainWindowIsMade()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    cutter.connectTestsHere(*m_env);
    VxTestDb mariaDb(VxTestDatabases::MariaDB);
    QCOMPARE(firstStartOn(mariaDb).exitCode, 0);

    // The user's own applications are the first thing the main window reads.
    cutter.cutAt("FROM VxBenutzerMenue");
    cutter.refuseSessionsAfterCut();
    // Back for the test database's removal.
    const auto serverBack = qScopeGuard([&cutter] { cutter.refuseSessions(false); });
    Observation seen;
    MainWindowWatcher watcher(seen);
    QString shown;
    VxModalDriver driver;
    driver.add("QMessageBox", [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        shown = box->text();
        box->accept();
    });
    VexaroApp vexaro(*qApp, {"vexaro", "usr=chef", "pwd=" + Password, "db=1"}, base());
    QCOMPARE(vexaro.Run(), 1);
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY(driver.done());
    QVERIFY2(shown.contains(QStringLiteral("nicht erreichbar")) &&
                 shown.contains(QStringLiteral("Das Programm wird beendet")),
             qPrintable(shown));
    QVERIFY(!seen.mainWindowShown);
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMainWindow *>(widget), "the main window outlived the run");
}

// Another PC holds the schema lock while it upgrades the database. A start with nothing to
// upgrade takes no lock and goes on as ever, showing no busy window; a start with an upgrade
// due (a module the database does not hold yet) shows the busy window with the reason while
// it waits, and goes on once the other PC gives the lock back.
void TestStartup::startWaitsForTheSchemaLockOnlyForAnUpgrade()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxTestDb mariaDb(VxTestDatabases::MariaDB);
    QCOMPARE(firstStartOn(mariaDb).exitCode, 0);

    QSqlDatabase otherPc = mariaDb.openSecondConnection(QStringLiteral("otherPc"));
    const auto lockAsked = [&otherPc](const char *sql) {
        QSqlQuery q(otherPc);
        return q.exec(QString::fromLatin1(sql)) && q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(lockAsked("SELECT GET_LOCK(CONCAT('VexaroSchema.', DATABASE()), 0)"), 1);
    const auto start = [this](QString &error) { return startAgain(error); };

    {
        BusyWindowWatcher busy;
        QString error;
        const Observation seen = start(error);
        QCOMPARE(error, QString());
        QCOMPARE(seen.exitCode, 0);
        QVERIFY(seen.mainWindowShown);
        QCOMPARE(busy.texts(), QStringList());
    }

    CDbSchema added(QStringLiteral("LockWaitTests"), 1);
    added.AddTable(QStringLiteral("TstLockWait"))
        .Column({QStringLiteral("LwId"), CDbType::Integer(), true})
        .PrimaryKey({QStringLiteral("LwId")});
    RegisterDbSchema(added);
    // The next start registers the program's own again.
    const auto unregister = qScopeGuard([] { ClearDbSchemas(); });
    // The other PC finishes once the waiting start has said why it waits.
    BusyWindowWatcher busy([&](const QString &text) {
        if (text.contains(CSchemaInstaller::LockWaitText()))
            QCOMPARE(lockAsked("SELECT RELEASE_LOCK(CONCAT('VexaroSchema.', DATABASE()))"), 1);
    });
    QString error;
    const Observation seen = start(error);
    QCOMPARE(error, QString());
    QCOMPARE(seen.exitCode, 0);
    QVERIFY(seen.mainWindowShown);
    QCOMPARE(busy.texts().size(), 1);
    QVERIFY2(busy.texts().first().contains(CSchemaInstaller::LockWaitText()),
             qPrintable(busy.texts().first()));
    QVERIFY(mariaDb.db().tables().contains(QStringLiteral("TstLockWait"), Qt::CaseInsensitive));
    otherPc.close();
}

Observation TestStartup::startAgain(QString &error)
{
    Observation seen;
    MainWindowWatcher watcher(seen);
    VxModalDriver driver;
    driver.add("QMessageBox", [&error](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        error = box->text();
        box->accept();
    });
    VexaroApp vexaro(*qApp, {"vexaro", "usr=chef", "pwd=" + Password, "db=1"}, base());
    seen.exitCode = vexaro.Run();
    return seen;
}

bool TestStartup::prepareUpgrade(const VxTestDb &mariaDb)
{
    if (firstStartOn(mariaDb).exitCode != 0)
        return false;
    {
        VxTestConnection c(mariaDb);
        c.install(upgradeSchema(1));
        if (!c.exec({"INSERT INTO TstUpgrade (UpId, UpName) VALUES (1, 'Huber'), (2, 'Maier')"}))
            return false;
    }
    RegisterDbSchema(upgradeSchema(2));
    return upgradeVersion(mariaDb.db()) == 1 && !upgradeIndexExists(mariaDb.db());
}

// A start that upgrades a module (an index on a table that may hold millions of rows) shows
// the busy window with its reason before the upgrade's first statement and until its last:
// the adviser sees why the start takes its time, never an empty screen.
void TestStartup::startShowsItsUpgrade()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxTestDb mariaDb(VxTestDatabases::MariaDB);
    const auto unregister = qScopeGuard([] { ClearDbSchemas(); });
    QVERIFY(prepareUpgrade(mariaDb));

    QSqlDatabase otherPc = mariaDb.openSecondConnection(QStringLiteral("otherPc"));
    const QString reason = CSchemaInstaller::UpgradeText(UpgradeModule);
    // Whether the window gave the reason, and whether the upgrade was done at that moment.
    const auto moment = [&](const QString &text) {
        return QString(text.contains(reason) ? "reason" : text) + "|" +
               (upgradeIndexExists(otherPc) ? "index there" : "no index yet");
    };
    QStringList shown;
    QStringList hidden;
    BusyWindowEvents busy([&](const QString &text) { shown << moment(text); },
                          [&](const QString &text) { hidden << moment(text); });
    QString error;
    const Observation seen = startAgain(error);
    QCOMPARE(error, QString());
    QCOMPARE(seen.exitCode, 0);
    QVERIFY(seen.mainWindowShown);
    QCOMPARE(shown, QStringList{"reason|no index yet"});
    QCOMPARE(hidden, QStringList{"reason|index there"});
    QVERIFY(reason.contains(QStringLiteral("„UpgradeTests“ werden für die neue Programmversion "
                                           "umgestellt")));
    QCOMPARE(upgradeVersion(otherPc), 2);
    otherPc.close();
}

// An upgrade's statement runs for minutes in a grown office (an index over millions of rows):
// all the while the busy window is on the screen with its reason and keeps being drawn, its
// animation moving. Here the server's answer to the index build is held back until the test
// has seen that; without it the limit lets the start go on, with nothing seen.
void TestStartup::upgradeWindowDrawnWhileAStatementRuns()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    cutter.connectTestsHere(*m_env);
    VxTestDb mariaDb(VxTestDatabases::MariaDB);
    const auto unregister = qScopeGuard([] { ClearDbSchemas(); });
    QVERIFY(prepareUpgrade(mariaDb));
    cutter.delayAnswerTo("CREATE INDEX `IxTstUpgradeName`", 60000);

    // What the busy window showed while the statement was held.
    BusyWindowSight sight;
    int paints = 0;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        if (cutter.held() != 1)
            return;
        sight.look();
        if (sight.drawnAndMoving())
            cutter.releaseHeld();
    });
    PaintCount paintsWhileHeld([&cutter] { return cutter.held() == 1; }, paints);
    watch.start();
    QString error;
    const Observation seen = startAgain(error);
    watch.stop();

    QCOMPARE(error, QString());
    QCOMPARE(seen.exitCode, 0);
    QVERIFY(seen.mainWindowShown);
    QVERIFY2(sight.text.contains(CSchemaInstaller::UpgradeText(UpgradeModule)),
             qPrintable(sight.text));
    QVERIFY(sight.drawnAndMoving());
    QVERIFY(paints > 0);
    QVERIFY(upgradeIndexExists(mariaDb.db()));
    QCOMPARE(upgradeVersion(mariaDb.db()), 2);
}

// The same on the embedded database, whose statements run on the window thread: a step of the
// upgrade runs one long statement (counting on until the test has seen enough, or has waited
// long past it), and all the while the busy window is on the screen with its reason and its
// animation moves.
void TestStartup::embeddedUpgradeWindowDrawnWhileAStatementRuns()
{
    const QString module = QStringLiteral("DrawTests");
    const auto schemaAt = [&module](int version) {
        CDbSchema schema(module, version);
        schema.AddTable(QStringLiteral("TstDraw"))
            .Column({QStringLiteral("DrId"), CDbType::Integer(), true})
            .PrimaryKey({QStringLiteral("DrId")});
        return schema;
    };
    const auto unregister = qScopeGuard([] { ClearDbSchemas(); });
    RegisterDbSchema(schemaAt(1));
    QCOMPARE(firstStart().exitCode, 0);

    // What the statement itself saw of the busy window while it ran.
    struct Seen
    {
        BusyWindowSight sight;
        QElapsedTimer running;
        QElapsedTimer sinceLook;
        bool gaveUp = false;
    } seen;
    const auto drawn = [](sqlite3_context *context, int, sqlite3_value **) {
        auto *seen = static_cast<Seen *>(sqlite3_user_data(context));
        if (seen->sinceLook.isValid() && !seen->sinceLook.hasExpired(5)) {
            sqlite3_result_int(context, 0);
            return;
        }
        seen->sinceLook.start();
        seen->sight.look();
        // Only where the window is never drawn: long past what a busy machine needs.
        seen->gaveUp = seen->running.hasExpired(60000);
        sqlite3_result_int(context, seen->sight.drawnAndMoving() || seen->gaveUp);
    };
    bool stepRan = false;
    CDbSchema second = schemaAt(2);
    second.AddUpgradeStep(2, [&](CSqlConnection &connection, const CDriverInfo &) {
        const QVariant handle = connection.Database().driver()->handle();
        QCOMPARE(handle.typeName(), "sqlite3*");
        sqlite3 *native = *static_cast<sqlite3 *const *>(handle.constData());
        QCOMPARE(sqlite3_create_function_v2(native, "tst_drawn", 0, SQLITE_UTF8, &seen, drawn,
                                            nullptr, nullptr, nullptr),
                 SQLITE_OK);
        seen.running.start();
        connection.Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM n WHERE tst_drawn() = 0) SELECT COUNT(*) FROM n"));
        stepRan = true;
    });
    ClearDbSchemas();
    RegisterDbSchema(second);
    QString error;
    const Observation started = startAgain(error);

    QCOMPARE(error, QString());
    QCOMPARE(started.exitCode, 0);
    QVERIFY(started.mainWindowShown);
    QVERIFY(stepRan);
    QVERIFY(!seen.gaveUp);
    QVERIFY2(seen.sight.text.contains(CSchemaInstaller::UpgradeText(module)),
             qPrintable(seen.sight.text));
    QVERIFY(seen.sight.drawnAndMoving());
}

// The server gives up the upgrade's statement because another connection held its table past
// the upgrade's wait (lock_wait_timeout, answered as ER_LOCK_WAIT_TIMEOUT, as a row's wait ends
// too): the start says so, that nothing changed and that the next start upgrades, never that
// another program changed the database; the next start does upgrade.
void TestStartup::upgradeCutByItsBoundSaysTheTableWasHeld()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    cutter.connectTestsHere(*m_env);
    VxTestDb mariaDb(VxTestDatabases::MariaDB);
    const auto unregister = qScopeGuard([] { ClearDbSchemas(); });
    QVERIFY(prepareUpgrade(mariaDb));

    cutter.answerWithError("CREATE INDEX `IxTstUpgradeName`", VxSessionCutter::LockWaitTimeout, 1,
                           0);
    QString error;
    Observation seen = startAgain(error);
    QCOMPARE(cutter.errorsAnswered(), 1);
    QCOMPARE(seen.exitCode, 1);
    QVERIFY(!seen.mainWindowShown);
    QCOMPARE(error, QStringLiteral("Die Datenbanktabellen des Moduls „UpgradeTests“ konnten nicht "
                                   "eingerichtet werden: Die Datenbank hat die Tabelle "
                                   "„TstUpgrade“ oder eine Zeile darin, die eine andere Sitzung "
                                   "hält, nicht innerhalb von 120 Sekunden freigegeben. Es wurde "
                                   "nichts daran verändert; der nächste Programmstart holt die "
                                   "Umstellung nach."));
    QCOMPARE(upgradeVersion(mariaDb.db()), 1);
    QVERIFY(!upgradeIndexExists(mariaDb.db()));

    error.clear();
    seen = startAgain(error);
    QCOMPARE(error, QString());
    QCOMPARE(seen.exitCode, 0);
    QVERIFY(upgradeIndexExists(mariaDb.db()));
    QCOMPARE(upgradeVersion(mariaDb.db()), 2);
}

// PC A upgrades the module; its index build waits for another adviser's open transaction on
// the table. Meanwhile A's connection to the server is lost (the statement's own session goes
// on). PC B starting now must not run the same upgrade beside A's: it waits for A, with the
// busy window, and both starts end well, the index built once.
void TestStartup::upgradeKeepsItsLockWhenTheStartsConnectionIsLost()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxTestDb mariaDb(VxTestDatabases::MariaDB);
    const auto unregister = qScopeGuard([] { ClearDbSchemas(); });
    QVERIFY(prepareUpgrade(mariaDb));
    QSqlDatabase admin = mariaDb.openSecondConnection(QStringLiteral("admin"));
    const QString waitingForTheTable =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = "
                       "'Waiting for table metadata lock'");

    // The adviser's transaction holds the table until B waits for A's upgrade, or (should B
    // run the upgrade itself) until B's index build waits for it as well.
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        QSqlDatabase db = mariaDb.openSecondConnection(QStringLiteral("holder"));
        QSqlQuery q(db);
        held = q.exec(QStringLiteral("START TRANSACTION")) &&
               q.exec(QStringLiteral("SELECT COUNT(*) FROM TstUpgrade"));
        while (!release && queryInt(db, waitingForTheTable) < 2)
            QThread::msleep(20);
        q.exec(QStringLiteral("COMMIT"));
        db.close();
    });
    const auto holderEnds = qScopeGuard([&] {
        release = true;
        holder.join();
    });
    QTRY_VERIFY(held);

    std::atomic<int> connectionOfA = 0;
    QString errorOfA;
    std::thread pcA([&] {
        try {
            VxTestConnection a(mariaDb);
            connectionOfA = a.value(QStringLiteral("SELECT CONNECTION_ID()")).toInt();
            CSchemaInstaller(a.connection(), a.driver()).Install(upgradeSchema(2));
        } catch (const VxError &e) {
            errorOfA = e.message();
        }
    });
    const auto joinA = [&pcA] {
        if (pcA.joinable())
            pcA.join();
    };
    const auto pcAEnds = qScopeGuard(joinA);
    QTRY_VERIFY_WITH_TIMEOUT(queryInt(admin, waitingForTheTable) == 1, 30000);
    QVERIFY(connectionOfA > 0);
    QVERIFY(QSqlQuery(admin).exec(QStringLiteral("KILL CONNECTION %1").arg(connectionOfA)));

    QStringList busy;
    BusyWindowEvents watcher(
        [&](const QString &text) {
            const bool waits = text.contains(CSchemaInstaller::LockWaitText());
            busy << (waits ? "waits for the lock" : text);
            if (waits)
                release = true;
        },
        {});
    QString error;
    const Observation seen = startAgain(error);
    joinA();
    QCOMPARE(error, QString());
    QCOMPARE(errorOfA, QString());
    QCOMPARE(seen.exitCode, 0);
    QVERIFY(seen.mainWindowShown);
    QCOMPARE(busy, QStringList{"waits for the lock"});
    QVERIFY(upgradeIndexExists(admin));
    QCOMPARE(upgradeVersion(admin), 2);
    admin.close();
}

// The real program on a fresh XDG data folder: first start with the administrator from the
// environment and the login from the arguments, then a second start with the password from
// the environment. Neither run writes the password anywhere.
void TestStartup::programEndToEnd()
{
#ifndef VX_VEXARO_BINARY
    QSKIP("the program's path is not known to this build");
#else
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {CLogin::LoginPasswordVariable, CLogin::AdminLoginVariable, CLogin::AdminPasswordVariable})
        environment.remove(QLatin1String(name));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    QDir().mkpath(home.filePath("tmp"));
    environment.insert("TMPDIR", home.filePath("tmp"));
    environment.insert("TEMP", home.filePath("tmp"));
    environment.insert("QT_LOGGING_RULES", "vexaro.*=true");
    environment.insert(VexaroApp::QuitAfterStartVariable, "1");

    const auto run = [&](const QProcessEnvironment &env, const QStringList &arguments) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VX_VEXARO_BINARY), arguments);
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
        }
        const QString output =
            QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        return std::make_tuple(program.exitStatus(), program.exitCode(), output);
    };

    QProcessEnvironment first = environment;
    first.insert(CLogin::AdminLoginVariable, "chef");
    first.insert(CLogin::AdminPasswordVariable, Password);
    auto [status, code, output] = run(first, {"usr=chef", "pwd=" + Password, "db=1"});
    QCOMPARE(status, QProcess::NormalExit);
    QVERIFY2(code == 0, qPrintable(output));
    QVERIFY2(output.contains("created the first administrator"), qPrintable(output));
    QVERIFY2(output.contains("main window shown"), qPrintable(output));
    QVERIFY2(!output.contains(Password), "the password reached the log");
    QVERIFY(QFileInfo::exists(home.filePath("data/Quorvel/quorvel.sqlite")));

    QProcessEnvironment second = environment;
    second.insert(CLogin::LoginPasswordVariable, Password);
    std::tie(status, code, output) = run(second, {"usr=chef", "db=1"});
    QCOMPARE(status, QProcess::NormalExit);
    QVERIFY2(code == 0, qPrintable(output));
    QVERIFY2(!output.contains("created the first administrator"), qPrintable(output));
    QVERIFY2(output.contains("user \"chef\" logged in"), qPrintable(output));
    QVERIFY2(output.contains("main window shown"), qPrintable(output));
    QVERIFY2(!output.contains(Password), "the password reached the log");

    QCOMPARE(filesContaining(home.path(), Password), QStringList());
#endif
}

VX_APPLICATION_TEST_MAIN(TestStartup)

#include "tst_startup.moc"
