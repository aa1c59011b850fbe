#include "assets/VxAccountTransactions.h"

#include "Clock.h"
#include "VxCleanupGuard.h"
#include "assets/VxPersAssetBasis.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxReadScope.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "table/CDbRowBatch.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

using VxAccountGeneration::Txn;

namespace {

bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

bool before(const Txn &a, const QDate &date, int key)
{
    return a.date != date ? a.date < date : a.id < key;
}

} // namespace

QDate VxAccountDate(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

VxAccountTxnTable::VxAccountTxnTable(const VxAccountTxnColumns &columns, QObject *parent)
    : CDbTable(parent), m_columns(columns)
{
    SetTableName(columns.table);
    SelectAllColumns();
    Stmt()->AddSort(columns.date);
    Stmt()->AddSort(columns.id);
}

std::vector<Txn> VxAccountTxnTable::ReadRows() const
{
    std::vector<Txn> rows;
    if (!Active())
        return rows;
    const auto column = [&](const QString &name) { return GetFieldValues(name).toList(); };
    const QVariantList ids = column(m_columns.id);
    const QVariantList dates = column(m_columns.date);
    const QVariantList kinds = column(m_columns.kind);
    const QVariantList amounts = column(m_columns.amount);
    const QVariantList balances = column(m_columns.balance);
    const QVariantList savings = column(m_columns.savings);
    const QVariantList interest = column(m_columns.interest);
    const QVariantList user = column(m_columns.user);
    const auto at = [](const QVariantList &list, qsizetype i) {
        return i < list.size() ? Variant(list.at(i)) : Variant();
    };
    const auto money = [&](const QVariantList &list, qsizetype i) {
        const Variant v = at(list, i);
        return Var::isNullOrEmpty(v) ? Money() : Var::toMoney(v);
    };
    const auto integer = [&](const QVariantList &list, qsizetype i) {
        const Variant v = at(list, i);
        return Var::isNullOrEmpty(v) ? 0 : int(Var::toInt64(v));
    };
    rows.reserve(size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Txn t;
        t.id = integer(ids, i);
        t.date = VxAccountDate(at(dates, i));
        t.kind = integer(kinds, i);
        t.amount = money(amounts, i);
        t.balance = money(balances, i);
        t.balanceEmpty = Var::isNullOrEmpty(at(balances, i));
        t.savings = integer(savings, i) != 0;
        t.interest = integer(interest, i) != 0;
        t.user = integer(user, i) != 0;
        rows.push_back(t);
    }
    VxAccountGeneration::SortRows(rows);
    // An empty balance (older versions stored a payment without an amount so) is the one before
    // plus the row's amount wherever the rows are counted on from, never 0.
    VxAccountGeneration::WorkOutEmptyBalances(rows);
    return rows;
}

const std::vector<Txn> &VxAccountTxnTable::Snapshot()
{
    if (!m_snapshotTaken) {
        m_snapshot = ReadRows();
        m_snapshotTaken = true;
    }
    return m_snapshot;
}

void VxAccountTxnTable::setBalance(Money balance)
{
    QScopedValueRollback<bool> setting(m_settingBalance, true);
    FieldByName(m_columns.balance).SetValue(Var::fromMoney(balance));
}

bool VxAccountTxnTable::balanceToWorkOut(const QDate &date)
{
    if (State() == CDataSetState::Insert || FieldByName(m_columns.balance).IsNull())
        return true;
    if (!m_editedBefore)
        return false;
    const Txn &old = *m_editedBefore;
    if (old.amount != FieldMoney(*this, m_columns.amount))
        return true;
    // Moved: the balance of its old place no longer holds, where the program had worked it out.
    return old.date != date && VxAccountGeneration::WorkedOutBalances(Snapshot()).contains(old.id);
}

Txn VxAccountTxnTable::storedRow() const
{
    Txn t = currentRow();
    if (!FieldByName(m_columns.balance).IsNull())
        return t;
    const std::vector<Txn> rows = ReadRows();
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&t](const Txn &row) { return row.id == t.id; });
    if (found != rows.cend())
        return *found;
    t.balanceEmpty = true;
    return t;
}

Txn VxAccountTxnTable::currentRow() const
{
    Txn t;
    t.id = FieldInt(*this, m_columns.id);
    t.date = FieldDate(*this, m_columns.date);
    t.kind = FieldInt(*this, m_columns.kind);
    t.amount = FieldMoney(*this, m_columns.amount);
    t.balance = FieldMoney(*this, m_columns.balance);
    t.savings = FieldInt(*this, m_columns.savings) != 0;
    t.interest = FieldInt(*this, m_columns.interest) != 0;
    t.user = FieldInt(*this, m_columns.user) != 0;
    return t;
}

