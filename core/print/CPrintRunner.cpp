/*
 * Turns a print document into a PDF through an XSL-FO processor, or into an export file through
 * xsltproc. The style sheet is the one named for the form, else a generic one picked by the
 * document's shape (grid or record). Print checks the document, writes it into a private working
 * folder under claimed names, runs the processor and hands the PDF to the installed opener; a PDF
 * the opener cannot show is moved to the documents folder and the installed notifier tells the
 * user. Export transforms the text, passes it through the optional HTML encoder and replaces the
 * target file only when everything was written. The opener, notifier, encoder and working folder
 * are function-local statics that every call shares.
 */
#include "print/CPrintRunner.h"

#include "VxError.h"
#include "support/AppFolders.h"
#include "support/CXmlMgr.h"
#include "support/Logging.h"
#include "support/ProcessUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Held in a function-local static so it exists on first use. It stays empty until SetOpener, and
// while it is empty Print and ShowExportFile show nothing.
CPrintRunner::Opener &opener()
{
    static CPrintRunner::Opener instance;
    return instance;
}

// While empty, Export writes the transformed text unchanged.
CPrintRunner::HtmlEncoder &htmlEncoder()
{
    static CPrintRunner::HtmlEncoder instance;
    return instance;
}

// While empty, notify only logs.
CPrintRunner::Notifier &notifier()
{
    static CPrintRunner::Notifier instance;
    return instance;
}

// Made by PrivateTempDir on first use. The static's destruction at program end removes the folder
// and everything in it, unless keepUnshownPdf has turned auto-removal off.
std::unique_ptr<QTemporaryDir> &privateDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Always logs the message, so it is not lost when no notifier is installed.
void notify(const QString &message)
{
    qCWarning(lcCore).noquote() << message;
    if (::notifier())
        ::notifier()(message);
}

const QString kXslFolder = QStringLiteral("xsl");
const QString kHtmlFolder = QStringLiteral("html");

// Class and style-sheet names become file names in our folders: a name must not lead out of
// them.
void requireFileNamePart(const QString &name, const QString &what)
{
    // "." and ".." are refused because they name folders, and a slash or backslash anywhere is
    // refused because it names a subpath: "../Notiz" and "a/b" raise, "Notiz_2" passes.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0))) {
        throw VxError(QStringLiteral("\"%1\" ist als %2 nicht zulässig.").arg(name, what));
    }
}

// Reads the whole document once: whether it is well formed, and its shape. A grid print has
// groups, footers or column headers directly in its container or EINTRAG blocks that start
// with a column header; record prints keep their table sections one level further down.
CPrintShape inspect(const QString &printXml, bool requireWellFormed)
{
    // `path` holds the open elements from the root down, so its size is the current depth. In
    // DRUCK/BODY/GROUP0 the group is at depth 3; in DRUCK/BODY/EINTRAG/DATENKOPF the header is at
    // depth 4 under EINTRAG. A record section's DATENKOPF (DRUCK/BODY/EINTRAG/section/DATENKOPF)
    // is at depth 5 and leaves the shape Record.
    QXmlStreamReader reader(printXml);
    CPrintShape shape = CPrintShape::Record;
    QStringList path;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.name().toString();
            path.append(name);
            // Only depth is checked here, so any container name (BODY or DATEN) counts.
            const bool inContainer = path.size() == 3;
            const bool inEntry = path.size() == 4 && path.at(2) == QLatin1String("EINTRAG");
            if ((inContainer &&
                 (name.startsWith(QLatin1String("GROUP")) || name == QLatin1String("FUSSZEILE") ||
                  name == QLatin1String("DATENKOPF"))) ||
                (inEntry && name == QLatin1String("DATENKOPF"))) {
                shape = CPrintShape::Grid;
                // Without the well-formedness check the first grid mark ends the read, so anything
                // broken after it goes unnoticed.
                if (!requireWellFormed)
                    return shape;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    // With the check the whole text is always read, so a malformed document raises even after a
    // grid mark was found.
    if (reader.hasError() && requireWellFormed) {
        throw VxError(QStringLiteral("Das Druckdokument ist fehlerhaft (Zeile %1, Spalte %2): "
                                     "%3")
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber())
                          .arg(reader.errorString()));
    }
    return shape;
}

