// "Update all holdings" of a closed-end fund: the four take-overs (payments, distributions, tax
// results, residual values) for the holdings of a fund with 40 years of quarterly payments,
// distributions and tax results and yearly residual values (520 rows per holding). The fund
// has 100 and then 1,000 holdings; the time per holding is measured over the first Sample
// holdings of each and must stay flat (goal: 1,000 at most 1.2 times 100). One holding's
// take-over is set against the same row inserts done raw with prepared statements, one server
// transaction per kind of rows as each take-over writes its rows (goal: at most 3 times).
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_fund_takeover [sample]     (default 20 holdings)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

// Measures the four take-overs of a closed-end fund's holdings against equal raw inserts, once for
// each application database. fill writes a fund, its quarterly and yearly rows and its holdings in
// one transaction. run builds fund 1 with 100 holdings and fund 2 with 1,000, and both draw row
// ids from one shared counter. updateHoldings times a sample of holdings on each fund after one
// warm-up holding, and rawHolding times the same 520 rows written with prepared statements. The
// per-holding times feed two ratio goals: 1,000 against 100 holdings, and take-over against raw.
constexpr int Years = 40;
constexpr int FirstYear = 2000;
// 40 years × 4 quarters × 3 quarterly tables + 40 yearly residual values = 480 + 40 = 520.
constexpr int RowsPerHolding = Years * 4 * 3 + Years;

using BenchUser = Bench::EmployeeUser;

// Fund `fundId` with its rows; holdings firstHolding.. of person 1, 10000 each, joined 2000.
void fill(QSqlDatabase db, int fundId, int firstHolding, int holdings, int &nextRowId)
{
    QSqlQuery q(db);
    // All of a fund's rows and holdings commit together; none of this setup is timed.
    db.transaction();
    check(q.exec(QStringLiteral("INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsWhrgId, "
                                "VxGFondsTeilverkauf) VALUES (%1, 'Fonds %1', 1, 0)")
                     .arg(fundId)),
          q);
    for (int year = FirstYear; year < FirstYear + Years; ++year) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Quarters fall on the 15th of January, April, July and October, e.g. quarter 2 of
            // 2000 gives 2000-07-15.
            const QString day = QDate(year, 3 * quarter + 1, 15).toString(Qt::ISODate);
            // One id per quarter serves three separate tables. The yearly residual value takes the
            // next id, so each year uses 5 ids and each fund 200: fund 1 gets 1 to 200 and fund 2
            // gets 201 to 400.
            const int id = ++nextRowId;
            check(q.exec(QStringLiteral("INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, "
                                        "VxGFondsLQDatum, VxGFondsLQSoll, VxGFondsLQIst, "
                                        "VxGFondsLQVerkauf) VALUES (%1, %2, '%3', 1.5, 1.25, 0)")
                             .arg(id)
                             .arg(fundId)
                             .arg(day)),
                  q);
            check(q.exec(QStringLiteral(
                             "INSERT INTO VxGFondsStErg (VxGFondsStErgId, VxGFondsStErgGFId, "
                             "VxGFondsStErgDatum, VxGFondsStErgSoll, VxGFondsStErgEstPos) VALUES "
                             "(%1, %2, '%3', -2.5, 21)")
                             .arg(id)
                             .arg(fundId)
                             .arg(day)),
                  q);
            check(q.exec(QStringLiteral("INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, "
                                        "VxGFondsEinzGFId, VxGFondsEinzDatum, VxGFondsEinzWert) "
                                        "VALUES (%1, %2, '%3', 0.625)")
                             .arg(id)
                             .arg(fundId)
                             .arg(day)),
                  q);
        }
        check(q.exec(QStringLiteral("INSERT INTO VxGFondsRestwert (VxGFondsRWId, VxGFondsRWGFId, "
                                    "VxGFondsRWJahr, VxGFondsRWWert, VxGFondsRWErbschaft, "
                                    "VxGFondsRWSchenkung) VALUES (%1, %2, %3, 90, 80, 70)")
                         .arg(++nextRowId)
                         .arg(fundId)
                         .arg(year)),
              q);
    }
    // Holdings get consecutive ids from firstHolding, all belonging to person 1 with 10000
    // invested and joined on 2000-01-01; run passes 1 and 1001, so the two funds' holdings never
    // share ids.
    for (int i = 0; i < holdings; ++i)
        check(q.exec(QStringLiteral("INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, "
                                    "VxPersGFondsGFId, VxPersGFondsBetSumme, "
                                    "VxPersGFondsBeitritt, VxPersGFondsFremd) VALUES (%1, 1, %2, "
                                    "10000, '2000-01-01', 0)")
                         .arg(firstHolding + i)
                         .arg(fundId)),
              q);
    db.commit();
}

// The fund's holdings, as the fund form's update walks them.
qint64 updateHoldings(int fundId, int sample)
{
    VxPersGFonds holdings;
    const QString value = QStringLiteral("Val_VxPersGFondsGFId");
    // Filters on the fund id through a named literal bound into the statement's condition, so
    // Reopen loads only this fund's holdings.
    holdings.Stmt()->SetLiteral(value, fundId);
    holdings.Stmt()->AddCondition(FundsSchema::PersGFId, QStringLiteral("="), value);
    holdings.Reopen();
    // Moves to record rec and runs the four take-overs in a fixed order: payments, distributions,
    // tax results, residual values.
    const auto takeOver = [&](int rec) {
        holdings.SetRecNo(rec);
        holdings.TakeOverPayments();
        holdings.TakeOverDistributions();
        holdings.TakeOverTaxResults();
        holdings.TakeOverResidualValues();
    };
    // The first holding prepares the statements and related tables; the sample follows it.
    takeOver(1);
    QElapsedTimer timer;
    timer.start();
    // Covers records 2 to sample + 1, e.g. 2 to 21 for the default sample of 20, and stops early
    // if the fund has fewer holdings; the elapsed time is then divided by sample.
    for (int rec = 2; rec <= sample + 1 && rec <= holdings.RecordCount(); ++rec)
        takeOver(rec);
    return timer.nsecsElapsed() / sample;
}

