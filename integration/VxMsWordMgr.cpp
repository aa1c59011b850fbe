/*
 * Runs the letter generation. A group of templates selects an object tree whose configured data
 * objects become tables: top-level ones are owned by their tree entry, child ones are related
 * tables of their parent's table. RunWordGenerator builds that object tree and gathers each
 * object's values, which come from OnGetValue, from the configuration, or later from a form's data
 * source through TakeSourceValues; the optional wizard offers pick lists and sources.
 * RefreshObjects applies the configured restrictions and reopens the top-level tables,
 * GenerateDocument fills the template's bookmarks from the current rows and saves the letter, and
 * DocumentClosed files it in the person's contact history. ClearRun drops the object tree, the
 * sources and the lookup tables between runs.
 */
#include "integration/VxMsWordMgr.h"

#include "DocxDocument.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxMsWordConfig.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "support/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace IntegrationSchema;

namespace {

VxMsWordMgr::WizardFactory &wizardFactory()
{
    // One factory shared by all managers, set by SetWizardFactory. Without one, no wizard is
    // created and the generator runs without it.
    static VxMsWordMgr::WizardFactory factory;
    return factory;
}

int intOf(const CDbTable &table, const QString &column)
{
    // Zero when the table has no such column.
    const CField *field = table.FindField(column);
    return field ? int(field->AsInteger()) : 0;
}

QString textOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? field->AsString() : QString();
}

bool hasRows(CDbTable *table)
{
    // Checked before each cursor walk: the table exists, is open and is not empty.
    return table && table->Active() && !table->IsEmpty();
}

// The operators a configured restriction may use; anything else would change the statement.
bool isLetterRestrictionOperator(const QString &op)
{
    static const QStringList allowed{"=", "<>", "<=", ">=",   "<",
                                     ">", "~",  "!~", "LIKE", "NOT LIKE"};
    // Matches after trimming and uppercasing, so " like " passes and ApplyRestrictions writes it
    // as LIKE.
    return allowed.contains(op.trimmed().toUpper());
}

void visitObjects(std::vector<std::unique_ptr<VxMsWordMgrObj>> &objects,
                  const std::function<void(VxMsWordMgrObj &)> &visit)
{
    // Pre-order: each object is visited before its children.
    for (auto &object : objects) {
        visit(*object);
        visitObjects(object->Children(), visit);
    }
}

} // namespace

// --- data objects --------------------------------------------------------------------------------

VxMsWordMgrObj::VxMsWordMgrObj(CDbTable *table, std::unique_ptr<CDbTable> owned, int objectId,
                               const QString &name)
    : m_table(table), m_owned(std::move(owned)), m_objectId(objectId), m_name(name)
{
}

VxMsWordMgrObj::~VxMsWordMgrObj()
{
    // Children's tables belong to this object's table: they go first.
    m_children.clear();
}

void VxMsWordMgrObj::AddValue(const VxMsWordMgrObjVal &value)
{
    // A value id that is already present is not added again; the first value wins.
    if (!HasValue(value.valueId))
        m_values.append(value);
}

VxMsWordMgrObjVal *VxMsWordMgrObj::FindValue(int valueId)
{
    for (VxMsWordMgrObjVal &value : m_values)
        if (value.valueId == valueId)
            return &value;
    return nullptr;
}

bool VxMsWordMgrObj::HasValue(int valueId) const
{
    return std::any_of(m_values.cbegin(), m_values.cend(),
                       [valueId](const VxMsWordMgrObjVal &v) { return v.valueId == valueId; });
}

Variant VxMsWordMgrObj::GetValue(int valueId) const
{
    for (const VxMsWordMgrObjVal &value : m_values)
        if (value.valueId == valueId)
            return value.value;
    return Var::null();
}

bool VxMsWordMgrObj::HasMissingValues() const
{
    // True when any value of this object or of any descendant is Null or empty. RefreshObjects
    // leaves such a top-level object closed.
    for (const VxMsWordMgrObjVal &value : m_values)
        if (Var::isNullOrEmpty(value.value))
            return true;
    return std::any_of(m_children.cbegin(), m_children.cend(),
                       [](const auto &child) { return child->HasMissingValues(); });
}

void VxMsWordMgrObjTree::Clear()
{
    m_objects.clear();
}

void VxMsWordMgrObjTree::ForEach(const std::function<void(VxMsWordMgrObj &)> &visit)
{
    visitObjects(m_objects, visit);
}

