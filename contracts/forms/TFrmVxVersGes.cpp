/*
 * Builds the insurance-company form from three tables: the companies sorted by name, their
 * commission rows, and the commission catalogue listing the kinds not yet assigned. The commission
 * rows are joined to the catalogue to get each kind's name, and a VxAssignmentPair ties the three
 * tables to the ">" and "<" buttons. The dataset hooks keep a company and its commission rows in
 * one cached transaction. BeforeInsert/BeforeEdit open it, AfterInsert/AfterEdit add the
 * commission rows to it, the post hooks flush a pending commission row and commit, and AfterCancel
 * rolls back and reloads the available list.
 */
#include "contracts/forms/TFrmVxVersGes.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbMemo.h"
#include "ErrorBoundary.h"
#include "assets/AssetsSchema.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxVersicherungen.h"
#include "contracts/forms/VxAssignmentPair.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "sql/CStmtTable.h"
#include "table/CNumberCounter.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace InsuranceSchema;

namespace {
// Alias of the joined commission catalogue; the joined name attribute reads its column through it.
const QString CompanyJoinAlias = QStringLiteral("JoinVxBetProvArt");
}

TFrmVxVersGes::TFrmVxVersGes(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxVersGes"));
    setWindowTitle(QStringLiteral("Versicherungsgesellschaften"));
    resize(560, 560);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxVersGesBez;VxVersGesPLZ;VxVersGesOrt;VxVersGesStrasse"),
                       QStringLiteral("Bezeichnung;PLZ;Ort;Straße"));
    SetCaptionField(GesBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_ges = new VxVersGesellschaft(this);
    m_ges->SelectAllColumns();
    m_ges->Stmt()->AddSort(GesBez);
    // The company's related table; the join below gives each row its kind's name, which the
    // assigned grid shows and the pair's name-order placement reads.
    m_assigned = m_ges->GetCommissionKinds();
    {
        CStmt &stmt = *m_assigned->Stmt();
        // An inner join, so a commission row whose kind has no catalogue entry is not listed.
        stmt.AddJoin(AssetsSchema::ProvArtTable, StmtJoinType::Inner, m_assigned->TableAlias(),
                     CompanyJoinAlias, GesProvArtId, AssetsSchema::ProvArtId);
        stmt.AddAttribute(AssetsSchema::ProvArtBez)
            ->AddItem(StmtItemKind::Column, CompanyJoinAlias, AssetsSchema::ProvArtBez);
        stmt.AddSort(AssetsSchema::ProvArtBez);
        // Field definitions are loaded only after the join, so the joined name column exists as a
        // field for the grid and the pair.
        m_assigned->LoadFieldDefs();
    }
    // The plain catalogue; each RefreshAvailable rewrites its statement's conditions before
    // reopening it.
    m_available = CDbTable::CreateForTable(AssetsSchema::ProvArtTable, false, false).release();
    m_available->setParent(this);
    m_available->SelectAllColumns();
    m_available->Stmt()->AddSort(AssetsSchema::ProvArtBez);
    // The commission row's kind id, the catalogue key, the name column both tables share, and the
    // literal name under which the pair keeps the assigned id list.
    m_pair = std::make_unique<VxAssignmentPair>(
        m_ges, m_assigned, m_available,
        VxAssignmentPair::Columns{GesProvArtId, AssetsSchema::ProvArtId, AssetsSchema::ProvArtBez,
                                  QStringLiteral("Val_BetProvArtId")});

    srcVersGes = new CDataSource(m_ges, this);
    srcVersGes->setObjectName(QStringLiteral("srcVersGes"));
    srcVersGes->SetAutoEdit(false);
    srcVersGesZuBetProvArt = new CDataSource(m_assigned, this);
    srcVersGesZuBetProvArt->setObjectName(QStringLiteral("srcVersGesZuBetProvArt"));
    // Stays off until srcVersGesStateChange finds the company assignable.
    srcVersGesZuBetProvArt->SetAutoEdit(false);
    srcBetProvArt = new CDataSource(m_available, this);
    srcBetProvArt->setObjectName(QStringLiteral("srcBetProvArt"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Gesellschaftsdaten"), this));
    auto *data = new QWidget(this);
    auto *form = new QFormLayout(data);
    const auto edit = [this, data](const char *name, const QString &field) {
        auto *control = new CDbEdit(data);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVersGes);
        control->SetDataField(field);
        return control;
    };
    txtBez = edit("txtBez", GesBez);
    txtStrasse = edit("txtStrasse", GesStrasse);
    txtPLZ = edit("txtPLZ", GesPLZ);
    txtOrt = edit("txtOrt", GesOrt);
    txtTel = edit("txtTel", GesTel);
    txtFax = edit("txtFax", GesFax);
    txtAnsprechpartner = edit("txtAnsprechpartner", GesAnsprechpartner);
    memoSonstiges = new CDbMemo(data);
    memoSonstiges->setObjectName(QStringLiteral("memoSonstiges"));
    memoSonstiges->SetDataSource(srcVersGes);
    memoSonstiges->SetDataField(GesSonstiges);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Straße:"), txtStrasse);
    form->addRow(QStringLiteral("PLZ:"), txtPLZ);
    form->addRow(QStringLiteral("Ort:"), txtOrt);
    form->addRow(QStringLiteral("Telefon:"), txtTel);
    form->addRow(QStringLiteral("Telefax:"), txtFax);
    form->addRow(QStringLiteral("Ansprechpartner:"), txtAnsprechpartner);
    form->addRow(QStringLiteral("Sonstiges:"), memoSonstiges);
    layout->addWidget(data);

    auto *commissions = new QGroupBox(QStringLiteral("Provisionskonfiguration"), this);
    commissions->setObjectName(QStringLiteral("grpProvisionen"));
    auto *grid = new QGridLayout(commissions);
    grdProvArtVerfuegbar = new CDbGrid(commissions);
    grdProvArtVerfuegbar->setObjectName(QStringLiteral("grdProvArtVerfuegbar"));
    grdProvArtVerfuegbar->SetDataSource(srcBetProvArt);
    // Entries leave the available grid only through ">", never by typing in it.
    grdProvArtVerfuegbar->SetReadOnly(true);
    grdProvArtVerfuegbar->SetRowSelect(true);
    grdProvArtVerfuegbar->AddColumn(AssetsSchema::ProvArtBez, QStringLiteral("Verfügbar"));
    cmdProvArtHinzu = new QPushButton(QStringLiteral(">"), commissions);
    cmdProvArtHinzu->setObjectName(QStringLiteral("cmdProvArtHinzu"));
    cmdProvArtEntf = new QPushButton(QStringLiteral("<"), commissions);
    cmdProvArtEntf->setObjectName(QStringLiteral("cmdProvArtEntf"));
    grdProvArtZugeteilt = new CDbGrid(commissions);
    grdProvArtZugeteilt->setObjectName(QStringLiteral("grdProvArtZugeteilt"));
    grdProvArtZugeteilt->SetDataSource(srcVersGesZuBetProvArt);
    grdProvArtZugeteilt->AddColumn(AssetsSchema::ProvArtBez, QStringLiteral("Provisionsart"));
    grdProvArtZugeteilt->AddColumn(GesProvSatz, QStringLiteral("Satz"));
    // Column 0 is the joined kind name; only the rate in column 1 is typed in.
    grdProvArtZugeteilt->SetColumnReadOnly(0, true);
    grid->addWidget(grdProvArtVerfuegbar, 0, 0, 4, 1);
    grid->addWidget(cmdProvArtHinzu, 1, 1);
    grid->addWidget(cmdProvArtEntf, 2, 1);
    grid->addWidget(grdProvArtZugeteilt, 0, 2, 4, 1);
    layout->addWidget(commissions, 1);

    connect(srcVersGes, &CDataSource::stateChanged, this, &TFrmVxVersGes::srcVersGesStateChange);
    connect(cmdProvArtHinzu, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdProvArtHinzuClick(); }); });
    connect(cmdProvArtEntf, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdProvArtEntfClick(); }); });

    SetDataSource(srcVersGes);
    AttachDataSource(srcVersGesZuBetProvArt);
    // From here on, commission rows are added and removed only by the pair's moves, which lift
    // these rights just for their duration.
    m_pair->RemoveInsertAndDeleteRights();
    // The company is opened before RefreshAvailableKinds so its current row's assigned kinds can
    // be excluded; the state handler then sets the buttons for the opening state.
    m_ges->Reopen();
    RefreshAvailableKinds();
    srcVersGesStateChange();
}

