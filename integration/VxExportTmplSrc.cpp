// The sources of the export-template engine: tables, export libraries and object trees.
#include "integration/VxExportTmpl.h"

#include "VxError.h"
#include "app/CAppManager.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxExportLibrary.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxFieldAccess.h"
#include "support/CXmlMgr.h"

#include <QDomDocument>
#include <QLoggingCategory>

using namespace IntegrationSchema;

namespace {

Q_LOGGING_CATEGORY(lcExportSources, "vexaro.export.sources")

// The non-empty fields of a ";"-list.
QStringList exportNameList(const QString &text)
{
    QStringList names;
    // Each part is trimmed before the emptiness test and kept trimmed, so " A ; ;B" yields "A" and
    // "B", and an empty text yields an empty list.
    for (const QString &part : text.split(u';')) {
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    }
    return names;
}

// The key value bound to the key column of that number: the array's element, a single value
// for the first column only.
Variant exportKeyValue(const Variant &keyValues, qsizetype index)
{
    // With the array [10, 20], index 1 gives 20 and index 2 gives Null; a single value 10 binds
    // only to index 0 and every later column gets Null.
    if (Var::isArray(keyValues)) {
        const QVariantList values = keyValues.toList();
        return index < values.size() ? values.at(index) : Var::null();
    }
    return index == 0 ? keyValues : Var::null();
}

// The restriction operators a template may use; anything else never reaches a statement.
bool isRestrictionOperator(const QString &op)
{
    // Built once; the match is exact and case-sensitive, so "like" or " = " is not an allowed
    // operator.
    static const QStringList allowed{
        QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),   QStringLiteral(">"),
        QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("LIKE")};
    return allowed.contains(op);
}

QString treeText(const QDomElement &element, const QString &name)
{
    // A missing child is a null element whose text is empty, so an absent tag reads the same as an
    // empty one.
    return element.firstChildElement(name).text();
}

std::unique_ptr<CDbTable> plainSourceTable(const QString &tableName)
{
    // The table is created under the name CheckDataTableName returns, not under the raw text of
    // the template.
    const QString checked = CheckDataTableName(tableName, DataTableUse::Lookup);
    return CDbTable::CreateForTable(checked, true, true);
}

} // namespace

VxRcExportTmplSrcExec::VxRcExportTmplSrcExec() = default;
VxRcExportTmplSrcExec::~VxRcExportTmplSrcExec() = default;

// --- VxExportTmplSrc ------------------------------------------------------------------------

VxExportTmplSrc::VxExportTmplSrc(QObject *parent) : CDbTable(parent)
{
    SetTableName(ExportTmplSrcTable);
    SelectAllColumns();
}

VxExportTmplSrc::~VxExportTmplSrc()
{
    // Each cached source is closed by the routine of its type; a record of any other type is only
    // dropped by the clear below.
    for (const auto &record : m_cache) {
        switch (record->sourceType) {
        case SrcTypTable:
            CloseTableSource(*record);
            break;
        case SrcTypLibrary:
            CloseLibrarySource(*record);
            break;
        case SrcTypObjectTree:
            CloseTreeSource(*record);
            break;
        default:
            break;
        }
    }
    m_cache.clear();
}

int VxExportTmplSrc::GetId() const
{
    return FieldInt(*this, ExportTmplSrcId);
}

int VxExportTmplSrc::GetType() const
{
    return FieldInt(*this, ExportTmplSrcTyp);
}

VxRcExportTmplSrcExec *VxExportTmplSrc::GetSourceObject(const Variant &keyValues)
{
    // There is no source to open without an active table that is positioned on a row.
    if (!Active() || IsEmpty() || RecNo() < 1)
        return nullptr;
    const int id = GetId();
    // A source id is opened once; later calls return the cached record whatever key values they
    // pass, so the keys of the first call stay bound.
    for (const auto &record : m_cache) {
        if (record->sourceId == id)
            return record.get();
    }
    // Each Open method appends at most one record, and the size comparison detects whether it did:
    // a tree source with no description, or an unknown type, gives nullptr.
    const size_t before = m_cache.size();
    switch (GetType()) {
    case SrcTypTable:
        OpenTableSource(keyValues);
        break;
    case SrcTypLibrary:
        OpenLibrarySource(keyValues);
        break;
    case SrcTypObjectTree:
        OpenTreeSource(keyValues);
        break;
    default:
        break;
    }
    return m_cache.size() > before ? m_cache.back().get() : nullptr;
}

