// Driver descriptions: the registry, the settings read from the configuration, the SQL Server
// catalogue statements and script command line (as text: there is no SQL Server here), the
// answers of MySQL/MariaDB and SQLite from real databases, and the connection they set up.
#include "CSqlConnection.h"
#include "VxError.h"
#include "VxScopedEnv.h"
#include "VxTestDatabases.h"
#include "VxTestRegistry.h"
#include "sql/CDriverInfo.h"
#include "sql/CDriverInfoMSSQL.h"
#include "sql/StoredCredentials.h"
#include "support/AppFolders.h"
#include "support/CIniManager.h"
#include "support/TextScrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Builds a record shaped like a driver's answer. Each pair becomes one field, in the given order,
// typed by its own value's meta type. A value made only from a QMetaType therefore keeps its
// column type but carries no given value.
QSqlRecord row(const QList<std::pair<QString, QVariant>> &fields)
{
    QSqlRecord record;
    for (const auto &[name, value] : fields) {
        QSqlField field(name, value.metaType());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

// hwConfig.ini in the folder: the section with HOST=db01 and the lines; returns its path.
QString writeHwConfig(const QTemporaryDir &dir, const QString &section, const QStringList &lines)
{
    // The file is always named hwConfig.ini inside the folder and is overwritten if it is there.
    // The section header comes first, then HOST=db01, then the caller's lines. A file that cannot
    // be opened ends the whole run through qFatal rather than failing one test.
    const QString file = dir.filePath("hwConfig.ini");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file));
    // The lines are joined with bare newlines and written as UTF-8. The umlaut rows in
    // credentialsInStoredForm therefore reach the reader as UTF-8 text.
    out.write((QStringList{u'[' + section + u']', "HOST=db01"} + lines).join(u'\n').toUtf8());
    return file;
}

// Stands for a connected SQL Server: records the statements and answers from a table.
struct FakeServer
{
    // Holds every SQL text the description passed in, in call order, repeats included. Tests
    // compare this list to prove what was asked, how often it was asked and how names were quoted.
    QStringList statements;
    // Keyed by the exact statement text, so a change of a single blank misses its entry. A miss is
    // answered with an empty list, which is how an unknown table or an absent row reaches the
    // description.
    QHash<QString, QList<QSqlRecord>> answers;

    // The returned function captures this, so the FakeServer must outlive every description it is
    // handed to. Binds are ignored: only the text is recorded and looked up.
    CDriverInfo::QueryExecutor executor()
    {
        return [this](const QString &sql, const QVariantList &binds) {
            Q_UNUSED(binds);
            statements << sql;
            return answers.value(sql);
        };
    }
};

// Gives one line per key column, as "name table.column -> relatedTable.relatedColumn upd=x del=y".
// With withName false the key name is left out, for keys whose name differs between back ends
// (SQLite numbers them). Both cascade flags print as numbers, for example upd=1 del=0.
QStringList fkLines(const CTableFKInfos &keys, bool withName = true)
{
    QStringList lines;
    for (const CTableFKInfo &k : keys)
        lines << QStringLiteral("%1%2.%3 -> %4.%5 upd=%6 del=%7")
                     .arg(withName ? k.name + u' ' : QString(), k.table, k.column, k.relatedTable,
                          k.relatedColumn)
                     .arg(k.cascadeUpdate)
                     .arg(k.cascadeDelete);
    return lines;
}

// Attaches a description to the connection, fills the connection parameters for the test database
// and opens it, in that order. The description is created first, so it is already the connection's
// Setup() when Open runs. The caller keeps both objects alive.
std::unique_ptr<CDriverInfo> openDescribed(const VxTestDb &db, CSqlConnection &connection)
{
    // MariaDB test databases are described by the MySQL class; every other kind handed in is
    // treated as SQLite.
    auto info = CreateDriverInfo(&connection, db.isMariaDb() ? QStringLiteral("MySQL")
                                                             : QStringLiteral("SQLite"));
    // HostName is left empty and a Socket is given, so MariaDB is reached over its local socket.
    // SetParams replaces the whole parameter list each time.
    if (db.isMariaDb())
        connection.SetParams({QStringLiteral("HostName="),
                              QStringLiteral("Database=") + db.databaseName(),
                              QStringLiteral("User_Name=") + VxTestDb::mariaDbUser(),
                              QStringLiteral("Password=") + VxTestDb::mariaDbPassword(),
                              QStringLiteral("Socket=") + VxTestDb::mariaDbSocket()});
    else
        connection.SetParams({QStringLiteral("Database=") + db.databaseName()});
    // A failure to open throws here, before the caller gets the description.
    connection.Open();
    return info;
}

} // namespace

class TestCDriverInfo : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from the three built-in registrations and nothing else. Names a test adds
    // (Oracle, MariaDB, SQLite3) therefore never reach the next test, and the indexes expected
    // below stay 0, 1 and 2.
    void init()
    {
        ClearDriverInfoClasses();
        RegisterDriverInfoClasses();
    }

    void findDriverInfoClass_data();
    void findDriverInfoClass();
    void registryEdges();
    void createDriverInfo();
    void descriptionAndConnectionMayDieInEitherOrder();

    void mssqlSettings_data();
    void mssqlSettings();
    void credentialsInStoredForm_data();
    void credentialsInStoredForm();
    void emptyUserNameOnlyOnPurpose_data();
    void emptyUserNameOnlyOnPurpose();
    void settingNames();
    void catalogueConflictsTriedAgain();

    void mssqlCatalogueStatements();
    void mssqlServerVersionFromRegistry();
    void catalogueOnClosedConnectionIsEmpty();
    void mssqlScriptToolFolders_data();
    void mssqlScriptToolFolders();
    void mssqlScriptPasswordNotOnCommandLine();
    void mssqlOdbcConnectionString_data();
    void mssqlOdbcConnectionString();
    void mssqlLocalServer_data();
    void mssqlLocalServer();
    void mssqlForeignKeyRefusal();
    void mysqlLocalServer_data();
    void mysqlLocalServer();
    void qtDriverAndOptions();
    void storedValueConditions_data();
    void storedValueConditions();

    // Each of these data functions adds one row per available test database kind. The test bodies
    // read that kind from the dbKind column.
    void catalogueFromServer_data() { VxTestDatabases::addRows(); }
    void catalogueFromServer();
    void sessionSetUp_data() { VxTestDatabases::addRows(); }
    void sessionSetUp();
    void connectionErrors_data() { VxTestDatabases::addRows(); }
    void connectionErrors();
    void mariaDbConnectRefusals_data();
    void mariaDbConnectRefusals();
    void leasedSelects_data() { VxTestDatabases::addRows(); }
    void leasedSelects();
    void sqliteStartsInANewFolder();
    void connectionsAreIndependent();
    void loadParamsFromIniFile();
};

void TestCDriverInfo::findDriverInfoClass_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("driverName");
    // The index is the entry's position in the registry. registryEdges shows the order as MSSQL 0,
    // MySQL 1, SQLite 2.
    QTest::addColumn<int>("index"); // -1: not found

    QTest::newRow("both names match") << "CDriverInfoMySQL"
                                      << "MySQL" << 1;
    // When both names are given, both must match the same entry. MySQL's class name with the MSSQL
    // driver name therefore finds nothing.
    QTest::newRow("both given, only one matches") << "CDriverInfoMySQL"
                                                  << "MSSQL" << -1;
    QTest::newRow("class name alone") << "CDriverInfoSQLite"
                                      << "" << 2;
    QTest::newRow("driver name alone") << ""
                                       << "MSSQL" << 0;
    // Registry lookup by driver or class name is exact in letter case. This differs from the class
    // lookup that CreateDriverInfo uses (see createDriverInfo).
    QTest::newRow("driver name in other letter case") << ""
                                                      << "mysql" << -1;
    QTest::newRow("class name in other letter case") << "cdriverinfomssql"
                                                     << "" << -1;
    // Two empty names match nothing, rather than the first entry.
    QTest::newRow("no name at all") << ""
                                    << "" << -1;
}

void TestCDriverInfo::findDriverInfoClass()
{
    QFETCH(QString, className);
    QFETCH(QString, driverName);
    QFETCH(int, index);
    int found = -1;
    // The return value must be true exactly when an index is expected. The out-parameter keeps its
    // -1 whenever nothing is found.
    QCOMPARE(FindDriverInfoClass(className, driverName, &found), index >= 0);
    QCOMPARE(found, index);
}

void TestCDriverInfo::registryEdges()
{
    const QList<CDriverInfoClassDef> defs = DriverInfoClassDefs();
    // The built-in registration gives exactly three entries, in this order.
    // findDriverInfoClass_data depends on these positions.
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs.at(0).driverName, QStringLiteral("MSSQL"));
    QCOMPARE(defs.at(1).driverName, QStringLiteral("MySQL"));
    QCOMPARE(defs.at(2).driverName, QStringLiteral("SQLite"));

    // Registering the built-ins again, or one known pair again, adds no duplicate. The count stays
    // at three.
    RegisterDriverInfoClasses();
    RegisterDriverInfoClass(QStringLiteral("CDriverInfoMySQL"), QStringLiteral("MySQL"));
    QCOMPARE(DriverInfoClassDefs().size(), 3);

    ClearDriverInfoClasses();
    // Starts at 7 so the test can see that a failed search leaves the out-parameter untouched
    // instead of setting it to -1.
    int index = 7;
    QVERIFY(!FindDriverInfoClass(QString(), QStringLiteral("MySQL"), &index));
    QCOMPARE(index, 7);
    // With the registry cleared, even a well-known driver name creates nothing. The null
    // connection is allowed here.
    QVERIFY(!CreateDriverInfo(nullptr, QStringLiteral("MySQL")));
}

