// Deleting the marked rows of a table object as the grid does it (one client transaction inside
// one server transaction): k = n / 10 rows of n, for several n. The time per deleted row must
// not grow with n: a data set that searches and shifts all rows for every deleted one grows
// with k times n. Prints the time per deleted row for each n, split into the table object's own
// work (marking, statements cached) and the commit (the DELETE statements), and the growth of
// the own work from the smallest to the largest n. SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_delete_marked [smallest n]     (default 25000; n doubles three times)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "table/CDbTable.h"

#include <limits>

namespace {

using Bench::check;
using Bench::out;

constexpr int Doublings = 3;
constexpr double GrowthLimit = 1.5;

CDbSchema benchSchema()
{
    CDbSchema schema(QStringLiteral("BenchDelete"), 1);
    schema.AddTable(QStringLiteral("BenchDel"))
        .Column({QStringLiteral("DelId"), CDbType::Integer(), true})
        .Column({QStringLiteral("DelName"), CDbType::Text(40), true})
        .Column({QStringLiteral("DelBetrag"), CDbType::Decimal(18, 2)})
        .PrimaryKey({QStringLiteral("DelId")});
    return schema;
}

void fill(QSqlDatabase db, int rows)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM BenchDel")), q);
    db.transaction();
    for (int start = 0; start < rows; start += 1000) {
        QStringList values;
        for (int i = start; i < std::min(rows, start + 1000); ++i)
            values << QStringLiteral("(%1,'Kunde %2',%3)").arg(i + 1).arg(i).arg(i % 500);
        check(q.exec(QStringLiteral("INSERT INTO BenchDel VALUES ") + values.join(u',')), q);
    }
    db.commit();
}

struct Timing
{
    qint64 own = 0;    // ns in the table object before the commit
    qint64 commit = 0; // ns of the commit
};

// Every tenth row marked, deleted as the grid deletes marked rows.
Timing deleteMarked(int rows)
{
    CSqlConnection &connection = *GetAppManager()->Connection();
    auto table = CDbTable::CreateForTable(QStringLiteral("BenchDel"));
    table->SelectAllColumns(true);
    table->Reopen();
    QList<CBookmark> marked;
    for (int row = 0; row < table->RecordCount(); row += 10)
        marked << table->RecordBookmark(row);

    Timing timing;
    QElapsedTimer t;
    t.start();
    table->DisableControls();
    connection.StartTransaction();
    table->StartTransaction();
    table->DeleteRows(marked);
    timing.own = t.nsecsElapsed();
    t.restart();
    table->CommitTransaction();
    connection.Commit();
    table->EnableControls();
    timing.commit = t.nsecsElapsed();
    if (table->RecordCount() != rows - int(marked.size()))
        out() << "(rows left: " << table->RecordCount() << ")" << Qt::endl;
    return timing;
}

void run(const QString &label, int smallest)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    out() << label << ": k = n / 10 marked rows deleted" << Qt::endl;
    double firstPerRow = 0;
    double lastPerRow = 0;
    for (int step = 0; step <= Doublings; ++step) {
        const int n = smallest << step;
        const int k = (n + 9) / 10;
        Timing best{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
        for (int round = 0; round < 3; ++round) {
            fill(db, n);
            const Timing t = deleteMarked(n);
            best.own = std::min(best.own, t.own);
            best.commit = std::min(best.commit, t.commit);
        }
        const double ownPerRow = double(best.own) / 1e3 / k;
        out() << "  n = " << n << ", k = " << k << ": table object " << ownPerRow
              << " us per row, commit " << double(best.commit) / 1e3 / k << " us per row"
              << Qt::endl;
        if (step == 0)
            firstPerRow = ownPerRow;
        lastPerRow = ownPerRow;
    }
    Bench::goal(label + QStringLiteral("-growth-per-row-n-x") + QString::number(1 << Doublings),
                lastPerRow / firstPerRow, QStringLiteral("x"), GrowthLimit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int smallest = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : 25000;
    return Bench::forEachAppDatabase(
        benchSchema(), [smallest](const QString &label, bool) { run(label, smallest); });
}
