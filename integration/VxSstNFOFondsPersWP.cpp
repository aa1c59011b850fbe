/*
 * Reads one "DepotWert" element into a holding of the current depot. GetPositionSecurityId finds
 * or creates the security, and for stocks also stores the dated price. ReadPosition wraps the
 * holding and all it writes in one server transaction, then readPositionBody dispatches by
 * "DW_WertTyp". Funds send their "DepotTrans" elements in date order to the transaction reader and
 * then reconcile the units; stocks keep one balance row per day. Key rows under Origin tie the
 * holding to "DW_WertId" and a balance row to "DW_WertId" followed by its formatted day.
 */
#include "integration/VxSstNFOFondsPersWP.h"

#include "Clock.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "integration/VxSstNFOFondsPersWPUmsatz.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace SecuritiesSchema;

namespace {

const QString Fund = QStringLiteral("FONDS");
const QString Stock = QStringLiteral("AKTIEN");

// The day as the balance row's key carries it.
QString dateText(const QDate &date)
{
    // The key is the "DW_WertId" text directly followed by this text, so the same id on another
    // day maps to another row.
    return CFormatSettings::german().formatDate(date);
}

// Each call replaces the previous filter: every value is bound to the literal "Val_" plus its
// column, and the table is reopened. With pattern set, every condition uses "~".
void restrict(CDbTable &table, const QList<std::pair<QString, Variant>> &conditions,
              bool pattern = false)
{
    CStmt &stmt = *table.Stmt();
    stmt.ClearConditions(false);
    for (const auto &[column, value] : conditions) {
        const QString literal = QStringLiteral("Val_") + column;
        stmt.SetLiteral(literal, value);
        if (pattern)
            stmt.AddPatternCondition(column, QStringLiteral("~"), literal);
        else
            stmt.AddCondition(column, QStringLiteral("="), literal);
    }
    table.Reopen();
}

// Sorts the transactions by date and key, newest first, and stands on the newest one dated on
// or before the day (the last row when every row is later).
void standOnNewestUpTo(VxPersWertpapierUmsatz &transactions, const QDate &day)
{
    // Example: rows dated on days 1, 5 and 9 with day 6 sort as 9, 5, 1; row 9 is skipped and the
    // cursor stands on 5. With day 0 every row is later, so the cursor ends on row 1.
    transactions.SortLocally(QVariantList{UmsatzDatum, UmsatzId}, true);
    transactions.First();
    while (!transactions.Eof() && transactions.GetDate() > day)
        transactions.Next();
    if (transactions.Eof())
        transactions.Last();
}

bool hasRows(const CDbTable &table)
{
    return table.Active() && !table.IsEmpty();
}

} // namespace

VxSstNFOFondsPersWP::VxSstNFOFondsPersWP()
    : m_transactionReader(std::make_unique<VxSstNFOFondsPersWPUmsatz>()),
      m_securities(std::make_unique<VxWertpapier>()), m_prices(std::make_unique<VxWertpapierKurs>())
{
    // Progress of the transaction reader is passed on as this reader's progress.
    m_transactionReader->OnProgress = [this](VxSstNFObjBasis &reader) { FireProgress(reader); };
}

VxSstNFOFondsPersWP::~VxSstNFOFondsPersWP() = default;

void VxSstNFOFondsPersWP::CancelPending()
{
    // Only the two tables this reader owns are cancelled. The holdings and transactions come from
    // the caller, and ReadPosition's rollback covers them.
    CancelIfEditing(m_prices.get());
    CancelIfEditing(m_securities.get());
}

void VxSstNFOFondsPersWP::SetTraceOn(bool on)
{
    VxSstNFObjBasis::SetTraceOn(on);
    m_transactionReader->SetTraceOn(on);
}

