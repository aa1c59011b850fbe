/*
 * Table classes for the saved queries: groups, queries and their data bases. A group table
 * creates, on first use, detail tables for its sub-groups and its queries, linked through
 * relations on the group key. A query table owns one VxXMLAbfrageMgr model and, on first use, a
 * data-base table linked by the view id that feeds its lookups into the same model. Each time the
 * current query row changes, its definition is loaded into the model. Before each post, the
 * model's XML is written back, unless loading failed. Deleting a group first deletes its
 * sub-groups recursively, inside one server transaction when none is already running.
 */
#include "queries/VxAbfrage.h"

#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxFieldAccess.h"
#include "queries/QueriesSchema.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

using namespace QueriesSchema;

namespace {

// Groups and queries take their keys from the table counter when an employee creates them
// and from the system counter otherwise; the two never hand out the same key.
int nextQueryKey(const QString &table, int &employeeFlag)
{
    // employeeFlag is an out parameter that the insert hooks store in the row's Benutzer column;
    // the second argument of GetNextSharedNumber is true only for non-employees.
    const bool employee = GetAppManager()->IsUserEmployee() != 0;
    employeeFlag = employee ? 1 : 0;
    return GetNextSharedNumber(table, !employee);
}

} // namespace

// --- data bases ---------------------------------------------------------------------------------

VxAbfrageView::VxAbfrageView(QObject *parent) : CDbTable(parent)
{
    SetTableName(ViewTable);
    SelectAllColumns();
}

void VxAbfrageView::SetManager(VxXMLAbfrageMgr *manager)
{
    // The lookups are loaded at once, so the model holds them even if the current row never
    // changes after linking.
    m_manager = manager;
    loadSelectables();
}

void VxAbfrageView::loadSelectables()
{
    if (!m_manager)
        return;
    // A closed or empty table passes an empty text instead of reading a field that has no row.
    const bool row = Active() && !IsEmpty();
    m_manager->LoadSelectables(row ? GetLookups().trimmed() : QString());
}

void VxAbfrageView::CurrentRecordChanged()
{
    // The base runs first so that the new current row is in place before its lookups are read.
    CDbTable::CurrentRecordChanged();
    loadSelectables();
}

int VxAbfrageView::GetId() const
{
    return FieldInt(*this, ViewId);
}

QString VxAbfrageView::GetViewName() const
{
    return FieldText(*this, ViewName);
}

QString VxAbfrageView::GetDescription() const
{
    return FieldText(*this, ViewBez);
}

QString VxAbfrageView::GetUserColumn() const
{
    return FieldText(*this, ViewAttrUId);
}

QString VxAbfrageView::GetPersonColumn() const
{
    return FieldText(*this, ViewAttrPId);
}

QString VxAbfrageView::GetLookups() const
{
    return FieldText(*this, ViewLkpObj);
}

QStringList VxAbfrageView::FieldNames(const QString &viewName)
{
    // The rest uses the spelling CheckDataTableName returns, not the caller's text.
    const QString view = CheckDataTableName(viewName, DataTableUse::Lookup);
    std::unique_ptr<CDbTable> table = CDbTable::CreateForTable(view, false, false);
    table->LoadFieldDefs();
    QStringList names;
    // Only fields of kind Data are listed; calculated and other kinds are skipped.
    for (int i = 0; i < table->FieldCount(); ++i)
        if (table->Field(i)->FieldKind() == CFieldKind::Data)
            names << table->Field(i)->FieldName();
    return names;
}

// --- queries ------------------------------------------------------------------------------------

VxAbfrage::VxAbfrage(QObject *parent)
    : CDbTable(parent), m_manager(std::make_unique<VxXMLAbfrageMgr>())
{
    SetTableName(AbfrageTable);
    SelectAllColumns();
    // These three calculated columns are filled in OnCalcFieldsHook from the related data-base
    // row, each as wide as IdentifierSize.
    AddCalcColumn(ViewName, CFieldType::Text, IdentifierSize);
    AddCalcColumn(ViewAttrUId, CFieldType::Text, IdentifierSize);
    AddCalcColumn(ViewAttrPId, CFieldType::Text, IdentifierSize);
}

