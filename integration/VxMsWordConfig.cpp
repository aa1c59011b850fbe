/*
 * Backs two letter tables: the Word templates with their bookmark maps, and the object trees with
 * their data objects. VxMsWordConfig keeps two in-memory tables beside its current row. The
 * attribute list is filled from the group's offered attributes as object description + "." +
 * attribute name. The bookmark map is filled from the stored XML in browse state, or from the
 * template file's bookmarks plus the stored assignments in edit or insert state, and
 * BeforePostHook turns it back into XML. Record changes and changes of the template path or group
 * rebuild both, and m_refreshEnabled suspends this while CopyTemplate fills a row.
 * VxMsWordCfgGrpTree restricts its objects to the current tree and every tree reached through its
 * extensions, each visited once.
 */
#include "integration/VxMsWordConfig.h"

#include "DocxDocument.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "integration/IntegrationSchema.h"
#include "persons/VxDomainSupport.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "support/CXmlMgr.h"
#include "table/CNumberCounter.h"

#include <QSet>

using namespace IntegrationSchema;

namespace {

constexpr quint8 MapActionsRebuild = 19; // insert, edit and browse
constexpr quint8 MapActionsEdit = 18;    // edit and browse

// An empty text when the table has no field of that name.
QString fieldText(const CDbTable &table, const QString &name)
{
    const CField *field = table.FindField(name);
    return field ? field->AsString() : QString();
}

} // namespace

// Any attribute already under the value name is removed first, so a repeated call binds the new
// ids under the same name. Example: ids [4, 9] give the column IN a bracketed literal list of 4
// and 9; a single 4 gives the column = 4.
void RestrictColumnToIds(CStmt &stmt, const QString &column, const QString &valueName,
                         const Variant &ids, bool fixed)
{
    stmt.RemoveAttribute(valueName);
    // A restriction added to existing conditions is joined to them by AND; the fixed flag is
    // passed to the joint as well as to the comparison.
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, fixed);
    if (Var::isArray(ids)) {
        CStmtAttribute *list = stmt.AddAttribute(valueName, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), ids);
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddCondition(column, QStringLiteral("IN"), valueName, StmtCondKind::Compare, fixed);
    } else {
        stmt.SetLiteral(valueName, ids);
        stmt.AddCondition(column, QStringLiteral("="), valueName, StmtCondKind::Compare, fixed);
    }
}

// --- VxMsWordConfig -----------------------------------------------------------------------------

VxMsWordConfig::VxMsWordConfig(QObject *parent) : CDbTable(parent)
{
    SetTableName(MsWordConfigTable);
    SelectAllColumns();
}

VxMsWordConfig::~VxMsWordConfig()
{
    // The map looks its descriptions up in the attribute list: it goes first.
    m_map.reset();
    m_attributes.reset();
}

// Created once with its two text columns; later calls return the same table, whose rows
// RefreshAttributeList rebuilds.
CDbTable *VxMsWordConfig::GetAttributeList()
{
    if (!m_attributes) {
        m_attributes = std::make_unique<CDbTable>();
        m_attributes->AddColumn(AttributeId, CFieldType::Text, 100);
        m_attributes->AddColumn(AttributeDesc, CFieldType::Text, 50);
        m_attributes->CreateDataSetFromColumns();
    }
    return m_attributes.get();
}

// The attribute list is created first, because the map's AttributeDesc lookup column reads
// descriptions from it by AttributeId. The map starts in edit-and-browse mode, so rows are added
// only on the paths that switch it to MapActionsRebuild.
CDbTable *VxMsWordConfig::GetBookmarkMap()
{
    if (!m_map) {
        CDbTable *attributes = GetAttributeList();
        m_map = std::make_unique<CDbTable>();
        m_map->AddColumn(Textmarke, CFieldType::Text, 50);
        m_map->AddColumn(AttributeId, CFieldType::Text, 100);
        m_map->AddLookupColumn(AttributeDesc, AttributeId, AttributeId, AttributeDesc,
                               CFieldType::Text, attributes, 50, 0, true);
        m_map->CreateDataSetFromColumns();
        m_map->SetAllowedActions(MapActionsEdit);
    }
    return m_map.get();
}

// Related to this table on the group id, so it follows the current template row; it is created and
// given its columns only once.
CDbTable *VxMsWordConfig::GetGroup()
{
    if (!m_group) {
        m_group =
            AddRelatedTable(QString(), MsWordConfigGrpId, MsWordConfigGrpId, MsWordConfigGrpTable);
        m_group->SelectAllColumns();
    }
    return m_group;
}

