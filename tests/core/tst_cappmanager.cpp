/*
 * Runs CAppManager against configuration files written into a fresh temporary base folder:
 * hwConfig.ini holds the [DB], [DB1]... sections that the index given to Connect or Start chooses,
 * and hwConnection.ini holds named sections whose {NAME} placeholders are filled from the chosen
 * section. init also points XDG_DATA_HOME at a temporary folder, so the embedded default SQLite
 * database is created there; cleanup frees the process-wide manager before the folders are
 * removed. The tests cover section choice, refused drivers, placeholders, the first start, the
 * login handler, the current-user factory, object info options, the singleton, and a MariaDB setup
 * that runs only when a server is available.
 */
#include "CSqlConnection.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "sql/CDriverInfo.h"
#include "support/TextScrambler.h"
#include "table/CNumberCounter.h"
#include "table/CObjectInfoMgr.h"

#include "VxScopedEnv.h"
#include "VxTestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Exact text that both Connect and Start must pass on for a refused driver name.
const QString UnsupportedDriver = QStringLiteral("Der angegebene Datenbanktreiber wird nicht "
                                                 "unterstützt.");

// Creates the parent folder, truncates any earlier file and writes the lines joined by newlines as
// UTF-8.
void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(u'\n').toUtf8());
}

// Returns the VxError message, or "(no error)" when the action does not throw; other exception
// types are not caught.
QString expectedFailureMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VxError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// Gives fixed values (id 7, employee 1) and counts PrepareFieldDefs calls, so a test can see how
// often the manager prepares the user it got from the factory.
class FakeUser : public CAppCurrentUser
{
public:
    int UserId() const override { return 7; }
    int UserEmployee() const override { return 1; }
    void PrepareFieldDefs() override { ++prepared; }
    int prepared = 0;
};

} // namespace

class TestCAppManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectSelectsSection_data();
    void connectSelectsSection();
    void unsupportedDriver_data();
    void unsupportedDriver();
    void placeholders_data();
    void placeholders();
    void freshStartCreatesEmbeddedDatabase();
    void loginHook();
    void currentUserSeam();
    void objectInfoMgrFollowsOptions_data();
    void objectInfoMgrFollowsOptions();
    void singleton();
    void mariaDbConfiguration();

private:
    QString base() const { return m_base->path(); }
    // Both writers place their file below base()/config, where the manager built on base() reads
    // it.
    void writeConfig(const QStringList &lines)
    {
        writeLines(base() + "/config/hwConfig.ini", lines);
    }
    void writeConnections(const QStringList &lines)
    {
        writeLines(base() + "/config/hwConnection.ini", lines);
    }

    // Base folder handed to each CAppManager; it is created anew in init, so no configuration
    // leaks between tests.
    std::unique_ptr<QTemporaryDir> m_base;
    std::unique_ptr<QTemporaryDir> m_dataHome;
    // Holds the XDG_DATA_HOME setting for the length of one test; it is reset in cleanup.
    std::unique_ptr<VxScopedEnv> m_env;
};

void TestCAppManager::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    m_dataHome = std::make_unique<QTemporaryDir>();
    m_env = std::make_unique<VxScopedEnv>();
    // The embedded default database must never land in the real home folder.
    m_env->set("XDG_DATA_HOME", m_dataHome->filePath(QStringLiteral("xdg")));
}

void TestCAppManager::cleanup()
{
    // Frees the process-wide manager first, while its base folder and data home still exist, then
    // drops the environment and folders in the reverse order of init.
    FreeAppManager();
    m_env.reset();
    m_dataHome.reset();
    m_base.reset();
}

void TestCAppManager::connectSelectsSection_data()
{
    // A null dbCount writes no [INFO] section at all; an empty string writes the key with no
    // value.
    QTest::addColumn<QString>("dbCount"); // null: no such key
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("section");

    QTest::newRow("no DBCOUNT: index 3 reads [DB]") << QString() << 3 << "DB";
    QTest::newRow("empty DBCOUNT: index 2 reads [DB]") << "" << 2 << "DB";
    // Any DBCOUNT value, even 0, makes index n above 0 read [DBn]; without the key, or with it
    // empty, every index reads [DB], and index 0 always does.
    QTest::newRow("DBCOUNT 0 still numbers: index 1 reads [DB1]") << "0" << 1 << "DB1";
    QTest::newRow("index 0 reads [DB]") << "3" << 0 << "DB";
    QTest::newRow("DBCOUNT 3: index 2 reads [DB2]") << "3" << 2 << "DB2";
}

