#pragma once

#include "table/CDbTable.h"

#include <QDateTime>

#include <memory>

// Relations between two persons (table VxPersBez), each with a role per side (lookup VxBezTyp).
// A relation is stored once but read from both sides: the table object reads the union of the
// stored rows and their mirror images (person ids and roles swapped), so that person 1 is
// always the person whose relations are shown and person 2 the related person, whichever
// side the row was stored from. Both images carry the same VxPersBezId. Since either side
// reads the other's role, a relation is only stored whole: with the related person and both
// roles ("Verknüpfte Person", "Eigene Rolle", "Rolle der verknüpften Person").
//
// Such a result cannot be written back: the object writes nothing itself and carries every
// insert, edit and delete out on the stored-row table, a plain table object on VxPersBez that
// it owns. An edit from the mirrored side rewrites the stored row in the editor's orientation.
// Inside a transaction the stored-row table holds the stored rows of every loaded relation and
// takes part in the transaction; outside it holds the current relation's row.
//
// The master condition (the person shown) applies to the union; each open also puts it into
// both halves, so that every server reads the person's rows through its indexes (SQLite does
// not push a condition into a UNION by itself).
//
// Calculated columns: Pers2Bez (the related person's VxPersonConcatedName) and Pers2BezGebDat
// (its VxPersonGebTag), read through a person object of the registered class VxPerson, so that
// a related person outside the user's persons shows empty values.
class VxPersBez : public CDbTable
{
public:
    explicit VxPersBez(QObject *parent = nullptr);
    ~VxPersBez() override;

    int GetId() const;
    int GetRelatedPersonId() const;
    int GetRelatedRoleId() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetRelatedPersonId(int personId);
    void SetRoleId(int roleId);
    void SetRelatedRoleId(int roleId);

    // The stored-row table and the related person (for tests and the person form).
    CDbTable *WriteTable() const { return m_writeTable.get(); }
    CDbTable *RelatedPerson() const { return m_relatedPerson.get(); }

    void StartTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

protected:
    void AfterInsertHook() override;
    void BeforeDeleteHook() override;
    void BeforePostHook() override;
    void OnCalcFieldsHook() override;
    void CurrentRecordChanged() override;
    void DoTransactionCommited() override;
    void OpenCursor() override;

private:
    // After the commit, stored in full or not: out of the transaction, following the row.
    void finishCommitted();
    // Raises VxError naming the first of "Verknüpfte Person", "Eigene Rolle" and "Rolle der
    // verknüpften Person" that is empty.
    void CheckWholeRelation() const;
    void BuildUnionStatement();
    void CopyToWriteTable();
    void RestrictWriteTableToCurrent();
    void RestrictWriteTableToLoaded();
    // Puts the stored-row table on the stored row of the current relation, reading it by its
    // id where it is not loaded (outside a transaction). Raises VxError when the row is gone.
    void FindStoredRow(bool forDelete);
    void restrictWriteTable(const Variant &ids);
    void restrictHalvesToMaster();

    std::unique_ptr<CDbTable> m_writeTable;
    std::unique_ptr<CDbTable> m_relatedPerson;
    bool m_restrictPending = false; // a joined commit waits for its owner's
    // Opening the relations announces the first row twice (after opening and after the scroll
    // to it): the stored row read for the first announcement serves the second.
    bool m_justOpened = false;
    bool m_repeatExpected = false;
    Variant m_announcedId;
    // The stored-row table was read for no relation: it holds no row, and reading it again
    // for none finds none (the key is never NULL).
    bool m_writeTableForNone = false;
};

// Registers VxPersBez under its class name.
void RegisterPersBezTableClasses();
