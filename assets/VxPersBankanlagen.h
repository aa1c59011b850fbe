#pragma once

#include "Money.h"
#include "assets/VxAccountGeneration.h"
#include "assets/VxAccountTransactions.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetKto.h"

#include <QDate>

#include <functional>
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

// A bank deposit (asset type 4).
class VxPersBankanlage : public VxPersAssetBasis, public VxAccountTxnOwner
{
public:
    using Notify = std::function<void(VxPersBankanlage &)>;

    explicit VxPersBankanlage(QObject *parent = nullptr);

    VxPersBankanlageUmsatz *GetTransactions();
    VxPersBankanlageKond *GetRateConditions();
    CDbTable *GetSavingsInterval();
    CDbTable *GetInterestInterval();
    VxWhrg *GetCurrency();
    VxPersBankanlageKto *GetAccount();
    CDbTable *GetKind();
    // The balance of the deposit's latest transaction (view VxVwAktuellerPersBaUmsatz); empty
    // without one.
    std::optional<Money> GetCurrentBalance();
    // The sum of its deposits: the amounts of every kind but 4, 7 and 3 ("PersBAEinz").
    Money GetDepositSum();

    int GetId() const;
    int GetAccountId() const;
    int GetCurrencyId() const;
    void SetAccountId(int accountId);
    void SetCurrencyId(int currencyId);
    // The savings and interest plan of the current deposit.
    VxAccountGeneration::Plan GetPlan();

    // ---- generation ----

    // Books the due savings instalments and the interest of the elapsed periods up to today,
    // when the table browses, has no cached transaction open and is no detail of a transaction
    // table. OnBeforeGenerate and OnAfterGenerate fire around it, the latter also on failure.
    void GenerateUpToToday();
    // The savings step alone; the next savings date before the run, null when nothing ran.
    QDate GenerateSavingsTransactions();
    // The interest step alone, recomputing from the last interest date before `from`.
    void GenerateInterestTransactions(const QDate &from);
    // The interest of the current deposit for the days first..last, unrounded.
    double InterestForPeriod(const QDate &first, const QDate &last);
    QDate GetLastInterestDate(const QDate &date);
    QDate GetFirstTransactionDate();
    QDate GetNextInterestDate(const QDate &date);
    bool IsInterestDate(const QDate &date);
    // Deletes the generated interest rows dated on or after the date; their latest date.
    QDate DeleteGeneratedInterestFrom(const QDate &date);
    QDate GetLastGeneratedSavingsDate(const QDate &date);

    bool Generating() const override { return m_generating; }
    void SetGenerating(bool on) override { m_generating = on; }
    void MarkTransactionYear(int year) override;
    void NoteRegenerateFrom(const QDate &date) override;
    QDate RegenerateFrom() const { return m_regenerateFrom; }
    void SetRegenerateFrom(const QDate &date) { m_regenerateFrom = date; }

    Notify OnBeforeGenerate;
    Notify OnAfterGenerate;

    // The rules the generation runs with.
    virtual const VxAccountGeneration::Rules &GenerationRules() const;

    // ---- cash flows ----

    // Appends the cash flows of the transactions of the kinds dated in the years y2..y1 (y1 the
    // later), of the current deposit or every one; with projection then the instalments still
    // to come. With listYear > 0 the projection lists only instalments of that year.
    void FillCashFlowsFromTransactions(int y1, int y2, bool currentRowOnly, bool withProjection,
                                       const QList<int> &kinds, int listYear = 0);
    // Appends the savings instalments of the plan from the year to the year, counting from the
    // balance (a target sum stops them); with dates from the last booked date and up to the
    // maturity. With listYear > 0 only those dated in that year are appended.
    void ProjectSavingsInstalments(int fromYear, int toYear, Money balance, bool withDates,
                                   const QDate &lastDate, int listYear = 0);
    // The amount of the deposit's currency in the index currency at the date; 0 stays 0.
    Money ToIndexCurrency(const QDate &date, Money amount);

    // The first and last year of the current deposit's transactions; 0 and 0 without.
    void GetTransactionYears(int &firstYear, int &lastYear);

    // ---- the asset base ----
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override;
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
    QString GetKindText() override;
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
    // Runs the generation on memory and writes its result.
    VxAccountGeneration::RunResult runAndApply(VxAccountGeneration::RunInput input);
    QList<VxAccountGeneration::RatePeriod> ratePeriods();
    int intervalMonths(CDbTable *interval);
    void forDeposits(bool currentRowOnly, const std::function<void()> &each);

    VxPersBankanlageUmsatz *m_transactions = nullptr; // owned as related tables
    VxPersBankanlageKond *m_rates = nullptr;
    CDbTable *m_savingsInterval = nullptr;
    CDbTable *m_interestInterval = nullptr;
    VxWhrg *m_currency = nullptr;
    VxPersBankanlageKto *m_account = nullptr;
    CDbTable *m_kind = nullptr;
    bool m_generating = false;
    bool m_running = false; // re-entry: a run posts the deposit, which makes it current again
    // From before a post to after its hooks: the deposit generates after the asset base has
    // finished its post, not in the middle of it.
    bool m_inPost = false;
    QDate m_regenerateFrom;
    // The maturity at the start of the user's last edit, until a run has used it.
    QDate m_oldMaturity;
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