void TestCDriverInfo::createDriverInfo()
{
    CSqlConnection connection;
    auto info = CreateDriverInfo(&connection, QStringLiteral("MySQL"));
    QVERIFY(info);
    QCOMPARE(info->ClassName(), QStringLiteral("CDriverInfoMySQL"));
    QCOMPARE(info->DriverName(), QStringLiteral("MySQL"));
    QCOMPARE(info->Connection(), &connection);
    // Creating a description attaches it to the connection. The connection's Setup() points back
    // at it, and Connection() points at the connection.
    QCOMPARE(connection.Setup(), info.get());

    // An unregistered driver name and an empty one both give a null pointer rather than throwing.
    QVERIFY(!CreateDriverInfo(&connection, QStringLiteral("Oracle")));
    QVERIFY(!CreateDriverInfo(&connection, QString()));

    // Registered under a driver name, but no class of that name exists.
    RegisterDriverInfoClass(QStringLiteral("CDriverInfoOracle"), QStringLiteral("Oracle"));
    // A null out-parameter is accepted when only the yes/no answer is wanted.
    QVERIFY(FindDriverInfoClass(QString(), QStringLiteral("Oracle"), nullptr));
    // The registry entry exists but names no class that can be made, so creation still returns
    // null.
    QVERIFY(!CreateDriverInfo(&connection, QStringLiteral("Oracle")));

    // A known class under a second driver name keeps the name it was created for.
    RegisterDriverInfoClass(QStringLiteral("CDriverInfoMySQL"), QStringLiteral("MariaDB"));
    auto maria = CreateDriverInfo(&connection, QStringLiteral("MariaDB"));
    QVERIFY(maria);
    QCOMPARE(maria->ClassName(), QStringLiteral("CDriverInfoMySQL"));
    // DriverName() is the name the description was asked for, here MariaDB, not the name its class
    // was first registered under.
    QCOMPARE(maria->DriverName(), QStringLiteral("MariaDB"));
    // The newest description replaces the earlier one as the connection's Setup().
    QCOMPARE(connection.Setup(), maria.get());

    // Class names find their factory as registry names do, without regard to letter case.
    RegisterDriverInfoClass(QStringLiteral("cdriverinfosqlite"), QStringLiteral("SQLite3"));
    auto sqlite = CreateDriverInfo(&connection, QStringLiteral("SQLite3"));
    QVERIFY(sqlite);
    QCOMPARE(sqlite->ClassName(), QStringLiteral("CDriverInfoSQLite"));
}

void TestCDriverInfo::descriptionAndConnectionMayDieInEitherOrder()
{
    auto connection = std::make_unique<CSqlConnection>();
    auto info = CreateDriverInfo(connection.get(), QStringLiteral("SQLite"));
    // Destroying the description first clears the connection's Setup(), so the connection holds no
    // dangling pointer.
    info.reset();
    QCOMPARE(connection->Setup(), nullptr);

    info = CreateDriverInfo(connection.get(), QStringLiteral("SQLite"));
    // Destroying the connection first clears the description's Connection().
    connection.reset();
    QCOMPARE(info->Connection(), nullptr);
    // A description whose connection is gone answers catalogue questions with Null instead of
    // touching the destroyed connection.
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("T")), Var::null());
    // The description is destroyed last, after its connection, to show that this order also works.
    info.reset();
}

void TestCDriverInfo::mssqlSettings_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("section");
    QTest::addColumn<bool>("useMaster");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("dbPath");

    // Read at run time, because an empty or missing HOST for SQL Server resolves to this
    // computer's name.
    const QString local = GetLocalHostName();
    const QStringList base{QStringLiteral("DBPATH=VxDaten")};
    QTest::newRow("default instance keeps the host")
        << "MSSQL" << (base + QStringList{"HOST=SRV", "STDINST=1"}) << false << "SRV"
        << "VxDaten";
    // Without STDINST=1 the instance name Halv is appended after a backslash: SRV becomes
    // SRV\Halv.
    QTest::newRow("named instance is appended")
        << "MSSQL" << (base + QStringList{"HOST=SRV"}) << false << "SRV\\Halv"
        << "VxDaten";
    // Only the exact value 1 means the default instance. STDINST=0 takes the same path as a
    // missing STDINST.
    QTest::newRow("STDINST other than 1 is the named instance")
        << "MSSQL" << (base + QStringList{"HOST=SRV", "STDINST=0"}) << false << "SRV\\Halv"
        << "VxDaten";
    // A host that already ends in the instance name, in any letter case, is kept as written and
    // gets no second suffix.
    QTest::newRow("instance already there in other case")
        << "MSSQL" << (base + QStringList{"HOST=srv\\HALV"}) << false << "srv\\HALV"
        << "VxDaten";
    // An empty HOST becomes this computer's name plus \Halv.
    QTest::newRow("empty host is this computer with instance")
        << "MSSQL" << (base + QStringList{"HOST="}) << false << local + "\\Halv"
        << "VxDaten";
    // A section without any HOST line behaves like an empty HOST.
    QTest::newRow("empty host, default instance")
        << "MSSQL" << (base + QStringList{"STDINST=1"}) << false << local << "VxDaten";
    // For SQL Server the master flag swaps the database to master, whatever DBPATH says.
    QTest::newRow("master database replaces DBPATH")
        << "MSSQL" << (base + QStringList{"HOST=SRV", "STDINST=1"}) << true << "SRV"
        << "master";
    // The MySQL description ignores the master flag and keeps DBPATH.
    QTest::newRow("MySQL ignores the master flag")
        << "MySQL" << (base + QStringList{"HOST=db01"}) << true << "db01"
        << "VxDaten";
    // For MySQL an empty host stays empty: no local name and no instance are filled in.
    QTest::newRow("MySQL appends no instance")
        << "MySQL" << (base + QStringList{"HOST="}) << false << ""
        << "VxDaten";
}

void TestCDriverInfo::mssqlSettings()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, section);
    QFETCH(bool, useMaster);
    QFETCH(QString, host);
    QFETCH(QString, dbPath);

    // Section [DB] comes first with a different HOST, so reading the wrong section would show up
    // as host anders.
    CIniManager ini;
    ini.LoadFromStrings(QStringList{QStringLiteral("[DB]"), QStringLiteral("HOST=anders"),
                                    QStringLiteral("[DB2]")} +
                        section);
    // No connection is needed to read settings; the description is created on a null connection.
    auto info = CreateDriverInfo(nullptr, driver);
    info->ReadSettings(&ini, QStringLiteral("DB2"), useMaster);
    QCOMPARE(info->GetSetting(QStringLiteral("HOST")), host);
    QCOMPARE(info->GetSetting(QStringLiteral("DBPATH")), dbPath);
}

void TestCDriverInfo::credentialsInStoredForm_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusedKey"); // empty: read without complaint

    // The stored form is made with ScrambleText, so this row does not depend on a hand-written
    // scrambled value.
    const QString stored = "USER=" + ScrambleText("vxadmin", true);
    QTest::newRow("both stored") << QStringList{stored, "PASSWORD=ijk?0Ai"} << "vxadmin"
                                 << "abc"
                                 << "";
    QTest::newRow("stored empty text reads empty")
        << QStringList{"USER=?0Aa", "PASSWORD=?0Aa"} << ""
        << ""
        << "";
    // A USER line with no value and a missing PASSWORD both read as empty without a complaint.
    QTest::newRow("empty and missing read empty") << QStringList{"USER="} << ""
                                                  << ""
                                                  << "";
    // A stored value holding blanks and non-ASCII letters reads back unchanged.
    QTest::newRow("umlauts and blanks inside")
        << QStringList{stored, "PASSWORD=" + ScrambleText(QString::fromUtf8("Grüne Wiese 7"), true)}
        << "vxadmin" << QString::fromUtf8("Grüne Wiese 7") << "";
    // Every row from here has one setting that the reader rejects as not being in the stored form.
    // refusedKey names the setting the message must mention.
    QTest::newRow("password in plain text") << QStringList{stored, "PASSWORD=Klartext"} << ""
                                            << ""
                                            << "PASSWORD";
    QTest::newRow("user in plain text") << QStringList{"USER=quorvel", "PASSWORD=ijk?0Ai"} << ""
                                        << ""
                                        << "USER";
    QTest::newRow("question mark but no amounts") << QStringList{stored, "PASSWORD=wie?geht"} << ""
                                                  << ""
                                                  << "PASSWORD";
    QTest::newRow("amounts cut short") << QStringList{stored, "PASSWORD=mno?1B"} << ""
                                       << ""
                                       << "PASSWORD";
    QTest::newRow("more after the amounts") << QStringList{stored, "PASSWORD=ijk?0Aix"} << ""
                                            << ""
                                            << "PASSWORD";
}

