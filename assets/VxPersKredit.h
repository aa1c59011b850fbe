#pragma once

#include "Money.h"
#include "assets/VxLoanSchedule.h"
#include "assets/VxPersAssetBasis.h"

#include <QDate>
#include <QHash>

#include <optional>
#include <set>

class CDbRowBatch;
class VxPersKreditKto;
class VxPersKreditTilgung;
class VxPersKreditUmsatz;
class VxPersKreditZhlgKond;
class VxWhrg;

// A loan of a person (table VxPersKredit, asset type 2), booked on a loan account. Its payment
// conditions describe the repayment; BuildLoanSchedule turns them into the schedule rows, from
// which the loan reports its current balance, the sums of its payments and interest, its
// year-end balances, its pay-off date, its cash flows and the tax results of its interest.
// Loans are liabilities: current value, invested amount and liquidity amounts are negative;
// volume, contribution and annuity positive.
class VxPersKredit : public VxPersAssetBasis
{
public:
    explicit VxPersKredit(QObject *parent = nullptr);

    VxPersKreditZhlgKond *GetPaymentConditions();
    VxPersKreditUmsatz *GetSchedule();
    // The loan account: the master when the loans are a detail of a VxPersKreditKto, else a
    // related VxPersKreditKto created on first use.
    VxPersKreditKto *GetAccount();
    VxWhrg *GetCurrency();
    VxPersKreditTilgung *GetRepaymentContracts();
    CDbTable *GetCollaterals();
    CDbTable *GetLoanType();

    int GetId() const;
    int GetAccountId() const;
    int GetCurrencyId() const;
    int GetTypeId() const;
    QString GetLoanDescription() const;
    Money GetLoanAmount() const;
    // The amount as the current edit began (the schedule's rests were worked out from it); 0
    // for a new loan, the amount itself outside an edit.
    Money GetLoanAmountAtEditStart() const;
    Money GetMaxSpecialRepaymentPerYear() const;
    void SetId(int id);
    void SetAccountId(int accountId);
    void SetCurrencyId(int currencyId);
    void SetTypeId(int typeId);
    void SetLoanDescription(const QString &text);

    // Rebuilds the schedule of the current loan from the date (null: from the first
    // condition) with the start balance (below 0: the loan amount). Rows of conditions that
    // end before the date stay. Raises VxLoanSchedule::TruncatedMessage() after writing the
    // first hundred years when the conditions do not repay the loan by then.
    // Outside a cached transaction the expiry follow-up is written in the same server
    // transaction as the rows; inside one the loan's post writes it.
    void BuildLoanSchedule(const QDate &from, Money startBalance);
    // Deletes the current loan's schedule rows dated on or after the date (null: all), with
    // one statement; the expiry follow-up as BuildLoanSchedule writes it.
    void DeleteScheduleFrom(const QDate &date);

    static QDate GetInterestPeriodEnd(int months, const QDate &date);
    static QDate AdvancePaymentDate(int months, const QDate &date, const QDate &limit);
    static int CountPaymentDates(int months, const QDate &first, const QDate &limit);

    // The current schedule row's rest (view VxVwAktuellerPersKrUmsatz); empty without one.
    std::optional<Money> GetCurrentBalance();
    // Sums over the schedule: instalments plus special repayments, and interest.
    Money GetPaymentSum();
    Money GetInterestSum();
    void MarkBalanceViewStale() { m_balanceStale = true; }
    void MarkSumsStale() { m_sumsStale = true; }

