// The evaluation folder run: page order, persons, charts, contents and the pages that give
// nothing, with recorders in place of the printers, merger and busy window; then with the real
// FOP and qpdf, including merges that fail and must keep the earlier file.

#include "../HouseholdTestDatabase.h"
#include "CFormRegistry.h"
#include "EvaluationsFormsFixture.h"
#include "FolderTestFiles.h"
#include "VxApplicationTestMain.h"
#include "VxError.h"
#include "VxTestDatabases.h"
#include "evaluations/forms/VxFolderGeneration.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QDomDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using TestFolderEvaluation = FolderTestFiles::TestFolderEvaluation;

namespace {

// Runs VxFolderGeneration against a temporary install root and output folder set up by
// FolderFixture. A Recorder's Seams swap the run's injected functions for ones that log into its
// lists: form creation, evaluation print, XSL-FO rendering, merge, open, warn and progress. Each
// test builds a VxFolderRunInput with Input(), calls Run(), then checks the recorded busy texts,
// merged part names and bytes, rendered texts, contents, warnings and the target file. With
// Seams(true) the print, render and merge seams keep their defaults, so the real tools run; those
// tests skip when a tool cannot be found. TestFolderEvaluation::alive and runFolders() confirm
// that the forms and run folders are gone afterwards, including after failures.
const int Kind = 5;         // not person-specific
// Both kinds map to TestFolderEvaluation in FolderFixture::Input. A page selects its kind by the
// text of the number, as in QString::number(Kind).
const int PersonalKind = 7; // person-specific

// Forward declaration: RecordingProgress holds a Recorder reference, and its methods are defined
// only after Recorder is complete.
struct Recorder;

// The progress object the run gets from seams.progress. It writes Start, Step and Finish into the
// Recorder, so a test sees the step count, each busy text in order, and whether Finish was
// reached.
class RecordingProgress : public VxFolderProgress
{
public:
    explicit RecordingProgress(Recorder &r) : m_r(r) {}
    void Start(int steps) override;
    void Step(const QString &text) override;
    void Finish() override;

private:
    // A reference, so the Recorder must outlive the progress object. In every test the Recorder is
    // a local declared before the run.
    Recorder &m_r;
};

// Records what the run asks of printers, merger, opener, warning and busy window. The
// evaluation print writes a small PDF and the form's charts; FOP writes a small PDF and keeps
// the document's text.
struct Recorder
{
    // Stays -1 when Start is never called; early-refusal tests compare against -1.
    int range = -1;
    // Busy texts in the order Step received them, one per page plus the contents and merge steps.
    QStringList steps;
    bool finished = false;
    // File names without folder of the parts handed to merge, in order. mergedBytes holds their
    // contents at merge time, with an empty array for an unreadable part.
    QStringList merged;
    QList<QByteArray> mergedBytes;
    QStringList rendered; // style sheet file name + ":" + document
    QStringList opened;
    QStringList warnings;
    // Counts createForm calls, including those for a class that is not registered.
    // pagesThatGiveNothing expects 2.
    int created = 0;

