/*
 * Builds the loan form: a person's loan accounts, each joined with its loan row, plus four details
 * taken from the loan (payment conditions, payment plan, repayment vehicles and collaterals). The
 * account is the master of an editing unit that the loan joins, and the details join the loan.
 * UnitDetailJoined ensures a loan row exists or is in edit, BeforePost posts pending condition or
 * plan rows before the account, and UnitCommitted re-reads the account and its details. Account
 * state changes run ApplyRules, which turns the LoanFormRules result into read-only grids, enabled
 * buttons and the data source of the loan fields. Currency, asset-overview and asset forms open as
 * child forms, and ChildFormClosed takes over their choice on reason 1.
 */
#include "assets/forms/TFrmVxPersKredit.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditTilgung.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/VxPersKreditZhlgKond.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LoansSchema;

namespace {

// Person column names, and the names under which CreateLoanTables adds lookup columns. The grids
// and edits refer to those lookups by these names.
const QString PersonId = QStringLiteral("VxPersonId");
const QString PersonConcatedName = QStringLiteral("VxPersonConcatedName");
const QString BankLookup = QStringLiteral("BankBez");
const QString PersonLookup = QStringLiteral("Person");
const QString ZinsberechDesc = QStringLiteral("VxPersKrZhlgZinsberechDesc");
const QString ZahlweiseDesc = QStringLiteral("VxPersKrZhlgKondZahlweiseDesc");
const QString ZinsBindgDesc = QStringLiteral("VxPersKrZhlgKondZinsBindgDesc");
const QString TilgungDesc = QStringLiteral("VxPersKrZhlgKondTilgungDesc");
// The columns of a row of the asset overview that a repayment vehicle takes.
const QString OverviewTypeId = QStringLiteral("VxPersAnlInvTypeId");
// Read by takeOverVehicle from the overview form's current asset row.
const QString OverviewAssetId = QStringLiteral("VxPersAnlInvId");

TFrmVxPersKredit::BankPicker &bankPicker()
{
    // A function-local static, so the picker set through SetBankPicker is shared by every instance
    // of the form. While empty, cmdBankSucheClick falls back to the bank search dialog.
    static TFrmVxPersKredit::BankPicker picker;
    return picker;
}

int intOf(const CClientDataSet &dataSet, const QString &column)
{
    const CField *field = dataSet.FindField(column);
    // 0 for an absent or null column. Callers count only ids greater than 0.
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

bool editing(const CClientDataSet *dataSet)
{
    // False for a missing or closed data set, so callers need no null check.
    return dataSet && dataSet->Active() && dataSet->IsEditing();
}

bool hasRow(const CClientDataSet *dataSet)
{
    // A row being inserted into an empty set does not count here. Callers that need it add
    // editing(), as accountPersonId and cmdWhrgSucheClick do.
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// The hour-glass for the length of a scope, also when an exception passes.
struct HourGlass
{
    HourGlass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QGuiApplication::restoreOverrideCursor(); }
    // Not copyable, so each wait cursor pushed onto Qt's override-cursor stack is popped exactly
    // once.
    HourGlass(const HourGlass &) = delete;
    HourGlass &operator=(const HourGlass &) = delete;
};

CDbTable *currentTable(TFrmBase *form)
{
    // Null when the form, its current source, or a data set that is not a CDbTable is missing.
    CDataSource *source = form ? form->CurrentSource() : nullptr;
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

// The asset list of the overview form: its property "Overview", else its table "VxPersAnlage".
CClientDataSet *overviewAssets(TFrmBase *overview)
{
    // The property is used only when it holds a CClientDataSet. Otherwise, the first child table
    // named VxPersAnlage (compared case-insensitively) is taken.
    if (auto *object = overview->property("Overview").value<QObject *>())
        if (auto *dataSet = qobject_cast<CClientDataSet *>(object))
            return dataSet;
    for (CDbTable *table : overview->findChildren<CDbTable *>())
        if (table->TableName().compare(QStringLiteral("VxPersAnlage"), Qt::CaseInsensitive) == 0)
            return table;
    return nullptr;
}

// First descendant of type T whose text or tooltip equals text. It is used to reach controls of
// another form that have no known name.
template <typename T> T *childWithText(QWidget *parent, const QString &text)
{
    for (T *child : parent->findChildren<T *>())
        if (child->text() == text || child->toolTip() == text)
            return child;
    return nullptr;
}

} // namespace

// A pure function of the state, so the enabling can be decided without widgets. For example:
// account editing, no query mode, plan on row 3 and not edited gives writable details, plan
// buttons on, "from row" on, and loan fields on the loan source. In query mode, all of these are
// off and loanFieldsOnAccount is on.
LoanFormEnabling LoanFormRules(const LoanFormState &state)
{
    LoanFormEnabling rules;
    rules.detailsWritable = state.accountEditing && !state.queryMode;
    rules.planButtons = !state.queryMode;
    rules.planFromRow = !state.queryMode && state.scheduleRecNo > 0 && !state.scheduleEditing;
    rules.loanFieldsOnAccount = state.queryMode;
    return rules;
}

void TFrmVxPersKredit::SetBankPicker(BankPicker picker)
{
    // Replaces the shared picker; an empty picker brings back the search dialog.
    bankPicker() = std::move(picker);
}

TFrmVxPersKredit::TFrmVxPersKredit(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersKredit"));
    setWindowTitle(QStringLiteral("Kredite"));
    resize(860, 516);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("Person;VxPersKreditBez;BankBez;VxPersKtoNr;"
                                      "VxPersKreditAktStand"),
                       QStringLiteral("Person;Bezeichnung;Bank;Kontonr;Saldo"));
    SetCaptionField(KreditBez);

    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    // The person table must be a registered class here; there is no plain-table fallback.
    if (!persons)
        throw VxError(QStringLiteral("Die Tabellenklasse „VxPerson“ ist nicht registriert."));
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    // The concatenated name is "Name, Vorname": sorted by its parts on the server.
    m_persons->Stmt()->AddSort(PersonsSchema::PersonName);
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));
    m_persons->Reopen();
    // openList opens only lists with a sort column. The two interval lists, created without one,
    // are opened in the loop below, after their condition is set.
    m_whrg = openList(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel);
    m_types = openList(KreditTypTable, KreditTypBez);
    m_banks = openList(PersonsSchema::BankTable, PersonsSchema::BankBLZ);
    // Two separate lists over the same interval table, so the interest and payment lookups each
    // have their own list and data source.
    m_interestIntervals = openList(MasterDataSchema::IntervallTable, QString());
    m_paymentIntervals = openList(MasterDataSchema::IntervallTable, QString());
    for (CDbTable *intervals : {m_interestIntervals, m_paymentIntervals}) {
        // Every interval but the single payment.
        CStmt &stmt = *intervals->Stmt();
        // The single-payment interval is excluded through a named literal; the lists are sorted by
        // their number of months.
        stmt.SetLiteral(QStringLiteral("Val_VxIntervallId"), MasterDataSchema::IntervallEinmalig);
        stmt.AddCondition(MasterDataSchema::IntervallId, QStringLiteral("<>"),
                          QStringLiteral("Val_VxIntervallId"));
        stmt.AddSort(MasterDataSchema::IntervallAnzMon);
        intervals->Reopen();
    }
    m_yesNo = openList(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc);

    // The loan tables come after the lists, because their lookup columns read from m_banks,
    // m_persons, the interval lists and m_yesNo.
    CreateLoanTables();

    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    // The sources need the tables from CreateLoanTables, and buildControls needs the sources; this
    // order must be kept.
    srcPersKreditKto = source(m_account, "srcPersKreditKto");
    srcPersKredit = source(m_loan, "srcPersKredit");
    srcPersKreditUmsatz = source(m_schedule, "srcPersKreditUmsatz");
    srcPersKreditZhlgKond = source(m_conditions, "srcPersKreditZhlgKond");
    srcKreditTilgung = source(m_vehicles, "srcKreditTilgung");
    srcPersKreditSich = source(m_collaterals, "srcPersKreditSich");
    srcPerson = source(m_persons, "srcPerson");
    srcKreditTyp = source(m_types, "srcKreditTyp");
    srcBank = source(m_banks, "srcBank");
    srcWhrg = source(m_whrg, "srcWhrg");
    srcIntervallZins = source(m_interestIntervals, "srcIntervallZins");
    srcIntervallZahlweise = source(m_paymentIntervals, "srcIntervallZahlweise");
    srcTrueFalse = source(m_yesNo, "srcTrueFalse");

    buildControls();

    SetDataSource(srcPersKreditKto);
    // The account is the form's data source; the loan and its four details are attached beside it.
    for (CDataSource *detail : {srcPersKredit, srcPersKreditUmsatz, srcPersKreditZhlgKond,
                                srcKreditTilgung, srcPersKreditSich})
        AttachDataSource(detail);

    // The editing unit: the loan joins the account's transaction, the four details the loan's.
    SetUnitMaster(m_account, srcPersKreditKto);
    AddUnitDetail(m_loan, m_account, KreditKtoId, PersonsSchema::PersKtoId);
    AddUnitDetail(m_conditions, m_loan, ZhlgKondKrId, KreditId, grdPersKreditZhlgKond);
    AddUnitDetail(m_schedule, m_loan, UmsatzKrId, KreditId, grdPersKreditUmsatz);
    AddUnitDetail(m_vehicles, m_loan, TilgKrId, KreditId);
    AddUnitDetail(m_collaterals, m_loan, SichKrId, KreditId, grdPersKrSich);
    // Contracts are linked to the person list through the account's person column.
    LinkContractsToPersonList(m_account, PersonsSchema::PersKtoPersId);

    connect(srcPersKreditKto, &CDataSource::stateChanged, this,
            &TFrmVxPersKredit::srcPersKreditKtoStateChange);
    connect(srcPersKreditUmsatz, &CDataSource::stateChanged, this,
            &TFrmVxPersKredit::srcPersKreditUmsatzStateChange);
    connect(srcPersKreditUmsatz, &CDataSource::dataChanged, this,
            &TFrmVxPersKredit::srcPersKreditUmsatzDataChange);
    // Connects a button's click to a member handler, run through RunGuarded.
    const auto guarded = [this](QToolButton *button, void (TFrmVxPersKredit::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); });
    };
    guarded(cmdPersWPUmsatzAkt, &TFrmVxPersKredit::cmdPersWPUmsatzAktClick);
    guarded(cmdPersWPUmsatzDel, &TFrmVxPersKredit::cmdPersWPUmsatzDelClick);
    guarded(cmdPersWPUmsatzAktCurrent, &TFrmVxPersKredit::cmdPersWPUmsatzAktCurrentClick);
    guarded(cmdBankSuche, &TFrmVxPersKredit::cmdBankSucheClick);
    guarded(cmdWhrgSuche, &TFrmVxPersKredit::cmdWhrgSucheClick);
    guarded(tbtnKreditTilgZufuegen, &TFrmVxPersKredit::tbtnKreditTilgZufuegenClick);
    guarded(cmdKreditTilgAnzeige, &TFrmVxPersKredit::cmdKreditTilgAnzeigeClick);
    // Applies the enabling rules once for the initial, not yet editing, state.
    srcPersKreditKtoStateChange();
}

