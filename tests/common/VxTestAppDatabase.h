#pragma once

// The application manager connected to a fresh test database, the way a program connects at
// start: configuration files in a temporary base folder, the framework's tables and those of
// the given module schemas installed. Table objects created meanwhile run on it.
//
//   VxTestAppDatabase app(dbKind, {testSchema()});
//   auto t = CDbTable::CreateForTable("TstKunde"); ...
//
// Destroy every table object before the fixture: they hold statements on its connection.
//
// The tables are created once per test program for each set of schemas, in a template
// database, and copied into each test's database before the program connects: it finds them
// installed, as at every start after the first. A test's database is still its own.

#include "CSqlConnection.h"
#include "VxScopedEnv.h"
#include "VxSqlTestHelpers.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"
#include "app/CAppManager.h"
#include "sql/CDbSchema.h"
#include "sql/CDriverInfo.h"
#include "sql/CSchemaInstaller.h"
#include "sql/CoreSchema.h"
#include "support/TextScrambler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <memory>

namespace VxSchemaTemplates {

// Everything that decides what installing the schemas creates: their statements in both
// dialects and their seed rows. Schemas of one name and version may differ between tests.
inline QString signature(const QString &kind, const QList<CDbSchema> &schemas)
{
    if (DriverInfoClassDefs().isEmpty())
        RegisterDriverInfoClasses();
    CSqlConnection connection;
    QStringList parts{kind};
    // A test may connect its fixtures to a server of its own (VxOwnMariaDbServer).
    if (kind == VxTestDatabases::MariaDB)
        parts << VxTestDb::mariaDbSocket();
    for (const QString &driverName : {QStringLiteral("MySQL"), QStringLiteral("SQLite")}) {
        const std::unique_ptr<CDriverInfo> driver = CreateDriverInfo(&connection, driverName);
        for (const CDbSchema &schema : schemas)
            parts << schema.Module() + u' ' + QString::number(schema.Version())
                  << schema.CreateStatements(*driver);
    }
    for (const CDbSchema &schema : schemas) {
        for (const CDbSeedRow &row : schema.SeedRows()) {
            parts << row.table << row.columns.join(u',') << row.key.join(u',')
                  << QString::number(int(row.binaryKey));
            for (const Variant &value : row.values)
                parts << QString::fromLatin1(value.typeName()) + u':' + value.toString();
        }
    }
    return parts.join(u'\n');
}

struct Template
{
    std::unique_ptr<VxTestDb> db;
    QString socket; // MariaDB: the server's socket
};

// The database the schemas were installed in, as the application manager installs them on a
// new database (the framework's tables first); made at the first call for them on the server
// the fixtures use. Its connection is closed; it is dropped when the program ends, unless its
// server has ended before (a test's own server, whose folder went with it).
inline const VxTestDb &installed(const QString &kind, const QList<CDbSchema> &schemas)
{
    static std::map<QString, Template> templates;
    static const bool dropAtExit = [] {
        qAddPostRoutine([] {
            for (auto &entry : templates) {
                Template &made = entry.second;
                if (made.db && made.db->isMariaDb() && !QFileInfo::exists(made.socket))
                    (void)made.db.release(); // nothing left to drop it from
            }
            templates.clear();
        });
        return true;
    }();
    Q_UNUSED(dropAtExit);
    Template &made = templates[signature(kind, schemas)];
    if (!made.db) {
        auto db = std::make_unique<VxTestDb>(kind);
        {
            VxTestConnection connection(*db);
            CSchemaInstaller installer(connection.connection(), connection.driver());
            installer.Install(CoreDbSchema());
            for (const CDbSchema &schema : schemas) {
                if (schema.Module() != CoreSchema::Module)
                    installer.Install(schema);
            }
        }
        db->db().close();
        made.socket = VxTestDb::mariaDbSocket();
        made.db = std::move(db);
    }
    return *made.db;
}

} // namespace VxSchemaTemplates

class VxTestAppDatabase
{
public:
    explicit VxTestAppDatabase(const QString &kind, const QList<CDbSchema> &schemas = {},
                               int options = AppOptNoLogin)
        : m_db(kind)
    {
        // Program data, trace file and settings never land in the real home folder.
        m_env.set("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("xdg")));
        m_env.set("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config-home")));
        m_env.set("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("config-machine")));
        m_env.set("TEMP", m_dir.filePath(QStringLiteral("tmp")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));

        ClearDbSchemas();
        for (const CDbSchema &schema : schemas)
            RegisterDbSchema(schema);
        m_db.copyFrom(VxSchemaTemplates::installed(kind, schemas));

        QStringList config{QStringLiteral("[DB]"), QStringLiteral("NAME=Test")};
        if (m_db.isMariaDb()) {
            config << QStringLiteral("DRIVER=MySQL") << QStringLiteral("CONNECTION=Maria")
                   << QStringLiteral("HOST=localhost")
                   << QStringLiteral("DBPATH=") + m_db.databaseName()
                   << QStringLiteral("USER=") + ScrambleText(VxTestDb::mariaDbUser(), true)
                   << QStringLiteral("PASSWORD=") + ScrambleText(VxTestDb::mariaDbPassword(), true);
            write(QStringLiteral("config/hwConnection.ini"),
                  {QStringLiteral("[Maria]"), QStringLiteral("HostName={HOST}"),
                   QStringLiteral("Database={DBPATH}"), QStringLiteral("User_Name={USER}"),
                   QStringLiteral("Password={PASSWORD}"),
                   QStringLiteral("Socket=") + VxTestDb::mariaDbSocket()});
        } else {
            config << QStringLiteral("DRIVER=SQLite")
                   << QStringLiteral("DBPATH=") + m_db.databaseName();
        }
        write(QStringLiteral("config/hwConfig.ini"), config);

        FreeAppManager();
        CAppManager *app = GetAppManager(m_dir.path());
        if (!app->Start(options, 0))
            qFatal("application manager did not start");
    }

