#include "table/CDbTable.h"

#include "table/CDbTablePrivate.h"

#include "CountWords.h"
#include "VxCleanupGuard.h"
#include "sql/InsertRows.h"
#include "table/CDbRunMark.h"

#include <QRandomGenerator>
#include <QThread>

#include <exception>
#include <numeric>

using namespace DbTableDetail;

namespace {

// What a post writes besides its row, handed to its write by reference: the write's closure
// stays small enough for std::function to keep it without allocating, once per row.
struct PostSteps
{
    bool rowStatement = true;
    bool ownTransaction = false;
    bool blobs = false;
    bool flagged = false;
    // An edit's post, a unit of its own: the columns it neither writes nor compares, read back
    // inside its transaction after its write, and their stored values.
    bool readBack = false;
    std::vector<int> storedColumns;
    std::optional<QVariantList> stored;
};

// A write on its own whose run marks its writes (CDbRunMark) runs in a server transaction of
// its own with its mark, so that a lost answer can be settled: not alone in autocommit.
bool marksOwnWrite(const CSqlConnection *connection)
{
    return connection && !connection->InTransaction() && CDbRunMark::Of(*connection);
}

} // namespace

// --- writing ------------------------------------------------------------------------------------

bool CDbTable::currentRowArchived() const
{
    if (!m_archiveActive)
        return false;
    const CField *f = FindField(ArchivedColumn);
    if (!f)
        return false;
    const Variant v = f->Value();
    return !Var::isNullOrEmpty(v) && Var::toInt64(v) != 0;
}

// What a field is for writing, kept per field list: the columns only change when the fields
// are created anew, while read-only and required flags may change at any time and are read
// directly.
const std::vector<quint8> &CDbTable::fieldFlags() const
{
    const int n = FieldCount();
    if (m_flagsGeneration == FieldsGeneration() && int(m_fieldFlags.size()) == n)
        return m_fieldFlags;
    m_fieldFlags.clear();
    for (int i = 0; i < n; ++i) {
        const CField *f = Field(i);
        quint8 flags = 0;
        if (!f->IsLookup() && !IsExtraColumn(*f))
            flags |= f->IsBlob() ? FlagBlob : FlagWritable;
        m_fieldFlags.push_back(flags);
    }
    m_flagsGeneration = FieldsGeneration();
    return m_fieldFlags;
}

bool CDbTable::isWriteKey(const CField &field) const
{
    return (fieldFlags()[size_t(field.Index())] & FlagWritable) && field.CanModify() &&
           field.Required();
}

// A text memo goes with the INSERT of its row, and with the UPDATE of an edit that changes other
// columns as well, as one more bound value (held there to the value it had at edit start as its
// write on its own holds it, collectWriteKeys): a statement of its own after the row would cost
// every new note, letter or follow-up text, and every follow-up moved with its text, a round
// trip. Binary blobs, and the memos of an edit that changes nothing else, are written after the
// row (writeCurrentBlobs).
namespace {

bool memoWithRow(const CField &field)
{
    return field.DataType() == CFieldType::Memo || field.DataType() == CFieldType::FmtMemo;
}

} // namespace

bool CDbTable::hasBlobFields() const
{
    const std::vector<quint8> &flags = fieldFlags();
    for (int i = 0; i < FieldCount(); ++i)
        if ((flags[size_t(i)] & FlagBlob) && Field(i)->CanModify())
            return true;
    return false;
}

bool CDbTable::blobToWrite(const CField &field, bool inserted, bool memosWithRow) const
{
    if (!field.IsBlob() || !field.CanModify() || IsExtraColumn(field))
        return false;
    if (inserted)
        return !memoWithRow(field) && !Var::isNullOrEmpty(field.Value());
    if (memosWithRow && memoWithRow(field))
        return false;
    // Without the values of the edit start nothing tells what changed: all are written.
    return !m_editStartValues || valueDiffers(editStartEntry(field), field.Value());
}

bool CDbTable::hasBlobsToWrite(bool inserted, bool memosWithRow) const
{
    if (!hasBlobFields())
        return false;
    for (int i = 0; i < FieldCount(); ++i)
        if (blobToWrite(*Field(i), inserted, memosWithRow))
            return true;
    return false;
}

QString CDbTable::LastStatementText() const
{
    std::unique_ptr<CStmt> built;
    CStmt *stmt = m_lastStmt.get();
    if (!stmt && m_lastWrite) {
        built = buildWriteStmt(*m_lastWrite);
        stmt = built.get();
    }
    if (!stmt)
        return QString();
    QString text = stmt->GetSQL();
    CStmt::ReplaceParams(stmt->GetParams(), text);
    if (built && !m_lastWrite->held.empty()) {
        // The memos' conditions with their values as they are bound.
        CStmtBoundSql held;
        held.sql = m_lastWrite->HeldSql();
        held.values = m_lastWrite->heldBinds;
        text += traceTextOfBound(held);
    }
    return text;
}

void CDbTable::WriteRecord()
{
    if (m_tableName.isEmpty())
        return;
    const bool wasWriting = m_writing;
    m_writing = true;
    try {
        switch (State()) {
        case CDataSetState::Edit:
            writeOwnUnit(&CDbTable::writeUpdate);
            break;
        case CDataSetState::Insert:
            // A new record found stored after all writes what was typed since.
            writeOwnUnit(m_storedInsert ? &CDbTable::writeUpdate : &CDbTable::writeInsert);
            break;
        default: {
            std::unique_ptr<CStmt> select = selectStatement(false);
            runSelect(*select, true);
            break;
        }
        }
    } catch (...) {
        m_writing = wasWriting;
        throw;
    }
    m_writing = wasWriting;
}

