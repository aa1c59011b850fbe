/*
 * Keeps a holding's securities transactions as a database table whose running units and running
 * value follow from the rows before them. Field events on the current row feed the calculation
 * rules through the nested Access adapter, with a bound on how deeply they cascade. Previous
 * running figures come from a shared, sorted copy of the loaded rows inside a cached transaction,
 * and from a prepared SQL read outside one. After a post or delete, RecalcFollowingTransactions
 * re-posts the holding's later rows until it meets a row the user typed. The hooks keep the row
 * copy, the edit snapshot, the per-date cache and the pending tax years in step with the table.
 */
#include "assets/VxPersWertpapierUmsatz.h"

#include "VxCleanupGuard.h"
#include "VxError.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

using namespace SecuritiesSchema;
using VxSecuritiesCalc::Field;
using VxSecuritiesCalc::Prices;
using VxSecuritiesCalc::Record;

namespace {

// Field names are compared case-insensitively, so a column matches however the driver spells it.
bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

// An absent or null column gives nullopt rather than zero, so a Record keeps an empty value apart
// from a zero one.
std::optional<Money> optionalMoney(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    if (!field || field->IsNull())
        return std::nullopt;
    return field->AsMoney();
}

// The inverse of optionalMoney: nullopt is written back as a null value.
Variant toVariant(const std::optional<Money> &value)
{
    return value ? Var::fromMoney(*value) : Var::null();
}

// Drivers may return either a date or a date-time, and a date-time keeps only its date. Null or
// empty gives an invalid QDate, which previousRunning and pricesAt treat as "no date".
QDate toDate(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QDate();
    return value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date()
                                                         : value.toDate();
}

std::optional<Money> toMoney(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return std::nullopt;
    return Var::toMoney(value);
}

// RunningValue breaks out of the switch and reaches the final return, as does any value the switch
// does not list, so both map to UmsatzBetragNeu.
const QString &columnOf(Field field)
{
    switch (field) {
    case Field::Units:
        return UmsatzAnteile;
    case Field::Amount:
        return UmsatzBetrag;
    case Field::Date:
        return UmsatzDatum;
    case Field::RunningUnits:
        return UmsatzAnteileNeu;
    case Field::RunningValue:
        break;
    }
    return UmsatzBetragNeu;
}

// A linear search over the five rule fields. Any other column gives nullopt, and FieldChangedHook
// then ignores the event.
std::optional<Field> fieldOf(const CField &field)
{
    for (Field f :
         {Field::Units, Field::Amount, Field::Date, Field::RunningUnits, Field::RunningValue})
        if (is(field, columnOf(f)))
            return f;
    return std::nullopt;
}

// The flag is passed to AddAttribute unchanged. The callers here pass true for columns used only
// in conditions and false for columns read back.
void addColumn(CStmt &stmt, const QString &alias, const QString &column, bool conditionOnly)
{
    stmt.AddAttribute(column, conditionOnly)->AddItem(StmtItemKind::Column, alias, column);
}

// The latest date of the holding's rows before (date, key) in (date, key) order, the row with
// the key left out: SELECT MAX(t1b.date) ... WHERE t1b.date <= X AND t1b.id <> K AND
// (t1b.date < X OR t1b.id < K) [AND t1b.holding = H]. Rows of the same day with a higher key
// come after the row and are no previous rows.
std::unique_ptr<CStmt> previousDateStmt(const Variant &holdingId, bool withHolding,
                                        const Variant &ownKey, const Variant &date)
{
    const QString alias = QStringLiteral("t1b");
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(UmsatzTable, alias);
    // MAX(column) is built item by item: the function, the brackets and the column.
    CStmtAttribute *max = stmt->AddAttribute(QStringLiteral("MaxDate"));
    max->AddItem(StmtItemKind::Max, QString());
    max->AddItem(StmtItemKind::OpenBracket, QString());
    max->AddItem(StmtItemKind::Column, alias, UmsatzDatum);
    max->AddItem(StmtItemKind::CloseBracket, QString());
    // These columns are registered so the conditions below can name them.
    addColumn(*stmt, alias, UmsatzDatum, true);
    addColumn(*stmt, alias, UmsatzId, true);
    addColumn(*stmt, alias, UmsatzPersWPId, true);
    const QString valDate = QStringLiteral("Val_VxPersWPUmsatzDatum");
    const QString valId = QStringLiteral("Val_VxPersWPUmsatzId");
    // The date and key go in as named literals that the conditions refer to by name.
    stmt->SetLiteral(valDate, date);
    stmt->SetLiteral(valId, ownKey);
    stmt->AddCondition(UmsatzDatum, QStringLiteral("<="), valDate);
    stmt->AddCondition(UmsatzId, QStringLiteral("<>"), valId);
    // The Open, Or and Close items bracket the OR, so it is ANDed with the two conditions above.
    // Example: with own key 7 on day D and rows (D-1,3), (D,5), (D,9), the rows that qualify are
    // (D-1,3) and (D,5), so MAX gives D.
    stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt->AddCondition(UmsatzDatum, QStringLiteral("<"), valDate);
    stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt->AddCondition(UmsatzId, QStringLiteral("<"), valId);
    stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    // Without the holding filter, the latest earlier date is taken across all holdings.
    if (withHolding) {
        const QString valHolding = QStringLiteral("Val_VxPersWPUmsatzPersWPId");
        stmt->SetLiteral(valHolding, holdingId);
        stmt->AddCondition(UmsatzPersWPId, QStringLiteral("="), valHolding);
    }
    return stmt;
}

// The holding's rows of that latest date (key, date, running units, running value); the
// arguments are the holding, the own key and the date (bound as a date).
std::unique_ptr<CStmt> previousRowsStmt()
{
    const QString alias = QStringLiteral("t1a");
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(UmsatzTable, alias);
    for (const QString &column : {UmsatzId, UmsatzDatum, UmsatzAnteileNeu, UmsatzBetragNeu})
        addColumn(*stmt, alias, column, false);
    addColumn(*stmt, alias, UmsatzPersWPId, true);
    const QString valHolding = QStringLiteral("Val_VxPersWPUmsatzPersWPId");
    // Arg(0), Arg(1) and Arg(2) are the prepared read's arguments: holding, own key and date, in
    // the order previousRunning passes them.
    stmt->SetLiteral(valHolding, VxPreparedRead::Arg(0));
    // The subquery attribute is referred to by its name in the condition on UmsatzDatum below.
    stmt->AddAttribute(QStringLiteral("Stmt_VxPersWPUmsatzDatum"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(),
                  previousDateStmt(VxPreparedRead::Arg(0), true, VxPreparedRead::Arg(1),
                                   VxPreparedRead::Arg(2)));
    stmt->AddCondition(UmsatzPersWPId, QStringLiteral("="), valHolding);
    stmt->AddCondition(UmsatzDatum, QStringLiteral("="),
                       QStringLiteral("Stmt_VxPersWPUmsatzDatum"));
    return stmt;
}

// The rows of a table as records, sorted by (date, key); the cursor does not move.
VxPersWertpapierUmsatz::Rows readRows(const CDbTable &table)
{
    VxPersWertpapierUmsatz::Rows rows;
    if (!table.Active())
        return rows;
    // A column the table lacks gives an empty list, so `at` returns null for every row. For
    // example, taxValue is then nullopt throughout.
    const auto column = [&](const QString &name) {
        return table.FindField(name) ? table.GetFieldValues(name).toList() : QVariantList();
    };
    const QVariantList ids = column(UmsatzId);
    const QVariantList dates = column(UmsatzDatum);
    const QVariantList holdings = column(UmsatzPersWPId);
    const QVariantList kinds = column(UmsatzBez);
    const QVariantList units = column(UmsatzAnteile);
    const QVariantList amounts = column(UmsatzBetrag);
    const QVariantList runningUnits = column(UmsatzAnteileNeu);
    const QVariantList runningValues = column(UmsatzBetragNeu);
    const QVariantList userDefined = column(UmsatzBenutzerDef);
    const QVariantList instalments = column(UmsatzSparrate);
    const QVariantList taxValues = column(UmsatzSteuer);
    const auto at = [](const QVariantList &list, qsizetype i) {
        return i < list.size() ? Variant(list.at(i)) : Var::null();
    };
    // A null or empty value counts as 0, so a row without a key gets id 0 and a missing flag reads
    // as false.
    const auto integer = [&](const QVariantList &list, qsizetype i) {
        const Variant v = at(list, i);
        return Var::isNullOrEmpty(v) ? 0 : int(Var::toInt64(v));
    };
    // The row count comes from the key column. Shorter lists are padded with nulls by `at`.
    rows.reserve(size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Record r;
        r.id = integer(ids, i);
        r.date = toDate(at(dates, i));
        r.holdingId = integer(holdings, i);
        r.kind = integer(kinds, i);
        r.units = toMoney(at(units, i));
        r.amount = toMoney(at(amounts, i));
        r.runningUnits = toMoney(at(runningUnits, i));
        r.runningValue = toMoney(at(runningValues, i));
        r.userDefined = integer(userDefined, i) != 0;
        r.savingsInstalment = integer(instalments, i) != 0;
        r.taxValue = toMoney(at(taxValues, i));
        rows.push_back(std::move(r));
    }
    VxSecuritiesCalc::SortRows(rows);
    return rows;
}

// Rows are matched by key alone, whatever their date.
bool sameRow(const Record &r, int id)
{
    return r.id == id;
}

} // namespace

// The current row bound to the field rules: values are the row's fields, a value set goes
// through the field, whose change event runs the rules again.
class VxPersWertpapierUmsatz::Access : public VxSecuritiesCalc::RowAccess
{
public:
    explicit Access(VxPersWertpapierUmsatz &table) : m_table(table) {}

