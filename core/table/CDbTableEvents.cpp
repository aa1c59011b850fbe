#include "table/CDbTable.h"

#include "CShowingRows.h"
#include "VxCleanupGuard.h"
#include "table/CDbTablePrivate.h"

#include <exception>
#include <functional>
#include <utility>

using namespace DbTableDetail;

namespace {

// A record stored on its own whose work after the post refused (a calculation without the
// exchange rate it needs, a read another session holds up, a session lost or a read past the
// answer bound): stored first (`settled`: how a lost answer was found stored), then what failed
// by what happened, never asking to save again. A lost session leaves the window's reads after
// the post undone: said so.
QString storedThenRefused(const QString &settled, const VxError &refusal, bool sessionLost)
{
    const QString stored = QStringLiteral("Der Datensatz ist gespeichert.");
    if (settled.isEmpty() && refusal.message().startsWith(stored))
        return refusal.message();
    QString text = settled.isEmpty() ? stored : settled;
    text += u'\n';
    if (sessionLost)
        text += QStringLiteral("Danach konnte das Fenster nicht vollständig neu gelesen werden: ");
    return text + NeutralReasonAfterStore(refusal);
}

} // namespace

// --- events -------------------------------------------------------------------------------------
//
// Every own handler: guard; steps before the hook; the virtual hook; the handlers bound by the
// event's name, group by group; steps after. While the dispatchers are taken off (WM_DBFORMLINK
// 1) or a handler was assigned to the event directly, the platform's plain handling runs
// instead: the assigned handler replaces the table's own.

void CDbTable::callListeners(const QString &eventName)
{
    m_listeners->CallEvent(eventName, CDataSetEventArgs::Notify(*this));
}

void CDbTable::DoBeforeOpen()
{
    if (!m_dispatchersInstalled || Events().BeforeOpen)
        return CClientDataSet::DoBeforeOpen();
    if (m_queryMode || m_internalUpdate)
        return;
    BeforeOpenHook();
    callListeners(EvBeforeOpen);
}

void CDbTable::DoAfterOpen()
{
    m_readFailed = false;
    m_followDue = false; // the opening follows its own first row
    if (!m_dispatchersInstalled || Events().AfterOpen)
        return CClientDataSet::DoAfterOpen();
    if (m_queryMode || m_internalUpdate)
        return;
    {
        CDbTableInternalUpdate internal(*this);
        const CShowingRows showing; // the first row again, as the opening worked it out
        First();
        const CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
        ShowArchivedRows(info && info->HasOption(CObjectInfoMgr::OptShowArchived), false);
    }
    followRecordThen(true, [this] {
        AfterOpenHook();
        callListeners(EvAfterOpen);
    });
    // The opening tells the first row once more as a scroll to it (CClientDataSet::Open).
    m_openedRowFollowed = !IsEmpty();
}

// The details follow the current record; the table's own work and the forms' run also when a
// detail could not be read (it stays unread and shows nothing), and that failure is raised
// after them, so that the window is set up for the rows it shows.
void CDbTable::followRecordThen(bool follow, const std::function<void()> &work)
{
    std::exception_ptr details;
    if (follow) {
        try {
            CurrentRecordChanged();
        } catch (const VxError &) {
            details = std::current_exception();
        }
    }
    if (!details)
        return work();
    try {
        work();
    } catch (const VxError &error) {
        // Most likely the same outage met again, or the unread details met: the reading's
        // failure is the one told.
        qCWarning(lcSql).noquote() << "work after a failed reading of the details of" << m_tableName
                                   << "failed:" << error.message();
    }
    std::rethrow_exception(details);
}

void CDbTable::DoBeforeClose()
{
    if (!m_dispatchersInstalled || Events().BeforeClose)
        return CClientDataSet::DoBeforeClose();
    BeforeCloseHook();
    callListeners(EvBeforeClose);
}

void CDbTable::DoAfterClose()
{
    m_followDue = false;
    if (!m_dispatchersInstalled || Events().AfterClose)
        return CClientDataSet::DoAfterClose();
    if (m_internalUpdate)
        return;
    AfterCloseHook();
    callListeners(EvAfterClose);
}

