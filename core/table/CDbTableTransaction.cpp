// The client-side transaction of a table object: the cache of generated statements and blob
// writes, the data safe, and the commit that runs the cached work of a whole transaction in
// one server transaction.
#include "table/CDbTable.h"

#include "CSqlConnection.h"
#include "CountWords.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "sql/SqlExec.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTablePrivate.h"
#include "table/ReopenKeepingRows.h"

#include <QSqlQuery>

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>

using namespace DbTableDetail;

namespace {

// A cached UPDATE or DELETE that did not find its row at commit: the user gets the message
// a single post gives, not the general one of a failed commit.
struct RowConflict
{
    QString message;
};

// The tables whose cached work a running commit has carried out, and those that joined the
// commit and wait for the server's commit before they give up their cache and data safe.
struct CommitRun
{
    std::vector<CDbTable *> tables;
    std::vector<QPointer<CDbTable>> finished;

    bool covers(const CDbTable *table) const
    {
        return std::find(tables.begin(), tables.end(), table) != tables.end();
    }
};

// The commit running on this thread; joined tables committed by their owner's commit find
// their work done already.
thread_local CommitRun *t_commitRun = nullptr;

} // namespace

// A reason that asks for the action or the save again would, under "Der Datensatz ist
// gespeichert", have the record stored a second time: the lost session, a conflict and a
// refused save are told by what happened only.
QString DbTableDetail::NeutralReasonAfterStore(const QString &reason)
{
    if (reason.contains(CSqlConnection::SessionLostMessage()))
        return QStringLiteral("Die Verbindung zur Datenbank wurde unterbrochen.");
    if (CSqlConnection::TellsConflict(reason))
        return QStringLiteral("Ein anderer Benutzer hat zur selben Zeit dieselben Daten "
                              "bearbeitet.");
    if (reason.startsWith(RefusedSavePrefix)) {
        QString inner = reason.mid(RefusedSavePrefix.size());
        const qsizetype kept = inner.indexOf(QStringLiteral("\nEs wurde nichts gespeichert"));
        if (kept >= 0)
            inner.truncate(kept);
        return NeutralReasonAfterStore(inner);
    }
    // A road's own sentence with the server's reason under it: the message has a reason line
    // of its own, so only the server's reason goes into it.
    const QString technical = QStringLiteral("\nTechnischer Grund: ");
    if (const qsizetype at = reason.lastIndexOf(technical); at >= 0)
        return reason.mid(at + technical.size());
    return reason;
}

QString DbTableDetail::NeutralReasonAfterStore(const VxError &error)
{
    const auto *lost = dynamic_cast<const VxSessionLostError *>(&error);
    if (!lost)
        return NeutralReasonAfterStore(error.message());
    if (lost->answerBoundSeconds() > 0)
        return QStringLiteral("Die Datenbank hat nicht innerhalb von %1 geantwortet.")
            .arg(CountWords(lost->answerBoundSeconds(), QStringLiteral("Sekunde"),
                            QStringLiteral("Sekunden")));
    return QStringLiteral("Die Verbindung zur Datenbank wurde unterbrochen.");
}

namespace {

// What failed of the work after a stored commit: what is missing, and why.
struct AfterCommitWork
{
    QStringList missing; // what the failed steps name
    QStringList reasons;
    // How the program learned that the unit is stored, where the COMMIT did not say so.
    QString settled;
    // The unit only deleted, and is told as a deletion.
    bool deleted = false;
    // The commit only joined a server transaction that is still open: nothing is stored yet,
    // so the first failure of its steps is raised as it stands and the steps after it are
    // left, and the transaction's owner rolls the whole unit back.
    bool joined = false;
    std::exception_ptr firstFailure;

    // Told only when something the user relies on is missing; a step that names nothing (a
    // display worked out again, a form's handler) leaves nothing undone in the database and is
    // only logged.
    bool failed() const { return !missing.isEmpty(); }
    bool toTell() const { return failed() || !settled.isEmpty(); }

    void note(const QString &what, const QString &reason)
    {
        if (what.isEmpty()) {
            qCWarning(lcSql).noquote() << "a step after the commit failed:" << reason;
            return;
        }
        if (!missing.contains(what))
            missing << what;
        const QString why = NeutralReasonAfterStore(reason);
        if (!why.isEmpty() && !reasons.contains(why))
            reasons << why;
    }

