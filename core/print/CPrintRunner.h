#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Whether the footer of a print counts the document's pages ("Seite 2 von 5") or only numbers
// them ("Seite 2"): a part of a larger document (a page of an evaluation folder) cannot know
// the whole's total.
enum class CPageTotal {
    Shown,
    LeftOut,
};

// The two shapes of print documents; each has a generic style sheet that prints and exports
// forms without a style sheet of their own.
enum class CPrintShape {
    Record, // labelled values and table sections of one or more records
    Grid,   // the rows, groups and footers of a grid
};

// Turns a form's print document into a PDF (through the XSL-FO processor) or an export file
// (through an XSLT processor) and opens the result. A form passes in what it knows: its class
// name, its style-sheet name (GetXslName) and its document (GetPrintXml). Runs on the user
// interface thread; the waits for the processors keep the event loop running.
//
// Style sheets: "xsl/<name>.xsl" (print) and "xsl/html/<name>.xsl" (export) below the print
// folder; without one the generic sheet of the document's shape is used.
//
// Files: the print document, the PDF and the processors' logs are written into a folder of
// this program run below the temporary folder that only the user can enter, never into the
// shared temporary folder itself. The PDFs stay there while the program runs; the folder goes
// when it ends. A PDF that cannot be shown is moved into the user's documents folder (or, when
// that fails, the folder is kept after the end), and the user is told where it is.
class CPrintRunner
{
public:
    // Shows a file to the user (the PDF, the export file) and answers through `shown` whether
    // it could be shown, at once or later from the event loop: the program sets OpenDocument
    // (support/ProcessUtils.h), which answers once the desktop has looked for a viewer.
    using Shown = std::function<void(bool shown)>;
    using Opener = std::function<void(const QUrl &url, const Shown &shown)>;
    // Tells the user what became of a file that could not be shown (the program shows a
    // notice line that takes no key, since the answer comes late); without one the message is
    // only logged.
    using Notifier = std::function<void(const QString &message)>;
    // Replaces special characters of an export text for the spreadsheet program.
    using HtmlEncoder = std::function<QString(const QString &text)>;

    static void SetOpener(Opener opener);
    static void SetNotifier(Notifier notifier);
    // Until the replacement table is available the export text is written as it is: the
    // export style sheets declare UTF-8, which the spreadsheet programs read.
    static void SetHtmlEncoder(HtmlEncoder encoder);

    // The print style sheet (html false) or the export style sheet of the name; empty when the
    // "xsl" folder, or for export its "html" folder, does not exist. The file may not exist.
    static QString GetXslFileName(bool html, const QString &xslName);
    static QString GenericXslFileName(bool html, CPrintShape shape);
    static CPrintShape DetectShape(const QString &printXml);
    // The form's own style sheet, else the generic one of the document's shape. Raises VxError
    // when neither exists.
    static QString FindStyleSheet(bool html, const QString &xslName, const QString &printXml);

    // "Tools/FOP/fop" below the install folder, else "fop" on the search path; empty when
    // neither exists.
    static QString FindXslFoProcessor();
    // The processor's configuration "fop.xconf" in the print folder (its fonts); empty when
    // there is none.
    static QString XslFoConfigFile();
    // Runs the processor with its configuration (-c, when there is one), -xsl, -xml and -pdf
    // and waits for it. Raises VxError when there is no processor or it fails; a failed run
    // leaves no PDF behind.
    static void RunXslFo(const QString &xmlFile, const QString &xslFile, const QString &pdfFile,
                         CPageTotal pageTotal = CPageTotal::Shown);
    // The document transformed by the style sheet; empty for an empty document. Raises VxError
    // for a malformed document or a failing transformation.
    static QString TransformXml(const QString &printXml, const QString &xslFile);

    // The private folder of this program run (created on first use).
    static QString PrivateTempDir();
    // Writes the document in UTF-8 and declares it so: the "ISO-8859-1" a new document declares
    // cannot hold every character ("€").
    static void WritePrintDocument(const QString &printXml, const QString &fileName);

    // Prints the document into "<className>.pdf" (or "0_", "1_" ... in front when taken) and
    // opens it. Returns the PDF's path; empty, doing nothing, for an empty document. When the
    // opener answers that it cannot be shown, the PDF is kept (see above) and the notifier
    // names where.
    static QString Print(const QString &className, const QString &xslName, const QString &printXml);
    // Writes the export file (replacing an existing one only once the export succeeded).
    // Returns false, doing nothing, for an empty document.
    static bool Export(const QString &fileName, const QString &xslName, const QString &printXml);
    // Export, then opens the written file.
    static void ExportForm(const QString &fileName, const QString &xslName,
                           const QString &printXml);
    // Opens a written export file through the opener; the notifier says so when it cannot be
    // shown.
    static void ShowExportFile(const QString &fileName);
    // A name chosen in the save dialog: ".xls" appended unless it ends with ".xls" in any case.
    static QString ExportFileName(const QString &chosenName);
};
