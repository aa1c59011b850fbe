#include "TFrmBase.h"

#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "CEdit.h"
#include "CFormRegistry.h"
#include "CHourGlass.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "TFrmAnimateHalvenwerk.h"
#include "UiLogging.h"
#include "VxCleanupGuard.h"
#include "app/CAuthRights.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxReadScope.h"
#include "print/CPrintRunner.h"
#include "support/ProcessUtils.h"
#include "support/TextUtils.h"
#include "support/WaitLoop.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMetaProperty>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QPointer<QWidget> &mainFormSlot()
{
    static QPointer<QWidget> mainForm;
    return mainForm;
}
bool layoutSuspended = false;
int pixelsPerInchOverride = 0;

QString messageTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// Tab bars show every tab whole (a tab widget with scroll buttons asks for a bar of at most 200
// pixels and cuts the rest), also those of forms embedded later.
void showWholeTabs(QWidget *form)
{
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>())
        tabs->setUsesScrollButtons(false);
}

// The scroll area that holds the layout of a form larger than the workspace: as large as the
// form's content wants to be (with room for a vertical scroll bar), yet it lets the form be
// smaller; the content then scrolls inside the form. Around a panel of embedded forms
// (`followsContent` false) it keeps the size hint of a plain scroll area instead.
class CFormScrollArea : public QScrollArea
{
public:
    static inline const QString Name = QStringLiteral("scrFormContent");

    explicit CFormScrollArea(QWidget *parent, bool followsContent = true)
        : QScrollArea(parent), m_followsContent(followsContent)
    {
        setObjectName(Name);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The field or cell the user types into comes into view (Tab, a cell editor opening).
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { showFocused(now); });
    }

    QSize sizeHint() const override
    {
        // A panel of embedded forms asks for the screen's room whichever form it shows: the
        // window takes the workspace (what the widest form needs) once, and a form that needs
        // more scrolls.
        if (!m_followsContent && screen())
            return screen()->availableSize();
        const QWidget *content = widget();
        if (!content || !m_followsContent)
            return QScrollArea::sizeHint();
        const QSize wanted = content->sizeHint().expandedTo(content->minimumSizeHint());
        return wanted + QSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), 0);
    }

protected:
    // A control larger than the view (a grid) stays where the user scrolled it: the view would
    // jump to its top and away from the row the user clicked.
    void showFocused(QWidget *focus)
    {
        QWidget *content = widget();
        if (!focus || !content || !content->isAncestorOf(focus) || !focus->isVisible())
            return;
        const QRect place(focus->mapTo(content, QPoint(0, 0)), focus->size());
        const QSize room = viewport()->size();
        if (place.width() <= room.width() && place.height() <= room.height())
            ensureWidgetVisible(focus, 0, 0);
    }

    // The content asks for other room (a form embedded, grids fitted to their rows): so does
    // the form around it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_followsContent && watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    bool m_followsContent;
};

// Moves the form's layout with its controls into a scroll area that fills the form, once: the
// form can then be smaller than its layout, which keeps its size and scrolls. The focus stays
// where it was.
void scrollInsideForm(QWidget *form)
{
    QLayout *own = form->layout();
    if (!own || form->findChild<CFormScrollArea *>(CFormScrollArea::Name))
        return;
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus && !form->isAncestorOf(focus))
        focus = nullptr;
    const QList<QWidget *> children = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Not shown yet: the controls moved into it show with it unless they were hidden. Taking
    // the layout takes the controls it places.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pnlFormContent"));
    content->setLayout(own);
    for (QWidget *control : children) {
        if (control->isWindow() || control->parentWidget() != form)
            continue;
        const QRect place = control->geometry();
        control->setParent(content);
        control->setGeometry(place);
    }
    auto *area = new CFormScrollArea(form);
    area->setWidget(content);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    area->show();
    layout->activate();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// A form whose layout does not fit into the workspace even at its least size scrolls inside
// (scrollInsideForm); a form of fixed size then takes the workspace's room at most. `frame` is
// what the sub-window adds around the form.
void fitLeastIntoWorkspace(QWidget *form, const QMdiArea *area, QSize frame)
{
    const QSize room = area->viewport()->size() - frame;
    const auto fits = [&room](QSize size) {
        return size.width() <= room.width() && size.height() <= room.height();
    };
    if (!area->isVisible() || fits(form->minimumSizeHint().expandedTo(form->minimumSize())))
        return;
    scrollInsideForm(form);
    if (form->minimumSize() == form->maximumSize() && !fits(form->size()))
        form->setFixedSize(form->size().boundedTo(room));
}

// Places a form's sub-window in the workspace, always within it: the form keeps its size where
// that shows its whole layout and grows to the layout's size hint where it does not (a larger
// size stays). What does not fit into the workspace is maximised there when the form is first
// placed (`opening`). A layout whose least size does not fit would be squeezed (its fields and
// texts cut) or push the sub-window beyond the workspace, which would then scroll while the user
// types: it scrolls inside the form instead (scrollInsideForm). Placed again later (its layout
// asks for more room), a form is never maximised: that would undo the user's "Wiederherstellen"
// and put it in front of the forms opened after it; it grows up to the workspace instead, and a
// maximised form stays maximised. `frame` is what the sub-window adds around the form.
void placeInWorkspace(QWidget *form, QMdiSubWindow *sub, const QMdiArea *area, QSize frame,
                      bool opening)
{
    const QSize room = area->viewport()->size() - frame;
    const auto fits = [&room](QSize size) {
        return size.width() <= room.width() && size.height() <= room.height();
    };
    fitLeastIntoWorkspace(form, area, frame);
    const QSize hint = form->sizeHint();
    const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
    if (sub->isMaximized())
        return;
    // A form that keeps its size still grows to show its layout (grids fitted to their rows).
    if (hint.isValid() && form->minimumSize() == form->maximumSize()) {
        const QSize grown = form->size().expandedTo(hint.boundedTo(room));
        if (grown != form->size())
            form->setFixedSize(grown);
    }
    const QSize wanted = (hint.isValid() ? form->size().expandedTo(hint) : form->size())
                             .boundedTo(form->maximumSize());
    QSize size = wanted;
    bool maximise = false;
    if (area->isVisible() && !fits(wanted)) {
        maximise = opening && fits(least);
        size = least.expandedTo(room).boundedTo(wanted);
    }
    if (sub->size() != size + frame)
        sub->resize(size + frame);
    const QRect space = area->viewport()->rect();
    sub->move(std::clamp(sub->x(), 0, std::max(0, space.width() - sub->width())),
              std::clamp(sub->y(), 0, std::max(0, space.height() - sub->height())));
    // Restored by the user, it keeps the place and size just given: as much of it as the
    // workspace shows.
    if (maximise)
        sub->showMaximized();
}

