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
#include "support/ProcessUtils.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"

#include <QDir>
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
    return true;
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
    if (!IsProcessRunning(file.fileName()))
        return false;
    if (!StartProgramDetached(program, {}, file.absolutePath(), VxShowMode::Normal))
        throw VxError(NotStartedText);
    return true;
}

void VxSstFPMgrBase::StartPlanner(const QString &program, const QStringList &arguments,
                                  int procWatchType, int personId)
{
    qint64 processId = 0;
    if (!StartProgramDetached(program, arguments, QFileInfo(program).absolutePath(),
                              VxShowMode::Normal, &processId))
        throw VxError(NotStartedText);
    if (processId != 0)
        StartProcWatch(procWatchType, processId, personId);
}

// --- INI ----------------------------------------------------------------------------------------

QString VxSstFPIniMgr::ReadStoredIni(int personId)
{
    auto rows = CDbTable::CreateForTable(PersonTable, false, false);
    CStmt &stmt = *rows->Stmt();
    for (const QString &column : {PersonId, PersonFPIni})
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, rows->TableAlias(), column);
    stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), personId);
    stmt.AddCondition(PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
    rows->Reopen();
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
    if (!initAll) {
        stored = ReadStoredIni(personId);
        if (!stored.isEmpty() && OnConfirm && GetParamBool(QStringLiteral("PrmFPAskRefresh")))
            keepStored = !OnConfirm(GetRefreshQuestion());
        if (!keepStored)
            refreshAll = GetParamBool(QStringLiteral("PrmFPRefreshAll"));
    }

    if (RestartWhenRunning(program))
        return;

    const QString text = keepStored ? stored
                                    : RunTemplate(VxExportTmpl::TmplPlannerIni, PersonKey(personId),
                                                  stored, refreshAll);
    // The stored text goes back as procwatch read it (ReadTextFile): the same bytes for a
    // UTF-8 file, line ends untouched.
    WriteTextFile(text, iniPath);
    StartPlanner(program, {}, 1, personId);
}

// --- XML ----------------------------------------------------------------------------------------

void VxSstFPXmlMgr::Execute(int personId)
{
    if (personId <= 0)
        return;
    const QString fileName =
        QDir(QDir::tempPath()).filePath(NewGuidText() + QStringLiteral(".fpkx"));
    const QString program = RequireProgram();
    if (RestartWhenRunning(program))
        return;
    const QString text =
        RunTemplate(VxExportTmpl::TmplPlannerXml, PersonKey(personId), QString(), true);
    WriteTextFile(text, fileName);
    // The file's path is one argument, blanks and all; the file stays for the planner.
    StartPlanner(program, {fileName}, 2, personId);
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
