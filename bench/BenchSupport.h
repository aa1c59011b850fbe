#pragma once

// Shared set-up of the benchmarks: output, goal lines, the five-column bench rows, the plain query
// loop the table object is measured against, the raw read of a query's bound SELECT, and the
// application manager connected to a fresh SQLite database and, when the test run provides a
// server (VX_TEST_MYSQL_SOCKET, user and password from VX_TEST_MYSQL_USER /
// VX_TEST_MYSQL_PASSWORD), to a fresh MariaDB database.
//
// Every goal a benchmark has is stated through Bench::goal() as one line
//   goal <benchmark>/<name>: <measured> <unit> (limit <limit>) ok      (or MISSED)
// which scripts/bench.sh counts. A missed goal is reported, never an error: the exit code only
// says whether the benchmark ran.

#include "app/CAppManager.h"
#include "sql/CDbSchema.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "support/TextScrambler.h"
#include "support/TextUtils.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace Bench {

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The benchmark's name in goal lines: the program's name without "bench_".
inline QString name()
{
    QString n = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    if (n.startsWith(QLatin1String("bench_")))
        n.remove(0, 6);
    return n;
}

enum class Limit { AtMost, AtLeast };

// States one goal: the measured figure against its limit, as one line. Returns whether it is met.
inline bool goal(const QString &goalName, double measured, const QString &unit, double limit,
                 Limit kind = Limit::AtMost)
{
    const bool met = kind == Limit::AtMost ? measured <= limit : measured >= limit;
    out() << "goal " << name() << '/' << goalName << ": " << QString::number(measured, 'g', 4)
          << ' ' << unit << " (limit " << (kind == Limit::AtMost ? "" : ">= ") << limit << ") "
          << (met ? "ok" : "MISSED") << Qt::endl;
    return met;
}

// A ratio of two times, the usual goal against a raw query loop: at most limit times.
inline bool ratioGoal(const QString &goalName, qint64 ns, qint64 baselineNs, double limit)
{
    return goal(goalName, double(ns) / double(baselineNs), QStringLiteral("times"), limit);
}

// The best (shortest) of several runs, in nanoseconds.
template <class F> qint64 best(int rounds, F run)
{
    qint64 result = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        run();
        result = std::min(result, t.nsecsElapsed());
    }
    return result;
}

inline void check(bool ok, const QSqlQuery &q)
{
    if (!ok) {
        out() << "SQL error: " << q.lastError().text() << Qt::endl;
        std::exit(1);
    }
}

// Fills bench_rows (id, name, amount, day, qty); every tenth amount is NULL.
inline void fillRows(QSqlDatabase db, int rows, bool multiRowInsert)
{
    QSqlQuery q(db);
    db.transaction();
    const QDate base(2000, 1, 1);
    if (multiRowInsert) {
        // One statement per thousand rows: a round trip per row would dominate the set-up.
        for (int start = 0; start < rows; start += 1000) {
            QStringList values;
            for (int i = start; i < std::min(rows, start + 1000); ++i)
                values << QStringLiteral("(%1,'Kunde %2',%3,'%4',%5)")
                              .arg(i + 1)
                              .arg(i)
                              .arg(i % 10 == 0 ? QStringLiteral("NULL")
                                               : QString::number(i * 0.25, 'f', 2))
                              .arg(base.addDays(i % 9000).toString(Qt::ISODate))
                              .arg(i % 97);
            check(q.exec(QStringLiteral("INSERT INTO bench_rows VALUES ") + values.join(u',')), q);
        }
    } else {
        check(q.prepare(QStringLiteral("INSERT INTO bench_rows VALUES (?, ?, ?, ?, ?)")), q);
        for (int i = 0; i < rows; ++i) {
            q.bindValue(0, i + 1);
            q.bindValue(1, QStringLiteral("Kunde %1").arg(i));
            q.bindValue(2, i % 10 == 0 ? QVariant() : QVariant(i * 0.25));
            q.bindValue(3, base.addDays(i % 9000).toString(Qt::ISODate));
            q.bindValue(4, i % 97);
            check(q.exec(), q);
        }
    }
    db.commit();
}

