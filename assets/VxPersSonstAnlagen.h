#pragma once

#include "Money.h"
#include "assets/VxPersAssetBasis.h"

#include <QDate>
#include <QString>

// Other assets of a person (table VxPersSonstAnlage, asset type 5, counts as an asset):
// possessions valued by a single figure in the index currency, with a kind (VxSonstAnlageArt)
// and a risk class. They never feed an income-tax year and never give a cash flow; their
// current value and invested amount are the stored value as it stands.
class VxPersSonstAnlage : public VxPersAssetBasis
{
public:
    static constexpr int AssetType = 5;

    explicit VxPersSonstAnlage(QObject *parent = nullptr);

    // The kind row of the current asset (VxSonstAnlageArt), a related table created on first
    // use.
    CDbTable *GetKind();

    int GetId() const;
    Money GetValue() const;
    void SetId(int id);
    void SetPersonId(int personId);

    // ---- the asset base ----
    VxTaxPositions GetTaxPositions() override { return {}; }
    bool HasExpiryFollowUp() override { return false; }
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    Money GetTaxValue(int positionId, int year) override { return Money(); }
    // 0; the cash-flow list is left as it is.
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override
    {
        return Money();
    }
    Money GetCurrentValue() override { return GetValue(); }
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override;
    QString GetIdFieldName() override;
    QString GetPersonFieldName() override;
    QString GetDescription() override;
    QDate GetBeginDate() override { return QDate(); }
    QDate GetEndDate() override { return QDate(); }
    Money GetInvestedAmount() override { return GetValue(); }
    // The kind's name; empty without a kind row.
    QString GetKindText() override;
    Money GetContribution() override { return Money(); }
    QString GetIntervalText() override { return QString(); }
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;

protected:
    void AfterInsertHook() override;

private:
    CDbTable *m_kind = nullptr; // owned as related table
};

// Registers VxPersSonstAnlage and VxPersFreistellung under their class names.
void RegisterOtherAssetTableClasses();