TFrmVxPersKredit::~TFrmVxPersKredit()
{
    // ChildFormClosed checks this flag and takes nothing over once destruction has begun.
    m_destroying = true;
}

CDbTable *TFrmVxPersKredit::openList(const QString &table, const QString &sortColumn)
{
    // Sets up a list over a whole table. Without a sort column the list is left closed, for the
    // caller to add conditions and open it.
    CDbTable *list = CDbTable::CreateForTable(table, false, false).release();
    list->setParent(this);
    list->SelectAllColumns();
    if (!sortColumn.isEmpty()) {
        list->Stmt()->AddSort(sortColumn);
        list->Reopen();
    }
    return list;
}

void TFrmVxPersKredit::CreateLoanTables()
{
    std::unique_ptr<CDbTable> account = CreateDbTableByClassName(QStringLiteral("VxPersKreditKto"));
    // The account must be the registered VxPersKreditKto class, whose GetLoanTable supplies the
    // loan and, through it, the details.
    m_account = dynamic_cast<VxPersKreditKto *>(account.get());
    if (!m_account)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „VxPersKreditKto“ ist nicht registriert."));
    account.release()->setParent(this);
    CStmt &stmt = *m_account->Stmt();
    // With the alias, the joined loan columns below can be told apart from the account's own
    // columns.
    stmt.Table()->SetAlias(AccountAlias);
    m_account->SelectAllColumns(true);
    // An account without a loan row is not listed.
    stmt.AddJoin(KreditTable, StmtJoinType::Inner, AccountAlias, LoanAlias,
                 PersonsSchema::PersKtoId, KreditKtoId);

    // The loan and the four details come from the account and loan tables rather than being
    // created here.
    m_loan = m_account->GetLoanTable();
    m_loan->SelectAllColumns(true);
    // The loan's own columns on the account row, under their names.
    for (const auto &attribute : m_loan->Stmt()->Attributes()) {
        if (attribute->ItemCount() != 1 || attribute->Item(0)->ItemKind() != StmtItemKind::Column ||
            stmt.FindAttribute(attribute->Name()))
            continue;
        stmt.AddAttribute(attribute->Name(), attribute->ConditionOnly())
            ->AddItem(StmtItemKind::Column, LoanAlias, attribute->Item(0)->Value());
    }

    m_conditions = m_loan->GetPaymentConditions();
    m_conditions->SelectAllColumns(true);
    // Conditions are sorted by their start and end, and plan rows by date. AfterPost sorts the
    // same way after a row is posted.
    m_conditions->Stmt()->AddSort(ZhlgKondVon);
    m_conditions->Stmt()->AddSort(ZhlgKondBis);
    m_schedule = m_loan->GetSchedule();
    m_schedule->SelectAllColumns(true);
    m_schedule->Stmt()->AddSort(UmsatzDatum);
    m_vehicles = m_loan->GetRepaymentContracts();
    m_collaterals = m_loan->GetCollaterals();

    using namespace MasterDataSchema;
    // PersKtoBLZ holds the bank's id, which is the key of this lookup; BankBez gives the name that
    // txtPersKreditKtoBankBez shows.
    m_account->AddLookupColumn(BankLookup, PersonsSchema::PersKtoBLZ, PersonsSchema::BankId,
                               PersonsSchema::BankBez, CFieldType::Text, m_banks, 70);
    m_account->AddLookupColumn(PersonLookup, PersonsSchema::PersKtoPersId, PersonId,
                               PersonConcatedName, CFieldType::Text, m_persons, 105);
    // Each interval lookup reads from its own list; the two yes/no lookups share m_yesNo.
    m_conditions->AddLookupColumn(ZinsberechDesc, ZhlgKondZinsberech, IntervallId, IntervallBez,
                                  CFieldType::Text, m_interestIntervals, 50);
    m_conditions->AddLookupColumn(ZahlweiseDesc, ZhlgKondZahlweise, IntervallId, IntervallBez,
                                  CFieldType::Text, m_paymentIntervals, 50);
    m_conditions->AddLookupColumn(ZinsBindgDesc, ZhlgKondZinsBindg, CoreSchema::TrueFalseId,
                                  CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo, 5);
    m_conditions->AddLookupColumn(TilgungDesc, ZhlgKondTilgung, CoreSchema::TrueFalseId,
                                  CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo, 5);

    // Field definitions are loaded after the lookup columns have been added. Only these four
    // tables are loaded here; vehicles and collaterals are not.
    for (CDbTable *table :
         {static_cast<CDbTable *>(m_account), static_cast<CDbTable *>(m_loan),
          static_cast<CDbTable *>(m_conditions), static_cast<CDbTable *>(m_schedule)})
        table->LoadFieldDefs();
}

