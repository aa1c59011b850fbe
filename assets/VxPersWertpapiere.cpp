/*
 * Computes the stored and shown figures of securities depots and their holdings, and books due
 * savings-plan instalments as transactions. A depot adds up the calculated fields of its holdings
 * per security currency and converts each currency's sums once to the index currency. A holding
 * creates its related tables on first use (security, transactions, savings interval, depot) and
 * repositions them on each call. In OnCalcFieldsHook it reads its value from a current-state
 * statement built against the program's clock and its payments from a grouped sum statement; the
 * flags m_viewStale and m_sumsStale decide when these are read again. Cash flows and tax values
 * come from the transaction table's loaded rows, converted at each row's date.
 * GenerateSavingsTransactions deletes the generated instalments from the next savings date on,
 * appends them again up to today or the plan's end, moves the next date forward and marks the tax
 * years touched once at the end.
 */
#include "assets/VxPersWertpapiere.h"

#include "Clock.h"
#include "VxCleanupGuard.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxSecuritiesCalc.h"
#include "assets/VxWertpapiere.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

#include <QHash>

#include <map>
#include <unordered_map>

using namespace SecuritiesSchema;

namespace {

// A related table of the class registered under the name; a name that no class is registered
// under would leave a plain table object, which the typed operations cannot work on.
template <class T>
T *addTypedRelated(CDbTable &master, const QString &className, const Variant &detailKeys,
                   const Variant &masterKeys, const QString &tableName)
{
    // AddRelatedTable can hand back an object of another class when the name is not registered;
    // the dynamic_cast turns that into null, and the throw keeps every caller from dereferencing a
    // null typed pointer.
    auto *typed =
        dynamic_cast<T *>(master.AddRelatedTable(className, detailKeys, masterKeys, tableName));
    if (!typed)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(className));
    return typed;
}

// The name the depot class is registered under (RegisterPersSecuritiesTableClasses) and looked up
// by GetDepot; SumsColumn is the alias of the SUM in GetDepositSums, read back by
// OnCalcFieldsHook.
const QString DepotClass = QStringLiteral("VxPersDepot");
const QString SumsColumn = QStringLiteral("PersWPEinz");

// Adds the column as an attribute only when the statement has none of that name, so that a
// condition on it has a column to refer to, and calling it twice for one column adds it once.
void ensureColumn(CStmt &stmt, const QString &alias, const QString &column)
{
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
}

// Opens the currency table on the one currency with the key.
void openCurrency(VxWhrg &currency, int currencyId)
{
    const QString value = QStringLiteral("Val_VxWhrgId");
    // The conditions are cleared first because a currency table is reused for other keys
    // (currencyCode), and a condition left from the previous key would select nothing or the wrong
    // row.
    currency.ClearConditions();
    currency.Stmt()->SetLiteral(value, currencyId);
    currency.Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), value);
    currency.Reopen();
}

// Currencies by key, opened once for a calculation over many rows.
class CurrencyCache
{
public:
    VxWhrg &Get(int currencyId)
    {
        // operator[] inserts a null pointer for a key not seen yet, so only the first call per key
        // creates and opens a table; the unique_ptr keeps each table at one address, so references
        // handed out stay valid when the map grows.
        std::unique_ptr<VxWhrg> &currency = m_currencies[currencyId];
        if (!currency) {
            currency = std::make_unique<VxWhrg>();
            openCurrency(*currency, currencyId);
        }
        return *currency;
    }

private:
    std::unordered_map<int, std::unique_ptr<VxWhrg>> m_currencies;
};

} // namespace

// --- VxPersDepot --------------------------------------------------------------------------------

VxPersDepot::VxPersDepot(QObject *parent) : VxPersAssetKto(parent)
{
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(SumEinz, CFieldType::Bcd, 18, 2);
    AddCalcColumn(Diff, CFieldType::Bcd, 18, 2);
    AddCalcColumn(Whrg, CFieldType::Integer);
    AddCalcColumn(WhrgBez, CFieldType::Text, 50);
    // The index currency is read once, when the depot is constructed, and kept for every later
    // calculation of its calculated fields.
    LoadIndexCurrency();
    KeepToAccountType(VxPersKtoTyp::Depot);
}

VxPersWertpapier *VxPersDepot::GetHoldings()
{
    if (!m_holdings)
        m_holdings = addTypedRelated<VxPersWertpapier>(*this, PersWPTable, PersWPKtoId,
                                                       PersonsSchema::PersKtoId, PersWPTable);
    return m_holdings;
}

void VxPersDepot::LoadIndexCurrency()
{
    // Both members are reset first, so a null index currency id leaves 0 and an empty code; the
    // code is set only when the currency row exists. The local cache drops its table on return.
    m_indexCurrencyId = 0;
    m_indexCurrencyCode.clear();
    const Variant id = GetIndexCurrencyId();
    if (Var::isNull(id))
        return;
    m_indexCurrencyId = id.toInt();
    CurrencyCache currencies;
    VxWhrg &currency = currencies.Get(m_indexCurrencyId);
    if (!currency.IsEmpty())
        m_indexCurrencyCode = currency.GetCode();
}

void VxPersDepot::AfterInsertHook()
{
    VxPersAssetKto::AfterInsertHook();
    // Runs after the base's hook, so the depot type is what a new account row starts with.
    SetTypeId(VxPersKtoTyp::Depot);
}

void VxPersDepot::OnCalcFieldsHook()
{
    VxPersAssetKto::OnCalcFieldsHook();
    // With m_computeTotals off only the base's calculated fields are filled, and the holdings are
    // not read.
    if (!m_computeTotals)
        return;
    FieldByName(Whrg).SetValue(m_indexCurrencyId > 0 ? Variant(m_indexCurrencyId) : Var::null());
    FieldByName(WhrgBez).SetValue(m_indexCurrencyCode);
    // The holdings' amounts are added per currency and each currency's sums converted once:
    // the same totals (a conversion is linear) with three rate lookups per currency instead of
    // three per holding.
    struct Sums
    {
        Money current, paid, difference;
    };
    std::map<int, Sums> byCurrency;
    VxPersWertpapier *holdings = GetHoldings();
    RefreshDetail(holdings);
    if (!holdings->IsEmpty()) {
        for (holdings->First(); !holdings->Eof(); holdings->Next()) {
            VxWertpapier *security = holdings->GetSecurity();
            // A holding whose security row is missing is summed under key 0, which the conversion
            // below leaves unconverted.
            Sums &sums = byCurrency[security->IsEmpty() ? 0 : security->GetCurrencyId()];
            sums.current += FieldMoney(*holdings, VxPersWertpapier::AktStand);
            sums.paid += FieldMoney(*holdings, VxPersWertpapier::SumEinz);
            sums.difference += FieldMoney(*holdings, VxPersWertpapier::Diff);
        }
    }
    Money current, paid, difference;
    CurrencyCache currencies;
    const QDate today = Clock::Today();
    // Example: two holdings in one currency with current values 100 and 50 give one sum of 150,
    // converted once at today's rate; a sum of zero or a key of 0 is taken as it is without a rate
    // lookup.
    for (const auto &[currencyId, sums] : byCurrency) {
        const auto convert = [&](Money amount) {
            if (currencyId <= 0 || amount.isZero())
                return amount;
            return currencies.Get(currencyId).ToIndexCurrency(today, amount);
        };
        current += convert(sums.current);
        paid += convert(sums.paid);
        difference += convert(sums.difference);
    }
    // The totals are rounded to two places after the converted sums are added, so rounding happens
    // once per total and not once per currency.
    FieldByName(AktStand).SetValue(Var::fromMoney(current.rounded(2)));
    FieldByName(SumEinz).SetValue(Var::fromMoney(paid.rounded(2)));
    FieldByName(Diff).SetValue(Var::fromMoney(difference.rounded(2)));
}

