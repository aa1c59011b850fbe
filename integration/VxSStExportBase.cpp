/*
 * Keeps one process-wide registry of export modules: a mutex-guarded list of entries (class name,
 * caption, picture file) in registration order, beside a map from class name to a factory that
 * creates the module. CreateExportModule takes a copy of the entries, picks one by index and
 * builds its module through the factory found under that entry's class name. The remaining
 * functions serve the modules themselves: checking and running an export template, building a
 * person's template key and reading a file path from a parameter.
 */
#include "integration/VxSStExportBase.h"

#include "VxError.h"
#include "app/CAppManager.h"
#include "integration/VxExportTmpl.h"
#include "integration/VxSstELBEMgr.h"
#include "integration/VxSstFPMgr.h"
#include "integration/VxSstTrixiMgr.h"
#include "persons/VxParam.h"
#include "support/AppFolders.h"
#include "support/CNamedRegistry.h"
#include "table/CObjectInfoMgr.h"

#include <QFileInfo>
#include <QMutex>

namespace {

struct ExportModuleRegistry
{
    QMutex mutex;
    QList<VxSStExportBase::ClassDef> entries;
    CNamedRegistry<VxSStExportBase::Factory> classes;
};

ExportModuleRegistry &exportModules()
{
    // A function-local static is built on first use, so registrations made from any start-up code
    // find it ready.
    static ExportModuleRegistry registry;
    return registry;
}

} // namespace

VxSStExportBase::~VxSStExportBase()
{
    OnConfirm = nullptr;
    OnGetLogin = nullptr;
}

QString VxSStExportBase::TemplateMissingText(int templateId)
{
    return QStringLiteral("Die Exportvorlage %1 ist nicht vorhanden oder liefert keine Daten.")
        .arg(templateId);
}

QString VxSStExportBase::TemplateMissingHint(int templateId)
{
    return QStringLiteral("Die Exportvorlage %1 ist nicht vorhanden.").arg(templateId);
}

bool VxSStExportBase::TemplateAvailable(int templateId, QString &hint)
{
    VxExportTmpl tmpl;
    tmpl.OpenById(templateId);
    if (tmpl.IsEmpty()) {
        hint = TemplateMissingHint(templateId);
        return false;
    }
    return true;
}

bool VxSStExportBase::CanExecute(QString &hint)
{
    hint.clear();
    return true;
}

void VxSStExportBase::RegisterExportModule(const QString &className, const QString &caption,
                                           const QString &pictureFile)
{
    // FindExportModule takes the mutex itself, so it runs before the lock here, because a QMutex
    // cannot be locked twice by one thread. Only an exact class name and caption pair counts as a
    // duplicate: the same class under another caption adds a second entry.
    if (FindExportModule(className, caption))
        return;
    ExportModuleRegistry &registry = exportModules();
    QMutexLocker lock(&registry.mutex);
    registry.entries.append({className, caption, pictureFile});
}

bool VxSStExportBase::FindExportModule(const QString &className, const QString &caption)
{
    ExportModuleRegistry &registry = exportModules();
    QMutexLocker lock(&registry.mutex);
    for (const ClassDef &entry : std::as_const(registry.entries))
        if (entry.className == className && entry.caption == caption)
            return true;
    return false;
}

QList<VxSStExportBase::ClassDef> VxSStExportBase::GetExportModules()
{
    ExportModuleRegistry &registry = exportModules();
    QMutexLocker lock(&registry.mutex);
    return registry.entries;
}

std::unique_ptr<VxSStExportBase> VxSStExportBase::CreateExportModule(int index)
{
    // Works on a copy, so the mutex is not held while the factory runs; the index counts positions
    // in GetExportModules order.
    const QList<ClassDef> entries = GetExportModules();
    if (index < 0 || index >= entries.size())
        return nullptr;
    const std::optional<Factory> factory =
        exportModules().classes.Find(entries.at(index).className);
    // Covers both a class name with no registered factory and one registered with an empty
    // function.
    if (!factory || !*factory)
        return nullptr;
    return (*factory)();
}

void VxSStExportBase::RegisterExportModuleClass(const QString &className, Factory factory)
{
    exportModules().classes.Register(className, std::move(factory));
}

void VxSStExportBase::ClearExportModules()
{
    ExportModuleRegistry &registry = exportModules();
    QMutexLocker lock(&registry.mutex);
    registry.entries.clear();
}

QString VxSStExportBase::ExistingFileParam(const QString &name)
{
    const QString value = GetParamText(name);
    if (value.isEmpty())
        return QString();
    const QString path = ResolvePathPlaceholders(value);
    // A value that resolves to a folder or to no existing file gives an empty result, just as an
    // unset parameter does.
    return QFileInfo(path).isFile() ? path : QString();
}

Variant VxSStExportBase::PersonKey(int personId)
{
    const CObjectInfoMgr *info = GetAppManager() ? GetAppManager()->GetObjectInfoMgr() : nullptr;
    // Without an app manager or its object-info manager the flag is 0.
    const int showsArchived = info && info->HasOption(CObjectInfoMgr::OptShowArchived) ? 1 : 0;
    return Variant(QVariantList{personId, showsArchived});
}

QString VxSStExportBase::RunTemplate(int templateId, const Variant &key, const QString &storedText,
                                     bool refreshAll)
{
    VxExportTmpl tmpl;
    tmpl.OpenById(templateId);
    if (tmpl.IsEmpty())
        throw VxError(TemplateMissingText(templateId));
    const QString text = tmpl.ExecuteTemplate(key, storedText, refreshAll);
    // An existing template whose run gives empty text raises the same message as a missing
    // template.
    if (text.isEmpty())
        throw VxError(TemplateMissingText(templateId));
    return text;
}

void RegisterExportModules()
{
    // The call order here is the order of the export form's list.
    RegisterPlannerExportModules();
    RegisterVehicleInsuranceExportModule();
    RegisterAdviceDocumentationExportModule();
}
