/*
 * Writes one person's advice-documentation CSV from the export template to the path in
 * PrmElbeCsvPfad and starts the ELBE program detached from its own folder. CanExecute gates the
 * entry on the program file and the template, while Execute checks both parameters before anything
 * is written; the registration function makes the class known as an export module.
 */
#include "integration/VxSstELBEMgr.h"

#include "VxError.h"
#include "integration/VxExportTmpl.h"
#include "persons/VxParam.h"
#include "support/AppFolders.h"
#include "support/ProcessUtils.h"

#include <QFileInfo>

namespace {

const QString ElbeExeParam = QStringLiteral("PrmElbeExePfad");
const QString ElbeCsvParam = QStringLiteral("PrmElbeCsvPfad");

} // namespace

bool VxSstELBEMgr::CanExecute(QString &hint)
{
    if (ExistingFileParam(ElbeExeParam).isEmpty()) {
        hint = NotInstalledHint;
        return false;
    }
    hint.clear();
    return TemplateAvailable(VxExportTmpl::TmplAdviceDocumentationCsv, hint);
}

void VxSstELBEMgr::Execute(int personId)
{
    // A person id of zero or below is ignored: nothing is written, started or raised.
    if (personId <= 0)
        return;
    const QString csvParam = GetParamText(ElbeCsvParam);
    if (csvParam.isEmpty())
        throw VxError(CsvParamText);
    const QString program = ExistingFileParam(ElbeExeParam);
    if (program.isEmpty())
        throw VxError(ExeParamText);
    const QString text =
        RunTemplate(VxExportTmpl::TmplAdviceDocumentationCsv, PersonKey(personId), QString(), true);
    // The CSV is written before the program starts, so it is already in place when the program
    // opens; ResolvePathPlaceholders lets the parameter hold placeholders.
    WriteTextFile(text, ResolvePathPlaceholders(csvParam));
    if (!StartProgramDetached(program, {}, QFileInfo(program).absolutePath(), VxShowMode::Normal))
        throw VxError(NotStartedText);
}

void RegisterAdviceDocumentationExportModule()
{
    RegisterExportModuleClass<VxSstELBEMgr>(VxSstELBEMgr::ClassName);
    VxSStExportBase::RegisterExportModule(
        VxSstELBEMgr::ClassName, QStringLiteral("ELBE - elektronische Beratungsdokumentation"),
        QStringLiteral("elbe.bmp"));
}