void VxExportTmplSrc::BindKeyValues(CDbTable &table, const QStringList &columns,
                                    const Variant &keyValues)
{
    // Column i takes key value i, and a null or empty value leaves its column unrestricted.
    // Columns [A, B] with keys [5, Null] add only A = Val_A.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Variant value = exportKeyValue(keyValues, i);
        if (Var::isNullOrEmpty(value))
            continue;
        // The literal name comes from the column, so each bound column gets a value name of its
        // own.
        const QString valueName = QStringLiteral("Val_") + columns.at(i);
        table.Stmt()->SetLiteral(valueName, value);
        table.Stmt()->AddCondition(columns.at(i), QStringLiteral("="), valueName);
    }
}

void VxExportTmplSrc::OpenTableSource(const Variant &keyValues)
{
    // The restriction attributes are checked against the source table before any of them is bound
    // as a key column.
    std::unique_ptr<CDbTable> table = plainSourceTable(FieldText(*this, ExportTmplSrcObj));
    table->SelectAllColumns(true);
    QStringList columns;
    for (const QString &column : exportNameList(FieldText(*this, ExportTmplSrcRstrAttr)))
        columns << CheckDataColumnName(table->TableName(), column);
    BindKeyValues(*table, columns, keyValues);
    // The table is reopened after the conditions are added, so its rows are read with them.
    table->Reopen();

    auto record = std::make_unique<VxRcExportTmplSrcExec>();
    record->sourceId = GetId();
    record->sourceType = SrcTypTable;
    record->table = std::move(table);
    m_cache.push_back(std::move(record));
}

void VxExportTmplSrc::OpenLibrarySource(const Variant &keyValues)
{
    const QString path = VxExportLibrary::ResolvePath(FieldText(*this, ExportTmplSrcObj));
    auto record = std::make_unique<VxRcExportTmplSrcExec>();
    record->sourceId = GetId();
    record->sourceType = SrcTypLibrary;
    record->library = std::make_unique<VxExportLibrary>(path);
    record->libraryPath = path;
    // The reference is taken before the record moves into the cache; the library object does not
    // move, because the record's pointer still owns it.
    VxExportLibrary &library = *record->library;
    // Cached before its init: whatever the init does, the finish balances it.
    m_cache.push_back(std::move(record));
    CAppManager *app = GetAppManager();
    library.Init(keyValues, app->GetUserId(), app->ConnectedDbIndex());
}

void VxExportTmplSrc::OpenTreeSource(const Variant &keyValues)
{
    const QString description = FieldText(*this, ExportTmplSrcObjExt);
    // Without a description nothing is cached, so the next GetSourceObject call for this id tries
    // again.
    if (description.isEmpty())
        return;
    CXmlMgr xml;
    xml.LoadXml(description);
    QDomNode items;
    auto tree = std::make_unique<VxExportTmplSrcTreeItem>();
    // Without an ITEMS node the tree stays empty but is still cached.
    if (xml.FindNode(QDomNode(), QStringLiteral("ITEMS"), items))
        tree->Build(items.toElement(), QDomElement(), nullptr);

    const QStringList keyColumns = exportNameList(FieldText(*this, ExportTmplSrcRstrAttr));
    for (const auto &item : tree->Items()) {
        CDbTable &table = *item->Table();
        QStringList columns;
        // A key column is kept for an item only if it is a plain identifier and a stored column of
        // that item's table. The key value index follows this filtered list: with keys A;B and a
        // table that lacks A, B receives key value 0.
        for (const QString &column : keyColumns) {
            if (IsPlainIdentifier(column) && table.IsStoredColumn(column))
                columns << CheckDataColumnName(table.TableName(), column);
        }
        BindKeyValues(table, columns, keyValues);
        table.Reopen();
    }

    auto record = std::make_unique<VxRcExportTmplSrcExec>();
    record->sourceId = GetId();
    record->sourceType = SrcTypObjectTree;
    record->tree = std::move(tree);
    m_cache.push_back(std::move(record));
}

void VxExportTmplSrc::CloseTableSource(VxRcExportTmplSrcExec &record)
{
    FreeDbTable(record.table);
}

void VxExportTmplSrc::CloseLibrarySource(VxRcExportTmplSrcExec &record)
{
    // A record whose library is already released is skipped.
    if (!record.library)
        return;
    record.library->Finish();
    record.library.reset();
    // The path stored when the source was opened names the library in the debug log.
    qCDebug(lcExportSources) << "released" << record.libraryPath;
}

