/*
 * Keeps a loan's payment schedule rows and the rest (balance) that each row leaves.
 * GetScheduleCopy caches the stored rows, sorted by date and key, with empty rests worked out from
 * the row before or from the loan amount. The edit, insert and delete hooks snapshot that copy
 * before a change. After a post or delete on a loan without payment conditions, the worked-out
 * rests after the row are re-posted in one batch, stopping at the first rest the user gave. On a
 * loan with conditions, a changed given rest or special repayment rebuilds the plan through the
 * loan instead, and posted rows mark the loan's cached balance and sums stale.
 */
#include "assets/VxPersKreditUmsatz.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditZhlgKond.h"
#include "persons/VxFieldAccess.h"
#include "table/CDbRowBatch.h"
#include "table/CNumberCounter.h"

#include <QHash>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

using namespace LoansSchema;

namespace {

// Matches a field against a schema column name, ignoring case.
bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

// The rest after a row stored without one, to the cent.
Money restAfter(Money before, Money repayment, Money specialRepayment)
{
    // Example: 10000.00 before, with 250.00 repayment and 1000.00 special repayment, leaves
    // 8750.00; interest does not reduce the rest.
    return (before - repayment - specialRepayment).rounded(2);
}

// Strict schedule order: earlier date first, and on the same date the lower key. A row is never
// before itself, which FirstRowAfter and workedOutRest rely on.
bool before(const QDate &date, int id, const VxPersKreditUmsatz::Entry &e)
{
    return date != e.date ? date < e.date : id < e.id;
}

} // namespace

VxPersKreditUmsatz::VxPersKreditUmsatz(QObject *parent) : CDbTable(parent)
{
    SetTableName(UmsatzTable);
    SelectAllColumns();
}

// The master loan when this is its detail; otherwise a related loan table, added once and
// refreshed for the current row on every call.
VxPersKredit *VxPersKreditUmsatz::GetLoan()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *loan = dynamic_cast<VxPersKredit *>(relation->Master))
            return loan;
    if (!m_relatedLoan)
        m_relatedLoan = static_cast<VxPersKredit *>(
            AddRelatedTable(KreditTable, KreditId, UmsatzKrId, KreditTable));
    RefreshDetail(m_relatedLoan);
    return m_relatedLoan;
}

// Returns the cached copy until something clears m_copyValid. The hooks clear it before each
// snapshot, so the copy reflects the stored rows at that moment. An inactive table yields an empty
// copy, still marked valid.
const QList<VxPersKreditUmsatz::Entry> &VxPersKreditUmsatz::GetScheduleCopy()
{
    if (m_copyValid)
        return m_copy;
    m_copy.clear();
    if (Active()) {
        // Column by column over the stored rows: the cursor does not move.
        const auto column = [&](const QString &name) { return GetFieldValues(name).toList(); };
        const QVariantList ids = column(UmsatzId);
        const QVariantList dates = column(UmsatzDatum);
        const QVariantList interest = column(UmsatzZins);
        const QVariantList repayment = column(UmsatzTilgung);
        const QVariantList special = column(UmsatzSoTi);
        const QVariantList rest = column(UmsatzRest);
        const QVariantList tax = column(UmsatzStErg);
        const auto money = [](const QVariantList &list, qsizetype i) {
            return i < list.size() && !Var::isNullOrEmpty(list.at(i)) ? Var::toMoney(list.at(i))
                                                                      : Money();
        };
        // A value missing past a column's end counts as 0, and a missing rest counts as empty.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            Entry e;
            e.id = int(Var::toInt64(ids.at(i)));
            const Variant d = i < dates.size() ? dates.at(i) : Variant();
            // Dates may arrive as date-times; only the day is kept.
            e.date = d.metaType().id() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
            e.interest = money(interest, i);
            e.repayment = money(repayment, i);
            e.specialRepayment = money(special, i);
            e.rest = money(rest, i);
            e.restEmpty = i >= rest.size() || Var::isNullOrEmpty(rest.at(i));
            e.taxResult = money(tax, i);
            m_copy.append(e);
        }
    }
    // The loan is looked at only for a row without a rest.
    VxPersKredit *loan =
        std::any_of(m_copy.cbegin(), m_copy.cend(), [](const Entry &e) { return e.restEmpty; })
            ? GetLoan()
            : nullptr;
    // Without an active loan, empty rests are worked out from 0.
    ArrangeAndWorkOutRests(m_copy, loan && loan->Active() ? loan->GetLoanAmount() : Money());
    m_copyValid = true;
    return m_copy;
}

