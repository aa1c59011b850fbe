/*
 * Shows one securities holding for editing: its security, depot account, price watch, savings plan
 * and its transactions in a grid. The constructor builds the form's own securities list (with each
 * security's currency code, sorted by WKN) and the interval list. The holding, account and
 * transaction sources stay empty until SetDepotAccount and SetHolding attach the opener's tables.
 * An insert or edit of the holding opens a transaction on it, which the transaction table joins;
 * posting the holding first posts a pending transaction row and then commits, and cancelling rolls
 * back. The security search opens a securities form, and closing it with reason 1 during an edit
 * writes the picked security and its front-end load into the holding.
 */
#include "assets/forms/TFrmVxPersWertpapierDtl.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "ErrorBoundary.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CDbTable.h"
#include "table/CDbTableColumns.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SecuritiesSchema;

namespace {

// Name of the literal that cmdWPSucheClick binds the holding's security id to in the securities
// form's condition.
const QString ValWPId = QStringLiteral("Val_VxWPId");

// Returns 0 for a null, inactive or empty data set, a missing field or a null value. Callers test
// ids with "> 0", so 0 means "no id".
int detailIntOf(const CClientDataSet *dataSet, const QString &name)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return 0;
    const CField *field = dataSet->FindField(name);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// Adds the column under the table's own alias only if the statement has no attribute of that name
// yet. This lets SetHolding sort on it without adding it twice.
void ensureColumn(CDbTable &table, const QString &column)
{
    CStmt &stmt = *table.Stmt();
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, table.TableAlias(), column);
}

} // namespace

QString TFrmVxPersWertpapierDtl::HintText()
{
    return QStringLiteral("Hinweis: Unter \"steuerl. Wert\" können Sie folgende Angaben eintragen"
                          "\r\n1. Dividenden -> Abzug vom Betrag (Halbeinkünfteverfahren), d. h. "
                          "Betrag - steuerl. Wert = Kapitaleinkünfte"
                          "\r\n2. Verkäufe -> Der steuerlich anzusetzende Kursgewinn");
}