void VxExportTmplSrc::CloseTreeSource(VxRcExportTmplSrcExec &record)
{
    record.tree.reset();
}

// --- VxExportTmplSrcTreeItem ----------------------------------------------------------------

VxExportTmplSrcTreeItem::VxExportTmplSrcTreeItem(const QString &id,
                                                 std::unique_ptr<CDbTable> ownTable)
    : m_id(id), m_table(ownTable.get()), m_ownTable(std::move(ownTable))
{
}

// A related table is only referenced. Its parent table created it through AddRelatedTable, and the
// destructor frees m_ownTable only.
VxExportTmplSrcTreeItem::VxExportTmplSrcTreeItem(const QString &id, CDbTable *relatedTable)
    : m_id(id), m_table(relatedTable)
{
}

VxExportTmplSrcTreeItem::~VxExportTmplSrcTreeItem()
{
    // The child items go first, because their tables were added to this item's table.
    m_items.clear();
    if (m_ownTable)
        FreeDbTable(m_ownTable);
}

void VxExportTmplSrcTreeItem::Build(const QDomElement &items, const QDomElement &parentElement,
                                    CDbTable *parentTable)
{
    QStringList ancestors;
    // Seeding the ancestors with the parent's id stops that parent from reappearing below itself.
    if (!parentElement.isNull())
        ancestors << parentElement.attribute(QStringLiteral("Id"));
    build(items, parentElement, parentTable, ancestors);
}

void VxExportTmplSrcTreeItem::build(const QDomElement &items, const QDomElement &parentElement,
                                    CDbTable *parentTable, QStringList &ancestors)
{
    const QString parentId =
        parentElement.isNull() ? QString() : parentElement.attribute(QStringLiteral("Id"));
    // Every call scans all children of ITEMS. The XML list is flat, and nesting comes only from
    // each element's RELATION/RELITEM naming the Id of its parent.
    for (QDomElement element = items.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const QDomElement relation = element.firstChildElement(QStringLiteral("RELATION"));
        // At the top level only elements without a RELATION are taken; below a parent, only those
        // whose RELITEM equals the parent's Id. An item B with RELITEM A is built under A and
        // skipped at the top level.
        if (parentElement.isNull()
                ? !relation.isNull()
                : relation.isNull() || treeText(relation, QStringLiteral("RELITEM")) != parentId)
            continue;
        const QString id = element.attribute(QStringLiteral("Id"));
        // An item below an item of its own id would be built without end.
        if (ancestors.contains(id))
            throw VxError(QStringLiteral("Das Element „%1“ der Objektbeschreibung liegt unter "
                                         "sich selbst.")
                              .arg(id));

        const bool classInstance =
            treeText(element, QStringLiteral("CLASSINSTANCE")) == QStringLiteral("1");
        const QString className = treeText(element, QStringLiteral("CLASSNAME"));
        const QString tableName = treeText(element, QStringLiteral("TABLENAME"));
        // The class is used only when CLASSINSTANCE is exactly "1" and the class is registered;
        // otherwise the item works on the plain table named in TABLENAME.
        const bool ofClass = classInstance && IsDbTableClassRegistered(className);

        std::unique_ptr<VxExportTmplSrcTreeItem> item;
        // Top-level items create and own their table; nested items get a table related to their
        // parent's table.
        if (!parentTable) {
            std::unique_ptr<CDbTable> table =
                ofClass ? CreateDbTableByClassName(className) : plainSourceTable(tableName);
            item = std::make_unique<VxExportTmplSrcTreeItem>(id, std::move(table));
        } else {
            const QString relatedName =
                ofClass ? tableName : CheckDataTableName(tableName, DataTableUse::Lookup);
            const QStringList sourceColumns =
                exportNameList(treeText(relation, QStringLiteral("SRCATTRS")));
            const QStringList destColumns =
                exportNameList(treeText(relation, QStringLiteral("DESTATTRS")));
            // Source and destination columns pair by position, so the counts must match and must
            // not be zero: "A;B" against "X" throws.
            if (sourceColumns.isEmpty() || sourceColumns.size() != destColumns.size())
                throw VxError(QStringLiteral("Die Beziehung des Elements „%1“ der "
                                             "Objektbeschreibung braucht gleich viele Quell- und "
                                             "Zielspalten.")
                                  .arg(id));
            QVariantList masterKeys;
            // The master columns belong to the already built parent table, so they can be checked
            // at once.
            for (const QString &column : sourceColumns)
                masterKeys << CheckDataColumnName(parentTable->TableName(), column);
            QVariantList detailKeys;
            for (const QString &column : destColumns)
                detailKeys << column;
            CDbTable *table = parentTable->AddRelatedTable(ofClass ? className : QString(),
                                                           detailKeys, masterKeys, relatedName);
            // The detail columns go into its statement once the parent opens: checked now,
            // while nothing is open.
            for (const QString &column : destColumns)
                CheckDataColumnName(table->TableName(), column);
            item = std::make_unique<VxExportTmplSrcTreeItem>(id, table);
        }

        // m_table is set by both constructors, so owned and related tables are treated alike from
        // here on.
        CDbTable &table = *item->m_table;
        table.SelectAllColumns(true);
        const QDomElement restrictions = element.firstChildElement(QStringLiteral("RESTRICTIONS"));
        if (!restrictions.isNull())
            AddRestrictions(table, restrictions);
        // The reference is taken before the item moves into m_items; the item itself stays where
        // it is.
        VxExportTmplSrcTreeItem &added = *item;
        m_items.push_back(std::move(item));
        // Pushing the id before the recursion and popping it after keeps the chain from the root
        // to the current item, so A under B under A throws at the second A.
        ancestors.append(id);
        added.build(items, element, added.m_table, ancestors);
        ancestors.removeLast();
    }
}