VxAbfrage::~VxAbfrage()
{
    // Runs in the destructor body, so the data-base table is gone before the CDbTable base
    // destructor runs and while the model it points to still exists.
    m_view.reset();
}

VxAbfrageView *VxAbfrage::GetView()
{
    if (!m_view) {
        m_view = std::make_unique<VxAbfrageView>();
        // The data-base table follows this table's AbfrageViewId through its ViewId; linking the
        // model afterwards loads the lookups of the row the relation selects.
        AddRelation(m_view.get(), ViewId, AbfrageViewId, ViewTable);
        m_view->SetManager(m_manager.get());
    }
    return m_view.get();
}

int VxAbfrage::GetId() const
{
    return FieldInt(*this, AbfrageId);
}

int VxAbfrage::GetGroupId() const
{
    return FieldInt(*this, AbfrageGrpId);
}

QString VxAbfrage::GetName() const
{
    return FieldText(*this, AbfrageName);
}

int VxAbfrage::GetViewId() const
{
    return FieldInt(*this, AbfrageViewId);
}

QString VxAbfrage::GetDefinition() const
{
    return FieldText(*this, AbfrageDaten);
}

int VxAbfrage::GetEmployeeFlag() const
{
    return FieldInt(*this, AbfrageBenutzer);
}

int VxAbfrage::GetEmbedded() const
{
    return FieldInt(*this, AbfrageEingebettet);
}

QString VxAbfrage::GetKeyAttribute() const
{
    return FieldText(*this, AbfrageAttrPrimaer);
}

QString VxAbfrage::GetViewName() const
{
    return FieldText(*this, ViewName);
}

QString VxAbfrage::GetViewUserColumn() const
{
    return FieldText(*this, ViewAttrUId);
}

QString VxAbfrage::GetViewPersonColumn() const
{
    return FieldText(*this, ViewAttrPId);
}

void VxAbfrage::SetId(int id)
{
    SetFieldByName(*this, AbfrageId, id);
}

void VxAbfrage::SetGroupId(int groupId)
{
    SetFieldByName(*this, AbfrageGrpId, groupId);
}

void VxAbfrage::SetName(const QString &name)
{
    SetFieldByName(*this, AbfrageName, name);
}

void VxAbfrage::SetViewId(const Variant &viewId)
{
    SetFieldByName(*this, AbfrageViewId, viewId);
}

void VxAbfrage::SetDefinition(const QString &xml)
{
    SetFieldByName(*this, AbfrageDaten, xml);
}

void VxAbfrage::SetEmployeeFlag(int flag)
{
    SetFieldByName(*this, AbfrageBenutzer, flag);
}

void VxAbfrage::SetEmbedded(int embedded)
{
    SetFieldByName(*this, AbfrageEingebettet, embedded);
}

void VxAbfrage::loadDefinition(const QString &xml)
{
    // Cleared first, so one successful load forgets a failure recorded for an earlier row.
    m_loadFailed = false;
    const auto remember = [this, &xml](const QString &reason) {
        m_loadFailed = true;
        // The key and the text are kept so that CurrentRecordChanged can later recognise the same
        // unreadable row and leave it alone.
        m_failedKey = FieldByName(AbfrageId).Value();
        m_failedDefinition = xml;
        m_failedReason = reason;
    };
    try {
        m_manager->LoadXml(xml.trimmed());
    } catch (const VxError &error) {
        remember(error.message());
        // Rethrown after recording: CurrentRecordChanged absorbs VxError, while CopyQuery cancels
        // its append.
        throw;
    } catch (...) {
        remember(QStringLiteral("unbekannter Fehler"));
        throw;
    }
}

void VxAbfrage::CheckDefinitionReadable() const
{
    // m_loadFailed belongs to whichever row was loaded last, which is the current row once
    // CurrentRecordChanged has run.
    if (m_loadFailed)
        throw VxError(UnreadableDefinitionText.arg(GetName(), m_failedReason));
}

void VxAbfrage::PrepareResult()
{
    CheckDefinitionReadable();
    // Calculating other rows may have moved the data base to another row meanwhile.
    RefreshDetail(GetView());
    m_manager->PrepareResult(GetViewName(), GetEmbedded() != 0, GetKeyAttribute(),
                             GetViewUserColumn());
}