void TestCAppManager::connectSelectsSection()
{
    QFETCH(QString, dbCount);
    QFETCH(int, index);
    QFETCH(QString, section);

    QStringList config;
    if (!dbCount.isNull())
        config << "[INFO]"
               << "DBCOUNT=" + dbCount;
    // All four sections are written, so the chosen one can be told apart only by its file name.
    for (const char *name : {"DB", "DB1", "DB2", "DB3"})
        config << QStringLiteral("[%1]").arg(name) << "DRIVER=SQLite"
               << QStringLiteral("DBPATH=%1.sqlite").arg(name);
    writeConfig(config);

    CAppManager app(base());
    app.Connect(true, index);
    QVERIFY(app.Connection()->IsConnected());
    QCOMPARE(app.ConnectedDbIndex(), index);
    // A relative DBPATH lies below the base folder.
    const QString file = base() + u'/' + section + QStringLiteral(".sqlite");
    QCOMPARE(app.Connection()->ParamValue(QStringLiteral("Database")), file);
    QVERIFY(QFileInfo::exists(file));
    // The new SQLite file already holds BsNumberInc after Connect, so connecting sets up the
    // framework tables.
    QVERIFY(app.Connection()->Database().tables().contains(QStringLiteral("BsNumberInc")));
}

void TestCAppManager::unsupportedDriver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("unknown driver") << "Oracle";
    // "mysql" is refused although "MySQL" is accepted in the MariaDB test.
    QTest::newRow("driver names are case-sensitive") << "mysql";
}

void TestCAppManager::unsupportedDriver()
{
    QFETCH(QString, driver);
    writeConfig({"[INFO]", "DBCOUNT=2", "[DB1]", "DRIVER=SQLite", "DBPATH=eins.sqlite", "[DB2]",
                 "DRIVER=" + driver, "DBPATH=zwei"});

    CAppManager app(base());
    app.Connect(true, 1);
    // After index 1 has connected, a refused index 2 leaves the connection closed, the recorded
    // index at 1 and no driver info.
    QCOMPARE(expectedFailureMessage([&] { app.Connect(true, 2); }), UnsupportedDriver);
    QVERIFY(!app.Connection()->IsConnected());
    QCOMPARE(app.ConnectedDbIndex(), 1);
    QCOMPARE(app.DriverInfo(), nullptr);

    // Start passes the same text on.
    CAppManager started(base());
    QCOMPARE(expectedFailureMessage([&] { started.Start(AppOptNoLogin | AppOptUsers, 2); }),
             UnsupportedDriver);
    // Index 0 after the failed Start means no section was ever connected.
    QCOMPARE(started.ConnectedDbIndex(), 0);
}

void TestCAppManager::placeholders_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("expected");

    const QString scrambled = ScrambleText(QStringLiteral("geheim"), true);
    // Every row shares one stored password, the scrambled "geheim", except the row that sets its
    // own stored value.
    QTest::newRow("{HOST}") << "{HOST}" << scrambled << "srv1";
    // The base folder does not exist yet while the rows are made.
    QTest::newRow("{DBPATH}") << "{DBPATH}" << scrambled << "<base>/daten.sqlite";
    QTest::newRow("{USER} unscrambled") << "{USER}" << scrambled << "anna";
    QTest::newRow("{PASSWORD} unscrambled") << "{PASSWORD}" << scrambled << "geheim";
    QTest::newRow("stored empty PASSWORD reads empty") << "{PASSWORD}"
                                                       << "?0Aa"
                                                       << "";
    // Names are matched exactly; an unknown, wrongly cased or empty name is replaced by the empty
    // text.
    QTest::newRow("names are case-sensitive") << "{host}" << scrambled << "";
    QTest::newRow("unknown name") << "{OTHER}" << scrambled << "";
    QTest::newRow("empty braces") << "{}" << scrambled << "";
    // A placeholder is replaced only when it forms the whole value; text around it or a missing
    // closing brace leaves the value as written.
    QTest::newRow("text before the brace stays") << "x{HOST}" << scrambled << "x{HOST}";
    QTest::newRow("no closing brace stays") << "{HOST" << scrambled << "{HOST";
    QTest::newRow("plain value stays") << "Wert=mit=Gleich" << scrambled << "Wert=mit=Gleich";
}