TFrmVxPersWertpapierDtl::TFrmVxPersWertpapierDtl(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersWertpapierDtl"));
    setWindowTitle(QStringLiteral("Wertpapierdetails"));
    resize(720, 640);
    SetScaled(true);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The securities with their currency's code, by WKN.
    auto securities = std::make_unique<CDbTable>();
    securities->SetTableAlias(QStringLiteral("t1"));
    securities->InitForTable(WPTable, false, false);
    m_securities = securities.release();
    m_securities->setParent(this);
    m_securities->SelectAllColumns();
    CStmt &stmt = *m_securities->Stmt();
    // A left outer join keeps securities that have no currency row in the list. Their CurrencyCode
    // stays empty, and edtWhrg shows that code through srcWP.
    stmt.AddJoin(CurrencySchema::WhrgTable, StmtJoinType::LeftOuter, QStringLiteral("t1"),
                 QStringLiteral("t2"), WPWhrgId, CurrencySchema::WhrgId);
    stmt.AddAttribute(CurrencyCode)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t2"), CurrencySchema::WhrgKuerzel);
    // Field definitions are loaded after the joined attribute is added, so the CurrencyCode field
    // exists before edtWhrg binds to it.
    m_securities->LoadFieldDefs();
    stmt.AddSort(WPWKN);
    m_securities->Reopen();

    // Interval rows are sorted by their month count for the savings-interval lookup.
    m_intervals =
        CDbTable::CreateForTable(MasterDataSchema::IntervallTable, false, false).release();
    m_intervals->setParent(this);
    m_intervals->SelectAllColumns();
    m_intervals->Stmt()->AddSort(MasterDataSchema::IntervallAnzMon);
    m_intervals->Reopen();

    // Each source is owned by the form and starts with auto-edit off. srcPersWPStateChange turns
    // auto-edit on for the transactions only while the holding is edited.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcWP = source(m_securities, "srcWP");
    srcIntervall = source(m_intervals, "srcIntervall");
    // These three sources start without a data set. SetDepotAccount fills srcKonto, and SetHolding
    // fills srcPersWP and srcPersWPUmsatz.
    srcKonto = source(nullptr, "srcKonto");
    srcPersWP = source(nullptr, "srcPersWP");
    srcPersWPUmsatz = source(nullptr, "srcPersWPUmsatz");

    auto *layout = new QVBoxLayout(this);
    auto *data = new QGroupBox(QStringLiteral(" Wertpapierdaten"), this);
    data->setObjectName(QStringLiteral("pnlWertpapierdaten"));
    auto *grid = new QGridLayout(data);
    // Binds to srcPersWP unless another source is passed, as for edtWhrg.
    const auto edit = [this](QWidget *parent, const char *name, const QString &field,
                             CDataSource *src = nullptr) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src ? src : srcPersWP);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [this](QWidget *parent, const char *name, const QString &field,
                               CDataSource *list, const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersWP);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        return control;
    };
    const auto label = [](QWidget *parent, const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, parent);
        l->setBuddy(buddy);
        return l;
    };

    // cboWKN and cboWPName edit the same holding field against the same list: one shows the WKN,
    // the other the name. Only the WKN box is enabled.
    cboWKN = lookup(data, "cboWKN", PersWPWPId, srcWP, WPId, WPWKN);
    cmdWPSuche = new QToolButton(data);
    cmdWPSuche->setObjectName(QStringLiteral("cmdWPSuche"));
    cmdWPSuche->setText(QStringLiteral("..."));
    cmdWPSuche->setToolTip(QStringLiteral("Wertpapier suchen/aufrufen"));
    cboWPName = lookup(data, "cboWPName", PersWPWPId, srcWP, WPId, WPBez);
    cboWPName->setEnabled(false);
    edtWhrg = edit(data, "edtWhrg", CurrencyCode, srcWP);
    edtWhrg->setEnabled(false);
    // Bank and account number both bind the holding's account id. The bank name comes from the
    // BankBez lookup column that SetDepotAccount copies, if the depot table has one.
    cboBank = lookup(data, "cboBank", PersWPKtoId, srcKonto, PersonsSchema::PersKtoId, BankBez);
    cboBank->setEnabled(false);
    cboKtoNr = lookup(data, "cboKtoNr", PersWPKtoId, srcKonto, PersonsSchema::PersKtoId,
                      PersonsSchema::PersKtoNr);
    edtBeginn = edit(data, "edtBeginn", PersWPBeginn);
    edtEnde = edit(data, "edtEnde", PersWPEnde);
    edtAusgabeaufschlag = edit(data, "edtAusgabeaufschlag", PersWPAusgabeaufschlag);
    memNotizen = new CDbMemo(data);
    memNotizen->setObjectName(QStringLiteral("memNotizen"));
    memNotizen->SetDataSource(srcPersWP);
    memNotizen->SetDataField(PersWPNotizen);
    cmdShowChart = new QToolButton(data);
    cmdShowChart->setObjectName(QStringLiteral("cmdShowChart"));
    cmdShowChart->setText(QStringLiteral("Chart"));
    cmdShowChart->setToolTip(QStringLiteral("Wertpapierchart anzeigen"));

    grid->addWidget(label(data, QStringLiteral("WKN:"), cboWKN), 0, 0);
    grid->addWidget(cboWKN, 0, 1);
    grid->addWidget(cmdWPSuche, 0, 2);
    grid->addWidget(label(data, QStringLiteral("WP-Name:"), cboWPName), 0, 3);
    grid->addWidget(cboWPName, 0, 4, 1, 2);
    grid->addWidget(label(data, QStringLiteral("Währung:"), edtWhrg), 1, 0);
    grid->addWidget(edtWhrg, 1, 1);
    grid->addWidget(label(data, QStringLiteral("Bank:"), cboBank), 1, 3);
    grid->addWidget(cboBank, 1, 4, 1, 2);
    grid->addWidget(label(data, QStringLiteral("Kto.Nr.:"), cboKtoNr), 2, 0);
    grid->addWidget(cboKtoNr, 2, 1);
    grid->addWidget(label(data, QStringLiteral("Beginn:"), edtBeginn), 2, 3);
    grid->addWidget(edtBeginn, 2, 4);
    lblEnde = label(data, QStringLiteral("Ende:"), edtEnde);
    lblEnde->setObjectName(QStringLiteral("lblEnde"));
    grid->addWidget(lblEnde, 3, 3);
    grid->addWidget(edtEnde, 3, 4);
    grid->addWidget(label(data, QStringLiteral("Ausgabeaufschlag:"), edtAusgabeaufschlag), 3, 0);
    auto *load = new QHBoxLayout;
    load->addWidget(edtAusgabeaufschlag);
    load->addWidget(new QLabel(QStringLiteral("%"), data));
    grid->addLayout(load, 3, 1);
    grid->addWidget(label(data, QStringLiteral("Notizen:"), memNotizen), 4, 0);
    grid->addWidget(memNotizen, 4, 1, 1, 4);
    grid->addWidget(cmdShowChart, 4, 5, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    layout->addWidget(data);

    auto *groups = new QHBoxLayout;
    auto *watch = new QGroupBox(QStringLiteral("Kursüberwachung"), this);
    watch->setObjectName(QStringLiteral("grpKursueberwachung"));
    auto *watchGrid = new QGridLayout(watch);
    edtKursUntergrenze = edit(watch, "edtKursUntergrenze", PersWPKursuntergrenze);
    edtKursObergrenze = edit(watch, "edtKursObergrenze", PersWPKursobergrenze);
    chkKursgrenzen = new CDbCheckBox(QStringLiteral("Kurse überwachen"), watch);
    chkKursgrenzen->setObjectName(QStringLiteral("chkKursgrenzen"));
    chkKursgrenzen->SetDataSource(srcPersWP);
    chkKursgrenzen->SetDataField(PersWPKursgrenzen);
    // These show the holding's price fields by their literal names and are disabled, so they are
    // for display only.
    edtKursAnkauf = edit(watch, "edtKursAnkauf", QStringLiteral("VxWPKursAnkauf"));
    edtKursVerkauf = edit(watch, "edtKursVerkauf", QStringLiteral("VxWPKursVerkauf"));
    edtKursDatum = edit(watch, "edtKursDatum", QStringLiteral("VxWPKursDatum"));
    for (CDbEdit *shown : {edtKursAnkauf, edtKursVerkauf, edtKursDatum})
        shown->setEnabled(false);
    watchGrid->addWidget(label(watch, QStringLiteral("Kursgrenzen (von/bis):"), edtKursUntergrenze),
                         0, 0);
    watchGrid->addWidget(edtKursUntergrenze, 0, 1);
    watchGrid->addWidget(edtKursObergrenze, 0, 2);
    watchGrid->addWidget(chkKursgrenzen, 1, 1, 1, 2);
    watchGrid->addWidget(label(watch, QStringLiteral("letzter Kurs (An-/Verkauf):"), edtKursAnkauf),
                         2, 0);
    watchGrid->addWidget(edtKursAnkauf, 2, 1);
    watchGrid->addWidget(edtKursVerkauf, 2, 2);
    watchGrid->addWidget(label(watch, QStringLiteral("letzter Kurs vom:"), edtKursDatum), 3, 0);
    watchGrid->addWidget(edtKursDatum, 3, 1);
    groups->addWidget(watch);

    auto *plan = new QGroupBox(QStringLiteral("Ansparoptionen"), this);
    plan->setObjectName(QStringLiteral("grpAnsparoptionen"));
    auto *planGrid = new QGridLayout(plan);
    edtSparbetrag = edit(plan, "edtSparbetrag", PersWPSparbetrag);
    edtZahlungsdatum = edit(plan, "edtZahlungsdatum", PersWPZahlungsdatum);
    cboSparIntervall = lookup(plan, "cboSparIntervall", PersWPSparIntervall, srcIntervall,
                              MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
    chkGenUmsaetze = new CDbCheckBox(QStringLiteral("Umsätze für Sparraten"), plan);
    chkGenUmsaetze->setObjectName(QStringLiteral("chkGenUmsaetze"));
    chkGenUmsaetze->SetDataSource(srcPersWP);
    chkGenUmsaetze->SetDataField(PersWPGenUmsaetze);
    planGrid->addWidget(label(plan, QStringLiteral("Sparbetrag:"), edtSparbetrag), 0, 0);
    planGrid->addWidget(edtSparbetrag, 0, 1);
    planGrid->addWidget(label(plan, QStringLiteral("Datum nächste Sparrate:"), edtZahlungsdatum), 1,
                        0);
    planGrid->addWidget(edtZahlungsdatum, 1, 1);
    planGrid->addWidget(label(plan, QStringLiteral("Ansparintervall:"), cboSparIntervall), 2, 0);
    planGrid->addWidget(cboSparIntervall, 2, 1);
    planGrid->addWidget(chkGenUmsaetze, 3, 1);
    groups->addWidget(plan);
    layout->addLayout(groups);

    auto *turnover = new QGroupBox(QStringLiteral(" Umsätze"), this);
    turnover->setObjectName(QStringLiteral("pnlUmsaetze"));
    auto *turnoverLayout = new QVBoxLayout(turnover);
    lblHinweis = new QLabel(turnover);
    lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    lblHinweis->setText(HintText());
    grdUmsatz = new CDbGrid(turnover);
    grdUmsatz->setObjectName(QStringLiteral("grdUmsatz"));
    grdUmsatz->SetDataSource(srcPersWPUmsatz);
    grdUmsatz->SetDBActionAutoPopup(true);
    // The grid starts read-only. srcPersWPStateChange makes it writable only while the holding is
    // edited.
    grdUmsatz->SetReadOnly(true);
    grdUmsatz->AddColumn(UmsatzDatum, QStringLiteral("Datum"));
    grdUmsatz->AddColumn(QStringLiteral("VxWPUmsatzArtBez"), QStringLiteral("Bezeichnung"));
    grdUmsatz->AddColumn(UmsatzAnteile, QStringLiteral("Anteile"));
    grdUmsatz->AddColumn(UmsatzBetrag, QStringLiteral("Betrag"));
    grdUmsatz->AddColumn(UmsatzSteuer, QStringLiteral("steuerl. Wert"));
    grdUmsatz->AddColumn(UmsatzAnteileNeu, QStringLiteral("Stand Anteile"));
    grdUmsatz->AddColumn(UmsatzBetragNeu, QStringLiteral("Stand Betrag"));
    turnoverLayout->addWidget(lblHinweis);
    turnoverLayout->addWidget(grdUmsatz, 1);
    layout->addWidget(turnover, 1);

    // Button handlers run through RunGuarded, so their errors are handled there and do not escape
    // into the Qt event loop.
    connect(cmdWPSuche, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdWPSucheClick(); }); });
    connect(cmdShowChart, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdShowChartClick(); }); });
    connect(srcPersWP, &CDataSource::stateChanged, this,
            &TFrmVxPersWertpapierDtl::srcPersWPStateChange);
    // Any data change re-syncs the securities list with an empty field name. That is the general
    // refresh path in srcPersWPDataChange.
    connect(srcPersWP, &CDataSource::dataChanged, this, [this] {
        RunGuarded(
            this, [this] { srcPersWPDataChange(QString()); }, ErrorDisplay::Deferred);
    });
    // A changed security reaches the form as a changed value of the row.
    connect(srcPersWP, &CDataSource::recordChanged, this, [this] {
        RunGuarded(
            this, [this] { srcPersWPDataChange(PersWPWPId); }, ErrorDisplay::Deferred);
    });
    // No holding is attached yet, so this leaves the grid read-only and auto-edit off.
    srcPersWPStateChange();
}

