// Opening a table object on a five-column table against a plain forward-only query loop that
// reads every value by index over the same SELECT. Prints both times and their ratio (goal:
// at most 1.3). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server
// (user and password from VX_TEST_MYSQL_USER / VX_TEST_MYSQL_PASSWORD).
//
//   bench_table_load [rows]     (default 1000000)
#include "CAppManager.h"
#include "CDbSchema.h"
#include "CDbTable.h"
#include "CSqlConnection.h"
#include "TextScrambler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

const QString Table = QStringLiteral("bench_rows");

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

void check(bool ok, const QSqlQuery &q)
{
    if (!ok) {
        out() << "SQL error: " << q.lastError().text() << Qt::endl;
        std::exit(1);
    }
}

CDbSchema benchSchema()
{
    CDbSchema schema(QStringLiteral("Bench"), 1);
    schema.AddTable(Table)
        .Column({QStringLiteral("id"), CDbType::Integer(), true})
        .Column({QStringLiteral("name"), CDbType::Text(60)})
        .Column({QStringLiteral("amount"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("day"), CDbType::Date()})
        .Column({QStringLiteral("qty"), CDbType::Integer()})
        .PrimaryKey({QStringLiteral("id")});
    return schema;
}

void writeFile(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out() << "cannot write " << path << Qt::endl;
        std::exit(1);
    }
    f.write(lines.join(u'\n').toUtf8());
}

// Connects the application manager the way a program does, with the bench table installed.
void startApp(const QString &baseDir, const QStringList &config, const QStringList &connections)
{
    writeFile(baseDir + QStringLiteral("/config/hwConfig.ini"), config);
    writeFile(baseDir + QStringLiteral("/config/hwConnection.ini"), connections);
    FreeAppManager();
    ClearDbSchemas();
    RegisterDbSchema(benchSchema());
    if (!GetAppManager(baseDir)->Start(AppOptNoLogin, 0)) {
        out() << "application manager did not start" << Qt::endl;
        std::exit(1);
    }
}

void fill(QSqlDatabase db, int rows, bool multiRowInsert)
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

qint64 plainLoop(QSqlDatabase db, const QString &select, qint64 &count)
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

qint64 tableOpen(CDbTable &table, qint64 &count)
{
    table.Close();
    QElapsedTimer t;
    t.start();
    table.Open();
    const qint64 ns = t.nsecsElapsed();
    count = table.RecordCount();
    if (!table.FieldByName(QStringLiteral("day")).AsDate().isValid() ||
        table.FieldByName(QStringLiteral("amount")).DataType() != CFieldType::Bcd)
        out() << "(table load went wrong)" << Qt::endl;
    return ns;
}

void run(const QString &label)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    auto table = CDbTable::CreateForTable(Table);
    table->SelectAllColumns(true);
    const QString select = table->Stmt()->GetSelectSQL();

    qint64 n1 = 0, n2 = 0;
    qint64 bestPlain = plainLoop(db, select, n1);
    const qint64 first = tableOpen(*table, n2);
    qint64 bestReload = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round) {
        bestPlain = std::min(bestPlain, plainLoop(db, select, n1));
        bestReload = std::min(bestReload, tableOpen(*table, n2));
    }
    out() << label << ": " << n1 << " rows (integer key, text, decimal, date, integer)\n"
          << "  SELECT: " << select.simplified() << "\n"
          << "  query loop reading every value (best): " << bestPlain / 1e6 << " ms\n"
          << "  table object, first open:              " << first / 1e6 << " ms\n"
          << "  table object, reopen (best):           " << bestReload / 1e6 << " ms (" << n2
          << " rows)\n"
          << "  ratio reopen / query loop:             " << double(bestReload) / double(bestPlain)
          << "\n"
          << "  ratio first open / query loop:         " << double(first) / double(bestPlain)
          << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());

    startApp(dir.path(),
             {QStringLiteral("[DB]"), QStringLiteral("DRIVER=SQLite"),
              QStringLiteral("DBPATH=") + dir.filePath(QStringLiteral("bench.sqlite"))},
             {});
    fill(GetAppManager()->Connection()->Database(), rows, false);
    run(QStringLiteral("SQLite"));
    FreeAppManager();

    const QString socket = qEnvironmentVariable("VX_TEST_MYSQL_SOCKET");
    if (socket.isEmpty())
        return 0;
    const QString user = qEnvironmentVariable("VX_TEST_MYSQL_USER", QStringLiteral("vxtest"));
    const QString password =
        qEnvironmentVariable("VX_TEST_MYSQL_PASSWORD", QStringLiteral("vxtest"));
    const QString dbName = QStringLiteral("vxbench_%1").arg(QCoreApplication::applicationPid());
    {
        auto admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("admin"));
        admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1").arg(socket));
        admin.setUserName(user);
        admin.setPassword(password);
        if (!admin.open()) {
            out() << "MariaDB: " << admin.lastError().text() << Qt::endl;
            return 1;
        }
        QSqlQuery q(admin);
        check(q.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(dbName)), q);
        startApp(dir.path(),
                 {QStringLiteral("[DB]"), QStringLiteral("DRIVER=MySQL"),
                  QStringLiteral("CONNECTION=Maria"), QStringLiteral("HOST=localhost"),
                  QStringLiteral("DBPATH=") + dbName,
                  QStringLiteral("USER=") + ScrambleText(user, true),
                  QStringLiteral("PASSWORD=") + ScrambleText(password, true)},
                 {QStringLiteral("[Maria]"), QStringLiteral("HostName={HOST}"),
                  QStringLiteral("Database={DBPATH}"), QStringLiteral("User_Name={USER}"),
                  QStringLiteral("Password={PASSWORD}"), QStringLiteral("Socket=") + socket});
        fill(GetAppManager()->Connection()->Database(), rows, true);
        run(QStringLiteral("MariaDB"));
        FreeAppManager();
        q.exec(QStringLiteral("DROP DATABASE %1").arg(dbName));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return 0;
}
