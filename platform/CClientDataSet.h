#pragma once

#include "CDataSetFilter.h"
#include "CField.h"
#include "CFieldDef.h"
#include "Variant.h"
#include "VxError.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

enum class CDataSetState : quint8 {
    Inactive,
    Browse,
    Edit,
    Insert,
    CalcFields, // while calculated and lookup fields of a row are computed
    Filter,     // while the filter-record handler looks at a row
};

// What an error handler of post, edit or delete decides.
enum class CDataAction : quint8 {
    Fail,  // raise the error (the default)
    Abort, // end silently (VxAbort)
    Retry, // try the operation again
};

// Notifications that a data set sends to what shows it (and to DataEvent overrides).
enum class CDataEvent : quint8 {
    FieldChange,     // info: field index; a value of the active record changed
    RecordChange,    // info: row; a shown row changed as a whole (posted, cancelled)
    RecordInserting, // info: row; a row is about to appear at that position
    RecordInserted,  // info: row; it appeared (always after RecordInserting)
    RecordRemoving,  // info: row; the row at that position is about to disappear
    RecordRemoved,   // info: row; it disappeared (always after RecordRemoving)
    DataSetChange,   // everything may have changed
    DataSetScroll,   // info: row; the cursor moved there
    LayoutChange,    // fields, their visibility or labels changed
    UpdateState,     // the state changed
    CheckBrowseMode, // editors should hand their pending text to the fields now
};