    QString message() const
    {
        QString text = deleted ? QStringLiteral("Der Datensatz ist gelöscht.")
                               : QStringLiteral("Der Datensatz ist gespeichert.");
        if (!settled.isEmpty())
            text += u'\n' + settled;
        if (!missing.isEmpty())
            text += u'\n' + missing.join(u'\n');
        if (!reasons.isEmpty())
            text += QStringLiteral("\nTechnischer Grund: ") + reasons.join(u' ');
        return text;
    }
};

// The work after the outermost commit running on this thread: a commit inside it (a table that
// a handler saves) adds its failures there.
thread_local AfterCommitWork *t_afterCommit = nullptr;

// The unit's COMMIT was sent and its answer lost with the session; `mark`: the number of the
// mark its transaction wrote (0: none).
struct CommitAnswerLost
{
    qint64 mark = 0;
};

} // namespace

bool CDbTableTransactionCache::IsDelete() const
{
    if (Change >= 0)
        return Change == DbRowChange::Deleted;
    return Bound.sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
}

void CDbTable::StartTransaction()
{
    // No nesting: a second form action must not reset the copy taken at the start.
    if (m_inTransaction)
        return;
    m_joinedTables.clear();
    m_transactionCache.clear();
    m_flaggedGroups.clear();
    m_statementCached = false;
    m_inTransaction = true;
    m_transactionOwner = true;
    m_commitRefused = false;
    m_takenRow.reset();
    forgetUnknownWrite();
    m_unitStored = false;
    m_storedBefore = false;
    DoTransactionStarted();
    saveRows(m_dataSafe);
}

void CDbTable::AddToTransaction(CDbTable *other)
{
    if (!m_inTransaction || !other || other == this)
        return;
    other->StartTransaction();
    other->m_transactionOwner = false;
    if (!m_joinedTables.contains(other))
        m_joinedTables.append(other);
}

// This table and every table joined to it, directly or through another joined table, that
// still has its transaction open: owners before the tables joined to them.
void CDbTable::collectTransactionTables(std::vector<CDbTable *> &tables)
{
    if (!m_inTransaction || std::find(tables.begin(), tables.end(), this) != tables.end())
        return;
    tables.push_back(this);
    for (const QPointer<CDbTable> &joined : std::as_const(m_joinedTables))
        if (joined)
            joined->collectTransactionTables(tables);
}

bool CDbTable::TransactionHasChanges(
    const std::function<bool(const CDbTable &joined)> &pendingInput) const
{
    std::vector<CDbTable *> tables;
    const_cast<CDbTable *>(this)->collectTransactionTables(tables);
    // A joined record that holds only what the program filled in when it began (a new
    // account's contract row with its keys and defaults) is no change.
    return std::any_of(tables.begin(), tables.end(), [this, &pendingInput](const CDbTable *table) {
        return !table->m_transactionCache.empty() ||
               (table != this &&
                (table->RecordChangedSinceStart() || (pendingInput && pendingInput(*table))));
    });
}

// Where the run of DELETE statements at the end of the cache begins.
size_t CDbTable::trailingDeletesStart() const
{
    size_t start = m_transactionCache.size();
    while (start > 0 && m_transactionCache[start - 1]->IsDelete() &&
           m_transactionCache[start - 1]->Blobs.empty())
        --start;
    return start;
}

bool CDbTable::logRowsCached()
{
    return m_registered && m_registry &&
           (m_registry->CachedChangeCount(this) > 0 || m_registry->CachedArchiveCount(this) > 0);
}

// The row a cached INSERT writes, with the UPDATEs of the same row cached after it (a new
// address typed into a form field by field) taken into it: the row is sent once, as it stands at
// the end of the unit. Nobody else can have changed a row this unit inserts, so the UPDATEs'
// conditions hold by themselves; they are checked against the row as it would stand all the
// same; an UPDATE that would not find it, one with blobs, a deletion and a statement that is no
// row write end the taking. `folded` marks the UPDATEs taken.
std::optional<CDbTable::WriteRecipe> CDbTable::insertWithLaterUpdates(size_t insert, size_t to,
                                                                      std::vector<bool> &folded)
{
    const CDbTableTransactionCache &entry = *m_transactionCache[insert];
    if (entry.Change != DbRowChange::Inserted || !entry.Recipe || !entry.Blobs.empty() ||
        m_primaryKeys.isEmpty())
        return std::nullopt;
    std::vector<int> keyFields;
    for (const QString &key : std::as_const(m_primaryKeys)) {
        const int field = FieldIndex(key);
        if (field < 0)
            return std::nullopt;
        keyFields.push_back(field);
    }
    // The row by field, as the INSERT writes it and the UPDATEs change it.
    std::map<int, Variant> row;
    const WriteRecipe &inserted = *entry.Recipe;
    for (size_t c = 0; c < inserted.columns.size(); ++c)
        row[inserted.columns[c]] = inserted.columnValues[qsizetype(c)];
    const auto valueOf = [&row](int field) {
        const auto it = row.find(field);
        return it == row.end() ? Var::null() : it->second;
    };
    bool any = false;
    for (size_t j = insert + 1; j < to; ++j) {
        const CDbTableTransactionCache &later = *m_transactionCache[j];
        if (later.Change == DbRowChange::Inserted && later.Recipe)
            continue; // another row
        if (later.Change != DbRowChange::Updated || !later.Recipe)
            break;
        const WriteRecipe &update = *later.Recipe;
        bool sameKey = true;
        bool found = true;
        for (size_t k = 0; k < update.keys.size(); ++k) {
            const bool differs =
                rowValueDiffers(valueOf(update.keys[k]), update.keyValues[qsizetype(k)]);
            found = found && !differs;
            if (std::find(keyFields.begin(), keyFields.end(), update.keys[k]) != keyFields.end())
                sameKey = sameKey && !differs;
        }
        if (!sameKey)
            continue; // another row
        if (!found || !later.Blobs.empty())
            break;
        for (size_t c = 0; c < update.columns.size(); ++c)
            row[update.columns[c]] = update.columnValues[qsizetype(c)];
        folded[j] = true;
        any = true;
    }
    if (!any)
        return std::nullopt;
    WriteRecipe merged;
    merged.kind = StmtKind::Insert;
    for (const auto &[field, value] : row) {
        merged.columns.push_back(field);
        merged.columnValues.append(value);
    }
    return merged;
}

