/*
 * Queues row changes against one table object and applies them together in Write. The changes are
 * inserts, updates and deletes of loaded rows by bookmark, and updates and deletes chosen by
 * conditions. Write first resolves every touched bookmark to a storage index and builds each row's
 * new values. When the table writes to the server, it then draws missing keys, sends inserts
 * several to a statement, sends the other changes one by one, logs them and commits. Finally it
 * changes the table object's own rows and sends one data-set change event. Each adding method
 * returns the operation's position, which is also its position in m_wrote.
 */
#include "table/CDbRowBatch.h"

#include "VxCleanupGuard.h"
#include "table/CDbTable.h"
#include "table/CDbTablePrivate.h"
#include "table/CNumberCounter.h"

using namespace DbTableDetail;

// One queued change. Without where, an update or delete covers exactly one bookmark. With where,
// the conditions select rows on the server, and rows lists the loaded rows they hit, possibly
// none.
struct CDbRowBatch::Op
{
    int change = DbRowChange::Inserted;
    // Paired with fields by position; a value past the list's end reads as a default QVariant
    // through QList::value.
    QVariantList values;               // by `fields`
    std::vector<int> fields;           // the insert columns, or the updated ones
    QList<CBookmark> rows;             // Updated, Deleted: one row; DeleteWhere: those it covers
    QList<CDbRowCondition> conditions; // DeleteWhere only
    bool where = false;
};

CDbRowBatch::CDbRowBatch(CDbTable &table) : m_table(table) {}

CDbRowBatch::~CDbRowBatch() = default;

// Throws for a column the table lacks, so the adding method fails before queueing anything.
int CDbRowBatch::fieldIndex(const QString &column) const
{
    const int index = m_table.FieldIndex(column);
    if (index < 0)
        throw VxError(QStringLiteral("Die Spalte „%1“ gehört nicht zur Tabelle „%2“.")
                          .arg(column, m_table.TableName()));
    return index;
}

void CDbRowBatch::SetInsertColumns(const QStringList &columns)
{
    // Affects only inserts queued afterwards, since each Insert copies the current list.
    m_insertFields.clear();
    for (const QString &column : columns)
        m_insertFields.push_back(fieldIndex(column));
}

int CDbRowBatch::Insert(const QVariantList &values)
{
    Op op;
    op.change = DbRowChange::Inserted;
    op.fields = m_insertFields;
    op.values = values;
    m_ops.push_back(std::move(op));
    return int(m_ops.size()) - 1;
}

int CDbRowBatch::Update(const CBookmark &row, const QStringList &columns,
                        const QVariantList &values)
{
    Op op;
    op.change = DbRowChange::Updated;
    for (const QString &column : columns)
        op.fields.push_back(fieldIndex(column));
    op.values = values;
    op.rows << row;
    m_ops.push_back(std::move(op));
    return int(m_ops.size()) - 1;
}

int CDbRowBatch::Delete(const CBookmark &row)
{
    Op op;
    op.change = DbRowChange::Deleted;
    op.rows << row;
    m_ops.push_back(std::move(op));
    return int(m_ops.size()) - 1;
}

int CDbRowBatch::DeleteWhere(const QList<CDbRowCondition> &conditions, const QList<CBookmark> &rows)
{
    Op op;
    op.change = DbRowChange::Deleted;
    op.where = true;
    op.conditions = conditions;
    // Loaded rows the table no longer holds are skipped by Write rather than refused.
    op.rows = rows;
    m_ops.push_back(std::move(op));
    return int(m_ops.size()) - 1;
}

int CDbRowBatch::UpdateWhere(const QList<CDbRowCondition> &conditions, const QStringList &columns,
                             const QVariantList &values, const QList<CBookmark> &rows)
{
    Op op;
    op.change = DbRowChange::Updated;
    op.where = true;
    op.conditions = conditions;
    for (const QString &column : columns)
        op.fields.push_back(fieldIndex(column));
    op.values = values;
    op.rows = rows;
    m_ops.push_back(std::move(op));
    return int(m_ops.size()) - 1;
}

bool CDbRowBatch::IsEmpty() const
{
    return m_ops.empty();
}

namespace {

// Anything that is neither Inserted nor Updated becomes a delete statement.
quint8 statementOf(int change)
{
    return change == DbRowChange::Inserted  ? StmtKind::Insert
           : change == DbRowChange::Updated ? StmtKind::Update
                                            : StmtKind::Delete;
}

} // namespace