// The key columns of an UPDATE or DELETE: every column that identifies the row as the table's
// optimistic check sees it (all non-blob NOT NULL columns), with its value at edit start
// (UPDATE) or its current value (DELETE). An UPDATE also compares every column it changes
// with its value at edit start: two users changing the same nullable column must not
// overwrite each other unnoticed. Unchanged nullable columns stay out, so that edits of
// different columns both succeed.
void CDbTable::collectWriteKeys(WriteRecipe &recipe, bool useEditStart) const
{
    if (!useEditStart) {
        collectWriteKeys(recipe, [this](int i) { return Field(i)->Value(); });
        return;
    }
    // The row is compared with the value it had; a column that was Null there can only be
    // found with IS NULL.
    collectWriteKeys(recipe, [this](int i) {
        const CDbTableFieldValue *entry = editStartEntry(*Field(i));
        return !entry || entry->IsNull() ? Var::null() : entry->Value();
    });
}

void CDbTable::collectWriteKeys(WriteRecipe &recipe,
                                const std::function<Variant(int field)> &oldValue) const
{
    const std::vector<int> &changed = recipe.columns; // in field order
    const CDriverInfo *driver = Driver();
    bool identified = false;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        const bool key = isWriteKey(*f);
        const bool isChanged = recipe.kind == StmtKind::Update &&
                               std::binary_search(changed.begin(), changed.end(), i) &&
                               !m_uncomparedColumns.contains(f->FieldName(), Qt::CaseInsensitive);
        if (!isChanged && !key)
            continue;
        // A memo is compared as its write on its own compares it (writeBlobColumns).
        if (!key && memoWithRow(*f)) {
            if (!driver)
                continue;
            const CSqlText held =
                driver->StoredValueCondition(f->FieldName(), blobBindValue(*f, oldValue(i)), false);
            recipe.held.push_back(i);
            recipe.heldConditions << held.sql;
            recipe.heldBinds << held.binds;
            continue;
        }
        identified = identified || key;
        const Variant old = oldValue(i);
        recipe.keys.push_back(i);
        recipe.keyValues.append(Var::isNullOrEmpty(old) ? Var::null() : old);
    }
    if (!identified)
        throw VxError(QStringLiteral("Der Datensatz der Tabelle „%1“ kann nicht eindeutig "
                                     "bestimmt werden: die Tabelle hat keine Pflichtspalten, "
                                     "über die er gefunden werden könnte.")
                          .arg(m_tableName));
}

void CDbTable::addKeyConditions(CStmt &stmt, const WriteRecipe &recipe, bool exact) const
{
    const CSqlOperandWrap dateWrap = dateWrapOf(Driver());
    const ExactTextWraps textWraps = exact ? exactTextWrapsOf(Driver()) : ExactTextWraps();
    for (size_t i = 0; i < recipe.keys.size(); ++i) {
        const CField *f = Field(recipe.keys[i]);
        const QString &name = f->FieldName();
        const Variant &old = recipe.keyValues[qsizetype(i)];
        if (!stmt.FindAttribute(name))
            stmt.AddAttribute(name)->AddItem(StmtItemKind::Column, QString(), name);
        if (i > 0)
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        if (Var::isNullOrEmpty(old)) {
            stmt.AddCondition(name, QString(), QString(), StmtCondKind::IsNull);
        } else {
            const QString param = PrmOldPrefix + name;
            if (exact && !textWraps.IsEmpty() && FieldTypes::isText(f->DataType()))
                addExactTextCondition(stmt, name, param, StmtItemKind::Param, param, textWraps);
            else
                addEqualsCondition(stmt, name, f->DataType(), param, StmtItemKind::Param, param,
                                   dateWrap);
            stmt.GetParams().SetValue(param, old);
        }
    }
}

std::unique_ptr<CStmt> CDbTable::buildWriteStmt(const WriteRecipe &recipe) const
{
    auto stmt = std::make_unique<CStmt>(recipe.kind);
    stmt->SetTable(m_tableName);
    for (size_t i = 0; i < recipe.columns.size(); ++i) {
        const QString &name = Field(recipe.columns[i])->FieldName();
        const Variant &value = recipe.columnValues[qsizetype(i)];
        stmt->AddAttribute(name)->AddItem(StmtItemKind::Column, QString(), name);
        if (recipe.kind == StmtKind::Insert) {
            stmt->AddValue(ValPrefix + name)->AddItem(StmtItemKind::Literal, QString(), value);
        } else {
            stmt->SetLiteral(ValPrefix + name, value);
            stmt->AddSetPair(name, ValPrefix + name);
        }
    }
    addKeyConditions(*stmt, recipe);
    return stmt;
}

const CDbTableFieldValue *CDbTable::editStartEntry(const CField &field) const
{
    if (!m_editStartValues)
        return nullptr;
    const int index = field.Index();
    if (index < m_editStartValues->Count() &&
        m_editStartValues->At(index)->Name() == field.FieldName())
        return m_editStartValues->At(index);
    return m_editStartValues->FindByName(field.FieldName());
}

CDbTable::WriteRecipe &CDbTable::newRecipe(quint8 kind)
{
    // The recipe of the previous row is reused, so that writing many rows allocates nothing
    // for it.
    if (!m_scratchWrite)
        m_scratchWrite = std::make_unique<WriteRecipe>();
    WriteRecipe &recipe = *m_scratchWrite;
    recipe.kind = kind;
    recipe.columns.clear();
    recipe.columnValues.clear();
    recipe.keys.clear();
    recipe.keyValues.clear();
    recipe.held.clear();
    recipe.heldConditions.clear();
    recipe.heldBinds.clear();
    return recipe;
}

void CDbTable::SetColumnCompared(const QString &name, bool compared)
{
    m_uncomparedColumns.removeAll(name);
    if (!compared)
        m_uncomparedColumns.append(name);
}

void CDbTable::AdoptStoredValue(const QString &fieldName, const Variant &stored, bool keepValue)
{
    if (State() != CDataSetState::Edit || !m_editStartValues)
        return;
    CDbTableFieldValue *entry = m_editStartValues->FindByName(fieldName);
    CField *field = FindField(fieldName);
    if (!entry || !field)
        return;
    const bool changedHere = valueDiffers(entry, field->Value());
    entry->SetValue(stored);
    if (!keepValue && !changedHere)
        SetFieldValueQuiet(*field, entry->IsNull() ? Var::null() : entry->Value());
}