    // The balance on 31 December of the year, negative (0 before the opening or after the
    // pay-off); converted into the index currency at that day on request.
    Money GetBalanceAtYearEnd(int year, bool convert);
    // The same at the end of any day.
    Money GetBalanceAt(const QDate &day, bool convert);
    // What the yearly allowance leaves for special repayments in the year; the maximum itself
    // when it is 0 or less.
    Money GetRemainingSpecialRepayment(int year);
    // The date of the first row that repays the loan; null when none does. Inside the loan's
    // cached transaction from the loaded rows, as they will be stored.
    QDate GetPayoffDate();
    // The end of the fixed-interest condition valid today; null when there is none. Inside the
    // loan's cached transaction from the loaded conditions.
    QDate GetFixedRateEnd();
    // The first and last year of the schedule rows; 0 and 0 without rows.
    void GetScheduleYearRange(int &firstYear, int &lastYear);
    // Marks the income-tax year of a schedule row of the current loan.
    void MarkScheduleYear(int year);
    // Appends the current loan's schedule rows of the years to the cash-flow list: repayment,
    // with interest and with special repayments on request, in the index currency at the row
    // date.
    void FillCashFlows(int fromYear, int toYear, bool withInterest, bool withSpecialRepayments);
    // The same for every loaded loan, in table order.
    void FillCashFlowsAllLoans(int fromYear, int toYear, bool withInterest,
                               bool withSpecialRepayments);

    // The account's opening date (the begin of the loan); null without an account.
    QDate GetOpeningDate();
    // The amount of the loan currency in the index currency at the date.
    Money ToIndexCurrency(const QDate &date, Money amount);

    // ---- the asset base ----
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override { return {}; }
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    Money GetTaxValue(int positionId, int year) override;
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override;
    Money GetCurrentValue() override;
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override { return 0; }
    QString GetIdFieldName() override;
    QString GetDescription() override;
    QString GetContractNumber() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    QDate GetFixedRateEndDate() override;
    QDate GetExpiryDate() override;
    Money GetInvestedAmount() override;
    Money GetVolume() override;
    QString GetKindText() override;
    Money GetContribution() override;
    // The payments per year of the condition valid today, in the index currency at the opening
    // date.
    Money GetAnnuity() override;
    QString GetIntervalText() override;
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    QString GetThirdPartyText() override;
    // The interest rate of the condition valid today; 0 without one.
    double GetCurrentRate() override;
    int GetHolderPersonId() override;

protected:
    void AfterInsertHook() override;
    void FieldValidateHook(CField &field) override;
    // A changed amount re-posts the rests of a loan without conditions; a loan whose first
    // rows have no rest to count from without an amount is refused.
    void BeforePostHook() override;
    void OnCalcFieldsHook() override;

private:
    void refreshCaches();
    // Adds to the batch the deletion of the schedule rows dated on or after the date (null:
    // all) with one statement, and their years to `years`.
    void addScheduleDeletions(CDbRowBatch &batch, const QDate &date, std::set<int> &years);
    // Runs `each` on every loaded loan (cursor restored afterwards), or on the current one.
    void forLoans(bool currentRowOnly, const std::function<void()> &each);

    VxPersKreditZhlgKond *m_conditions = nullptr; // owned as related tables
    VxPersKreditUmsatz *m_schedule = nullptr;
    VxPersKreditKto *m_account = nullptr;
    VxWhrg *m_currency = nullptr;
    VxPersKreditTilgung *m_vehicles = nullptr;
    CDbTable *m_loanType = nullptr;
    CDbTable *m_collaterals = nullptr;
    // Values read per loan id; a stale flag drops them at the next read, unless the loan
    // table has a cached transaction open (its rows are not written yet).
    bool m_balanceStale = true;
    bool m_sumsStale = true;
    QHash<int, std::optional<Money>> m_balances;
    QDate m_balancesDay; // the day the balances were read for
    QHash<int, QPair<Money, Money>> m_sums;
};

// The current balance and the sums of a loan's schedule, read by the loan's key.
struct LoanScheduleValues
{
    std::optional<Money> balance; // none without a current row
    Money paymentSum;
    Money interestSum;
};
LoanScheduleValues ReadLoanScheduleValues(int loanId);
// The balance "Akt. Saldo" and the loans list show, as the asset overview counts it: the
// current row's rest, without one the loan's amount (read by key).
Money ShownLoanBalance(int loanId, const LoanScheduleValues &values);
// The loan with the lowest key on the account; 0 without one.
int FirstLoanOfAccount(int accountId);

// Registers the loan classes: VxPersKredit, VxPersKreditKto, VxPersKreditZhlgKond,
// VxPersKreditUmsatz, VxPersKreditTilgung and VxPersKreditSicherheit.
void RegisterLoanTableClasses();