void CDbTable::DoBeforeInsert()
{
    if (!m_dispatchersInstalled || Events().BeforeInsert)
        return CClientDataSet::DoBeforeInsert();
    if (!m_internalUpdate && !IsAllowed(DbTableAction::Insert))
        throw VxAbort();
    if (m_queryMode || m_internalUpdate)
        return;
    FollowNow();
    readAgainIfDue();
    ReadFailedDetailsAgain();
    m_positionBeforeInsert = RecordCount() > 0 ? GetBookmark() : CBookmark();
    m_editStartValues.reset(); // an insert has no values at edit start
    m_storedRowChanged.clear();
    m_storedInsert = false;
    BeforeInsertHook();
    callListeners(EvBeforeInsert);
    m_scrollAllowed = true;
}

void CDbTable::DoAfterInsert()
{
    if (!m_dispatchersInstalled || Events().AfterInsert)
        return CClientDataSet::DoAfterInsert();
    if (m_queryMode || m_internalUpdate)
        return;
    CurrentRecordChanged();
    AfterInsertHook();
    callListeners(EvAfterInsert);
    m_scrollAllowed = false;
}

void CDbTable::DoBeforeEdit()
{
    if (!m_dispatchersInstalled || Events().BeforeEdit)
        return CClientDataSet::DoBeforeEdit();
    if (m_internalUpdate)
        return;
    if (!IsAllowed(DbTableAction::Edit) || currentRowArchived())
        throw VxAbort();
    FollowNow();
    readAgainBeforeCommand(RecordCommand::Edit);
    if (!m_queryMode)
        ReadFailedDetailsAgain();
    auto values = std::make_unique<CDbTableFieldValues>();
    TakeSnapshot(*values);
    m_editStartValues = std::move(values);
    m_storedRowChanged.clear();
    m_storedInsert = false;
    BeforeEditHook();
    callListeners(EvBeforeEdit);
}

void CDbTable::DoAfterEdit()
{
    if (!m_dispatchersInstalled || Events().AfterEdit)
        return CClientDataSet::DoAfterEdit();
    if (m_internalUpdate)
        return;
    AfterEditHook();
    callListeners(EvAfterEdit);
}

void CDbTable::DoBeforePost()
{
    if (!m_dispatchersInstalled || Events().BeforePost)
        return CClientDataSet::DoBeforePost();
    if (m_internalUpdate)
        return;
    m_positionBeforeInsert = CBookmark();
    m_postStored = false;
    m_postSettled.clear();
    // A statement cached before belongs to an earlier post: a failure of this one must not
    // take it out of the transaction (DoOnPostError).
    if (!m_writing)
        m_statementCached = false;
    // A save of unknown outcome before is settled first: this one writes only what differs
    // from what the database holds of it. A unit saved by its owner settles it before its
    // records take the stored row, so that a repeat reads what is stored as a first save
    // does, before its hooks work from them.
    const auto settleEarlierSave = [this] {
        settleBeforeWrite(State() == CDataSetState::Insert && !m_storedInsert
                              ? DbRowChange::Inserted
                              : DbRowChange::Updated);
    };
    if (!m_writing && IsEditing() && m_inTransaction && m_transactionOwner) {
        settleEarlierSave();
        takeStoredRowsOfUnit();
    }
    BeforePostHook();
    callListeners(EvBeforePost);
    if (!m_writing && IsEditing()) {
        m_statementCached = false;
        // The server must not see a row the data set would refuse afterwards.
        CheckRequiredFields();
        CheckTextLengths();
        settleEarlierSave();
        WriteRecord();
    }
}