CDbTable *VxExportTmplSrcTreeItem::FindTable(const QString &itemId) const
{
    // The search is depth-first, and each item is tested before its children. With a duplicated
    // id, the first match in document order wins.
    for (const auto &item : m_items) {
        if (item->m_id == itemId)
            return item->m_table;
        if (CDbTable *found = item->FindTable(itemId))
            return found;
    }
    return nullptr;
}

void VxExportTmplSrcTreeItem::AddRestrictions(CDbTable &table, const QDomElement &restrictions)
{
    CStmt &stmt = *table.Stmt();
    for (QDomElement restriction = restrictions.firstChildElement(); !restriction.isNull();
         restriction = restriction.nextSiblingElement()) {
        const QString attribute = treeText(restriction, QStringLiteral("RESTRATTR"));
        // An empty attribute is ignored, a name that is not a plain identifier throws, and an
        // attribute that is not stored or is unknown to the statement is skipped silently.
        if (attribute.isEmpty())
            continue;
        if (!IsPlainIdentifier(attribute))
            throw VxError(DataIdentifiers::InvalidNameText.arg(attribute));
        if (!table.IsStoredColumn(attribute) || !stmt.FindAttribute(attribute))
            continue;
        // The column name is taken from the statement's attribute, so the condition uses the
        // statement's spelling.
        const QString column = stmt.FindAttribute(attribute)->Name();
        const QString op = treeText(restriction, QStringLiteral("RESTROP"));
        const QString value = treeText(restriction, QStringLiteral("RESTRVAL"));

        // An empty value means a null test: no operator or "=" gives IS NULL, "<>" gives IS NOT
        // NULL, and any other operator adds nothing.
        if (value.isEmpty()) {
            if (op.isEmpty() || op == u"=")
                stmt.AddCondition(column, QString(), QString(), StmtCondKind::IsNull, true);
            else if (op == u"<>")
                stmt.AddCondition(column, QString(), QString(), StmtCondKind::IsNotNull, true);
            continue;
        }
        // A value without an operator adds no condition.
        if (op.isEmpty())
            continue;
        if (!isRestrictionOperator(op))
            throw VxError(QStringLiteral("Der Vergleich „%1“ ist in der Einschränkung der Spalte "
                                         "„%2“ nicht zulässig.")
                              .arg(op, column));
        // Two restrictions of one column (a range) keep a value each.
        QString valueName = QStringLiteral("RestrVal_") + column;
        // With ">= 10" and "<= 20" on Betrag, the first value is named RestrVal_Betrag. If the
        // lookup finds that name, the second becomes RestrVal_Betrag_2.
        for (int n = 2; stmt.FindAttribute(valueName); ++n)
            valueName = QStringLiteral("RestrVal_%1_%2").arg(column).arg(n);
        stmt.SetLiteral(valueName, value);
        stmt.AddCondition(column, op, valueName, StmtCondKind::Compare, true);
    }
}