void CDbTable::runCacheEntries(size_t from, size_t to)
{
    std::vector<bool> folded(to, false);
    for (size_t i = from; i < to; ++i) {
        if (folded[i])
            continue;
        const CDbTableTransactionCache &entry = *m_transactionCache[i];
        if (const std::optional<WriteRecipe> merged = insertWithLaterUpdates(i, to, folded)) {
            CStmtBoundSql bound;
            bound.sql = sqlOfRecipe(*merged);
            bound.values = merged->BindValues();
            const int affected =
                ExecuteStatement(bound, m_traceLevel < 1 ? QString() : traceTextOfBound(bound));
            const QString problem = rowCountProblem(DbRowChange::Inserted, affected, {});
            if (!problem.isEmpty())
                throw RowConflict{problem};
            continue;
        }
        if (!entry.Bound.sql.isEmpty()) {
            const int affected =
                ExecuteStatement(entry.Bound, m_traceLevel < 1       ? QString()
                                              : entry.Text.isEmpty() ? traceTextOfBound(entry.Bound)
                                                                     : entry.Text);
            // Counted as a single post counts it: another user's change meanwhile must not
            // let the commit report success while the edit is lost.
            // An UPDATE that counted no changed row asks whether its row is there as written.
            const CStmtBoundSql exists =
                affected == 0 && entry.Change == DbRowChange::Updated && entry.Recipe
                    ? existsQuery(*entry.Recipe)
                    : CStmtBoundSql();
            const QString problem = rowCountProblem(entry.Change, affected, exists);
            if (!problem.isEmpty())
                throw RowConflict{problem};
        }
        for (const CDbTableTransactionCacheBlob &blob : entry.Blobs) {
            try {
                writeCachedBlob(blob);
            } catch (const VxError &error) {
                // The memo of a row another user changed or deleted: the row's conflict, as
                // its UPDATE would give it.
                if (error.message() == RowChangedMessage)
                    throw RowConflict{error.message()};
                throw;
            }
        }
    }
}

void CDbTable::SetSingleFlagPerGroup(const QString &flagColumn, const QString &groupColumn,
                                     const QString &conflictMessage)
{
    m_singleFlagColumn = flagColumn;
    m_singleFlagGroupColumn = groupColumn;
    m_singleFlagMessage = conflictMessage;
    m_flaggedGroups.clear();
}

namespace {

bool flagSet(const CField *flag)
{
    return flag && !flag->IsNull() && flag->AsInteger() != 0;
}

} // namespace

bool CDbTable::writesFlaggedRow() const
{
    return !m_inTransaction && !m_singleFlagColumn.isEmpty() &&
           flagSet(FindField(m_singleFlagColumn));
}

void CDbTable::noteFlaggedRow(int change)
{
    if (m_singleFlagColumn.isEmpty() || change == DbRowChange::Deleted ||
        !flagSet(FindField(m_singleFlagColumn)))
        return;
    const CField *group = FindField(m_singleFlagGroupColumn);
    if (!group || group->IsNull())
        return;
    const QVariant value = CStmt::BindValue(group->Value());
    if (!m_flaggedGroups.contains(value))
        m_flaggedGroups.append(value);
}