// A number counter drawn raw in one statement, as the counters draw it: binds the counter's
// name and its system flag; MariaDB gives the value as the last insert id, SQLite returns it.
inline QString counterDrawStatement(bool mariaDb)
{
    using namespace CoreSchema;
    const QString draw =
        mariaDb
            ? QStringLiteral("UPDATE %1 SET %2 = LAST_INSERT_ID(%2 + 1) WHERE %3 = ? AND %4 = ?")
            : QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3 = ? AND %4 = ? RETURNING %2");
    return draw.arg(NumberIncTable, NumberIncValue, NumberIncName, NumberIncSys);
}

// The signed-in user of the benchmarks: user 7, an employee.
class EmployeeUser : public CAppCurrentUser
{
public:
    int UserId() const override { return 7; }
    int UserEmployee() const override { return 1; }
    void PrepareFieldDefs() override {}
};

// Draws the next value of an ordinary counter through a query prepared with
// counterDrawStatement().
inline qint64 drawCounter(QSqlQuery &counter, const QString &name, bool mariaDb)
{
    counter.bindValue(0, name);
    counter.bindValue(1, 0);
    check(counter.exec(), counter);
    if (mariaDb)
        return counter.lastInsertId().toLongLong();
    counter.next();
    const qint64 value = counter.value(0).toLongLong();
    counter.finish();
    return value;
}

// The yardstick: a forward-only query reading every value of the five columns by index.
inline qint64 plainLoop(QSqlDatabase db, const QString &select, qint64 &count)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q.exec(select), q);
    count = 0;
    qint64 nonNull = 0;
    while (q.next()) {
        for (int i = 0; i < 5; ++i) {
            const QVariant v = q.value(i);
            nonNull += v.isNull() ? 0 : 1;
        }
        ++count;
    }
    const qint64 ns = t.nsecsElapsed();
    if (nonNull == 0)
        out() << "(no values read)" << Qt::endl;
    return ns;
}

// The yardstick of a query's result: its bound SELECT run raw, forward only, with every value
// read into rows held in memory, as a result holds them. Returns the number of rows.
inline qint64 readBoundSelect(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q.prepare(sql), q);
    for (const QVariant &v : values)
        q.addBindValue(v);
    check(q.exec(), q);
    std::vector<std::vector<QVariant>> read;
    const int columns = q.record().count();
    while (q.next()) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row[size_t(i)] = q.value(i);
        read.push_back(std::move(row));
    }
    return qint64(read.size());
}

inline void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out() << "cannot write " << path << Qt::endl;
        std::exit(1);
    }
    f.write(lines.join(u'\n').toUtf8());
}

// The statements `run` sends, as the trace shows them: the first line of each (from its verb
// on). The trace is on only for table objects created inside `run` (the setting is read when a
// table object is made); the key counters and the change log do not show.
inline QStringList tracedStatements(const std::function<void()> &run)
{
    const QString registry =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini");
    writeLines(registry,
               {QStringLiteral("[Software/Halvenwerk/Quorvel]"), QStringLiteral("TraceLevel=1")});
    const QString traceFile = GetTraceFileName();
    QFile::remove(traceFile);
    run();
    QFile::remove(registry);
    QStringList statements;
    for (const QString &line : ReadTextFile(traceFile).split(QStringLiteral("\r\n")))
        for (const char *verb : {"SELECT ", "INSERT ", "UPDATE ", "DELETE "})
            if (line.startsWith(QLatin1String(verb)))
                statements << line;
    QFile::remove(traceFile);
    return statements;
}

