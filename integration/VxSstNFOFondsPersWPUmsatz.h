#pragma once

#include "integration/VxSstNFMgr.h"

#include <QDomNode>
#include <QHash>
#include <QString>

class VxPersWertpapierUmsatz;

// Reads one "DepotTrans" element of a fund position into a transaction of the current
// holding. A transaction is found by the key its "DT_Id" is mapped to (origin 1) and then
// overwritten, keeping whether the user defined it; a new one is marked imported. Negative
// modes (sales, fees, cancellations) are stored with negative units and amount, every other
// mode with positive ones; the delivered value is negated exactly, in the decimal type.
class VxSstNFOFondsPersWPUmsatz : public VxSstNFObjBasis
{
public:
    static constexpr int Origin = 1;

    void ReadTransaction(const QDomNode &node, VxPersWertpapierUmsatz &transactions);
    // Positions the transactions on the element's transaction; false when there is none.
    bool FindTransaction(VxPersWertpapierUmsatz &transactions, const QDomNode &node);
    // The transaction kind of a platform mode (VxFAUArtZuNFDtMode); false when it has none.
    // Each mode is read once per reader: the map is the operator's and does not change
    // during an import.
    bool GetTransactionKind(const QString &mode, int &kindId);
    static bool IsNegativeMode(const QString &mode);

private:
    QHash<QString, int> m_kinds; // 0: the mode has no kind
};
