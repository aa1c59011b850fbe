/*
 * Implements the letter wizard that the generator (VxMsWordMgr) drives through VxMsWordWizard.
 * Prepare resets the form and fills both combos from the manager's group and template tables. The
 * manager then adds parameter rows one by one, and each row makes the form taller by a fixed pitch
 * and gets its own data source under a common name prefix, so the next Prepare can find and delete
 * them. A combo change moves the matching table to the chosen record, and a group change runs the
 * generator again. A form opened from a row reports an accepted close through ChildFormClosed, and
 * the manager takes its values from that form's data sources by name.
 */
#include "integration/forms/TFrmVxMsWrdDotExecute.h"

#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CField.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxMsWordConfig.h"
#include "table/CDbTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace IntegrationSchema;

namespace {

// Marks the sources created for rows; RemoveDynamicSources deletes only sources whose name starts
// with it.
const QString DynamicSourcePrefix = QStringLiteral("SrcDyn_");
// The button name carries an index into the manager's source list after this prefix;
// OpenSourceForm reads it back, so "cmd_3" gives 3.
const QString ButtonPrefix = QStringLiteral("cmd_");

QLabel *captionPanel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setFrameShape(QFrame::Panel);
    return label;
}

// The drop-down of a list row: the display field and a button that shows the grid of the
// object's rows; a double click in the grid takes the row and closes it.
class PickListEdit : public QWidget
{
public:
    PickListEdit(CDataSource *source, const QString &displayField, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        edit = new CDbEdit(this);
        edit->SetDataSource(source);
        edit->SetDataField(displayField);
        edit->setReadOnly(true);
        button = new QToolButton(this);
        button->setArrowType(Qt::DownArrow);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // A Qt::Popup frame is a top-level window that closes when the user clicks outside it; its
        // layout stays empty until AddPickListRow puts the grid in.
        popup = new QFrame(this, Qt::Popup);
        popup->setFrameShape(QFrame::Box);
        new QVBoxLayout(popup);
        connect(button, &QToolButton::clicked, this, [this] {
            // At least 320 wide and 200 high, placed under the row's bottom-left corner in screen
            // coordinates, because a popup is positioned globally.
            popup->resize(qMax(width(), 320), 200);
            popup->move(mapToGlobal(QPoint(0, height())));
            popup->show();
        });
    }
    CDbEdit *edit = nullptr;
    QToolButton *button = nullptr;
    QFrame *popup = nullptr;
};

} // namespace

