/*
 * Builds the depreciation scenario form and keeps a scenario and its rates in one transaction. The
 * scenario table, created from its registered class, hands out its rate table; the rates are
 * sorted by position and carry a kind name looked up in the opened kind list. The data-set hooks
 * chain together: editing or inserting a scenario starts a transaction that the rates join
 * afterwards. Posting the scenario first posts a pending rate and then commits; cancelling cancels
 * a pending rate, rolls back and reloads the rates. The state handler makes the rate grid writable
 * only while the scenario is edited outside query mode.
 */
#include "contracts/forms/TFrmVxImmoAfaSzen.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbMemo.h"
#include "VxError.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmobilien.h"
#include "sql/CStmt.h"

#include <QFormLayout>
#include <QVBoxLayout>

using namespace RealEstateSchema;

TFrmVxImmoAfaSzen::TFrmVxImmoAfaSzen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxImmoAfaSzen"));
    setWindowTitle(QStringLiteral("Abschreibunsszenarien"));
    resize(520, 400);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(SzenBez, QStringLiteral("Bezeichnung"));
    SetCaptionField(SzenBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The kind list is opened at once, because the rates' lookup column reads the kind names from
    // it.
    m_kinds = CDbTable::CreateForTable(AfaArtTable, false, false).release();
    m_kinds->setParent(this);
    m_kinds->SelectAllColumns();
    m_kinds->Reopen();

    // The class registered under the table name must be a scenario table; otherwise the
    // constructor throws and the unique_ptr deletes the wrong object.
    std::unique_ptr<CDbTable> scenario = CreateDbTableByClassName(SzenTable);
    m_scenario = dynamic_cast<VxImmoAfaSzenario *>(scenario.get());
    if (!m_scenario)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(SzenTable));
    // Ownership passes to the form only after the type check, so nothing is parented to the form
    // when the check throws.
    scenario.release()->setParent(this);
    m_rates = m_scenario->GetRates();
    m_rates->Stmt()->AddSort(SatzPos);
    // Adds the column KindName, which the grid shows as the depreciation kind, filled from
    // m_kinds.
    m_rates->AddLookupColumn(KindName, SatzArtId, AfaArtId, AfaArtBez, CFieldType::Text, m_kinds,
                             50);
    m_rates->LoadFieldDefs();

    srcVxImmoAfaSzen = new CDataSource(m_scenario, this);
    srcVxImmoAfaSzen->setObjectName(QStringLiteral("srcVxImmoAfaSzen"));
    srcVxImmoAfaSzen->SetAutoEdit(false);
    srcVxImmoAfaSatz = new CDataSource(m_rates, this);
    srcVxImmoAfaSatz->setObjectName(QStringLiteral("srcVxImmoAfaSatz"));
    srcVxImmoAfaSatz->SetAutoEdit(false);
    srcVxImmoAfaArt = new CDataSource(m_kinds, this);
    srcVxImmoAfaArt->setObjectName(QStringLiteral("srcVxImmoAfaArt"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Abschreibungsszenario"), this));
    auto *head = new QWidget(this);
    auto *form = new QFormLayout(head);
    txtBez = new CDbEdit(head);
    txtBez->setObjectName(QStringLiteral("txtBez"));
    txtBez->SetDataSource(srcVxImmoAfaSzen);
    txtBez->SetDataField(SzenBez);
    memoBeschreibung = new CDbMemo(head);
    memoBeschreibung->setObjectName(QStringLiteral("memoBeschreibung"));
    memoBeschreibung->SetDataSource(srcVxImmoAfaSzen);
    memoBeschreibung->SetDataField(SzenBeschreibung);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Beschreibung:"), memoBeschreibung);
    layout->addWidget(head);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Abschreibungssätze"), this));
    grdVxImmoAfaSatz = new CDbGrid(this);
    grdVxImmoAfaSatz->setObjectName(QStringLiteral("grdVxImmoAfaSatz"));
    grdVxImmoAfaSatz->SetDataSource(srcVxImmoAfaSatz);
    grdVxImmoAfaSatz->SetReadOnly(true);
    grdVxImmoAfaSatz->SetDBActionAutoPopup(true);
    grdVxImmoAfaSatz->AddColumn(SatzPos, QStringLiteral("Position"));
    grdVxImmoAfaSatz->AddColumn(KindName, QStringLiteral("Abschreibungsart"));
    grdVxImmoAfaSatz->AddColumn(SatzJahre, QStringLiteral("Jahre"));
    grdVxImmoAfaSatz->AddColumn(SatzSatz, QStringLiteral("Abschreibungssatz"));
    layout->addWidget(grdVxImmoAfaSatz, 1);

    connect(srcVxImmoAfaSzen, &CDataSource::stateChanged, this,
            &TFrmVxImmoAfaSzen::srcVxImmoAfaSzenStateChange);
    SetDataSource(srcVxImmoAfaSzen);
    AttachDataSource(srcVxImmoAfaSatz);
    // Run once so that the grid starts read-only and the rates start without auto-edit, matching a
    // scenario that is not being edited.
    srcVxImmoAfaSzenStateChange();
}

TFrmVxImmoAfaSzen::~TFrmVxImmoAfaSzen() = default;

bool TFrmVxImmoAfaSzen::ScenarioEditable() const
{
    // Query mode is excluded, so an edit state during a search never makes the rates writable.
    return m_scenario->Active() && m_scenario->IsEditing() && !m_scenario->QueryMode();
}

void TFrmVxImmoAfaSzen::srcVxImmoAfaSzenStateChange()
{
    grdVxImmoAfaSatz->SetReadOnly(!ScenarioEditable());
    // Auto-edit on the rates follows the grid, so typing into the grid starts a rate edit only
    // while the grid is writable.
    srcVxImmoAfaSatz->SetAutoEdit(!grdVxImmoAfaSatz->ReadOnly());
}

void TFrmVxImmoAfaSzen::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // The transaction starts before the scenario enters insert state, so AfterInsert can add the
    // rates to it; in query mode none is started.
    if (&dataSet == m_scenario && !m_scenario->QueryMode())
        m_scenario->StartTransaction();
}

