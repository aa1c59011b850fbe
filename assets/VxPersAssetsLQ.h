#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>

// The cash-flow list of an asset: an in-memory table of payments (date, amount in the index
// currency with the sign the asset kind gives it) in the order they were appended, without key
// or sort.
// Every asset object owns one (VxPersAssetBasis::GetCashFlowList); the cash-flow operations
// empty it, fill it and hand it out, so it always holds the answer of the last request only.
// Callers never free it.
class VxPersAssetsLQ : public CDbTable
{
public:
    static inline const QString Datum = QStringLiteral("VxPersAssetsLQDatum");
    static inline const QString Betrag = QStringLiteral("VxPersAssetsLQBetrag");

    // Defines the two columns (date; decimal 18,2) and opens the empty list.
    explicit VxPersAssetsLQ(QObject *parent = nullptr);

    // Empties the list (before a kind fills it for a new request).
    void Clear();
    // Appends and posts one payment; the amount is rounded to cents.
    void AddPayment(const QDate &date, Money amount);
    // The sum of every amount in the list.
    Money Total() const;
    // The payment of a row (0-based, append order).
    QDate DateAt(int row) const;
    Money AmountAt(int row) const;
};