VxMsWordMgrObj *VxMsWordMgrObjTree::AddObject(CDbTable *table, std::unique_ptr<CDbTable> owned,
                                              CDbTable *parentTable, int objectId,
                                              const QString &name)
{
    // The tree owns the object and the returned pointer stays with the caller. It goes below the
    // entry of its parent table, or to the top level when there is no parent table or the parent
    // is not in the tree.
    auto object = std::make_unique<VxMsWordMgrObj>(table, std::move(owned), objectId, name);
    VxMsWordMgrObj *raw = object.get();
    VxMsWordMgrObj *parent = parentTable ? FindEntry(parentTable) : nullptr;
    (parent ? parent->Children() : m_objects).push_back(std::move(object));
    return raw;
}

VxMsWordMgrObj *VxMsWordMgrObjTree::FindEntry(const CDbTable *table)
{
    VxMsWordMgrObj *found = nullptr;
    // The first match in pre-order wins; later objects are still visited but ignored.
    ForEach([&](VxMsWordMgrObj &object) {
        if (!found && object.Table() == table)
            found = &object;
    });
    return found;
}

VxMsWordMgrObj *VxMsWordMgrObjTree::FindById(int objectId)
{
    VxMsWordMgrObj *found = nullptr;
    ForEach([&](VxMsWordMgrObj &object) {
        if (!found && object.ObjectId() == objectId)
            found = &object;
    });
    return found;
}

CDbTable *VxMsWordMgrObjTree::FindTableById(int objectId)
{
    VxMsWordMgrObj *object = FindById(objectId);
    return object ? object->Table() : nullptr;
}

CDbTable *VxMsWordMgrObjTree::FindDataSetByName(const QString &name)
{
    CDbTable *found = nullptr;
    ForEach([&](VxMsWordMgrObj &object) {
        if (!found && object.Name() == name)
            found = object.Table();
    });
    return found;
}

bool VxMsWordMgrObjTree::HasMissingValues()
{
    return std::any_of(m_objects.cbegin(), m_objects.cend(),
                       [](const auto &object) { return object->HasMissingValues(); });
}

Variant VxMsWordMgrObjTree::GetPersonIdValue()
{
    Variant result = Var::null();
    // The first non-empty value flagged as person id, in pre-order; Null when there is none.
    ForEach([&](VxMsWordMgrObj &object) {
        for (const VxMsWordMgrObjVal &value : object.Values())
            if (Var::isNull(result) && value.isPersonId && !Var::isNullOrEmpty(value.value))
                result = value.value;
    });
    return result;
}

QList<VxMsWordMgrObjVal *> VxMsWordMgrObjTree::CollectSourceValues(int sourceIndex, int sourceId)
{
    // The pointers point into the objects' value lists and stay valid only while the tree and its
    // values are unchanged.
    QList<VxMsWordMgrObjVal *> result;
    ForEach([&](VxMsWordMgrObj &object) {
        for (VxMsWordMgrObjVal &value : object.Values())
            if (value.sourceIndex == sourceIndex && value.sourceId == sourceId)
                result.append(&value);
    });
    return result;
}

void VxMsWordMgrSrcObj::AddSource(const QString &name, int id)
{
    // A source id already listed is skipped.
    if (!Contains(id))
        sources.append({id, name});
}

bool VxMsWordMgrSrcObj::Contains(int id) const
{
    return std::any_of(sources.cbegin(), sources.cend(),
                       [id](const VxMsWordMgrSrc &s) { return s.sourceId == id; });
}

int VxMsWordMgrSrcLst::AddSource(const QString &className, const QString &name, int id)
{
    // One entry per class name, created on first use; the returned index is what values keep as
    // sourceIndex. Example: sources of the classes A, B and A give the indexes 0, 1 and 0.
    int index = IndexOf(className);
    if (index < 0) {
        m_items.append({className, {}});
        index = int(m_items.size()) - 1;
    }
    m_items[index].AddSource(name, id);
    return index;
}

int VxMsWordMgrSrcLst::IndexOf(const QString &className) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].className == className)
            return i;
    return -1;
}

const VxMsWordMgrSrcObj *VxMsWordMgrSrcLst::Find(const QString &className) const
{
    const int index = IndexOf(className);
    return index < 0 ? nullptr : &m_items[index];
}

VxMsWordWizard::~VxMsWordWizard() = default;

QString VxMsWordMgrDocument::Name() const
{
    return QFileInfo(path).fileName();
}

QString VxMsWordMgrDocument::Folder() const
{
    return QFileInfo(path).absolutePath();
}

// --- the manager ---------------------------------------------------------------------------------

VxMsWordMgr::VxMsWordMgr() = default;