// The form that holds this one, itself when it is not embedded in another.
TFrmBase *outermostForm(TFrmBase *form)
{
    TFrmBase *outer = form;
    for (QWidget *p = form->parentWidget(); p; p = p->parentWidget())
        if (auto *host = qobject_cast<TFrmBase *>(p))
            outer = host;
    return outer;
}
} // namespace

// --- construction and lifetime ---

TFrmBase::TFrmBase(QWidget *owner)
    : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), m_owner(owner),
      m_sources(std::make_unique<CFrmSources>(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(479, 360);
    m_canExport = IsExcelInstalled();
    if (owner) {
        CCenterChildEvent center(this);
        SendOwnEvent(owner, &center);
    }
}

TFrmBase::~TFrmBase()
{
    if (m_hourGlassDepth > 0)
        QGuiApplication::restoreOverrideCursor();
    m_currentSource = nullptr;
    m_pageControl = nullptr;
    for (const QPointer<TFrmBase> &child : std::as_const(m_childForms))
        if (child && child->m_callerForm == this)
            child->m_callerForm = nullptr;
    m_childForms.clear();
    // Every table object forgets this form's listeners, whoever owns the source.
    for (int i = 0; i < m_sources->Count(); ++i)
        SendDbFormLink(m_sources->Item(i)->DataSet(), 3, this);
    m_sources->Clear();
    // The widget's destructor deletes the child objects after this class and the derived form
    // are gone; a table closed then reports its state. Nothing of it may reach this form's
    // slots any more.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
    SetRightsApplied(false);
    if (m_callerForm)
        m_callerForm->ChildDestroying(this);
    // Qt frees the children in the order they were made and leaves the form's list of children
    // half cleared meanwhile: a data source or table freed then tells the controls it shows,
    // and a control asking its parent (a check box looking for its siblings) reads the broken
    // list. The controls go first, while the form is whole; the data sources and tables find
    // no control of this form afterwards.
    QList<QPointer<QWidget>> controls;
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        controls.append(control);
    for (const QPointer<QWidget> &control : std::as_const(controls))
        delete control.data();
}

QString TFrmBase::ClassName() const
{
    return m_className.isEmpty() ? QString::fromLatin1(metaObject()->className()) : m_className;
}

void TFrmBase::SetMainForm(QWidget *mainForm)
{
    mainFormSlot() = mainForm;
}

QWidget *TFrmBase::MainForm()
{
    return mainFormSlot().data();
}

bool TFrmBase::LayoutSuspended()
{
    return layoutSuspended;
}

void TFrmBase::SetLayoutSuspended(bool on)
{
    layoutSuspended = on;
}

int TFrmBase::ScreenPixelsPerInch()
{
    if (pixelsPerInchOverride > 0)
        return pixelsPerInchOverride;
    // Qt scales widgets itself; what is left is the logical resolution (96 almost always).
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

void TFrmBase::SetScreenPixelsPerInchOverride(int ppi)
{
    pixelsPerInchOverride = ppi;
}

void TFrmBase::ApplyCreationStyle(CFormStyle style)
{
    m_createdWithStyle = true;
    m_formStyle = style;
    if (style == CFormStyle::StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

QMdiSubWindow *TFrmBase::SubWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TFrmBase::ShowForm()
{
    if (m_formStyle == CFormStyle::MdiChild && !SubWindow()) {
        QMdiArea *area = qobject_cast<QMdiArea *>(m_owner.data());
        if (!area && m_owner)
            area = m_owner->findChild<QMdiArea *>();
        if (area) {
            // Its designed size, grown to what its layout needs (placeInWorkspace).
            showWholeTabs(this);
            ensurePolished();
            if (QLayout *own = layout())
                own->activate();
            const QSize hint = sizeHint();
            QMdiSubWindow *sub = area->addSubWindow(this);
            const QSize frame = hint.isValid() ? sub->sizeHint() - hint : sub->sizeHint() - size();
            placeInWorkspace(this, sub, area, frame, true);
            m_placedSize = sub->isMaximized() ? QSize() : sub->size();
            if (!sub->isMaximized())
                sub->show();
            show();
            // What the form shows once it is open (rows, rights, texts) may need more room.
            FitIntoWorkspaceLater();
            return;
        }
    }
    if (QMdiSubWindow *sub = SubWindow())
        sub->show();
    show();
}

// --- rights ---

void TFrmBase::SetRightsApplied(bool applied)
{
    if (m_rightsApplied == applied)
        return;
    m_rightsApplied = applied;
    if (applied && m_currentSource)
        ActivateSource(m_currentSource);
    RightsApplied(applied);
}

void TFrmBase::ExemptFromRights(CDbTable *table)
{
    if (table && !m_rightsExempt.contains(table))
        m_rightsExempt.append(table);
}

// The form's rights hold for every table object it shows, not only for the current one: a
// detail table in a grid must not let a read-only user change rows through the grid's menu.
// The current table takes the flags as they are; the others only lose what the flags deny, so
// a table that restricts itself further stays restricted.
void TFrmBase::ApplyRightFlags(CDataSource *current)
{
    // A form embedded in this one (the asset container's kind forms) keeps its own rights:
    // its tables, sources and controls are left to it, also where this form's own source
    // shows one of its tables.
    const auto ownForm = [this](const QObject *object) {
        for (const QObject *p = object->parent(); p; p = p->parent())
            if (const auto *form = qobject_cast<const TFrmBase *>(p))
                return form == this;
        return true;
    };
    QSet<CDbTable *> tables;
    auto collect = [&tables, &ownForm](CDataSource *source) {
        if (!source)
            return;
        if (auto *table = qobject_cast<CDbTable *>(source->DataSet()); table && ownForm(table))
            tables.insert(table);
    };
    for (int i = 0; i < m_sources->Count(); ++i)
        collect(m_sources->Item(i)->Source());
    collect(m_currentSource);
    for (CDataSource *source : findChildren<CDataSource *>())
        if (ownForm(source))
            collect(source);
    for (QWidget *control : findChildren<QWidget *>()) {
        if (control->metaObject()->indexOfProperty("dataSource") < 0 || !ownForm(control))
            continue;
        collect(control->property("dataSource").value<CDataSource *>());
    }
    // A child form may edit a table that this form lends it (a detail form on its caller's
    // table): while it is the child's current table, the child's flags hold for it, not these.
    const auto lent = [this](const CDbTable *table) {
        for (const QPointer<TFrmBase> &child : m_childForms) {
            CDataSource *source = child ? child->CurrentSource() : nullptr;
            if (source && source->DataSet() == table)
                return true;
        }
        return false;
    };
    const auto borrowed = [this](const QObject *table) {
        for (const QObject *p = table->parent(); p; p = p->parent())
            if (qobject_cast<const TFrmBase *>(p))
                return m_callerForm && p == m_callerForm.data();
        return false;
    };
    for (const QPointer<CDbTable> &exempt : std::as_const(m_rightsExempt))
        tables.remove(exempt.data());
    CDbTable *currentTable = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    if (currentTable && m_rightsExempt.contains(currentTable))
        currentTable = nullptr;
    if (currentTable && (ownForm(currentTable) || borrowed(currentTable)))
        currentTable->SetAllowedActions(m_rightFlags);
    for (CDbTable *table : std::as_const(tables))
        if (table != currentTable && !lent(table))
            table->SetAllowedActions(table->AllowedActions() & m_rightFlags);
}

// --- caller and child forms ---

void TFrmBase::SetCallerForm(TFrmBase *form)
{
    if (m_callerForm == form)
        return;
    m_callerForm = form;
    SendFormState(m_currentSource);
}

QList<TFrmBase *> TFrmBase::ChildForms() const
{
    QList<TFrmBase *> forms;
    for (const QPointer<TFrmBase> &child : m_childForms)
        if (child)
            forms << child.data();
    return forms;
}

void TFrmBase::GetChildForms(const QString &className, QList<TFrmBase *> &list) const
{
    for (TFrmBase *child : ChildForms())
        if (child->ClassName() == className)
            list << child;
}

TFrmBase *TFrmBase::OpenForm(const QString &className)
{
    return OpenFormByClassName(className, false, CFormStyle::MdiChild);
}

TFrmBase *TFrmBase::OpenFormByClassName(const QString &className, bool withStyle, CFormStyle style)
{
    if (!IsFormClassRegistered(className)) {
        qCInfo(lcUi) << "form class not available:" << className;
        QMessageBox::information(this, messageTitle(), FormNotAvailableText);
        return nullptr;
    }
    // Asked as stored now, under the name the class is registered (and its rights kept) under:
    // a right granted since the last opening holds without a new login.
    ReloadCurrentRights();
    const CAuthRight key = CurrentRights().GetAuthRight(RegisteredFormClassName(className));
    if (!key.CanView()) {
        QMessageBox::critical(this, messageTitle(), NoRightText, QMessageBox::Ok);
        throw VxAbort();
    }
    m_askOnLeave = false;
    // The window made and shown with what it reads then: its parameters read once.
    const VxReadScope reads;
    TFrmBase *form = nullptr;
    try {
        form = withStyle ? CreateFormByClassName(className, MainForm(), style)
                         : CreateFormByClassName(className, MainForm());
    } catch (...) {
        m_askOnLeave = true;
        throw;
    }
    if (!form) {
        m_askOnLeave = true;
        return nullptr;
    }
    quint8 flags = form->RightFlags();
    if (!key.CanWrite())
        flags &= quint8(~(DbTableAction::Insert | DbTableAction::Edit));
    if (!key.CanDelete())
        flags &= quint8(~DbTableAction::Delete);
    if (!key.CanArchive())
        flags &= quint8(~DbTableAction::Archive);
    form->SetRightFlags(flags);
    form->SetCallerForm(this);
    form->SetRightsApplied(true);
    m_childForms.append(form);
    form->ShowForm();
    return form;
}

void TFrmBase::CloseChildForm(TFrmBase *child, int reason)
{
    if (!child || !m_childForms.contains(child))
        return;
    m_askOnLeave = true;
    child->ActivateSource(nullptr);
    ChildFormClosed(child, reason);
    m_childForms.removeAll(child);
    child->m_callerForm = nullptr;
    if (QMdiSubWindow *sub = child->SubWindow())
        sub->close();
    else
        child->close();
    BringToFront();
}

void TFrmBase::BringToFront()
{
    // An embedded form comes forward with the form that holds it.
    TFrmBase *outer = outermostForm(this);
    if (QMdiSubWindow *sub = outer->SubWindow()) {
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    outer->show();
    outer->raise();
    outer->activateWindow();
}

void TFrmBase::ChildDestroying(TFrmBase *child)
{
    for (qsizetype i = 0; i < m_childForms.size(); ++i) {
        if (m_childForms[i] == child) {
            m_childForms.removeAt(i);
            m_askOnLeave = true;
            ChildFormClosed(child, 0);
            return;
        }
    }
}

// --- data sources ---

void TFrmBase::SetDataSource(CDataSource *source)
{
    ActivateSource(source);
    if (source == m_currentSource)
        return;
    if (!m_designCaption.isEmpty() && windowTitle() != m_designCaption) {
        m_settingCaption = true;
        setWindowTitle(m_designCaption);
        m_settingCaption = false;
    }
    UnhookDataSource();
    m_currentSource = source;
    HookDataSource(source, true);
    MarkRequiredFields(this);
}

void TFrmBase::AttachDataSource(CDataSource *source)
{
    HookDataSource(source, false);
}

void TFrmBase::AskToSaveEdit()
{
    if (!m_askOnLeave || !m_currentSource)
        return;
    CClientDataSet *ds = m_currentSource->DataSet();
    if (!ds || !ds->IsEditing())
        return;
    auto *table = qobject_cast<CDbTable *>(ds);
    if (table && table->QueryMode()) {
        // Leaving a search by example ends it silently, with the rows of before: a cancelled
        // example row alone would leave the table searching with nothing listed.
        table->CancelQuery();
        return;
    }
    // Input still pending in a control is part of what the user is asked about.
    AskToSaveRecord(this, ds);
}

void TFrmBase::ActivateSource(CDataSource *source)
{
    if (source != m_currentSource)
        AskToSaveEdit();
    ApplyRightFlags(source);
    SendFormState(source);
    if (m_callerForm && m_notifyCaller)
        NotifyForms(m_callerForm->ClassName(), CallerCommand);
}

void TFrmBase::RefreshDataSource()
{
    UpdateDataSource();
    ActivateSource(m_currentSource);
}

void TFrmBase::HookDataSource(CDataSource *source, bool removeOnChange)
{
    CClientDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds)
        return;
    SendDbFormLink(ds, 1, this);
    m_sources->AddSource(source, removeOnChange);
    CDataSetEvents &ev = ds->Events();
    ev.OnFilterRecord = [this](CClientDataSet &d, bool &accept) { FilterRecord(d, accept); };
    ev.AfterCancel = [this](CClientDataSet &d) { AfterCancel(d); };
    ev.AfterClose = [this](CClientDataSet &d) { AfterClose(d); };
    ev.AfterDelete = [this](CClientDataSet &d) { AfterDelete(d); };
    ev.AfterEdit = [this](CClientDataSet &d) { AfterEdit(d); };
    ev.AfterInsert = [this](CClientDataSet &d) { AfterInsert(d); };
    ev.AfterOpen = [this](CClientDataSet &d) { AfterOpen(d); };
    ev.AfterPost = [this](CClientDataSet &d) { AfterPost(d); };
    ev.AfterRefresh = [this](CClientDataSet &d) { AfterRefresh(d); };
    ev.AfterScroll = [this](CClientDataSet &d) { AfterScroll(d); };
    ev.BeforeCancel = [this](CClientDataSet &d) { BeforeCancel(d); };
    ev.BeforeClose = [this](CClientDataSet &d) { BeforeClose(d); };
    ev.BeforeDelete = [this](CClientDataSet &d) { BeforeDelete(d); };
    ev.BeforeEdit = [this](CClientDataSet &d) { BeforeEdit(d); };
    ev.BeforeInsert = [this](CClientDataSet &d) { BeforeInsert(d); };
    ev.BeforeOpen = [this](CClientDataSet &d) { BeforeOpen(d); };
    ev.BeforePost = [this](CClientDataSet &d) { BeforePost(d); };
    ev.BeforeScroll = [this](CClientDataSet &d) { BeforeScroll(d); };
    ev.OnCalcFields = [this](CClientDataSet &d) { CalcFields(d); };
    ev.OnDeleteError = [this](CClientDataSet &d, const VxError &e, CDataAction &a) {
        DeleteError(d, e, a);
    };
    ev.OnEditError = [this](CClientDataSet &d, const VxError &e, CDataAction &a) {
        EditError(d, e, a);
    };
    ev.OnNewRecord = [this](CClientDataSet &d) { NewRecord(d); };
    ev.OnPostError = [this](CClientDataSet &d, const VxError &e, CDataAction &a) {
        PostError(d, e, a);
    };
    if (auto *table = qobject_cast<CDbTable *>(ds)) {
        // A form that hooked the table after this one keeps these handlers and gives them back
        // when it leaves: where the forms leave in another order than they came, a handler may
        // outlive this form, and then does nothing.
        const QPointer<TFrmBase> form(this);
        const auto toForm = [form](void (TFrmBase::*operation)(CDbTable &)) {
            return [form, operation](CDbTable &t) {
                if (form)
                    (form->*operation)(t);
            };
        };
        table->OnInitQuery = toForm(&TFrmBase::InitQuery);
        table->OnPostQuery = toForm(&TFrmBase::PostQuery);
        table->OnCancelQuery = toForm(&TFrmBase::CancelQuery);
        table->OnAfterInitQuery = toForm(&TFrmBase::AfterInitQuery);
        table->OnAfterPostQuery = toForm(&TFrmBase::AfterPostQuery);
        table->OnAfterCancelQuery = toForm(&TFrmBase::AfterCancelQuery);
        table->OnTransactionStarted = toForm(&TFrmBase::TransactionStarted);
        table->OnTransactionCommited = toForm(&TFrmBase::TransactionCommited);
        table->OnTransactionCanceled = toForm(&TFrmBase::TransactionCanceled);
        table->OnBeforeArchivChange = toForm(&TFrmBase::BeforeArchivChange);
        table->OnAfterArchivChange = toForm(&TFrmBase::AfterArchivChange);
        table->OnControlsEnabled = toForm(&TFrmBase::ControlsEnabled);
    }
    SendDbFormLink(ds, 2, this);
    // A table bound after the rights were applied is limited at once.
    if (m_rightsApplied)
        ApplyRightFlags(m_currentSource);
}

void TFrmBase::UnhookDataSource()
{
    if (!m_currentSource)
        return;
    CClientDataSet *ds = m_currentSource->DataSet();
    if (!ds)
        return;
    SendDbFormLink(ds, 3, this);
    CFrmSourceItem *item = m_sources->FindBySource(m_currentSource);
    if (item && item->RemoveOnChange())
        m_sources->Remove(item);
}

// --- state, caption and commands ---

void TFrmBase::SetPrintEnabled(bool on)
{
    m_canPrint = on;
    SendFormState(m_currentSource);
}

void TFrmBase::SetExportEnabled(bool on)
{
    if (!IsExcelInstalled())
        return;
    m_canExport = on;
    SendFormState(m_currentSource);
}

void TFrmBase::SendFormState(CDataSource *source)
{
    if (!m_owner)
        return;
    CFormStateNotify state(this, source, m_canPrint, m_canExport, m_callerForm != nullptr);
    SendOwnEvent(m_owner, &state);
}

void TFrmBase::SetCaptionField(const QString &fieldName)
{
    m_captionField = fieldName;
    UpdateCaption();
}

void TFrmBase::UpdateCaption()
{
    CClientDataSet *ds = m_currentSource ? m_currentSource->DataSet() : nullptr;
    if (!ds || m_designCaption.isEmpty())
        return;
    QString caption = m_designCaption;
    if (!ds->ControlsDisabled() && !m_captionField.isEmpty() && ds->Active() && !ds->IsEmpty()) {
        if (const CField *field = ds->FindField(m_captionField))
            caption = m_designCaption + QStringLiteral(" - ") + field->AsString();
    }
    if (windowTitle() == caption)
        return;
    m_settingCaption = true;
    setWindowTitle(caption);
    m_settingCaption = false;
}

void TFrmBase::NotifyForms(const QString &className, const QString &command)
{
    if (className.isEmpty() || !m_owner)
        return;
    CFormsMapNotify notify(this, className, command);
    SendOwnEvent(m_owner, &notify);
}

// --- hour-glass ---

void TFrmBase::BeginHourGlass(HourGlass pair)
{
    if (m_hourGlassDepth > 0) {
        ++m_hourGlassDepth;
        return;
    }
    const QCursor *current = QGuiApplication::overrideCursor();
    const int shape = current ? int(current->shape()) : int(Qt::ArrowCursor);
    (pair == HourGlass::Open ? m_savedCursorOpen : m_savedCursorArchive) = shape;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_hourGlassDepth = 1;
}

void TFrmBase::EndHourGlass(HourGlass pair)
{
    if (m_hourGlassDepth != 1) {
        --m_hourGlassDepth;
        return;
    }
    // The hour-glass was pushed over the saved cursor; taking it off brings that one back.
    QGuiApplication::restoreOverrideCursor();
    m_hourGlassDepth = 0;
    (pair == HourGlass::Open ? m_savedCursorOpen : m_savedCursorArchive) = -1;
}

// --- forwarding ---

void TFrmBase::Forward(CClientDataSet &dataSet, const QString &eventName)
{
    m_sources->DispatchEvent(&dataSet, eventName, CDataSetEventArgs::Notify(dataSet));
}

void TFrmBase::ForwardTable(CDbTable &table, const QString &eventName)
{
    m_sources->DispatchEvent(&table, eventName, CDataSetEventArgs::Notify(table));
}

void TFrmBase::AfterCancel(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterCancel);
    if (CDbGrid *grid = OverviewGrid())
        SetOverviewColumns(grid);
}

void TFrmBase::AfterClose(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterClose);
}

void TFrmBase::AfterDelete(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterDelete);
}

void TFrmBase::AfterEdit(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterEdit);
}