int VxSstNFOFondsPersWP::GetPositionSecurityId(const QDomNode &node, Money &frontEndLoad)
{
    frontEndLoad = Money();
    VxWertpapier &securities = *m_securities;
    bool found = false;
    // The lookup tries the WKN first, then the ISIN, then a name prefix, and takes the first
    // match. The front-end load is read only from a security that was found.
    if (const QString wkn = ChildText(node, QStringLiteral("DW_WKN")); !wkn.isEmpty()) {
        restrict(securities, {{WPWKN, wkn}});
        found = true;
    } else if (const QString isin = ChildText(node, QStringLiteral("DW_ISIN")); !isin.isEmpty()) {
        restrict(securities, {{WPISIN, isin}});
        found = true;
    } else if (const QString name = ChildText(node, QStringLiteral("DW_WertName"));
               !name.isEmpty()) {
        // A prefix: the name's own "%" and "_" match only themselves.
        restrict(securities, {{WPBez, name + u'*'}}, true);
        found = true;
    }
    // The flag counts only when some field was present and its query found a row.
    found = found && !securities.IsEmpty();
    int id = 0;
    if (found) {
        securities.First();
        id = securities.GetId();
        frontEndLoad = FieldMoney(securities, WPAusgabeaufschlag);
    }
    const bool stock = ChildText(node, QStringLiteral("DW_WertTyp")) == Stock;
    // A found fund is complete; a found stock still goes on to record its price.
    if (found && !stock)
        return id;

    if (!found) {
        bool hasWkn = false;
        const QString wkn = ChildText(node, QStringLiteral("DW_WKN"), &hasWkn);
        // A fund without a "DW_WKN" element yields 0, no security is created, and ReadPosition
        // skips the position.
        if (!stock && !hasWkn)
            return 0;
        if (!securities.Active())
            restrict(securities, {{WPId, -1}});
        securities.Append();
        bool present = false;
        if (stock) {
            // A new stock gets the WKN "0" and the type NewStockTypeId, and gets an ISIN only when
            // the element has one.
            securities.SetWkn(QStringLiteral("0"));
            securities.SetTypeId(NewStockTypeId);
            if (const QString isin = ChildText(node, QStringLiteral("DW_ISIN"), &present); present)
                securities.SetIsin(isin);
        } else {
            securities.SetWkn(wkn);
        }
        // An empty code names no currency: none is made for it.
        const QString code = ChildText(node, stock ? QStringLiteral("DW_Waehrung")
                                                   : QStringLiteral("DW_Bestand_Waehrung"));
        // Stocks take their currency from "DW_Waehrung", funds from "DW_Bestand_Waehrung". An id
        // of 0 or less leaves the currency unset.
        if (!code.isEmpty())
            if (const int currencyId = GetCurrencyIdByCode(code, true); currencyId > 0)
                securities.SetCurrencyId(currencyId);
        if (const QString name = ChildText(node, QStringLiteral("DW_WertName"), &present); present)
            securities.SetName(name);
        PostIfEditing(securities);
        id = securities.GetId();
    }
    if (stock)
        readStockPrice(node, securities);
    return id;
}

void VxSstNFOFondsPersWP::readStockPrice(const QDomNode &node, VxWertpapier &security)
{
    const QString dayText = ChildText(node, QStringLiteral("DW_Preis_Datum"));
    // Without "DW_Preis_Datum" no price is written.
    if (dayText.isEmpty())
        return;
    const QDate day = ToDate(dayText);
    VxWertpapierKurs &prices = *m_prices;
    // The day is bound as a date.
    CStmt &stmt = *prices.Stmt();
    stmt.ClearConditions(false);
    stmt.SetLiteral(QStringLiteral("Val_WPId"), security.GetId());
    stmt.SetLiteral(QStringLiteral("Val_Datum"), day);
    stmt.AddCondition(KursWPId, QStringLiteral("="), QStringLiteral("Val_WPId"));
    // The empty condition of kind And joins the security condition and the day condition.
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(KursDatum, QStringLiteral("="), QStringLiteral("Val_Datum"));
    prices.Reopen();
    const QString price = ChildText(node, QStringLiteral("DW_Preis"));
    if (prices.IsEmpty()) {
        prices.Append();
        prices.SetSecurityId(security.GetId());
        prices.SetDate(day);
    } else {
        // For several rows of the same day, the last one is updated.
        prices.Last();
        prices.Edit();
    }
    if (price.isEmpty()) {
        // An empty "DW_Preis" drops the append or edit, so no empty price row is stored and an
        // existing price stays.
        prices.Cancel();
        return;
    }
    const Money value = ToMoney(price);
    // One delivered price fills both the buy and the sell price. The currency is copied only when
    // the security has one.
    prices.SetBuyPrice(value);
    prices.SetSellPrice(value);
    if (security.GetCurrencyId() > 0)
        prices.SetCurrencyId(security.GetCurrencyId());
    PostIfEditing(prices);
}

