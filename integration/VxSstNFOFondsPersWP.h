#pragma once

#include "integration/VxSstNFMgr.h"

#include <QDate>
#include <QDomNode>
#include <QString>

#include <memory>
#include <vector>

class VxPersWertpapier;
class VxSstNFOFondsPersWPUmsatz;
class VxWertpapier;
class VxWertpapierKurs;

// Reads one "DepotWert" element of a depot into a holding: finds or creates its security (a
// stock with its price of the day), then reads a fund's transactions in the order of their
// execution dates and brings the units in line with the platform, or keeps a stock's balance
// row of the day (units and value after it).
//
// A position is stored whole or not at all: the holding, its transactions, their key rows and
// the numbers drawn for them go into one server transaction that is committed only when the
// position was read to its end; a failure rolls all of it back and is raised again, leaving the
// positions and customers stored before it.
class VxSstNFOFondsPersWP : public VxSstNFObjBasis
{
public:
    static constexpr int Origin = 1;
    static constexpr int NewStockTypeId = 11;

    // One "DepotTrans" child in reading order: its execution date (null when it has none)
    // and its index among the position's children.
    struct TransactionOrder
    {
        QDate TransDate;
        int TransNodeId = 0;
    };

    VxSstNFOFondsPersWP();
    ~VxSstNFOFondsPersWP() override;

    void ReadPosition(const QDomNode &node, VxPersWertpapier &holdings);
    // Positions the holdings on the element's holding; false when there is none.
    bool FindHolding(VxPersWertpapier &holdings, const QDomNode &node);
    // The position's security, created when a stock or a fund with "DW_WKN" is unknown; 0
    // when there is none. A stock also gets the price of its price date.
    int GetPositionSecurityId(const QDomNode &node, Money &frontEndLoad);
    void ReadFundTransactions(const QDomNode &node, VxPersWertpapier &holdings);
    void ReadStockBalance(const QDomNode &node, VxPersWertpapier &holdings);
    void ReconcileUnits(const QDomNode &node, VxPersWertpapier &holdings);
    // The "DepotTrans" children by execution date; undated ones after the dated ones, each
    // group in document order.
    static std::vector<TransactionOrder> GetTransactionOrder(const QDomNode &node);

    VxSstNFOFondsPersWPUmsatz &TransactionReader() { return *m_transactionReader; }
    void SetTraceOn(bool on) override;
    void CancelPending() override;

private:
    void readPositionBody(const QDomNode &node, VxPersWertpapier &holdings, int securityId,
                          const Money &load);
    void readStockPrice(const QDomNode &node, VxWertpapier &security);

    std::unique_ptr<VxSstNFOFondsPersWPUmsatz> m_transactionReader;
    std::unique_ptr<VxWertpapier> m_securities;
    std::unique_ptr<VxWertpapierKurs> m_prices;
};