void CDbTable::DoAfterPost()
{
    if (!m_dispatchersInstalled || Events().AfterPost)
        return CClientDataSet::DoAfterPost();
    if (m_internalUpdate)
        return;
    const WorkAfterPostScope afterPost;
    // A post whose unit this table commits (from its after-post handlers): whatever fails
    // before the commit has ended, the table's own work after the post or a form's, refuses
    // the save as a refused commit does, and the record goes back to the user as typed.
    const bool commitFollows = KeepsPostedRecord();
    // A post that was a unit of its own is stored: everything after it (the details' and the
    // calculated fields' reads, a form's work after the post) is work after the commit. A
    // failure there never takes the record back into its edit: it reaches the user under
    // "Der Datensatz ist gespeichert." in one message (told alone, a lost session or a
    // calculation's own refusal such as a missing exchange rate would have the record entered
    // again), and a post whose lost answer the database settled says so.
    const bool storedOnItsOwn = std::exchange(m_postStored, false);
    const QString settled = std::exchange(m_postSettled, QString());
    // A write whose mark is gone was forgotten while this record was typed: the rows are read
    // now, after the record's own work, so that they show what is stored.
    const bool readAgain = std::exchange(m_readAfterRecord, false) && !m_inTransaction;
    m_storedInsert = false;
    m_reloadAfterCancel = false;
    try {
        if (storedOnItsOwn) {
            // Stored: every step runs, also after one that failed, so that the forms' lists
            // show the stored row; the first failure is told.
            std::exception_ptr first;
            const auto step = [&first](const std::function<void()> &run) {
                try {
                    run();
                } catch (const VxError &) {
                    if (!first)
                        first = std::current_exception();
                }
            };
            step([this] {
                if (RecNo() > 0)
                    CurrentRecordChanged();
            });
            step([this] { AfterPostHook(); });
            step([this] { callListeners(EvAfterPost); });
            if (readAgain)
                step([this] { readStoredUnitAgain({this}, true); });
            if (first)
                std::rethrow_exception(first);
        } else {
            if (RecNo() > 0)
                CurrentRecordChanged();
            AfterPostHook();
            callListeners(EvAfterPost);
            if (readAgain)
                readStoredUnitAgain({this}, true);
        }
    } catch (const VxStoredIncompleteError &) {
        throw;
    } catch (const VxError &error) {
        if (storedOnItsOwn) {
            // One message: what is stored, then what failed after it.
            const CSqlConnection *connection = Connection();
            const bool lost = dynamic_cast<const VxSessionLostError *>(&error) ||
                              (connection && connection->SessionLost());
            throw VxStoredIncompleteError(storedThenRefused(settled, error, lost));
        }
        // The unit's commit ended the transaction: stored. What failed after it (a form's
        // re-read, its other work after the post) is work after the commit and told so.
        if (commitFollows && !m_inTransaction && !IsEditing()) {
            const QString told = StoredIncompleteMessage({}, error.message());
            if (told.isEmpty())
                return;
            throw VxStoredIncompleteError(told);
        }
        if (!commitFollows || !m_inTransaction || IsEditing())
            throw; // nothing to take back, or the refused commit has taken it back
        takeBackRefusedPost();
        // A commit whose answer was lost may be stored: told only as unknown, never as refused.
        if (!IsEditing() || dynamic_cast<const VxConflictError *>(&error) ||
            dynamic_cast<const VxSaveOutcomeUnknownError *>(&error) ||
            error.message().startsWith(RefusedSavePrefix))
            throw;
        throw VxError(RefusedSaveMessage(error.message()));
    }
    if (!settled.isEmpty())
        throw VxStoredIncompleteError(settled);
}

void CDbTable::DoBeforeCancel()
{
    if (!m_dispatchersInstalled || Events().BeforeCancel)
        return CClientDataSet::DoBeforeCancel();
    if (m_queryMode || m_internalUpdate)
        return;
    BeforeCancelHook();
    callListeners(EvBeforeCancel);
    m_scrollAllowed = true;
    m_returning = m_positionBeforeInsert.IsValid();
}

void CDbTable::DoAfterCancel()
{
    if (!m_dispatchersInstalled || Events().AfterCancel)
        return CClientDataSet::DoAfterCancel();
    if (m_queryMode || m_internalUpdate)
        return;
    if (m_positionBeforeInsert.IsValid() && !IsEditing()) {
        const CBookmark position = m_positionBeforeInsert;
        m_positionBeforeInsert = CBookmark();
        if (BookmarkValid(position) && GetBookmark() != position)
            GotoBookmark(position);
        m_returning = false;
    }
    // The form's work after the discard (the rollback of its unit) runs also when a detail
    // cannot be read now.
    followRecordThen(true, [this] {
        AfterCancelHook();
        callListeners(EvAfterCancel);
        m_scrollAllowed = false;
    });
}

