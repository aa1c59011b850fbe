#include "contracts/forms/TFrmVxVersArt.h"

#include "CCaptionPanel.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "ErrorBoundary.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxVersicherungen.h"
#include "contracts/forms/VxAssignmentPair.h"
#include "sql/CStmt.h"
#include "sql/CStmtTable.h"
#include "sql/CoreSchema.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace InsuranceSchema;

namespace {

const QString JoinAlias = QStringLiteral("JoinVxVersRisiko");
const QString CategoryLiteral = QStringLiteral("Val_VersRisikoKatId");
const QString MandatoryText = QStringLiteral("VxVersArtZuVersRisikoPflichtBez");

CDbTable *plainTable(const QString &name, const QString &sort, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name, false, false).release();
    table->setParent(parent);
    table->SelectAllColumns();
    table->Stmt()->AddSort(sort);
    return table;
}

} // namespace

TFrmVxVersArt::TFrmVxVersArt(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxVersArt"));
    setWindowTitle(QStringLiteral("Versicherungsarten"));
    resize(600, 560);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxVersArtBez"), QStringLiteral("Bezeichnung"));
    SetCaptionField(ArtBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_kind = new VxVersArt(this);
    m_kind->SelectAllColumns();
    m_kind->Stmt()->AddSort(ArtBez);
    m_categories = plainTable(KatTable, KatBez, this);
    m_yesNo = plainTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    m_available = plainTable(RisikoTable, RisikoBez, this);
    m_assigned = m_kind->GetRisks();
    {
        CStmt &stmt = *m_assigned->Stmt();
        stmt.AddJoin(RisikoTable, StmtJoinType::Inner, m_assigned->TableAlias(), JoinAlias,
                     ArtRisikoRisikoId, RisikoId);
        stmt.AddAttribute(RisikoBez)->AddItem(StmtItemKind::Column, JoinAlias, RisikoBez);
        stmt.AddSort(RisikoBez);
        // Adds MandatoryText as a text column that shows the yes/no description looked up in
        // m_yesNo for the row's ArtRisikoPflicht key. This is the "Pflicht" column of the assigned
        // grid.
        m_assigned->AddLookupColumn(MandatoryText, ArtRisikoPflicht, CoreSchema::TrueFalseId,
                                    CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo, 5);
        // Runs after the join, the extra attribute and the lookup column are set up, so the loaded
        // field definitions include them.
        m_assigned->LoadFieldDefs();
    }
    m_pair = std::make_unique<VxAssignmentPair>(
        m_kind, m_assigned, m_available,
        VxAssignmentPair::Columns{ArtRisikoRisikoId, RisikoId, RisikoBez,
                                  QStringLiteral("Val_VersRisikoId")});
    // Narrows the available risks to one category only when the combo is past its first entry and
    // a category row is current. Example: combo entry 2 with the categories cursor on record 2
    // binds that row's KatId and adds RisikoKatId = that value.
    m_pair->SetExtraConditions([this](CStmt &stmt) {
        if (cboVersRisikoKat->currentIndex() > 0 && m_categories->Active() &&
            !m_categories->IsEmpty() && m_categories->RecNo() > 0) {
            stmt.SetLiteral(CategoryLiteral, m_categories->FieldByName(KatId).Value());
            stmt.AddCondition(RisikoKatId, QStringLiteral("="), CategoryLiteral);
        }
    });

    srcVersArt = new CDataSource(m_kind, this);
    srcVersArt->setObjectName(QStringLiteral("srcVersArt"));
    // Auto edit of the assignment source stays off here; srcVersArtStateChange switches it on only
    // when assigning is allowed.
    srcVersArt->SetAutoEdit(false);
    srcVersArtZuRisiko = new CDataSource(m_assigned, this);
    srcVersArtZuRisiko->setObjectName(QStringLiteral("srcVersArtZuRisiko"));
    srcVersArtZuRisiko->SetAutoEdit(false);
    srcVersRisiko = new CDataSource(m_available, this);
    srcVersRisiko->setObjectName(QStringLiteral("srcVersRisiko"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Grunddaten"), this));
    auto *basics = new QWidget(this);
    auto *form = new QFormLayout(basics);
    txtBez = new CDbEdit(basics);
    txtBez->setObjectName(QStringLiteral("txtBez"));
    txtBez->SetDataSource(srcVersArt);
    txtBez->SetDataField(ArtBez);
    txtZusatz = new CDbEdit(basics);
    txtZusatz->setObjectName(QStringLiteral("txtZusatz"));
    txtZusatz->SetDataSource(srcVersArt);
    txtZusatz->SetDataField(ArtZusatz);
    chkKapitalgedeckt = new CDbCheckBox(QStringLiteral("kapitalgedeckt"), basics);
    chkKapitalgedeckt->setObjectName(QStringLiteral("chkKapitalgedeckt"));
    chkKapitalgedeckt->SetDataSource(srcVersArt);
    chkKapitalgedeckt->SetDataField(ArtKapitalgedeckt);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Zusatzdaten:"), txtZusatz);
    form->addRow(QString(), chkKapitalgedeckt);
    layout->addWidget(basics);

    layout->addWidget(new CCaptionPanel(QStringLiteral(" Abgesicherte Risiken"), this));
    auto *risks = new QWidget(this);
    auto *grid = new QGridLayout(risks);
    auto *categoryRow = new QHBoxLayout;
    cboVersRisikoKat = new QComboBox(risks);
    cboVersRisikoKat->setObjectName(QStringLiteral("cboVersRisikoKat"));
    cmdRisikenBearbeiten = new QToolButton(risks);
    cmdRisikenBearbeiten->setObjectName(QStringLiteral("cmdRisikenBearbeiten"));
    cmdRisikenBearbeiten->setText(QStringLiteral("..."));
    cmdRisikenBearbeiten->setToolTip(QStringLiteral("Risiken anzeigen/bearbeiten"));
    categoryRow->addWidget(new QLabel(QStringLiteral("Kategorie:"), risks));
    categoryRow->addWidget(cboVersRisikoKat, 1);
    categoryRow->addWidget(cmdRisikenBearbeiten);
    grid->addLayout(categoryRow, 0, 0);
    grdRisikenVerfuegbar = new CDbGrid(risks);
    grdRisikenVerfuegbar->setObjectName(QStringLiteral("grdRisikenVerfuegbar"));
    grdRisikenVerfuegbar->SetDataSource(srcVersRisiko);
    grdRisikenVerfuegbar->SetReadOnly(true);
    grdRisikenVerfuegbar->SetRowSelect(true);
    grdRisikenVerfuegbar->AddColumn(RisikoBez, QStringLiteral("Verfügbare Risiken"));
    cmdRisikoHinzu = new QPushButton(QStringLiteral(">"), risks);
    cmdRisikoHinzu->setObjectName(QStringLiteral("cmdRisikoHinzu"));
    cmdRisikoEntf = new QPushButton(QStringLiteral("<"), risks);
    cmdRisikoEntf->setObjectName(QStringLiteral("cmdRisikoEntf"));
    grdRisikenZugeteilt = new CDbGrid(risks);
    grdRisikenZugeteilt->setObjectName(QStringLiteral("grdRisikenZugeteilt"));
    grdRisikenZugeteilt->SetDataSource(srcVersArtZuRisiko);
    grdRisikenZugeteilt->AddColumn(RisikoBez, QStringLiteral("Abgesicherte Risiken"));
    grdRisikenZugeteilt->AddColumn(MandatoryText, QStringLiteral("Pflicht"));
    // Only the risk name column is locked; the Pflicht column can be edited whenever the grid
    // itself is not read-only.
    grdRisikenZugeteilt->SetColumnReadOnly(0, true);
    grid->addWidget(grdRisikenVerfuegbar, 1, 0, 4, 1);
    grid->addWidget(cmdRisikoHinzu, 2, 1);
    grid->addWidget(cmdRisikoEntf, 3, 1);
    grid->addWidget(grdRisikenZugeteilt, 1, 2, 4, 1);
    layout->addWidget(risks, 1);

    connect(srcVersArt, &CDataSource::stateChanged, this, &TFrmVxVersArt::srcVersArtStateChange);
    // User actions run through RunGuarded with this form, so an exception thrown by a handler,
    // such as the one rethrown by cboVersRisikoKatChange, ends there.
    connect(cboVersRisikoKat, &QComboBox::activated, this, [this](int index) {
        RunGuarded(this, [this, index] { cboVersRisikoKatChange(index); });
    });
    connect(cmdRisikoHinzu, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdRisikoHinzuClick(); }); });
    connect(cmdRisikoEntf, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdRisikoEntfClick(); }); });
    connect(cmdRisikenBearbeiten, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdRisikenBearbeitenClick(); }); });

    SetDataSource(srcVersArt);
    AttachDataSource(srcVersArtZuRisiko);
    m_pair->RemoveInsertAndDeleteRights();
    // Categories and the yes/no list are opened before the kind, so the lookup and the category
    // combo have rows when the first refresh needs them.
    m_categories->Reopen();
    m_yesNo->Reopen();
    m_kind->Reopen();
    RefreshAvailableRisks();
    // Sets the buttons and the assigned grid for the initial state, since no state change has been
    // signalled yet.
    srcVersArtStateChange();
}

