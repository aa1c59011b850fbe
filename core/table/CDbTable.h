#pragma once

#include "CClientDataSet.h"
#include "Variant.h"
#include "sql/CStmt.h"
#include "support/WindowMessages.h"
#include "table/CDbRunMark.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CDbTable;
class CDbSchema;
class CDbTableColumn;
class CDbTableColumnLookup;
class CDbTableColumns;
class CDbTableFieldValue;
class CDbTableInstanceMgr;
class CDbTableFieldValues;
class CDbTableLstEvtMaps;
class CDriverInfo;
class CObjectInfoRel;
class CSqlConnection;
class CSqlSelectLease;
class QSqlQuery;
class QSqlRecord;

// The allowed-action bits of a table object (and the right flags a form copies into them).
namespace DbTableAction {
enum : quint8 {
    Insert = 1,
    Edit = 2,
    Delete = 4,
    Query = 8,     // query-by-example
    Navigate = 16, // scrolling and showing archived rows
    Archive = 32,  // archive and restore
    All = 63,
};
}

// What happened to a written row, as the change log records it.
namespace DbRowChange {
enum : int { Inserted = 0, Updated = 1, Deleted = 2 };
}

// WM_DBFORMLINK, sent to a table object with QCoreApplication::sendEvent. WParam 1 takes the
// table's own dispatchers off its events, 2 puts them back and turns the handlers assigned
// meanwhile into listeners of the object in LParam (the form), 3 removes the listeners of the
// object in LParam. Any other WParam is left to the default handling.
class CDbFormLinkEvent : public QEvent
{
public:
    CDbFormLinkEvent(int wParam, QObject *lParam)
        : QEvent(WindowMessageType(WM_DBFORMLINK)), m_wParam(wParam), m_lParam(lParam)
    {
    }
    int WParam() const { return m_wParam; }
    QObject *LParam() const { return m_lParam; }

private:
    int m_wParam;
    QObject *m_lParam;
};

// One key pair of a master/detail relation.
struct CDbTableRelCondition
{
    QString MasterColumn;
    QString DetailColumn;
};

// The rows of a detail read ahead for many master rows at once (CDbTable::SetReadDetailsAhead).
struct CDbTableRowsAhead;

// A detail table related to its master by pairs of key columns. The master holds it; creating
// it makes it the detail's master relation.
class CDbTableRelation
{
public:
    CDbTableRelation(CDbTable *master, CDbTable *detail, const QString &name)
        : Master(master), Detail(detail), Name(name)
    {
    }

    CDbTable *Master;          // not owned
    QPointer<CDbTable> Detail; // not owned
    QString Name;
    std::vector<CDbTableRelCondition> Conditions;
    // While the master reads its details ahead: the detail's rows read last, by key.
    std::shared_ptr<const CDbTableRowsAhead> Ahead;
};

// A blob or memo value waiting in a client-side transaction for the row it belongs to.
struct CDbTableTransactionCacheBlob
{
    QString FieldName;
    Variant Value;     // bytes of a blob, text of a memo
    QString KeyNames;  // ";"-separated
    Variant KeyValues; // array
    // An edit's value is written only where the row still holds the value the edit began with
    // (Start), as every other changed column is: another user's memo saved meanwhile is the
    // save's conflict, never overwritten. A new row's values are not compared.
    bool Compared = false;
    Variant Start;
    // An edit that writes no row statement: the conditions its row must meet besides, as any
    // write of the row compares it (its required columns, the columns its unit's read took).
    QStringList Held;
    QVariantList HeldBinds;
};

// What a row write wrote (its columns and values, and the columns that identify its row with
// their values before), kept to read the row back. Defined with the table's internals.
struct CDbTableWriteRecipe;
struct CDbTableSentRow;
struct CDbTableUnknownWrite;

// A statement (and the blob writes of its row) waiting in a client-side transaction.
struct CDbTableTransactionCache
{
    bool IsDelete() const;

    CStmtBoundSql Bound;
    QString Text; // the literal form, for the trace (kept only while tracing)
    std::vector<CDbTableTransactionCacheBlob> Blobs;
    // What the statement does to its row (DbRowChange; -1: only blob writes). An UPDATE and a
    // DELETE must find their row at commit, as a single post must.
    int Change = -1;
    // The row write of an INSERT, UPDATE or DELETE: an UPDATE that counts no changed row asks
    // whether its row is there, and where the answer to the unit's COMMIT was lost, what it
    // sent is kept from it for what "stored" needs. Both are built only then.
    std::shared_ptr<const CDbTableWriteRecipe> Recipe;
};

// A saved copy of all rows of a table with the field flags at saving.
struct CDbTableDataSafe
{
    bool Saved = false;
    CDataSetRows Rows;
    int RecNo = 0;
    bool Filtered = false;
    QString RequiredFields;  // ";"-separated
    QString ReadOnlyFields;  // ";"-separated
    bool ReadFailed = false; // taken from a table that a failed reading left closed

    void Clear() { *this = CDbTableDataSafe(); }
};

// A method event of a table object: a single handler called with the table as sender.
using CDbTableNotify = std::function<void(CDbTable &)>;

// The table object: a client data set bound to one database table or view, or to no table
// (an in-memory table from declared columns). It generates the SELECT that fills it and the
// INSERT, UPDATE and DELETE that write each changed row from its statement (Stmt()), runs
// its own checks and virtual hooks for every data-set event and then the handlers that forms
// bound by event name.
//
// A table class declares itself in its constructor: SetTableName, SelectAllColumns or
// attributes on Stmt(), calculated and lookup columns, relations; it overrides the hooks it
// needs (new keys in AfterInsertHook, checks in BeforePostHook, ...). Register it with
// RegisterDbTableClass so that CreateDbTableByClassName can create it.
//
// Values always reach the server as bound values; the statement's literal text is what the
// trace shows. Prepared statements are kept per table object and reused.
class CDbTable : public CClientDataSet
{
    Q_OBJECT
public:
    explicit CDbTable(QObject *parent = nullptr);
    ~CDbTable() override;

    // A plain table object for a table: change-log flag as given, archive flag only when the
    // application archives and archive is true, then SetTableName (when a name is given).
    static std::unique_ptr<CDbTable> CreateForTable(const QString &tableName, bool changeLog = true,
                                                    bool archive = true);
    // The same steps on an object created already (of any table class).
    void InitForTable(const QString &tableName, bool changeLog, bool archive);

    // --- declaration ---
    void SetTableName(const QString &name);
    const QString &TableName() const { return m_tableName; }
    const QString &TableAlias() const { return m_tableAlias; }
    // Only before SetTableName; afterwards the statement keeps the alias it was built with.
    void SetTableAlias(const QString &alias) { m_tableAlias = alias; }
    CStmt *Stmt() const { return m_stmt.get(); }

    void SelectAllColumns(bool withBlobs = true);
    void LoadFieldDefs();

    // Columns (in-memory tables and declared calculated and lookup columns).
    void AddColumn(const QString &name, CFieldType type, int size = 0, int decimals = 0);
    // `shows`: the stored field(s) whose value the calculated column shows (";"-separated), so
    // that a message about them names them as the column is shown.
    void AddCalcColumn(const QString &name, CFieldType type, int size = 0, int decimals = 0,
                       const QString &shows = QString());
    void AddLookupColumn(const QString &name, const QString &keyFields,
                         const QString &lookupKeyFields, const QString &resultField,
                         CFieldType type, CClientDataSet *lookupDataSet, int size = 0,
                         int decimals = 0, bool cache = false);
    void RemoveLookupColumn(const QString &name);
    void ClearCalcColumns();
    void SetColumnVisible(const QString &name, bool visible);
    void AddColumnLike(const CField &field, const QString &name = QString());
    void AddColumnFromDef(const CFieldDef &def, const QString &name = QString());
    void CreateDataSetFromColumns();
    CDbTableColumns &DataColumns() const { return *m_dataColumns; }
    CDbTableColumns &CalcColumns() const { return *m_calcColumns; }
    CDbTableColumns &LookupColumns() const { return *m_lookupColumns; }

