#pragma once

#include "Money.h"
#include "assets/VxLoanSchedule.h"
#include "table/CDbTable.h"

#include <QDate>
#include <optional>

class VxPersKreditZhlgKond;
class VxPersKreditUmsatz;
class VxWhrg;

// A loan of a person (table VxPersKredit), booked on a loan account. Its payment conditions
// describe the repayment; BuildLoanSchedule turns them into the schedule rows, from which the
// loan reports its current balance, the sums of its payments and interest, its year-end
// balances and its pay-off date. Loans are liabilities: values towards the asset overview
// are negative.
class VxPersKredit : public CDbTable
{
public:
    explicit VxPersKredit(QObject *parent = nullptr);

    VxPersKreditZhlgKond *GetPaymentConditions();
    VxPersKreditUmsatz *GetSchedule();
    VxWhrg *GetCurrency();

    int GetId() const;
    int GetAccountId() const;
    int GetCurrencyId() const;
    int GetTypeId() const;
    QString GetLoanDescription() const;
    Money GetLoanAmount() const;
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
    void BuildLoanSchedule(const QDate &from, Money startBalance);
    // Deletes the current loan's schedule rows dated on or after the date (null: all).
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
    // pay-off); converted into EUR at that day on request.
    Money GetBalanceAtYearEnd(int year, bool convert);
    // What the yearly allowance leaves for special repayments in the year; the maximum itself
    // when it is 0 or less.
    Money GetRemainingSpecialRepayment(int year);
    // The date of the first row that repays the loan; null when none does.
    QDate GetPayoffDate();
    // The end of the fixed-interest condition valid today; null when there is none.
    QDate GetFixedRateEnd();
    // The payments per year of the condition valid today, in EUR at the opening date.
    Money GetAnnuity();
    // The interest rate of the condition valid today; 0 without one.
    Money GetCurrentRate();
    // The first and last year of the schedule rows; 0 and 0 without rows.
    void GetScheduleYearRange(int &firstYear, int &lastYear);
    // Marks the income-tax year of a schedule row of the current loan.
    virtual void MarkScheduleYear(int year);

    // The account's opening date (the begin of the loan); null without an account.
    virtual QDate GetOpeningDate();
    // The amount of the loan currency in EUR at the date.
    Money ToEur(const QDate &date, Money amount);

protected:
    void AfterInsertHook() override;
    void FieldValidateHook(CField &field) override;
    void OnCalcFieldsHook() override;

private:
    void refreshCaches();

    VxPersKreditZhlgKond *m_conditions = nullptr; // owned as related tables
    VxPersKreditUmsatz *m_schedule = nullptr;
    VxWhrg *m_currency = nullptr;
    // Values read per loan id; a stale flag drops them at the next read, unless the loan
    // table has a cached transaction open (its rows are not written yet).
    bool m_balanceStale = true;
    bool m_sumsStale = true;
    QHash<int, std::optional<Money>> m_balances;
    QHash<int, QPair<Money, Money>> m_sums;
};

void RegisterLoanTableClasses();
