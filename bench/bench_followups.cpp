// The due follow-ups the main window builds at every start: the follow-up table opened with the
// window up to today + 14 days and its open and done lists built, over 50,000 yearly birthday
// follow-ups with 100,000 done dates, against loading the same follow-ups and done dates by two
// raw forward-only SELECTs that read every value. Prints both times and their ratio (goal: at
// most 3, which holds only while done dates and intervals are not read once per follow-up).
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server (user and
// password from VX_TEST_MYSQL_USER / VX_TEST_MYSQL_PASSWORD).
//
//   bench_followups [follow-ups]     (default 50000; two done dates each)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "sql/CoreSchema.h"

#include <QSqlRecord>

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using namespace FollowUpSchema;

constexpr double GoalRatio = 3.0;
constexpr int WindowDays = 14;
const QDate Today(2025, 6, 1);
const QDate FirstStart(2023, 6, 1);

// Birthday follow-ups as the person record writes them, one person each: yearly from a birthday
// of the past two years, the two birthdays since marked done.
void fill(QSqlDatabase db, int followUps)
{
    QSqlQuery q(db);
    db.transaction();
    for (int start = 0; start < followUps; start += 1000) {
        QStringList persons;
        for (int i = start; i < std::min(followUps, start + 1000); ++i)
            persons << QStringLiteral("(%1)").arg(i + 1);
        check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES ") +
                     persons.join(u',')),
              q);
    }
    for (int start = 0; start < followUps; start += 1000) {
        QStringList rows;
        QStringList done;
        for (int i = start; i < std::min(followUps, start + 1000); ++i) {
            const QDate birthday = FirstStart.addDays(i % 366);
            rows << QStringLiteral("(%1, '%2', NULL, 5, %1, 7, 2, 1, 'Geburtstag', "
                                   "'Geburtstag von Person %1', NULL, NULL)")
                        .arg(i + 1)
                        .arg(birthday.toString(Qt::ISODate));
            done << QStringLiteral("(%1, %2, '%3')")
                        .arg(2 * i + 1)
                        .arg(i + 1)
                        .arg(birthday.toString(Qt::ISODate))
                 << QStringLiteral("(%1, %2, '%3')")
                        .arg(2 * i + 2)
                        .arg(i + 1)
                        .arg(birthday.addYears(1).toString(Qt::ISODate));
        }
        check(q.exec(QStringLiteral("INSERT INTO VxBenutzerWVL VALUES ") + rows.join(u',')), q);
        check(q.exec(QStringLiteral("INSERT INTO VxBenutzerWVLErl VALUES ") + done.join(u',')), q);
    }
    db.commit();
}

// Reads every value of the query's rows; returns the number of rows.
qint64 readAll(QSqlQuery &q)
{
    qint64 rows = 0;
    qint64 nonNull = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            nonNull += q.value(i).isNull() ? 0 : 1;
        ++rows;
    }
    if (nonNull == 0 && rows > 0)
        out() << "(no values read)" << Qt::endl;
    return rows;
}

void run(const QString &label, int followUps)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    CFixedClock clock(Today);
    const QDate to = Today.addDays(WindowDays);

    qint64 openRows = 0;
    qint64 doneRows = 0;
    qint64 loaded = 0;
    const auto build = [&] {
        VxBenutzerWVL table;
        table.AddDateWindow(QDate(), to);
        table.Reopen();
        table.BuildOccurrenceLists(QDate(), to);
        loaded = table.RecordCount();
        openRows = table.GetOpenList()->RecordCount();
        doneRows = table.GetDoneList()->RecordCount();
    };

    qint64 rawFollowUps = 0;
    qint64 rawDone = 0;
    QSqlQuery followUpQuery(db);
    followUpQuery.setForwardOnly(true);
    check(followUpQuery.prepare(
              QStringLiteral("SELECT VxBenutzerWVLId, VxBenutzerWVLDatumVon, "
                             "VxBenutzerWVLDatumBis, VxBenutzerWVLIntervallId, "
                             "VxBenutzerWVLPersId, VxBenutzerWVLUserId, VxBenutzerWVLPrioId, "
                             "VxBenutzerWVLArtId, VxBenutzerWVLBetreff, VxBenutzerWVLText, "
                             "VxBenutzerWVLBetTyp, VxBenutzerWVLBetId FROM VxBenutzerWVL WHERE "
                             "VxBenutzerWVLDatumVon <= ?")),
          followUpQuery);
    QSqlQuery doneQuery(db);
    doneQuery.setForwardOnly(true);
    check(doneQuery.prepare(QStringLiteral("SELECT VxBenutzerWVLErlWVLId, VxBenutzerWVLErlDatum "
                                           "FROM VxBenutzerWVLErl WHERE "
                                           "VxBenutzerWVLErlDatum < ?")),
          doneQuery);
    const auto raw = [&] {
        followUpQuery.bindValue(0, to);
        check(followUpQuery.exec(), followUpQuery);
        rawFollowUps = readAll(followUpQuery);
        followUpQuery.finish();
        doneQuery.bindValue(0, to);
        check(doneQuery.exec(), doneQuery);
        rawDone = readAll(doneQuery);
        doneQuery.finish();
    };

    build(); // the first run creates counters and caches of the connection
    const qint64 buildNs = Bench::best(3, build);
    VxBenutzerWVL opened;
    opened.AddDateWindow(QDate(), to);
    const qint64 openNs = Bench::best(3, [&] { opened.Reopen(); });
    const qint64 listsNs = Bench::best(3, [&] { opened.BuildOccurrenceLists(QDate(), to); });
    const qint64 rawNs = Bench::best(3, raw);
    const double ratio = double(buildNs) / double(rawNs);
    out() << label << ": " << followUps << " yearly follow-ups, " << 2 * followUps
          << " done dates, window up to " << to.toString(Qt::ISODate) << "\n"
          << "  loaded follow-ups: " << loaded << ", open occurrences: " << openRows
          << ", done occurrences: " << doneRows << "\n"
          << "  open the table and build both lists:    " << buildNs / 1e6 << " ms\n"
          << "    of it opening the table:              " << openNs / 1e6 << " ms\n"
          << "    of it building the lists:             " << listsNs / 1e6 << " ms\n"
          << "  two raw SELECTs (" << rawFollowUps << " + " << rawDone
          << " rows):     " << rawNs / 1e6 << " ms\n"
          << "  ratio build / raw:                      " << ratio << Qt::endl;
    Bench::goal(label + QStringLiteral("_due_followups"), ratio, QStringLiteral("times"),
                GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int followUps = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    // The follow-ups refer to persons: their tables come first.
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema()};
    return Bench::forEachAppDatabase(schemas, [followUps](const QString &label, bool) {
        RegisterFollowUpTableClasses();
        fill(GetAppManager()->Connection()->Database(), followUps);
        run(label, followUps);
    });
}