    // A plain in-memory copy with the source's columns; rows and field flags on request.
    static std::unique_ptr<CDbTable> CloneTable(CDbTable &source, bool copyRows,
                                                bool copyFieldProperties);
    static void CopyColumns(const CDbTable &source, CDbTable &target);
    static void CopyRows(CDbTable &source, CDbTable &target);
    using CClientDataSet::CopyRows;
    // The display format of a fixed-point field with that many decimals: grouped thousands,
    // at least one integer digit ("##,###,...,##0.00" for two).
    static QString BcdDisplayFormat(int scale);

    // --- opening and reading ---
    void Reopen();
    // The last reading of the table failed (a lost session, a server away) and left it closed:
    // it is not read yet, which is not the same as a table closed on purpose. Its search
    // ("Filter") stays possible, and its details show no rows of another record.
    bool ReadFailed() const { return m_readFailed && !Active(); }
    // Reads again the details that a failed reading left closed, before the record is changed:
    // a record is never edited with a detail that could not be read. Raises the failure.
    void ReadFailedDetailsAgain();
    // Whether the rows of the table's unit are due to be read again: their reading after a
    // discard failed. A move, a calculation or a paint does not read them; the next command
    // the user starts does (ReadAgainBeforeUse), and a calculation meanwhile leaves its fields
    // empty. A table whose rows are worked out from another's (SetRowsWorkedOutFrom) is due
    // where that one is.
    bool ReadAgainDue() const
    {
        return !m_readAgain.isEmpty() || (m_rowsFrom && !m_rowsFrom->m_readAgain.isEmpty());
    }
    // The table's rows are worked out in memory from another table's rows (a list of a
    // follow-up's dates): a move among them while that table's rows are due to be read again
    // reads that table first, with its own rule, and goes to the row of the same key
    // (PrimaryKeys) in the rows then worked out, or is refused with RecordLeftSearchMessage.
    void SetRowsWorkedOutFrom(CDbTable *source) { m_rowsFrom = source; }
    // Where a command or a move of the user starts (the data tool bar, a grid, a window's
    // side bar, a print, an export), before it takes the values the table holds: the rows due
    // are read first, with the rule of "Ändern" (readAgainBeforeCommand), on the record the
    // unit's owner shows whichever of its tables the command starts from. `givenRow`: a move
    // to that visible row of the rows of before (a click into a list), which ends on its
    // record as read again. True where a read ran; nothing where none is due or the table is
    // being edited or searched. Raises while the rows cannot be read, and
    // RecordLeftSearchMessage when the record given is gone.
    bool ReadAgainBeforeUse(int givenRow = -1);
    void ResetStatement();
    void ClearConditions();
    void ResetAndReopen();
    // Re-reads the current row by the ";"-separated key fields.
    void RefreshRecord(const QString &keyNames, bool notify = true);
    // Before the record shown leaves the program (a print, an export, a letter, an e-mail): the
    // current row read again by its primary key with the table's own read (its search and its
    // master's record), one statement, the controls told. True where it was read; false where
    // there is nothing to read (no row, an edit, a search, a table without a key or read as a
    // union). Where the read no longer finds it (deleted, or changed so that the search no
    // longer finds it), the rows are read again and RecordLeftSearchMessage is raised.
    bool ReadShownRecord();
    void EmptyTable();
    // The field's value in every stored row (storage order) as an array; Null when the table
    // is empty or has no such field. The cursor does not move.
    Variant GetFieldValues(const QString &fieldName, bool ignoreFilter = false) const;
    void RecalcFields();

    // --- writing ---
    // Edit state: UPDATE; insert state: INSERT; otherwise: prepares the SELECT.
    void WriteRecord();
    void DeleteSelectedRows();
    bool IsRecordModified() const;
    Variant GetOldFieldValue(const QString &fieldName) const;
    // Whether the stored row the record's last save took held another value of the column than
    // the edit began with: another user's change, which the record shows since, though its
    // value at edit start says nothing changed (a list built from the record renews its row).
    bool StoredRowChanged(const QString &fieldName) const;
    // Edit or insert state only: fields of the same name are copied silently.
    void AssignFieldValues(const CClientDataSet &source);
    // Writes a value into the current record without field events (an internal update).
    void SetFieldValueQuiet(CField &field, const Variant &value);

    // --- transactions (client side) ---
    virtual void StartTransaction();
    void AddToTransaction(CDbTable *other);
    virtual void CommitTransaction();
    virtual void RollbackTransaction();
    // Commits the transaction this table owns from the after-post event of its record: the
    // record and the rows of its unit are saved together. When the database refuses (the row
    // changed or deleted by another user meanwhile, a lost connection, a conflict), the post is
    // taken back and the error raised again: the record is edited or inserted once more with
    // what the user typed, the statements of that post leave the cache (the next save writes
    // them anew), the rows of joined tables stay in the transaction, and the rollback that
    // discards the unit reads the record and the joined tables again as the database holds
    // them now.
    void CommitPostedRecord();
    // Runs the save of the record being edited: `save` takes the input over from the controls
    // and posts the record. A failure that meets a lost or unreachable server while the record
    // is still in its edit or insert (a calculated field read as the input is taken over, the
    // record's own work before its unit) has stored nothing and kept the input: it is raised as
    // a refused save (RefusedSaveMessage). A conflict, a stored unit, a save of unknown outcome,
    // a refused save and the record's own checks are raised as they stand.
    void SaveEditedRecord(const std::function<void()> &save);
    // On the way to discarding (or leaving) a record whose last save had an unknown outcome
    // (VxSaveOutcomeUnknownError), a unit's or a post's on its own: the mark of that save's
    // transaction tells whether it is stored (CDbRunMark), whatever another user changed since.
    // Stored: what it sent becomes the record's edit start, so that the record's modified check
    // tells what was typed since; a unit's rollback then ends it through the commit's steps,
    // and cancelling the record shows the stored rows. Not stored (also a record whose outcome
    // is known): the discard goes ahead. Unknown: the fence got no answer (the database cannot
    // be reached, or the save's transaction is still open there), the save's mark is gone, or
    // the save wrote no mark (WhyOutcomeUnknown).
    // SettleInsertedRow: the record just posted inside a server transaction of the caller
    // whose COMMIT went without an answer, settled by that transaction's mark.
    enum class SavedOutcome { Stored, NotStored, Unknown };
    SavedOutcome SettleUnknownOutcome();
    // Why the outcome of the record's last save is still not known (SettleUnknownOutcome or a
    // write answered so): the database out of reach, the save's transaction still open there,
    // or its mark gone for good.
    CDbRunMark::Unsettled WhyOutcomeUnknown() const;
    // A command about to write on a table whose last write on its own had an unknown outcome
    // and whose record has gone since (Cancel keeps the outcome): settled first. True when it
    // is stored: the table is read again, so that it lists the stored row, and the command
    // writes only what is not there yet. Raises VxSaveOutcomeUnknownError while it cannot be
    // told. One that can never be told (its mark gone) is forgotten, the table read again and
    // then what shows its rows elsewhere (`showAgain`: a window's list built from them), and
    // raised once in words of its own: the next command goes ahead.
    bool SettleEarlierWrite(const std::function<void()> &showAgain = {});
    SavedOutcome SettleInsertedRow();
    // A record found stored by SettleUnknownOutcome, kept as stored instead of discarded: what
    // was typed since (in the record and the rows of its unit) is dropped and the record saved,
    // which writes nothing more, so that the save ends as it would have after its answer (a
    // unit through its commit's steps: income-tax years, generation, clean-up) and the record
    // shows what is stored. Raises what that save raises (VxStoredIncompleteError).
    void KeepStoredRecord();
    // The message of a save that stored nothing and kept the input, with the reason; the same
    // for every form, whichever step of the save the reason met.
    static QString RefusedSaveMessage(const QString &reason);
    static bool IsRefusedSaveMessage(const QString &message);
    // The message of a stored unit whose work after the commit failed, as the commit itself
    // tells it (VxStoredIncompleteError): that the record is stored, `missing` and the reason,
    // never asking to save again. Empty when `missing` is: nothing to tell, the failure is only
    // logged.
    static QString StoredIncompleteMessage(const QString &missing, const QString &reason);
    // The cause of a failure alone, for a message that says itself what is stored and what is
    // not: a refused save without its frame about the input, a lost session and a conflict
    // without their request to repeat, a road's sentence without the server's text under it.
    static QString FailureCause(const VxError &error);
    // Whether a rollback would take back changes besides the record this table edits: rows
    // written, changed or deleted since the transaction started, in this table or a table
    // joined to its transaction, or a record a joined table still edits that changed since it
    // began (RecordChangedSinceStart) or that `pendingInput` says has input not yet written
    // into it (the controls of a form). False outside a transaction.
    bool TransactionHasChanges(
        const std::function<bool(const CDbTable &joined)> &pendingInput = {}) const;
    // At most one row per value of `groupColumn` may carry `flagColumn` = 1 (a person's
    // standard address), also between two users saving at the same time. A save that writes
    // a row carrying the flag reads, inside its server transaction and with a locking read (a
    // second writer of the group waits for the first), the group's rows carrying it: one that
    // is not among this table's own rows carrying it (which its hooks look after) was stored
    // by another user meanwhile, and the save is refused with `conflictMessage` as a save of a
    // row changed meanwhile is: nothing is stored.
    void SetSingleFlagPerGroup(const QString &flagColumn, const QString &groupColumn,
                               const QString &conflictMessage);