void VxPersDepot::RefreshTaxYears(int oldPersonId)
{
    VxPersWertpapier *holdings = GetHoldings();
    // A pending edit of the holdings is cancelled because the walk below moves the cursor.
    if (holdings->IsEditing())
        holdings->Cancel();
    RefreshDetail(holdings);
    const int recNo = holdings->RecNo();
    holdings->SetOldPersonId(oldPersonId);
    // The guards run in reverse order of declaration: the cursor is restored first, then the old
    // person id is reset to 0, then the controls come back. A stored record number beyond the rows
    // now counted is not restored.
    holdings->DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&] { holdings->EnableControls(); });
    const auto resetOldPerson = MakeCleanupGuard([&] { holdings->SetOldPersonId(0); });
    auto restore = MakeCleanupGuard([&] {
        if (recNo > 0 && recNo <= holdings->RecordCount())
            holdings->SetRecNo(recNo);
    });
    for (holdings->First(); !holdings->Eof(); holdings->Next())
        holdings->RefreshTaxYears();
}

// --- VxPersWertpapier ---------------------------------------------------------------------------

VxPersWertpapier::VxPersWertpapier(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(PersWPTable);
    SelectAllColumns();
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(AktAnteile, CFieldType::Bcd, 9, 4);
    AddCalcColumn(SumEinz, CFieldType::Bcd, 18, 2);
    AddCalcColumn(Diff, CFieldType::Bcd, 18, 2);
    AddCalcColumn(WhrgBez, CFieldType::Text, 50);
}

VxPersWertpapier::~VxPersWertpapier()
{
    // The three tables this class makes itself with CreateForTable are handed to FreeDbTable; the
    // related tables made by addTypedRelated are not.
    FreeDbTable(m_view);
    FreeDbTable(m_depositSums);
    FreeDbTable(m_savingsInterval);
}

VxWertpapier *VxPersWertpapier::GetSecurity()
{
    // Created once; RefreshDetail on every call keeps the security on the row of the current
    // holding.
    if (!m_security)
        m_security = addTypedRelated<VxWertpapier>(*this, WPTable, WPId, PersWPWPId, WPTable);
    RefreshDetail(m_security);
    return m_security;
}

CDbTable *VxPersWertpapier::GetTransactions()
{
    return GetTransactionTable();
}

VxPersWertpapierUmsatz *VxPersWertpapier::GetTransactionTable()
{
    if (!m_transactions)
        m_transactions = addTypedRelated<VxPersWertpapierUmsatz>(*this, UmsatzTable, UmsatzPersWPId,
                                                                 PersWPId, UmsatzTable);
    // Repositioned on every call, so GetTaxValue and AddTransactionCashFlows, which call this once
    // per holding while walking the holdings, read the current holding's rows.
    RefreshDetail(m_transactions);
    return m_transactions;
}

CDbTable *VxPersWertpapier::GetSavingsInterval()
{
    if (!m_savingsInterval) {
        // Not a related table: a plain table tied to the holding's interval column by AddRelation,
        // created only on first use.
        m_savingsInterval = CDbTable::CreateForTable(MasterDataSchema::IntervallTable);
        m_savingsInterval->SelectAllColumns();
        AddRelation(m_savingsInterval.get(), MasterDataSchema::IntervallId, PersWPSparIntervall,
                    MasterDataSchema::IntervallTable);
    }
    RefreshDetail(m_savingsInterval.get());
    return m_savingsInterval.get();
}

VxPersDepot *VxPersWertpapier::GetDepot()
{
    // When these holdings are the detail of a depot, that master is returned as it is, already on
    // the holdings' depot; only otherwise is an own related depot opened by the holding's account
    // key.
    if (CDbTableRelation *relation = MasterRelation()) {
        if (auto *master = dynamic_cast<VxPersDepot *>(relation->Master))
            return master;
    }
    if (!m_depot)
        m_depot = addTypedRelated<VxPersDepot>(*this, DepotClass, PersonsSchema::PersKtoId,
                                               PersWPKtoId, PersonsSchema::PersKtoTable);
    RefreshDetail(m_depot);
    return m_depot;
}

std::unique_ptr<CStmt> VxPersWertpapier::selectionCopy(bool &restricted) const
{
    // The copy drops the notes column and the sort, which the existence test below does not need,
    // and takes over the parameter values of the holdings statement.
    std::unique_ptr<CStmt> copy = Stmt()->Copy();
    copy->RemoveAttribute(PersWPNotizen);
    copy->ClearSort();
    copy->GetParams().AssignValues(Stmt()->GetParams());
    // A holdings table that is a depot's detail selects the depot's holdings.
    if (MasterRelation() && !NoMasterConditions()) {
        AddMasterConditions(*copy);
        SetMasterParams(copy->GetParams());
    }
    // Without conditions the copy selects every holding, and GetCurrentStateView then leaves out
    // the EXISTS restriction altogether.
    restricted = copy->HasConditions();
    return copy;
}