// Sorts stably by date and key, then carries a running rest from the loan amount; stored rests are
// kept and only empty ones are computed. Example: amount 10000 with rows (empty rest, repayment
// 500), (stored rest 9000), (empty rest, repayment 500, special 1000) gives 9500, 9000, 7500.
void VxPersKreditUmsatz::ArrangeAndWorkOutRests(QList<Entry> &rows, Money loanAmount)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Entry &a, const Entry &b) { return before(a.date, a.id, b); });
    Money rest = loanAmount;
    for (Entry &e : rows) {
        if (e.restEmpty)
            e.rest = restAfter(rest, e.repayment, e.specialRepayment);
        rest = e.rest;
    }
}

// Collects the keys of rows whose rest is worked out rather than given. That means stored empty,
// or equal to what restAfter gives from the previous row's rest, or for the first row from any of
// the amounts. Example: with amounts 10000 and 12000, a first row with repayment 500 and rest
// 11500 counts. Rows must be in schedule order.
QSet<int> VxPersKreditUmsatz::WorkedOutRests(const QList<Entry> &rows,
                                             const QList<Money> &loanAmounts)
{
    QSet<int> keys;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Entry &e = rows.at(i);
        const auto workedOutFrom = [&e](Money before) {
            return restAfter(before, e.repayment, e.specialRepayment) == e.rest;
        };
        const bool workedOut =
            e.restEmpty ||
            (i > 0 ? workedOutFrom(rows.at(i - 1).rest)
                   : std::any_of(loanAmounts.cbegin(), loanAmounts.cend(), workedOutFrom));
        if (workedOut)
            keys.insert(e.id);
    }
    return keys;
}

// Recomputes rests from index first onward, chaining each from the already updated rest before it.
// The walk stops at the first row whose rest the user gave, which anchors the rows after it.
// Returns only rows whose rest changed or was empty, for writeRests.
QList<VxPersKreditUmsatz::Entry> VxPersKreditUmsatz::RepostRests(QList<Entry> &rows,
                                                                 qsizetype first,
                                                                 const QSet<int> &workedOut,
                                                                 Money loanAmount)
{
    QList<Entry> changed;
    for (qsizetype i = std::max<qsizetype>(first, 0); i < rows.size(); ++i) {
        Entry &e = rows[i];
        // Without an amount the first row has nothing to count from.
        if (!workedOut.contains(e.id) || (i == 0 && loanAmount <= Money()))
            break;
        const Money rest =
            restAfter(i > 0 ? rows.at(i - 1).rest : loanAmount, e.repayment, e.specialRepayment);
        // An unchanged stored rest is not written, but the walk goes on.
        if (rest == e.rest && !e.restEmpty)
            continue;
        e.rest = rest;
        e.restEmpty = false;
        changed.append(e);
    }
    return changed;
}

// Linear scan over sorted rows: the index of the first row after the given date and key, or
// rows.size() when none follows.
qsizetype VxPersKreditUmsatz::FirstRowAfter(const QList<Entry> &rows, const QDate &date, int id)
{
    qsizetype i = 0;
    while (i < rows.size() && !before(date, id, rows.at(i)))
        ++i;
    return i;
}

// True when the loan has no positive amount and the first row's rest is empty or is exactly what
// counting from 0 gives. Example: repayment 500 with rest -500.00; such rests have nothing real to
// count from.
bool VxPersKreditUmsatz::RestsWithoutAmount(const QList<Entry> &rows, Money loanAmount)
{
    if (loanAmount > Money() || rows.isEmpty())
        return false;
    const Entry &first = rows.constFirst();
    const Money paid = first.repayment + first.specialRepayment;
    return first.restEmpty || (paid > Money() && first.rest == restAfter(Money(), first.repayment,
                                                                         first.specialRepayment));
}