    // --- archived rows and filters ---
    void ShowArchivedRows(bool showArchived, bool refreshLookups = true);
    // The data set's filter is the archive restriction (while archived rows are hidden), " AND "
    // and the caller's own part; callers set and read only their part.
    void SetUserFilter(const QString &filter);
    QString GetUserFilter() const;
    // force: filtering on; otherwise on exactly while the archive restriction is part of it.
    void UpdateFiltered(bool force = false);
    bool IsFilteredWithoutArchive() const;
    void ArchiveRow();
    void RestoreRow();
    const QString &ArchiveRestriction() const { return m_archiveRestriction; }

    // --- query-by-example ---
    void InitQuery();
    // Runs the search of the example row. A reading that fails leaves the table in its search
    // with the example row as typed (and the rows of before for "Abbruch"), and raises.
    void PostQuery();
    void CancelQuery();
    // In its search again because the search could not be read.
    bool SearchFailed() const { return m_queryMode && m_searchFailed; }

    // --- relations ---
    void RefreshDetails();
    // While held, a move of the cursor in browse state leaves what follows it due: the details'
    // reads, the table's own work after a scroll and the forms' (the values of the row are
    // taken as at every move). A grid holds it for moves the user queued faster than they can
    // be followed, so that the details are read once, for the row where the cursor stops.
    void HoldFollowing(bool hold) { m_holdFollowing = hold; }
    // A held move's follow not done yet.
    bool FollowDue() const { return m_followDue; }
    // Does what held moves left due, for the row current now; nothing when none is due. An
    // edit, an insert and a deletion do it first; a move not held follows its own row and an
    // opening its first one.
    void FollowNow();
    // The relation at that index, when it needs refreshing.
    void RefreshDetail(int index);
    // Every relation to that detail that needs refreshing.
    void RefreshDetail(CDbTable *detail);
    // On a detail: its master's key conditions and their values, on the copy of the statement
    // that an open runs. Nothing without a master relation.
    void AddMasterConditions(CStmt &stmt) const;
    void SetMasterParams(CStmtParams &params) const;
    int GetRelationCount() const { return int(m_relations.size()); }
    CDbTableRelation *GetRelation(int index) const;
    // A detail of the registered class (or a plain table for the table name), owned and freed
    // by this table. Key columns: a name or an array of names, paired by position.
    CDbTable *AddRelatedTable(const QString &className, const Variant &detailKeys,
                              const Variant &masterKeys, const QString &tableName);
    // Relates a table object that stays owned by its creator. The detail is read at once
    // where this table shows a row, else with its first row.
    void AddRelation(CDbTable *detail, const Variant &detailKeys, const Variant &masterKeys,
                     const QString &name);
    // For a run over many rows of this table that reads details of each row, and details of
    // those (a contract's account and the account's bank): while `rows` is above 0, a detail
    // related by one key column that is to follow the current row reads its rows for this and
    // the next rows (up to `rows` of them) with one statement, keeps them, and is filled from
    // them, without the server, for each of those rows, as a read would fill it (its own
    // details follow its current row). A detail filled so reads its own details the same way,
    // for all the rows read with it. What was read is what the database held then: for runs
    // that change none of the details. 0 ends it and forgets what was read.
    void SetReadDetailsAhead(int rows);

    // --- value lists, sorting and sorted search ---
    void TakeSnapshot(CDbTableFieldValues &list) const;
    // Appends the named field(s) (a name or an array of names) with their values in the given
    // stored row, or in the current row without one. Neither moves the cursor nor fires events.
    void ReadRowValues(const Variant &fieldNames, CDbTableFieldValues &list,
                       const CBookmark *storedRow = nullptr) const;
    void ReadRowValues(const Variant &fieldNames, CDbTableFieldValues &list, int storageRow) const;
    static void MakeFieldValues(const Variant &names, const Variant &values,
                                CDbTableFieldValues &list);
    void SortBy(const Variant &fields, bool descending = false);
    // Reads the table with its rows in the order SortBy gives them, in one read: sorted by the
    // server where the statement can sort by the fields, else read and sorted here. (A table
    // read and then sorted by the server is read twice: the sort reads it again.)
    void OpenSortedBy(const Variant &fields, bool descending = false);
    // Sorts the rows in memory and goes to the first row, which the table then tells as any
    // move to another row (details, AfterScroll): a window follows the row its list highlights.
    void SortLocally(const Variant &fields, bool descending = false);
    // After a reading of rows that were last sorted in memory (by a field the server cannot
    // sort by): puts them into that order again, which the reading did not keep. Nothing after
    // a sort by the server, whose order every reading keeps, or after a post.
    void SortAgainInMemory();
    // Puts rows the program placed itself (a batch of generated rows) into the order a reading
    // of the table would give them, without reading: by the fields the statement sorts by,
    // compared as the program compares them after a reading, and tells the move to the first
    // row as a reading does. False, the rows left as they are, where that order is not the
    // program's to give (a sort by an expression or in mixed directions, texts the server
    // collates its own way): the caller reads them again.
    bool ArrangeAsRead();
    bool FindSortedPosition(const Variant &keyFields, const Variant &keyValues, int &position);
    int GetSortedPosition(const Variant &keyFields, const Variant &keyValues);

    // --- event hooking ---
    CDbTableLstEvtMaps &Listeners() const { return *m_listeners; }
    // Handlers assigned to Events() meanwhile become listeners of the owner's group (the
    // group of no object for a null owner); the table's own dispatch is active again.
    void InstallEventDispatchers(QObject *owner = nullptr);
    // Leaves the events to what is assigned in Events() (nothing by then).
    void RemoveEventDispatchers();
    bool EventDispatchersInstalled() const { return m_dispatchersInstalled; }
    void WMDbFormLink(int wParam, QObject *lParam);
    // WM_DBACTION: mode Ask answers whether the action is allowed now, mode Execute carries
    // it out (a refused action ends silently). WM_DBDESCRIPTION answers the description.
    void WMDbAction(CDbActionEvent &message);
    void WMDbDescription(CDbDescriptionEvent &message);
    // "Neu" on a row still being edited, which a grid of detail rows posts first: allowed
    // where WMDbAction allows it once that row is posted (it asks for browse state).
    bool InsertAllowedOncePosted() const;