namespace {

// Alias of the holdings table in the current-state statement; the subselects tie themselves to it
// through outerAlias.
const QString StateAlias = QStringLiteral("t1h");
// Columns of the current state besides PersWPId and Anteile: the amount after the holding's
// transaction, the buy price of its security and the currencies of price and security.
const QString StateAmount = QStringLiteral("BetragNeu");
const QString StatePrice = QStringLiteral("Ankauf");
const QString StatePriceCurrency = QStringLiteral("KursWhrgId");
const QString StateSecurityCurrency = QStringLiteral("WPWhrgId");

// The current state of every holding as the database view VxVwPersWPAktuellerStand computes
// it, but by the program's clock rather than the server's date: per holding with a transaction
// by the day (the day after it bound), the units and amount after its transaction that holds
// at the day, the buy price of its security that holds at the day, and the currencies of
// price and security. Each value is a lookup by key per holding, as in the view. The holding's
// value is worked out from the columns (OnCalcFieldsHook).
void buildCurrentState(CStmt &stmt, const QDate &dayAfter)
{
    stmt.Clear();
    stmt.SetTable(PersWPTable, StateAlias);
    // The holding key is the first column and the sort key, which OnCalcFieldsHook searches with
    // FindSortedPosition.
    stmt.AddAttribute(StandPersWPId)->AddItem(StmtItemKind::Column, StateAlias, PersWPId);

    // The value of a column of the row holding for the holding.
    const auto holdingValue = [&](const QString &name, const VxPreparedRead::DatedRows &rows,
                                  const QString &column) {
        // Each value is a scalar subselect of a single column, tied to the outer holding row and
        // the day by AddHoldingCondition, and added as a named attribute of the outer statement.
        auto value = std::make_unique<CStmt>(StmtKind::Select);
        value->SetTable(rows.table, rows.alias);
        VxPreparedRead::AddColumn(*value, column, rows.alias);
        VxPreparedRead::AddHoldingCondition(*value, rows, dayAfter);
        stmt.AddAttribute(name)->AddItem(StmtItemKind::SubStmt, QString(), std::move(value));
    };
    const VxPreparedRead::DatedRows transaction{.table = UmsatzTable,
                                                .alias = QStringLiteral("t1u"),
                                                .keyColumn = UmsatzId,
                                                .parentColumn = UmsatzPersWPId,
                                                .dateColumn = UmsatzDatum,
                                                .outerAlias = StateAlias,
                                                .outerParentColumn = PersWPId};
    // Price rows are tied through the holding's security key (PersWPWPId), transaction rows
    // through the holding key itself.
    const VxPreparedRead::DatedRows price{.table = KursTable,
                                          .alias = QStringLiteral("t1k"),
                                          .keyColumn = KursId,
                                          .parentColumn = KursWPId,
                                          .dateColumn = KursDatum,
                                          .outerAlias = StateAlias,
                                          .outerParentColumn = PersWPWPId};
    holdingValue(StandAnteile, transaction, UmsatzAnteileNeu);
    holdingValue(StateAmount, transaction, UmsatzBetragNeu);
    holdingValue(StatePrice, price, KursAnkauf);
    holdingValue(StatePriceCurrency, price, KursWhrgId);

    const QString securityAlias = QStringLiteral("t1s");
    // A left outer join, so a holding without a security row still gets a row, with a null
    // security currency.
    stmt.AddJoin(WPTable, StmtJoinType::LeftOuter, StateAlias, securityAlias, PersWPWPId, WPId);
    stmt.AddAttribute(StateSecurityCurrency)
        ->AddItem(StmtItemKind::Column, securityAlias, WPWhrgId);

    // Only holdings with a transaction by the day.
    const QString anyAlias = QStringLiteral("t1e");
    auto any = std::make_unique<CStmt>(StmtKind::Select);
    any->SetTable(UmsatzTable, anyAlias);
    VxPreparedRead::AddColumn(*any, UmsatzId, anyAlias);
    // The outer holding key is taken into the subselect as an attribute under an Outer_ name so
    // that the condition below can compare the transaction's holding with it, which makes the
    // EXISTS correlated.
    any->AddAttribute(QStringLiteral("Outer_") + PersWPId, true)
        ->AddItem(StmtItemKind::Column, StateAlias, PersWPId);
    any->AddAttribute(UmsatzPersWPId, true)
        ->AddItem(StmtItemKind::Column, anyAlias, UmsatzPersWPId);
    any->AddCondition(UmsatzPersWPId, QStringLiteral("="), QStringLiteral("Outer_") + PersWPId);
    // A date before the day after means on or before today, so transactions dated later do not
    // qualify a holding.
    VxPreparedRead::AddCondition(*any, anyAlias, UmsatzDatum, QStringLiteral("<"),
                                 QStringLiteral("Val_DayAfter"), dayAfter);
    const QString anyName = QStringLiteral("Stmt_AnyTransaction");
    stmt.AddAttribute(anyName, true)->AddItem(StmtItemKind::SubStmt, QString(), std::move(any));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), anyName);
    stmt.AddSort(StandPersWPId);
}

} // namespace

CDbTable *VxPersWertpapier::GetCurrentStateView()
{
    if (!m_view)
        m_view = CDbTable::CreateForTable(PersWPTable, false, false);
    // Inside a transaction with m_keepViewInTransaction set, an open view is kept as it is: the
    // rows of the open transaction are not in the database yet, and DoTransactionCommited marks it
    // stale for a read after the commit.
    if (InTransaction() && m_keepViewInTransaction && m_view->Active())
        return m_view.get();

    bool restricted = false;
    std::unique_ptr<CStmt> copy = selectionCopy(restricted);
    // The selection as the server gets it, and the day: a new selection or a new day is read
    // anew.
    const QDate dayAfter = Clock::Today().addDays(1);
    // The key is today's ISO day, joined by unit separators to the bound SQL and its values when
    // restricted. Example: the same selection on the next day gives a different day part, so the
    // view is read again; an unrestricted selection has only the day.
    QString selection = dayAfter.toString(Qt::ISODate);
    if (restricted) {
        const CStmtBoundSql bound = copy->GetBoundSql();
        selection += u'\x1f' + bound.sql;
        for (const QVariant &value : bound.values)
            selection += u'\x1f' + value.toString();
    }
    if (!m_viewStale && m_view->Active() && selection == m_viewSelection)
        return m_view.get();

    CDbTable &view = *m_view;
    CStmt &stmt = *view.Stmt();
    buildCurrentState(stmt, dayAfter);
    if (restricted) {
        // The copy is linked on the holding key and its parameters saved before it is moved into
        // the statement, because after the move the copy is no longer reachable here.
        copy->LinkTable(&stmt, TableAlias(), StateAlias, PersWPId, PersWPId);
        const CStmtParams values = copy->GetParams();
        const QString name = QStringLiteral("Stmt_VxPersWP");
        stmt.AddAttribute(name, true)->AddItem(StmtItemKind::SubStmt, QString(), std::move(copy));
        stmt.AddCondition(QString(), QStringLiteral("EXISTS"), name);
        stmt.GetParams().AssignValues(values);
    }
    view.Reopen();
    // The stale flag is cleared and the key stored only after a successful Reopen, so a failed
    // reopen is tried again on the next call.
    m_viewStale = false;
    m_viewSelection = selection;
    return m_view.get();
}

