#pragma once

#include "Money.h"
#include "assets/VxPersAssetBasis.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class VxGFonds;
class VxPersGFonds;
class VxPersKredit;
class VxWhrg;

// Holdings of persons in closed-end funds (asset type 11). A holding's distributions, tax
// results, payments and residual values are amounts in the fund's currency, taken over from the
// fund's percentages (VxGeschlFonds.h) times the participation; every amount has a flag that
// marks it user-defined, and a take-over leaves flagged amounts and rows alone.

// The common part of the four amount tables: key, holding column, the override flags kept by
// the hooks (an amount the user enters or changes becomes user-defined and stays so; rows the
// take-over writes are not) and the state of a take-over.
class VxPersGFondsAmounts : public CDbTable
{
public:
    struct AmountColumn
    {
        QString amount;
        QString flag;
    };

    int GetId() const;
    void SetId(int id);
    int GetHoldingId() const;
    void SetHoldingId(int holdingId);
    const QString &HoldingColumn() const { return m_holdingColumn; }
    const QList<AmountColumn> &AmountColumns() const { return m_amounts; }

    // False for exactly one post: the take-over's own writes set no flags.
    bool TrackOverrides = true;
    bool TakeOverRunning = false;

protected:
    VxPersGFondsAmounts(const QString &table, const QString &idColumn, const QString &holdingColumn,
                        QList<AmountColumn> amounts, QObject *parent);
    void AfterInsertHook() override;
    void AfterEditHook() override;
    void BeforePostHook() override;
    void AfterPostHook() override;

private:
    QString m_table;
    QString m_idColumn;
    QString m_holdingColumn;
    QList<AmountColumn> m_amounts;
    std::vector<Money> m_remembered;
};

class VxPersGFondsLQ : public VxPersGFondsAmounts
{
public:
    explicit VxPersGFondsLQ(QObject *parent = nullptr);
    QDate GetDate() const;
    Money GetTargetAmount() const;
    Money GetActualAmount() const;
    bool GetSaleFlag() const;
    void SetDate(const QDate &date);
    void SetTargetAmount(Money amount);
    void SetActualAmount(Money amount);
    void SetSaleFlag(bool sale);

protected:
    void AfterInsertHook() override;
};

class VxPersGFondsStErg : public VxPersGFondsAmounts
{
public:
    explicit VxPersGFondsStErg(QObject *parent = nullptr);
    QDate GetDate() const;
    Money GetTargetAmount() const;
    Money GetActualAmount() const;
    int GetTaxPositionId() const;
    int GetCountryId() const;
    void SetDate(const QDate &date);
    void SetTargetAmount(Money amount);
    void SetActualAmount(Money amount);
    void SetTaxPositionId(int positionId);
    void SetCountryId(int countryId);
    // The holding the rows belong to: the master when opened as its detail, else a related
    // holding on the row's holding column.
    VxPersGFonds *GetHolding();

protected:
    // Marks the tax year of a new or changed row, and of a deleted one.
    void BeforePostHook() override;
    void BeforeDeleteHook() override;

private:
    VxPersGFonds *m_holding = nullptr; // owned as related table
};

class VxPersGFondsEinzahlung : public VxPersGFondsAmounts
{
public:
    explicit VxPersGFondsEinzahlung(QObject *parent = nullptr);
    QDate GetDate() const;
    Money GetAmount() const;
    void SetDate(const QDate &date);
    void SetAmount(Money amount);
};

class VxPersGFondsRestwert : public VxPersGFondsAmounts
{
public:
    explicit VxPersGFondsRestwert(QObject *parent = nullptr);
    int GetYear() const;
    Money GetValue() const;
    Money GetInheritanceValue() const;
    Money GetGiftValue() const;
    void SetYear(int year);
    void SetValue(Money amount);
    void SetInheritanceValue(Money amount);
    void SetGiftValue(Money amount);
};