TFrmVxVersGes::~TFrmVxVersGes() = default;

void TFrmVxVersGes::RefreshAvailableKinds()
{
    m_pair->RefreshAvailable();
}

void TFrmVxVersGes::cmdProvArtHinzuClick()
{
    // CanAssign is checked again, so a call outside an edit of the company does nothing even if
    // the button was not disabled.
    if (m_pair->CanAssign())
        m_pair->Add();
}

void TFrmVxVersGes::cmdProvArtEntfClick()
{
    if (m_pair->CanAssign())
        m_pair->Remove();
}

void TFrmVxVersGes::srcVersGesStateChange()
{
    // Example: while a company is only browsed, CanAssign is false, so both buttons are off, the
    // rate column is read-only and typing in the assigned grid starts no edit.
    const bool assignable = m_pair->CanAssign();
    cmdProvArtHinzu->setEnabled(assignable);
    cmdProvArtEntf->setEnabled(assignable);
    grdProvArtZugeteilt->SetReadOnly(!assignable);
    srcVersGesZuBetProvArt->SetAutoEdit(assignable);
}

void TFrmVxVersGes::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // An insert or edit in query mode is a search, so it opens no transaction.
    if (&dataSet == m_ges && !m_ges->QueryMode())
        m_ges->StartTransaction();
}

