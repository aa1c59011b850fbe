/*
 * Provides the base search dialog: three data-action tool buttons on srcSuche, a form of search
 * fields, a read-only grid with row selection, and Übernehmen/Abbruch buttons. A subclass calls
 * SetSearchTable, adds fields with AddSearchEdit, and then calls FinishLayout. The grid is
 * detached while the table is in query mode and bound again when it leaves. As a picker,
 * ExecutePicker runs a local event loop until m_modalResult becomes Accepted or Cancelled. When
 * rights are applied with a caller form, the dialog becomes an embedded read-only child with the
 * buttons and tool bar hidden. Keys reach FormShortCut both through the event filter on each child
 * and through keyPressEvent.
 */
#include "persons/forms/TFrmVxSuchenBase.h"

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "CFieldBinding.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "table/CDbTable.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFrmVxSuchenBase::TFrmVxSuchenBase(QWidget *owner, const QString &objectName,
                                   const QString &caption, const QString &overviewCaption)
    : TFrmBase(owner)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // With an owner the form opens as an MDI child; PrepareAsPicker and RightsApplied may change
    // the style later.
    SetFormStyle(owner ? CFormStyle::MdiChild : CFormStyle::Normal);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetAskOnLeave(false);

    srcSuche = new CDataSource(this);
    srcSuche->setObjectName(QStringLiteral("srcSuche"));
    srcSuche->SetAutoEdit(false);

    auto *layout = new QVBoxLayout(this);
    tlbSuche = new QWidget(this);
    tlbSuche->setObjectName(QStringLiteral("tlbSuche"));
    auto *bar = new QHBoxLayout(tlbSuche);
    bar->setContentsMargins(0, 0, 0, 0);
    // Each tool button runs its data action on srcSuche and shows text only.
    auto tool = [this, bar](CDbAction action, const char *name, const QString &text) {
        auto *button = new CDbToolButton(action, srcSuche, tlbSuche);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The dialog's own keys (FormShortCut) act for the tool bar.
        button->setShortcut(QKeySequence());
        bar->addWidget(button);
        return button;
    };
    cmdFilter = tool(cDbFilter, "cmdFilter", QStringLiteral("Filter setzen"));
    cmdFilter->setToolTip(QStringLiteral("Filter setzen (Strg+F)"));
    cmdAusfuehren = tool(cDbQuery, "cmdAusfuehren", QStringLiteral("Ausführen"));
    cmdAusfuehren->setToolTip(QStringLiteral("Ausführen (Strg+E)"));
    // The text still being typed in a search field belongs to the search.
    connect(cmdAusfuehren, &QToolButton::pressed, this, [this] { FlushSearchFields(); });
    cmdAbbruchSuche = tool(cDbCancel, "cmdAbbruchSuche", QStringLiteral("Abbruch"));
    cmdAbbruchSuche->setToolTip(QStringLiteral("Abbruch (Strg+C)"));
    bar->addStretch(1);
    layout->addWidget(tlbSuche);

    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("pnlSuchfelder"));
    m_fields = new QFormLayout(fields);
    m_fields->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields);

    pnlUebersicht = new QGroupBox(overviewCaption, this);
    pnlUebersicht->setObjectName(QStringLiteral("pnlUebersicht"));
    auto *overview = new QVBoxLayout(pnlUebersicht);
    grdUebersicht = new CDbGrid(pnlUebersicht);
    grdUebersicht->setObjectName(QStringLiteral("grdUebersicht"));
    grdUebersicht->SetDataSource(srcSuche);
    grdUebersicht->SetReadOnly(true);
    grdUebersicht->SetRowSelect(true);
    // The grid is only for viewing and choosing rows, never for editing them.
    grdUebersicht->SetActionItems(0);
    connect(grdUebersicht->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmVxSuchenBase::grdUebersichtTitleClick);
    connect(grdUebersicht, &QAbstractItemView::doubleClicked, this, [this] {
        // Only a visible Übernehmen, as in picker mode, lets a double click accept.
        if (cmdUebernehmen->isVisible())
            SetModalResult(Accepted);
    });
    overview->addWidget(grdUebersicht);
    // Entering and leaving a search change the state; the rows restored by "Abbruch" come
    // after the state's change.
    connect(srcSuche, &CDataSource::stateChanged, this, &TFrmVxSuchenBase::ShowFoundRows);
    // Data changes also trigger a recheck, so the grid is bound again whenever the table leaves
    // query mode.
    connect(srcSuche, &CDataSource::dataChanged, this, &TFrmVxSuchenBase::ShowFoundRows);
    layout->addWidget(pnlUebersicht, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    cmdUebernehmen->setObjectName(QStringLiteral("cmdUebernehmen"));
    cmdAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    connect(cmdUebernehmen, &QPushButton::clicked, this, [this] { SetModalResult(Accepted); });
    connect(cmdAbbruch, &QPushButton::clicked, this, [this] { SetModalResult(Cancelled); });
    buttons->addWidget(cmdUebernehmen);
    buttons->addWidget(cmdAbbruch);
    layout->addLayout(buttons);
}