    // Reads the live buffer, so the unposted values of the current edit are included.
    Record Values() const override { return m_table.currentRecord(); }
    QDate Date() const override { return m_table.GetDate(); }
    // SetFieldByName fires FieldChangedHook again, and that is how a rule's output starts the next
    // rule in the cascade.
    void Set(VxSecuritiesCalc::Field field, const std::optional<Money> &value) override
    {
        SetFieldByName(m_table, columnOf(field), toVariant(value));
    }
    Prices PricesAt(const QDate &date) override { return m_table.pricesAt(date); }
    Money Load() override { return m_table.load(); }
    // Both previous figures go through previousRunning's per-date cache, so asking for units and
    // then value on one date does a single lookup.
    Money PreviousRunningUnits(const QDate &date) override
    {
        return m_table.previousRunning(date).first;
    }
    Money PreviousRunningValue(const QDate &date) override
    {
        return m_table.previousRunning(date).second;
    }

private:
    // A reference to the table. Each caller creates the Access on its own stack, so it never
    // outlives the table.
    VxPersWertpapierUmsatz &m_table;
};

VxPersWertpapierUmsatz::VxPersWertpapierUmsatz(QObject *parent) : CDbTable(parent)
{
    // SelectAllColumns makes every column of UmsatzTable available to FieldByName and to readRows.
    SetTableName(UmsatzTable);
    SelectAllColumns();
}

VxPersWertpapierUmsatz::~VxPersWertpapierUmsatz() = default;

// When this table is a detail of a holding, that master is returned as it is. Otherwise a related
// holding table is added once and kept in m_holding, and RefreshDetail is called on every call so
// it follows the current row. A VxError is thrown when the holding table class is not registered.
VxPersWertpapier *VxPersWertpapierUmsatz::GetHolding()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *holding = dynamic_cast<VxPersWertpapier *>(relation->Master))
            return holding;
    if (!m_holding) {
        m_holding = dynamic_cast<VxPersWertpapier *>(
            AddRelatedTable(PersWPTable, PersWPId, UmsatzPersWPId, PersWPTable));
        if (!m_holding)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(PersWPTable));
    }
    RefreshDetail(m_holding);
    return m_holding;
}