TFrmVxPersWertpapierDtl::~TFrmVxPersWertpapierDtl()
{
    // Set first, so a ChildFormClosed that arrives from here on skips the security handling and
    // only clears its pointer.
    m_destroying = true;
    // Everything else goes with the form; the opener learns of the closing once.
    const Notify closed = std::move(OnClosed);
    // OnSecurityChanged is cleared as well, so no security notice reaches the opener once closing
    // has begun.
    OnClosed = nullptr;
    OnSecurityChanged = nullptr;
    if (closed)
        closed(this);
}

// Null before SetHolding, or when the source's data set is not a VxPersWertpapier. Every handler
// below checks for that.
VxPersWertpapier *TFrmVxPersWertpapierDtl::Holding() const
{
    return dynamic_cast<VxPersWertpapier *>(srcPersWP->DataSet());
}

CDbTable *TFrmVxPersWertpapierDtl::Transactions() const
{
    return qobject_cast<CDbTable *>(srcPersWPUmsatz->DataSet());
}

// True only while the holding is in an editing state and not in query mode. It decides the grid's
// writability and whether a picked security is taken over.
bool TFrmVxPersWertpapierDtl::HoldingEdited() const
{
    VxPersWertpapier *holding = Holding();
    return holding && holding->IsEditing() && !holding->QueryMode();
}