CDbTable *VxPersWertpapier::GetDepositSums()
{
    if (!m_depositSums) {
        m_depositSums = CDbTable::CreateForTable(UmsatzTable, false, false);
        CDbTable &sums = *m_depositSums;
        CStmt &stmt = *sums.Stmt();
        const QString alias = sums.TableAlias();
        // One row per holding: the holding key and the sum of its transaction amounts, grouped by
        // holding; the relation then positions it on the current holding.
        stmt.AddAttribute(UmsatzPersWPId)->AddItem(StmtItemKind::Column, alias, UmsatzPersWPId);
        CStmtAttribute *sum = stmt.AddAttribute(SumsColumn);
        sum->AddItem(StmtItemKind::Sum, QString());
        sum->AddItem(StmtItemKind::OpenBracket, QString());
        sum->AddItem(StmtItemKind::Column, alias, UmsatzBetrag);
        sum->AddItem(StmtItemKind::CloseBracket, QString());
        ensureColumn(stmt, alias, UmsatzBez);
        // Income (4, 7) and bookings of their own liquidity group (3) are no payments.
        const QString kinds = QStringLiteral("Val_VxPersWPUmsatzBez");
        CStmtAttribute *list = stmt.AddAttribute(kinds, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        // The kind list is bound as one literal list for the NOT IN condition.
        list->AddItem(StmtItemKind::Literal, QString(), Variant(QVariantList{4, 3, 7}));
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddCondition(UmsatzBez, QStringLiteral("NOT IN"), kinds, StmtCondKind::Compare, true);
        stmt.AddGroup(UmsatzPersWPId);
        AddRelation(&sums, UmsatzPersWPId, PersWPId, UmsatzTable);
    }
    // The relation reads the sums again for another holding only; a save changes the same
    // holding's payments, which then showed as a result that was none. Inside an open cached
    // transaction the database holds none of its rows yet: read after its commit, as the view.
    const bool reread = m_sumsStale && !(InTransaction() && m_keepViewInTransaction);
    if (reread)
        m_sumsStale = false;
    if (reread && m_depositSums->Active())
        m_depositSums->Reopen();
    else
        RefreshDetail(m_depositSums.get());
    return m_depositSums.get();
}

void VxPersWertpapier::OpenForPerson(int personId, bool includeBeneficiary)
{
    Q_UNUSED(includeBeneficiary);
    // Holdings are restricted to those whose account is a depot of the person, through an EXISTS
    // subselect correlated on the account key.
    ClearConditions();
    CStmt &stmt = *Stmt();
    const QString alias = QStringLiteral("t1a");
    auto accounts = std::make_unique<CStmt>(StmtKind::Select);
    accounts->SetTable(PersonsSchema::PersKtoTable, alias);
    accounts->AddAttribute(PersonsSchema::PersKtoId)
        ->AddItem(StmtItemKind::Column, alias, PersonsSchema::PersKtoId);
    ensureColumn(*accounts, alias, PersonsSchema::PersKtoPersId);
    ensureColumn(*accounts, alias, PersonsSchema::PersKtoTypId);
    accounts->SetMadeLiteral(QStringLiteral("Val_VxPersKtoPersId"), personId);
    accounts->SetMadeLiteral(QStringLiteral("Val_VxPersKtoTypId"), int(VxPersKtoTyp::Depot));
    accounts->AddCondition(PersonsSchema::PersKtoPersId, QStringLiteral("="),
                           QStringLiteral("Val_VxPersKtoPersId"));
    accounts->AddCondition(PersonsSchema::PersKtoTypId, QStringLiteral("="),
                           QStringLiteral("Val_VxPersKtoTypId"));
    accounts->LinkTable(&stmt, alias, TableAlias(), PersonsSchema::PersKtoId, PersWPKtoId);
    const QString name = QStringLiteral("Stmt_VxPersKto");
    // The previous subselect of that name is removed first so that a second call does not leave an
    // attribute of the same name.
    stmt.RemoveAttribute(name);
    stmt.AddAttribute(name, true)->AddItem(StmtItemKind::SubStmt, QString(), std::move(accounts));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), name);
    // The selection changes, so the current-state view is marked to be read anew on its next use.
    m_viewStale = true;
    Reopen();
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

void VxPersWertpapier::MarkTaxYear(int year)
{
    // While instalments are generated each posted row would mark its year;
    // GenerateSavingsTransactions marks the whole range once at the end instead.
    if (m_generating)
        return;
    VxPersDepot *depot = GetDepot();
    // Without a depot row the tax years are marked for person 0.
    MarkTaxYears(depot->IsEmpty() ? 0 : depot->GetPersonId(), year, year);
}

void VxPersWertpapier::RefreshTaxYears()
{
    int first = 0, last = 0;
    // The years come from the transaction rows (GetTransactionYears); both 0 when the holding has
    // none.
    GetTransactionYears(first, last);
    VxPersDepot *depot = GetDepot();
    MarkTaxYears(depot->IsEmpty() ? 0 : depot->GetPersonId(), first, last);
}

VxTaxPositions VxPersWertpapier::GetTaxPositions()
{
    VxTaxPositions positions;
    positions.set(5);
    positions.set(39);
    return positions;
}

Money VxPersWertpapier::GetTaxValue(int positionId, int year)
{
    // Positions that do not apply in the year, or a closed table, give zero without walking
    // anything.
    if (!VxSecuritiesCalc::TaxPositionApplies(positionId, year) || !Active())
        return Money();
    Money sum;
    // Walks every holding row and leaves the cursor at the end; the transaction table follows each
    // holding through GetTransactionTable.
    for (First(); !Eof(); Next()) {
        const std::shared_ptr<const VxPersWertpapierUmsatz::Rows> rows =
            GetTransactionTable()->LoadedRows();
        for (const VxSecuritiesCalc::Record &row : *rows) {
            if (!row.date.isValid() || row.date.year() != year)
                continue;
            const Money tax = row.taxValue.value_or(Money());
            // Interest and dividend count with amount plus tax, sale and withdrawal with their tax
            // only, each converted at the row's date; a missing amount or tax counts as zero.
            // Example: a dividend of 80 with a tax value of 20 adds 100 before conversion.
            if (row.kind == FAUmsatzArt::Interest || row.kind == FAUmsatzArt::Dividend)
                sum += toIndexCurrencyAt(row.date, row.amount.value_or(Money()) + tax);
            else if (row.kind == FAUmsatzArt::Sale || row.kind == FAUmsatzArt::Withdrawal)
                sum += toIndexCurrencyAt(row.date, tax);
        }
    }
    return sum;
}