void CDbTable::writeUpdate()
{
    if (!m_writesEnabled)
        return;
    const std::vector<quint8> &flags = fieldFlags();
    WriteRecipe &recipe = newRecipe(StmtKind::Update);
    const Variant *row = ActiveRecordValues();
    bool storedColumns = false;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        const bool memo = (flags[size_t(i)] & FlagBlob) && memoWithRow(*f);
        if (!((flags[size_t(i)] & FlagWritable) || memo) || !f->CanModify())
            continue;
        Variant value = row[i];
        // A value left as it was is not written: a column of an older database may hold more
        // places than the program's declaration, and they stay.
        if (!valueDiffers(editStartEntry(*f), value))
            continue;
        if (roundToColumn(*f, value)) {
            SetFieldValueSilently(i, value);
            if (!valueDiffers(editStartEntry(*f), value))
                continue;
        }
        storedColumns = storedColumns || !memo;
        recipe.columns.push_back(i);
        recipe.columnValues.append(Var::isNullOrEmpty(value) ? Var::null() : value);
    }
    // Changed memos alone have no UPDATE of the row to go with: written after it, as blobs are.
    if (!storedColumns) {
        recipe.columns.clear();
        recipe.columnValues.clear();
    }
    const bool blobs = hasBlobsToWrite(false, storedColumns);
    if (recipe.columns.empty() && !blobs)
        return;
    PostSteps steps;
    steps.rowStatement = !recipe.columns.empty();
    steps.blobs = blobs;
    steps.flagged = steps.rowStatement && writesFlaggedRow();
    // Another user's change of a column this post neither writes nor compares stays stored
    // beside it: read back with the row locked by the write, it is what the record holds
    // afterwards. A unit's post took its stored row before its hooks (takeStoredRowsOfUnit);
    // a post inside a caller's server transaction is that caller's work.
    const CSqlConnection *connection = Connection();
    if (!m_inTransaction && connection && !connection->InTransaction() && takesStoredRowAtPost())
        steps.storedColumns = storedRowColumns();
    steps.readBack = !steps.storedColumns.empty();
    steps.ownTransaction =
        postRunsSeveralStatements(steps.rowStatement, blobs) || steps.flagged || steps.readBack;
    if (steps.rowStatement) {
        collectWriteKeys(recipe, true);
        if (m_inTransaction)
            takenRowConditions(recipe);
    }
    runPost(DbRowChange::Updated, steps.ownTransaction, steps.rowStatement, [this, &steps] {
        std::optional<CDbServerTransaction> post;
        if (steps.ownTransaction)
            post.emplace();
        if (steps.rowStatement)
            runWrite(DbRowChange::Updated);
        if (steps.blobs)
            writeCurrentBlobs(false, steps.rowStatement);
        if (steps.flagged)
            checkFlaggedGroupsNow();
        if (steps.readBack)
            steps.stored = readStoredColumns(steps.storedColumns, true);
        if (post)
            post->Commit();
    });
    // Stored (also where a lost answer was settled as stored): the record takes the row.
    if (steps.stored)
        adoptStoredColumns(steps.storedColumns, *steps.stored);
}

void CDbTable::runPost(int change, bool ownTransaction, bool rowStatement,
                       const std::function<void()> &write)
{
    m_postStored = false;
    // The save before, found stored (settleBeforeWrite): a conflict of this write is with a
    // change since.
    const bool storedBefore = !std::exchange(m_postSettled, QString()).isEmpty();
    CSqlConnection *connection = Connection();
    if (m_inTransaction || !connection || connection->InTransaction())
        return write(); // a unit's or a caller's: stored only by its commit
    // The recipe being built becomes the last write when its statement is run (runWrite):
    // only then does m_lastWrite tell what this post wrote.
    const WriteRecipe *recipe = m_scratchWrite.get();
    const auto rowWritten = [&] {
        return rowStatement && m_lastWrite && m_lastWrite.get() == recipe;
    };
    // The post's own transaction is the run's last lost one only when it was lost now.
    const CDbRunMark *run = CDbRunMark::Of(*connection);
    const qint64 lostBefore = run ? run->LastLost() : 0;
    // A server found out of reach before anything was sent is told as such.
    const bool sessionLostBefore = connection->SessionLost();
    const auto lostMark = [&] {
        return run && run->LastLost() != lostBefore ? run->LastLost() : 0;
    };
    try {
        write();
    } catch (const VxConflictError &) {
        throw;
    } catch (const VxSaveOutcomeUnknownError &) {
        // The COMMIT of the post's own transaction went without an answer.
        settleLostPost(change, rowWritten(), lostMark());
    } catch (const VxError &error) {
        // A statement of the post's own transaction: the server has rolled it back with the
        // session, nothing is stored. The lone statement of a post (autocommit, where no mark
        // is written) may have been stored before its answer was lost.
        if (connection->SessionLost()) {
            if (ownTransaction && !sessionLostBefore)
                raiseLostPostNotStored(change);
            if (ownTransaction)
                throw;
            settleLostPost(change, rowWritten(), 0);
        } else if (storedBefore && error.message() == RowChangedMessage) {
            throw VxError(StoredThenChangedMessage);
        } else {
            throw;
        }
    }
    m_postStored = true;
}

void CDbTable::raiseLostPostNotStored(int change)
{
    // A deletion says so in the words of every deletion that did not happen.
    if (change == DbRowChange::Deleted)
        throw VxError(RefusedDeleteMessage(LostAtWriteReason(Connection(), true)));
    throw VxError(RefusedSaveMessage(LostAtWriteReason(Connection(), false)));
}

