/*
 * Starts the financial-planning program for one person in two ways: the INI module writes a fixed
 * hand-over file, and the XML module writes a fresh calculation file and passes its path. The
 * shared base resolves the program parameter and restarts a planner that already runs instead of
 * writing anything. It also asks before starting without procwatch, then starts the planner and
 * hands its process id to procwatch. Each Execute checks parameters, then builds the template
 * text, confirms and only then writes and starts, so a refusal or an error before the write leaves
 * no file behind.
 */
#include "integration/VxSstFPMgr.h"

#include "CField.h"
#include "VxError.h"
#include "integration/VxExportTmpl.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "support/AppFolders.h"
#include "support/CXmlMgr.h"
#include "support/ProcessUtils.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace PersonsSchema;

namespace {

const QString IniPathParam = QStringLiteral("PrmFPIniPfad");
const QString ExePathParam = QStringLiteral("PrmFPExePfad");

} // namespace

// --- shared -------------------------------------------------------------------------------------

bool VxSstFPMgrBase::CanExecute(QString &hint)
{
    if (ExistingFileParam(ExePathParam).isEmpty()) {
        hint = NotInstalledHint;
        return false;
    }
    hint.clear();
    return TemplateAvailable(TemplateId(), hint);
}

QString VxSstFPMgrBase::RequireProgram()
{
    const QString program = ExistingFileParam(ExePathParam);
    if (program.isEmpty())
        throw VxError(ExeParamText);
    return program;
}

bool VxSstFPMgrBase::RestartWhenRunning(const QString &program)
{
    const QFileInfo file(program);
    // Only the file name is matched against running processes, so a planner of that name started
    // from any folder counts as running.
    if (!IsProcessRunning(file.fileName()))
        return false;
    if (!StartProgramDetached(program, {}, file.absolutePath(), VxShowMode::Normal))
        throw VxError(NotStartedText);
    return true;
}

QString VxSstFPMgrBase::ProcWatchMissingQuestion()
{
    return QStringLiteral("Das Programm „procwatch“ fehlt im Programmordner „%1“. Ohne es "
                          "wird das Ergebnis der Finanzplaner-Software nicht in Quorvel "
                          "abgelegt.\r\nSoll die Finanzplaner-Software trotzdem gestartet "
                          "werden?")
        .arg(QDir::toNativeSeparators(GetRootDir() + QStringLiteral("bin")));
}

bool VxSstFPMgrBase::ConfirmWithoutProcWatch() const
{
    // Without procwatch nobody waits for the planner: its result would be lost unnoticed.
    if (!ProcWatchProgram().isEmpty() || !OnConfirm)
        return true;
    return OnConfirm(ProcWatchMissingQuestion());
}

void VxSstFPMgrBase::StartPlanner(const QString &program, const QStringList &arguments,
                                  int procWatchType, int personId, const QString &handOverFile)
{
    qint64 processId = 0;
    if (!StartProgramDetached(program, arguments, QFileInfo(program).absolutePath(),
                              VxShowMode::Normal, &processId))
        throw VxError(NotStartedText);
    // procwatch needs the planner's process id to wait for it; when the start reports none,
    // procwatch is not started.
    if (processId != 0)
        StartProcWatch(procWatchType, processId, personId, handOverFile);
}

// --- INI ----------------------------------------------------------------------------------------

int VxSstFPIniMgr::TemplateId() const
{
    return VxExportTmpl::TmplPlannerIni;
}

QString VxSstFPIniMgr::ReadStoredIni(int personId)
{
    // The person's row is read by PersonId, with Val_VxPersonId as the literal bound into the
    // condition; only the id and the stored INI text are selected.
    auto rows = CDbTable::CreateForTable(PersonTable, false, false);
    CStmt &stmt = *rows->Stmt();
    for (const QString &column : {PersonId, PersonFPIni})
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, rows->TableAlias(), column);
    stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), personId);
    stmt.AddCondition(PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
    rows->Reopen();
    // No row for the person gives an empty text, the same as an empty stored INI, so the refresh
    // question is then not asked.
    if (rows->IsEmpty())
        return QString();
    return rows->FieldByName(PersonFPIni).AsString();
}

QString VxSstFPIniMgr::GetRefreshQuestion()
{
    return QStringLiteral("Für diese Person sind, aus einem vorherigen Aufruf, bereits Daten\r\n"
                          "der Finanzplaner-Software hinterlegt. Möchten Sie diese Daten\r\n"
                          "aktualisieren? Wenn Nein, wird die Finanzplaner-Software mit den\r\n"
                          "hinterlegten Daten gestartet");
}

