#pragma once

#include "support/WindowMessages.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class CDataSource;
class CDbToolButton;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class TFrmBase;

// The rights of one menu item that opens a form, looked up once when the main window is
// created. The ask values say whether a right is looked up at all (false denies it); with
// fixed set the four results are taken from the ask values and archiveGranted as they stand.
struct CFrmMenuPerm
{
    QString rightsKey;
    QString formClassName;
    QPointer<QAction> menuItem;
    bool view = false;
    bool write = false;
    bool del = false;
    bool archive = false;
    bool askView = true;
    bool askWrite = true;
    bool askDelete = true;
    bool archiveGranted = false;
    bool fixed = false;
};

// The framework's MDI main window: every form of the program is a child in its MDI area. It
// owns the data tool bar, whose buttons act on the current table of the active child through
// WM_DBACTION, hides the menu items the user may not view, opens forms by class name, keeps
// the window list, shows database, user and role in the status bar and asks before the
// program closes. The application's main window derives from it and adds its menus before
// calling FormCreate.
//
// Children report to it with WM_FORMSTATE, WM_FORMSNOTIFY and WM_CENTERCHILD (sent as events).
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The question before the program closes, for the product name.
    static QString CloseQuestion(const QString &productName);

    // Status bar, caption and menu rights. Called once by the creator after construction,
    // when the derived window has built its menus (the rights depend on them).
    virtual void FormCreate();

    // Fills rights key and form class of a menu item bound to the form-opening action.
    virtual void GetMenuItemForm(QAction *item, CFrmMenuPerm &perm);

    // A new child of the registered form class, none for an unknown class. No rights check.
    TFrmBase *CreateChildByClassName(const QString &className);
    // Opens the form of a menu item after its rights: nothing without view right, the German
    // "not available" message for a class this version does not contain.
    void actMenuItemsExecute(QAction *item);

    void ApplyAllMenuRights();
    void ApplyMenuRights(QMenu *menu);
    // The item's rights as the role grants them now; shows or hides the item and its button.
    void ApplyMenuPerm(CFrmMenuPerm &perm);
    CFrmMenuPerm *FindMenuPerm(QAction *item);
    QToolButton *FindToolButton(QAction *item) const;
    // Whether the tool button stands in the tool bar (tool-bar widgets are shown and hidden
    // through their tool-bar action).
    bool ToolButtonShown(QToolButton *button) const;
    void BindToolButtons(CDataSource *source);

    void RebuildWindowMenu();
    void WindowMenuItemClick(QAction *item);

    bool ConfirmClose();
    // Before the program ends: every form with an edited record asks whether to save it, then
    // every form is closed. False, with every form that is left still open, when the user
    // answers Abbrechen or a record cannot be saved.
    bool CloseChildForms();
    void RefreshArchiveView();
    // For unattended runs (tests, the start check): close without asking.
    void SetCloseConfirmation(bool on) { m_confirmClose = on; }

    void tbtnAcceptClick();
    void tbtnPrintClick();
    void tbtnXlsClick();
    void mnuCloseClick();
    void tbtnArchiveOnClick();
    void tbtnArchiveOffClick();

    const QString &BaseCaption() const { return m_baseCaption; }
    QMdiArea *MdiArea() const { return m_mdiArea; }
    QToolBar *DataToolBar() const { return tbDataActions; }
    QToolBar *FormToolBar() const { return tbFormActions; }
    QLabel *StatusPanel(int index) const { return m_statusPanels.value(index); }
    // The live children, the active one first.
    QList<TFrmBase *> MdiChildren() const;
    // The MDI children and the forms this window owns as windows of their own.
    QList<TFrmBase *> OwnedForms() const;
    TFrmBase *ActiveChild() const;
    // Gives the command to every open form of the class and to every form hosting one
    // (WM_FORMSNOTIFY of a sender form; a filed letter tells the notes forms, with the form
    // that asked for it or none). Each form is told on its own: what fails there is logged and
    // stays with that form, and never reaches the sender.
    void DeliverFormCommand(TFrmBase *sender, const QString &className, const QString &command);
    const std::vector<std::unique_ptr<CFrmMenuPerm>> &MenuPerms() const { return m_menuPerms; }

    // Menu items and buttons by their names.
    QToolBar *tbDataActions = nullptr;
    QToolBar *tbFormActions = nullptr; // accept, archive view, print, export, form buttons
    CDbToolButton *tbtnNew = nullptr;
    CDbToolButton *tbtnEdit = nullptr;
    CDbToolButton *tbtnPost = nullptr;
    CDbToolButton *tbtnCancel = nullptr;
    CDbToolButton *tbtnDelete = nullptr;
    CDbToolButton *tbtnArchivate = nullptr;
    CDbToolButton *tbtnRestore = nullptr;
    CDbToolButton *tbtnPrior = nullptr;
    CDbToolButton *tbtnNext = nullptr;
    CDbToolButton *tbtnFilter = nullptr;
    CDbToolButton *tbtnQuery = nullptr;
    QToolButton *tbtnAccept = nullptr;
    QToolButton *tbtnArchiveOn = nullptr;
    QToolButton *tbtnArchiveOff = nullptr;
    QToolButton *tbtnPrint = nullptr;
    QToolButton *tbtnXls = nullptr;
    QToolButton *tbtnUser = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuAppData = nullptr;
    QMenu *mnuExtras = nullptr;
    QMenu *mnuWindow = nullptr;
    QAction *mnuClose = nullptr;
    QAction *mnuUserManagement = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Esc while a list or menu is open closes it and reaches no shortcut of the window (the
    // data tool bar's Abbruch would cancel the record behind the list).
    bool eventFilter(QObject *watched, QEvent *event) override;

    // A menu item that opens a form (bound to the form-opening action).
    QAction *AddFormItem(QMenu *menu, const QString &name, const QString &caption);
    // A tool button that acts as a click on the menu item and is hidden with it.
    QToolButton *AddItemToolButton(QAction *item, const QString &name, const QString &text,
                                   const QString &hint = QString());
    bool IsFormItem(QAction *item) const { return m_formItems.contains(item); }
    // A child form went away (closed or freed).
    virtual void ChildRemoved(TFrmBase *form);

private:
    void BuildDataToolBar();
    void BuildMenus();
    CDbToolButton *AddDataButton(CDbAction action, const QString &name, const QString &text,
                                 QAction *menuItem);
    void WMFormState(const class CFormStateNotify &state);
    void WMFormsNotify(const class CFormsMapNotify &notify);
    void WMCenterChild(TFrmBase *form);
    void CenterChild(TFrmBase *form);
    void SubWindowActivated(QMdiSubWindow *sub);
    void ChildDestroyed();
    void DisableFormButtons();
    bool ShowingArchived() const;

    QMdiArea *m_mdiArea = nullptr;
    QList<QLabel *> m_statusPanels;
    QString m_baseCaption;
    std::vector<std::unique_ptr<CFrmMenuPerm>> m_menuPerms;
    QList<QAction *> m_formItems;
    QHash<QAction *, QToolButton *> m_itemButtons;
    QHash<QToolButton *, QAction *> m_toolBarActions;
    QList<CDbToolButton *> m_dataButtons;
    bool m_confirmClose = true;
    bool m_closeConfirmed = false;
    bool m_destroying = false;
};