Money VxAccountTxnTable::CalcBalance(const QDate &date)
{
    return FieldMoney(*this, m_columns.amount) + GetBalanceBefore(date);
}

// A stored row takes the row just before it; a new row, or one moved to another date, the last
// row of its date, else of an earlier date. The row itself is passed over, so a row moved to a
// later date takes the row before its new place.
Money VxAccountTxnTable::GetBalanceBefore(const QDate &date)
{
    const std::vector<Txn> &rows = Snapshot();
    const int key = FieldInt(*this, m_columns.id);
    const auto self = std::find_if(rows.cbegin(), rows.cend(),
                                   [&](const Txn &t) { return t.id == key && t.date == date; });
    if (self != rows.cend())
        return self == rows.cbegin() ? Money() : std::prev(self)->balance;
    const Txn *previous = nullptr;
    for (const Txn &t : rows) {
        if (t.date.isValid() && t.date > date)
            break;
        if (t.id != key)
            previous = &t;
    }
    return previous ? previous->balance : Money();
}

void VxAccountTxnTable::RecalcBalancesFrom(int rowKey, int ownerKey, const QDate &date)
{
    recalcFrom(rowKey, ownerKey, date, nullptr);
}

void VxAccountTxnTable::recalcFrom(int rowKey, int ownerKey, const QDate &date,
                                   const Change *change)
{
    if (State() == CDataSetState::Edit || State() == CDataSetState::Insert || QueryMode() ||
        m_recalculating || !date.isValid())
        return;
    const bool detailOfOwner =
        MasterRelation() && dynamic_cast<VxAccountTxnOwner *>(MasterRelation()->Master);
    if (InTransaction() || detailOfOwner) {
        const int current = FieldInt(*this, m_columns.id);
        DisableControls();
        struct Restore
        {
            VxAccountTxnTable &t;
            int key;
            ~Restore()
            {
                RunCleanup(QStringLiteral("restoring the transaction row"), [this] {
                    if (key > 0)
                        t.Locate(t.m_columns.id, key);
                });
                RunCleanup(QStringLiteral("enabling the controls"), [this] { t.EnableControls(); });
            }
        } restore{*this, current};
        propagateOn(*this, rowKey, date, change);
    } else {
        // Outside a cached transaction on a table of its own holding every row of the asset:
        // the row before the first one re-posted is needed as well.
        std::unique_ptr<VxAccountTxnTable> fresh = CreateFresh();
        CStmt &stmt = *fresh->Stmt();
        if (!stmt.FindAttribute(m_columns.owner))
            stmt.AddAttribute(m_columns.owner, true)
                ->AddItem(StmtItemKind::Column, fresh->TableAlias(), m_columns.owner);
        stmt.SetLiteral(QStringLiteral("Val_Owner"), ownerKey);
        stmt.AddCondition(m_columns.owner, QStringLiteral("="), QStringLiteral("Val_Owner"));
        fresh->Reopen();
        VxAccountTxnOwner *owner = GetOwner();
        VxAccountTxnOwner *freshOwner = fresh->GetOwner();
        if (owner && freshOwner)
            freshOwner->SetGenerating(owner->Generating());
        propagateOn(*fresh, rowKey, date, change);
        if (!m_keepOpen) {
            const int current = FieldInt(*this, m_columns.id);
            Reopen();
            if (current > 0)
                Locate(m_columns.id, current);
        }
    }
    if (VxAccountTxnOwner *owner = GetOwner())
        owner->NoteRegenerateFrom(date);
}