// A USER or PASSWORD that is not in the stored form would read as empty and log in without a
// name: it is refused, naming file, section and setting, never the value.
void TestCDriverInfo::credentialsInStoredForm()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, refusedKey);

    QTemporaryDir dir;
    const QString file = writeHwConfig(dir, QStringLiteral("DB2"), lines);
    // Loads from a real file so the error message can name the file's path.
    CIniManager ini(file);
    ini.Load();
    auto info = CreateDriverInfo(nullptr, QStringLiteral("MySQL"));
    if (refusedKey.isEmpty()) {
        // Accepted rows: both credentials decode, and HOST from the file's first line is kept.
        info->ReadSettings(&ini, QStringLiteral("DB2"), false);
        QCOMPARE(info->GetSetting(QStringLiteral("USER")), user);
        QCOMPARE(info->GetSetting(QStringLiteral("PASSWORD")), password);
        QCOMPARE(info->GetSetting(QStringLiteral("HOST")), QStringLiteral("db01"));
        return;
    }
    try {
        info->ReadSettings(&ini, QStringLiteral("DB2"), false);
        QFAIL("no error raised");
    } catch (const VxError &e) {
        // The message must begin with the setting name, the section and the file path exactly as
        // it was passed in.
        QVERIFY2(e.message().startsWith(QStringLiteral("Die Einstellung %1 im Abschnitt [DB2] der "
                                                       "Datei „%2“ ist nicht in der gespeicherten "
                                                       "Form geschrieben.")
                                            .arg(refusedKey, file)),
                 qPrintable(e.message()));
        // The helper as installed beside the program, not a file of the sources.
        QVERIFY2(e.message().contains(u'„' + GetRootDir() + "bin/print-stored-credentials“"),
                 qPrintable(e.message()));
        // Takes the refused value from the row itself. For PASSWORD=Klartext, filtering on
        // "PASSWORD=" and taking the text after the first '=' gives Klartext, which the message
        // must not contain.
        const QString value = lines.filter(refusedKey + u'=').constFirst().section(u'=', 1);
        QVERIFY2(!e.message().contains(value), "the value was shown");
    }
    // After a refused read no user name is kept. This holds even in rows whose USER line was
    // itself in the stored form.
    QCOMPARE(info->GetSetting(QStringLiteral("USER")), QString());
}

void TestCDriverInfo::emptyUserNameOnlyOnPurpose_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("userParam"); // User_Name of the connection
    QTest::addColumn<bool>("refused");
    // The placeholder means the connection's User_Name is filled from the USER setting just read.
    // Any other value is written into the connection as it stands.
    const QString placeholder = QStringLiteral("{USER}");
    // A file without a USER line leaves the name empty, and that empty name is refused.
    QTest::newRow("missing") << "MySQL" << QStringList{} << placeholder << true;
    QTest::newRow("empty") << "MySQL" << QStringList{"USER="} << placeholder << true;
    // Only this row's stored value counts as an empty name asked for on purpose.
    QTest::newRow("empty on purpose")
        << "MySQL" << QStringList{"USER=?0Aa"} << placeholder << false;
    QTest::newRow("named") << "MySQL" << QStringList{"USER=ijk?0Ai"} << placeholder << false;
    // USER names someone, but the connection's User_Name is empty. The check is refused, so it
    // goes by the connection's name and not by the setting alone.
    QTest::newRow("named, connection without it")
        << "MySQL" << QStringList{"USER=ijk?0Ai"} << QString() << true;
    // No USER in the file, but the connection already carries a name. The check accepts it.
    QTest::newRow("written into the connection")
        << "MySQL" << QStringList{} << QStringLiteral("quorvel") << false;
    // SQLite is never refused, whatever the file holds.
    QTest::newRow("embedded database") << "SQLite" << QStringList{} << placeholder << false;
}

// A connection to a server that logs in by name never goes out without one unless the
// configuration asks for an empty name in the stored form.
void TestCDriverInfo::emptyUserNameOnlyOnPurpose()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, lines);
    QFETCH(QString, userParam);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString file = writeHwConfig(dir, QStringLiteral("DB"), lines);
    CIniManager ini(file);
    ini.Load();
    CSqlConnection connection;
    auto info = CreateDriverInfo(&connection, driver);
    info->ReadSettings(&ini, QStringLiteral("DB"), false);
    // Writes the User_Name that the check will look at, resolving the placeholder as described
    // above.
    connection.SetParamValue(QStringLiteral("User_Name"),
                             userParam == u"{USER}" ? info->GetSetting(QStringLiteral("USER"))
                                                    : userParam);
    try {
        // Returns normally when the name is acceptable and throws VxError otherwise. The test
        // asserts one of the two outcomes per row.
        CheckDatabaseUserName(*info, connection, &ini, QStringLiteral("DB"));
        QVERIFY(!refused);
    } catch (const VxError &e) {
        QVERIFY2(refused, qPrintable(e.message()));
        // Here the path is compared in native separators, unlike credentialsInStoredForm, which
        // compares it as passed.
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("Die Einstellung USER im Abschnitt [DB] der Datei „%1“ ")
                         .arg(QDir::toNativeSeparators(file))),
                 qPrintable(e.message()));
        // The refusal quotes the exact line that the "empty on purpose" row writes, so the reader
        // learns how to ask for an empty name.
        QVERIFY(e.message().contains(QStringLiteral("„USER=?0Aa“")));
    }
}

void TestCDriverInfo::settingNames()
{
    CIniManager ini;
    ini.LoadFromStrings({QStringLiteral("[DB]"),
                         QStringLiteral("USER=") + ScrambleText(QStringLiteral("vxadmin"), true)});
    auto info = CreateDriverInfo(nullptr, QStringLiteral("MySQL"));
    info->ReadSettings(&ini, QStringLiteral("DB"), false);
    // The stored form decodes to the plain name.
    QCOMPARE(info->GetSetting(QStringLiteral("USER")), QStringLiteral("vxadmin"));
    // Setting names are exact in letter case: "user" finds nothing.
    QCOMPARE(info->GetSetting(QStringLiteral("user")), QString());
    // An unknown setting name reads as empty rather than throwing.
    QCOMPARE(info->GetSetting(QStringLiteral("NAME")), QString());

    // Without a configuration nothing is read and nothing changes.
    info->ReadSettings(nullptr, QStringLiteral("DB"), false);
    // A null configuration returns early; earlier settings stay untouched.
    QCOMPARE(info->GetSetting(QStringLiteral("USER")), QStringLiteral("vxadmin"));
}

