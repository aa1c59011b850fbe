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
    QStringList keyNames;
    QVariantList keyValues;
    collectBlobKeys(keyNames, keyValues);
    if (keyNames.isEmpty())
        return std::nullopt;
    CStmt select(StmtKind::Select);
    select.SetTable(m_tableName, m_tableName);
    for (int i : columns) {
        const QString &name = Field(i)->FieldName();
        select.AddAttribute(name)->AddItem(StmtItemKind::Column, QString(), name);
    }
    const CSqlOperandWrap dateWrap = dateWrapOf(Driver());
    for (qsizetype k = 0; k < keyNames.size(); ++k) {
        const CField &key = FieldByName(keyNames[k]);
        Variant value = keyValues[k];
        if (!written)
            if (const CDbTableFieldValue *entry = editStartEntry(key))
                value = entry->IsNull() ? Var::null() : entry->Value();
        if (k > 0)
            select.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        if (Var::isNullOrEmpty(value)) {
            select.AddCondition(key.FieldName(), QString(), QString(), StmtCondKind::IsNull);
            continue;
        }
        if (!select.FindAttribute(key.FieldName()))
            select.AddAttribute(key.FieldName())
                ->AddItem(StmtItemKind::Column, QString(), key.FieldName());
        // A key the program drew (a number) is written into the statement: sent as one text,
        // the read costs one round trip instead of a prepare, a run and a reset.
        const std::optional<CMadeValue> made =
            FieldTypes::isDateTime(key.DataType()) ? std::nullopt : GeneratedMadeValue(value);
        if (made) {
            select.SetMadeLiteral(ValPrefix + key.FieldName(), *made);
            select.AddCondition(key.FieldName(), QStringLiteral("="), ValPrefix + key.FieldName());
        } else {
            addEqualsCondition(select, key.FieldName(), key.DataType(), ValPrefix + key.FieldName(),
                               StmtItemKind::Literal, value, dateWrap);
        }
    }
    CSqlSelectLease lease = runSelect(select, false);
    QSqlQuery &query = lease.Query();
    std::optional<QVariantList> stored;
    if (query.next()) {
        stored.emplace();
        for (size_t c = 0; c < columns.size(); ++c)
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
        entry->SetValue(value);
        SetFieldValueQuiet(field, entry->IsNull() ? Var::null() : entry->Value());
    }
}

// A unit's save: the records of the unit being saved with it (its own, and those of the tables
// joined to it that are still in their edit and work rows out from their record,
// WorksFromRecordInUnit) take the stored row before anything is worked out from them; their
// statements run at the commit. Nothing where the unit holds no change, nor inside a caller's
// server transaction (an import's position), which is that caller's work.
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
        const std::vector<int> columns = table->storedRowColumns();
        if (const std::optional<QVariantList> stored = table->readStoredColumns(columns, false))
            table->adoptStoredColumns(columns, *stored);
    }
}
