// A write whose outcome is unknown (the answer to its COMMIT lost with the session): the one
// record of what it sent and of the mark of its transaction, and the one place that settles it
// by that mark (CDbRunMark), wherever it is settled (the commit itself, the next save, the
// discard, a caller's own COMMIT). Nothing here runs on a save that has its answer.
#include "table/CDbTable.h"

#include "VxCleanupGuard.h"
#include "table/CDbTablePrivate.h"
#include "table/ReopenKeepingRows.h"

#include <QPointer>

#include <vector>

using namespace DbTableDetail;

namespace {

// Whether a key the write sent is the record's own (value for value as the program holds it:
// text exact to the letter, Null as empty).
bool sameSentValue(const Variant &sent, const Variant &stored)
{
    const bool sentEmpty = Var::isNullOrEmpty(sent);
    const bool storedEmpty = Var::isNullOrEmpty(stored);
    if (sentEmpty || storedEmpty)
        return sentEmpty == storedEmpty;
    return !rowValueDiffers(sent, stored);
}

const QString StillUnknownText = QStringLiteral(
    "Die Datenbank ist nicht erreichbar; ob die Änderungen beim vorigen Speichern gespeichert "
    "wurden, lässt sich weiterhin nicht feststellen. Ihre Eingaben sind erhalten: speichern Sie "
    "erneut, sobald die Datenbank wieder erreichbar ist.");

// A write that only deleted rows (a statement of its own counts as one) is told as a deletion.
bool sentOnlyDeletions(const CDbTableUnknownWrite &record)
{
    return !record.rows.empty() &&
           std::all_of(record.rows.begin(), record.rows.end(), [](const auto &row) {
               return row.sent.change == DbRowChange::Deleted || row.sent.change < 0;
           });
}

const QString NotReadAgainText = QStringLiteral(
    "Die gespeicherten Daten konnten danach nicht neu gelesen werden; sie werden vor "
    "Ihrer nächsten Aktion neu gelesen.");

// The message of a stored unit whose steps failed, with its failed re-read among what is
// missing (before the reason, which is the same outage).
QString withNotReadAgain(const QString &message)
{
    const qsizetype reason = message.indexOf(QStringLiteral("\nTechnischer Grund: "));
    if (reason < 0)
        return message + u'\n' + NotReadAgainText;
    return message.left(reason) + u'\n' + NotReadAgainText + message.mid(reason);
}

// How the rows stand after a write whose outcome can never be read was forgotten.
enum class RowsAfterForget { ReadAgain, NotRead, Typed };

// Told once where a later command meets a write whose outcome can never be read (its mark
// gone): that it cannot be told, and how the user checks what is stored. `reason`: why the rows
// could not be read again.
QString forgottenOutcomeText(bool deletion, RowsAfterForget rows, const QString &reason = {})
{
    const QString told =
        QStringLiteral("Ob %1, lässt sich nicht mehr feststellen: die Kennzeichnung, an der das "
                       "Programm das erkennt, ist nicht mehr vorhanden. ")
            .arg(deletion ? QStringLiteral("der Datensatz beim vorigen Löschen gelöscht wurde")
                          : QStringLiteral("die Änderungen beim vorigen Speichern gespeichert "
                                           "wurden"));
    const QString check = deletion ? QStringLiteral("ob er noch da ist")
                                   : QStringLiteral("was davon gespeichert ist");
    switch (rows) {
    case RowsAfterForget::ReadAgain:
        break;
    case RowsAfterForget::NotRead:
        return told +
               QStringLiteral("Bitte prüfen Sie in den neu gelesenen Daten, %1, und wiederholen "
                              "Sie Ihre Aktion, wenn sie noch nötig ist.\n")
                   .arg(check) +
               NotReadAgainText +
               (reason.isEmpty() ? QString() : QStringLiteral("\nTechnischer Grund: ") + reason);
    case RowsAfterForget::Typed:
        return told + QStringLiteral("Ihre Eingaben sind erhalten: speichern Sie erneut. Danach, "
                                     "oder wenn Sie die Änderungen verwerfen, werden die Daten "
                                     "neu geladen: bitte prüfen Sie darin, %1.")
                          .arg(check);
    }
    return told + QStringLiteral("Die Daten sind neu geladen: bitte prüfen Sie darin, %1, und "
                                 "wiederholen Sie Ihre Aktion, wenn sie noch nötig ist.")
                      .arg(check);
}

} // namespace