VxMsWordMgr::~VxMsWordMgr()
{
    // m_wizard is set to null before the delete. The run's objects and lookup tables are cleared
    // before the groups table goes, because the templates and tree tables are related to it.
    if (VxMsWordWizard *wizard = std::exchange(m_wizard, nullptr))
        delete wizard;
    ClearRun();
    m_groups.reset();
}

void VxMsWordMgr::SetWizardFactory(WizardFactory factory)
{
    wizardFactory() = std::move(factory);
}

CDbTable *VxMsWordMgr::GetGroups()
{
    // Created once and sorted by group description; SelectGroup opens it.
    if (!m_groups) {
        m_groups = CDbTable::CreateForTable(MsWordConfigGrpTable, false, false);
        m_groups->SelectAllColumns();
        m_groups->Stmt()->AddSort(MsWordConfigGrpDesc);
    }
    return m_groups.get();
}

VxMsWordConfig *VxMsWordMgr::GetTemplates()
{
    if (!m_templates) {
        // Created by class name; the class must be this one, whoever registered the name.
        if (!IsDbTableClassRegistered(MsWordConfigTable))
            RegisterMsWordConfigTableClasses();
        // Related to the groups on the group id, so it lists only the current group's templates. A
        // table of another class under that name fails the cast and raises VxError.
        m_templates = dynamic_cast<VxMsWordConfig *>(GetGroups()->AddRelatedTable(
            MsWordConfigTable, MsWordConfigGrpId, MsWordConfigGrpId, MsWordConfigTable));
        if (!m_templates)
            throw VxError(QStringLiteral("Die Tabelle der Vorlagen ist nicht verfügbar."));
        m_templates->Stmt()->AddSort(MsWordConfigBez);
    }
    return m_templates;
}

VxMsWordCfgGrpTree *VxMsWordMgr::GetTree()
{
    if (!m_tree) {
        if (!IsDbTableClassRegistered(CfgGrpTreeTable))
            RegisterMsWordConfigTableClasses();
        // Related to the groups, so the tree row follows the current group's tree id.
        m_tree = dynamic_cast<VxMsWordCfgGrpTree *>(GetGroups()->AddRelatedTable(
            CfgGrpTreeTable, CfgGrpTreeId, MsWordConfigGrpTreeId, CfgGrpTreeTable));
        if (!m_tree)
            throw VxError(QStringLiteral("Die Tabelle der Objektbäume ist nicht verfügbar."));
    }
    return m_tree;
}

CDbTable *VxMsWordMgr::GetObjects()
{
    return GetTree()->GetGroupObjects();
}

namespace {

// Creates the detail table once in the given slot and, if the master is already open, fills it at
// once; later calls return the slot as it is.
CDbTable *relatedPlain(CDbTable *master, CDbTable *&slot, const QString &table,
                       const QString &detailKey, const QString &masterKey)
{
    if (!slot) {
        slot = master->AddRelatedTable(QString(), detailKey, masterKey, table);
        slot->SelectAllColumns();
        if (master->Active())
            master->RefreshDetail(slot);
    }
    return slot;
}

} // namespace

CDbTable *VxMsWordMgr::GetRestrictions()
{
    // Restrictions, values and lookups are details of the current object row; sources are details
    // of the current value row.
    return relatedPlain(GetObjects(), m_restrictions, GrpObjRestrTable, RstrObjId, GrpObjId);
}

CDbTable *VxMsWordMgr::GetValues()
{
    return relatedPlain(GetObjects(), m_values, GrpObjValTable, ValObjId, GrpObjId);
}

CDbTable *VxMsWordMgr::GetLookups()
{
    return relatedPlain(GetObjects(), m_lookups, GrpObjLkpTable, LkpObjId, GrpObjId);
}

CDbTable *VxMsWordMgr::GetSources()
{
    return relatedPlain(GetValues(), m_sourcesTable, GrpObjSrcTable, SrcId, ValSrc);
}

// Earlier conditions are cleared, then allowedIds, as one id or an array, limit the groups. A
// groupId of 0 or below only needs some group to exist; a positive id must be found. A positive
// templateId must then be found among the current group's templates.
bool VxMsWordMgr::SelectGroup(int groupId, int templateId, const Variant &allowedIds)
{
    CDbTable &groups = *GetGroups();
    GetTemplates();
    GetTree();
    CStmt &stmt = *groups.Stmt();
    stmt.ClearConditions(true);
    if (!Var::isNullOrEmpty(allowedIds)) {
        RestrictColumnToIds(stmt, MsWordConfigGrpId, QStringLiteral("Val_GrpId"), allowedIds, true);
    }
    groups.Reopen();
    // A manager lives as long as its form: the configuration is read anew on every choice.
    m_templates->Reopen();
    m_tree->Reopen();
    bool result = groupId <= 0 ? !groups.IsEmpty() : groups.Locate(MsWordConfigGrpId, groupId);
    if (result && templateId > 0)
        result = m_templates->Locate(MsWordConfigId, templateId);
    return result;
}