QString styleSheetIn(bool html)
{
    const QDir xsl(GetPrintDir() + QLatin1Char('/') + kXslFolder);
    return html ? xsl.filePath(kHtmlFolder) : xsl.path();
}

QString findStyleSheet(bool html, const QString &xslName, CPrintShape shape)
{
    // Order: the form's own sheet, then the generic sheet for the shape, then an error naming
    // both. An invalid name raises inside GetXslFileName before the generic sheet is tried.
    const QString own = CPrintRunner::GetXslFileName(html, xslName);
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    const QString generic = CPrintRunner::GenericXslFileName(html, shape);
    if (QFileInfo(generic).isFile())
        return generic;
    // When the style-sheet folder is missing, `own` is empty and the message names the folder
    // instead.
    throw VxError(QStringLiteral("Für \"%1\" ist keine %2 vorhanden. Gesucht wurde \"%3\" und "
                                 "die allgemeine Vorlage \"%4\".")
                      .arg(xslName,
                           html ? QStringLiteral("Exportvorlage") : QStringLiteral("Druckvorlage"),
                           own.isEmpty() ? styleSheetIn(html) : own, generic));
}

// What a processor's log says went wrong: its first error lines (FOP writes "[ERROR] ..." or
// "SEVERE: ...", xsltproc "... error ..."), else its last line. Stack traces stay out.
QString errorDetail(const QString &logFile)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 256 KiB of the log are read, enough for the first error lines.
    const QStringList lines =
        QString::fromUtf8(file.read(256 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList picked;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        // The case-insensitive "error" also catches FOP's "[ERROR]" lines.
        if (t.startsWith(QLatin1String("SEVERE:")) ||
            t.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
            // Each picked line is cut to 300 characters with an ellipsis, and at most two are
            // kept.
            picked << (t.size() > 300 ? t.left(300) + QStringLiteral(" …") : t);
            if (picked.size() == 2)
                break;
        }
    }
    // With no error line, the last non-empty line stands in, cut to 300 characters without an
    // ellipsis. An empty or unreadable log gives empty text, and withDetail then returns the
    // message alone.
    if (picked.isEmpty()) {
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (!it->trimmed().isEmpty()) {
                picked << it->trimmed().left(300);
                break;
            }
        }
    }
    return picked.join(QLatin1Char('\n'));
}

QString withDetail(const QString &message, const QString &detail)
{
    return detail.isEmpty() ? message : message + QLatin1Char('\n') + detail;
}

// A new empty file in the private folder for a processor's output or log.
std::unique_ptr<QTemporaryFile> privateFile(const QString &pattern)
{
    // The XXXXXX of the pattern is replaced by a free random part. The file is opened only to
    // create it, then closed so the processor can write to the name. It is deleted when the
    // returned pointer is destroyed.
    auto file =
        std::make_unique<QTemporaryFile>(QDir(CPrintRunner::PrivateTempDir()).filePath(pattern));
    if (!file->open()) {
        throw VxError(QStringLiteral("Im Ordner \"%1\" kann keine Datei angelegt werden: %2")
                          .arg(CPrintRunner::PrivateTempDir(), file->errorString()));
    }
    file->close();
    return file;
}

// Claims "<base>.<suffix>", or the first free "<n>_<base>.<suffix>", by creating it empty. The
// claim keeps a second print, started while the processor of the first one still runs, from
// choosing the same name.
QString claimUniqueFile(const QString &folder, const QString &fileName)
{
    // NewOnly makes the create fail on an existing file, so a name another print took after
    // MakeUniqueFileName chose it sends the loop round again. Any other failure raises at once,
    // and so do 100 lost races.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = fileName;
        MakeUniqueFileName(folder, name);
        QFile file(QDir(folder).filePath(name));
        // The file closes when `file` goes out of scope, leaving an empty file that holds the
        // name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (file.error() != QFileDevice::OpenError || !file.exists()) {
            throw VxError(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2")
                              .arg(file.fileName(), file.errorString()));
        }
    }
    throw VxError(QStringLiteral("Im Ordner \"%1\" ist kein freier Name für \"%2\" zu finden.")
                      .arg(folder, fileName));
}