void CDbRowBatch::Write()
{
    // An empty batch does nothing: no check, no event, and m_wrote and m_insertedKeys keep their
    // earlier contents.
    if (m_ops.empty())
        return;
    CDbTable &t = m_table;
    if (!t.Active() || t.IsEditing())
        throw VxError(QStringLiteral("Die Zeilen der Tabelle „%1“ können nicht geschrieben "
                                     "werden: die Tabelle ist nicht geöffnet oder wird gerade "
                                     "bearbeitet.")
                          .arg(t.TableName()));
    const int fieldCount = t.FieldCount();
    const std::vector<quint8> flags = t.fieldFlags();
    // Inside the table's own transaction, Write opens no server transaction and sends each insert
    // on its own.
    const bool cached = t.m_inTransaction;
    // With writes off or no table name, only the table object's rows change.
    const bool writes = t.m_writesEnabled && !t.m_tableName.isEmpty();
    // The key drawn for new rows, and the key the change log records.
    const int keyField = t.PrimaryKeys().size() == 1 ? t.FieldIndex(t.PrimaryKeys().first()) : -1;
    const int logField = t.PrimaryKeys().isEmpty() ? -1 : t.FieldIndex(t.PrimaryKeys().first());

    // The loaded rows the batch changes or removes, found in one pass.
    QList<CBookmark> touched;
    // Bookmarks are gathered in operation order, and the loop below consumes storageOf with the
    // running index nextTouched in that same order, so both passes must visit the operations
    // alike.
    for (const Op &op : m_ops)
        if (op.change != DbRowChange::Inserted)
            touched += op.rows;
    const QList<int> storageOf = t.StorageIndexesOf(touched);

    // Every row in field order, as the table object will hold it.
    struct Row
    {
        std::vector<Variant> values;
        QList<int> storage; // the loaded rows (updates, deletes)
        bool changed = false;
    };
    std::vector<Row> rows(m_ops.size());
    int missingKeys = 0;
    qsizetype nextTouched = 0;
    for (size_t i = 0; i < m_ops.size(); ++i) {
        const Op &op = m_ops[i];
        Row &row = rows[i];
        if (op.change != DbRowChange::Inserted)
            for (qsizetype r = 0; r < op.rows.size(); ++r) {
                // Example: Update(A), Insert, DeleteWhere(B, C) give touched A, B, C. With
                // storageOf 5, -1, 9 the update gets storage 5 and the where-delete only 9,
                // because -1 is allowed there.
                const int storage = storageOf.at(nextTouched++);
                // A single-row change whose bookmark no longer resolves throws before anything is
                // sent.
                if (storage < 0 && !op.where)
                    throw VxError(RowChangedMessage);
                if (storage >= 0)
                    row.storage << storage;
            }
        // Where operations build no value row. The server applies them, and the final pass sets
        // the loaded rows' values directly.
        if (op.where)
            continue;
        row.values.assign(size_t(fieldCount), Var::null());
        if (op.change != DbRowChange::Inserted)
            for (int f = 0; f < fieldCount; ++f)
                row.values[size_t(f)] = t.StoredValue(row.storage.first(), f);
        // Empty values become null, and a non-empty value for a blob column throws. Rounding
        // happens before the comparison, so a value that rounds to the stored one is no change.
        const auto place = [&](int field, Variant value) {
            if (Var::isNullOrEmpty(value))
                value = Var::null();
            else if (flags[size_t(field)] & CDbTable::FlagBlob)
                throw VxError(QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ kann nicht mit "
                                             "vielen Zeilen auf einmal geschrieben werden.")
                                  .arg(t.Field(field)->FieldName(), t.TableName()));
            roundToColumn(*t.Field(field), value);
            Variant &target = row.values[size_t(field)];
            row.changed = row.changed || rowValueDiffers(target, value);
            target = std::move(value);
        };
        for (size_t c = 0; c < op.fields.size(); ++c)
            place(op.fields[c], op.values.value(qsizetype(c)));
        // Counts the inserts lacking a key, so that all of them draw keys in one block.
        if (op.change == DbRowChange::Inserted && keyField >= 0 &&
            Var::isNullOrEmpty(row.values[size_t(keyField)]))
            ++missingKeys;
    }

    if (writes) {
        // A counter created inside the write transaction could deadlock with another program
        // creating it inside its own.
        if (missingKeys > 0 && !cached)
            PrepareCounter(t.m_tableName);
        std::optional<CDbServerTransaction> server;
        if (!cached)
            server.emplace(*t.Connection(), t.Driver());
        if (missingKeys > 0) {
            // next is the first of a run. Example: with missingKeys 3 and next 41, the keyless
            // inserts get 41, 42 and 43 in operation order.
            int next = GetNextNumbers(t.m_tableName, missingKeys);
            for (size_t i = 0; i < m_ops.size(); ++i)
                if (m_ops[i].change == DbRowChange::Inserted &&
                    Var::isNullOrEmpty(rows[i].values[size_t(keyField)]))
                    rows[i].values[size_t(keyField)] = Variant(next++);
        }
        std::vector<CDbRowChange> logged;
        // New rows written now go several to a statement: the rows of a long plan would cost
        // a round trip each otherwise. Those that leave out the same columns (a Null leaves its
        // column to the server's default) go together; their keys are drawn already, so their
        // order among each other does not matter. Inside a cached transaction each row keeps
        // its entry.
        std::vector<CDbTable::WriteRecipe> inserts;
        const auto flushInserts = [&] {
            // Groups the pending inserts by identical column list, in order of first occurrence.
            // Example: columns [1,2], [1], [1,2] give two insertRows calls, the first with rows 0
            // and 2, then row 1.
            std::vector<bool> written(inserts.size(), false);
            for (size_t i = 0; i < inserts.size(); ++i) {
                if (written[i])
                    continue;
                // Copied rather than referenced, because inserts[i] itself is moved into alike on
                // the inner loop's first pass.
                const std::vector<int> columns = inserts[i].columns;
                std::vector<CDbTable::WriteRecipe> alike;
                for (size_t j = i; j < inserts.size(); ++j)
                    if (!written[j] && inserts[j].columns == columns) {
                        alike.push_back(std::move(inserts[j]));
                        written[j] = true;
                    }
                t.insertRows(alike);
            }
            inserts.clear();
        };
        for (size_t i = 0; i < m_ops.size(); ++i) {
            const Op &op = m_ops[i];
            const Row &row = rows[i];
            // Pending inserts are sent before any other operation, so an update or delete that
            // follows them reaches the server after them.
            if (!inserts.empty() && op.change != DbRowChange::Inserted)
                flushInserts();
            if (op.where) {
                // Each named field becomes a set pair with a literal named ValPrefix plus the
                // column name. Condition values are named ValPrefix plus the condition's index,
                // and conditions after the first are joined with And.
                CStmt stmt(op.change == DbRowChange::Updated ? StmtKind::Update : StmtKind::Delete);
                stmt.SetTable(t.m_tableName);
                for (size_t c = 0; c < op.fields.size(); ++c) {
                    const QString &name = t.Field(op.fields[c])->FieldName();
                    stmt.AddAttribute(name)->AddItem(StmtItemKind::Column, QString(), name);
                    Variant value = op.values.value(qsizetype(c));
                    roundToColumn(*t.Field(op.fields[c]), value);
                    stmt.SetLiteral(ValPrefix + name, value);
                    stmt.AddSetPair(name, ValPrefix + name);
                }
                for (qsizetype c = 0; c < op.conditions.size(); ++c) {
                    const CDbRowCondition &condition = op.conditions[c];
                    const QString value = ValPrefix + QString::number(c);
                    if (!stmt.FindAttribute(condition.column))
                        stmt.AddAttribute(condition.column)
                            ->AddItem(StmtItemKind::Column, QString(), condition.column);
                    // An array value becomes a list of integer keys; any key that is not one
                    // throws before this statement is sent.
                    if (Var::isArray(condition.value)) {
                        // A list of keys, for "IN".
                        CMadeValues keys;
                        for (const QVariant &key : condition.value.toList()) {
                            const std::optional<CMadeValue> made = CMadeValue::Key(key);
                            if (!made)
                                throw VxError(QStringLiteral("Die Liste der Bedingung auf „%1“ "
                                                             "nimmt nur ganze Zahlen.")
                                                  .arg(condition.column));
                            keys.append(*made);
                        }
                        stmt.SetMadeList(value, keys);
                    } else {
                        stmt.SetLiteral(value, condition.value);
                    }
                    if (c > 0)
                        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
                    stmt.AddCondition(condition.column, condition.op, value);
                }
                t.writeBound(stmt.GetBoundSql());
                // Logs each covered loaded row by its stored key; rows the table did not hold go
                // unlogged.
                if (logField >= 0)
                    for (int storage : row.storage)
                        logged.push_back({t.StoredValue(storage, logField), op.change});
                continue;
            }
            // An update without a real difference sends nothing and is not logged; m_wrote later
            // reports false for it.
            if (op.change == DbRowChange::Updated && !row.changed)
                continue;
            CDbTable::WriteRecipe recipe;
            recipe.kind = statementOf(op.change);
            const auto old = [&](int f) { return t.StoredValue(row.storage.first(), f); };
            // An insert writes every writable non-empty field, leaving nulls to the server. An
            // update writes only fields that differ from the stored row. A delete carries no
            // columns.
            if (op.change != DbRowChange::Deleted)
                for (int f = 0; f < fieldCount; ++f) {
                    if (!(flags[size_t(f)] & CDbTable::FlagWritable) || !t.Field(f)->CanModify())
                        continue;
                    const Variant &value = row.values[size_t(f)];
                    const bool written = op.change == DbRowChange::Inserted
                                             ? !Var::isNullOrEmpty(value)
                                             : rowValueDiffers(old(f), value);
                    if (!written)
                        continue;
                    recipe.columns.push_back(f);
                    recipe.columnValues.append(value);
                }
            // The row is identified on the server by its stored values, read through old.
            if (op.change != DbRowChange::Inserted)
                t.collectWriteKeys(recipe, old);
            // In a cached transaction each insert goes through writeRecipe and keeps its own
            // entry.
            if (op.change == DbRowChange::Inserted && !cached) {
                inserts.push_back(std::move(recipe));
            } else {
                t.writeRecipe(recipe, t.sqlOfRecipe(recipe), op.change, {}, true);
            }
            if (logField >= 0)
                logged.push_back({row.values[size_t(logField)], op.change});
        }
        flushInserts();
        t.m_statementCached = false;
        // The registry is told once for the whole batch, after all statements; cached tells it
        // whether the transaction is still open.
        if (t.m_registered && t.m_registry)
            t.m_registry->LogRowChanges(&t, logged, cached);
        // Reached only when every statement and the log call have returned.
        if (server)
            server->Commit();
    }

    // The table object's rows: as the server holds them now, or will at the commit.
    t.DisableControls();
    // The guard re-enables controls even when a later step throws.
    const auto enable = MakeCleanupGuard([&t] { t.EnableControls(); });
    QList<CBookmark> removed;
    for (size_t i = 0; i < m_ops.size(); ++i) {
        const Op &op = m_ops[i];
        if (op.change == DbRowChange::Deleted) {
            removed += op.rows;
        } else if (op.change == DbRowChange::Updated && op.where) {
            for (size_t c = 0; c < op.fields.size(); ++c) {
                Variant value = op.values.value(qsizetype(c));
                roundToColumn(*t.Field(op.fields[c]), value);
                for (int storage : rows[i].storage)
                    t.SetStoredValue(storage, op.fields[c], value);
            }
        } else if (op.change == DbRowChange::Updated && rows[i].changed) {
            for (int f : op.fields)
                t.SetStoredValue(rows[i].storage.first(), f, rows[i].values[size_t(f)]);
        }
    }
    // Removal comes after the updates, which address rows by the storage indexes found before any
    // change.
    t.RemoveRawRows(removed);
    m_insertedKeys.clear();
    for (size_t i = 0; i < m_ops.size(); ++i) {
        if (m_ops[i].change != DbRowChange::Inserted)
            continue;
        QVariantList values;
        values.reserve(fieldCount);
        for (const Variant &v : rows[i].values)
            values.append(v);
        t.AppendRawRow(values);
        // One entry per insert in operation order: the drawn or given key, or null when the key
        // has several columns.
        m_insertedKeys.append(keyField >= 0 ? rows[i].values[size_t(keyField)] : Var::null());
    }
    // Views catch up once, also with the changed values.
    t.DataEvent(CDataEvent::DataSetChange, 0);
    m_wrote.clear();
    for (size_t i = 0; i < m_ops.size(); ++i)
        m_wrote << (m_ops[i].change != DbRowChange::Updated || m_ops[i].where || rows[i].changed);
    // The batch can be reused; the insert columns stay set.
    m_ops.clear();
}
