// A building-society contract opened for the first time after 10 and after 30 years of monthly
// savings and yearly interest: the generation of its rows through the table objects, per
// generated row (time and the statements of the trace, where the key counters do not show; goal:
// 30 years at most 1.3 times 10 per row, no reopen per instalment, no rows re-posted per period),
// beside the same rows inserted raw with one prepared INSERT each in one server transaction, as the
// run commits them (printed for comparison). Then every generated row of a contract with 10 and
// with 40 years booked anew (AccountRegeneration.h: 40 years at most 4.4 times 10; no statement
// besides the rows' INSERTs grows with the rows). SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server. The best of the rounds counts.
//
//   bench_bsv_generation [rounds]     (default 5)
#include "AccountRegeneration.h"
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/LoansSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersBausparen.h"
#include "assets/VxPersKredit.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersKto.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"

#include <QTemporaryDir>

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using namespace BuildingSocietySchema;

const QDate Today(2025, 1, 15);

using BenchUser = Bench::EmployeeUser;

int g_nextContract = 1;

// A contract on an account opened `years` before today: savings of 100.00 on the 1st of each
// month and interest at 2 % on each 31 December. Its key.
int addContract(QSqlDatabase db, int years)
{
    const int id = g_nextContract++;
    const QDate start(Today.year() - years, 1, 1);
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (%1, "
                                "1, 5, 0, '%2')")
                     .arg(id)
                     .arg(start.toString(Qt::ISODate))),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxPersBSV (VxPersBSVId, VxPersBSVKtoId, "
                                "VxPersBSVGenSparumsaetze, VxPersBSVSparbetrag, "
                                "VxPersBSVSpardatum, VxPersBSVSparIntervall, VxPersBSVSparTag, "
                                "VxPersBSVGenZins, VxPersBSVHabensatz, VxPersBSVZinsdatum) VALUES "
                                "(%1, %1, 1, 100, '%2', 2, 1, 1, 2, '%3')")
                     .arg(id)
                     .arg(start.toString(Qt::ISODate),
                          QDate(start.year(), 12, 31).toString(Qt::ISODate))),
          q);
    return id;
}

int rowCount(QSqlDatabase db, int contractId)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersBSVUmsatz WHERE "
                                "VxPersBSVUmsatzBSVId = %1")
                     .arg(contractId)),
          q);
    q.next();
    return q.value(0).toInt();
}

// The contract table restricted to the one contract, not yet open.
std::unique_ptr<VxPersBSV> contractTable(int contractId)
{
    auto contracts = std::make_unique<VxPersBSV>();
    CStmt &stmt = *contracts->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_VxPersBSVId"), contractId);
    stmt.AddCondition(Id, QStringLiteral("="), QStringLiteral("Val_VxPersBSVId"));
    return contracts;
}

// Opens the one contract: becoming the current row, it generates. Nanoseconds.
qint64 generate(int contractId)
{
    std::unique_ptr<VxPersBSV> contracts = contractTable(contractId);
    QElapsedTimer t;
    t.start();
    contracts->Reopen();
    return t.nsecsElapsed();
}

struct Figures
{
    double nsPerRow = std::numeric_limits<double>::max();
    qint64 bestNs = std::numeric_limits<qint64>::max();
    int rows = 0;
    double statementsPerRow = 0;
    int lastContract = 0;
};

Figures measure(QSqlDatabase db, int years, int rounds)
{
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        const int id = addContract(db, years);
        const qint64 ns = generate(id);
        f.rows = rowCount(db, id);
        f.bestNs = std::min(f.bestNs, ns);
        f.nsPerRow = std::min(f.nsPerRow, double(ns) / f.rows);
        f.lastContract = id;
    }
    return f;
}

// Statements of one more run, counted in the trace (written only for this run, after every
// timed one: the trace costs time of its own).
double statementsPerRow(QSqlDatabase db, int years)
{
    const int id = addContract(db, years);
    return double(Bench::tracedStatements([&] { generate(id); }).size()) / rowCount(db, id);
}