// A PDF that cannot be shown would go with the private folder at the end: it is moved into the
// user's documents folder under its own name (made unique) or, when that fails, left where it
// is, and then the private folder stays. Returns where the PDF is and what the user is told.
QString keepUnshownPdf(const QString &pdfFile)
{
    const QString shownName = QStringLiteral("Der Ausdruck wurde als \"%1\" gespeichert, kann "
                                             "aber nicht angezeigt werden. Ist ein Programm zum "
                                             "Anzeigen von PDF-Dateien installiert?");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        try {
            // The claimed name is taken empty and removed just before the rename, because
            // QFile::rename does not overwrite an existing file.
            const QString target = claimUniqueFile(documents, QFileInfo(pdfFile).fileName());
            if (QFile::remove(target) && QFile::rename(pdfFile, target))
                return shownName.arg(target);
        } catch (const VxError &error) {
            qCWarning(lcCore).noquote() << error.message();
        }
    }
    // Auto-removal is turned off only when the PDF actually lies in the private folder, so the
    // file the message names still exists after exit.
    if (privateDir() && pdfFile.startsWith(privateDir()->path() + QLatin1Char('/')))
        privateDir()->setAutoRemove(false);
    return shownName.arg(pdfFile) +
           QStringLiteral(" Der Ordner bleibt nach dem Beenden des Programms erhalten.");
}

// A font the configuration names but the machine lacks makes the processor print its letters
// as "#" with nothing but a log line: the program's log says which package is missing, once.
void warnAboutMissingFonts(const QString &config)
{
    // One check per process, made even when the configuration cannot be read.
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    QFile file(config);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader reader(&file);
    QStringList missing;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("font"))
            continue;
        // embed-url may be a file URL or a plain path. A relative path is checked against the
        // working directory.
        const QString font = reader.attributes().value(QLatin1String("embed-url")).toString();
        const QUrl url(font);
        if (!font.isEmpty() && !QFileInfo::exists(url.isLocalFile() ? url.toLocalFile() : font))
            missing << font;
    }
    if (!missing.isEmpty()) {
        qCWarning(lcCore).noquote()
            << "Schriften für den Ausdruck fehlen (Pakete fonts-liberation2, fonts-dejavu-core):"
            << missing.join(QStringLiteral(", "));
    }
}

// Deletes the file when the owner leaves scope, on return or exception alike.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString fileName) : m_fileName(std::move(fileName)) {}
    ~RemoveOnExit() { QFile::remove(m_fileName); }

private:
    QString m_fileName;
};

} // namespace

void CPrintRunner::SetOpener(Opener opener)
{
    ::opener() = std::move(opener);
}

void CPrintRunner::SetNotifier(Notifier notifier)
{
    ::notifier() = std::move(notifier);
}

void CPrintRunner::SetHtmlEncoder(HtmlEncoder encoder)
{
    htmlEncoder() = std::move(encoder);
}

// The result is not checked for existence. For example "Notiz" gives <print
// dir>/xsl/html/Notiz.xsl for an export. An empty result means the style-sheet folder is missing.
QString CPrintRunner::GetXslFileName(bool html, const QString &xslName)
{
    requireFileNamePart(xslName, QStringLiteral("Name einer Druckvorlage"));
    const QString folder = styleSheetIn(html);
    if (!QFileInfo(folder).isDir())
        return QString();
    return QDir(folder).filePath(xslName + QStringLiteral(".xsl"));
}

