#pragma once

#include "Money.h"
#include "Variant.h"
#include "table/CDbTable.h"

#include <QDate>

class VxWhrgKurs;

// A currency (table VxWhrg). Every exchange rate is stored against one index currency, the
// currency whose code the parameter PrmIdxWhrg names; the current row converts amounts into
// and out of it at a date. Amounts are Money; rates are floating point; a converted amount is
// rounded to Money's four places (callers that store an amount round it to two).
class VxWhrg : public CDbTable
{
public:
    static inline const QString MissingRateText =
        QStringLiteral("Es wurde kein Kurs für %1 am bwz. vor dem %2 gefunden!");

    explicit VxWhrg(QObject *parent = nullptr);

    // The rate of the current currency valid at the date: the latest day not after it, and of
    // several rates that day the one with the highest key. 0 when there is none.
    double GetRateAt(const QDate &date);
    // The amount of the current currency in the index currency at the date, rounded once to
    // `places` decimals. Unchanged without a current row or for the index currency itself;
    // raises MissingRateText without a positive rate at or before the date.
    Money ToIndexCurrency(const QDate &date, Money amount, int places = Money::Places);
    Money FromIndexCurrency(const QDate &date, Money amount, int places = Money::Places);
    // FromIndexCurrency of an amount computed in floating point, not rounded: a caller that
    // grows an amount and stores it rounds once, after the conversion.
    double FromIndexCurrencyValue(const QDate &date, double amount);
    // The rates of the current currency, created on the first call and owned by this table.
    VxWhrgKurs *GetRates();

    // The index currency's key as it was when this object was created; 0 without one.
    int IndexCurrencyId() const { return m_indexCurrencyId; }

    int GetId() const;
    // VxWhrgAnzEinheiten, 1 when it is 0, less or not set.
    int GetUnits() const;
    QString GetCode() const;
    void SetId(int id);
    void SetCode(const QString &code);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;

private:
    // Amount times rate over units (into the index currency) or amount over rate times units.
    Money convert(const QDate &date, Money amount, bool intoIndex, int places);
    double convertValue(const QDate &date, double amount, bool intoIndex);

    int m_indexCurrencyId = 0;
    VxWhrgKurs *m_rates = nullptr;
};

// The dated rates of currencies (table VxWhrgKurs).
class VxWhrgKurs : public CDbTable
{
public:
    explicit VxWhrgKurs(QObject *parent = nullptr);

    void SetId(int id);
    void SetCurrencyId(int currencyId);
    void SetRateInIndex(double rate);
    void SetDate(const QDate &date);

protected:
    void AfterInsertHook() override;
};

// The key of the currency with the code (letter case aside; the lowest key of several); Null
// when there is none.
Variant FindCurrencyIdByCode(const QString &code);
// The key of the index currency: the currency whose code equals PrmIdxWhrg of the logged-in
// user; Null when the parameter is not set or names no currency.
Variant GetIndexCurrencyId();
// Amounts between the index currency and euro, through the currency with the code "EUR";
// unchanged when there is none.
Money IndexCurrencyToEur(const QDate &date, Money amount);
Money EurToIndexCurrency(const QDate &date, Money amount);
// The fixed conversion of the Deutsche Mark: 1 EUR = 1.95583 DEM.
double DemToEur(double amount);
double EurToDem(double amount);

// Registers VxWhrg and VxWhrgKurs under their class names.
void RegisterCurrencyTableClasses();