// The row's key after the write: the primary key (a new row's from its sent values; none where
// the server draws it), or, for a table without one, the columns of the optimistic check as
// the write leaves them.
CDbTableSentRow CDbTable::sentRowOfRecipe(int change, const WriteRecipe &recipe) const
{
    CDbTableSentRow row;
    row.change = change;
    if (change != DbRowChange::Deleted)
        for (size_t i = 0; i < recipe.columns.size(); ++i)
            row.send(recipe.columns[i], recipe.columnValues[qsizetype(i)]);
    const auto valueAfter = [&](int field, Variant &value) {
        const auto sent = std::find(row.columns.begin(), row.columns.end(), field);
        if (sent != row.columns.end()) {
            value = row.values[qsizetype(sent - row.columns.begin())];
            return true;
        }
        const auto key = std::find(recipe.keys.begin(), recipe.keys.end(), field);
        if (key == recipe.keys.end())
            return false;
        value = recipe.keyValues[qsizetype(key - recipe.keys.begin())];
        return true;
    };
    bool primary = !m_primaryKeys.isEmpty();
    for (const QString &name : m_primaryKeys) {
        const int field = FieldIndex(name);
        Variant value;
        if (field < 0 || !valueAfter(field, value) || Var::isNullOrEmpty(value)) {
            primary = false;
            break;
        }
        row.key.push_back(field);
        row.keyValues.append(value);
    }
    if (primary)
        return row;
    row.key.clear();
    row.keyValues.clear();
    if (change != DbRowChange::Inserted)
        for (const int field : recipe.keys) {
            Variant value;
            valueAfter(field, value);
            row.key.push_back(field);
            row.keyValues.append(Var::isNullOrEmpty(value) ? Var::null() : value);
        }
    return row;
}

void CDbTable::sendBlob(CDbTableSentRow &row, const QString &fieldName, const Variant &value) const
{
    const int field = FieldIndex(fieldName);
    if (field >= 0)
        row.send(field, Var::isNullOrEmpty(value) ? Var::null() : value);
}

// The row a post on its own sent: its statement's recipe (where it ran, with the text memos it
// carried) and the memo and blob columns written apart; a post of only those finds its row by
// the blob write's key.
CDbTableSentRow CDbTable::sentRowOfPost(int change, bool rowWritten) const
{
    CDbTableSentRow row;
    if (rowWritten && m_lastWrite) {
        row = sentRowOfRecipe(change, *m_lastWrite);
    } else {
        row.change = change;
        if (change == DbRowChange::Updated) {
            QStringList names;
            QVariantList values;
            collectBlobKeys(names, values);
            for (qsizetype i = 0; i < names.size(); ++i) {
                row.key.push_back(FieldIndex(names[i]));
                row.keyValues.append(values[i]);
            }
        }
    }
    if (change != DbRowChange::Deleted)
        for (int i = 0; i < FieldCount(); ++i)
            if (blobToWrite(*Field(i), change == DbRowChange::Inserted, rowWritten))
                sendBlob(row, Field(i)->FieldName(), Field(i)->Value());
    if (row.columns.empty() && change != DbRowChange::Deleted)
        row.key.clear(); // nothing sent
    return row;
}

namespace {

// Two sent rows of the same table are the same row where both have a key and it holds the
// same values.
bool sameSentRow(const CDbTableSentRow &a, const CDbTableSentRow &b)
{
    if (a.key.empty() || a.key != b.key)
        return false;
    for (size_t i = 0; i < a.key.size(); ++i)
        if (!sameSentValue(a.keyValues[qsizetype(i)], b.keyValues[qsizetype(i)]))
            return false;
    return true;
}

// A later statement of the unit on a row it wrote before: the row's one state as last sent.
void sendAgain(CDbTableSentRow &row, CDbTableSentRow &&later)
{
    row.entries.insert(row.entries.end(), later.entries.begin(), later.entries.end());
    if (later.change == DbRowChange::Deleted) {
        if (row.change == DbRowChange::Inserted) {
            // Inserted and deleted again: never written, nothing to read it by.
            row.key.clear();
            row.keyValues.clear();
        }
        row.change = DbRowChange::Deleted;
        row.columns.clear();
        row.values.clear();
        return;
    }
    if (row.change == DbRowChange::Deleted) {
        // Deleted and written anew: the row as this last write left it.
        row.change =
            later.change == DbRowChange::Inserted ? DbRowChange::Inserted : DbRowChange::Updated;
        row.columns.clear();
        row.values.clear();
    }
    // Inserted (or changed) and changed again: the first state, with every value last sent.
    for (size_t i = 0; i < later.columns.size(); ++i)
        row.send(later.columns[i], later.values[qsizetype(i)]);
}

} // namespace