Money VxPersWertpapier::GetLiquidityAmount(int year, int groupId, bool planMode,
                                           bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // In plan mode income and costs are taken from the year PlanModeIncomeYear gives for the
    // requested year and today, not from the requested year itself.
    const int planYear = VxSecuritiesCalc::PlanModeIncomeYear(year, Clock::Today());
    int sign = 0;
    // Savings groups: actual savings and payments-in of the year plus forecast instalments after
    // the last booked transaction, returned negated.
    if (groupId == 12 && !planMode) {
        AddTransactionCashFlows(year, year, currentRowOnly, true,
                                {FAUmsatzArt::Savings, FAUmsatzArt::PaymentIn});
        sign = -1;
    } else if (groupId == 12) {
        // Plan mode counts only forecast instalments, for the current holding or for every holding
        // in turn, from the plan's next date on.
        if (currentRowOnly) {
            AddForecastInstalments(year, year, QDate(), false);
        } else if (Active()) {
            for (First(); !Eof(); Next())
                AddForecastInstalments(year, year, QDate(), false);
        }
        sign = -1;
    } else if (groupId == 8 && !planMode) {
        AddTransactionCashFlows(year, year, currentRowOnly, false,
                                {FAUmsatzArt::Sale, FAUmsatzArt::Withdrawal});
        sign = -1;
    } else if (groupId == 5 && planMode) {
        AddTransactionCashFlows(planYear, planYear, currentRowOnly, false,
                                {FAUmsatzArt::Interest, FAUmsatzArt::Dividend});
        sign = 1;
    } else if (groupId == 14 && planMode) {
        AddTransactionCashFlows(planYear, planYear, currentRowOnly, false, {FAUmsatzArt::Costs});
        sign = 1;
    }
    // Any other group and mode leaves the sign at 0, so the result is zero whatever the list
    // holds.
    const Money total = list->Total();
    return sign < 0 ? -total : sign > 0 ? total : Money();
}

void VxPersWertpapier::AddTransactionCashFlows(int upperYear, int lowerYear, bool currentRowOnly,
                                               bool withForecast, const QList<int> &kinds)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    const auto addHolding = [&] {
        const std::shared_ptr<const VxPersWertpapierUmsatz::Rows> rows =
            GetTransactionTable()->LoadedRows();
        // The latest valid date over all rows, of any kind and year, so the forecast starts after
        // the last booked transaction.
        QDate last;
        for (const VxSecuritiesCalc::Record &row : *rows) {
            if (row.date.isValid() && (!last.isValid() || row.date > last))
                last = row.date;
            // Only rows of the requested kinds whose year lies between lowerYear and upperYear,
            // both included, are added, each with amount plus tax converted at its date.
            if (!kinds.contains(row.kind) || !row.date.isValid())
                continue;
            const int year = row.date.year();
            if (year < lowerYear || year > upperYear)
                continue;
            list->AddPayment(row.date,
                             toIndexCurrencyAt(row.date, row.amount.value_or(Money()) +
                                                             row.taxValue.value_or(Money())));
        }
        if (withForecast)
            AddForecastInstalments(upperYear, lowerYear, last, true);
    };
    // With currentRowOnly only the current holding is read; otherwise every holding is walked and
    // the cursor is left at the end.
    if (currentRowOnly) {
        if (Active() && !IsEmpty())
            addHolding();
        return;
    }
    if (!Active())
        return;
    for (First(); !Eof(); Next())
        addHolding();
}

void VxPersWertpapier::AddForecastInstalments(int firstYear, int lastYear, const QDate &after,
                                              bool fromNextDate)
{
    if (!Active() || IsEmpty())
        return;
    VxSecuritiesCalc::ForecastPlan plan;
    plan.amount = GetSavingsAmount();
    plan.paymentDay = GetPaymentDay();
    // No forecast without a positive savings amount, a payment day and an interval row;
    // ForecastDates then gets the plan with the interval's month count.
    if (plan.amount <= Money() || plan.paymentDay <= 0)
        return;
    CDbTable *interval = GetSavingsInterval();
    if (interval->IsEmpty())
        return;
    plan.intervalId = GetSavingsIntervalId();
    plan.months = FieldInt(*interval, MasterDataSchema::IntervallAnzMon);
    plan.begin = GetBegin();
    plan.end = GetEnd();
    plan.nextDate = GetNextSavingsDate();
    VxPersAssetsLQ *list = GetCashFlowList();
    for (const QDate &date :
         VxSecuritiesCalc::ForecastDates(plan, firstYear, lastYear, after, fromNextDate))
        list->AddPayment(date, toIndexCurrencyAt(date, plan.amount));
}

int VxPersWertpapier::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    return AssetType;
}

QString VxPersWertpapier::GetIdFieldName()
{
    return PersWPId;
}

QDate VxPersWertpapier::GetBeginDate()
{
    return GetBegin();
}

QDate VxPersWertpapier::GetEndDate()
{
    return GetEnd();
}

VxPersAssetsLQ *VxPersWertpapier::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    QList<int> kinds;
    // The kinds handed on are VarArrayExclude over the interest and dividend kinds and all
    // transaction kind ids, converted to ints.
    for (const QVariant &kind :
         VarArrayExclude(QVariantList{FAUmsatzArt::Interest, FAUmsatzArt::Dividend},
                         GetAllTransactionKindIds())
             .toList())
        kinds.append(kind.toInt());
    AddTransactionCashFlows(fromYear, toYear, currentRowOnly, true, kinds);
    return list;
}

VxPersAssetsLQ *VxPersWertpapier::GetPayoutCashFlows(int, int)
{
    return EmptiedCashFlowList();
}

QString VxPersWertpapier::GetThirdPartyText()
{
    VxPersDepot *depot = GetDepot();
    return depot->IsEmpty() ? QString() : depot->GetThirdPartyText();
}

void VxPersWertpapier::GetTransactionYears(int &first, int &last)
{
    // An empty table leaves both at 0. A row without a date counts as year 0; it sets first only
    // while first is still 0, and the next dated row replaces that, so first ends on the smallest
    // valid year.
    first = 0;
    last = 0;
    CDbTable *transactions = GetTransactions();
    // A pending edit is cancelled because the walk moves the cursor; the guards restore the cursor
    // and then re-enable the controls.
    if (transactions->IsEditing())
        transactions->Cancel();
    const int recNo = transactions->RecNo();
    transactions->DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([&] { transactions->EnableControls(); });
    auto restore = MakeCleanupGuard([&] {
        if (recNo > 0 && recNo <= transactions->RecordCount())
            transactions->SetRecNo(recNo);
    });
    for (transactions->First(); !transactions->Eof(); transactions->Next()) {
        const QDate date = FieldDate(*transactions, UmsatzDatum);
        const int year = date.isValid() ? date.year() : 0;
        if (first == 0 || (year != 0 && year < first))
            first = year;
        if (last == 0 || last < year)
            last = year;
    }
}

int VxPersWertpapier::GetId() const
{
    return FieldInt(*this, PersWPId);
}

int VxPersWertpapier::GetSecurityId() const
{
    return FieldInt(*this, PersWPWPId);
}