void VxSstFPIniMgr::Execute(int personId)
{
    if (personId <= 0)
        return;
    const QString iniPath = ExistingFileParam(IniPathParam);
    if (iniPath.isEmpty())
        throw VxError(IniParamText);
    const QString program = RequireProgram();

    const bool initAll = GetParamBool(QStringLiteral("PrmFPInitAll"));
    bool keepStored = false;
    bool refreshAll = false;
    QString stored;
    // With PrmFPInitAll the stored text is not read at all and the template runs on an empty base.
    // Otherwise a "no" to the question keeps the stored text as it is, and PrmFPRefreshAll is read
    // only when the template will run.
    if (!initAll) {
        stored = ReadStoredIni(personId);
        if (!stored.isEmpty() && OnConfirm && GetParamBool(QStringLiteral("PrmFPAskRefresh")))
            keepStored = !OnConfirm(GetRefreshQuestion());
        if (!keepStored)
            refreshAll = GetParamBool(QStringLiteral("PrmFPRefreshAll"));
    }

    // A running planner is only restarted: the parameter checks and the refresh question come
    // first, but nothing is written.
    if (RestartWhenRunning(program))
        return;

    const QString text = keepStored ? stored
                                    : RunTemplate(VxExportTmpl::TmplPlannerIni, PersonKey(personId),
                                                  stored, refreshAll);
    // Asked after the text is built, so a template error is raised before the user is asked
    // anything.
    if (!ConfirmWithoutProcWatch())
        return;
    // The stored text goes back as procwatch read it (ReadTextFile): the same bytes for a
    // UTF-8 file, line ends untouched.
    WriteTextFile(text, iniPath);
    // procwatch type 1 serves the INI hand-over; no hand-over file path is passed to it.
    StartPlanner(program, {}, 1, personId);
}

// --- XML ----------------------------------------------------------------------------------------

int VxSstFPXmlMgr::TemplateId() const
{
    return VxExportTmpl::TmplPlannerXml;
}

QString VxSstFPXmlMgr::WriteCalculationFile(const QString &xml)
{
    // A new GUID name per call keeps hand-overs apart; NewOnly below refuses an existing file
    // rather than overwrite it.
    const QString fileName =
        QDir(PlannerHandOverFolder()).filePath(NewGuidText() + QStringLiteral(".fpkx"));
    // Bytes as the declaration says (the template's ENC, ISO-8859-1 without one).
    const QByteArray bytes = CXmlMgr::EncodeAsDeclared(xml);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is taken before close and remove can change errorString, and the partial file
        // is removed so no half-written calculation stays.
        const QString reason = file.errorString();
        file.close();
        QFile::remove(fileName);
        throw VxError(QStringLiteral("Die Datei „%1“ für die Finanzplaner-Software kann nicht "
                                     "geschrieben werden: %2")
                          .arg(fileName, reason));
    }
    return fileName;
}

void VxSstFPXmlMgr::Execute(int personId)
{
    if (personId <= 0)
        return;
    const QString program = RequireProgram();
    // Unlike the INI module, the running check comes before the template runs, so a running
    // planner is restarted without building any text.
    if (RestartWhenRunning(program))
        return;
    const QString text =
        RunTemplate(VxExportTmpl::TmplPlannerXml, PersonKey(personId), QString(), true);
    if (!ConfirmWithoutProcWatch())
        return;
    const QString fileName = WriteCalculationFile(text);
    // The file's path is one argument, blanks and all; procwatch removes the file once the
    // planner has ended.
    try {
        StartPlanner(program, {fileName}, 2, personId, fileName);
    } catch (...) {
        QFile::remove(fileName);
        throw;
    }
}

void RegisterPlannerExportModules()
{
    RegisterExportModuleClass<VxSstFPIniMgr>(VxSstFPIniMgr::ClassName);
    RegisterExportModuleClass<VxSstFPXmlMgr>(VxSstFPXmlMgr::ClassName);
    const QString picture = QStringLiteral("Finanzplaner.bmp");
    VxSStExportBase::RegisterExportModule(
        VxSstFPIniMgr::ClassName, QStringLiteral("Finanzplaner-Software bis 2009R3"), picture);
    VxSStExportBase::RegisterExportModule(
        VxSstFPXmlMgr::ClassName, QStringLiteral("Finanzplaner-Software ab 2009R4"), picture);
}