void TFrmVxPersKredit::buildControls()
{
    auto *content = new QVBoxLayout(ContentArea());
    content->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral(" Kreditdaten"), ContentArea());
    caption->setObjectName(QStringLiteral("lblKreditdaten"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    content->addWidget(caption);
    auto *data = new QWidget(ContentArea());
    data->setObjectName(QStringLiteral("pnlKreditdaten"));
    auto *grid = new QGridLayout(data);
    content->addWidget(data);

    const auto edit = [data](const char *name, CDataSource *source, const QString &field) {
        auto *control = new CDbEdit(data);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(source);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [data](const char *name, CDataSource *source, const QString &field,
                               CDataSource *list, const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(data);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(source);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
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
    // Each logical column takes three grid columns: label, control, and an optional button. For
    // example, row(3, 1, "Bank:", box, button) puts the label in column 3, the box in column 4 and
    // the button in column 5. Without a button, the control spans columns 4 and 5.
    const auto row = [data, grid](int line, int column, const char *label, QWidget *control,
                                  QWidget *after = nullptr) {
        auto *l = new QLabel(QString::fromUtf8(label), data);
        l->setBuddy(control);
        grid->addWidget(l, line, column * 3);
        grid->addWidget(control, line, column * 3 + 1, 1, after ? 1 : 2);
        if (after)
            grid->addWidget(after, line, column * 3 + 2);
    };

    chkFremdvertrag = new CDbCheckBox(QStringLiteral("Fremdvertrag"), data);
    chkFremdvertrag->setObjectName(QStringLiteral("chkFremdvertrag"));
    chkFremdvertrag->SetDataSource(srcPersKreditKto);
    chkFremdvertrag->SetDataField(PersonsSchema::PersKtoFremd);
    // The check box writes "1" or "0" into the account's Fremd column.
    chkFremdvertrag->SetValueChecked(QStringLiteral("1"));
    chkFremdvertrag->SetValueUnchecked(QStringLiteral("0"));
    cboPersKreditKtoPerson =
        lookup("cboPersKreditKtoPerson", srcPersKreditKto, PersonsSchema::PersKtoPersId, srcPerson,
               PersonId, PersonConcatedName);
    txtPersKreditKNSonst = edit("txtPersKreditKNSonst", srcPersKredit, KreditKNSonst);
    txtPersKreditBez = edit("txtPersKreditBez", srcPersKredit, KreditBez);
    cboPersKreditArt = lookup("cboPersKreditArt", srcPersKredit, KreditTypIdCol, srcKreditTyp,
                              KreditTypId, KreditTypBez);
    txtPersKreditBerater = edit("txtPersKreditBerater", srcPersKredit, KreditBerater);
    cboPersKreditKtoBLZ =
        lookup("cboPersKreditKtoBLZ", srcPersKreditKto, PersonsSchema::PersKtoBLZ, srcBank,
               PersonsSchema::BankId, PersonsSchema::BankBLZ + u';' + PersonsSchema::BankBez);
    cboPersKreditKtoBLZ->view()->setMinimumWidth(250);
    cmdBankSuche =
        button(data, "cmdBankSuche", QStringLiteral("..."), QStringLiteral("Bank suchen"));
    txtPersKreditKtoBankBez = edit("txtPersKreditKtoBankBez", srcPersKreditKto, BankLookup);
    txtPersKreditKtoBankBez->setEnabled(false);
    memoPersKreditBmrkg = new CDbMemo(data);
    memoPersKreditBmrkg->setObjectName(QStringLiteral("memoPersKreditBmrkg"));
    memoPersKreditBmrkg->SetDataSource(srcPersKreditKto);
    memoPersKreditBmrkg->SetDataField(PersonsSchema::PersKtoBmrkg);
    txtPersKreditKtoNr = edit("txtPersKreditKtoNr", srcPersKreditKto, PersonsSchema::PersKtoNr);
    txtPersKreditKtoBeginn =
        edit("txtPersKreditKtoBeginn", srcPersKreditKto, PersonsSchema::PersKtoEroeffnung);
    cmdWhrgSuche = button(data, "cmdWhrgSuche", QStringLiteral("..."),
                          QStringLiteral("Währung suchen/aufrufen"));
    cboPersKreditWhrg = lookup("cboPersKreditWhrg", srcPersKredit, KreditWhrgId, srcWhrg,
                               CurrencySchema::WhrgId, CurrencySchema::WhrgKuerzel);
    txtPersKreditBetrag = edit("txtPersKreditBetrag", srcPersKredit, KreditBetrag);
    txtAktSaldo = edit("txtAktSaldo", srcPersKreditKto, KreditAktStand);
    txtSumZhlg = edit("txtSumZhlg", srcPersKreditKto, KreditSumZhlg);
    txtSumZins = edit("txtSumZins", srcPersKreditKto, KreditSumZins);
    // The balance and sums are read-only; refreshSums recalculates them after the plan changes.
    for (CDbEdit *sum : {txtAktSaldo, txtSumZhlg, txtSumZins})
        sum->setEnabled(false);
    txtPersKreditDisagio = edit("txtPersKreditDisagio", srcPersKredit, KreditDisagio);
    txtPersKreditMaxSoTi = edit("txtPersKreditMaxSoTi", srcPersKredit, KreditMaxSotiJahr);

    grid->addWidget(chkFremdvertrag, 0, 1, 1, 2);
    row(1, 0, "Person:", cboPersKreditKtoPerson);
    row(1, 1, "Sonstige(r) KN:", txtPersKreditKNSonst);
    row(2, 0, "Bezeichnung:", txtPersKreditBez);
    row(2, 1, "Kreditart:", cboPersKreditArt);
    row(3, 0, "Berater:", txtPersKreditBerater);
    row(3, 1, "Bank:", cboPersKreditKtoBLZ, cmdBankSuche);
    grid->addWidget(txtPersKreditKtoBankBez, 4, 4, 1, 2);
    row(4, 0, "Kontonummer:", txtPersKreditKtoNr);
    row(5, 0, "Beginn:", txtPersKreditKtoBeginn);
    row(5, 1, "Währung:", cboPersKreditWhrg, cmdWhrgSuche);
    row(6, 0, "Betrag:", txtPersKreditBetrag);
    row(6, 1, "Akt. Saldo:", txtAktSaldo);
    row(7, 0, "Disagio:", txtPersKreditDisagio);
    row(7, 1, "Gesamtzahlung:", txtSumZhlg);
    row(8, 0, "max. Sondertilg./Jahr:", txtPersKreditMaxSoTi);
    row(8, 1, "Zinsen gesamt:", txtSumZins);
    row(9, 0, "Bemerkungen:", memoPersKreditBmrkg);
    grid->addWidget(memoPersKreditBmrkg, 9, 1, 1, 5);
    // The two control columns, 1 and 4, take the extra width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    pgPersKreditZhlgDaten = new QTabWidget(ContentArea());
    pgPersKreditZhlgDaten->setObjectName(QStringLiteral("pgPersKreditZhlgDaten"));
    pgPersKreditZhlgDaten->setTabPosition(QTabWidget::West);
    content->addWidget(pgPersKreditZhlgDaten, 1);
    const auto dataGrid = [](QWidget *parent, const char *name, CDataSource *source) {
        auto *g = new CDbGrid(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->SetDataSource(source);
        g->SetAdjustColumnsOnResize(true);
        return g;
    };

    // The page widgets have no parent at first; addTab reparents them to the tab widget.
    auto *conditionsPage = new QWidget;
    auto *conditionsLayout = new QVBoxLayout(conditionsPage);
    grdPersKreditZhlgKond =
        dataGrid(conditionsPage, "grdPersKreditZhlgKond", srcPersKreditZhlgKond);
    grdPersKreditZhlgKond->SetDBActionAutoPopup(true);
    for (const auto &[field, title] : {std::pair{ZhlgKondVon, "Von"},
                                       {ZhlgKondBis, "Bis"},
                                       {ZhlgKondZins, "Zinssatz"},
                                       {ZinsberechDesc, "Zinsberechnung"},
                                       {ZinsBindgDesc, "Festzins j/n"},
                                       {TilgungDesc, "mit Tilgung"},
                                       {ZhlgKondTilgSatz, "Tilgungssatz (fest)"},
                                       {ZhlgKondRate, "Annuität"},
                                       {ZhlgKondErsteZhlg, "Erste Zahlung"},
                                       {ZahlweiseDesc, "Zahlweise"},
                                       {ZhlgKondStErg, "St.Erg (% des Zinses)"}})
        grdPersKreditZhlgKond->AddColumn(field, QString::fromUtf8(title));
    conditionsLayout->addWidget(grdPersKreditZhlgKond);
    pgPersKreditZhlgDaten->addTab(conditionsPage, QStringLiteral("Zahlungskonditionen"));

    auto *schedulePage = new QWidget;
    auto *scheduleLayout = new QVBoxLayout(schedulePage);
    auto *planButtons = new QHBoxLayout;
    cmdPersWPUmsatzAkt =
        button(schedulePage, "cmdPersWPUmsatzAkt", QStringLiteral("Generieren"),
               QStringLiteral("Zahlungsplan anhand den Zahlungskonditionen (neu) generieren"));
    cmdPersWPUmsatzDel = button(schedulePage, "cmdPersWPUmsatzDel", QStringLiteral("Löschen"),
                                QStringLiteral("Zahlungsplan löschen"));
    cmdPersWPUmsatzAktCurrent =
        button(schedulePage, "cmdPersWPUmsatzAktCurrent", QStringLiteral("Ab Umsatz"),
               QStringLiteral("Zahlungsplan ab dem markierten Umsatz (neu) generieren"));
    for (QToolButton *b : {cmdPersWPUmsatzAkt, cmdPersWPUmsatzDel, cmdPersWPUmsatzAktCurrent})
        planButtons->addWidget(b);
    planButtons->addStretch(1);
    scheduleLayout->addLayout(planButtons);
    grdPersKreditUmsatz = dataGrid(schedulePage, "grdPersKreditUmsatz", srcPersKreditUmsatz);
    grdPersKreditUmsatz->SetDBActionAutoPopup(true);
    for (const auto &[field, title] : {std::pair{UmsatzDatum, "Datum"},
                                       {UmsatzRate, "Zahlung"},
                                       {UmsatzZins, "Zins"},
                                       {UmsatzStErg, "Stl. Erg."},
                                       {UmsatzTilgung, "Tilgung"},
                                       {UmsatzSoTi, "Sondertilgung"},
                                       {UmsatzRest, "Kreditsaldo"}})
        grdPersKreditUmsatz->AddColumn(field, QString::fromUtf8(title));
    scheduleLayout->addWidget(grdPersKreditUmsatz);
    pgPersKreditZhlgDaten->addTab(schedulePage, QStringLiteral("Zahlungsplan / Umsätze"));

    auto *vehiclesPage = new QWidget;
    auto *vehiclesLayout = new QVBoxLayout(vehiclesPage);
    auto *toolBar = new QHBoxLayout;
    tbtnKreditTilgZufuegen = button(vehiclesPage, "tbtnKreditTilgZufuegen",
                                    QStringLiteral("Hinzufügen"), QStringLiteral("Hinzufügen"));
    // Bound to the vehicle source to delete a row. It starts disabled, and ApplyRules allows or
    // denies deletion on the vehicle table.
    tbtnKreditTilgEntf = new CDbToolButton(cDbDelete, srcKreditTilgung, vehiclesPage);
    tbtnKreditTilgEntf->setObjectName(QStringLiteral("tbtnKreditTilgEntf"));
    tbtnKreditTilgEntf->setText(QStringLiteral("Entfernen"));
    tbtnKreditTilgEntf->setEnabled(false);
    cmdKreditTilgAnzeige =
        button(vehiclesPage, "cmdKreditTilgAnzeige", QStringLiteral("Anlage anzeigen"),
               QStringLiteral("Anlage anzeigen"));
    for (QToolButton *b : {tbtnKreditTilgZufuegen, static_cast<QToolButton *>(tbtnKreditTilgEntf),
                           cmdKreditTilgAnzeige})
        toolBar->addWidget(b);
    toolBar->addStretch(1);
    vehiclesLayout->addLayout(toolBar);
    grdKreditTilgung = dataGrid(vehiclesPage, "grdKreditTilgung", srcKreditTilgung);
    // Vehicles cannot be typed in; rows come only from takeOverVehicle.
    grdKreditTilgung->SetReadOnly(true);
    for (const auto &[field, title] : {std::pair{TilgBetArtBez, "Beteiligungsart"},
                                       {TilgAnlageBez, "Anlagename"},
                                       {TilgAnlageNr, "Anlagenr."},
                                       {TilgAnlageBeginn, "Beginn"},
                                       {TilgAnlageEnde, "Ende"},
                                       {TilgAnlageEinz, "Anlagesumme"},
                                       {TilgAnlageStand, "Akt. Stand"}})
        grdKreditTilgung->AddColumn(field, QString::fromUtf8(title));
    vehiclesLayout->addWidget(grdKreditTilgung);
    pgPersKreditZhlgDaten->addTab(vehiclesPage, QStringLiteral("Mittelherkunft Tilgung"));

    auto *collateralPage = new QWidget;
    auto *collateralLayout = new QVBoxLayout(collateralPage);
    grdPersKrSich = dataGrid(collateralPage, "grdPersKrSich", srcPersKreditSich);
    grdPersKrSich->SetDBActionAutoPopup(true);
    grdPersKrSich->AddColumn(SichBez, QStringLiteral("Bezeichnung/Sicherheit"));
    grdPersKrSich->AddColumn(SichWert, QStringLiteral("Wert in Kreditwährung"));
    collateralLayout->addWidget(grdPersKrSich);
    pgPersKreditZhlgDaten->addTab(collateralPage, QStringLiteral("Sicherheiten"));
}

// --- answers to the asset base form ------------------------------------------------------------

void TFrmVxPersKredit::GetLetterObjectTypes(Variant &groups)
{
    groups = Variant(QVariantList{3, 15});
}

CClientDataSet *TFrmVxPersKredit::GetPersonDataSet()
{
    return m_persons;
}

void TFrmVxPersKredit::GetPersonIdFieldName(QString &name)
{
    name = PersonsSchema::PersKtoPersId;
}

void TFrmVxPersKredit::GetContractIdFieldName(QString &name)
{
    name = KreditId;
}

int TFrmVxPersKredit::GetAssetTypeId()
{
    // The loan table decides the asset type. Its second result is read into a local and not used.
    bool countsAsAsset = false;
    return m_loan->GetAssetType(countsAsAsset);
}

// --- state --------------------------------------------------------------------------------------

LoanFormState TFrmVxPersKredit::CurrentState() const
{
    LoanFormState state;
    state.accountEditing = editing(m_account);
    state.queryMode = m_account->QueryMode();
    // Without a row the record number is 0, so planFromRow is false.
    state.scheduleRecNo = hasRow(m_schedule) ? m_schedule->RecNo() : 0;
    state.scheduleEditing = editing(m_schedule);
    return state;
}

void TFrmVxPersKredit::ApplyRules()
{
    const LoanFormEnabling rules = LoanFormRules(CurrentState());
    for (CDbGrid *grid : {grdPersKreditZhlgKond, grdPersKreditUmsatz, grdPersKrSich}) {
        // The grids of conditions, plan and collaterals follow the rules, and auto edit follows
        // each grid's read-only flag.
        grid->SetReadOnly(!rules.detailsWritable);
        grid->DataSource()->SetAutoEdit(!grid->ReadOnly());
    }
    tbtnKreditTilgZufuegen->setEnabled(rules.detailsWritable);
    const quint8 remove = DbTableAction::Delete;
    // Only the Delete bit of the allowed actions is set or cleared, and all other bits are kept.
    m_vehicles->SetAllowedActions(rules.detailsWritable
                                      ? quint8(m_vehicles->AllowedActions() | remove)
                                      : quint8(m_vehicles->AllowedActions() & ~remove));
    tbtnKreditTilgEntf->SetDataSource(srcKreditTilgung);
    cmdPersWPUmsatzAkt->setEnabled(rules.planButtons);
    cmdPersWPUmsatzDel->setEnabled(rules.planButtons);
    cmdPersWPUmsatzAktCurrent->setEnabled(rules.planFromRow);
    // In query mode the loan fields edit the account source, which carries the loan columns copied
    // in CreateLoanTables. Otherwise they edit the loan source.
    SetLoanFieldsSource(rules.loanFieldsOnAccount ? srcPersKreditKto : srcPersKredit);
}

void TFrmVxPersKredit::SetLoanFieldsSource(CDataSource *source)
{
    // Only controls whose source differs are rebound, so repeated state changes leave bound
    // controls alone.
    for (CDbEdit *control : {txtPersKreditBez, txtPersKreditBerater, txtPersKreditMaxSoTi,
                             txtPersKreditBetrag, txtPersKreditDisagio})
        if (control->DataSource() != source)
            control->SetDataSource(source);
    for (CDbLookupComboBox *control : {cboPersKreditArt, cboPersKreditWhrg})
        if (control->DataSource() != source)
            control->SetDataSource(source);
}

void TFrmVxPersKredit::srcPersKreditKtoStateChange()
{
    ApplyRules();
}

void TFrmVxPersKredit::srcPersKreditUmsatzStateChange()
{
    // Only the "from row" button depends on the plan's own state and current row.
    cmdPersWPUmsatzAktCurrent->setEnabled(LoanFormRules(CurrentState()).planFromRow);
}

void TFrmVxPersKredit::srcPersKreditUmsatzDataChange()
{
    // A data change may move the current plan row, which decides the "from row" button. While a
    // plan row is edited, this is skipped.
    if (!editing(m_schedule))
        srcPersKreditUmsatzStateChange();
}

// --- the editing unit ---------------------------------------------------------------------------

void TFrmVxPersKredit::UnitDetailJoined(CDbTable &detail, bool masterInserted)
{
    // Only the loan joining the unit needs a row prepared.
    if (&detail != m_loan)
        return;
    if (masterInserted) {
        // A new account takes the person the person list is positioned on, and gets a new loan
        // row.
        if (hasRow(m_persons))
            m_account->SetPersonId(intOf(*m_persons, PersonId));
        m_loan->Append();
    } else if (m_loan->Active() && m_loan->IsEmpty()) {
        // An account without its loan row gets one.
        m_loan->Append();
    } else if (!editing(m_loan)) {
        // An existing account with a loan row puts that row into edit, if it is not in edit
        // already.
        m_loan->Edit();
    }
}

void TFrmVxPersKredit::UnitCommitted()
{
    // The caption field is cleared while the saved account row and its details are re-read, and
    // set again afterwards.
    SetCaptionField(QString());
    m_account->RefreshRecord(PersonsSchema::PersKtoId, false);
    m_account->RefreshDetails();
    SetCaptionField(KreditBez);
}

// The loan's save works from its plan and conditions (the rests after a changed amount, the
// expiry follow-up): a row of either still being entered is posted before the loan is.
void TFrmVxPersKredit::BeforePost(CClientDataSet &dataSet)
{
    // Pending rows are posted only for the account, while it is in a transaction outside query
    // mode. The base class's BeforePost follows.
    if (&dataSet == m_account && m_account->InTransaction() && !m_account->QueryMode())
        for (CDbTable *detail :
             {static_cast<CDbTable *>(m_conditions), static_cast<CDbTable *>(m_schedule)})
            if (editing(detail))
                detail->Post();
    TFrmVxPersAssetBasis::BeforePost(dataSet);
}

void TFrmVxPersKredit::AfterPost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterPost(dataSet);
    if (&dataSet == m_conditions) {
        // The posted row is remembered by id, the set is sorted again by start and end, and the
        // row is located, so the cursor stays on the row just posted.
        const int id = intOf(*m_conditions, ZhlgKondId);
        m_conditions->SortBy(Variant(QVariantList{ZhlgKondVon, ZhlgKondBis}));
        m_conditions->Locate(ZhlgKondId, id);
    } else if (&dataSet == m_schedule && !m_schedule->Building()) {
        const int id = intOf(*m_schedule, UmsatzId);
        m_schedule->SortBy(UmsatzDatum);
        m_schedule->Locate(UmsatzId, id);
    }
}

// --- the payment plan ---------------------------------------------------------------------------

void TFrmVxPersKredit::refreshSums()
{
    // Skipped while the account is edited.
    if (editing(m_account))
        return;
    m_account->DisableControls();
    // The guard turns the controls back on even when the recalculation throws.
    const auto enable = MakeCleanupGuard([this] { m_account->EnableControls(); });
    m_loan->RecalcFields();
    // Calculated again without reading the rows, and shown once the controls are back.
    m_account->Refresh();
}

// A loan entered in this edit has no stored row yet that the plan could be built on: it is
// posted into the account's cached transaction (nothing reaches the database before the
// account is saved) and stays in edit.
void TFrmVxPersKredit::prepareLoanForPlan()
{
    // Only a loan in insert state needs the post; a loan already stored is left as it is.
    if (m_loan->State() != CDataSetState::Insert)
        return;
    m_loan->Post();
    m_loan->Edit();
}

void TFrmVxPersKredit::cmdPersWPUmsatzAktClick()
{
    // A condition still being entered is posted first, so the plan is built with it.
    if (editing(m_conditions))
        m_conditions->Post();
    prepareLoanForPlan();
    {
        // The wait cursor ends with this block, before the sums are refreshed.
        [[maybe_unused]] HourGlass busy;
        m_loan->BuildLoanSchedule(QDate(), Money::fromInt(-1));
        // After a build, the plan grid starts on its first row.
        if (m_schedule->Active())
            m_schedule->First();
    }
    refreshSums();
}

void TFrmVxPersKredit::cmdPersWPUmsatzDelClick()
{
    // A plan row being edited is cancelled before the plan is deleted.
    if (editing(m_schedule))
        m_schedule->Cancel();
    {
        [[maybe_unused]] HourGlass busy;
        // The grid would move the cursor under the walk of the deletion, leaving rows behind.
        m_schedule->DisableControls();
        const auto enable = MakeCleanupGuard([this] { m_schedule->EnableControls(); });
        // The deletion is called with a null date.
        m_loan->DeleteScheduleFrom(QDate());
    }
    refreshSums();
}

void TFrmVxPersKredit::cmdPersWPUmsatzAktCurrentClick()
{
    if (editing(m_conditions))
        m_conditions->Post();
    // Needs a positioned plan row; without one the button does nothing.
    if (!hasRow(m_schedule) || m_schedule->RecNo() <= 0)
        return;
    {
        [[maybe_unused]] HourGlass busy;
        const int id = intOf(*m_schedule, UmsatzId);
        const QDate date = FieldDate(*m_schedule, UmsatzDatum);
        const Money rest = m_schedule->GetRowRest();
        // A row dated today or earlier marks the loan's balance view as stale.
        if (date.isValid() && Clock::Today() >= date)
            m_loan->MarkBalanceViewStale();
        // The plan is rebuilt from the day after the row's date, with the row's rest as the
        // starting amount. For a row dated on day D, the new rows start at D + 1. The row is then
        // located again by its id.
        m_loan->BuildLoanSchedule(date.isValid() ? date.addDays(1) : QDate(), rest);
        m_schedule->Locate(UmsatzId, id);
    }
    refreshSums();
}

// --- bank, currency and repayment vehicles ------------------------------------------------------

int TFrmVxPersKredit::accountPersonId() const
{
    // 0 when the account has no row and is not edited. An account being inserted still yields the
    // person it has.
    return hasRow(m_account) || editing(m_account) ? intOf(*m_account, PersonsSchema::PersKtoPersId)
                                                   : 0;
}

bool TFrmVxPersKredit::loanEdited() const
{
    return editing(m_loan);
}

void TFrmVxPersKredit::cmdBankSucheClick()
{
    // Works only while the account is edited outside query mode.
    if (!editing(m_account) || m_account->QueryMode())
        return;
    const std::optional<VxBankChoice> chosen =
        bankPicker() ? bankPicker()() : TFrmVxBankSuche::PickBank(true);
    // A cancelled pick, or an id of 0 or less, leaves the account unchanged.
    if (!chosen || chosen->id <= 0)
        return;
    // A bank entered since the list was read: the list is read again so that the box shows it.
    if (!m_banks->Active() || Var::isNullOrEmpty(m_banks->Lookup(PersonsSchema::BankId, chosen->id,
                                                                 PersonsSchema::BankId)))
        m_banks->Reopen();
    m_account->SetBankId(chosen->id);
}

void TFrmVxPersKredit::cmdWhrgSucheClick()
{
    // The currency form is opened once and reused while m_currencyForm still points to it.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        if (!m_currencyForm)
            return;
    }
    CDbTable *currencies = currentTable(m_currencyForm);
    // The form is restricted to the loan's currency only when its current table is the currency
    // table and the loan has a currency; this works in any state.
    const int currencyId = hasRow(m_loan) || loanEdited() ? m_loan->GetCurrencyId() : 0;
    if (currencies &&
        currencies->TableName().compare(CurrencySchema::WhrgTable, Qt::CaseInsensitive) == 0 &&
        currencyId > 0)
        RestrictAndReopen(currencies, CurrencySchema::WhrgId, currencyId);
    m_currencyForm->BringToFront();
}

void TFrmVxPersKredit::tbtnKreditTilgZufuegenClick()
{
    // The asset overview form is opened once and reused while m_overviewForm still points to it.
    if (!m_overviewForm) {
        m_overviewForm = OpenForm(OverviewFormClass);
        if (!m_overviewForm)
            return;
    }
    TFrmBase *overview = m_overviewForm;
    CDbTable *persons = currentTable(overview);
    const int personId = accountPersonId();
    // Without a person on the account, the overview form is only brought to the front,
    // unrestricted.
    if (persons && personId > 0) {
        RestrictAndReopen(persons, PersonId, personId);
        // Assets only: the repayment comes from the person's own assets.
        overview->setProperty("TypeGroups", QVariantList{1});
        // The partner box is unchecked and locked, and the chart button hidden; both are found by
        // their text or tooltip.
        if (auto *partner = childWithText<QCheckBox>(overview, QStringLiteral("Partner "
                                                                              "hinzufügen"))) {
            partner->setChecked(false);
            partner->setEnabled(false);
        }
        if (auto *charts =
                childWithText<QAbstractButton>(overview, QStringLiteral("Grafiken anzeigen")))
            charts->setVisible(false);
        // The person list is read again after the settings above, so it opens with them in place.
        persons->Reopen();
    }
    overview->BringToFront();
}

void TFrmVxPersKredit::cmdKreditTilgAnzeigeClick()
{
    // Needs a vehicle row with a kind; otherwise nothing opens.
    if (!hasRow(m_vehicles))
        return;
    const int kindId = intOf(*m_vehicles, TilgBetArtId);
    if (kindId <= 0)
        return;
    // The kind's row names the form class to open. The table is owned by the unique_ptr and freed
    // on return.
    std::unique_ptr<CDbTable> kinds =
        CDbTable::CreateForTable(MasterDataSchema::BetArtTable, false, false);
    kinds->SelectAllColumns(false);
    RestrictAndReopen(kinds.get(), MasterDataSchema::BetTypId, kindId);
    if (kinds->IsEmpty())
        return;
    const QString formClass = kinds->FieldByName(MasterDataSchema::BetTypFormCls).AsString();
    TFrmBase *form = OpenForm(formClass);
    if (!form)
        return;
    auto *asset = qobject_cast<TFrmVxPersAssetBasis *>(form);
    // Only asset forms can be pointed at a contract; any other form is closed and deleted again.
    if (!asset) {
        form->close();
        form->deleteLater();
        return;
    }
    const int personId = accountPersonId();
    // The asset form's person list is restricted to the account's person when there is one.
    if (auto *persons = qobject_cast<CDbTable *>(asset->GetPersonDataSet());
        persons && personId > 0)
        RestrictAndReopen(persons, PersonId, personId);
    auto *contracts = qobject_cast<CDbTable *>(asset->GetContractDataSet());
    QString idColumn;
    asset->GetContractIdFieldName(idColumn);
    if (contracts && !idColumn.isEmpty()) {
        const int assetId = intOf(*m_vehicles, TilgAnlageId);
        CDbTable *current = currentTable(asset);
        if (assetId > 0) {
            // When the contracts are the form's current table, restricting and reopening that
            // table shows the one contract.
            if (contracts == current) {
                RestrictAndReopen(contracts, idColumn, assetId);
            } else {
                // Otherwise the contracts get an "id = literal" condition, the current table is
                // reopened, and the contract is located.
                CStmt &stmt = *contracts->Stmt();
                stmt.ClearConditions(false);
                // The id column is added as a condition-only attribute when the statement lacks
                // it, so the condition has a column to filter on.
                if (!stmt.FindAttribute(idColumn) && stmt.Table())
                    stmt.AddAttribute(idColumn, true)
                        ->AddItem(StmtItemKind::Column, stmt.Table()->Alias(), idColumn);
                stmt.SetLiteral(QStringLiteral("Val_") + idColumn, assetId);
                stmt.AddCondition(idColumn, QStringLiteral("="), QStringLiteral("Val_") + idColumn);
                if (current)
                    current->Reopen();
                contracts->Locate(idColumn, assetId);
            }
        } else if (contracts == current) {
            contracts->Reopen();
        } else if (current) {
            current->Reopen();
        }
    }
    asset->BringToFront();
}

void TFrmVxPersKredit::takeOverCurrency(TFrmBase *child)
{
    CDbTable *currencies = currentTable(child);
    // Taken over only while the loan is edited and the child's current table has a row.
    if (!loanEdited() || !hasRow(currencies))
        return;
    const int chosen = intOf(*currencies, CurrencySchema::WhrgId);
    // An id of 0 or less, or the loan's own currency, changes nothing.
    if (chosen <= 0 || chosen == m_loan->GetCurrencyId())
        return;
    // The currency list is read again before the id is set, so it also holds a currency entered in
    // the child form.
    m_whrg->Reopen();
    m_loan->SetCurrencyId(chosen);
}

void TFrmVxPersKredit::takeOverVehicle(TFrmBase *child)
{
    if (!loanEdited())
        return;
    CDbTable *persons = currentTable(child);
    // The child's current person must be the account's person, so a vehicle of another person is
    // not taken over.
    if (!hasRow(persons) || intOf(*persons, PersonId) != accountPersonId())
        return;
    CClientDataSet *assets = overviewAssets(child);
    if (!hasRow(assets) || assets->RecNo() <= 0)
        return;
    // The vehicle's kind and asset come from the overview's current asset row.
    const int kindId = intOf(*assets, OverviewTypeId);
    const int assetId = intOf(*assets, OverviewAssetId);
    // A vehicle row being edited is cancelled first, then the new row is appended and posted in
    // one go.
    if (editing(m_vehicles))
        m_vehicles->Cancel();
    m_vehicles->Append();
    m_vehicles->FieldByName(TilgBetArtId).SetValue(kindId);
    m_vehicles->FieldByName(TilgAnlageId).SetValue(assetId);
    m_vehicles->Post();
}

void TFrmVxPersKredit::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (!child)
        return;
    // The currency and overview forms hand over their choice only on reason 1, outside
    // destruction. Their pointers are reset in every case, so the next click opens a fresh form.
    if (child == m_currencyForm.data()) {
        if (reason == 1 && !m_destroying)
            takeOverCurrency(child);
        m_currencyForm = nullptr;
    } else if (child == m_overviewForm.data()) {
        if (reason == 1 && !m_destroying)
            takeOverVehicle(child);
        m_overviewForm = nullptr;
    } else if (reason == 1 && !m_destroying && m_vehicles->Active() &&
               !m_vehicles->InTransaction()) {
        // A contract shown from a vehicle may have changed what the vehicle shows.
        m_vehicles->Reopen();
    }
}