void VxMsWordMgr::ClearRun()
{
    m_objectTree.Clear();
    m_sources.Clear();
    m_lookupTables.clear();
}

void VxMsWordMgr::RunWordGenerator()
{
    // Run data from any earlier run is dropped before anything else, so no object or lookup table
    // carries over.
    ClearRun();
    CDbTable &groups = *GetGroups();
    // SelectGroup has not run yet, so the groups are opened without a group id, a template id or a
    // limit.
    if (!groups.Active())
        SelectGroup(0, 0, Var::null());
    // The wizard is created once per manager and reused on later runs. It is prepared before the
    // checks below, which raise VxError when the group has no templates or objects.
    if (!m_wizard && wizardFactory())
        m_wizard = wizardFactory()(*this);
    if (m_wizard)
        m_wizard->Prepare(title);

    if (groups.IsEmpty())
        throw VxError(QStringLiteral("Es ist keine Gruppe definiert"));
    if (!hasRows(m_templates))
        throw VxError(QStringLiteral("Für die gewählte Gruppe ist keine Vorlage vorhanden"));
    CDbTable &objects = *GetObjects();
    if (!hasRows(&objects))
        throw VxError(QStringLiteral("Für die Gruppe ist keine Datenbasis definiert"));

    CDbTable &restrictions = *GetRestrictions();
    GetValues();
    GetSources();
    GetLookups();
    objects.First();
    for (CDbTable *detail : {m_restrictions, m_values, m_lookups, m_sourcesTable})
        detail->Reopen();
    // Counts the wizard's pick-list and source rows in the order they are added; it counts up even
    // without a wizard.
    int row = 0;
    for (objects.First(); !objects.Eof(); objects.Next()) {
        CDbTable *table = CreateObject(intOf(objects, GrpObjId));
        // Objects whose table cannot be built, such as a child before its parent or an
        // unregistered class, get no values and no wizard row.
        if (!table)
            continue;
        // Only a top-level object that is not picked from a list may ask for a source; a GrpObjSel
        // of 1 marks an object chosen from a pick list.
        const bool topLevel = intOf(objects, GrpObjParent) <= 0;
        const bool fromList = intOf(objects, GrpObjSel) == 1;
        if (hasRows(&restrictions))
            AddObjectValues(table, topLevel, fromList, row);
        if (fromList && m_wizard) {
            ++row;
            m_wizard->AddPickListRow(table, textOf(objects, GrpObjCaption), row,
                                     textOf(objects, GrpObjGrdDesc), textOf(objects, GrpObjGrdFld),
                                     textOf(objects, GrpObjDispAttr));
        } else if (fromList) {
            ++row;
        }
    }
    RefreshObjects();
    if (m_wizard)
        m_wizard->ShowWizard();
}

// Walks the value rows of the current object. A top-level object not picked from a list, with a
// value of type 2 that OnGetValue did not supply, waits for a form source. A supplied value of the
// configured type is converted and kept. A value not of type 2 keeps its attribute text,
// converted. Anything else is dropped.
void VxMsWordMgr::AddObjectValues(CDbTable *table, bool topLevel, bool pickedFromList, int &row)
{
    CDbTable &values = *m_values;
    VxMsWordMgrObj *object = m_objectTree.FindEntry(table);
    if (!object || !hasRows(&values))
        return;
    for (values.First(); !values.Eof(); values.Next()) {
        const QString attribute = textOf(values, ValAttr);
        const int varType = intOf(values, ValVarType);
        const bool picked = intOf(values, ValType) == 2;
        Variant v = Var::null();
        if (OnGetValue)
            OnGetValue(attribute, v);
        // A value of a type without a code (money, lists, ...) never counts, not even against a
        // configured code 0.
        const int suppliedType = Var::isNullOrEmpty(v) ? 0 : VarTypeCode(v);
        // Example: OnGetValue giving the integer 42 for a value configured with code 3 counts as
        // supplied; the same 42 for code 8 does not, and the value falls to the later branches.
        const bool supplied = suppliedType != 0 && suppliedType == varType;
        VxMsWordMgrObjVal value;
        value.valueId = intOf(values, ValId);
        value.isPersonId = intOf(values, ValIsPId) == 1;
        if (topLevel && !pickedFromList && picked && !supplied) {
            CDbTable &sources = *m_sourcesTable;
            // Without a source row, the value is left out entirely.
            if (!hasRows(&sources))
                continue;
            const QString className = textOf(sources, SrcCls);
            // The wizard shows one source row per class; the wizard index is the number of classes
            // before this one, which is the index AddSource then returns for it.
            if (!m_sources.Contains(className)) {
                ++row;
                if (m_wizard)
                    m_wizard->AddSourceRow(table, textOf(sources, SrcCaption), row,
                                           m_sources.Count(), textOf(sources, SrcDesc));
            }
            value.sourceId = intOf(sources, SrcId);
            value.sourceIndex =
                m_sources.AddSource(className, textOf(sources, SrcName), value.sourceId);
            value.attribute = attribute;
        } else if (supplied) {
            value.value = ConvertToVarType(v, varType);
        } else if (!picked) {
            value.value = ConvertToVarType(attribute, varType);
        } else {
            continue;
        }
        object->AddValue(value);
    }
}