// Builds the group's assignment table t1 joined to a derived table of the attribute t2 and its
// data object t3. The attribute name and description and the object description are added as
// attributes of t1's statement, so RefreshAttributeList can read them as fields by name.
CDbTable *VxMsWordConfig::GetGroupAttributes()
{
    if (!m_groupAttributes) {
        CDbTable *group = GetGroup();
        auto table = std::make_unique<CDbTable>();
        table->SetTableAlias(QStringLiteral("t1"));
        table->InitForTable(MsWordConfigGrp2AttrTable, false, false);
        table->SelectAllColumns();
        // The attribute with its data object is a derived table: SQLite does not read the
        // nested "t1 JOIN t2 JOIN t3 ON .. ON .." a join below a join gives.
        auto attributes = std::make_unique<CStmt>();
        attributes->SetTable(MsWordConfigAttrTable, QStringLiteral("t2"));
        attributes->AddJoin(MsWordConfigAttrObjTable, 0, QStringLiteral("t2"), QStringLiteral("t3"),
                            AttrObjId, AttrObjId);
        // The derived table selects exactly these four columns; only they can be referenced from
        // t1's statement.
        for (const auto &[alias, column] :
             {std::pair{"t2", AttrId}, std::pair{"t2", AttrName}, std::pair{"t2", AttrDesc},
              std::pair{"t3", AttrObjDesc}})
            attributes->AddAttribute(column)->AddItem(StmtItemKind::Column, QLatin1String(alias),
                                                      column);
        CStmt &stmt = *table->Stmt();
        stmt.AddJoin(std::move(attributes), 0, QStringLiteral("t1"), QStringLiteral("t2"),
                     Grp2AttrAttrId, AttrId);
        for (const QString &column : {AttrName, AttrDesc, AttrObjDesc})
            stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, QStringLiteral("t2"), column);
        // The pointer is taken before release() hands the table to the relation.
        m_groupAttributes = table.get();
        group->AddRelation(table.release(), Grp2AttrGrpId, MsWordConfigGrpId,
                           MsWordConfigGrp2AttrTable);
        // The relation does not own the table: the group frees it with itself.
        m_groupAttributes->setParent(group);
    }
    return m_groupAttributes;
}

// Rebuilds the list from scratch: one row with an empty id and description, then one row per
// attribute the group offers, all sorted by description.
void VxMsWordConfig::RefreshAttributeList()
{
    CDbTable &list = *GetAttributeList();
    list.EmptyTable();
    list.Append();
    list.FieldByName(AttributeId).SetValue(QString());
    list.FieldByName(AttributeDesc).SetValue(QString());
    list.Post();
    CDbTable &offered = *GetGroupAttributes();
    // A closed attribute table is opened through the group's detail refresh. If it is still closed
    // or empty, the list holds only the empty row.
    if (!offered.Active())
        GetGroup()->RefreshDetails();
    if (offered.Active() && !offered.IsEmpty()) {
        for (offered.First(); !offered.Eof(); offered.Next()) {
            list.Append();
            // Example: object description Person and attribute Name give the id Person.Name, the
            // text the XML stores as QUELLE and GenerateDocument splits at the dot.
            list.FieldByName(AttributeId)
                .SetValue(fieldText(offered, AttrObjDesc) + QLatin1Char('.') +
                          fieldText(offered, AttrName));
            list.FieldByName(AttributeDesc).SetValue(fieldText(offered, AttrDesc));
            list.Post();
        }
    }
    list.SortBy(AttributeDesc);
}

// The guard restores edit-and-browse mode and the controls even when loading throws. In edit or
// insert state the map comes from the template file, otherwise from the stored XML; the cursor
// then goes to the first row.
void VxMsWordConfig::RefreshBookmarkMap()
{
    CDbTable &map = *GetBookmarkMap();
    map.DisableControls();
    map.SetAllowedActions(MapActionsRebuild);
    const auto restore = MakeCleanupGuard([&map] {
        map.SetAllowedActions(MapActionsEdit);
        map.EnableControls();
    });
    if (State() == CDataSetState::Edit || State() == CDataSetState::Insert)
        LoadBookmarksFromTemplate();
    else
        LoadBookmarkMapFromXml();
    map.First();
}

