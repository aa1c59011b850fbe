/*
 * Backs a person's account-based asset: an account table inner-joined to its contract table, plus
 * the account's transactions, edited as one unit of the asset base form. The constructor opens the
 * person, bank, currency and transaction-kind lists. SetUpAccount then builds the join and the
 * lookups on them, and SetUpSources, which needs the account set by SetUpAccount, binds the data
 * sources. Before an edit the contract is read again; when the unit is joined, a contract row is
 * appended or put in edit. Deleting an account runs in a transaction of its own, committed after
 * the delete or rolled back on error. The bank and currency pickers write their choice into the
 * account or contract being edited.
 */
#include "assets/forms/TFrmVxPersKtoAnlage.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "VxError.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxAccountTransactions.h"
#include "assets/VxPersAssetKto.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"
#include "table/ReopenKeepingRows.h"

#include <QGuiApplication>

namespace {

// The person column shown in the account's person lookup.
const QString AccountPersonName = QStringLiteral("VxPersonConcatedName");

// One picker is shared by every instance of the form. It stays empty until SetBankPicker fills it,
// and while empty the real bank search runs.
TFrmVxPersKtoAnlage::BankPicker &bankPicker()
{
    static TFrmVxPersKtoAnlage::BankPicker picker;
    return picker;
}

bool editing(const CClientDataSet *dataSet)
{
    // A null or inactive data set counts as not editing.
    return dataSet && dataSet->Active() && dataSet->IsEditing();
}

bool hasRow(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

int intOf(const CClientDataSet &dataSet, const QString &column)
{
    // Missing or null gives 0; callers treat 0 or less as no choice.
    const CField *field = dataSet.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

CDbTable *currentTable(TFrmBase *form)
{
    // Null when there is no form or source, or when the source's data set is not a CDbTable.
    CDataSource *source = form ? form->CurrentSource() : nullptr;
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

template <typename Control> bool rebind(QWidget *widget, CDataSource *source)
{
    // Returns false for a widget of another type, so the caller's || chain tries the next control
    // type. The source is set only when it differs from the current one.
    auto *control = qobject_cast<Control *>(widget);
    if (!control)
        return false;
    if (control->DataSource() != source)
        control->SetDataSource(source);
    return true;
}

} // namespace

void TFrmVxPersKtoAnlage::SetBankPicker(BankPicker picker)
{
    // Applies to all instances; an empty picker brings back the real bank search.
    bankPicker() = std::move(picker);
}

TFrmVxPersKtoAnlage::TFrmVxPersKtoAnlage(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    // An unregistered person class stops construction here. Otherwise the table is released from
    // the unique_ptr and parented to the form, which owns it from then on.
    if (!persons)
        throw VxError(QStringLiteral("Die Tabellenklasse „VxPerson“ ist nicht registriert."));
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    // The concatenated name is "Name, Vorname": sorted by its parts on the server.
    m_persons->Stmt()->AddSort(PersonsSchema::PersonName);
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));
    m_persons->Reopen();
    m_banks = openList(PersonsSchema::BankTable, PersonsSchema::BankBLZ);
    m_whrg = openList(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel);
    m_txnKinds = openList(SecuritiesSchema::FAUmsatzArtTable, SecuritiesSchema::FAUmsatzArtBez);
}

TFrmVxPersKtoAnlage::~TFrmVxPersKtoAnlage()
{
    m_destroying = true;
    GenerationEnded();
}

CDbTable *TFrmVxPersKtoAnlage::openList(const QString &table, const QString &sortColumn)
{
    // Each list is owned by the form through its Qt parent. An empty sort column leaves the list
    // in the table's own order.
    CDbTable *list = CDbTable::CreateForTable(table, false, false).release();
    list->setParent(this);
    list->SelectAllColumns();
    if (!sortColumn.isEmpty())
        list->Stmt()->AddSort(sortColumn);
    list->Reopen();
    return list;
}

void TFrmVxPersKtoAnlage::JoinContract(CDbTable &account, CDbTable &contract,
                                       const QString &contractAccountColumn)
{
    CStmt &stmt = *account.Stmt();
    // The account gets the alias that the join and the copied attributes below refer to.
    stmt.Table()->SetAlias(AccountAlias);
    account.SelectAllColumns(true);
    // An account without its contract row is not listed.
    stmt.AddJoin(contract.TableName(), StmtJoinType::Inner, AccountAlias, ContractAlias,
                 PersonsSchema::PersKtoId, contractAccountColumn);
    contract.SelectAllColumns(true);
    // Only attributes made of a single plain column are copied, under the contract alias, keeping
    // their condition-only flag. Computed attributes are skipped, and so is any name the account
    // statement already has, so on a name clash the account's own column wins.
    for (const auto &attribute : contract.Stmt()->Attributes()) {
        if (attribute->ItemCount() != 1 || attribute->Item(0)->ItemKind() != StmtItemKind::Column ||
            stmt.FindAttribute(attribute->Name()))
            continue;
        stmt.AddAttribute(attribute->Name(), attribute->ConditionOnly())
            ->AddItem(StmtItemKind::Column, ContractAlias, attribute->Item(0)->Value());
    }
}

void TFrmVxPersKtoAnlage::SetUpAccount(VxPersAssetKto *account, CDbTable *contract,
                                       const QString &contractAccountColumn,
                                       VxAccountTxnTable *transactions)
{
    m_account = account;
    m_contract = contract;
    m_transactions = transactions;
    JoinContract(*m_account, *m_contract, contractAccountColumn);
    m_account->AddLookupColumn(BankLookup, PersonsSchema::PersKtoBLZ, PersonsSchema::BankId,
                               PersonsSchema::BankBez, CFieldType::Text, m_banks, 70);
    m_account->AddLookupColumn(PersonLookup, PersonsSchema::PersKtoPersId, PersonsSchema::PersonId,
                               AccountPersonName, CFieldType::Text, m_persons, 105);
    // The transaction table's column names come from its Columns(), since they differ by table.
    const VxAccountTxnColumns &columns = m_transactions->Columns();
    m_transactions->SelectAllColumns(true);
    m_transactions->AddLookupColumn(TxnKindLookup, columns.kind, SecuritiesSchema::FAUmsatzArtId,
                                    SecuritiesSchema::FAUmsatzArtBez, CFieldType::Text, m_txnKinds,
                                    50);
    // Newest first from the first read on, in place of the table's own order (oldest first),
    // as the rows stand after each post.
    m_transactions->Stmt()->ClearSort();
    m_transactions->Stmt()->AddSort(columns.date, true);
    m_transactions->Stmt()->AddSort(columns.id, true);
    // Field definitions are loaded only after the join and all lookups are in place, so they
    // include those columns.
    for (CDbTable *table :
         {static_cast<CDbTable *>(m_account), m_contract, static_cast<CDbTable *>(m_transactions)})
        table->LoadFieldDefs();
}

void TFrmVxPersKtoAnlage::SetUpSources(CDataSource *account, CDataSource *contract)
{
    m_accountSource = account;
    m_contractSource = contract;
    SetDataSource(account);
    SetUnitMaster(m_account, account);
    // Account rows are tied to the person list through the account's person id.
    LinkContractsToPersonList(m_account, PersonsSchema::PersKtoPersId);
}

void TFrmVxPersKtoAnlage::BindContractControls()
{
    // In query mode the contract controls bind to the account source, whose statement carries the
    // joined contract columns, so a search by example filters accounts. Otherwise they edit the
    // contract table itself.
    CDataSource *source = m_account && m_account->QueryMode() ? m_accountSource : m_contractSource;
    for (QWidget *control : std::as_const(m_contractControls))
        rebind<CDbEdit>(control, source) || rebind<CDbLookupComboBox>(control, source) ||
            rebind<CDbCheckBox>(control, source);
}

void TFrmVxPersKtoAnlage::GenerationStarted()
{
    // m_busy makes nested starts push the wait cursor only once. GenerationEnded pops it once,
    // which keeps Qt's override-cursor stack balanced.
    if (m_busy)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = true;
}

void TFrmVxPersKtoAnlage::GenerationEnded()
{
    if (!m_busy)
        return;
    m_busy = false;
    QGuiApplication::restoreOverrideCursor();
}

QString TFrmVxPersKtoAnlage::CaptionFieldName() const
{
    return PersonsSchema::PersKtoNr;
}

bool TFrmVxPersKtoAnlage::ContractEdited() const
{
    return editing(m_contract);
}

// --- answers to the asset base form ------------------------------------------------------------

CClientDataSet *TFrmVxPersKtoAnlage::GetPersonDataSet()
{
    return m_persons;
}

void TFrmVxPersKtoAnlage::GetPersonIdFieldName(QString &name)
{
    name = PersonsSchema::PersKtoPersId;
}

// --- the editing unit ---------------------------------------------------------------------------

// Whether the account has its contract is decided on what the database holds ("insert a
// contract when the account has none", UnitDetailJoined): "Ändern" reads the contract first. A
// contract table not read again (a discard while the server was away) would otherwise be taken
// for none, and the save would write a second contract for the account. Not read, "Ändern" is
// refused and the contract shown stays as it was.
void TFrmVxPersKtoAnlage::BeforeEdit(CClientDataSet &dataSet)
{
    // The check is only for the account: not in query mode, not inside an open transaction, and
    // only with a current row.
    if (&dataSet == m_account && !m_account->QueryMode() && !m_account->InTransaction() &&
        hasRow(m_account)) {
        try {
            ReopenKeepingRows(*m_contract);
        } catch (const VxError &error) {
            // The throw comes before the base BeforeEdit is called, so the edit is refused with
            // the reason attached.
            throw VxError(ContractUnreadText + QStringLiteral("\nTechnischer Grund: ") +
                          error.message());
        }
    }
    TFrmVxPersAssetBasis::BeforeEdit(dataSet);
}

void TFrmVxPersKtoAnlage::UnitDetailJoined(CDbTable &detail, bool masterInserted)
{
    if (&detail != m_contract)
        return;
    // For a new account, the person is taken from the person list's current row, but only if its
    // RecNo lies within 1..RecordCount; then an empty contract row is appended.
    if (masterInserted) {
        if (hasRow(m_persons) && m_persons->RecNo() >= 1 &&
            m_persons->RecNo() <= m_persons->RecordCount())
            m_account->SetPersonId(intOf(*m_persons, PersonsSchema::PersonId));
        m_contract->Append();
    } else if (m_contract->Active() && m_contract->IsEmpty()) {
        m_contract->Append();
    } else if (!editing(m_contract)) {
        m_contract->Edit();
    }
}

void TFrmVxPersKtoAnlage::UnitCommitted()
{
    SetCaptionField(QString());
    // The account row is read again by its PersKtoId, then its details, with the caption field
    // cleared in between and set back afterwards.
    m_account->RefreshRecord(PersonsSchema::PersKtoId, false);
    m_account->RefreshDetails();
    SetCaptionField(CaptionFieldName());
}

void TFrmVxPersKtoAnlage::resortTransactions(int rowKey)
{
    const VxAccountTxnColumns &columns = m_transactions->Columns();
    // Sorted descending by date and then id, matching the order set in SetUpAccount. A key of 0 or
    // less leaves the cursor where the sort puts it.
    m_transactions->SortBy(Variant(QVariantList{columns.date, columns.id}), true);
    if (rowKey > 0)
        m_transactions->Locate(columns.id, rowKey);
}

void TFrmVxPersKtoAnlage::AfterPost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterPost(dataSet);
    // After a transaction is posted, unless the table stays open, the rows are sorted again and
    // the posted row stays current.
    if (&dataSet == m_transactions && !m_transactions->KeepOpen())
        resortTransactions(intOf(*m_transactions, m_transactions->Columns().id));
}