// Moves the objects cursor to the object's row unless it is already there. A child is a related
// table of its parent's table, joined on its relation attribute and the parent's attribute, both
// checked against the catalogue; a top-level object is a table of its own, owned by its tree
// entry. Returns null when the row, the parent's table, the class or the table is missing.
CDbTable *VxMsWordMgr::CreateObject(int objectId)
{
    CDbTable &objects = *GetObjects();
    if (!hasRows(&objects))
        return nullptr;
    if (intOf(objects, GrpObjId) != objectId && !objects.Locate(GrpObjId, objectId))
        return nullptr;
    const int parentId = intOf(objects, GrpObjParent);
    const bool byClass = intOf(objects, GrpObjClsType) == 1;
    const QString reference = textOf(objects, GrpObjClsRef);
    CDbTable *table = nullptr;
    CDbTable *parentTable = nullptr;
    std::unique_ptr<CDbTable> owned;
    if (parentId > 0) {
        // Objects are created in the order of the objects table, so a child must come after its
        // parent.
        parentTable = m_objectTree.FindTableById(parentId);
        if (!parentTable)
            return nullptr;
        // Names from the configuration reach the statement only as the catalogue spells them.
        const QString tableName =
            byClass ? reference : CheckDataTableName(reference, DataTableUse::Lookup);
        if (byClass && !IsDbTableClassRegistered(reference))
            return nullptr;
        // For a class reference, the column is checked against the table name of a new instance of
        // that class.
        const QString relAttr = CheckDataColumnName(
            byClass ? CreateDbTableByClassName(reference)->TableName() : tableName,
            textOf(objects, GrpObjRelAttr));
        const QString parAttr =
            CheckDataColumnName(parentTable->TableName(), textOf(objects, GrpObjParAttr));
        table = parentTable->AddRelatedTable(byClass ? reference : QString(), relAttr, parAttr,
                                             tableName);
        if (!byClass)
            table->SelectAllColumns();
    } else {
        owned = byClass ? CreateDbTableByClassName(reference)
                        : CDbTable::CreateForTable(
                              CheckDataTableName(reference, DataTableUse::Lookup), true, true);
        if (!owned)
            return nullptr;
        if (!byClass)
            owned->SelectAllColumns();
        table = owned.get();
    }
    AddLookupColumns(*table);
    m_objectTree.AddObject(table, std::move(owned), parentTable, objectId,
                           textOf(objects, GrpObjDesc));
    return table;
}

// Each configured lookup of the current object opens its own lookup table. It is kept in
// m_lookupTables for the run, because the lookup column holds a pointer to it. LoadFieldDefs runs
// even when there are no lookups.
void VxMsWordMgr::AddLookupColumns(CDbTable &table)
{
    CDbTable &lookups = *GetLookups();
    if (hasRows(&lookups)) {
        for (lookups.First(); !lookups.Eof(); lookups.Next()) {
            const QString lookupName =
                CheckDataTableName(textOf(lookups, LkpTable), DataTableUse::Lookup);
            auto lookup = CDbTable::CreateForTable(lookupName, false, false);
            lookup->SelectAllColumns();
            lookup->Reopen();
            table.AddLookupColumn(textOf(lookups, LkpDesc),
                                  CheckDataColumnName(table.TableName(), textOf(lookups, LkpSrc)),
                                  CheckDataColumnName(lookupName, textOf(lookups, LkpDest)),
                                  CheckDataColumnName(lookupName, textOf(lookups, LkpAttr)),
                                  CFieldType(intOf(lookups, LkpType)), lookup.get(),
                                  intOf(lookups, LkpLen), intOf(lookups, LkpDec));
            m_lookupTables.push_back(std::move(lookup));
        }
    }
    table.LoadFieldDefs();
}

