/*
 * Builds the currency form: an edit panel bound to the currency table and a read-only rate grid
 * bound to the rate table that the currency table hands out, both through data sources that do not
 * start an edit by themselves. The data-set hooks tie the two tables into one transaction.
 * Beginning an insert or edit of a currency starts it, and the rate table joins once that insert
 * or edit has begun. A rate still being edited is posted before the currency, the posted currency
 * record is committed afterwards, and a cancel rolls back. srcWhrgStateChange keeps the rate
 * grid's writability in step with the currency's state.
 */
#include "persons/forms/TFrmVxWhrg.h"

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "persons/CurrencySchema.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

using namespace CurrencySchema;

TFrmVxWhrg::TFrmVxWhrg(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxWhrg"));
    setWindowTitle(QStringLiteral("Währungen"));
    resize(416, 438);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxWhrgKuerzel;VxWhrgBez"),
                       QStringLiteral("Währung;Bezeichnung"));
    SetCaptionField(WhrgBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_whrg = new VxWhrg(this);
    // The rate table is taken from the currency table object rather than built here, so both
    // belong to the same currency object.
    m_kurs = m_whrg->GetRates();
    srcWhrg = new CDataSource(m_whrg, this);
    srcWhrg->setObjectName(QStringLiteral("srcWhrg"));
    srcWhrg->SetAutoEdit(false);
    srcWhrgKurs = new CDataSource(m_kurs, this);
    srcWhrgKurs->setObjectName(QStringLiteral("srcWhrgKurs"));
    srcWhrgKurs->SetAutoEdit(false);

    auto *layout = new QVBoxLayout(this);
    auto *basics = new QGroupBox(QStringLiteral(" Grunddaten"), this);
    basics->setObjectName(QStringLiteral("pnlGrunddaten"));
    auto *form = new QFormLayout(basics);
    auto edit = [this, basics](const char *name, const QString &field) {
        auto *control = new CDbEdit(basics);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcWhrg);
        control->SetDataField(field);
        return control;
    };
    edtKuerzel = edit("edtKuerzel", WhrgKuerzel);
    edtZeichen = edit("edtZeichen", WhrgZeichen);
    edtBez = edit("edtBez", WhrgBez);
    edtAnzEinheiten = edit("edtAnzEinheiten", WhrgAnzEinheiten);
    form->addRow(QStringLiteral("Währung:"), edtKuerzel);
    form->addRow(QStringLiteral("Symbol:"), edtZeichen);
    form->addRow(QStringLiteral("Bezeichnung:"), edtBez);
    form->addRow(QStringLiteral("Anzahl Einheiten:"), edtAnzEinheiten);
    layout->addWidget(basics);

    auto *rates = new QGroupBox(QStringLiteral(" Kurse"), this);
    rates->setObjectName(QStringLiteral("pnlKurse"));
    auto *ratesLayout = new QVBoxLayout(rates);
    grdVxWhrgKurs = new CDbGrid(rates);
    grdVxWhrgKurs->setObjectName(QStringLiteral("grdVxWhrgKurs"));
    grdVxWhrgKurs->SetDataSource(srcWhrgKurs);
    grdVxWhrgKurs->SetReadOnly(true);
    grdVxWhrgKurs->SetDBActionAutoPopup(true);
    // When the index-currency parameter is set, the rate column's title gets it in brackets after
    // RateTitle; with an empty parameter the title stays RateTitle alone.
    QString rateTitle = RateTitle;
    const QString indexCurrency = GetParamText(QStringLiteral("PrmIdxWhrg"));
    if (!indexCurrency.isEmpty())
        rateTitle += QStringLiteral(" (") + indexCurrency + u')';
    grdVxWhrgKurs->AddColumn(KursDatum, QStringLiteral("Datum"));
    grdVxWhrgKurs->AddColumn(KursInIndex, rateTitle);
    ratesLayout->addWidget(grdVxWhrgKurs);
    layout->addWidget(rates, 1);

    connect(srcWhrg, &CDataSource::stateChanged, this, &TFrmVxWhrg::srcWhrgStateChange);

    // The currency source is the form's main source and the rate source is only attached. The
    // final srcWhrgStateChange call applies the writability rule once for the state after Reopen,
    // whether or not the open raised stateChanged.
    SetDataSource(srcWhrg);
    AttachDataSource(srcWhrgKurs);
    m_whrg->Reopen();
    grdVxWhrgKurs->AutoSizeColumns(true);
    srcWhrgStateChange();
}

TFrmVxWhrg::~TFrmVxWhrg() = default;

bool TFrmVxWhrg::CurrencyEdited() const
{
    // A currency in query mode (a search by example being typed) counts as not edited, so typing a
    // search never unlocks the rates.
    return m_whrg->IsEditing() && !m_whrg->QueryMode();
}

// Rates follow their currency: writable exactly while the currency is edited, in the grid and
// for the table object itself, so no other way adds a rate outside the currency's transaction.
void TFrmVxWhrg::srcWhrgStateChange()
{
    const bool editable = CurrencyEdited();
    srcWhrgKurs->SetAutoEdit(editable);
    grdVxWhrgKurs->SetReadOnly(!editable);
    // Outside a currency edit, the rate table keeps only the form's rights that are not writes.
    // For example, rights holding Insert, Edit, Delete and one further flag leave just that
    // further flag.
    const quint8 writes = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;
    m_kurs->SetAllowedActions(editable ? RightFlags() : quint8(RightFlags() & ~writes));
}

void TFrmVxWhrg::BeforeInsert(CClientDataSet &dataSet)
{
    // The base hook runs first; only the currency table opens the transaction, so a rate inserted
    // later arrives inside it.
    TFrmBase::BeforeInsert(dataSet);
    if (&dataSet == m_whrg)
        m_whrg->StartTransaction();
}

void TFrmVxWhrg::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_whrg)
        m_whrg->StartTransaction();
}

void TFrmVxWhrg::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    // After the currency's insert the rate table joins its transaction; a new rate gets the id of
    // the currency that is current at that moment.
    if (&dataSet == m_whrg)
        m_whrg->AddToTransaction(m_kurs);
    else if (&dataSet == m_kurs)
        m_kurs->SetCurrencyId(m_whrg->GetId());
}

void TFrmVxWhrg::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_whrg)
        m_whrg->AddToTransaction(m_kurs);
}

void TFrmVxWhrg::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // A pending rate row is posted first, so that it belongs to the transaction before AfterPost
    // commits the currency record.
    if (&dataSet == m_whrg && m_whrg->InTransaction() && m_kurs->IsEditing())
        m_kurs->Post();
}

void TFrmVxWhrg::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    // Commits only when a transaction is open, so a currency posted without one is left alone.
    if (&dataSet == m_whrg && m_whrg->InTransaction())
        m_whrg->CommitPostedRecord();
}

void TFrmVxWhrg::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // Rolling back discards the rates written since the edit began, together with the currency's
    // changes.
    if (&dataSet == m_whrg && m_whrg->InTransaction())
        m_whrg->RollbackTransaction();
}