TFrmVxMsWrdDotExecute::TFrmVxMsWrdDotExecute(VxMsWordMgr &manager, QWidget *owner)
    : TFrmBase(owner), m_manager(manager)
{
    setObjectName(QStringLiteral("FrmVxMsWrdDotExecute"));
    setWindowTitle(QStringLiteral("Brief anhand Vorlage erzeugen"));
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetFormStyle(CFormStyle::Normal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Closing also deletes the wizard, so the destructor always follows a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(383);

    auto *choice = captionPanel(QStringLiteral(" Vorlagenauswahl"), this);
    choice->setGeometry(0, 0, 383, 17);
    auto *groupLabel = new QLabel(QStringLiteral("Vorlagengruppe:"), this);
    groupLabel->setGeometry(16, 27, 125, 13);
    cboWrdDotExecGrp = new QComboBox(this);
    cboWrdDotExecGrp->setObjectName(QStringLiteral("cboWrdDotExecGrp"));
    cboWrdDotExecGrp->setGeometry(144, 24, 193, 21);
    auto *templateLabel = new QLabel(QStringLiteral("Vorlage:"), this);
    templateLabel->setGeometry(16, 59, 125, 13);
    cboWrdDotExecTmpl = new QComboBox(this);
    cboWrdDotExecTmpl->setObjectName(QStringLiteral("cboWrdDotExecTmpl"));
    cboWrdDotExecTmpl->setGeometry(144, 56, 193, 21);
    pnlWrdDotExecPrmCaption = captionPanel(QStringLiteral(" Ausführungsparameter"), this);
    pnlWrdDotExecPrmCaption->setObjectName(QStringLiteral("pnlWrdDotExecPrmCaption"));
    pnlWrdDotExecPrmCaption->setGeometry(0, 90, 383, 17);
    pnlWrdDotExecPrmData = new QFrame(this);
    pnlWrdDotExecPrmData->setObjectName(QStringLiteral("pnlWrdDotExecPrmData"));
    // The parameter panel starts right under its caption (90 + 17) with no height; LayoutRow grows
    // it.
    pnlWrdDotExecPrmData->move(0, 107);
    pnlWrdDotExecPrmData->resize(383, 0);
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    cmdUebernehmen->setObjectName(QStringLiteral("cmdUebernehmen"));
    cmdAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    // Both buttons share one handler, which tells them apart by pointer.
    for (QPushButton *button : {cmdUebernehmen, cmdAbbruch})
        connect(button, &QPushButton::clicked, this, [this, button] {
            RunGuarded(this, [this, button] { WizardButtonClick(button); });
        });
    setFixedHeight(PreparedHeight);
}

TFrmVxMsWrdDotExecute::~TFrmVxMsWrdDotExecute()
{
    // Set first, so ChildFormClosed calls that happen while child forms are torn down do not pass
    // them on.
    m_destroying = true;
    // FormClose clears the callback after calling it, so it runs here only when the wizard is
    // destroyed without an accepted close; either way it runs at most once.
    if (OnWizardClose)
        OnWizardClose(this);
    OnChildAccepted = nullptr;
    OnWizardClose = nullptr;
}

void TFrmVxMsWrdDotExecute::Prepare(const QString &title)
{
    // An empty title keeps the current one.
    if (!title.isEmpty())
        setWindowTitle(title);
    pnlWrdDotExecPrmCaption->hide();
    pnlWrdDotExecPrmData->hide();
    setFixedHeight(PreparedHeight);
    // Stays disabled until the manager calls SetAcceptEnabled.
    cmdUebernehmen->setEnabled(false);
    OnChildAccepted = [this](TFrmBase *child) {
        // The manager gets the child's class name and a lookup that resolves a source name on that
        // form to its table, or null when no such source exists or its data set is not a CDbTable.
        m_manager.TakeSourceValues(child->ClassName(), [child](const QString &name) {
            CDataSource *source = FindDataSource(child, name);
            return source ? dynamic_cast<CDbTable *>(source->DataSet()) : nullptr;
        });
    };
    FillCombo(cboWrdDotExecGrp, m_manager.GetGroups(), MsWordConfigGrpDesc);
    FillCombo(cboWrdDotExecTmpl, m_manager.GetTemplates(), MsWordConfigBez);
    // The shown indexes are kept so that MoveToChoice can put a combo back when a move fails.
    m_groupIndex = cboWrdDotExecGrp->currentIndex();
    m_templateIndex = cboWrdDotExecTmpl->currentIndex();
    // Rows and sources of a previous run are removed before the manager adds new ones.
    ClearPanel(pnlWrdDotExecPrmData);
    RemoveDynamicSources();
}

void TFrmVxMsWrdDotExecute::FillCombo(QComboBox *combo, CDbTable *table, const QString &column)
{
    // Every connection from the combo to the form is dropped, so clearing and filling do not run
    // the change handlers; the connection is made again at the end.
    disconnect(combo, nullptr, this, nullptr);
    combo->clear();
    if (table->Active() && !table->IsEmpty()) {
        // The combo shows the table's current record; RecNo counts from 1 and the combo from 0, so
        // record 3 selects index 2.
        const int current = table->RecNo();
        table->SetRefreshDetailsEnabled(false);
        const CBookmark position = table->GetBookmark();
        // The details are read again once the cursor is back, also when moving it back fails.
        const auto restore = MakeCleanupGuard([table, position] {
            RunCleanup(QStringLiteral("moving back to the combo box's row"),
                       [table, position] { table->GotoBookmark(position); });
            table->SetRefreshDetailsEnabled(true);
        });
        // The guards run in reverse order: the controls are enabled again first, then the cursor
        // moves back and detail refresh is switched on again.
        table->DisableControls();
        {
            // The controls come back before the cursor, also when the walk fails.
            const auto enable = MakeCleanupGuard([table] { table->EnableControls(); });
            for (table->First(); !table->Eof(); table->Next())
                combo->addItem(table->FieldByName(column).AsString());
        }
        combo->setCurrentIndex(current - 1);
    } else {
        // An inactive or empty table leaves the combo with no choice.
        combo->setCurrentIndex(-1);
    }
    const bool group = combo == cboWrdDotExecGrp;
    connect(combo, &QComboBox::currentIndexChanged, this, [this, group] {
        RunGuarded(this, [this, group] { group ? GroupComboChange() : TemplateComboChange(); });
    });
}

int TFrmVxMsWrdDotExecute::GetEditLeft() const
{
    // The row edits line up with the left edge of the combos.
    return cboWrdDotExecGrp->x();
}

int TFrmVxMsWrdDotExecute::LayoutRow(int row)
{
    // The first row shows the panels and sets the height to 260; the panel gets 260 - 107 - 40 =
    // 113, which leaves 40 below it for the buttons.
    if (row == 1) {
        setFixedHeight(FirstRowHeight);
        pnlWrdDotExecPrmCaption->show();
        pnlWrdDotExecPrmData->show();
        pnlWrdDotExecPrmData->resize(383, FirstRowHeight - 107 - 40);
        return 21;
    }
    // Each later row adds 32 to the form and the panel, and the top is row * 32 - 11, so row 2
    // starts at 53 and row 3 at 85. The growth happens on every call whatever the row number, so
    // rows must come in order 1, 2, 3, and so on.
    setFixedHeight(height() + RowPitch);
    pnlWrdDotExecPrmData->resize(383, pnlWrdDotExecPrmData->height() + RowPitch);
    return row * RowPitch - 11;
}

CDataSource *TFrmVxMsWrdDotExecute::AddDynamicSource(CDbTable *table)
{
    auto *source = new CDataSource(this);
    // The number is the form's child count less one, the new source itself being counted.
    source->setObjectName(DynamicSourcePrefix + QString::number(children().size() - 1));
    source->SetAutoEdit(false);
    source->SetDataSet(table);
    return source;
}

QLabel *TFrmVxMsWrdDotExecute::AddRowLabel(const QString &text, int top)
{
    auto *label = new QLabel(text, pnlWrdDotExecPrmData);
    // Three pixels lower than the row top, so the text sits level with the 21-pixel edit.
    label->setGeometry(16, top + 3, 125, 13);
    label->show();
    return label;
}

void TFrmVxMsWrdDotExecute::AddSourceRow(CDbTable *table, const QString &label, int row,
                                         int buttonIndex, const QString &displayField)
{
    const int top = LayoutRow(row);
    CDataSource *source = AddDynamicSource(table);
    AddRowLabel(label, top);
    auto *edit = new CDbEdit(pnlWrdDotExecPrmData);
    edit->setGeometry(GetEditLeft(), top, 165, 21);
    edit->SetDataSource(source);
    edit->SetDataField(displayField);
    edit->setReadOnly(true);
    edit->show();
    auto *button = new QPushButton(QStringLiteral("..."), pnlWrdDotExecPrmData);
    button->setObjectName(ButtonPrefix + QString::number(buttonIndex));
    // The button sits 3 pixels to the right of the 165-wide edit, so edit and button together
    // match the 193 width of the combos.
    button->setGeometry(GetEditLeft() + 168, top, 25, 21);
    button->show();
    connect(button, &QPushButton::clicked, this,
            [this, button] { RunGuarded(this, [this, button] { OpenSourceForm(button); }); });
}

void TFrmVxMsWrdDotExecute::AddPickListRow(CDbTable *table, const QString &label, int row,
                                           const QString &titles, const QString &fields,
                                           const QString &displayField)
{
    const int top = LayoutRow(row);
    CDataSource *source = AddDynamicSource(table);
    AddRowLabel(label, top);
    // The drop-down edit and the grid share the row's data source.
    auto *drop = new PickListEdit(source, displayField, pnlWrdDotExecPrmData);
    drop->setGeometry(GetEditLeft(), top, 193, 21);
    drop->show();
    CDbGrid *grid = CreatePickGrid(source, fields, titles);
    grid->setParent(drop->popup);
    drop->popup->layout()->addWidget(grid);
    // A double click only hides the popup.
    connect(grid, &QAbstractItemView::doubleClicked, drop->popup, &QWidget::hide);
}

CDbGrid *TFrmVxMsWrdDotExecute::CreatePickGrid(CDataSource *source, const QString &fields,
                                               const QString &titles)
{
    // A null source gives no grid.
    if (!source)
        return nullptr;
    auto *grid = new CDbGrid(this);
    grid->setObjectName(QStringLiteral("grdPick%1").arg(source->objectName()));
    grid->hide();
    grid->SetDataSource(source);
    grid->SetReadOnly(true);
    grid->SetRowSelect(true);
    // Titles are paired with fields by position, and a missing title gives an empty header: fields
    // "Name;Ort" with titles "Name" leaves the second header empty. With no fields the grid keeps
    // its default columns.
    const QStringList fieldList = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList titleList = titles.split(QLatin1Char(';'));
    if (!fieldList.isEmpty()) {
        grid->ClearColumns();
        for (int i = 0; i < fieldList.size(); ++i)
            grid->AddColumn(fieldList[i].trimmed(),
                            i < titleList.size() ? titleList[i] : QString());
    }
    return grid;
}

void TFrmVxMsWrdDotExecute::ClearPanel(QWidget *panel)
{
    // Only direct children are collected; deleting each one takes its own children with it.
    const QList<QWidget *> controls =
        panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls)
        delete control;
}