enum class CLocateOption : quint8 {
    CaseInsensitive = 1,
    PartialKey = 2,
};
Q_DECLARE_FLAGS(CLocateOptions, CLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(CLocateOptions)

// A stored row's identity. It stays valid while the row lives, across inserts, deletes and
// filtering of other rows; emptying or reloading the data set invalidates all bookmarks.
class CBookmark
{
public:
    CBookmark() = default;
    bool IsValid() const { return m_value != 0; }
    bool operator==(const CBookmark &) const = default;

private:
    friend class CClientDataSet;
    explicit CBookmark(quint64 v) : m_value(v) {}
    quint64 m_value = 0;
};

// A copy of all stored rows (data fields only) and of the cursor position: for a data safe
// that restores a table's rows later, and for reordering rows outside the data set.
struct CDataSetRows
{
    QStringList fieldNames;         // the data fields, in field order
    std::vector<QVariantList> rows; // storage order, hidden rows included
    qsizetype currentRow = -1;      // storage index of the current row, -1 when none
    int recNo = 0;                  // record number at copying (0 when none)
};

// Assignable handlers of the data-set events. The protected Do... hooks call them; a subclass
// that overrides a hook decides itself whether the handler still runs.
struct CDataSetEvents
{
    using Notify = std::function<void(CClientDataSet &)>;
    using Error = std::function<void(CClientDataSet &, const VxError &, CDataAction &)>;

    Notify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Notify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Notify BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Notify BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Notify BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
    std::function<void(CClientDataSet &, bool &accept)> OnFilterRecord;
    Error OnPostError, OnEditError, OnDeleteError;
};

// An in-memory data set: field definitions and fields, rows in load order, a cursor with
// record numbers and bookmarks, the edit and insert states with their event sequences, a
// filter expression and the notifications that views follow. It holds rows loaded from a
// query (LoadFromQuery, or OpenCursor of a subclass) or created empty from field
// definitions (CreateDataSet). It writes nothing anywhere: a subclass does that in its
// hooks.
//
// Event sequences (hooks named without their "Do" prefix):
//   Open:    BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Close:   BeforeClose, AfterClose (a pending edit is discarded without events)
//   Insert:  (pending edit posted/cancelled), BeforeInsert, BeforeScroll, OnNewRecord,
//            AfterInsert, AfterScroll; Append the same at the end
//   Edit:    BeforeEdit, AfterEdit; on an empty data set Edit inserts
//   Post:    BeforePost, AfterPost (OnPostError when storing fails)
//   Cancel:  BeforeCancel, AfterCancel
//   Delete:  BeforeDelete, BeforeScroll, AfterDelete, AfterScroll (in insert state: Cancel)
//   Scroll:  (pending edit posted when modified, else cancelled), BeforeScroll, AfterScroll;
//            Locate fires AfterScroll only when it found the row
//   Refresh: BeforeRefresh, AfterRefresh
// An exception from a Before... hook ends the action with everything as it was; one from an
// After... hook reaches the caller with the action done.
class CClientDataSet : public QObject
{
    Q_OBJECT
public:
    explicit CClientDataSet(QObject *parent = nullptr);
    ~CClientDataSet() override;

    // --- structure ---
    const CFieldDefs &FieldDefs() const { return m_fieldDefs; }
    // Only while inactive; the fields are rebuilt from them at the next open.
    void SetFieldDefs(const CFieldDefs &defs);
    // Fields from the definitions; drops all rows.
    void CreateFields();
    // An empty, open data set with fields from the definitions.
    void CreateDataSet();
    // The same from a data packet: <DATAPACKET><METADATA><FIELDS><FIELD attrname=...
    // fieldtype=... WIDTH=... DECIMALS=... SUBTYPE=...>. Rows in the packet are ignored.
    void CreateDataSetFromPacket(const QString &xml);
    static CFieldType FieldTypeFromPacket(const QString &fieldType, const QString &subType);

    int FieldCount() const { return int(m_fields.size()); }
    // Changes whenever the fields are created anew: what is derived from the field list stays
    // valid while it is the same.
    quint64 FieldsGeneration() const { return m_fieldsGeneration; }
    CField *Field(int index) const { return m_fields[size_t(index)].get(); }
    // By name without regard to letter case; nullptr when there is none.
    CField *FindField(const QString &name) const;
    // Raises VxError when there is no such field.
    CField &FieldByName(const QString &name) const;
    int FieldIndex(const QString &name) const;

    // --- state ---
    CDataSetState State() const { return m_state; }
    bool Active() const { return m_state != CDataSetState::Inactive; }
    bool IsEditing() const
    {
        return m_state == CDataSetState::Edit || m_state == CDataSetState::Insert;
    }
    void Open();
    void Close();
    void SetActive(bool active) { active ? Open() : Close(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool CanModify() const { return !m_readOnly; }
    // A field of the record being edited or inserted was set (not counting OnNewRecord).
    bool Modified() const { return m_modified; }
    // A field of the record being edited or inserted holds another value than once the insert
    // or the edit had begun: what the program set by then (keys, defaults, presets of the
    // after-insert, after-edit and after-scroll events) is no change. False in browse state.
    bool RecordChangedSinceStart() const;
    // The value the record's field counts as having had when its insert or edit began (a save
    // found stored after all: what it sent is the start from then on).
    void SetRecordStartValue(int field, const Variant &value);

    // --- cursor ---
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return VisibleCount() == 0; }
    // 1-based over the visible rows; 0 without a current row, -1 while inserting.
    int RecNo() const;
    // Raises VxError for a number outside 1..RecordCount.
    void SetRecNo(int recNo);
    // Visible rows (after filtering); the row being inserted is not counted.
    int RecordCount() const { return VisibleCount(); }

    CBookmark GetBookmark() const;
    // Raises VxError when the row is gone or hidden by the filter.
    void GotoBookmark(const CBookmark &bookmark);
    bool BookmarkValid(const CBookmark &bookmark) const;
    // Key fields ";"-separated; several values as a QVariantList. Moves to the first
    // visible row that matches; false (cursor unchanged) when there is none.
    bool Locate(const QString &keyFields, const Variant &keyValues, CLocateOptions options = {});
    // The result field(s) of the first matching visible row, without moving the cursor; Null
    // when none matches. Several result fields give a QVariantList.
    Variant Lookup(const QString &keyFields, const Variant &keyValues,
                   const QString &resultFields) const;

    // --- editing ---
    void Insert();
    void Append();
    void Edit();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    // Deletes the given rows in one pass (rows that are gone or hidden by the filter are
    // skipped): each becomes the current row for its BeforeDelete, then all are removed at
    // once and AfterDelete and AfterScroll run once; the row after the last one deleted becomes
    // current. The work grows with the number of rows, not with rows times deleted rows. An
    // exception from a BeforeDelete ends the pass: the rows before it are deleted, the others
    // stay. A pending edit is posted or cancelled first (CheckBrowseMode).
    void DeleteRows(const QList<CBookmark> &rows);
    // While editing or inserting: posts a modified record, cancels an untouched one.
    void CheckBrowseMode();
    // Marks the record being inserted as a row appended for the user to fill in (the next row
    // of a grid): as long as it holds nothing but what the program set when it began
    // (RecordChangedSinceStart), leaving it (CheckBrowseMode) and posting it drop it as a
    // cancel does, without a message. The mark ends with the insert.
    void MarkInsertForInput();
    // The record being inserted is such a row and nobody has changed it yet.
    bool UntouchedInputRow() const;
    // Takes back the last post, when the data set kept it (KeepsPostedRecord) and neither the
    // rows nor the cursor's record changed since: the stored row gets its values of before the
    // post again (a posted new record leaves the rows) and the record is edited or inserted once
    // more with the values it was posted with, as the user's changes. No event of the data set
    // runs; the views are told. For a save that the database refused after the post (a
    // transaction committed in the after-post event): the input stays with the user. False when
    // there is nothing to take back.
    bool ReopenPostedRecord();
    void Refresh();
    // Removes all rows; a pending edit is discarded. Also while inactive.
    void EmptyDataSet();

    // --- filter ---
    QString Filter() const { return m_filterText; }
    // Compiles the expression at once when the fields exist; a malformed expression raises
    // VxError and leaves the filter as it was.
    void SetFilter(const QString &expression);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    CFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(CFilterOptions options);
    // Evaluates the filter for every row again (after the filter-record handler changed);
    // the current row stays current when it is still visible, else the first row is.
    void Refilter();

    // --- bound views ---
    void DisableControls() { ++m_disableCount; }
    // At zero, views are told that everything may have changed.
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- stored rows, without moving the cursor and without events ---
    int StoredRowCount() const { return int(m_order.size()); }
    Variant StoredValue(int storageRow, int field) const;
    // Writes straight into the stored row: no state or read-only check, no events.
    void SetStoredValue(int storageRow, int field, const Variant &value);
    CBookmark StoredBookmark(int storageRow) const;
    CBookmark RecordBookmark(int row) const;             // of a visible row (0-based)
    int StorageIndexOf(const CBookmark &bookmark) const; // -1 when gone
    // The same for many rows at once (one pass over the rows); -1 for each one gone.
    QList<int> StorageIndexesOf(const QList<CBookmark> &bookmarks) const;
    // Visible row (0-based); calculated fields are computed on demand.
    Variant RecordValue(int row, int field) const;
    Variant BookmarkValue(const CBookmark &bookmark, int field) const;
    // The field's value in every stored row in storage order (hidden rows with includeHidden).
    QVariantList ColumnValues(int field, bool includeHidden) const;
    // Visible row (0-based) of the row being inserted; -1 outside insert state.
    int InsertRow() const { return m_state == CDataSetState::Insert ? m_insertRow : -1; }
    // Value of the record being edited or inserted (the edit buffer).
    Variant BufferValue(int field) const;

    // Field values are read from this stored row instead of the current one until cleared.
    void SetReadRow(const CBookmark &bookmark);
    void ClearReadRow() { m_readSlot = NoSlot; }

    // --- raw copy ---
    CDataSetRows CopyRows() const;
    // Replaces all rows by the copy (fields matched by name; fields the copy lacks are Null)
    // and puts the cursor on the row that was current. Views are told once.
    void RestoreRows(const CDataSetRows &rows);
    // Replaces all rows as RestoreRows does, by `count` rows that `fill` writes in place: it
    // gets the row's number and its values by field index, all empty, and sets data fields
    // only, as the fields hold them; the data fields it leaves empty are Null. Rows made in code
    // go straight into the store, without a list of rows in between; the cursor goes to the
    // first row.
    using RowFiller = std::function<void(qsizetype row, Variant *values)>;
    void FillRows(qsizetype count, const RowFiller &fill);
    // The same, but a row's values are written only when it, or a row stored near it, is first
    // read: a list of hundreds of thousands of rows of which a window shows a screenful costs
    // neither the time nor the memory of all its rows at once. The row's number is its place
    // as filled, also after ArrangeRows. `fill` is kept until all rows are written or the rows
    // are replaced, so it holds what it writes (not rows of another data set, which may change
    // meanwhile) and reads nothing of this data set.
    void FillRowsWhenRead(qsizetype count, RowFiller fill);
    // Puts the stored rows into a new order, as RestoreRows of a reordered copy would (the
    // cursor on the first row, bookmarks of before gone, an edit dropped, views told once),
    // without copying a value: order[i] is the storage index of the row that goes to place i,
    // every stored row once.
    void ArrangeRows(const std::vector<qsizetype> &order);
    // Appends one stored row (data fields by index, missing ones Null) without events.
    void AppendRawRow(const QVariantList &values);
    // Removes stored rows without events (rows deleted elsewhere, as a batch of generated rows
    // is): the cursor stays on its row, or, when that one goes, on the row that takes its
    // place; views are told once. Only while browsing.
    void RemoveRawRows(const QList<CBookmark> &rows);

    // --- bulk load ---
    // Replaces all rows by those of an executed query (forward-only is fastest), reading the
    // values by index; columns are matched to data fields by name. No per-row events. When
    // the data set is active, the cursor goes to the first row and views are told once.
    qint64 LoadFromQuery(QSqlQuery &query);

    // Writes into the active record without state or read-only checks and without field
    // events (a subclass's own corrections; re-read rows). Inside the field's validation it
    // replaces the value being set as well (CField::SetValue).
    void SetFieldValueSilently(int field, const Variant &value);
    // Computes the calculated and lookup fields of the current record again.
    void RecalcCurrent();
    // Calculated fields of all stored rows are computed again when next read.
    void InvalidateCalcFields();
    // The calculated fields of the current row are computed again when next read, and the
    // views showing it are told (a value worked out from rows written since). Only while
    // browsing; the other rows keep theirs.
    void InvalidateCurrentCalc();
    // Whether the calculated fields of the current row are worked out (while browsing).
    bool CurrentCalcValid() const;
    // One calculated field of the current row takes a value worked out elsewhere, the row's
    // other calculated fields stay, and the views showing it are told. Only while browsing and
    // when the row's calculated fields are worked out (else the next read works them out).
    void SetCurrentCalcValue(int field, const Variant &value);

    CDataSetEvents &Events() { return m_events; }

signals:
    void dataSetChanged();
    // Each pair brackets one change of the rows, like the begin and end calls of a Qt model.
    void recordAboutToBeInserted(int row);
    void recordInserted(int row);
    void recordAboutToBeRemoved(int row);
    void recordRemoved(int row);
    void recordChanged(int row);
    void currentChanged(int row);
    void layoutChanged();
    void stateChanged();
    void checkBrowseMode();

protected:
    // Runs inside Open after BeforeOpen. The base creates the fields when the definitions
    // changed (dropping the rows) and otherwise keeps the rows held. A subclass that loads
    // rows sets the field definitions, calls the base, then loads (LoadFromQuery).
    virtual void OpenCursor();
    virtual void CloseCursor() {}
    virtual void InternalRefresh();
    // Runs in internalPost: raises VxError for a required data field that is Null.
    virtual void CheckRequiredFields();

    virtual void DoBeforeOpen() { Fire(m_events.BeforeOpen); }
    virtual void DoAfterOpen() { Fire(m_events.AfterOpen); }
    virtual void DoBeforeClose() { Fire(m_events.BeforeClose); }
    virtual void DoAfterClose() { Fire(m_events.AfterClose); }
    virtual void DoBeforeInsert() { Fire(m_events.BeforeInsert); }
    virtual void DoAfterInsert() { Fire(m_events.AfterInsert); }
    virtual void DoBeforeEdit() { Fire(m_events.BeforeEdit); }
    virtual void DoAfterEdit() { Fire(m_events.AfterEdit); }
    virtual void DoBeforePost() { Fire(m_events.BeforePost); }
    virtual void DoAfterPost() { Fire(m_events.AfterPost); }
    virtual void DoBeforeCancel() { Fire(m_events.BeforeCancel); }
    virtual void DoAfterCancel() { Fire(m_events.AfterCancel); }
    virtual void DoBeforeDelete() { Fire(m_events.BeforeDelete); }
    virtual void DoAfterDelete() { Fire(m_events.AfterDelete); }
    virtual void DoBeforeScroll() { Fire(m_events.BeforeScroll); }
    virtual void DoAfterScroll() { Fire(m_events.AfterScroll); }
    virtual void DoBeforeRefresh() { Fire(m_events.BeforeRefresh); }
    virtual void DoAfterRefresh() { Fire(m_events.AfterRefresh); }
    virtual void DoOnNewRecord() { Fire(m_events.OnNewRecord); }
    virtual void DoOnCalcFields() { Fire(m_events.OnCalcFields); }
    // Only called while filtering when UsesFilterRecord() holds.
    virtual void DoOnFilterRecord(bool &accept);
    virtual bool UsesFilterRecord() const { return bool(m_events.OnFilterRecord); }
    // Storing a posted record failed (a required field is Null, a check of a subclass).
    virtual void DoOnPostError(const VxError &error, CDataAction &action);
    // Asked when a record is stored: true keeps what ReopenPostedRecord needs to take the
    // post back (the record and the stored row's values of before).
    virtual bool KeepsPostedRecord() const { return false; }
    // Starting an edit or deleting a row cannot fail in memory, so these two are never raised
    // here; they exist for subclasses whose own edit or delete work fails.
    virtual void DoOnEditError(const VxError &error, CDataAction &action);
    virtual void DoOnDeleteError(const VxError &error, CDataAction &action);
    // Field hooks; the defaults call the field's own handlers.
    virtual void DoFieldValidate(CField &field);
    virtual void DoFieldChange(CField &field);
    virtual void DoFieldSetText(CField &field, QString &text, bool &handled);
    // Every notification passes here, also while controls are disabled; the base sends it to
    // the views unless they are disabled.
    virtual void DataEvent(CDataEvent event, int info);
    // Counts the connections to the data set's signals (never fewer than there are), so that
    // notifications nobody listens to are not sent: a post sends several, and one per field
    // set.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    // The values of the active record (what CField::Value reads), one per field; nullptr
    // without one. For a subclass that reads all fields at once.
    const Variant *ActiveRecordValues() const { return ActiveValues(); }

private:
    friend class CField;
    static constexpr quint32 NoSlot = 0xFFFFFFFFu;

    struct RowStore;

    void Fire(const CDataSetEvents::Notify &handler);
    const std::vector<quint32> &Visible() const { return m_filterActive ? m_visible : m_order; }
    int VisibleCount() const { return int(Visible().size()); }
    quint32 CurrentSlot() const;
    Variant *SlotValues(quint32 slot) const;
    const Variant *ActiveValues() const;
    Variant *WritableActiveValues();
    void EnsureCalc(quint32 slot) const;
    // Works out the row's lookups and calculated fields. Where the row is worked out because
    // its values are asked for (EnsureCalc: views paint, controls show), a read that meets a
    // server that is away leaves the calculated fields empty and is noted in the log, never
    // raised; false is returned then. Every other failure is raised.
    bool CalculateRow(Variant *values, quint32 slot) const;
    bool HasCalcFields() const { return m_calcCount > 0; }

    void CheckActive() const;
    void CheckCanModify() const;
    void SetState(CDataSetState state);
    void ResetRows();
    void forgetRowPositions();
    // Replaces the rows (RestoreRows, FillRows); currentRow: the storage index of the row to
    // put the cursor on, -1 for the first.
    void ReplaceRows(qsizetype count, const RowFiller &fill, qsizetype currentRow);
    RowFiller rowWriter(RowFiller fill) const;
    bool dropEditForNewRows();
    void showNewRows(qsizetype currentRow, bool wasEditing);
    quint32 NewSlot();
    void FreeSlot(quint32 slot);
    int VisibleIndexOf(quint32 slot) const;
    qsizetype StorageIndexOfSlot(quint32 slot) const;
    bool SlotAlive(quint32 slot) const;
    quint32 SlotOfBookmark(const CBookmark &bookmark) const;

    CDataSetFilter CompileFilter(const QString &text, CFilterOptions options) const;
    bool FilterApplies(bool filtered, const CDataSetFilter &program) const;
    bool PassesFilter(quint32 slot, const CDataSetFilter &program) const;
    bool PassesFilterRow(Variant *row, const CDataSetFilter &program) const;
    std::vector<quint32> ComputeVisible(const CDataSetFilter &program) const;
    void ChangeFilter(const QString &text, CFilterOptions options, bool filtered, bool reevaluate);

    void BeginInsertAppend(bool append);
    // Takes the record's values as they are once its insert or edit has begun.
    void NoteRecordStart();
    void InternalPost();
    void AfterCursorMove(bool notify);
    // After rows were removed: the cursor stays at its position, or goes to the last row when
    // that lies behind the end.
    void ClampCursorAfterRemoval();
    void Notify(CDataEvent event, int info = 0) { DataEvent(event, info); }
    void SetFieldValue(CField &field, const Variant &value);
    // Stores a set value in the edit buffer and tells the views.
    void StoreBufferValue(const CField &field, Variant value);
    void SetFieldText(CField &field, const QString &text);
    void SetLookupValue(CField &field, const Variant &value);
    std::vector<int> ResolveFields(const QString &names) const;
    int FindVisibleRow(const std::vector<int> &fields, const QVariantList &values,
                       CLocateOptions options) const;
    QVariantList KeyValueList(const std::vector<int> &fields, const Variant &values) const;

    CFieldDefs m_fieldDefs;
    bool m_fieldsDirty = true;
    quint64 m_fieldsGeneration = 0;
    std::vector<std::unique_ptr<CField>> m_fields;
    QHash<QString, int> m_fieldIndex;      // lower-case names
    QHash<QString, int> m_fieldIndexExact; // names as defined
    int m_calcCount = 0;                   // calculated and lookup fields
    int m_calcHookFields = 0;              // calculated fields (the OnCalcFields hook runs)

    std::unique_ptr<RowStore> m_store;
    std::vector<quint32> m_order;   // slots in storage order
    std::vector<quint32> m_visible; // slots that pass the filter, in storage order
    quint32 m_epoch = 1;

    CDataSetState m_state = CDataSetState::Inactive;
    int m_cur = -1; // visible index of the current row
    bool m_bof = true;
    bool m_eof = true;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_inNewRecord = false;

    std::vector<Variant> m_buffer; // the record being edited or inserted
    // The record's values once its insert or edit had begun; only when a field was set by
    // then (m_startNoted).
    std::vector<Variant> m_startBuffer;
    bool m_startNoted = false;
    int m_insertRow = -1;            // visible position of the row being inserted
    quint32 m_insertBefore = NoSlot; // stored row the new row goes in front of (NoSlot: end)
    bool m_appending = false;
    bool m_insertForInput = false; // MarkInsertForInput

    // The last post, while KeepsPostedRecord asked for it (ReopenPostedRecord).
    struct PostedRecord
    {
        CDataSetState state = CDataSetState::Browse;
        quint32 slot = NoSlot;
        quint32 epoch = 0;
        quint64 fieldsGeneration = 0;
        std::vector<Variant> posted;      // the record as it was posted
        std::vector<Variant> before;      // edit: the stored row's values before the post
        std::vector<Variant> startBuffer; // m_startBuffer, m_startNoted of the record
        bool startNoted = false;
        int cur = -1; // insert: m_cur, m_insertBefore, m_appending while it was inserted
        quint32 insertBefore = NoSlot;
        bool appending = false;
    };
    std::unique_ptr<PostedRecord> m_posted;

    // Row whose values the fields show during calculation or filtering, or by SetReadRow.
    mutable const Variant *m_calcValues = nullptr;
    mutable Variant *m_calcTarget = nullptr;
    mutable quint32 m_readSlot = NoSlot;

    QString m_filterText;
    CFilterOptions m_filterOptions;
    CDataSetFilter m_filterProgram;
    bool m_filterCompiled = false;
    bool m_filtered = false;
    bool m_filterActive = false;

    int m_disableCount = 0;
    int m_suppressed = 0; // while disabled: 1 the cursor moved, 2 anything else changed
    std::atomic<int> m_connections{0};

    CDataSetEvents m_events;
};
