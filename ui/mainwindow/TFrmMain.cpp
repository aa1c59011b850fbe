/*
 * The program's MDI main window. It builds the menus, a tool bar of data buttons tied to the edit
 * menu and a tool bar of form buttons, and after FormCreate it holds a rights record per form item
 * in m_menuPerms. Choosing an item reloads the rights, creates the form by class name and removes
 * write, delete and archive flags the role lacks. Forms report through custom events: the active
 * child's state drives the tool bars and title, and commands go to every open form of the named
 * class. Closing asks each form to save before any of them closes.
 */
#include "TFrmMain.h"

#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "ErrorBoundary.h"
#include "TFrmBase.h"
#include "UiLogging.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "support/CVersionInfo.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CObjectInfoMgr.h"
#include "users/BsAuthRole.h"
#include "users/BsUser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// A command to another window is work after the sender's own, which is done by then: what
// fails there (a re-read that meets a lost session) is logged and stays with that window, the
// windows after it are told all the same, and the sender's work and its message stand.
void sendCommandGuarded(TFrmBase *target, TFrmBase *sender, const QString &command)
{
    const QString what = QStringLiteral("window %1 not brought up to date by the command %2")
                             .arg(target->ClassName(), command);
    // A VxAbort ends quietly without a log line; any other exception is logged with the window's
    // class and the command, and the loop in DeliverFormCommand goes on.
    try {
        SendFormCommand(target, sender, command);
    } catch (const VxAbort &) {
    } catch (const std::exception &error) {
        // VxError's what() is its German message in UTF-8.
        qCWarning(lcUi).noquote() << what + u':' << QString::fromUtf8(error.what());
    } catch (...) {
        qCWarning(lcUi).noquote() << what;
    }
}

const QString WindowItemPrefix = QStringLiteral("mnuWindow_");
constexpr int StatusPanelWidth = 200;

// Falls back to the application display name when there is no manager, no version info or an empty
// product name.
QString productName()
{
    const CAppManager *manager = GetAppManager();
    QString name =
        manager && manager->VersionInfo() ? manager->VersionInfo()->GetProductName() : QString();
    return name.isEmpty() ? QGuiApplication::applicationDisplayName() : name;
}

QString productVersion()
{
    const CAppManager *manager = GetAppManager();
    return manager && manager->VersionInfo() ? manager->VersionInfo()->GetProductVersion()
                                             : QString();
}

// Login and role name of the logged-in user; empty without one.
void currentUserTexts(QString &login, QString &role)
{
    login.clear();
    role.clear();
    // An inactive or empty user leaves both texts empty, just like no user at all.
    auto *user = dynamic_cast<BsUser *>(GetAppManager()->GetUser());
    if (!user || !user->Active() || user->IsEmpty())
        return;
    login = user->GetLogin();
    if (BsAuthRole *authRole = user->GetRole())
        role = authRole->GetName();
}

} // namespace

// The menus come before the tool bars: the data buttons add their items to mnuEdit, and the user
// button triggers mnuUserManagement, both created in BuildMenus.
TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1024, 700);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TFrmMain::SubWindowActivated);

    BuildMenus();
    BuildDataToolBar();

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("sbMain"));
    // Three panels, filled in FormCreate with the database name, the login and the role.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        panel->setFixedWidth(StatusPanelWidth);
        bar->addWidget(panel);
        m_statusPanels << panel;
    }
    setStatusBar(bar);
    // Filters events for the whole application so that the Escape handling in eventFilter works
    // whichever widget has focus.
    qApp->installEventFilter(this);
}

