#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "persons/forms/TFrmVxBankSuche.h"

#include <QPointer>

#include <functional>
#include <optional>

class CDbCheckBox;
class CDbEdit;
class CDbLookupComboBox;
class VxAccountTxnTable;
class VxPersAssetKto;

// The shape both account-based asset forms share (bank deposits, building-society contracts):
//  - one record is an account (alias "t1") inner-joined with its contract (alias "t2"); the
//    contract's single-column items are selected from "t2" under their names, so the overview
//    and query-by-example work on account rows, and an account without a contract is not listed;
//  - account, contract and details are one editing unit of the asset base form; a delete of the
//    account runs in the account's cached transaction too and is committed (the database takes
//    the contract and its details with it) or rolled back;
//  - after the commit the account row is read again by its key; the transaction grid is sorted
//    newest first and stays on the posted row;
//  - the contract controls edit the account's joined columns while the account is searched by
//    example and the contract otherwise;
//  - bank search, currency pick through the currency form, and the hour-glass around the
//    contract's generation.
class TFrmVxPersKtoAnlage : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString AccountAlias = QStringLiteral("t1");
    static inline const QString ContractAlias = QStringLiteral("t2");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString BankLookup = QStringLiteral("BankBez");
    static inline const QString PersonLookup = QStringLiteral("Person");
    static inline const QString TxnKindLookup = QStringLiteral("VxFAUmsatzBez");
    // "Ändern" refused because the contract could not be read first.
    static inline const QString ContractUnreadText =
        QStringLiteral("Der Vertrag kann jetzt nicht geändert werden: seine Angaben lassen sich "
                       "nicht aus der Datenbank lesen. Bitte versuchen Sie es erneut, sobald die "
                       "Datenbank wieder erreichbar ist.");

    explicit TFrmVxPersKtoAnlage(QWidget *owner = nullptr);
    ~TFrmVxPersKtoAnlage() override;

    // The bank search the "..." button runs; tests put their own answer in its place.
    using BankPicker = std::function<std::optional<VxBankChoice>()>;
    static void SetBankPicker(BankPicker picker);

    VxPersAssetKto *AccountTable() const { return m_account; }
    CDbTable *ContractTable() const { return m_contract; }
    VxAccountTxnTable *TransactionTable() const { return m_transactions; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *BankList() const { return m_banks; }
    CDbTable *CurrencyList() const { return m_whrg; }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    CDataSource *AccountSource() const { return m_accountSource; }
    CDataSource *ContractSource() const { return m_contractSource; }

    // Joins the contract table as "t2" to the account statement ("t1") and selects every
    // single-column item of the contract statement from "t2" under its name.
    static void JoinContract(CDbTable &account, CDbTable &contract,
                             const QString &contractAccountColumn);

    // The controls of contract columns follow the account in query mode, else the contract; a
    // control is bound again only when its source differs.
    void BindContractControls();
    QList<QWidget *> ContractControls() const { return m_contractControls; }

    void cmdBankSucheClick();
    void cmdWhrgSucheClick();

    // --- answers to the asset base form ---
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;

    void AfterDelete(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeDelete(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void DeleteError(CClientDataSet &dataSet, const VxError &error, CDataAction &action) override;

protected:
    // The person, bank, currency and transaction-kind lists; the account table (already
    // created by the derived form) joined with the contract, with its lookup columns.
    void SetUpAccount(VxPersAssetKto *account, CDbTable *contract,
                      const QString &contractAccountColumn, VxAccountTxnTable *transactions);
    // The sources of account and contract (the account's becomes the current source).
    void SetUpSources(CDataSource *account, CDataSource *contract);
    void AddContractControl(QWidget *control) { m_contractControls << control; }
    // The hour-glass between the contract's generation start and end (one override cursor).
    void GenerationStarted();
    void GenerationEnded();

    virtual int ContractCurrencyId() const = 0;
    virtual void SetContractCurrencyId(int currencyId) = 0;
    // The caption field put back after the account row is read again.
    virtual QString CaptionFieldName() const;

    void UnitDetailJoined(CDbTable &detail, bool masterInserted) override;
    void UnitCommitted() override;

    bool ContractEdited() const;
    bool Destroying() const { return m_destroying; }
    CDbTable *openList(const QString &table, const QString &sortColumn);

private:
    void takeOverCurrency(TFrmBase *child);
    void resortTransactions(int rowKey);

    VxPersAssetKto *m_account = nullptr;
    CDbTable *m_contract = nullptr;
    VxAccountTxnTable *m_transactions = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_banks = nullptr;
    CDbTable *m_whrg = nullptr;
    CDbTable *m_txnKinds = nullptr;
    CDataSource *m_accountSource = nullptr;
    CDataSource *m_contractSource = nullptr;
    QList<QWidget *> m_contractControls;
    QPointer<TFrmBase> m_currencyForm;
    bool m_busy = false;
    bool m_destroying = false;
    bool m_deleting = false;
};