    // --- members that other code reads or sets directly ---
    bool InternalUpdate() const { return m_internalUpdate; }
    void SetInternalUpdate(bool on) { m_internalUpdate = on; }
    bool QueryMode() const { return m_queryMode; }
    void SetQueryMode(bool on) { m_queryMode = on; }
    quint8 AllowedActions() const { return m_allowedActions; }
    void SetAllowedActions(quint8 actions) { m_allowedActions = actions; }
    bool IsAllowed(quint8 action) const { return (m_allowedActions & action) != 0; }
    const QStringList &PrimaryKeys() const { return m_primaryKeys; }
    void SetPrimaryKeys(const QStringList &keys) { m_primaryKeys = keys; }
    CDbTableRelation *MasterRelation() const { return m_masterRelation; }
    void SetMasterRelation(CDbTableRelation *relation) { m_masterRelation = relation; }
    bool RefreshDetailsEnabled() const { return m_refreshDetailsEnabled; }
    void SetRefreshDetailsEnabled(bool on) { m_refreshDetailsEnabled = on; }
    bool WritesEnabled() const { return m_writesEnabled; }
    void SetWritesEnabled(bool on) { m_writesEnabled = on; }
    bool NoMasterConditions() const { return m_noMasterConditions; }
    // Whether the rows are those read for the master's current row: the table was read with the
    // relation's values the master's current row has now, and nothing but that read has put
    // rows in (emptied, searched or opened without reading: no). False without a master.
    bool ReadForCurrentMaster() const;
    void SetNoMasterConditions(bool on) { m_noMasterConditions = on; }
    bool ImplicitKey() const { return m_implicitKey; }
    void SetImplicitKey(bool on) { m_implicitKey = on; }
    bool Sorted() const { return m_sorted; }
    const Variant &SortFields() const { return m_sortFields; }
    bool InTransaction() const { return m_inTransaction; }
    bool ChangeLogEnabled() const { return m_changeLogEnabled; }
    void SetChangeLogEnabled(bool on) { m_changeLogEnabled = on; }
    bool ArchiveEnabled() const { return m_archiveEnabled; }
    void SetArchiveEnabled(bool on) { m_archiveEnabled = on; }
    bool Archivable() const { return m_archivable; }
    void SetArchivable(bool on) { m_archivable = on; }
    bool ArchiveActive() const { return m_archiveActive; }
    const QString &Description() const { return m_description; }
    void SetDescription(const QString &text) { m_description = text; }
    int TraceLevel() const { return m_traceLevel; }
    void SetTraceLevel(int level) { m_traceLevel = level; }
    bool IsWriting() const { return m_writing; }
    bool Archiving() const { return m_archiving; }
    // Column names that refer to another object, with the relation that says so.
    const QList<QPair<QString, const CObjectInfoRel *>> &ReferenceColumns() const
    {
        return m_referenceColumns;
    }

    // A column whose stored value the rows do not hold (the table class keeps it elsewhere,
    // as the user table keeps password hashes): a changed value of it is written, but never
    // compared with its value at edit start.
    void SetColumnCompared(const QString &name, bool compared);
    // While editing: takes the stored value of a column that the program writes behind this
    // table object (a mark set when other records change, a value derived from them) as the
    // column's value at edit start, so that the write condition finds the row as it is stored.
    // The record's own value is written when keepValue is set or this edit changed it;
    // otherwise the record takes the stored value and the column is not written. Every other
    // column keeps detecting another user's change. Call it from BeforePostHook with the value
    // read just before.
    void AdoptStoredValue(const QString &fieldName, const Variant &stored, bool keepValue);

    // Stored columns: what the table's own SELECT returns (name, type, required).
    const CFieldDefs &DbColumnDefs() const { return m_dbColumnDefs; }
    bool IsStoredColumn(const QString &name) const;
    // Raises VxError (TextTooLongMessage) for the first stored text column of the record whose
    // text is longer than the column holds (the size the schema gives it, in characters). A
    // text is never shortened without a word: the user shortens it. Every post runs it before
    // the row reaches the server.
    void CheckTextLengths() const;
    // "Der Text im Feld „Beruf“ ist zu lang: erlaubt sind höchstens 100 Zeichen, eingegeben
    // wurden 300." A field without label is left unnamed.
    static QString TextTooLongMessage(const QString &label, int limit, int length);
    // Neither stored nor a lookup column: calculated, joined or an expression. Never written.
    // In an in-memory table only the calculated columns are extra.
    bool IsExtraColumn(const CField &field) const;

    // The connection statements run on (the application manager's).
    CSqlConnection *Connection() const;
    CDriverInfo *Driver() const;

    // The twelve method events.
    CDbTableNotify OnInitQuery, OnPostQuery, OnCancelQuery;
    CDbTableNotify OnAfterInitQuery, OnAfterPostQuery, OnAfterCancelQuery;
    CDbTableNotify OnTransactionStarted, OnTransactionCommited, OnTransactionCanceled;
    CDbTableNotify OnBeforeArchivChange, OnAfterArchivChange, OnControlsEnabled;

    // Posting forgets the sort order; cancelling drops the values at edit start.
    void Post() override;
    void Cancel() override;

    // Runs a statement without result: bound values, the literal text for the trace. Returns
    // the number of rows affected (-1 when the server does not say). Raises VxError after
    // tracing it: with one of the messages below for a refusal the program knows, else with
    // the server's message.
    int ExecuteStatement(const CStmtBoundSql &bound, const QString &traceText);

    // A foreign key refused a deletion: other rows still refer to the row.
    static inline const QString DeleteRefusedMessage =
        QStringLiteral("Der Datensatz kann nicht gelöscht werden. Bitte prüfen Sie, ob noch "
                       "Abhängigkeiten bestehen");
    // A foreign key refused a new or changed row: a row it refers to is not there (any more).
    static inline const QString ReferenceRefusedMessage =
        QStringLiteral("Der Datensatz kann nicht gespeichert werden. Bitte prüfen Sie, ob die "
                       "Datensätze, auf die er verweist, noch bestehen.");
    // The read again before a command on the current record ("Ändern", "Löschen", a move, a
    // print or another use of its values) no longer found the record the command was given
    // among what the window's search finds (changed so that the search leaves it out, or
    // deleted): the command did nothing.
    enum class RecordCommand { Edit, Delete, Other };
    static QString RecordLeftSearchMessage(RecordCommand command);
    static QString RecordLeftSearchMessage(bool deletion)
    {
        return RecordLeftSearchMessage(deletion ? RecordCommand::Delete : RecordCommand::Edit);
    }
    // A strict server refused to cut a value to its column.
    static inline const QString ValueTooLongMessage =
        QStringLiteral("Der Datensatz kann nicht gespeichert werden: ein Text ist länger, als "
                       "sein Feld in der Datenbank fasst.");
    // The elapsed time as the trace writes it: "Time=" m ":" ss ":" zzz " min.".
    static QString FormatTraceTime(qint64 elapsedMs);

    // The literal text of the last INSERT, UPDATE or DELETE generated (as the trace shows it).
    QString LastStatementText() const;

protected:
    bool event(QEvent *e) override;

