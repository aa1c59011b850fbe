#pragma once

#include "Money.h"
#include "assets/VxPersAssetBasis.h"
#include "contracts/VxEASonstAmounts.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class VxWhrg;

// Other income and expenses of a person (table VxPersEASonst, asset type 10, not an asset):
// recurring amounts per payment with payments per year, a yearly rate of change, a validity
// period and an income-tax share, each in an income or expense group (VxEASonstGruppe). The
// evaluations read them through the asset base: cash flows per year (income positive,
// expenses negative), income-tax values per position and the contribution; the pension gap
// reads the yearly sums and the weighted rate of change of groups.
//
// Amounts are worked out by the row functions of VxEASonstAmounts.h on a record of each row;
// walks over the rows read the stored rows without moving the cursor, and each row's group
// kind from the groups read once per open of the table (not per row).
class VxPersEASonst : public VxPersAssetBasis
{
public:
    static constexpr int AssetType = 10;
    // SetCalcOption: the option that leaves out the cash flows of group 7 (pensions).
    static constexpr int OptionExcludeGroup7 = 1;
    static constexpr int PensionGroup = 7;
    // SetCalcOption: the option that leaves out the cash flows of earned-income rows without
    // a last day. The pension gap takes earned income as the need the pension must replace;
    // a salary entered without an end would otherwise go on being paid after retirement.
    static constexpr int OptionExcludeOpenEndedEarnedIncome = 2;
    static inline const QList<int> EarnedIncomeGroups{1, 2, 3, 4};
    // The interval whose name GetIntervalText answers (yearly).
    static constexpr int YearlyInterval = 5;
    // The income-tax share (percent) of a new row, and of a row whose share is empty.
    static constexpr int DefaultTaxShare = 100;

    explicit VxPersEASonst(QObject *parent = nullptr);
    ~VxPersEASonst() override;

    // The group row (VxEASonstGruppe) and the currency (VxWhrg) of the current row, related
    // tables created on first use.
    CDbTable *GetGroup();
    VxWhrg *GetCurrency();

    bool ExcludeGroup7() const { return m_excludeGroup7; }
    bool ExcludeOpenEndedEarnedIncome() const { return m_excludeOpenEndedEarnedIncome; }

    int GetId() const;
    int GetTaxPositionId() const;
    int GetGroupId() const;
    QDate GetFrom() const;
    QDate GetTo() const;
    QString GetName() const;
    Money GetAmount() const;
    double GetChangeRate() const;
    // The income-tax share in percent; DefaultTaxShare where the row has none.
    double GetTaxEffect() const;
    int GetCurrencyId() const;
    Money GetNetAmount() const;
    int GetPaymentsPerYear() const;
    Money GetYearAmountGross() const;
    Money GetYearAmountNet() const;
    double GetNetChangeRate() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetCurrencyId(int currencyId);
    void SetPaymentsPerYear(int count);
    void SetYearAmountGross(Money amount);
    void SetYearAmountNet(Money amount);
    void SetNetChangeRate(double rate);

    // The current row as a record for the row functions (the values being edited while the
    // row is in edit or insert).
    VxEASonstRow CurrentRowRecord();

    // The current row's yearly amount (VxEASonstAmounts.h), in the row's currency.
    double GetYearAmount(int year, bool net, QDate &begin, QDate &end);
    double GetProRataYearAmount(int year);

    // Appends one cash flow per year fromYear..toYear for every row (or the current row only)
    // of the groups that is valid in part of the range: the pro-rata amount in the index
    // currency at 31 December, dated on the day and month of the row's first day; income
    // positive, expenses negative with signedExpenses, else with an empty amount. Years of the
    // range outside the row's validity give flows of 0. Rows of group 7 are left out while
    // ExcludeGroup7 is set, rows of the earned-income groups without a last day while
    // ExcludeOpenEndedEarnedIncome is set; rows whose group row is missing never take part.
    void AddCashFlows(int fromYear, int toYear, const QList<int> &groupIds, bool currentRowOnly,
                      bool signedExpenses);
    // The total yearly amount (gross or net) of the rows of the groups, each in its own
    // currency, unconverted and not reduced to the valid part of the year. 0 while the table is
    // empty, in edit or in insert.
    double SumYearAmounts(int year, const QList<int> &groupIds, bool net);
    // The rate of change of those rows weighted by their yearly amounts (rows with an amount
    // above 0; a rate of 0 or less lowers the average by its weight). 0 as SumYearAmounts,
    // and when the total is not above 0.
    double AverageChangeRate(int year, const QList<int> &groupIds, bool net);