std::unique_ptr<CDbTableUnknownWrite>
CDbTable::unknownWriteOfUnit(const std::vector<CDbTable *> &tables)
{
    auto record = std::make_unique<CDbTableUnknownWrite>();
    for (CDbTable *table : tables) {
        if (table->m_registered && table->m_registry)
            record->cached.push_back({table, table->m_registry->CachedChangeCount(table),
                                      table->m_registry->CachedArchiveCount(table)});
        const size_t first = record->rows.size();
        for (const auto &entry : table->m_transactionCache) {
            CDbTableSentRow row;
            if (entry->Recipe) {
                row = table->sentRowOfRecipe(entry->Change, *entry->Recipe);
            } else if (!entry->Blobs.empty()) {
                row.change = DbRowChange::Updated;
                const CDbTableTransactionCacheBlob &blob = entry->Blobs.front();
                const QStringList names = blob.KeyNames.split(u';', Qt::SkipEmptyParts);
                const QVariantList values = blob.KeyValues.toList();
                for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
                    row.key.push_back(table->FieldIndex(names[i].trimmed()));
                    row.keyValues.append(values[i]);
                }
            } else {
                // A statement of its own (a DELETE of many rows): nothing to adopt, but it
                // leaves the cache with the others.
                row.entries.push_back(entry.get());
                record->rows.push_back({table, std::move(row)});
                continue;
            }
            for (const CDbTableTransactionCacheBlob &blob : entry->Blobs)
                table->sendBlob(row, blob.FieldName, blob.Value);
            row.entries.push_back(entry.get());
            const auto same = std::find_if(
                record->rows.begin() + qsizetype(first), record->rows.end(),
                [&row](const auto &earlier) { return sameSentRow(earlier.sent, row); });
            if (same != record->rows.end())
                sendAgain(same->sent, std::move(row));
            else
                record->rows.push_back({table, std::move(row)});
        }
    }
    return record;
}

CDbTable::UnitReadBack CDbTable::settleUnknownWrite(const CDbTableUnknownWrite &record)
{
    if (!record.run || record.mark <= 0)
        return UnitReadBack::Unreadable;
    switch (record.run->OutcomeOf(record.mark)) {
    case CDbRunMark::Outcome::Stored:
        return UnitReadBack::Stored;
    case CDbRunMark::Outcome::NotStored:
        return UnitReadBack::NotStored;
    case CDbRunMark::Outcome::Unknown:
        break;
    }
    return UnitReadBack::Unreadable;
}

CDbRunMark::Unsettled CDbTable::whyUnreadable(const CDbTableUnknownWrite &record)
{
    return record.run && record.mark > 0 ? record.run->WhyUnknown(record.mark)
                                         : CDbRunMark::Unsettled::NotNow;
}

CDbRunMark::Unsettled CDbTable::WhyOutcomeUnknown() const
{
    return m_outcomeUnknown && m_unknownWrite ? whyUnreadable(*m_unknownWrite)
                                              : CDbRunMark::Unsettled::NotNow;
}

void CDbTable::forgetUnknownWrite()
{
    m_outcomeUnknown = false;
    m_unknownWriteLeft = false;
    m_unknownWrite.reset();
    m_unknownPost.clear();
}

bool CDbTable::unknownWriteLeft() const
{
    return !m_inTransaction && (m_unknownWriteLeft || !IsEditing());
}