// --- values of the current row -------------------------------------------------------------

Record VxPersWertpapierUmsatz::currentRecord() const
{
    // Built from the current buffer. The money columns stay optional so that null and zero remain
    // distinct.
    Record r;
    r.id = GetId();
    r.date = GetDate();
    r.holdingId = GetHoldingId();
    r.kind = GetKind();
    r.units = optionalMoney(*this, UmsatzAnteile);
    r.amount = optionalMoney(*this, UmsatzBetrag);
    r.runningUnits = optionalMoney(*this, UmsatzAnteileNeu);
    r.runningValue = optionalMoney(*this, UmsatzBetragNeu);
    r.userDefined = GetUserDefined();
    r.savingsInstalment = FieldInt(*this, UmsatzSparrate) != 0;
    r.taxValue = optionalMoney(*this, UmsatzSteuer);
    return r;
}

// An invalid date gives default Prices. While the cache is on, each date is read once, and an
// empty result is cached too. GetPriceAt returns the buy price and fills the sell price through
// its out parameter.
Prices VxPersWertpapierUmsatz::pricesAt(const QDate &date)
{
    if (!date.isValid())
        return {};
    if (m_priceCacheOn) {
        const auto found = m_prices.constFind(date);
        if (found != m_prices.constEnd())
            return *found;
    }
    Prices prices;
    VxPersWertpapier *holding = GetHolding();
    if (holding && !holding->IsEmpty()) {
        VxWertpapier *security = holding->GetSecurity();
        if (!security->IsEmpty())
            prices.buy = security->GetPriceAt(date, prices.sell);
    }
    if (m_priceCacheOn)
        m_prices.insert(date, prices);
    return prices;
}

// Gives a default Money when there is no holding row.
Money VxPersWertpapierUmsatz::load()
{
    VxPersWertpapier *holding = GetHolding();
    return holding && !holding->IsEmpty() ? holding->GetFrontEndLoad() : Money();
}

// The cache is cleared on both switches, so each recalculation starts without prices from an
// earlier one.
void VxPersWertpapierUmsatz::SetPriceCache(bool on)
{
    m_priceCacheOn = on;
    m_prices.clear();
}

// --- previous rows -------------------------------------------------------------------------

std::pair<Money, Money> VxPersWertpapierUmsatz::previousRunning(const QDate &date)
{
    if (!date.isValid())
        return {};
    const auto cached = m_previous.constFind(date);
    if (cached != m_previous.constEnd())
        return *cached;
    const int id = GetId();
    const int holdingId = GetHoldingId();
    std::pair<Money, Money> result;
    if (InTransaction()) {
        // The snapshot of the edit, else the rows as the table holds them now.
        const std::shared_ptr<const Rows> rows = m_snapshot ? m_snapshot : LoadedRows();
        // The loaded rows may cover several holdings, so the search is limited to the current
        // row's holding.
        const int index = VxSecuritiesCalc::FindPrevious(*rows, id, date, holdingId);
        if (index >= 0) {
            const Record &r = (*rows)[size_t(index)];
            result = {r.runningUnits.value_or(Money()), r.runningValue.value_or(Money())};
        }
    } else {
        Rows rows;
        // Runs the statement built by previousRowsStmt with holding, own key and date as its three
        // arguments, and collects each result row.
        VxPreparedRead::Run(QStringLiteral("VxPersWertpapierUmsatz.Previous"), previousRowsStmt,
                            {holdingId, id, date}, [&](const QSqlQuery &q) {
                                Record r;
                                r.id = q.value(0).toInt();
                                r.date = toDate(q.value(1));
                                r.runningUnits = toMoney(q.value(2));
                                r.runningValue = toMoney(q.value(3));
                                rows.push_back(std::move(r));
                            });
        // The SQL returns every row of the holding on the latest earlier day, and that can include
        // rows after this one. With own key 7 on day D, the rows (D,5) and (D,9) both come back.
        // Sorting and FindPrevious then pick (D,5).
        VxSecuritiesCalc::SortRows(rows);
        const int index = VxSecuritiesCalc::FindPrevious(rows, id, date);
        if (index >= 0) {
            const Record &r = rows[size_t(index)];
            result = {r.runningUnits.value_or(Money()), r.runningValue.value_or(Money())};
        }
    }
    // Zero results are cached too, so a row with no predecessor is not read again.
    m_previous.insert(date, result);
    return result;
}

