// One 30-year monthly schedule (360 rows) built through the loan's table objects inside one
// cached transaction and committed, against the same rows written raw in one server
// transaction: per row the key drawn from its counter, the INSERT, the change log's key drawn
// and its INSERT. Prints both times and their ratio (goal: at most 2). SQLite always; MariaDB
// too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_loan_schedule_tables [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxLoanSchedule.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditUmsatz.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <QTemporaryDir>

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using namespace LoansSchema;

// Written as the loan key of every raw schedule row; it matches the single loan that prepare
// inserts with id 1.
constexpr int LoanId = 1;
// Passed to ratioGoal as the limit for the table objects' best time divided by the raw best time.
constexpr double RatioLimit = 2.0;

// The raw side hands this to BuildLoanSchedule: from 2025-01-01, interest 4, interest and payment
// every month, instalment 955, the same values as the condition row that prepare stores for the
// loan.
VxLoanSchedule::Condition condition()
{
    VxLoanSchedule::Condition c;
    c.von = QDate(2025, 1, 1);
    c.zins = Money::fromInt(4);
    c.interestMonths = 1;
    c.paymentMonths = 1;
    c.rate = Money::fromInt(955);
    return c;
}

// Runs only on a database's first measure, because only run's first call passes first as true; the
// later flush-off measure reuses these rows. It inserts person 1, account 1 of type 4, loan 1 of
// 200000 on that account and one payment condition.
void prepare(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const QString &sql : {
             QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)"),
             QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                            "VxPersKtoTypId, VxPersKtoFremd) VALUES (1, 1, 4, 0)"),
             QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                            "VxPersKreditBetrag) VALUES (1, 1, 200000)"),
             QStringLiteral("INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, "
                            "VxPersKrZhlgKondKrId, VxPersKrZhlgKondVon, VxPersKrZhlgKondZins, "
                            "VxPersKrZhlgKondZinsberech, VxPersKrZhlgKondZinsBindg, "
                            "VxPersKrZhlgKondTilgung, VxPersKrZhlgKondRate, "
                            "VxPersKrZhlgKondZahlweise) VALUES (1, 1, '2025-01-01', 4, 2, 0, 1, "
                            "955, 2)"),
         })
        check(q.exec(sql), q);
    // The counters, as the first draws would create them.
    for (const QString &name : {UmsatzTable, CoreSchema::ChangeLogTable})
        check(q.exec(QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                    "BsNumberIncValue) VALUES ('%1', 0, 0)")
                         .arg(name)),
              q);
}

// Clears only the schedule rows; the change log and the counters are kept, so log rows pile up
// over the rounds and the count at the end of measure sees them all.
void clearRows(QSqlDatabase db)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM VxPersKreditUmsatz")), q);
}

// Every statement is prepared before the timer starts, so only building the plan, begin, the
// per-row draws and inserts, and the commit are timed.
qint64 runRaw(QSqlDatabase db, bool mariaDb)
{
    using namespace CoreSchema;
    QSqlQuery begin(db), row(db), counter(db), log(db), commit(db);
    check(row.prepare(QStringLiteral("INSERT INTO VxPersKreditUmsatz(VxPersKrUmsatzId,"
                                     "VxPersKrUmsatzKrId,VxPersKrUmsatzDatum,VxPersKrUmsatzZins,"
                                     "VxPersKrUmsatzTilgung,VxPersKrUmsatzSoTi,VxPersKrUmsatzRate,"
                                     "VxPersKrUmsatzRest,VxPersKrUmsatzStErg)\r\n"
                                     "VALUES( ?,?,?,?,?,?,?,?,?)")),
          row);
    check(counter.prepare(Bench::counterDrawStatement(mariaDb)), counter);
    check(log.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                          .arg(ChangeLogTable, ChangeLogId, ChangeLogTableName, ChangeLogState,
                               ChangeLogTableId)),
          log);
    // BEGIN IMMEDIATE makes SQLite take its write lock at the start, as START TRANSACTION begins
    // the MariaDB side.
    check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                : QStringLiteral("BEGIN IMMEDIATE")),
          begin);
    check(commit.prepare(QStringLiteral("COMMIT")), commit);
    // Draws through the one prepared counter statement; each row calls it twice, once for its own
    // key and once for its log row's key.
    const auto next = [&](const QString &name) {
        return Bench::drawCounter(counter, name, mariaDb);
    };

    QElapsedTimer t;
    t.start();
    // The plan is built inside the timed part because the table side's BuildLoanSchedule also
    // builds it: amount 200000, one condition, an empty list and -1 as on the table side.
    const VxLoanSchedule::Plan plan = VxLoanSchedule::BuildLoanSchedule(
        Money::fromInt(200000), {condition()}, {}, Money::fromInt(-1));
    check(begin.exec(), begin);
    // For 360 rows this runs 4 × 360 = 1440 statements, plus begin and commit.
    for (const VxLoanSchedule::Row &r : plan.rows) {
        const qint64 id = next(UmsatzTable);
        row.bindValue(0, id);
        row.bindValue(1, LoanId);
        row.bindValue(2, r.date);
        row.bindValue(3, r.interest.toString());
        row.bindValue(4, r.repayment.toString());
        row.bindValue(5, r.specialRepayment.toString());
        row.bindValue(6, r.instalment.toString());
        row.bindValue(7, r.rest.toString());
        row.bindValue(8, r.taxResult.toString());
        check(row.exec(), row);
        log.bindValue(0, next(ChangeLogTable));
        log.bindValue(1, UmsatzTable);
        // Log state 1 and the new row's key as text, for UmsatzTable.
        log.bindValue(2, 1);
        log.bindValue(3, QString::number(id));
        check(log.exec(), log);
    }
    check(commit.exec(), commit);
    return t.nsecsElapsed();
}

