// The stored row taken at a save: an UPDATE writes only the columns the edit changed and
// compares the required ones, so another user's change of any other column stays in the
// database beside it. The record takes those columns as stored before anything is worked out
// from it (the hooks after the post, the follow-ups and years they write, the window, its print
// and its exports).
#include "table/CDbTable.h"

#include "table/CDbTablePrivate.h"

#include "sql/InsertRows.h"

using namespace DbTableDetail;

namespace {

// Saves that are work after another post (its hooks, its listeners, the commit of its unit)
// rewrite rows the program has just worked out, often many in a row: they read nothing back.
thread_local int t_workAfterPost = 0;

} // namespace

CDbTable::WorkAfterPostScope::WorkAfterPostScope()
{
    ++t_workAfterPost;
}

CDbTable::WorkAfterPostScope::~WorkAfterPostScope()
{
    --t_workAfterPost;
}

bool CDbTable::takesStoredRowAtPost() const
{
    return t_workAfterPost == 0 && State() == CDataSetState::Edit && !m_storedInsert &&
           !m_queryMode && !m_outcomeUnknown && m_editStartValues && !m_tableName.isEmpty();
}

// The columns of the record that the save neither writes nor compares: stored, unchanged since
// the edit began, and not among the required columns that find the row. A column whose stored
// value the rows do not hold (SetColumnCompared) and binary blobs stay out.
std::vector<int> CDbTable::storedRowColumns() const
{
    std::vector<int> columns;
    const std::vector<quint8> &flags = fieldFlags();
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        const bool memo = (flags[size_t(i)] & FlagBlob) && (f->DataType() == CFieldType::Memo ||
                                                            f->DataType() == CFieldType::FmtMemo);
        if (!((flags[size_t(i)] & FlagWritable) || memo) || isWriteKey(*f) ||
            m_uncomparedColumns.contains(f->FieldName(), Qt::CaseInsensitive))
            continue;
        const CDbTableFieldValue *entry = editStartEntry(*f);
        if (entry && !valueDiffers(entry, f->Value()))
            columns.push_back(i);
    }
    return columns;
}

// One SELECT of `columns` of the record's row by its key: the primary key, or the required
// columns where the driver reports none; their values at the edit's start before the row is
// written (`written` false), as written after. Nothing when the row is not found.
std::optional<QVariantList> CDbTable::readStoredColumns(const std::vector<int> &columns,
                                                        bool written)
{
    if (columns.empty())
        return std::nullopt;
    const std::unique_ptr<CStmt> select = storedRowSelect(columns, {}, written);
    if (!select)
        return std::nullopt;
    return runStoredRowSelect(*select, qsizetype(columns.size()));
}

