// Income-tax assessments: scrolling through 1,000 unchanged two-person assessments that have a
// template (each visit reads the positions, the person links and their positions and builds the
// display structure; no template is selected and nothing is computed) against raw prepared
// SELECTs of the same rows (goal: at most 3 times); and copying an assessment into 10 and into
// 40 later years (goal: per year, 40 years take at most 1.3 times what 10 years take).
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_assessments [assessments]     (default 1000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "evaluations/EStSchema.h"
#include "evaluations/EStTemplate.h"
#include "evaluations/VxEStVeranlagung.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsModule.h"
#include "table/CNumberCounter.h"

#include <QSqlRecord>

namespace {

using Bench::check;
using Bench::out;
using namespace EStSchema;

// Upper limit for the time spent scrolling the table divided by the time spent on raw SELECTs,
// checked by ratioGoal in scroll.
constexpr double ScrollGoal = 3.0;
// Upper limit for the per-year cost of 40 copies divided by the per-year cost of 10 copies, as
// computed in copy.
constexpr double CopyGoal = 1.3;
// Year of every seeded assessment. Copies go into later years, which lets removeCopies delete them
// all with a single "year > Year" condition.
constexpr int Year = 2010;

// Sends the rows in batches of 500 per INSERT. For example, 1,200 rows become three statements
// with 500, 500 and 200 rows, and an empty list sends no statement at all.
void insertRows(QSqlQuery &q, const QString &table, const QStringList &rows)
{
    for (qsizetype start = 0; start < rows.size(); start += 500)
        check(q.exec(QStringLiteral("INSERT INTO %1 VALUES ").arg(table) +
                     rows.mid(start, 500).join(u',')),
              q);
}

// Assessments 1..n of the year with the year's seeded template, persons 2i-1 and 2i, and the
// template's household and person positions with values.
void fill(QSqlDatabase db, int assessments)
{
    // Reads the template that has no end date. check(q.next()) requires at least one such
    // template, and only the first row is used.
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT VxEStVeranlTmplId, VxEStVeranlTmplPos FROM "
                                "VxEStVeranlagungTmpl WHERE VxEStVeranlTmplBis IS NULL")),
          q);
    check(q.next(), q);
    const int templateId = q.value(0).toInt();
    const EStTemplatePositions positions = EStTemplate::ParsePositions(q.value(1).toString());
    // Finishes the query so its result set is released before the transaction starts.
    q.finish();
    db.transaction();
    QStringList persons, rows, links, household, personal;
    int householdKey = 0, personKey = 0;
    // Assessment i gets persons 2i-1 and 2i. For example, i = 3 gives persons 5 and 6.
    for (int i = 1; i <= assessments; ++i) {
        persons << QStringLiteral("(%1)").arg(2 * i - 1) << QStringLiteral("(%1)").arg(2 * i);
        // The values follow the column list given to insertRows for VxEStVeranlagung further down.
        rows << QStringLiteral("(%1, %2, %3, 1, 0, 1, 0, 1000, 55, 20, 30, 0, 0)")
                    .arg(i)
                    .arg(Year)
                    .arg(templateId);
        // Household position keys come from a counter that runs across all assessments, so they
        // stay unique. Each value is the position id times 10.
        for (int id : positions.household)
            household << QStringLiteral("(%1, %2, %3, %4, 0)")
                             .arg(++householdKey)
                             .arg(i)
                             .arg(id)
                             .arg(id * 10);
        for (int person = 1; person <= 2; ++person) {
            // Link keys are 10i plus the person number, so i = 3 gives links 31 and 32, pointing
            // at persons 5 and 6.
            const int link = 10 * i + person;
            links << QStringLiteral("(%1, %2, %3)").arg(link).arg(i).arg(2 * i - 2 + person);
            // Only the template's first person list is used. If the template has no person list,
            // value(0) yields an empty list and no person positions are inserted.
            for (int id : positions.personLists.value(0))
                personal << QStringLiteral("(%1, %2, %3, %4, 1)")
                                .arg(++personKey)
                                .arg(link)
                                .arg(id)
                                .arg(id * 5);
        }
    }
    // Empties VxPerson so the explicit person ids inserted next cannot collide with rows that
    // already exist.
    check(q.exec(QStringLiteral("DELETE FROM VxPerson")), q);
    insertRows(q, QStringLiteral("VxPerson (VxPersonId)"), persons);
    insertRows(q,
               QStringLiteral("VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr, "
                              "VxEStVeranlagungTmplId, VxEStVeranlagungAnzKinder, "
                              "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                              "VxEStVeranlagungGeaendert, VxEStVeranlagungSteuer, "
                              "VxEStVeranlagungSoli, VxEStVeranlagungDS, VxEStVeranlagungGS, "
                              "VxEStVeranlagungKapPersSatz, VxEStVeranlagungKinderFB)"),
               rows);
    insertRows(q,
               QStringLiteral("VxPersEStVeranlagung (VxPersEStVeranlId, VxPersEStVeranlVeranlId, "
                              "VxPersEStVeranlPersId)"),
               links);
    insertRows(q, QStringLiteral("VxEStVeranlagungPos"), household);
    insertRows(q, QStringLiteral("VxPersEStVeranlagungPos"), personal);
    db.commit();
    SyncNumberCounters();
}

// Counts every non-null value so each column of each row is actually fetched. Finishing the query
// releases it for the next exec.
qint64 readAll(QSqlQuery &q)
{
    qint64 values = 0;
    const int columns = q.record().count();
    while (q.next())
        for (int i = 0; i < columns; ++i)
            values += q.value(i).isNull() ? 0 : 1;
    q.finish();
    return values;
}