    // ---- the asset base ----
    // Marks the years from the first day's year to the last day's year; an open-ended row to
    // the person's latest assessment year (at least ten years).
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override;
    bool HasExpiryFollowUp() override { return false; }
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    // Over every row of the position valid in the year with a tax share above 0: the share of
    // the pro-rata amount in the index currency at 31 December; expenses subtract.
    Money GetTaxValue(int positionId, int year) override;
    // The flows of the group in the year (signed expenses), their rounded sum.
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override;
    Money GetCurrentValue() override { return Money(); }
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override { return 0; }
    QString GetIdFieldName() override;
    QString GetPersonFieldName() override;
    QString GetDescription() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override { return QDate(); }
    Money GetInvestedAmount() override { return Money(); }
    // The name of the row's group; empty without a group row.
    QString GetKindText() override;
    // The pro-rata amount of the current year in the index currency at today: expenses
    // positive, income negative (a row without a group row as it is).
    Money GetContribution() override;
    QString GetIntervalText() override;
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    // The flows of every row of every group, expenses with an empty amount.
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    void SetCalcOption(int optionId, const Variant &value) override;

protected:
    bool GetRowTaxYears(bool asLoaded, int &firstYear, int &lastYear) override;

    void AfterInsertHook() override;
    void AfterOpenHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void OnCalcFieldsHook() override;

private:
    struct Columns; // field indexes of the stored rows
    // The rows to walk: every visible row, or the current one.
    std::vector<VxEASonstRow> rowRecords(bool currentRowOnly);
    VxEASonstRow storedRowRecord(int row, const Columns &columns) const;
    void fillGroupKind(VxEASonstRow &row);
    void loadGroupKinds();
    // An amount of the currency in the index currency at the date (the amount itself for the
    // index currency, no currency or 0).
    bool needsConversion(int currencyId) const;
    double toIndexCurrency(double amount, int currencyId, const QDate &date);
    Money toIndexCurrency(Money amount, int currencyId, const QDate &date);

    CDbTable *m_group = nullptr; // owned as related tables
    VxWhrg *m_currency = nullptr;
    bool m_excludeGroup7 = false;
    bool m_excludeOpenEndedEarnedIncome = false;
    int m_indexCurrencyId = 0;
    // VxEASonstGrpArt by group, read once per open of the table (and again for an unknown id).
    QHash<int, int> m_groupKinds;
    bool m_groupKindsStale = true;
    std::unordered_map<int, std::unique_ptr<VxWhrg>> m_currencies;
    // Of the post under way: whether the row is new or changed (its tax years are marked).
    bool m_postChangesRow = false;
};

// The income and expense groups (VxEASonstGruppe, a master table of the persons module) as
// their form edits them. A group that rows of other income still use cannot be deleted: those
// rows would drop out of every read that joins their group (the form's list, the sums by
// group) while their tax values still count.
class VxEASonstGruppe : public CDbTable
{
public:
    static inline const QString InUseText =
        QStringLiteral("Die Gruppe wird noch verwendet und kann nicht gelöscht werden.");

    explicit VxEASonstGruppe(QObject *parent = nullptr);

    // Whether rows of other income use the group.
    static bool IsGroupInUse(int groupId);

protected:
    void BeforeDeleteHook() override;
};

// Registers VxPersEASonst and VxEASonstGruppe under their class names.
void RegisterOtherIncomeTableClasses();