// The keys of the group's rows this table holds with the flag set, the row being posted
// included: the rows its own post or its hooks account for.
QStringList CDbTable::ownFlaggedKeys(const QVariant &group) const
{
    // Compared as text: the server and the table may hand the same number in other types.
    QStringList keys;
    const QString &keyColumn = m_primaryKeys.first();
    const auto add = [&](const Variant &key, const Variant &flag, const Variant &rowGroup) {
        if (!Var::isNullOrEmpty(flag) && flag.toInt() != 0 &&
            rowGroup.toString() == group.toString() && !Var::isNullOrEmpty(key))
            keys.append(key.toString());
    };
    const Variant storedKeys = GetFieldValues(keyColumn, true);
    const Variant storedFlags = GetFieldValues(m_singleFlagColumn, true);
    const Variant storedGroups = GetFieldValues(m_singleFlagGroupColumn, true);
    if (Var::isArray(storedKeys) && Var::isArray(storedFlags) && Var::isArray(storedGroups)) {
        const QVariantList k = storedKeys.toList();
        const QVariantList f = storedFlags.toList();
        const QVariantList g = storedGroups.toList();
        for (qsizetype i = 0; i < k.size() && i < f.size() && i < g.size(); ++i)
            add(k.at(i), f.at(i), g.at(i));
    }
    if (IsEditing()) {
        const CField *key = FindField(keyColumn);
        const CField *flag = FindField(m_singleFlagColumn);
        const CField *rowGroup = FindField(m_singleFlagGroupColumn);
        if (key && flag && rowGroup)
            add(key->Value(), flag->Value(), rowGroup->Value());
    }
    return keys;
}

QString CDbTable::flaggedGroupsProblem()
{
    if (m_flaggedGroups.isEmpty())
        return QString();
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    // Without a single key column the rows are only counted.
    const bool byKey = m_primaryKeys.size() == 1;
    const QString column = byKey ? m_primaryKeys.first() : m_singleFlagColumn;
    const QString condition =
        QStringLiteral("%1 = ? AND %2 = ?").arg(m_singleFlagGroupColumn, m_singleFlagColumn);
    const CDriverInfo *driver = Driver();
    // Locking: a row another user writes at the same moment is waited for and counted.
    const QString sql =
        driver ? driver->SelectForUpdateSql(column, m_tableName, condition)
               : QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, m_tableName, condition);
    for (const QVariant &group : std::as_const(m_flaggedGroups)) {
        // A group of a whole-number key (a person) is a value the program holds: the read goes
        // as one text where a prepared one would cost round trips of its own.
        const std::optional<CMadeValue> madeGroup = CMadeValue::Key(group);
        QVariantList values{group, 1};
        if (driver)
            values = driver->BindValues(values);
        QSqlQuery bound(connection->Database());
        bound.setForwardOnly(true);
        QSqlQuery *query = &bound;
        bool ok = false;
        if (madeGroup) {
            const CSqlConnection::MadeRun run = connection->ExecMade({sql, {*madeGroup, 1}});
            query = &run.query;
            ok = run.ok;
        } else {
            ok = ExecSql(bound, sql, values);
        }
        if (!ok) {
            SqlFailure kind = SqlFailure::Other;
            const QString message =
                StatementFailureText(*connection, query->lastError(), sql, values, &kind);
            qCWarning(lcSql).noquote() << "statement failed:" << message;
            RaiseStatementFailure(message, kind, connection->LostAtAnswerBound());
        }
        // A flagged row that is not one of this table's own flagged rows was stored by another
        // user (this table's hooks take the flag from its own other rows after a post).
        const QStringList own = byKey ? ownFlaggedKeys(group) : QStringList();
        int flagged = 0;
        bool foreign = false;
        while (query->next()) {
            ++flagged;
            if (byKey && !own.contains(query->value(0).toString()))
                foreign = true;
        }
        query->finish();
        if (byKey ? foreign : flagged > 1)
            return m_singleFlagMessage;
    }
    return QString();
}

void CDbTable::checkFlaggedGroupsNow()
{
    const QString problem = flaggedGroupsProblem();
    m_flaggedGroups.clear();
    if (!problem.isEmpty())
        throw VxError(problem);
}