// The account table is created once. Its BankBez lookup column is copied only if the first call
// passes a depot table that has one; later calls cannot add it. Every call with a depot table
// copies that table's statement and parameters, so the account list selects the same rows, and
// every call reopens the list.
void TFrmVxPersWertpapierDtl::SetDepotAccount(CDbTable *depots)
{
    if (!m_accounts) {
        m_accounts = CDbTable::CreateForTable(PersonsSchema::PersKtoTable, false, false).release();
        m_accounts->setParent(this);
        m_accounts->SelectAllColumns(false);
        if (depots) {
            if (const auto *bank = dynamic_cast<const CDbTableColumnLookup *>(
                    depots->LookupColumns().Find(BankBez))) {
                m_accounts->AddLookupColumn(bank->Name, bank->KeyFields, bank->LookupKeyFields,
                                            bank->ResultField, bank->FieldType,
                                            bank->LookupDataSet.data(), bank->Size);
            }
        }
        // Field definitions are loaded after the lookup column is added, so cboBank can bind
        // BankBez.
        m_accounts->LoadFieldDefs();
        srcKonto->SetDataSet(m_accounts);
    }
    if (depots) {
        CStmt::CopyDefinition(nullptr, depots->Stmt(), m_accounts->Stmt(), true);
        m_accounts->Stmt()->GetParams().AssignValues(depots->Stmt()->GetParams());
    }
    m_accounts->Reopen();
}