    // Starts from the default seams. realTools keeps the default print, render and merge. open,
    // warn and progress are replaced in both cases, so no file is opened and no window is shown.
    VxFolderRunSeams Seams(bool realTools = false)
    {
        VxFolderRunSeams seams = VxFolderRunSeams::Defaults(nullptr);
        // The default createForm is captured by value as base. The wrapper can then call it after
        // seams.createForm has been overwritten, instead of calling itself.
        seams.createForm = [this, base = seams.createForm](const QString &className) {
            ++created;
            return base(className);
        };
        if (!realTools) {
            // Fake evaluation print. It runs the form's Prepare with person, currency and
            // relations, writes a 100x100 PDF at base.pdf, and lets the form export its charts
            // under the base_Grph prefix. Picture names such as Mappe Anders_P1_Seite2_Grph1.jpg
            // in personsAndCharts come from that prefix.
            seams.printEvaluation = [](TFrmVxPersAuswBasis *form, int person, int currency,
                                       Variant &charts, const QString &base,
                                       const RPersAuswRelations &relations) {
                form->Prepare(person, currency, relations);
                FolderTestFiles::WritePdf(base + QStringLiteral(".pdf"), 100, 100);
                form->ExportGraphics(base + QStringLiteral("_Grph"), charts);
            };
            // Fake FOP. It reads the XML, collects the text of each leaf element in document
            // order, logs "sheet:text|text" and writes a 100x100 PDF. For example, the contents
            // page logs "TFrmVxPersAuswMappeGen.xsl:Jahresgespräch für Anders,
            // Anna|Broschüre|Vermögen".
            seams.renderXslFo = [this](const QString &xml, const QString &xsl, const QString &pdf) {
                QDomDocument doc;
                QFile file(xml);
                // If the XML cannot be read, doc stays empty and walk gets a null element. That
                // element has no children and no text, so the entry is just the sheet name and a
                // colon.
                if (file.open(QIODevice::ReadOnly))
                    doc.setContent(&file);
                QStringList texts;
                // std::function is used because the lambda calls itself; it captures its own
                // variable by reference.
                const std::function<void(const QDomElement &)> walk = [&](const QDomElement &e) {
                    // Only elements without child elements contribute text. A parent's text()
                    // would repeat all its children's text joined together.
                    if (e.firstChildElement().isNull() && !e.text().isEmpty())
                        texts << e.text();
                    for (QDomElement c = e.firstChildElement(); !c.isNull();
                         c = c.nextSiblingElement())
                        walk(c);
                };
                walk(doc.documentElement());
                rendered << QFileInfo(xsl).fileName() + u':' + texts.join(u'|');
                FolderTestFiles::WritePdf(pdf, 100, 100);
            };
            // Fake merge. It records each part's name and bytes, then writes "neu" as the target.
            // It does not check that the parts are PDFs.
            seams.merge = [this](const QStringList &parts, const QString &target) {
                for (const QString &part : parts) {
                    merged << QFileInfo(part).fileName();
                    QFile file(part);
                    mergedBytes << (file.open(QIODevice::ReadOnly) ? file.readAll() : "");
                }
                QFile out(target);
                if (out.open(QIODevice::WriteOnly))
                    out.write("neu");
            };
        }
        // Opening, warnings and progress are recorded for both fake and real tools. Each progress
        // request gets a fresh object bound to this Recorder.
        seams.open = [this](const QString &target) { opened << target; };
        seams.warn = [this](const QString &message) { warnings << message; };
        seams.progress = [this] { return std::make_unique<RecordingProgress>(*this); };
        return seams;
    }
};

void RecordingProgress::Start(int steps)
{
    m_r.range = steps;
}
void RecordingProgress::Step(const QString &text)
{
    m_r.steps << text;
}
void RecordingProgress::Finish()
{
    m_r.finished = true;
}

// Returns an empty array when the file cannot be opened. Comparisons with "alt" therefore also
// prove the earlier target still exists.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs pdftotext with its output sent to stdout ("-") as UTF-8, and waits up to 60 s. The result
// is whatever was written, so it is empty if the program did not start. The caller checks for the
// executable first.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The run folders left below the private folder.
QStringList runFolders()
{
    // Lists subfolders named Mappe-* in the private temp dir. Tests expect none after a run,
    // whether it succeeded or threw.
    return QDir(CPrintRunner::PrivateTempDir())
        .entryList({QStringLiteral("Mappe-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// An install root with the program's print style sheets, the test evaluation's sheet and a
// samples folder; the test evaluation registered; all undone at the end.
class FolderFixture : public EvaluationsFormsFixture
{
public:
    // extra adds schemas to the base fixture's SQLite test database; realEvaluationWithCharts
    // passes the household schemas. The fixture is built with AuthRight::All.
    explicit FolderFixture(const QList<CDbSchema> &extra = {})
        : EvaluationsFormsFixture(VxTestDatabases::SQLite, true, AuthRight::All, extra)
    {
        // The sheets come from the folder that holds the test data Grafik.xsl. They are copied
        // into root/print/xsl.
        const QDir source = QFileInfo(QFINDTESTDATA("../../../print/xsl/Grafik.xsl")).absoluteDir();
        QDir(root.path()).mkpath(QStringLiteral("print/xsl"));
        // The folder where Sample writes. Page values of the form "[BSP]/name" resolve here, as
        // the path expected in missingFilePageNamed (root/Beispiele/Angebot.pdf) shows.
        QDir(root.path()).mkpath(QStringLiteral("Beispiele"));
        const QString xsl = root.filePath(QStringLiteral("print/xsl"));
        for (const QString &name :
             {QStringLiteral("generic-common.xsl"), QStringLiteral("Grafik.xsl"),
              QStringLiteral("TFrmVxPersAuswMappeGen.xsl"),
              QStringLiteral("TFrmVxPersAnlagen.xsl")})
            QFile::copy(source.filePath(name), QDir(xsl).filePath(name));
        FolderTestFiles::WriteEvaluationStyleSheet(xsl, TestFolderEvaluation::ClassName);
        // Points the run at root for style sheets and samples; the destructor resets it with an
        // empty string.
        SetInstallRootOverride(root.path());
        RegisterFormClass<TestFolderEvaluation>(TestFolderEvaluation::ClassName);
        // Cleared so that each test sees only the parameters its own run passed to the test
        // evaluation.
        TestFolderEvaluation::parameters.clear();
    }
    // Undoes the registration and override in the destructor body. That runs before the members
    // root and out, and their folders, are destroyed.
    ~FolderFixture()
    {
        UnregisterFormClass(TestFolderEvaluation::ClassName);
        SetInstallRootOverride(QString());
        TestFolderEvaluation::parameters.clear();
    }

    // Declares three kinds; kind 9 names the unregistered class TFrmGibtEsNicht. It also sets
    // three persons and a target "Mappe Anders.pdf" in out. The target's base name prefixes every
    // part, as in "Mappe Anders_Seite1.pdf", and the first person's name appears in the contents
    // title "für Anders, Anna".
    VxFolderRunInput Input(const QList<VxFolderPage> &pages) const
    {
        VxFolderRunInput input;
        input.folderName = QStringLiteral("Jahresgespräch");
        input.pages = pages;
        // The bool is true only for PersonalKind. personsAndCharts shows that such a page gives
        // one part per person (P1 to P3) and contents entries such as "Liquidität(Anders, Anna)".
        input.kinds = {{Kind, {TestFolderEvaluation::ClassName, false}},
                       {PersonalKind, {TestFolderEvaluation::ClassName, true}},
                       {9, {QStringLiteral("TFrmGibtEsNicht"), false}}};
        input.persons = {{1, QStringLiteral("Anders, Anna")},
                         {2, QStringLiteral("Anders, Bernd")},
                         {3, QStringLiteral("Anders, Clara")}};
        input.currencyId = 1;
        input.targetFile = QDir(out.path()).filePath(QStringLiteral("Mappe Anders.pdf"));
        return input;
    }
    // Writes a one-page PDF of the given size under root/Beispiele. The default size shows up in
    // PageSizes checks as "200x300".
    QString Sample(const QString &name, int width = 200, int height = 300)
    {
        const QString file = root.filePath(QStringLiteral("Beispiele/") + name);
        FolderTestFiles::WritePdf(file, width, height);
        return file;
    }

    // Both folder names contain a space, so every run's source and target paths contain spaces.
    QTemporaryDir root{QDir::temp().filePath(QStringLiteral("Install Root-XXXXXX"))};
    QTemporaryDir out{QDir::temp().filePath(QStringLiteral("Kunden Mappen-XXXXXX"))};
};

} // namespace

class TestFolderGeneration : public QObject
{
    Q_OBJECT
private slots:
    void pagesInNumberOrderWithContents();
    void personsAndCharts();
    void pagesThatGiveNothing();
    void missingFilePageNamed_data();
    void missingFilePageNamed();
    void emptyFileNameStartsNothing();
    void failingEvaluationKeepsNothing();
    void realToolsMergeInOrder();
    void realEvaluationWithCharts();
    void failedMergeKeepsEarlierFile_data();
    void failedMergeKeepsEarlierFile();
    void targetCheckedBeforeRendering_data();
    void targetCheckedBeforeRendering();
    void mergeWritesNothingBesideTarget();
    void filePageTitles_data();
    void filePageTitles();
};

void TestFolderGeneration::pagesInNumberOrderWithContents()
{
    FolderFixture app;
    Recorder r;
    const QString brochure = app.Sample(QStringLiteral("Broschüre 1.pdf"));
    // Page fields: page number, type, value, description. Type 2 pages carry a file path; type 1
    // pages carry a kind number. They are listed out of order to show that the run sorts by page
    // number.
    VxFolderRunInput input =
        app.Input({{10, 1, QString::number(Kind), QStringLiteral("Vermögen")},
                   {1, 2, QStringLiteral("[BSP]/Broschüre 1.pdf"), QStringLiteral("Broschüre")},
                   {3, 2, QStringLiteral("[BSP]/fehlt.pdf"), QStringLiteral("Antrag")}});
    input.contents = true;
    VxFolderGeneration run(input, r.Seams());
    const VxFolderRunResult result = run.Run();

    // Five steps: three pages, the missing file page included, then contents and merge.
    QCOMPARE(r.range, 5);
    QCOMPARE(
        r.steps,
        QStringList({QStringLiteral("Seite 1 - Broschüre"), QStringLiteral("Seite 3 - Antrag"),
                     QStringLiteral("Seite 10 - Vermögen"), VxFolderGeneration::ContentsBusyText,
                     VxFolderGeneration::MergeBusyText}));
    QVERIFY(r.finished);
    // The missing file page gives neither part nor contents entry, and is named afterwards.
    QCOMPARE(r.merged, QStringList({QStringLiteral("Mappe Anders_Inhalt.pdf"),
                                    QStringLiteral("Mappe Anders_Seite1.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite10.pdf")}));
    // Index 1 is the brochure's part. Its bytes equal the sample file, so a file page's part is a
    // copy of the file.
    QCOMPARE(r.mergedBytes[1], readAll(brochure));
    // The file page's part goes with the run; the file itself stays.
    QCOMPARE(FolderTestFiles::PageSizes(brochure), QStringList{QStringLiteral("200x300")});
    QCOMPARE(result.contents,
             QStringList({QStringLiteral("Broschüre"), QStringLiteral("Vermögen")}));
    // A single render: the contents page, with the folder name and first person as title, then one
    // entry per page that gave a part.
    QCOMPARE(r.rendered, QStringList{QStringLiteral("TFrmVxPersAuswMappeGen.xsl:Jahresgespräch "
                                                    "für Anders, Anna|Broschüre|Vermögen")});
    // Only the missing file page is warned about, named by its busy text.
    QCOMPARE(r.warnings.size(), 1);
    QVERIFY(r.warnings[0].contains(QStringLiteral("Seite 3 - Antrag")));
    QCOMPARE(r.opened, QStringList{input.targetFile});
    // Zero means every form the run created was destroyed again.
    QCOMPARE(TestFolderEvaluation::alive, 0);
    QVERIFY(runFolders().isEmpty());
}

void TestFolderGeneration::personsAndCharts()
{
    FolderFixture app;
    Recorder r;
    VxFolderRunInput input =
        app.Input({{1, 1, QString::number(PersonalKind), QStringLiteral("Liquidität")},
                   {2, 1, QString::number(Kind), QStringLiteral("Vermögen")},
                   {3, 1, QString::number(Kind), QStringLiteral("Prognose")}});
    input.relations.IncludeMate = true;
    // Page 2: one chart for the main person; Bernd's value is never asked for (the kind is
    // not person-specific). Page 3: three charts.
    input.parameters = {{2, 1, 1, QStringLiteral("1")},
                        {2, 2, 1, QStringLiteral("3")},
                        {3, 1, 1, QStringLiteral("3")},
                        {1, 3, 2, QStringLiteral("ja")}};
    // relations, including IncludeMate, reach each form's Prepare through the printEvaluation
    // seam.
    VxFolderGeneration run(input, r.Seams());
    const VxFolderRunResult result = run.Run();

    // The test evaluation records each parameter as "<third field>=<value>" in page order: page 1
    // for person 3, then pages 2 and 3. The row for Bernd on page 2 is absent.
    QCOMPARE(TestFolderEvaluation::parameters,
             QStringList({QStringLiteral("2=ja"), QStringLiteral("1=1"), QStringLiteral("1=3")}));
    // A person-specific page gives one entry per person, with the name in brackets. A page with
    // one chart gets "- Grafik"; with several, each is numbered.
    QCOMPARE(
        result.contents,
        QStringList({QStringLiteral("Liquidität(Anders, Anna)"),
                     QStringLiteral("Liquidität(Anders, Bernd)"),
                     QStringLiteral("Liquidität(Anders, Clara)"), QStringLiteral("Vermögen"),
                     QStringLiteral("Vermögen - Grafik"), QStringLiteral("Prognose"),
                     QStringLiteral("Prognose - Grafik 1"), QStringLiteral("Prognose - Grafik 2"),
                     QStringLiteral("Prognose - Grafik 3")}));
    // A single chart part is named _Graph without a number, but its picture is still Grph1, as the
    // rendered list below shows.
    QCOMPARE(r.merged, QStringList({QStringLiteral("Mappe Anders_P1_Seite1.pdf"),
                                    QStringLiteral("Mappe Anders_P2_Seite1.pdf"),
                                    QStringLiteral("Mappe Anders_P3_Seite1.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite2.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite2_Graph.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite3.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite3_Graph1.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite3_Graph2.pdf"),
                                    QStringLiteral("Mappe Anders_P1_Seite3_Graph3.pdf")}));
    // Chart pages name their picture without folder; contents off: no contents page.
    QCOMPARE(r.rendered,
             QStringList({QStringLiteral("Grafik.xsl:Mappe Anders_P1_Seite2_Grph1.jpg"),
                          QStringLiteral("Grafik.xsl:Mappe Anders_P1_Seite3_Grph1.jpg"),
                          QStringLiteral("Grafik.xsl:Mappe Anders_P1_Seite3_Grph2.jpg"),
                          QStringLiteral("Grafik.xsl:Mappe Anders_P1_Seite3_Grph3.jpg")}));
    // Three pages plus the merge. Persons and charts add no steps, and there is no contents step
    // because contents is off.
    QCOMPARE(r.range, 4);
    QVERIFY(r.warnings.isEmpty());
}

void TestFolderGeneration::pagesThatGiveNothing()
{
    FolderFixture app;
    Recorder r;
    app.Sample(QStringLiteral("Antrag.pdf"));
    // In order: an unknown kind, a kind whose evaluation gives nothing, a kind without a
    // registered class, a value that is not a number, and a file page that exists.
    VxFolderRunInput input =
        app.Input({{1, 1, QStringLiteral("99"), QStringLiteral("gelöschte Art")},
                   {2, 1, QString::number(Kind), QStringLiteral("ohne Einkommen")},
                   {3, 1, QStringLiteral("9"), QStringLiteral("Art ohne Klasse")},
                   {4, 1, QStringLiteral("keine Zahl"), QStringLiteral("kaputter Wert")},
                   {5, 2, QStringLiteral("[BSP]/Antrag.pdf"), QStringLiteral("Antrag")}});
    // Page 2's parameter "nein" makes the test evaluation give no part, though its form is still
    // created.
    input.parameters = {{2, 1, 2, QStringLiteral("nein")}};
    VxFolderGeneration run(input, r.Seams());
    const VxFolderRunResult result = run.Run();
    QCOMPARE(r.merged, QStringList{QStringLiteral("Mappe Anders_Seite5.pdf")});
    QCOMPARE(result.contents, QStringList{QStringLiteral("Antrag")});
    // Pages that by their nature give nothing are no missing pages.
    QVERIFY(r.warnings.isEmpty());
    // Five pages plus the merge. Pages that give nothing still get a busy step.
    QCOMPARE(r.steps.size(), 6);
    QCOMPARE(r.created, 2); // the page "ohne Einkommen" and the unknown class
    QCOMPARE(TestFolderEvaluation::alive, 0);
}

void TestFolderGeneration::missingFilePageNamed_data()
{
    QTest::addColumn<QByteArray>("content"); // of the page's file; none: the file is gone
    QTest::addColumn<QString>("state");
    // A null array means no file is created, so the page's file does not exist.
    QTest::newRow("deleted by the attachment sweeper") << QByteArray() << "wurde nicht gefunden";
    // A non-null empty array means the file is created with zero bytes.
    QTest::newRow("empty") << QByteArray("") << "ist leer";
}

// A folder whose only page is a PDF file that is gone (a copy of an attachment the sweeper
// deleted) or empty writes nothing, keeps the earlier file and says which file it looked for.
void TestFolderGeneration::missingFilePageNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, state);
    FolderFixture app;
    Recorder r;
    const QString file = app.root.filePath(QStringLiteral("Beispiele/Angebot.pdf"));
    // isNull separates the two rows. Opening for writing creates an empty file, which is closed
    // when empty goes out of scope.
    if (!content.isNull()) {
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    VxFolderRunInput input = app.Input(
        {{1, 2, QStringLiteral("[BSP]/Angebot.pdf"), QStringLiteral("[BSP]/Angebot.pdf")}});
    QFile earlier(input.targetFile);
    // "alt" marks the earlier target, so the test can prove it is untouched.
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("alt") == 3);
    earlier.close();
    QString error;
    try {
        VxFolderGeneration(input, r.Seams()).Run();
    } catch (const VxError &e) {
        error = e.message();
    }
    // The message is the merge-failed text, the no-content text, then one line per missing page.
    // Each line has the cleaned path and whether the file was missing or empty.
    QCOMPARE(error, VxFolderGeneration::MergeFailedText + VxFolderGeneration::NoContentText +
                        QStringLiteral("\nSeite 1 - Angebot (die Datei „%1“ %2)")
                            .arg(QDir::cleanPath(file), state));
    QVERIFY(r.merged.isEmpty());
    QVERIFY(r.opened.isEmpty());
    QCOMPARE(readAll(input.targetFile), QByteArray("alt"));
}

void TestFolderGeneration::emptyFileNameStartsNothing()
{
    FolderFixture app;
    Recorder r;
    VxFolderRunInput input = app.Input({{1, 1, QString::number(Kind), QStringLiteral("V")}});
    input.targetFile.clear();
    VxFolderGeneration run(input, r.Seams());
    // QVERIFY_THROWS_EXCEPTION checks only the type, so Run is called again to read the message.
    QVERIFY_THROWS_EXCEPTION(VxError, run.Run());
    try {
        run.Run();
    } catch (const VxError &e) {
        QCOMPARE(e.message(), VxFolderGeneration::NoFileNameText);
    }
    // Nothing was created and progress never started: the empty name is refused before any page.
    QCOMPARE(r.created, 0);
    QCOMPARE(r.range, -1);
    QVERIFY(r.merged.isEmpty() && r.opened.isEmpty());
}

void TestFolderGeneration::failingEvaluationKeepsNothing()
{
    FolderFixture app;
    Recorder r;
    app.Sample(QStringLiteral("Antrag.pdf"));
    VxFolderRunInput input =
        app.Input({{1, 2, QStringLiteral("[BSP]/Antrag.pdf"), QStringLiteral("Antrag")},
                   {2, 1, QString::number(Kind), QStringLiteral("Vermögen")}});
    // The value "fehler" on page 2 makes the test evaluation fail, which must abort the whole run.
    input.parameters = {{2, 1, 3, QStringLiteral("fehler")}};
    QFile earlier(input.targetFile);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("alt") == 3);
    earlier.close();
    VxFolderGeneration run(input, r.Seams());
    QVERIFY_THROWS_EXCEPTION(VxError, run.Run());
    QCOMPARE(TestFolderEvaluation::alive, 0);
    // The progress is finished even though Run threw.
    QVERIFY(r.finished);
    QVERIFY(r.merged.isEmpty() && r.opened.isEmpty());
    QCOMPARE(readAll(input.targetFile), QByteArray("alt"));
    QVERIFY(runFolders().isEmpty());
}

void TestFolderGeneration::realToolsMergeInOrder()
{
    // Both FOP and qpdf must be found; otherwise the test is skipped rather than failed.
    if (CPrintRunner::FindXslFoProcessor().isEmpty() || VxFolderGeneration::MergeTool().isEmpty())
        QSKIP("no FOP or no qpdf");
    FolderFixture app;
    Recorder r;
    app.Sample(QStringLiteral("Broschüre 1.pdf"));
    VxFolderRunInput input =
        app.Input({{2, 2, QStringLiteral("[BSP]/Broschüre 1.pdf"), QStringLiteral("Broschüre")},
                   {1, 1, QString::number(Kind), QStringLiteral("Vermögen")}});
    input.contents = true;
    // One chart for page 1, so the folder gets a chart page.
    input.parameters = {{1, 1, 1, QStringLiteral("1")}};
    VxFolderGeneration run(input, r.Seams(true));
    run.Run();
    // Contents (A4), the evaluation (150 mm square), its chart (A4 landscape), the brochure.
    QCOMPARE(FolderTestFiles::PageSizes(input.targetFile),
             QStringList({QStringLiteral("595x842"), QStringLiteral("425x425"),
                          QStringLiteral("842x595"), QStringLiteral("200x300")}));
    // One picture, from the single chart page.
    QCOMPARE(FolderTestFiles::PictureCount(input.targetFile), 1);
    // Each part numbers its own pages: a total would count the part alone ("Seite 1 von 1").
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = pdfText(input.targetFile);
        QVERIFY2(text.contains(QStringLiteral("Seite 1")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral(" von ")), qPrintable(text));
    }
    QCOMPARE(r.opened, QStringList{input.targetFile});
    QVERIFY(r.warnings.isEmpty());
    // Hidden files are listed too, so this also proves that no temporary file is left beside the
    // target.
    QCOMPARE(QDir(app.out.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Mappe Anders.pdf")});
    QVERIFY(runFolders().isEmpty());
}

void TestFolderGeneration::realEvaluationWithCharts()
{
    if (CPrintRunner::FindXslFoProcessor().isEmpty() || VxFolderGeneration::MergeTool().isEmpty())
        QSKIP("no FOP or no qpdf");
    // Household schemas and registered asset and contract data let the real TFrmVxPersAnlagen form
    // run.
    FolderFixture app(householdSchemas());
    RegisterAssetsData();
    RegisterContractsData();
    // Person 1 and one other asset worth 25000 belong to her, so the overview has data to chart.
    QVERIFY(app.exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                      "(1, 'Anders', 'Anna')",
                      "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
                      "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (18, 1, 'Oldtimer', 25000)"}));
    Recorder r;
    VxFolderRunInput input =
        app.Input({{1, 1, QStringLiteral("1"), QStringLiteral("Vermögensübersicht")}});
    // Adds kind 1 beside the fixture's kinds and maps it to the real form. persons is cut to Anna
    // alone.
    input.kinds.insert(1, {QStringLiteral("TFrmVxPersAnlagen"), false});
    input.persons = {{1, QStringLiteral("Anders, Anna")}};
    const VxFolderRunResult result = VxFolderGeneration(input, r.Seams(true)).Run();
    // The asset overview draws two charts, each a landscape page after the overview.
    QCOMPARE(result.contents, QStringList({QStringLiteral("Vermögensübersicht"),
                                           QStringLiteral("Vermögensübersicht - Grafik 1"),
                                           QStringLiteral("Vermögensübersicht - Grafik 2")}));
    const QStringList sizes = FolderTestFiles::PageSizes(input.targetFile);
    // The overview's own page count is not fixed; only the last two pages, the charts, are checked
    // as landscape.
    QVERIFY(sizes.size() >= 3);
    QCOMPARE(sizes.mid(sizes.size() - 2),
             QStringList({QStringLiteral("842x595"), QStringLiteral("842x595")}));
    QVERIFY(r.warnings.isEmpty());
    QVERIFY(runFolders().isEmpty());
}