void TFrmVxVersGes::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_ges && !m_ges->QueryMode())
        m_ges->StartTransaction();
}

void TFrmVxVersGes::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_ges) {
        // Only once the company itself is in the transaction do its commission rows join it, so a
        // cancel discards both together.
        if (m_ges->InTransaction())
            m_ges->AddToTransaction(m_assigned);
    } else if (&dataSet == m_assigned) {
        // A new commission row gets its own key from the counter and the current company's id; the
        // pair then writes the kind id and name.
        SetFieldByName(*m_assigned, GesProvId, GetNextNumber(GesProvTable, false));
        SetFieldByName(*m_assigned, GesProvGesId, m_ges->GetId());
    }
}

void TFrmVxVersGes::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_ges && m_ges->InTransaction())
        m_ges->AddToTransaction(m_assigned);
}

void TFrmVxVersGes::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // A commission row still being edited, such as a rate just typed, is posted first so the
    // company's post writes it too.
    if (&dataSet == m_ges && m_ges->InTransaction() && m_assigned->IsEditing())
        m_assigned->Post();
}

void TFrmVxVersGes::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet == m_ges && m_ges->InTransaction()) {
        // Any commission row still in edit is posted before CommitPostedRecord, so the commit
        // includes it.
        if (m_assigned->IsEditing())
            m_assigned->Post();
        m_ges->CommitPostedRecord();
    }
}

void TFrmVxVersGes::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (&dataSet == m_ges && m_ges->InTransaction()) {
        // The rollback undoes the cancelled ">" and "<" moves as well, so the available list is
        // rebuilt from the restored assignments.
        m_ges->RollbackTransaction();
        RefreshAvailableKinds();
    }
}

void TFrmVxVersGes::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Each company has its own assigned kinds, so the available list is rebuilt on every scroll of
    // the company, not of its commission rows.
    if (&dataSet == m_ges)
        RefreshAvailableKinds();
}