// Its fence has made sure that the write can no longer commit: the rows read now are what is
// stored, for good.
void CDbTable::forgetWriteWhoseMarkIsGone(bool deletion, const std::function<void()> &showAgain)
{
    forgetUnknownWrite();
    qCInfo(lcSql) << "outcome of an earlier write of" << m_tableName
                  << "never to be read (its mark is gone): forgotten";
    if (IsEditing()) {
        // What is typed stays: read with the rows, it would be lost.
        m_readAfterRecord = true;
        throw VxSaveOutcomeUnknownError(forgottenOutcomeText(deletion, RowsAfterForget::Typed));
    }
    try {
        reloadAfterRefusedCommit({this});
        if (showAgain)
            showAgain();
    } catch (const VxError &error) {
        RunCleanup(QStringLiteral("noting %1 unread").arg(m_tableName),
                   [this] { noteUnitUnread({this}); });
        throw VxSaveOutcomeUnknownError(forgottenOutcomeText(deletion, RowsAfterForget::NotRead,
                                                             NeutralReasonAfterStore(error)));
    }
    throw VxSaveOutcomeUnknownError(forgottenOutcomeText(deletion, RowsAfterForget::ReadAgain));
}

// The statements the stored save sent leave the caches of its unit, with the change-log
// entries and archive requests sent with them: they are in the database. What was kept since
// stays for the next commit.
void CDbTable::dropSentEntries(const CDbTableUnknownWrite &record)
{
    for (const CDbTableUnknownWrite::Row &row : record.rows) {
        if (!row.table || row.sent.entries.empty())
            continue;
        auto &cache = row.table->m_transactionCache;
        const auto &sent = row.sent.entries;
        cache.erase(std::remove_if(cache.begin(), cache.end(),
                                   [&sent](const auto &entry) {
                                       return std::find(sent.begin(), sent.end(), entry.get()) !=
                                              sent.end();
                                   }),
                    cache.end());
        row.table->m_statementCached = false;
    }
    for (const CDbTableUnknownWrite::Cached &cached : record.cached)
        if (cached.table && cached.table->m_registered && cached.table->m_registry)
            cached.table->m_registry->DropSentChanges(cached.table, cached.changeLog,
                                                      cached.archive);
}

// The record's own row of the stored save (this table's, found by the record's key): what it
// sent is the edit start from now on. A new record is stored: its start is what its INSERT
// sent, every other column Null, and its next save writes only what differs.
bool CDbTable::adoptSentValues(const CDbTableUnknownWrite &record)
{
    if (!IsEditing())
        return false;
    bool adopted = false;
    for (const CDbTableUnknownWrite::Row &row : record.rows) {
        if (row.table != this || row.sent.change == DbRowChange::Deleted || row.sent.key.empty())
            continue;
        bool own = true;
        for (size_t i = 0; i < row.sent.key.size() && own; ++i)
            own = row.sent.key[i] >= 0 &&
                  sameSentValue(row.sent.keyValues[qsizetype(i)], Field(row.sent.key[i])->Value());
        if (!own)
            continue;
        adopted = true;
        if (State() == CDataSetState::Insert) {
            auto values = std::make_unique<CDbTableFieldValues>();
            TakeSnapshot(*values);
            m_editStartValues = std::move(values);
            const std::vector<quint8> &flags = fieldFlags();
            for (int i = 0; i < FieldCount(); ++i)
                if (flags[size_t(i)] && Field(i)->CanModify()) {
                    if (CDbTableFieldValue *entry =
                            m_editStartValues->FindByName(Field(i)->FieldName()))
                        entry->SetValue(Var::null());
                    SetRecordStartValue(i, Var::null());
                }
            m_storedInsert = true;
        }
        if (!m_editStartValues)
            continue;
        for (size_t i = 0; i < row.sent.columns.size(); ++i) {
            const CField *field = Field(row.sent.columns[i]);
            const Variant &value = row.sent.values[qsizetype(i)];
            if (CDbTableFieldValue *entry = m_editStartValues->FindByName(field->FieldName()))
                entry->SetValue(value);
            SetRecordStartValue(field->Index(), value);
        }
    }
    return adopted;
}

bool CDbTable::unknownWriteStored(const std::function<void()> &showAgain)
{
    if (!m_unknownWrite) {
        // No mark to settle it by (a server whose lost answers are not settled): written anew,
        // as it was before.
        forgetUnknownWrite();
        return false;
    }
    switch (settleUnknownWrite(*m_unknownWrite)) {
    case UnitReadBack::Unreadable: {
        const bool deletion = sentOnlyDeletions(*m_unknownWrite);
        const CDbRunMark::Unsettled why = whyUnreadable(*m_unknownWrite);
        if (why == CDbRunMark::Unsettled::MarkGone && unknownWriteLeft())
            forgetWriteWhoseMarkIsGone(deletion, showAgain);
        const QString told = UnsettledOutcomeText(Connection(), deletion, why, true);
        throw VxSaveOutcomeUnknownError(told.isEmpty() ? StillUnknownText : told);
    }
    case UnitReadBack::NotStored:
        forgetUnknownWrite();
        return false;
    case UnitReadBack::Stored:
        break;
    }
    return true;
}