void TestFolderGeneration::failedMergeKeepsEarlierFile_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<bool>("withTool");
    QTest::addColumn<bool>("merged");
    // No tool: PATH is emptied and the sample stays a valid PDF.
    QTest::newRow("qpdf-missing") << QByteArray() << false << false;
    // The sample is overwritten with bytes that are not a PDF, so qpdf runs but fails.
    QTest::newRow("part-is-no-pdf") << QByteArray("kein PDF") << true << false;
    // A broken cross-reference table: qpdf repairs it, warns and ends with 3.
    QTest::newRow("repaired-part") << QByteArray("xref") << true << true;
}

void TestFolderGeneration::failedMergeKeepsEarlierFile()
{
    QFETCH(QByteArray, part);
    QFETCH(bool, withTool);
    QFETCH(bool, merged);
    if (VxFolderGeneration::MergeTool().isEmpty())
        QSKIP("no qpdf");
    FolderFixture app;
    Recorder r;
    const QString sample = app.Sample(QStringLiteral("Antrag.pdf"));
    // Puts a 9 in front of the offset after startxref, so the stored offset points to the wrong
    // place.
    if (part == "xref") {
        QByteArray bytes = readAll(sample);
        bytes.replace("startxref\n", "startxref\n9");
        QFile file(sample);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) > 0);
    } else if (!part.isEmpty()) {
        QFile file(sample);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(part) > 0);
    }
    VxFolderRunInput input =
        app.Input({{1, 2, QStringLiteral("[BSP]/Antrag.pdf"), QStringLiteral("Antrag")}});
    QFile earlier(input.targetFile);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("alt") == 3);
    earlier.close();

    // An empty folder used as PATH hides every tool. The scope guard restores PATH even when a
    // QVERIFY returns early.
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    if (!withTool)
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
    VxFolderGeneration run(input, r.Seams(true));
    QString error;
    try {
        run.Run();
    } catch (const VxError &e) {
        error = e.message();
    }
    // Success means no error and a target holding just the sample's 200x300 page. Failure means
    // the message starts with the merge-failed text and "alt" is still there.
    if (merged) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(FolderTestFiles::PageSizes(input.targetFile),
                 QStringList{QStringLiteral("200x300")});
        QCOMPARE(r.opened.size(), 1);
    } else {
        QVERIFY2(error.startsWith(VxFolderGeneration::MergeFailedText), qPrintable(error));
        QCOMPARE(readAll(input.targetFile), QByteArray("alt"));
        QVERIFY(r.opened.isEmpty());
    }
    // In every row the output folder holds exactly one file, the target, old or new.
    QCOMPARE(QDir(app.out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QVERIFY(runFolders().isEmpty());
}

void TestFolderGeneration::targetCheckedBeforeRendering_data()
{
    QTest::addColumn<QString>("target"); // below the output folder
    QTest::addColumn<QString>("reason");
    // The target's parent folder does not exist.
    QTest::newRow("folder-missing") << "fehlt/Mappe.pdf"
                                    << "Den Ordner";
    // The parent path is the file Datei.txt created below.
    QTest::newRow("folder-is-a-file") << "Datei.txt/Mappe.pdf"
                                      << "Den Ordner";
    // The target name is the folder Ordner.pdf created below. The reason strings are matched as
    // substrings of the error.
    QTest::newRow("target-is-a-folder") << "Ordner.pdf"
                                        << "Unter diesem Namen gibt es einen Ordner.";
}

// A target that cannot be written is refused at once, before a page is rendered (which takes
// seconds per page), and nothing is left behind.
void TestFolderGeneration::targetCheckedBeforeRendering()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    FolderFixture app;
    Recorder r;
    QDir(app.out.path()).mkpath(QStringLiteral("Ordner.pdf"));
    QFile file(app.out.filePath(QStringLiteral("Datei.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    VxFolderRunInput input = app.Input({{1, 1, QString::number(Kind), QStringLiteral("Vermögen")}});
    input.targetFile = app.out.filePath(target);
    QString error;
    try {
        VxFolderGeneration(input, r.Seams()).Run();
    } catch (const VxError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(input.targetFile) && error.contains(reason), qPrintable(error));
    // No form created and no progress started: the target was refused before any page was
    // rendered.
    QCOMPARE(r.created, 0);
    QCOMPARE(r.range, -1);
    QVERIFY(r.rendered.isEmpty() && r.merged.isEmpty() && r.opened.isEmpty());
    // Only the two entries the test made remain.
    QCOMPARE(QDir(app.out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("Datei.txt"), QStringLiteral("Ordner.pdf")}));
}

// qpdf writes the merged folder outside the user's folder: a run killed during the merge
// leaves nothing there. Hidden files that a run ended while it replaced the target left beside
// it are cleared; other files stay.
void TestFolderGeneration::mergeWritesNothingBesideTarget()
{
    const QString qpdf = VxFolderGeneration::MergeTool();
    if (qpdf.isEmpty())
        QSKIP("no qpdf");
    FolderFixture app;
    Recorder r;
    app.Sample(QStringLiteral("Antrag.pdf"));
    VxFolderRunInput input =
        app.Input({{1, 2, QStringLiteral("[BSP]/Antrag.pdf"), QStringLiteral("Antrag")}});
    // Two hidden files beside the target: after the run the one ending in -Notiz is kept, and the
    // other is removed.
    const QStringList before = {QStringLiteral(".Mappe Anders.pdf-Notiz"),
                                QStringLiteral(".Mappe Anders.pdf-a1B2c3"),
                                QStringLiteral("Mappe Anders.pdf")};
    for (const QString &name : before) {
        QFile file(app.out.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("alt") == 3);
    }
    // qpdf as the run starts it, listing the target's folder while it writes.
    QTemporaryDir tools;
    // A script named qpdf records an ls -A of the output folder, then execs the real qpdf with the
    // same arguments. qpdf was resolved before PATH changed, so the exec does not call the script
    // again.
    const QString wrapper = tools.filePath(QStringLiteral("qpdf"));
    {
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nls -A \"%1\" > \"%2/listing.txt\"\n"
                                    "exec \"%3\" \"$@\"\n")
                         .arg(app.out.path(), tools.path(), qpdf)
                         .toUtf8());
    }
    // Owner-only read, write and execute, so the script can be run.
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    // Puts the script's folder first in PATH, separated by a colon, so the run finds the script
    // before the real qpdf.
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);

    VxFolderGeneration(input, r.Seams(true)).Run();
    // The listing taken while qpdf ran shows nothing new beside the target, and the -a1B2c3 file
    // already gone.
    QCOMPARE(QString::fromUtf8(readAll(tools.filePath(QStringLiteral("listing.txt"))))
                 .split(u'\n', Qt::SkipEmptyParts),
             QStringList(
                 {QStringLiteral(".Mappe Anders.pdf-Notiz"), QStringLiteral("Mappe Anders.pdf")}));
    QCOMPARE(QDir(app.out.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList(
                 {QStringLiteral(".Mappe Anders.pdf-Notiz"), QStringLiteral("Mappe Anders.pdf")}));
    // The target is now the merged sample, replacing "alt".
    QCOMPARE(FolderTestFiles::PageSizes(input.targetFile), QStringList{QStringLiteral("200x300")});
    QVERIFY(runFolders().isEmpty());
}