void TFrmVxMsWrdDotExecute::RemoveDynamicSources()
{
    const QList<CDataSource *> sources =
        findChildren<CDataSource *>(QString(), Qt::FindDirectChildrenOnly);
    for (CDataSource *source : sources)
        if (source->objectName().startsWith(DynamicSourcePrefix)) {
            // The manager's table is detached before the source that shows it is deleted.
            source->SetDataSet(nullptr);
            delete source;
        }
}

CDataSource *TFrmVxMsWrdDotExecute::FindDataSource(QObject *form, const QString &name)
{
    if (!form || name.isEmpty())
        return nullptr;
    // The search goes through all descendants of the form and returns the first source with the
    // name.
    for (CDataSource *source : form->findChildren<CDataSource *>())
        if (source->objectName() == name)
            return source;
    return nullptr;
}

TFrmBase *TFrmVxMsWrdDotExecute::OpenFormByName(const QString &className)
{
    return OpenFormByClassName(className);
}

void TFrmVxMsWrdDotExecute::OpenSourceForm(QPushButton *button)
{
    if (!button)
        return;
    bool ok = false;
    // The text after the first underscore must be a number within the manager's source list;
    // otherwise no form opens.
    const int index = button->objectName().section(QLatin1Char('_'), 1).toInt(&ok);
    if (!ok || index < 0 || index >= m_manager.SourceList().Count())
        return;
    OpenFormByName(m_manager.SourceList().At(index).className);
}