void TFrmBase::AfterInsert(CClientDataSet &dataSet)
{
    auto *table = qobject_cast<CDbTable *>(&dataSet);
    const bool query = table && table->QueryMode();
    if (query)
        if (CDbGrid *grid = OverviewGrid())
            SetOverviewColumns(grid);
    Forward(dataSet, DataSetEventName::AfterInsert);
    // A new record of the form is typed in from its first field on, not from wherever the
    // cursor was (the last field of the record before, the overview grid). Only for the new
    // record the user asked for, in the form the user works in: rows the program adds (a
    // result filled row by row) and records added in a form behind it take no focus away.
    if (query || DbActionRunning() != DbActionCode(cDbInsert) || !m_currentSource ||
        m_currentSource->DataSet() != &dataSet)
        return;
    const QMdiSubWindow *sub = SubWindow();
    const bool inFront =
        IsFocusInside(this) || (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub);
    if (!inFront)
        return;
    if (OverviewPageActive())
        SetActivePage(1);
    if (QWidget *first = FirstInputControl(); first && !first->hasFocus())
        first->setFocus(Qt::OtherFocusReason);
}

void TFrmBase::AfterOpen(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterOpen);
    if (m_overviewWanted && m_currentSource && m_currentSource->DataSet() == &dataSet &&
        dataSet.RecordCount() > 1)
        BuildOverviewPages();
    // Only the controls of the opened table can change their marking.
    MarkRequiredFields(this, &dataSet);
    if (m_openHourGlasses > 0) {
        --m_openHourGlasses;
        EndHourGlass(HourGlass::Open);
    }
}

