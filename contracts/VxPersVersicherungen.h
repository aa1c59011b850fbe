#pragma once

#include "Money.h"
#include "assets/VxPersAssetBasis.h"
#include "contracts/VxInsurancePremiums.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

class VxPersVersicherungAusz;
class VxPersVersicherungRKW;
class VxPersVersicherungRisiko;
class VxPersVersZuPersKredit;
class VxPersKredit;
class VxVersArt;
class VxVersGesellschaft;
class VxWhrg;
class VxPersVersZusatzTable;

// Insurance contracts of persons (table VxPersVersicherung, asset type 8; an asset only when
// its kind is capital-funded): company, kind, premium terms, taxation, beneficiary, and the
// additional details the kind defines, kept as XML in VxPersVersZusatz (VxInsuranceDetails.h)
// and edited in an in-memory table of label and value rows. Payouts, surrender values, covered
// risks and linked loans are detail tables (VxPersVersDetails.h).
//
// Calculated columns: the linked loans' current values, the current actual surrender value
// with its date (as the view VxVwAktuellerPersVersRKWIstStand picks it, by the program's
// clock), the end of premium payment, the
// flat-rate limit in the contract currency, the person whose tax years the contract feeds and
// the current premium. Kinds, companies and intervals are read once per open of the table (and
// again for an id not yet known), not per row.
class VxPersVersicherung : public VxPersAssetBasis
{
public:
    static constexpr int AssetType = 8;
    // Income and expense groups answered: premiums, the flat-rate tax on premiums paid for
    // another beneficiary, payouts.
    static constexpr int PremiumGroup = 13;
    static constexpr int FlatRateTaxGroup = 14;
    static constexpr int PayoutGroup = 5;
    // Income-tax positions of payouts: with the half-income procedure (flagged tax-free in
    // part), without it, and of pension contracts with deferred taxation; premiums of a
    // beneficiary count under 4 besides the contract's own premium position.
    static constexpr int HalfIncomePosition = 5;
    static constexpr int CapitalIncomePosition = 39;
    static constexpr int PensionPosition = 7;
    static constexpr int BeneficiaryPremiumPosition = 4;

    explicit VxPersVersicherung(QObject *parent = nullptr);
    ~VxPersVersicherung() override;

    // ---- related tables, created on first use and kept in step with the current contract ----
    VxPersVersicherungAusz *GetPayouts();
    VxPersVersicherungRKW *GetSurrenderValues();
    VxPersVersicherungRisiko *GetRisks();
    VxPersVersZuPersKredit *GetLoans();
    VxVersArt *GetInsuranceKind();
    VxVersGesellschaft *GetCompany();
    VxWhrg *GetCurrency();
    CDbTable *GetPremiumInterval();
    // The current actual surrender value of the current contract (the rule of the view
    // VxVwAktuellerPersVersRKWIstStand, by the program's clock): a plain table on the surrender
    // values. Reopened before it is handed out while the reload flag is set (or the day has
    // changed) and no cached transaction of the contract is open; the flag is then cleared.
    CDbTable *GetCurrentSurrenderValueView();
    // The label and value rows of the current contract (edit and browse only).
    CDbTable *GetAdditionalInfo();

    // ---- accessors of the current row ----
    int GetId() const;
    void SetId(int id);
    int GetCompanyId() const;
    void SetCompanyId(int id);
    int GetKindId() const;
    void SetKindId(int id);
    int GetHolderId() const;
    void SetHolderId(int id);
    int GetBeneficiaryId() const;
    void SetBeneficiaryId(int id);
    int GetCurrencyId() const;
    void SetCurrencyId(int id);
    Money GetSumInsured() const;
    QString GetPolicyNumber() const;
    QString GetTariff() const;
    Money GetPremium() const;
    Money GetPremiumIncrease() const;
    Money GetSavingsPremium() const;
    Money GetSavingsPremiumIncrease() const;
    int GetPremiumIntervalId() const;
    QDate GetPremiumEndDate() const;
    Money GetNetPremium() const;
    Money GetGrossPremium() const;
    Money GetTaxablePremium() const;
    int GetPremiumTaxPositionId() const;
    bool GetPensionContract() const;
    void SetPensionContract(bool on);
    bool GetFlatRateTax() const;
    void SetFlatRateTax(bool on);
    Variant GetFlatRateTaxPercent() const;
    bool GetThirdPartyContract() const;
    void SetThirdPartyContract(bool on);
    QString GetAdditionalInfoXml() const;
    void SetAdditionalInfoXml(const QString &xml);
    Variant GetValue() const;
    void SetValue(const Variant &value);
    QDate GetValueDate() const;
    void SetValueDate(const QDate &date);
    QDate GetPremiumPaymentEnd() const;
    void SetPremiumPaymentEnd(const QDate &date);

