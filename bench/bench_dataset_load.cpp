// Loading a five-column table into a data set against a plain forward-only query loop that
// reads every value by index over the same SELECT. Prints the times and their ratios; goal: the
// first load and a reload each at most 1.3 times the query loop. SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server (user and password from VX_TEST_MYSQL_USER /
// VX_TEST_MYSQL_PASSWORD).
//
//   bench_dataset_load [rows]     (default 1000000)
#include "BenchSupport.h"
#include "CClientDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

using Bench::check;
using Bench::out;

const QString Select = QStringLiteral("SELECT id, name, amount, day, qty FROM bench_rows");

void fill(QSqlDatabase db, int rows, bool multiRowInsert)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, "
                                "name VARCHAR(60), amount DOUBLE, day DATE, qty INTEGER)")),
          q);
    Bench::fillRows(db, rows, multiRowInsert);
}

void defineFields(CClientDataSet &ds)
{
    CFieldDefs defs;
    defs.Add(QStringLiteral("id"), CFieldType::Integer, 0, true);
    defs.Add(QStringLiteral("name"), CFieldType::Text, 60);
    defs.Add(QStringLiteral("amount"), CFieldType::Float);
    defs.Add(QStringLiteral("day"), CFieldType::Date);
    defs.Add(QStringLiteral("qty"), CFieldType::Integer);
    ds.SetFieldDefs(defs);
}

// Loads the rows into the data set (replacing what it held) and opens it, as a table object
// does at every open.
qint64 dataSetLoad(CClientDataSet &ds, QSqlDatabase db, qint64 &count)
{
    ds.Close();
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q.exec(Select), q);
    count = ds.LoadFromQuery(q);
    ds.Open();
    const qint64 ns = t.nsecsElapsed();
    if (ds.RecordCount() != count || !ds.FieldByName(QStringLiteral("day")).AsDate().isValid())
        out() << "(data set load went wrong)" << Qt::endl;
    return ns;
}

void run(const QString &label, QSqlDatabase db)
{
    qint64 n1 = 0, n2 = 0;
    qint64 bestPlain = Bench::plainLoop(db, Select, n1);
    CClientDataSet ds;
    defineFields(ds);
    // The first load takes fresh memory from the system; reloads (a table reopened) reuse the
    // data set's row blocks.
    const qint64 first = dataSetLoad(ds, db, n2);
    qint64 bestReload = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round) {
        bestPlain = std::min(bestPlain, Bench::plainLoop(db, Select, n1));
        bestReload = std::min(bestReload, dataSetLoad(ds, db, n2));
    }
    out() << label << ": " << n1 << " rows (integer key, text, double, date, integer)\n"
          << "  query loop reading every value (best): " << bestPlain / 1e6 << " ms\n"
          << "  data set, first load:                  " << first / 1e6 << " ms\n"
          << "  data set, reload (best):               " << bestReload / 1e6 << " ms (" << n2
          << " rows)\n"
          << "  ratio reload / query loop:             " << double(bestReload) / double(bestPlain)
          << "\n"
          << "  ratio first load / query loop:         " << double(first) / double(bestPlain)
          << Qt::endl;
    const QString suffix = label.toLower();
    Bench::ratioGoal(QStringLiteral("first-load-") + suffix, first, bestPlain, 1.3);
    Bench::ratioGoal(QStringLiteral("reload-") + suffix, bestReload, bestPlain, 1.3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;

    {
        QTemporaryDir dir;
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlite"));
        db.setDatabaseName(dir.filePath(QStringLiteral("bench.sqlite")));
        if (!db.open()) {
            out() << "SQLite: " << db.lastError().text() << Qt::endl;
            return 1;
        }
        fill(db, rows, false);
        run(QStringLiteral("SQLite"), db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlite"));

    const QString socket = qEnvironmentVariable("VX_TEST_MYSQL_SOCKET");
    if (socket.isEmpty())
        return 0;
    const QString dbName = QStringLiteral("vxbench_%1").arg(QCoreApplication::applicationPid());
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("maria"));
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1").arg(socket));
        db.setUserName(qEnvironmentVariable("VX_TEST_MYSQL_USER", QStringLiteral("vxtest")));
        db.setPassword(qEnvironmentVariable("VX_TEST_MYSQL_PASSWORD", QStringLiteral("vxtest")));
        if (!db.open()) {
            out() << "MariaDB: " << db.lastError().text() << Qt::endl;
            return 1;
        }
        QSqlQuery q(db);
        check(q.exec(QStringLiteral("CREATE DATABASE %1").arg(dbName)), q);
        check(q.exec(QStringLiteral("USE %1").arg(dbName)), q);
        fill(db, rows, true);
        run(QStringLiteral("MariaDB"), db);
        q.exec(QStringLiteral("DROP DATABASE %1").arg(dbName));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maria"));
    return 0;
}
