// Saving a unit of work (one main row and twenty detail rows) through table objects against
// the same INSERT statements run raw, each unit inside one server transaction on both sides.
// The table objects' transaction is the program's (CDbServerTransaction): on MariaDB it writes
// the run's mark before its COMMIT (one statement more per unit); the raw side writes none.
// Prints both times per unit and their ratio (goal: at most 1.2), on SQLite also with the
// disk flush at commit switched off. SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server (user and password from VX_TEST_MYSQL_USER / VX_TEST_MYSQL_PASSWORD),
// with the server's own flush setting, which is printed.
//
//   bench_unit_of_work [units]     (default 500)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTable.h"

#include <limits>

namespace {

using Bench::check;
using Bench::out;

constexpr int DetailsPerUnit = 20;

CDbSchema benchSchema()
{
    CDbSchema schema(QStringLiteral("Bench"), 1);
    schema.AddTable(QStringLiteral("BenchHead"))
        .Column({QStringLiteral("HdId"), CDbType::Integer(), true})
        .Column({QStringLiteral("HdName"), CDbType::Text(40), true})
        .Column({QStringLiteral("HdBetrag"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("HdDatum"), CDbType::Date()})
        .PrimaryKey({QStringLiteral("HdId")});
    schema.AddTable(QStringLiteral("BenchPos"))
        .Column({QStringLiteral("PosId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PosHdId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PosNr"), CDbType::Integer(), true})
        .Column({QStringLiteral("PosText"), CDbType::Text(60)})
        .Column({QStringLiteral("PosBetrag"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("PosMenge"), CDbType::Decimal(18, 4)})
        .PrimaryKey({QStringLiteral("PosId")});
    return schema;
}

// The values of one unit, the same on both sides.
struct Unit
{
    int id;
    QString name;
    Money amount;
    QDate date;
};

Unit unitValues(int id)
{
    return {id, QStringLiteral("Vorgang %1").arg(id), Money::fromUnits(id * 12345LL),
            QDate(2020, 1, 1).addDays(id % 1000)};
}

void clearTables(QSqlDatabase db)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM BenchPos")), q);
    check(q.exec(QStringLiteral("DELETE FROM BenchHead")), q);
}

qint64 runRaw(QSqlDatabase db, int units, int firstId)
{
    CSqlConnection &connection = *GetAppManager()->Connection();
    QSqlQuery head(db), pos(db);
    check(head.prepare(QStringLiteral("INSERT INTO BenchHead(HdId,HdName,HdBetrag,HdDatum)\r\n"
                                      "VALUES( ?,?,?,?)")),
          head);
    check(pos.prepare(QStringLiteral("INSERT INTO BenchPos(PosId,PosHdId,PosNr,PosText,"
                                     "PosBetrag,PosMenge)\r\nVALUES( ?,?,?,?,?,?)")),
          pos);
    QElapsedTimer t;
    t.start();
    for (int u = 0; u < units; ++u) {
        const Unit v = unitValues(firstId + u);
        connection.StartTransaction();
        head.bindValue(0, v.id);
        head.bindValue(1, v.name);
        head.bindValue(2, v.amount.toDouble());
        head.bindValue(3, v.date);
        check(head.exec(), head);
        for (int d = 0; d < DetailsPerUnit; ++d) {
            pos.bindValue(0, v.id * 100 + d);
            pos.bindValue(1, v.id);
            pos.bindValue(2, d + 1);
            pos.bindValue(3, QStringLiteral("Position %1").arg(d + 1));
            pos.bindValue(4, Money::fromUnits((d + 1) * 2500LL).toDouble());
            pos.bindValue(5, Money::fromUnits((d + 1) * 5LL).toDouble());
            check(pos.exec(), pos);
        }
        connection.Commit();
    }
    return t.nsecsElapsed();
}

qint64 runTables(int units, int firstId)
{
    CSqlConnection &connection = *GetAppManager()->Connection();
    auto head = CDbTable::CreateForTable(QStringLiteral("BenchHead"));
    auto pos = CDbTable::CreateForTable(QStringLiteral("BenchPos"));
    head->LoadFieldDefs();
    pos->LoadFieldDefs();
    CField &hdId = head->FieldByName(QStringLiteral("HdId"));
    CField &hdName = head->FieldByName(QStringLiteral("HdName"));
    CField &hdBetrag = head->FieldByName(QStringLiteral("HdBetrag"));
    CField &hdDatum = head->FieldByName(QStringLiteral("HdDatum"));
    CField &posId = pos->FieldByName(QStringLiteral("PosId"));
    CField &posHdId = pos->FieldByName(QStringLiteral("PosHdId"));
    CField &posNr = pos->FieldByName(QStringLiteral("PosNr"));
    CField &posText = pos->FieldByName(QStringLiteral("PosText"));
    CField &posBetrag = pos->FieldByName(QStringLiteral("PosBetrag"));
    CField &posMenge = pos->FieldByName(QStringLiteral("PosMenge"));
    QElapsedTimer t;
    t.start();
    for (int u = 0; u < units; ++u) {
        const Unit v = unitValues(firstId + u);
        CDbServerTransaction unit(connection);
        head->Append();
        hdId.SetValue(v.id);
        hdName.SetValue(v.name);
        hdBetrag.SetValue(Var::fromMoney(v.amount));
        hdDatum.SetValue(v.date);
        head->Post();
        for (int d = 0; d < DetailsPerUnit; ++d) {
            pos->Append();
            posId.SetValue(v.id * 100 + d);
            posHdId.SetValue(v.id);
            posNr.SetValue(d + 1);
            posText.SetValue(QStringLiteral("Position %1").arg(d + 1));
            posBetrag.SetValue(Var::fromMoney(Money::fromUnits((d + 1) * 2500LL)));
            posMenge.SetValue(Var::fromMoney(Money::fromUnits((d + 1) * 5LL)));
            pos->Post();
        }
        unit.Commit();
    }
    return t.nsecsElapsed();
}

void measure(const QString &label, int units)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    qint64 bestRaw = std::numeric_limits<qint64>::max();
    qint64 bestTables = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 5; ++round) {
        clearTables(db);
        bestRaw = std::min(bestRaw, runRaw(db, units, 1));
        clearTables(db);
        bestTables = std::min(bestTables, runTables(units, 1));
    }
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM BenchPos")), q);
    q.next();
    if (q.value(0).toInt() != units * DetailsPerUnit)
        out() << "(detail rows missing)" << Qt::endl;
    const double ratio = double(bestTables) / double(bestRaw);
    out() << label << ": " << units << " units of 1 + " << DetailsPerUnit << " rows\n"
          << "  raw statements per unit (best):  " << bestRaw / 1e3 / units << " us\n"
          << "  table objects per unit (best):   " << bestTables / 1e3 / units << " us\n"
          << "  ratio table objects / raw:       " << ratio << Qt::endl;
    QString name = label.toLower();
    name.replace(u' ', u'-');
    Bench::ratioGoal(QStringLiteral("tables-vs-raw-") + name, bestTables, bestRaw, 1.2);
}

void run(const QString &label, bool mariaDb, int units)
{
    if (mariaDb) {
        // The server decides about the flush at commit for all its sessions (1: flushed at
        // every commit, 0 and 2: about once a second); the benchmark leaves it as it is.
        QSqlQuery q(GetAppManager()->Connection()->Database());
        if (q.exec(QStringLiteral("SELECT @@innodb_flush_log_at_trx_commit")) && q.next())
            out() << label << ": server flush at commit (innodb_flush_log_at_trx_commit) = "
                  << q.value(0).toInt() << Qt::endl;
        measure(label, units);
        return;
    }
    measure(label, units);
    // The full disk flush at each commit dominates both sides on SQLite; without it the
    // table objects' own work shows. The program itself keeps the safe setting.
    QSqlQuery q(GetAppManager()->Connection()->Database());
    check(q.exec(QStringLiteral("PRAGMA synchronous = OFF")), q);
    measure(label + QStringLiteral(" flush off"), units);
    check(q.exec(QStringLiteral("PRAGMA synchronous = FULL")), q);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int units = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 500;
    return Bench::forEachAppDatabase(
        benchSchema(), [units](const QString &label, bool mariaDb) { run(label, mariaDb, units); });
}
