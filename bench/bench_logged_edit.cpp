// One edit of a row through a table object with the change log switched on, against the same
// statements run raw with prepared queries: begin, the UPDATE of the row, the counter drawn in
// one statement, the INSERT of the log row, commit. Prints both times per edit and their ratio
// (goal: at most 1.5), on SQLite also with the disk flush at commit switched off (the program
// keeps its safe setting; the flush otherwise hides the work of both sides). SQLite always;
// MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_logged_edit [edits]     (default 2000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"

#include <QTemporaryDir>

#include <limits>

namespace {

using Bench::check;
using Bench::out;

constexpr int Rows = 200;
constexpr double RatioLimit = 1.5;

CDbSchema benchSchema()
{
    CDbSchema schema(QStringLiteral("BenchLogged"), 1);
    schema.AddTable(QStringLiteral("BenchLog"))
        .Column({QStringLiteral("LgId"), CDbType::Integer(), true})
        .Column({QStringLiteral("LgName"), CDbType::Text(40), true})
        .Column({QStringLiteral("LgBetrag"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("LgDatum"), CDbType::Date()})
        .PrimaryKey({QStringLiteral("LgId")});
    return schema;
}

void fill(QSqlDatabase db)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM BenchLog")), q);
    QStringList values;
    for (int i = 1; i <= Rows; ++i)
        values << QStringLiteral("(%1,'Kunde %1',%2,'2020-01-01')").arg(i).arg(i * 3);
    check(q.exec(QStringLiteral("INSERT INTO BenchLog VALUES ") + values.join(u',')), q);
    // The log's counter, as the table object's first logged write would create it.
    check(q.exec(QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                "BsNumberIncValue) SELECT 'BsChangeLog', 0, 0 FROM BenchLog "
                                "WHERE LgId = 1 AND NOT EXISTS (SELECT 1 FROM BsNumberInc "
                                "WHERE BsNumberIncName = 'BsChangeLog' AND BsNumberIncSys = 0)")),
          q);
}

QString nameOf(int round, int edit)
{
    return QStringLiteral("Kunde %1 / %2").arg(edit % Rows + 1).arg(round * 100000 + edit);
}

qint64 runRaw(QSqlDatabase db, bool mariaDb, int edits, int round)
{
    using namespace CoreSchema;
    QSqlQuery begin(db), update(db), counter(db), log(db), commit(db);
    check(update.prepare(QStringLiteral("UPDATE BenchLog\r\nSET LgName = ?\r\n"
                                        "WHERE LgId = ? AND LgName = ?")),
          update);
    check(counter.prepare(Bench::counterDrawStatement(mariaDb)), counter);
    check(log.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                          .arg(ChangeLogTable, ChangeLogId, ChangeLogTableName, ChangeLogState,
                               ChangeLogTableId)),
          log);
    check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                : QStringLiteral("BEGIN IMMEDIATE")),
          begin);
    check(commit.prepare(QStringLiteral("COMMIT")), commit);
    QElapsedTimer t;
    t.start();
    for (int e = 0; e < edits; ++e) {
        const int id = e % Rows + 1;
        check(begin.exec(), begin);
        update.bindValue(0, nameOf(round, e));
        update.bindValue(1, id);
        update.bindValue(2,
                         e < Rows ? QStringLiteral("Kunde %1").arg(id) : nameOf(round, e - Rows));
        check(update.exec(), update);
        if (update.numRowsAffected() != 1)
            out() << "(raw update missed its row)" << Qt::endl;
        log.bindValue(0, Bench::drawCounter(counter, ChangeLogTable, mariaDb));
        log.bindValue(1, QStringLiteral("BenchLog"));
        log.bindValue(2, 1);
        log.bindValue(3, QString::number(id));
        check(log.exec(), log);
        check(commit.exec(), commit);
    }
    return t.nsecsElapsed();
}

qint64 runTable(int edits, int round)
{
    auto table = CDbTable::CreateForTable(QStringLiteral("BenchLog"));
    table->SelectAllColumns(true);
    table->Reopen();
    CField &name = table->FieldByName(QStringLiteral("LgName"));
    QElapsedTimer t;
    t.start();
    for (int e = 0; e < edits; ++e) {
        table->SetRecNo(e % Rows + 1);
        table->Edit();
        name.SetValue(nameOf(round, e));
        table->Post();
    }
    return t.nsecsElapsed();
}

void measure(const QString &label, bool mariaDb, int edits)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    qint64 bestRaw = std::numeric_limits<qint64>::max();
    qint64 bestTable = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 5; ++round) {
        fill(db);
        bestRaw = std::min(bestRaw, runRaw(db, mariaDb, edits, round));
        fill(db);
        bestTable = std::min(bestTable, runTable(edits, round));
    }
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM BsChangeLog")), q);
    q.next();
    if (q.value(0).toLongLong() < 10LL * edits)
        out() << "(log rows missing: the change log is not on)" << Qt::endl;
    const double ratio = double(bestTable) / double(bestRaw);
    out() << label << ": " << edits << " logged edits\n"
          << "  raw statements per edit (best): " << bestRaw / 1e3 / edits << " us\n"
          << "  table object per edit (best):   " << bestTable / 1e3 / edits << " us\n"
          << "  ratio table object / raw:       " << ratio << Qt::endl;
    QString name = label;
    name.replace(u' ', u'-');
    Bench::goal(name + QStringLiteral("-ratio"), ratio, QStringLiteral("times"), RatioLimit);
}

void run(const QString &label, bool mariaDb, int edits)
{
    measure(label, mariaDb, edits);
    if (mariaDb)
        return;
    // The program's own connection keeps its setting; this one is the benchmark's.
    QSqlQuery q(GetAppManager()->Connection()->Database());
    check(q.exec(QStringLiteral("PRAGMA synchronous = OFF")), q);
    measure(label + QStringLiteral(" flush off"), mariaDb, edits);
    check(q.exec(QStringLiteral("PRAGMA synchronous = FULL")), q);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int edits = argc > 1 ? std::max(Rows, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    // The change log is switched on machine-wide; the benchmark brings its own machine folder.
    QTemporaryDir machine;
    Bench::writeLines(
        machine.filePath(QStringLiteral("Halvenwerk/registry.ini")),
        {QStringLiteral("[Software/Halvenwerk/Quorvel]"), QStringLiteral("ChangeLogActive=1")});
    qputenv("XDG_CONFIG_DIRS", machine.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", machine.filePath(QStringLiteral("user")).toLocal8Bit());
    return Bench::forEachAppDatabase(
        benchSchema(), [edits](const QString &label, bool mariaDb) { run(label, mariaDb, edits); });
}
