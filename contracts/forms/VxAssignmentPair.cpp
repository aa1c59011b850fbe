/*
 * Moves catalogue entries between an available list and a master row's detail rows.
 * RefreshAvailable rebuilds the available table's statement every time: first the form's extra
 * conditions, then a NOT IN over the assigned ids, and then it reopens the table. Add and Remove
 * lift the assigned table's insert or delete right only around their own change and restore it
 * through a cleanup guard. Each then refreshes the available list and puts its cursor back near
 * its old place.
 */
#include "contracts/forms/VxAssignmentPair.h"

#include "Variant.h"
#include "VxCleanupGuard.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QVariantList>

namespace {

// A position from 1 to the record count in an open, non-empty table.
bool hasCurrentRow(const CDbTable &table)
{
    return table.Active() && !table.IsEmpty() && table.RecNo() > 0 &&
           table.RecNo() <= table.RecordCount();
}

} // namespace

VxAssignmentPair::VxAssignmentPair(CDbTable *master, CDbTable *assigned, CDbTable *available,
                                   const Columns &columns)
    : m_master(master), m_assigned(assigned), m_available(available), m_columns(columns)
{
}

void VxAssignmentPair::RemoveInsertAndDeleteRights()
{
    m_assigned->SetAllowedActions(m_assigned->AllowedActions() &
                                  ~quint8(DbTableAction::Insert | DbTableAction::Delete));
}

bool VxAssignmentPair::CanAssign() const
{
    return m_master->Active() && m_master->IsEditing() && !m_master->QueryMode() &&
           !m_master->IsEmpty();
}

void VxAssignmentPair::RefreshAvailable()
{
    CStmt &stmt = *m_available->Stmt();
    // Conditions and the id list from the previous refresh are dropped first, so repeated
    // refreshes never stack NOT IN conditions.
    stmt.ClearConditions(false);
    stmt.RemoveAttribute(m_columns.idListLiteral);
    if (m_extraConditions)
        m_extraConditions(stmt);
    if (m_master->Active() && !m_master->IsEmpty() && m_assigned->Active() &&
        !m_assigned->IsEmpty()) {
        // A pending detail row is posted first, so its key is among the values read.
        if (m_assigned->IsEditing())
            m_assigned->Post();
        // Integer ids only: a row without its entry is left out, as NOT IN with a NULL among
        // its values would hide the whole catalogue.
        QVariantList ids;
        const Variant values = m_assigned->GetFieldValues(m_columns.assignedKey);
        if (Var::isArray(values))
            for (const QVariant &id : values.toList())
                if (!Var::isNullOrEmpty(id))
                    ids << QVariant(Var::toInt64(id));
        // With no ids, no condition is added and the whole filtered catalogue shows; with ids {3,
        // 7} the condition is availableKey NOT IN (3, 7).
        if (!ids.isEmpty()) {
            CStmtAttribute *list = stmt.AddAttribute(m_columns.idListLiteral, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), Variant(ids));
            list->AddItem(StmtItemKind::CloseBracket, QString());
            stmt.AddCondition(m_columns.availableKey, QStringLiteral("NOT IN"),
                              m_columns.idListLiteral);
        }
    }
    m_available->Reopen();
}

void VxAssignmentPair::gotoRowOrLast(int row)
{
    if (m_available->IsEmpty())
        return;
    // Row 0 or a row at or past the end falls back to the last row. With 5 entries, row 3 goes to
    // 3, while rows 0 and 5 both go to Last.
    if (row > 0 && row < m_available->RecordCount())
        m_available->SetRecNo(row);
    else
        m_available->Last();
}

void VxAssignmentPair::Add()
{
    if (!hasCurrentRow(*m_available))
        return;
    // Remembered before the refresh: once the added entry has left the list, the same number
    // points at the entry that followed it.
    const int availableRow = m_available->RecNo();
    const Variant entryId = m_available->FieldByName(m_columns.availableKey).Value();
    const QString name = m_available->FieldByName(m_columns.nameColumn).AsString();
    {
        const quint8 rights = m_assigned->AllowedActions();
        m_assigned->SetAllowedActions(rights | DbTableAction::Insert);
        CField &shown = m_assigned->FieldByName(m_columns.nameColumn);
        // Restores the rights and the name column's read-only state even if Insert, Append or Post
        // throws.
        const auto restore = MakeCleanupGuard([this, rights, &shown] {
            shown.SetReadOnly(true);
            m_assigned->SetAllowedActions(rights);
        });
        int position = 0;
        // Example: assigned rows A, C, D and name B give position 2, so the new row is inserted
        // before C; a position of 0 or past the count appends.
        m_assigned->FindSortedPosition(m_columns.nameColumn, name, position);
        if (position > 0 && position <= m_assigned->RecordCount()) {
            m_assigned->SetRecNo(position);
            m_assigned->Insert();
        } else {
            m_assigned->Append();
        }
        // The joined name column is writable only for this write, so the new row shows its name
        // before any reload.
        shown.SetReadOnly(false);
        m_assigned->FieldByName(m_columns.assignedKey).SetValue(entryId);
        shown.SetValue(name);
        m_assigned->Post();
    }
    RefreshAvailable();
    gotoRowOrLast(availableRow);
}

void VxAssignmentPair::Remove()
{
    if (!hasCurrentRow(*m_assigned))
        return;
    const QString removed = m_assigned->FieldByName(m_columns.nameColumn).AsString();
    // Example: the available current row 4 is "M"; removing "C" returns it at a row before "M", so
    // "M" becomes row 5 and the target becomes 5.
    int target = m_available->Active() ? m_available->RecNo() : 0;
    // The entry comes back before the available list's current entry when its name sorts
    // first: the selection then stays on the same entry, one row further down.
    if (hasCurrentRow(*m_available) &&
        QString::compare(m_available->FieldByName(m_columns.nameColumn).AsString(), removed,
                         Qt::CaseSensitive) > 0)
        target += 1;
    {
        const quint8 rights = m_assigned->AllowedActions();
        m_assigned->SetAllowedActions(rights | DbTableAction::Delete);
        const auto restore =
            MakeCleanupGuard([this, rights] { m_assigned->SetAllowedActions(rights); });
        m_assigned->Delete();
    }
    RefreshAvailable();
    gotoRowOrLast(target);
}