void CDbTable::CommitTransaction()
{
    if (!m_inTransaction)
        return;

    // Called by the commit of the table this one joined: its statements ran already; it
    // gives up its transaction once the server has committed.
    if (t_commitRun && t_commitRun->covers(this)) {
        for (const QPointer<CDbTable> &joined : std::as_const(m_joinedTables))
            if (joined)
                joined->CommitTransaction();
        DoBeforeServerCommit();
        t_commitRun->finished.push_back(this);
        return;
    }

    // Called again after its outcome was not known (no post in between, which would have
    // settled it): settled first, as a post is, so that a stored unit is not sent a second
    // time. Still unknown raises so; stored leaves only what was kept since in the caches.
    if (m_outcomeUnknown)
        settleBeforeWrite(DbRowChange::Updated);

    CommitRun run;
    collectTransactionTables(run.tables);
    CommitRun *const outer = t_commitRun;
    t_commitRun = &run;
    auto restoreRun = MakeCleanupGuard([outer] { t_commitRun = outer; });

    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    // Said instead of the COMMIT's answer where the database was asked whether the unit is
    // stored.
    QString settled;
    bool deleted = false; // a unit of deletions found done so
    // A unit that deletes and writes nothing else is told as a deletion when it is refused.
    const auto onlyDeletes = [&run] {
        bool deletes = false;
        for (const CDbTable *table : run.tables)
            for (const auto &entry : table->m_transactionCache) {
                if (!entry->IsDelete())
                    return false;
                deletes = true;
            }
        return deletes;
    };
    // Whether the server's COMMIT was this commit's own; false when it joined a server
    // transaction its caller holds open (a fund-platform import's position, a copy).
    bool stored = false;
    // The save before was found stored (settleBeforeWrite): a unit with nothing more to write
    // says so.
    const bool settledStored = m_storedBefore;
    const bool nothingLeft =
        std::all_of(run.tables.begin(), run.tables.end(),
                    [](const CDbTable *t) { return t->m_transactionCache.empty(); });
    const bool storedEarlier = std::exchange(m_storedBefore, false) && nothingLeft;
    // A unit with nothing to write (saved with nothing changed, or found stored with all its
    // statements gone from the caches: kept as stored at a discard, ended as stored after the
    // conflict it met, settled above) sends nothing: no transaction that only sets the mark,
    // which an outage could leave unknown or refuse, and nothing of a stored unit's server
    // transaction (what it wrote before the COMMIT) a second time. It ends as its commit would
    // have ended, with the steps after it.
    const bool nothingToSend =
        nothingLeft &&
        (m_unitStored || std::none_of(run.tables.begin(), run.tables.end(),
                                      [](CDbTable *t) { return t->logRowsCached(); }));
    // Found stored with something typed since (changed by another user meanwhile, kept at a
    // discard and saved with "Ja", or settled by this save): the window shows the rows as the
    // database holds them once that is written, not the records the lost save posted.
    const bool readAfter = (m_unitStored || settledStored) && !nothingLeft && m_transactionOwner;
    try {
        if (nothingToSend) {
            for (CDbTable *table : run.tables)
                if (table != this)
                    run.finished.push_back(table);
            stored = m_unitStored || !connection->InTransaction();
        } else {
            // Everything or nothing: a failing statement rolls the server back, and every table
            // keeps its cache and its data safe, so the user can save again or discard.
            CDbServerTransaction server(*connection, Driver());
            // Inserts and updates run owners first; the DELETEs at the end of each cache run
            // dependants first, so neither order breaks a foreign key. Each table's own
            // statements keep their order.
            for (CDbTable *table : run.tables)
                table->runCacheEntries(0, table->trailingDeletesStart());
            for (auto it = run.tables.rbegin(); it != run.tables.rend(); ++it) {
                CDbTable *table = *it;
                const size_t deletes = table->trailingDeletesStart();
                table->runCacheEntries(deletes, table->m_transactionCache.size());
            }
            // A row the unit read and writes nothing on, changed by another user since the read:
            // what the unit worked out from it would not hold.
            for (CDbTable *table : run.tables)
                if (table->takenRowChanged())
                    throw RowConflict{RowChangedMessage};
            for (CDbTable *table : run.tables) {
                const QString problem = table->flaggedGroupsProblem();
                if (!problem.isEmpty())
                    throw RowConflict{problem};
            }
            for (CDbTable *table : run.tables)
                if (table->m_registered && table->m_registry)
                    table->m_registry->CommitTable(table);
            for (const QPointer<CDbTable> &joined : std::as_const(m_joinedTables))
                if (joined)
                    joined->CommitTransaction();
            DoBeforeServerCommit();
            try {
                server.Commit();
                stored = server.Owns();
            } catch (const VxConflictError &) {
                throw;
            } catch (const VxError &) {
                // The COMMIT went to the server and the session went with its answer: the unit may
                // be stored or not, and only the database can tell.
                if (server.Owns() && connection->SessionLost())
                    throw CommitAnswerLost{server.Mark()};
                throw;
            }
        }
    } catch (const CommitAnswerLost &lost) {
        // A unit that only deletes is told in the words of a deletion. The mark of its
        // transaction tells whether it is stored; the record of what it sent is what "stored"
        // needs.
        const bool deletion = onlyDeletes();
        std::unique_ptr<CDbTableUnknownWrite> record = unknownWriteOfUnit(run.tables);
        record->SetMark(connection, lost.mark);
        switch (settleUnknownWrite(*record)) {
        case UnitReadBack::Stored:
            settled = StoredAfterLostAnswer(connection, deletion);
            deleted = deletion;
            stored = true;
            break;
        case UnitReadBack::NotStored:
            throw VxError(deletion ? RefusedDeleteMessage(LostAtWriteReason(connection, true))
                                   : RefusedSaveMessage(LostAtWriteReason(connection, false)));
        case UnitReadBack::Unreadable:
            // Kept for the record: the next save, the discard or leaving it settles it. Without
            // a mark nothing can, and the next save writes it anew.
            m_outcomeUnknown = true;
            m_unknownWriteLeft = false;
            m_unknownWrite.reset();
            const QString unsettled =
                UnsettledOutcomeText(connection, deletion, whyUnreadable(*record), false);
            if (lost.mark > 0)
                m_unknownWrite = std::move(record);
            if (!unsettled.isEmpty())
                throw VxSaveOutcomeUnknownError(unsettled);
            if (deletion)
                throw VxSaveOutcomeUnknownError(QStringLiteral(
                    "Die Verbindung zur Datenbank wurde beim Löschen unterbrochen, und ob der "
                    "Datensatz gelöscht ist, lässt sich jetzt nicht feststellen. Bitte laden Sie "
                    "die Daten neu, sobald die Datenbank wieder erreichbar ist, und prüfen Sie, "
                    "ob er noch da ist, bevor Sie ihn erneut löschen."));
            throw VxSaveOutcomeUnknownError(UnknownSaveOutcome(connection));
        }
    } catch (const RowConflict &conflict) {
        if (outer)
            throw;
        // The save before, found stored, was changed by another user since.
        throw VxError(settledStored && conflict.message == RowChangedMessage
                          ? StoredThenChangedMessage
                          : conflict.message);
    } catch (const VxConflictError &) {
        // The server ended the unit for another session's work at the same moment (a deadlock,
        // a lock wait, a cluster's other writer): told as the conflict it is, whatever
        // statement, number draw or COMMIT it met.
        throw;
    } catch (const VxError &error) {
        if (outer)
            throw;
        if (m_outcomeUnknown && connection->SessionLost()) {
            // Still out of reach: what the last save left is not known, nor is it "nothing".
            throw VxSaveOutcomeUnknownError(QStringLiteral(
                "Die Datenbank ist nicht erreichbar; ob die Änderungen beim vorigen Speichern "
                "gespeichert wurden, lässt sich weiterhin nicht feststellen. Ihre Eingaben sind "
                "erhalten: speichern Sie erneut, sobald die Datenbank wieder erreichbar ist."));
        } else if (onlyDeletes()) {
            throw VxError(RefusedDeleteMessage(error.message()));
        } else {
            throw VxError(RefusedSaveMessage(error.message()));
        }
    }
    restoreRun.dismiss();
    t_commitRun = outer;

    // The unit is stored: every step from here on runs, also when one before it fails, so that
    // no handler, no income-tax year and no clean-up is skipped; the user then learns that the
    // record is stored and what is missing.
    // Only a commit that reached the server says "gespeichert": one that joined an open server
    // transaction raises the first failure of its steps, whatever commit runs around it.
    AfterCommitWork work;
    work.settled = settled.isEmpty() && storedEarlier && stored ? StoredBeforeText : settled;
    work.joined = !stored;
    work.deleted = deleted;
    AfterCommitWork *const outerWork = t_afterCommit;
    if (!outerWork || work.joined)
        t_afterCommit = &work;
    auto restoreWork = MakeCleanupGuard([outerWork] { t_afterCommit = outerWork; });

    // Every table of the unit leaves its transaction before any step runs: a step that fails
    // (a calculated field's read on a lost session) finds the unit stored, never a record to
    // take back into its insert or edit.
    QList<QPointer<CDbTable>> unit;
    if (readAfter)
        for (CDbTable *table : run.tables)
            unit.append(table);
    for (const QPointer<CDbTable> &table : run.finished)
        if (table)
            table->finishCommit();
    const bool owner = m_transactionOwner;
    const QList<QPointer<CDbTable>> joined = m_joinedTables;
    m_dataSafe.Clear();
    m_inTransaction = false;
    m_transactionOwner = false;
    m_commitRefused = false;
    m_takenRow.reset();
    forgetUnknownWrite();
    m_unitStored = false;
    m_storedInsert = false;
    m_transactionCache.clear();
    m_flaggedGroups.clear();
    m_joinedTables.clear();
    m_statementCached = false;

    for (CDbTable *table : run.tables)
        if (table->m_registered && table->m_registry)
            RunAfterCommit({}, [table] { table->m_registry->CommittedTable(table); });
    for (const QPointer<CDbTable> &table : run.finished)
        if (table)
            RunAfterCommit({}, [&table] { table->RecalcFields(); });
    if (owner) {
        for (const QPointer<CDbTable> &table : joined)
            if (table)
                RunAfterCommit({}, [&table] { table->DoTransactionCommited(); });
        RunAfterCommit({}, [this] { DoTransactionCommited(); });
    }
    RunAfterCommit({}, [this] { RecalcFields(); });
    if (readAfter && stored)
        readCommittedUnitAgain(unit);
    restoreWork.dismiss();
    t_afterCommit = outerWork;
    if (work.firstFailure)
        std::rethrow_exception(work.firstFailure);
    if (!outerWork && work.toTell())
        throw VxStoredIncompleteError(work.message());
}

