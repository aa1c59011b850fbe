// Securities: the price at a date for 1,000 securities with 50,000 and with 5,000,000 price
// rows (time per lookup and the lookup's query plan; goal: at most 1.5 times slower per lookup
// on the larger table, which only an index walk gives), and a depot computing its totals over
// 20 and over 200 holdings (statements per holding, counted in the statement trace; goal: the
// same count at 200 as at 20). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a
// running server.
//
//   bench_securities [prices per security on the large table]     (default 5000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersKto.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"

#include <QRandomGenerator>
#include <QSqlRecord>

namespace {

using Bench::check;
using Bench::out;

// Securities 1 and 2 are created by runDepots, and runPrices adds ids 3 to 1,000.
constexpr int Securities = 1000;
// 50 price days for 1,000 securities make the 50,000-row table, and the default of 5,000 days
// makes 5,000,000.
constexpr int SmallPrices = 50;
const QDate FirstPriceDay(1990, 1, 1);

using BenchUser = Bench::EmployeeUser;

// Prices of every security on the days [from, to) of its own series: day i of security s lies
// i days after the first price day.
void fillPrices(QSqlDatabase db, int from, int to, int &nextKey)
{
    QSqlQuery q(db);
    db.transaction();
    QStringList values;
    // Writes the collected rows as one INSERT of up to 2,000 rows. The final call after the loop
    // writes any remainder; 50 days give exactly 25 full batches and no remainder.
    const auto flush = [&] {
        if (values.isEmpty())
            return;
        check(q.exec(QStringLiteral("INSERT INTO VxWertpapierKurs VALUES ") + values.join(u',')),
              q);
        values.clear();
    };
    for (int day = from; day < to; ++day) {
        const QString date = FirstPriceDay.addDays(day).toString(Qt::ISODate);
        for (int s = 1; s <= Securities; ++s) {
            values << QStringLiteral("(%1,%2,'%3',%4,%4,NULL)")
                          .arg(nextKey++)
                          .arg(s)
                          .arg(date)
                          .arg(10 + (day + s) % 90);
            if (values.size() == 2000)
                flush();
        }
    }
    flush();
    db.commit();
}

// The EXPLAIN prefix differs per database. Each plan row is printed as name=value pairs for every
// column, indented under the lookup's output.
QString planOf(QSqlDatabase db, bool mariaDb, const QString &sql, const QVariantList &values)
{
    QSqlQuery plan(db);
    check(plan.prepare(
              (mariaDb ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql),
          plan);
    for (int i = 0; i < values.size(); ++i)
        plan.bindValue(i, values.at(i));
    check(plan.exec(), plan);
    QString text;
    while (plan.next()) {
        QStringList columns;
        for (int i = 0; i < plan.record().count(); ++i)
            columns << plan.record().fieldName(i) + u'=' + plan.value(i).toString();
        text += QStringLiteral("    ") + columns.join(QStringLiteral(", ")) + u'\n';
    }
    return text;
}

// Nanoseconds per lookup: every security once, each at a random day of its series.
qint64 timeLookups(int days, Money &checksum)
{
    VxWertpapier securities;
    securities.Reopen();
    QList<QDate> dates;
    QRandomGenerator random(4711);
    for (int s = 0; s < Securities; ++s)
        dates << FirstPriceDay.addDays(random.bounded(days) + 1);
    const auto run = [&] {
        int i = 0;
        // i follows the order in which Reopen returns the securities, so each security keeps its
        // own date across runs.
        for (securities.First(); !securities.Eof(); securities.Next())
            checksum += securities.GetPriceAt(dates.at(i++));
    };
    // An untimed warm-up run comes first. The checksum adds up over every run and exists only to
    // be printed.
    run();
    return Bench::best(3, run) / Securities;
}

// Statements written to the trace while the depot computes its totals over its holdings.
int countTotalsStatements(int depotId, Money &total)
{
    const QString traceFile = GetTraceFileName();
    QFile::remove(traceFile);
    {
        VxPersDepot depots;
        depots.Reopen();
        if (!depots.Locate(PersonsSchema::PersKtoId, depotId)) {
            out() << "depot " << depotId << " missing" << Qt::endl;
            std::exit(1);
        }
        // The total of both depots goes into the printed checksum.
        total += depots.FieldByName(VxPersDepot::AktStand).AsMoney();
    }
    const QString trace = ReadTextFile(traceFile);
    int statements = 0;
    for (const QString &line : trace.split(QStringLiteral("\r\n")))
        // A statement's text begins a line; its sub-statements stand inside or after brackets.
        if (line.startsWith(QLatin1String("SELECT ")))
            ++statements;
    return statements;
}

// Creates depot account depotId and its holdings, each with three transactions dated the first of
// January, February and March 2020. The shared counters keep ids unique across depots: depot 20
// gets holdings 1–20 and transactions 1–60, and depot 200 gets holdings 21–220 and transactions
// 61–660.
void fillDepot(QSqlDatabase db, int depotId, int holdings, int &nextHolding, int &nextTransaction)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                "VxPersKtoTypId, VxPersKtoFremd) VALUES (%1, 1, 2, 0)")
                     .arg(depotId)),
          q);
    for (int h = 0; h < holdings; ++h) {
        const int holding = nextHolding++;
        // Every other holding in a security in US dollars.
        const int security = h % 2 == 0 ? 1 : 2;
        check(q.exec(QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, "
                                    "VxPersWPWPId, VxPersWPGenUmsaetze, VxPersWPKursgrenzen) "
                                    "VALUES (%1, %2, %3, 0, 0)")
                         .arg(holding)
                         .arg(depotId)
                         .arg(security)),
              q);
        for (int t = 0; t < 3; ++t)
            check(q.exec(QStringLiteral("INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                                        "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, "
                                        "VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, "
                                        "VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                                        "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
                                        "VxPersWPUmsatzImportiert) VALUES (%1, %2, '%3', 1, 100, "
                                        "%4, %5, 0, 0, 0)")
                             .arg(nextTransaction++)
                             .arg(holding)
                             .arg(QDate(2020, 1 + t, 1).toString(Qt::ISODate))
                             .arg(t + 1)
                             .arg((t + 1) * 100)),
                  q);
    }
}