    ~VxTestAppDatabase()
    {
        FreeAppManager();
        ClearDbSchemas();
    }

    VxTestAppDatabase(const VxTestAppDatabase &) = delete;
    VxTestAppDatabase &operator=(const VxTestAppDatabase &) = delete;

    const VxTestDb &testDb() const { return m_db; }
    bool isMariaDb() const { return m_db.isMariaDb(); }
    CSqlConnection &connection() const { return *GetAppManager()->Connection(); }
    QSqlDatabase db() const { return connection().Database(); }
    // The connection opened anew with the answer bound (ReadTimeout) of `seconds`.
    void setReadBound(int seconds) const
    {
        connection().Close();
        connection().SetParamValue(QStringLiteral("ReadTimeout"), QString::number(seconds));
        connection().Open();
    }
    QString tempDir() const { return m_dir.filePath(QStringLiteral("tmp")); }
    // The base folder the application manager was started on (its "config" folder inside).
    QString baseDir() const { return m_dir.path(); }

    // The machine-wide settings store (INI text, sections like "[Software/Halvenwerk/Quorvel]").
    void writeMachineSettings(const QByteArray &ini)
    {
        const QString path =
            m_dir.filePath(QStringLiteral("config-machine/Halvenwerk/registry.ini"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(ini);
    }

    // MariaDB: gives the program a new session whose packet limit (max_allowed_packet) is the
    // given one. A session takes the server's limit when it starts: the limit is set for that
    // moment only and put back at once for every other program. False when it failed.
    bool limitPacketSize(qint64 bytes)
    {
        if (!m_db.isMariaDb())
            return false;
        QSqlDatabase admin = m_db.openSecondConnection(QStringLiteral("packetlimit"));
        QSqlQuery q(admin);
        if (!q.exec(QStringLiteral("SELECT @@GLOBAL.max_allowed_packet")) || !q.next())
            return false;
        const qint64 before = q.value(0).toLongLong();
        if (!q.exec(QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(bytes)))
            return false;
        bool opened = true;
        try {
            connection().Close();
            connection().Open();
        } catch (...) {
            opened = false;
        }
        return q.exec(QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(before)) && opened;
    }

    // MariaDB: the id of the program's session on the server.
    qint64 sessionId() const
    {
        return value(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
    }

    // MariaDB: ends the program's session from another one, as an administrator or a server
    // restart would, and waits until the server has let it go. The program's next statement
    // finds its session gone. False when it failed.
    bool killSession() const
    {
        const qint64 id = sessionId();
        QSqlDatabase admin = adminConnection();
        QSqlQuery q(admin);
        return id > 0 && q.exec(QStringLiteral("KILL %1").arg(id)) && sessionGone(admin, id);
    }

    // MariaDB: lets the server end the program's session for being idle, as the server's idle
    // timeout (wait_timeout, 8 hours by default) ends a program left open overnight, or its
    // bound on an idle transaction (idle_transaction_timeout) one inside a transaction: the
    // session's timeouts are set to a second, and the server is watched until it has let the
    // session go. False when it failed.
    bool timeOutSession() const
    {
        const qint64 id = sessionId();
        return id > 0 &&
               exec({QStringLiteral(
                   "SET SESSION wait_timeout = 1, SESSION idle_transaction_timeout = 1")}) &&
               sessionGone(adminConnection(), id, 1000);
    }

    // Runs the statements on the program's connection; false (with a warning) at the first
    // failure.
    bool exec(const QStringList &statements) const { return VxExecAll(db(), statements); }

    // The single value of a query on a connection of its own (what another program sees).
    QVariant value(const QString &sql, const QVariantList &binds = {}) const
    {
        return VxQueryValue(db(), sql, binds);
    }

private:
    QSqlDatabase adminConnection() const
    {
        static int connections = 0;
        return m_db.openSecondConnection(QStringLiteral("admin%1").arg(++connections));
    }

    // Waits (up to ten seconds and the given extra time) until the server lists the session no
    // more.
    static bool sessionGone(QSqlDatabase admin, qint64 id, int extraMs = 0)
    {
        QSqlQuery q(admin);
        QDeadlineTimer deadline(10000 + extraMs);
        while (!deadline.hasExpired()) {
            if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                       "WHERE ID = %1")
                            .arg(id)) ||
                !q.next())
                return false;
            if (q.value(0).toInt() == 0)
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    void write(const QString &relative, const QStringList &lines)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(lines.join(u'\n').toUtf8());
    }

    QTemporaryDir m_dir;
    VxScopedEnv m_env;
    VxTestDb m_db;
};

// The rows of a test of a refused save: the other adviser changed or deleted the record between
// its load and its save, and on MariaDB the program's session was lost meanwhile (column
// "other").
inline void VxAddRefusedSaveRows()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("other");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(db + "/changed")) << db << "changed";
        QTest::newRow(qPrintable(db + "/deleted")) << db << "deleted";
        if (db == VxTestDatabases::MariaDB)
            QTest::newRow(qPrintable(db + "/session lost")) << db << "session lost";
    }
}
