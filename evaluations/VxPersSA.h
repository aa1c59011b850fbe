#pragma once

#include "Money.h"
#include "Variant.h"
#include "table/CDbTable.h"

#include <QString>

#include <memory>

class VxAssetTypeTable;
class VxDisplayCurrency;
class VxEvaluationAssets;
class VxEvaluationNames;
class VxIncomeExpenseKinds;

// The data of the self-disclosure for one or several persons, in two in-memory lists: the
// asset list (one row per contract of a kind that counts as an asset, of the selected type
// groups, that runs now, with its current value and its income and expenses of the current
// year) and the income/expense list (one row per income/expense group with an amount in the
// current year, and the person's income tax). Amounts are shown in a display currency: the
// asset list's at now, the income/expense list's group amounts at now and the tax at 31
// December. The kinds are created by class name and asked only through the asset base; an
// absent class is skipped.
//
//   VxPersSA data;                      // type groups 1 and 2
//   data.SetDisplayCurrency(currencyId);
//   data.SetPerson(mainPerson);
//   data.Fill(false);
//   data.SetPerson(spouse);             // and every further person
//   data.Fill(true);
class VxPersSA
{
public:
    // Asset list.
    static inline const QString AnlId = QStringLiteral("VxPersAnlId");
    static inline const QString PersId = QStringLiteral("VxPersAnlPersId");
    static inline const QString InvPersId = QStringLiteral("VxPersAnlInvPersId");
    static inline const QString CurrAmount = QStringLiteral("VxPersAnlCurrAmount");
    static inline const QString InvTypeGrp = QStringLiteral("VxPersAnlInvTypeGrp");
    static inline const QString InvTypeGrpId = QStringLiteral("VxPersAnlInvTypeGrpId");
    static inline const QString InvType = QStringLiteral("VxPersAnlInvType");
    static inline const QString InvTypeId = QStringLiteral("VxPersAnlInvTypeId");
    static inline const QString InvId = QStringLiteral("VxPersAnlInvId");
    static inline const QString Desc = QStringLiteral("VxPersAnlDesc");
    static inline const QString ContractNr = QStringLiteral("VxPersAnlContractNr");
    static inline const QString InvEnd = QStringLiteral("VxPersAnlInvEnd");
    static inline const QString InvKind = QStringLiteral("VxPersAnlInvKind");
    static inline const QString InvIn = QStringLiteral("VxPersAnlInvIn");
    static inline const QString InvOut = QStringLiteral("VxPersAnlInvOut");
    static inline const QString PersName = QStringLiteral("VxPersAnlPersName");
    static inline const QString PersInvName = QStringLiteral("VxPersAnlPersInvName");

    // Builds the tables, selects the type groups 1 and 2 and takes the index currency as
    // display currency when there is one.
    VxPersSA();
    ~VxPersSA();
    VxPersSA(const VxPersSA &) = delete;
    VxPersSA &operator=(const VxPersSA &) = delete;

    // Opens every kind for the person (contracts held, without those of which the person is
    // only beneficiary) and reads the person's name. Nothing when the person is the current
    // one; 0 makes the next call load again.
    void SetPerson(int personId);
    int Person() const;
    // Nothing when unchanged.
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const;
    // The asset-type groups (VxBetTypGrpId) whose kinds the asset list shows: Null for none,
    // an array of ids or one id.
    void SetContractKindGroups(const Variant &groups);
    const Variant &ContractKindGroups() const;

    // FillAssetList, then FillLiquidityList. Without keepRows both lists are emptied first;
    // with it the row numbers go on after the largest ones.
    void Fill(bool keepRows);
    void FillAssetList(bool keepRows);
    void FillLiquidityList(bool keepRows);

    CDbTable *GetAssetList();
    CDbTable *GetLiquidityList();
    // The display link of both lists, off around a run.
    void DisableControls();
    void EnableControls();

    int GetMaxAssetId();
    int GetMaxLiquidityId();
    // The current person's income tax of the year (ReadPersonYearTax) in the display currency
    // at 31 December of the year; 0 without a person or year or assessment.
    Money GetYearIncomeTax(int year);

private:
    std::unique_ptr<VxAssetTypeTable> m_types;
    std::unique_ptr<VxIncomeExpenseKinds> m_kinds;
    std::unique_ptr<VxDisplayCurrency> m_currency;
    std::unique_ptr<VxEvaluationAssets> m_assets;
    std::unique_ptr<VxEvaluationNames> m_names;
    std::unique_ptr<CDbTable> m_assetList;
    std::unique_ptr<CDbTable> m_liquidityList;
    int m_personId = 0;
};
