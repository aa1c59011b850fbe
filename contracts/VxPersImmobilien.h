#pragma once

#include "Money.h"
#include "assets/VxPersAssetBasis.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>

class VxImmobilie;
class VxPersImmoZuPersKredit;
class VxPersKredit;
class VxWhrg;

// A person's owner share of a real-estate object (table VxPersImmobilie, asset type 9): a
// percentage of the object, acquired on a date, with loans assigned to it. Everything it
// reports comes from the object's yearly rows (rent, costs, depreciation) times the share, in
// the index currency.
//
// The objects' columns and yearly rows are read once per object and open of the shares into a
// lookup by year (not a scan per call); ForgetObjects drops it after the rows were changed.
class VxPersImmobilie : public VxPersAssetBasis
{
public:
    static constexpr int AssetType = 9;
    static constexpr int TaxPosition = 6;
    static constexpr int RentGroup = 6;
    static constexpr int CostsGroup = 14;
    static constexpr int LoanGroup = 11;

    explicit VxPersImmobilie(QObject *parent = nullptr);
    ~VxPersImmobilie() override;

    // The object: the master table when the shares are opened as its detail, else a related
    // object created on first use.
    VxImmobilie *GetObject();
    VxPersImmoZuPersKredit *GetLoanLinks();

    int GetId() const;
    int GetObjectId() const;
    double GetShare() const;
    QDate GetDate() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetObjectId(int objectId);
    void SetShare(double percent);
    void SetOwnUse(int flag);

    // Marks the years for the current share's person.
    void MarkOwnerTaxYears(int firstYear, int lastYear);
    // The same for the person of every loaded share.
    void MarkAllOwnersTaxYears(int firstYear, int lastYear);

    // Appends the yearly flows of the current share (or of every share taking part) to the
    // cash-flow list: share × rent (with rent) less share × costs (with costs), dated
    // 31 December, in the index currency; years whose amount is 0 add no row.
    void AddRowCashFlows(int fromYear, int toYear, bool rent, bool costs);
    void AddCashFlows(int fromYear, int toYear, bool rent, bool costs);
    // (rent − costs − depreciation) × share of the year for the current share or every share
    // from its acquisition year on, less the tax values of the linked loans; index currency.
    Money ComputeTaxResult(int positionId, int year, bool currentOnly);
    // Print figures of the current share in the object's currency.
    Money GetYearResult(int year, bool rent, bool costs, bool loans);
    Money GetYearTaxResult(int year);
    Money GetLoanBalanceAtYearEnd(int year);

    // Drops the lookup of the objects' columns and yearly rows.
    void ForgetObjects();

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
    QString GetPersonFieldName() override;
    QString GetDescription() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override { return QDate(); }
    Money GetInvestedAmount() override;
    QString GetKindText() override;
    Money GetContribution() override { return Money(); }
    QString GetIntervalText() override { return QString(); }
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;

protected:
    void AfterInsertHook() override;
    void AfterOpenHook() override;

private:
    struct YearRow
    {
        Money rent;
        Money costs;
        Money depreciation;
    };
    struct ObjectData
    {
        QString name;
        QString kindName;
        Money value;
        Money purchasePrice;
        int currencyId = 0;
        int riskClass = 0;
        QHash<int, YearRow> years;
    };
    struct ShareRow
    {
        int id = 0;
        int objectId = 0;
        double share = 0.0;
        QDate date;
    };

    // nullptr when the object row is missing.
    const ObjectData *objectData(int objectId);
    ShareRow currentShare() const;
    ShareRow storedShare(int row) const;
    QList<ShareRow> shares(bool currentOnly) const;
    void addShareFlows(const ShareRow &share, int fromYear, int toYear, bool rent, bool costs);
    Money shareTaxResult(const ShareRow &share, int positionId, int year);
    const QList<int> &loanIds(int shareId);
    VxPersKredit &loan(int loanId);
    Money toIndexCurrency(Money amount, int currencyId, const QDate &date);
    Money fromIndexCurrency(Money amount, int currencyId, const QDate &date);
    VxWhrg &currency(int currencyId);
    int currentObjectCurrency();

    VxImmobilie *m_object = nullptr; // owned as related tables
    VxPersImmoZuPersKredit *m_loanLinks = nullptr;
    int m_indexCurrencyId = 0;
    std::unordered_map<int, std::unique_ptr<ObjectData>> m_objects; // null: no row
    QHash<int, QList<int>> m_loanIds;
    std::unordered_map<int, std::unique_ptr<VxPersKredit>> m_loans;
    std::unordered_map<int, std::unique_ptr<VxWhrg>> m_currencies;
};

// The loans assigned to owner shares (table VxPersImmoZuPersKredit).
class VxPersImmoZuPersKredit : public CDbTable
{
public:
    explicit VxPersImmoZuPersKredit(QObject *parent = nullptr);

    // The linked loan, a related table created on first use.
    VxPersKredit *GetLoan();
    int GetLoanId() const;
    void SetId(int id);
    void SetShareId(int shareId);
    void SetLoanId(int loanId);

protected:
    void AfterInsertHook() override;

private:
    VxPersKredit *m_loan = nullptr;
};

// Registers VxPersImmobilie and VxPersImmoZuPersKredit under their class names.
void RegisterRealEstateShareClasses();