int VxPersWertpapier::GetSavingsIntervalId() const
{
    return FieldInt(*this, PersWPSparIntervall);
}

QDate VxPersWertpapier::GetBegin() const
{
    return FieldDate(*this, PersWPBeginn);
}

QDate VxPersWertpapier::GetEnd() const
{
    return FieldDate(*this, PersWPEnde);
}

QDate VxPersWertpapier::GetNextSavingsDate() const
{
    return FieldDate(*this, PersWPZahlungsdatum);
}

bool VxPersWertpapier::GetGenerateTransactions() const
{
    return FieldInt(*this, PersWPGenUmsaetze) != 0;
}

Money VxPersWertpapier::GetFrontEndLoad() const
{
    return FieldMoney(*this, PersWPAusgabeaufschlag);
}

Money VxPersWertpapier::GetSavingsAmount() const
{
    return FieldMoney(*this, PersWPSparbetrag);
}

int VxPersWertpapier::GetPaymentDay() const
{
    return FieldInt(*this, PersWPZahlungsTag);
}

void VxPersWertpapier::SetId(int id)
{
    SetFieldByName(*this, PersWPId, id);
}

void VxPersWertpapier::SetSecurityId(int securityId)
{
    SetFieldByName(*this, PersWPWPId, securityId);
}

void VxPersWertpapier::SetAccountId(int accountId)
{
    SetFieldByName(*this, PersWPKtoId, accountId);
}

void VxPersWertpapier::SetNextSavingsDate(const QDate &date)
{
    // An invalid date is stored as null; a day of 0 or below in SetPaymentDay likewise.
    SetFieldByName(*this, PersWPZahlungsdatum, date.isValid() ? Variant(date) : Var::null());
}

void VxPersWertpapier::SetGenerateTransactions(bool on)
{
    SetFieldByName(*this, PersWPGenUmsaetze, on ? 1 : 0);
}

void VxPersWertpapier::SetFrontEndLoad(Money load)
{
    SetFieldByName(*this, PersWPAusgabeaufschlag, Var::fromMoney(load));
}

void VxPersWertpapier::SetPaymentDay(int day)
{
    SetFieldByName(*this, PersWPZahlungsTag, day > 0 ? Variant(day) : Var::null());
}

void VxPersWertpapier::SetPriceLimitWatch(bool on)
{
    SetFieldByName(*this, PersWPKursgrenzen, on ? 1 : 0);
}

Money VxPersWertpapier::toIndexCurrencyAt(const QDate &date, Money amount)
{
    // Left as it is when zero, when there is no holding row, or when the security is missing or
    // has no currency key.
    if (amount.isZero() || IsEmpty())
        return amount;
    VxWertpapier *security = GetSecurity();
    if (security->IsEmpty() || security->GetCurrencyId() <= 0)
        return amount;
    return security->GetCurrency()->ToIndexCurrency(date, amount);
}

// Converts at today's rate; unlike toIndexCurrencyAt it does not check the currency key.
Money VxPersWertpapier::toIndexCurrency(Money amount)
{
    if (amount.isZero() || IsEmpty())
        return amount;
    VxWertpapier *security = GetSecurity();
    if (security->IsEmpty())
        return amount;
    VxWhrg *currency = security->GetCurrency();
    return currency->ToIndexCurrency(Clock::Today(), amount);
}

Money VxPersWertpapier::GetCurrentValue()
{
    // The calculated fields hold amounts in the security's currency; these accessors convert them
    // at today's rate.
    return toIndexCurrency(FieldMoney(*this, AktStand));
}

Money VxPersWertpapier::GetInvestedAmount()
{
    return toIndexCurrency(FieldMoney(*this, SumEinz));
}

Money VxPersWertpapier::GetContribution()
{
    return toIndexCurrency(GetSavingsAmount());
}

int VxPersWertpapier::GetRiskClass()
{
    VxWertpapier *security = GetSecurity();
    return security->IsEmpty() ? 0 : security->GetRiskClassId();
}

QString VxPersWertpapier::GetDescription()
{
    VxWertpapier *security = GetSecurity();
    const QString name = security->IsEmpty() ? QString() : security->GetName();
    VxPersDepot *depot = GetDepot();
    const QString bank = depot->IsEmpty() ? QString() : depot->GetBankName();
    // With a bank name the result is "bank - security", else the security name alone, possibly
    // empty.
    return bank.isEmpty() ? name : bank + QStringLiteral(" - ") + name;
}

QString VxPersWertpapier::GetContractNumber()
{
    VxPersDepot *depot = GetDepot();
    return depot->IsEmpty() ? QString() : depot->GetAccountNumber();
}

QString VxPersWertpapier::GetKindText()
{
    VxWertpapier *security = GetSecurity();
    if (security->IsEmpty())
        return QString();
    CDbTable *type = security->GetSecurityType();
    return type->IsEmpty() ? QString() : FieldText(*type, WPArtBez);
}

QString VxPersWertpapier::GetIntervalText()
{
    CDbTable *interval = GetSavingsInterval();
    return interval->IsEmpty() ? QString() : FieldText(*interval, MasterDataSchema::IntervallBez);
}

double VxPersWertpapier::GetCurrentRate()
{
    VxWertpapier *security = GetSecurity();
    if (security->IsEmpty())
        return 0.0;
    CDbTable *type = security->GetSecurityType();
    // Only security types flagged as fixed-interest have a rate; others and missing rows give 0.
    if (type->IsEmpty() || FieldInt(*type, WPArtFestverz) == 0)
        return 0.0;
    return security->GetInterestRate().toDouble();
}

int VxPersWertpapier::GetHolderPersonId()
{
    VxPersDepot *depot = GetDepot();
    return depot->IsEmpty() ? 0 : depot->GetPersonId();
}

void VxPersWertpapier::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    // The new key is drawn from the number counter of the holdings table; generation and
    // price-limit watch start switched off.
    SetId(GetNextNumber(PersWPTable, false));
    SetGenerateTransactions(false);
    SetPriceLimitWatch(false);
}

void VxPersWertpapier::AfterPostHook()
{
    VxPersAssetBasis::AfterPostHook();
    // Only a view that exists is marked; one not yet created is read fresh on first use anyway.
    if (m_view)
        m_viewStale = true;
}