// The message RepostForLoanAmount throws when rests would have to be counted from a missing
// amount.
QString VxPersKreditUmsatz::AmountNeededText()
{
    return QStringLiteral(
        "Bitte den Betrag des Kredits eingeben: ohne ihn lässt sich der Kreditsaldo der "
        "Zeilen des Zahlungsplans vor dem ersten eingegebenen Kreditsaldo nicht ermitteln. Es "
        "wurde nichts gespeichert, Ihre Eingaben sind erhalten.");
}

// Works out a row's rest as the stored rows before it in schedule order give it, starting from the
// loan amount when that is positive. The row's own stored copy is skipped, so an edited row never
// counts from its old self. Returns none when nothing precedes it and there is no amount.
std::optional<Money> VxPersKreditUmsatz::workedOutRest(int id, const QDate &date, Money repayment,
                                                       Money specialRepayment)
{
    std::optional<Money> rest;
    if (VxPersKredit *loan = GetLoan(); loan && loan->Active() && loan->GetLoanAmount() > Money())
        rest = loan->GetLoanAmount();
    for (const Entry &e : GetScheduleCopy()) {
        if (e.id == id)
            continue;
        if (before(date, id, e))
            break;
        // A row stored without a rest before any rest or amount has none to give.
        if (!e.restEmpty || rest)
            rest = e.rest;
    }
    if (!rest)
        return std::nullopt;
    return restAfter(*rest, repayment, specialRepayment);
}

// A typed or stored rest wins; otherwise the worked-out one, or 0 when none can be worked out.
Money VxPersKreditUmsatz::GetRowRest()
{
    if (!Var::isNullOrEmpty(FieldByName(UmsatzRest).Value()))
        return FieldMoney(*this, UmsatzRest);
    return workedOutRest(FieldInt(*this, UmsatzId), FieldDate(*this, UmsatzDatum),
                         FieldMoney(*this, UmsatzTilgung), FieldMoney(*this, UmsatzSoTi))
        .value_or(Money());
}

// Looks up the row by key in the copy; returns none when the row is not stored yet.
std::optional<VxPersKreditUmsatz::Entry> VxPersKreditUmsatz::copiedRow(int id)
{
    for (const Entry &e : GetScheduleCopy())
        if (e.id == id)
            return e;
    return std::nullopt;
}

// Rests are re-posted row by row only on a loan without payment conditions; with conditions, the
// loan rebuilds the plan instead. Returns false without an active loan.
bool VxPersKreditUmsatz::repostsRests()
{
    VxPersKredit *loan = GetLoan();
    if (!loan || !loan->Active())
        return false;
    VxPersKreditZhlgKond *conditions = loan->GetPaymentConditions();
    return !conditions->Active() || conditions->IsEmpty();
}

// The current amount comes first, because RepostRests counts from it. The amount as the edit began
// follows, so a rest worked out before the amount changed still counts as worked out.
QList<Money> VxPersKreditUmsatz::loanAmounts()
{
    VxPersKredit *loan = GetLoan();
    if (!loan || !loan->Active())
        return {Money()};
    return {loan->GetLoanAmount(), loan->GetLoanAmountAtEditStart()};
}

// Re-reads the stored rows and judges which rests were worked out from the snapshot taken before
// the change, with the posted row's own state overriding it. It then re-posts from the first row
// after the row's date and key.
void VxPersKreditUmsatz::repostAfter(const QDate &date, int id, const QList<Entry> &rowsBefore,
                                     bool rowWorkedOut)
{
    m_copyValid = false;
    QList<Entry> rows = GetScheduleCopy();
    const QList<Money> amounts = loanAmounts();
    QSet<int> workedOut = WorkedOutRests(rowsBefore, amounts);
    if (rowWorkedOut)
        workedOut.insert(id);
    else
        workedOut.remove(id);
    writeRests(RepostRests(rows, FirstRowAfter(rows, date, id), workedOut, amounts.constFirst()));
}

