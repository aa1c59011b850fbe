#include "persons/forms/TFrmVxParameter.h"

#include "CCaptionPanel.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "TFrmDirectoryChooser.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "persons/ParamSchema.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/forms/TFrmVxParamAuswahl.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace ParamSchema;

namespace {

const QString PrmGruppe = QStringLiteral("Prm_VxParamGruppe");
const QString PrmCanModify = QStringLiteral("Prm_VxParamCanModify");
const QString ValMitarbId = QStringLiteral("Val_VxParamMitarbId");
const QString MitarbName = QStringLiteral("VxParamMitarbName");
const QString UserConcatedName = QStringLiteral("BsUserConcatedName");

// The parameters' grid. Their names are what the user looks for (the documentation sends the
// user to them by name): the name column shows the longest name whole, beyond the limit that
// a long text puts on other columns, and the grid asks for the room of all its columns.
class CParamOverviewGrid : public CDbGrid
{
public:
    using CDbGrid::CDbGrid;

    // As wide as the longest name of the rows loaded, the caption included.
    int NamesWidth() const
    {
        const int column = TFrmVxParameter::ColBez;
        int width = std::max(ContentWidth(column), horizontalHeader()->sectionSizeHint(column));
        const QAbstractItemModel *rows = model();
        // A table draws its grid line inside the column.
        const int line = showGrid() ? 1 : 0;
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            width = std::max(width, sizeHintForIndex(rows->index(r, column)).width() + line);
        return width;
    }

    // The least width that shows the column's caption and values whole.
    int LeastWidth(int column) const
    {
        return column == TFrmVxParameter::ColBez ? NamesWidth() : ContentWidth(column);
    }