// Restrictions are applied again before each top-level table is reopened. Objects with missing
// values stay closed and do not count against allOpen, but HasMissingValues still keeps accept
// off. The objects cursor is put back afterwards.
void VxMsWordMgr::RefreshObjects()
{
    bool allOpen = true;
    CDbTable &objects = *GetObjects();
    const Variant treeIds = GetTree()->TreeIds();
    if (hasRows(&objects)) {
        const CBookmark position = objects.GetBookmark();
        for (objects.First(); !objects.Eof(); objects.Next()) {
            if (intOf(objects, GrpObjParent) > 0)
                continue;
            VxMsWordMgrObj *object = m_objectTree.FindById(intOf(objects, GrpObjId));
            if (!object || object->HasMissingValues())
                continue;
            ApplyRestrictions(treeIds, 0);
            object->Table()->Reopen();
            allOpen = allOpen && !object->Table()->IsEmpty();
        }
        objects.GotoBookmark(position);
    }
    if (m_wizard)
        m_wizard->SetAcceptEnabled(allOpen && !m_objectTree.HasMissingValues());
}

// Uses its own objects query, leaving the manager's objects cursor where it is. Level by level, it
// reads the trees' objects with the given parent (no parent at first), rebuilds each object's
// conditions from its restriction rows, then recurses with each object as the parent. Each value
// binds as Val_ plus the restriction id.
void VxMsWordMgr::ApplyRestrictions(const Variant &treeIds, int parentId)
{
    auto objects = CDbTable::CreateForTable(GrpObjTable, false, false);
    objects->SelectAllColumns();
    CDbTable *restrictions =
        objects->AddRelatedTable(QString(), RstrObjId, GrpObjId, GrpObjRestrTable);
    restrictions->SelectAllColumns();
    CStmt &stmt = *objects->Stmt();
    if (!Var::isNull(treeIds))
        RestrictColumnToIds(stmt, GrpObjTreeId, QStringLiteral("Val_TreeId"), treeIds);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    if (parentId < 1) {
        stmt.AddCondition(GrpObjParent, QString(), QString(), StmtCondKind::IsNull);
    } else {
        stmt.SetLiteral(QStringLiteral("Val_ParId"), parentId);
        stmt.AddCondition(GrpObjParent, QStringLiteral("="), QStringLiteral("Val_ParId"));
    }
    objects->Reopen();
    QList<int> ids;
    for (objects->First(); !objects->Eof(); objects->Next()) {
        const int objectId = intOf(*objects, GrpObjId);
        ids.append(objectId);
        VxMsWordMgrObj *object = m_objectTree.FindById(objectId);
        if (!object || !hasRows(restrictions))
            continue;
        CDbTable &table = *object->Table();
        CStmt &target = *table.Stmt();
        // Conditions are cleared even when no restriction applies, so a value that became empty
        // lifts its restriction.
        table.ClearConditions();
        for (restrictions->First(); !restrictions->Eof(); restrictions->Next()) {
            const Variant v = object->GetValue(intOf(*restrictions, RstrValId));
            if (Var::isNullOrEmpty(v))
                continue;
            const QString op = textOf(*restrictions, RstrOp);
            // A restriction row whose operator is not on the allowed list raises VxError naming
            // the operator and the object.
            if (!isLetterRestrictionOperator(op))
                throw VxError(QStringLiteral("Der Vergleich „%1“ einer Einschränkung des "
                                             "Datenobjekts „%2“ ist nicht zulässig.")
                                  .arg(op, object->Name()));
            const QString column =
                CheckDataColumnName(table.TableName(), textOf(*restrictions, RstrAttr));
            // The column is added as an attribute under the statement's table alias when it is not
            // there yet, so the condition can refer to it.
            if (!target.FindAttribute(column))
                target.AddAttribute(column, true)
                    ->AddItem(StmtItemKind::Column, target.Table()->Alias(), column);
            const QString name = QStringLiteral("Val_%1").arg(intOf(*restrictions, RstrId));
            target.SetLiteral(name, v);
            if (target.HasConditions())
                target.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
            target.AddCondition(column, op.trimmed().toUpper(), name);
        }
    }
    // The query is freed before the recursion; ids holds all the recursion needs.
    objects.reset();
    for (int id : ids)
        ApplyRestrictions(treeIds, id);
}

