// The income-tax assessment form: scrolling through 1,000 unchanged two-person assessments that
// have a template in the form (each visit builds the display structure and updates the form's
// controls; the tree grid follows when the scrolling pauses) against scrolling the same rows in
// the assessment table alone (goal: at most 1.5 times). SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_est_form [assessments]     (default 1000)
#include "BenchSupport.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "CSqlConnection.h"
#include "evaluations/EStSchema.h"
#include "evaluations/EStTemplate.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsModule.h"
#include "table/CNumberCounter.h"

#include <QApplication>
#include <QSqlRecord>

namespace {

using Bench::check;
using Bench::out;
using namespace EStSchema;

// Scrolling in the form may take at most 1.5 times as long as scrolling the table alone; ratioGoal
// checks formNs against tableNs.
constexpr double ScrollGoal = 1.5;
constexpr int Year = 2010;

// Splits the rows into INSERTs of at most 500 rows: 2,000 person rows give four statements. The
// table argument may carry a column list, which the rows must match.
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
    // Takes the template whose VxEStVeranlTmplBis is NULL; check(q.next()) stops the run if none
    // exists, and only the first row is used if several match.
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT VxEStVeranlTmplId, VxEStVeranlTmplPos FROM "
                                "VxEStVeranlagungTmpl WHERE VxEStVeranlTmplBis IS NULL")),
          q);
    check(q.next(), q);
    const int templateId = q.value(0).toInt();
    const EStTemplatePositions positions = EStTemplate::ParsePositions(q.value(1).toString());
    q.finish();
    db.transaction();
    QStringList persons, rows, links, household, personal;
    int householdKey = 0, personKey = 0;
    // Assessment i links persons 2i-1 and 2i, so 1,000 assessments need 2,000 person rows.
    for (int i = 1; i <= assessments; ++i) {
        persons << QStringLiteral("(%1, 'Person %1')").arg(2 * i - 1)
                << QStringLiteral("(%1, 'Person %1')").arg(2 * i);
        // Thirteen positional values matching the thirteen columns named in the insert below; the
        // template id comes from the query above.
        rows << QStringLiteral("(%1, %2, %3, 1, 0, 1, 0, 1000, 55, 20, 30, 0, 0)")
                    .arg(i)
                    .arg(Year)
                    .arg(templateId);
        // Each household position gets a running key, the assessment id, the position id and the
        // value id * 10.
        for (int id : positions.household)
            household << QStringLiteral("(%1, %2, %3, %4, 0)")
                             .arg(++householdKey)
                             .arg(i)
                             .arg(id)
                             .arg(id * 10);
        for (int person = 1; person <= 2; ++person) {
            // Link keys are 10 * i + person: assessment 3 gets links 31 and 32, and for i >= 1 no
            // two assessments share a key.
            const int link = 10 * i + person;
            links << QStringLiteral("(%1, %2, %3)").arg(link).arg(i).arg(2 * i - 2 + person);
            // Only the first person list is used; value(0) yields an empty list when the template
            // has none, and then no personal positions are inserted.
            for (int id : positions.personLists.value(0))
                personal << QStringLiteral("(%1, %2, %3, %4, 1)")
                                .arg(++personKey)
                                .arg(link)
                                .arg(id)
                                .arg(id * 5);
        }
    }
    // Clears the persons so that ids 1..2n can be inserted without clashing with existing rows.
    check(q.exec(QStringLiteral("DELETE FROM VxPerson")), q);
    insertRows(q, QStringLiteral("VxPerson (VxPersonId, VxPersonName)"), persons);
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

void scroll(const QString &label, int assessments)
{
    // The table alone, as the assessment tables' own benchmark scrolls it.
    VxEStVeranlagung table;
    // Sorted by id, like the rows the form scrolls through, so both sides visit the assessments in
    // the same order.
    table.Stmt()->AddSort(VeranlId);
    table.Reopen();
    int visited = 0;
    const auto visitTable = [&] {
        visited = 0;
        // Counts the assessments whose structure has records; the printed figure shows how many of
        // them have a template in effect.
        for (table.First(); !table.Eof(); table.Next())
            visited += table.GetStructure()->RecordCount() > 0 ? 1 : 0;
    };
    // An untimed pass first, so the best of three is measured against a warm connection.
    visitTable();
    const qint64 tableNs = Bench::best(3, visitTable);

    auto *form = new TFrmVxPersEstVeranlagung(nullptr);
    form->SetRightsApplied(true);
    form->show();
    VxEStVeranlagung *shown = form->AssessmentTable();
    shown->Reopen();
    // Lets the events of showing the form and reopening its table be handled before anything is
    // timed.
    QCoreApplication::processEvents();
    int nodes = 0;
    const auto visitForm = [&] {
        nodes = 0;
        for (shown->First(); !shown->Eof(); shown->Next())
            ++nodes;
        // The tree of the last one when the scrolling pauses.
        QCoreApplication::processEvents();
        // When the grid has no data nodes after the pause, the visit count is reported as 0, which
        // shows in the output that the tree was not built.
        if (form->GridView()->Grid()->DataNodeCount() == 0)
            nodes = 0;
    };
    // Untimed warm-up pass, as for the table, before the best of three.
    visitForm();
    const qint64 formNs = Bench::best(3, visitForm);
    // Deleted here, before printing, so the form does not outlive this database's run.
    delete form;

    out() << label << ": " << assessments << " two-person assessments with a template, " << visited
          << " with a structure, " << nodes << " visited in the form\n"
          << "  scrolling the assessment table:  " << tableNs / 1e6 << " ms\n"
          << "  scrolling in the form:           " << formNs / 1e6 << " ms\n"
          << "  ratio:                           " << double(formNs) / double(tableNs) << Qt::endl;
    Bench::ratioGoal(QStringLiteral("form-scroll-") + label.toLower(), formNs, tableNs, ScrollGoal);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_DIRS", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    // At least one assessment; an argument that is not a number yields 0 and so becomes 1.
    const int assessments = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    return Bench::forEachAppDatabase(ParamDbSchema(), [assessments](const QString &label, bool) {
        RegisterPersonsData();
        RegisterEvaluationsData();
        // Registers the evaluation forms, which the data registrations above do not include,
        // before the connection is opened.
        RegisterEvaluationsForms();
        GetAppManager()->Connect(true, 0);
        fill(GetAppManager()->Connection()->Database(), assessments);
        scroll(label, assessments);
    });
}