// A catalogue question that lost a lock race (a cluster node applying another program's schema
// change) is asked again; only when it keeps failing is the user told, in German.
void TestCDriverInfo::catalogueConflictsTriedAgain()
{
    const QString deadlock =
        QStringLiteral("Deadlock found when trying to get lock; try restarting transaction");
    // asked counts calls to the executor, and the first failures calls throw. Both are captured by
    // reference, so changing failures below changes the executor's behaviour without installing a
    // new one.
    int asked = 0;
    int failures = 2;
    auto info = CreateDriverInfo(nullptr, QStringLiteral("MySQL"));
    info->SetQueryExecutor([&](const QString &, const QVariantList &) {
        // A VxConflictError stands for a deadlock reported by the server.
        if (++asked <= failures)
            throw VxConflictError(deadlock);
        return QList<QSqlRecord>{row({{"TABLE_NAME", "VxPerson"}, {"COLUMN_NAME", "VxPersId"}})};
    });
    try {
        // Any error reaching the caller fails the test: two conflicts must be absorbed by retries.
        QCOMPARE(info->GetPrimaryKeys(QStringLiteral("VxPerson")),
                 Variant(QVariantList{QStringLiteral("VxPersId")}));
    } catch (const VxError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // Two failures plus one successful try gives three calls in all.
    QCOMPARE(asked, 3);

    // A conflict that does not go away is told, in German, after a few tries.
    asked = 0;
    failures = 1000;
    // Without clearing, the key list cached by the first round would answer, and the executor
    // would never be asked.
    info->ClearCatalogueCache();
    try {
        info->GetPrimaryKeys(QStringLiteral("VxPerson"));
        QFAIL("no error raised");
    } catch (const VxConflictError &e) {
        // The user-facing German text comes first and the server's own text follows after
        // "Technischer Grund:".
        QVERIFY2(e.message().startsWith("Der Datenbankkatalog konnte nicht gelesen werden, "
                                        "weil ein anderes Programm die Datenbank"),
                 qPrintable(e.message()));
        QVERIFY2(e.message().endsWith("\nTechnischer Grund: " + deadlock), qPrintable(e.message()));
    }
    // The retries are bounded: more than the two already known to be absorbed, yet fewer than ten.
    QVERIFY2(asked > 2 && asked < 10, qPrintable(QString::number(asked)));
}

void TestCDriverInfo::mssqlCatalogueStatements()
{
    FakeServer server;
    // Rows carry KEY_SEQ, and GetPrimaryKeys returns the columns in that order.
    server.answers.insert("sp_pkeys 'VxPersKto'",
                          {row({{"COLUMN_NAME", "VxPersKtoPersId"}, {"KEY_SEQ", 1}}),
                           row({{"COLUMN_NAME", "VxPersKtoNr"}, {"KEY_SEQ", 2}})});
    // Foreign keys of a table are asked with @fktable_name. The rule values here (UPDATE_RULE 1,
    // DELETE_RULE 0) come out as upd=0 del=1 in the expected line.
    server.answers.insert("sp_fkeys @fktable_name = 'VxPersKto'",
                          {row({{"FK_NAME", "FK_Kto_Person"},
                                {"PKTABLE_NAME", "VxPerson"},
                                {"PKCOLUMN_NAME", "VxPersonId"},
                                {"FKTABLE_NAME", "VxPersKto"},
                                {"FKCOLUMN_NAME", "VxPersKtoPersId"},
                                {"UPDATE_RULE", 1},
                                {"DELETE_RULE", 0}})});
    // Keys pointing at a table are asked with @pktable_name. UPDATE_RULE 0 comes out as upd=1, and
    // a DELETE_RULE with no value as del=0.
    server.answers.insert("sp_fkeys @pktable_name = 'VxPerson'",
                          {row({{"FK_NAME", "FK_Kto_Person"},
                                {"PKTABLE_NAME", "VxPerson"},
                                {"PKCOLUMN_NAME", "VxPersonId"},
                                {"FKTABLE_NAME", "VxPersKto"},
                                {"FKCOLUMN_NAME", "VxPersKtoPersId"},
                                {"UPDATE_RULE", 0},
                                {"DELETE_RULE", QVariant(QMetaType::fromType<int>())}})});
    // GetServerInfo returns the value of the attribute_id 500 row; the other row is passed over.
    server.answers.insert("sp_server_info",
                          {row({{"attribute_id", 1}, {"attribute_value", "SQL Server"}}),
                           row({{"attribute_id", 500}, {"attribute_value", "10.50.1600"}})});

    auto info = CreateDriverInfo(nullptr, QStringLiteral("MSSQL"));
    info->SetQueryExecutor(server.executor());

    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("VxPersKto")),
             QVariant(QVariantList{"VxPersKtoPersId", "VxPersKtoNr"}));
    // The key is reported from the referencing table's side: the VxPersKto column points to the
    // VxPerson column.
    QCOMPARE(fkLines(info->GetForeignKeys(QStringLiteral("VxPersKto"))),
             QStringList{"FK_Kto_Person VxPersKto.VxPersKtoPersId -> VxPerson.VxPersonId "
                         "upd=0 del=1"});
    // Seen from the referenced table; a missing rule is no cascade.
    QCOMPARE(fkLines(info->GetReferencingKeys(QStringLiteral("VxPerson"))),
             QStringList{"FK_Kto_Person VxPerson.VxPersonId -> VxPersKto.VxPersKtoPersId "
                         "upd=1 del=0"});
    // The value is returned as given, with no parsing.
    QCOMPARE(info->GetServerInfo(), QStringLiteral("10.50.1600"));

    // No key: Null. A quote in the name is doubled, the rest of the text stays as it is.
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("Ohne")), Var::null());
    info->GetForeignKeys(QStringLiteral("O'Brien"));
    info->GetReferencingKeys(QStringLiteral("x'; DROP TABLE y --"));
    // The first four statements are one per call made above, so each question was sent exactly
    // once. Each single quote in a name is doubled, and the rest of the name passes through
    // verbatim.
    QCOMPARE(server.statements.mid(4),
             (QStringList{"sp_pkeys 'Ohne'", "sp_fkeys @fktable_name = 'O''Brien'",
                          "sp_fkeys @pktable_name = 'x''; DROP TABLE y --'"}));

    // An empty table name asks nothing.
    server.statements.clear();
    // An empty table name returns at once, and no statement is recorded.
    QCOMPARE(info->GetPrimaryKeys(QString()), Var::null());
    QVERIFY(info->GetForeignKeys(QString()).isEmpty());
    QVERIFY(info->GetReferencingKeys(QString()).isEmpty());
    QVERIFY(server.statements.isEmpty());
}

void TestCDriverInfo::mssqlServerVersionFromRegistry()
{
    VxTestRegistry registry;
    // The version is stored under the instance name Halv, although no HOST was set on this
    // description.
    registry.writeMachine(1, "[SOFTWARE/Microsoft/Microsoft SQL Server/Halv/MSSQLServer/"
                             "CurrentVersion]\nCurrentVersion=9.00.1399.06\n");
    FakeServer server; // answers sp_server_info without the version row
    server.answers.insert("sp_server_info",
                          {row({{"attribute_id", 1}, {"attribute_value", "SQL Server"}})});
    auto info = CreateDriverInfo(nullptr, QStringLiteral("MSSQL"));
    // With no executor set, the version comes from the registry alone.
    QCOMPARE(info->GetServerInfo(), QStringLiteral("9.00.1399.06"));
    info->SetQueryExecutor(server.executor());
    // The server's answer has no version row, so the registry value is used again.
    QCOMPARE(info->GetServerInfo(), QStringLiteral("9.00.1399.06"));
    // Only the second call sent a statement, because the first had no executor to send it through.
    QCOMPARE(server.statements, QStringList{"sp_server_info"});
}

void TestCDriverInfo::catalogueOnClosedConnectionIsEmpty()
{
    // An empty registry, so SQL Server has no version to fall back on.
    VxTestRegistry registry; // no SQL Server version stored
    for (const QString &driver :
         {QStringLiteral("MSSQL"), QStringLiteral("MySQL"), QStringLiteral("SQLite")}) {
        // The connection is never opened, and every description must answer with empty results.
        CSqlConnection connection;
        auto info = CreateDriverInfo(&connection, driver);
        QCOMPARE(info->GetPrimaryKeys(QStringLiteral("T")), Var::null());
        QVERIFY(info->GetForeignKeys(QStringLiteral("T")).isEmpty());
        QVERIFY(info->GetReferencingKeys(QStringLiteral("T")).isEmpty());
        QCOMPARE(info->GetServerInfo(), QString());
    }
}

void TestCDriverInfo::mssqlScriptToolFolders_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("SQL Server 2000") << "8.00.2039" << QStringList{"80"};
    QTest::newRow("2005") << "9.00.1399.06" << QStringList{"90"};
    // Version 10.50 maps to the 90 tools, not to a folder of its own.
    QTest::newRow("2008 R2 uses the 90 tools") << "10.50.1600.1" << QStringList{"90"};
    QTest::newRow("2012") << "11.0.2100.60" << QStringList{"110"};
    // Every version from 11 up maps to the 110 tools.
    QTest::newRow("later versions") << "15.0.2000.5" << QStringList{"110"};
    // An unknown version tries the 90 tools first, then the 80 tools.
    QTest::newRow("unknown: 90, then 80") << "" << QStringList{"90", "80"};
}

void TestCDriverInfo::mssqlScriptToolFolders()
{
    QFETCH(QString, version);
    QFETCH(QStringList, folders);
    QCOMPARE(CDriverInfoMSSQL::ScriptToolFolderVersions(version), folders);
}

void TestCDriverInfo::mssqlScriptPasswordNotOnCommandLine()
{
    // The 90 tools registered, the 80 tools in the default folder below the program files.
    QTemporaryDir dir;
    const QString registered = dir.filePath(QStringLiteral("tools90"));
    QVERIFY(QDir().mkpath(registered + QStringLiteral("/Binn")));
    // Creates an empty file just to be found. It is spelt OSQL.exe here and osql.exe below, and
    // each is expected back exactly as it lies on disk.
    QFile(registered + QStringLiteral("/Binn/OSQL.exe")).open(QIODevice::WriteOnly);
    const QString defaultFolder = dir.filePath(QStringLiteral("pf/Microsoft SQL Server/80/Tools"));
    QVERIFY(QDir().mkpath(defaultFolder + QStringLiteral("/Binn")));
    QFile(defaultFolder + QStringLiteral("/Binn/osql.exe")).open(QIODevice::WriteOnly);

    VxTestRegistry registry;
    // Registers the 90 tools' folder under ClientSetup's SQLPath, which is where the 90 tools are
    // looked up.
    registry.writeMachine(1, "[SOFTWARE/Microsoft/Microsoft SQL Server/90/Tools/ClientSetup]\n"
                             "SQLPath=" +
                                 registered.toUtf8() + "\n");
    VxScopedEnv env;
    // Points PROGRAMFILES into the temporary folder so that the default 80 tools folder lies
    // there.
    env.set("PROGRAMFILES", dir.filePath(QStringLiteral("pf")));

    struct Call
    {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
    };
    QList<Call> calls;
    FakeServer server;
    auto info = CreateDriverInfo(nullptr, QStringLiteral("MSSQL"));
    info->SetQueryExecutor(server.executor());
    // Records each call instead of starting a process. Returning true reports that the run
    // succeeded.
    info->SetProcessRunner([&](const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment) {
        calls.append({program, arguments, environment});
        return true;
    });
    // A password with a blank, a double quote and a semicolon, so any part of it reaching the
    // argument list would show.
    const QString password = QStringLiteral("ge heim\"; rm -rf ~");
    info->SetSetting(QStringLiteral("HOST"), QStringLiteral("SRV\\Halv"));
    info->SetSetting(QStringLiteral("USER"), QStringLiteral("sa"));
    info->SetSetting(QStringLiteral("PASSWORD"), password);

    // An empty script path starts nothing.
    info->RunScript(QString());
    QVERIFY(calls.isEmpty());

    // Version unknown: the 90 tools are tried first.
    const QString script = dir.filePath(QStringLiteral("update 1.sql"));
    // With no sp_server_info answer the version is unknown, so the registered 90 tools are used.
    info->RunScript(script);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).program, registered + QStringLiteral("/Binn/OSQL.exe"));
    // The script path, blank included, is one argument, passed after -i.
    QCOMPARE(calls.at(0).arguments, (QStringList{"-S", "SRV\\Halv", "-U", "sa", "-i", script}));
    // The password is passed only through the environment, under both variable names.
    QCOMPARE(calls.at(0).environment.value(QStringLiteral("SQLCMDPASSWORD")), password);
    QCOMPARE(calls.at(0).environment.value(QStringLiteral("OSQLPASSWORD")), password);
    for (const QString &argument : calls.at(0).arguments)
        QVERIFY(!argument.contains(QStringLiteral("heim")));

    // A SQL Server 2000 uses the 80 tools, found in the default folder.
    server.answers.insert("sp_server_info",
                          {row({{"attribute_id", 500}, {"attribute_value", "8.00.2039"}})});
    // Now that the server reports 8.00, the version is read again for this run and the 80 tools in
    // the default folder are chosen.
    info->RunScript(script);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(1).program, defaultFolder + QStringLiteral("/Binn/osql.exe"));
}