// For the form class's entry, each source that is found by name and has rows fills every value
// waiting on it from its current row's attribute. The objects are then reopened with those values.
void VxMsWordMgr::TakeSourceValues(
    const QString &formClass,
    const std::function<CDbTable *(const QString &sourceName)> &findSource)
{
    const int index = m_sources.IndexOf(formClass);
    if (index < 0)
        return;
    for (const VxMsWordMgrSrc &source : m_sources.At(index).sources) {
        CDbTable *data = findSource ? findSource(source.name) : nullptr;
        if (!hasRows(data))
            continue;
        for (VxMsWordMgrObjVal *value : m_objectTree.CollectSourceValues(index, source.sourceId))
            value->value = data->FieldByName(value->attribute).Value();
    }
    RefreshObjects();
}

// Integers are tested before the empty test. After money, arrays, Null and empty (0) and dates
// (7), the Qt type decides: Double or Float 5, QString 8, Bool 11, anything else 0.
int VxMsWordMgr::VarTypeCode(const Variant &value)
{
    if (Var::isInteger(value))
        return 3;
    if (Var::isNullOrEmpty(value) || Var::isMoney(value) || Var::isArray(value))
        return 0;
    if (Var::isDateTime(value))
        return 7;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return 5;
    case QMetaType::QString:
        return 8;
    case QMetaType::Bool:
        return 11;
    default:
        return 0;
    }
}