// The same rows of one holding written raw: prepared inserts, one transaction per table.
qint64 rawHolding(QSqlDatabase db, int holdingId, int &nextRowId)
{
    QSqlQuery lq(db), st(db), ez(db), rw(db);
    check(lq.prepare(QStringLiteral(
              "INSERT INTO VxPersGFondsLQ (VxPersGFLQId, VxPersGFLQPersGFId, VxPersGFLQDatum, "
              "VxPersGFLQSoll, VxPersGFLQIst, VxPersGFLQSollBenutzerdef, VxPersGFLQIstBenutzerdef, "
              "VxPersGFLQVerkauf) VALUES (?, ?, ?, ?, ?, 0, 0, 0)")),
          lq);
    check(st.prepare(QStringLiteral(
              "INSERT INTO VxPersGFondsStErg (VxPersGFStErgId, VxPersGFStErgPersGFId, "
              "VxPersGFStErgDatum, VxPersGFStErgSoll, VxPersGFStErgIst, "
              "VxPersGFStErgSollBenutzerdef, VxPersGFStErgIstBenutzerdef, VxPersGFStErgEstPos) "
              "VALUES (?, ?, ?, ?, 0, 0, 0, 21)")),
          st);
    check(ez.prepare(QStringLiteral(
              "INSERT INTO VxPersGFondsEinzahlung (VxPersGFEinzId, VxPersGFEinzPersGFId, "
              "VxPersGFEinzDatum, VxPersGFEinzWert, VxPersGFEinzBenutzerdef) VALUES (?, ?, ?, "
              "?, 0)")),
          ez);
    check(rw.prepare(QStringLiteral(
              "INSERT INTO VxPersGFondsRestwert (VxPersGFRWId, VxPersGFRWPersGFId, VxPersGFRWJahr, "
              "VxPersGFRWWert, VxPersGFRWErbschaft, VxPersGFRWSchenkung, "
              "VxPersGFRWWertBenutzerdef, VxPersGFRWErbBenutzerdef, VxPersGFRWSchenkBenutzerdef) "
              "VALUES (?, ?, ?, 9000, 8000, 7000, 0, 0, 0)")),
          rw);
    // Timing starts after the four prepares, so only binding, executing and committing are
    // measured.
    QElapsedTimer timer;
    timer.start();
    // Binds the values by position in list order, then executes; any failure goes through check.
    const auto run = [&](QSqlQuery &q, const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        check(q.exec(), q);
    };
    // ez, lq and st each get their own transaction of 40 × 4 = 160 rows.
    for (QSqlQuery *q : {&ez, &lq, &st}) {
        db.transaction();
        for (int year = FirstYear; year < FirstYear + Years; ++year)
            for (int quarter = 0; quarter < 4; ++quarter) {
                const QString day = QDate(year, 3 * quarter + 1, 15).toString(Qt::ISODate);
                // ez and st take four values; lq has a fifth placeholder and so gets 125.0 as
                // well.
                QVariantList values{++nextRowId, holdingId, day, 150.0};
                if (q == &lq)
                    values << 125.0;
                run(*q, values);
            }
        db.commit();
    }
    // The 40 yearly rw rows commit in a fourth transaction, which brings the total to 3 × 160 + 40
    // = 520 rows, i.e. RowsPerHolding.
    db.transaction();
    for (int year = FirstYear; year < FirstYear + Years; ++year)
        run(rw, {++nextRowId, holdingId, year});
    db.commit();
    return timer.nsecsElapsed();
}

void run(const QString &label, int sample)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    // Person 1 is the owner of every holding that fill creates.
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)")), q);
    int nextRowId = 0;
    fill(db, 1, 1, 100, nextRowId);
    // nextRowId is passed by reference, so fund 2's row ids continue where fund 1's stopped.
    fill(db, 2, 1001, 1000, nextRowId);

    const qint64 small = updateHoldings(1, sample);
    const qint64 large = updateHoldings(2, sample);
    out() << label << ": update all holdings, " << RowsPerHolding
          << " rows each: per holding with 100 holdings " << small / 1000
          << " us, with 1,000 holdings " << large / 1000 << " us" << Qt::endl;
    // Per-holding time with 1,000 holdings set against the time with 100, limit 1.2.
    Bench::ratioGoal(QStringLiteral("per-holding-1000-vs-100-") + label.toLower(), large, small,
                     1.2);

    // Raw rows take ids 10,000,001 to 10,000,520 for the one holding.
    int rawRowId = 10'000'000;
    const qint64 raw = rawHolding(db, 1, rawRowId);
    out() << label << ": one holding's take-over " << small / 1000 << " us, raw writes "
          << raw / 1000 << " us" << Qt::endl;
    // The per-holding time from the 100-holding fund set against the raw time, limit 3.0.
    Bench::ratioGoal(QStringLiteral("takeover-vs-raw-writes-") + label.toLower(), small, raw, 3.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An optional first argument sets the sample size; without one it is 20.
    const int sample = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    // Config and temp files go into a temporary directory that is removed when home goes out of
    // scope at the end of main; the tmp folder is created because setting TEMP only names the
    // path.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  LoansDbSchema(),
                                   FundsDbSchema()};
    // The user is set and the table classes are registered anew for each database before run.
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterLoanTableClasses();
        RegisterFundTableClasses();
        RegisterFundHoldingTableClasses();
        run(label, sample);
    });
}