// A commit that only joined a server transaction its caller holds open has stored nothing
// yet: its steps raise their first failure at the end of that commit (the steps after it are
// left), and the caller rolls the unit back. Only a commit that reached the server says that
// the record is stored.
void CDbTable::RunAfterCommit(const QString &missing, const std::function<void()> &step)
{
    if (!t_afterCommit)
        return step();
    if (t_afterCommit->joined) {
        if (t_afterCommit->firstFailure)
            return;
        try {
            step();
        } catch (...) {
            t_afterCommit->firstFailure = std::current_exception();
        }
        return;
    }
    try {
        step();
    } catch (const VxError &error) {
        t_afterCommit->note(missing, NeutralReasonAfterStore(error));
    } catch (const VxAbort &) {
        t_afterCommit->note(missing, QString()); // ended silently: no reason to give
    } catch (const std::exception &error) {
        t_afterCommit->note(missing, QString::fromUtf8(error.what()));
    }
}

void CDbTable::CommitPostedRecord()
{
    if (!m_inTransaction)
        return;
    try {
        CommitTransaction();
    } catch (const VxStoredIncompleteError &) {
        throw; // stored: the record is not the user's to save again
    } catch (...) {
        takeBackRefusedPost();
        throw;
    }
}

void CDbTable::SaveEditedRecord(const std::function<void()> &save)
{
    try {
        save();
    } catch (const VxConflictError &) {
        throw;
    } catch (const VxStoredIncompleteError &) {
        throw;
    } catch (const VxSaveOutcomeUnknownError &) {
        throw;
    } catch (const VxError &error) {
        // Only a server that is away is told so: the record's own checks keep their message.
        const CSqlConnection *connection = Connection();
        if (!IsEditing() || !connection || !connection->SessionLost() ||
            IsRefusedSaveMessage(error.message()))
            throw;
        throw VxError(RefusedSaveMessage(error.message()));
    }
}

