#pragma once

#include "Money.h"
#include "assets/VxAssetKinds.h"
#include "table/CDbTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class VxDisplayCurrency;
class VxEvaluationNames;

// The asset composition: one in-memory row per asset or contract that counts as an asset for a
// person (contracts of which the person is only beneficiary included), with its current value
// in a display currency and its share of the total of all rows.
//
//   composition.SetPerson(mainPerson);
//   composition.SetDisplayCurrency(currencyId);
//   composition.CalcAssetComposition(false);
//   composition.SetPerson(spouse);      // and for every further person
//   composition.CalcAssetComposition(true);
//
// After each call the shares refer to the total of every row in the table, so after the last
// person they refer to the total of all persons evaluated. Loans and other income and expenses
// take no part; there is no date filter.
class VxPersVerm : public CDbTable
{
public:
    static inline const QString VermId = QStringLiteral("VxPersVermId");
    static inline const QString PersId = QStringLiteral("VxPersVermPersId");
    static inline const QString InvPersId = QStringLiteral("VxPersVermInvPersId");
    static inline const QString PersName = QStringLiteral("VxPersVermPersName");
    static inline const QString InvPersName = QStringLiteral("VxPersVermInvPersName");
    static inline const QString InvType = QStringLiteral("VxPersVermInvType");
    static inline const QString InvTypeId = QStringLiteral("VxPersVermInvTypeId");
    static inline const QString InvId = QStringLiteral("VxPersVermInvId");
    static inline const QString InvDesc = QStringLiteral("VxPersVermInvDesc");
    static inline const QString InvNr = QStringLiteral("VxPersVermInvNr");
    static inline const QString Risk = QStringLiteral("VxPersVermRisk");
    static inline const QString Amount = QStringLiteral("VxPersVermAmount");
    static inline const QString AmountPct = QStringLiteral("VxPersVermAmountPct");

    // The asset classes asked, in the order their rows are listed.
    static const QStringList &ClassNames();

    explicit VxPersVerm(QObject *parent = nullptr);
    ~VxPersVerm() override;

    // Opens every class for the person, beneficiary contracts included. Nothing when
    // unchanged; 0 makes the next call read the classes again.
    void SetPerson(int personId);
    int Person() const { return m_personId; }
    // The currency the amounts are shown in (the index currency to start with). Nothing when
    // unchanged.
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const;

    // Appends the current person's rows (the table emptied first unless keepRows) and computes
    // every share anew against GetTotalAmount. Nothing at all for a person that does not exist.
    // A failing conversion raises its message; the rows posted before stay.
    void CalcAssetComposition(bool keepRows);

    int GetMaxId() const;
    // The sum of the amounts over all rows, rows at or below 0 included.
    Money GetTotalAmount() const;
    // The share of the amount in the total in percent, rounded once to 4 places (halves to the
    // even digit); 0 for an amount at or below 0 or a total at or below 0.
    static Money ShareOf(Money amount, Money total);

private:
    void computeShares();

    std::vector<VxAssetKind> m_kinds;
    std::unique_ptr<VxDisplayCurrency> m_currency;
    std::unique_ptr<VxEvaluationNames> m_names;
    int m_personId = 0;
};