void VxPersWertpapier::FieldChangedHook(CField &field)
{
    VxPersAssetBasis::FieldChangedHook(field);
    const QString &name = field.FieldName();
    if (name.compare(PersWPZahlungsdatum, Qt::CaseInsensitive) == 0) {
        // While generating, moving the next savings date forward must not change the stored
        // payment day, so the hook returns before SetPaymentDay.
        if (m_generating)
            return;
        const QDate date = field.IsNull() ? QDate() : field.AsDate();
        // The payment day follows the day of the month of the entered date; a cleared date clears
        // it (0 is stored as null).
        SetPaymentDay(date.isValid() ? date.day() : 0);
    } else if (name.compare(PersWPAusgabeaufschlag, Qt::CaseInsensitive) == 0) {
        // A percentage: held within 0 to 100, so that the unit computation of the
        // transactions (100 + load) can never divide by zero.
        if (field.IsNull())
            return;
        const Money value = field.AsMoney();
        // Example: 120 becomes 100 and -5 becomes 0; setting the clamped value runs the hook
        // again, where it passes unchanged.
        if (value > Money::fromInt(100))
            field.SetValue(Var::fromMoney(Money::fromInt(100)));
        else if (value < Money())
            field.SetValue(Var::fromMoney(Money()));
    }
}

QString VxPersWertpapier::currencyCode(int currencyId)
{
    // The code is cached per key, an empty code for a missing currency too, so each key is read
    // once until BeforeOpenHook clears the cache; one currency table is reopened for each new key.
    auto it = m_currencyCodes.constFind(currencyId);
    if (it == m_currencyCodes.constEnd()) {
        if (!m_currency)
            m_currency = std::make_unique<VxWhrg>();
        openCurrency(*m_currency, currencyId);
        it = m_currencyCodes.insert(currencyId,
                                    m_currency->IsEmpty() ? QString() : m_currency->GetCode());
    }
    return *it;
}

void VxPersWertpapier::BeforeOpenHook()
{
    VxPersAssetBasis::BeforeOpenHook();
    m_currencyCodes.clear();
    // Reopening the holdings may change their payments, so the sums are marked to be read again.
    m_sumsStale = true;
}

void VxPersWertpapier::OnCalcFieldsHook()
{
    VxPersAssetBasis::OnCalcFieldsHook();
    // With m_computeCalculated off only the base's calculated fields are filled.
    if (!m_computeCalculated)
        return;
    CDbTable *sums = GetDepositSums();
    VxWertpapier *security = GetSecurity();
    const bool hasCurrency = !security->IsEmpty() && security->GetCurrencyId() > 0;
    FieldByName(WhrgBez).SetValue(hasCurrency ? currencyCode(security->GetCurrencyId())
                                              : QString());

    Money current, units;
    const int id = GetId();
    if (id > 0) {
        CDbTable *view = GetCurrentStateView();
        int position = 0;
        // The found position is one above the index RecordBookmark takes. A holding without a key
        // or without a row in the view (no transaction by today) shows zero value and units.
        if (view->FindSortedPosition(StandPersWPId, id, position)) {
            const CBookmark row = view->RecordBookmark(position - 1);
            const auto value = [&](const QString &column) {
                return view->BookmarkValue(row, view->FieldByName(column).Index());
            };
            const Variant anteile = value(StandAnteile);
            const Variant price = value(StatePrice);
            const Variant priceCurrency = value(StatePriceCurrency);
            // Units times the buy price when the price is in the security's currency (or in
            // none), else the amount after the transaction; the product is rounded once, half
            // to even, to two places.
            const bool byPrice =
                !Var::isNullOrEmpty(price) &&
                (Var::isNullOrEmpty(priceCurrency) ||
                 Var::toInt64(priceCurrency) == Var::toInt64(value(StateSecurityCurrency)));
            const Variant amount = value(StateAmount);
            // Example: 12.5 units at a price of 8.04 give 100.5, stored as 100.50.
            if (byPrice)
                current = RoundToMoney(Var::toDouble(anteile) * Var::toDouble(price), 2);
            else if (!Var::isNullOrEmpty(amount))
                current = RoundToMoney(Var::toDouble(amount), 2);
            units = Var::toMoney(anteile).rounded(4);
        }
    }
    // The sums table sits on the current holding through its relation; no payment row gives 0, and
    // the difference is value minus payments.
    const Money paid = sums->IsEmpty() ? Money() : FieldMoney(*sums, SumsColumn);
    FieldByName(AktStand).SetValue(Var::fromMoney(current));
    FieldByName(AktAnteile).SetValue(Var::fromMoney(units));
    FieldByName(SumEinz).SetValue(Var::fromMoney(paid));
    FieldByName(Diff).SetValue(Var::fromMoney(current - paid));
}

// --- the savings plan ---------------------------------------------------------------------------

namespace {

// SELECT MAX(date) AS LSparDatum of the holding's generated rows on or after the date
// (arguments: the holding, the date bound as a date).
std::unique_ptr<CStmt> lastGeneratedStmt()
{
    const QString alias = QStringLiteral("t1a");
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(UmsatzTable, alias);
    CStmtAttribute *max = stmt->AddAttribute(QStringLiteral("LSparDatum"));
    max->AddItem(StmtItemKind::Max, QString());
    max->AddItem(StmtItemKind::OpenBracket, QString());
    max->AddItem(StmtItemKind::Column, alias, UmsatzDatum);
    max->AddItem(StmtItemKind::CloseBracket, QString());
    for (const QString &column : {UmsatzPersWPId, UmsatzDatum, UmsatzSparrate, UmsatzBenutzerDef})
        ensureColumn(*stmt, alias, column);
    // Argument 0 is the holding and argument 1 the date; the savings-instalment flag 1 and
    // user-defined flag 0 are fixed, so only generated instalments count.
    stmt->SetLiteral(QStringLiteral("Val_VxPersWPUmsatzPersWPId"), VxPreparedRead::Arg(0));
    stmt->SetLiteral(QStringLiteral("Val_VxPersWPUmsatzDatum"), VxPreparedRead::Arg(1));
    stmt->SetLiteral(QStringLiteral("Val_VxPersWPUmsatzSparrate"), 1);
    stmt->SetLiteral(QStringLiteral("Val_VxPersWPUmsatzBenutzerDef"), 0);
    stmt->AddCondition(UmsatzPersWPId, QStringLiteral("="),
                       QStringLiteral("Val_VxPersWPUmsatzPersWPId"));
    stmt->AddCondition(UmsatzDatum, QStringLiteral(">="),
                       QStringLiteral("Val_VxPersWPUmsatzDatum"));
    stmt->AddCondition(UmsatzSparrate, QStringLiteral("="),
                       QStringLiteral("Val_VxPersWPUmsatzSparrate"));
    stmt->AddCondition(UmsatzBenutzerDef, QStringLiteral("="),
                       QStringLiteral("Val_VxPersWPUmsatzBenutzerDef"));
    return stmt;
}

} // namespace

QDate VxPersWertpapier::GetLastGeneratedSavingsDate(const QDate &date)
{
    QDate last;
    // An invalid date returns an invalid date without a query.
    if (!date.isValid())
        return last;
    VxPreparedRead::Run(QStringLiteral("VxPersWertpapier.LastGeneratedSavingsDate"),
                        lastGeneratedStmt, {GetId(), date}, [&](const QSqlQuery &row) {
                            const QVariant value = row.value(0);
                            // MAX over no rows is null and leaves the result invalid; the driver
                            // can return the column as a date-time, whose date part is taken.
                            if (value.isNull())
                                return;
                            last = value.metaType().id() == QMetaType::QDateTime
                                       ? value.toDateTime().date()
                                       : value.toDate();
                        });
    return last;
}