QString CDbTable::RefusedSaveMessage(const QString &reason)
{
    return DbTableDetail::RefusedSaveMessage(reason);
}

QString CDbTable::StoredIncompleteMessage(const QString &missing, const QString &reason)
{
    AfterCommitWork work;
    work.note(missing, reason);
    return work.failed() ? work.message() : QString();
}

bool CDbTable::IsRefusedSaveMessage(const QString &message)
{
    return message.startsWith(RefusedSavePrefix);
}

QString CDbTable::FailureCause(const VxError &error)
{
    return NeutralReasonAfterStore(error);
}

bool CDbTable::KeepsPostedRecord() const
{
    return m_inTransaction && m_transactionOwner && !m_internalUpdate && !m_queryMode;
}

// The record the refused commit was to save goes back to the user as typed. Its own statements
// are written anew by the next post (from the values at the edit's start, so a row another user
// changed meanwhile is still refused); what joined tables posted stays in their caches.
void CDbTable::takeBackRefusedPost()
{
    if (!m_inTransaction)
        return;
    m_commitRefused = true;
    // Not taken back (the row is hidden or gone meanwhile): the post's statements stay in the
    // cache, so that nothing of it is lost to a later commit.
    if (!ReopenPostedRecord())
        return;
    // The statement that compared what the post's read took goes with it.
    if (m_takenRow)
        m_takenRow->compared = false;
    if (m_postCacheMark < m_transactionCache.size()) {
        const auto from = m_transactionCache.begin() + qsizetype(m_postCacheMark);
        // The statements of the first commit whose outcome is unknown stay at hand for a
        // discard, which reads them back.
        if (m_outcomeUnknown && m_unknownPost.empty())
            std::move(from, m_transactionCache.end(), std::back_inserter(m_unknownPost));
        m_transactionCache.erase(from, m_transactionCache.end());
    }
    m_statementCached = false;
    if (m_registered && m_registry)
        m_registry->DropCachedChanges(this, m_postLogMark);
    if (State() == CDataSetState::Insert)
        m_positionBeforeInsert = m_postPositionBeforeInsert;
    m_scrollAllowed = false;
}