// What the mark of a post's own transaction says of it once its answer was lost: stored goes
// on (and is told after the post), not stored is raised with what it means for the input;
// unknown is kept for the record with the mark that settles it later.
void CDbTable::settleLostPost(int change, bool rowWritten, qint64 mark)
{
    const bool deletion = change == DbRowChange::Deleted;
    auto record = std::make_unique<CDbTableUnknownWrite>();
    record->rows.push_back({this, sentRowOfPost(change, rowWritten)});
    record->SetMark(Connection(), mark);
    switch (settleUnknownWrite(*record)) {
    case UnitReadBack::Stored:
        m_postSettled = (deletion ? QStringLiteral("Der Datensatz ist gelöscht.\n")
                                  : QStringLiteral("Der Datensatz ist gespeichert.\n")) +
                        StoredAfterLostAnswer(Connection(), deletion);
        qCInfo(lcSql) << "lost answer of a post of" << m_tableName << "settled: stored";
        return;
    case UnitReadBack::NotStored:
        raiseLostPostNotStored(change);
    case UnitReadBack::Unreadable:
        break;
    }
    // Kept for the record: its next save, its discard or leaving it settles it. Without a mark
    // nothing can settle it, and the next save writes it anew. Settled by the program itself, it
    // is told in the words of a unit's. A deletion is held by no record (unknownWriteLeft).
    m_outcomeUnknown = true;
    m_unknownWriteLeft = deletion;
    m_unknownWrite.reset();
    const QString unsettled =
        UnsettledOutcomeText(Connection(), deletion, whyUnreadable(*record), false);
    if (mark > 0)
        m_unknownWrite = std::move(record);
    if (!unsettled.isEmpty())
        throw VxSaveOutcomeUnknownError(unsettled);
    throw VxSaveOutcomeUnknownError(
        deletion ? LostAnswerText(Connection(), true,
                                  QStringLiteral(", und ob der Datensatz gelöscht ist, lässt "
                                                 "sich jetzt nicht feststellen. Löschen Sie ihn "
                                                 "erneut, sobald die Datenbank wieder erreichbar "
                                                 "ist; ist er schon gelöscht, wird das erkannt."))
                 : UnknownSaveOutcome(Connection()));
}

// A write that is a unit of its own (no client transaction of the table and no server
// transaction of a caller around it) starts over a few times when the server ended it for
// another session's work at the same moment (a deadlock, a lock wait, a cluster's other writer):
// the server has rolled back all of it, so its row, blobs, change-log rows and their number
// draw run again in a new transaction, as long as the attempts have not waited for locks the
// bound in all (CSqlRetryBudget: a deadlock told at once does not count). Inside a larger unit
// only that unit's owner can start over; the conflict goes up to it.
void CDbTable::writeOwnUnit(void (CDbTable::*write)())
{
    constexpr int Attempts = 4;
    const CSqlConnection *connection = Connection();
    const bool ownUnit = !m_inTransaction && connection && !connection->InTransaction();
    CSqlRetryBudget budget(connection);
    for (int attempt = 1;; ++attempt) {
        budget.Attempt();
        try {
            (this->*write)();
            return;
        } catch (const VxConflictError &) {
            if (!ownUnit || attempt >= Attempts || budget.Spent())
                throw;
            qCInfo(lcSql) << "write of" << m_tableName << "met another session, attempt" << attempt;
            QThread::msleep(QRandomGenerator::global()->bounded(5, 20 * attempt));
        }
    }
}

// One post is one server transaction: the row, its blob and memo columns and its change-log
// rows are stored together or not at all; a program ended between them must not leave a row
// without its memo. Inside a client transaction the commit holds the server transaction; a
// single statement is one by itself.
bool CDbTable::postRunsSeveralStatements(bool rowStatement, bool blobs) const
{
    if (m_inTransaction)
        return false;
    const int statements = (rowStatement ? 1 : 0) + (blobs ? 1 : 0) +
                           (rowStatement && hasChangeLog() ? 1 : 0) +
                           (marksOwnWrite(Connection()) ? 1 : 0);
    return statements > 1;
}

void CDbTable::writeInsert()
{
    if (!m_writesEnabled)
        return;
    const std::vector<quint8> &flags = fieldFlags();
    WriteRecipe &recipe = newRecipe(StmtKind::Insert);
    const Variant *row = ActiveRecordValues();
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        const bool memo = (flags[size_t(i)] & FlagBlob) && memoWithRow(*f);
        if (!((flags[size_t(i)] & FlagWritable) || memo) || !f->CanModify())
            continue;
        Variant value = row[i];
        if (Var::isNullOrEmpty(value))
            continue; // the server's default applies
        if (roundToColumn(*f, value))
            SetFieldValueSilently(i, value);
        recipe.columns.push_back(i);
        recipe.columnValues.append(std::move(value));
    }
    if (recipe.columns.empty())
        throw VxError(QStringLiteral("Der neue Datensatz der Tabelle „%1“ enthält keine Werte.")
                          .arg(m_tableName));
    PostSteps steps;
    steps.blobs = hasBlobsToWrite(true, true);
    steps.flagged = writesFlaggedRow();
    steps.ownTransaction = postRunsSeveralStatements(true, steps.blobs) || steps.flagged;
    runPost(DbRowChange::Inserted, steps.ownTransaction, true, [this, &steps] {
        std::optional<CDbServerTransaction> post;
        if (steps.ownTransaction)
            post.emplace();
        runWrite(DbRowChange::Inserted);
        if (steps.blobs)
            writeCurrentBlobs(true, true);
        if (steps.flagged)
            checkFlaggedGroupsNow();
        if (post)
            post->Commit();
    });
}

void CDbTable::writeDelete()
{
    if (!m_writesEnabled || m_tableName.isEmpty() || !Active() || IsEmpty())
        return;
    WriteRecipe &recipe = newRecipe(StmtKind::Delete);
    collectWriteKeys(recipe, false);
    const bool ownTransaction = postRunsSeveralStatements(true, false);
    runPost(DbRowChange::Deleted, ownTransaction, true, [this, ownTransaction] {
        std::optional<CDbServerTransaction> post;
        if (ownTransaction)
            post.emplace();
        runWrite(DbRowChange::Deleted);
        if (post)
            post->Commit();
    });
}

