// Opening a table object on a five-column table against a plain forward-only query loop that
// reads every value by index over the same SELECT. Prints the times and their ratios; goal: the
// first open and a reopen each at most 1.3 times the query loop. SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server (user and password from VX_TEST_MYSQL_USER /
// VX_TEST_MYSQL_PASSWORD).
//
//   bench_table_load [rows]     (default 1000000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "table/CDbTable.h"

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using Bench::plainLoop;

const QString Table = QStringLiteral("bench_rows");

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
    const QString suffix = label.toLower();
    Bench::ratioGoal(QStringLiteral("first-open-") + suffix, first, bestPlain, 1.3);
    Bench::ratioGoal(QStringLiteral("reopen-") + suffix, bestReload, bestPlain, 1.3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;
    return Bench::forEachAppDatabase(benchSchema(), [rows](const QString &label, bool mariaDb) {
        Bench::fillRows(GetAppManager()->Connection()->Database(), rows, mariaDb);
        run(label);
    });
}