    bool IsHolderView() const;
    bool HasOtherBeneficiary() const;

    // ---- operations ----
    // Brings the covered-risk rows in line with the risk links of the contract's kind: with
    // replaceAll every row is deleted first, else the rows of links still in the kind stay;
    // then one row is appended and posted per link without a row.
    void SyncRisks(bool replaceAll);
    // Refills the label and value rows for the current contract from its kind's labels and its
    // stored XML. A malformed XML reads as no values (traced); the stored text then stays as it
    // is on post unless a value is edited.
    void LoadAdditionalInfo();
    // The XML of the label and value rows; empty without rows.
    QString BuildAdditionalInfoXml();
    // Recalculates the current row and marks the single year for the tax person.
    void RefreshTaxYearForPayout(int year);
    // The same for the years of many payouts written at once.
    void RefreshTaxYearsForPayouts(const std::set<int> &years);
    // A surrender value of the current contract was written or is being deleted: the view is
    // reloaded when it was due already, for an undated value, or for one dated today or
    // earlier.
    void NoteSurrenderValueChange(const QDate &valueDate);
    bool SurrenderViewReloadPending() const { return m_reloadSurrenderView; }
    // The loans' current values are read again (after a change of the loan links).
    void ForgetLoanValues();
    // The flat-rate limit read at construction (index currency).
    double FlatRateLimit() const { return m_flatRateLimit; }
    // The kind's capital-funded flag and name, from the kinds read once per open.
    bool KindIsCapitalFunded(int kindId);

    // ---- premiums and cash flows ----
    // The premium part bits are those of InsurancePremiums (PartWhole, PartSavings, ...).
    // Premiums are amounts of the current contract in its own currency; the cash-flow rows are
    // converted into the index currency at their dates (premiums positive, payouts negative).

    // The premium terms of the current contract (end of premium payment, interval, kind).
    InsurancePremiums::Terms GetPremiumTerms();
    Money GetPremiumForYear(int year, int bits);
    Money GetPremiumAtDate(int bits, const QDate &date);
    QDate GetPeriodStart(const QDate &date);
    QDate GetNextPeriodStart(const QDate &date);
    Money GetPremiumSum(int bits, const QDate &from, const QDate &to);
    // Appends the premium rows of the years (and with withPayouts the payouts) of the current
    // contract or of every contract, whoever it is seen from.
    void FillPremiumCashFlows(int fromYear, int toYear, bool withPayouts, bool currentRowOnly,
                              int bits);
    // Appends the payouts of the current contract dated in the years.
    void FillPayoutCashFlows(int fromYear, int toYear);
    // The years the current contract touches with its payouts, widened to its begin and end
    // years; 0 when there is nothing to tell.
    void GetPayoutYearRange(int &firstYear, int &lastYear);

    // ---- the asset base ----
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override;
    QString GetTaxPersonFieldName() override;
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    Money GetTaxValue(int positionId, int year) override;
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override;
    Money GetCurrentValue() override;
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override;
    QString GetIdFieldName() override;
    QString GetPersonFieldName() override;
    QString GetDescription() override;
    QString GetContractNumber() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    Money GetInvestedAmount() override { return Money(); }
    Money GetVolume() override;
    QString GetKindText() override;
    Money GetContribution() override;
    Money GetGrossContribution() override;
    Money GetNetContribution() override;
    QString GetIntervalText() override;
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    QString GetThirdPartyText() override;
    int GetPersonId() override;

protected:
    bool GetRowTaxYears(bool asLoaded, int &firstYear, int &lastYear) override;