void VxAccountTxnTable::propagateOn(CDbTable &table, int rowKey, const QDate &date,
                                    const Change *change)
{
    auto &txns = static_cast<VxAccountTxnTable &>(table);
    QScopedValueRollback<bool> keepOpen(txns.m_keepOpen, true);
    QScopedValueRollback<bool> recalculating(txns.m_recalculating, true);
    std::vector<Txn> rows = txns.ReadRows();
    // Which balances were worked out is read from the rows as they were before the change: the
    // changed row at its old place with its old balance, a new row left out, a deleted one in.
    std::vector<Txn> rowsBefore = rows;
    if (change) {
        std::erase_if(rowsBefore, [rowKey](const Txn &t) { return t.id == rowKey; });
        if (change->before) {
            const Txn &old = *change->before;
            rowsBefore.insert(std::upper_bound(rowsBefore.begin(), rowsBefore.end(), old,
                                               [](const Txn &a, const Txn &b) {
                                                   return before(a, b.date, b.id);
                                               }),
                              old);
        }
    }
    const QSet<int> workedOut = VxAccountGeneration::WorkedOutBalances(rowsBefore);
    // The first row after the given one in date-and-key order (for a deleted row the first
    // row after its place).
    const Txn given{.id = rowKey, .date = date};
    size_t i = 0;
    while (i < rows.size() && !before(given, rows[i].date, rows[i].id))
        ++i;
    for (; i < rows.size(); ++i) {
        Txn &row = rows[i];
        // The changed row itself, met after a move to a later date, by how its post left it.
        const bool typed = change && row.id == rowKey ? !change->reworked
                                                      : row.user && !workedOut.contains(row.id);
        if (typed)
            break;
        const Money balance = ((i > 0 ? rows[i - 1].balance : Money()) + row.amount).rounded(2);
        // A balance stored empty is written as it counts.
        if (balance == row.balance && !row.balanceEmpty)
            continue;
        row.balance = balance;
        if (!txns.Locate(m_columns.id, row.id))
            continue;
        txns.Edit();
        txns.m_postedByUser = false;
        txns.setBalance(balance);
        txns.Post();
    }
}

void VxAccountTxnTable::ApplyRun(const VxAccountGeneration::RunResult &result, int ownerKey)
{
    QScopedValueRollback<bool> applying(m_applying, true);
    const VxAccountTxnColumns &c = m_columns;
    // The loaded rows by key, and those whose amount is stored empty.
    QHash<int, CBookmark> rows;
    QSet<int> withoutAmount;
    if (Active()) {
        const int id = FieldIndex(c.id);
        const int amount = FieldIndex(c.amount);
        for (int row = 0; row < StoredRowCount(); ++row) {
            const int key = int(Var::toInt64(StoredValue(row, id)));
            rows.insert(key, StoredBookmark(row));
            if (amount >= 0 && Var::isNullOrEmpty(StoredValue(row, amount)))
                withoutAmount.insert(key);
        }
    }
    CDbRowBatch batch(*this);
    // The rows of a rule go with one statement.
    QSet<int> covered;
    for (const VxAccountGeneration::DeleteRule &rule : result.deleteRules) {
        QList<CBookmark> loaded;
        for (int id : rule.ids) {
            covered.insert(id);
            if (rows.contains(id))
                loaded << rows.value(id);
        }
        batch.DeleteWhere(
            {{c.owner, QStringLiteral("="), ownerKey},
             {rule.interest ? c.interest : c.savings, QStringLiteral("="), 1},
             {c.user, QStringLiteral("="), 0},
             {c.date, rule.after ? QStringLiteral(">") : QStringLiteral(">="), rule.from}},
            loaded);
    }
    for (int id : result.deleted)
        if (!covered.contains(id) && rows.contains(id))
            batch.Delete(rows.value(id));
    const QStringList columns{c.date, c.kind, c.amount, c.balance, c.savings, c.interest, c.user};
    const auto values = [](const Txn &row) {
        return QVariantList{row.date,
                            row.kind,
                            Var::fromMoney(row.amount),
                            Var::fromMoney(row.balance),
                            row.savings ? 1 : 0,
                            row.interest ? 1 : 0,
                            row.user ? 1 : 0};
    };
    for (const Txn &row : result.changed) {
        if (!rows.contains(row.id))
            continue;
        // A row kept without an amount (its balance filled, say) keeps it empty: it counts as
        // 0 and is no amount of 0,00 the user typed.
        QVariantList changed = values(row);
        if (row.amount == Money() && withoutAmount.contains(row.id))
            changed[columns.indexOf(c.amount)] = Var::null();
        batch.Update(rows.value(row.id), columns, changed);
    }
    batch.SetInsertColumns(QStringList{c.owner} + columns);
    for (const Txn &row : result.added)
        batch.Insert(QVariantList{ownerKey} + values(row));
    batch.Write();
    // Outside a cached transaction the rows take their order of date and key where they are:
    // the batch has placed them as the server holds them now, and a reading of a long plan
    // costs a round trip for nothing. Rows not loaded before are read.
    if (!InTransaction() && (!result.added.isEmpty() || !result.deleted.isEmpty()) &&
        !ArrangeAsRead())
        Reopen();
}

