/*
 * Tests the print runner: finding style sheets, telling record documents from grid documents,
 * running an external XSL-FO processor to turn XML into a PDF, exporting HTML, and reporting
 * failures as VxError. Most tests build a throwaway install folder with InstallRoot, which copies
 * the generic sheets, points SetInstallRootOverride at it, and can add a shell script that stands
 * in for the processor and records its arguments. Files the runner wants to show go to an opener
 * installed in initTestCase, which records each URL in m_opened and reports success. init clears
 * that list and the HTML encoder before every test. Tests that swap the opener or notifier restore
 * both through a scope guard, so later tests get the recording opener back.
 */
#include "VxError.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"
#include "support/ProcessUtils.h"

#include "VxScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the XSL-FO processor: records its arguments and the document it was given,
// then writes a PDF, or fails the way the real one does.
const char kWorkingProcessor[] = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" > "$dir/args.txt"
while [ $# -gt 0 ]; do
  case "$1" in
    -xml) cp "$2" "$dir/document.xml" ;;
    -pdf) pdf="$2" ;;
  esac
  shift
done
printf '%%PDF-1.4\n' > "$pdf"
)";

// Writes a partial PDF, then an INFO line and a SEVERE line on stderr, and exits with 3;
// failingProcessorLeavesNoPdf expects the exit code and the SEVERE text in the error, and the
// partial file gone.
const char kFailingProcessor[] = R"(#!/bin/sh
while [ $# -gt 0 ]; do
  [ "$1" = "-pdf" ] && pdf="$2"
  shift
done
printf 'halb' > "$pdf"
echo "INFO: starting" >&2
echo "SEVERE: Exception org.apache.fop.apps.FOPException: Vorlage kaputt" >&2
exit 3
)";