bool VxSstNFOFondsPersWP::FindHolding(VxPersWertpapier &holdings, const QDomNode &node)
{
    bool present = false;
    const QString foreignId = ChildText(node, QStringLiteral("DW_WertId"), &present);
    // As with depots, a holding is matched only through the key mapped from its "DW_WertId".
    if (!present)
        return false;
    const int localId = FindLocalIdByForeignId(Origin, holdings.TableName(), foreignId);
    return localId > 0 && holdings.Active() && holdings.Locate(PersWPId, localId);
}

void VxSstNFOFondsPersWP::ReadPosition(const QDomNode &node, VxPersWertpapier &holdings)
{
    Money load;
    const int securityId = GetPositionSecurityId(node, load);
    // A position without a security is skipped before progress is reported or a transaction is
    // started.
    if (securityId <= 0)
        return;
    FireProgress(*this);
    // The key rows and counter draws of the position run on the connection at once; they join
    // this server transaction, which the holdings' commit joins as well, so that all of the
    // position is stored or none of it. It is committed only when the position was read to its
    // end: a position cut short must not keep part of its transactions without the unit check,
    // nor a key naming a row that was never stored. The counters it draws from exist before the
    // transaction starts: one created inside it would stay locked until the position commits, and
    // two programs creating it at once could wait for each other.
    PrepareCounter(SecuritiesSchema::PersWPTable);
    PrepareCounter(SecuritiesSchema::UmsatzTable);
    PrepareCounter(MasterDataSchema::FsTable);
    CDbServerTransaction server;
    // The holdings' transaction starts after the server transaction and is rolled back before it.
    holdings.StartTransaction();
    try {
        readPositionBody(node, holdings, securityId, load);
        PostIfEditing(holdings);
        holdings.CommitTransaction();
        server.Commit();
    } catch (...) {
        // The pending rows go first: the rollback restores the tables as they were before the
        // position. Nothing here may hide the failure that is being raised.
        try {
            if (VxPersWertpapierUmsatz *transactions = holdings.GetTransactionTable();
                transactions->IsEditing())
                transactions->Cancel();
            if (holdings.IsEditing())
                holdings.Cancel();
        } catch (...) {
        }
        holdings.RollbackTransaction();
        server.Rollback();
        // The original failure propagates to the caller after both rollbacks.
        throw;
    }
}

void VxSstNFOFondsPersWP::readPositionBody(const QDomNode &node, VxPersWertpapier &holdings,
                                           int securityId, const Money &load)
{
    // An existing holding keeps its front-end load. A new one takes the security's load and the id
    // of the master depot, if that master is a VxPersDepot.
    if (FindHolding(holdings, node)) {
        holdings.Edit();
    } else {
        if (!holdings.Active())
            holdings.Reopen();
        holdings.Append();
        holdings.SetFrontEndLoad(load);
        if (CDbTableRelation *relation = holdings.MasterRelation())
            if (auto *depot = dynamic_cast<VxPersDepot *>(relation->Master))
                holdings.SetAccountId(depot->GetId());
    }
    holdings.SetSecurityId(securityId);
    holdings.GetSecurity();
    const QString type = ChildText(node, QStringLiteral("DW_WertTyp"));
    // A type other than "FONDS" or "AKTIEN" only sets the holding's security.
    if (type == Fund)
        ReadFundTransactions(node, holdings);
    else if (type == Stock)
        ReadStockBalance(node, holdings);
}