void TestCAppManager::placeholders()
{
    QFETCH(QString, value);
    QFETCH(QString, storedPassword);
    QFETCH(QString, expected);

    // [DB] names CONNECTION=Lokal, so the parameters come from the [Lokal] section of
    // hwConnection.ini and not from [Andere].
    writeConfig({"[DB]", "DRIVER=SQLite", "HOST=srv1", "DBPATH=daten.sqlite",
                 "USER=" + ScrambleText(QStringLiteral("anna"), true), "PASSWORD=" + storedPassword,
                 "CONNECTION=Lokal"});
    writeConnections(
        {"[Andere]", "Probe=falsch", "[Lokal]", "Database={DBPATH}", "Probe=" + value});

    CAppManager app(base());
    app.Connect(true, 0);
    QCOMPARE(app.Connection()->ParamValue(QStringLiteral("Probe")),
             QString(expected).replace(QStringLiteral("<base>"), base()));
    // Exactly Database and Probe from [Lokal]: nothing from [Andere], and the [DB] keys appear
    // only through placeholders.
    QCOMPARE(app.Connection()->Params().size(), 2);
}

void TestCAppManager::freshStartCreatesEmbeddedDatabase()
{
    // Copies the C library's locale name before any start, for the comparison after it.
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    const QString file = m_dataHome->filePath(QStringLiteral("xdg/Quorvel/quorvel.sqlite"));
    // The default file lies below the XDG_DATA_HOME set in init.
    QCOMPARE(CAppManager::DefaultDatabaseFile(), file);
    {
        CAppManager app(base()); // no configuration at all
        // With no configuration at all, Start with index 1 falls back to the embedded SQLite
        // database at the default file.
        QVERIFY(app.Start(AppOptNoLogin | AppOptUsers | AppOptOpenUsers, 1));
        QCOMPARE(app.ConnectedDbIndex(), 1);
        QCOMPARE(app.Connection()->DriverName(), QStringLiteral("SQLite"));
        QCOMPARE(app.Connection()->ParamValue(QStringLiteral("Database")), file);
        const QStringList tables = app.Connection()->Database().tables();
        QVERIFY(tables.contains(QStringLiteral("BsNumberInc")));
        QVERIFY(tables.contains(QStringLiteral("BsObjectInfo")));
        // Without a login, user id and employee flag both read 0.
        QCOMPARE(app.GetUserId(), 0);
        QCOMPARE(app.IsUserEmployee(), 0);

        CNumberCounter counter(*app.Connection(), app.RequireDriverInfo());
        QCOMPARE(counter.GetNextNumber(QStringLiteral("VxPerson"), false), 1);
    }

    // Customer data: nobody else may read the file or enter its folder.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
    QCOMPARE(QFile::permissions(QFileInfo(file).absolutePath()) & others, QFile::Permissions());

    // German formats for Qt, the C library's locale untouched.
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    QCOMPARE(std::string(std::setlocale(LC_ALL, nullptr)), cLocale);

    // The next start finds the database and its data again.
    CAppManager again(base());
    QVERIFY(again.Start(AppOptNoLogin | AppOptUsers, 1));
    CNumberCounter counter(*again.Connection(), again.RequireDriverInfo());
    // The second start opens the same file and sees the earlier increment, so the counter gives 2.
    QCOMPARE(counter.GetNextNumber(QStringLiteral("VxPerson"), false), 2);
}