void scroll(const QString &label, int assessments)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    VxEStVeranlagung table;
    // Sorts by assessment id, matching the ORDER BY of the raw query, so both sides visit the rows
    // in the same order.
    table.Stmt()->AddSort(VeranlId);
    table.Reopen();
    int visited = 0;
    // Counts the assessments whose built structure has at least one record. The count is reported
    // as "with a structure".
    const auto visit = [&] {
        visited = 0;
        for (table.First(); !table.Eof(); table.Next())
            visited += table.GetStructure()->RecordCount() > 0 ? 1 : 0;
    };
    // An untimed first pass, so the timed passes do not include the first reads and setup.
    visit();
    const qint64 tableNs = Bench::best(3, visit);

    QSqlQuery all(db), pos(db), lnk(db), pers(db);
    for (QSqlQuery *q : {&all, &pos, &lnk, &pers})
        q->setForwardOnly(true);
    check(all.prepare(QStringLiteral("SELECT * FROM VxEStVeranlagung ORDER BY "
                                     "VxEStVeranlagungId")),
          all);
    check(pos.prepare(QStringLiteral("SELECT * FROM VxEStVeranlagungPos WHERE "
                                     "VxEStVeranlPosVeranlId = ? ORDER BY VxEStVeranlPosPosId")),
          pos);
    check(lnk.prepare(QStringLiteral("SELECT * FROM VxPersEStVeranlagung WHERE "
                                     "VxPersEStVeranlVeranlId = ? ORDER BY VxPersEStVeranlId")),
          lnk);
    check(pers.prepare(QStringLiteral("SELECT * FROM VxPersEStVeranlagungPos WHERE "
                                      "VxPersEStVeranlPosPersVeranlId = ? ORDER BY "
                                      "VxPersEStVeranlPosEStPosId")),
          pers);
    // Collects all assessment ids and finishes the outer statement before the per-assessment
    // queries run, so only one result set is open at a time. The same applies to the links.
    const auto raw = [&] {
        check(all.exec(), all);
        QList<int> ids;
        while (all.next())
            ids << all.value(0).toInt();
        all.finish();
        for (int id : ids) {
            // Each exec consumes the positional value bound just before it, so the value is added
            // again for every id.
            pos.addBindValue(id);
            check(pos.exec(), pos);
            readAll(pos);
            lnk.addBindValue(id);
            check(lnk.exec(), lnk);
            QList<int> links;
            while (lnk.next())
                links << lnk.value(0).toInt();
            lnk.finish();
            for (int link : links) {
                pers.addBindValue(link);
                check(pers.exec(), pers);
                readAll(pers);
            }
        }
    };
    const qint64 rawNs = Bench::best(3, raw);
    out() << label << ": " << assessments << " two-person assessments with a template, " << visited
          << " with a structure\n"
          << "  scrolling the assessment table:         " << tableNs / 1e6 << " ms\n"
          << "  raw prepared SELECTs of the same rows:  " << rawNs / 1e6 << " ms\n"
          << "  ratio:                                  " << double(tableNs) / double(rawNs)
          << Qt::endl;
    // Fails the goal when scrolling takes more than ScrollGoal times the raw reads.
    Bench::ratioGoal(QStringLiteral("scroll-") + label.toLower(), tableNs, rawNs, ScrollGoal);
}

void copy(const QString &label)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    const auto removeCopies = [&] {
        QSqlQuery q(db);
        check(q.exec(QStringLiteral("DELETE FROM VxEStVeranlagung WHERE VxEStVeranlagungJahr > %1")
                         .arg(Year)),
              q);
    };
    VxEStVeranlagung source;
    // Binds Val_Id to 1, so the source table holds only assessment 1.
    source.Stmt()->SetLiteral(QStringLiteral("Val_Id"), 1);
    source.Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
    source.Reopen();
    // Each of the three rounds starts with no copies, so every round copies into years Year+1 to
    // Year+years and the best time is kept. The copies are removed again at the end.
    const auto copyYears = [&](int years) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            removeCopies();
            QElapsedTimer timer;
            timer.start();
            for (int year = Year + 1; year <= Year + years; ++year)
                source.CopyAssessment(year, true, true);
            best = std::min(best, timer.nsecsElapsed());
        }
        removeCopies();
        return best;
    };
    copyYears(2); // counters and prepared statements
    const qint64 tenNs = copyYears(10);
    const qint64 fortyNs = copyYears(40);
    // Compares the per-year costs. For example, 50 ms for 10 years is 5 ms a year and 240 ms for
    // 40 years is 6 ms a year, which gives 1.2 and stays within CopyGoal.
    const double ratio = (double(fortyNs) / 40.0) / (double(tenNs) / 10.0);
    out() << label << ": copying an assessment with user values\n"
          << "  into 10 years: " << tenNs / 1e6 << " ms (" << tenNs / 10e6 << " ms a year)\n"
          << "  into 40 years: " << fortyNs / 1e6 << " ms (" << fortyNs / 40e6 << " ms a year)\n"
          << "  per-year ratio 40 / 10: " << ratio << Qt::endl;
    Bench::goal(QStringLiteral("copy-per-year-") + label.toLower(), ratio, QStringLiteral("times"),
                CopyGoal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric or non-positive argument parses to 0 or less and is raised to 1. Without an
    // argument, 1000 assessments are used.
    const int assessments = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    return Bench::forEachAppDatabase(ParamDbSchema(), [assessments](const QString &label, bool) {
        RegisterPersonsData();
        RegisterEvaluationsData();
        // Connects before fill, because fill, scroll and copy all work on the application
        // manager's connection.
        GetAppManager()->Connect(true, 0);
        fill(GetAppManager()->Connection()->Database(), assessments);
        scroll(label, assessments);
        copy(label);
    });
}
