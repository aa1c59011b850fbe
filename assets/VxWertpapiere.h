#pragma once

#include "Money.h"
#include "VxError.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QStringList>

#include <memory>

class VxWertpapierKurs;
class VxWhrg;

// Securities (table VxWertpapier): funds, shares, bonds and certificates with their
// identifiers, type, currency and lookups. Holdings of customers point to one security and
// value themselves with its price at a date.
class VxWertpapier : public CDbTable
{
public:
    explicit VxWertpapier(QObject *parent = nullptr);
    ~VxWertpapier() override;

    // The price of the current security at the date: the latest price date on or before it and
    // of several prices that day the highest key. The prices are converted into the security's
    // currency at the requested date (through the index currency) when the price row has
    // another currency; a security without currency gets them in the index currency, a price
    // row without currency counts as being in the security's. Sets the date to the price
    // date; without a price returns 0 with a sell price of 0 and leaves the date alone. Raises
    // the currency's missing-rate error.
    Money FindPrice(QDate &date, Money &sellPrice);
    // The same without changing the caller's date.
    Money GetPriceAt(const QDate &date, Money &sellPrice);
    Money GetPriceAt(const QDate &date);

    // The related tables, created on the first call.
    VxWertpapierKurs *GetPrices();
    CDbTable *GetSecurityType();
    VxWhrg *GetCurrency();
    CDbTable *GetHoldings();

    int GetId() const;
    QString GetName() const;
    QString GetIsin() const;
    QString GetWkn() const;
    QString GetSymbol() const;
    int GetTypeId() const;
    int GetCurrencyId() const;
    int GetRiskClassId() const;
    Money GetInterestRate() const;
    int GetPriceUpdateFlag() const;
    void SetId(int id);
    void SetName(const QString &name);
    void SetIsin(const QString &isin);
    void SetWkn(const QString &wkn);
    void SetKag(const QString &kag);
    void SetFundManager(const QString &manager);
    void SetTypeId(int typeId);
    void SetCurrencyId(int currencyId);
    void SetFocusId(int focusId);
    void SetRegionId(int regionId);
    void SetPriceUpdateFlag(int flag);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void FieldChangedHook(CField &field) override;

private:
    VxWertpapierKurs *m_prices = nullptr; // owned as related table
    std::unique_ptr<CDbTable> m_type;
    VxWhrg *m_currency = nullptr; // owned as related table
    std::unique_ptr<CDbTable> m_holdings;
};

// The dated prices of securities (table VxWertpapierKurs): a buy and a sell price in a
// currency (none: the security's). Every written price is checked against the price limits of
// the holdings of its security whose watch is on; a holding whose lower limit lies above or
// whose upper limit lies below the price gets a follow-up of kind 7 for the customer's adviser.
// Inside a cached transaction the check runs in the unit's server transaction, before its
// COMMIT, and is dropped by a rollback.
class VxWertpapierKurs : public CDbTable
{
public:
    static inline const QString LimitSubject = QStringLiteral("Über-/Unterschreitung Kursgrenzen");

    explicit VxWertpapierKurs(QObject *parent = nullptr);

    // The master security when this table is its detail, else an own related security.
    VxWertpapier *GetSecurity();
    // The currency of the current price row (empty without one).
    VxWhrg *GetCurrency();

    // The limit check of the current price row and its steps.
    void CheckPriceLimits();
    void WriteLimitFollowUp(int holdingId, int personId, int userId, const Variant &upper,
                            const Variant &lower);
    QString BuildLimitText(const Variant &upper, const Variant &lower);

    // Keys of prices posted in the open cached transaction, waiting for their check.
    const QStringList &PendingPriceKeys() const { return m_pendingKeys; }

    int GetId() const;
    int GetSecurityId() const;
    QDate GetDate() const;
    Money GetBuyPrice() const;
    void SetId(int id);
    void SetSecurityId(int securityId);
    void SetDate(const QDate &date);
    void SetBuyPrice(Money price);
    void SetSellPrice(Money price);
    void SetCurrencyId(int currencyId);

    void StartTransaction() override;
    void RollbackTransaction() override;

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void BeforePostHook() override;
    // The pending checks run here, inside the unit's server transaction before its COMMIT: for
    // a table that owns its transaction as for one joined to another's.
    void DoBeforeServerCommit() override;
    // The unit is stored: nothing is pending any more.
    void DoTransactionCommited() override;

private:
    void checkPendingPrices();

    VxWertpapier *m_security = nullptr; // owned as related table
    VxWhrg *m_currency = nullptr;       // owned as related table
    QStringList m_pendingKeys;
    bool m_modifiedAtPost = false;
};

// Registers VxWertpapier and VxWertpapierKurs under their class names.
void RegisterSecuritiesTableClasses();
