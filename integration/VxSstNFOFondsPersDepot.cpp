/*
 * Reads one customer "Depot" element into a depot row of the current person and hands its
 * positions on. The depot is found through the key row that maps its "DP_Id" under Origin, else
 * appended under the master person; GetBankId supplies the bank, and each "DepotWert" child goes
 * to the position reader after the depot has been posted. Afterwards every imported holding whose
 * key is not among the delivered "DW_WertId" values is deleted together with its key rows.
 * Progress of the position reader is passed on as this reader's own progress.
 */
#include "integration/VxSstNFOFondsPersDepot.h"

#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "integration/VxSstNFOFondsPersWP.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

using namespace PersonsSchema;

namespace {

// Deletes the key rows of the origin that map these local keys of the table.
void deleteKeyRows(int origin, const QString &tableName, const QVariantList &localIds)
{
    using namespace MasterDataSchema;
    // Each local id gets its own query, with equality on table name, origin and local id; an empty
    // list deletes nothing.
    for (const QVariant &id : localIds) {
        const std::unique_ptr<CDbTable> keys = CDbTable::CreateForTable(FsTable, true, false);
        keys->SelectAllColumns();
        CStmt &stmt = *keys->Stmt();
        const QList<std::pair<QString, Variant>> conditions{
            {FsTabelleName, tableName}, {FsHKId, origin}, {FsTabelleId, Variant(id)}};
        for (const auto &[column, value] : conditions) {
            const QString literal = QStringLiteral("Val_") + column;
            stmt.SetLiteral(literal, value);
            stmt.AddCondition(column, QStringLiteral("="), literal);
        }
        keys->Reopen();
        // Deleting repeats until the opened result is empty, so several key rows for the same id
        // all go.
        while (!keys->IsEmpty())
            keys->Delete();
    }
}

} // namespace

VxSstNFOFondsPersDepot::VxSstNFOFondsPersDepot()
    : m_positionReader(std::make_unique<VxSstNFOFondsPersWP>())
{
    // The manager then sees the position reader's progress through this reader's single
    // OnProgress.
    m_positionReader->OnProgress = [this](VxSstNFObjBasis &reader) { FireProgress(reader); };
}

VxSstNFOFondsPersDepot::~VxSstNFOFondsPersDepot() = default;

void VxSstNFOFondsPersDepot::CancelPending()
{
    // The depots table is passed in by the caller and is not cancelled here; only the position
    // reader's own pending rows are.
    m_positionReader->CancelPending();
}

void VxSstNFOFondsPersDepot::SetTraceOn(bool on)
{
    VxSstNFObjBasis::SetTraceOn(on);
    // Tracing is switched on both readers, so position messages follow the depot's setting.
    m_positionReader->SetTraceOn(on);
}

bool VxSstNFOFondsPersDepot::FindDepot(VxPersDepot &depots, const QDomNode &node)
{
    bool present = false;
    const QString foreignId = ChildText(node, QStringLiteral("DP_Id"), &present);
    // A missing "DP_Id" element means no depot can be matched; the caller then appends a new one.
    if (!present)
        return false;
    const int localId = FindLocalIdByForeignId(Origin, depots.TableName(), foreignId);
    // An id of 0 or less means there is no key row. An inactive table cannot be positioned, so
    // ReadDepot reopens it and appends.
    return localId > 0 && depots.Active() && depots.Locate(PersKtoId, localId);
}

int VxSstNFOFondsPersDepot::GetBankId(const QDomNode &node)
{
    const QString codeText = ChildText(node, QStringLiteral("DP_Kag_Blz"));
    const QString name = ChildText(node, QStringLiteral("DP_Kag"));
    const QString postCode = ChildText(node, QStringLiteral("DP_Kag_Plz"));
    const QString city = ChildText(node, QStringLiteral("DP_Kag_Ort"));
    if (codeText.isEmpty() && name.isEmpty())
        return 0;
    // The code as banks print it, in groups: compared without blanks (and without quotes).
    QString code = codeText;
    code.remove(u' ').remove(u'"');

    const std::unique_ptr<CDbTable> banks = CDbTable::CreateForTable(BankTable);
    banks->SelectAllColumns();
    CStmt &stmt = *banks->Stmt();
    // When a code is given, only the code is compared, even if a name is also present; the first
    // bank found wins.
    if (!codeText.isEmpty()) {
        stmt.SetLiteral(QStringLiteral("Val_BLZ"), code);
        stmt.AddCondition(BankBLZ, QStringLiteral("="), QStringLiteral("Val_BLZ"));
    } else {
        // Prefixes: "%" and "_" of the name match only themselves.
        stmt.SetLiteral(QStringLiteral("Val_Bez"), name + u'*');
        // With the name "Alpha", the pattern "Alpha*" also finds "Alpha Fonds". A city, when
        // given, narrows the match by the same prefix rule.
        stmt.AddPatternCondition(BankBez, QStringLiteral("~"), QStringLiteral("Val_Bez"));
        if (!city.isEmpty()) {
            stmt.SetLiteral(QStringLiteral("Val_Ort"), city + u'*');
            stmt.AddPatternCondition(BankOrt, QStringLiteral("~"), QStringLiteral("Val_Ort"));
        }
    }
    banks->Reopen();
    if (!banks->IsEmpty()) {
        banks->First();
        return banks->FieldByName(BankId).AsInteger();
    }
    // The new bank carries only the fields the element actually has, and its id is drawn from the
    // "VxBank" counter before the post.
    banks->Append();
    if (!codeText.isEmpty())
        banks->FieldByName(BankBLZ).SetValue(code);
    if (!name.isEmpty())
        banks->FieldByName(BankBez).SetValue(name);
    if (!postCode.isEmpty())
        banks->FieldByName(BankPLZ).SetValue(postCode);
    if (!city.isEmpty())
        banks->FieldByName(BankOrt).SetValue(city);
    const int id = GetNextNumber(BankCounter, false);
    banks->FieldByName(BankId).SetValue(id);
    PostIfEditing(*banks);
    return id;
}