TFrmVxVersArt::~TFrmVxVersArt()
{
    // Read by ChildFormClosed so no tables are refreshed while the form is being destroyed.
    m_destroying = true;
}

void TFrmVxVersArt::FillCategoryBox()
{
    // Fills the combo only once: a combo that already has entries, or categories that are closed
    // or empty, leave it as it is.
    if (!m_categories->Active() || m_categories->IsEmpty() || cboVersRisikoKat->count() > 0)
        return;
    // Signals are blocked so the entries added here and the reset to entry 0 do not reach the
    // category handler.
    const QSignalBlocker blocker(cboVersRisikoKat);
    // Entry 0 stands for all categories, so entry i refers to category record i when the names
    // come back in record order.
    cboVersRisikoKat->addItem(AllCategories);
    const Variant names = m_categories->GetFieldValues(KatBez);
    if (Var::isArray(names))
        for (const QVariant &name : names.toList())
            cboVersRisikoKat->addItem(name.toString());
    cboVersRisikoKat->setCurrentIndex(0);
    m_categoryIndex = 0;
}

void TFrmVxVersArt::RefreshAvailableRisks()
{
    FillCategoryBox();
    m_pair->RefreshAvailable();
}

void TFrmVxVersArt::cboVersRisikoKatChange(int index)
{
    // Entry 0 and entries past the record count leave the category cursor where it is. Example:
    // with 5 categories, entry 3 moves the cursor to record 3, and the filter then uses that row's
    // KatId.
    if (index > 0 && index <= m_categories->RecordCount()) {
        const int previousRow = m_categories->RecNo();
        try {
            m_categories->SetRecNo(index);
        } catch (...) {
            if (previousRow > 0 && previousRow <= m_categories->RecordCount())
                m_categories->SetRecNo(previousRow);
            const QSignalBlocker blocker(cboVersRisikoKat);
            cboVersRisikoKat->setCurrentIndex(m_categoryIndex);
            throw;
        }
    }
    // Stored only after the cursor has moved, so it always names the last entry that was accepted.
    m_categoryIndex = index;
    RefreshAvailableRisks();
}