Money VxPersWertpapierUmsatz::GetPreviousRunningUnits(const QDate &date)
{
    return previousRunning(date).first;
}

Money VxPersWertpapierUmsatz::GetPreviousRunningValue(const QDate &date)
{
    return previousRunning(date).second;
}

// Both calculations wrap the current row in a temporary Access and let the rules compute from it.
Money VxPersWertpapierUmsatz::CalcRunningUnits(const QDate &date)
{
    Access access(*this);
    return VxSecuritiesCalc::CalcRunningUnits(access, date);
}

Money VxPersWertpapierUmsatz::CalcRunningValue(const QDate &date)
{
    Access access(*this);
    return VxSecuritiesCalc::CalcRunningValue(access, date);
}

// Searches every row of the given table, of all holdings, for the one before (date, ownKey).
// readRows does not move the cursor, so only a successful search leads to Locate. Returns false
// when there is no such row.
bool VxPersWertpapierUmsatz::FindPrevious(CDbTable &table, int ownKey, const QDate &date)
{
    const Rows rows = readRows(table);
    const int index = VxSecuritiesCalc::FindPrevious(rows, ownKey, date);
    return index >= 0 && table.Locate(UmsatzId, rows[size_t(index)].id);
}

bool VxPersWertpapierUmsatz::FindNext(CDbTable &table, int ownKey, const QDate &date)
{
    const Rows rows = readRows(table);
    const int index = VxSecuritiesCalc::FindNext(rows, ownKey, date);
    return index >= 0 && table.Locate(UmsatzId, rows[size_t(index)].id);
}

// Changes the table's own statement so that it selects the holding's rows on the latest date
// before (date, ownKey). The old subquery attribute is removed first, so each call replaces it
// instead of adding a second one. A holdingId of 0 or less drops the holding filter inside the
// subquery only.
void VxPersWertpapierUmsatz::BuildPreviousQuery(CDbTable &table, int ownKey, int holdingId,
                                                const QDate &date)
{
    CStmt &stmt = *table.Stmt();
    const QString alias = table.TableAlias();
    if (!stmt.FindAttribute(UmsatzPersWPId))
        addColumn(stmt, alias, UmsatzPersWPId, true);
    const QString valHolding = QStringLiteral("Val_VxPersWPUmsatzPersWPId");
    const QString sub = QStringLiteral("Stmt_VxPersWPUmsatzDatum");
    stmt.SetLiteral(valHolding, holdingId);
    stmt.RemoveAttribute(sub);
    stmt.AddAttribute(sub, true)->AddItem(
        StmtItemKind::SubStmt, QString(),
        previousDateStmt(holdingId, holdingId > 0, ownKey, Variant(date)));
    stmt.AddCondition(UmsatzPersWPId, QStringLiteral("="), valHolding);
    stmt.AddCondition(UmsatzDatum, QStringLiteral("="), sub);
}

// --- the shared copy of the loaded rows ----------------------------------------------------

std::shared_ptr<const VxPersWertpapierUmsatz::Rows> VxPersWertpapierUmsatz::LoadedRows()
{
    // The copy is rebuilt when it is missing or when its size differs from the record count (0
    // while closed). Edits that keep the count are applied by updateCopyAfterPost and
    // AfterDeleteHook. It is a shared pointer, so a snapshot keeps the older rows while m_rows is
    // replaced.
    if (!m_rows || int(m_rows->size()) != (Active() ? RecordCount() : 0))
        m_rows = std::make_shared<Rows>(readRows(*this));
    return m_rows;
}

// Called before an edit or insert, so the previous rows are seen as they stood before the row
// changed.
void VxPersWertpapierUmsatz::takeSnapshot()
{
    m_previous.clear();
    // Only a cached transaction reads it; outside one the previous rows come from the server.
    m_snapshot = InTransaction() ? LoadedRows() : nullptr;
}

// Used when the table opens, closes or a transaction is cancelled, when the loaded rows may have
// changed all at once.
void VxPersWertpapierUmsatz::invalidateCopy()
{
    m_rows.reset();
    m_snapshot.reset();
    m_previous.clear();
}