std::unique_ptr<CStmt> CDbTable::storedRowSelect(const std::vector<int> &columns,
                                                 const std::vector<int> &joined, bool written) const
{
    QStringList keyNames;
    QVariantList keyValues;
    collectBlobKeys(keyNames, keyValues);
    if (keyNames.isEmpty())
        return nullptr;
    auto select = std::make_unique<CStmt>(StmtKind::Select);
    // The table alone, or with the tables its statement joins, its own columns named by its
    // alias there.
    QString alias;
    if (joined.empty()) {
        select->SetTable(m_tableName, m_tableName);
    } else {
        CStmt::CopyTables(select.get(), m_stmt.get(), select.get());
        alias = m_stmt->Table()->Alias();
    }
    for (int i : columns) {
        const QString &name = Field(i)->FieldName();
        select->AddAttribute(name)->AddItem(StmtItemKind::Column, alias, name);
    }
    for (int i : joined) {
        const CStmtAttributeItem *item = m_stmt->FindAttribute(Field(i)->FieldName())->Item(0);
        select->AddAttribute(Field(i)->FieldName())
            ->AddItem(StmtItemKind::Column, item->TableAlias(), item->Value());
    }
    const CSqlOperandWrap dateWrap = dateWrapOf(Driver());
    for (qsizetype k = 0; k < keyNames.size(); ++k) {
        const CField &key = FieldByName(keyNames[k]);
        Variant value = keyValues[k];
        if (!written)
            if (const CDbTableFieldValue *entry = editStartEntry(key))
                value = entry->IsNull() ? Var::null() : entry->Value();
        if (k > 0)
            select->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        if (!select->FindAttribute(key.FieldName()))
            select->AddAttribute(key.FieldName())
                ->AddItem(StmtItemKind::Column, alias, key.FieldName());
        if (Var::isNullOrEmpty(value)) {
            select->AddCondition(key.FieldName(), QString(), QString(), StmtCondKind::IsNull);
            continue;
        }
        // A key the program drew (a number) is written into the statement: sent as one text,
        // the read costs one round trip instead of a prepare, a run and a reset.
        const std::optional<CMadeValue> made =
            FieldTypes::isDateTime(key.DataType()) ? std::nullopt : GeneratedMadeValue(value);
        if (made) {
            select->SetMadeLiteral(ValPrefix + key.FieldName(), *made);
            select->AddCondition(key.FieldName(), QStringLiteral("="), ValPrefix + key.FieldName());
        } else {
            addEqualsCondition(*select, key.FieldName(), key.DataType(),
                               ValPrefix + key.FieldName(), StmtItemKind::Literal, value, dateWrap);
        }
    }
    return select;
}

std::optional<QVariantList> CDbTable::runStoredRowSelect(CStmt &select, qsizetype count)
{
    CSqlSelectLease lease = runSelect(select, false);
    QSqlQuery &query = lease.Query();
    std::optional<QVariantList> stored;
    if (query.next()) {
        stored.emplace();
        for (qsizetype c = 0; c < count; ++c)
            stored->append(query.value(int(c)));
    }
    query.finish();
    return stored;
}

// The record and its values at the edit's start take the stored values: the window shows them,
// and the next save compares with them.
void CDbTable::adoptStoredColumns(const std::vector<int> &columns, const QVariantList &stored)
{
    if (State() != CDataSetState::Edit || !m_editStartValues)
        return;
    for (size_t c = 0; c < columns.size() && qsizetype(c) < stored.size(); ++c) {
        CField &field = *Field(columns[c]);
        CDbTableFieldValue *entry = m_editStartValues->FindByName(field.FieldName());
        if (!entry)
            continue;
        Variant value = FieldTypes::convertLoaded(Variant(stored[qsizetype(c)]), field.DataType(),
                                                  field.FieldName());
        if (!valueDiffers(entry, value) && !valueDiffers(entry, field.Value()))
            continue;
        if (valueDiffers(entry, value) &&
            !m_storedRowChanged.contains(field.FieldName(), Qt::CaseInsensitive))
            m_storedRowChanged << field.FieldName();
        entry->SetValue(value);
        SetFieldValueQuiet(field, entry->IsNull() ? Var::null() : entry->Value());
    }
}

bool CDbTable::StoredRowChanged(const QString &fieldName) const
{
    return m_storedRowChanged.contains(fieldName, Qt::CaseInsensitive);
}

// --- a unit's save ---------------------------------------------------------------------------

std::vector<int> CDbTable::joinedRowColumns() const
{
    std::vector<int> columns;
    const CStmtTable *table = m_stmt ? m_stmt->Table() : nullptr;
    if (!table || table->Joins().empty())
        return columns;
    // Only where the joins cannot lose the record's own row.
    for (const auto &join : table->Joins())
        if (join->JoinType() != StmtJoinType::LeftOuter || !join->ChildTable() ||
            !join->ChildTable()->Joins().empty())
            return columns;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (f->FieldKind() != CFieldKind::Data || !IsExtraColumn(*f))
            continue;
        const CStmtAttribute *attribute = m_stmt->FindAttribute(f->FieldName());
        if (!attribute || attribute->ConditionOnly() || !attribute->IsSingle(StmtItemKind::Column))
            continue;
        const QString alias = attribute->Item(0)->TableAlias();
        if (alias.isEmpty() || alias == table->Alias() || !m_stmt->FindTable(alias))
            continue;
        const CDbTableFieldValue *entry = editStartEntry(*f);
        if (entry && !valueDiffers(entry, f->Value()))
            columns.push_back(i);
    }
    return columns;
}