void TFrmVxImmoAfaSzen::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_scenario && !m_scenario->QueryMode())
        m_scenario->StartTransaction();
}

void TFrmVxImmoAfaSzen::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_scenario) {
        // The rates join only when a transaction exists, which BeforeInsert skips in query mode.
        if (m_scenario->InTransaction())
            m_scenario->AddToTransaction(m_rates);
    } else if (&dataSet == m_rates) {
        // A new rate takes the current scenario's id as its link to the scenario.
        m_rates->FieldByName(SatzSzenId).SetValue(m_scenario->FieldByName(SzenId).Value());
    }
}

void TFrmVxImmoAfaSzen::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_scenario && m_scenario->InTransaction())
        m_scenario->AddToTransaction(m_rates);
}

void TFrmVxImmoAfaSzen::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // A rate still being edited is posted first, so that its change lies inside the transaction
    // that AfterPost commits.
    if (&dataSet == m_scenario && m_scenario->InTransaction() && m_rates->Active() &&
        m_rates->IsEditing())
        m_rates->Post();
}

void TFrmVxImmoAfaSzen::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    // Ends the transaction opened in BeforeEdit or BeforeInsert, together with the rates that
    // joined it.
    if (&dataSet == m_scenario && m_scenario->InTransaction())
        m_scenario->CommitPostedRecord();
}

void TFrmVxImmoAfaSzen::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (&dataSet != m_scenario || !m_scenario->InTransaction())
        return;
    // A pending rate is cancelled before the rollback, so no open rate edit outlives the
    // transaction.
    if (m_rates->Active() && m_rates->IsEditing())
        m_rates->Cancel();
    m_scenario->RollbackTransaction();
    // Reloads the rates so the grid shows the stored rows again instead of the rolled-back ones.
    m_scenario->RefreshDetails();
}