// After a post the copy is patched instead of being reread. Any snapshot is dropped first, so it
// no longer holds a reference to the copy.
void VxPersWertpapierUmsatz::updateCopyAfterPost()
{
    m_snapshot.reset();
    m_previous.clear();
    if (!m_rows)
        return;
    // Written in place when no snapshot shares it any more, else copied first.
    if (m_rows.use_count() > 1)
        m_rows = std::make_shared<Rows>(*m_rows);
    Rows &rows = *m_rows;
    const Record row = currentRecord();
    // This order must match SortRows, because lower_bound and upper_bound rely on the rows being
    // sorted this way.
    const auto less = [](const Record &a, const Record &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    };
    // A row that kept its date stays in its place: replaced where it stands.
    const auto at = std::lower_bound(rows.begin(), rows.end(), row, less);
    // Example: row 7 moved from day D to D+2. lower_bound finds another row, so row 7 is erased
    // from day D and inserted after the rows that sort before or equal to (D+2,7).
    if (at != rows.end() && at->id == row.id) {
        *at = row;
    } else {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Record &r) { return sameRow(r, row.id); }),
                   rows.end());
        rows.insert(std::upper_bound(rows.begin(), rows.end(), row, less), row);
    }
    // A count that still differs, for example after a post the table does not show, drops the copy
    // so that LoadedRows rebuilds it.
    if (int(rows.size()) != RecordCount())
        m_rows.reset();
}

// --- recalculation -------------------------------------------------------------------------

void VxPersWertpapierUmsatz::RecalcFromField(const QString &fieldName)
{
    // Runs the rules as though the named field had just been set, without changing its value.
    // RecalcRows relies on this. An empty or unknown name does nothing.
    if (fieldName.isEmpty())
        return;
    if (CField *field = FindField(fieldName))
        FieldChangedHook(*field);
}

// Does nothing during an edit, in query mode, with an invalid date, or while a recalculation is
// already running. The last case matters because the rows posted by RecalcRows call back here
// through AfterPostHook. m_recalcHolding is reset by the guard even when an exception is thrown.
void VxPersWertpapierUmsatz::RecalcFollowingTransactions(int ownKey, int holdingId,
                                                         const QDate &date)
{
    if (IsEditing() || QueryMode() || m_recalculating || !date.isValid())
        return;
    m_recalcHolding = holdingId;
    auto forget = MakeCleanupGuard([this] { m_recalcHolding = 0; });
    if (InTransaction()) {
        // Nothing follows the row (an import writes a holding's rows in date order): the
        // loaded rows say so without sorting the table.
        if (VxSecuritiesCalc::FindNext(*LoadedRows(), ownKey, date, holdingId) < 0)
            return;
        // Controls are disabled while the cursor walks the rows and are enabled again by the
        // guard. The current key is located again afterwards.
        DisableControls();
        auto enable = MakeCleanupGuard([this] { EnableControls(); });
        if (!IsEmpty()) {
            const int current = GetId();
            RecalcRows(*this, ownKey, date);
            Locate(UmsatzId, current);
        }
        return;
    }
    // The holding's rows from the date on, and those of the latest date before the row: a new
    // row's predecessor was the first re-posted row's one, and tells whether that row's running
    // figures were worked out.
    VxPersWertpapierUmsatz rows;
    const QString valHolding = QStringLiteral("Val_VxPersWPUmsatzPersWPId");
    const QString valDate = QStringLiteral("Val_VxPersWPUmsatzDatum");
    const QString previousDate = QStringLiteral("Stmt_VxPersWPUmsatzDatum");
    CStmt &stmt = *rows.Stmt();
    stmt.SetLiteral(valHolding, holdingId);
    stmt.SetLiteral(valDate, date);
    stmt.AddAttribute(previousDate, true)
        ->AddItem(StmtItemKind::SubStmt, QString(),
                  previousDateStmt(holdingId, true, ownKey, Variant(date)));
    stmt.AddCondition(UmsatzPersWPId, QStringLiteral("="), valHolding);
    // This gives holding = H AND (date >= D OR date = the latest day before the row). The
    // predecessor day's rows are included so that WorkedOutRows in RecalcRows can judge the first
    // re-posted row.
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(UmsatzDatum, QStringLiteral(">="), valDate);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(UmsatzDatum, QStringLiteral("="), previousDate);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    stmt.AddSort(UmsatzDatum);
    stmt.AddSort(UmsatzId);
    rows.Reopen();
    if (!rows.IsEmpty())
        RecalcRows(rows, ownKey, date);
    // A closed table has nothing to refresh.
    if (!Active())
        return;
    const int current = IsEmpty() ? 0 : GetId();
    // The table is reopened so it shows the re-posted running figures. The previous row is located
    // again only when there was one.
    Reopen();
    if (current > 0)
        Locate(UmsatzId, current);
}