// The rows of a plan by date and key, in either direction, as they are read: each row's day
// worked out once rather than in every comparison, which a long plan's rows would feel.
void VxAccountTxnTable::ArrangeRowsBy(const Variant &fields, bool descending)
{
    const QVariantList names = Var::isArray(fields) ? fields.toList() : QVariantList{fields};
    const int date = FieldIndex(m_columns.date);
    const int id = FieldIndex(m_columns.id);
    if (names.size() != 2 ||
        names.at(0).toString().compare(m_columns.date, Qt::CaseInsensitive) != 0 ||
        names.at(1).toString().compare(m_columns.id, Qt::CaseInsensitive) != 0 || date < 0 ||
        id < 0 || Field(date)->FieldKind() != CFieldKind::Data ||
        Field(id)->FieldKind() != CFieldKind::Data) {
        CDbTable::ArrangeRowsBy(fields, descending);
        return;
    }
    const QVariantList dates = ColumnValues(date, true);
    const QVariantList ids = ColumnValues(id, true);
    // A row without a date comes first, as the empty value of its field sorts.
    std::vector<std::pair<qint64, qint64>> keys;
    keys.reserve(size_t(dates.size()));
    for (qsizetype i = 0; i < dates.size(); ++i) {
        const QDate day = VxAccountDate(dates.at(i));
        const Variant key = ids.at(i);
        keys.emplace_back(day.isValid() ? day.toJulianDay() : std::numeric_limits<qint64>::min(),
                          Var::isNullOrEmpty(key) ? std::numeric_limits<qint64>::min()
                                                  : Var::toInt64(key));
    }
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&keys, descending](qsizetype a, qsizetype b) {
        return descending ? keys[size_t(b)] < keys[size_t(a)] : keys[size_t(a)] < keys[size_t(b)];
    });
    ArrangeRows(order);
}

void VxAccountTxnTable::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    FieldByName(m_columns.id).SetValue(GetNextNumber(m_columns.table, false));
    FieldByName(m_columns.interest).SetValue(0);
    FieldByName(m_columns.savings).SetValue(0);
    FieldByName(m_columns.user).SetValue(0);
}

void VxAccountTxnTable::BeforeInsertHook()
{
    CDbTable::BeforeInsertHook();
    m_editedBefore.reset();
    m_balanceTyped = false;
    m_hadAmount = false;
    if (m_applying)
        return;
    m_snapshot = ReadRows();
    m_snapshotTaken = true;
}

void VxAccountTxnTable::BeforeEditHook()
{
    CDbTable::BeforeEditHook();
    m_editedBefore = currentRow();
    m_balanceTyped = false;
    m_hadAmount = !FieldByName(m_columns.amount).IsNull();
    if (m_applying)
        return;
    m_snapshot = ReadRows();
    m_snapshotTaken = true;
    if (FieldByName(m_columns.balance).IsNull())
        m_editedBefore = storedRow();
}

void VxAccountTxnTable::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (m_applying || QueryMode())
        return;
    if (State() != CDataSetState::Edit && State() != CDataSetState::Insert)
        return;
    if (is(field, m_columns.balance)) {
        m_balanceTyped = m_balanceTyped || !m_settingBalance;
        return;
    }
    if (!is(field, m_columns.amount))
        return;
    const QDate date = FieldDate(*this, m_columns.date);
    if (!date.isValid())
        return;
    setBalance(CalcBalance(date).rounded(2));
}

void VxAccountTxnTable::BeforePostHook()
{
    CDbTable::BeforePostHook();
    if (m_applying)
        return;
    const QDate date = FieldDate(*this, m_columns.date);
    if (!date.isValid())
        throw VxError(QStringLiteral("Bitte das Buchungsdatum des Umsatzes eingeben."));
    // A row's balance is the one before it plus its amount: without either the row would carry
    // no balance, and as the latest row it would be the asset's balance. A stored row whose
    // amount the user removed is refused as a new row without one is: its balance would be the
    // one before it, and the asset's balance would lose the amount.
    const bool inserting = State() == CDataSetState::Insert;
    const bool balanceEmpty = FieldByName(m_columns.balance).IsNull();
    m_reworked = false;
    if (FieldByName(m_columns.amount).IsNull()) {
        if (balanceEmpty || (m_postedByUser && !m_balanceTyped && (inserting || m_hadAmount)))
            throw VxError(
                QStringLiteral("Bitte den Betrag oder den Kontostand des Umsatzes eingeben."));
    } else if (balanceEmpty || (m_postedByUser && !m_balanceTyped && balanceToWorkOut(date))) {
        // Only a changed amount worked it out so far, with the date of that moment. A balance
        // cleared beside an amount is no balance typed: it is worked out as well.
        setBalance(CalcBalance(date).rounded(2));
        m_reworked = true;
    }
    const bool modified = IsRecordModified();
    if (FieldInt(*this, m_columns.user) == 0 && m_postedByUser && modified)
        FieldByName(m_columns.user).SetValue(1);
    m_postedByUser = true;
    if (inserting || modified)
        if (VxAccountTxnOwner *owner = GetOwner())
            owner->MarkTransactionYear(date.year());
}

