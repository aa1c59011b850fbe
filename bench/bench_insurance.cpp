// Insurance contracts opened with their calculated columns: 100 and 1,000 contracts of one
// person (a tenth with two surrender values and a linked loan), against a raw SELECT of the
// contracts joined with the view of the current surrender values. Goals: the time per contract
// stays flat (1,000 at most 11 times 100); kinds, companies and intervals are read once per
// open, not per row (counted in the statement trace). The statements per contract and the
// ratio to the raw SELECT are printed. SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server.
//
//   bench_insurance [rounds]     (default 7)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/InsuranceModule.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxPersVersicherungen.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "support/TextUtils.h"

#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

using BenchUser = Bench::EmployeeUser;

// Person 1 with 100 contracts, person 2 with 1,000; every tenth with two surrender values and
// a link to a loan of its own.
void fill(QSqlDatabase db)
{
    // One query object runs every statement of the fill, the fixed master rows first and the
    // contracts after.
    QSqlQuery q(db);
    for (const char *sql :
         {"INSERT INTO VxPerson (VxPersonId) VALUES (1)",
          "INSERT INTO VxPerson (VxPersonId) VALUES (2)",
          "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha')",
          "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (2, 'Beta')",
          "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt, "
          "VxVersArtZusatz) VALUES (1, 'Kapitalleben', 1, 'Tarif;Bank')",
          "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) VALUES (2, "
          "'Risikoleben', 0)",
          "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd) "
          "VALUES (1, 1, 4, 0)"})
        check(q.exec(QString::fromUtf8(sql)), q);
    // All 1,100 contracts and their surrender values, loans and links go in within this one
    // transaction, which is closed by the commit at the end; the person, company, kind and account
    // rows above run outside it.
    db.transaction();
    // id runs on across both persons, so person 1 gets contracts 1 to 100 and person 2 gets 101 to
    // 1100; value numbers the surrender value rows, two for each tenth contract.
    int id = 0;
    int value = 0;
    for (const auto &[person, count] : {std::pair{1, 100}, {2, 1000}}) {
        for (int i = 0; i < count; ++i) {
            ++id;
            // Company and kind alternate with i: an even i gives company 1 and kind 1
            // ('Kapitalleben', capital-funded), an odd i gives 2 and 2; every contract has
            // currency 1, begins on 2015-01-01, with sum 50000 and interval 2.
            check(q.exec(QStringLiteral(
                             "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                             "VxPersVersGesId, VxPersVersArtId, VxPersVersWhrgId, "
                             "VxPersVersBeginn, VxPersVersSumme, VxPersVersBeitragIntervall, "
                             "VxPersVersZusatz) VALUES (%1, %2, %3, %4, 1, '2015-01-01', 50000, "
                             "2, '')")
                             .arg(id)
                             .arg(person)
                             .arg(1 + i % 2)
                             .arg(1 + i % 2)),
                  q);
            // Only i = 0, 10, 20 and so on go on, which is 10 contracts of person 1 and 100 of
            // person 2; such an i is even, so each of them has kind 1.
            if (i % 10 != 0)
                continue;
            // Two surrender values of 1000 each, dated 2020-01-01 and 2021-01-01, for the same
            // contract.
            for (const char *date : {"2020-01-01", "2021-01-01"})
                check(q.exec(QStringLiteral("INSERT INTO VxPersVersicherungRKW (VxPersVersRKWId, "
                                            "VxPersVersRKWVersId, VxPersVersRKWDatum, "
                                            "VxPersVersRKWWertIst) VALUES (%1, %2, '%3', 1000)")
                                 .arg(++value)
                                 .arg(id)
                                 .arg(QString::fromLatin1(date))),
                      q);
            // The loan takes the contract's id as its own and sits on account 1 of person 1, also
            // for the contracts of person 2.
            check(q.exec(QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, "
                                        "VxPersKreditKtoId, VxPersKreditBetrag) VALUES (%1, 1, "
                                        "20000)")
                             .arg(id)),
                  q);
            // The link row, the contract and the loan all share one id, so contract n is linked to
            // loan n only.
            check(q.exec(QStringLiteral("INSERT INTO VxPersVersZuPersKredit (VxPersVersZuPersKrId, "
                                        "VxPersVersZuPersKrVersId, VxPersVersZuPersKrKrId) "
                                        "VALUES (%1, %1, %1)")
                             .arg(id)),
                  q);
        }
    }
    db.commit();
}

// Times the table's open for one person and a walk over every row that adds the calculated value
// and loan balance columns; the parameter check shadows Bench::check here and carries the sum out
// of the last round.
qint64 openContracts(int person, int rounds, Money &check)
{
    // One table object serves all rounds; each round reopens it.
    VxPersVersicherung table;
    return Bench::best(rounds, [&] {
        table.OpenForPerson(person, false);
        // Reset at the start of each round, so check holds the sum of a single round and not of
        // all of them.
        check = Money();
        for (table.First(); !table.Eof(); table.Next())
            check += table.FieldByName(InsuranceSchema::VersWert).AsMoney() +
                     table.FieldByName(InsuranceSchema::VersKrediteAktStand).AsMoney();
    });
}

