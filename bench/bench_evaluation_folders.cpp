// Evaluation folders. The run over 60 file pages of about 1 MB each, contents off (copying the
// pages into the run's folder, merging them with qpdf and replacing the target), against qpdf
// merging the same files directly: at most 1.5 times. The generation form's FillParameters
// over folders of 5, 20 and 80 evaluation pages of one kind (whose form is cached), for three
// persons with three parameters each: the time per row must stay flat (80 pages at most 20
// times 5). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server (the
// merge, which needs no database, runs once).
//
//   bench_evaluation_folders [rounds]     (default 3)
#include "BenchSupport.h"
#include "CFormRegistry.h"
#include "CSqlConnection.h"
#include "HouseholdSchemas.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/forms/TFrmVxPersAuswMappeGen.h"
#include "evaluations/forms/VxFolderGeneration.h"
#include "print/CPrintRunner.h"
#include "tests/evaluations/forms/FolderTestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

// Sixty generated page files feed the merge comparison, and the check after the run expects
// exactly this many pages in the merged target.
constexpr int FilePages = 60;
// Each page file is padded to 1024 * 1024 = 1,048,576 bytes, so both sides merge roughly 60 MiB of
// input.
constexpr qsizetype PageBytes = 1024 * 1024;
// Each value is both a folder's page count and its id: fill inserts folder 5, 20 and 80 under
// those ids, and parameters finds them by the same value, with times[0] and times[2] belonging to
// 5 and 80 pages.
const int PageCounts[] = {5, 20, 80};

// An evaluation whose defaults cost nothing: the form's own work is what is measured.
class CheapEvaluation : public TFrmVxPersAuswBasis
{
public:
    using TFrmVxPersAuswBasis::TFrmVxPersAuswBasis;
    // Supplies no person table; the only data this class contributes is the parameter defaults
    // below.
    CDbTable *GetPersonTable() override { return nullptr; }
    void GetParameterDefault(int personId, int parameterId, Variant &value) override
    {
        // The default is built from the two ids alone, with no lookup: person 1, parameter 3 gives
        // "1/3".
        value = QStringLiteral("%1/%2").arg(personId).arg(parameterId);
    }
};

void merge(int rounds)
{
    // Without the merge tool neither side can run, so the benchmark exits with 1 before writing
    // any file.
    if (VxFolderGeneration::MergeTool().isEmpty()) {
        out() << "qpdf is missing" << Qt::endl;
        std::exit(1);
    }
    // The page files, the direct merge and the run's target all live here and are removed when
    // merge returns.
    QTemporaryDir dir;
    QStringList files;
    VxFolderRunInput input;
    for (int i = 1; i <= FilePages; ++i) {
        const QString file = dir.filePath(QStringLiteral("Seite %1.pdf").arg(i));
        // Each page is 595 x 842 points, padded to PageBytes; any write failure aborts.
        if (!FolderTestFiles::WritePdf(file, 595, 842, PageBytes)) {
            out() << "cannot write " << file << Qt::endl;
            std::exit(1);
        }
        files << file;
        // One entry per file in the same order as files, so both merges see the same page
        // sequence.
        input.pages.append({i, 2, file, QStringLiteral("Seite %1").arg(i)});
    }
    input.targetFile = dir.filePath(QStringLiteral("Mappe.pdf"));
    // The default seams are kept, but open, warn and progress are replaced: the timed run opens no
    // viewer, reports no progress and aborts on any warning.
    VxFolderRunSeams seams = VxFolderRunSeams::Defaults(nullptr);
    seams.open = [](const QString &) {};
    seams.warn = [](const QString &message) {
        out() << message << Qt::endl;
        std::exit(1);
    };
    seams.progress = nullptr;

    // The direct merge writes its own file, so it never touches the run's target.
    const QString direct = dir.filePath(QStringLiteral("direkt.pdf"));
    const qint64 baseline = Bench::best(rounds, [&] {
        QProcess qpdf;
        // The arguments --empty --pages f1 … f60 -- direkt.pdf start from an empty document and
        // append every page of each file in order.
        qpdf.start(VxFolderGeneration::MergeTool(),
                   QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")} + files +
                       QStringList{QStringLiteral("--"), direct});
        // waitForFinished(-1) waits without a timeout. A process that fails to start or exits
        // non-zero aborts the benchmark.
        if (!qpdf.waitForFinished(-1) || qpdf.exitCode() != 0) {
            out() << "qpdf failed" << Qt::endl;
            std::exit(1);
        }
    });
    // Each round builds a fresh generation from the same input and seams. Each round writes the
    // same target, so the file checked below comes from the last round.
    const qint64 run = Bench::best(rounds, [&] {
        VxFolderGeneration generation(input, seams);
        generation.Run();
    });
    const QStringList sizes = FolderTestFiles::PageSizes(input.targetFile);
    // The times are in nanoseconds, so dividing by 1,000,000 gives ms: a baseline of 400,000,000
    // prints 400 ms.
    out() << FilePages << " file pages of " << PageBytes / 1024 << " KiB: qpdf directly "
          << baseline / 1000000 << " ms, the run " << run / 1000000 << " ms, "
          << QFileInfo(input.targetFile).size() / 1024 << " KiB, " << sizes.size() << " pages"
          << Qt::endl;
    if (sizes.size() != FilePages) {
        out() << "not every page merged" << Qt::endl;
        std::exit(1);
    }
    // Goal: the run takes at most 1.5 times the direct merge, so a 400 ms qpdf merge allows 600
    // ms.
    Bench::ratioGoal(QStringLiteral("merge-60-file-pages-vs-qpdf"), run, baseline, 1.5);
}