// After a rollback of a refused save: the record and the rows of its unit as the database
// holds them now (changed by another user, gone when deleted); the cursor stays on the
// record's key where it is still there.
void CDbTable::reloadAfterRefusedCommit(const QList<QPointer<CDbTable>> &joined)
{
    if (m_tableName.isEmpty() || !Active() || IsEditing())
        return;
    QStringList keyNames = std::exchange(m_storedKeyNames, {});
    QVariantList key = std::exchange(m_storedKey, {});
    if (keyNames.isEmpty() && !IsEmpty())
        for (const QString &name : std::as_const(m_primaryKeys))
            if (const CField *field = FindField(name)) {
                keyNames << field->FieldName();
                key << field->Value();
            }
    ReopenKeepingRows(*this);
    if (!keyNames.isEmpty() && !IsEmpty())
        Locate(keyNames.join(u';'), key.size() == 1 ? Variant(key.first()) : Variant(key));
    for (const QPointer<CDbTable> &table : joined)
        if (table && table != this && !table->m_tableName.isEmpty() && table->Active() &&
            !table->IsEditing() && !table->m_inTransaction)
            ReopenKeepingRows(*table);
}

// A joined table after the server committed its owner's transaction. Joined tables fire no
// event of their own; their owner tells the forms and works out their calculated fields.
void CDbTable::finishCommit()
{
    m_takenRow.reset();
    m_flaggedGroups.clear();
    m_dataSafe.Clear();
    m_inTransaction = false;
    m_transactionOwner = false;
    m_transactionCache.clear();
    m_joinedTables.clear();
    m_statementCached = false;
}

namespace {

// A step of a rollback. A rollback is a clean-up: it runs while a failure unwinds (a scope
// guard, a handler of the failure), so what fails in it is logged and the rollback goes on;
// the failure being unwound is the one the user learns of.
template <typename Step>
void rollbackStep(const CDbTable &table, const char *what, Step &&step) noexcept
{
    RunCleanup(QStringLiteral("%1 of %2 in a rollback").arg(QLatin1String(what), table.TableName()),
               std::forward<Step>(step));
}

} // namespace

// Completes on the client and never raises: the rows come back from the data safe, and the
// server is asked only for the re-read after a refused commit, whose failure is logged.
void CDbTable::RollbackTransaction()
{
    if (!m_inTransaction)
        return;
    // A search started inside the transaction ends with it: the rows of the transaction's
    // start come back, not those of the search's start.
    if (m_queryMode) {
        m_queryMode = false;
        m_querySafe.Clear();
    }
    // A unit found stored at the discard ends as a commit ends.
    if (m_transactionOwner && m_unitStored && endStoredUnit())
        return;
    const bool reload = m_transactionOwner && m_commitRefused;
    QList<QPointer<CDbTable>> unit;
    if (reload) {
        std::vector<CDbTable *> tables;
        collectTransactionTables(tables);
        for (CDbTable *table : tables)
            unit.append(table);
    }
    rollbackStep(*this, "restoring the rows", [this] { restoreRows(m_dataSafe); });
    m_dataSafe.Clear();
    if (m_registered && m_registry)
        m_registry->RollbackTable(this);
    const QList<QPointer<CDbTable>> joined = m_joinedTables;
    for (const QPointer<CDbTable> &table : joined)
        if (table)
            rollbackStep(*table, "the rollback", [&table] { table->RollbackTransaction(); });
    m_inTransaction = false;
    if (m_transactionOwner) {
        for (const QPointer<CDbTable> &table : joined)
            if (table)
                rollbackStep(*table, "the end of the transaction",
                             [&table] { table->DoTransactionCanceled(); });
        rollbackStep(*this, "the end of the transaction", [this] { DoTransactionCanceled(); });
    }
    m_transactionOwner = false;
    m_commitRefused = false;
    m_takenRow.reset();
    forgetUnknownWrite();
    m_unitStored = false;
    m_storedBefore = false;
    m_transactionCache.clear();
    m_flaggedGroups.clear();
    m_joinedTables.clear();
    m_statementCached = false;
    if (reload)
        readUnitAgainAfterDiscard(unit);
}