// Called with the loan amount before and after a change. If the first rests would need a missing
// amount, it throws before anything is written. Otherwise, on a loan without conditions, rests
// worked out from either amount are re-posted from the first row on.
void VxPersKreditUmsatz::RepostForLoanAmount(Money before, Money now)
{
    // Skipped while the loan builds the plan or the table is in query mode.
    if (!Active() || m_building || QueryMode())
        return;
    m_copyValid = false;
    QList<Entry> rows = GetScheduleCopy();
    if (RestsWithoutAmount(rows, now))
        throw VxError(AmountNeededText());
    if (rows.isEmpty() || before == now || !repostsRests())
        return;
    writeRests(RepostRests(rows, 0, WorkedOutRests(rows, {before, now}), now));
}

// The rests go as one batch: inside the loan's cached transaction they join it, outside one they
// are written in a server transaction of their own. No row hook runs: a rest marks no tax year.
void VxPersKreditUmsatz::writeRests(const QList<Entry> &rows)
{
    if (rows.isEmpty())
        return;
    // Keys are mapped to bookmarks of the stored rows, so a rest for a row not loaded here is not
    // written.
    QHash<int, CBookmark> loaded;
    const int idField = FieldIndex(UmsatzId);
    for (int row = 0; row < StoredRowCount(); ++row)
        loaded.insert(int(Var::toInt64(StoredValue(row, idField))), StoredBookmark(row));
    CDbRowBatch batch(*this);
    for (const Entry &e : rows)
        if (const auto found = loaded.constFind(e.id); found != loaded.constEnd())
            batch.Update(*found, {UmsatzRest}, {Var::fromMoney(e.rest)});
    batch.Write();
    m_copyValid = false;
    // The loan's cached balance and sums include these rests.
    if (VxPersKredit *loan = GetLoan()) {
        loan->MarkBalanceViewStale();
        loan->MarkSumsStale();
    }
}

// Opened again (for another loan as detail of the loans): the copy is of the old rows.
void VxPersKreditUmsatz::AfterOpenHook()
{
    CDbTable::AfterOpenHook();
    m_copyValid = false;
}

void VxPersKreditUmsatz::AfterCloseHook()
{
    CDbTable::AfterCloseHook();
    m_copyValid = false;
}

// Snapshots the rows before a new row joins them, for judging worked-out rests after the post; a
// new row has no edited original.
void VxPersKreditUmsatz::BeforeInsertHook()
{
    CDbTable::BeforeInsertHook();
    m_editedBefore.reset();
    m_restTyped = false;
    if (m_building || QueryMode())
        return;
    m_copyValid = false;
    m_rowsBefore = GetScheduleCopy();
}

// A new row has no old rest or special repayment, so AfterPostHook never rebuilds the plan for an
// insert.
void VxPersKreditUmsatz::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, UmsatzId, GetNextNumber(UmsatzTable, false));
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_restWorkedOut = false;
}

// Snapshots the schedule and the edited row as stored, plus its old rest (worked out when stored
// empty) and special repayment. The special-repayment limit and rest shifting below count from
// these.
void VxPersKreditUmsatz::BeforeEditHook()
{
    CDbTable::BeforeEditHook();
    m_copyValid = false;
    m_rowsBefore = GetScheduleCopy();
    m_editedBefore = copiedRow(FieldInt(*this, UmsatzId));
    m_restTyped = false;
    m_oldRest = GetRowRest();
    m_oldSpecialRepayment = FieldMoney(*this, UmsatzSoTi);
    m_restWorkedOut = false;
}

