#pragma once

#include "assets/VxLoanSchedule.h"
#include "table/CDbTable.h"

// The payment conditions of a loan (table VxPersKreditZhlgKond): interest rate and period,
// repayment by annuity or by a fixed repayment rate or none, payment interval and validity.
// A new condition is with repayment and without fixed interest. Percentages are held within
// 0..100; an annuity and a repayment rate exclude each other, and an interest-only period
// takes neither, nor a first payment or a payment interval.
class VxPersKreditZhlgKond : public CDbTable
{
public:
    explicit VxPersKreditZhlgKond(QObject *parent = nullptr);

    // The interval rows of the current condition (VxIntervall), created on first use.
    CDbTable *GetPaymentInterval();
    CDbTable *GetInterestInterval();

    // The current row as the schedule calculation takes it.
    VxLoanSchedule::Condition CurrentCondition() const;
    // Every loaded row, in table order.
    QList<VxLoanSchedule::Condition> AllConditions();

    static QString InterestOnlyNeedsEndText();
    static QString RepaymentNeedsRateText();
    static QString NotWithInterestOnlyText();
    static QString NotWithRepaymentRateText();
    static QString NotWithAnnuityText();
    static QString PaymentIntervalText();

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;

private:
    CDbTable *m_paymentInterval = nullptr;  // owned as related table
    CDbTable *m_interestInterval = nullptr; // owned as related table
};
