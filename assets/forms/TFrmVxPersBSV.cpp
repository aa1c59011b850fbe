/*
 * Shows and edits building-savings contracts: an account row (table class VxPersBSVKto, created by
 * name), its contract row, the contract's transactions and the loan linked to the contract, each
 * behind a data source whose automatic edit is off. The account is the master of the editing unit:
 * the contract joins the account's transaction and takes the account's id, and the transactions
 * join the contract's and take its Id, so all three are posted or discarded together. Every
 * account state change, open, scroll and unit cancel updates the three loan buttons. Adding a loan
 * opens the loan form as a picker and remembers the account; when that form closes with reason 1,
 * the chosen loan is offered for the contract after a question.
 */
#include "assets/forms/TFrmVxPersBSV.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersBausparen.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditKto.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxWaehrungen.h"
#include "table/CDbTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BuildingSocietySchema;

namespace {

// False for a null or closed data set, so callers may pass tables that are not open yet.
bool editing(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && dataSet->IsEditing();
}

// Callers pair it with editing() so that a new row not yet posted also counts as present.
bool hasRow(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Returns 0 both for a missing column and for a Null value, so callers treat 0 (and below) as no
// id.
int intOf(const CClientDataSet &dataSet, const QString &column)
{
    const CField *field = dataSet.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// The table behind the form's current data source; null for no form, no source, or a data set that
// is not a CDbTable.
CDbTable *currentTable(TFrmBase *form)
{
    CDataSource *source = form ? form->CurrentSource() : nullptr;
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

} // namespace

TFrmVxPersBSV::TFrmVxPersBSV(QWidget *owner) : TFrmVxPersKtoAnlage(owner)
{
    setObjectName(QStringLiteral("FrmVxPersBSV"));
    setWindowTitle(QStringLiteral("Bausparverträge"));
    resize(800, 580);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("Person;BankBez;VxPersKtoNr;VxPersKtoEroeffnung;"
                                      "VxPersBSVZugeteiltAm;VxPersBSVAktStand"),
                       QStringLiteral("Person;Gesellschaft;Vertragsnr.;Eröffnung;Zugeteilt am;"
                                      "Stand"));
    SetCaptionField(PersonsSchema::PersKtoNr);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_risks = openList(MasterDataSchema::RisikoTable, QString());
    m_intervals = openList(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon);

    // The account class is looked up by name; a registered class of another type also fails the
    // cast and ends construction with the error, before any source refers to it.
    std::unique_ptr<CDbTable> account = CreateDbTableByClassName(QStringLiteral("VxPersBSVKto"));
    m_account = dynamic_cast<VxPersBSVKto *>(account.get());
    if (!m_account)
        throw VxError(QStringLiteral("Die Tabellenklasse „VxPersBSVKto“ ist nicht registriert."));
    // Ownership passes from the unique_ptr to the form as Qt parent only after the cast has
    // succeeded; if the error above is thrown, the unique_ptr still deletes the table.
    account.release()->setParent(this);
    // The contract, transactions and loan tables are reached through the account's chain, and
    // SetUpAccount receives the account as master with the contract and transactions beneath it.
    m_contract = m_account->GetContracts();
    m_txns = m_contract->GetTransactions();
    SetUpAccount(m_account, m_contract, KtoId, m_txns);
    m_loan = m_contract->GetLoan();
    // The loan table gets all its columns plus four calculated ones that CalcFields fills;
    // LoadFieldDefs comes after the last AddCalcColumn so that the field list includes them.
    m_loan->SelectAllColumns(true);
    m_loan->AddCalcColumn(LoanBank, CFieldType::Text, 70);
    m_loan->AddCalcColumn(LoanAccountNumber, CFieldType::Text, 12);
    m_loan->AddCalcColumn(LoanAmount, CFieldType::Bcd, 16, 2);
    m_loan->AddCalcColumn(LoanBalance, CFieldType::Bcd, 16, 2);
    m_loan->LoadFieldDefs();

    // The lambdas capture this, which is why the destructor resets both callbacks.
    m_contract->OnBeforeGenerate = [this](VxPersBSV &) { GenerationStarted(); };
    m_contract->OnAfterGenerate = [this](VxPersBSV &) { GenerationEnded(); };

    // Every source starts with automatic edit off; for the transaction grid's source,
    // UpdateUnitGrids later decides by the unit's state.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPerson = source(PersonList(), "srcPerson");
    srcBank = source(BankList(), "srcBank");
    srcRisikoklasse = source(m_risks, "srcRisikoklasse");
    srcWhrg = source(CurrencyList(), "srcWhrg");
    srcIntervall = source(m_intervals, "srcIntervall");
    srcBSVKto = source(m_account, "srcBSVKto");
    srcBSV = source(m_contract, "srcBSV");
    srcBSVUmsatz = source(m_txns, "srcBSVUmsatz");
    srcBSVKredit = source(m_loan, "srcBSVKredit");

    // Controls are built after the sources exist because each control binds to one, and before
    // AddUnitDetail because grdUmsatz must exist to be the unit's grid.
    buildControls();

    SetUpSources(srcBSVKto, srcBSV);
    for (CDataSource *detail : {srcBSV, srcBSVUmsatz, srcBSVKredit})
        AttachDataSource(detail);
    // The order matters: the contract joins the account's transaction and takes PersKtoId into
    // KtoId; the transactions then join the contract's transaction and take its Id into
    // UmsatzBSVId, so the contract must be added first.
    AddUnitDetail(m_contract, m_account, KtoId, PersonsSchema::PersKtoId);
    AddUnitDetail(m_txns, m_contract, UmsatzBSVId, Id, grdUmsatz);

    connect(srcBSVKto, &CDataSource::stateChanged, this, &TFrmVxPersBSV::srcBSVKtoStateChange);
    // A member-function pointer lets one lambda wire all five buttons, including the two inherited
    // search handlers, each click running through RunGuarded.
    const auto guarded = [this](QToolButton *button, void (TFrmVxPersBSV::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); });
    };
    guarded(cmdBankSuche, &TFrmVxPersKtoAnlage::cmdBankSucheClick);
    guarded(cmdWhrgSuche, &TFrmVxPersKtoAnlage::cmdWhrgSucheClick);
    guarded(tbtnBSVKreditZufuegen, &TFrmVxPersBSV::tbtnBSVKreditZufuegenClick);
    guarded(tbtnBSVKreditEntf, &TFrmVxPersBSV::tbtnBSVKreditEntfClick);
    guarded(tbtnBSVKreditAnz, &TFrmVxPersBSV::tbtnBSVKreditAnzClick);
    // Called once so that the grids and buttons match the account's initial state before any state
    // change is signalled.
    srcBSVKtoStateChange();
}