void VxPersKreditUmsatz::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    // Only edits of the special repayment are limited; inserts and plan builds pass.
    if (State() != CDataSetState::Edit || m_building || !is(field, UmsatzSoTi))
        return;
    VxPersKredit *loan = GetLoan();
    if (!loan || field.IsNull())
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    // The limit is the lower of the year's remaining allowance and the old rest, each with the
    // row's old special repayment added. Example: remaining 2000, old special 500 and old rest
    // 1800 give min(2500, 2300) = 2300. Typing 3000 sets 2300 and a rest of 0.
    const Money limit =
        std::min(loan->GetRemainingSpecialRepayment(date.year()) + m_oldSpecialRepayment,
                 m_oldSpecialRepayment + m_oldRest);
    if (field.AsMoney() > limit) {
        // The limit takes the entry's place, and the rest follows it as for a typed value.
        SetFieldValueQuiet(field, Var::fromMoney(limit));
        SetFieldValueQuiet(FieldByName(UmsatzRest),
                           Var::fromMoney(m_oldRest + m_oldSpecialRepayment - limit));
        throw VxAbort();
    }
}

void VxPersKreditUmsatz::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (m_building || QueryMode())
        return;
    // A rest set by the code (m_settingRest) does not count as typed. One the user sets does
    // count, and keeps BeforePostHook from replacing it.
    if (is(field, UmsatzRest)) {
        m_restTyped = m_restTyped || !m_settingRest;
        return;
    }
    if (State() != CDataSetState::Edit || !is(field, UmsatzSoTi))
        return;
    QScopedValueRollback<bool> setting(m_settingRest, true);
    // A changed special repayment moves the rest by the difference: old rest 8000, old special
    // 1000 and new special 1500 give 7500. The scoped flag keeps this from counting as a typed
    // rest.
    SetFieldByName(
        *this, UmsatzRest,
        Var::fromMoney(m_oldRest + m_oldSpecialRepayment - FieldMoney(*this, UmsatzSoTi)));
}

void VxPersKreditUmsatz::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Any posted insert or change marks its year, even during a plan build.
    if (State() == CDataSetState::Insert || IsRecordModified())
        if (VxPersKredit *loan = GetLoan()) {
            const QDate date = FieldDate(*this, UmsatzDatum);
            if (date.isValid())
                loan->MarkScheduleYear(date.year());
        }
    if (m_building)
        return;
    // An empty special repayment, instalment or interest is stored as 0.
    for (const QString &column : {UmsatzSoTi, UmsatzRate, UmsatzZins}) {
        CField &field = FieldByName(column);
        if (field.IsNull())
            SetFieldValueQuiet(field, Var::fromMoney(Money()));
    }
    // A row without a rest is stored with the one worked out for it, from the stored rows. So
    // is, on a loan without conditions, a row whose worked-out rest no longer holds: its
    // repayment, special repayment or date changed and the user typed no rest.
    m_restWorkedOut = Var::isNullOrEmpty(FieldByName(UmsatzRest).Value());
    const QDate date = FieldDate(*this, UmsatzDatum);
    const Money repayment = FieldMoney(*this, UmsatzTilgung);
    const Money special = FieldMoney(*this, UmsatzSoTi);
    // Compares with the snapshot from BeforeEditHook. A rest that FieldChangedHook shifted for a
    // special repayment is not typed, so it may be worked out again here.
    if (!m_restWorkedOut && State() == CDataSetState::Edit && !m_restTyped && m_editedBefore) {
        const Entry &old = *m_editedBefore;
        m_restWorkedOut =
            (old.date != date || old.repayment != repayment || old.specialRepayment != special) &&
            repostsRests() && WorkedOutRests(m_rowsBefore, loanAmounts()).contains(old.id);
    }
    if (m_restWorkedOut) {
        m_copyValid = false;
        const std::optional<Money> rest =
            workedOutRest(FieldInt(*this, UmsatzId), date, repayment, special);
        // None leaves the rest empty, because there is no preceding rest or amount to count from.
        SetFieldValueQuiet(FieldByName(UmsatzRest), rest ? Var::fromMoney(*rest) : Var::null());
    }
}