void TestCDriverInfo::mssqlOdbcConnectionString_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("expected");

    // Parameter names ignore letter case: DataBase fills DATABASE. The string always ends with
    // ClientCharset=UTF-8.
    QTest::newRow("plain")
        << QStringList{"HostName=SRV\\Halv", "DataBase=VxDaten", "User_Name=sa", "Password=geheim"}
        << "DRIVER={FreeTDS};SERVER=SRV\\Halv;DATABASE=VxDaten;UID=sa;PWD=geheim;"
           "ClientCharset=UTF-8";
    // A value holding ';' or '}' is wrapped in braces, and each '}' is doubled: a;b}c=d becomes
    // {a;b}}c=d}. The '=' needs no change.
    QTest::newRow("separator and brace in the password stay inside the value")
        << QStringList{"HostName=db", "Database=x", "User_Name=sa", "Password=a;b}c=d"}
        << "DRIVER={FreeTDS};SERVER=db;DATABASE=x;UID=sa;PWD={a;b}}c=d};ClientCharset=UTF-8";
    // Leading and trailing blanks are kept by bracing: " x " becomes { x }. There is no DATABASE
    // part when no Database parameter is given.
    QTest::newRow("surrounding blanks are kept")
        << QStringList{"HostName=db", "User_Name=sa", "Password= x "}
        << "DRIVER={FreeTDS};SERVER=db;UID=sa;PWD={ x };ClientCharset=UTF-8";
    // OdbcDriver replaces FreeTDS in the DRIVER part. PORT follows SERVER, and TDS_Version comes
    // after PWD.
    QTest::newRow("port, TDS version and another ODBC driver")
        << QStringList{"HostName=db",
                       "Port=1433",
                       "Database=x",
                       "User_Name=u",
                       "Password=p",
                       "TDS_Version=7.4",
                       "OdbcDriver=ODBC Driver 18 for SQL Server"}
        << "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db;PORT=1433;DATABASE=x;UID=u;PWD=p;"
           "TDS_Version=7.4;ClientCharset=UTF-8";
    // Operating-system login drops UID and PWD even though both are given, and adds
    // Trusted_Connection=Yes.
    QTest::newRow("operating-system login sends no credentials")
        << QStringList{"HostName=db", "Database=x", "OS Authentication=True", "User_Name=u",
                       "Password=p"}
        << "DRIVER={FreeTDS};SERVER=db;DATABASE=x;Trusted_Connection=Yes;ClientCharset=UTF-8";
}

void TestCDriverInfo::mssqlOdbcConnectionString()
{
    QFETCH(QStringList, params);
    QFETCH(QString, expected);
    CSqlConnection connection;
    connection.SetParams(params);
    // Built directly, without the registry; the string depends only on the connection's
    // parameters.
    CDriverInfoMSSQL info;
    QCOMPARE(info.OdbcConnectionString(connection), expected);
}

void TestCDriverInfo::mssqlLocalServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("local");
    const QString name = GetLocalHostName();
    QTest::newRow("this computer with instance") << name + "\\Halv" << true;
    // The computer's name matches in any letter case.
    QTest::newRow("this computer in other case") << name.toUpper() << true;
    QTest::newRow("another computer") << "ANDERER-SERVER\\Halv" << false;
    QTest::newRow("empty host") << "" << false;
    // For SQL Server only this computer's name counts as local. localhost, an address and an empty
    // host do not, unlike the MySQL cases below.
    QTest::newRow("localhost does not count") << "localhost" << false;
    QTest::newRow("an address does not count") << "127.0.0.1" << false;
}

void TestCDriverInfo::mssqlLocalServer()
{
    QFETCH(QString, host);
    QFETCH(bool, local);
    auto info = CreateDriverInfo(nullptr, QStringLiteral("MSSQL"));
    // Only the HOST setting is set; no connection is attached.
    info->SetSetting(QStringLiteral("HOST"), host);
    QCOMPARE(info->IsLocalServer(), local);
}

void TestCDriverInfo::mysqlLocalServer_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("hostSetting");
    QTest::addColumn<bool>("local");
    const QString name = GetLocalHostName();
    // A Socket parameter makes the server local, whatever HostName says.
    QTest::newRow("socket") << QStringList{"HostName=db01", "Socket=/run/mysqld.sock"} << ""
                            << true;
    // An empty HostName means the local socket. The HOST setting db01 is not consulted in this
    // case.
    QTest::newRow("no host: local socket") << QStringList{"HostName="} << "db01" << true;
    QTest::newRow("localhost") << QStringList{"HostName=LocalHost"} << "" << true;
    // A port after a colon is ignored when the host is compared.
    QTest::newRow("loopback v4 with port") << QStringList{"HostName=127.0.0.1:3307"} << "" << true;
    QTest::newRow("loopback v6") << QStringList{"HostName=::1"} << "" << true;
    QTest::newRow("this computer's name")
        << QStringList{"HostName=" + name.toUpper()} << "" << true;
    QTest::newRow("another host") << QStringList{"HostName=db.example.invalid"} << "" << false;
    QTest::newRow("another address") << QStringList{"HostName=192.0.2.10"} << "" << false;
    // With no HostName parameter, the HOST setting is compared instead.
    QTest::newRow("HOST setting when the parameters name none")
        << QStringList{"Database=x"} << "192.0.2.10" << false;
}

void TestCDriverInfo::mysqlLocalServer()
{
    QFETCH(QStringList, params);
    QFETCH(QString, hostSetting);
    QFETCH(bool, local);
    CSqlConnection connection;
    connection.SetParams(params);
    auto info = CreateDriverInfo(&connection, QStringLiteral("MySQL"));
    info->SetSetting(QStringLiteral("HOST"), hostSetting);
    QCOMPARE(info->IsLocalServer(), local);
}

void TestCDriverInfo::storedValueConditions_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    const QString memo = QStringLiteral("Müller");
    // Given with its length so that the embedded zero byte stays part of the value.
    const QByteArray bytes("\x00\x01", 2);
    // SQLite compares the column with the value directly, using a single bind.
    QTest::newRow("SQLite memo") << "SQLite" << QVariant(memo) << false << "[N] = ?"
                                 << QVariantList{memo};
    // A Null value tests for an empty column and needs no binds; the binary flag changes nothing
    // here.
    QTest::newRow("SQLite empty") << "SQLite" << QVariant() << true
                                  << "([N] IS NULL OR LENGTH([N]) = 0)" << QVariantList();
    // The digest of the UTF-8 text, and of the bytes.
    QTest::newRow("MariaDB memo")
        << "MySQL" << QVariant(memo) << false << "SHA2(CONVERT([N] USING utf8mb4), 256) = ?"
        << QVariantList{"a78429899bb825ce667d25d92e2cde488f8a7d6871bb2be7365601cad6b0a8f2"};
    QTest::newRow("MariaDB document")
        << "MySQL" << QVariant(bytes) << true << "SHA2([N], 256) = ?"
        << QVariantList{"b413f47d13ee2fe6c845b2ee141af81de858df4ec549a58b7970bb96645bc8d2"};
    // Empty text also becomes an empty test, with OCTET_LENGTH, and no digest is sent.
    QTest::newRow("MariaDB empty text")
        << "MySQL" << QVariant(QStringLiteral("")) << false
        << "([N] IS NULL OR OCTET_LENGTH([N]) = 0)" << QVariantList();
    // The bytes of NVARCHAR, and their number.
    const QString castSql = QStringLiteral("(DATALENGTH([N]) = ? AND CAST([N] AS VARBINARY(MAX)) "
                                           "= CAST(? AS VARBINARY(MAX)))");
    // The first bind is the byte count: Müller has six characters at two bytes each, which gives
    // 12. The second bind is the bytes themselves.
    QTest::newRow("SQL Server memo")
        << "MSSQL" << QVariant(memo) << false << castSql
        << QVariantList{qint64(12), QByteArray("M\0\xfc\0l\0l\0e\0r\0", 12)};
    // A document needs no conversion: its two bytes and their count.
    QTest::newRow("SQL Server document")
        << "MSSQL" << QVariant(bytes) << true << castSql << QVariantList{qint64(2), bytes};
    QTest::newRow("SQL Server Null") << "MSSQL" << QVariant() << false
                                     << "([N] IS NULL OR DATALENGTH([N]) = 0)" << QVariantList();
}

