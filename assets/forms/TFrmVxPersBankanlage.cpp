/*
 * Builds the bank-deposit form. It creates the account table by its registered class name and
 * reaches the deposit, transaction and rate-period tables through it. Each table is wrapped in a
 * data source. The deposit, its rate periods and its transactions are registered as details that
 * are posted together with the account as one unit. Controls bound to deposit columns are
 * registered as contract controls and rebound whenever the account source changes state. While the
 * form lives, the deposit's generation events are routed into the form. After a rate period is
 * posted, the rate list is re-sorted and the cursor returns to that row.
 */
#include "assets/forms/TFrmVxPersBankanlage.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "assets/DepositsSchema.h"
#include "assets/VxPersBankanlagen.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "table/CDbTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DepositsSchema;

namespace {

// Integer value of a column, or 0 when the dataset has no such column or the value is null, so
// callers cannot tell a missing, null or real zero apart.
int intOf(const CClientDataSet &dataSet, const QString &column)
{
    const CField *field = dataSet.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

} // namespace

TFrmVxPersBankanlage::TFrmVxPersBankanlage(QWidget *owner) : TFrmVxPersKtoAnlage(owner)
{
    setObjectName(QStringLiteral("FrmVxPersBankanlage"));
    setWindowTitle(QStringLiteral("Bankanlagen"));
    resize(780, 560);
    SetScaled(true);
    SetOverviewWanted(true);
    // Two semicolon lists paired by position: six column names and six captions, so "BankBez" is
    // shown as "Bank" and "VxPersBaAktStand" as "Kontostand".
    SetOverviewColumns(QStringLiteral("Person;BankBez;VxPersKtoNr;VxPersKtoEroeffnung;"
                                      "VxPersBankAnlFaellig;VxPersBaAktStand"),
                       QStringLiteral("Person;Bank;Kontonr;Eröffnung;Fällig;Kontostand"));
    SetCaptionField(PersonsSchema::PersKtoNr);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_kinds = openList(ArtTable, ArtBez);
    m_risks = openList(MasterDataSchema::RisikoTable, QString());
    // The two interval lookups each get their own list dataset rather than sharing one.
    m_savingsIntervals =
        openList(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon);
    m_interestIntervals =
        openList(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon);

    // The unique_ptr owns the table until the type check passes. If the cast fails, the throw
    // unwinds and frees it. Only after success is ownership handed to this form as Qt parent.
    std::unique_ptr<CDbTable> account =
        CreateDbTableByClassName(QStringLiteral("VxPersBankanlageKto"));
    m_account = dynamic_cast<VxPersBankanlageKto *>(account.get());
    if (!m_account)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „VxPersBankanlageKto“ ist nicht registriert."));
    account.release()->setParent(this);
    // Deposit, transactions and rate periods are reached through the account, so all three belong
    // to the account created above.
    m_deposit = m_account->GetDeposits();
    m_txns = m_deposit->GetTransactions();
    m_rates = m_deposit->GetRateConditions();
    SetUpAccount(m_account, m_deposit, AnlKtoId, m_txns);
    m_rates->SelectAllColumns(true);
    // Rate periods are listed by start, with the end deciding ties; AfterPost re-applies the same
    // order.
    m_rates->Stmt()->AddSort(KondVon);
    m_rates->Stmt()->AddSort(KondBis);

    // Both handlers capture this; the destructor resets them so a later generation on the deposit
    // cannot call into a destroyed form.
    m_deposit->OnBeforeGenerate = [this](VxPersBankanlage &) { GenerationStarted(); };
    m_deposit->OnAfterGenerate = [this](VxPersBankanlage &) { GenerationEnded(); };

    // Each data source is parented to the form and created with auto-edit switched off.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPerson = source(PersonList(), "srcPerson");
    srcBankanlageArt = source(m_kinds, "srcBankanlageArt");
    srcBank = source(BankList(), "srcBank");
    srcRisikoklasse = source(m_risks, "srcRisikoklasse");
    srcWhrg = source(CurrencyList(), "srcWhrg");
    srcIntervallSpar = source(m_savingsIntervals, "srcIntervallSpar");
    srcIntervallZins = source(m_interestIntervals, "srcIntervallZins");
    srcBankanlageKto = source(m_account, "srcBankanlageKto");
    srcBankanlage = source(m_deposit, "srcBankanlage");
    srcBankanlageUmsatz = source(m_txns, "srcBankanlageUmsatz");
    srcBankanlageKond = source(m_rates, "srcBankanlageKond");

    // Must run after the sources exist, since every control binds to one, and before the connects
    // below, since the two search buttons are created here.
    buildControls();

    // The account source is the master and the deposit source is the contract source of the base
    // form.
    SetUpSources(srcBankanlageKto, srcBankanlage);
    for (CDataSource *detail : {srcBankanlage, srcBankanlageUmsatz, srcBankanlageKond})
        AttachDataSource(detail);
    // Posted in this order before the account: deposit, rate periods, transactions.
    AddUnitDetail(m_deposit, m_account, AnlKtoId, PersonsSchema::PersKtoId);
    // Rate periods and transactions hang off the deposit by its id and get their grids. The
    // deposit hangs off the account by the account id and has no grid.
    AddUnitDetail(m_rates, m_deposit, KondAnlId, AnlId, grdKond);
    AddUnitDetail(m_txns, m_deposit, UmsatzAnlId, AnlId, grdUmsatz);

    connect(srcBankanlageKto, &CDataSource::stateChanged, this,
            &TFrmVxPersBankanlage::srcBankanlageKtoStateChange);
    // Each button click runs inside RunGuarded, so the search handlers execute under the form's
    // guard instead of being called directly.
    connect(cmdBankSuche, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdBankSucheClick(); }); });
    connect(cmdWhrgSuche, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdWhrgSucheClick(); }); });
    // Called once by hand so grids and contract controls match the initial state before any
    // stateChanged signal arrives.
    srcBankanlageKtoStateChange();
}