// Runs the recipe just built (m_scratchWrite), which becomes the last write.
void CDbTable::runWrite(int change)
{
    if (!m_lastWrite || !m_lastWrite->SameShape(*m_scratchWrite))
        m_lastWriteSql = sqlOfRecipe(*m_scratchWrite);
    m_lastStmt.reset();
    std::swap(m_lastWrite, m_scratchWrite);
    // The caller holds the server transaction of a post that runs several statements (a
    // logged write, blobs): a failing log row must not leave a row that nobody following the
    // log hears of, nor a row reported as not saved that is in the table.
    writeRecipe(*m_lastWrite, m_lastWriteSql, change, [this] { return LastStatementText(); });
    logRowChange(change, m_inTransaction);
    noteFlaggedRow(change);
}

QString CDbTable::sqlOfRecipe(const WriteRecipe &recipe)
{
    const QByteArray shape = recipe.Shape();
    const auto known = m_shapeSql.constFind(shape);
    if (known != m_shapeSql.constEnd())
        return *known;
    CStmtBoundSql bound = buildWriteStmt(recipe)->GetBoundSql();
    Q_ASSERT(bound.values.size() + recipe.heldBinds.size() == recipe.BindValues().size());
    bound.sql += recipe.HeldSql();
    if (m_shapeSql.size() >= 256)
        m_shapeSql.clear();
    m_shapeSql.insert(shape, bound.sql);
    return bound.sql;
}

void CDbTable::writeRecipe(const WriteRecipe &written, const QString &sql, int change,
                           const std::function<QString()> &traceText, bool generated)
{
    if (m_inTransaction) {
        CDbTableTransactionCache entry;
        entry.Bound.sql = sql;
        entry.Bound.values = written.BindValues();
        entry.Change = change;
        // A copy: the recipe is reused for the next row.
        entry.Recipe = std::make_shared<const WriteRecipe>(written);
        // The literal text only serves the trace; rendering it for every cached row would
        // cost more than caching the row.
        if (m_traceLevel >= 1)
            entry.Text = traceText ? traceText() : traceTextOfBound(entry.Bound);
        m_transactionCache.push_back(std::make_unique<CDbTableTransactionCache>(std::move(entry)));
        m_statementCached = true;
        return;
    }
    const CDriverInfo *driver = Driver();
    if (generated) {
        CMadeSql made{sql, {}};
        for (const Variant &v : written.columnValues)
            if (const std::optional<CMadeValue> value = GeneratedMadeValue(v))
                made.values.append(*value);
        for (const Variant &v : written.keyValues)
            if (!Var::isNullOrEmpty(v))
                if (const std::optional<CMadeValue> value = GeneratedMadeValue(v))
                    made.values.append(*value);
        const qsizetype expected =
            written.columnValues.size() +
            std::count_if(written.keyValues.cbegin(), written.keyValues.cend(),
                          [](const Variant &v) { return !Var::isNullOrEmpty(v); });
        if (made.values.size() == expected) {
            checkWritten(written, change, runMade(made));
            return;
        }
    }
    QString trace;
    if (m_traceLevel >= 1 && traceText) {
        trace = traceText();
    } else if (m_traceLevel >= 1) {
        CStmtBoundSql bound;
        bound.sql = sql;
        bound.values = written.BindValues();
        trace = traceTextOfBound(bound);
    }
    const int affected = runStatement(
        sql,
        [&written, driver](PreparedQuery &query) {
            int i = 0;
            for (const Variant &v : written.columnValues)
                query.Bind(i++, serverValue(driver, v));
            for (const Variant &v : written.keyValues)
                if (!Var::isNullOrEmpty(v))
                    query.Bind(i++, serverValue(driver, v));
            for (const QVariant &v : written.heldBinds)
                query.Bind(i++, v);
        },
        trace);
    checkWritten(written, change, affected);
}

void CDbTable::checkWritten(const WriteRecipe &written, int change, int affected)
{
    // MariaDB counts only rows whose values changed: an UPDATE of no row is checked against
    // the row being there as written.
    const QString problem =
        affected == 0 && change == DbRowChange::Updated && rowExists(existsQuery(written))
            ? QString()
            : rowCountProblem(change, affected, CStmtBoundSql());
    if (!problem.isEmpty())
        throw VxError(problem);
}

int CDbTable::runMade(const CMadeSql &statement)
{
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    const CDriverInfo *driver = Driver();
    const QString trace = m_traceLevel >= 1 && driver ? driver->MadeSqlText(statement) : QString();
    QElapsedTimer timer;
    if (m_traceLevel >= 1) {
        traceQuietly(trace);
        timer.start();
    }
    QElapsedTimer waited;
    waited.start();
    const CSqlConnection::MadeRun run = connection->ExecMade(statement);
    if (!run.ok) {
        SqlFailure kind = SqlFailure::Other;
        const QString message = StatementFailureText(*connection, run.query.lastError(),
                                                     statement.sql, {}, &kind, waited.elapsed());
        // Always traced, whatever the level; the values only when tracing is on.
        traceQuietly(message + QStringLiteral("\r\n") + (trace.isEmpty() ? statement.sql : trace));
        qCWarning(lcSql).noquote() << "statement failed:" << message;
        RaiseStatementFailure(message, kind, connection->LostAtAnswerBound());
    }
    const int affected = run.query.numRowsAffected();
    run.query.finish();
    if (m_traceLevel >= 1)
        traceQuietly(FormatTraceTime(timer.elapsed()));
    return affected;
}

