#include "TFrmMain.h"
#include "TFrmVxSplash.h"
#include "VexaroApp.h"
#include "app/CAppManager.h"
#include "support/TextScrambler.h"
#include "users/CLogin.h"

#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxTestDatabases.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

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

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartAndLoginFromArguments_data() { VxTestDatabases::addRows(); }
    void firstStartAndLoginFromArguments();
    void cancelledLoginShowsNoWindow();
    void startErrorShownInGerman();
    void programEndToEnd();

private:
    QString base() const { return m_base->path(); }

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
    m_env->set(CLogin::AdminLoginVariable, QStringLiteral("chef"));
    m_env->set(CLogin::AdminPasswordVariable, Password);

    Observation seen;
    MainWindowWatcher watcher(seen);
    VexaroApp vexaro(*qApp, {"vexaro", "usr=chef", "pwd=" + Password, "db=1"}, base());
    QCOMPARE(vexaro.Run(), 0);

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

void TestStartup::startErrorShownInGerman()
{
    writeLines(base() + "/config/hwConfig.ini", {"[DB]", "DRIVER=Oracle"});
    Observation seen;
    MainWindowWatcher watcher(seen);
    QString title;
    QString text;
    VxModalDriver driver;
    driver.add("QMessageBox", [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        title = box->windowTitle();
        text = box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->accept();
    });

    VexaroApp vexaro(*qApp, {"vexaro", "usr=chef", "pwd=" + Password, "db=1"}, base());
    QCOMPARE(vexaro.Run(), 1);
    QVERIFY(driver.done());
    QCOMPARE(title, QStringLiteral("Quorvel"));
    QCOMPARE(text, QStringLiteral("Der angegebene Datenbanktreiber wird nicht unterstützt."));
    QVERIFY(!seen.mainWindowShown);
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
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

QTEST_MAIN(TestStartup)

#include "tst_startup.moc"