void TFrmVxMsWrdDotExecute::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmBase::ChildFormClosed(child, reason);
    // Only a close with reason 1 passes the child on, and never while the wizard is being
    // destroyed.
    if (!m_destroying && reason == 1 && OnChildAccepted)
        OnChildAccepted(child);
}

void TFrmVxMsWrdDotExecute::WizardButtonClick(QPushButton *button)
{
    const bool accepted = button == cmdUebernehmen;
    // The manager is held in a local, so that generating the letter after close() does not go
    // through a member of the closed form.
    VxMsWordMgr &manager = m_manager;
    close();
    if (accepted)
        manager.GenerateDocument();
}

bool TFrmVxMsWrdDotExecute::MoveToChoice(CDbTable &table, QComboBox *combo, int &shownIndex)
{
    const int index = combo->currentIndex();
    // No choice (-1), or a choice past the table's rows, leaves the table where it is.
    if (index < 0 || index >= table.RecordCount())
        return false;
    const int previous = table.RecNo();
    try {
        // The combo index is 0-based and RecNo is 1-based, so index 2 moves to record 3.
        table.SetRecNo(index + 1);
    } catch (const VxError &error) {
        // The row and the choice stay as they were; the message goes to the user.
        table.SetRecNo(previous);
        // The blocker resets the combo without emitting currentIndexChanged, so the handler is not
        // run again; the error then goes on to RunGuarded.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(shownIndex);
        throw VxError(error.message());
    }
    shownIndex = index;
    return true;
}

void TFrmVxMsWrdDotExecute::GroupComboChange()
{
    // Only a group change runs the generator again, which rebuilds the rows; a template change
    // just moves the template table.
    if (MoveToChoice(*m_manager.GetGroups(), cboWrdDotExecGrp, m_groupIndex))
        m_manager.RunWordGenerator();
}

void TFrmVxMsWrdDotExecute::TemplateComboChange()
{
    MoveToChoice(*m_manager.GetTemplates(), cboWrdDotExecTmpl, m_templateIndex);
}

void TFrmVxMsWrdDotExecute::SetAcceptEnabled(bool enabled)
{
    cmdUebernehmen->setEnabled(enabled);
}

void TFrmVxMsWrdDotExecute::ShowWizard()
{
    // A hidden wizard is shown; a visible one is only raised and activated.
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TFrmVxMsWrdDotExecute::FormClose(QCloseEvent *event)
{
    TFrmBase::FormClose(event);
    // The callback runs only if the base form let the close happen, and it is cleared so the
    // destructor does not call it again.
    if (event->isAccepted() && OnWizardClose) {
        OnWizardClose(this);
        OnWizardClose = nullptr;
    }
}

void TFrmVxMsWrdDotExecute::resizeEvent(QResizeEvent *event)
{
    TFrmBase::resizeEvent(event);
    // Each row changes the height, so the buttons are placed again from the bottom-right corner on
    // every resize.
    cmdUebernehmen->setGeometry(width() - 176, height() - 33, 80, 25);
    cmdAbbruch->setGeometry(width() - 88, height() - 33, 80, 25);
}