void CDbTable::DoBeforeDelete()
{
    if (!m_dispatchersInstalled || Events().BeforeDelete)
        return CClientDataSet::DoBeforeDelete();
    if (!m_internalUpdate) {
        if (!IsAllowed(DbTableAction::Delete) || currentRowArchived())
            throw VxAbort();
        FollowNow();
        readAgainBeforeCommand(RecordCommand::Delete);
        BeforeDeleteHook();
        callListeners(EvBeforeDelete);
    }
    m_scrollAllowed = true;
    m_postStored = false;
    m_postSettled.clear();
    try {
        // A deletion of unknown outcome before is settled first: found done, it is told so.
        if (settleBeforeWrite(DbRowChange::Deleted))
            m_postStored = true;
        else
            writeOwnUnit(&CDbTable::writeDelete);
    } catch (...) {
        m_scrollAllowed = false;
        throw;
    }
}

void CDbTable::DoAfterDelete()
{
    if (!m_dispatchersInstalled || Events().AfterDelete)
        return CClientDataSet::DoAfterDelete();
    if (m_internalUpdate)
        return;
    // As after a post: a deletion that was a unit of its own is done, and what fails after it
    // is logged.
    const bool deletedOnItsOwn = std::exchange(m_postStored, false);
    const QString settled = std::exchange(m_postSettled, QString());
    try {
        CurrentRecordChanged();
        AfterDeleteHook();
        callListeners(EvAfterDelete);
    } catch (const VxError &error) {
        m_scrollAllowed = false;
        if (!deletedOnItsOwn || dynamic_cast<const VxStoredIncompleteError *>(&error))
            throw;
        qCWarning(lcSql).noquote() << "a step after a deletion failed:" << error.message();
    }
    m_scrollAllowed = false;
    if (!settled.isEmpty())
        throw VxStoredIncompleteError(settled);
}

void CDbTable::DoBeforeScroll()
{
    if (!m_dispatchersInstalled || Events().BeforeScroll)
        return CClientDataSet::DoBeforeScroll();
    const bool navigate = IsAllowed(DbTableAction::Navigate);
    if (!m_scrollAllowed && !m_internalUpdate && !navigate && !m_queryMode)
        throw VxAbort();
    if (m_internalUpdate || !navigate)
        return;
    BeforeScrollHook();
    callListeners(EvBeforeScroll);
}

void CDbTable::DoAfterScroll()
{
    const bool openedRow = std::exchange(m_openedRowFollowed, false);
    if (!m_dispatchersInstalled || Events().AfterScroll)
        return CClientDataSet::DoAfterScroll();
    if (m_internalUpdate)
        return;
    // A move the user queued behind further moves: nothing can see the row before the cursor
    // stops, so it is followed once, there (FollowNow).
    if (m_holdFollowing && !openedRow && State() == CDataSetState::Browse) {
        takeCurrentRowSnapshot();
        m_followDue = true;
        return;
    }
    m_followDue = false;
    // The opening's scroll to the row it has just followed: a detail read for this row then
    // is not read again (an empty one would be, as nothing in it tells whose it is).
    m_repeatingOpenedRow = openedRow;
    const auto repeated = MakeCleanupGuard([this] { m_repeatingOpenedRow = false; });
    followScroll();
}

void CDbTable::followScroll()
{
    followRecordThen(State() == CDataSetState::Browse, [this] {
        m_repeatingOpenedRow = false;
        AfterScrollHook();
        callListeners(EvAfterScroll);
    });
}

void CDbTable::FollowNow()
{
    if (!std::exchange(m_followDue, false) || !Active() || m_internalUpdate)
        return;
    followScroll();
}

void CDbTable::DoAfterRefresh()
{
    if (!m_dispatchersInstalled || Events().AfterRefresh)
        return CClientDataSet::DoAfterRefresh();
    AfterRefreshHook();
    callListeners(EvAfterRefresh);
}

void CDbTable::DoOnNewRecord()
{
    if (!m_dispatchersInstalled || Events().OnNewRecord)
        return CClientDataSet::DoOnNewRecord();
    OnNewRecordHook();
    callListeners(EvOnNewRecord);
}

void CDbTable::DoOnCalcFields()
{
    if (!m_dispatchersInstalled || Events().OnCalcFields)
        return CClientDataSet::DoOnCalcFields();
    if (m_calcColumns->IsEmpty())
        return;
    // Rows due to be read again are not worked out from (nor read inside a calculation or a
    // paint): the fields stay empty until the next command has read them.
    if (!m_readAgain.isEmpty())
        return;
    OnCalcFieldsHook();
    callListeners(EvOnCalcFields);
}