void TFrmBase::AfterPost(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterPost);
    UpdateCaption();
}

void TFrmBase::AfterRefresh(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterRefresh);
}

void TFrmBase::AfterScroll(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::AfterScroll);
    UpdateCaption();
}

void TFrmBase::BeforeCancel(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforeCancel);
}

void TFrmBase::BeforeClose(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforeClose);
}

void TFrmBase::BeforeDelete(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforeDelete);
}

void TFrmBase::BeforeEdit(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforeEdit);
}

void TFrmBase::BeforeInsert(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforeInsert);
}

void TFrmBase::BeforeOpen(CClientDataSet &dataSet)
{
    BeginHourGlass(HourGlass::Open);
    // An open that fails never reaches AfterOpen. Opening runs without returning to the event
    // loop, so whatever is still begun once the loop runs again belongs to a failed open.
    if (m_openHourGlasses++ == 0) {
        QTimer::singleShot(0, this, [this] {
            while (m_openHourGlasses > 0) {
                --m_openHourGlasses;
                EndHourGlass(HourGlass::Open);
            }
        });
    }
    Forward(dataSet, DataSetEventName::BeforeOpen);
}

void TFrmBase::BeforePost(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforePost);
}

void TFrmBase::BeforeScroll(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::BeforeScroll);
}

