#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>

class VxPersVersicherung;
class VxPersKredit;
class VxVersArtZuVersRisiko;

// The four detail tables of an insurance contract. Each reaches its contract through
// GetContract: the contract table whose detail it is, else a contract table of its own related
// by the contract column. New keys come from the non-system counter named like the table.

// Common part: the contract of the detail.
class VxPersVersDetail : public CDbTable
{
public:
    VxPersVersDetail(const QString &table, const QString &contractColumn, QObject *parent);

    VxPersVersicherung *GetContract();
    void SetContractId(int id);

protected:
    // The contract when one is at hand (the master or the own related table), without opening.
    VxPersVersicherung *masterContract() const;

private:
    QString m_contractColumn;
    VxPersVersicherung *m_ownContract = nullptr; // owned as related table
};

// Payouts (VxPersVersicherungAusz): every post and delete marks the payout's year (and, when
// the date moved, the year it had) for the contract's tax person.
class VxPersVersicherungAusz : public VxPersVersDetail
{
public:
    explicit VxPersVersicherungAusz(QObject *parent = nullptr);

    QDate GetDate() const;
    void SetDate(const QDate &date);
    Money GetAmount() const;
    void SetAmount(Money amount);
    Money GetTaxableAmount() const;
    void SetTaxableAmount(Money amount);
    bool GetTaxFree() const;
    void SetTaxFree(bool on);
    void SetId(int id);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void BeforeDeleteHook() override;
};

// Surrender values (VxPersVersicherungRKW): a write or delete tells the contract, whose view of
// the current value is reloaded unless the value lies in the future.
class VxPersVersicherungRKW : public VxPersVersDetail
{
public:
    explicit VxPersVersicherungRKW(QObject *parent = nullptr);

    QDate GetDate() const;
    Variant GetTargetValue() const;
    Variant GetActualValue() const;
    void SetId(int id);

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void BeforeDeleteHook() override;

private:
    void tellContract();
};

// Covered risks (VxPersVersicherungRisiko): cover amount and yearly change, each in a value
// unit (1 absolute amount, 2 percent), with the rules that keep them consistent.
class VxPersVersicherungRisiko : public VxPersVersDetail
{
public:
    explicit VxPersVersicherungRisiko(QObject *parent = nullptr);

    Money GetAmount() const;
    Money GetYearlyChange() const;
    int GetUnit() const;
    void SetUnit(const Variant &unit);
    int GetChangeUnit() const;
    void SetChangeUnit(const Variant &unit);
    Money GetDeductible() const;
    bool GetUnlimited() const;
    void SetUnlimited(bool on);
    bool GetCovered() const;
    void SetCovered(bool on);
    int GetKindRiskId() const;
    void SetKindRiskId(int id);
    void SetId(int id);

    // The kind's risk link of the current row, created on first use.
    VxVersArtZuVersRisiko *GetKindRisk();
    // The cover amount in force today (see CoverAmountInForce).
    Money GetCurrentAmount();

protected:
    void AfterInsertHook() override;
    void BeforeOpenHook() override;
    void OnCalcFieldsHook() override;
    void BeforePostHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;

private:
    // The standard unit of the link's risk; Null when the link or risk is missing or has none.
    Variant standardUnit();
    // The risk names by link, read once per open (and again for a link not yet known).
    QString riskName(int linkId);

    VxVersArtZuVersRisiko *m_kindRisk = nullptr; // owned as related table
    QHash<int, QString> m_riskNames;
    bool m_riskNamesStale = true;
};

// The cover amount in force at `today` of an amount with a yearly change in their units, for a
// contract from begin to end (invalid: none): see the covered-risk table.
Money CoverAmountInForce(Money amount, int unit, Money change, int changeUnit, const QDate &begin,
                         const QDate &end, const QDate &today);

// Loan links (VxPersVersZuPersKredit): a change makes the contract read its loans again.
class VxPersVersZuPersKredit : public VxPersVersDetail
{
public:
    explicit VxPersVersZuPersKredit(QObject *parent = nullptr);

    int GetLoanId() const;
    void SetLoanId(int id);
    void SetId(int id);
    // The loan of the current link (created by class name), on first use.
    VxPersKredit *GetLoan();

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void AfterDeleteHook() override;

private:
    VxPersKredit *m_loan = nullptr; // owned as related table
};

void RegisterInsuranceDetailTableClasses();