// A unit's save: the records of the unit being saved with it (its own, and those of the tables
// joined to it that are still in their edit and work rows out from their record,
// WorksFromRecordInUnit) take the stored row before anything is worked out from them; their
// statements run at the commit, which compares what was taken (TakenRow). Nothing where the
// unit holds no change, nor inside a caller's server transaction (an import's position), which
// is that caller's work.
void CDbTable::takeStoredRowsOfUnit()
{
    const CSqlConnection *connection = Connection();
    if (!m_inTransaction || !m_transactionOwner || !connection || connection->InTransaction() ||
        !takesStoredRowAtPost() || !(IsRecordModified() || TransactionHasChanges()))
        return;
    // The read is the save's first statement: a session lost before it runs it again on a new
    // session, where the unit's statements follow at the commit; nothing was sent on the old.
    std::vector<CDbTable *> tables;
    collectTransactionTables(tables);
    for (CDbTable *table : tables) {
        if (table != this && (!table->WorksFromRecordInUnit() || !table->takesStoredRowAtPost()))
            continue;
        // A row the unit has written already holds what its statements leave at the commit,
        // which the database does not hold yet: the first of them compares what it read.
        if (table->rowWrittenInUnit())
            continue;
        table->m_takenRow.reset();
        const std::vector<int> columns = table->storedRowColumns();
        const std::vector<int> joined = table->joinedRowColumns();
        if (columns.empty() && joined.empty())
            continue;
        const std::unique_ptr<CStmt> select = table->storedRowSelect(columns, joined, false);
        if (!select)
            continue;
        const std::optional<QVariantList> stored =
            table->runStoredRowSelect(*select, qsizetype(columns.size() + joined.size()));
        if (!stored)
            continue; // gone: the unit's own statement on the row tells it
        std::vector<int> all = columns;
        all.insert(all.end(), joined.begin(), joined.end());
        table->adoptStoredColumns(all, *stored);
        // What the record shows of the joined tables is theirs to write and compare.
        if (!columns.empty())
            table->m_takenRow = std::make_unique<TakenRow>(
                TakenRow{columns, stored->mid(0, qsizetype(columns.size())), false});
    }
}

bool CDbTable::rowWrittenInUnit() const
{
    QStringList names;
    QVariantList values;
    collectBlobKeys(names, values);
    if (names.isEmpty())
        return false;
    std::vector<int> fields;
    for (const QString &name : std::as_const(names))
        fields.push_back(FieldIndex(name));
    const auto sameKey = [&values](const QVariantList &key) {
        if (key.size() != values.size())
            return false;
        for (qsizetype k = 0; k < values.size(); ++k)
            if (rowValueDiffers(key[k], values[k]))
                return false;
        return true;
    };
    for (const auto &entry : m_transactionCache) {
        if (entry->Recipe) {
            const CDbTableSentRow sent = sentRowOfRecipe(entry->Change, *entry->Recipe);
            if (sent.key == fields && sameKey(sent.keyValues))
                return true;
        } else if (!entry->Blobs.empty() && entry->Blobs.front().KeyNames == names.join(u';') &&
                   sameKey(entry->Blobs.front().KeyValues.toList())) {
            return true;
        }
    }
    return false;
}