bool CDbTable::UsesFilterRecord() const
{
    if (!m_dispatchersInstalled || const_cast<CDbTable *>(this)->Events().OnFilterRecord)
        return CClientDataSet::UsesFilterRecord();
    return true;
}

void CDbTable::DoOnFilterRecord(bool &accept)
{
    if (!m_dispatchersInstalled || Events().OnFilterRecord)
        return CClientDataSet::DoOnFilterRecord(accept);
    OnFilterRecordHook(accept);
    m_listeners->CallEvent(EvOnFilterRecord, CDataSetEventArgs::Filter(*this, accept));
}

void CDbTable::DoOnPostError(const VxError &error, CDataAction &action)
{
    if (!m_dispatchersInstalled || Events().OnPostError)
        return CClientDataSet::DoOnPostError(error, action);
    // The statement of a post that failed afterwards must not run at commit.
    if (m_statementCached && m_inTransaction && !m_transactionCache.empty()) {
        m_transactionCache.pop_back();
        m_statementCached = false;
    }
    OnPostErrorHook(error, action);
    m_listeners->CallEvent(EvOnPostError, CDataSetEventArgs::Error(*this, error, action));
}

void CDbTable::DoOnEditError(const VxError &error, CDataAction &action)
{
    if (!m_dispatchersInstalled || Events().OnEditError)
        return CClientDataSet::DoOnEditError(error, action);
    OnEditErrorHook(error, action);
    m_listeners->CallEvent(EvOnEditError, CDataSetEventArgs::Error(*this, error, action));
}

void CDbTable::DoOnDeleteError(const VxError &error, CDataAction &action)
{
    if (!m_dispatchersInstalled || Events().OnDeleteError)
        return CClientDataSet::DoOnDeleteError(error, action);
    OnDeleteErrorHook(error, action);
    m_listeners->CallEvent(EvOnDeleteError, CDataSetEventArgs::Error(*this, error, action));
}

void CDbTable::DataEvent(CDataEvent event, int info)
{
    CClientDataSet::DataEvent(event, info);
    if ((event == CDataEvent::DataSetChange || event == CDataEvent::LayoutChange) &&
        !ControlsDisabled())
        DoControlsEnabled();
}

void CDbTable::InstallEventDispatchers(QObject *owner)
{
    CDataSetEvents &ev = Events();
    auto take = [this, owner](const QString &name, auto &handler, quint8 kind) {
        if (handler) {
            m_listeners->AddListener(name, CDataSetEventHandler(owner, std::move(handler)), kind);
            handler = nullptr;
        }
    };
    using K = decltype(DataSetEventKind::Notify);
    take(EvOnFilterRecord, ev.OnFilterRecord, K(DataSetEventKind::Filter));
    take(EvAfterCancel, ev.AfterCancel, K(DataSetEventKind::Notify));
    take(EvAfterClose, ev.AfterClose, K(DataSetEventKind::Notify));
    take(EvAfterDelete, ev.AfterDelete, K(DataSetEventKind::Notify));
    take(EvAfterEdit, ev.AfterEdit, K(DataSetEventKind::Notify));
    take(EvAfterInsert, ev.AfterInsert, K(DataSetEventKind::Notify));
    take(EvAfterOpen, ev.AfterOpen, K(DataSetEventKind::Notify));
    take(EvAfterPost, ev.AfterPost, K(DataSetEventKind::Notify));
    take(EvAfterRefresh, ev.AfterRefresh, K(DataSetEventKind::Notify));
    take(EvAfterScroll, ev.AfterScroll, K(DataSetEventKind::Notify));
    take(EvBeforeCancel, ev.BeforeCancel, K(DataSetEventKind::Notify));
    take(EvBeforeClose, ev.BeforeClose, K(DataSetEventKind::Notify));
    take(EvBeforeDelete, ev.BeforeDelete, K(DataSetEventKind::Notify));
    take(EvBeforeEdit, ev.BeforeEdit, K(DataSetEventKind::Notify));
    take(EvBeforeInsert, ev.BeforeInsert, K(DataSetEventKind::Notify));
    take(EvBeforeOpen, ev.BeforeOpen, K(DataSetEventKind::Notify));
    take(EvBeforePost, ev.BeforePost, K(DataSetEventKind::Notify));
    take(EvBeforeScroll, ev.BeforeScroll, K(DataSetEventKind::Notify));
    take(EvOnCalcFields, ev.OnCalcFields, K(DataSetEventKind::Notify));
    take(EvOnDeleteError, ev.OnDeleteError, K(DataSetEventKind::Error));
    take(EvOnEditError, ev.OnEditError, K(DataSetEventKind::Error));
    take(EvOnNewRecord, ev.OnNewRecord, K(DataSetEventKind::Notify));
    take(EvOnPostError, ev.OnPostError, K(DataSetEventKind::Error));
    m_dispatchersInstalled = true;
}