// Each of the template's bookmarks gets one unassigned row, then ApplyXmlAssignments fills in the
// stored sources. Stored assignments for bookmarks the template lacks find no row. With an empty
// path the map stays empty.
void VxMsWordConfig::LoadBookmarksFromTemplate()
{
    CDbTable &map = *GetBookmarkMap();
    if (map.Active())
        map.EmptyTable();
    const QString path = fieldText(*this, MsWordConfigDot);
    if (!path.isEmpty()) {
        // Placeholders in the stored path are resolved, and the resolved file is checked against
        // the embedded database files before it is opened.
        const QString file = ResolvePathPlaceholders(path);
        CheckNotEmbeddedDatabaseFile(file);
        const DocxDocument document(file);
        for (const QString &name : document.Bookmarks()) {
            map.Append();
            map.FieldByName(Textmarke).SetValue(name);
            map.Post();
        }
    }
    ApplyXmlAssignments();
}

bool VxMsWordConfig::OpenStoredMap(const QString &xml, CXmlMgr &doc)
{
    // Only VxError is caught. The mark stays set until the next load or post clears it.
    try {
        doc.OpenXml(xml);
        return true;
    } catch (const VxError &) {
        // A broken map must not lock the template (or the form showing it) away: the template
        // is marked and its bookmarks can be assigned anew.
        m_storedMapUnreadable = true;
        return false;
    }
}

// For each map row, looks for a TEXTMARKE whose ID equals the bookmark name and copies its QUELLE
// text into AttributeId. Rows without a match or with an empty source keep no assignment. The
// unreadable mark is reset first, so it describes only this row's XML.
void VxMsWordConfig::ApplyXmlAssignments()
{
    m_storedMapUnreadable = false;
    CDbTable &map = *GetBookmarkMap();
    const QString xml = fieldText(*this, MsWordConfigXml).trimmed();
    if (xml.isEmpty() || map.IsEmpty())
        return;
    CXmlMgr doc;
    if (!OpenStoredMap(xml, doc))
        return;
    for (map.First(); !map.Eof(); map.Next()) {
        QDomNode mark;
        const QString name = map.FieldByName(Textmarke).AsString();
        if (!doc.FindNode(QDomNode(), QStringLiteral("TEXTMARKE"), mark, {{"ID", name}}))
            continue;
        QString source;
        doc.GetNodeText(mark, QStringLiteral("QUELLE"), source);
        if (source.isEmpty())
            continue;
        map.Edit();
        map.FieldByName(AttributeId).SetValue(source);
        map.Post();
    }
}

// Rebuilds the map from the stored XML alone: one row per child element of TEXTMARKEN that has a
// non-empty ID, carrying its QUELLE text when there is one. A closed or empty template table,
// blank XML or a missing TEXTMARKEN node leave the map empty.
void VxMsWordConfig::LoadBookmarkMapFromXml()
{
    m_storedMapUnreadable = false;
    CDbTable &map = *GetBookmarkMap();
    if (map.Active())
        map.EmptyTable();
    const QString xml =
        Active() && !IsEmpty() ? fieldText(*this, MsWordConfigXml).trimmed() : QString();
    if (xml.isEmpty())
        return;
    CXmlMgr doc;
    if (!OpenStoredMap(xml, doc))
        return;
    QDomNode marks;
    if (!doc.FindNode(QDomNode(), QStringLiteral("TEXTMARKEN"), marks))
        return;
    for (QDomElement mark = marks.firstChildElement(); !mark.isNull();
         mark = mark.nextSiblingElement()) {
        const QString id = mark.attribute(QStringLiteral("ID"));
        if (id.isEmpty())
            continue;
        map.Append();
        map.FieldByName(Textmarke).SetValue(id);
        const QDomElement source = mark.firstChildElement(QStringLiteral("QUELLE"));
        if (!source.isNull())
            map.FieldByName(AttributeId).SetValue(source.text());
        map.Post();
    }
}

