#pragma once

#include "Money.h"
#include "TFrmBase.h"
#include "Variant.h"

#include <QList>

#include <memory>

class CDbGrid;
class CDbTable;
class CKeptRows;
class CSideBar;
struct CSideBarItem;

// The base of every asset and contract form: a side bar "Links" that leads from the current
// contract to its person, its follow-ups, its documents, its commissions and a letter, and the
// virtual operations through which a derived form says where its person and its contract are.
//
// Each side-bar item carries its action number (LinkAction) as item data. The commissions item
// is there only when the form offers commissions, the letter item only when it offers letters
// and a letter generator is registered (TFrmVxMain::SetLetterGenerator). The items are built
// when the form is first shown (the derived form's answers are known only then) or by
// FormCreate.
//
// Forms of other modules that a link opens learn the contract from the dynamic properties
// "BetTyp" and "BetId" (asset type and contract id), set before their tables are reopened; the
// commission form takes them, with this form as its proposal source, through SetContract.
//
// Two conventions every contract form shares live here, so that the forms declare them instead
// of wiring them again:
//  - The editing unit (SetUnitMaster, AddUnitDetail): a master row and its detail tables are
//    saved or discarded as one. The master's cached transaction starts before it is inserted
//    or edited; after the insert or edit the details join it in the order they were added
//    (each the transaction of the table it names: the master or an earlier detail), and a new
//    detail row takes the key of the table it joins. Pending detail rows are posted before the
//    master, in the same order; the transaction commits after the master's post and rolls back
//    after its cancel. Detail grids are writable only while the master is edited and not
//    searched (UnitEditable).
//  - The person list (LinkContractsToPersonList): the contract table shows only the contracts
//    of the persons in the person list. Before it opens, a copy of the list's statement linked
//    to the contract's person column is its sub-statement "Stmt_VxPerson" under a fixed
//    condition "EXISTS". An opener restricts the person list (RestrictAndReopen) and reopens.
class TFrmVxPersAssetBasis : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersAssetBasis");
    static inline const QString ContainerFormClass = QStringLiteral("TFrmVxPersFinanzanlagen");
    static inline const QString PersonFormClass = QStringLiteral("TFrmVxPerson");
    static inline const QString FollowUpFormClass = QStringLiteral("TFrmVxBenutzerWVL");
    static inline const QString DocumentsFormClass = QStringLiteral("TFrmVxPersBeteiligungDok");
    static inline const QString CommissionsFormClass = QStringLiteral("TFrmVxPersBeteiligungProv");
    // The data source of a linked form that holds its person table.
    static inline const QString PersonSourceName = QStringLiteral("srcPerson");
    static inline const QString ContainerPersonCommand = QStringLiteral("1");

    static inline const QString PersonMissingText =
        QStringLiteral("Um diese Aktion ausführen zu können, muss \neine Person ausgewählt sein");
    static inline const QString EditModeText =
        QStringLiteral("Um diese Aktion ausführen zu können, darf \nder aktuelle Datensatz "
                       "nicht im Bearbeitungsmodus sein");
    static inline const QString ContractMissingText =
        QStringLiteral("Um diese Aktion ausführen zu können, muss \nein Vertrag ausgewählt sein");

    enum LinkAction : int {
        ActPerson = 0,
        ActFollowUp = 1,
        ActDocuments = 2,
        ActCommissions = 3,
        ActLetter = 4,
    };

    explicit TFrmVxPersAssetBasis(QWidget *owner = nullptr);
    ~TFrmVxPersAssetBasis() override;

    // The area beside the side bar where a derived form puts its controls.
    QWidget *ContentArea() const { return m_content; }
    CSideBar *sbrLinks = nullptr;

    // Builds the side-bar items from the form's answers (again, when called again).
    void FormCreate();
    // The removed actions in the order they were removed.
    const QList<int> &RemovedActions() const { return m_removed; }
    // The action of the item at the index among the items shown.
    int ActionOfIndex(int index) const;

    void sbrLinksItemClick(const CSideBarItem &item);
    // Runs a link action (LinkAction); errors pass to the caller.
    void RunLinkAction(int action);
    void RequestLetter();

    // --- the operations a derived form answers, in slot order ---
    // The value of a letter placeholder: the person's field of that name, else the
    // contract's, else Null.
    virtual void GetLetterFieldValue(const QString &fieldName, Variant &value);
    virtual bool OffersLetters() { return false; }
    virtual bool OffersCommissions() { return false; }
    virtual int GetLetterGroupId() { return 0; }
    // The template groups offered; Null offers all.
    virtual void GetLetterObjectTypes(Variant &groups) { groups = Variant(); }
    // A proposal for a commission of the kind on the contract; 0 and 0 for none.
    virtual void GetCommissionProposal(int contractId, int commissionKind, Money &baseAmount,
                                       double &rate);
    virtual CClientDataSet *GetPersonDataSet() = 0;
    virtual void GetPersonIdFieldName(QString &name) = 0;
    virtual void GetContractIdFieldName(QString &name) = 0;
    virtual int GetAssetTypeId() = 0;
    // The current source's table object; none when it is not one.
    virtual CClientDataSet *GetContractDataSet();

    // --- the editing unit ---
    struct UnitDetail
    {
        CDbTable *table = nullptr;
        CDbTable *joins = nullptr; // the table whose transaction it joins and whose key it takes
        QString keyColumn;         // the detail's column for that key; none: no key is set
        QString joinedKeyColumn;   // the key column of the joined table
        CDbGrid *grid = nullptr;   // writable only while the unit is editable
    };
    // The master of the unit and the source that shows it (its state changes update the grids).
    void SetUnitMaster(CDbTable *master, CDataSource *source);
    CDbTable *UnitMaster() const { return m_unitMaster; }
    // A detail in joining and posting order; `joins` none: the master.
    void AddUnitDetail(CDbTable *detail, CDbTable *joins, const QString &keyColumn,
                       const QString &joinedKeyColumn, CDbGrid *grid = nullptr);
    const QList<UnitDetail> &UnitDetails() const { return m_unitDetails; }
    // The master is in edit or insert state and not in query mode.
    bool UnitEditable() const;
    // Detail grids read-only and their sources' automatic edit off unless editable.
    void UpdateUnitGrids();

    // --- the person list ---
    // Restricts the contract table, whenever it opens, to the persons of GetPersonDataSet().
    void LinkContractsToPersonList(CDbTable *contracts, const QString &personColumn);
    // The statement work: attaches (or refreshes) the linked copy of the person statement on the
    // contract statement. Nothing while the person statement has no conditions.
    static void RestrictToPersonList(CDbTable &contracts, const QString &personColumn,
                                     const CDbTable &persons);
    static inline const QString PersonStmtName = QStringLiteral("Stmt_VxPerson");
    // Clears the table's conditions (the fixed ones stay), restricts it to column = "Val_" +
    // column = value (the attribute added when missing) and reopens it.
    static void RestrictAndReopen(CDbTable *table, const QString &column, const Variant &value);
    // What an opener does with an asset form used as a picker: its person list to the person
    // and, with a contract id above 0, its current table to that contract; both reopened.
    void ShowPersonContracts(int personId, int contractId = 0);

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;

protected:
    void FormShow() override;
    // A detail has just joined the unit's transaction, before the next one joins: a form puts
    // the detail's row into insert or edit here when the unit needs one.
    virtual void UnitDetailJoined(CDbTable &detail, bool masterInserted);
    // The master's transaction committed, or rolled back (details re-read for the master row).
    virtual void UnitCommitted() {}
    virtual void UnitRolledBack() {}

private:
    void joinUnitDetails(bool masterInserted);
    // The tables that follow the master row: its related tables, the unit's details and theirs.
    QList<CDbTable *> unitFollowers() const;
    void openPerson();
    void openContractLink(int action);

    QWidget *m_content = nullptr;
    QList<int> m_removed;
    bool m_linksBuilt = false;
    QPointer<CDbTable> m_unitMaster;
    QList<UnitDetail> m_unitDetails;
    // The followers' rows of the master row shown before "Neu": shown again when a discard of
    // the new row cannot read them (the server away).
    std::unique_ptr<CKeptRows> m_rowsBeforeInsert;
    QPointer<CDbTable> m_personLinkedContracts;
    QString m_personLinkColumn;
};