QString CPrintRunner::GenericXslFileName(bool html, CPrintShape shape)
{
    const QString name = shape == CPrintShape::Grid ? QStringLiteral("generic-grid.xsl")
                                                    : QStringLiteral("generic-record.xsl");
    return QDir(styleSheetIn(html)).filePath(name);
}

// Never raises; a malformed document gives the shape of what was read before the error.
CPrintShape CPrintRunner::DetectShape(const QString &printXml)
{
    return inspect(printXml, false);
}

QString CPrintRunner::FindStyleSheet(bool html, const QString &xslName, const QString &printXml)
{
    return findStyleSheet(html, xslName, DetectShape(printXml));
}

// The program's own copy under the tools folder wins over a "fop" found on PATH; empty when there
// is neither.
QString CPrintRunner::FindXslFoProcessor()
{
    const QString own = QDir(GetToolsDir()).filePath(QStringLiteral("FOP/fop"));
    if (QFileInfo(own).isFile())
        return own;
    return QStandardPaths::findExecutable(QStringLiteral("fop"));
}

// The configuration is optional. Its fonts are checked the first time it is found.
QString CPrintRunner::XslFoConfigFile()
{
    const QString config = QDir(GetPrintDir()).filePath(QStringLiteral("fop.xconf"));
    if (!QFileInfo(config).isFile())
        return QString();
    warnAboutMissingFonts(config);
    return config;
}

void CPrintRunner::RunXslFo(const QString &xmlFile, const QString &xslFile, const QString &pdfFile,
                            CPageTotal pageTotal)
{
    const QString processor = FindXslFoProcessor();
    // The PDF name claimed by Print is removed on every failure except an abort, so no empty claim
    // stays behind.
    if (processor.isEmpty()) {
        QFile::remove(pdfFile);
        throw VxError(QStringLiteral("Der XSL-FO-Prozessor für den Ausdruck wurde nicht "
                                     "gefunden. Er wird als \"%1\" oder als Programm \"fop\" "
                                     "erwartet (Paket \"fop\").")
                          .arg(QDir(GetToolsDir()).filePath(QStringLiteral("FOP/fop"))));
    }

    // The log is removed again when RunXslFo leaves, after its lines were quoted in any error.
    const std::unique_ptr<QTemporaryFile> log = privateFile(QStringLiteral("fop-XXXXXX.log"));
    QStringList arguments;
    const QString config = XslFoConfigFile();
    if (!config.isEmpty())
        arguments << QStringLiteral("-c") << config;
    // For example: -c fop.xconf -xsl a.xsl -xml a.xml -pdf a.pdf, with "-param page-total nein"
    // added when the page total is left out.
    arguments << QStringLiteral("-xsl") << xslFile << QStringLiteral("-xml") << xmlFile
              << QStringLiteral("-pdf") << pdfFile;
    // The style sheets' parameter (generic-common.xsl).
    if (pageTotal == CPageTotal::LeftOut)
        arguments << QStringLiteral("-param") << QStringLiteral("page-total")
                  << QStringLiteral("nein");
    const VxRunResult result =
        RunProgramAndWait(processor, arguments, VxShowMode::Hidden, log->fileName());
    if (!result.started) {
        QFile::remove(pdfFile);
        throw VxError(QStringLiteral("Der XSL-FO-Prozessor \"%1\" kann nicht gestartet werden.")
                          .arg(processor));
    }
    // The wait ends early only when the program is closing; the processor finishes on its own.
    if (!result.finished)
        throw VxAbort();
    // The claimed PDF starts empty, so a size of 0 means the processor wrote nothing even when it
    // exited with 0.
    if (result.exitCode != 0 || QFileInfo(pdfFile).size() == 0) {
        QFile::remove(pdfFile);
        // A negative exit code gives "crashed", 2 gives "reports an error (Rückgabewert 2)", and 0
        // with an empty PDF gives "produced no PDF".
        const QString reason =
            result.exitCode < 0    ? QStringLiteral("Der XSL-FO-Prozessor ist abgestürzt.")
            : result.exitCode != 0 ? QStringLiteral("Der XSL-FO-Prozessor meldet einen Fehler "
                                                    "(Rückgabewert %1).")
                                         .arg(result.exitCode)
                                   : QStringLiteral("Der XSL-FO-Prozessor hat kein PDF erzeugt.");
        throw VxError(
            withDetail(QStringLiteral("Der Ausdruck konnte nicht erstellt werden. ") + reason,
                       errorDetail(log->fileName())));
    }
}