std::vector<VxSstNFOFondsPersWP::TransactionOrder>
VxSstNFOFondsPersWP::GetTransactionOrder(const QDomNode &node)
{
    std::vector<TransactionOrder> order;
    int index = 0;
    // The index counts every child node, not only "DepotTrans", because it is later used as a
    // position in childNodes().
    for (QDomNode child = node.firstChild(); !child.isNull();
         child = child.nextSibling(), ++index) {
        if (child.nodeName() != QLatin1String("DepotTrans"))
            continue;
        const QString day = ChildText(child, QStringLiteral("DT_Ausfuehrung"));
        order.push_back({day.isEmpty() ? QDate() : ToDate(day), index});
    }
    // Undated transactions have nothing to be ordered by: they follow the dated ones.
    std::stable_sort(order.begin(), order.end(),
                     [](const TransactionOrder &a, const TransactionOrder &b) {
                         // Example: children DW_WertId (0), an undated DepotTrans (1), one on day
                         // 5 (2) and one on day 3 (3) give the order 3, 2, 1. The stable sort
                         // keeps document order for equal dates.
                         if (a.TransDate.isValid() != b.TransDate.isValid())
                             return a.TransDate.isValid();
                         return a.TransDate < b.TransDate;
                     });
    return order;
}

void VxSstNFOFondsPersWP::ReadFundTransactions(const QDomNode &node, VxPersWertpapier &holdings)
{
    // The holding's key is mapped before any transaction is read.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.nodeName() == QLatin1String("DW_WertId"))
            MapForeignKey(Origin, holdings.GetId(), holdings.TableName(), child.toElement().text());
    const std::vector<TransactionOrder> order = GetTransactionOrder(node);
    const QDomNodeList children = node.childNodes();
    // The field rules read the security's price of each date they meet; within one position
    // the security stays, so each date's price is read once.
    VxPersWertpapierUmsatz &prices = *holdings.GetTransactionTable();
    prices.SetPriceCache(true);
    // The guard switches the cache off on every exit, including a failure thrown by the
    // transaction reader.
    auto uncache = MakeCleanupGuard([&prices] { prices.SetPriceCache(false); });
    for (const TransactionOrder &row : order) {
        VxPersWertpapierUmsatz &transactions = *holdings.GetTransactionTable();
        // The transaction table is fetched for each row and joined to the holdings' transaction
        // when needed, so every row it writes commits or rolls back with the position.
        if (holdings.InTransaction() && !transactions.InTransaction())
            holdings.AddToTransaction(&transactions);
        m_transactionReader->ReadTransaction(children.at(row.TransNodeId), transactions);
    }
    ReconcileUnits(node, holdings);
}