    // --- virtual hooks (empty here; table classes override them) ---
    virtual void AfterCancelHook() {}
    virtual void AfterCloseHook() {}
    virtual void AfterDeleteHook() {}
    virtual void AfterEditHook() {}
    virtual void AfterInsertHook() {}
    virtual void AfterOpenHook() {}
    virtual void AfterPostHook() {}
    // Whether this table's hooks work rows out from its record when it is posted as a table
    // joined to another table's unit (an asset's expiry follow-up, its tax years): its record
    // then takes the stored row when the unit is saved, as the unit's own record always does.
    // The other joined records are written as they are and cost no read.
    virtual bool WorksFromRecordInUnit() const { return false; }
    virtual void AfterRefreshHook() {}
    virtual void AfterScrollHook() {}
    virtual void BeforeCancelHook() {}
    virtual void BeforeCloseHook() {}
    virtual void BeforeDeleteHook() {}
    virtual void BeforeEditHook() {}
    virtual void BeforeInsertHook() {}
    virtual void BeforeOpenHook() {}
    virtual void BeforePostHook() {}
    virtual void BeforeScrollHook() {}
    virtual void OnCalcFieldsHook() {}
    virtual void OnDeleteErrorHook(const VxError &error, CDataAction &action) {}
    virtual void OnEditErrorHook(const VxError &error, CDataAction &action) {}
    virtual void OnFilterRecordHook(bool &accept) {}
    virtual void OnNewRecordHook() {}
    virtual void OnPostErrorHook(const VxError &error, CDataAction &action) {}
    virtual void FieldValidateHook(CField &field) {}
    virtual void FieldChangedHook(CField &field) {}
    virtual void FieldSetTextHook(CField &field, QString &text) {}
    // Refreshes the detail tables whose keys changed, then takes the current-row snapshot.
    virtual void CurrentRecordChanged();
    // Puts the stored rows into the order of the fields for SortLocally, the first row
    // current, without events. A table class may do it faster for a calculated field it can
    // work out from its stored columns once per row.
    virtual void ArrangeRowsBy(const Variant &fields, bool descending);

    virtual void DoInitQuery() { fire(OnInitQuery); }
    virtual void DoPostQuery() { fire(OnPostQuery); }
    virtual void DoCancelQuery() { fire(OnCancelQuery); }
    virtual void DoAfterInitQuery() { fire(OnAfterInitQuery); }
    virtual void DoAfterPostQuery() { fire(OnAfterPostQuery); }
    virtual void DoAfterCancelQuery() { fire(OnAfterCancelQuery); }
    virtual void DoTransactionStarted() { fire(OnTransactionStarted); }
    virtual void DoTransactionCommited() { fire(OnTransactionCommited); }
    // Runs for every table of a unit inside its server transaction, after the unit's
    // statements and before its COMMIT: rows that belong to the unit without being cached by
    // it are written here, stored with the unit or not at all. A failure rolls the unit back
    // as a refused statement does (the tables keep their caches), so the hook runs again at
    // the next save.
    virtual void DoBeforeServerCommit() {}
    // Runs one step of the work that follows a stored commit (DoTransactionCommited and what it
    // calls). The unit is stored by then: a failure does not end that work, the steps after it
    // still run, and the commit raises VxStoredIncompleteError at its end, telling the user that
    // the record is stored and `missing` (what the step leaves undone; empty: said in general).
    // Outside the work after a commit the failure is raised as it is.
    static void RunAfterCommit(const QString &missing, const std::function<void()> &step);
    virtual void DoTransactionCanceled() { fire(OnTransactionCanceled); }
    virtual void DoBeforeArchivChange() { fire(OnBeforeArchivChange); }
    virtual void DoAfterArchivChange() { fire(OnAfterArchivChange); }
    virtual void DoControlsEnabled() { fire(OnControlsEnabled); }

    // --- the platform's data set ---
    void OpenCursor() override;
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoAfterClose() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforeEdit() override;
    void DoAfterEdit() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoBeforeCancel() override;
    void DoAfterCancel() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoBeforeScroll() override;
    void DoAfterScroll() override;
    void DoAfterRefresh() override;
    void DoOnNewRecord() override;
    void DoOnCalcFields() override;
    void DoOnFilterRecord(bool &accept) override;
    bool UsesFilterRecord() const override;
    void DoOnPostError(const VxError &error, CDataAction &action) override;
    bool KeepsPostedRecord() const override;
    void DoOnEditError(const VxError &error, CDataAction &action) override;
    void DoOnDeleteError(const VxError &error, CDataAction &action) override;
    void DoFieldValidate(CField &field) override;
    void DoFieldChange(CField &field) override;
    void DoFieldSetText(CField &field, QString &text, bool &handled) override;
    void DataEvent(CDataEvent event, int info) override;

private:
    struct PreparedCache;
    struct PreparedQuery;
    using WriteRecipe = CDbTableWriteRecipe;
    friend class CDbTableInternalUpdate;
    // While it lives, this thread's saves are work after another post: they read no stored
    // row back.
    struct WorkAfterPostScope
    {
        WorkAfterPostScope();
        ~WorkAfterPostScope();
        WorkAfterPostScope(const WorkAfterPostScope &) = delete;
        WorkAfterPostScope &operator=(const WorkAfterPostScope &) = delete;
    };
    friend class CDbRowBatch;
    enum : quint8 { FlagWritable = 1, FlagBlob = 2 };

