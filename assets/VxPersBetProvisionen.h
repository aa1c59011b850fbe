#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <memory>

class VxWhrg;

// The commission earned on a contract of a customer (table VxPersBeteiligungProv): a total
// amount in a currency, its payment dates (VxPersBeteilungProvZhlg) and its split to the firm's
// employees (VxPersBeteiligungProvMA). The contract is the pair asset type + contract key; the
// calculated columns VxPersBetProvAnlage... show its kind name, number, description, volume (in
// the commission's currency), begin and end, read through the contract's kind (an asset base or
// an asset account, by VxBetTypClsName). Kinds that are not there show only the kind name.
//
// A list of commissions creates one table object per kind (and reads the asset types and
// currencies once), not one per row.
class VxPersBeteiligungProv : public CDbTable
{
public:
    explicit VxPersBeteiligungProv(QObject *parent = nullptr);
    ~VxPersBeteiligungProv() override;

    // The related tables, each created on first use: the asset-type row (VxBeteiligungsArt),
    // the currency row (VxWhrg), the payment dates and the employee split of the current
    // commission.
    CDbTable *GetAssetTypeRow();
    VxWhrg *GetCurrency();
    CDbTable *GetPayments();
    CDbTable *GetEmployeeShares();

    // The sum of the amounts of the loaded payment dates.
    Money GetPaymentsTotal();
    // The payment dates do not exceed the commission: amount >= payments total.
    bool IsFullyPaid();
    // The employees' amounts add up to the commission's amount exactly.
    bool IsFullySplit();

    int GetId() const;
    Money GetAmount() const;
    int GetCurrencyId() const;
    void SetId(int id);
    void SetAmount(Money amount);
    void SetCurrencyId(int currencyId);

protected:
    void AfterInsertHook() override;
    void AfterOpenHook() override;
    void OnCalcFieldsHook() override;
    void FieldChangedHook(CField &field) override;

private:
    struct AssetType
    {
        QString name;
        QString className;
    };
    struct KindObject;

    void loadAssetTypes();
    KindObject *kindObject(const QString &className);
    VxWhrg *currencies();
    void calcContract(int assetType, int contractId);
    QList<int> contractWindow(int assetType, int contractId) const;

    CDbTable *m_assetTypeRow = nullptr; // owned as related tables
    VxWhrg *m_currency = nullptr;
    CDbTable *m_payments = nullptr;
    CDbTable *m_shares = nullptr;
    // What the calculated columns read, kept for the list: asset types by id, the kinds by
    // class name (none for an absent kind) and every currency.
    bool m_assetTypesLoaded = false;
    QHash<int, AssetType> m_assetTypes;
    std::map<QString, std::unique_ptr<KindObject>> m_kinds;
    std::unique_ptr<VxWhrg> m_currencies;
};

// A payment date of a commission (table VxPersBeteilungProvZhlg).
class VxPersBeteilungProvZhlg : public CDbTable
{
public:
    explicit VxPersBeteilungProvZhlg(QObject *parent = nullptr);

    int GetId() const;
    QDate GetDate() const;
    int GetStatusId() const;
    int GetCommissionId() const;
    QDate GetReceiptDate() const;
    Money GetAmount() const;
    void SetId(int id);
    void SetDate(const QDate &date);
    void SetStatusId(int statusId);
    void SetCommissionId(int commissionId);
    void SetReceiptDate(const QDate &date);
    void SetAmount(Money amount);

protected:
    void AfterInsertHook() override;
};

// An employee's share of a commission (table VxPersBeteiligungProvMA).
class VxPersBeteiligungProvMA : public CDbTable
{
public:
    explicit VxPersBeteiligungProvMA(QObject *parent = nullptr);

    int GetId() const;
    int GetCommissionId() const;
    void SetId(int id);
    void SetCommissionId(int commissionId);

protected:
    void AfterInsertHook() override;
};

// Registers the three commission tables under their class names.
void RegisterCommissionTableClasses();