void CDbTable::insertRows(const std::vector<WriteRecipe> &rows)
{
    if (rows.empty())
        return;
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    const CDriverInfo *driver = Driver();
    QStringList columns;
    for (int column : rows.front().columns)
        columns << Field(column)->FieldName();
    QList<CInsertRow> values;
    values.reserve(qsizetype(rows.size()));
    for (const WriteRecipe &row : rows)
        values.append(GeneratedInsertRow(row.columnValues));
    for (const CInsertRowsSql &statement :
         InsertRowsSql(m_tableName, columns, values, driver && driver->SendsMadeSqlAsText())) {
        int affected = -1;
        if (statement.made) {
            affected = runMade(statement.MadeSql());
        } else {
            CStmtBoundSql bound;
            bound.sql = statement.sql;
            bound.values = statement.values;
            affected =
                ExecuteStatement(bound, m_traceLevel >= 1 ? traceTextOfBound(bound) : QString());
        }
        // -1: the server does not say.
        if (affected >= 0 && affected != statement.rows)
            throw VxError(QStringLiteral("Die neuen Zeilen der Tabelle „%1“ wurden nicht "
                                         "gespeichert: der Server hat %2 von %3 angelegt.")
                              .arg(m_tableName, QString::number(affected),
                                   CountWords(statement.rows, QStringLiteral("Zeile"),
                                              QStringLiteral("Zeilen"))));
    }
}

void CDbTable::writeBound(const CStmtBoundSql &bound)
{
    if (m_inTransaction) {
        CDbTableTransactionCache entry;
        entry.Bound = bound;
        if (m_traceLevel >= 1)
            entry.Text = traceTextOfBound(bound);
        m_transactionCache.push_back(std::make_unique<CDbTableTransactionCache>(std::move(entry)));
        m_statementCached = false;
        return;
    }
    std::optional<CDbServerTransaction> marked;
    if (marksOwnWrite(Connection()))
        marked.emplace(*Connection(), Driver());
    ExecuteStatement(bound, m_traceLevel >= 1 ? traceTextOfBound(bound) : QString());
    if (marked)
        marked->Commit();
}

// A row changed or deleted meanwhile by somebody else no longer matches the old values: the
// write touched nothing, and the post (or the commit) must not be reported as done.
QString CDbTable::rowCountProblem(int change, int affected, const CStmtBoundSql &exists)
{
    if (change < 0 || affected == 1 || affected < 0) // -1: the server does not say
        return QString();
    if (change == DbRowChange::Inserted)
        return affected == 0 ? QStringLiteral("Der Datensatz der Tabelle „%1“ wurde nicht "
                                              "gespeichert: der Server hat keine Zeile angelegt.")
                                   .arg(m_tableName)
                             : QString();
    if (affected == 0 && change == DbRowChange::Updated && !exists.sql.isEmpty() &&
        rowExists(exists))
        return QString();
    if (affected == 0)
        return change == DbRowChange::Updated ? RowChangedMessage : RowDeletedMessage;
    return QStringLiteral("Der Datensatz der Tabelle „%1“ ist nicht eindeutig: %2 Zeilen wurden "
                          "geändert.")
        .arg(m_tableName)
        .arg(affected);
}

// The SELECT that finds the row an UPDATE looks for (to tell an unchanged row from a missing
// one when the server counted no changed row).
CStmtBoundSql CDbTable::existsQuery(const WriteRecipe &recipe, bool exact)
{
    CStmtBoundSql bound;
    const QByteArray shape =
        recipe.Shape() + (exact ? QByteArrayLiteral("exact") : QByteArrayLiteral("exists"));
    const auto known = m_shapeSql.constFind(shape);
    if (known != m_shapeSql.constEnd()) {
        bound.sql = *known;
    } else {
        CStmt select(StmtKind::Select);
        select.SetTable(m_tableName, m_tableName);
        addKeyConditions(select, recipe, exact);
        bound.sql = select.GetBoundSql().sql + recipe.HeldSql();
        if (m_shapeSql.size() >= 256)
            m_shapeSql.clear();
        m_shapeSql.insert(shape, bound.sql);
    }
    for (const Variant &v : recipe.keyValues)
        if (!Var::isNullOrEmpty(v))
            bound.values.append(CStmt::BindValue(v));
    bound.values.append(recipe.heldBinds);
    return bound;
}

bool CDbTable::rowExists(const CStmtBoundSql &exists)
{
    CStmtBoundSql bound = exists;
    if (const CDriverInfo *driver = Driver())
        bound.values = driver->BindValues(bound.values);
    return CStmt::ExecBound(CDbSession::Current()->RequireConnection(), bound).next();
}

void CDbTable::logRowChange(int change, bool cached)
{
    if (m_registered && m_registry)
        m_registry->LogRowChange(this, change, cached);
}

// Only the blob and memo columns the post has to write (see blobToWrite): an unchanged memo
// is not sent again with every save of its row.
void CDbTable::writeCurrentBlobs(bool inserted, bool memosWithRow)
{
    QStringList keyNames;
    QVariantList keyValues;
    collectBlobKeys(keyNames, keyValues);
    BlobColumns columns;
    for (int i = 0; i < FieldCount(); ++i)
        if (blobToWrite(*Field(i), inserted, memosWithRow))
            columns.push_back(blobColumnOf(*Field(i), inserted));
    // An edit whose row has no statement of its own (its memos or blobs alone changed): the
    // blob write finds the row as any write of it does, by its required columns at edit start,
    // and in a unit by the columns its read took, so that another user's change of the holder
    // is the save's conflict, not a reminder written for the old one.
    QStringList held;
    QVariantList heldBinds;
    if (!inserted && !memosWithRow && !columns.empty()) {
        requiredColumnConditions(keyNames, held, heldBinds);
        if (m_inTransaction)
            takenRowConditions(held, heldBinds);
    }
    if (m_inTransaction) {
        // Attached to the statement of this row, or to an entry of its own.
        if (!m_statementCached || m_transactionCache.empty()) {
            m_transactionCache.push_back(std::make_unique<CDbTableTransactionCache>());
            m_statementCached = true;
        }
        CDbTableTransactionCache &entry = *m_transactionCache.back();
        for (const BlobColumn &column : columns)
            entry.Blobs.push_back({column.field->FieldName(), column.value, keyNames.join(u';'),
                                   QVariant(keyValues), column.compared, column.start, held,
                                   heldBinds});
        return;
    }
    writeBlobColumns(keyNames.join(u';'), columns, QVariant(keyValues), held, heldBinds);
}