// A deleted account goes in the account's cached transaction too, so that it is removed from
// the database at once (the contract and its details go with it by the foreign keys) and
// nothing stays pending for a later post.
void TFrmVxPersKtoAnlage::BeforeDelete(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeDelete(dataSet);
    // A transaction is started only if none is open. m_deleting records that this form owns it, so
    // AfterDelete and DeleteError act only on their own transaction.
    if (&dataSet == m_account && !m_account->QueryMode() && !m_account->InTransaction()) {
        m_account->StartTransaction();
        m_deleting = true;
    }
}

void TFrmVxPersKtoAnlage::AfterDelete(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterDelete(dataSet);
    if (&dataSet == m_account) {
        // The method does nothing more if this form did not start the transaction or the
        // transaction has already ended.
        if (!m_deleting || !m_account->InTransaction())
            return;
        m_deleting = false;
        try {
            m_account->CommitTransaction();
        } catch (...) {
            // The row is back as the database still holds it.
            m_account->RollbackTransaction();
            // The rollback and reopen bring the deleted row back as the database still holds it,
            // and then the error is passed on.
            m_account->Reopen();
            throw;
        }
        m_account->RefreshDetails();
        return;
    }
    // After a transaction row is deleted, the rows are sorted again around the new current row, or
    // with a key of 0 when none are left.
    if (&dataSet == m_transactions && !m_transactions->KeepOpen())
        resortTransactions(
            hasRow(m_transactions) ? intOf(*m_transactions, m_transactions->Columns().id) : 0);
}