// Connects the application manager the way a program does, with the bench schema installed.
inline void startApp(const QString &baseDir, const QList<CDbSchema> &schemas,
                     const QStringList &config, const QStringList &connections)
{
    writeLines(baseDir + QStringLiteral("/config/hwConfig.ini"), config);
    writeLines(baseDir + QStringLiteral("/config/hwConnection.ini"), connections);
    FreeAppManager();
    ClearDbSchemas();
    for (const CDbSchema &schema : schemas)
        RegisterDbSchema(schema);
    if (!GetAppManager(baseDir)->Start(AppOptNoLogin, 0)) {
        out() << "application manager did not start" << Qt::endl;
        std::exit(1);
    }
}

// The configuration of a program on the SQLite file at path.
inline QStringList sqliteConfig(const QString &path)
{
    return {QStringLiteral("[DB]"), QStringLiteral("DRIVER=SQLite"),
            QStringLiteral("DBPATH=") + path};
}

// The test server the run names (VX_TEST_MYSQL_SOCKET, user and password); empty socket: none.
struct TestServer
{
    QString socket = qEnvironmentVariable("VX_TEST_MYSQL_SOCKET");
    QString user = qEnvironmentVariable("VX_TEST_MYSQL_USER", QStringLiteral("vxtest"));
    QString password = qEnvironmentVariable("VX_TEST_MYSQL_PASSWORD", QStringLiteral("vxtest"));

    // The configuration and the connection file of a program on the database dbName.
    QStringList config(const QString &dbName) const
    {
        return {QStringLiteral("[DB]"),
                QStringLiteral("DRIVER=MySQL"),
                QStringLiteral("CONNECTION=Maria"),
                QStringLiteral("HOST=localhost"),
                QStringLiteral("DBPATH=") + dbName,
                QStringLiteral("USER=") + ScrambleText(user, true),
                QStringLiteral("PASSWORD=") + ScrambleText(password, true)};
    }
    QStringList connections() const
    {
        return {QStringLiteral("[Maria]"),
                QStringLiteral("HostName={HOST}"),
                QStringLiteral("Database={DBPATH}"),
                QStringLiteral("User_Name={USER}"),
                QStringLiteral("Password={PASSWORD}"),
                QStringLiteral("Socket=") + socket};
    }

    // Opens the connection "admin" to the server, without a database; prints the error.
    QSqlDatabase openAdmin() const
    {
        auto admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("admin"));
        admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1").arg(socket));
        admin.setUserName(user);
        admin.setPassword(password);
        if (!admin.open())
            out() << "MariaDB: " << admin.lastError().text() << Qt::endl;
        return admin;
    }
};

// Runs fn once on SQLite and, when a server is given, once on MariaDB, each time with the
// application manager connected to a fresh database holding the schema. Returns the exit code.
// Several schemas are installed in list order (a module's tables after those it refers to).
inline int forEachAppDatabase(const QList<CDbSchema> &schema,
                              const std::function<void(const QString &label, bool mariaDb)> &fn)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    startApp(dir.path(), schema, sqliteConfig(dir.filePath(QStringLiteral("bench.sqlite"))), {});
    fn(QStringLiteral("SQLite"), false);
    FreeAppManager();

    const TestServer server;
    if (server.socket.isEmpty())
        return 0;
    const QString dbName = QStringLiteral("vxbench_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = server.openAdmin();
        if (!admin.isOpen())
            return 1;
        QSqlQuery q(admin);
        check(q.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(dbName)), q);
        startApp(dir.path(), schema, server.config(dbName), server.connections());
        fn(QStringLiteral("MariaDB"), true);
        FreeAppManager();
        q.exec(QStringLiteral("DROP DATABASE %1").arg(dbName));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return 0;
}

inline int forEachAppDatabase(const CDbSchema &schema,
                              const std::function<void(const QString &label, bool mariaDb)> &fn)
{
    return forEachAppDatabase(QList<CDbSchema>{schema}, fn);
}

} // namespace Bench