// Starts, builds and commits in that order; the time runs through the commit, which on SQLite
// covers both flushes.
qint64 runTables(VxPersKredit &loan)
{
    QElapsedTimer t;
    t.start();
    loan.StartTransaction();
    loan.BuildLoanSchedule({}, Money::fromInt(-1));
    loan.CommitTransaction();
    return t.nsecsElapsed();
}

// Keeps the smaller time of each side over all rounds, and each side starts on an empty schedule
// table.
void measure(const QString &label, bool mariaDb, int rounds, bool first)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    if (first)
        prepare(db);
    VxPersKredit loan;
    loan.Reopen();
    loan.First();
    // Both start at the largest qint64, so the first round's time always becomes the best.
    qint64 bestRaw = std::numeric_limits<qint64>::max();
    qint64 bestTables = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        clearRows(db);
        bestRaw = std::min(bestRaw, runRaw(db, mariaDb));
        clearRows(db);
        // The schedule is reopened after the raw rows were deleted, before each table run.
        loan.GetSchedule()->Reopen();
        bestTables = std::min(bestTables, runTables(loan));
    }
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersKreditUmsatz")), q);
    q.next();
    // Counts what the last table run left, because clearRows ran just before it.
    const int rows = q.value(0).toInt();
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM BsChangeLog")), q);
    q.next();
    // The threshold is rounds × rows, e.g. 5 × 360 = 1800 log rows.
    if (q.value(0).toInt() < rounds * rows)
        out() << "(log rows missing: the change log is not on)" << Qt::endl;
    out() << label << ": one schedule of " << rows << " rows\n"
          << "  raw statements (best):  " << bestRaw / 1e6 << " ms\n"
          << "  table objects (best):   " << bestTables / 1e6 << " ms\n"
          << "  ratio table objects / raw: " << double(bestTables) / double(bestRaw) << Qt::endl;
    // Lower-cased and with spaces turned into hyphens, a label such as "SQLite flush off" becomes
    // the goal name "tables-vs-raw-sqlite-flush-off".
    QString name = label.toLower();
    name.replace(u' ', u'-');
    Bench::ratioGoal(QStringLiteral("tables-vs-raw-") + name, bestTables, bestRaw, RatioLimit);
}

// MariaDB gets one measure. SQLite gets a second one with synchronous OFF, and FULL is set again
// afterwards.
void run(const QString &label, bool mariaDb, int rounds)
{
    measure(label, mariaDb, rounds, true);
    if (mariaDb)
        return;
    // The disk flush at each commit dominates both sides on SQLite (the table objects commit
    // twice: the keys drawn while building, then the cached rows); without it the table
    // objects' own work shows. The program itself keeps the safe setting.
    QSqlQuery q(GetAppManager()->Connection()->Database());
    check(q.exec(QStringLiteral("PRAGMA synchronous = OFF")), q);
    measure(label + QStringLiteral(" flush off"), mariaDb, rounds, false);
    check(q.exec(QStringLiteral("PRAGMA synchronous = FULL")), q);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Never fewer than 1 round; an argument that is not a number reads as 0 and so becomes 1.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    // A temporary machine folder whose registry.ini turns ChangeLogActive on.
    QTemporaryDir machine;
    Bench::writeLines(
        machine.filePath(QStringLiteral("Halvenwerk/registry.ini")),
        {QStringLiteral("[Software/Halvenwerk/Quorvel]"), QStringLiteral("ChangeLogActive=1")});
    // The environment is set before any database is opened. XDG_CONFIG_DIRS points at the
    // temporary folder, and XDG_CONFIG_HOME points at its "user" subfolder.
    qputenv("XDG_CONFIG_DIRS", machine.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", machine.filePath(QStringLiteral("user")).toLocal8Bit());
    RegisterLoanTableClasses();
    // Calls run once per database with its label and whether it is MariaDB, after creating the
    // listed schemas.
    return Bench::forEachAppDatabase(
        {CoreDbSchema(), ParamDbSchema(), CurrencyDbSchema(), MasterDataDbSchema(),
         PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(), AssetsDbSchema(),
         LoansDbSchema()},
        [rounds](const QString &label, bool mariaDb) { run(label, mariaDb, rounds); });
}