void TFrmVxPersKtoAnlage::DeleteError(CClientDataSet &dataSet, const VxError &error,
                                      CDataAction &action)
{
    TFrmVxPersAssetBasis::DeleteError(dataSet, error, action);
    // A failed delete rolls back the transaction that BeforeDelete opened, so nothing stays
    // pending.
    if (&dataSet == m_account && m_deleting && m_account->InTransaction()) {
        m_deleting = false;
        m_account->RollbackTransaction();
    }
}

// --- bank and currency --------------------------------------------------------------------------

void TFrmVxPersKtoAnlage::cmdBankSucheClick()
{
    // The bank search runs only while the account is being edited and not searched by example.
    if (!editing(m_account) || m_account->QueryMode())
        return;
    const std::optional<VxBankChoice> chosen =
        bankPicker() ? bankPicker()() : TFrmVxBankSuche::PickBank(true);
    // A cancelled search, or an id of 0 or less, leaves the account unchanged.
    if (!chosen || chosen->id <= 0)
        return;
    // A bank entered since the list was read: the list is read again so that the box shows it.
    if (!m_banks->Active() || Var::isNullOrEmpty(m_banks->Lookup(PersonsSchema::BankId, chosen->id,
                                                                 PersonsSchema::BankId)))
        m_banks->Reopen();
    m_account->SetBankId(chosen->id);
}