    void loadDbColumnDefs();
    bool columnDefsFromCatalogue(const QList<CDbSchema> &schemas);
    CFieldDef keyRequired(CFieldDef def) const;
    // The columns a read of the statement would give (LoadFieldDefs), where this table's and
    // the joined tables' columns in the catalogue tell them without asking the server (derived
    // tables, the archive restriction's and a UNION of the table itself, included).
    std::optional<QSqlRecord> knownResultColumns(const CStmt &select) const;
    CFieldDef fieldDefOfColumn(const CDbTableColumn &column) const;
    CFieldDefs fieldDefsFromColumns() const;
    void saveRows(CDbTableDataSafe &safe) const;
    void restoreRows(CDbTableDataSafe &safe);
    // After a search that could not be read: the table in its search again, with the values
    // typed (`typed`, the example row's values before the search began).
    void resumeQuery(const std::vector<Variant> &typed) noexcept;
    // Query mode over an empty table: the example row only, calculated fields read-only.
    void enterQueryRows();
    // The search's steps from the form's hook to the reading.
    void runQuery();
    // The reading of this table failed: its details are closed (their rows belong to another
    // record), and its commands learn that it was not read.
    void noteFailedRead() noexcept;
    // A detail not read when its master's record changed (the reading of a detail before it
    // failed): closed and unread like one whose reading failed, unless its rows are being
    // edited or belong to an open transaction.
    void leaveUnread() noexcept;
    // `follow`: the details follow the current record first; `work` runs also when one of
    // them could not be read, whose failure is raised after it.
    void followRecordThen(bool follow, const std::function<void()> &work);
    std::unique_ptr<CStmt> selectStatement(bool forFieldDefs);
    bool addRecordKeyConditions(CStmt &select, const QString &keyNames, const QString &valuePrefix,
                                bool made) const;
    void takeReadRow(const QSqlQuery &query);
    // Gives the statement's text sorts the dialect's collation clause
    // (CDriverInfo::TextSortCollationSql), the others none.
    void collateTextSorts();
    CSqlSelectLease runSelect(CStmt &select, bool noRows);
    void rebuildColumns(const QSqlRecord &record);
    void numberImplicitKey();
    void applyReadOnlyFlags();
    void callListeners(const QString &eventName);
    // What follows a scroll: the details, then the table's and the forms' work after it.
    void followScroll();
    void takeCurrentRowSnapshot();
    bool currentRowArchived() const;
    bool isWriteKey(const CField &field) const;
    bool hasBlobFields() const;
    // Whether the post writes this blob or memo column after its row: a new row the binary
    // blobs with a value (the others stay Null; its text memos go with its INSERT), a changed
    // row the ones whose value differs from the edit start, its text memos only where the row
    // has no UPDATE of its own that carries them (memosWithRow false).
    bool blobToWrite(const CField &field, bool inserted, bool memosWithRow) const;
    bool hasBlobsToWrite(bool inserted, bool memosWithRow) const;
    const std::vector<quint8> &fieldFlags() const;
    const CDbTableFieldValue *editStartEntry(const CField &field) const;
    void collectWriteKeys(WriteRecipe &recipe, bool useEditStart) const;
    // The same with the row's values before the write given by field index.
    void collectWriteKeys(WriteRecipe &recipe,
                          const std::function<Variant(int field)> &oldValue) const;
    // exact: text columns compared byte for byte, whatever their collation says.
    void addKeyConditions(CStmt &stmt, const WriteRecipe &recipe, bool exact = false) const;
    std::unique_ptr<CStmt> buildWriteStmt(const WriteRecipe &recipe) const;
    void writeUpdate();
    // The stored row taken at a save (CDbTableStoredRow.cpp): whether this post takes it, the
    // columns it takes, their stored values, and the record given them.
    bool takesStoredRowAtPost() const;
    std::vector<int> storedRowColumns() const;
    std::optional<QVariantList> readStoredColumns(const std::vector<int> &columns, bool written);
    void adoptStoredColumns(const std::vector<int> &columns, const QVariantList &stored);
    void takeStoredRowsOfUnit();
    // A unit's read: one SELECT of the columns by the record's key before the row is written,
    // with the columns of the tables the statement joins by LEFT OUTER JOIN that the record
    // shows (`joined`, taken into the record but not compared at the commit); locking
    // (CDriverInfo::SelectForUpdateSql), the columns alone, inside the commit's transaction.
    std::unique_ptr<CStmt> storedRowSelect(const std::vector<int> &columns,
                                           const std::vector<int> &joined, bool written) const;
    std::optional<QVariantList> runStoredRowSelect(CStmt &select, qsizetype count);
    std::optional<QVariantList> readTakenRowLocked();
    // The record's columns shown from tables its statement joins by LEFT OUTER JOIN alone,
    // unchanged since the edit began.
    std::vector<int> joinedRowColumns() const;
    // Whether a statement of the open unit writes the record's row (by its key).
    bool rowWrittenInUnit() const;
    // The stored row a unit's read took holds until the commit: the unit's first statement on
    // the row compares the taken columns with what was read (takenRowConditions), and a row
    // the unit writes no statement on is read again, locked, inside the commit's transaction
    // (takenRowChanged). The values as the driver handed them, so that only a change counts,
    // never another representation of the same value.
    struct TakenRow
    {
        std::vector<int> columns;
        QVariantList stored;
        bool compared = false; // a statement of the unit compares them
    };
    // The conditions of the taken columns the recipe does not write (a column it writes
    // compares what was read instead of its converted value at edit start); nothing after the
    // unit's first statement on the row.
    void takenRowConditions(WriteRecipe &recipe);
    void takenRowConditions(QStringList &conditions, QVariantList &binds);
    // Inside the commit's transaction, for a row the unit read and writes nothing on: whether
    // another user has changed a taken column since the read, or deleted the row.
    bool takenRowChanged();
    // The required columns of an edit that writes no row statement, at their values at edit
    // start, as conditions of its blob write (the columns any save of the row compares).
    void requiredColumnConditions(const QStringList &keyNames, QStringList &conditions,
                                  QVariantList &binds) const;
    void writeInsert();
    void writeDelete();
    // Runs the write; when it is a unit of its own, again after a conflict with another session.
    void writeOwnUnit(void (CDbTable::*write)());
    bool postRunsSeveralStatements(bool rowStatement, bool blobs) const;
    WriteRecipe &newRecipe(quint8 kind);
    void runWrite(int change);
    // The bound text of a recipe's statement, rendered once per shape.
    QString sqlOfRecipe(const WriteRecipe &recipe);
    // Runs the statement of a recipe (sql: its bound text), or keeps it in the open
    // transaction's cache, and checks the rows it changed as a post does. The trace text is
    // asked only while tracing; without one the bound text with its values is traced. A row the
    // program generated (`generated`) whose every value is made (GeneratedMadeValue) is run as
    // a statement of made values.
    void writeRecipe(const WriteRecipe &recipe, const QString &sql, int change,
                     const std::function<QString()> &traceText, bool generated = false);
    // Runs a statement whose every value the program made now (one text where the driver sends
    // such statements so), traced and its failure raised as every statement of the table's;
    // the rows it affected (-1: the server does not say).
    int runMade(const CMadeSql &statement);
    // Raises what a row write that affected that many rows tells: its row changed or deleted
    // by another user meanwhile, or not created.
    void checkWritten(const WriteRecipe &written, int change, int affected);
    // New rows (recipes of inserts, all with the same columns) written now, several to an
    // INSERT: a statement whose values the program made (numbers, flags, amounts, days) goes
    // as one text where the driver sends such statements so, any other is bound. Each
    // statement must create all of its rows.
    void insertRows(const std::vector<WriteRecipe> &rows);
    // A statement of its own (a DELETE of many rows) run now or kept in the transaction cache;
    // its row count is not checked.
    void writeBound(const CStmtBoundSql &bound);
    int runStatement(const QString &sql, const std::function<void(PreparedQuery &)> &bind,
                     const QString &traceText);
    // The SELECT that finds the row by the recipe's key columns and values; exact: its text
    // columns byte for byte.
    CStmtBoundSql existsQuery(const WriteRecipe &recipe, bool exact = false);
    bool rowExists(const CStmtBoundSql &exists);
    // What the run's mark says of a write whose answer was lost (CDbRunMark).
    enum class UnitReadBack { Stored, NotStored, Unreadable };
    // Runs the write of a post (`write`: its statements and the COMMIT of its own server
    // transaction; `rowStatement`: it writes the row of m_scratchWrite). A post that is a unit
    // of its own (no client transaction, no server transaction of a caller) whose answer is
    // lost with the session is settled by its mark and goes on where it is stored, telling so
    // after the post (m_postSettled); still unknown, it is kept for the record
    // (m_unknownWrite) and settled before its next write. Its stored write is
    // noted in m_postStored: what follows the post is work after the commit.
    void runPost(int change, bool ownTransaction, bool rowStatement,
                 const std::function<void()> &write);
    // `rowWritten`: m_lastWrite is the recipe of the post whose answer was lost; `mark`: the
    // number of its transaction's mark (0: none was written).
    void settleLostPost(int change, bool rowWritten, qint64 mark);
    // A post whose write is known not stored after its session was lost: the input is kept.
    [[noreturn]] void raiseLostPostNotStored(int change);
    // What a write whose outcome is unknown sent, kept for what "stored" needs (the values
    // that become the edit start, the cache entries that leave the unit): a row as a recipe
    // (and the blobs written with it) sent it; the row of a post on its own from the record.
    // Whether it is stored is never read from these values: the mark of its transaction
    // decides (settleUnknownWrite).
    CDbTableSentRow sentRowOfRecipe(int change, const WriteRecipe &recipe) const;
    void sendBlob(CDbTableSentRow &row, const QString &fieldName, const Variant &value) const;
    CDbTableSentRow sentRowOfPost(int change, bool rowWritten) const;
    static std::unique_ptr<CDbTableUnknownWrite>
    unknownWriteOfUnit(const std::vector<CDbTable *> &tables);
    // Stored, not stored, or not known now, by the mark of the record's transaction; the fence
    // runs where it is pending (CDbRunMark::OutcomeOf).
    static UnitReadBack settleUnknownWrite(const CDbTableUnknownWrite &record);
    // Why settleUnknownWrite answered Unreadable.
    static CDbRunMark::Unsettled whyUnreadable(const CDbTableUnknownWrite &record);
    // Before the next write of a record whose last save had an unknown outcome: settled first.
    // Still unknown raises so; another user's change raises the conflict; stored: the rows it
    // sent leave the unit's caches and what it sent becomes the edit start, so that the
    // write that follows writes only what was typed since (true: a deletion found done).
    bool settleBeforeWrite(int change);
    // The pending unknown write settled by its mark: true when stored; not stored (or no mark
    // to read it by) forgets it; still unknown raises so. Where it can never be told (its mark
    // gone) and no record holds it any more (unknownWriteLeft), it is forgotten instead
    // (forgetWriteWhoseMarkIsGone).
    bool unknownWriteStored(const std::function<void()> &showAgain = {});
    // The record the pending write was for is no longer the one being edited: discarded while
    // its outcome could not be told, or the write deleted it. Never inside a unit, whose
    // rollback forgets the write.
    bool unknownWriteLeft() const;
    // A write whose outcome can never be read, met by a later command of the table: kept, it
    // would refuse every command with the same message. Forgotten, with the rows read again
    // (once the record being typed is saved or discarded), and raised once: why it cannot be
    // told and how to check what is stored.
    [[noreturn]] void forgetWriteWhoseMarkIsGone(bool deletion,
                                                 const std::function<void()> &showAgain);
    // True when the record is a row the write sent.
    bool adoptSentValues(const CDbTableUnknownWrite &record);
    // Whether every row a stored write sent (the record's own and the other rows of its unit)
    // still holds what the write sent (its key and the columns it wrote, blobs aside), and no
    // row it wrote is gone: the check of the write that follows it, so that another user's
    // change of any of them since is that write's conflict.
    bool sentRowStillHeld(const CDbTableUnknownWrite &record);
    static void dropSentEntries(const CDbTableUnknownWrite &record);
    void forgetUnknownWrite();
    // The unit's last commit was found stored at the discard: its rollback ends it through the
    // commit's steps instead, without what was typed since.
    bool endStoredUnit();
    // The message of a write that did not find its row exactly once (no changed row with the
    // row still there, as the exists query finds it, is success for an UPDATE); empty when it
    // did.
    QString rowCountProblem(int change, int affected, const CStmtBoundSql &exists);
    void logRowChange(int change, bool cached);
    // Archived rows.
    bool hasChangeLog() const;
    void readObjectInfo();
    void decideArchiveActive();
    void addArchiveColumns(CStmt &select, std::unique_ptr<CStmt> archiveStmt) const;
    void checkArchivedMaster(CField &field);
    void changeArchiveState(bool archive);
    void writeCurrentBlobs(bool inserted, bool memosWithRow);
    // A blob or memo column to write, with the value it must still hold where it is compared.
    struct BlobColumn
    {
        const CField *field = nullptr;
        Variant value;
        bool compared = false;
        Variant start;
    };
    using BlobColumns = std::vector<BlobColumn>;
    // The field's value as the post writes it; an edit's compared with its value at edit start
    // (a column whose stored value the rows do not hold aside).
    BlobColumn blobColumnOf(const CField &field, bool inserted) const;
    void writeCachedBlob(const CDbTableTransactionCacheBlob &blob);
    // `held`: conditions the row must meet besides (with their values in `heldBinds`).
    void writeBlobColumns(const QString &keyNames, const BlobColumns &columns,
                          const Variant &keyValues, const QStringList &held = {},
                          const QVariantList &heldBinds = {});
    void collectBlobKeys(QStringList &names, QVariantList &values) const;