// The rows of the contract deleted and written again raw: one prepared INSERT each, in one
// server transaction. Nanoseconds.
qint64 rawInsert(QSqlDatabase db, int contractId, bool mariaDb)
{
    QSqlQuery read(db);
    check(read.exec(QStringLiteral("SELECT VxPersBSVUmsatzId, VxPersBSVUmsatzDatum, "
                                   "VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
                                   "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, "
                                   "VxPersBSVUmsatzIstZins FROM VxPersBSVUmsatz WHERE "
                                   "VxPersBSVUmsatzBSVId = %1")
                        .arg(contractId)),
          read);
    QList<QVariantList> rows;
    while (read.next())
        rows << QVariantList{read.value(0), read.value(1), read.value(2), read.value(3),
                             read.value(4), read.value(5), read.value(6)};
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM VxPersBSVUmsatz WHERE VxPersBSVUmsatzBSVId = %1")
                     .arg(contractId)),
          q);
    QSqlQuery begin(db), insert(db), commit(db);
    check(insert.prepare(QStringLiteral(
              "INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, VxPersBSVUmsatzBSVId, "
              "VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
              "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, VxPersBSVUmsatzIstZins, "
              "VxPersBSVUmsatzBenutzerDef) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)")),
          insert);
    check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                : QStringLiteral("BEGIN IMMEDIATE")),
          begin);
    check(commit.prepare(QStringLiteral("COMMIT")), commit);
    QElapsedTimer t;
    t.start();
    check(begin.exec(), begin);
    for (const QVariantList &r : std::as_const(rows)) {
        insert.bindValue(0, r.at(0));
        insert.bindValue(1, contractId);
        for (int i = 1; i < 7; ++i)
            insert.bindValue(i + 1, r.at(i));
        check(insert.exec(), insert);
    }
    check(commit.exec(), commit);
    return t.nsecsElapsed();
}

void run(const QString &label, bool mariaDb, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)")), q);
    // Warm up: the statements are prepared once per connection.
    generate(addContract(db, 1));
    Figures ten = measure(db, 10, rounds);
    Figures thirty = measure(db, 30, rounds);
    qint64 raw = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round)
        raw = std::min(raw, rawInsert(db, thirty.lastContract, mariaDb));
    ten.statementsPerRow = statementsPerRow(db, 10);
    thirty.statementsPerRow = statementsPerRow(db, 30);
    out() << label << ": first generation of a building-society contract\n"
          << "  10 years: " << ten.rows << " rows, " << ten.nsPerRow / 1e3 << " us and "
          << ten.statementsPerRow << " statements per row\n"
          << "  30 years: " << thirty.rows << " rows, " << thirty.nsPerRow / 1e3 << " us and "
          << thirty.statementsPerRow << " statements per row\n"
          << "  30 years raw inserts: " << raw / 1e6 << " ms, table objects " << thirty.bestNs / 1e6
          << " ms" << Qt::endl;
    const QString name = label.toLower();
    Bench::goal(QStringLiteral("bsv-time-per-row-30-vs-10-years-") + name,
                thirty.nsPerRow / ten.nsPerRow, QStringLiteral("times"), 1.3);
    Bench::goal(QStringLiteral("bsv-statements-per-row-30-vs-10-years-") + name,
                thirty.statementsPerRow / ten.statementsPerRow, QStringLiteral("times"), 1.3);

    const Bench::AccountPlan plan{
        .open =
            [](int id) {
                std::unique_ptr<CDbTable> contract = contractTable(id);
                contract->Reopen();
                return contract;
            },
        .add = [&db](int years) { return addContract(db, years); },
        .rowTable = UmsatzTable,
        .nextSavings = Spardatum,
        .nextInterest = Zinsdatum,
        .firstSavings = [](int years) { return QDate(Today.year() - years, 1, 1); },
        .firstInterest = [](int years) { return QDate(Today.year() - years, 12, 31); }};
    Bench::regenerationGoals(QStringLiteral("bsv-"), label, plan, rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(Today);
    const QList<CDbSchema> schemas{
        CoreDbSchema(),    ParamDbSchema(),      CurrencyDbSchema(),       MasterDataDbSchema(),
        PersonsDbSchema(), FollowUpDbSchema(),   AssessmentDbSchema(),     AssetsDbSchema(),
        LoansDbSchema(),   SecuritiesDbSchema(), BuildingSocietyDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool mariaDb) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterPersKtoTableClasses();
        RegisterLoanTableClasses();
        RegisterBuildingSocietyData();
        run(label, mariaDb, rounds);
    });
}