void TFrmVxPersKtoAnlage::cmdWhrgSucheClick()
{
    // The currency form is opened once and reused while it lives; the QPointer turns null when it
    // is deleted.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        if (!m_currencyForm)
            return;
    }
    CDbTable *currencies = currentTable(m_currencyForm);
    // The currency id is used only when the contract has a row or is being edited; otherwise it is
    // 0 and no restriction is made.
    const int currencyId = hasRow(m_contract) || ContractEdited() ? ContractCurrencyId() : 0;
    // The restriction is applied only if the child's current table is the currency table, compared
    // without case, and the id is above 0.
    if (currencies &&
        currencies->TableName().compare(CurrencySchema::WhrgTable, Qt::CaseInsensitive) == 0 &&
        currencyId > 0)
        RestrictAndReopen(currencies, CurrencySchema::WhrgId, currencyId);
    m_currencyForm->BringToFront();
}

void TFrmVxPersKtoAnlage::takeOverCurrency(TFrmBase *child)
{
    CDbTable *currencies = currentTable(child);
    // The currency is taken over only while the contract is in edit and the child form has a
    // current row.
    if (!ContractEdited() || !hasRow(currencies))
        return;
    const int chosen = intOf(*currencies, CurrencySchema::WhrgId);
    // No change is made for a missing id or the currency already set.
    if (chosen <= 0 || chosen == ContractCurrencyId())
        return;
    // The currency list is read again before the id is set, so a currency added in the child form
    // is found by the box.
    m_whrg->Reopen();
    SetContractCurrencyId(chosen);
}

void TFrmVxPersKtoAnlage::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (child && child == m_currencyForm.data()) {
        // The currency is taken over only for reason 1, and not while this form is being destroyed
        // (m_destroying is set first in the destructor).
        if (reason == 1 && !m_destroying)
            takeOverCurrency(child);
        // The form is forgotten so the next click opens a fresh one.
        m_currencyForm = nullptr;
    }
}
