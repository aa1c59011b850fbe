#pragma once

#include "TFrmBase.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>

class BsUser;
class CDbEdit;
class CDbTable;
class CDbToolButton;
class CSideBar;
class QKeyEvent;
struct CSideBarItem;

// "Finanzanlagen": one person at a time and, beside it, the asset or contract form of the kind
// chosen in the side bar, embedded in a panel (its layout places it) that scrolls on its own
// beside the side bar (ScrollingPanel). The container's action
// bar and its shortcuts work on whatever the embedded form currently edits (the data source
// srcAssets follows the embedded form's current data set); the shortcuts act only while the
// focus is inside the embedded form. Persons are only searched and browsed here (right flags
// 24). Each kind's form is created once and hidden while another kind is shown; scrolling to
// another person reloads the shown form for that person.
class TFrmVxPersFinanzanlagen : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersFinanzanlagen");
    static inline const QString PersonFormClass = QStringLiteral("TFrmVxPerson");
    static inline const QString NoPersonText =
        QStringLiteral("Sie müssen zuerst eine Person selektieren.");
    static constexpr quint8 ContainerRightFlags = 24;

    struct Kind
    {
        QString caption;
        QString formClass;
    };
    static const QList<Kind> &Kinds();

    explicit TFrmVxPersFinanzanlagen(QWidget *owner = nullptr);
    ~TFrmVxPersFinanzanlagen() override;

    CDbTable *PersonTable() const { return m_persons; }
    CDbTable *UserList() const;
    // The embedded form shown; none when no kind is shown.
    TFrmBase *VisibleForm() const;
    // Every embedded form, shown or hidden.
    QList<TFrmBase *> EmbeddedForms() const;
    QWidget *AssetPanel() const { return pnlAsset; }

    CSideBar *sbrAssets = nullptr;
    CDataSource *srcAssets = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcUser = nullptr;
    QWidget *pnlPerson = nullptr;
    QWidget *pnlAsset = nullptr;
    QList<CDbToolButton *> ActionButtons() const;

    // The published handlers.
    void sbrAssetsItemClick(const CSideBarItem &item);
    // Shows the form of the kind for the selected person (as a click on its item does).
    void ShowKind(const QString &formClass);
    // Points the shown form at the selected person.
    void ReopenForPerson();
    // A key that reached the asset panel or the side bar unhandled: clicks the enabled action
    // button whose shortcut it is. True when it did.
    bool FormShortCut(QKeyEvent *event);

    void AfterScroll(CClientDataSet &dataSet) override;
    void FormCommand(TFrmBase *sender, const QString &command) override;
    TFrmBase *HostedFormShown() const override { return VisibleForm(); }
    void Print() override;
    void Export(const QString &fileName) override;
    void UpdateDataSource() override;
    bool FindHostedForm(const QString &className, TFrmBase *&form) override;

private:
    void hideEmbedded();
    // The side bar's current item: the kind shown.
    void markShownKind();
    void openPersonForm();

    BsUser *m_users = nullptr;
    CDbTable *m_persons = nullptr;
    QList<std::pair<CDbToolButton *, QKeySequence>> m_shortcuts;
    bool m_reopening = false;
};