QString VxMsWordConfig::BuildBookmarkXml()
{
    CDbTable &map = *GetBookmarkMap();
    // A RecNo below 1 means there is no current row. Such a map gives an empty text, which
    // BeforePostHook stores as Null.
    if (map.IsEmpty() || map.RecNo() < 1)
        return QString();
    CXmlMgr doc;
    doc.CreateDocument();
    // Without any assignment the map is still a document: a declaration alone is no XML and
    // could not be read back.
    QDomNode marks;
    doc.AddNode(QDomNode(), QStringLiteral("DATEN"), marks, {}, QStringLiteral("TEXTMARKEN"));
    const CBookmark position = map.GetBookmark();
    map.DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&map, position] { map.EnableControls(); });
    // The map's cursor is put back to its saved position after the walk, even when building
    // throws.
    const auto restore = MakeCleanupGuard([&map, position] { map.GotoBookmark(position); });
    for (map.First(); !map.Eof(); map.Next()) {
        const QString source = map.FieldByName(AttributeId).AsString();
        // Unassigned bookmarks get no TEXTMARKE element.
        if (source.isEmpty())
            continue;
        QDomNode mark, text;
        // Each assigned row becomes a TEXTMARKE under DATEN/TEXTMARKEN, with the bookmark name as
        // its ID and a QUELLE child holding the object.attribute text.
        doc.AddNode(QDomNode(), QStringList{QStringLiteral("DATEN"), QStringLiteral("TEXTMARKEN")},
                    mark, {{"ID", map.FieldByName(Textmarke).AsString()}},
                    QStringLiteral("TEXTMARKE"));
        QDomElement quelle = doc.Document().createElement(QStringLiteral("QUELLE"));
        quelle.appendChild(doc.Document().createTextNode(source));
        mark.appendChild(quelle);
    }
    QString xml = doc.GetXml();
    return xml;
}

// Refreshes are suspended while the new row is filled, so setting the path and group fields does
// not reread the template; the guard turns them back on at every exit.
void VxMsWordConfig::CopyTemplate(CDbTable &source)
{
    if (!source.Active() || source.IsEmpty() || source.RecNo() < 1)
        return;
    m_refreshEnabled = false;
    const auto enable = MakeCleanupGuard([this] { m_refreshEnabled = true; });
    const QString dot = fieldText(source, MsWordConfigDot);
    const QString xml = fieldText(source, MsWordConfigXml);
    const Variant group = source.FieldByName(MsWordConfigGrpId).Value();
    const QString description = fieldText(source, MsWordConfigBez);
    Append();
    FieldByName(MsWordConfigDot).SetValue(dot);
    FieldByName(MsWordConfigXml).SetValue(xml);
    FieldByName(MsWordConfigGrpId).SetValue(group);
    FieldByName(MsWordConfigBez).SetValue(QStringLiteral("Kopie von ") + description);
    CDbTable &map = *GetBookmarkMap();
    map.SetAllowedActions(MapActionsRebuild);
    {
        const auto restore = MakeCleanupGuard([&map] { map.SetAllowedActions(MapActionsEdit); });
        // The map must be loaded before Post. BeforePostHook writes the map back as the row's XML,
        // and an empty map would store Null instead of the copied assignments.
        LoadBookmarkMapFromXml();
    }
    // Posts only if Append left the row in edit or insert state.
    if (State() == CDataSetState::Edit || State() == CDataSetState::Insert)
        Post();
}

void VxMsWordConfig::AfterInsertHook()
{
    // Each inserted row takes the next number counted for the template table as its id.
    FieldByName(MsWordConfigId).SetValue(GetNextNumber(MsWordConfigTable));
}

void VxMsWordConfig::AfterEditHook()
{
    // The table is now in edit state, so RefreshBookmarkMap rereads the bookmarks from the
    // template file.
    RefreshBookmarkMap();
}

void VxMsWordConfig::BeforePostHook()
{
    const QString xml = BuildBookmarkXml();
    // An empty XML text is stored as Null. The posted map is freshly built, so the unreadable mark
    // is cleared.
    FieldByName(MsWordConfigXml).SetValue(xml.isEmpty() ? Var::null() : Variant(xml));
    m_storedMapUnreadable = false;
}

void VxMsWordConfig::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // While CopyTemplate fills a row, nothing is rebuilt here.
    if (!m_refreshEnabled)
        return;
    // A new row too: it starts with its own (empty) map, not with the one of the row before.
    RefreshAttributeList();
    RefreshBookmarkMap();
}

void VxMsWordConfig::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    // Only a non-null template path is checked; the field name is compared case-insensitively.
    if (field.FieldName().compare(MsWordConfigDot, Qt::CaseInsensitive) == 0 && !field.IsNull())
        CheckKeptFilePath(field.AsString());
}

