#pragma once

#include "Variant.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "print/CPrintDocument.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;
class QWidget;
class TFrmBase;

// One page of an evaluation folder as the generation reads it: type 1 is an evaluation (value:
// the kind's id as text), any other type a PDF file (value: its path, placeholders allowed).
struct VxFolderPage
{
    int number = 0;
    int typeId = 0;
    QString value;
    QString description;
};

// An evaluation kind: the class name of its form and whether a page is made per person.
struct VxFolderKind
{
    QString className;
    bool personSpecific = false;
};

struct VxFolderPerson
{
    int id = 0;
    QString name;
};

// A value the user set for a parameter of one page and person.
struct VxFolderParameter
{
    int pageNumber = 0;
    int personId = 0;
    int parameterId = 0;
    Variant value;
};

// Everything a run starts from, read from the generation form.
struct VxFolderRunInput
{
    QString folderName;
    QList<VxFolderPage> pages;
    QHash<int, VxFolderKind> kinds;
    // The persons of the generation in order, the main person first.
    QList<VxFolderPerson> persons;
    int currencyId = 0;
    RPersAuswRelations relations;
    QString targetFile;
    QList<VxFolderParameter> parameters;
    bool contents = false;
    // The style sheet name of the contents page.
    QString contentsXslName = QStringLiteral("TFrmVxPersAuswMappeGen");
};

// The progress of a run: the busy window in the program, a recorder in tests.
class VxFolderProgress
{
public:
    virtual ~VxFolderProgress() = default;
    virtual void Start(int steps) = 0;
    // Shows the text, advances by one step and lets pending events (no user input) run.
    virtual void Step(const QString &text) = 0;
    // Stops the animation and closes the window; also called when the run fails.
    virtual void Finish() = 0;
};

// What the run does through others. Defaults() gives the program's own; tests replace parts.
struct VxFolderRunSeams
{
    // A new form of the class (none for an unknown class); the run frees it.
    std::function<TFrmBase *(const QString &className)> createForm;
    std::function<void(TFrmVxPersAuswBasis *form, int personId, int currencyId, Variant &charts,
                       const QString &baseName, const RPersAuswRelations &relations)>
        printEvaluation;
    std::function<void(const QString &xmlFile, const QString &xslFile, const QString &pdfFile)>
        renderXslFo;
    std::function<void(const QStringList &parts, const QString &target)> merge;
    std::function<void(const QString &target)> open;
    std::function<void(const QString &message)> warn;
    std::function<std::unique_ptr<VxFolderProgress>()> progress;

    // Forms owned by the main window, the evaluation print, FOP, qpdf, the print runner's
    // opener, a warning box and the busy window over `over`.
    static VxFolderRunSeams Defaults(QWidget *over);
};

// What a run produced (for the form's tests and the benchmark).
struct VxFolderRunResult
{
    QStringList parts;    // the merged files, names without folder, in merge order
    QStringList contents; // the entries of the contents page
    QStringList missing;  // pages left out because they had no content
};

// Turns an evaluation folder into one PDF for a customer: every page in page-number order,
// an evaluation page per person of the generation when its kind is person-specific, fixed PDF
// pages copied byte for byte, one page per chart, optionally a contents page in front; qpdf
// merges the parts into the target, which is then opened.
//
// The parts are written into a folder of their own below the print runner's private folder
// and go with it at the end, whether the run succeeded or not. A page without content (a PDF
// file that is missing or empty, an evaluation that printed nothing) gets no contents entry:
// the user is told which pages are missing once the folder is written (a file page with the
// path of its file), or with the error when no page has content. The target is replaced
// only by a merge that succeeded; otherwise the earlier file stays and nothing is opened.
class VxFolderGeneration
{
public:
    static inline const QString NoFileNameText =
        QStringLiteral("Bitte geben Sie einen Dateinamen an.");
    static inline const QString MergeFailedText =
        QStringLiteral("Die PDF-Datei konnte nicht erzeugt werden: ");
    static inline const QString NoContentText =
        QStringLiteral("Die Mappe enthält keine Seite mit Inhalt.");
    static inline const QString ContentsBusyText = QStringLiteral("Inhaltsverzichnis");
    static inline const QString MergeBusyText = QStringLiteral("PDF wird zusammengeführt/erzeugt");
    static inline const QString ChartXslName = QStringLiteral("Grafik.xsl");

    VxFolderGeneration(VxFolderRunInput input, VxFolderRunSeams seams);
    ~VxFolderGeneration();

    // Runs once; raises VxError (nothing written, the earlier target kept) or VxAbort.
    VxFolderRunResult Run();

    // The file name without folder and without its last four characters (the ".pdf").
    static QString BaseName(const QString &targetFile);
    // qpdf on the search path; empty when there is none.
    static QString MergeTool();
    // Raises VxError unless the target can be written: it is no folder, and its folder exists
    // and takes a new file. A run checks this before it renders anything.
    static void CheckTarget(const QString &targetFile);
    // Merges the parts that exist with content, in list order, into the target and deletes
    // every part. The target is replaced only when qpdf ended with 0 or 3 (warnings) and wrote
    // a file with content; otherwise raises MergeFailedText + reason and keeps the target.
    // qpdf writes into the private folder; nothing of the merge stays in the target's folder
    // but the target, and the hidden files that earlier runs ended meanwhile left there while
    // they replaced the target are removed.
    static void MergePdfFiles(const QStringList &parts, const QString &targetFile);
    // The print document of one chart page: the picture's file name without folder in BILD.
    static QString ChartPageXml(const QString &pictureFile);

private:
    void RunPage(const VxFolderPage &page);
    void RunEvaluationPage(const VxFolderPage &page);
    // Adds the page file (when it has content) and its charts to the parts and the contents.
    void AddChartPages(const QString &pageFile, const QString &chartBase, const VxFolderPage &page,
                       const Variant &charts, const QString &label);
    void AddChartPage(const QString &picture, const QString &chartFileBase, int pageNumber,
                      const QString &entry);
    void AddPart(const QString &file, int pageNumber, const QString &entry);
    QString FilePath(const QString &name) const;

    VxFolderRunInput m_input;
    VxFolderRunSeams m_seams;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_base;
    CPrintDocument m_contentsDoc;
    QDomElement m_contentsBody;
    QStringList m_parts;
    VxFolderRunResult m_result;
};