// RecalcRows may be handed this table itself, so the flags below are set on both objects.
void VxPersWertpapierUmsatz::RecalcRows(VxPersWertpapierUmsatz &table, int ownKey,
                                        const QDate &date)
{
    // Sorted by (date, key), so the cursor walks the rows in the same order FindNext and
    // WorkedOutRows use.
    table.SortLocally(QVariantList{UmsatzDatum, UmsatzId});
    // The holding whose rows follow: the one being recalculated, else the table's current.
    const int holdingId = m_recalcHolding > 0 ? m_recalcHolding : table.GetHoldingId();
    {
        const Rows rows = readRows(table);
        const int index = VxSecuritiesCalc::FindNext(rows, ownKey, date, holdingId);
        // Returns without changing anything when no row of the holding follows (date, ownKey).
        if (index < 0 || !table.Locate(UmsatzId, rows[size_t(index)].id))
            return;
    }
    // m_collectYears defers tax-year marking to the end of the loop, and the price cache spares
    // repeated price reads for the same day. The guard undoes every flag even if a post fails.
    m_recalculating = true;
    table.m_recalculating = true;
    table.m_collectYears = true;
    table.SetPriceCache(true);
    auto restore = MakeCleanupGuard([&] {
        m_recalculating = false;
        table.m_recalculating = false;
        table.m_markUserChanges = true;
        table.m_collectYears = false;
        table.SetPriceCache(false);
    });
    // Which running figures were worked out is read from the holding's rows as they were
    // before the change: the changed row at its old place with its old figures, a new row left
    // out, a deleted one in.
    Rows before = readRows(table);
    // Rows of other holdings and the changed row's current state are dropped. The state recorded
    // before the change is then put back in its sorted place.
    std::erase_if(before, [&](const Record &r) {
        return r.holdingId != holdingId || (m_change && r.id == ownKey);
    });
    if (m_change && m_change->before) {
        before.push_back(*m_change->before);
        VxSecuritiesCalc::SortRows(before);
    }
    const QSet<int> workedOut = VxSecuritiesCalc::WorkedOutRows(
        before, [&table](const QDate &day) { return table.pricesAt(day); });
    try {
        // Rows of other holdings are skipped. The loop stops at the first row the user typed. For
        // the changed row, that is decided by whether its edit typed running figures; for any
        // other row, by a user-defined mark not explained by WorkedOutRows.
        for (; !table.Eof(); table.Next()) {
            if (table.GetHoldingId() != holdingId)
                continue;
            // The changed row itself, met after a move to a later date, by how its edit left it.
            const bool typed = m_change && table.GetId() == ownKey
                                   ? !m_change->reworked
                                   : table.GetUserDefined() && !workedOut.contains(table.GetId());
            if (typed)
                break;
            // With the mark off, BeforePostHook does not flag the re-posted row as user-defined.
            // BeforePostHook turns it back on, so it covers this one post only.
            table.m_markUserChanges = false;
            table.Edit();
            // The units rule runs only for rows with units. The amount rule runs for every row.
            if (!table.GetUnits().isZero())
                table.RecalcFromField(UmsatzAnteile);
            table.RecalcFromField(UmsatzBetrag);
            // The post reaches AfterPostHook, but the table's m_recalculating flag makes the
            // nested RecalcFollowingTransactions return at once.
            table.Post();
        }
    } catch (...) {
        // The rows posted before the failure keep their years marked.
        try {
            table.markCollectedYears();
        } catch (...) {
        }
        throw;
    }
    table.markCollectedYears();
}

// The list is taken and cleared first, so a failure cannot mark the same years twice. Years are
// marked in ascending order, each once, because BeforePostHook collects no duplicates.
void VxPersWertpapierUmsatz::markCollectedYears()
{
    QList<int> years = m_collectedYears;
    m_collectedYears.clear();
    if (years.isEmpty())
        return;
    std::sort(years.begin(), years.end());
    VxPersWertpapier *holding = GetHolding();
    if (!holding || holding->IsEmpty())
        return;
    for (int year : years)
        holding->MarkTaxYear(year);
}

// --- hooks ---------------------------------------------------------------------------------

void VxPersWertpapierUmsatz::AfterCloseHook()
{
    CDbTable::AfterCloseHook();
    invalidateCopy();
}

void VxPersWertpapierUmsatz::AfterOpenHook()
{
    CDbTable::AfterOpenHook();
    invalidateCopy();
}

// m_foreignKeys is cleared before the base class starts a transaction, and again when one is
// cancelled. It is told about a commit only after the base class has committed.
void VxPersWertpapierUmsatz::DoTransactionStarted()
{
    m_foreignKeys.Forget();
    CDbTable::DoTransactionStarted();
}

void VxPersWertpapierUmsatz::DoTransactionCommited()
{
    CDbTable::DoTransactionCommited();
    m_foreignKeys.Committed(*this);
}

void VxPersWertpapierUmsatz::DoTransactionCanceled()
{
    m_foreignKeys.Forget();
    CDbTable::DoTransactionCanceled();
    invalidateCopy();
}