void VxAccountTxnTable::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // The balance and the deposits of the asset change with its rows.
    VxReadScope::Forget(m_columns.table + u'.');
    m_snapshotTaken = false;
    if (m_applying)
        return;
    if (FieldInt(*this, m_columns.user) != 0 || m_recalcAfterPost) {
        const Change change{.before = std::exchange(m_editedBefore, std::nullopt),
                            .reworked = m_reworked};
        QDate from = FieldDate(*this, m_columns.date);
        // Moved to a later date: the rows between its places lose its amount.
        if (change.before && change.before->date.isValid() && change.before->date < from)
            from = change.before->date;
        recalcFrom(FieldInt(*this, m_columns.id), FieldInt(*this, m_columns.owner), from, &change);
    }
}

void VxAccountTxnTable::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    m_deletedOwner = -1;
    m_deleted.reset();
    if (m_applying)
        return;
    const QDate date = FieldDate(*this, m_columns.date);
    if (m_postedByUser || m_recalcAfterPost) {
        m_deleted = storedRow();
        m_deletedOwner = FieldInt(*this, m_columns.owner);
    }
    if (date.isValid())
        if (VxAccountTxnOwner *owner = GetOwner())
            owner->MarkTransactionYear(date.year());
}

void VxAccountTxnTable::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    VxReadScope::Forget(m_columns.table + u'.');
    m_snapshotTaken = false;
    if (m_deletedOwner < 0 || !m_deleted)
        return;
    const int owner = std::exchange(m_deletedOwner, -1);
    const Change change{.before = std::exchange(m_deleted, std::nullopt)};
    recalcFrom(change.before->id, owner, change.before->date, &change);
}

VxAccountGeneration::RunResult
RunAccountGeneration(VxPersAssetBasis &asset, VxAccountTxnOwner &owner, VxAccountTxnTable &txns,
                     const VxAccountAssetColumns &columns, VxAccountGeneration::RunInput input,
                     const VxAccountGeneration::Rules &rules)
{
    namespace Gen = VxAccountGeneration;
    input.rows = txns.ReadRows();
    input.today = Clock::Today();
    Gen::RunResult result = Gen::Run(input, rules);
    // The years of the savings and of the interest together: each run of consecutive years is
    // read and written once.
    const auto markYears = [&] {
        std::set<int> years;
        for (const Gen::YearSpan &span : std::as_const(result.taxYears))
            for (int year = span.first; year > 0 && year <= span.last; ++year)
                years.insert(year);
        asset.MarkTaxYears(asset.GetHolderPersonId(), years);
    };
    const bool rowsChange =
        !result.deleted.isEmpty() || !result.added.isEmpty() || !result.changed.isEmpty();
    const bool datesChange = result.nextSavingsChanged || result.nextInterestChanged;
    if (!rowsChange && !datesChange) {
        markYears();
        return result;
    }
    const bool wasGenerating = owner.Generating();
    owner.SetGenerating(true);
    struct Restore
    {
        VxAccountTxnOwner &owner;
        bool on;
        ~Restore() { owner.SetGenerating(on); }
    } restore{owner, wasGenerating};
    // Rows, keys and the asset's dates are written together or not at all.
    std::optional<CDbServerTransaction> server;
    if (!asset.InTransaction() && !txns.InTransaction())
        server.emplace(*asset.Connection(), asset.Driver());
    const auto dateValue = [](const QDate &date) {
        return date.isValid() ? Variant(date) : Var::null();
    };
    try {
        if (rowsChange)
            txns.ApplyRun(result, FieldInt(asset, columns.key));
        // The next dates are the run's own values, as its rows are: written as a row the
        // program generates, without the hooks of an edit (the asset's follow-up and the
        // completion of its years belong to the user's save; the run marks its years below).
        if (datesChange) {
            QStringList dateColumns;
            QVariantList dates;
            if (result.nextSavingsChanged) {
                dateColumns << columns.nextSavings;
                dates << dateValue(result.plan.nextSavings);
            }
            if (result.nextInterestChanged) {
                dateColumns << columns.nextInterest;
                dates << dateValue(result.plan.nextInterest);
            }
            CDbRowBatch batch(asset);
            batch.Update(asset.GetBookmark(), dateColumns, dates);
            batch.Write();
        }
        // The income-tax years of the new rows are written in the same commit.
        markYears();
        if (server)
            server->Commit();
    } catch (...) {
        // The server rolls the run back: the loaded rows and the asset's row are read again.
        if (server) {
            try {
                if (txns.State() != CDataSetState::Browse)
                    txns.Cancel();
                if (asset.State() != CDataSetState::Browse)
                    asset.Cancel();
                server.reset();
                txns.Reopen();
                asset.RefreshRecord(columns.key, false);
            } catch (...) {
                // The run's own failure is the one to report.
            }
        }
        throw;
    }
    return result;
}

