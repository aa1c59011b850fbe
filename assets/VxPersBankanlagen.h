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

class VxPersBankanlage;
class VxPersBankanlageKond;
class VxPersBankanlageUmsatz;
class VxWhrg;

// A person's bank deposits: deposit accounts (VxPersKto of type 3), each holding deposits
// (fixed-term and savings deposits, savings plans) with their transactions and dated interest
// rates. A deposit books its due savings instalments and the interest of its elapsed periods
// itself whenever it becomes the current row and after its cached transaction commits
// (GenerateUpToToday); it answers the asset operations as asset type 4.

// The deposit account.
class VxPersBankanlageKto : public VxPersAssetKto
{
public:
    explicit VxPersBankanlageKto(QObject *parent = nullptr);

    // The deposits on the account: the master when the account is a detail of a deposit table,
    // else a related table created on first use.
    VxPersBankanlage *GetDeposits();
    void RefreshTaxYears(int oldPersonId) override;

protected:
    void AfterInsertHook() override;
    void OnCalcFieldsHook() override;

private:
    VxPersBankanlage *m_deposits = nullptr; // owned as related table
};

// A bank deposit (asset type 4). Generation, the dates of its stored rows, cash flows and the
// answers it shares with building-society contracts are those of VxPersAccountAsset.
class VxPersBankanlage : public VxPersAccountAsset
{
public:
    using Notify = std::function<void(VxPersBankanlage &)>;

    explicit VxPersBankanlage(QObject *parent = nullptr);

    VxPersBankanlageUmsatz *GetTransactions();
    VxPersBankanlageKond *GetRateConditions();
    CDbTable *GetSavingsInterval() override;
    CDbTable *GetInterestInterval();
    VxWhrg *GetCurrency() override;
    VxPersBankanlageKto *GetAccount();
    CDbTable *GetKind();
    // The balance of the deposit's latest transaction (view VxVwAktuellerPersBaUmsatz); empty
    // without one.
    std::optional<Money> GetCurrentBalance();

    int GetId() const;
    int GetAccountId() const;
    int GetCurrencyId() const;
    void SetAccountId(int accountId);
    void SetCurrencyId(int currencyId);
    // The savings and interest plan of the current deposit.
    VxAccountGeneration::Plan GetPlan() override;

    // ---- generation ----

    // Books the due savings instalments and the interest of the elapsed periods up to today
    // (VxPersAccountAsset::Generate); OnBeforeGenerate and OnAfterGenerate fire around it, the
    // latter also on failure.
    void GenerateUpToToday() { Generate(); }
    QDate GetLastInterestDate(const QDate &date) { return GetLastInterestDateBefore(date); }
    QDate GetNextInterestDate(const QDate &date) { return GetNextInterestDateAfter(date); }
    QDate GetLastGeneratedSavingsDate(const QDate &date)
    {
        return GetLastGeneratedSavingsDateFrom(date);
    }

    Notify OnBeforeGenerate;
    Notify OnAfterGenerate;

    // The dated rates and the rules the generation runs with.
    QList<VxAccountGeneration::RatePeriod> GenerationRates() override;
    std::unique_ptr<VxAccountGeneration::Rules> GenerationRules() override;

    // ---- cash flows ----

    // The booked rows of the kinds and the projected instalments (FillCashFlows).
    void FillCashFlowsFromTransactions(int y1, int y2, bool currentRowOnly, bool withProjection,
                                       const QList<int> &kinds, int listYear = 0)
    {
        FillCashFlows(y1, y2, currentRowOnly, withProjection, kinds, listYear);
    }
    // The savings instalments of the plan (ProjectInstalments; with dates: after the last
    // booked date and up to the maturity).
    void ProjectSavingsInstalments(int fromYear, int toYear, Money balance, bool withDates,
                                   const QDate &lastDate, int listYear = 0)
    {
        ProjectInstalments(fromYear, toYear, lastDate, withDates, balance, listYear);
    }

    // ---- the asset base ----
    VxAccountTxnTable *TransactionTable() override;
    const VxAccountTxnColumns &TransactionColumns() const override;
    VxPersAssetKto *AccountTable() override;
    int SavingsIntervalId() const override;
    Money GetCurrentValue() override;
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override;
    QString GetIdFieldName() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    Money GetInvestedAmount() override;
    Money GetVolume() override;
    QString GetKindText() override;
    Money GetContribution() override;
    double GetCurrentRate() override;
    int GetHolderPersonId() override;

protected:
    void GenerationStarting() override;
    void GenerationEnded() override;
    void AfterInsertHook() override;
    void FieldChangedHook(CField &field) override;
    void OnCalcFieldsHook() override;

private:
    int intervalMonths(CDbTable *interval);

    VxPersBankanlageUmsatz *m_transactions = nullptr; // owned as related tables
    VxPersBankanlageKond *m_rates = nullptr;
    CDbTable *m_savingsInterval = nullptr;
    CDbTable *m_interestInterval = nullptr;
    VxWhrg *m_currency = nullptr;
    VxPersBankanlageKto *m_account = nullptr;
    CDbTable *m_kind = nullptr;
};

// A transaction of a deposit.
class VxPersBankanlageUmsatz : public VxAccountTxnTable
{
public:
    explicit VxPersBankanlageUmsatz(QObject *parent = nullptr);

    // The deposit of the rows: the master when it is a deposit, else a related deposit on the
    // row's deposit key, created on first use.
    VxPersBankanlage *GetDeposit();
    VxAccountTxnOwner *GetOwner() override;
    std::unique_ptr<VxAccountTxnTable> CreateFresh() const override;

    int GetId() const;
    void SetDepositId(int depositId);

private:
    VxPersBankanlage *m_relatedDeposit = nullptr; // owned as related table
};

// An interest-rate period of a deposit; the rate is held within 0..100 percent.
class VxPersBankanlageKond : public CDbTable
{
public:
    explicit VxPersBankanlageKond(QObject *parent = nullptr);

    int GetId() const;
    void SetDepositId(int depositId);
    QList<VxAccountGeneration::RatePeriod> AllPeriods() const;

protected:
    void AfterInsertHook() override;
    void FieldValidateHook(CField &field) override;
};

// The column names of the deposit transactions.
const VxAccountTxnColumns &DepositTxnColumns();

// Registers the schema and the classes VxPersBankanlageKto, VxPersBankanlage,
// VxPersBankanlageUmsatz and VxPersBankanlageKond, in this order.
void RegisterDepositsData();