bool CDbTable::settleBeforeWrite(int change)
{
    if (!m_outcomeUnknown || (m_inTransaction && !m_transactionOwner))
        return false;
    if (!unknownWriteStored())
        return false;
    const std::unique_ptr<CDbTableUnknownWrite> record = std::move(m_unknownWrite);
    dropSentEntries(*record);
    forgetUnknownWrite();
    qCInfo(lcSql) << "unknown outcome of a save of" << m_tableName << "settled: stored";
    // What the unit read for the stored save was compared by its commit: the save that
    // follows reads anew what it works from.
    if (m_inTransaction) {
        std::vector<CDbTable *> tables;
        collectTransactionTables(tables);
        for (CDbTable *table : tables)
            table->m_takenRow.reset();
    }
    const bool deletion = sentOnlyDeletions(*record);
    const auto keyed = std::find_if(record->rows.begin(), record->rows.end(),
                                    [](const auto &row) { return !row.sent.key.empty(); });
    if (deletion) {
        // The same row deleted again: done already.
        if (change != DbRowChange::Deleted || keyed == record->rows.end() || IsEmpty())
            return false;
        const CDbTableSentRow &row = keyed->sent;
        for (size_t i = 0; i < row.key.size(); ++i)
            if (row.key[i] < 0 ||
                !sameSentValue(row.keyValues[qsizetype(i)], Field(row.key[i])->Value()))
                return false;
        m_postSettled = QStringLiteral("Der Datensatz ist gelöscht.\n") +
                        StoredAfterLostAnswer(Connection(), true);
        return true;
    }
    const bool own = adoptSentValues(*record);
    // A unit's save is the record's also where it wrote only rows of other tables.
    if ((own || m_inTransaction) && !sentRowStillHeld(*record)) {
        // Stored, and changed by another user since: the conflict of this write. A discard
        // then ends the unit as stored and shows the row as the database holds it.
        if (m_inTransaction)
            m_unitStored = true;
        else
            m_reloadAfterCancel = true;
        throw VxError(StoredThenChangedMessage);
    }
    if (m_inTransaction)
        m_storedBefore = true;
    else if (own)
        m_postSettled = QStringLiteral("Der Datensatz ist gespeichert.\n") + StoredBeforeText;
    // else another row than this one, discarded after its write: this one is written as new
    return false;
}

bool CDbTable::sentRowStillHeld(const CDbTableUnknownWrite &record)
{
    for (const CDbTableUnknownWrite::Row &row : record.rows) {
        CDbTable *table = row.table;
        if (!table || row.sent.change == DbRowChange::Deleted || row.sent.key.empty() ||
            std::find(row.sent.key.begin(), row.sent.key.end(), -1) != row.sent.key.end())
            continue;
        WriteRecipe held;
        held.kind = StmtKind::Select;
        held.keys = row.sent.key;
        held.keyValues = row.sent.keyValues;
        for (size_t i = 0; i < row.sent.columns.size(); ++i) {
            const int field = row.sent.columns[i];
            const CField *f = table->Field(field);
            const Variant &value = row.sent.values[qsizetype(i)];
            // An empty value may be held as Null or as empty text: not compared.
            if (f->IsBlob() || Var::isNullOrEmpty(value) ||
                table->m_uncomparedColumns.contains(f->FieldName(), Qt::CaseInsensitive) ||
                std::find(held.keys.begin(), held.keys.end(), field) != held.keys.end())
                continue;
            held.keys.push_back(field);
            held.keyValues.append(value);
        }
        if (!table->rowExists(table->existsQuery(held, true)))
            return false;
    }
    return true;
}

bool CDbTable::SettleEarlierWrite(const std::function<void()> &showAgain)
{
    if (!m_outcomeUnknown || IsEditing() || m_inTransaction)
        return false;
    if (!unknownWriteStored(showAgain))
        return false;
    qCInfo(lcSql) << "unknown outcome of a write of" << m_tableName << "settled: stored";
    // Kept until the stored row is listed: a command refused here settles it again.
    if (Active())
        ReopenKeepingRows(*this);
    forgetUnknownWrite();
    return true;
}

