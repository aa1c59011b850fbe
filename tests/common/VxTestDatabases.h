#pragma once

// Fresh databases for data-access tests: SQLite always, MariaDB when the test run started a
// private server (VX_TEST_MYSQL_SOCKET, VX_TEST_MYSQL_USER, VX_TEST_MYSQL_PASSWORD).
//
//   void T::roundTrip_data() { VxTestDatabases::addRows(); }
//   void T::roundTrip() { QFETCH(QString, dbKind); VxTestDb db(dbKind); QSqlQuery q(db.db()); ... }

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace VxTestDatabases {

inline const QString SQLite = QStringLiteral("SQLite");
inline const QString MariaDB = QStringLiteral("MariaDB");

inline bool mariaDbAvailable()
{
    return !qEnvironmentVariableIsEmpty("VX_TEST_MYSQL_SOCKET");
}

inline QStringList availableKinds()
{
    QStringList kinds{SQLite};
    if (mariaDbAvailable())
        kinds << MariaDB;
    return kinds;
}

// Adds the column "dbKind" and one row per available database to a _data() function.
inline void addRows()
{
    QTest::addColumn<QString>("dbKind");
    for (const QString &k : availableKinds())
        QTest::newRow(qPrintable(k)) << k;
}

} // namespace VxTestDatabases

// One fresh, empty database for the lifetime of the object; dropped at the end.
class VxTestDb
{
public:
    explicit VxTestDb(const QString &kind) : m_kind(kind)
    {
        static int counter = 0;
        m_connection = QStringLiteral("vxtest_%1_%2").arg(kind).arg(++counter);
        if (kind == VxTestDatabases::SQLite) {
            m_dir = std::make_unique<QTemporaryDir>();
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            m_databaseName = m_dir->filePath(QStringLiteral("test.sqlite"));
            db.setDatabaseName(m_databaseName);
            if (!db.open())
                qFatal("SQLite: %s", qPrintable(db.lastError().text()));
            QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        } else {
            m_databaseName = QStringLiteral("vxtest_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate());
            {
                auto admin = openMariaDb(m_connection + QStringLiteral("_admin"), QString());
                QSqlQuery q(admin);
                if (!q.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 "
                                           "COLLATE utf8mb4_unicode_ci")
                                .arg(m_databaseName)))
                    qFatal("MariaDB: %s", qPrintable(q.lastError().text()));
                admin.close();
            }
            QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_admin"));
            openMariaDb(m_connection, m_databaseName);
        }
    }

    ~VxTestDb()
    {
        {
            auto db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        if (m_kind == VxTestDatabases::MariaDB) {
            {
                auto admin = openMariaDb(m_connection + QStringLiteral("_drop"), QString());
                QSqlQuery(admin).exec(
                    QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_databaseName));
                admin.close();
            }
            QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_drop"));
        }
    }

    VxTestDb(const VxTestDb &) = delete;
    VxTestDb &operator=(const VxTestDb &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }
    const QString &kind() const { return m_kind; }
    const QString &connectionName() const { return m_connection; }
    // SQLite: the file path; MariaDB: the database name.
    const QString &databaseName() const { return m_databaseName; }
    bool isMariaDb() const { return m_kind == VxTestDatabases::MariaDB; }

    // A second, independent connection to the same database (for concurrency tests).
    QSqlDatabase openSecondConnection(const QString &suffix) const
    {
        const QString name = m_connection + u'_' + suffix;
        if (m_kind == VxTestDatabases::SQLite) {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_databaseName);
            db.open();
            return db;
        }
        return openMariaDb(name, m_databaseName);
    }

    // Makes this fresh database a copy of `source` (of the same kind, its connections closed):
    // its tables with their rows, keys and counters, its indexes and its views. Cheaper than
    // creating the same tables again: on MariaDB every table created costs its own files.
    void copyFrom(const VxTestDb &source)
    {
        QSqlDatabase target = db();
        if (m_kind == VxTestDatabases::SQLite) {
            // The source was closed last, so that its file holds everything (no WAL left).
            target.close();
            QFile::remove(m_databaseName);
            if (!QFile::copy(source.m_databaseName, m_databaseName) || !target.open())
                qFatal("SQLite: %s not copied", qPrintable(source.m_databaseName));
            QSqlQuery(target).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            return;
        }
        const auto run = [&](const QString &sql) {
            QSqlQuery q(target);
            if (!q.exec(sql))
                qFatal("MariaDB: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return q;
        };
        const QString from = u'`' + source.m_databaseName + u'`';
        QStringList tables;
        QStringList views;
        for (QSqlQuery q = run(QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM "
                                              "information_schema.TABLES WHERE TABLE_SCHEMA = '%1'")
                                   .arg(source.m_databaseName));
             q.next();)
            (q.value(1).toString() == u"VIEW" ? views : tables) << q.value(0).toString();
        // Tables in any order: their foreign keys are checked against rows copied later.
        run(QStringLiteral("SET SESSION foreign_key_checks = 0"));
        for (const QString &table : std::as_const(tables)) {
            QSqlQuery create = run(QStringLiteral("SHOW CREATE TABLE %1.`%2`").arg(from, table));
            create.next();
            run(create.value(1).toString());
            run(QStringLiteral("INSERT INTO `%2` SELECT * FROM %1.`%2`").arg(from, table));
        }
        run(QStringLiteral("SET SESSION foreign_key_checks = 1"));
        // The server keeps a view's text with the names of its database: read here from this
        // one. A view that reads a view not made yet is made in a later round.
        while (!views.isEmpty()) {
            QStringList later;
            for (const QString &view : std::as_const(views)) {
                QSqlQuery create = run(QStringLiteral("SHOW CREATE VIEW %1.`%2`").arg(from, view));
                create.next();
                const QString sql = create.value(1).toString().replace(from + u'.', QString());
                if (!QSqlQuery(target).exec(sql))
                    later << view;
            }
            if (later.size() == views.size())
                qFatal("MariaDB: views %s not copied", qPrintable(later.join(u' ')));
            views = later;
        }
    }

    static QString mariaDbSocket() { return qEnvironmentVariable("VX_TEST_MYSQL_SOCKET"); }
    static QString mariaDbUser() { return qEnvironmentVariable("VX_TEST_MYSQL_USER", "vxtest"); }
    static QString mariaDbPassword()
    {
        return qEnvironmentVariable("VX_TEST_MYSQL_PASSWORD", "vxtest");
    }

private:
    static QSqlDatabase openMariaDb(const QString &connection, const QString &database)
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1").arg(mariaDbSocket()));
        db.setUserName(mariaDbUser());
        db.setPassword(mariaDbPassword());
        if (!database.isEmpty())
            db.setDatabaseName(database);
        if (!db.open())
            qFatal("MariaDB: %s", qPrintable(db.lastError().text()));
        return db;
    }

    QString m_kind;
    QString m_connection;
    QString m_databaseName;
    std::unique_ptr<QTemporaryDir> m_dir;
};