    void AfterInsertHook() override;
    void BeforeOpenHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
    void CurrentRecordChanged() override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void OnCalcFieldsHook() override;
    void DoInitQuery() override;
    void DoPostQuery() override;

private:
    struct KindInfo
    {
        QString name;
        bool capitalFunded = false;
        QString labels;
    };
    // One contract row as the premium, cash-flow and tax answers read it.
    struct ContractRow
    {
        int id = 0;
        int currencyId = 0;
        QDate end;
        bool holderView = false;
        bool otherBeneficiary = false;
        bool pensionContract = false;
        Money taxablePercent;
        int premiumPosition = 0;
        InsurancePremiums::Terms terms;
    };
    struct Payout
    {
        QDate date;
        Money amount;
        Money taxable;
        bool taxFree = false;
    };
    // Reads the current row (with the values being edited) or the visible row (0-based)
    // without moving the cursor.
    ContractRow contractRow(int row);
    // Each contract in turn, the current one only or every visible row from the first.
    void forEachContract(bool currentRowOnly, const std::function<void(const ContractRow &)> &each);
    void appendPremiumFlows(const ContractRow &contract, int fromYear, int toYear, bool withPayouts,
                            int bits);
    void appendPayoutFlows(const ContractRow &contract, int fromYear, int toYear);
    QList<Payout> payoutsOf(int contractId);
    Money contributionToday(int bits);
    Money rowTaxValue(const ContractRow &contract, int positionId, int year);
    Money loanTaxValue(int contractId, int year);
    VxPersKredit &taxLoan(int loanId);
    // Months per period of an interval row; none when the row is missing.
    std::optional<int> intervalMonths(int intervalId);
    void loadMasterData();
    const KindInfo *kindInfo(int kindId);
    QString companyName(int companyId);
    QString intervalName(int intervalId);
    // Amounts between the index currency and a currency (the amount itself for the index
    // currency or none).
    Money toIndexCurrency(Money amount, int currencyId, const QDate &date);
    Money fromIndexCurrency(Money amount, int currencyId, const QDate &date);
    VxWhrg *currencyTable(int currencyId);
    Money loanValue(int loanId);
    void fillAdditionalInfo(const QStringList &labels, const QStringList &values);
    void addDetailSearchConditions();
    int rowNumber() const;

    VxPersVersicherungAusz *m_payouts = nullptr; // owned as related tables
    VxPersVersicherungRKW *m_surrenderValues = nullptr;
    VxPersVersicherungRisiko *m_risks = nullptr;
    VxPersVersZuPersKredit *m_loans = nullptr;
    VxVersArt *m_kind = nullptr;
    VxVersGesellschaft *m_company = nullptr;
    VxWhrg *m_currency = nullptr;
    CDbTable *m_interval = nullptr;
    CDbTable *m_surrenderView = nullptr;
    std::unique_ptr<VxPersVersZusatzTable> m_additionalInfo;
    std::unique_ptr<VxPersKredit> m_loanReader;

    double m_flatRateLimit = 0.0;
    int m_indexCurrencyId = 0;
    bool m_detailSearchPending = false;
    bool m_reloadSurrenderView = true;
    // The day after the day the current surrender value was chosen for.
    QDate m_surrenderViewDayAfter;
    // The stored XML of the current contract could not be read.
    bool m_additionalInfoMalformed = false;
    bool m_postChangesRow = false;

    bool m_masterDataStale = true;
    QHash<int, KindInfo> m_kinds;
    QHash<int, QString> m_companies;
    QHash<int, QString> m_intervals;
    QHash<int, int> m_intervalMonths;
    std::unordered_map<int, std::unique_ptr<VxPersKredit>> m_taxLoans;
    QHash<int, Money> m_loanValues;
    std::unordered_map<int, std::unique_ptr<VxWhrg>> m_currencies;
};

// Registers the contract, its detail tables and the master data under their class names.
void RegisterInsuranceContractTableClasses();