// Empty input and a failed conversion give Null. For code 5, text is parsed in the C locale first
// and then in German, so "1,5" gives 1.5. For code 7, text is read as an ISO date or as
// dd.MM.yyyy. For code 11, the texts "1", "-1" and "true" in any case give true and other text
// gives false. Other codes return the value unchanged.
Variant VxMsWordMgr::ConvertToVarType(const Variant &value, int code)
{
    if (Var::isNullOrEmpty(value))
        return Var::null();
    const QString text = value.toString().trimmed();
    bool ok = true;
    switch (code) {
    case 3: {
        const qint64 number = Var::isText(value) ? text.toLongLong(&ok) : Var::toInt64(value);
        return ok ? Variant(number) : Var::null();
    }
    case 5: {
        double number = Var::isText(value) ? text.toDouble(&ok) : Var::toDouble(value);
        if (!ok)
            number = QLocale(QLocale::German).toDouble(text, &ok);
        return ok ? Variant(number) : Var::null();
    }
    case 7: {
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            return value.toDate();
        QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        return date.isValid() ? Variant(date) : Var::null();
    }
    case 11:
        if (Var::isText(value))
            return Variant(text == QLatin1String("1") || text == QLatin1String("-1") ||
                           text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        return Variant(value.toBool());
    case 8:
        return Variant(value.toString());
    default:
        return value;
    }
}

VxMsWordMgrDocument *VxMsWordMgr::GenerateDocument()
{
    VxMsWordConfig *templates = GetTemplates();
    if (!hasRows(templates))
        return nullptr;
    // A letter from a map that cannot be read would leave every bookmark empty.
    if (templates->StoredMapUnreadable())
        throw VxError(QStringLiteral("Die Belegung der Textmarken der Vorlage „%1“ ist nicht "
                                     "lesbar. Bitte belegen Sie die Textmarken unter „Vorlagen "
                                     "definieren“ neu.")
                          .arg(textOf(*templates, MsWordConfigBez)));
    const QString templatePath = ResolvePathPlaceholders(textOf(*templates, MsWordConfigDot));
    // The person id is taken from the object tree now and kept with the document; it is -1 when
    // there is none.
    const Variant person = m_objectTree.GetPersonIdValue();
    CheckNotEmbeddedDatabaseFile(templatePath);
    DocxDocument document(templatePath);
    CDbTable &map = *templates->GetBookmarkMap();
    // Sorted by bookmark name, so each of the document's bookmarks is found by FindSortedPosition
    // and its assignment is read from the row found.
    map.SortBy(VxMsWordConfig::Textmarke);
    const QStringList bookmarks = document.Bookmarks();
    for (const QString &name : bookmarks) {
        int position = 0;
        if (!map.FindSortedPosition(VxMsWordConfig::Textmarke, name, position))
            continue;
        const QString assignment = map.FieldByName(VxMsWordConfig::AttributeId).AsString();
        if (assignment.isEmpty())
            continue;
        // The assignment is split at the dot: Person.Name inserts the Name of the Person object's
        // current row. A bookmark without a row, an assignment or data stays empty.
        const QString objectName = assignment.section(QLatin1Char('.'), 0, 0);
        const QString attribute = assignment.section(QLatin1Char('.'), 1, 1);
        CDbTable *data = m_objectTree.FindDataSetByName(objectName);
        if (!hasRows(data) || data->RecNo() < 1)
            continue;
        document.InsertAfter(name, data->FieldByName(attribute).AsString());
    }
    const QByteArray bytes = document.ToPackage();
    // The letter lands in the working folder under the template's name, made unique there.
    const QString path = SaveToWorkingDir(document.Name(), bytes);
    auto entry = std::make_unique<VxMsWordMgrDocument>();
    entry->path = path;
    entry->bytes = bytes;
    entry->personId = Var::isNull(person) ? -1 : int(Var::toInt64(person));
    VxMsWordMgrDocument *raw = entry.get();
    // Recorded with its person id for DocumentClosed to look up; m_documentObjects owns the
    // document.
    m_documents.append({entry->personId, raw});
    m_documentObjects.push_back(std::move(entry));
    if (OnDocumentOpened)
        OnDocumentOpened(*this, *raw);
    return raw;
}

// Acts once per document and only for letters with a person. The closed mark is set before the
// question, so a declined or failed filing is not offered again. Without OnConfirm the answer is
// yes. Each failing step raises one VxError naming the document.
void VxMsWordMgr::DocumentClosed(const QObject *documentObject)
{
    VxPersOleServerRef found;
    if (!FindOleServerEntry(m_documents, int(m_documents.size()) - 1, documentObject, &found))
        return;
    // The found server is one of the documents GenerateDocument recorded.
    auto *document = static_cast<VxMsWordMgrDocument *>(const_cast<QObject *>(found.server));
    if (document->closed || found.personId < 0)
        return;
    document->closed = true;
    const QString name = document->Name();
    bool answer = true;
    if (OnConfirm) {
        // Letters to several persons may be open at once: the question says whose contact
        // history the letter is filed in.
        const QString person = VxPerson::GetNameById(found.personId);
        OnConfirm(QStringLiteral("Wollen Sie für ") + name +
                      (person.isEmpty() ? QStringLiteral(" einen Eintrag in der Kontakthistorie "
                                                         "erzeugen?")
                                        : QStringLiteral(" einen Eintrag in der Kontakthistorie "
                                                         "von %1 erzeugen?")
                                              .arg(person)),
                  answer);
    }
    if (!answer)
        return;
    const auto failed = [&name](const QString &step, const QString &reason) {
        return VxError(QStringLiteral("Das Dokument „%1“ wurde nicht in der Kontakthistorie "
                                      "abgelegt: %2")
                           .arg(name, step.isEmpty() ? reason : step + u' ' + reason));
    };
    // The letter the user closed is the file; written again only when it is gone.
    if (!QFileInfo::exists(document->path)) {
        try {
            DocxDocument::WriteFile(document->path, document->bytes);
        } catch (const VxError &error) {
            throw failed(QStringLiteral("Es konnte nicht gespeichert werden."), error.message());
        }
    }
    VxPersNotiz note;
    note.LoadFieldDefs();
    const QString filed = QDir(document->Folder()).filePath(name);
    // When documents are stored in the database, a recorded copy under a new GUID name is made in
    // the working folder; if the copy fails, its target file is removed.
    if (note.DocumentsInDatabase()) {
        const QString copy =
            QDir(RequireWorkingDir()).filePath(NewGuidText() + QStringLiteral(".docx"));
        try {
            VxPersNotizAnhangTemp::WriteRecordedCopy(copy, [document](const QString &target) {
                if (!QFile::copy(document->path, target)) {
                    QFile::remove(target);
                    throw VxError(
                        QStringLiteral("Die Kopie „%1“ konnte nicht angelegt werden.").arg(target));
                }
            });
        } catch (const VxError &error) {
            throw failed(QString(), error.message());
        }
    }
    try {
        note.ImportCorrespondenceFile(found.personId, filed);
    } catch (const VxError &error) {
        throw failed(QString(), error.message());
    }
    if (OnDocumentFiled)
        OnDocumentFiled(*this);
}

void VxMsWordMgr::WizardClosed(const VxMsWordWizard *wizard)
{
    // Forgets the wizard only when it is the current one, so the next run creates a new one
    // through the factory and the destructor does not delete the closed one.
    if (wizard == m_wizard)
        m_wizard = nullptr;
}
