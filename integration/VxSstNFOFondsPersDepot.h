#pragma once

#include "integration/VxSstNFMgr.h"

#include <QDomNode>
#include <QString>
#include <QStringList>

#include <memory>

class VxPersDepot;
class VxPersWertpapier;
class VxSstNFOFondsPersWP;

// Reads one "Depot" element of a customer into a depot of the current person, with its bank,
// and hands each position to the position reader. A depot is found only by the key its "DP_Id"
// is mapped to (origin 1), so a depot entered by hand is never touched. After the positions,
// the imported holdings of the depot that the platform no longer delivers are deleted, with
// their key rows; holdings entered by hand stay.
class VxSstNFOFondsPersDepot : public VxSstNFObjBasis
{
public:
    static constexpr int Origin = 1;
    static inline const QString BankCounter = QStringLiteral("VxBank");

    VxSstNFOFondsPersDepot();
    ~VxSstNFOFondsPersDepot() override;

    void ReadDepot(const QDomNode &node, VxPersDepot &depots);
    // Positions the depots on the element's depot; false when there is none.
    bool FindDepot(VxPersDepot &depots, const QDomNode &node);
    // The investment company's bank: by its code (blanks removed), else by name prefix and
    // city prefix, else a new bank. 0 when the element names neither code nor name: the
    // depot keeps its bank and no empty bank is made.
    int GetBankId(const QDomNode &node);
    // The ISINs of the depot's "AKTIEN" positions, each once.
    static void CollectStockIsins(const QDomNode &node, QStringList &isins);
    void DeleteMissingPositions(const QStringList &delivered, VxPersWertpapier *holdings);

    VxSstNFOFondsPersWP &PositionReader() { return *m_positionReader; }
    void SetTraceOn(bool on) override;
    void CancelPending() override;

private:
    std::unique_ptr<VxSstNFOFondsPersWP> m_positionReader;
};