// The condition by which a memo or document is written only where it still holds the value an
// edit began with: exact whatever the column's collation, a digest where the server computes
// one (the values and real servers: tst_cdbtable_twousers).
void TestCDriverInfo::storedValueConditions()
{
    QFETCH(QString, driver);
    QFETCH(QVariant, value);
    QFETCH(bool, binary);
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    // Built with no connection: the text of the condition depends only on the driver, the column,
    // the value and the binary flag.
    const CSqlText condition = CreateDriverInfo(nullptr, driver)
                                   ->StoredValueCondition(QStringLiteral("[N]"), value, binary);
    QCOMPARE(condition.sql, sql);
    QCOMPARE(condition.binds, binds);
}

void TestCDriverInfo::qtDriverAndOptions()
{
    CSqlConnection connection;
    auto mysql = CreateDriverInfo(&connection, QStringLiteral("MySQL"));
    QCOMPARE(mysql->QtDriverName(connection), QStringLiteral("QMYSQL"));
    connection.SetLibraryName(QStringLiteral("dbxmys30.dll")); // the old format's library
    // A library name that is not a Qt driver name leaves QMYSQL in place.
    QCOMPARE(mysql->QtDriverName(connection), QStringLiteral("QMYSQL"));
    connection.SetLibraryName(QStringLiteral("QMARIADB"));
    // A library name that names a Qt driver is used as the driver.
    QCOMPARE(mysql->QtDriverName(connection), QStringLiteral("QMARIADB"));
    QCOMPARE(CreateDriverInfo(nullptr, QStringLiteral("MSSQL"))->QtDriverName(CSqlConnection()),
             QStringLiteral("QODBC"));

    // Connect options: a semicolon would start another option; ports and time-outs are numbers.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("options"));
    connection.SetParams(
        {"HostName=db01", "Port=3307", "Socket=/run/my.sock", "ConnectTimeout=10"});
    // Host and port come from the parameters. The connect options follow in the fixed order
    // socket, connect time-out, read time-out, write time-out.
    mysql->ConfigureDatabase(db, connection);
    QCOMPARE(db.hostName(), QStringLiteral("db01"));
    QCOMPARE(db.port(), 3307);
    // Every answer waited for a minute at most unless ReadTimeout says otherwise, never less
    // than the lock waits of a session need.
    QCOMPARE(db.connectOptions(),
             QStringLiteral("UNIX_SOCKET=/run/my.sock;MYSQL_OPT_CONNECT_TIMEOUT=10;"
                            "MYSQL_OPT_READ_TIMEOUT=60;MYSQL_OPT_WRITE_TIMEOUT=60"));
    // SetParams replaces the whole list, so the socket, host and port are gone. The connect
    // time-out falls back to 15, and both read and write time-outs follow ReadTimeout.
    connection.SetParams({"ReadTimeout=300"});
    mysql->ConfigureDatabase(db, connection);
    QCOMPARE(db.connectOptions(),
             QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=300;"
                            "MYSQL_OPT_WRITE_TIMEOUT=300"));
    // The answer bound follows the same ReadTimeout, here 300 seconds.
    QCOMPARE(mysql->AnswerBoundSeconds(connection), 300);
    // Each list is refused before reaching the driver: a semicolon inside the socket, a port with
    // a letter or above 65535, time-outs that are not numbers, a ReadTimeout of 10, and an
    // IdleTransactionTimeout of 1.
    for (const QStringList &bad :
         {QStringList{"Socket=/tmp/a;MYSQL_OPT_RECONNECT=1"}, QStringList{"Port=33o6"},
          QStringList{"Port=70000"}, QStringList{"ConnectTimeout=bald"},
          QStringList{"ReadTimeout=10"}, QStringList{"ReadTimeout=lang"},
          QStringList{"IdleTransactionTimeout=1"}, QStringList{"IdleTransactionTimeout=kurz"}}) {
        connection.SetParams(bad);
        QVERIFY_THROWS_EXCEPTION(VxError, mysql->ConfigureDatabase(db, connection));
    }
    // The handle is released before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("options"));
}

void TestCDriverInfo::catalogueFromServer()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    CSqlConnection connection;
    auto info = openDescribed(db, connection);

    // The key's order differs from the column order on purpose.
    connection.ExecuteDirect("CREATE TABLE Eltern (A INTEGER NOT NULL, B VARCHAR(10) NOT NULL, "
                             "PRIMARY KEY (B, A))");
    connection.ExecuteDirect("CREATE TABLE Andere (Id INTEGER NOT NULL PRIMARY KEY)");
    // Kind has a two-column key to Eltern, listed as (EB, EA), with delete cascade, and a
    // one-column key to Andere with update cascade.
    connection.ExecuteDirect(
        "CREATE TABLE Kind (Id INTEGER NOT NULL PRIMARY KEY, EA INTEGER, EB VARCHAR(10), "
        "AId INTEGER, "
        "CONSTRAINT FK_Kind_Eltern FOREIGN KEY (EB, EA) REFERENCES Eltern (B, A) "
        "ON DELETE CASCADE, "
        "CONSTRAINT FK_Kind_Andere FOREIGN KEY (AId) REFERENCES Andere (Id) "
        "ON UPDATE CASCADE)");
    connection.ExecuteDirect("CREATE TABLE Lose (X INTEGER)");

    // Key columns come in the PRIMARY KEY clause's order, B then A, not in column order.
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("Eltern")), QVariant(QVariantList{"B", "A"}));
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("Kind")), QVariant(QVariantList{"Id"}));
    // A table without a primary key and a table that does not exist both give Null.
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("Lose")), Var::null());
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("Fehlt")), Var::null());

    // SQLite keeps no key names: they are numbered in declaration order.
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    const QString toEltern =
        sqlite ? QStringLiteral("FK_Kind_1") : QStringLiteral("FK_Kind_Eltern");
    const QString toAndere =
        sqlite ? QStringLiteral("FK_Kind_2") : QStringLiteral("FK_Kind_Andere");
    // Lines are in MariaDB's order: by key name, so Andere before Eltern, and within a key by
    // column position, EB before EA.
    QStringList expected{toAndere + " Kind.AId -> Andere.Id upd=1 del=0",
                         toEltern + " Kind.EB -> Eltern.B upd=0 del=1",
                         toEltern + " Kind.EA -> Eltern.A upd=0 del=1"};
    QStringList found = fkLines(info->GetForeignKeys(QStringLiteral("Kind")));
    // SQLite reports the keys in declaration order, so the Eltern key's two lines move to the
    // front.
    if (sqlite) // declaration order rather than name order
        expected = QStringList{expected.at(1), expected.at(2), expected.at(0)};
    QCOMPARE(found, expected);

    // Seen from the referenced table, the sides swap: the Eltern column comes first and points to
    // the Kind column.
    QCOMPARE(fkLines(info->GetReferencingKeys(QStringLiteral("Eltern"))),
             (QStringList{toEltern + " Eltern.B -> Kind.EB upd=0 del=1",
                          toEltern + " Eltern.A -> Kind.EA upd=0 del=1"}));
    // Kind is not referenced by anything yet, and Lose refers to nothing.
    QVERIFY(info->GetReferencingKeys(QStringLiteral("Kind")).isEmpty());
    QVERIFY(info->GetForeignKeys(QStringLiteral("Lose")).isEmpty());

    // A key added later is seen once the description forgets what it read.
    connection.ExecuteDirect("CREATE TABLE Enkel (KId INTEGER NOT NULL, CONSTRAINT FK_Enkel_Kind "
                             "FOREIGN KEY (KId) REFERENCES Kind (Id))");
    // Without clearing, the list read for Kind before Enkel existed could still answer.
    info->ClearCatalogueCache();
    // The name is given in lower case and the table is still found. The key name is left out
    // because SQLite numbers it.
    QCOMPARE(fkLines(info->GetReferencingKeys(QStringLiteral("kind")), false),
             QStringList{"Kind.Id -> Enkel.KId upd=0 del=0"});

    const QString version = info->GetServerInfo();
    // Only a leading number.number is required, so any version style passes.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+")).match(version).hasMatch(),
             qPrintable(version));
    // Both test setups count as local: MariaDB through its socket, SQLite as a file.
    QVERIFY(info->IsLocalServer());

    // Once the connection is closed, the same questions answer empty, as on a connection never
    // opened.
    connection.Close();
    QCOMPARE(info->GetPrimaryKeys(QStringLiteral("Eltern")), Var::null());
    QVERIFY(info->GetReferencingKeys(QStringLiteral("Eltern")).isEmpty());
}