// A loan that finances a holding.
class VxPersGFondsZuPersKredit : public CDbTable
{
public:
    explicit VxPersGFondsZuPersKredit(QObject *parent = nullptr);
    int GetLoanId() const;
    void SetHoldingId(int holdingId);
    void SetLoanId(int loanId);
    VxPersKredit *GetLoan();

protected:
    void AfterInsertHook() override;

private:
    VxPersKredit *m_loan = nullptr; // owned as related table
};

class VxPersGFonds : public VxPersAssetBasis
{
public:
    static constexpr int AssetType = 11;
    static constexpr int LiquidityGroup = 14;
    static constexpr int LoanGroup = 11;
    // Distribution filters of AddDistributionFlows.
    static constexpr int RegularDistributions = 1;
    static constexpr int SaleDistributions = 2;
    static constexpr int AllDistributions = 3;

    explicit VxPersGFonds(QObject *parent = nullptr);
    ~VxPersGFonds() override;

    VxPersGFondsLQ *GetDistributions();
    VxPersGFondsStErg *GetTaxResults();
    VxPersGFondsEinzahlung *GetPayments();
    VxPersGFondsRestwert *GetResidualValues();
    VxGFonds *GetFund();
    VxPersGFondsZuPersKredit *GetLoans();

    int GetId() const;
    int GetFundId() const;
    Money GetParticipationAmount() const;
    QDate GetJoiningDate() const;
    void SetFundId(int fundId);
    void SetPersonId(int personId);
    void SetParticipationAmount(Money amount);
    void SetJoiningDate(const QDate &date);

    // Take-over from the fund into the current holding (see the .cpp for the rules).
    void TakeOverPayments();
    void TakeOverDistributions();
    void TakeOverTaxResults();
    void TakeOverResidualValues();

    // Yearly sums of the current holding in the fund's currency.
    Money GetYearPayments(int year);
    Money GetYearDistributions(int year, bool actual);
    Money GetYearTaxResults(int year, bool actual);
    Money GetYearResidualValue(int year);
    Money GetYearLoanPayments(int year);
    Money GetYearLoanTaxValue(int year);
    Money GetYearLoanBalance(int year);

    void MarkTaxYear(int year);
    void GetTaxResultYears(int &firstYear, int &lastYear);

    // Cash-flow lists (in the index currency) of the current holding or of every holding.
    void AddPaymentFlows(int fromYear, int toYear);
    void AddAllPaymentFlows(int fromYear, int toYear);
    void AddDistributionFlows(int fromYear, int toYear, int filter);
    void AddAllDistributionFlows(int fromYear, int toYear, int filter);
    void AddParticipationFlow(int fromYear, int toYear);
    void AddAllParticipationFlows(int fromYear, int toYear);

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
    QString GetPersonFieldName() override;
    QString GetDescription() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    Money GetInvestedAmount() override;
    QString GetKindText() override;
    Money GetContribution() override { return Money(); }
    QString GetIntervalText() override { return QString(); }
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    QString GetThirdPartyText() override;

protected:
    void AfterInsertHook() override;

private:
    struct TakeOverKind;
    void takeOver(const TakeOverKind &kind);
    // An amount of the fund's currency in the index currency at the date.
    Money toIndex(const QDate &date, Money amount);
    Money fromIndex(const QDate &date, Money amount);
    // Runs work on every holding of the table (the current row moves).
    template <class Work> void forEachHolding(Work work);

    VxPersGFondsLQ *m_distributions = nullptr; // owned as related tables
    VxPersGFondsStErg *m_taxResults = nullptr;
    VxPersGFondsEinzahlung *m_payments = nullptr;
    VxPersGFondsRestwert *m_residualValues = nullptr;
    VxGFonds *m_fund = nullptr;
    VxPersGFondsZuPersKredit *m_loans = nullptr;
};

// Registers the holding classes under their class names.
void RegisterFundHoldingTableClasses();