// Ignores tables that are not holdings and a repeat of the attached holding. Otherwise it attaches
// the holding and its transactions, orders the transactions by date and then id, and makes the
// holding the form's main source. At the end it reruns the state and data handlers to sync the
// widgets.
void TFrmVxPersWertpapierDtl::SetHolding(CDbTable *holdings)
{
    auto *holding = dynamic_cast<VxPersWertpapier *>(holdings);
    if (!holding || holding == srcPersWP->DataSet())
        return;
    srcPersWP->SetDataSet(holding);
    CDbTable *transactions = holding->GetTransactions();
    srcPersWPUmsatz->SetDataSet(transactions);
    // The sort keys must be statement attributes before AddSort refers to them.
    ensureColumn(*transactions, UmsatzDatum);
    ensureColumn(*transactions, UmsatzId);
    CStmt &stmt = *transactions->Stmt();
    stmt.ClearSort();
    stmt.AddSort(UmsatzDatum, true);
    stmt.AddSort(UmsatzId, true);
    transactions->Reopen();
    SetDataSource(srcPersWP);
    AttachDataSource(srcPersWPUmsatz);
    SetCaptionField(CaptionFieldName);
    srcPersWPStateChange();
    srcPersWPDataChange(QString());
}

// The securities form is opened only once and kept until ChildFormClosed clears it. For a holding
// with security 42, its list is restricted to WPId = Val_VxWPId with the literal 42. Without a
// security, or if the form's current data set is not a VxWertpapier, the form comes to the front
// unfiltered.
void TFrmVxPersWertpapierDtl::cmdWPSucheClick()
{
    if (!m_securitiesForm) {
        m_securitiesForm = OpenForm(SecuritiesFormClass);
        if (!m_securitiesForm)
            return;
    }
    CDataSource *current = m_securitiesForm->CurrentSource();
    auto *securities = current ? dynamic_cast<VxWertpapier *>(current->DataSet()) : nullptr;
    VxPersWertpapier *holding = Holding();
    const int securityId =
        holding && holding->Active() && !holding->IsEmpty() ? holding->GetSecurityId() : 0;
    if (securities && holding && securityId > 0) {
        CStmt &stmt = *securities->Stmt();
        // Earlier conditions are dropped first, so repeated searches do not pile up filters.
        stmt.ClearConditions(false);
        if (!stmt.FindAttribute(WPId))
            stmt.AddAttribute(WPId)->AddItem(StmtItemKind::Column, securities->TableAlias(), WPId);
        stmt.SetLiteral(ValWPId, securityId);
        stmt.AddCondition(WPId, QStringLiteral("="), ValWPId);
        securities->Reopen();
    }
    m_securitiesForm->BringToFront();
}