// Declared ISO-8859-1 with CRLF line ends and non-ASCII text; printDocumentIsWrittenInUtf8 expects
// the runner to change only the declared encoding and write the characters as UTF-8.
const char kRecordXml[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                          "<DRUCK>\r\n  <CAPTION>Notiz</CAPTION>\r\n  <DATEN>\r\n"
                          "    <EINTRAG>\r\n      <ATTRIBUT>\r\n"
                          "        <BESCHREIBUNG>Betrag:</BESCHREIBUNG>\r\n"
                          "        <ATTRWERT>1.234,50 € für Müßiggänger</ATTRWERT>\r\n"
                          "      </ATTRIBUT>\r\n    </EINTRAG>\r\n  </DATEN>\r\n</DRUCK>\r\n";

// Names with letters outside Latin-1, in the bold caption and in values.
const char kNamesXml[] = "<DRUCK><CAPTION>Ayşe Yılmaz</CAPTION><DATEN><EINTRAG><ATTRIBUT>"
                         "<BESCHREIBUNG>Partner:</BESCHREIBUNG><ATTRWERT>Łukasz Żółć, Ørsted"
                         "</ATTRWERT></ATTRIBUT></EINTRAG></DATEN></DRUCK>";

// A BODY whose EINTRAG holds DATENKOPF column headers and DATEN values, the layout DetectShape
// reports as Grid and the lookup maps to generic-grid.xsl.
const char kGridXml[] = "<DRUCK><CAPTION>Liquidität</CAPTION><BODY><EINTRAG><DATENKOPF>"
                        "<SPALTENKOPF><AUSRICHTUNG>0</AUSRICHTUNG><INHALT>Jahr</INHALT>"
                        "</SPALTENKOPF></DATENKOPF><DATEN><WERT><AUSRICHTUNG>0</AUSRICHTUNG>"
                        "<INHALT>2024</INHALT></WERT></DATEN></EINTRAG></BODY></DRUCK>";

// Turns the UTF-8 source literals into QString; every data row built from the constants above goes
// through here.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Yields an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison rather than an exception.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &fileName, const QByteArray &content)
{
    // Creates the parent folders first, so callers can write straight into nested paths such as
    // print/xsl/html or Tools/FOP.
    QDir().mkpath(QFileInfo(fileName).path());
    QFile file(fileName);
    // True only when the file opened and every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The source tree's style sheets (the export tests run them for real).
QString sourceStyleSheets()
{
    // Finds one known sheet with QFINDTESTDATA and drops the file name:
    // "/src/print/xsl/generic-common.xsl" gives "/src/print/xsl".
    return QFINDTESTDATA("../../print/xsl/generic-common.xsl").section(QLatin1Char('/'), 0, -2);
}

// The build tree, where the build copies the style sheets to ("<build>/print").
QString buildRoot()
{
    // Two levels above the executable's folder: "<build>/tests/core" gives "<build>".
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}

// A made-up install folder: print/xsl (and xsl/html) with the generic sheets, and optionally
// a processor script at Tools/FOP/fop.
class InstallRoot
{
public:
    // Copies every *.xsl from the source folder and its html subfolder into print/xsl and
    // print/xsl/html, then makes this folder the install root for the code under test; failed
    // copies are not checked and only surface as failed lookups.
    InstallRoot()
    {
        const QString from = sourceStyleSheets();
        for (const QString &sub : {QString(), QStringLiteral("/html")}) {
            const QDir source(from + sub);
            for (const QString &name : source.entryList({QStringLiteral("*.xsl")})) {
                const QString to = xslDir() + sub + QLatin1Char('/') + name;
                QDir().mkpath(QFileInfo(to).path());
                QFile::copy(source.filePath(name), to);
            }
        }
        SetInstallRootOverride(m_dir.path());
    }
    // Clearing the override on destruction sends later tests back to the regular install root; the
    // folder itself is removed with m_dir.
    ~InstallRoot() { SetInstallRootOverride(QString()); }

    QString path() const { return m_dir.path(); }
    QString xslDir() const { return m_dir.filePath(QStringLiteral("print/xsl")); }
    QString toolsDir() const { return m_dir.filePath(QStringLiteral("Tools/FOP")); }

    bool setProcessor(const char *script)
    {
        // The working script writes args.txt and document.xml next to itself, so tests read them
        // back through toolsDir(); execute permission is for the owner only.
        const QString fop = toolsDir() + QStringLiteral("/fop");
        return writeFile(fop, script) &&
               QFile::setPermissions(fop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    // A blank in the path: the processors must get every path as one argument.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/Quorvel Installation-XXXXXX")};
};

// Asks pdftotext for UTF-8 on stdout ("-"); if the tool fails or exceeds the 60-second wait the
// result is empty and the text checks fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name, which reads them with QFETCH.
class TestCPrintRunner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void styleSheetLookup_data();
    void styleSheetLookup();
    void shapeOfDocument_data();
    void shapeOfDocument();
    void emptyDocumentDoesNothing();
    void failuresRaiseGermanErrors_data();
    void failuresRaiseGermanErrors();
    void printNamesPdfsUniquelyInPrivateFolder();
    void printDocumentIsWrittenInUtf8();
    void failingProcessorLeavesNoPdf();
    void printWithoutViewerSaysWhereThePdfIs_data();
    void printWithoutViewerSaysWhereThePdfIs();
    void exportFileNameRule_data();
    void exportFileNameRule();
    void exportWritesHtmlAndOpensIt();
    void failedExportKeepsOldFile();
    void realProcessorMakesPdf_data();
    void realProcessorMakesPdf();

private:
    void recordOpenings();

    // URLs handed to the recording opener, in call order; cleared in init, so each test sees only
    // its own openings.
    QList<QUrl> m_opened;
};

void TestCPrintRunner::initTestCase()
{
    // Installed once for the whole run; tests that replace the opener reinstall it through their
    // scope guards.
    recordOpenings();
}

// Files to show are recorded in m_opened and count as shown.
void TestCPrintRunner::recordOpenings()
{
    CPrintRunner::SetOpener([this](const QUrl &url, const CPrintRunner::Shown &shown) {
        m_opened.append(url);
        // Reporting true means the file counts as shown, so the runner's not-shown handling never
        // runs under this opener.
        shown(true);
    });
}

void TestCPrintRunner::init()
{
    m_opened.clear();
    // Drops an encoder left by an earlier test such as exportWritesHtmlAndOpensIt.
    CPrintRunner::SetHtmlEncoder({});
}

void TestCPrintRunner::styleSheetLookup_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("ownSheet"); // created below the xsl folder when not empty
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected"); // relative to the xsl folder
    // A sheet named after the class wins over the generic one; for export it must lie in html/,
    // and a top-level sheet of that name is ignored, so the lookup falls back to the generic sheet
    // matching the document's shape.
    QTest::newRow("own print sheet first") << false << QStringLiteral("TFrmVxPerson.xsl")
                                           << text(kGridXml) << QStringLiteral("TFrmVxPerson.xsl");
    QTest::newRow("own export sheet first")
        << true << QStringLiteral("html/TFrmVxPerson.xsl") << text(kRecordXml)
        << QStringLiteral("html/TFrmVxPerson.xsl");
    QTest::newRow("print sheet is no export sheet")
        << true << QStringLiteral("TFrmVxPerson.xsl") << text(kRecordXml)
        << QStringLiteral("html/generic-record.xsl");
    QTest::newRow("generic record sheet")
        << false << QString() << text(kRecordXml) << QStringLiteral("generic-record.xsl");
    QTest::newRow("generic grid sheet")
        << false << QString() << text(kGridXml) << QStringLiteral("generic-grid.xsl");
    QTest::newRow("generic grid export sheet")
        << true << QString() << text(kGridXml) << QStringLiteral("html/generic-grid.xsl");
}

void TestCPrintRunner::styleSheetLookup()
{
    QFETCH(bool, html);
    QFETCH(QString, ownSheet);
    QFETCH(QString, document);
    QFETCH(QString, expected);
    InstallRoot root;
    if (!ownSheet.isEmpty())
        QVERIFY(writeFile(root.xslDir() + QLatin1Char('/') + ownSheet, "<x/>"));
    // Compares full paths, so the result must be rooted in the install folder's print/xsl.
    QCOMPARE(CPrintRunner::FindStyleSheet(html, QStringLiteral("TFrmVxPerson"), document),
             QDir(root.xslDir()).filePath(expected));
}

void TestCPrintRunner::shapeOfDocument_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("grid");
    QTest::newRow("labelled values") << text(kRecordXml) << false;
    QTest::newRow("rows with column header") << text(kGridXml) << true;
    // GROUP0 sections in the body, or query rows (DATENKOPF, DATEN, FUSSZEILE) directly in the
    // body, also count as grid.
    QTest::newRow("groups in the body")
        << QStringLiteral("<DRUCK><BODY><GROUP0><GRPBEZ>a</GRPBEZ></GROUP0></BODY></DRUCK>")
        << true;
    QTest::newRow("query rows straight in the body")
        << QStringLiteral("<DRUCK><BODY><DATENKOPF/><DATEN/><FUSSZEILE/></BODY></DRUCK>") << true;
    // The tax print's calculation is a grid inside a section of a record.
    QTest::newRow("grid inside a record section")
        << QStringLiteral("<DRUCK><BODY><EINTRAG><ATTRIBUT/><STEUERDATEN><GROUP0/><EINTRAG>"
                          "<DATENKOPF/></EINTRAG></STEUERDATEN></EINTRAG></BODY></DRUCK>")
        << false;
}

void TestCPrintRunner::shapeOfDocument()
{
    QFETCH(QString, document);
    QFETCH(bool, grid);
    QCOMPARE(CPrintRunner::DetectShape(document) == CPrintShape::Grid, grid);
}

void TestCPrintRunner::emptyDocumentDoesNothing()
{
    // No style sheets, no processor: an empty document must not even look for them.
    QTemporaryDir empty;
    // An empty install folder has neither sheets nor processor, so any lookup would fail and raise
    // an error.
    SetInstallRootOverride(empty.path());
    QTemporaryDir target;
    const QString exportFile = target.filePath(QStringLiteral("leer.xls"));
    QCOMPARE(CPrintRunner::Print(QStringLiteral("TFrmVxPersNotizen"),
                                 QStringLiteral("TFrmVxPersNotizen"), QString()),
             QString());
    QVERIFY(!CPrintRunner::Export(exportFile, QStringLiteral("TFrmVxPersNotizen"), QString()));
    CPrintRunner::ExportForm(exportFile, QStringLiteral("TFrmVxPersNotizen"), QString());
    // Reset before the checks: a failing QVERIFY returns at once and would otherwise leave the
    // override set for later tests.
    SetInstallRootOverride(QString());
    QVERIFY(!QFileInfo::exists(exportFile));
    QVERIFY(m_opened.isEmpty());
    // An empty XML input gives an empty result without touching the named sheet.
    QCOMPARE(CPrintRunner::TransformXml(QString(), QStringLiteral("egal.xsl")), QString());
}

void TestCPrintRunner::failuresRaiseGermanErrors_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");
    // Each row names an action, the class, the document and a fragment the VxError message must
    // contain.
    QTest::newRow("no print style sheet")
        << QStringLiteral("print-no-sheets") << QStringLiteral("TFrmVxPersNotizen")
        << text(kRecordXml) << QStringLiteral("keine Druckvorlage");
    QTest::newRow("no export style sheet")
        << QStringLiteral("export-no-sheets") << QStringLiteral("TFrmVxPersNotizen")
        << text(kRecordXml) << QStringLiteral("keine Exportvorlage");
    QTest::newRow("malformed document")
        << QStringLiteral("print") << QStringLiteral("TFrmVxPersNotizen")
        << QStringLiteral("<DRUCK><CAPTION>x</DRUCK>")
        << QStringLiteral("Druckdokument ist fehlerhaft (Zeile 1");
    // A class name with ".." must be rejected before any sheet path is built from it.
    QTest::newRow("class name leading out of the folder")
        << QStringLiteral("print") << QStringLiteral("../TFrmVxPersNotizen") << text(kRecordXml)
        << QStringLiteral("nicht zulässig");
    // Here only the style sheet name carries the ".." components, so that name is checked
    // separately from the class name.
    QTest::newRow("style sheet name leading out of the folder")
        << QStringLiteral("print-style-name") << QStringLiteral("TFrmVxPersNotizen")
        << text(kRecordXml) << QStringLiteral("nicht zulässig");
}

