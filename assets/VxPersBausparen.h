#pragma once

#include "Money.h"
#include "assets/VxAccountGeneration.h"
#include "assets/VxAccountTransactions.h"
#include "assets/VxPersAccountAsset.h"
#include "assets/VxPersAssetKto.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class VxPersBSV;
class VxPersBSVUmsatz;
class VxPersKredit;
class VxWhrg;

// A person's building-society savings contracts: building-society accounts (VxPersKto of type
// 5), each holding a contract with its transactions. A contract books its due savings
// instalments and its yearly credit interest itself whenever it becomes the current row and
// after its cached transaction commits (GenerateTransactions), up to today or its allocation
// date; from the allocation date on its balance is that of the building loan (a VxPersKredit).
// It answers the asset operations as asset type 7.

// The building-society account.
class VxPersBSVKto : public VxPersAssetKto
{
public:
    explicit VxPersBSVKto(QObject *parent = nullptr);

    // The contracts on the account: the master when the account is a detail of a contract
    // table, else a related table created on first use.
    VxPersBSV *GetContracts();
    void RefreshTaxYears(int oldPersonId) override;

protected:
    void AfterInsertHook() override;
    void OnCalcFieldsHook() override;

private:
    VxPersBSV *m_contracts = nullptr; // owned as related table
};

// A building-society contract (asset type 7). Generation, the dates of its stored rows, cash
// flows and the answers it shares with bank deposits are those of VxPersAccountAsset; its plan
// ends at the allocation date.
class VxPersBSV : public VxPersAccountAsset
{
public:
    using Notify = std::function<void(VxPersBSV &)>;

    explicit VxPersBSV(QObject *parent = nullptr);

    VxPersBSVKto *GetAccount();
    VxPersBSVUmsatz *GetTransactions();
    CDbTable *GetSavingsInterval() override;
    // The running balance of the contract's latest transaction (view
    // VxVwAktuellerPersBSVUmsatz: latest date, then highest key); empty without one.
    std::optional<Money> GetLatestTransaction();
    // The building loan; its row only when the contract names one.
    VxPersKredit *GetLoan();
    VxWhrg *GetCurrency() override;

    int GetId() const;
    int GetAccountId() const;
    Money GetContractSum() const;
    // The savings target; empty when none (Null).
    std::optional<Money> GetTargetSavings() const;
    Money GetCreditRate() const;
    int GetRiskClassId() const;
    int GetLoanId() const;
    Money GetSavingsAmount() const;
    int GetSavingsIntervalId() const;
    QDate GetNextSavingsDate() const;
    bool GetGenerateSavings() const;
    QDate GetNextInterestDate() const;
    QDate GetAllocationDate() const;
    int GetCurrencyId() const;
    int GetSavingsDay() const;
    bool GetGenerateInterest() const;
    void SetId(int id);
    void SetAccountId(int accountId);
    void SetTargetSavings(std::optional<Money> target);
    void SetLoanId(int loanId);
    void SetNextSavingsDate(const QDate &date);
    void SetGenerateSavings(bool on);
    void SetNextInterestDate(const QDate &date);
    void SetCurrencyId(int currencyId);
    void SetSavingsDay(int day);
    void SetGenerateInterest(bool on);

    // The savings and interest plan of the current contract (the allocation date as its end).
    VxAccountGeneration::Plan GetPlan() override;
    // The one credit rate, and the rules of the current contract (its account's opening date,
    // interest on or off).
    QList<VxAccountGeneration::RatePeriod> GenerationRates() override;
    std::unique_ptr<VxAccountGeneration::Rules> GenerationRules() override;

    // ---- generation ----

    // Books the due savings instalments and the interest of the elapsed years up to today (or
    // the allocation date) (VxPersAccountAsset::Generate); OnBeforeGenerate and
    // OnAfterGenerate fire around it, the latter also on failure.
    void GenerateTransactions() { Generate(); }
    // Marks the year for the holder, unless Generating.
    void NoteTaxYear(int year) { MarkTransactionYear(year); }

    Notify OnBeforeGenerate;
    Notify OnAfterGenerate;

    // ---- the asset base ----
    VxAccountTxnTable *TransactionTable() override;
    const VxAccountTxnColumns &TransactionColumns() const override;
    VxPersAssetKto *AccountTable() override;
    int SavingsIntervalId() const override;
    bool HasExpiryFollowUp() override { return false; }
    Money GetCurrentValue() override;
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override;
    QString GetIdFieldName() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    Money GetInvestedAmount() override;
    Money GetVolume() override;
    QString GetKindText() override { return QString(); }
    Money GetContribution() override;
    double GetCurrentRate() override;
    int GetHolderPersonId() override;

protected:
    void GenerationStarting() override;
    void GenerationEnded() override;
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void FieldChangedHook(CField &field) override;
    void OnCalcFieldsHook() override;

private:
    int intervalMonths();
    QDate openingDate();

    VxPersBSVUmsatz *m_transactions = nullptr; // owned as related tables
    CDbTable *m_savingsInterval = nullptr;
    VxPersKredit *m_loan = nullptr;
    VxWhrg *m_currency = nullptr;
    VxPersBSVKto *m_account = nullptr;
};

// A transaction of a contract.
class VxPersBSVUmsatz : public VxAccountTxnTable
{
public:
    explicit VxPersBSVUmsatz(QObject *parent = nullptr);

    // The contract of the rows: the master when it is a contract, else a related contract on
    // the row's contract key, created on first use.
    VxPersBSV *GetContract();
    VxAccountTxnOwner *GetOwner() override;
    std::unique_ptr<VxAccountTxnTable> CreateFresh() const override;

    // The balances of the rows after the row (key, or -1 after a delete) of the contract from
    // the date, up to the first row of the user.
    void RecalcFollowingTransactions(int rowId, int contractId, const QDate &date)
    {
        RecalcBalancesFrom(rowId, contractId, date);
    }
    // The current row's amount plus the balance before it.
    Money GetBalanceAfterAmount(const QDate &date) { return CalcBalance(date); }

    int GetId() const;
    int GetContractId() const;
    QDate GetDate() const;
    Money GetAmount() const;
    Money GetBalance() const;
    bool GetUserDefined() const;
    int GetKindId() const;
    void SetId(int id);
    void SetContractId(int contractId);
    void SetDate(const QDate &date);
    void SetAmount(Money amount);
    void SetBalance(Money balance);
    void SetIsSavings(bool on);
    void SetIsInterest(bool on);
    void SetUserDefined(bool on);
    void SetKindId(int kind);

private:
    VxPersBSV *m_relatedContract = nullptr; // owned as related table
};

// The column names of the contract transactions.
const VxAccountTxnColumns &BuildingSocietyTxnColumns();

// Registers the schema and the classes VxPersBSVKto, VxPersBSV and VxPersBSVUmsatz, in this
// order.
void RegisterBuildingSocietyData();