void VxPersWertpapier::GenerateSavingsTransactions()
{
    // Nothing is generated re-entrantly, without a current holding, during an edit or inside a
    // transaction.
    if (m_generating || !Active() || IsEmpty() || IsEditing() || InTransaction())
        return;
    if (!GetGenerateTransactions())
        return;
    QDate limit = Clock::Today();
    const QDate end = GetEnd();
    // Instalments are booked up to today or up to the plan's end, whichever comes first; a next
    // date that is invalid or after that limit books nothing.
    if (end.isValid() && end < limit)
        limit = end;
    const QDate next = GetNextSavingsDate();
    if (!next.isValid() || next > limit)
        return;
    CDbTable *interval = GetSavingsInterval();
    if (interval->IsEmpty())
        return;
    const int months = FieldInt(*interval, MasterDataSchema::IntervallAnzMon);
    const int holdingId = GetId();
    // Read before the deletion below, so that the years of the generated rows removed there are
    // marked as well.
    const QDate lastGenerated = GetLastGeneratedSavingsDate(next);

    // The generated rows from the next date on go and are booked again; rows the user changed
    // stay.
    {
        std::unique_ptr<CDbTable> generated = CDbTable::CreateForTable(UmsatzTable);
        CStmt &stmt = *generated->Stmt();
        const QString alias = generated->TableAlias();
        for (const QString &column :
             {UmsatzPersWPId, UmsatzDatum, UmsatzSparrate, UmsatzBenutzerDef})
            ensureColumn(stmt, alias, column);
        stmt.SetLiteral(QStringLiteral("Val_VxPersWPUmsatzPersWPId"), holdingId);
        stmt.SetLiteral(QStringLiteral("Val_VxPersWPUmsatzDatum"), next);
        stmt.SetLiteral(QStringLiteral("Val_VxPersWPUmsatzSparrate"), 1);
        stmt.SetLiteral(QStringLiteral("Val_VxPersWPUmsatzBenutzerDef"), 0);
        stmt.AddCondition(UmsatzPersWPId, QStringLiteral("="),
                          QStringLiteral("Val_VxPersWPUmsatzPersWPId"));
        stmt.AddCondition(UmsatzDatum, QStringLiteral(">="),
                          QStringLiteral("Val_VxPersWPUmsatzDatum"));
        stmt.AddCondition(UmsatzSparrate, QStringLiteral("="),
                          QStringLiteral("Val_VxPersWPUmsatzSparrate"));
        stmt.AddCondition(UmsatzBenutzerDef, QStringLiteral("="),
                          QStringLiteral("Val_VxPersWPUmsatzBenutzerDef"));
        // Only generated savings rows from the next date on are deleted; rows marked user-defined
        // keep their place.
        generated->DeleteSelectedRows();
    }
    VxPersWertpapierUmsatz *transactions = GetTransactionTable();
    // Reopened so that the table's loaded rows no longer hold the deleted ones before rows are
    // appended.
    transactions->Reopen();

    QDate nextAfter;
    const QList<QDate> dates =
        VxSecuritiesCalc::SavingsInstalmentDates(next, limit, months, GetPaymentDay(), &nextAfter);
    const Money amount = GetSavingsAmount();
    int firstYear = next.year();
    int lastYear = lastGenerated.isValid() ? lastGenerated.year() : next.year();
    {
        // The flags are set inside the guard's scope, so that an exception while posting still
        // ends generation, switches the price cache off and turns marking of user changes back on.
        m_generating = true;
        transactions->SetPriceCache(true);
        auto restore = MakeCleanupGuard([&] {
            m_generating = false;
            transactions->SetPriceCache(false);
            transactions->SetMarkUserChanges(true);
        });
        for (const QDate &date : dates) {
            // Set before each append, so every generated row is posted as not user-defined.
            transactions->SetMarkUserChanges(false);
            transactions->Append();
            transactions->SetHoldingId(holdingId);
            transactions->SetDate(date);
            transactions->SetAmount(amount);
            transactions->SetSavingsInstalment(true);
            transactions->SetKind(FAUmsatzArt::Savings);
            transactions->Post();
        }
        // The holding's next savings date is moved only when the instalment dates changed it; its
        // year widens the range of tax years to mark.
        if (nextAfter != next) {
            lastYear = std::max(lastYear, nextAfter.year());
            Edit();
            SetNextSavingsDate(nextAfter);
            Post();
        }
    }
    if (firstYear > 0 && lastYear > 0) {
        VxPersDepot *depot = GetDepot();
        MarkTaxYears(depot->IsEmpty() ? 0 : depot->GetPersonId(), firstYear, lastYear);
    }
    // Reopened again so that the table shows the rows just posted.
    transactions->Reopen();
}

void VxPersWertpapier::CurrentRecordChanged()
{
    VxPersAssetBasis::CurrentRecordChanged();
    // Generation runs only when a holding becomes current in browse state outside a transaction
    // and outside generation itself.
    if (State() != CDataSetState::Browse || InTransaction() || m_generating)
        return;
    // When these holdings are the detail of a transaction table, nothing is generated.
    if (CDbTableRelation *relation = MasterRelation())
        if (dynamic_cast<VxPersWertpapierUmsatz *>(relation->Master))
            return;
    GenerateSavingsTransactions();
}

void VxPersWertpapier::DoTransactionCommited()
{
    // The transactions of the unit are written now: what is shown after the commit (the
    // forms' handlers run in the base) counts them.
    MarkViewStale();
    VxPersAssetBasis::DoTransactionCommited();
}

void VxPersWertpapier::WorkAfterCommit()
{
    // Only in browse state outside a transaction; RunAfterCommit gets the message shown for the
    // deferred work and the generation to run.
    if (State() != CDataSetState::Browse || InTransaction())
        return;
    // The next opening books them (CurrentRecordChanged).
    RunAfterCommit(QStringLiteral("Die fälligen Sparraten des Wertpapiers werden beim nächsten "
                                  "Öffnen des Wertpapiers gebucht."),
                   [this] { GenerateSavingsTransactions(); });
}

void RegisterPersSecuritiesTableClasses()
{
    // The transaction class is registered with the others; addTypedRelated looks up the names used
    // here and throws when one is missing.
    RegisterSecuritiesTransactionTableClass();
    RegisterDbTableClass<VxPersDepot>(DepotClass);
    RegisterDbTableClass<VxPersWertpapier>(PersWPTable);
}