void TFrmVxSuchenBase::SetSearchTable(CDbTable *table)
{
    m_table = table;
    srcSuche->SetDataSet(table);
    // The grid is bound or detached at once to match the new table's mode.
    ShowFoundRows();
}

void TFrmVxSuchenBase::ShowFoundRows()
{
    const bool searching = m_table && m_table->QueryMode();
    // In query mode the grid has no source; for example, it goes blank after "Filter setzen" and
    // returns after "Ausführen" or "Abbruch".
    grdUebersicht->SetDataSource(searching ? nullptr : srcSuche);
}

void TFrmVxSuchenBase::AddSearchEdit(const char *name, const QString &label, const QString &field)
{
    // The order of calls is the tab order, and row 0 is the field that Ctrl+F focuses.
    auto *edit = new CDbEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(srcSuche);
    edit->SetDataField(field);
    m_fields->addRow(label, edit);
}

void TFrmVxSuchenBase::FinishLayout()
{
    // Tab order as laid out: tool bar, search fields, result grid, buttons.
    QWidget *previous = cmdAbbruchSuche;
    // Rows with no widget in the field column are left out of the chain.
    for (int row = 0; row < m_fields->rowCount(); ++row)
        if (QLayoutItem *item = m_fields->itemAt(row, QFormLayout::FieldRole))
            if (QWidget *field = item->widget()) {
                setTabOrder(previous, field);
                previous = field;
            }
    setTabOrder(previous, grdUebersicht);
    setTabOrder(grdUebersicht, cmdUebernehmen);
    setTabOrder(cmdUebernehmen, cmdAbbruch);
    // Only controls that exist at this point get the key filter; controls added later bypass
    // FormShortCut and the Enter and Escape handling.
    for (QWidget *control : findChildren<QWidget *>())
        control->installEventFilter(this);
}

void TFrmVxSuchenBase::SetModalResult(int result)
{
    // Setting the same result again emits nothing.
    if (m_modalResult == result)
        return;
    m_modalResult = result;
    emit modalResultChanged(result);
}

void TFrmVxSuchenBase::PrepareAsPicker()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    // The picker keeps the size the form has now.
    setFixedSize(size());
}

int TFrmVxSuchenBase::ExecutePicker()
{
    // Resetting to None keeps a result left from an earlier run from ending this wait.
    SetModalResult(None);
    QPointer<QWidget> main = MainForm();
    // A form that is itself the main window does not disable itself.
    if (main == this)
        main = nullptr;
    // The main window is enabled again and in front, whatever ends the wait.
    const auto restore = MakeCleanupGuard([main] {
        if (main) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
        }
    });
    if (main)
        main->setEnabled(false);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    if (cmdFilter->isEnabled())
        cmdFilter->setFocus();
    else
        grdUebersicht->setFocus();
    QPointer<TFrmVxSuchenBase> self(this);
    // A result already final by this point skips the loop.
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        QEventLoop loop;
        connect(this, &TFrmVxSuchenBase::modalResultChanged, &loop, [&loop](int result) {
            if (result == Accepted || result == Cancelled)
                loop.quit();
        });
        // Destroying the dialog also ends the wait; the QPointer below then reports Cancelled
        // without touching members.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!self)
        return Cancelled;
    hide();
    return m_modalResult;
}