TFrmVxPersBankanlage::~TFrmVxPersBankanlage()
{
    m_deposit->OnBeforeGenerate = nullptr;
    m_deposit->OnAfterGenerate = nullptr;
}

// Stacks, top to bottom: a bold caption, the base data grid, the savings group, the interest group
// with its rate grid, a second caption and the transaction grid. Only the transaction grid is
// added with stretch.
void TFrmVxPersBankanlage::buildControls()
{
    auto *content = new QVBoxLayout(ContentArea());
    content->setContentsMargins(0, 0, 0, 0);
    QWidget *area = ContentArea();
    const auto caption = [area, content](const char *name, const QString &text) {
        auto *label = new QLabel(text, area);
        label->setObjectName(QString::fromLatin1(name));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        content->addWidget(label);
    };
    const auto edit = [](QWidget *parent, const char *name, CDataSource *src,
                         const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        return control;
    };
    // Combo bound to a field whose value is the key column of a list source. The Delete key is set
    // as the key that clears the field to null.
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
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    // The check box writes the strings "1" and "0" into its field for checked and unchecked.
    const auto check = [](QWidget *parent, const char *name, const QString &text, CDataSource *src,
                          const QString &field) {
        auto *control = new CDbCheckBox(text, parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        control->SetValueChecked(QStringLiteral("1"));
        control->SetValueUnchecked(QStringLiteral("0"));
        return control;
    };
    const auto button = [](QWidget *parent, const char *name, const QString &hint) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        b->setToolTip(hint);
        return b;
    };
    // Puts a buddy label in column 0. The control spans columns 1 and 2 unless a trailing widget
    // is given, which then takes column 2. For example, row 2 holds cboBLZ in column 1 and
    // cmdBankSuche in column 2, while row 0 lets cboPerson span both columns.
    const auto row = [](QGridLayout *grid, int line, const QString &label, QWidget *control,
                        QWidget *after = nullptr) {
        auto *l = new QLabel(label, control->parentWidget());
        l->setBuddy(control);
        grid->addWidget(l, line, 0);
        grid->addWidget(control, line, 1, 1, after ? 1 : 2);
        if (after)
            grid->addWidget(after, line, 2);
    };

    caption("lblGrunddaten", QStringLiteral(" Grunddaten"));
    auto *base = new QWidget(area);
    auto *baseGrid = new QGridLayout(base);
    content->addWidget(base);
    cboPerson = lookup(base, "cboPerson", srcBankanlageKto, PersonsSchema::PersKtoPersId, srcPerson,
                       QStringLiteral("VxPersonId"), QStringLiteral("VxPersonConcatedName"));
    txtKtoNr = edit(base, "txtKtoNr", srcBankanlageKto, PersonsSchema::PersKtoNr);
    // The list field joins code and name with ';', so the drop-down shows both. The view's minimum
    // width of 250 keeps both readable.
    cboBLZ = lookup(base, "cboBLZ", srcBankanlageKto, PersonsSchema::PersKtoBLZ, srcBank,
                    PersonsSchema::BankId, PersonsSchema::BankBLZ + u';' + PersonsSchema::BankBez);
    cboBLZ->view()->setMinimumWidth(250);
    cmdBankSuche = button(base, "cmdBankSuche", QStringLiteral("Bank suchen"));
    // Disabled, so the bank name only displays the looked-up value next to the chosen bank.
    txtBankBez = edit(base, "txtBankBez", srcBankanlageKto, BankLookup);
    txtBankBez->setEnabled(false);
    txtEroeffnung = edit(base, "txtEroeffnung", srcBankanlageKto, PersonsSchema::PersKtoEroeffnung);
    txtFaellig = edit(base, "txtFaellig", srcBankanlage, AnlFaellig);
    cboRisikoklasse =
        lookup(base, "cboRisikoklasse", srcBankanlage, AnlRisikoklasse, srcRisikoklasse,
               MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);
    cboArt = lookup(base, "cboArt", srcBankanlage, AnlArt, srcBankanlageArt, ArtId, ArtBez);
    cboWhrg = lookup(base, "cboWhrg", srcBankanlage, AnlWhrg, srcWhrg, CurrencySchema::WhrgId,
                     CurrencySchema::WhrgKuerzel);
    cmdWhrgSuche = button(base, "cmdWhrgSuche", QStringLiteral("Währung suchen/aufrufen"));
    memoBmrkg = new CDbMemo(base);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcBankanlageKto);
    memoBmrkg->SetDataField(PersonsSchema::PersKtoBmrkg);
    chkFremdvertrag = check(base, "chkFremdvertrag", QStringLiteral("Fremdvertrag"),
                            srcBankanlageKto, PersonsSchema::PersKtoFremd);
    row(baseGrid, 0, QStringLiteral("Person:"), cboPerson);
    row(baseGrid, 1, QStringLiteral("Kontonr.:"), txtKtoNr);
    row(baseGrid, 2, QStringLiteral("Bank:"), cboBLZ, cmdBankSuche);
    // Sits under the bank combo with no label of its own, spanning columns 1 and 2.
    baseGrid->addWidget(txtBankBez, 3, 1, 1, 2);
    // One row mixes sources: the opening date comes from the account, the due date from the
    // deposit.
    row(baseGrid, 4, QStringLiteral("Eröffnung/Fällig:"), txtEroeffnung, txtFaellig);
    row(baseGrid, 5, QStringLiteral("Anlagerisiko:"), cboRisikoklasse);
    row(baseGrid, 6, QStringLiteral("Art:"), cboArt);
    row(baseGrid, 7, QStringLiteral("Währung:"), cboWhrg, cmdWhrgSuche);
    row(baseGrid, 8, QStringLiteral("Bemerkungen:"), memoBmrkg);
    baseGrid->addWidget(chkFremdvertrag, 9, 1);

    auto *savings = new QGroupBox(QStringLiteral("Ansparoptionen"), area);
    savings->setObjectName(QStringLiteral("grpAnsparoptionen"));
    auto *savingsGrid = new QGridLayout(savings);
    content->addWidget(savings);
    txtSpardatum = edit(savings, "txtSpardatum", srcBankanlage, AnlSpardatum);
    txtSparbetrag = edit(savings, "txtSparbetrag", srcBankanlage, AnlSparbetrag);
    cboSparIntervall =
        lookup(savings, "cboSparIntervall", srcBankanlage, AnlSparIntervall, srcIntervallSpar,
               MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
    txtZielsumme = edit(savings, "txtZielsumme", srcBankanlage, AnlZielsumme);
    chkGenUmsaetze = check(savings, "chkGenUmsaetze", QStringLiteral("Umsätze generieren"),
                           srcBankanlage, AnlGenUmsaetze);
    row(savingsGrid, 0, QStringLiteral("Nächstes Anspardatum:"), txtSpardatum);
    row(savingsGrid, 1, QStringLiteral("Sparbetrag /-intervall:"), txtSparbetrag, cboSparIntervall);
    row(savingsGrid, 2, QStringLiteral("Zielsumme:"), txtZielsumme);
    savingsGrid->addWidget(chkGenUmsaetze, 3, 1);

    auto *interest = new QGroupBox(QStringLiteral("Verzinsung"), area);
    interest->setObjectName(QStringLiteral("grpVerzinsung"));
    auto *interestGrid = new QGridLayout(interest);
    content->addWidget(interest);
    txtZinsdatum = edit(interest, "txtZinsdatum", srcBankanlage, AnlZinsdatum);
    cboZinszhlg = lookup(interest, "cboZinszhlg", srcBankanlage, AnlZinszhlg, srcIntervallZins,
                         MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
    row(interestGrid, 0, QStringLiteral("Nächstes Zinsdatum:"), txtZinsdatum);
    row(interestGrid, 1, QStringLiteral("Zinszahlung:"), cboZinszhlg);
    grdKond = new CDbGrid(interest);
    grdKond->setObjectName(QStringLiteral("grdKond"));
    grdKond->SetDataSource(srcBankanlageKond);
    grdKond->SetAdjustColumnsOnResize(true);
    grdKond->SetDBActionAutoPopup(true);
    grdKond->AddColumn(KondVon, QStringLiteral("Von"));
    grdKond->AddColumn(KondBis, QStringLiteral("Bis"));
    grdKond->AddColumn(KondSatz, QStringLiteral("Zinssatz"));
    interestGrid->addWidget(grdKond, 2, 0, 1, 3);

    caption("lblUmsaetze", QStringLiteral(" Umsätze"));
    grdUmsatz = new CDbGrid(area);
    grdUmsatz->setObjectName(QStringLiteral("grdUmsatz"));
    grdUmsatz->SetDataSource(srcBankanlageUmsatz);
    grdUmsatz->SetAdjustColumnsOnResize(true);
    grdUmsatz->SetDBActionAutoPopup(true);
    grdUmsatz->AddColumn(UmsatzDatum, QStringLiteral("Datum"));
    grdUmsatz->AddColumn(TxnKindLookup, QStringLiteral("Bezeichnung"));
    grdUmsatz->AddColumn(UmsatzBetrag, QStringLiteral("Betrag"));
    grdUmsatz->AddColumn(UmsatzStand, QStringLiteral("Kontostand"));
    // Stretch factor 1 gives the transaction grid all extra height when the form grows.
    content->addWidget(grdUmsatz, 1);

    // Each listed control is bound to the deposit source. The controls bound to the account source
    // (person, account number, bank, remarks, foreign contract) are not in the list.
    for (QWidget *control : std::initializer_list<QWidget *>{
             cboArt, cboRisikoklasse, txtSparbetrag, txtSpardatum, cboSparIntervall, txtZinsdatum,
             cboZinszhlg, cboWhrg, chkGenUmsaetze, txtFaellig})
        AddContractControl(control);
}

// Refreshes the unit grids first, then rebinds the contract controls. It runs once from the
// constructor and again on every state change of the account source.
void TFrmVxPersBankanlage::srcBankanlageKtoStateChange()
{
    UpdateUnitGrids();
    BindContractControls();
}

// --- answers to the asset base form ------------------------------------------------------------

void TFrmVxPersBankanlage::GetLetterObjectTypes(Variant &groups)
{
    // Returns the same two object-type ids for every record.
    groups = Variant(QVariantList{5, 17});
}

void TFrmVxPersBankanlage::GetContractIdFieldName(QString &name)
{
    name = AnlId;
}

int TFrmVxPersBankanlage::GetAssetTypeId()
{
    // GetAssetType also writes a flag through its reference argument. That flag is discarded here,
    // and only the returned type id is passed on.
    bool countsAsAsset = false;
    return m_deposit->GetAssetType(countsAsAsset);
}

// The currency lives on the deposit record, so reading and writing it go to m_deposit.
int TFrmVxPersBankanlage::ContractCurrencyId() const
{
    return m_deposit->GetCurrencyId();
}

void TFrmVxPersBankanlage::SetContractCurrencyId(int currencyId)
{
    m_deposit->SetCurrencyId(currencyId);
}

void TFrmVxPersBankanlage::AfterPost(CClientDataSet &dataSet)
{
    // The base handling runs first for every dataset. Only rate-period posts get the extra step.
    TFrmVxPersKtoAnlage::AfterPost(dataSet);
    if (&dataSet == m_rates) {
        // The posted row's id is taken before sorting, because re-sorting moves the cursor.
        // Locating that id afterwards puts it back on the same period. For example, a new period
        // that starts before all others moves to the top, and the cursor follows it there.
        const int id = intOf(*m_rates, KondId);
        m_rates->SortBy(Variant(QVariantList{KondVon, KondBis}));
        m_rates->Locate(KondId, id);
    }
}