    // What the grid takes beside its columns when the form shares its width out (FormResize).
    int Chrome() const
    {
        const int indicator = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
        return std::max(50, 2 * frameWidth() + indicator +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    }

    QSize sizeHint() const override
    {
        QSize hint = CDbGrid::sizeHint();
        int columns = 0;
        for (int c = 0; c < ColumnCount(); ++c)
            if (!isColumnHidden(c))
                columns += LeastWidth(c);
        hint.setWidth(std::max(hint.width(), columns + Chrome()));
        return hint;
    }
};

int currentUserId()
{
    return GetAppManager()->GetUserId();
}

} // namespace

TFrmVxParameter::TFrmVxParameter(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxParameter"));
    setWindowTitle(QStringLiteral("Parameterverwaltung"));
    resize(910, 429);
    SetScaled(true);
    SetRightFlags(BaseRightFlags);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // "Gültig für" offers the logged-in user or nobody (the global row).
    m_user = new BsUser(this);
    m_user->OpenById(currentUserId());
    m_param = new VxParam(this);
    m_param->AddLookupColumn(MitarbName, ParamMitarbId, UserSchema::UserId, UserConcatedName,
                             CFieldType::Text, m_user, 105);
    PrepareStatement();
    m_srcParam = new CDataSource(m_param, this);
    m_srcParam->setObjectName(QStringLiteral("srcParam"));

    sbrPrmGruppen = new CSideBar(this);
    sbrPrmGruppen->setObjectName(QStringLiteral("sbrPrmGruppen"));
    const int group = sbrPrmGruppen->AddGroup(QStringLiteral("Kategorien"));
    sbrPrmGruppen->AddItem(group, QStringLiteral("Person"), GroupPerson);
    sbrPrmGruppen->AddItem(group, QStringLiteral("Assets"), GroupAssets);
    sbrPrmGruppen->AddItem(group, QStringLiteral("Auswertungen"), GroupEvaluations);
    sbrPrmGruppen->AddItem(group, QStringLiteral("Schnittstellen"), GroupInterfaces);
    sbrPrmGruppen->AddItem(group, QStringLiteral("Sonstiges"), GroupOther);
    // The system parameters are for the administration, not for the employees.
    if (!GetAppManager()->IsUserEmployee())
        sbrPrmGruppen->AddItem(group, QStringLiteral("Systemparameter"), GroupSystem);
    sbrPrmGruppen->setMinimumWidth(160);
    ConnectSideBar(sbrPrmGruppen,
                   [this](const CSideBarItem &item) { sbrPrmGruppenItemClick(item); });

    pnlPrmCaption = new CCaptionPanel(QStringLiteral(" Gruppe"), this);
    pnlPrmCaption->setObjectName(QStringLiteral("pnlPrmCaption"));

    grdUebersicht = new CParamOverviewGrid(this);
    grdUebersicht->setObjectName(QStringLiteral("grdUebersicht"));
    grdUebersicht->SetDataSource(m_srcParam);
    grdUebersicht->SetDBActionAutoPopup(true);
    grdUebersicht->SetAdjustColumnsOnResize(false);
    grdUebersicht->AddColumn(ParamBez, QStringLiteral("Parameterbezeichnung"), true);
    grdUebersicht->AddColumn(ParamWert, QStringLiteral("Parameterwert"));
    grdUebersicht->AddColumn(ParamWertBez, QStringLiteral("Parameterwert - Bezeichnung"), true);
    grdUebersicht->AddColumn(MitarbName, QStringLiteral("Gültig für"));
    // The widths the columns share the grid in (FormResize keeps their proportions).
    for (const auto &[column, width] :
         {std::pair{ColBez, 320}, {ColWert, 180}, {ColWertBez, 200}, {ColGueltigFuer, 140}})
        grdUebersicht->setColumnWidth(column, width);
    grdUebersicht->SetEditButtonRule(
        [this](int column) { return column == ColWert && OffersPicker(); });
    connect(grdUebersicht, &CDbGrid::editButtonClick, this,
            &TFrmVxParameter::grdUebersichtEditButtonClick);

    dlgSearchFile = new QFileDialog(this, QStringLiteral("Datei auswählen"));
    dlgSearchFile->setObjectName(QStringLiteral("dlgSearchFile"));
    dlgSearchFile->setFileMode(QFileDialog::ExistingFile);
    dlgSearchFile->setAcceptMode(QFileDialog::AcceptOpen);
    dlgSearchFile->setDirectory(GetExportDialogFolder());
    // The name box's list of completions is a window of its own, and the dialog is kept for
    // the next choice: left open, the list would stay on screen and keep taking the keys
    // (Ctrl+S among them) until Escape.
    connect(dlgSearchFile, &QDialog::finished, this, [this] {
        for (QCompleter *completer : dlgSearchFile->findChildren<QCompleter *>())
            if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
                list->hide();
    });

    auto *right = new QVBoxLayout;
    right->addWidget(pnlPrmCaption);
    right->addWidget(grdUebersicht, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(sbrPrmGruppen);
    layout->addLayout(right, 1);

    SetDataSource(m_srcParam);
    if (sbrPrmGruppen->ItemCount(group) > 0)
        sbrPrmGruppen->ClickItem(group, 0);
}

TFrmVxParameter::~TFrmVxParameter() = default;

// All columns, the group and the modifiable flag as statement parameters, and the user's own
// rows beside the global ones, each own row after the global row of the same description.
void TFrmVxParameter::PrepareStatement()
{
    m_param->ClearConditions();
    CStmt &stmt = *m_param->Stmt();
    stmt.AddAttribute(PrmCanModify, true)->AddItem(StmtItemKind::Param, QString(), PrmCanModify);
    stmt.AddAttribute(PrmGruppe, true)->AddItem(StmtItemKind::Param, QString(), PrmGruppe);
    stmt.SetLiteral(ValMitarbId, currentUserId());
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(ParamCanModify, QStringLiteral("="), PrmCanModify);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(ParamCanModify, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(ParamGruppe, QStringLiteral("="), PrmGruppe);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(ParamMitarbId, QStringLiteral("="), ValMitarbId);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(ParamMitarbId, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    stmt.AddSort(ParamBez);
    stmt.AddSort(ParamMitarbId);
}

void TFrmVxParameter::sbrPrmGruppenItemClick(const CSideBarItem &item)
{
    const int group = item.data.toInt();
    if (group <= 0)
        return;
    const bool done = RunGuarded(this, [this, &item, group] {
        // A value still being edited is saved or discarded first, as the user says.
        AskToSaveEdit();
        CStmtParams &params = m_param->Stmt()->GetParams();
        params.SetValue(PrmGruppe, group);
        params.SetValue(PrmCanModify, group == GroupSystem ? 0 : 1);
        m_group = group;
        m_user->Reopen();
        m_param->Reopen();
        if (CField *field = m_param->FindField(MitarbName))
            field->RefreshLookupList();
        pnlPrmCaption->setText(CaptionPrefix + item.caption);
        // The group's names may need more room.
        grdUebersicht->updateGeometry();
        FormResize();
    });
    // A group change the user cancelled keeps the group shown.
    if (!done) {
        const CSideBarItem shown = sbrPrmGruppen->FindItem(m_group);
        if (shown.IsValid())
            sbrPrmGruppen->SetCurrentItem(shown.group, shown.index);
    }
}

void TFrmVxParameter::AfterOpen(CClientDataSet &dataSet)
{
    TFrmBase::AfterOpen(dataSet);
    if (&dataSet == m_param && m_param->IsEmpty())
        UpdateRowRights();
}

void TFrmVxParameter::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    if (&dataSet == m_param)
        UpdateRowRights();
}

// Editing and moving on every row, deleting on the user's own rows - as far as the user's
// rights on the form reach: a user who may only read the parameters gets no edit back here.
void TFrmVxParameter::UpdateRowRights()
{
    if (m_param->State() != CDataSetState::Browse)
        return;
    quint8 flags = BaseRightFlags;
    const CField *employee = m_param->IsEmpty() ? nullptr : m_param->FindField(ParamMitarbId);
    if (employee && !employee->IsNull() && employee->AsInteger() == currentUserId())
        flags |= DbTableAction::Delete;
    const CAuthRight right = CurrentRights().GetAuthRight(ClassName());
    if (!right.CanWrite())
        flags &= quint8(~(DbTableAction::Insert | DbTableAction::Edit));
    if (!right.CanDelete())
        flags &= quint8(~DbTableAction::Delete);
    SetRightFlags(flags);
    RefreshDataSource();
}

bool TFrmVxParameter::OffersPicker() const
{
    if (!m_param->Active() || m_param->IsEmpty())
        return false;
    const int type = m_param->GetType();
    return type == VxParam::TypeFile || type == VxParam::TypeFolder ||
           !m_param->GetLookupTable().isEmpty();
}

void TFrmVxParameter::grdUebersichtEditButtonClick()
{
    RunGuarded(this, [this] {
        if (!OffersPicker())
            return;
        const int type = m_param->GetType();
        if (type == VxParam::TypeFile || type == VxParam::TypeFolder)
            ChoosePath();
        else
            ChooseLookupValue();
    });
}

void TFrmVxParameter::EditCurrentRow()
{
    if (!m_param->IsEditing())
        m_param->Edit();
}

void TFrmVxParameter::ChoosePath()
{
    EditCurrentRow();
    const QString value = m_param->GetValueText();
    const QString current = value.isEmpty() ? QString() : ResolvePathPlaceholders(value);
    if (m_param->GetType() == VxParam::TypeFolder) {
        if (const std::optional<QString> folder = TFrmDirectoryChooser::Choose(this, current))
            m_param->SetValueText(*folder);
        return;
    }
    if (!current.isEmpty())
        dlgSearchFile->setDirectory(QFileInfo(current).absolutePath());
    if (dlgSearchFile->exec() != QDialog::Accepted)
        return;
    const QStringList files = dlgSearchFile->selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty())
        m_param->SetValueText(files.first());
}

void TFrmVxParameter::ChooseLookupValue()
{
    // The names come from the parameter's row: checked before a statement is built over them.
    const QString table = CheckDataTableName(m_param->GetLookupTable(), DataTableUse::Lookup);
    const QString keyColumn = CheckDataColumnName(table, m_param->GetLookupKeyColumn());
    EditCurrentRow();
    std::unique_ptr<CDbTable> values = CDbTable::CreateForTable(table, false, false);
    values->SelectAllColumns();
    values->Reopen();

    QWidget *over = MainForm() ? MainForm() : window();
    auto *picker = new TFrmVxParamAuswahl(over);
    // The picker goes before the table it shows, whatever happens meanwhile.
    const std::unique_ptr<TFrmVxParamAuswahl, void (*)(TFrmVxParamAuswahl *)> owned(
        picker, [](TFrmVxParamAuswahl *form) {
            form->srcPrmAuswahl->SetDataSet(nullptr);
            form->hide();
            form->deleteLater();
        });
    picker->srcPrmAuswahl->SetDataSet(values.get());
    const QRect cell = grdUebersicht->EditButtonCellRect();
    if (cell.isValid())
        picker->move(cell.topLeft());
    if (picker->Execute() == TFrmVxParamAuswahl::Accepted && !values->IsEmpty())
        m_param->SetValueText(values->FieldByName(keyColumn).AsString());
    if (QWidget *main = MainForm()) {
        main->raise();
        main->activateWindow();
    }
}

void TFrmVxParameter::FormResize()
{
    TFrmBase::FormResize();
    if (!grdUebersicht)
        return;
    const auto *grid = static_cast<const CParamOverviewGrid *>(grdUebersicht);
    int total = 0;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        total += grid->columnWidth(c);
    const int available = grid->width() - grid->Chrome();
    if (total <= 0 || available <= 0)
        return;
    // A share never cuts a column's heading or values, nor a parameter's name.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        grdUebersicht->setColumnWidth(
            c, std::max(grid->LeastWidth(c), grid->columnWidth(c) * available / total));
}