void TFrmBase::CalcFields(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::OnCalcFields);
}

void TFrmBase::DeleteError(CClientDataSet &dataSet, const VxError &error, CDataAction &action)
{
    m_sources->DispatchEvent(&dataSet, DataSetEventName::OnDeleteError,
                             CDataSetEventArgs::Error(dataSet, error, action));
}

void TFrmBase::EditError(CClientDataSet &dataSet, const VxError &error, CDataAction &action)
{
    m_sources->DispatchEvent(&dataSet, DataSetEventName::OnEditError,
                             CDataSetEventArgs::Error(dataSet, error, action));
}

void TFrmBase::FilterRecord(CClientDataSet &dataSet, bool &accept)
{
    m_sources->DispatchEvent(&dataSet, DataSetEventName::OnFilterRecord,
                             CDataSetEventArgs::Filter(dataSet, accept));
}

void TFrmBase::NewRecord(CClientDataSet &dataSet)
{
    Forward(dataSet, DataSetEventName::OnNewRecord);
}

void TFrmBase::PostError(CClientDataSet &dataSet, const VxError &error, CDataAction &action)
{
    m_sources->DispatchEvent(&dataSet, DataSetEventName::OnPostError,
                             CDataSetEventArgs::Error(dataSet, error, action));
}

void TFrmBase::ChildFormClosed(TFrmBase *, int) {}