// Keeps the securities list on the holding's security and shows the "Ende" field only for security
// types with a term. It does nothing while calculated fields are computed.
void TFrmVxPersWertpapierDtl::srcPersWPDataChange(const QString &fieldName)
{
    VxPersWertpapier *holding = Holding();
    if (!holding || !holding->Active() || holding->IsEmpty() ||
        holding->State() == CDataSetState::CalcFields)
        return;
    const int securityId = holding->GetSecurityId();
    // A record change without a security returns here. The general refresh goes on without moving
    // the list, because the "> 0" test below skips the locate.
    if (!fieldName.isEmpty() && securityId <= 0)
        return;
    // The list's current row is the holding's security ("Währung:" shows its currency).
    if (securityId > 0 && detailIntOf(m_securities, WPId) != securityId)
        m_securities->Locate(WPId, securityId);
    VxWertpapier *security = holding->GetSecurity();
    if (security->IsEmpty())
        return;
    CDbTable *type = security->GetSecurityType();
    if (type->IsEmpty() || security->GetTypeId() <= 0)
        return;
    // A type whose WPArtLaufzeit is 0 or null hides "Ende" and its label; any other value shows
    // them.
    const bool withTerm = detailIntOf(type, WPArtLaufzeit) != 0;
    edtEnde->setVisible(withTerm);
    lblEnde->setVisible(withTerm);
}

void TFrmVxPersWertpapierDtl::srcPersWPStateChange()
{
    // Runs on each state change of srcPersWP and after SetHolding, so the grid's writability
    // follows the holding's edit state.
    const bool writable = HoldingEdited();
    grdUmsatz->SetReadOnly(!writable);
    srcPersWPUmsatz->SetAutoEdit(writable);
}

// Does nothing for a missing, inactive or empty holding, or in query mode. The chart form is
// opened once and reused until it closes. If the opened form is not a TFrmVxWPChart, nothing is
// shown.
void TFrmVxPersWertpapierDtl::cmdShowChartClick()
{
    VxPersWertpapier *holding = Holding();
    if (!holding || !holding->Active() || holding->IsEmpty() || holding->QueryMode())
        return;
    VxWertpapier *security = holding->GetSecurity();
    if (!m_chartForm) {
        m_chartForm = OpenForm(ChartFormClass);
        if (!m_chartForm)
            return;
    }
    auto *chart = qobject_cast<TFrmVxWPChart *>(m_chartForm.data());
    if (!chart)
        return;
    chart->SetSecurityTable(security);
    chart->ShowSecurityChart();
    chart->BringToFront();
}

// Re-sorts by date and then id and moves back to the row with the given id. Without this, a posted
// row would stay where it was entered instead of in date order.
void TFrmVxPersWertpapierDtl::ResortTransactions(const Variant &key)
{
    CDbTable *transactions = Transactions();
    if (!transactions || !transactions->Active())
        return;
    transactions->SortBy(Variant(QVariantList{UmsatzDatum, UmsatzId}), true);
    if (!Var::isNullOrEmpty(key))
        transactions->Locate(UmsatzId, key);
}

void TFrmVxPersWertpapierDtl::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // Starts a transaction on the holding unless one is open or the holding is in query mode.
    // AfterInsert/AfterEdit then add the transaction table to it, AfterPost commits it and
    // AfterCancel rolls it back.
    if (&dataSet == Holding() && !Holding()->QueryMode() && !Holding()->InTransaction())
        Holding()->StartTransaction();
}

void TFrmVxPersWertpapierDtl::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == Holding() && !Holding()->QueryMode() && !Holding()->InTransaction())
        Holding()->StartTransaction();
}

