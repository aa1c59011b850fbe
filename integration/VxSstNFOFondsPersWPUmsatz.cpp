/*
 * Reads a platform transaction element into a transaction row of the current holding.
 * ReadTransaction finds the row through the key mapped to "DT_Id", or appends a new one. It then
 * takes a sign for units and amount from the mode, writes each known child in document order and
 * posts. Mode-to-kind lookups run a prepared read on the mode map and are cached per reader in
 * m_kinds, with misses stored as 0. On every exit a cleanup guard turns the table's user-change
 * marking back on and the recalculation of following rows off.
 */
#include "integration/VxSstNFOFondsPersWPUmsatz.h"

#include "VxCleanupGuard.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "integration/IntegrationSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"

using namespace SecuritiesSchema;

namespace {

// Selects the kind id column of the mode map, filtered by the mode passed as the first argument of
// the prepared read.
std::unique_ptr<CStmt> modeKindStatement()
{
    using namespace IntegrationSchema;
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(FAUArtZuNFDtModeTable, FAUArtZuNFDtModeTable);
    VxPreparedRead::AddColumn(*stmt, FAUArtZuNFMdUArtId, FAUArtZuNFDtModeTable);
    VxPreparedRead::AddCondition(*stmt, FAUArtZuNFDtModeTable, FAUArtZuNFMdMdId,
                                 QStringLiteral("="), QStringLiteral("Val_NFDtMode"),
                                 VxPreparedRead::Arg(0));
    return stmt;
}

} // namespace

// Membership is exact and case-sensitive, so "v" or "V " counts as a positive mode.
bool VxSstNFOFondsPersWPUmsatz::IsNegativeMode(const QString &mode)
{
    static const QStringList negative{QStringLiteral("V"),        QStringLiteral("FG"),
                                      QStringLiteral("A_STORNO"), QStringLiteral("SWV"),
                                      QStringLiteral("CV"),       QStringLiteral("W_STORNO"),
                                      QStringLiteral("AU_STORNO")};
    return negative.contains(mode);
}

bool VxSstNFOFondsPersWPUmsatz::GetTransactionKind(const QString &mode, int &kindId)
{
    // A cached 0 returns false without a query, so an unmapped mode reaches the database once per
    // reader.
    if (const auto known = m_kinds.constFind(mode); known != m_kinds.constEnd()) {
        kindId = *known;
        return kindId != 0;
    }
    bool found = false;
    kindId = 0;
    // Only the first row counts; any further rows for the same mode are ignored.
    VxPreparedRead::Run(QStringLiteral("VxFAUArtZuNFDtMode.UArtByMode"), modeKindStatement, {mode},
                        [&](const QSqlQuery &row) {
                            if (found)
                                return;
                            found = true;
                            kindId = row.value(0).toInt();
                        });
    if (!found)
        kindId = 0;
    // Misses are cached too, as 0.
    m_kinds.insert(mode, kindId);
    return found;
}

bool VxSstNFOFondsPersWPUmsatz::FindTransaction(VxPersWertpapierUmsatz &transactions,
                                                const QDomNode &node)
{
    QDomNode idNode;
    // Without "DT_Id" the element always becomes a new row.
    if (!FindChildNode(QStringLiteral("DT_Id"), node, idNode))
        return false;
    const int localId =
        FindLocalIdByForeignId(Origin, transactions.TableName(), idNode.toElement().text());
    // A mapped key whose row is not in the open table also gives false, and ReadTransaction then
    // appends a new row.
    return localId > 0 && transactions.Active() && transactions.Locate(UmsatzId, localId);
}

void VxSstNFOFondsPersWPUmsatz::ReadTransaction(const QDomNode &node,
                                                VxPersWertpapierUmsatz &transactions)
{
    // The table turns the marking on again with every post; a failure before it must not
    // leave it off either.
    auto reset = MakeCleanupGuard([&transactions] {
        transactions.SetRecalcFollowing(false);
        transactions.SetMarkUserChanges(true);
    });
    transactions.SetMarkUserChanges(false);
    FireProgress(*this);
    const bool found = FindTransaction(transactions, node);
    if (found) {
        transactions.Edit();
    } else {
        // Append needs an open table.
        if (!transactions.Active())
            transactions.Reopen();
        transactions.Append();
        transactions.SetImported(true);
        // The holding id comes from the relation's master only when that master is a holding
        // table.
        if (CDbTableRelation *relation = transactions.MasterRelation())
            if (auto *holding = dynamic_cast<VxPersWertpapier *>(relation->Master))
                transactions.SetHoldingId(holding->GetId());
    }

    // The sign rule needs a mode and both values; otherwise the values stay as delivered.
    int unitsSign = 1;
    int amountSign = 1;
    QDomNode modeNode, unitsNode, amountNode;
    if (FindChildNode(QStringLiteral("DT_Mode"), node, modeNode) &&
        !modeNode.toElement().text().isEmpty() &&
        FindChildNode(QStringLiteral("DT_Anteile"), node, unitsNode) &&
        FindChildNode(QStringLiteral("DT_Betrag"), node, amountNode)) {
        const bool negative = IsNegativeMode(modeNode.toElement().text());
        // The sign makes the stored value follow the mode, and zero stays zero. For example, mode
        // "V" with delivered units 5 gives -1, so -5 is stored. Delivered -5 gives 1 and stays -5.
        // A positive mode with -5 gives -1, so 5 is stored.
        const auto sign = [negative](const Money &value) {
            return (negative ? value > Money() : value < Money()) ? -1 : 1;
        };
        unitsSign = sign(ToMoney(unitsNode.toElement().text()));
        amountSign = sign(ToMoney(amountNode.toElement().text()));
    }

    // Unknown children are ignored, and a repeated child overwrites the value set before it.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        const QString text = child.toElement().text();
        if (name == QLatin1String("DT_Mode")) {
            int kind = 0;
            // A mode without a kind leaves the row's kind as it was.
            if (GetTransactionKind(text, kind))
                transactions.SetKind(kind);
        } else if (name == QLatin1String("DT_Id")) {
            // The key is mapped to the id the row holds at this point, before the post.
            MapForeignKey(Origin, transactions.GetId(), transactions.TableName(), text);
        } else if (name == QLatin1String("DT_Ausfuehrung")) {
            // An empty execution date is stored as a null date.
            transactions.SetDate(text.isEmpty() ? QDate() : ToDate(text));
        } else if (name == QLatin1String("DT_Anteile")) {
            transactions.SetUnits(ToMoney(text) * unitsSign);
        } else if (name == QLatin1String("DT_Betrag")) {
            transactions.SetAmount(ToMoney(text) * amountSign);
        }
    }

    // A new row, or a found one the platform changed, re-posts the generated rows after it.
    transactions.SetRecalcFollowing(!found || transactions.IsRecordModified());
    PostIfEditing(transactions);
}