    // Transactions: the commit runs the work of a whole transaction tree in one server
    // transaction and finishes the tables only after the server committed.
    void collectTransactionTables(std::vector<CDbTable *> &tables);
    void applyProgramOrder();
    // After the rows were put in order in memory: the move to the first row, told.
    void tellArrangedMove();
    size_t trailingDeletesStart() const;
    // Whether change-log or archive rows of the table wait in its registry for the commit.
    bool logRowsCached();
    void runCacheEntries(size_t from, size_t to);
    std::optional<WriteRecipe> insertWithLaterUpdates(size_t insert, size_t to,
                                                      std::vector<bool> &folded);
    void finishCommit();
    void takeBackRefusedPost();
    void reloadAfterRefusedCommit(const QList<QPointer<CDbTable>> &joined);
    // The rows of a unit found stored, read again once what was typed since is dropped. When
    // that read fails, the unit's other tables are emptied rather than show typed rows as
    // stored (or rows from before the save), and every table of the unit reads them again
    // before its next command (readAgainIfDue); `tell`: the failure is raised as the window's
    // message, else logged.
    void readStoredUnitAgain(const QList<QPointer<CDbTable>> &unit, bool tell);
    // The unit's tables, whose rows could not be read: emptied but for this one and those being
    // edited, and read again before their next command.
    void noteUnitUnread(const QList<QPointer<CDbTable>> &unit);
    // A step after the commit of a unit whose save before was found stored and which wrote
    // what was typed since: its rows as the database holds them now, another user's change
    // since included; a read that fails is missing from the stored unit.
    void readCommittedUnitAgain(const QList<QPointer<CDbTable>> &unit);
    // The rows of a unit whose save was refused or of unknown outcome, read again after the
    // discard's rollback. A rollback completes on the client: a read that fails leaves the unit
    // unread (noteUnitUnread), and the discard then says so (Cancel).
    void readUnitAgainAfterDiscard(const QList<QPointer<CDbTable>> &unit) noexcept;
    // Reads the unit again when due; any failure leaves it due.
    void readAgainIfDue();
    // readAgainIfDue before a command on the current record (`givenRow`: on that visible row
    // of the rows of before instead): it goes on only with the record it was given, and with
    // the one the unit's owner showed, each found again where the read left the cursor
    // elsewhere; else the command is refused with RecordLeftSearchMessage, the rows the read
    // found shown. A command other than "Ändern" and "Löschen" where neither showed a record
    // goes on over the rows read.
    void readAgainBeforeCommand(RecordCommand command, int givenRow = -1);
    // The single flag per group: the group of the row just written when it carries the flag,
    // and the conflict message when a group written since the last check holds the flag on a
    // row not among the table's own flagged rows (empty when none does).
    void noteFlaggedRow(int change);
    bool writesFlaggedRow() const;
    QString flaggedGroupsProblem();
    QStringList ownFlaggedKeys(const QVariant &group) const;
    // Outside a transaction, after the row's statement: raises the conflict at once.
    void checkFlaggedGroupsNow();
    // Relations.
    bool relationNeedsRefresh(const CDbTableRelation &relation) const;
    // The master's values of the relation a read of this detail restricts to; none without a
    // master or where its conditions are left out.
    std::optional<QVariantList> masterValuesOfRead() const;
    void refreshRelation(CDbTableRelation &relation);
    // Reading details ahead: fills the detail from the rows read ahead for the current row's
    // key, reading them first where they are not read yet; false where the relation is not
    // read ahead (more than one key column, a Null key, a detail without its master's
    // conditions).
    bool fillFromRowsAhead(CDbTableRelation &relation);
    std::shared_ptr<const CDbTableRowsAhead> readRowsAhead(const CDbTableRelation &relation,
                                                           const Variant &key);
    void stopReadingAhead();
    void detailDestroyed(QObject *detail);

    void fire(const CDbTableNotify &handler)
    {
        if (handler)
            handler(*this);
    }

