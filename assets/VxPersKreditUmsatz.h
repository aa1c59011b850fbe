#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QList>

class VxPersKredit;

// The repayment schedule of a loan (table VxPersKreditUmsatz): one row per interest period,
// built by VxPersKredit::BuildLoanSchedule. The user may enter a special repayment on a row:
// it lowers the row's rest within the loan's yearly allowance, and posting the row rebuilds the
// rows after it from the new rest. Every written or deleted row marks its tax year.
//
// A row without a rest ("Kreditsaldo") is never a paid-off loan: its rest is the rest of the row
// before it in date and key order (the first row: the loan's amount) less its repayment and
// special repayment. A row is stored with that rest, and wherever stored rows are read an empty
// one is worked out so. A worked-out rest is no changed rest: it rebuilds nothing after it.
class VxPersKreditUmsatz : public CDbTable
{
public:
    // A row of the in-memory copy of the schedule.
    struct Entry
    {
        int id = 0;
        QDate date;
        Money interest;
        Money repayment;
        Money specialRepayment;
        Money rest;
        Money taxResult;
        bool restEmpty = false; // stored without a rest: `rest` is worked out
    };

    // Sorts the rows of one loan by date (then key) and works out the rest of every row stored
    // without one, the first row's from the loan's amount.
    static void ArrangeAndWorkOutRests(QList<Entry> &rows, Money loanAmount);

    explicit VxPersKreditUmsatz(QObject *parent = nullptr);

    // The loan of the rows: the master when the schedule is a detail of a VxPersKredit, else a
    // related VxPersKredit created on first use; nullptr without either.
    VxPersKredit *GetLoan();
    // The loaded rows sorted by date (then key), copied on first use and renewed at the start
    // of every edit of a row.
    const QList<Entry> &GetScheduleCopy();
    void DropScheduleCopy() { m_copyValid = false; }
    // The current row's rest; worked out when the row holds none.
    Money GetRowRest();

    // Set while BuildLoanSchedule writes rows: the row hooks then only mark tax years.
    bool Building() const { return m_building; }
    void SetBuilding(bool on) { m_building = on; }

protected:
    void AfterOpenHook() override;
    void AfterCloseHook() override;
    void AfterInsertHook() override;
    void BeforeEditHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void AfterCancelHook() override;
    void BeforeDeleteHook() override;

private:
    // The rest of a row with these values stored without one: the rest of the stored row before
    // it (other than itself) less its repayment and special repayment.
    Money workedOutRest(int id, const QDate &date, Money repayment, Money specialRepayment);

    VxPersKredit *m_relatedLoan = nullptr; // owned as related table
    QList<Entry> m_copy;
    bool m_copyValid = false;
    bool m_building = false;
    // The row's rest and special repayment at the start of the edit; 0 after an insert and
    // after each post.
    Money m_oldRest;
    Money m_oldSpecialRepayment;
    // The row being posted had no rest and was given the worked-out one.
    bool m_restWorkedOut = false;
};