void TestCAppManager::loginHook()
{
    // These options lack AppOptNoLogin, so Start needs a login handler to get past the login.
    const int vexaro = AppOptUsers | AppOptOpenUsers | AppOptArchive | AppOptObjectInfo;
    {
        CAppManager app(base());
        const QString message = expectedFailureMessage([&] { app.Start(vexaro, 1); });
        // Without a handler, Start throws a message mentioning the login ("Anmeldung").
        QVERIFY2(message.contains(QStringLiteral("Anmeldung")), qPrintable(message));
        // The program's own options never connect in Start itself.
        QVERIFY(!app.Connection()->IsConnected());
    }
    {
        CAppManager app(base());
        app.SetLoginHandler([](CAppManager &) { return false; });
        // A handler returning false makes Start return false instead of throwing.
        QVERIFY(!app.Start(vexaro, 1));
    }
    {
        CAppManager app(base());
        app.SetLoginHandler([](CAppManager &) -> bool { throw std::runtime_error("Kaputt"); });
        // The std::runtime_error from the handler reaches the caller as a VxError with the same
        // text, since only VxError is caught here.
        QCOMPARE(expectedFailureMessage([&] { app.Start(vexaro, 1); }), QStringLiteral("Kaputt"));
    }
    CAppManager app(base());
    // The handler does the connecting itself; Start keeps the index 2 and the display name the
    // handler set.
    app.SetLoginHandler([](CAppManager &manager) {
        manager.Connect(true, 2);
        manager.SetDbDisplayName(QStringLiteral("Standard"));
        return true;
    });
    QVERIFY(app.Start(vexaro, 1));
    QCOMPARE(app.ConnectedDbIndex(), 2);
    QCOMPARE(app.DbDisplayName(), QStringLiteral("Standard"));

    // A later start with AppOptNoLogin on the same manager clears the display name and connects
    // index 1.
    QVERIFY(app.Start(AppOptNoLogin | AppOptUsers, 1));
    QCOMPARE(app.DbDisplayName(), QString());
    QCOMPARE(app.ConnectedDbIndex(), 1);
}

void TestCAppManager::currentUserSeam()
{
    FakeUser *user = nullptr;
    const auto factory = [&user](CAppManager &) {
        auto created = std::make_unique<FakeUser>();
        user = created.get();
        return created;
    };

    CAppManager app(base());
    app.SetCurrentUserFactory(factory);
    QCOMPARE(app.GetUserId(), 0); // no user table before the first request
    // With AppOptOpenUsers, Start calls the factory, prepares the user's field definitions once,
    // and answers user id and employee flag from that object.
    QVERIFY(app.Start(AppOptNoLogin | AppOptUsers | AppOptOpenUsers, 1));
    QVERIFY(user);
    QCOMPARE(user->prepared, 1);
    QCOMPARE(app.GetUser(), user);
    QCOMPARE(app.GetUserId(), 7);
    QCOMPARE(app.IsUserEmployee(), 1);

    CAppManager plain(base());
    user = nullptr;
    plain.SetCurrentUserFactory(factory);
    // Without AppOptOpenUsers, Start never calls the factory.
    QVERIFY(plain.Start(AppOptNoLogin | AppOptUsers, 1));
    QCOMPARE(user, nullptr);
}

void TestCAppManager::objectInfoMgrFollowsOptions_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("showArchived");

    // Options are given both as plain numbers and as flag sets; loaded says whether the single
    // VxPerson row is read, and showArchived says whether OptShowArchived is set.
    QTest::newRow("62 loads, archive on") << 62 << true << false;
    QTest::newRow("14 loads nothing, archived rows shown") << 14 << false << true;
    QTest::newRow("object info without users loads nothing")
        << (AppOptNoLogin | AppOptArchive | AppOptObjectInfo) << false << false;
}