    QString m_tableName;
    QString m_tableAlias;
    std::unique_ptr<CStmt> m_stmt;
    std::unique_ptr<CDbTableFieldValues> m_editStartValues; // none outside an edit
    std::vector<Variant> m_currentRow;                      // the current-row snapshot
    std::unique_ptr<CDbTableColumns> m_dataColumns;
    std::unique_ptr<PreparedCache> m_prepared; // the internal query: prepared per text
    bool m_writing = false;
    bool m_sorted = false;
    Variant m_sortFields;
    // How the last sort ordered the rows: for SortAgainInMemory.
    bool m_sortedInMemory = false;
    bool m_sortDescending = false;
    // The order SortBy had the server sort by, applied again to the rows of every open.
    Variant m_orderFields;
    bool m_orderDescending = false;
    bool m_internalUpdate = false;
    CDbTableRelation *m_masterRelation = nullptr;
    std::vector<std::unique_ptr<CDbTableRelation>> m_relations;
    std::vector<std::unique_ptr<CDbTable>> m_relatedTables;
    bool m_refreshDetailsEnabled = true;
    // Reading details ahead (SetReadDetailsAhead): the rows ahead of the current one, on the
    // table of the run; on a detail filled from rows read ahead, all the rows read with it;
    // on a detail reading them, its master's key values to read.
    int m_readAheadRows = 0;
    std::shared_ptr<const CDataSetRows> m_rowsReadWith;
    QVariantList m_masterValuesAhead;
    std::unique_ptr<CDbTableColumns> m_calcColumns;
    std::unique_ptr<CDbTableColumns> m_lookupColumns;
    std::unique_ptr<CDbTableLstEvtMaps> m_listeners;
    CBookmark m_positionBeforeInsert;
    bool m_returning = false;
    bool m_queryMode = false;
    bool m_readFailed = false;
    bool m_searchFailed = false;
    // The master's values of the relation the rows were read for (OpenCursor), while nothing
    // but reading has put rows in (ReadForCurrentMaster).
    std::optional<QVariantList> m_readForMaster;
    // The opening has followed its first row, which it tells again as a scroll next
    // (DoAfterScroll); set while that scroll follows the row again (relationNeedsRefresh).
    bool m_openedRowFollowed = false;
    bool m_repeatingOpenedRow = false;
    // Moves held (HoldFollowing) and whether one of them has not been followed yet.
    bool m_holdFollowing = false;
    bool m_followDue = false;
    CDbTableDataSafe m_dataSafe;
    // Query-by-example keeps the rows of before apart from the transaction's copy, so that a
    // search inside a transaction does not change what a rollback restores.
    CDbTableDataSafe m_querySafe;
    bool m_destroying = false;
    quint8 m_allowedActions = DbTableAction::All;
    CFieldDefs m_dbColumnDefs;
    bool m_inTransaction = false;
    bool m_transactionOwner = false;
    std::vector<std::unique_ptr<CDbTableTransactionCache>> m_transactionCache;
    QList<QPointer<CDbTable>> m_joinedTables;
    bool m_statementCached = false;
    // Where the current post began in the cache and the cached change log, and where the
    // cursor was before the record it posts was inserted (CommitPostedRecord).
    size_t m_postCacheMark = 0;
    int m_postLogMark = 0;
    CBookmark m_postPositionBeforeInsert;
    // The commit of this owner's transaction was refused: its rollback reads the rows again.
    bool m_commitRefused = false;
    // The last commit of this unit sent its COMMIT and could not learn whether the server
    // stored it (VxSaveOutcomeUnknownError): the next save of the unit settles it.
    bool m_outcomeUnknown = false;
    // The record's own statements of that commit, taken out of the cache with its post
    // (takeBackRefusedPost), for the settling at a discard; and the key of the record that
    // was found stored there, for the rollback's re-read.
    std::vector<std::unique_ptr<CDbTableTransactionCache>> m_unknownPost;
    // What the save of unknown outcome sent (a unit's or a post's on its own) and the mark
    // that settles it; none where its transaction wrote no mark.
    std::unique_ptr<CDbTableUnknownWrite> m_unknownWrite;
    // The record of that save is no longer being edited (unknownWriteLeft).
    bool m_unknownWriteLeft = false;
    // A write whose mark is gone was forgotten while a record was being typed: the rows are
    // read again once that record is saved or discarded.
    bool m_readAfterRecord = false;
    // That save was found stored: the record being inserted is stored (its next save writes
    // only what differs from what was sent), the unit's rollback ends through the commit's
    // steps, a cancel reads the stored rows again; a commit that writes nothing more says
    // that everything was stored by the save before.
    bool m_storedInsert = false;
    bool m_unitStored = false;
    bool m_reloadAfterCancel = false;
    bool m_storedBefore = false;
    QStringList m_storedKeyNames;
    QVariantList m_storedKey;
    // The unit (its owner first) whose rows could not be read again after it was found stored:
    // read before this table's next command.
    QList<QPointer<CDbTable>> m_readAgain;
    QPointer<CDbTable> m_rowsFrom;
    QString m_singleFlagColumn;
    QString m_singleFlagGroupColumn;
    QString m_singleFlagMessage;
    QVariantList m_flaggedGroups; // written, not yet checked
    bool m_writesEnabled = false;
    bool m_scrollAllowed = false;
    QStringList m_primaryKeys;
    QList<QPair<QString, const CObjectInfoRel *>> m_referenceColumns;
    bool m_noMasterConditions = false;
    bool m_implicitKey = false;
    bool m_silentSet = false;
    bool m_changeLogEnabled = true;
    bool m_archiveEnabled = false;
    bool m_archivable = false;
    bool m_archiveActive = false;
    QString m_archiveRestriction;
    QString m_userFilter;
    QString m_description;
    QStringList m_uncomparedColumns;
    std::unique_ptr<TakenRow> m_takenRow; // of the unit being saved
    // The columns whose stored value the last save's read found changed since the edit began.
    QStringList m_storedRowChanged;
    bool m_archiving = false;
    int m_traceLevel = 0;
    qint64 m_openTime = 0;
    bool m_dispatchersInstalled = true;
    bool m_registered = false;
    std::unique_ptr<CStmt> m_lastStmt;           // of DeleteSelectedRows
    std::unique_ptr<WriteRecipe> m_lastWrite;    // of the last row written
    std::unique_ptr<WriteRecipe> m_scratchWrite; // being built
    QHash<QByteArray, QString> m_shapeSql;       // bound text per shape of a row write
    QString m_lastWriteSql;                      // bound text of m_lastWrite
    // The last post's write was stored on its own (runPost); told after the post where its
    // answer was lost and the database was asked (the text; "gelöscht" for a deletion).
    bool m_postStored = false;
    QString m_postSettled;
    // What the last discard could not read again (the window's message), empty when it could.
    QString m_notReadAfterDiscard;
    QPointer<CDbTableInstanceMgr> m_registry;
    mutable quint64 m_flagsGeneration = 0;
    mutable std::vector<quint8> m_fieldFlags;
};

// Sets the internal-update flag of a table for the lifetime of the guard and restores the
// previous value after it (also when an exception leaves the scope).
class CDbTableInternalUpdate
{
public:
    explicit CDbTableInternalUpdate(CDbTable &table)
        : m_table(table), m_previous(table.m_internalUpdate)
    {
        table.m_internalUpdate = true;
    }
    ~CDbTableInternalUpdate() { m_table.m_internalUpdate = m_previous; }
    CDbTableInternalUpdate(const CDbTableInternalUpdate &) = delete;
    CDbTableInternalUpdate &operator=(const CDbTableInternalUpdate &) = delete;

private:
    CDbTable &m_table;
    bool m_previous;
};

// Empties, closes and frees the table and clears the holder.
void FreeDbTable(std::unique_ptr<CDbTable> &table);

// --- class registry of table classes ---
using CDbTableFactory = std::function<std::unique_ptr<CDbTable>()>;
// Each module registers its table classes once at start (explicit calls, so that the linker
// cannot drop a registration). A second registration of a name replaces the first.
void RegisterDbTableClass(const QString &className, CDbTableFactory factory);
template <class T> void RegisterDbTableClass(const QString &className)
{
    RegisterDbTableClass(className, [] { return std::unique_ptr<CDbTable>(new T()); });
}
void UnregisterDbTableClass(const QString &className);
bool IsDbTableClassRegistered(const QString &className);
// A new object of the registered table class; none for an unknown name.
std::unique_ptr<CDbTable> CreateDbTableByClassName(const QString &className);