// The deleted row is removed from the copy, which is copied first if a snapshot shares it. The
// values BeforeDeleteHook recorded are taken and reset before the recalculation, so a nested
// delete starts fresh.
void VxPersWertpapierUmsatz::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    m_foreignKeys.Deleted(*this);
    if (m_rows) {
        if (m_rows.use_count() > 1)
            m_rows = std::make_shared<Rows>(*m_rows);
        const int id = m_deletedId;
        m_rows->erase(std::remove_if(m_rows->begin(), m_rows->end(),
                                     [&](const Record &r) { return sameRow(r, id); }),
                      m_rows->end());
    }
    const QDate date = m_deletedDate;
    const int holdingId = m_deletedHolding;
    const int id = m_deletedId;
    m_deletedDate = QDate();
    m_deletedHolding = 0;
    m_deletedId = 0;
    // By the deleted key: rows of the same day after it are re-posted too.
    const Change change{.before = std::exchange(m_deletedBefore, std::nullopt)};
    // BeforeDeleteHook records a date only while m_markUserChanges is set. Without one, or without
    // a holding, nothing is recalculated.
    if (date.isValid() && holdingId > 0)
        recalcAfter(change, id, holdingId, date);
}

// m_change points to this change only while the call runs. QScopedValueRollback restores the
// earlier pointer even on an exception, so nested calls each see their own change.
void VxPersWertpapierUmsatz::recalcAfter(const Change &change, int ownKey, int holdingId,
                                         const QDate &date)
{
    QScopedValueRollback<const Change *> known(m_change, &change);
    RecalcFollowingTransactions(ownKey, holdingId, date);
}

void VxPersWertpapierUmsatz::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The new key comes from the number counter for UmsatzTable, and the flag columns start at 0.
    SetId(GetNextNumber(UmsatzTable, false));
    SetSavingsInstalment(false);
    SetImported(false);
    SetUserDefined(false);
    // A new row of a holding's transactions belongs to that holding.
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *holding = dynamic_cast<VxPersWertpapier *>(relation->Master);
            holding && holding->Active() && !holding->IsEmpty())
            SetHoldingId(holding->GetId());
}

// The copy is patched first, so that in a transaction FindNext and RecalcRows see the posted row
// in its new place.
void VxPersWertpapierUmsatz::AfterPostHook()
{
    CDbTable::AfterPostHook();
    updateCopyAfterPost();
    const Change change{.before = std::exchange(m_editedBefore, std::nullopt),
                        .reworked = !m_runningTyped};
    // Only user-defined rows, or posts with m_recalcFollowing set, trigger a recalculation of the
    // rows after them.
    if (!GetUserDefined() && !m_recalcFollowing)
        return;
    QDate from = GetDate();
    // Moved to a later date: the rows between its places lose its units.
    if (change.before && change.before->date.isValid() && change.before->date < from)
        from = change.before->date;
    recalcAfter(change, GetId(), GetHoldingId(), from);
}

// Nothing was posted, so the row copy is kept. Only the edit's snapshot and cached figures are
// dropped.
void VxPersWertpapierUmsatz::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    m_snapshot.reset();
    m_previous.clear();
}

// The key is always recorded. Date, holding and the before-state are recorded only while
// m_markUserChanges is set, and that decides whether AfterDeleteHook recalculates. The deleted
// row's tax year is marked directly.
void VxPersWertpapierUmsatz::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    const QDate date = GetDate();
    m_deletedId = GetId();
    m_foreignKeys.Deleting(m_deletedId);
    m_deletedBefore.reset();
    if (m_markUserChanges) {
        m_deletedDate = date;
        m_deletedHolding = GetHoldingId();
        m_deletedBefore = currentRecord();
    }
    if (date.isValid())
        if (VxPersWertpapier *holding = GetHolding(); holding && !holding->IsEmpty())
            holding->MarkTaxYear(date.year());
}

// The before-state and the snapshot are taken before any field changes, so RecalcRows and
// previousRunning both see the row as it was.
void VxPersWertpapierUmsatz::BeforeEditHook()
{
    CDbTable::BeforeEditHook();
    m_editedBefore = currentRecord();
    m_runningTyped = false;
    takeSnapshot();
}

// An insert has no before-state, so the new row is left out of the worked-out check.
void VxPersWertpapierUmsatz::BeforeInsertHook()
{
    CDbTable::BeforeInsertHook();
    m_editedBefore.reset();
    m_runningTyped = false;
    takeSnapshot();
}

// The user-defined mark is sticky: it is set once by a modified post while marking is on, and
// never cleared here. A nonzero tax value on a kind without one is dropped before writing.
void VxPersWertpapierUmsatz::BeforePostHook()
{
    CDbTable::BeforePostHook();
    const bool inserting = State() == CDataSetState::Insert;
    const bool modified = IsRecordModified();
    if (!GetUserDefined())
        SetUserDefined(m_markUserChanges && modified);
    CField &tax = FieldByName(UmsatzSteuer);
    if (!tax.IsNull() && !tax.AsMoney().isZero() && !VxSecuritiesCalc::HasTaxValue(GetKind()))
        tax.SetValue(Var::null());
    // The mark is switched back on after each post, so a false set by RecalcRows covers a single
    // post.
    m_markUserChanges = true;
    const QDate date = GetDate();
    if ((inserting || modified) && date.isValid()) {
        // During a recalculation the years are collected for markCollectedYears. Otherwise each
        // post marks its year on the holding at once.
        if (m_collectYears) {
            if (!m_collectedYears.contains(date.year()))
                m_collectedYears.append(date.year());
        } else if (VxPersWertpapier *holding = GetHolding(); holding && !holding->IsEmpty()) {
            holding->MarkTaxYear(date.year());
        }
    }
}