TFrmMain::~TFrmMain()
{
    // Set first, so that SubWindowActivated, ChildDestroyed and ChildRemoved do nothing while the
    // children are freed.
    m_destroying = true;
    // The children go first: they still talk to the main window while they are freed.
    while (true) {
        // The list is fetched again after each deletion, because deleting a sub-window removes it
        // from the list. Each form is deleted before its sub-window.
        const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
        if (subs.isEmpty())
            break;
        QMdiSubWindow *sub = subs.first();
        QWidget *form = sub->widget();
        delete form;
        delete sub;
    }
    m_menuPerms.clear();
    // The global main form is reset only if it still points at this window.
    if (TFrmBase::MainForm() == this)
        TFrmBase::SetMainForm(nullptr);
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // While a popup is open, Escape is accepted as a shortcut override and consumed, so no
    // shortcut takes it and the key press reaches the popup.
    if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TFrmMain::CloseQuestion(const QString &productName)
{
    return QStringLiteral("Wollen Sie ") + productName + QStringLiteral(" wirklich schließen?");
}

void TFrmMain::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    mnuFile = bar->addMenu(QStringLiteral("&Datei"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The quit role lets the platform place this item where it puts its own quit command.
    mnuClose = mnuFile->addAction(QStringLiteral("Beenden"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    mnuClose->setMenuRole(QAction::QuitRole);
    connect(mnuClose, &QAction::triggered, this, &TFrmMain::mnuCloseClick);

    mnuEdit = bar->addMenu(QStringLiteral("&Bearbeiten"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));

    mnuAppData = bar->addMenu(QStringLiteral("&Anwendungsdaten"));
    mnuAppData->setObjectName(QStringLiteral("mnuAppData"));

    mnuExtras = bar->addMenu(QStringLiteral("E&xtras"));
    mnuExtras->setObjectName(QStringLiteral("mnuExtras"));
    // Added through AddFormItem, so it gets a rights record and opens a form like any other form
    // item.
    mnuUserManagement = AddFormItem(mnuExtras, QStringLiteral("mnuUserManagement"),
                                    QStringLiteral("Benutzerverwaltung"));

    mnuWindow = bar->addMenu(QStringLiteral("&Fenster"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    // Rebuilt, not only renamed, on opening: the list then always holds the forms open now, in
    // the order the items' numbers stand for.
    connect(mnuWindow, &QMenu::aboutToShow, this, &TFrmMain::RebuildWindowMenu);
}

// The button and its edit-menu item both start disabled; the button is linked to the item through
// SetMenuItem, which is how FindToolButton finds it later.
CDbToolButton *TFrmMain::AddDataButton(CDbAction action, const QString &name, const QString &text,
                                       QAction *menuItem)
{
    auto *button = new CDbToolButton(action, nullptr, tbDataActions);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->SetMenuItem(menuItem);
    button->setEnabled(false);
    menuItem->setEnabled(false);
    // The button is mapped to its tool-bar action: a widget in a tool bar is shown or hidden
    // through that action, as ApplyMenuPerm and ToolButtonShown do.
    m_toolBarActions.insert(button, tbDataActions->addWidget(button));
    m_dataButtons << button;
    return button;
}

void TFrmMain::BuildDataToolBar()
{
    tbDataActions = addToolBar(QStringLiteral("Daten"));
    tbDataActions->setObjectName(QStringLiteral("tbDataActions"));
    tbDataActions->setMovable(false);

    // Each data button gets a matching item in mnuEdit, created disabled.
    auto editItem = [this](const QString &name, const QString &caption) {
        QAction *item = mnuEdit->addAction(caption);
        item->setObjectName(name);
        item->setEnabled(false);
        return item;
    };
    tbtnNew = AddDataButton(cDbInsert, QStringLiteral("tbtnNew"), QStringLiteral("Neu"),
                            editItem(QStringLiteral("mnuNew"), QStringLiteral("Neu")));
    tbtnEdit = AddDataButton(cDbEdit, QStringLiteral("tbtnEdit"), QStringLiteral("Ändern"),
                             editItem(QStringLiteral("mnuEditRecord"), QStringLiteral("Ändern")));
    tbtnPost = AddDataButton(cDbPost, QStringLiteral("tbtnPost"), QStringLiteral("Speichern"),
                             editItem(QStringLiteral("mnuPost"), QStringLiteral("Speichern")));
    tbtnCancel = AddDataButton(cDbCancel, QStringLiteral("tbtnCancel"), QStringLiteral("Abbruch"),
                               editItem(QStringLiteral("mnuCancel"), QStringLiteral("Abbruch")));
    tbtnDelete = AddDataButton(cDbDelete, QStringLiteral("tbtnDelete"), QStringLiteral("Löschen"),
                               editItem(QStringLiteral("mnuDelete"), QStringLiteral("Löschen")));
    tbtnArchivate =
        AddDataButton(cDbArchivate, QStringLiteral("tbtnArchivate"), QStringLiteral("Archivieren"),
                      editItem(QStringLiteral("mnuArchivate"), QStringLiteral("Archivieren")));
    tbtnRestore = AddDataButton(
        cDbRestore, QStringLiteral("tbtnRestore"), QStringLiteral("Wiederherstellen (aus Archiv)"),
        editItem(QStringLiteral("mnuRestore"), QStringLiteral("Wiederherstellen (aus Archiv)")));
    // Separators go into both the tool bar and the menu, so the groups match.
    tbDataActions->addSeparator();
    mnuEdit->addSeparator();
    tbtnPrior = AddDataButton(cDbPrior, QStringLiteral("tbtnPrior"), QStringLiteral("Zurück"),
                              editItem(QStringLiteral("mnuPrior"), QStringLiteral("Zurück")));
    tbtnNext = AddDataButton(cDbNext, QStringLiteral("tbtnNext"), QStringLiteral("Vor"),
                             editItem(QStringLiteral("mnuNext"), QStringLiteral("Vor")));
    tbDataActions->addSeparator();
    mnuEdit->addSeparator();
    tbtnFilter = AddDataButton(cDbFilter, QStringLiteral("tbtnFilter"), QStringLiteral("Filter"),
                               editItem(QStringLiteral("mnuFilter"), QStringLiteral("Filter")));
    tbtnFilter->setToolTip(QStringLiteral("Filter setzen"));
    tbtnQuery = AddDataButton(cDbQuery, QStringLiteral("tbtnQuery"), QStringLiteral("Ausführen"),
                              editItem(QStringLiteral("mnuQuery"), QStringLiteral("Ausführen")));
    // The form buttons get a row of their own: one row of captions does not fit a screen.
    addToolBarBreak();
    tbFormActions = addToolBar(QStringLiteral("Formulare"));
    tbFormActions->setObjectName(QStringLiteral("tbFormActions"));
    tbFormActions->setMovable(false);

    auto plainButton = [this](const QString &name, const QString &text, const QString &hint) {
        auto *button = new QToolButton(tbFormActions);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        button->setEnabled(false);
        m_toolBarActions.insert(button, tbFormActions->addWidget(button));
        return button;
    };
    tbtnAccept = plainButton(QStringLiteral("tbtnAccept"), QStringLiteral("Übernehmen"),
                             QStringLiteral("Übernehmen / Schließen"));
    connect(tbtnAccept, &QToolButton::clicked, this, &TFrmMain::tbtnAcceptClick);
    tbFormActions->addSeparator();
    tbtnArchiveOn =
        plainButton(QStringLiteral("tbtnArchiveOn"), QStringLiteral("Archivierte ausblenden"),
                    QStringLiteral("Archivierte ausblenden"));
    connect(tbtnArchiveOn, &QToolButton::clicked, this, &TFrmMain::tbtnArchiveOnClick);
    tbtnArchiveOff =
        plainButton(QStringLiteral("tbtnArchiveOff"), QStringLiteral("Archivierte einblenden"),
                    QStringLiteral("Archivierte einblenden"));
    // The only form button enabled from the start; FormCreate then sets both archive buttons from
    // the options.
    tbtnArchiveOff->setEnabled(true);
    connect(tbtnArchiveOff, &QToolButton::clicked, this, &TFrmMain::tbtnArchiveOffClick);
    tbFormActions->addSeparator();
    tbtnPrint = plainButton(QStringLiteral("tbtnPrint"), QStringLiteral("Drucken"),
                            QStringLiteral("Drucken"));
    connect(tbtnPrint, &QToolButton::clicked, this, &TFrmMain::tbtnPrintClick);
    tbtnXls = plainButton(QStringLiteral("tbtnXls"), QStringLiteral("Tabelle"),
                          QStringLiteral("Export in die Tabellenkalkulation"));
    connect(tbtnXls, &QToolButton::clicked, this, &TFrmMain::tbtnXlsClick);
    tbFormActions->addSeparator();
    // Clicking it triggers mnuUserManagement, so the item's rights also hide this button.
    tbtnUser = AddItemToolButton(mnuUserManagement, QStringLiteral("tbtnUser"),
                                 QStringLiteral("Benutzerverwaltung"));
}

// Records the item in m_formItems and routes its trigger to actMenuItemsExecute, which looks up
// the item's rights record.
QAction *TFrmMain::AddFormItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    m_formItems << item;
    connect(item, &QAction::triggered, this, [this, item] { actMenuItemsExecute(item); });
    return item;
}

QToolButton *TFrmMain::AddItemToolButton(QAction *item, const QString &name, const QString &text,
                                         const QString &hint)
{
    auto *button = new QToolButton(tbFormActions);
    button->setObjectName(name);
    button->setText(text);
    // Without a separate hint, the tool tip repeats the text.
    button->setToolTip(hint.isEmpty() ? text : hint);
    connect(button, &QToolButton::clicked, item, &QAction::trigger);
    m_toolBarActions.insert(button, tbFormActions->addWidget(button));
    // Lets FindToolButton find the button from its menu item.
    m_itemButtons.insert(item, button);
    return button;
}

// --- creation and rights ---

void TFrmMain::FormCreate()
{
    CAppManager *manager = GetAppManager();
    // Without the archive option, both archive buttons stay disabled. With it, exactly one is
    // enabled: "ausblenden" while archived records are shown, "einblenden" while they are hidden.
    if (!manager->HasOption(AppOptArchive)) {
        tbtnArchiveOn->setEnabled(false);
        tbtnArchiveOff->setEnabled(false);
    } else {
        tbtnArchiveOn->setEnabled(ShowingArchived());
        tbtnArchiveOff->setEnabled(!ShowingArchived());
    }

    QString login;
    QString role;
    try {
        currentUserTexts(login, role);
    } catch (const VxError &error) {
        qCWarning(lcUi) << "user for the status bar not readable:" << error.message();
    }
    m_statusPanels[0]->setText(manager->DbDisplayName());
    m_statusPanels[1]->setText(login);
    m_statusPanels[2]->setText(role);

    m_baseCaption = productName() + QStringLiteral(" Version ") + productVersion();
    setWindowTitle(m_baseCaption);

    // The records are rebuilt from scratch, so a second FormCreate does not add duplicates.
    m_menuPerms.clear();
    ApplyAllMenuRights();
    // Forms opened by class name anywhere belong to this window from now on.
    TFrmBase::SetMainForm(this);
}

void TFrmMain::GetMenuItemForm(QAction *item, CFrmMenuPerm &perm)
{
    // In this class only mnuUserManagement gets a rights key and a form class; any other item
    // keeps both empty.
    if (item == mnuUserManagement) {
        perm.rightsKey = QStringLiteral("TFrmBsUser");
        perm.formClassName = QStringLiteral("TFrmBsUser");
    }
}

void TFrmMain::ApplyAllMenuRights()
{
    // Walks every top-level menu of the menu bar.
    for (QAction *top : menuBar()->actions())
        if (QMenu *menu = top->menu())
            ApplyMenuRights(menu);
}

void TFrmMain::ApplyMenuRights(QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        // Sub-menus are handled first, then the item itself, which is skipped unless IsFormItem
        // accepts it.
        if (QMenu *sub = item->menu())
            ApplyMenuRights(sub);
        if (!IsFormItem(item))
            continue;
        // m_menuPerms owns each record; the pointers used in actMenuItemsExecute point into it
        // until the list is cleared in FormCreate or the destructor.
        auto perm = std::make_unique<CFrmMenuPerm>();
        GetMenuItemForm(item, *perm);
        perm->menuItem = item;
        ApplyMenuPerm(*perm);
        m_menuPerms.push_back(std::move(perm));
    }
}

void TFrmMain::ApplyMenuPerm(CFrmMenuPerm &perm)
{
    // A fixed record takes its requested rights as they are. Otherwise each requested right also
    // needs the key: askWrite true with a key that cannot write gives write false. Archive is the
    // exception, granted by archiveGranted or by the key alone.
    if (perm.fixed) {
        perm.view = perm.askView;
        perm.write = perm.askWrite;
        perm.del = perm.askDelete;
        perm.archive = perm.archiveGranted;
    } else {
        // An item that nobody mapped has no key and therefore no right, whatever provider
        // is installed.
        const CAuthRight key =
            perm.rightsKey.isEmpty() ? CAuthRight() : CurrentRights().GetAuthRight(perm.rightsKey);
        perm.view = perm.askView && key.CanView();
        perm.write = perm.askWrite && key.CanWrite();
        perm.del = perm.askDelete && key.CanDelete();
        perm.archive = perm.archiveGranted || key.CanArchive();
    }
    if (!perm.menuItem)
        return;
    // A hidden item also hides its tool-bar button, through the button's tool-bar action.
    perm.menuItem->setVisible(perm.view);
    if (QToolButton *button = FindToolButton(perm.menuItem))
        if (QAction *slot = m_toolBarActions.value(button))
            slot->setVisible(perm.view);
}

CFrmMenuPerm *TFrmMain::FindMenuPerm(QAction *item)
{
    // Linear search; an item without a record gives nullptr.
    for (const auto &perm : m_menuPerms)
        if (perm->menuItem == item)
            return perm.get();
    return nullptr;
}

QToolButton *TFrmMain::FindToolButton(QAction *item) const
{
    // Item buttons are looked up first, then the data buttons by the menu item each one carries.
    if (QToolButton *button = m_itemButtons.value(item))
        return button;
    for (CDbToolButton *button : m_dataButtons)
        if (button->MenuItem() == item)
            return button;
    return nullptr;
}

bool TFrmMain::ToolButtonShown(QToolButton *button) const
{
    // "Shown" means the button's tool-bar action is visible, not the widget itself.
    const QAction *slot = m_toolBarActions.value(button);
    return slot && slot->isVisible();
}

void TFrmMain::BindToolButtons(CDataSource *source)
{
    // Passing nullptr unbinds every data button.
    for (CDbToolButton *button : std::as_const(m_dataButtons))
        button->SetDataSource(source);
}

// --- opening forms ---

TFrmBase *TFrmMain::CreateChildByClassName(const QString &className)
{
    // An unregistered class returns nullptr without showing the wait cursor.
    if (!IsFormClassRegistered(className))
        return nullptr;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TFrmBase *form = nullptr;
    try {
        form = CreateFormByClassName(className, this);
    } catch (...) {
        // The cursor is restored before the exception is passed on, so a failed creation does not
        // leave the wait cursor on screen.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // When the form is destroyed, ChildDestroyed tidies the tool bars and the window menu.
    if (form)
        connect(form, &QObject::destroyed, this, &TFrmMain::ChildDestroyed);
    return form;
}

void TFrmMain::actMenuItemsExecute(QAction *item)
{
    // Rights first: a hidden item (reached through its shortcut) does nothing at all.
    CFrmMenuPerm *perm = FindMenuPerm(item);
    // An item without a record does nothing as well.
    if (!perm || !perm->view)
        return;
    // The rights as they are stored now: what was granted or withdrawn since the login holds
    // for this opening.
    if (!RunGuarded(this, [this, perm] {
            ReloadCurrentRights();
            ApplyMenuPerm(*perm);
        }))
        return;
    // The reload may have withdrawn the view right after the item was shown.
    if (!perm->view) {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(),
                              TFrmBase::NoRightText, QMessageBox::Ok);
        return;
    }
    if (!IsFormClassRegistered(perm->formClassName)) {
        qCInfo(lcUi) << "form class not available:" << perm->formClassName;
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 FormNotAvailableText);
        return;
    }
    RunGuarded(this, [this, perm] {
        TFrmBase *form = CreateChildByClassName(perm->formClassName);
        if (!form)
            return;
        // Flags the role lacks are only removed, never added. Example: without write, Insert and
        // Edit are cleared and Delete and Archive stay as the form set them.
        quint8 flags = form->RightFlags();
        if (!perm->write)
            flags &= quint8(~(DbTableAction::Insert | DbTableAction::Edit));
        if (!perm->del)
            flags &= quint8(~DbTableAction::Delete);
        if (!perm->archive)
            flags &= quint8(~DbTableAction::Archive);
        form->SetRightFlags(flags);
        // Marks the flags as already limited by the menu's rights, then shows, centers and
        // activates the form, and lists it in the window menu.
        form->SetRightsApplied(true);
        form->ShowForm();
        CenterChild(form);
        if (QMdiSubWindow *sub = form->SubWindow())
            m_mdiArea->setActiveSubWindow(sub);
        form->FormActivate();
        RebuildWindowMenu();
    });
}

// --- children ---

QList<TFrmBase *> TFrmMain::MdiChildren() const
{
    QList<TFrmBase *> children;
    // The activation history puts the most recent window last; reversing it puts that window
    // first.
    QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(subs.begin(), subs.end());
    // The current one first, even when the main window itself is not active.
    if (QMdiSubWindow *current = m_mdiArea->currentSubWindow()) {
        subs.removeAll(current);
        subs.prepend(current);
    }
    for (QMdiSubWindow *sub : std::as_const(subs))
        if (auto *form = qobject_cast<TFrmBase *>(sub->widget()))
            children << form;
    return children;
}

TFrmBase *TFrmMain::ActiveChild() const
{
    QMdiSubWindow *sub = m_mdiArea->currentSubWindow();
    return sub ? qobject_cast<TFrmBase *>(sub->widget()) : nullptr;
}

bool TFrmMain::event(QEvent *event)
{
    // The three custom events are handled here and reported as consumed; every other event goes to
    // QMainWindow.
    switch (int(event->type())) {
    case WM_FORMSTATE:
        WMFormState(*static_cast<CFormStateNotify *>(event));
        return true;
    case WM_FORMSNOTIFY:
        WMFormsNotify(*static_cast<CFormsMapNotify *>(event));
        return true;
    case WM_CENTERCHILD:
        WMCenterChild(static_cast<CCenterChildEvent *>(event)->Form());
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void TFrmMain::WMFormState(const CFormStateNotify &state)
{
    TFrmBase *active = ActiveChild();
    // With no active child, the form buttons are disabled and the state is ignored.
    if (!active) {
        DisableFormButtons();
        return;
    }
    // Only the active child drives the tool bar; the others report in vain.
    if (active != state.Form())
        return;
    BindToolButtons(state.Source());
    tbtnAccept->setEnabled(state.CanAccept());
    tbtnPrint->setEnabled(state.CanPrint());
    tbtnXls->setEnabled(state.CanExport());
    // The form's design caption is preferred over its window title, giving "<product> Version
    // <version> - <caption>".
    const QString caption =
        active->DesignCaption().isEmpty() ? active->windowTitle() : active->DesignCaption();
    setWindowTitle(m_baseCaption + QStringLiteral(" - ") + caption);
}

void TFrmMain::WMFormsNotify(const CFormsMapNotify &notify)
{
    TFrmBase *sender = notify.Sender();
    // A notification without a sender is dropped.
    if (!sender)
        return;
    DeliverFormCommand(sender, notify.ClassName(), notify.Command());
}

void TFrmMain::DeliverFormCommand(TFrmBase *sender, const QString &className,
                                  const QString &command)
{
    // A command may close forms: work on a copy, guarded.
    QList<QPointer<TFrmBase>> children;
    // QPointer copies let a form closed by an earlier command be skipped instead of used.
    for (TFrmBase *child : MdiChildren())
        children << child;
    for (const QPointer<TFrmBase> &child : children) {
        if (!child)
            continue;
        TFrmBase *target = nullptr;
        // A child of the named class gets the command itself; otherwise FormHostsClass may name a
        // target inside it. Each child delivers at most once.
        if (child->ClassName() == className)
            target = child;
        else
            FormHostsClass(child, className, target);
        if (target)
            sendCommandGuarded(target, sender, command);
    }
}

void TFrmMain::WMCenterChild(TFrmBase *form)
{
    // A new form sends this from its constructor, before it has its sub-window: rebuilt at
    // once, the window list would lack the very form that asked (it did for every form not
    // opened through the menu). List and placing wait until the form is shown.
    QTimer::singleShot(0, this, [this, guard = QPointer<TFrmBase>(form)] {
        if (ActiveChild())
            RebuildWindowMenu();
        if (guard)
            CenterChild(guard);
    });
}

void TFrmMain::CenterChild(TFrmBase *form)
{
    QMdiSubWindow *sub = form->SubWindow();
    QWidget *placed = sub ? static_cast<QWidget *>(sub) : form;
    // A form without a sub-window, or with a maximized one, keeps its place.
    if (!sub || placed->isMaximized())
        return;
    // The MDI area is the client area without tool bar and status bar. Its frame, not the
    // viewport: scroll bars come and go with the children's positions.
    const int availableHeight = m_mdiArea->contentsRect().height();
    const int availableWidth = m_mdiArea->contentsRect().width();
    // Example: an area 600 high and a window 400 high give top = 100. A window at least as large
    // as the area goes to 0 on that axis.
    const int top =
        placed->height() < availableHeight ? (availableHeight - placed->height()) / 2 : 0;
    const int left = placed->width() < availableWidth ? (availableWidth - placed->width()) / 2 : 0;
    placed->move(left, top);
}

void TFrmMain::SubWindowActivated(QMdiSubWindow *sub)
{
    if (m_destroying)
        return;
    // A null sub-window, when no child is active any more, is ignored.
    if (!sub)
        return;
    if (auto *form = qobject_cast<TFrmBase *>(sub->widget()))
        form->FormActivate();
}

void TFrmMain::ChildDestroyed()
{
    // Skipped during the destructor, which removes the children itself.
    if (m_destroying)
        return;
    // The sub-window goes after its form; look once both are gone.
    QTimer::singleShot(0, this, [this] { ChildRemoved(nullptr); });
}

void TFrmMain::ChildRemoved(TFrmBase *)
{
    if (m_destroying)
        return;
    // With no child left, the form buttons are disabled, the data buttons unbound and the bare
    // title restored. Otherwise the active child is activated again so that it reports its state.
    if (MdiChildren().isEmpty()) {
        DisableFormButtons();
        BindToolButtons(nullptr);
        setWindowTitle(m_baseCaption);
    } else if (TFrmBase *active = ActiveChild()) {
        active->FormActivate();
    }
    RebuildWindowMenu();
}

void TFrmMain::DisableFormButtons()
{
    tbtnAccept->setEnabled(false);
    tbtnPrint->setEnabled(false);
    tbtnXls->setEnabled(false);
}

// --- window menu ---

void TFrmMain::RebuildWindowMenu()
{
    // Old items are disconnected, removed and deleted before the list is rebuilt from MdiChildren.
    const QList<QAction *> old = mnuWindow->actions();
    for (QAction *item : old) {
        item->disconnect(this);
        mnuWindow->removeAction(item);
        delete item;
    }
    const QList<TFrmBase *> children = MdiChildren();
    for (int n = 0; n < children.size(); ++n) {
        // A caption is shown as it stands: an "&" in a record's name marks no shortcut.
        QString caption = children.at(n)->windowTitle();
        caption.replace(u'&', QStringLiteral("&&"));
        QAction *item = mnuWindow->addAction(caption);
        // The object name carries the item's position in MdiChildren: mnuWindow_2 stands for the
        // third form, and WindowMenuItemClick reads that number back.
        item->setObjectName(WindowItemPrefix + QString::number(n));
        connect(item, &QAction::triggered, this, [this, item] { WindowMenuItemClick(item); });
    }
}

void TFrmMain::WindowMenuItemClick(QAction *item)
{
    if (!item || !item->objectName().startsWith(WindowItemPrefix))
        return;
    bool ok = false;
    // Items with a foreign name, a number that does not parse or one outside the current list do
    // nothing.
    const int n = item->objectName().mid(WindowItemPrefix.size()).toInt(&ok);
    const QList<TFrmBase *> children = MdiChildren();
    if (!ok || n < 0 || n >= children.size())
        return;
    children.at(n)->BringToFront();
    // Rebuilt later: the item that was clicked is still running its handler.
    QTimer::singleShot(0, this, &TFrmMain::RebuildWindowMenu);
}

// --- closing ---

bool TFrmMain::ConfirmClose()
{
    const auto answer = QMessageBox::question(this, QGuiApplication::applicationDisplayName(),
                                              CloseQuestion(productName()),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // m_closeConfirmed, set by mnuCloseClick, keeps the question from being asked twice. It is
    // reset below, so a close that a form refuses asks again next time.
    if (m_confirmClose && !m_closeConfirmed && !ConfirmClose()) {
        event->ignore();
        return;
    }
    m_closeConfirmed = false;
    // The forms go with the main window: without this, a changed record would be lost
    // without the question the form asks when it is closed on its own.
    if (!CloseChildForms()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QList<TFrmBase *> TFrmMain::OwnedForms() const
{
    // The MDI children plus any direct children that are top-level windows and not already in the
    // list.
    QList<TFrmBase *> forms = MdiChildren();
    for (TFrmBase *form : findChildren<TFrmBase *>(Qt::FindDirectChildrenOnly))
        if (form->isWindow() && !forms.contains(form))
            forms << form;
    return forms;
}

bool TFrmMain::CloseChildForms()
{
    QList<QPointer<TFrmBase>> forms;
    for (TFrmBase *form : OwnedForms())
        forms << form;
    // All questions first: Abbrechen on the third form keeps the first two open as well.
    for (const QPointer<TFrmBase> &form : std::as_const(forms)) {
        if (!form)
            continue;
        // The user sees which form asks.
        if (QMdiSubWindow *sub = form->SubWindow())
            m_mdiArea->setActiveSubWindow(sub);
        // When RunGuarded reports a failure, nothing is closed and the main window stays open.
        if (!RunGuarded(this, [&form] { form->AskToSaveEdit(); }))
            return false;
    }
    for (const QPointer<TFrmBase> &form : std::as_const(forms)) {
        if (!form)
            continue;
        QWidget *window = form->SubWindow();
        // The sub-window is closed if there is one, otherwise the form itself. The first refusal
        // stops the loop: forms closed before it stay closed and the rest stay open.
        if (!(window ? window : form.data())->close())
            return false;
    }
    return true;
}

void TFrmMain::mnuCloseClick()
{
    if (m_confirmClose && !ConfirmClose())
        return;
    // Tells closeEvent that the question was already answered.
    m_closeConfirmed = true;
    close();
}

// --- buttons ---

void TFrmMain::tbtnAcceptClick()
{
    TFrmBase *child = ActiveChild();
    // Only a child opened by another form can be accepted; CloseChildForm on its caller closes it.
    if (!child || !child->CallerForm())
        return;
    RunGuarded(this, [child] { child->CallerForm()->CloseChildForm(child, 1); });
}

void TFrmMain::tbtnPrintClick()
{
    if (TFrmBase *child = ActiveChild())
        RunGuarded(this, [child] { PrintForm(child); });
}

void TFrmMain::tbtnXlsClick()
{
    if (TFrmBase *child = ActiveChild())
        RunGuarded(this, [child] { ExportForm(child, QString()); });
}

bool TFrmMain::ShowingArchived() const
{
    CObjectInfoMgr *info = GetAppManager()->GetObjectInfoMgr();
    // Without an object info manager, archived records count as hidden.
    return info && info->HasOption(CObjectInfoMgr::OptShowArchived);
}

void TFrmMain::tbtnArchiveOnClick()
{
    CObjectInfoMgr *info = GetAppManager()->GetObjectInfoMgr();
    // Acts only when archived records are shown now; the matching handler below acts only when
    // they are hidden.
    if (!info || !info->HasOption(CObjectInfoMgr::OptShowArchived))
        return;
    info->ClearOption(CObjectInfoMgr::OptShowArchived);
    RefreshArchiveView();
}

void TFrmMain::tbtnArchiveOffClick()
{
    CObjectInfoMgr *info = GetAppManager()->GetObjectInfoMgr();
    if (!info || info->HasOption(CObjectInfoMgr::OptShowArchived))
        return;
    info->SetOption(CObjectInfoMgr::OptShowArchived);
    RefreshArchiveView();
}

void TFrmMain::RefreshArchiveView()
{
    const bool shown = ShowingArchived();
    // Every table is refreshed with the new setting; the buttons below are set even when the
    // refresh failed.
    RunGuarded(this, [shown] {
        if (CDbTableInstanceMgr *tables = GetAppManager()->GetTableInstanceMgr())
            tables->RefreshAllTables(shown);
    });
    tbtnArchiveOff->setEnabled(!shown);
    tbtnArchiveOn->setEnabled(shown);
}