void TFrmBase::FormCommand(TFrmBase *, const QString &) {}

// Printing and export render GetPrintXml through the print runner: the form's own style sheet
// (GetXslName) when there is one, else the generic sheet of the document's shape. A form
// without a print document prints nothing. Failures reach the caller as VxError.
void TFrmBase::Print()
{
    CHourGlass wait;
    // A long document takes seconds to build and render: the busy window shows that the print
    // is under way until the PDF is handed to the viewer.
    const CBusyWindow busy(this, 0, PrintBusyText);
    QString xml;
    GetPrintXml(xml);
    if (xml.isEmpty())
        return;
    QString xslName;
    GetXslName(xslName);
    CPrintRunner::Print(ClassName(), xslName, xml);
}

void TFrmBase::Export(const QString &fileName)
{
    CHourGlass wait;
    QString xml;
    GetPrintXml(xml);
    if (xml.isEmpty())
        return;
    QString xslName;
    GetXslName(xslName);
    CPrintRunner::Export(fileName, xslName, xml);
}

bool TFrmBase::ReadAgainBeforeUse()
{
    QList<QPointer<CDbTable>> tables;
    if (CDataSource *current = CurrentSource())
        if (auto *table = qobject_cast<CDbTable *>(current->DataSet()))
            tables << table;
    // A form hosted in this one (the asset container's) is among its children: its tables too.
    for (const CDataSource *source : findChildren<CDataSource *>())
        if (auto *table = qobject_cast<CDbTable *>(source->DataSet()))
            if (!tables.contains(table))
                tables << table;
    bool read = false;
    for (const QPointer<CDbTable> &table : std::as_const(tables))
        if (table && table->ReadAgainBeforeUse())
            read = true;
    return read;
}

void TFrmBase::ReadShownRecord()
{
    CDataSource *current = CurrentSource();
    auto *table = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    // Read with its unit just now, where it was due: that read took what is stored.
    const bool due = table && table->ReadAgainDue();
    ReadAgainBeforeUse();
    if (table && !due)
        table->ReadShownRecord();
}

void TFrmBase::ConnectSideBar(CSideBar *bar, const std::function<void(const CSideBarItem &)> &run,
                              const QList<int> &handsOut)
{
    connect(bar, &CSideBar::itemClicked, this, [this, run, handsOut](const CSideBarItem &item) {
        RunGuarded(this, [this, &run, &handsOut, &item] {
            bool isAction = false;
            const int action = item.data.toInt(&isAction);
            if (isAction && handsOut.contains(action))
                ReadShownRecord();
            else
                ReadAgainBeforeUse();
            run(item);
        });
    });
}

void TFrmBase::GetPrintXml(QString &xml)
{
    xml.clear();
}

void TFrmBase::InitQuery(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnInitQuery);
}

void TFrmBase::PostQuery(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnPostQuery);
}

void TFrmBase::CancelQuery(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnCancelQuery);
}

void TFrmBase::AfterInitQuery(CDbTable &table)
{
    UpdateCaption();
    // The example row is typed into where the user is, the overview grid included.
    UpdateOverviewInput();
    ForwardTable(table, DataSetEventName::OnAfterInitQuery);
}

void TFrmBase::AfterPostQuery(CDbTable &table)
{
    UpdateOverviewInput();
    ForwardTable(table, DataSetEventName::OnAfterPostQuery);
}

void TFrmBase::AfterCancelQuery(CDbTable &table)
{
    UpdateCaption();
    UpdateOverviewInput();
    ForwardTable(table, DataSetEventName::OnAfterCancelQuery);
}

void TFrmBase::TransactionStarted(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnTransactionStarted);
}

void TFrmBase::TransactionCommited(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnTransactionCommited);
}

void TFrmBase::TransactionCanceled(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnTransactionCanceled);
}

void TFrmBase::BeforeArchivChange(CDbTable &table)
{
    BeginHourGlass(HourGlass::Archive);
    ForwardTable(table, DataSetEventName::OnBeforeArchivChange);
}

void TFrmBase::AfterArchivChange(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnAfterArchivChange);
    EndHourGlass(HourGlass::Archive);
}

void TFrmBase::ControlsEnabled(CDbTable &table)
{
    ForwardTable(table, DataSetEventName::OnControlsEnabled);
    if (m_currentSource && m_currentSource->DataSet() == &table)
        UpdateCaption();
}

void TFrmBase::UpdateDataSource() {}

bool TFrmBase::FindHostedForm(const QString &, TFrmBase *&form)
{
    form = nullptr;
    return false;
}

void TFrmBase::RightsApplied(bool) {}

void TFrmBase::GetXslName(QString &name)
{
    name = ClassName();
}

// --- window events ---

