// Securities transactions: a monthly savings plan books its instalments of 10 years (120 rows)
// and of 30 years (360 rows) as the holding becomes current; then the first instalment is
// edited, which re-posts every following row. Time and statements per row, the re-posting both
// outside and inside a cached transaction (committed). Goal: re-posting costs at most 1.2 times
// per row at 30 years what it costs at 10 years, in both modes (the snapshot each edit takes is
// shared with the table's copy of its rows, not copied). SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_securities_transactions [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersKto.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"

#include <QElapsedTimer>

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using namespace SecuritiesSchema;

constexpr double RatioLimit = 1.2;
const QDate FirstInstalment(2000, 1, 15);

using BenchUser = Bench::EmployeeUser;

void prepare(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *sql : {
             "INSERT INTO VxPerson (VxPersonId) VALUES (1)",
             "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
             "VALUES (1, 'Fonds', 1, 0)",
             "INSERT INTO VxWertpapierKurs VALUES (1, 1, '1999-01-01', 21, 20, NULL)",
         })
        check(q.exec(QString::fromLatin1(sql)), q);
}

// Each holding in a depot of its own: a depot's totals make each of its holdings current,
// which books their plans too.
void addHolding(QSqlDatabase db, int id)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                "VxPersKtoTypId, VxPersKtoFremd) VALUES (%1, 1, 2, 0)")
                     .arg(id)),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, "
                                "VxPersWPWPId, VxPersWPSparbetrag, VxPersWPSparIntervall, "
                                "VxPersWPZahlungsTag, VxPersWPZahlungsdatum, "
                                "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, "
                                "VxPersWPAusgabeaufschlag) VALUES (%1, %1, 1, 100, 2, 15, '%2', "
                                "1, 0, 5)")
                     .arg(id)
                     .arg(FirstInstalment.toString(Qt::ISODate))),
          q);
}

std::unique_ptr<VxPersWertpapier> openHolding(int id)
{
    auto holdings = std::make_unique<VxPersWertpapier>();
    holdings->Stmt()->SetLiteral(QStringLiteral("Val_Id"), id);
    holdings->Stmt()->AddCondition(PersWPId, QStringLiteral("="), QStringLiteral("Val_Id"));
    // Opening makes the holding current: the plan books its instalments.
    holdings->Reopen();
    return holdings;
}

// Edits the first instalment's units (alternating, so that each round changes them), which
// re-posts every following generated row.
void editFirst(VxPersWertpapier &holding, bool cached, int round)
{
    VxPersWertpapierUmsatz *rows = holding.GetTransactionTable();
    if (cached)
        rows->StartTransaction();
    rows->SortLocally(QVariantList{UmsatzDatum, UmsatzId});
    rows->First();
    rows->Edit();
    rows->SetUnits(Money::fromInt(round % 2 == 0 ? 6 : 7));
    rows->Post();
    if (cached)
        rows->CommitTransaction();
}

int countStatements(const QString &trace)
{
    int statements = 0;
    for (const QString &line : trace.split(QStringLiteral("\r\n")))
        for (const char *verb : {"SELECT ", "INSERT ", "UPDATE ", "DELETE "})
            if (line.startsWith(QLatin1String(verb)))
                ++statements;
    return statements;
}

struct Figures
{
    int rows = 0;
    double bookMsPerRow = 0;
    double repostMsPerRow[2] = {0, 0}; // direct, cached
    double bookStatementsPerRow = 0;
    double repostStatementsPerRow[2] = {0, 0};
};

// Statements per row, counted in the trace (level 1 shows every statement the table objects
// and the prepared reads run; the key drawn for each booked row comes on top, as one statement
// per row), on a holding of its own. Runs before the prepared reads are first made, so that
// they are made with the trace on.
void count(QSqlDatabase db, int years, int &nextHolding, Figures &f)
{
    const int rows = years * 12;
    CFixedClock clock(FirstInstalment.addMonths(rows - 1).addDays(5));
    const QString traceFile = GetTraceFileName();
    const int counted = nextHolding++;
    addHolding(db, counted);
    QFile::remove(traceFile);
    std::unique_ptr<VxPersWertpapier> holding = openHolding(counted);
    f.bookStatementsPerRow = double(countStatements(ReadTextFile(traceFile)) + rows) / rows;
    for (int mode = 0; mode < 2; ++mode) {
        QFile::remove(traceFile);
        editFirst(*holding, mode == 1, mode);
        f.repostStatementsPerRow[mode] =
            double(countStatements(ReadTextFile(traceFile))) / (rows - 1);
    }
    QFile::remove(traceFile);
}

// Times per row, with the trace off.
void measure(QSqlDatabase db, int years, int rounds, int &nextHolding, Figures &f)
{
    const int rows = years * 12;
    f.rows = rows;
    // Today: a few days after the last instalment.
    CFixedClock clock(FirstInstalment.addMonths(rows - 1).addDays(5));
    const int timed = nextHolding++;
    addHolding(db, timed);
    QElapsedTimer t;
    t.start();
    std::unique_ptr<VxPersWertpapier> holding = openHolding(timed);
    f.bookMsPerRow = double(t.nsecsElapsed()) / 1e6 / rows;
    if (holding->GetTransactionTable()->RecordCount() != rows)
        out() << "(booked " << holding->GetTransactionTable()->RecordCount() << " rows, expected "
              << rows << ")" << Qt::endl;
    for (int mode = 0; mode < 2; ++mode) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            t.restart();
            editFirst(*holding, mode == 1, round);
            best = std::min(best, t.nsecsElapsed());
        }
        f.repostMsPerRow[mode] = double(best) / 1e6 / (rows - 1);
    }
}

void run(const QString &label, int rounds)
{
    CSqlConnection *connection = GetAppManager()->Connection();
    prepare(connection->Database());
    int nextHolding = 1;
    Figures ten, thirty;
    const QString registry =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini");
    Bench::writeLines(registry, {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                                 QStringLiteral("TraceLevel=1")});
    count(connection->Database(), 10, nextHolding, ten);
    count(connection->Database(), 30, nextHolding, thirty);
    QFile::remove(registry);
    // Connected anew: the prepared reads are made again, now without the trace.
    connection->Close();
    connection->Open();
    measure(connection->Database(), 10, rounds, nextHolding, ten);
    measure(connection->Database(), 30, rounds, nextHolding, thirty);
    const char *modes[2] = {"outside a transaction", "inside a cached transaction"};
    for (const Figures *f : {&ten, &thirty}) {
        out() << label << ": " << f->rows << " monthly instalments\n"
              << "  booking:   " << f->bookMsPerRow << " ms and " << f->bookStatementsPerRow
              << " statements per row\n";
        for (int mode = 0; mode < 2; ++mode)
            out() << "  re-posting " << modes[mode] << ": " << f->repostMsPerRow[mode] << " ms and "
                  << f->repostStatementsPerRow[mode] << " statements per row\n";
    }
    out() << Qt::flush;
    const QString db_ = label.toLower();
    Bench::goal(QStringLiteral("repost-per-row-30y-vs-10y-direct-") + db_,
                thirty.repostMsPerRow[0] / ten.repostMsPerRow[0], QStringLiteral("times"),
                RatioLimit);
    Bench::goal(QStringLiteral("repost-per-row-30y-vs-10y-cached-") + db_,
                thirty.repostMsPerRow[1] / ten.repostMsPerRow[1], QStringLiteral("times"),
                RatioLimit);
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
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  SecuritiesDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterPersKtoTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterPersSecuritiesTableClasses();
        run(label, rounds);
    });
}