void TestCAppManager::objectInfoMgrFollowsOptions()
{
    QFETCH(int, options);
    QFETCH(bool, loaded);
    QFETCH(bool, showArchived);
    {
        CAppManager setup(base());
        // A start without login creates the tables and their seed rows; they are then replaced by
        // this test's single row.
        QVERIFY(setup.Start(AppOptNoLogin | AppOptUsers, 1));
        QSqlQuery q(setup.Connection()->Database());
        // Only the row of this test, not the framework's seed rows.
        QVERIFY(q.exec("DELETE FROM BsObjectInfo"));
        QVERIFY(q.exec("INSERT INTO BsObjectInfo (BsObjectInfoObjName, BsObjectInfoObjFlags) "
                       "VALUES ('VxPerson', 4)"));
    }
    CAppManager app(base());
    QVERIFY(app.Start(options, 1));
    CObjectInfoMgr *mgr = app.GetObjectInfoMgr();
    QCOMPARE(mgr->Count(), loaded ? 1 : 0);
    QCOMPARE(mgr->HasDependants(QStringLiteral("VxPerson")), loaded);
    QCOMPARE(mgr->HasOption(CObjectInfoMgr::OptShowArchived), showArchived);
    // A second call returns the same manager object, not a newly loaded one.
    QCOMPARE(app.GetObjectInfoMgr(), mgr);
}

void TestCAppManager::singleton()
{
    QTemporaryDir other;
    CAppManager *first = GetAppManager(base());
    // While a manager exists, a call with another folder and true returns it unchanged and keeps
    // the first base folder.
    QCOMPARE(GetAppManager(other.path(), true), first);
    QCOMPARE(first->GetBaseDir(), base());
    FreeAppManager();
    // After FreeAppManager the next call builds a new manager on the folder it is given; a call
    // without arguments then returns that one.
    CAppManager *second = GetAppManager(other.path());
    QCOMPARE(second->GetBaseDir(), other.path());
    QCOMPARE(GetAppManager(), second);
}

void TestCAppManager::mariaDbConfiguration()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server for this run (VX_TEST_MYSQL_SOCKET)");
    VxTestDb db(VxTestDatabases::MariaDB);

    const QStringList section{"[DB]",
                              "NAME=Kanzlei",
                              "DRIVER=MySQL",
                              "CONNECTION=Maria",
                              "DRIVERINFO=config/dbxdrivers.ini",
                              "HOST=localhost",
                              "DBPATH=" + db.databaseName(),
                              "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true)};
    writeConnections({"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                      "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()});
    // The relative DRIVERINFO path resolves below the base folder; LibraryName and VendorLib are
    // read from its [MySQL] section.
    writeLines(base() + "/config/dbxdrivers.ini",
               {"[MySQL]", "LibraryName=dbxmys.dll", "GetDriverFunc=getSQLDriverMYSQL",
                "VendorLib=libmysql.dll"});

    // Stored in plain text the password would read as empty: the start stops before connecting.
    writeConfig(section + QStringList{"PASSWORD=" + VxTestDb::mariaDbPassword()});
    {
        CAppManager app(base());
        const QString message = expectedFailureMessage(
            [&] { app.Start(AppOptNoLogin | AppOptUsers | AppOptOpenUsers, 1); });
        QVERIFY2(message.startsWith(QStringLiteral("Die Einstellung PASSWORD im Abschnitt [DB]")),
                 qPrintable(message));
        // The refused start never connected, so the index stays 0.
        QCOMPARE(app.ConnectedDbIndex(), 0);
    }

    writeConfig(section +
                QStringList{"PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true)});
    CAppManager app(base());
    // With the password scrambled the start succeeds, connects index 1, and creates the framework
    // tables in the test database.
    QVERIFY(app.Start(AppOptNoLogin | AppOptUsers | AppOptOpenUsers, 1));
    QCOMPARE(app.ConnectedDbIndex(), 1);
    QCOMPARE(app.Connection()->DriverName(), QStringLiteral("MySQL"));
    QCOMPARE(app.Connection()->LibraryName(), QStringLiteral("dbxmys.dll"));
    QCOMPARE(app.Connection()->VendorLib(), QStringLiteral("libmysql.dll"));
    QCOMPARE(app.Connection()->ParamValue(QStringLiteral("User_Name")), VxTestDb::mariaDbUser());
    QVERIFY(db.db().tables().contains(QStringLiteral("BsNumberInc")));
    QVERIFY(db.db().tables().contains(QStringLiteral("BsObjectInfo")));

    CNumberCounter counter(*app.Connection(), app.RequireDriverInfo());
    QCOMPARE(counter.GetNextNumber(QStringLiteral("VxPerson"), false), 1);
}

QTEST_GUILESS_MAIN(TestCAppManager)

#include "tst_cappmanager.moc"