void TestCDriverInfo::sessionSetUp()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    CSqlConnection connection;
    auto info = openDescribed(db, connection);
    // Reads the session state through the raw Qt handle, outside the description and the
    // connection wrapper.
    QSqlQuery q(connection.Database());
    if (db.isMariaDb()) {
        QVERIFY(q.exec("SELECT @@SESSION.sql_mode, @@SESSION.character_set_client"));
        QVERIFY(q.next());
        // sql_mode comes back as one comma-separated list, so it is split before single modes are
        // looked for.
        const QStringList modes = q.value(0).toString().split(u',');
        QVERIFY2(modes.contains("NO_BACKSLASH_ESCAPES"), qPrintable(q.value(0).toString()));
        QVERIFY(modes.contains("STRICT_TRANS_TABLES"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("utf8mb4"));
        // Lock waits end well before the connection's answer bound.
        QVERIFY(q.exec("SELECT @@SESSION.innodb_lock_wait_timeout, @@SESSION.lock_wait_timeout"));
        QVERIFY(q.next());
        // The InnoDB row-lock wait is set to the connection's own constant.
        QCOMPARE(q.value(0).toInt(), CSqlConnection::LockWaitSeconds);
        // The general lock wait must end before the answer bound, which defaults to 60 seconds.
        QVERIFY(q.value(1).toInt() < connection.AnswerBoundSeconds());
        QCOMPARE(connection.AnswerBoundSeconds(), 60);
        // A transaction left idle is ended by the server after a minute, and the session knows.
        QVERIFY(q.exec("SELECT @@SESSION.idle_transaction_timeout"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 60);
        // The session identity records the same idle bound the server was given.
        QCOMPARE(connection.SessionIdentity().idleTransactionBound, 60);
        // The session knows its server by more than its start: host, socket, data folder.
        const SqlSessionIdentity identity = connection.SessionIdentity();
        QVERIFY(identity.IsKnown());
        // The server's description must hold host, socket and data folder.
        for (const char *part : {"hostname=", "socket=", "datadir="})
            QVERIFY2(identity.server.contains(QLatin1String(part)), qPrintable(identity.server));
        // A different session id on the same server still counts as the same server run. A changed
        // data folder does not.
        SqlSessionIdentity later = identity;
        later.id += 1;
        QVERIFY(identity.SameServerRun(later));
        later.server.replace(QStringLiteral("datadir="), QStringLiteral("datadir=/other"));
        QVERIFY(!identity.SameServerRun(later));
    } else {
        for (const auto &[pragma, value] :
             {std::pair{"foreign_keys", "1"}, {"busy_timeout", "5000"}, {"journal_mode", "wal"}}) {
            QVERIFY(q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QLatin1String(value));
        }
    }
    // A literal in generated text means exactly what stands between its quotes.
    connection.ExecuteDirect("CREATE TABLE Pfad (P VARCHAR(40))");
    connection.ExecuteDirect(QString::fromUtf8("INSERT INTO Pfad VALUES ('C:\\temp\\neu''s ä😀')"));
    QVERIFY(q.exec("SELECT P FROM Pfad"));
    QVERIFY(q.next());
    // The backslashes arrive unchanged, and so does the four-byte character.
    QCOMPARE(q.value(0).toString(), QString::fromUtf8("C:\\temp\\neu's ä😀"));
}

void TestCDriverInfo::connectionErrors()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    CSqlConnection connection;
    auto info = openDescribed(db, connection);
    QVERIFY(connection.IsConnected());
    // Open on an open connection is a no-op and throws nothing.
    connection.Open(); // already open: nothing happens
    QVERIFY(connection.IsConnected());

    try {
        // A failing statement throws VxError. Its German text comes first and the driver's text
        // follows after "Technischer Grund:".
        connection.ExecuteDirect("SELECT * FROM GibtEsNicht");
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QVERIFY2(e.message().startsWith("Die SQL-Anweisung konnte nicht ausgeführt werden.\n"
                                        "Technischer Grund: "),
                 qPrintable(e.message()));
    }
    connection.Close();
    QVERIFY(!connection.IsConnected());
    // A closed connection refuses statements with a VxError.
    QVERIFY_THROWS_EXCEPTION(VxError, connection.ExecuteDirect("SELECT 1"));

    QTemporaryDir dir;
    // An empty file whose path is later used as a folder, so SQLite cannot create its database
    // below it.
    QFile blocker(dir.filePath(QStringLiteral("datei")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Only the changed parameter is set; the rest stay as openDescribed left them.
    if (db.isMariaDb())
        connection.SetParamValue(QStringLiteral("Password"), QStringLiteral("falsch-geheim"));
    else // below a file: no folder can be made there
        connection.SetParamValue(QStringLiteral("Database"), blocker.fileName() + "/db.sqlite");
    try {
        connection.Open();
        QFAIL("no error raised");
    } catch (const VxError &e) {
        // MariaDB's refusals are told case by case (mariaDbConnectRefusals).
        if (!db.isMariaDb())
            QVERIFY2(e.message().startsWith("Die Verbindung zur Datenbank konnte nicht "
                                            "hergestellt werden: "),
                     qPrintable(e.message()));
        // The wrong password must not appear in the message.
        QVERIFY(!e.message().contains("falsch-geheim"));
    }
    // A failed Open leaves the connection closed.
    QVERIFY(!connection.IsConnected());

    CSqlConnection withoutDriver;
    // A connection with no description attached cannot open and throws.
    QVERIFY_THROWS_EXCEPTION(VxError, withoutDriver.Open());
}

void TestCDriverInfo::mariaDbConnectRefusals_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("text");   // the German text up to "Technischer Grund:"
    QTest::addColumn<QString>("reason"); // the server's text begins so

    const QString socket = VxTestDb::mariaDbSocket();
    // The server is named as localhost plus the socket, in German quotation marks, as every
    // expected text shows it.
    const QString server = "„localhost, Socket " + socket + u'“';
    const QString user = VxTestDb::mariaDbUser();
    QTest::newRow("unknown database")
        << QStringList{"Database=kanzlei_neu"}
        << QString::fromUtf8("Die Datenbank „kanzlei_neu“ gibt es auf dem Datenbankserver %1 "
                             "nicht. Bitte legen Sie sie dort an (Zeichensatz utf8mb4), erteilen "
                             "Sie dem Benutzer „%2“ die Rechte an ihr, oder tragen Sie unter "
                             "DBPATH in hwConfig.ini den Namen der richtigen Datenbank ein.")
               .arg(server, user)
        << "Unknown database 'kanzlei_neu'";
    QTest::newRow("wrong password")
        << QStringList{"Password=falsch-geheim"}
        << QString::fromUtf8("Der Datenbankserver %1 hat die Anmeldung des Benutzers „%2“ an der "
                             "Datenbank „%3“ abgelehnt. Bitte prüfen Sie Benutzername und Passwort "
                             "(USER und PASSWORD in hwConfig.ini) und ob das Konto auf dem Server "
                             "für diesen Rechner angelegt ist.")
               .arg(server, user, "%DB%")
        << "Access denied for user '" + user + "'@'localhost'";
    const QString noRights = QString::fromUtf8(
        "Der Benutzer „vxohnerechte“ hat auf dem Datenbankserver %1 keine Rechte an der "
        "Datenbank „%2“, oder es gibt sie dort nicht. Bitte prüfen Sie den Namen der Datenbank "
        "unter DBPATH in hwConfig.ini; stimmt er, erteilen Sie dem Benutzer die Rechte an dieser "
        "Datenbank (GRANT … ON %2.* TO …).");
    // The test user is created without any grants, so the server denies access to the database.
    QTest::newRow("no rights on the database")
        << QStringList{"User_Name=vxohnerechte", "Password=ohne"} << noRights.arg(server, "%DB%")
        << "Access denied for user 'vxohnerechte'@'localhost' to database";
    // An account without rights on every database is told about a misspelt name as if it had no
    // rights on it: the message names both.
    QTest::newRow("misspelt database of an account without global rights")
        << QStringList{"User_Name=vxohnerechte", "Password=ohne", "Database=%DB%_tippfehler"}
        << noRights.arg(server, "%DB%_tippfehler")
        << "Access denied for user 'vxohnerechte'@'localhost' to database";
    // A socket that does not exist stands for a server that cannot be reached.
    QTest::newRow("server out of reach")
        << QStringList{"Socket=/nonexistent/mysqld.sock"}
        << QString::fromUtf8("Der Datenbankserver „localhost, Socket /nonexistent/mysqld.sock“ "
                             "ist nicht erreichbar (Datenbank „%1“, Benutzer „%2“). Bitte prüfen "
                             "Sie, ob der Server läuft und ob HOST in hwConfig.ini und der Port "
                             "stimmen.")
               .arg("%DB%", user)
        << "Can't connect to local";
}

// What the server answers to a connect is told in German, naming server, database and user and
// what to do, with the server's own text after "Technischer Grund:".
void TestCDriverInfo::mariaDbConnectRefusals()
{
    // Skipped unless a MariaDB server is available for the tests.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("no MariaDB server for the tests");
    QFETCH(QStringList, params);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    VxTestDb db(VxTestDatabases::MariaDB);
    QSqlQuery admin(db.db());
    // CREATE OR REPLACE also succeeds when the user is left over from a run that never reached the
    // DROP at the end.
    QVERIFY(admin.exec("CREATE OR REPLACE USER 'vxohnerechte'@'localhost' IDENTIFIED BY 'ohne'"));
    CSqlConnection connection;
    // Opened once to get working parameters, then closed. Each row changes only the parameters it
    // lists.
    auto info = openDescribed(db, connection);
    connection.Close();
    // The key is the text before the first '=' and the value is the rest, with %DB% replaced by
    // the real database name.
    for (const QString &param : params)
        connection.SetParamValue(param.section(u'=', 0, 0),
                                 param.section(u'=', 1).replace("%DB%", db.databaseName()));
    try {
        connection.Open();
        QFAIL("no error raised");
    } catch (const VxError &e) {
        const QString message = e.message();
        // replace changes the fetched copy and returns it, so expected and text hold the same
        // string.
        const QString expected = text.replace("%DB%", db.databaseName());
        // The whole German text must come first, then a newline, "Technischer Grund:" and the
        // server's text.
        QVERIFY2(message.startsWith(expected + "\nTechnischer Grund: " + reason),
                 qPrintable(message));
        QVERIFY(!message.contains("falsch-geheim"));
    }
    QVERIFY(!connection.IsConnected());
    // Removes the test user again, so the next row can create it afresh.
    QVERIFY(admin.exec("DROP USER 'vxohnerechte'@'localhost'"));
}

void TestCDriverInfo::leasedSelects()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    CSqlConnection connection;
    auto info = openDescribed(db, connection);
    connection.ExecuteDirect("CREATE TABLE T (X INTEGER)");
    connection.ExecuteDirect("INSERT INTO T VALUES (1)");
    connection.ExecuteDirect("INSERT INTO T VALUES (2)");
    const QString sql = QStringLiteral("SELECT X FROM T WHERE X >= ? ORDER BY X");
    const QString all = QStringLiteral("SELECT * FROM T WHERE X >= ? ORDER BY X");
    // Returns one string per remaining row, with columns joined by '|'. A row of X=1, Y=neu gives
    // "1|neu".
    auto rows = [](QSqlQuery &q) {
        QStringList values;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            values << row.join(u'|');
        }
        return values;
    };
    // Prepared selects are kept for reuse everywhere except on MariaDB.
    QCOMPARE(connection.KeepsPreparedSelects(), !db.isMariaDb());

    // A read of the same text inside a running one gets a query of its own.
    {
        // The lease lends a prepared query for the text. The outer read stops on its first row,
        // X=1.
        CSqlSelectLease outer = connection.LeaseSelect(sql);
        QVERIFY(outer.Prepared());
        outer.Query().bindValue(0, 1);
        QVERIFY(outer.Query().exec());
        QVERIFY(outer.Query().next());
        // The same text while the outer read is still running gets a query of its own, so the
        // outer read's position survives.
        CSqlSelectLease inner = connection.LeaseSelect(sql);
        inner.Query().bindValue(0, 2);
        QVERIFY(inner.Query().exec());
        QCOMPARE(rows(inner.Query()), QStringList{"2"});
        QCOMPARE(outer.Query().value(0).toInt(), 1);
        QVERIFY(outer.Query().next());
        // The outer read goes on to its second row as though the inner read had not run.
        QCOMPARE(outer.Query().value(0).toInt(), 2);
    }
    for (const QString &text : {sql, all}) {
        // Each lease ends with its block, so the next text can lend again.
        CSqlSelectLease lease = connection.LeaseSelect(text);
        lease.Query().bindValue(0, 2);
        QVERIFY(lease.Query().exec());
        QCOMPARE(rows(lease.Query()), QStringList{"2"});
    }
    // After a schema change every text reads the table as it is now, new column included;
    // the finished reads hold no lock that would keep the table from changing.
    connection.ExecuteDirect("ALTER TABLE T ADD Y VARCHAR(10)");
    connection.ExecuteDirect("UPDATE T SET Y = 'neu'");
    // After the ALTER, SELECT * must show the new column Y, so no kept statement answers with the
    // old column list.
    for (const auto &[text, expected] :
         {std::pair{sql, QStringList{"1", "2"}}, std::pair{all, QStringList{"1|neu", "2|neu"}}}) {
        CSqlSelectLease again = connection.LeaseSelect(text);
        again.Query().bindValue(0, 0);
        QVERIFY(again.Query().exec());
        QCOMPARE(rows(again.Query()), expected);
    }
    connection.ExecuteDirect("DROP TABLE T");
    {
        CSqlSelectLease gone = connection.LeaseSelect(sql);
        // Once the table is gone the read must fail, whether at the prepare step or at exec.
        bool ok = gone.Prepared();
        if (ok) {
            gone.Query().bindValue(0, 0);
            ok = gone.Query().exec();
        }
        QVERIFY(!ok);
    }
    // Closed and opened again, nothing kept from before is lent.
    connection.Close();
    // Reopening starts from nothing kept before the close.
    connection.Open();
    connection.ExecuteDirect("CREATE TABLE T (X INTEGER)");
    connection.ExecuteDirect("INSERT INTO T VALUES (3)");
    CSqlSelectLease fresh = connection.LeaseSelect(sql);
    QVERIFY(fresh.Prepared());
    fresh.Query().bindValue(0, 0);
    QVERIFY(fresh.Query().exec());
    // The read sees the new table's single row, not anything from the dropped one.
    QCOMPARE(rows(fresh.Query()), QStringList{"3"});
}