void VxPersWertpapierUmsatz::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    // Checks only non-null tax values outside query mode.
    if (!is(field, UmsatzSteuer) || field.IsNull() || QueryMode())
        return;
    if (!VxSecuritiesCalc::HasTaxValue(GetKind())) {
        // The value is cleared without a change event, and VxAbort then aborts the assignment.
        SetFieldValueQuiet(field, Var::null());
        throw VxAbort();
    }
}

void VxPersWertpapierUmsatz::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    const CDataSetState state = State();
    // Rules run only while a row is edited or inserted, and never in query mode.
    if ((state != CDataSetState::Edit && state != CDataSetState::Insert) || QueryMode())
        return;
    const std::optional<VxSecuritiesCalc::Field> which = fieldOf(field);
    if (!which)
        return;
    // Set from outside the rules' cascade (which runs deeper): typed.
    if (m_depth == 0 && (*which == VxSecuritiesCalc::Field::RunningUnits ||
                         *which == VxSecuritiesCalc::Field::RunningValue))
        m_runningTyped = true;
    // One binding for the whole cascade of this row, so that its depth is counted across the
    // field events it causes.
    if (m_depth >= VxSecuritiesCalc::MaxCascadeDepth)
        return;
    Access access(*this);
    access.depth = m_depth;
    ++m_depth;
    auto leave = MakeCleanupGuard([this] { --m_depth; });
    VxSecuritiesCalc::FieldChanged(access, *which);
}

// --- columns -------------------------------------------------------------------------------

int VxPersWertpapierUmsatz::GetId() const
{
    return FieldInt(*this, UmsatzId);
}

int VxPersWertpapierUmsatz::GetHoldingId() const
{
    return FieldInt(*this, UmsatzPersWPId);
}

QDate VxPersWertpapierUmsatz::GetDate() const
{
    return FieldDate(*this, UmsatzDatum);
}

Money VxPersWertpapierUmsatz::GetUnits() const
{
    return FieldMoney(*this, UmsatzAnteile);
}

Money VxPersWertpapierUmsatz::GetAmount() const
{
    return FieldMoney(*this, UmsatzBetrag);
}

Money VxPersWertpapierUmsatz::GetRunningUnits() const
{
    return FieldMoney(*this, UmsatzAnteileNeu);
}

Money VxPersWertpapierUmsatz::GetRunningValue() const
{
    return FieldMoney(*this, UmsatzBetragNeu);
}

bool VxPersWertpapierUmsatz::GetUserDefined() const
{
    return FieldInt(*this, UmsatzBenutzerDef) != 0;
}

int VxPersWertpapierUmsatz::GetKind() const
{
    return FieldInt(*this, UmsatzBez);
}

Money VxPersWertpapierUmsatz::GetTaxValue() const
{
    return FieldMoney(*this, UmsatzSteuer);
}

void VxPersWertpapierUmsatz::SetId(int id)
{
    SetFieldByName(*this, UmsatzId, id);
}

void VxPersWertpapierUmsatz::SetHoldingId(int holdingId)
{
    SetFieldByName(*this, UmsatzPersWPId, holdingId);
}

void VxPersWertpapierUmsatz::SetDate(const QDate &date)
{
    // An invalid date is stored as null.
    SetFieldByName(*this, UmsatzDatum, date.isValid() ? Variant(date) : Var::null());
}

void VxPersWertpapierUmsatz::SetUnits(Money units)
{
    SetFieldByName(*this, UmsatzAnteile, Var::fromMoney(units));
}

void VxPersWertpapierUmsatz::SetAmount(Money amount)
{
    SetFieldByName(*this, UmsatzBetrag, Var::fromMoney(amount));
}

void VxPersWertpapierUmsatz::SetRunningUnits(Money units)
{
    SetFieldByName(*this, UmsatzAnteileNeu, Var::fromMoney(units));
}

void VxPersWertpapierUmsatz::SetRunningValue(Money value)
{
    SetFieldByName(*this, UmsatzBetragNeu, Var::fromMoney(value));
}

void VxPersWertpapierUmsatz::SetUserDefined(bool on)
{
    SetFieldByName(*this, UmsatzBenutzerDef, on ? 1 : 0);
}

void VxPersWertpapierUmsatz::SetKind(int kind)
{
    // A kind of 0 or less is stored as null.
    SetFieldByName(*this, UmsatzBez, kind > 0 ? Variant(kind) : Var::null());
}

void VxPersWertpapierUmsatz::SetTaxValue(Money value)
{
    SetFieldByName(*this, UmsatzSteuer, Var::fromMoney(value));
}

void VxPersWertpapierUmsatz::SetSavingsInstalment(bool on)
{
    SetFieldByName(*this, UmsatzSparrate, on ? 1 : 0);
}

void VxPersWertpapierUmsatz::SetImported(bool on)
{
    SetFieldByName(*this, UmsatzImportiert, on ? 1 : 0);
}

// Registers the class under UmsatzTable so a table can be created by that name, as GetHolding does
// for the holding table through AddRelatedTable.
void RegisterSecuritiesTransactionTableClass()
{
    RegisterDbTableClass<VxPersWertpapierUmsatz>(UmsatzTable);
}