void VxPersKreditUmsatz::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // The pending state is copied and cleared first, so every return path below leaves none
    // behind.
    const Money oldRest = m_oldRest;
    const Money oldSpecialRepayment = m_oldSpecialRepayment;
    const bool restWorkedOut = m_restWorkedOut;
    const std::optional<Entry> editedBefore = std::exchange(m_editedBefore, std::nullopt);
    const QList<Entry> rowsBefore = std::exchange(m_rowsBefore, {});
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_restWorkedOut = false;
    m_restTyped = false;
    m_copyValid = false;
    VxPersKredit *loan = GetLoan();
    const bool loanRow = loan && loan->Active() && loan->RecordCount() > 0;
    // Without a loan row, or during a plan build, only the state is cleared.
    if (!loanRow || m_building)
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    const Money rest = FieldMoney(*this, UmsatzRest);
    const bool notFuture = date.isValid() && date <= Clock::Today();
    const int id = FieldInt(*this, UmsatzId);
    if (repostsRests()) {
        // Moved to a later date: the rows between its places lose its repayment.
        const QDate from = editedBefore && editedBefore->date.isValid() && date.isValid() &&
                                   editedBefore->date < date
                               ? editedBefore->date
                               : date;
        repostAfter(from, id, rowsBefore, restWorkedOut);
        // The balance goes stale only when the row's new or old date is today or earlier; the sums
        // go stale on every post here.
        if (notFuture || (editedBefore && editedBefore->date <= Clock::Today()))
            loan->MarkBalanceViewStale();
        loan->MarkSumsStale();
        return;
    }
    // Only a rest the user gave rebuilds the plan after the row: a worked-out one may differ by
    // a cent of rounding from the rest the plan was built with. A special repayment changed
    // rebuilds it from the row's rest however the rest came about.
    const bool specialChanged = FieldMoney(*this, UmsatzSoTi) != oldSpecialRepayment;
    if (oldRest > Money() && ((rest != oldRest && !restWorkedOut) || specialChanged)) {
        if (notFuture)
            loan->MarkBalanceViewStale();
        // Rebuilds from the next day with the row's rest as the start balance. This table is then
        // reopened if it is not the loan's own schedule, and the cursor is put back on the row by
        // key.
        loan->BuildLoanSchedule(date.addDays(1), rest);
        if (loan->GetSchedule() != this)
            Reopen();
        Locate(UmsatzId, id);
        return;
    }
    // An insert (old rest 0) or a worked-out rest changes the balance only for a row dated up to
    // today.
    if ((oldRest.isZero() || restWorkedOut) && notFuture)
        loan->MarkBalanceViewStale();
    loan->MarkSumsStale();
}

// Drops the pending state so the next insert or edit starts fresh.
void VxPersKreditUmsatz::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_restWorkedOut = false;
    m_restTyped = false;
    m_editedBefore.reset();
    m_rowsBefore.clear();
}

void VxPersKreditUmsatz::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    m_copyValid = false;
    m_deleted.reset();
    m_rowsBefore.clear();
    // Snapshots the rows and the deleted row while it is still stored; AfterDeleteHook re-posts
    // from its place.
    if (!m_building && !QueryMode()) {
        m_rowsBefore = GetScheduleCopy();
        m_deleted = copiedRow(FieldInt(*this, UmsatzId));
    }
    VxPersKredit *loan = GetLoan();
    if (!loan)
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    if (!m_building && loan->Active() && loan->RecordCount() > 0) {
        if (date.isValid() && date <= Clock::Today())
            loan->MarkBalanceViewStale();
        loan->MarkSumsStale();
    }
    // The year is marked even during a plan build, since a row of it goes away.
    if (date.isValid())
        loan->MarkScheduleYear(date.year());
}

void VxPersKreditUmsatz::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    m_copyValid = false;
    const std::optional<Entry> deleted = std::exchange(m_deleted, std::nullopt);
    const QList<Entry> rowsBefore = std::exchange(m_rowsBefore, {});
    VxPersKredit *loan = GetLoan();
    // Only on an active loan row without conditions, and outside a build.
    if (!deleted || m_building || !loan || !loan->Active() || loan->RecordCount() == 0 ||
        !repostsRests())
        return;
    // The deleted row counts as not worked out, and the rows after its date and key re-post from
    // the row now before them.
    repostAfter(deleted->date, deleted->id, rowsBefore, false);
}