void TFrmVxPersWertpapierDtl::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    VxPersWertpapier *holding = Holding();
    if (!holding)
        return;
    if (&dataSet == holding) {
        // Only a holding edit that is inside a transaction takes the transaction table into it, so
        // the transaction rows commit or roll back together with the holding.
        if (holding->InTransaction())
            holding->AddToTransaction(Transactions());
    } else if (&dataSet == Transactions()) {
        // A new transaction row is tied to the holding currently shown.
        dataSet.FieldByName(UmsatzPersWPId).SetValue(holding->GetId());
    }
}

void TFrmVxPersWertpapierDtl::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    VxPersWertpapier *holding = Holding();
    if (holding && &dataSet == holding && holding->InTransaction())
        holding->AddToTransaction(Transactions());
}

void TFrmVxPersWertpapierDtl::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    VxPersWertpapier *holding = Holding();
    CDbTable *transactions = Transactions();
    // A pending transaction row is posted before the holding, so it lies inside the transaction
    // that AfterPost commits.
    if (holding && &dataSet == holding && holding->InTransaction() && transactions &&
        transactions->IsEditing())
        transactions->Post();
}

void TFrmVxPersWertpapierDtl::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    VxPersWertpapier *holding = Holding();
    if (!holding)
        return;
    if (&dataSet == holding) {
        if (holding->InTransaction())
            holding->CommitTransaction();
    } else if (&dataSet == Transactions()) {
        auto *typed = dynamic_cast<VxPersWertpapierUmsatz *>(&dataSet);
        // Transaction tables that report Recalculating are not re-sorted while they recalculate. A
        // table that is not a VxPersWertpapierUmsatz is always re-sorted.
        if (!typed || !typed->Recalculating())
            ResortTransactions(dataSet.FieldByName(UmsatzId).Value());
    }
}

void TFrmVxPersWertpapierDtl::AfterDelete(CClientDataSet &dataSet)
{
    TFrmBase::AfterDelete(dataSet);
    // After a delete the key is the id of the row that is current then. An empty table is not
    // re-sorted.
    if (&dataSet == Transactions() && !dataSet.IsEmpty())
        ResortTransactions(dataSet.FieldByName(UmsatzId).Value());
}

void TFrmVxPersWertpapierDtl::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    VxPersWertpapier *holding = Holding();
    if (holding && &dataSet == holding && holding->InTransaction())
        holding->RollbackTransaction();
}

// For the securities form, the opener is told first. Then, after a close with reason 1 while the
// holding is edited, a picked security other than the current one is written into the holding. For
// example, going from security 42 to a picked 57 with a null Ausgabeaufschlag sets 57 and an empty
// Money. In every other case only the list's current row is re-read.
void TFrmVxPersWertpapierDtl::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmBase::ChildFormClosed(child, reason);
    if (child && child == m_securitiesForm) {
        if (!m_destroying) {
            if (OnSecurityChanged)
                OnSecurityChanged(this);
            VxPersWertpapier *holding = Holding();
            CDataSource *pickSource = child->CurrentSource();
            CClientDataSet *picked = pickSource ? pickSource->DataSet() : nullptr;
            const auto rereadListRow = [this] {
                if (m_securities->Active() && !m_securities->IsEmpty())
                    m_securities->RefreshRecord(WPId);
            };
            // A source without a data set gives a null picked. detailIntOf then returns 0, which
            // takes the re-read branch, so picked is not dereferenced.
            if (holding && pickSource && reason == 1 && HoldingEdited()) {
                const int pickedId = detailIntOf(picked, WPId);
                if (pickedId <= 0 || pickedId == holding->GetSecurityId()) {
                    rereadListRow();
                } else {
                    // The list is reloaded before the id is set, so the lookups bound to it
                    // resolve the new id against freshly read rows.
                    m_securities->Reopen();
                    holding->SetSecurityId(pickedId);
                    const CField *load = picked->FindField(WPAusgabeaufschlag);
                    holding->SetFrontEndLoad(load && !load->IsNull() ? load->AsMoney() : Money());
                }
            } else {
                rereadListRow();
            }
        }
        // Cleared in every case, so the next search opens a new securities form.
        m_securitiesForm = nullptr;
    } else if (child && child == m_chartForm) {
        // The next chart request opens a new chart form.
        m_chartForm = nullptr;
    }
}