// The comparison: the contracts as a prepared forward-only SELECT, left-joined with the view of
// current surrender values, with the same person filter on the person or the entitled person
// column.
qint64 rawContracts(QSqlDatabase db, int person, int rounds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q.prepare(QStringLiteral(
              "SELECT c.*, v.VxPersVersRKWWertIst, v.VxPersVersRKWDatum FROM VxPersVersicherung c "
              "LEFT JOIN VxVwAktuellerPersVersRKWIstStand v ON v.VxPersVersRKWVersId = "
              "c.VxPersVersId WHERE c.VxPersVersPersId = ? OR c.VxPersVersPersIdBerechtigt = ?")),
          q);
    // Only the bind, exec and row walk are timed; the prepare above runs once before the rounds.
    return Bench::best(rounds, [&] {
        q.bindValue(0, person);
        q.bindValue(1, person);
        check(q.exec(), q);
        double sum = 0.0;
        // The second-to-last column is v.VxPersVersRKWWertIst by the order of the select list; a
        // contract without a row in the view gives a null value, which adds 0.0.
        while (q.next())
            sum += q.value(q.record().count() - 2).toDouble();
        (void)sum;
    });
}

// What one traced open wrote: the SELECT lines in all, and how many of them name the column of
// kinds, of companies and of intervals.
struct TraceCounts
{
    int statements = 0;
    int kinds = 0;
    int companies = 0;
    int intervals = 0;
};

// The trace file is removed first, so only the statements of this open and row walk are counted;
// the inner block ends the table's life before the file is read.
TraceCounts countOpen(int person)
{
    const QString traceFile = GetTraceFileName();
    QFile::remove(traceFile);
    {
        VxPersVersicherung table;
        table.OpenForPerson(person, false);
        // The kind text is asked for on each row; a kind read per row instead of per open would
        // show up as one SELECT per contract.
        for (table.First(); !table.Eof(); table.Next())
            table.GetKindText();
    }
    TraceCounts counts;
    // The trace is split at CRLF, and only lines starting with "SELECT " count.
    for (const QString &line : ReadTextFile(traceFile).split(QStringLiteral("\r\n"))) {
        if (!line.startsWith(QLatin1String("SELECT ")))
            continue;
        ++counts.statements;
        // A bool adds 0 or 1, so a line that names two of the columns counts for both of them.
        counts.kinds += line.contains(QLatin1String("VxVersArtKapitalgedeckt"));
        counts.companies += line.contains(QLatin1String("VxVersGesBez"));
        counts.intervals += line.contains(QLatin1String("VxIntervallBez"));
    }
    return counts;
}

void run(const QString &label, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fill(db);
    Money small;
    Money large;
    // The four timings run in turn on the same filled database, the 100 and 1,000 contracts
    // through the table first.
    const qint64 hundred = openContracts(1, rounds, small);
    const qint64 thousand = openContracts(2, rounds, large);
    const qint64 rawHundred = rawContracts(db, 1, rounds);
    const qint64 rawThousand = rawContracts(db, 2, rounds);
    // Per-contract times divide by the count: 2,000,000 ns for 100 contracts prints 2000 us and
    // 20000 ns per contract; the raw divisor is held at 1 at least.
    out() << label << ": open 100 contracts " << hundred / 1000 << " us (" << hundred / 100
          << " ns per contract), 1000 contracts " << thousand / 1000 << " us (" << thousand / 1000
          << " ns per contract); raw SELECT with the view " << rawHundred / 1000 << " us / "
          << rawThousand / 1000 << " us; ratio to raw "
          << QString::number(double(hundred) / double(std::max<qint64>(rawHundred, 1)), 'f', 1)
          << " / "
          << QString::number(double(thousand) / double(std::max<qint64>(rawThousand, 1)), 'f', 1)
          << Qt::endl;
    // A ratio of 11 allows 1.1 times the time per contract: if 100 contracts take 5 ms, 1,000 may
    // take up to 55 ms.
    Bench::ratioGoal(QStringLiteral("open-1000-vs-100-contracts-") + label.toLower(), thousand,
                     hundred, 11.0);
}

// On a fresh database with the trace on from the start: statements are prepared once per
// connection and keep the trace level they were prepared with.
void count(const QString &label)
{
    // The database is filled again because count runs in the second pass over fresh databases,
    // with the trace on from their start.
    fill(GetAppManager()->Connection()->Database());
    const TraceCounts c100 = countOpen(1);
    const TraceCounts c1000 = countOpen(2);
    out() << label << ": statements per open of 100 / 1000 contracts: " << c100.statements << " / "
          << c1000.statements << " (" << QString::number(double(c100.statements) / 100.0, 'f', 2)
          << " / " << QString::number(double(c1000.statements) / 1000.0, 'f', 2)
          << " per contract); kinds, companies, intervals read " << c1000.kinds << ", "
          << c1000.companies << ", " << c1000.intervals << " times" << Qt::endl;
    // The largest of the three counts from the 1,000-contract open must be 1 at most, so any kind,
    // company or interval read per row fails the goal.
    Bench::goal(QStringLiteral("master-data-reads-per-open-") + label.toLower(),
                std::max({c1000.kinds, c1000.companies, c1000.intervals}), QStringLiteral("reads"),
                1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument each timing takes the best of 7 rounds.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    // Configuration and temp files go to a temporary home, which is removed when home goes out of
    // scope at the end of main.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    // Both passes run with the clock fixed at 1 June 2025 for as long as clock lives.
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  LoansDbSchema(),
                                   InsuranceDbSchema()};
    // Run at the start of each database's pass: the bench user is set and the currency, loan and
    // insurance table classes are registered.
    const auto setUp = [] {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterLoanTableClasses();
        RegisterInsuranceTableClasses();
    };
    // The first pass times without a trace setting; the registry with TraceLevel=1 is only written
    // after it.
    int result = Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        setUp();
        run(label, rounds);
    });
    // Under the XDG_CONFIG_HOME set above, so the setting lands in the temporary home.
    const QString registry =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini");
    Bench::writeLines(registry, {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                                 QStringLiteral("TraceLevel=1")});
    // The second pass only counts statements; its result is OR-ed into the first.
    result |= Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        setUp();
        count(label);
    });
    // Removing the trace setting again once both passes are done.
    QFile::remove(registry);
    return result;
}
