#include "evaluations/forms/VxFolderGeneration.h"

#include "CFormRegistry.h"
#include "ErrorBoundary.h"
#include "TFrmAnimateHalvenwerk.h"
#include "TFrmBase.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"
#include "support/ProcessUtils.h"
#include "support/TextUtils.h"
#include "support/WaitLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

bool HasContent(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0;
}

// The busy window with one bar, centred over the form's outermost parent (the main window when
// the form is one of its children).
class BusyWindowProgress : public VxFolderProgress
{
public:
    explicit BusyWindowProgress(QWidget *over) : m_steps(over) {}

    void Start(int steps) override { m_steps.Start(steps); }
    void Step(const QString &text) override { m_steps.Step(text); }
    void Finish() override { m_steps.Finish(); }

private:
    CBusySteps m_steps;
};

// The hidden file beside the target that takes the merged folder until it replaces the target
// in one step: "." + the target's name + "-" + six letters or digits.
QString HiddenTemplate(const QFileInfo &target)
{
    return target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() +
                                         QStringLiteral("-XXXXXX"));
}

// Removes the hidden files of runs that were ended while they wrote this target (a killed
// program leaves them behind in the user's folder). Only names of that exact shape go.
void RemoveLeftovers(const QFileInfo &target)
{
    const QRegularExpression own(QStringLiteral("^\\.") +
                                 QRegularExpression::escape(target.fileName()) +
                                 QStringLiteral("-[A-Za-z0-9]{6}$"));
    const QDir folder = target.absoluteDir();
    const QStringList candidates =
        folder.entryList({QStringLiteral(".") + target.fileName() + QStringLiteral("-*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : candidates) {
        if (own.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

// The title of a page in the contents, the busy window and the list of missing pages: its
// description; for a file page whose description is still its path (as the definition form
// derives it), the file's name without folder and ".pdf": a path of the adviser's disk does not
// belong into the customer's folder.
QString PageTitle(const VxFolderPage &page)
{
    if (page.typeId == 1)
        return page.description;
    const QString value = page.value.trimmed();
    const QString description = page.description.trimmed();
    if (!description.isEmpty() && description != value &&
        QDir::cleanPath(ResolvePathPlaceholders(description)) !=
            QDir::cleanPath(ResolvePathPlaceholders(value))) {
        return page.description;
    }
    // Paths of folders written on Windows separate with "\".
    QString name = value.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// The merged file gets the user's usual permissions, not the 0600 of a temporary file.
void SetUsualPermissions(const QString &file)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(file).constData(), 0666 & ~mask);
}

// Puts the merged file in the target's place. rename() replaces the earlier target in one step;
// from another file system the file is first copied beside the target, under the hidden name
// that a later run clears away should this run end meanwhile, and the earlier target stays
// until the copy is complete.
void MoveIntoPlace(QTemporaryFile &merged, const QFileInfo &target)
{
    const auto fail = [&target](const QString &detail) {
        throw VxError(
            VxFolderGeneration::MergeFailedText +
            QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(target.filePath()) +
            (detail.isEmpty() ? QString() : u' ' + detail));
    };
    const QByteArray destination = QFile::encodeName(target.absoluteFilePath());
    SetUsualPermissions(merged.fileName());
    if (std::rename(QFile::encodeName(merged.fileName()).constData(), destination.constData()) ==
        0) {
        merged.setAutoRemove(false);
        return;
    }
    if (errno != EXDEV)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    QTemporaryFile beside(HiddenTemplate(target));
    QFile from(merged.fileName());
    if (!beside.open())
        fail(beside.errorString());
    if (!from.open(QIODevice::ReadOnly))
        fail(from.errorString());
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(1 << 20);
        if (chunk.isEmpty() || beside.write(chunk) != chunk.size())
            fail(beside.errorString());
    }
    if (!beside.flush())
        fail(beside.errorString());
    beside.close();
    SetUsualPermissions(beside.fileName());
    if (std::rename(QFile::encodeName(beside.fileName()).constData(), destination.constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    beside.setAutoRemove(false);
}

} // namespace

VxFolderRunSeams VxFolderRunSeams::Defaults(QWidget *over)
{
    VxFolderRunSeams seams;
    seams.createForm = [](const QString &className) {
        return CreateFormByClassName(className, TFrmBase::MainForm(), CFormStyle::Normal);
    };
    seams.printEvaluation = &TFrmVxPersAuswBasis::PrintEvaluationToPdf;
    // A part cannot know the folder's page count: its footer leaves the total out.
    seams.renderXslFo = [](const QString &xml, const QString &xsl, const QString &pdf) {
        CPrintRunner::RunXslFo(xml, xsl, pdf, CPageTotal::LeftOut);
    };
    seams.merge = &VxFolderGeneration::MergePdfFiles;
    seams.open = [](const QString &target) { CPrintRunner::ShowExportFile(target); };
    QPointer<QWidget> parent(over);
    seams.warn = [parent](const QString &message) {
        QMessageBox::warning(parent, QStringLiteral("Auswertungsmappe"), message);
    };
    seams.progress = [parent]() -> std::unique_ptr<VxFolderProgress> {
        return std::make_unique<BusyWindowProgress>(parent);
    };
    return seams;
}

VxFolderGeneration::VxFolderGeneration(VxFolderRunInput input, VxFolderRunSeams seams)
    : m_input(std::move(input)), m_seams(std::move(seams))
{
}

VxFolderGeneration::~VxFolderGeneration() = default;

QString VxFolderGeneration::BaseName(const QString &targetFile)
{
    const QString name = QFileInfo(targetFile).fileName();
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString VxFolderGeneration::FilePath(const QString &name) const
{
    return QDir(m_folder->path()).filePath(name);
}

VxFolderRunResult VxFolderGeneration::Run()
{
    if (m_input.targetFile.isEmpty())
        throw VxError(NoFileNameText);
    // Before the pages take their time to render, not after.
    CheckTarget(m_input.targetFile);
    m_base = BaseName(m_input.targetFile);
    // A folder of this run only: names of other runs (or other users) cannot meet ours.
    m_folder = std::make_unique<QTemporaryDir>(
        QDir(CPrintRunner::PrivateTempDir()).filePath(QStringLiteral("Mappe-XXXXXX")));
    if (!m_folder->isValid()) {
        throw VxError(QStringLiteral("Für die Auswertungsmappe kann kein Arbeitsordner angelegt "
                                     "werden: %1")
                          .arg(m_folder->errorString()));
    }
    const auto removeFolder = MakeCleanupGuard([this] { m_folder.reset(); });

    m_contentsDoc.AddLogo();
    const QString mainName = m_input.persons.isEmpty() ? QString() : m_input.persons[0].name;
    m_contentsDoc.AddCaption(m_input.folderName + QStringLiteral(" für ") + mainName);
    m_contentsBody = m_contentsDoc.AddBody();

    std::unique_ptr<VxFolderProgress> progress =
        m_seams.progress ? m_seams.progress() : std::unique_ptr<VxFolderProgress>();
    const auto finish = MakeCleanupGuard([&progress] {
        if (progress)
            progress->Finish();
    });
    const auto step = [&progress](const QString &text) {
        if (progress)
            progress->Step(text);
    };
    if (progress)
        progress->Start(int(m_input.pages.size()) + 1 + (m_input.contents ? 1 : 0));

    // Page-number order; the first page of a number counts, numbers without page pass.
    std::map<int, const VxFolderPage *> byNumber;
    for (const VxFolderPage &page : std::as_const(m_input.pages))
        byNumber.try_emplace(page.number, &page);
    for (const auto &[number, page] : byNumber) {
        step(QStringLiteral("Seite %1 - %2").arg(QString::number(number), PageTitle(*page)));
        RunPage(*page);
    }

    if (m_input.contents) {
        step(ContentsBusyText);
        const QString xml = FilePath(m_base + QStringLiteral("_Inhalt.xml"));
        const QString pdf = FilePath(m_base + QStringLiteral("_Inhalt.pdf"));
        const QString xsl = CPrintRunner::GetXslFileName(false, m_input.contentsXslName);
        // Without its style sheet the folder goes without contents page, and says so.
        if (!xsl.isEmpty() && QFileInfo(xsl).isFile()) {
            CPrintRunner::WritePrintDocument(m_contentsDoc.GetXml(), xml);
            const auto removeXml = MakeCleanupGuard([&xml] { QFile::remove(xml); });
            m_seams.renderXslFo(xml, xsl, pdf);
        }
        if (HasContent(pdf)) {
            m_parts.prepend(pdf);
            m_result.parts.prepend(QFileInfo(pdf).fileName());
        } else {
            m_result.missing.prepend(QStringLiteral("Inhaltsverzeichnis"));
        }
    }

    // Nothing to merge: the pages that gave nothing are the reason, and the user learns which
    // they are (a file page names its file) instead of only that the folder is empty.
    if (m_parts.isEmpty()) {
        QString reason = NoContentText;
        if (!m_result.missing.isEmpty())
            reason += u'\n' + m_result.missing.join(u'\n');
        throw VxError(MergeFailedText + reason);
    }
    step(MergeBusyText);
    m_seams.merge(m_parts, m_input.targetFile);
    if (progress)
        progress->Finish();
    m_seams.open(m_input.targetFile);
    if (!m_result.missing.isEmpty() && m_seams.warn) {
        m_seams.warn(QStringLiteral("Die Auswertungsmappe wurde ohne diese Seiten erstellt, weil "
                                    "sie keinen Inhalt haben:\n") +
                     m_result.missing.join(u'\n'));
    }
    return m_result;
}

void VxFolderGeneration::RunPage(const VxFolderPage &page)
{
    if (page.typeId == 1) {
        RunEvaluationPage(page);
        return;
    }
    const QString source = ResolvePathPlaceholders(page.value);
    const QString copy = FilePath(m_base + QStringLiteral("_Seite%1.pdf").arg(page.number));
    // The part is the file's own bytes: a link to it, so that a large brochure is not written
    // once more before the merge reads it (a copy where no link can be made). A missing or
    // empty file gives no part.
    if (!HasContent(source)) {
        // Named with its file: the page's title alone does not tell the adviser what to look
        // for (a file deleted or moved since the folder was defined).
        m_result.missing << QStringLiteral("Seite %1 - %2 (die Datei „%3“ %4)")
                                .arg(QString::number(page.number), PageTitle(page), source,
                                     QFileInfo(source).isFile()
                                         ? QStringLiteral("ist leer")
                                         : QStringLiteral("wurde nicht gefunden"));
        return;
    }
    const QString target = QFileInfo(source).absoluteFilePath();
    if (!QFile::link(target, copy))
        QFile::copy(target, copy);
    AddChartPages(copy, FilePath(m_base), page, Var::null(), QString());
}

void VxFolderGeneration::RunEvaluationPage(const VxFolderPage &page)
{
    bool ok = false;
    const int kindId = page.value.trimmed().toInt(&ok);
    const auto kind = m_input.kinds.constFind(kindId);
    if (!ok || kind == m_input.kinds.cend())
        return;
    for (const VxFolderPerson &person : std::as_const(m_input.persons)) {
        std::unique_ptr<TFrmBase> form(m_seams.createForm(kind->className));
        if (form) {
            form->hide();
            ProcessEventsWithoutInput();
        }
        auto *evaluation = qobject_cast<TFrmVxPersAuswBasis *>(form.get());
        if (evaluation) {
            for (const VxFolderParameter &p : std::as_const(m_input.parameters)) {
                if (p.pageNumber == page.number && p.personId == person.id)
                    evaluation->SetParameter(p.parameterId, p.value);
            }
            const QString personBase = FilePath(m_base + QStringLiteral("_P%1").arg(person.id));
            const QString fileBase = personBase + QStringLiteral("_Seite%1").arg(page.number);
            Variant charts = Var::null();
            const bool can = evaluation->CanEvaluate();
            if (can) {
                m_seams.printEvaluation(evaluation, person.id, m_input.currencyId, charts, fileBase,
                                        m_input.relations);
            }
            form.reset();
            if (can) {
                const QString label =
                    kind->personSpecific ? QStringLiteral("(") + person.name + u')' : QString();
                AddChartPages(fileBase + QStringLiteral(".pdf"), personBase, page, charts, label);
            }
        }
        if (!kind->personSpecific)
            break;
    }
}

void VxFolderGeneration::AddPart(const QString &file, int pageNumber, const QString &entry)
{
    if (!HasContent(file)) {
        m_result.missing << QStringLiteral("Seite %1 - %2").arg(QString::number(pageNumber), entry);
        return;
    }
    CPrintDocument::AddTextElement(
        CPrintDocument::AddElement(m_contentsBody, QStringLiteral("AWLINK")),
        QStringLiteral("BEZEICHNUNG"), entry);
    m_result.contents << entry;
    m_parts << file;
    m_result.parts << QFileInfo(file).fileName();
}

void VxFolderGeneration::AddChartPages(const QString &pageFile, const QString &chartBase,
                                       const VxFolderPage &page, const Variant &charts,
                                       const QString &label)
{
    if (pageFile.isEmpty())
        return;
    const QString entry = PageTitle(page) + label;
    AddPart(pageFile, page.number, entry);
    const QString chartFileBase = chartBase + QStringLiteral("_Seite%1_Graph").arg(page.number);
    if (Var::isArray(charts)) {
        const QVariantList pictures = charts.toList();
        for (int i = 0; i < pictures.size(); ++i) {
            AddChartPage(pictures[i].toString(), chartFileBase + QString::number(i + 1),
                         page.number,
                         entry + QStringLiteral(" - Grafik ") + QString::number(i + 1));
        }
    } else if (!Var::isNullOrEmpty(charts)) {
        AddChartPage(charts.toString(), chartFileBase, page.number,
                     entry + QStringLiteral(" - Grafik"));
    }
}

QString VxFolderGeneration::ChartPageXml(const QString &pictureFile)
{
    CPrintDocument doc;
    doc.AddLogo();
    CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("BILD"),
                                   QFileInfo(pictureFile).fileName());
    return doc.GetXml();
}

void VxFolderGeneration::AddChartPage(const QString &picture, const QString &chartFileBase,
                                      int pageNumber, const QString &entry)
{
    const QString pdf = chartFileBase + QStringLiteral(".pdf");
    const QString xsl = QDir(GetPrintDir()).filePath(QStringLiteral("xsl/") + ChartXslName);
    // The style sheet looks for the picture beside the print document.
    const QString local = FilePath(QFileInfo(picture).fileName());
    if (QFileInfo(picture).absoluteFilePath() != QFileInfo(local).absoluteFilePath() &&
        HasContent(picture)) {
        QFile::remove(local);
        QFile::copy(picture, local);
    }
    if (HasContent(local) && QFileInfo::exists(xsl)) {
        const QString xml = chartFileBase + QStringLiteral(".xml");
        CPrintRunner::WritePrintDocument(ChartPageXml(local), xml);
        const auto removeXml = MakeCleanupGuard([&] {
            QFile::remove(xml);
            QFile::remove(local);
        });
        m_seams.renderXslFo(xml, xsl, pdf);
    }
    AddPart(pdf, pageNumber, entry);
}

QString VxFolderGeneration::MergeTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("qpdf"));
}

void VxFolderGeneration::CheckTarget(const QString &targetFile)
{
    const QFileInfo target(targetFile);
    const QString cannot =
        QStringLiteral("Die Auswertungsmappe kann nicht als \"%1\" gespeichert werden: ")
            .arg(targetFile);
    if (target.isDir())
        throw VxError(cannot + QStringLiteral("Unter diesem Namen gibt es einen Ordner."));
    CheckNotEmbeddedDatabaseFile(targetFile);
    if (!target.absoluteDir().exists()) {
        throw VxError(
            cannot + QStringLiteral("Den Ordner \"%1\" gibt es nicht.").arg(target.absolutePath()));
    }
    // The merged file is written beside the target first: the folder must take a new file.
    QTemporaryFile probe(HiddenTemplate(target));
    if (!probe.open()) {
        throw VxError(cannot + QStringLiteral("Im Ordner \"%1\" kann keine Datei angelegt werden "
                                              "(%2).")
                                   .arg(target.absolutePath(), probe.errorString()));
    }
}

void VxFolderGeneration::MergePdfFiles(const QStringList &parts, const QString &targetFile)
{
    const auto removeParts = MakeCleanupGuard([&parts] {
        for (const QString &part : parts)
            QFile::remove(part);
    });
    const auto fail = [](const QString &reason) { throw VxError(MergeFailedText + reason); };
    if (targetFile.isEmpty())
        throw VxError(NoFileNameText);
    const QString tool = MergeTool();
    if (tool.isEmpty())
        fail(QStringLiteral("Das Programm \"qpdf\" wurde nicht gefunden (Paket \"qpdf\")."));
    QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
    for (const QString &part : parts) {
        if (HasContent(part))
            arguments << part;
    }
    if (arguments.size() == 2)
        fail(NoContentText);

    const QFileInfo target(targetFile);
    RemoveLeftovers(target);
    // qpdf writes into the private folder, where a run that is ended meanwhile (the program
    // killed) leaves nothing in the user's folder.
    QTemporaryFile output(
        QDir(CPrintRunner::PrivateTempDir()).filePath(QStringLiteral("Mappe-XXXXXX.pdf")));
    if (!output.open()) {
        fail(QStringLiteral("Im Ordner \"%1\" kann keine Datei angelegt werden (%2).")
                 .arg(CPrintRunner::PrivateTempDir(), output.errorString()));
    }
    output.close();
    QTemporaryFile log(
        QDir(CPrintRunner::PrivateTempDir()).filePath(QStringLiteral("qpdf-XXXXXX.log")));
    if (log.open())
        log.close();
    arguments << QStringLiteral("--") << output.fileName();
    const VxRunResult result = RunProgramAndWait(
        tool, arguments, VxShowMode::Hidden, log.fileName().isEmpty() ? QString() : log.fileName());
    if (!result.started)
        fail(QStringLiteral("Das Programm \"%1\" kann nicht gestartet werden.").arg(tool));
    if (!result.finished)
        throw VxAbort();
    // Exit code 3: qpdf wrote the file but warns about a damaged input it could repair.
    if (result.exitCode != 0 && result.exitCode != 3) {
        QString detail = log.fileName().isEmpty() ? QString() : ReadTextFile(log.fileName());
        detail = detail.trimmed().left(2000);
        fail((result.exitCode < 0 ? QStringLiteral("qpdf ist abgestürzt.")
                                  : QStringLiteral("qpdf meldet einen Fehler (Rückgabewert %1).")
                                        .arg(result.exitCode)) +
             (detail.isEmpty() ? QString() : u'\n' + detail));
    }
    if (!HasContent(output.fileName()))
        fail(QStringLiteral("qpdf hat keine Datei geschrieben."));
    MoveIntoPlace(output, target);
}