TFrmVxPersBSV::~TFrmVxPersBSV()
{
    // The generation callbacks capture this; clearing them stops the contract table from calling
    // into a destroyed form.
    m_contract->OnBeforeGenerate = nullptr;
    m_contract->OnAfterGenerate = nullptr;
}

void TFrmVxPersBSV::buildControls()
{
    // Lays out three parts in the content area: a basic-data grid, the savings options box, and a
    // page control tabbed on the west for transactions and loans, which takes the spare height
    // (stretch 1).
    auto *content = new QVBoxLayout(ContentArea());
    content->setContentsMargins(0, 0, 0, 0);
    QWidget *area = ContentArea();
    auto *caption = new QLabel(QStringLiteral(" Grunddaten"), area);
    caption->setObjectName(QStringLiteral("lblGrunddaten"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    content->addWidget(caption);

    const auto edit = [](QWidget *parent, const char *name, CDataSource *src,
                         const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [](QWidget *parent, const char *name, CDataSource *src,
                           const QString &field, CDataSource *list, const QString &key,
                           const QString &shown) {
        auto *control = new CDbLookupComboBox(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        // Delete is set as the key that clears the lookup to Null.
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto check = [](QWidget *parent, const char *name, const QString &text, CDataSource *src,
                          const QString &field) {
        auto *control = new CDbCheckBox(text, parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        // The bound fields store the flag as the strings 1 and 0.
        control->SetValueChecked(QStringLiteral("1"));
        control->SetValueUnchecked(QStringLiteral("0"));
        return control;
    };
    const auto button = [](QWidget *parent, const char *name, const QString &text,
                           const QString &hint) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    const auto row = [](QGridLayout *grid, int line, int column, const QString &label,
                        QWidget *control, QWidget *after = nullptr) {
        auto *l = new QLabel(label, control->parentWidget());
        l->setBuddy(control);
        grid->addWidget(l, line, column * 3);
        grid->addWidget(control, line, column * 3 + 1, 1, after ? 1 : 2);
        if (after)
            grid->addWidget(after, line, column * 3 + 2);
    };

    auto *base = new QWidget(area);
    auto *grid = new QGridLayout(base);
    content->addWidget(base);
    cboPerson = lookup(base, "cboPerson", srcBSVKto, PersonsSchema::PersKtoPersId, srcPerson,
                       QStringLiteral("VxPersonId"), QStringLiteral("VxPersonConcatedName"));
    txtKtoNr = edit(base, "txtKtoNr", srcBSVKto, PersonsSchema::PersKtoNr);
    cboBLZ = lookup(base, "cboBLZ", srcBSVKto, PersonsSchema::PersKtoBLZ, srcBank,
                    PersonsSchema::BankId, PersonsSchema::BankBLZ + u';' + PersonsSchema::BankBez);
    cboBLZ->view()->setMinimumWidth(250);
    cmdBankSuche =
        button(base, "cmdBankSuche", QStringLiteral("..."), QStringLiteral("Gesellschaft suchen"));
    txtBankBez = edit(base, "txtBankBez", srcBSVKto, BankLookup);
    txtBankBez->setEnabled(false);
    txtEroeffnung = edit(base, "txtEroeffnung", srcBSVKto, PersonsSchema::PersKtoEroeffnung);
    cboRisikoklasse = lookup(base, "cboRisikoklasse", srcBSV, Risikoklasse, srcRisikoklasse,
                             MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);
    cboWhrg = lookup(base, "cboWhrg", srcBSV, Whrg, srcWhrg, CurrencySchema::WhrgId,
                     CurrencySchema::WhrgKuerzel);
    cmdWhrgSuche = button(base, "cmdWhrgSuche", QStringLiteral("..."),
                          QStringLiteral("Währung suchen/aufrufen"));
    txtZugeteiltAm = edit(base, "txtZugeteiltAm", srcBSV, ZugeteiltAm);
    txtHabensatz = edit(base, "txtHabensatz", srcBSV, Habensatz);
    txtSollsatz = edit(base, "txtSollsatz", srcBSV, Sollsatz);
    txtSumme = edit(base, "txtSumme", srcBSV, Summe);
    txtAnsparsumme = edit(base, "txtAnsparsumme", srcBSV, Ansparsumme);
    txtBesparungPrz = edit(base, "txtBesparungPrz", srcBSV, BesparungPrz);
    txtTarif = edit(base, "txtTarif", srcBSV, Tarif);
    memoBmrkg = new CDbMemo(base);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcBSVKto);
    memoBmrkg->SetDataField(PersonsSchema::PersKtoBmrkg);
    chkGenZins =
        check(base, "chkGenZins", QStringLiteral("Habenzinsen errechnen"), srcBSV, GenZins);
    chkFremdvertrag = check(base, "chkFremdvertrag", QStringLiteral("Fremdvertrag"), srcBSVKto,
                            PersonsSchema::PersKtoFremd);
    row(grid, 0, 0, QStringLiteral("Person:"), cboPerson);
    row(grid, 1, 0, QStringLiteral("Vertragsnr.:"), txtKtoNr);
    row(grid, 2, 0, QStringLiteral("Gesellschaft:"), cboBLZ, cmdBankSuche);
    // The bank name sits under the Gesellschaft lookup, in its control columns and without a
    // label; it is disabled because it only displays BankLookup.
    grid->addWidget(txtBankBez, 3, 1, 1, 2);
    row(grid, 4, 0, QStringLiteral("Eröffnung:"), txtEroeffnung);
    row(grid, 5, 0, QStringLiteral("Anlagerisiko:"), cboRisikoklasse);
    row(grid, 6, 0, QStringLiteral("Währung:"), cboWhrg, cmdWhrgSuche);
    row(grid, 0, 1, QStringLiteral("Zugeteilt am:"), txtZugeteiltAm);
    row(grid, 1, 1, QStringLiteral("Haben-/Kreditzinssatz:"), txtHabensatz, txtSollsatz);
    row(grid, 2, 1, QStringLiteral("Bausparsumme:"), txtSumme);
    row(grid, 3, 1, QStringLiteral("Besparung:"), txtAnsparsumme);
    row(grid, 4, 1, QStringLiteral("Besparung %:"), txtBesparungPrz);
    row(grid, 5, 1, QStringLiteral("Tarif:"), txtTarif);
    row(grid, 7, 0, QStringLiteral("Bemerkungen:"), memoBmrkg);
    // Grid column 4 is the control column of logical column 1, so both check boxes line up with
    // the edits on the right.
    grid->addWidget(chkGenZins, 6, 4);
    grid->addWidget(chkFremdvertrag, 7, 4);

    auto *savings = new QGroupBox(QStringLiteral("Ansparoptionen"), area);
    savings->setObjectName(QStringLiteral("grpAnsparoptionen"));
    auto *savingsGrid = new QGridLayout(savings);
    content->addWidget(savings);
    chkGenSparumsaetze = check(savings, "chkGenSparumsaetze", QStringLiteral("Umsätze generieren"),
                               srcBSV, GenSparumsaetze);
    txtSpardatum = edit(savings, "txtSpardatum", srcBSV, Spardatum);
    txtSparbetrag = edit(savings, "txtSparbetrag", srcBSV, Sparbetrag);
    cboSparIntervall = lookup(savings, "cboSparIntervall", srcBSV, SparIntervall, srcIntervall,
                              MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
    savingsGrid->addWidget(chkGenSparumsaetze, 0, 1);
    row(savingsGrid, 1, 0, QStringLiteral("Nächstes Anspardatum:"), txtSpardatum);
    row(savingsGrid, 2, 0, QStringLiteral("Sparbetrag / Intervall:"), txtSparbetrag,
        cboSparIntervall);

    pgBSV = new QTabWidget(area);
    pgBSV->setObjectName(QStringLiteral("pgBSV"));
    pgBSV->setTabPosition(QTabWidget::West);
    content->addWidget(pgBSV, 1);
    auto *txnPage = new QWidget;
    auto *txnLayout = new QVBoxLayout(txnPage);
    grdUmsatz = new CDbGrid(txnPage);
    grdUmsatz->setObjectName(QStringLiteral("grdUmsatz"));
    grdUmsatz->SetDataSource(srcBSVUmsatz);
    grdUmsatz->SetAdjustColumnsOnResize(true);
    grdUmsatz->SetDBActionAutoPopup(true);
    grdUmsatz->AddColumn(UmsatzDatum, QStringLiteral("Datum"));
    grdUmsatz->AddColumn(TxnKindLookup, QStringLiteral("Bezeichnung"));
    grdUmsatz->AddColumn(UmsatzBetrag, QStringLiteral("Betrag"));
    grdUmsatz->AddColumn(UmsatzStand, QStringLiteral("Kontostand"));
    txnLayout->addWidget(grdUmsatz);
    pgBSV->addTab(txnPage, QStringLiteral("Umsätze / Ansparung"));

    auto *loanPage = new QWidget;
    auto *loanLayout = new QVBoxLayout(loanPage);
    auto *toolBar = new QHBoxLayout;
    tbtnBSVKreditZufuegen =
        button(loanPage, "tbtnBSVKreditZufuegen", QStringLiteral("Kredit hinzufügen"),
               QStringLiteral("Kredit hinzufügen"));
    tbtnBSVKreditEntf = button(loanPage, "tbtnBSVKreditEntf", QStringLiteral("Kredit entfernen"),
                               QStringLiteral("Kredit entfernen"));
    tbtnBSVKreditAnz = button(loanPage, "tbtnBSVKreditAnz", QStringLiteral("Kredit anzeigen"),
                              QStringLiteral("Kredit anzeigen"));
    for (QToolButton *b : {tbtnBSVKreditZufuegen, tbtnBSVKreditEntf, tbtnBSVKreditAnz})
        toolBar->addWidget(b);
    toolBar->addStretch(1);
    loanLayout->addLayout(toolBar);
    grdKredit = new CDbGrid(loanPage);
    grdKredit->setObjectName(QStringLiteral("grdKredit"));
    grdKredit->SetDataSource(srcBSVKredit);
    // The loan grid is read-only; the loan link changes only through the three buttons.
    grdKredit->SetReadOnly(true);
    grdKredit->AddColumn(LoansSchema::KreditBez, QStringLiteral("Kreditbezeichnung"));
    grdKredit->AddColumn(LoanBank, QStringLiteral("Bank"));
    grdKredit->AddColumn(LoanAccountNumber, QStringLiteral("Kontonummer"));
    grdKredit->AddColumn(LoanAmount, QStringLiteral("Kreditbetrag"));
    grdKredit->AddColumn(LoanBalance, QStringLiteral("Aktueller Stand"));
    loanLayout->addWidget(grdKredit);
    pgBSV->addTab(loanPage, QStringLiteral("Bausparkredit"));

    // The twelve contract controls a search fills (not the savings percentage and the tariff).
    for (QWidget *control : std::initializer_list<QWidget *>{
             chkGenSparumsaetze, txtSparbetrag, txtSpardatum, cboSparIntervall, cboRisikoklasse,
             cboWhrg, txtZugeteiltAm, chkGenZins, txtHabensatz, txtSollsatz, txtSumme,
             txtAnsparsumme})
        AddContractControl(control);
}

// --- state --------------------------------------------------------------------------------------

void TFrmVxPersBSV::srcBSVKtoStateChange()
{
    // Runs on every account state change: the unit grids first, then the loan buttons, then the
    // binding of the contract controls.
    UpdateUnitGrids();
    UpdateLoanButtons();
    BindContractControls();
}

void TFrmVxPersBSV::UpdateLoanButtons()
{
    // Adding needs the account edited outside query mode; removing also needs a linked loan;
    // showing needs an account row or edit, no query mode, and a linked loan. Example: a posted
    // account whose contract has loan id 5 enables only Show.
    const bool query = m_account->QueryMode();
    const bool edited = editing(m_account) && !query;
    const bool linked = (hasRow(m_contract) || editing(m_contract)) && m_contract->GetLoanId() > 0;
    tbtnBSVKreditZufuegen->setEnabled(edited);
    tbtnBSVKreditEntf->setEnabled(edited && linked);
    tbtnBSVKreditAnz->setEnabled((hasRow(m_account) || editing(m_account)) && !query && linked);
}

void TFrmVxPersBSV::refreshLoan()
{
    // Used after the loan id changes or after a unit cancel: GetLoan is called and its result is
    // not kept, then the buttons follow the contract's loan id.
    m_contract->GetLoan();
    UpdateLoanButtons();
}

int TFrmVxPersBSV::currentPersonId() const
{
    // 0 when the account has no row and is not being edited, or when its person column is Null.
    return hasRow(m_account) || editing(m_account) ? intOf(*m_account, PersonsSchema::PersKtoPersId)
                                                   : 0;
}

int TFrmVxPersBSV::accountId() const
{
    return hasRow(m_account) || editing(m_account) ? intOf(*m_account, PersonsSchema::PersKtoId)
                                                   : 0;
}

void TFrmVxPersBSV::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersKtoAnlage::AfterOpen(dataSet);
    // Only the opening of the account changes the buttons; other tables go through the base
    // handling alone.
    if (&dataSet == m_account)
        UpdateLoanButtons();
}

// The buttons follow the contract shown, also when the account only scrolls.
void TFrmVxPersBSV::AfterScroll(CClientDataSet &dataSet)
{
    TFrmVxPersKtoAnlage::AfterScroll(dataSet);
    if (&dataSet == m_account)
        UpdateLoanButtons();
}

void TFrmVxPersBSV::AfterCancel(CClientDataSet &dataSet)
{
    // Read before the base call, because the editing unit rolls the transaction back in the base
    // AfterCancel, after which InTransaction no longer reflects the cancelled unit.
    const bool unitCancelled = &dataSet == m_account && m_account->InTransaction();
    TFrmVxPersKtoAnlage::AfterCancel(dataSet);
    // Only a cancel of the account inside its unit updates the loan state, since the details are
    // re-read after the rollback and the loan id may differ from the edited one.
    if (unitCancelled)
        refreshLoan();
}

// The loan row shows its account's bank and number, and its amount and balance in the
// contract's currency at today.
void TFrmVxPersBSV::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersKtoAnlage::CalcFields(dataSet);
    // Calculated fields of other tables are left to the base class.
    if (&dataSet != m_loan)
        return;
    VxPersKreditKto *account = m_loan->GetAccount();
    // Without a loaded account row, bank and number become empty strings instead of keeping values
    // from an earlier row.
    const bool accountRow = account && account->Active() && !account->IsEmpty();
    m_loan->FieldByName(LoanBank).SetValue(accountRow ? account->GetBankName() : QString());
    m_loan->FieldByName(LoanAccountNumber)
        .SetValue(accountRow ? account->GetAccountNumber() : QString());
    const QDate today = Clock::Today();
    const auto converted = [&](Money amount) -> Variant {
        VxWhrg *currency = m_contract->GetCurrency();
        // Without a loaded currency row, the amount is shown unconverted.
        if (!currency || !currency->Active() || currency->IsEmpty())
            return Var::fromMoney(amount);
        try {
            return Var::fromMoney(currency->FromIndexCurrency(today, amount));
        } catch (const VxError &) {
            // Without a rate the converted amount is unknown rather than wrong.
            return Variant();
        }
    };
    m_loan->FieldByName(LoanAmount).SetValue(converted(m_loan->GetInvestedAmount()));
    m_loan->FieldByName(LoanBalance).SetValue(converted(m_loan->GetCurrentValue()));
}

// --- the loan link ------------------------------------------------------------------------------

void TFrmVxPersBSV::tbtnBSVKreditZufuegenClick()
{
    // Needs a person and the contract in edit, because a pick later writes the loan id into the
    // contract.
    const int personId = currentPersonId();
    if (personId <= 0 || !ContractEdited())
        return;
    // The picker form is opened once and kept in m_loanForm until it closes, so a second click
    // reuses it.
    if (!m_loanForm) {
        m_loanForm = OpenForm(LoanFormClass);
        if (!m_loanForm)
            return;
    }
    if (auto *loans = qobject_cast<TFrmVxPersAssetBasis *>(m_loanForm.data())) {
        const int loanId = m_contract->GetLoanId();
        loans->ShowPersonContracts(personId, loanId);
        // Without a loan to show, the picker lists the person's loans.
        if (CDbTable *accounts = currentTable(loans); accounts && loanId <= 0)
            accounts->Reopen();
    }
    // The account this pick belongs to; takeOverLoan drops the pick if the form has moved to
    // another account in the meantime.
    m_pickAccountId = accountId();
    m_loanForm->BringToFront();
}

void TFrmVxPersBSV::tbtnBSVKreditEntfClick()
{
    // Nothing happens without a linked loan or outside contract edit; setting KreditId to Null
    // only unlinks the loan.
    if (m_contract->GetLoanId() <= 0 || !ContractEdited())
        return;
    m_contract->FieldByName(KreditId).SetValue(Variant());
    refreshLoan();
}

void TFrmVxPersBSV::tbtnBSVKreditAnzClick()
{
    const int personId = currentPersonId();
    // Outside edit and without a contract row, the loan id counts as 0 and no form opens.
    const int loanId = hasRow(m_contract) || ContractEdited() ? m_contract->GetLoanId() : 0;
    if (personId <= 0 || loanId <= 0)
        return;
    // Unlike the add action, this form is not kept in m_loanForm, so its closing takes nothing
    // over.
    TFrmBase *form = OpenForm(LoanFormClass);
    if (!form)
        return;
    if (auto *loans = qobject_cast<TFrmVxPersAssetBasis *>(form))
        loans->ShowPersonContracts(personId, loanId);
    form->BringToFront();
}

void TFrmVxPersBSV::takeOverLoan(TFrmBase *child)
{
    // The pick applies only to the account it was started for; an account id of 0 or a different
    // account drops it.
    if (m_pickAccountId <= 0 || accountId() != m_pickAccountId)
        return;
    CDbTable *loans = currentTable(child);
    if (!hasRow(loans))
        return;
    const int chosen = intOf(*loans, LoansSchema::KreditId);
    // A non-positive id, or the loan already linked, needs no question.
    if (chosen <= 0 || chosen == m_contract->GetLoanId())
        return;
    const QString name = loans->FieldByName(LoansSchema::KreditBez).AsString();
    const auto answer = QMessageBox::question(
        this, windowTitle(),
        QStringLiteral("Soll das Darlehen mit der Bezeichnung ") + name +
            QStringLiteral(" als Bauspardarlehen des aktuellen Bausparvertrages gekennzeichnet "
                           "werden?"),
        QMessageBox::Yes | QMessageBox::No);
    // The contract must still be in edit after the answer; otherwise the choice is dropped without
    // a message.
    if (answer != QMessageBox::Yes || !ContractEdited())
        return;
    m_contract->SetLoanId(chosen);
    refreshLoan();
}

void TFrmVxPersBSV::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersKtoAnlage::ChildFormClosed(child, reason);
    // Other child forms get only the base handling.
    if (!child || child != m_loanForm.data())
        return;
    // Only close reason 1, and not during this form's own destruction, takes the pick over; the
    // pick state is reset in every case, so the next add opens a new picker.
    if (reason == 1 && !Destroying())
        takeOverLoan(child);
    m_pickAccountId = 0;
    m_loanForm = nullptr;
}

// --- answers to the asset base form ------------------------------------------------------------

void TFrmVxPersBSV::GetLetterObjectTypes(Variant &groups)
{
    // These two groups are offered instead of Null, which would offer all groups.
    groups = Variant(QVariantList{6, 20});
}

void TFrmVxPersBSV::GetContractIdFieldName(QString &name)
{
    name = Id;
}

int TFrmVxPersBSV::GetAssetTypeId()
{
    // GetAssetType also reports whether the type counts as an asset; that flag is discarded here.
    bool countsAsAsset = false;
    return m_contract->GetAssetType(countsAsAsset);
}

int TFrmVxPersBSV::ContractCurrencyId() const
{
    // The currency id comes from the contract row, not from the account.
    return m_contract->GetCurrencyId();
}

void TFrmVxPersBSV::SetContractCurrencyId(int currencyId)
{
    m_contract->SetCurrencyId(currencyId);
}