void CDbTable::RemoveEventDispatchers()
{
    m_dispatchersInstalled = false;
}

void CDbTable::WMDbFormLink(int wParam, QObject *lParam)
{
    switch (wParam) {
    case 1:
        RemoveEventDispatchers();
        break;
    case 2:
        InstallEventDispatchers(lParam);
        break;
    case 3:
        m_listeners->RemoveListener(lParam);
        break;
    default:
        break;
    }
}

bool CDbTable::event(QEvent *e)
{
    if (e->type() == WindowMessageType(WM_DBACTION)) {
        auto *action = dynamic_cast<CDbActionEvent *>(e);
        if (action &&
            (action->Mode() == DbActionMode::Execute || action->Mode() == DbActionMode::Ask)) {
            WMDbAction(*action);
            return true;
        }
    } else if (e->type() == WindowMessageType(WM_DBDESCRIPTION)) {
        if (auto *description = dynamic_cast<CDbDescriptionEvent *>(e)) {
            WMDbDescription(*description);
            return true;
        }
    }
    if (e->type() == WindowMessageType(WM_DBFORMLINK)) {
        if (auto *link = dynamic_cast<CDbFormLinkEvent *>(e)) {
            if (link->WParam() >= 1 && link->WParam() <= 3) {
                WMDbFormLink(link->WParam(), link->LParam());
                return true;
            }
        }
    }
    return CClientDataSet::event(e);
}

// --- fields -------------------------------------------------------------------------------------

void CDbTable::DoFieldValidate(CField &field)
{
    try {
        if (!m_internalUpdate) {
            checkArchivedMaster(field);
            FieldValidateHook(field);
        }
        CClientDataSet::DoFieldValidate(field);
    } catch (...) {
        // Refused: what a handler wrote into the field meanwhile stays in the record, and the
        // next change of the field is compared with that.
        const size_t index = size_t(field.Index());
        if (IsEditing() && index < m_currentRow.size())
            m_currentRow[index] = BufferValue(field.Index());
        throw;
    }
}

void CDbTable::DoFieldChange(CField &field)
{
    if (!m_internalUpdate && !m_queryMode) {
        const size_t index = size_t(field.Index());
        // The value just set, read in place: the active record holds it.
        const Variant *row = ActiveRecordValues();
        const Variant &value = row ? row[index] : noValue();
        // Fields created after the snapshot was taken have no earlier value: Null.
        const Variant &old = index < m_currentRow.size() ? m_currentRow[index] : noValue();
        if (rowValueDiffers(old, value)) {
            FieldChangedHook(field);
            // The value the field holds after the hook, which may have set it again (a hook
            // that ended the edit has taken the snapshot anew).
            if (IsEditing() && index < m_currentRow.size())
                m_currentRow[index] = BufferValue(int(index));
        }
    }
    CClientDataSet::DoFieldChange(field);
}

void CDbTable::DoFieldSetText(CField &field, QString &text, bool &handled)
{
    if (!m_internalUpdate) {
        switch (field.DataType()) {
        case CFieldType::Date:
            text = NormalizeDateText(text);
            break;
        case CFieldType::DateTime:
        case CFieldType::TimeStamp:
            text = NormalizeDateTimeText(text);
            break;
        case CFieldType::Time:
            text = NormalizeTimeText(text);
            break;
        case CFieldType::Bcd:
        case CFieldType::FmtBcd:
            text.remove(CFormatSettings::german().thousandSeparator);
            break;
        default:
            break;
        }
        FieldSetTextHook(field, text);
    }
    CClientDataSet::DoFieldSetText(field, text, handled);
    if (!handled && field.Required() && text.isEmpty()) {
        // An emptied required field is Null, so that the required check catches it, not an
        // empty text that the server would take.
        field.SetValue(Var::null());
        handled = true;
    }
}