void TFrmBase::FormActivate()
{
    RunGuarded(this, [this] { ActivateSource(m_currentSource); });
    if (isVisible() && m_pageControl && m_pageControl->currentIndex() == 0)
        if (CDbGrid *grid = OverviewGrid(); grid && ControlCanFocus(grid))
            grid->setFocus();
}

bool TFrmBase::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        WatchSubWindow();
        break;
    case QEvent::LayoutRequest:
        // A form embedded in this one, an evaluation that ran, grids fitted to their rows: the
        // layout may need more room than the sub-window gives.
        FitIntoWorkspaceLater();
        break;
    case QEvent::WindowTitleChange:
        // Whatever a form sets as its caption is the caption the current record extends.
        if (!m_settingCaption)
            m_designCaption = windowTitle();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TFrmBase::FitIntoWorkspaceLater()
{
    if (m_fitPending || !SubWindow())
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        QMdiSubWindow *sub = SubWindow();
        QMdiArea *area = sub ? sub->mdiArea() : nullptr;
        if (!area || !isVisible() || sub->isMinimized())
            return;
        // A sub-window the user sized keeps the user's size, within the workspace.
        if (m_placedSize.isValid() && !sub->isMaximized() && sub->size() != m_placedSize) {
            fitLeastIntoWorkspace(this, area, sub->size() - size());
            return;
        }
        showWholeTabs(this);
        placeInWorkspace(this, sub, area, sub->size() - size(), false);
        m_placedSize = sub->isMaximized() ? QSize() : sub->size();
    });
}

void TFrmBase::WatchSubWindow()
{
    QMdiSubWindow *sub = SubWindow();
    if (m_watchedSubWindow == sub)
        return;
    if (m_watchedSubWindow)
        m_watchedSubWindow->disconnect(this);
    m_watchedSubWindow = sub;
    if (!sub)
        return;
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                if ((newState & Qt::WindowMinimized) && !(oldState & Qt::WindowMinimized))
                    Minimised();
                else if (!(newState & Qt::WindowMinimized) && (oldState & Qt::WindowMinimized))
                    Restored();
                else if ((newState & Qt::WindowMaximized) && !(oldState & Qt::WindowMaximized))
                    Restored();
                if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive) &&
                    !(newState & Qt::WindowMinimized))
                    FormActivate();
            });
}

void TFrmBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!isWindow())
        return; // inside the MDI area the sub-window reports these
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool wasMinimised = change->oldState() & Qt::WindowMinimized;
        if (isMinimized() && !wasMinimised)
            Minimised();
        else if (!isMinimized() && (wasMinimised || isMaximized()))
            Restored();
    }
}

// A minimised form shows nothing for the tool bar to act on; its record stays as it is.
void TFrmBase::Minimised()
{
    const bool askOnLeave = m_askOnLeave;
    const bool canPrint = m_canPrint;
    const bool canExport = m_canExport;
    const QPointer<TFrmBase> caller = m_callerForm;
    m_askOnLeave = false;
    m_canPrint = false;
    m_canExport = false;
    m_callerForm = nullptr;
    try {
        ActivateSource(nullptr);
    } catch (const VxError &e) {
        qCWarning(lcUi) << "minimising:" << e.message();
    } catch (const VxAbort &) {
    }
    m_askOnLeave = askOnLeave;
    m_canPrint = canPrint;
    m_canExport = canExport;
    m_callerForm = caller;
}

void TFrmBase::Restored()
{
    RunGuarded(this, [this] { ActivateSource(m_currentSource); });
}

void TFrmBase::closeEvent(QCloseEvent *event)
{
    FormClose(event);
    // A form opened from another one (an evaluation's contract, a picker) returns the user to
    // it, not to whichever window the workspace would activate next. Once this one is gone.
    // Top-level windows are left to the window system.
    if (event->isAccepted() && m_callerForm && m_callerForm->window()->isVisible() &&
        outermostForm(m_callerForm)->SubWindow())
        QTimer::singleShot(0, m_callerForm.data(), [caller = m_callerForm] {
            if (caller)
                caller->BringToFront();
        });
}

void TFrmBase::FormClose(QCloseEvent *event)
{
    // A record that could not be saved keeps the form open with the user's input.
    const bool left = RunGuarded(this, [this] {
        for (TFrmBase *child : ChildForms())
            CloseChildForm(child, 0);
        ActivateSource(nullptr);
    });
    event->setAccepted(left);
}

void TFrmBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrmBase::FormResize()
{
    ResizeGrids(this);
}

// --- required fields ---

namespace {

// The properties through which a control class takes part in required-field marking, looked up
// once per class: forms open their tables often, and each open walks every control.
struct DataControlProperties
{
    int dataField = -1;
    int dataSource = -1;
    int color = -1;
};

const DataControlProperties &dataControlProperties(const QMetaObject *meta)
{
    static QHash<const QMetaObject *, DataControlProperties> known;
    auto it = known.constFind(meta);
    if (it == known.constEnd()) {
        DataControlProperties p;
        p.dataField = meta->indexOfProperty("dataField");
        p.dataSource = meta->indexOfProperty("dataSource");
        p.color = meta->indexOfProperty("color");
        it = known.insert(meta, p);
    }
    return *it;
}

} // namespace

void TFrmBase::MarkRequiredFields(QWidget *control, const CClientDataSet *only)
{
    if (!control)
        return;
    for (QObject *child : control->children())
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            MarkRequiredFields(static_cast<QWidget *>(child), only);
    if (control->isHidden())
        return;
    const QMetaObject *meta = control->metaObject();
    const DataControlProperties &p = dataControlProperties(meta);
    if (p.dataField < 0 || p.dataSource < 0)
        return;
    const auto *source = meta->property(p.dataSource).read(control).value<CDataSource *>();
    CClientDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds || (only && ds != only))
        return;
    const CField *field = ds->FindField(meta->property(p.dataField).read(control).toString());
    if (field && field->Required() && p.color >= 0)
        meta->property(p.color).write(control, RequiredFieldColor());
}

// --- layout fitting ---