void TestCPrintRunner::failuresRaiseGermanErrors()
{
    QFETCH(QString, action);
    QFETCH(QString, className);
    QFETCH(QString, document);
    QFETCH(QString, message);
    InstallRoot root;
    QVERIFY(root.setProcessor(kWorkingProcessor));
    if (action.endsWith(QLatin1String("no-sheets")))
        QVERIFY(QDir(root.path() + QStringLiteral("/print")).removeRecursively());
    QTemporaryDir target;
    try {
        if (action.startsWith(QLatin1String("export"))) {
            CPrintRunner::Export(target.filePath(QStringLiteral("x.xls")), className, document);
        } else {
            // Only the print-style-name row passes a sheet name that differs from the class name.
            const QString xslName = action == QLatin1String("print-style-name")
                                        ? QStringLiteral("../../etc/passwd")
                                        : className;
            CPrintRunner::Print(className, xslName, document);
        }
        // Reached only when nothing was thrown.
        QFAIL("no error");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QVERIFY(m_opened.isEmpty());
    // No args.txt means the processor never started: each error is raised before it runs.
    QVERIFY(!QFileInfo::exists(root.toolsDir() + QStringLiteral("/args.txt")));
}

void TestCPrintRunner::printNamesPdfsUniquelyInPrivateFolder()
{
    InstallRoot root;
    QVERIFY(root.setProcessor(kWorkingProcessor));
    const QString className = QStringLiteral("TFrmVxEindeutig");
    // Every print in this test is expected to land in this one folder.
    const QString folder = CPrintRunner::PrivateTempDir();

    QStringList names;
    for (int i = 0; i < 3; ++i) {
        // Three prints of the same class: the first gets "<class>.pdf", the next ones "0_" and
        // "1_" prefixes, as checked below.
        const QString pdf = CPrintRunner::Print(className, className, text(kRecordXml));
        QCOMPARE(QFileInfo(pdf).path(), folder);
        names << QFileInfo(pdf).fileName();
        // value(i) returns an empty QUrl when no opening was recorded, so a missing opening fails
        // the comparison instead of crashing.
        QCOMPARE(m_opened.value(i), QUrl::fromLocalFile(pdf));
    }
    QCOMPARE(names, (QStringList{QStringLiteral("TFrmVxEindeutig.pdf"),
                                 QStringLiteral("0_TFrmVxEindeutig.pdf"),
                                 QStringLiteral("1_TFrmVxEindeutig.pdf")}));
    // The PDFs stay, the print documents do not.
    for (const QString &name : std::as_const(names))
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
    // The XML handed to the processor is removed after each print.
    QVERIFY(QDir(folder).entryList({className + QStringLiteral("*.xml")}).isEmpty());

    // Only the user may enter the folder, and it is not the shared temporary folder itself.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Masking with all nine rwx bits and expecting the owner's three alone means mode 0700.
    QCOMPARE(QFileInfo(folder).permissions() & (others | owner), owner);
    // The folder sits directly in the temporary folder that the [TMP] placeholder resolves to;
    // cleanPath makes both sides comparable.
    QCOMPARE(QFileInfo(folder).path(),
             QDir::cleanPath(ResolvePathPlaceholders(QStringLiteral("[TMP]"))));

    // The processor got the arguments it expects, each one whole.
    const QStringList args =
        QString::fromUtf8(readAll(root.toolsDir() + QStringLiteral("/args.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // args.txt holds one argument per line, so exactly six lines means no path was split at the
    // blank in the install folder's name; the file holds the last of the three runs, hence the
    // "1_" name in argument 5.
    QCOMPARE(args.size(), 6);
    QCOMPARE(args.at(0), QStringLiteral("-xsl"));
    QCOMPARE(args.at(1), root.xslDir() + QStringLiteral("/generic-record.xsl"));
    QCOMPARE(args.at(2), QStringLiteral("-xml"));
    QCOMPARE(QFileInfo(args.at(3)).path(), folder);
    QCOMPARE(args.at(4), QStringLiteral("-pdf"));
    QCOMPARE(args.at(5), QDir(folder).filePath(QStringLiteral("1_TFrmVxEindeutig.pdf")));
}

void TestCPrintRunner::printDocumentIsWrittenInUtf8()
{
    InstallRoot root;
    QVERIFY(root.setProcessor(kWorkingProcessor));
    CPrintRunner::Print(QStringLiteral("TFrmVxPersNotizen"), QStringLiteral("TFrmVxPersNotizen"),
                        text(kRecordXml));
    const QByteArray written = readAll(root.toolsDir() + QStringLiteral("/document.xml"));
    // The declaration now names UTF-8 and the CRLF line ends stay.
    QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DRUCK>"));
    // The same text as in kRecordXml, spelled as UTF-8 bytes.
    QVERIFY(written.contains("1.234,50 \xE2\x82\xAC f\xC3\xBCr M\xC3\xBC\xC3\x9Figg\xC3\xA4nger"));
    // The whole file must equal the source with only the encoding name swapped, so no other change
    // to the document is allowed.
    QCOMPARE(
        written,
        text(kRecordXml).replace(QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-8")).toUtf8());
}

void TestCPrintRunner::failingProcessorLeavesNoPdf()
{
    InstallRoot root;
    QVERIFY(root.setProcessor(kFailingProcessor));
    const QString className = QStringLiteral("TFrmVxFehlschlag");
    try {
        CPrintRunner::Print(className, className, text(kGridXml));
        QFAIL("no error");
    } catch (const VxError &e) {
        // The message starts with a fixed sentence and then carries the exit code and the
        // processor's SEVERE line.
        QVERIFY2(e.message().startsWith(QStringLiteral("Der Ausdruck konnte nicht erstellt "
                                                       "werden.")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Rückgabewert 3")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Vorlage kaputt")), qPrintable(e.message()));
    }
    QVERIFY(m_opened.isEmpty());
    // Nothing named after the class remains in the private folder, neither the partial "halb" PDF
    // nor the document.
    QVERIFY(QDir(CPrintRunner::PrivateTempDir())
                .entryList({className + QStringLiteral("*")})
                .isEmpty());
}

// No program to show PDFs: xdg-open ends with an error after its lookup, which may take longer
// than anyone would wait. The print says so whenever the answer comes, and keeps the PDF where
// the user finds it after the end: in the documents folder, else in the print folder, which
// then stays.
void TestCPrintRunner::printWithoutViewerSaysWhereThePdfIs_data()
{
    // A four-second lookup with a documents folder checks a late answer and the move; an instant
    // failure without one checks that the PDF stays where it was printed.
    QTest::addColumn<bool>("documentsFolder");
    QTest::addColumn<int>("lookupSeconds");
    QTest::newRow("moved into the documents folder after a slow lookup") << true << 4;
    QTest::newRow("kept in the print folder") << false << 0;
}

void TestCPrintRunner::printWithoutViewerSaysWhereThePdfIs()
{
    QFETCH(bool, documentsFolder);
    QFETCH(int, lookupSeconds);
    InstallRoot root;
    QVERIFY(root.setProcessor(kWorkingProcessor));
    QTemporaryDir bin;
    // The fake viewer waits lookupSeconds, prints an error naming the file and exits with 3.
    QVERIFY(writeFile(bin.filePath(QStringLiteral("xdg-open")),
                      QStringLiteral("#!/bin/sh\nsleep %1\n"
                                     "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                     "exit 3\n")
                          .arg(lookupSeconds)
                          .toUtf8()));
    QVERIFY(QFile::setPermissions(bin.filePath(QStringLiteral("xdg-open")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Documents"));
    if (documentsFolder)
        QVERIFY(QDir().mkpath(documents));
    VxScopedEnv env;
    // The fake viewer comes first on PATH; HOME and XDG_CONFIG_HOME point into the temporary home,
    // so the documents folder is home/Documents when it exists.
    env.set("PATH", bin.path() + QStringLiteral(":/usr/bin:/bin"));
    env.set("HOME", home.path());
    env.set("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
    QStringList messages;
    // The real OpenDocument replaces the recording opener here, so the fake viewer actually runs.
    CPrintRunner::SetOpener([](const QUrl &url, const CPrintRunner::Shown &shown) {
        OpenDocument(url.toLocalFile(), shown);
    });
    CPrintRunner::SetNotifier([&messages](const QString &message) { messages << message; });
    // Restores the notifier and the recording opener even when a check below fails and returns
    // early.
    const auto restore = qScopeGuard([this] {
        CPrintRunner::SetNotifier({});
        recordOpenings();
    });

    // No sheet named "x" exists, so the generic record sheet is used.
    const QString pdf = CPrintRunner::Print(QStringLiteral("TFrmVxOhneAnzeige"),
                                            QStringLiteral("x"), text(kRecordXml));
    // The answer arrives asynchronously after the fake lookup; QTRY keeps processing events for up
    // to 30 seconds until the one message comes.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 30000);
    const QString message = messages.first();
    QVERIFY2(message.contains(QStringLiteral("kann aber nicht angezeigt werden. Ist ein Programm "
                                             "zum Anzeigen von PDF-Dateien installiert?")),
             qPrintable(message));
    const QString kept =
        documentsFolder ? QDir(documents).filePath(QStringLiteral("TFrmVxOhneAnzeige.pdf")) : pdf;
    // The quoted path in the message must be where the PDF now is.
    QVERIFY2(message.contains(QLatin1Char('"') + kept + QLatin1Char('"')), qPrintable(message));
    QCOMPARE(readAll(kept), QByteArray("%PDF-1.4\n"));
    // The note about the folder staying after exit appears only when the PDF stayed in the print
    // folder.
    QCOMPARE(message.contains(QStringLiteral("Der Ordner bleibt nach dem Beenden des Programms "
                                             "erhalten.")),
             !documentsFolder);
    if (documentsFolder) {
        QVERIFY(!QFileInfo::exists(pdf));
    } else {
        // Kept for the user; this test tidies up itself, and the next print gets a new folder.
        QVERIFY(QDir(QFileInfo(pdf).path()).removeRecursively());
    }
}

void TestCPrintRunner::exportFileNameRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    // A ".xls" suffix is kept in any letter case; any other name gets ".xls" appended, so
    // "Liste.xlsx" becomes "Liste.xlsx.xls" and "Listexls" becomes "Listexls.xls"; an empty choice
    // stays empty.
    QTest::newRow("no extension") << QStringLiteral("/home/a/Liste")
                                  << QStringLiteral("/home/a/Liste.xls");
    QTest::newRow("lower case kept")
        << QStringLiteral("/home/a/Liste.xls") << QStringLiteral("/home/a/Liste.xls");
    QTest::newRow("upper case kept")
        << QStringLiteral("/home/a/LISTE.XLS") << QStringLiteral("/home/a/LISTE.XLS");
    QTest::newRow("mixed case kept")
        << QStringLiteral("/home/a/Liste.xLs") << QStringLiteral("/home/a/Liste.xLs");
    QTest::newRow("other extension extended")
        << QStringLiteral("/home/a/Liste.xlsx") << QStringLiteral("/home/a/Liste.xlsx.xls");
    QTest::newRow("xls without dot extended")
        << QStringLiteral("/home/a/Listexls") << QStringLiteral("/home/a/Listexls.xls");
    QTest::newRow("nothing chosen") << QString() << QString();
}

void TestCPrintRunner::exportFileNameRule()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(CPrintRunner::ExportFileName(chosen), expected);
}

void TestCPrintRunner::exportWritesHtmlAndOpensIt()
{
    // Export runs the html sheets through xsltproc, so without it there is nothing to test.
    if (QStandardPaths::findExecutable(QStringLiteral("xsltproc")).isEmpty())
        QSKIP("xsltproc is not installed");
    InstallRoot root;
    QStringList encoded;
    // Records each call and returns the HTML unchanged, so the file holds the plain transformation
    // and the call count can be checked.
    CPrintRunner::SetHtmlEncoder([&encoded](const QString &html) {
        encoded << html;
        return html;
    });
    QTemporaryDir target;
    const QString file = target.filePath(QStringLiteral("Notiz.xls"));
    // The old content must be gone after the export.
    QVERIFY(writeFile(file, "alter Inhalt, deutlich laenger als der neue nicht"));

    CPrintRunner::ExportForm(file, QStringLiteral("TFrmVxPersNotizen"), text(kRecordXml));

    const QString html = QString::fromUtf8(readAll(file));
    QVERIFY2(html.contains(QStringLiteral("<h1>Notiz</h1>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("1.234,50 € für Müßiggänger")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("charset=UTF-8")));
    // None of the old content may remain after the export.
    QVERIFY(!html.contains(QStringLiteral("alter Inhalt")));
    // The encoder ran exactly once for the export.
    QCOMPARE(encoded.size(), 1);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(file)});

    // Written, but nothing can show it: the user is told which file it is.
    QStringList messages;
    CPrintRunner::SetNotifier([&messages](const QString &message) { messages << message; });
    // This opener reports that nothing could show the file.
    CPrintRunner::SetOpener([](const QUrl &, const CPrintRunner::Shown &shown) { shown(false); });
    const auto restore = qScopeGuard([this] {
        CPrintRunner::SetNotifier({});
        recordOpenings();
    });
    CPrintRunner::ShowExportFile(file);
    // Exactly one message, naming the written file.
    QCOMPARE(messages, QStringList{QStringLiteral("Die Datei \"%1\" wurde geschrieben, kann aber "
                                                  "nicht geöffnet werden.")
                                       .arg(file)});
}

void TestCPrintRunner::failedExportKeepsOldFile()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xsltproc")).isEmpty())
        QSKIP("xsltproc is not installed");
    InstallRoot root;
    // The XPath "(" cannot be parsed, so xsltproc fails on this class's own export sheet.
    QVERIFY(writeFile(root.xslDir() + QStringLiteral("/html/TFrmVxKaputt.xsl"),
                      "<xsl:stylesheet version=\"1.0\" "
                      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      "<xsl:template match=\"/\"><xsl:value-of select=\"(\"/></xsl:template>"
                      "</xsl:stylesheet>"));
    QTemporaryDir target;
    const QString file = target.filePath(QStringLiteral("Liste.xls"));
    QVERIFY(writeFile(file, "alter Inhalt"));
    try {
        CPrintRunner::ExportForm(file, QStringLiteral("TFrmVxKaputt"), text(kGridXml));
        QFAIL("no error");
    } catch (const VxError &e) {
        // The error names the sheet that failed.
        QVERIFY2(e.message().contains(QStringLiteral("TFrmVxKaputt.xsl")), qPrintable(e.message()));
    }
    // The old file keeps its content byte for byte after the failure, and nothing is opened.
    QCOMPARE(readAll(file), QByteArray("alter Inhalt"));
    QVERIFY(m_opened.isEmpty());
}

void TestCPrintRunner::realProcessorMakesPdf_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("texts");
    // Reads the expected print documents kept with the test data; a missing file gives an empty
    // document.
    const auto document = [](const QString &file) { return QString::fromUtf8(readAll(file)); };
    QTest::newRow("record") << document(QFINDTESTDATA("data/print/record-note/expected.xml"))
                            << QStringList{QStringLiteral("Notiz"),
                                           QStringLiteral("Rückruf wegen Bausparvertrag"),
                                           QStringLiteral("1.234,50 €"),
                                           QStringLiteral("Königsallee 12")};
    // Each row lists texts that must appear in the PDF's extracted text.
    QTest::newRow("grid") << document(QFINDTESTDATA("data/print/grid-master-detail/expected.xml"))
                          << QStringList{QStringLiteral("Vermögensübersicht"),
                                         QStringLiteral("Anna Ärger"), QStringLiteral("Fonds"),
                                         QStringLiteral("1.234,50")};
    // The processor's base fonts print these letters as "#": the configured fonts are embedded.
    QTest::newRow("names-outside-latin1")
        << text(kNamesXml)
        << QStringList{text("Ayşe Yılmaz"), text("Łukasz Żółć, Ørsted"),
                       QStringLiteral("Seite 1 von 1")};
}

void TestCPrintRunner::realProcessorMakesPdf()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, texts);
    // The sheets as the build installs them; the processor from the search path.
    SetInstallRootOverride(buildRoot());
    // Resets the override even if a skip or failed check returns early.
    const auto reset = qScopeGuard([] { SetInstallRootOverride(QString()); });
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("fop is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    // Fails rather than skips if the build did not copy the sheets.
    QVERIFY(QFileInfo::exists(buildRoot() + QStringLiteral("/print/xsl/generic-grid.xsl")));

    const QString pdf =
        CPrintRunner::Print(QStringLiteral("TFrmVxEcht"), QStringLiteral("TFrmVxEcht"), xml);
    // A non-empty file is only the first check; pdfinfo below must also parse it.
    QVERIFY(QFileInfo(pdf).size() > 0);

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    QCOMPARE(info.exitCode(), 0);
    // pdfinfo prints "Pages:" only for a PDF it could read.
    QVERIFY(info.readAllStandardOutput().contains("Pages:"));

    const QString content = pdfText(pdf);
    for (const QString &t : std::as_const(texts))
        QVERIFY2(content.contains(t), qPrintable(t + QStringLiteral(" fehlt in:\n") + content));
    // A "#" in the text means the processor printed some letter as "#" instead of the proper
    // glyph.
    QVERIFY2(!content.contains(QLatin1Char('#')), qPrintable(content));
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestCPrintRunner)
#include "tst_cprintrunner.moc"