void TFrmVxVersArt::cmdRisikoHinzuClick()
{
    // The same check that enables the buttons, repeated so nothing is moved when assigning is not
    // allowed.
    if (m_pair->CanAssign())
        m_pair->Add();
}

void TFrmVxVersArt::cmdRisikoEntfClick()
{
    if (m_pair->CanAssign())
        m_pair->Remove();
}

void TFrmVxVersArt::cmdRisikenBearbeitenClick()
{
    if (!m_kind->Active() || m_kind->IsEmpty())
        return;
    // Keeps a single risk form open; ChildFormClosed clears m_riskForm when that form closes.
    if (!m_riskForm)
        m_riskForm = OpenFormByClassName(RiskFormClass);
}

void TFrmVxVersArt::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmBase::ChildFormClosed(child, reason);
    // Closings of any other child form are only passed to the base class.
    if (!child || child != m_riskForm)
        return;
    if (reason == 1 && !m_destroying) {
        // The assignment table is reloaded only outside a transaction; during one, its rows are
        // left as they are. The available list is refreshed either way.
        if (!m_kind->InTransaction())
            m_assigned->Reopen();
        RefreshAvailableRisks();
    }
    m_riskForm = nullptr;
}

void TFrmVxVersArt::srcVersArtStateChange()
{
    // A single rule controls the add and remove buttons, the read-only state of the assigned grid
    // and auto edit of its source, so they always change together.
    const bool assignable = m_pair->CanAssign();
    cmdRisikoHinzu->setEnabled(assignable);
    cmdRisikoEntf->setEnabled(assignable);
    grdRisikenZugeteilt->SetReadOnly(!assignable);
    srcVersArtZuRisiko->SetAutoEdit(assignable);
}

void TFrmVxVersArt::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // Inserting or editing a kind opens a transaction, except in query mode. The After handlers
    // then add the assignment table to it.
    if (&dataSet == m_kind && !m_kind->QueryMode())
        m_kind->StartTransaction();
}

void TFrmVxVersArt::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_kind && !m_kind->QueryMode())
        m_kind->StartTransaction();
}

void TFrmVxVersArt::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_kind) {
        if (m_kind->InTransaction())
            m_kind->AddToTransaction(m_assigned);
    } else if (&dataSet == m_assigned) {
        // A new assignment row takes the id of the kind that is current at that moment.
        m_assigned->SetKindId(m_kind->GetId());
    }
}

void TFrmVxVersArt::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_kind && m_kind->InTransaction())
        m_kind->AddToTransaction(m_assigned);
}

void TFrmVxVersArt::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // An assignment row still being edited is posted before the kind, so it becomes part of the
    // same transaction.
    if (&dataSet == m_kind && m_kind->InTransaction() && m_assigned->IsEditing())
        m_assigned->Post();
}

void TFrmVxVersArt::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    // After the kind is posted, any assignment edit still open is posted, and then the transaction
    // is committed with CommitPostedRecord.
    if (&dataSet == m_kind && m_kind->InTransaction()) {
        if (m_assigned->IsEditing())
            m_assigned->Post();
        m_kind->CommitPostedRecord();
    }
}

void TFrmVxVersArt::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (&dataSet == m_kind && m_kind->InTransaction()) {
        // Cancelling the kind rolls back the assignment changes too. The available list is then
        // refreshed, because it depends on what is assigned.
        m_kind->RollbackTransaction();
        RefreshAvailableRisks();
    }
}

void TFrmVxVersArt::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Moving to another kind rebuilds the available list for that kind.
    if (&dataSet == m_kind)
        RefreshAvailableRisks();
}