void VxSstNFOFondsPersDepot::CollectStockIsins(const QDomNode &node, QStringList &isins)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() != QLatin1String("DepotWert") ||
            ChildText(child, QStringLiteral("DW_WertTyp")) != QLatin1String("AKTIEN"))
            continue;
        bool present = false;
        const QString isin = ChildText(child, QStringLiteral("DW_ISIN"), &present);
        // A present but empty ISIN is collected too; duplicates are skipped so the list stays
        // short.
        if (present && !isins.contains(isin))
            isins << isin;
    }
}

void VxSstNFOFondsPersDepot::ReadDepot(const QDomNode &node, VxPersDepot &depots)
{
    FireProgress(*this);
    if (FindDepot(depots, node)) {
        depots.Edit();
    } else {
        if (!depots.Active())
            depots.Reopen();
        depots.Append();
        // Only a master that is a VxPerson gives the new depot its person.
        if (CDbTableRelation *relation = depots.MasterRelation())
            if (auto *person = dynamic_cast<VxPerson *>(relation->Master))
                depots.SetPersonId(person->GetId());
    }
    if (const int bankId = GetBankId(node); bankId > 0)
        depots.SetBankId(bankId);

    // Positions skipped below add nothing to this list. An imported holding with that key is
    // therefore deleted at the end.
    QStringList delivered;
    QStringList stockIsins;
    CollectStockIsins(node, stockIsins);
    // The depot's key is written once the depot is stored, so that no key names a depot that
    // never was.
    bool keyed = false;
    QString foreignId;
    // Mapping waits for a post, and keyed is cleared after it. A "DP_Id" that appears after the
    // last position is mapped by the final call.
    const auto postDepot = [&] {
        PostIfEditing(depots);
        if (keyed) {
            MapForeignKey(Origin, depots.GetId(), depots.TableName(), foreignId);
            keyed = false;
        }
    };
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        if (name == QLatin1String("DP_Id")) {
            foreignId = child.toElement().text();
            keyed = true;
        } else if (name == QLatin1String("DP_Nummer")) {
            // A post before a position ends the edit, so a "DP_Nummer" that follows a position has
            // to reopen it.
            if (!depots.IsEditing())
                depots.Edit();
            depots.SetAccountNumber(child.toElement().text());
        } else if (name == QLatin1String("DepotWert")) {
            // A fund delivered under a stock's ISIN is that stock again.
            bool hasWkn = false;
            const QString wkn = ChildText(child, QStringLiteral("DW_WKN"), &hasWkn);
            // Example: an "AKTIEN" position with ISIN X and a "FONDS" position whose "DW_WKN" is
            // X; the fund is passed over.
            if (ChildText(child, QStringLiteral("DW_WertTyp")) == QLatin1String("FONDS") &&
                hasWkn && stockIsins.contains(wkn))
                continue;
            if (const QString id = ChildText(child, QStringLiteral("DW_WertId")); !id.isEmpty())
                delivered << id;
            // The depot is stored before each position, so the holding is appended under a stored
            // depot, and the holdings detail follows the depot's current row.
            postDepot();
            VxPersWertpapier *holdings = depots.GetHoldings();
            depots.RefreshDetail(holdings);
            m_positionReader->ReadPosition(child, *holdings);
        }
    }
    // The final post covers a depot without positions. The refresh lets the deletion see holdings
    // appended during this read.
    postDepot();
    VxPersWertpapier *holdings = depots.GetHoldings();
    depots.RefreshDetail(holdings);
    DeleteMissingPositions(delivered, holdings);
}

void VxSstNFOFondsPersDepot::DeleteMissingPositions(const QStringList &delivered,
                                                    VxPersWertpapier *holdings)
{
    using namespace SecuritiesSchema;
    // No open or empty holdings leave nothing to compare.
    if (!holdings || !holdings->Active() || holdings->IsEmpty())
        return;
    holdings->First();
    while (!holdings->Eof()) {
        const int id = holdings->GetId();
        const QString foreignId = FindForeignIdByLocalId(Origin, id, holdings->TableName());
        // A holding without a key row was entered by hand and stays, as does one whose key was
        // delivered. Only a deletion leaves the cursor unmoved.
        if (foreignId.isEmpty() || delivered.contains(foreignId)) {
            holdings->Next();
            continue;
        }
        Trace(QStringLiteral("VxSstNFOFondsPersDepot.DeleteMissingPositions - VxPersWPId=%1 "
                             "DW_WertId=%2 gelöscht")
                  .arg(id)
                  .arg(foreignId));
        // The keys of the holding and of its transactions go with them: a key left behind
        // would name a deleted row, and the position delivered again later would be found by
        // it no more and be added anew on every import.
        CDbServerTransaction server;
        // Each deletion runs in its own server transaction. The transaction rows' keys are removed
        // before the holding's key and the holding itself.
        CDbTable *transactions = holdings->GetTransactionTable();
        const Variant transactionIds =
            transactions->Active() ? transactions->GetFieldValues(UmsatzId) : Var::null();
        if (!Var::isNull(transactionIds))
            deleteKeyRows(Origin, transactions->TableName(), transactionIds.toList());
        deleteKeyRows(Origin, holdings->TableName(), {id});
        holdings->Delete();
        server.Commit();
    }
}
