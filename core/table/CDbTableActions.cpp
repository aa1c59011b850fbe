// The data actions of the data tool bar and the grids' menus (WM_DBACTION) and the record
// description (WM_DBDESCRIPTION), answered by the table object from its state.
#include "table/CDbTable.h"

#include "VxError.h"
#include "table/CDbTablePrivate.h"

namespace {

qint64 intValue(const CDbTable &table, const QString &column)
{
    const CField *f = table.FindField(column);
    if (!f || f->IsNull())
        return 0;
    return Var::toInt64(f->Value());
}

// What "Neu" needs besides the state: a table that takes rows and the insert right.
bool insertPermitted(const CDbTable &table)
{
    return table.Active() && table.CanModify() && table.IsAllowed(DbTableAction::Insert);
}

} // namespace

bool CDbTable::InsertAllowedOncePosted() const
{
    return IsEditing() && !m_queryMode && insertPermitted(*this);
}

void CDbTable::WMDbAction(CDbActionEvent &message)
{
    const int mode = message.Mode();
    const int code = message.Code();
    const bool browse = State() == CDataSetState::Browse;
    const bool editing = IsEditing();
    const bool query = m_queryMode;
    const int recNo = Active() ? RecNo() : 0;
    const bool currentRow = recNo > 0 && recNo <= RecordCount();
    const bool modifiable = Active() && CanModify();
    const QString &archived = DbTableDetail::ArchivedColumn;
    // A row without the archive column (or with Null in it) is not archived.
    const bool notArchived = !m_archiveActive || intValue(*this, archived) == 0;

    if (mode == DbActionMode::Ask) {
        bool allowed = false;
        switch (code) {
        case DbActionCode(cDbPrior):
            allowed = IsAllowed(DbTableAction::Navigate) && browse && !Bof() && !query;
            break;
        case DbActionCode(cDbNext):
            allowed = IsAllowed(DbTableAction::Navigate) && browse && !Eof() && !query;
            break;
        case DbActionCode(cDbInsert):
            allowed = insertPermitted(*this) && browse && !query;
            break;
        case DbActionCode(cDbDelete):
            allowed = modifiable && IsAllowed(DbTableAction::Delete) && browse && currentRow &&
                      !query && notArchived;
            break;
        case DbActionCode(cDbEdit):
            allowed = modifiable && IsAllowed(DbTableAction::Edit) && browse && currentRow &&
                      !query && notArchived;
            break;
        case DbActionCode(cDbPost):
            allowed = editing && !query;
            break;
        case DbActionCode(cDbCancel):
            allowed = editing;
            break;
        case DbActionCode(cDbFilter):
            // A table that could not be read is searched as one that is empty.
            allowed = (browse || ReadFailed()) && CanModify() && IsAllowed(DbTableAction::Query) &&
                      !query;
            break;
        case DbActionCode(cDbQuery):
            allowed = State() == CDataSetState::Insert && query;
            break;
        case DbActionCode(cDbArchivate):
            allowed = modifiable && m_archivable && m_archiveActive &&
                      IsAllowed(DbTableAction::Archive) && browse && currentRow &&
                      intValue(*this, archived) == 0 && !query;
            break;
        case DbActionCode(cDbRestore):
            allowed = modifiable && m_archiveActive && IsAllowed(DbTableAction::Archive) &&
                      browse && currentRow &&
                      intValue(*this, DbTableDetail::ArchivedDirectColumn) != 0 && !query;
            break;
        default:
            break;
        }
        message.SetAnswer(allowed);
        return;
    }

    try {
        // A move or a change of the archive state starts a command of the user on the record
        // shown: rows due are read first, and it goes on from the record found again ("Neu",
        // "Ändern" and "Löschen" read in their own steps).
        const bool move = code == DbActionCode(cDbPrior) || code == DbActionCode(cDbNext);
        const bool archive = code == DbActionCode(cDbArchivate) || code == DbActionCode(cDbRestore);
        if (browse && !query && (archive || (move && IsAllowed(DbTableAction::Navigate))))
            ReadAgainBeforeUse();
        switch (code) {
        case DbActionCode(cDbPrior):
            if (browse && !query)
                Prior();
            break;
        case DbActionCode(cDbNext):
            if (browse && !query)
                Next();
            break;
        case DbActionCode(cDbInsert):
            if (browse && !query)
                Insert();
            break;
        case DbActionCode(cDbDelete):
            if (browse && currentRow && !query)
                Delete();
            break;
        case DbActionCode(cDbEdit):
            if (browse && currentRow && !query)
                Edit();
            break;
        case DbActionCode(cDbPost):
            if (editing && !query)
                Post();
            break;
        case DbActionCode(cDbCancel):
            if (editing) {
                if (query)
                    CancelQuery();
                else
                    Cancel();
            }
            break;
        case DbActionCode(cDbFilter):
            if ((browse || ReadFailed()) && !query)
                InitQuery();
            break;
        case DbActionCode(cDbQuery):
            if (State() == CDataSetState::Insert && query)
                PostQuery();
            break;
        case DbActionCode(cDbArchivate):
            if (!m_primaryKeys.isEmpty())
                ArchiveRow();
            break;
        case DbActionCode(cDbRestore):
            if (!m_primaryKeys.isEmpty())
                RestoreRow();
            break;
        default:
            break;
        }
    } catch (const VxAbort &) {
        // An action the allowed-action bits or a hook refused ends silently.
    }
}

void CDbTable::WMDbDescription(CDbDescriptionEvent &message)
{
    message.SetResult(m_description);
}