CDbTable::SavedOutcome CDbTable::SettleUnknownOutcome()
{
    if (!m_outcomeUnknown || (m_inTransaction && !m_transactionOwner))
        return SavedOutcome::NotStored;
    if (!m_unknownWrite)
        return SavedOutcome::Unknown;
    switch (settleUnknownWrite(*m_unknownWrite)) {
    case UnitReadBack::Unreadable:
        return SavedOutcome::Unknown;
    case UnitReadBack::NotStored:
        forgetUnknownWrite();
        return SavedOutcome::NotStored;
    case UnitReadBack::Stored:
        break;
    }
    const std::unique_ptr<CDbTableUnknownWrite> record = std::move(m_unknownWrite);
    dropSentEntries(*record);
    forgetUnknownWrite();
    qCInfo(lcSql) << "unknown outcome of a save of" << m_tableName
                  << "settled at the discard: stored";
    // A cancel (or the unit's rollback) reads the rows again and shows the stored record.
    if (m_inTransaction)
        m_unitStored = true;
    else
        m_reloadAfterCancel = true;
    adoptSentValues(*record);
    m_storedKeyNames.clear();
    m_storedKey.clear();
    if (!IsEmpty() || IsEditing())
        for (const QString &name : std::as_const(m_primaryKeys))
            if (const CField *field = FindField(name)) {
                m_storedKeyNames << field->FieldName();
                m_storedKey << field->Value();
            }
    return SavedOutcome::Stored;
}

// The caller's own server transaction whose COMMIT went without an answer is the one its run
// noted last (CDbServerTransaction::Commit): its mark tells.
CDbTable::SavedOutcome CDbTable::SettleInsertedRow()
{
    const CSqlConnection *connection = Connection();
    const CDbRunMark *run = connection ? CDbRunMark::Of(*connection) : nullptr;
    CDbTableUnknownWrite record;
    record.SetMark(connection, run ? run->LastLost() : 0);
    switch (settleUnknownWrite(record)) {
    case UnitReadBack::Stored:
        return SavedOutcome::Stored;
    case UnitReadBack::NotStored:
        return SavedOutcome::NotStored;
    case UnitReadBack::Unreadable:
        break;
    }
    return SavedOutcome::Unknown;
}

void CDbTable::KeepStoredRecord()
{
    if (!IsEditing() || !m_editStartValues) {
        Cancel();
        return;
    }
    const std::vector<quint8> &flags = fieldFlags();
    for (int i = 0; i < FieldCount(); ++i) {
        CField *field = Field(i);
        if (!flags[size_t(i)] || !field->CanModify())
            continue;
        const CDbTableFieldValue *entry = editStartEntry(*field);
        if (!entry)
            continue;
        const Variant start = entry->IsNull() ? Var::null() : entry->Value();
        if (rowValueDiffers(start, field->Value()))
            field->SetValue(start); // as typed back: the controls show it again
    }
    bool dropped = false;
    QList<QPointer<CDbTable>> unit;
    if (m_inTransaction && m_transactionOwner) {
        std::vector<CDbTable *> tables;
        collectTransactionTables(tables);
        for (CDbTable *table : tables) {
            unit.append(table);
            // Also a table with no statement left: change-log rows kept since go with it.
            dropped = dropped || !table->m_transactionCache.empty();
            table->m_transactionCache.clear();
            table->m_statementCached = false;
            if (table->m_registered && table->m_registry)
                table->m_registry->RollbackTable(table);
        }
    }
    // Kept while the record is posted: the unit, stored and with nothing left to send, ends
    // without the server (CommitTransaction).
    m_reloadAfterCancel = false;
    // Rows of the unit typed since and dropped: shown as stored again, also when a step after
    // the commit failed (told first).
    try {
        Post();
        m_unitStored = false;
    } catch (const VxStoredIncompleteError &error) {
        if (!dropped)
            throw;
        RunCleanup(QStringLiteral("reading the unit of %1 again").arg(m_tableName),
                   [this, &unit] { readStoredUnitAgain(unit, false); });
        if (m_readAgain.isEmpty())
            throw;
        throw VxStoredIncompleteError(withNotReadAgain(error.message()));
    }
    if (dropped)
        readStoredUnitAgain(unit, true);
}