void VxAbfrage::RunResult(bool restrictToUser, int userId)
{
    // Uses the user column from the calculated fields; the model must already have been prepared
    // by PrepareResult.
    m_manager->RunResult(restrictToUser, userId, GetViewUserColumn());
}

void VxAbfrage::CopyQuery(CDbTable &source)
{
    // A source without a current row leaves this table unchanged.
    if (!source.Active() || source.IsEmpty())
        return;
    // The values are read before Append, so they come from the source's current row even when the
    // source is this table, whose current row Append changes.
    const Variant groupId = source.FieldByName(AbfrageGrpId).Value();
    const QString name = source.FieldByName(AbfrageName).AsString();
    const Variant viewId = source.FieldByName(AbfrageViewId).Value();
    const QString definition = source.FieldByName(AbfrageDaten).AsString();
    // Append triggers AfterInsertHook, which gives the copy a new key and employee flag, clears
    // the embedded flag and nulls the key attribute.
    Append();
    try {
        SetFieldByName(*this, AbfrageGrpId, groupId);
        // The name is the prefix plus the source's name, passed through TextForColumn with the
        // name column.
        SetName(TextForColumn(FieldByName(AbfrageName), CopyPrefix + name));
        SetViewId(viewId);
        SetDefinition(definition);
        // Loading the copied definition into the model matters because BeforePostHook writes the
        // model back; without this, the post would store whatever the model held before.
        loadDefinition(definition);
        Post();
    } catch (...) {
        // Cancel runs only while the append is still being edited, for example when loading or
        // posting threw.
        if (IsEditing())
            Cancel();
        throw;
    }
}

void VxAbfrage::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    int employee = 0;
    SetId(nextQueryKey(AbfrageTable, employee));
    SetEmployeeFlag(employee);
    SetEmbedded(0);
    // A new query has no key attribute until one is set.
    SetFieldByName(*this, AbfrageAttrPrimaer, Var::null());
}

void VxAbfrage::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // A model that could not be read whole must not replace the definition it came from.
    if (m_loadFailed)
        return;
    QString xml;
    // GetXml fills the text from the model, which holds the current row's definition or the user's
    // edits to it.
    m_manager->GetXml(xml);
    SetDefinition(xml.trimmed());
}

void VxAbfrage::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    // When the last row is gone, no row remains to reload, so the model and any recorded failure
    // are cleared here.
    if (IsEmpty()) {
        m_loadFailed = false;
        m_manager->Clear();
    }
}

void VxAbfrage::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // A row being inserted into an empty table still counts as a row, so its definition is loaded.
    const bool row = Active() && (!IsEmpty() || IsEditing());
    const QString definition = row ? GetDefinition() : QString();
    // The row that could not be read stays current (it was posted or its edit cancelled):
    // its definition is kept as stored.
    if (m_loadFailed && row && definition == m_failedDefinition &&
        FieldByName(AbfrageId).Value() == m_failedKey)
        return;
    // A definition that cannot be read must not stop whoever moves through the rows (the
    // queries tree lists every query): the failure is kept with its reason and the model left
    // empty; the query is then neither defined nor run (CheckDefinitionReadable).
    try {
        // Without a row, an empty definition is loaded.
        loadDefinition(definition);
    } catch (const VxError &) {
        // Only VxError is absorbed; any other exception from loading still propagates, after
        // loadDefinition has recorded it.
        m_manager->Clear();
    }
}

void VxAbfrage::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    VxAbfrageView *view = GetView();
    // The detail is refreshed to the current query's view id before its values are copied into the
    // calculated columns.
    RefreshDetail(view);
    // With no matching data-base row, all three calculated columns become null.
    const bool row = view->Active() && !view->IsEmpty();
    SetFieldByName(*this, ViewName, row ? Variant(view->GetViewName()) : Var::null());
    SetFieldByName(*this, ViewAttrUId, row ? Variant(view->GetUserColumn()) : Var::null());
    SetFieldByName(*this, ViewAttrPId, row ? Variant(view->GetPersonColumn()) : Var::null());
}

// --- groups -------------------------------------------------------------------------------------

VxAbfrageGrp::VxAbfrageGrp(QObject *parent) : CDbTable(parent)
{
    SetTableName(GruppeTable);
    SelectAllColumns();
}

