#pragma once

#include "Money.h"
#include "assets/VxAccountGeneration.h"
#include "assets/VxAccountTransactions.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetKto.h"

#include <QDate>

#include <functional>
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

// A building-society contract (asset type 7).
class VxPersBSV : public VxPersAssetBasis, public VxAccountTxnOwner
{
public:
    using Notify = std::function<void(VxPersBSV &)>;

    explicit VxPersBSV(QObject *parent = nullptr);

    VxPersBSVKto *GetAccount();
    VxPersBSVUmsatz *GetTransactions();
    CDbTable *GetSavingsInterval();
    // The running balance of the contract's latest transaction (view
    // VxVwAktuellerPersBSVUmsatz: latest date, then highest key); empty without one.
    std::optional<Money> GetLatestTransaction();
    // The building loan; its row only when the contract names one.
    VxPersKredit *GetLoan();
    VxWhrg *GetCurrency();
    // The sum of the deposits: the amounts of every kind but 4, 7 and 3 ("PersBSVEinz").
    Money GetDepositSum();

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
    VxAccountGeneration::Plan GetPlan();
    // The rules of the current contract (its account's opening date, interest on or off).
    VxAccountGeneration::BuildingSocietyRules GetRules();

    // ---- generation ----

    // Books the due savings instalments and the interest of the elapsed years up to today (or
    // the allocation date), when the table browses, has no cached transaction open and is no
    // detail of a transaction table. OnBeforeGenerate and OnAfterGenerate fire around it, the
    // latter also on failure; a failed run keeps RegenerateFrom.
    void GenerateTransactions();
    // The savings step alone (not while Generating); the next savings date before the run,
    // null when nothing ran.
    QDate GenerateSavingsTransactions();
    // The interest step alone, recomputing from the last interest date before `from`.
    void GenerateInterestTransactions(const QDate &from);
    // The interest of the current contract for the days first..last, unrounded.
    double InterestForPeriod(const QDate &first, const QDate &last);
    // The latest interest row's date before the date; without one the first row's date.
    QDate GetLastInterestDateBefore(const QDate &date);
    // The earliest interest row's date after the date; without one the next interest date
    // (moved on by years until it is not before the date).
    QDate GetNextInterestDateAfter(const QDate &date);
    QDate GetFirstTransactionDate();
    QDate GetLastGeneratedInterestDateFrom(const QDate &date);
    QDate GetLastGeneratedSavingsDateFrom(const QDate &date);
    // Deletes the generated interest rows dated on or after the date; their latest date.
    QDate DeleteGeneratedInterestFrom(const QDate &date);

    bool Generating() const override { return m_generating; }
    void SetGenerating(bool on) override { m_generating = on; }
    void MarkTransactionYear(int year) override { NoteTaxYear(year); }
    void NoteRegenerateFrom(const QDate &date) override;
    // Marks the year for the holder, unless Generating.
    void NoteTaxYear(int year);
    QDate RegenerateFrom() const { return m_regenerateFrom; }
    void SetRegenerateFrom(const QDate &date) { m_regenerateFrom = date; }

    Notify OnBeforeGenerate;
    Notify OnAfterGenerate;

    // ---- cash flows ----

    // Appends the cash flows of the transactions of the kinds dated in the years y2..y1 (y1 the
    // later), of the current contract or every one; with projection then the instalments still
    // to come. With listYear > 0 the projection lists only the instalments of that year.
    void FillCashFlows(int y1, int y2, bool currentRowOnly, bool withProjection,
                       const QList<int> &kinds, int listYear = 0);
    // Appends the planned instalments from the year to the year, counting from the balance (a
    // savings target stops them); from booked rows after the last date (or the next savings
    // date) and up to the allocation date. With listYear > 0 only those of that year.
    void ProjectInstalments(int fromYear, int toYear, const QDate &lastDate, bool fromBookedRows,
                            Money balance, int listYear = 0);
    // The amount of the contract's currency in the index currency at the date and back; 0
    // stays 0.
    Money ToIndexCurrency(const QDate &date, Money amount);
    Money FromIndexCurrency(const QDate &date, Money amount);

    // The first and last year of the current contract's transactions; 0 and 0 without.
    void GetTransactionYears(int &firstYear, int &lastYear);

    // ---- the asset base ----
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override;
    bool HasExpiryFollowUp() override { return false; }
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    Money GetTaxValue(int positionId, int year) override;
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override;
    Money GetCurrentValue() override;
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override;
    QString GetIdFieldName() override;
    QString GetDescription() override;
    QString GetContractNumber() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    Money GetInvestedAmount() override;
    Money GetVolume() override;
    QString GetKindText() override { return QString(); }
    Money GetContribution() override;
    QString GetIntervalText() override;
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    QString GetThirdPartyText() override;
    double GetCurrentRate() override;
    int GetHolderPersonId() override;

protected:
    void AfterInsertHook() override;
    void BeforeInsertHook() override;
    void BeforeEditHook() override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void OnPostErrorHook(const VxError &error, CDataAction &action) override;
    void FieldChangedHook(CField &field) override;
    void OnCalcFieldsHook() override;
    void CurrentRecordChanged() override;
    void DoTransactionCommited() override;

private:
    VxAccountGeneration::RunResult runAndApply(VxAccountGeneration::RunInput input);
    int intervalMonths();
    QDate openingDate();
    void forContracts(bool currentRowOnly, const std::function<void()> &each);

    VxPersBSVUmsatz *m_transactions = nullptr; // owned as related tables
    CDbTable *m_savingsInterval = nullptr;
    VxPersKredit *m_loan = nullptr;
    VxWhrg *m_currency = nullptr;
    VxPersBSVKto *m_account = nullptr;
    bool m_generating = false;
    bool m_running = false; // re-entry: a run posts the contract, which makes it current again
    // From before a post to after its hooks: the contract generates after the asset base has
    // finished its post, not in the middle of it.
    bool m_inPost = false;
    QDate m_regenerateFrom;
    // The allocation date at the start of the user's last edit, until a run has used it.
    QDate m_oldAllocation;
    bool m_oldAllocationTaken = false;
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
