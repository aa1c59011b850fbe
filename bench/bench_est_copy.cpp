// Copying an income-tax assessment into 40 later years through the assessment form's copy loop
// (with its progress window, offscreen, and the window's events handled between the years)
// against the same CopyAssessment calls made directly (goal: at most 1.2 times).
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_est_copy [years]     (default 40)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EStCopyIntoYears.h"
#include "evaluations/forms/TFrmVxProgress.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsModule.h"
#include "table/CNumberCounter.h"

#include <QApplication>

namespace {

using Bench::check;
using Bench::out;
using namespace EStSchema;

constexpr double LoopGoal = 1.2;
constexpr int Year = 2010;

class WindowProgress : public EStCopyProgress
{
public:
    explicit WindowProgress(TFrmVxProgress &window) : m_window(window) {}
    void Step(const QString &text) override { m_window.Step(text); }

private:
    TFrmVxProgress &m_window;
};

// Assessment 1 of the year for persons 1 and 2 with the year's seeded template, its positions
// applied by the table and a user value on each of them.
void fill()
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM VxPerson")), q);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1), (2)")), q);
    check(q.exec(QStringLiteral("INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                                "VxEStVeranlagungJahr, VxEStVeranlagungAnzKinder, "
                                "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                                "VxEStVeranlagungGeaendert) VALUES (1, %1, 1, 0, 1, 0)")
                     .arg(Year)),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                                "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) VALUES "
                                "(11, 1, 1), (12, 1, 2)")),
          q);
    SyncNumberCounters();
    VxEStVeranlagung table;
    table.Reopen();
    table.Edit();
    table.SelectTemplate();
    table.Post();
    check(q.exec(QStringLiteral("UPDATE VxEStVeranlagungPos SET VxEStVeranlPosWertBenutzer = "
                                "VxEStVeranlPosPosId")),
          q);
    check(q.exec(QStringLiteral("UPDATE VxPersEStVeranlagungPos SET "
                                "VxPersEStVeranlPosWertBenutzer = 1")),
          q);
}

void copy(const QString &label, int years)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    const auto removeCopies = [&] {
        QSqlQuery q(db);
        check(q.exec(QStringLiteral("DELETE FROM VxEStVeranlagung WHERE VxEStVeranlagungJahr > %1")
                         .arg(Year)),
              q);
    };
    VxEStVeranlagung source;
    source.Stmt()->SetLiteral(QStringLiteral("Val_Id"), 1);
    source.Stmt()->AddCondition(VeranlId, QStringLiteral("="), QStringLiteral("Val_Id"));
    source.Reopen();

    const auto direct = [&] {
        for (int year = Year + 1; year <= Year + years; ++year)
            source.CopyAssessment(year, true, true);
    };
    const auto throughLoop = [&] {
        TFrmVxProgress window(nullptr, 1, years, EStCopy::Caption);
        window.show();
        WindowProgress progress(window);
        CopyAssessmentIntoYears(source, {Year + 1, Year + years, true, true}, progress);
    };
    // Alternating rounds, the best of each: the database's own caches warm both alike.
    qint64 directNs = std::numeric_limits<qint64>::max();
    qint64 loopNs = std::numeric_limits<qint64>::max();
    removeCopies();
    direct(); // counters and prepared statements
    for (int round = 0; round < 4; ++round) {
        // Each goes first in every other round: what the server does after a delete of many
        // rows falls on both alike.
        for (int turn = 0; turn < 2; ++turn) {
            removeCopies();
            if ((round + turn) % 2 == 0)
                directNs = std::min(directNs, Bench::best(1, direct));
            else
                loopNs = std::min(loopNs, Bench::best(1, throughLoop));
        }
    }
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxEStVeranlagung")), q);
    check(q.next(), q);
    const int assessments = q.value(0).toInt();
    q.finish();
    removeCopies();
    out() << label << ": copying a two-person assessment with user values into " << years
          << " years (" << assessments - 1 << " copies after the last round)\n"
          << "  CopyAssessment called directly:        " << directNs / 1e6 << " ms\n"
          << "  the copy loop with its progress window: " << loopNs / 1e6 << " ms\n"
          << "  ratio:                                  " << double(loopNs) / double(directNs)
          << Qt::endl;
    Bench::ratioGoal(QStringLiteral("loop-") + label.toLower(), loopNs, directNs, LoopGoal);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 40;
    return Bench::forEachAppDatabase(ParamDbSchema(), [years](const QString &label, bool) {
        RegisterPersonsData();
        RegisterEvaluationsData();
        GetAppManager()->Connect(true, 0);
        fill();
        copy(label, years);
    });
}
