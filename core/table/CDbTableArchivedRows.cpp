// The table object's side of row archiving: the archive columns of its SELECT, the filter that
// hides archived rows beside the caller's own filter, archiving and restoring the current row,
// and the refusal to link a new row to an archived object.

#include "table/CDbSession.h"
#include "table/CDbTable.h"
#include "table/CDbTableColumns.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTablePrivate.h"
#include "table/CObjectInfoMgr.h"

#include <QRegularExpression>

namespace {

// The archive filter statement is joined into the table's select under this alias, and both flag
// columns are read through it.
const QString ArchiveAlias = QStringLiteral("Stmt_RestrArchive");
// Attribute names made from this prefix and a table alias stand for that table's full column list.
const QString SelectAllPrefix = QStringLiteral("DbTableSelectAll_");
const QString AndText = QStringLiteral(" AND ");

// The caller's part as it follows the restriction and " AND ". A part with an OR of its own
// is bracketed: "R AND a OR b" would show every archived row that matches b.
QString bracketedPart(const QString &part)
{
    // The pattern is compiled once, matches OR as a whole word in any case, and so ignores words
    // such as ORDER. For example, "a = 1 or b = 2" becomes "(a = 1 or b = 2)".
    static const QRegularExpression orWord(QStringLiteral("\\bOR\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (part.contains(orWord))
        return u'(' + part + u')';
    return part;
}

} // namespace

bool CDbTable::hasChangeLog() const
{
    // The result is false before the table is registered or when it has no registry.
    if (!m_registered || !m_registry)
        return false;
    const CDbTableInstanceItem *item = m_registry->Item(this);
    return item && item->changeLog;
}

void CDbTable::readObjectInfo()
{
    // The three fields are reset first, so a table without an object information manager ends with
    // no description, no reference columns and no archive right.
    m_archivable = false;
    m_description.clear();
    m_referenceColumns.clear();
    CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
    if (!info)
        return;
    const CObjectInfoRelRefs relations = info->GetMasterRelations(m_tableName);
    for (const CObjectInfoRel *relation : relations) {
        for (const CObjectInfoRelItem &item : relation->items) {
            if (item.srcTyp != QLatin1String("1") || item.srcVal.isEmpty())
                continue;
            // Each source column whose srcTyp is "1" is kept once, compared case-insensitively,
            // and the first relation that names it wins.
            const bool known = std::any_of(
                m_referenceColumns.cbegin(), m_referenceColumns.cend(), [&item](const auto &c) {
                    return c.first.compare(item.srcVal, Qt::CaseInsensitive) == 0;
                });
            if (!known)
                m_referenceColumns.append({item.srcVal, relation});
        }
    }
    m_description = info->GetObjectDescription(m_tableName);
    // A table is archivable only with the object flag and exactly one primary key column.
    m_archivable = info->HasObjectFlag(m_tableName, 2) && m_primaryKeys.size() == 1;
}

void CDbTable::decideArchiveActive()
{
    std::unique_ptr<CStmt> archiveStmt;
    if (CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr())
        registry->GetArchiveFilterStmt(this, archiveStmt);
    // The archive counts as active exactly when the registry supplies a filter statement. Without
    // a registry it stays inactive.
    m_archiveActive = archiveStmt != nullptr;
}

void CDbTable::addArchiveColumns(CStmt &select, std::unique_ptr<CStmt> archiveStmt) const
{
    const CStmtTable *main = select.Table();
    // Without a main table, a filter statement or a primary key, the select stays unchanged.
    if (!main || !archiveStmt || m_primaryKeys.isEmpty())
        return;
    // The added columns would otherwise be all the statement selects.
    if (!select.HasVisibleAttributes()) {
        // Each table alias gets an all-columns attribute, so the row keeps its own columns beside
        // the added flags.
        const QStringList aliases = select.GetTableNames();
        for (const QString &alias : aliases)
            select.AddAttribute(SelectAllPrefix + alias)->AddItem(StmtItemKind::AllColumns, alias);
    }
    const QString key = m_primaryKeys.first();
    // The left outer join uses the first primary key. Rows that are not archived get Null in both
    // flags, and the action checks read Null as 0.
    select.AddJoin(std::move(archiveStmt), StmtJoinType::LeftOuter, main->Alias(), ArchiveAlias,
                   key, key);
    select.AddAttribute(DbTableDetail::ArchivedColumn)
        ->AddItem(StmtItemKind::Column, ArchiveAlias, DbTableDetail::ArchivedColumn);
    select.AddAttribute(DbTableDetail::ArchivedDirectColumn)
        ->AddItem(StmtItemKind::Column, ArchiveAlias, DbTableDetail::ArchivedDirectColumn);
    // With aggregates present, the flags are grouped as well so that the grouped select stays
    // valid.
    if (select.HasAggregates()) {
        select.AddGroup(DbTableDetail::ArchivedColumn);
        select.AddGroup(DbTableDetail::ArchivedDirectColumn);
    }
}

void CDbTable::checkArchivedMaster(CField &field)
{
    // The check only runs while a row is being inserted, the archive is active, a registry exists,
    // and archived rows are hidden.
    if (State() != CDataSetState::Insert || !m_archiveActive || !m_registry ||
        Filter().contains(m_archiveRestriction))
        return;
    // Only the first reference column that matches the field is checked, and the method returns
    // after it whether or not the object is archived.
    for (const auto &reference : std::as_const(m_referenceColumns)) {
        if (reference.first.compare(field.FieldName(), Qt::CaseInsensitive) != 0)
            continue;
        bool archived = false;
        m_registry->IsArchived(this, reference.second->relatedObject, field.Value(), archived);
        if (archived)
            throw VxError(QStringLiteral("Archivierten kann nichts hinzugefügt werden."));
        return;
    }
}

// --- filter parts ----------------------------------------------------------------------------

QString CDbTable::GetUserFilter() const
{
    // For example, a filter of exactly the restriction gives an empty string. "R AND (a OR b)"
    // gives m_userFilter when that holds "a OR b", and "R AND x" gives "x".
    const QString filter = Filter();
    if (!filter.contains(m_archiveRestriction))
        return filter;
    if (filter == m_archiveRestriction)
        return QString();
    QString part = filter;
    part.remove(m_archiveRestriction + AndText);
    if (part == u'(' + m_userFilter + u')')
        return m_userFilter;
    return part;
}

void CDbTable::SetUserFilter(const QString &filter)
{
    const QString current = Filter();
    const QString &restriction = m_archiveRestriction;
    QString next;
    // Passing the restriction means "hide archived rows but keep what is filtered". For example,
    // current "x" gives "R AND x" and remembers "x". With the restriction already present, an
    // empty filter leaves only the restriction, and passing the restriction again does nothing.
    if (!current.contains(restriction)) {
        if (filter == restriction && !current.isEmpty()) {
            m_userFilter = current;
            next = restriction + AndText + bracketedPart(current);
        } else {
            if (filter != restriction)
                m_userFilter = filter;
            next = filter;
        }
    } else {
        if (filter == restriction)
            return;
        m_userFilter = filter;
        next = filter.isEmpty() ? restriction : restriction + AndText + bracketedPart(filter);
    }
    SetFilter(next);
}

void CDbTable::UpdateFiltered(bool force)
{
    // Filtering stays on while the restriction is part of the filter, even when force is false.
    SetFiltered(force || Filter().contains(m_archiveRestriction));
}

bool CDbTable::IsFilteredWithoutArchive() const
{
    return Filtered() && !Filter().contains(m_archiveRestriction);
}

// --- showing, archiving and restoring --------------------------------------------------------

void CDbTable::ShowArchivedRows(bool showArchived, bool refreshLookups)
{
    // The method only acts with an active archive, in browse state, and with the right to
    // navigate.
    if (!m_archiveActive || State() != CDataSetState::Browse || !IsAllowed(DbTableAction::Navigate))
        return;
    // Without the archive columns the restriction names a field that does not exist.
    if (!showArchived && !FindField(DbTableDetail::ArchivedColumn))
        return;

    QString keyNames;
    QVariantList keyValues;
    // A statement that does not select the key (a grouped one) cannot be positioned by it.
    const bool keysSelected =
        std::all_of(m_primaryKeys.cbegin(), m_primaryKeys.cend(),
                    [this](const QString &key) { return FindField(key) != nullptr; });
    // The key values of the current row are saved before the filter change re-reads the rows, so
    // the same row can be found again afterwards.
    if (!IsEmpty() && !m_primaryKeys.isEmpty() && keysSelected) {
        keyNames = m_primaryKeys.join(u';');
        for (const QString &key : std::as_const(m_primaryKeys))
            keyValues << QVariant(FieldByName(key).Value());
    }

    // Showing archived rows cuts the filter down to the caller's part, and filtering is recomputed
    // only when that part is empty.
    if (showArchived) {
        const QString userFilter = GetUserFilter();
        SetFilter(userFilter);
        if (userFilter.isEmpty())
            UpdateFiltered(false);
    } else {
        SetUserFilter(m_archiveRestriction);
        if (!IsFilteredWithoutArchive())
            SetFiltered(true);
    }

    // Only cached lookup lists whose source table has dependants are refreshed, because only such
    // tables can have archived rows.
    if (refreshLookups) {
        const CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
        for (const auto &column : *m_lookupColumns) {
            const auto *lookup = static_cast<const CDbTableColumnLookup *>(column.get());
            CField *field = FindField(lookup->Name);
            const auto *source = qobject_cast<const CDbTable *>(lookup->LookupDataSet.data());
            if (field && lookup->Cache && source && info &&
                info->HasDependants(source->TableName()))
                field->RefreshLookupList();
        }
    }

    if (!keyNames.isEmpty()) {
        // A single key is passed as one value and several keys as a list. When the row is gone,
        // for example because it is now hidden, the first row becomes current.
        const Variant values =
            keyValues.size() == 1 ? Variant(keyValues.first()) : Variant(keyValues);
        if (!Locate(keyNames, values, CLocateOption::CaseInsensitive) && !IsEmpty())
            First();
    }
}

void CDbTable::ArchiveRow()
{
    changeArchiveState(true);
}

void CDbTable::RestoreRow()
{
    changeArchiveState(false);
}

void CDbTable::changeArchiveState(bool archive)
{
    // Without a key, an active table or a row, nothing runs, not even the before and after hooks.
    if (m_primaryKeys.isEmpty() || !Active() || IsEmpty())
        return;
    DoBeforeArchivChange();
    // The registry records or queues the request before the row's flags change locally.
    if (m_registry) {
        if (archive)
            m_registry->ArchiveRow(this);
        else
            m_registry->RestoreRow(this);
    }

    m_archiving = true;
    try {
        const int recNo = RecNo();
        // Inside the table's transaction, both flags are set on the cached row and posted through
        // the base class without SQL. Outside it, the row is read again from the server by its
        // first key.
        if (m_inTransaction) {
            CDbTableInternalUpdate internal(*this);
            Edit();
            const Variant flag = archive ? 1 : 0;
            for (const QString &name :
                 {DbTableDetail::ArchivedColumn, DbTableDetail::ArchivedDirectColumn}) {
                const int index = FieldIndex(name);
                if (index >= 0)
                    SetFieldValueSilently(index, flag);
            }
            CClientDataSet::Post(); // no SQL: the archive is written at the commit
        } else {
            RefreshRecord(m_primaryKeys.first(), true);
        }
        // After archiving, the row may drop out of view, so the old record number is restored,
        // limited to the count. For example, number 5 with 4 rows left becomes 4. Scrolling is
        // allowed only for this step, and the previous setting comes back even when SetRecNo
        // throws.
        if (archive && recNo > 0 && !IsEmpty() && RecNo() != std::min(recNo, RecordCount())) {
            const bool wasAllowed = m_scrollAllowed;
            m_scrollAllowed = true;
            try {
                SetRecNo(std::min(recNo, RecordCount()));
            } catch (...) {
                m_scrollAllowed = wasAllowed;
                throw;
            }
            m_scrollAllowed = wasAllowed;
        }
    } catch (...) {
        // The archiving flag is reset on both the error path and the normal path, so it never
        // stays set after the call.
        m_archiving = false;
        throw;
    }
    m_archiving = false;
    DoAfterArchivChange();
}