bool TFrmVxSuchenBase::HasCurrentRow() const
{
    // Row 0 or less, an empty or closed table, or query mode all count as no current row.
    return m_table && m_table->Active() && !m_table->QueryMode() && !m_table->IsEmpty() &&
           m_table->RecNo() > 0;
}

void TFrmVxSuchenBase::FormClose(QCloseEvent *event)
{
    // Without a caller the close box answers "cancelled"; the waiting caller frees the dialog.
    if (!CallerForm() && m_modalResult != Accepted && m_modalResult != Cancelled) {
        SetModalResult(Cancelled);
        event->ignore();
        return;
    }
    // With a caller, or once the result is final, the base class closes the form as usual.
    TFrmBase::FormClose(event);
}

void TFrmVxSuchenBase::RightsApplied(bool applied)
{
    TFrmBase::RightsApplied(applied);
    // Only applied rights with a caller form turn the dialog into an embedded child.
    if (!applied || !CallerForm())
        return;
    SetFormStyle(CFormStyle::MdiChild);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    cmdUebernehmen->hide();
    cmdAbbruch->hide();
    tlbSuche->hide();
    // Insert, edit and delete are masked out, leaving the other right flags as they were.
    SetRightFlags(quint8(RightFlags() &
                         ~(DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete)));
    SetDataSource(srcSuche);
}

void TFrmVxSuchenBase::grdUebersichtTitleClick(int column)
{
    const QString field = grdUebersicht->ColumnFieldName(column);
    if (!m_table || !m_table->Active() || field.isEmpty())
        return;
    // Sorting runs guarded, so an error shows on the form instead of escaping the header click.
    RunGuarded(this, [this, &field] { m_table->SortBy(field); });
}

bool TFrmVxSuchenBase::FlushSearchFields()
{
    // With nothing being edited there is nothing to write, which counts as success.
    if (!m_table || !m_table->IsEditing())
        return true;
    return RunGuarded(this, [this] { CFieldBinding::UpdateRecords(m_table); });
}

bool TFrmVxSuchenBase::ClickIfActive(CDbToolButton *button)
{
    // A failed flush still reports the key as handled, so the query does not run and the key does
    // not pass on.
    if (button == cmdAusfuehren && !FlushSearchFields())
        return true;
    button->UpdateState();
    // A hidden or disabled button returns false, so the key goes on to normal handling.
    if (!button->isVisibleTo(this) || !tlbSuche->isVisibleTo(this) || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool TFrmVxSuchenBase::FormShortCut(const QKeyEvent &key)
{
    // Only Ctrl alone counts; Ctrl+Shift+F is not a shortcut.
    if (key.modifiers() != Qt::ControlModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_F:
        if (!ClickIfActive(cmdFilter))
            return false;
        // Straight into the first search field.
        if (QLayoutItem *item = m_fields->itemAt(0, QFormLayout::FieldRole))
            if (item->widget())
                item->widget()->setFocus();
        return true;
    case Qt::Key_E:
        if (!ClickIfActive(cmdAusfuehren))
            return false;
        grdUebersicht->setFocus();
        return true;
    case Qt::Key_C:
        // Ctrl+C is taken only while Abbruch is usable; otherwise it goes on to the control.
        return ClickIfActive(cmdAbbruchSuche);
    default:
        return false;
    }
}

bool TFrmVxSuchenBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (FormShortCut(*key))
            return true;
        const bool picker = cmdUebernehmen->isVisible();
        // Enter on the grid accepts only in picker mode and without modifiers.
        if (picker && watched == grdUebersicht &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            SetModalResult(Accepted);
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // In query mode Escape is always consumed, even when Abbruch is not usable, and never
            // cancels the picker.
            if (m_table && m_table->QueryMode()) {
                ClickIfActive(cmdAbbruchSuche);
                return true;
            }
            if (picker) {
                SetModalResult(Cancelled);
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmVxSuchenBase::keyPressEvent(QKeyEvent *event)
{
    // This covers keys sent to the form itself, which the child filters do not see.
    if (FormShortCut(*event))
        return;
    if (event->key() == Qt::Key_Escape && cmdUebernehmen->isVisible()) {
        SetModalResult(Cancelled);
        return;
    }
    TFrmBase::keyPressEvent(event);
}