void TestCDriverInfo::sqliteStartsInANewFolder()
{
    QTemporaryDir dir;
    // Neither neu nor daten exists before Open.
    const QString file = dir.filePath(QStringLiteral("neu/daten/quorvel.sqlite"));
    CSqlConnection connection;
    auto info = CreateDriverInfo(&connection, QStringLiteral("SQLite"));
    connection.SetParams({QStringLiteral("Database=") + file});
    connection.Open();
    connection.ExecuteDirect("CREATE TABLE T (X INTEGER)");
    // The missing folders were made, so the database file exists once a table is written.
    QVERIFY(QFileInfo::exists(file));
}

void TestCDriverInfo::connectionsAreIndependent()
{
    VxTestDb db(VxTestDatabases::SQLite);
    CSqlConnection first;
    CSqlConnection second;
    auto info1 = openDescribed(db, first);
    auto info2 = openDescribed(db, second);
    // The two connections to one file get distinct Qt connection names.
    QVERIFY(first.ConnectionName() != second.ConnectionName());
    first.ExecuteDirect("CREATE TABLE T (X INTEGER)");
    first.Close();
    // Closing one connection leaves the other open.
    QVERIFY(second.IsConnected());
    // ExecuteDirect returns the number of rows affected: one insert gives 1.
    QCOMPARE(second.ExecuteDirect("INSERT INTO T VALUES (1)"), 1);

    // Transactions stay on their connection.
    second.StartTransaction();
    QVERIFY(second.InTransaction());
    second.ExecuteDirect("INSERT INTO T VALUES (2)");
    // The rollback takes back only the second insert, the one made inside the transaction.
    second.Rollback();
    QVERIFY(!second.InTransaction());
    first.Open();
    QSqlQuery q(first.Database());
    QVERIFY(q.exec("SELECT COUNT(*) FROM T"));
    QVERIFY(q.next());
    // The reopened first connection sees the committed row and not the rolled-back one.
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestCDriverInfo::loadParamsFromIniFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hwConnection.ini"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written by a Windows editor: CR LF and Latin-1.
    f.write("[VxMSSQL]\r\nHostName={HOST}\r\n\r\n; Kommentar\r\n[VxMySQL]\r\n"
            "  HostName = {HOST} \r\nDatabase={DBPATH}\r\nUser_Name={USER}\r\n"
            "Password=a=b\r\nServerCharSet=latin1\r\nBemerkung=Gr\xfc\xdf"
            "e\r\n"
            "[Weitere]\r\nHostName=x\r\n");
    f.close();

    CSqlConnection connection;
    // A parameter set earlier, to show that loading replaces the list instead of adding to it.
    connection.SetParams({QStringLiteral("Alt=1")});
    // The section name is matched regardless of letter case.
    connection.LoadParamsFromIniFile(file, QStringLiteral("vxmysql"));
    // Only [VxMySQL] is read. Blanks around the key and the value are trimmed, a value keeps every
    // '=' after the first, the Latin-1 bytes decode to Grüße, and placeholders in braces stay as
    // they are.
    QCOMPARE(
        connection.Params(),
        (QStringList{"HostName={HOST}", "Database={DBPATH}", "User_Name={USER}", "Password=a=b",
                     "ServerCharSet=latin1", QString::fromUtf8("Bemerkung=Grüße")}));
    // Parameter names ignore letter case on reading.
    QCOMPARE(connection.ParamValue(QStringLiteral("password")), QStringLiteral("a=b"));
    QVERIFY(!connection.HasParam(QStringLiteral("Port")));

    // A missing file empties the parameter list without throwing.
    connection.LoadParamsFromIniFile(dir.filePath(QStringLiteral("fehlt.ini")),
                                     QStringLiteral("VxMySQL"));
    QVERIFY(connection.Params().isEmpty());
}

// There is no SQL Server here: its refusal by a REFERENCE constraint and its end of a unit for
// another session (a deadlock victim, a lock request timed out) are told by their numbers.
void TestCDriverInfo::mssqlForeignKeyRefusal()
{
    CDriverInfoMSSQL info;
    // The number is given as the error's native code, the field by which ClassifyError decides.
    auto failure = [&info](const char *code) {
        return info.ClassifyError(QSqlError(QStringLiteral("driver"), QStringLiteral("server"),
                                            QSqlError::StatementError, QString::fromLatin1(code)));
    };
    // 547 is classed as a foreign-key refusal; the other codes are not.
    QCOMPARE(failure("547"), SqlFailure::ForeignKey);
    QCOMPARE(failure("2627"), SqlFailure::Other); // a duplicate key is no reference
    // Both a deadlock victim and a lock request that timed out are classed as conflicts.
    QCOMPARE(failure("1205"), SqlFailure::Conflict);
    QCOMPARE(failure("1222"), SqlFailure::Conflict);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCDriverInfo)
#include "tst_cdriverinfo.moc"