void CDbTable::requiredColumnConditions(const QStringList &keyNames, QStringList &conditions,
                                        QVariantList &binds) const
{
    const CDriverInfo *driver = Driver();
    for (int i = 0; i < FieldCount(); ++i) {
        const CField &field = *Field(i);
        if (!isWriteKey(field) || keyNames.contains(field.FieldName(), Qt::CaseInsensitive))
            continue;
        const CDbTableFieldValue *entry = editStartEntry(field);
        appendEqualsCondition(driver, field.FieldName(), field.DataType(),
                              !entry || entry->IsNull() ? Var::null() : entry->Value(), conditions,
                              binds);
    }
}

CDbTable::BlobColumn CDbTable::blobColumnOf(const CField &field, bool inserted) const
{
    BlobColumn column{&field, field.Value(), false, Var::null()};
    const CDbTableFieldValue *entry = inserted ? nullptr : editStartEntry(field);
    column.compared =
        entry && !m_uncomparedColumns.contains(field.FieldName(), Qt::CaseInsensitive);
    if (column.compared && !entry->IsNull())
        column.start = entry->Value();
    return column;
}

// A cached write runs at the commit in the unit's order: an edit's value is compared with what
// the unit's statements before it left in the row.
void CDbTable::writeCachedBlob(const CDbTableTransactionCacheBlob &blob)
{
    BlobColumns columns;
    const CField *field = FindField(blob.FieldName);
    if (field && field->CanModify() && field->IsBlob())
        columns.push_back({field, blob.Value, blob.Compared, blob.Start});
    writeBlobColumns(blob.KeyNames, columns, blob.KeyValues, blob.Held, blob.HeldBinds);
}

// The columns a blob write finds its row by: the primary key, or, for a table whose driver
// reports none, the key columns of the optimistic check.
void CDbTable::collectBlobKeys(QStringList &names, QVariantList &values) const
{
    names.clear();
    values.clear();
    bool allKeys = !m_primaryKeys.isEmpty();
    for (const QString &key : m_primaryKeys)
        if (FieldIndex(key) < 0)
            allKeys = false;
    if (allKeys) {
        for (const QString &key : m_primaryKeys) {
            const CField &f = FieldByName(key);
            names << f.FieldName();
            values << f.Value();
        }
        return;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (isWriteKey(*f)) {
            names << f->FieldName();
            values << f->Value();
        }
    }
}

// One UPDATE of the given blob and memo columns of the row the key columns identify, where the
// compared ones still hold the value their edit began with.
void CDbTable::writeBlobColumns(const QString &keyNames, const BlobColumns &columns,
                                const Variant &keyValues, const QStringList &held,
                                const QVariantList &heldBinds)
{
    if (keyNames.isEmpty() || Var::isNullOrEmpty(keyValues) || !Var::isArray(keyValues))
        return;
    const QStringList names = keyNames.split(u';', Qt::SkipEmptyParts);
    const QVariantList values = keyValues.toList();
    if (values.size() < names.size())
        throw VxError(
            QStringLiteral("CDbTable.writeBlobs - Anzahl der Argumente stimmt nicht überein"));

    CStmtBoundSql update;
    QStringList sets;
    QVariantList setValues;
    for (const BlobColumn &column : columns) {
        sets << column.field->FieldName() + QStringLiteral(" = ?");
        setValues << blobBindValue(*column.field, column.value);
    }
    if (sets.isEmpty())
        return;

    QStringList conditions;
    QVariantList keyBinds;
    const CDriverInfo *driver = Driver();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[i].trimmed();
        const CField *keyField = FindField(name);
        if (!keyField && !IsStoredColumn(name))
            throw VxError(QStringLiteral("Die Schlüsselspalte „%1“ gehört nicht zur Tabelle "
                                         "„%2“.")
                              .arg(name, m_tableName));
        appendEqualsCondition(driver, name,
                              keyField ? std::optional(keyField->DataType()) : std::nullopt,
                              values[i], conditions, keyBinds);
    }
    conditions << held;
    keyBinds << heldBinds;
    // Another user's memo or document saved since the edit began: no row is found, and the
    // save meets the row's conflict below.
    if (driver)
        for (const BlobColumn &column : columns) {
            if (!column.compared)
                continue;
            const CSqlText held = driver->StoredValueCondition(
                column.field->FieldName(), blobBindValue(*column.field, column.start),
                column.field->DataType() == CFieldType::Blob);
            conditions << held.sql;
            keyBinds << held.binds;
        }
    // Column names come from the table's own fields; every value is bound.
    update.sql = QStringLiteral("UPDATE ") + m_tableName + QStringLiteral("\r\nSET ") +
                 sets.join(QStringLiteral(", ")) + QStringLiteral("\r\nWHERE ") +
                 conditions.join(QStringLiteral(" AND "));
    update.values = setValues + keyBinds;

    const QString traceText = m_traceLevel >= 1 ? traceTextOfBound(update) : QString();
    const int affected = ExecuteStatement(update, traceText);
    if (affected == 1)
        return;
    if (affected == 0) {
        // MariaDB reports 0 when the stored contents equal the new ones.
        CStmtBoundSql exists;
        exists.sql = QStringLiteral("SELECT 1 FROM ") + m_tableName + QStringLiteral(" WHERE ") +
                     conditions.join(QStringLiteral(" AND "));
        exists.values = keyBinds;
        if (CStmt::ExecBound(CDbSession::Current()->RequireConnection(), exists).next())
            return;
        // The row is gone or changed by another user: told as the row's own conflict, the one
        // an UPDATE of its other columns gives, in the words the user knows.
        throw VxError(RowChangedMessage);
    }
    if (affected > 1)
        throw VxError(QStringLiteral("Die Binärdaten (Anlagen) wurden in %1 Zeilen der Tabelle "
                                     "„%2“ geschrieben, weil der Datensatz nicht eindeutig "
                                     "bestimmt ist.")
                          .arg(affected)
                          .arg(m_tableName));
}