// Sets up a dollar currency at 0.9, a euro security 1 and a dollar security 2 with one price each,
// person 1 and the two depots. It then counts the statements each depot's totals issue.
void runDepots(const QString &label)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)")), q);
    check(q.exec(QStringLiteral("INSERT INTO VxWhrgKurs VALUES (1, 2, '2000-01-01', 0.9)")), q);
    check(q.exec(QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, "
                                "VxWPKursupdate) VALUES (1, 'Euro', 1, 0), (2, 'Dollar', 2, 0)")),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (1, 1, '2020-01-01', 10, 10, "
                                "NULL), (2, 2, '2020-01-01', 20, 20, NULL)")),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)")), q);
    int nextHolding = 1, nextTransaction = 1;
    fillDepot(db, 20, 20, nextHolding, nextTransaction);
    fillDepot(db, 200, 200, nextHolding, nextTransaction);

    // Statements show in the trace from trace level 1; the level is read as table objects and
    // statements are made, so it is set before any of them.
    Bench::writeLines(
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini"),
        {QStringLiteral("[Software/Halvenwerk/Quorvel]"), QStringLiteral("TraceLevel=1")});
    Money total;
    const int small = countTotalsStatements(20, total);
    const int large = countTotalsStatements(200, total);
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") +
                  QStringLiteral("/Halvenwerk/registry.ini"));
    // For example, 60 statements for 20 holdings give 3 per holding, and 600 for 200 give 3, a
    // ratio of 1.0. A fixed 10 for both would give 0.5 and 0.05, a ratio of 0.1.
    const double perSmall = double(small) / 20.0;
    const double perLarge = double(large) / 200.0;
    out() << label << ": depot totals (checksum " << total.toString(2) << ")\n"
          << "  20 holdings:  " << small << " statements, " << perSmall << " per holding\n"
          << "  200 holdings: " << large << " statements, " << perLarge << " per holding\n"
          << Qt::flush;
    Bench::goal(label + QStringLiteral("_depot_statements_per_holding_200_vs_20"),
                perLarge / perSmall, QStringLiteral("times"), 1.0);
}

void runPrices(const QString &label, bool mariaDb, int largeDays)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    // This clears the two prices runDepots wrote, so each price series starts empty and keys can
    // begin at 1.
    check(q.exec(QStringLiteral("DELETE FROM VxWertpapierKurs")), q);
    db.transaction();
    for (int s = 3; s <= Securities; ++s)
        check(q.exec(QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, "
                                    "VxWPKursupdate) VALUES (%1, 'Fonds %1', 1, 0)")
                         .arg(s)),
              q);
    db.commit();
    int nextKey = 1;
    fillPrices(db, 0, SmallPrices, nextKey);
    Money checksum;
    const qint64 smallNs = timeLookups(SmallPrices, checksum);
    const QString sql = VxPreparedRead::PreparedSql(QStringLiteral("VxWertpapier.FindPrice"));
    // The security twice (the two nested levels), then the date.
    const QVariantList binds{500, 500, QDate(1990, 2, 1)};
    const QString smallPlan = planOf(db, mariaDb, sql, binds);
    out() << label << ": " << Securities << " securities, " << Securities * SmallPrices
          << " prices: " << smallNs / 1e3 << " us per lookup\n  plan:\n"
          << smallPlan << Qt::flush;

    fillPrices(db, SmallPrices, largeDays, nextKey);
    // Statistics are refreshed after the large fill, so the planner sees the large table before
    // the second plan and timing.
    if (mariaDb)
        check(q.exec(QStringLiteral("ANALYZE TABLE VxWertpapierKurs")), q);
    else
        check(q.exec(QStringLiteral("ANALYZE")), q);
    const qint64 largeNs = timeLookups(largeDays, checksum);
    const QString largePlan = planOf(db, mariaDb, sql, binds);
    out() << label << ": " << Securities << " securities, " << qint64(Securities) * largeDays
          << " prices: " << largeNs / 1e3 << " us per lookup (checksum " << checksum.toString(2)
          << ")\n  plan:\n"
          << largePlan << Qt::flush;
    Bench::ratioGoal(label + QStringLiteral("_price_lookup_large_vs_small"), largeNs, smallNs, 1.5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // If the argument is not a number, toInt gives 0.
    const int largeDays = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    // XDG_CONFIG_HOME and TEMP point into a temporary directory, which QTemporaryDir removes when
    // main returns. The registry file the depot bench writes therefore goes there.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDate(2024, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  SecuritiesDbSchema()};
    // Per database, the current user and table classes are set up first. runDepots must come
    // before runPrices, which deletes every price row and numbers its new securities from 3.
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool mariaDb) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterPersKtoTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterPersSecuritiesTableClasses();
        runDepots(label);
        runPrices(label, mariaDb, largeDays);
    });
}