QString CPrintRunner::TransformXml(const QString &printXml, const QString &xslFile)
{
    // An empty document runs nothing and gives empty text.
    if (printXml.isEmpty())
        return QString();
    {
        // Raises the German message with line and column for a malformed document.
        CXmlMgr check;
        check.LoadXml(printXml);
    }
    const QString xsltproc = QStandardPaths::findExecutable(QStringLiteral("xsltproc"));
    if (xsltproc.isEmpty()) {
        throw VxError(QStringLiteral("Das Programm \"xsltproc\" für den Export wurde nicht "
                                     "gefunden (Paket \"xsltproc\")."));
    }

    // All three files live in the private folder and are deleted when the function leaves, on
    // success or error.
    const std::unique_ptr<QTemporaryFile> input = privateFile(QStringLiteral("export-XXXXXX.xml"));
    const std::unique_ptr<QTemporaryFile> output =
        privateFile(QStringLiteral("export-XXXXXX.html"));
    const std::unique_ptr<QTemporaryFile> log = privateFile(QStringLiteral("export-XXXXXX.log"));
    WritePrintDocument(printXml, input->fileName());

    // --nonet: a document or style sheet must not make us fetch anything from the network.
    const VxRunResult result =
        RunProgramAndWait(xsltproc,
                          {QStringLiteral("--nonet"), QStringLiteral("--output"),
                           output->fileName(), xslFile, input->fileName()},
                          VxShowMode::Hidden, log->fileName());
    if (!result.started) {
        throw VxError(
            QStringLiteral("Das Programm \"%1\" kann nicht gestartet werden.").arg(xsltproc));
    }
    if (!result.finished)
        throw VxAbort();
    if (result.exitCode != 0) {
        throw VxError(withDetail(QStringLiteral("Der Export konnte nicht erstellt werden. Die "
                                                "Umwandlung mit \"%1\" ist fehlgeschlagen "
                                                "(Rückgabewert %2).")
                                     .arg(QFileInfo(xslFile).fileName())
                                     .arg(result.exitCode),
                                 errorDetail(log->fileName())));
    }
    return ReadTextFile(output->fileName());
}

// Returns the one working folder, making it on first use. The folder can be gone while the program
// runs, so each call checks it.
QString CPrintRunner::PrivateTempDir()
{
    std::unique_ptr<QTemporaryDir> &dir = privateDir();
    // A cleaner of the temporary folder may have taken it away while the program ran.
    if (!dir || !QFileInfo(dir->path()).isDir()) {
        const QString base = ResolvePathPlaceholders(QStringLiteral("[TMP]"));
        // mkdtemp: a new folder that only the user can enter (0700), never an existing one.
        auto created =
            std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("Quorvel-XXXXXX")));
        // A new folder replaces the stored one only when it was actually made; on failure the call
        // raises.
        if (!created->isValid()) {
            throw VxError(QStringLiteral("Im temporären Ordner \"%1\" kann kein Arbeitsordner "
                                         "für den Ausdruck angelegt werden: %2")
                              .arg(base, created->errorString()));
        }
        dir = std::move(created);
    }
    return dir->path();
}