void CDbTable::readStoredUnitAgain(const QList<QPointer<CDbTable>> &unit, bool tell)
{
    try {
        reloadAfterRefusedCommit(unit);
        for (const QPointer<CDbTable> &table : unit)
            if (table)
                table->m_readAgain.clear();
        return;
    } catch (const VxError &error) {
        noteUnitUnread(unit);
        const QString told = StoredIncompleteMessage(NotReadAgainText, error.message());
        if (tell)
            throw VxStoredIncompleteError(told);
        qCWarning(lcSql).noquote() << told;
    }
}

void CDbTable::noteUnitUnread(const QList<QPointer<CDbTable>> &unit)
{
    for (const QPointer<CDbTable> &table : unit) {
        if (!table)
            continue;
        table->m_readAgain = unit;
        if (table != this && !table->IsEditing())
            table->EmptyDataSet();
        else
            table->InvalidateCalcFields(); // worked out from rows no longer stored: empty now
    }
}

void CDbTable::readUnitAgainAfterDiscard(const QList<QPointer<CDbTable>> &unit) noexcept
{
    QString reason;
    try {
        reloadAfterRefusedCommit(unit);
        return;
    } catch (const VxError &error) {
        reason = NeutralReasonAfterStore(error);
    } catch (...) {
        // Told without a reason.
    }
    RunCleanup(QStringLiteral("noting the unit of %1 unread").arg(m_tableName),
               [this, &unit] { noteUnitUnread(unit); });
    m_notReadAfterDiscard =
        reason.isEmpty() ? NotReadAgainText
                         : NotReadAgainText + QStringLiteral("\nTechnischer Grund: ") + reason;
    qCWarning(lcSql).noquote() << m_notReadAfterDiscard;
}

void CDbTable::readCommittedUnitAgain(const QList<QPointer<CDbTable>> &unit)
{
    RunAfterCommit(NotReadAgainText, [this, &unit] {
        try {
            reloadAfterRefusedCommit(unit);
        } catch (const VxError &) {
            noteUnitUnread(unit);
            throw;
        }
    });
}

void CDbTable::readAgainIfDue()
{
    if (m_readAgain.isEmpty())
        return;
    const QList<QPointer<CDbTable>> unit = m_readAgain;
    CDbTable *owner = unit.first();
    // Not due while it runs: the rows it reads are worked out as read (DoOnCalcFields).
    for (const QPointer<CDbTable> &table : unit)
        if (table)
            table->m_readAgain.clear();
    const auto leaveDue = [&unit] {
        for (const QPointer<CDbTable> &table : unit)
            if (table)
                table->m_readAgain = unit;
    };
    try {
        if (owner)
            owner->reloadAfterRefusedCommit(unit);
    } catch (const VxError &error) {
        leaveDue();
        throw VxError(QStringLiteral("Die gespeicherten Daten können jetzt nicht gelesen werden; "
                                     "bitte wiederholen Sie die Aktion, sobald die Datenbank "
                                     "wieder erreichbar ist.\nTechnischer Grund: ") +
                      error.message());
    } catch (...) {
        leaveDue();
        throw;
    }
}

QString CDbTable::RecordLeftSearchMessage(RecordCommand command)
{
    QString notDone;
    switch (command) {
    case RecordCommand::Edit:
        notDone = QStringLiteral("Er wird nicht bearbeitet.");
        break;
    case RecordCommand::Delete:
        notDone = QStringLiteral("Es wurde nichts gelöscht.");
        break;
    case RecordCommand::Other:
        notDone = QStringLiteral("Die Aktion wird nicht ausgeführt.");
        break;
    }
    return QStringLiteral("Der Datensatz wurde beim erneuten Lesen nicht mehr gefunden: er wurde "
                          "inzwischen so geändert, dass er nicht mehr zur Suche dieses Fensters "
                          "gehört, oder gelöscht. %1 Das Fenster zeigt jetzt, was die Suche "
                          "findet.")
        .arg(notDone);
}

