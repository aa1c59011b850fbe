#pragma once

#include "Money.h"
#include "TFrmBase.h"
#include "Variant.h"

#include <QList>

class CDbTable;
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

protected:
    void FormShow() override;

private:
    void openPerson();
    void openContractLink(int action);

    QWidget *m_content = nullptr;
    QList<int> m_removed;
    bool m_linksBuilt = false;
};
