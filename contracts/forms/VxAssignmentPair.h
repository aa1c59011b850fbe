#pragma once

#include <QString>

#include <functional>

class CDbTable;
class CStmt;

// The pair of lists on a master-data form that assigns catalogue entries to a master row: the
// entries not assigned yet (a plain table over the catalogue) and the detail rows that assign
// them (each naming its entry by key and showing the entry's name through a join). ">" moves
// the available list's current entry over, "<" gives the current assigned entry back; the
// assigned rows are added and removed only this way, so their table has no insert and delete
// right of its own outside these two moves.
class VxAssignmentPair
{
public:
    struct Columns
    {
        QString assignedKey;   // the detail row's column naming the entry
        QString availableKey;  // the catalogue's key column
        QString nameColumn;    // the entry's name, in the catalogue and (joined) in the details
        QString idListLiteral; // the literal holding the assigned ids for NOT IN
    };

    VxAssignmentPair(CDbTable *master, CDbTable *assigned, CDbTable *available,
                     const Columns &columns);

    CDbTable *Master() const { return m_master; }
    CDbTable *Assigned() const { return m_assigned; }
    CDbTable *Available() const { return m_available; }

    // Conditions the form adds to the available list before the assigned ids (the category).
    void SetExtraConditions(std::function<void(CStmt &)> conditions)
    {
        m_extraConditions = std::move(conditions);
    }
    // Takes the insert and delete rights from the assigned rows (given back by the moves for
    // their duration only).
    void RemoveInsertAndDeleteRights();

    // Reloads the available list: every catalogue entry that passes the extra conditions and is
    // not assigned to the master row yet.
    void RefreshAvailable();
    // ">": assigns the available list's current entry at its place in name order.
    void Add();
    // "<": removes the current assigned row; the available list stays beside its place.
    void Remove();

    // The buttons may act: the master is edited or inserted, not searched, and has a row.
    bool CanAssign() const;

private:
    void gotoRowOrLast(int row);

    CDbTable *m_master;
    CDbTable *m_assigned;
    CDbTable *m_available;
    Columns m_columns;
    std::function<void(CStmt &)> m_extraConditions;
};