void CPrintRunner::WritePrintDocument(const QString &printXml, const QString &fileName)
{
    // Matches only a declaration at the very start of the text, with either quote. For example
    // <?xml version="1.0" encoding="ISO-8859-1"?> becomes <?xml version="1.0" encoding="UTF-8"?>,
    // and a single-quoted value comes out double-quoted. A declaration without an encoding leaves
    // the text unchanged.
    static const QRegularExpression declaredEncoding(
        QStringLiteral(R"(^(<\?xml\s[^>]*?\bencoding\s*=\s*)(["'])[^"']*\2)"));
    QString text = printXml;
    const QRegularExpressionMatch m = declaredEncoding.match(text);
    if (m.hasMatch())
        text.replace(0, m.capturedLength(), m.captured(1) + QStringLiteral("\"UTF-8\""));
    WriteTextFile(text, fileName);
}

QString CPrintRunner::Print(const QString &className, const QString &xslName,
                            const QString &printXml)
{
    // The class name is checked first, so even an empty document raises for a name such as "../x".
    requireFileNamePart(className, QStringLiteral("Name eines Formulars"));
    // An empty document prints nothing and gives an empty path.
    if (printXml.isEmpty())
        return QString();
    // A malformed document raises here, before any file is made.
    const QString xslFile = findStyleSheet(false, xslName, inspect(printXml, true));

    const QString folder = PrivateTempDir();
    // For example "Notiz.xml", or a numbered name when that one is taken.
    const QString xmlFile = claimUniqueFile(folder, className + QStringLiteral(".xml"));
    const RemoveOnExit removeXml(xmlFile);
    WritePrintDocument(printXml, xmlFile);

    const QString pdfFile = claimUniqueFile(folder, className + QStringLiteral(".pdf"));
    // The PDF name is claimed empty first, so a second print cannot pick it while this one runs.
    RunXslFo(xmlFile, xslFile, pdfFile);

    // Without an opener, the PDF stays in the private folder and goes with it at program end.
    if (!::opener()) {
        qCWarning(lcCore).noquote()
            << "Kein Programm zum Anzeigen von PDF-Dateien gesetzt:" << pdfFile;
        return pdfFile;
    }
    ::opener()(QUrl::fromLocalFile(pdfFile), [pdfFile](bool shown) {
        if (!shown)
            notify(keepUnshownPdf(pdfFile));
    });
    return pdfFile;
}

bool CPrintRunner::Export(const QString &fileName, const QString &xslName, const QString &printXml)
{
    // Returns false only for an empty document. A missing file name raises.
    if (printXml.isEmpty())
        return false;
    if (fileName.isEmpty())
        throw VxError(QStringLiteral("Für den Export ist kein Dateiname angegeben."));
    const QString xslFile = findStyleSheet(true, xslName, inspect(printXml, true));

    QString text = TransformXml(printXml, xslFile);
    // An installed encoder may rewrite the whole HTML text before it is written.
    if (htmlEncoder())
        text = htmlEncoder()(text);

    // Written aside and moved over the old file at the end, so a failed export keeps it.
    QSaveFile file(fileName);
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed commit leaves the old file in place and raises.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw VxError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(fileName, file.errorString()));
    }
    return true;
}

void CPrintRunner::ExportForm(const QString &fileName, const QString &xslName,
                              const QString &printXml)
{
    // Opens the file only when Export actually wrote one.
    if (!Export(fileName, xslName, printXml))
        return;
    ShowExportFile(fileName);
}

void CPrintRunner::ShowExportFile(const QString &fileName)
{
    if (!::opener())
        return;
    ::opener()(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()), [fileName](bool shown) {
        if (!shown) {
            notify(QStringLiteral("Die Datei \"%1\" wurde geschrieben, kann aber nicht "
                                  "geöffnet werden.")
                       .arg(fileName));
        }
    });
}

QString CPrintRunner::ExportFileName(const QString &chosenName)
{
    if (chosenName.isEmpty())
        return chosenName;
    // The ".xls" test ignores case. "liste.Xls" is kept, "liste" becomes "liste.xls", "liste.html"
    // becomes "liste.html.xls", and an empty name stays empty.
    if (chosenName.right(4).toUpper() == QLatin1String(".XLS"))
        return chosenName;
    return chosenName + QStringLiteral(".xls");
}