void VxSstNFOFondsPersWP::ReconcileUnits(const QDomNode &node, VxPersWertpapier &holdings)
{
    VxPersWertpapierUmsatz &transactions = *holdings.GetTransactionTable();
    // A fund without any transaction rows gets a balance row instead, as a stock does.
    if (!hasRows(transactions)) {
        ReadStockBalance(node, holdings);
        return;
    }
    // Reconciling starts from the newest row up to yesterday, so a row dated today does not take
    // the correction.
    standOnNewestUpTo(transactions, Clock::Today().addDays(-1));
    transactions.SetRecalcFollowing(true);
    auto reset = MakeCleanupGuard([&transactions] {
        transactions.SetRecalcFollowing(false);
        transactions.SetMarkUserChanges(true);
    });
    const QString units = ChildText(node, QStringLiteral("DW_Anteile"));
    // Example: a delivered "DW_Anteile" of 12.5 against running units of 12.0 on that row sets the
    // row to 12.5 and recalculates from the amount. A row marked as user-defined stays as it is.
    if (!units.isEmpty() && ToMoney(units) != transactions.GetRunningUnits() &&
        !transactions.GetUserDefined()) {
        if (!transactions.IsEditing()) {
            QDomNode firstTransaction;
            // The row is edited without marking the change as the user's. Without any "DepotTrans"
            // element, a balance row is written instead.
            if (FindChildNode(QStringLiteral("DepotTrans"), node, firstTransaction)) {
                transactions.SetMarkUserChanges(false);
                transactions.Edit();
            } else {
                ReadStockBalance(node, holdings);
            }
        }
        if (transactions.IsEditing()) {
            transactions.SetRunningUnits(ToMoney(units));
            transactions.RecalcFromField(UmsatzBetrag);
        }
    }
    PostIfEditing(transactions);
}

void VxSstNFOFondsPersWP::ReadStockBalance(const QDomNode &node, VxPersWertpapier &holdings)
{
    VxPersWertpapierUmsatz &transactions = *holdings.GetTransactionTable();
    const QDate today = Clock::Today();
    const QString foreignId = ChildText(node, QStringLiteral("DW_WertId"));
    bool found = false;
    if (!foreignId.isEmpty()) {
        // Today's balance row is found by the key of "DW_WertId" plus today's day.
        const int localId =
            FindLocalIdByForeignId(Origin, transactions.TableName(), foreignId + dateText(today));
        found = localId > 0 && hasRows(transactions) && transactions.Locate(UmsatzId, localId);
    }
    // Rows written here join the position's transaction like the fund transactions.
    if (holdings.InTransaction() && !transactions.InTransaction())
        holdings.AddToTransaction(&transactions);
    transactions.SetRecalcFollowing(true);
    transactions.SetMarkUserChanges(false);
    auto reset = MakeCleanupGuard([&transactions] {
        transactions.SetRecalcFollowing(false);
        transactions.SetMarkUserChanges(true);
    });

    const auto appendRow = [&] {
        if (!transactions.Active())
            transactions.Reopen();
        transactions.Append();
        transactions.SetHoldingId(holdings.GetId());
        transactions.SetImported(true);
    };
    if (found) {
        // Today's balance row as the user left it.
        if (transactions.GetUserDefined())
            return;
        transactions.Edit();
    } else if (!hasRows(transactions)) {
        appendRow();
    } else {
        // Example: the newest row up to today holds 10 units. A delivered 10 edits that row,
        // keeping its date and mapping its key with that date; a delivered 12 appends a row dated
        // today.
        standOnNewestUpTo(transactions, today);
        bool present = false;
        const QString units = ChildText(node, QStringLiteral("DW_Anteile"), &present);
        if (present && ToMoney(units) != transactions.GetRunningUnits())
            appendRow();
        else
            transactions.Edit();
    }
    // Only a new row has no date; edited rows keep theirs.
    if (!transactions.GetDate().isValid())
        transactions.SetDate(today);
    if (!foreignId.isEmpty())
        MapForeignKey(Origin, transactions.GetId(), transactions.TableName(),
                      foreignId + dateText(transactions.GetDate()));
    // "DW_Anteile" sets the running units and "DW_Bestand" the running value; other children are
    // ignored.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        const QString text = child.toElement().text();
        if (name == QLatin1String("DW_WertId"))
            MapForeignKey(Origin, holdings.GetId(), holdings.TableName(), text);
        else if (name == QLatin1String("DW_Anteile"))
            transactions.SetRunningUnits(ToMoney(text));
        else if (name == QLatin1String("DW_Bestand"))
            transactions.SetRunningValue(ToMoney(text));
    }
    PostIfEditing(transactions);
}