bool CDbTable::ReadAgainBeforeUse(int givenRow)
{
    if (IsEditing() || m_queryMode || m_internalUpdate)
        return false;
    if (m_readAgain.isEmpty()) {
        if (!m_rowsFrom || m_rowsFrom->m_readAgain.isEmpty())
            return false;
        // The row given, by its key, found again among the rows worked out from those read.
        QStringList names;
        QVariantList values;
        if (Active() && !IsEmpty()) {
            collectBlobKeys(names, values);
            if (givenRow >= 0)
                for (qsizetype i = 0; i < names.size(); ++i)
                    values[i] = RecordValue(givenRow, FieldIndex(names[i]));
        }
        m_rowsFrom->ReadAgainBeforeUse();
        if (names.isEmpty())
            return true;
        if (!Active() || IsEmpty() ||
            !Locate(names.join(u';'),
                    values.size() == 1 ? Variant(values.first()) : Variant(values)))
            throw VxError(RecordLeftSearchMessage(RecordCommand::Other));
        return true;
    }
    readAgainBeforeCommand(RecordCommand::Other, givenRow);
    return true;
}

// The read puts the unit's owner back on its record by key and leaves the other tables of the
// unit on their first row; a record missing from the rows read is never swapped for the one the
// cursor lands on, which the user neither chose nor confirmed. A command that starts from a
// detail (emptied when the read failed) is one on the owner's record: it goes on only where
// that record is found again.
void CDbTable::readAgainBeforeCommand(RecordCommand command, int givenRow)
{
    if (m_readAgain.isEmpty() || m_queryMode) {
        readAgainIfDue();
        return;
    }
    struct Given
    {
        QPointer<CDbTable> table;
        QStringList names;
        QVariantList values;
    };
    std::vector<Given> records;
    const auto note = [&records](CDbTable *table, int row) {
        if (!table || table->m_queryMode || !table->Active() || table->IsEmpty())
            return;
        Given given{table, {}, {}};
        table->collectBlobKeys(given.names, given.values);
        if (row >= 0)
            for (qsizetype i = 0; i < given.names.size(); ++i)
                given.values[i] = table->RecordValue(row, table->FieldIndex(given.names[i]));
        records.push_back(std::move(given));
    };
    CDbTable *owner = m_readAgain.first();
    if (owner && owner != this)
        note(owner, -1);
    note(this, givenRow);
    readAgainIfDue();
    if (records.empty()) {
        if (command != RecordCommand::Other && IsEmpty())
            throw VxError(RecordLeftSearchMessage(command));
        return; // no record given: the rows read are what it takes
    }
    // The owner first: its move brings its details' rows of that record.
    for (const Given &given : records) {
        CDbTable *table = given.table;
        if (!table)
            throw VxError(RecordLeftSearchMessage(command));
        if (given.names.isEmpty()) {
            if (!table->Active() || table->IsEmpty())
                throw VxError(RecordLeftSearchMessage(command));
            continue; // no column tells one row from another
        }
        const auto isGiven = [table, &given] {
            for (qsizetype i = 0; i < given.names.size(); ++i) {
                const CField *field = table->FindField(given.names[i]);
                if (!field || rowValueDiffers(given.values[i], field->Value()))
                    return false;
            }
            return true;
        };
        if (table->Active() && !table->IsEmpty() && isGiven())
            continue;
        bool found = false;
        try {
            found = table->Active() && !table->IsEmpty() &&
                    table->Locate(given.names.join(u';'), given.values.size() == 1
                                                              ? Variant(given.values.first())
                                                              : Variant(given.values));
        } catch (const VxAbort &) {
            // A table that refuses to move cannot show the record again: refused as not found.
        }
        if (!found)
            throw VxError(RecordLeftSearchMessage(command));
    }
}

bool CDbTable::endStoredUnit()
{
    if (!m_unitStored || !m_transactionOwner || !m_inTransaction)
        return false;
    m_storedBefore = false;
    std::vector<CDbTable *> tables;
    collectTransactionTables(tables);
    QList<QPointer<CDbTable>> unit;
    for (CDbTable *table : tables) {
        unit.append(table);
        // What was typed since is dropped, with its change-log rows.
        table->m_transactionCache.clear();
        table->m_statementCached = false;
        if (table->m_registered && table->m_registry)
            table->m_registry->RollbackTable(table);
    }
    // With nothing left to send, the unit ends without the server (CommitTransaction).
    RunCleanup(QStringLiteral("the end of the stored unit of %1").arg(m_tableName),
               [this] { CommitTransaction(); });
    m_unitStored = false;
    if (m_inTransaction)
        return false; // not ended: rolled back as any unit
    readStoredUnitAgain(unit, false);
    return true;
}