VxAbfrageGrp::~VxAbfrageGrp()
{
    // Both detail tables are destroyed in the destructor body, before the CDbTable base
    // destructor.
    m_queries.reset();
    m_subGroups.reset();
}

VxAbfrageGrp *VxAbfrageGrp::GetSubGroups()
{
    if (!m_subGroups) {
        m_subGroups = std::make_unique<VxAbfrageGrp>();
        // Sub-groups are the groups whose GrpGrpId equals this group's GrpId.
        AddRelation(m_subGroups.get(), GrpGrpId, GrpId, GruppeTable);
    }
    return m_subGroups.get();
}

VxAbfrage *VxAbfrageGrp::GetQueries()
{
    if (!m_queries) {
        m_queries = std::make_unique<VxAbfrage>();
        // Queries are the rows whose AbfrageGrpId equals this group's GrpId.
        AddRelation(m_queries.get(), AbfrageGrpId, GrpId, AbfrageTable);
    }
    return m_queries.get();
}

int VxAbfrageGrp::GetId() const
{
    return FieldInt(*this, GrpId);
}

QString VxAbfrageGrp::GetName() const
{
    return FieldText(*this, GrpName);
}

int VxAbfrageGrp::GetParentId() const
{
    return FieldInt(*this, GrpGrpId);
}

int VxAbfrageGrp::GetIsRootGroup() const
{
    return FieldInt(*this, GrpIstStamm);
}

int VxAbfrageGrp::GetEmployeeFlag() const
{
    return FieldInt(*this, GrpBenutzer);
}

void VxAbfrageGrp::SetId(int id)
{
    SetFieldByName(*this, GrpId, id);
}

void VxAbfrageGrp::SetName(const QString &name)
{
    SetFieldByName(*this, GrpName, name);
}

void VxAbfrageGrp::SetParentId(const Variant &parentId)
{
    SetFieldByName(*this, GrpGrpId, parentId);
}

void VxAbfrageGrp::SetIsRootGroup(int flag)
{
    SetFieldByName(*this, GrpIstStamm, flag);
}

void VxAbfrageGrp::SetEmployeeFlag(int flag)
{
    SetFieldByName(*this, GrpBenutzer, flag);
}

void VxAbfrageGrp::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    int employee = 0;
    SetId(nextQueryKey(GruppeTable, employee));
    // A group created here is never the root group.
    SetIsRootGroup(0);
    SetEmployeeFlag(employee);
}

void VxAbfrageGrp::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    VxAbfrageGrp *subGroups = GetSubGroups();
    RefreshDetail(subGroups);
    // Each sub-group's Delete runs its own BeforeDeleteHook, so deeper levels are removed before
    // their parents. The loop always takes the first row until the table is empty or closed.
    while (subGroups->Active() && !subGroups->IsEmpty()) {
        subGroups->First();
        subGroups->Delete();
    }
}

void VxAbfrageGrp::DoBeforeDelete()
{
    // Inside a cached transaction the deletes wait for its commit, which writes them together.
    if (InTransaction() || InternalUpdate()) {
        CDbTable::DoBeforeDelete();
        return;
    }
    // Everything CDbTable::DoBeforeDelete does for this delete, including the sub-group deletes,
    // runs inside this transaction. It commits only if all of it succeeds.
    CDbServerTransaction transaction;
    try {
        CDbTable::DoBeforeDelete();
        transaction.Commit();
    } catch (...) {
        transaction.Rollback();
        // The sub-groups deleted meanwhile are back in the database; show them again.
        if (m_subGroups) {
            try {
                // A failing reopen is ignored, so the original exception is the one rethrown.
                m_subGroups->Reopen();
            } catch (...) {
            }
        }
        throw;
    }
}

void RegisterQueriesTableClasses()
{
    // The group class is registered twice, under its class name and under its table name.
    RegisterDbTableClass<VxAbfrageGrp>(QStringLiteral("VxAbfrageGrp"));
    RegisterDbTableClass<VxAbfrageGrp>(GruppeTable);
    RegisterDbTableClass<VxAbfrage>(AbfrageTable);
    RegisterDbTableClass<VxAbfrageView>(ViewTable);
}