void CDbTable::DeleteSelectedRows()
{
    if (!m_writesEnabled || m_inTransaction || !m_stmt || !m_stmt->Table() || m_tableName.isEmpty())
        return;
    auto stmt = std::make_unique<CStmt>(StmtKind::Delete);
    CStmt::CopyDefinition(stmt.get(), m_stmt.get(), stmt.get(), false);
    stmt->SetTable(m_tableName);
    // A DELETE names the table itself: columns qualified by another alias would be unknown.
    if (m_tableAlias != m_tableName)
        stmt->RenameTableAlias(m_tableAlias, m_tableName);
    stmt->GetParams().AssignValues(m_stmt->GetParams());
    CStmtBoundSql bound = stmt->GetBoundSql();
    m_lastWrite.reset();
    m_lastStmt = std::move(stmt);
    // The log rows and the deletion stand or fall together (see runWrite).
    std::optional<CDbServerTransaction> logScope;
    if (hasChangeLog() || marksOwnWrite(Connection()))
        logScope.emplace();
    if (m_registered && m_registry)
        m_registry->LogDeletedRows(this);
    ExecuteStatement(bound, m_traceLevel >= 1 ? LastStatementText() : QString());
    if (logScope)
        logScope->Commit();
}

bool CDbTable::IsRecordModified() const
{
    if (!IsEditing() || m_queryMode)
        return false;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (!f->CanModify() || IsExtraColumn(*f))
            continue;
        const Variant value = f->Value();
        if (State() == CDataSetState::Insert && !m_storedInsert) {
            if (!Var::isNullOrEmpty(value))
                return true;
        } else if (m_editStartValues &&
                   valueDiffers(m_editStartValues->FindByName(f->FieldName()), value)) {
            return true;
        }
    }
    return false;
}

Variant CDbTable::GetOldFieldValue(const QString &fieldName) const
{
    if (!m_editStartValues)
        return Var::null();
    const CDbTableFieldValue *entry = m_editStartValues->FindByName(fieldName);
    if (!entry || entry->IsNull())
        return Var::null();
    return entry->Value();
}

void CDbTable::AssignFieldValues(const CClientDataSet &source)
{
    if (!IsEditing())
        return;
    CDbTableInternalUpdate internal(*this);
    for (int i = 0; i < source.FieldCount(); ++i) {
        const CField *from = source.Field(i);
        if (CField *to = FindField(from->FieldName()))
            SetFieldValueQuiet(*to, from->Value());
    }
}

void CDbTable::SetFieldValueQuiet(CField &field, const Variant &value)
{
    CDbTableInternalUpdate internal(*this);
    const bool wasSilent = m_silentSet;
    m_silentSet = true;
    try {
        SetFieldValueSilently(field.Index(), value);
    } catch (...) {
        m_silentSet = wasSilent;
        throw;
    }
    m_silentSet = wasSilent;
    // The field holds the value now: its next change is compared with it, also when set inside
    // a hook of the field's own change. Inside the field's validation the value replaces the
    // one being set instead, whose change is compared with the value before.
    const size_t index = size_t(field.Index());
    if (IsEditing() && !field.IsValidating() && index < m_currentRow.size())
        m_currentRow[index] = BufferValue(field.Index());
}

void CDbTable::Post()
{
    m_sorted = false;
    m_sortFields = Var::null();
    if (m_inTransaction && IsEditing()) {
        m_postCacheMark = m_transactionCache.size();
        m_postLogMark = m_registered && m_registry ? m_registry->CachedChangeCount(this) : 0;
        m_postPositionBeforeInsert = m_positionBeforeInsert;
    }
    CClientDataSet::Post();
}

void CDbTable::Cancel()
{
    // A write whose outcome can never be read (the mark of its run gone) goes with its record:
    // kept, it would refuse every later write of the table with the same message. Its fence
    // has made sure that it can no longer commit, so the rows read now show what is stored, as
    // that message asks the user to check. An outcome that may still be read (the server away,
    // the lost transaction still open there) is kept and settled before the next write.
    const bool outcomeGone = m_outcomeUnknown && !m_inTransaction &&
                             WhyOutcomeUnknown() == CDbRunMark::Unsettled::MarkGone;
    // A record whose save was found stored after all: the stored row is shown again. So are
    // the stored rows where a write whose mark is gone was forgotten while it was typed, and
    // where the outcome is still unknown: the values of before the edit, shown again, may no
    // longer be stored; the discard reads the row as a unit's discard does, and where that
    // fails, the next command reads it first.
    const bool forgotten = std::exchange(m_readAfterRecord, false);
    const bool stillUnknown = m_outcomeUnknown && !outcomeGone;
    const bool reload =
        (std::exchange(m_reloadAfterCancel, false) || outcomeGone || forgotten || stillUnknown) &&
        !m_inTransaction;
    m_notReadAfterDiscard.clear();
    try {
        CClientDataSet::Cancel();
    } catch (const VxError &) {
        // A detail's reading after the discard met the same outage as the unit's: told once.
        if (m_notReadAfterDiscard.isEmpty() || IsEditing())
            throw;
        throw VxError(std::exchange(m_notReadAfterDiscard, QString()));
    }
    m_editStartValues.reset();
    m_storedInsert = false;
    if (outcomeGone)
        forgetUnknownWrite();
    else if (m_outcomeUnknown && !m_inTransaction)
        m_unknownWriteLeft = true; // settled before the table's next write, whatever its record
    if (reload)
        readUnitAgainAfterDiscard({this});
    // The rows shown are those of before the discard's reading failed: said so, and read again
    // before the next command. A record of unknown outcome that the program gives up while it
    // handles a failure (a write of its own refused on the way) says nothing: the failure being
    // handled is the one told, and the read stays due all the same.
    if (!m_notReadAfterDiscard.isEmpty()) {
        if (stillUnknown && std::current_exception()) {
            m_notReadAfterDiscard.clear();
            return;
        }
        throw VxError(std::exchange(m_notReadAfterDiscard, QString()));
    }
}