void TFrmBase::FormShow()
{
    const int ppi = ScreenPixelsPerInch();
    if (m_firstShowPending && !m_scaled && !layoutSuspended && ppi != 96)
        resize(width() * ppi / 96, height() * ppi / 96);
    if (!layoutSuspended)
        FitControl(this);
    if (!m_scaled)
        m_firstShowPending = false;
}

void TFrmBase::FitControl(QWidget *control)
{
    if (!control)
        return;
    const int ppi = ScreenPixelsPerInch();
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || qobject_cast<TFrmBase *>(child))
            continue;
        QWidget *parent = child->parentWidget();
        // A layout places its controls itself; only freely placed ones need fitting.
        if (!parent->layout()) {
            QRect g = child->geometry();
            if (!m_scaled && m_firstShowPending) {
                g.moveLeft(g.left() * ppi / 96);
                if (!qobject_cast<QLabel *>(child))
                    g.setWidth(g.width() * ppi / 96);
            }
            const QRect client = parent->contentsRect();
            if (g.left() + g.width() > client.width())
                g.setWidth(client.width() - g.left() - 5);
            if (g.top() + g.height() > client.height())
                g.setHeight(client.height() - g.top() - 5);
            if (g != child->geometry())
                child->setGeometry(g);
        }
        FitControl(child);
    }
}

void TFrmBase::RefitControls()
{
    if (layoutSuspended)
        return;
    const bool pending = m_firstShowPending;
    m_firstShowPending = true;
    FitControl(this);
    m_firstShowPending = pending;
}

void TFrmBase::ResizeGrids(QWidget *control)
{
    if (!control)
        return;
    for (CDbGrid *grid : control->findChildren<CDbGrid *>())
        grid->ScaleColumnsToWidth();
}

void TFrmBase::InitGrids(QWidget *control)
{
    if (!control)
        return;
    for (CDbGrid *grid : control->findChildren<CDbGrid *>())
        grid->RememberWidth();
}

// --- free helpers ---

QScrollArea *ScrollingPanel(QWidget *panel, QWidget *parent)
{
    auto *area = new CFormScrollArea(parent, false);
    area->setObjectName(panel->objectName() + QStringLiteral("Scroll"));
    area->setWidget(panel);
    return area;
}

void SendFormCommand(TFrmBase *form, TFrmBase *sender, const QString &command)
{
    if (form)
        form->FormCommand(sender, command);
}

void PrintForm(TFrmBase *form)
{
    if (!form)
        return;
    // A form printing through the one it shows reads that one's record (its own PrintForm).
    if (form->HostedFormShown())
        form->ReadAgainBeforeUse();
    else
        form->ReadShownRecord();
    form->Print();
}

// An existing file of the chosen name is replaced only once the export succeeded (the print
// runner writes beside it first), so a failed export keeps the old file. A form that hosts
// another (the evaluation chooser, the asset container) exports through ExportForm on the form
// it shows: the written file is shown, or its failure told, once, by the outermost call.
void ExportForm(TFrmBase *form, const QString &fileName)
{
    if (!form)
        return;
    // Before the file is asked for: a refused export asks nothing. A form exporting through the
    // one it shows reads that one's record (its own ExportForm).
    if (form->HostedFormShown())
        form->ReadAgainBeforeUse();
    else
        form->ReadShownRecord();
    static int depth = 0;
    ++depth;
    const auto leave = MakeCleanupGuard([] { --depth; });
    QString target = fileName;
    if (target.isEmpty()) {
        // Forms that write spreadsheet files themselves say so with the property
        // "vxExportSuffix" ("xlsx"); the generic export writes ".xls".
        const QString suffix = form->property("vxExportSuffix").toString();
        QFileDialog dialog(form, QStringLiteral("Export in die Tabellenkalkulation"));
        dialog.setObjectName(QStringLiteral("dlgSaveXls"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDirectory(GetExportDialogFolder());
        dialog.setNameFilter(suffix.isEmpty() ? QStringLiteral("*.xls")
                                              : QStringLiteral("*.") + suffix);
        dialog.setDefaultSuffix(QString());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        target = dialog.selectedFiles().constFirst();
        if (suffix.isEmpty())
            target = CPrintRunner::ExportFileName(target);
        else if (!target.endsWith(u'.' + suffix, Qt::CaseInsensitive))
            target += u'.' + suffix;
    }
    // Never written over: the export would replace the file under the database.
    CheckNotEmbeddedDatabaseFile(target);
    // The closed dialog disappears before the export runs; nothing the user clicks
    // meanwhile starts before the export is done.
    ProcessEventsWithoutInput();
    form->Export(target);
    // Through the print runner's opener: a file nothing can show is reported, not ignored.
    if (depth == 1 && QFileInfo::exists(target))
        CPrintRunner::ShowExportFile(target);
}

bool FormHostsClass(TFrmBase *form, const QString &className, TFrmBase *&hosted)
{
    hosted = nullptr;
    return form && form->FindHostedForm(className, hosted);
}

bool ContainsFocusedControl(QWidget *control, QWidget *root)
{
    QWidget *focus = QApplication::focusWidget();
    if (!control || !root || !focus)
        return false;
    if (focus == root)
        return true;
    return root->isAncestorOf(focus) && focus->isVisible();
}

bool IsFocusInside(QWidget *control)
{
    return ContainsFocusedControl(control, control);
}

void ReadClosedListAgain(CDbTable &list, const QString &keyField, qint64 shownKey)
{
    if (list.SearchFailed()) {
        list.CancelQuery();
        return;
    }
    if (list.Active() || list.QueryMode() || shownKey == 0)
        return;
    list.Reopen();
    if (!list.IsEmpty())
        list.Locate(keyField, shownKey);
}

void EmbedForm(TFrmBase *form, QWidget *panel)
{
    if (!form || !panel)
        return;
    form->setParent(panel, Qt::Widget);
    showWholeTabs(form);
    if (QLayout *layout = panel->layout())
        layout->addWidget(form);
    form->show();
    if (QWidget *owner = form->Owner()) {
        CCenterChildEvent center(nullptr);
        SendOwnEvent(owner, &center);
    }
}