void CDbTable::takenRowConditions(WriteRecipe &recipe)
{
    if (!m_takenRow || m_takenRow->compared)
        return;
    m_takenRow->compared = true;
    const CDriverInfo *driver = Driver();
    for (size_t c = 0; c < m_takenRow->columns.size(); ++c) {
        const int field = m_takenRow->columns[c];
        const QVariant &read = m_takenRow->stored[qsizetype(c)];
        if (std::binary_search(recipe.columns.begin(), recipe.columns.end(), field)) {
            // Written since (a hook's work): its condition is the value read.
            const auto key = std::find(recipe.keys.begin(), recipe.keys.end(), field);
            if (key != recipe.keys.end() && !read.isNull())
                recipe.keyValues[qsizetype(key - recipe.keys.begin())] = Variant(read);
            continue;
        }
        const qsizetype before = recipe.heldConditions.size();
        appendStoredValueCondition(driver, *Field(field), read, recipe.heldConditions,
                                   recipe.heldBinds);
        recipe.held.insert(recipe.held.end(), size_t(recipe.heldConditions.size() - before), field);
    }
}

void CDbTable::takenRowConditions(QStringList &conditions, QVariantList &binds)
{
    if (!m_takenRow || m_takenRow->compared)
        return;
    m_takenRow->compared = true;
    const CDriverInfo *driver = Driver();
    for (size_t c = 0; c < m_takenRow->columns.size(); ++c)
        appendStoredValueCondition(driver, *Field(m_takenRow->columns[c]),
                                   m_takenRow->stored[qsizetype(c)], conditions, binds);
}

// The taken columns read again by the record's key, locking the row against other writers
// until the commit (SQLite's writing transaction excludes them already).
std::optional<QVariantList> CDbTable::readTakenRowLocked()
{
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    const CDriverInfo *driver = Driver();
    QStringList keyNames;
    QVariantList keyValues;
    collectBlobKeys(keyNames, keyValues);
    QStringList names;
    for (int i : m_takenRow->columns)
        names << Field(i)->FieldName();
    QStringList conditions;
    CStmtBoundSql bound;
    bound.allMade = true;
    for (qsizetype k = 0; k < keyNames.size(); ++k) {
        const CField &key = FieldByName(keyNames[k]);
        appendEqualsCondition(driver, key.FieldName(), key.DataType(), keyValues[k], conditions,
                              bound.values);
        if (Var::isNullOrEmpty(keyValues[k]))
            continue;
        // A key the program drew goes written into the text, as the read before it went.
        const std::optional<CMadeValue> made = FieldTypes::isDateTime(key.DataType())
                                                   ? std::nullopt
                                                   : GeneratedMadeValue(keyValues[k]);
        if (made)
            bound.madeValues.append(*made);
        else
            bound.allMade = false;
    }
    const QString columns = names.join(QStringLiteral(", "));
    const QString condition = conditions.join(QStringLiteral(" AND "));
    bound.sql =
        driver ? driver->SelectForUpdateSql(columns, m_tableName, condition)
               : QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, m_tableName, condition);
    if (m_traceLevel >= 1)
        traceQuietly(traceTextOfBound(bound));
    QSqlQuery query = CStmt::ExecBound(*connection, bound);
    std::optional<QVariantList> stored;
    if (query.next()) {
        stored.emplace();
        for (qsizetype c = 0; c < names.size(); ++c)
            stored->append(query.value(int(c)));
    }
    query.finish();
    return stored;
}

bool CDbTable::takenRowChanged()
{
    if (!m_takenRow || m_takenRow->compared)
        return false;
    const std::optional<QVariantList> now = readTakenRowLocked();
    if (!now)
        return true;
    for (size_t c = 0; c < m_takenRow->columns.size(); ++c) {
        const QVariant &before = m_takenRow->stored[qsizetype(c)];
        const QVariant &after = (*now)[qsizetype(c)];
        if (!rowValueDiffers(before, after))
            continue;
        // The same value handed in another type by another road still counts as the same.
        const CField &field = *Field(m_takenRow->columns[c]);
        try {
            if (rowValueDiffers(
                    FieldTypes::convertLoaded(Variant(before), field.DataType(), field.FieldName()),
                    FieldTypes::convertLoaded(Variant(after), field.DataType(), field.FieldName())))
                return true;
        } catch (const VxError &) {
            return true; // no value of the column's type: not the one read
        }
    }
    return false;
}