// Three persons (Anna with her husband and daughter), one person-specific kind with three
// parameters, and folders 5, 20 and 80 with that many evaluation pages.
void fill(QSqlQuery &q)
{
    // Every statement goes through check together with the query that ran it.
    const auto exec = [&q](const QString &sql) { check(q.exec(sql), q); };
    exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmBezTypEhe'"));
    exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '2' WHERE VxParamName = "
                        "'PrmBezTypKind'"));
    exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                        "(1, 'Anders', 'Anna'), (2, 'Anders', 'Bernd'), (3, 'Anders', 'Clara')"));
    exec(QStringLiteral("INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1), (2, 1, 3, 3, 2)"));
    // Kind 90 is person-specific, and its class name is the one main registers CheapEvaluation
    // under.
    exec(QStringLiteral("INSERT INTO VxPersAuswArt (VxPersAuswArtId, VxPersAuswArtBez, "
                        "VxPersAuswArtClsName, VxPersAuswArtPersSpezifisch) VALUES "
                        "(90, 'Bench', 'TFrmBenchAuswertung', 1)"));
    // Three parameters for kind 90. With three persons, each page yields 3 × 3 = 9 parameter rows,
    // which is the count parameters checks.
    exec(QStringLiteral("INSERT INTO VxPersAuswArtParam (VxPersAuswArtPrmArtId, "
                        "VxPersAuswArtPrmId, VxPersAuswArtPrmBez, VxPersAuswArtPrmTyp, "
                        "VxPersAuswArtPrmAuswahl) VALUES (90, 1, 'Eins', 2, 0), "
                        "(90, 2, 'Zwei', 2, 0), (90, 3, 'Drei', 3, 0)"));
    // Page ids keep counting across folders: 1–5, then 6–25, then 26–105, so no id repeats.
    int page = 0;
    for (int count : PageCounts) {
        // The folder id equals its page count, and the name pads it to three digits: 5 gives
        // 'Mappe 005'.
        exec(QStringLiteral("INSERT INTO VxPersAuswMappe (VxPersAuswMappeId, VxPersAuswMappeBez) "
                            "VALUES (%1, 'Mappe %2')")
                 .arg(count)
                 .arg(count, 3, 10, QLatin1Char('0')));
        QStringList values;
        // Each tuple holds the running id, the folder id, position n, type 1, value '90' (the kind
        // inserted above) and the title 'Seite n'.
        for (int n = 1; n <= count; ++n)
            values << QStringLiteral("(%1, %2, %3, 1, '90', 'Seite %3')")
                          .arg(++page)
                          .arg(count)
                          .arg(n);
        exec(QStringLiteral("INSERT INTO VxPersAuswMappeSeite (VxPersAuswMappeSeiteId, "
                            "VxPersAuswMappeSeiteMappeId, VxPersAuswMappeSeiteNr, "
                            "VxPersAuswMappeSeiteTypId, VxPersAuswMappeSeiteWert, "
                            "VxPersAuswMappeSeiteBez) VALUES ") +
             values.join(u','));
    }
}

void parameters(const QString &label, int rounds)
{
    TFrmVxPersAuswMappeGen form;
    form.cboPerson->setCurrentIndex(form.cboPerson->findData(1));
    // setCurrentIndex does not emit activated, because Qt emits activated only on user choice.
    // Emitting it makes the form react as if the user had picked person 1.
    emit form.cboPerson->activated(form.cboPerson->currentIndex());
    qint64 times[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // Folder ids are the page counts, as fill inserted them.
        const int index = form.cboMappe->findData(PageCounts[i]);
        form.cboMappe->setCurrentIndex(index);
        emit form.cboMappe->activated(index);
        // Only FillParameters is timed; the folder switch above happens once, outside the rounds.
        times[i] = Bench::best(rounds, [&] { form.FillParameters(); });
        const int rows = form.Parameters()->RecordCount();
        out() << label << ": " << PageCounts[i] << " pages: " << times[i] / 1000 << " us, " << rows
              << " rows" << Qt::endl;
        // Expected rows: 5 pages give 45, 20 give 180, 80 give 720.
        if (rows != PageCounts[i] * 9) {
            out() << "not every parameter listed" << Qt::endl;
            std::exit(1);
        }
    }
    // 16 times the pages may take at most 20 times as long, which keeps the time per row roughly
    // flat.
    Bench::ratioGoal(QStringLiteral("fill-parameters-80-vs-5-pages-") + label.toLower(), times[2],
                     times[0], 20.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets are created without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The XDG configuration paths point into a temporary directory, so settings resolved through
    // them stay out of the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // A missing or non-numeric argument cannot drop below one round: toInt gives 0 and std::max
    // raises it to 1.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    merge(rounds);
    // Registered before any database is filled, so the class name stored for kind 90 is known when
    // the form reads it.
    RegisterFormClass<CheapEvaluation>(QStringLiteral("TFrmBenchAuswertung"));
    QList<CDbSchema> schemas = Bench::householdSchemas();
    schemas << EvaluationKindsDbSchema();
    // The label names the database, in the output and, lowercased, in the goal name.
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<Bench::EmployeeUser>());
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        QSqlQuery q(db);
        // All test rows go in one transaction and are committed before the form reads them.
        db.transaction();
        fill(q);
        db.commit();
        parameters(label, rounds);
    });
}