QDate ReadAccountRowDate(const VxAccountTxnColumns &columns, int ownerKey, bool latest,
                         const VxAccountRowFilter &filter)
{
    using Rows = VxAccountRowFilter::Rows;
    const QString key =
        QStringLiteral("%1.%2Date.%3.%4")
            .arg(columns.table, latest ? QStringLiteral("Max") : QStringLiteral("Min"))
            .arg(int(filter.rows))
            .arg(filter.op);
    QDate found;
    QVariantList values{ownerKey};
    if (!filter.op.isEmpty())
        values << filter.date;
    VxPreparedRead::Run(
        key,
        [&] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(columns.table, t1);
            CStmtAttribute *date = stmt->AddAttribute(columns.date);
            date->AddItem(latest ? StmtItemKind::Max : StmtItemKind::Min, QString());
            date->AddItem(StmtItemKind::OpenBracket, QString());
            date->AddItem(StmtItemKind::Column, t1, columns.date);
            date->AddItem(StmtItemKind::CloseBracket, QString());
            const auto condition = [&](const QString &column, const QString &op,
                                       const Variant &value) {
                VxPreparedRead::AddCondition(*stmt, t1, column, op, QStringLiteral("Val_") + column,
                                             value);
            };
            condition(columns.owner, QStringLiteral("="), VxPreparedRead::Arg(0));
            if (filter.rows != Rows::All)
                condition(filter.rows == Rows::GeneratedSavings ? columns.savings
                                                                : columns.interest,
                          QStringLiteral("="), 1);
            if (filter.rows == Rows::GeneratedInterest || filter.rows == Rows::GeneratedSavings)
                condition(columns.user, QStringLiteral("="), 0);
            if (!filter.op.isEmpty())
                condition(columns.date, filter.op, VxPreparedRead::Arg(1));
            return stmt;
        },
        values, [&](const QSqlQuery &row) { found = VxAccountDate(row.value(0)); });
    return found;
}

void AccountTransactionYears(VxAccountTxnTable &txns, int &firstYear, int &lastYear)
{
    firstYear = 0;
    lastYear = 0;
    if (txns.State() == CDataSetState::Edit || txns.State() == CDataSetState::Insert)
        txns.Cancel();
    for (const VxAccountGeneration::Txn &t : txns.ReadRows()) {
        if (!t.date.isValid())
            continue;
        if (firstYear == 0 || t.date.year() < firstYear)
            firstYear = t.date.year();
        lastYear = std::max(lastYear, t.date.year());
    }
}

void RestrictToPersonAccounts(CStmt &stmt, const QString &alias, const QString &accountColumn,
                              int personId, int accountType)
{
    using namespace PersonsSchema;
    const QString t1a = QStringLiteral("t1a");
    auto accounts = std::make_unique<CStmt>(StmtKind::Select);
    accounts->SetTable(PersKtoTable, t1a);
    VxPreparedRead::AddColumn(*accounts, PersKtoId, t1a);
    VxPreparedRead::AddMadeCondition(*accounts, t1a, PersKtoPersId,
                                     QStringLiteral("Val_VxPersKtoPersId"), personId);
    VxPreparedRead::AddMadeCondition(*accounts, t1a, PersKtoTypId,
                                     QStringLiteral("Val_VxPersKtoTypId"), accountType);
    accounts->LinkTable(&stmt, t1a, alias, PersKtoId, accountColumn);
    stmt.AddAttribute(QStringLiteral("Stmt_VxPersKto"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(accounts));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), QStringLiteral("Stmt_VxPersKto"));
}