void TestFolderGeneration::filePageTitles_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("title");
    // As the definition form derives it: the path.
    QTest::newRow("description-is-the-value") << "[BSP]/Broschüre 1.pdf"
                                              << "[BSP]/Broschüre 1.pdf"
                                              << "Broschüre 1";
    // <root> is replaced in the test with the install root path, giving the resolved form of the
    // value.
    QTest::newRow("description-is-the-resolved-path") << "[BSP]/Broschüre 1.pdf"
                                                      << "<root>/Beispiele/Broschüre 1.pdf"
                                                      << "Broschüre 1";
    QTest::newRow("no-description") << "[BSP]/Broschüre 1.pdf"
                                    << ""
                                    << "Broschüre 1";
    // A Windows path with an upper-case extension. The title drops folder and extension, and the
    // file is missing here.
    QTest::newRow("windows-path") << "C:\\Prospekte\\Riester 2024.PDF"
                                  << "C:\\Prospekte\\Riester 2024.PDF"
                                  << "Riester 2024";
    QTest::newRow("own-description") << "[BSP]/Broschüre 1.pdf"
                                     << "Altersvorsorge im Überblick"
                                     << "Altersvorsorge im Überblick";
}

// A file page's contents entry, busy text and missing-page name: its description, never the
// path of the adviser's disk.
void TestFolderGeneration::filePageTitles()
{
    QFETCH(QString, value);
    QFETCH(QString, description);
    QFETCH(QString, title);
    FolderFixture app;
    Recorder r;
    app.Sample(QStringLiteral("Broschüre 1.pdf"));
    // Fills in the real install root for the resolved-path row.
    description.replace(QStringLiteral("<root>"), app.root.path());
    VxFolderRunInput input = app.Input({{1, 2, value, description}});
    input.contents = true;
    const VxFolderRunResult result = VxFolderGeneration(input, r.Seams()).Run();
    // The first busy step uses the derived title, not the path.
    QCOMPARE(r.steps.value(0), QStringLiteral("Seite 1 - ") + title);
    // The Windows path cannot be found here, so the page gives nothing and only the warning is
    // checked.
    if (value.startsWith(QLatin1String("C:"))) {
        // Missing here: named in the warning, with the file looked for.
        QCOMPARE(r.warnings.size(), 1);
        QVERIFY2(r.warnings[0].endsWith(QStringLiteral("Seite 1 - ") + title +
                                        QStringLiteral(" (die Datei „") + value +
                                        QStringLiteral("“ wurde nicht gefunden)")),
                 qPrintable(r.warnings[0]));
        return;
    }
    // The title is the only contents entry and appears last in the rendered contents page.
    QCOMPARE(result.contents, QStringList{title});
    QCOMPARE(r.rendered, QStringList{QStringLiteral("TFrmVxPersAuswMappeGen.xsl:Jahresgespräch "
                                                    "für Anders, Anna|") +
                                     title});
}

VX_APPLICATION_TEST_MAIN(TestFolderGeneration)
#include "tst_foldergeneration.moc"