void VxMsWordConfig::FieldChangedHook(CField &field)
{
    // Ignored during internal updates and while CopyTemplate fills a row.
    if (InternalUpdate() || !m_refreshEnabled)
        return;
    if (field.FieldName().compare(MsWordConfigDot, Qt::CaseInsensitive) == 0) {
        RefreshBookmarkMap();
    } else if (field.FieldName().compare(MsWordConfigGrpId, Qt::CaseInsensitive) == 0) {
        // A new group first refreshes the related details, so the attribute list reads the new
        // group's attributes before the map is rebuilt.
        RefreshDetails();
        RefreshAttributeList();
        RefreshBookmarkMap();
    }
}

// --- VxMsWordCfgGrpTree -------------------------------------------------------------------------

VxMsWordCfgGrpTree::VxMsWordCfgGrpTree(QObject *parent) : CDbTable(parent), m_treeIds(Var::null())
{
    SetTableName(CfgGrpTreeTable);
    SelectAllColumns();
}

VxMsWordCfgGrpTree::~VxMsWordCfgGrpTree() = default;

// Created once; the first call already restricts the objects to the current tree through
// RefreshGroupObjects.
CDbTable *VxMsWordCfgGrpTree::GetGroupObjects()
{
    if (!m_objects) {
        m_objects = CDbTable::CreateForTable(GrpObjTable, false, false);
        m_objects->SelectAllColumns();
        RefreshGroupObjects();
    }
    return m_objects.get();
}

void VxMsWordCfgGrpTree::RefreshGroupObjects()
{
    // The tree ids are reset to Null first and stay Null without a tree row; before the objects
    // table exists, only this reset happens. Example: tree 5 extends 3, which extends 1, so the
    // ids become [5, 1, 3] and the objects of all three trees are read.
    m_treeIds = Var::null();
    if (!m_objects)
        return;
    m_objects->ClearConditions();
    if (Active() && !IsEmpty()) {
        m_treeIds = FieldByName(CfgGrpTreeId).Value();
        CollectTreeIds(int(Var::toInt64(m_treeIds)), m_treeIds);
    }
    // No tree row: no tree's objects.
    RestrictColumnToIds(*m_objects->Stmt(), GrpObjTreeId, QStringLiteral("Val_TreeId"),
                        Var::isNull(m_treeIds) ? Variant(-1) : m_treeIds);
    m_objects->Reopen();
}

namespace {

// Depth first: each extended tree's own extensions are appended before the extended tree itself.
// Ids of 0 or below end the walk at once. The extension query is freed before the recursion
// starts.
void collectExtendedTrees(int treeId, QVariantList &ids, QSet<int> &visited)
{
    if (treeId <= 0)
        return;
    auto extensions = CDbTable::CreateForTable(CfgGrpTreeExtTable, false, false);
    extensions->SelectAllColumns();
    CStmt &stmt = *extensions->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_TreeId"), treeId);
    stmt.AddCondition(TreeExtTreeId, QStringLiteral("="), QStringLiteral("Val_TreeId"));
    extensions->Reopen();
    QList<int> extended;
    for (extensions->First(); !extensions->Eof(); extensions->Next())
        extended.append(int(Var::toInt64(extensions->FieldByName(TreeExtFrom).Value())));
    extensions.reset();
    for (int from : extended) {
        // A tree met before (a cycle, or a tree two extensions share) ends this branch.
        if (visited.contains(from))
            continue;
        visited.insert(from);
        collectExtendedTrees(from, ids, visited);
        ids.append(from);
    }
}

} // namespace

// The ids may arrive as Null, as one value or as an array. Ids already present count as visited,
// together with the start tree, so no id is appended twice. The ids are rewritten only when
// something was added, so a tree without extensions keeps its single value, which
// RestrictColumnToIds then compares with "=".
void VxMsWordCfgGrpTree::CollectTreeIds(int treeId, Variant &ids)
{
    QVariantList list;
    if (Var::isArray(ids))
        list = ids.toList();
    else if (!Var::isNullOrEmpty(ids))
        list.append(ids);
    QSet<int> visited{treeId};
    for (const QVariant &id : std::as_const(list))
        visited.insert(int(Var::toInt64(id)));
    const qsizetype before = list.size();
    collectExtendedTrees(treeId, list, visited);
    if (list.size() != before)
        ids = list;
}

void VxMsWordCfgGrpTree::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // Each change of row restricts the objects to the new tree.
    RefreshGroupObjects();
}

void RegisterMsWordConfigTableClasses()
{
    RegisterDbTableClass<VxMsWordConfig>(MsWordConfigTable);
    RegisterDbTableClass<VxMsWordCfgGrpTree>(CfgGrpTreeTable);
}
