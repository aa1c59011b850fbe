/*
 * Keeps a person's loans and works out their schedule, balances and asset values. Related tables
 * for the payment conditions, schedule rows, currency, account, repayment contracts, collaterals
 * and loan type are created on first use and moved to the current loan on every call.
 * BuildLoanSchedule and DeleteScheduleFrom write schedule rows in one batch, mark the touched tax
 * years, and set stale flags. Those flags make refreshCaches clear the per-loan balance and sum
 * caches before the next read. The asset-base overrides read the schedule copy of the current row,
 * or use forLoans to visit every loaded loan. The free functions read the same values by prepared
 * statements, without a loaded table.
 */
#include "assets/VxPersKredit.h"

#include "Clock.h"
#include "assets/LoansSchema.h"
#include "assets/VxAccountTransactions.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditSicherheit.h"
#include "assets/VxPersKreditTilgung.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/VxPersKreditZhlgKond.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxPersKto.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "table/CDbRowBatch.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <algorithm>
#include <optional>

using namespace LoansSchema;

namespace {

// The condition valid today for the annuity and the current rate: of the conditions sorted
// by start and end descending, the first that started on or before today and does not end
// today or earlier; with `needsRate` one with an annuity.
std::optional<VxLoanSchedule::Condition> validToday(QList<VxLoanSchedule::Condition> conditions,
                                                    bool needsRate)
{
    // Sorts by start, latest first; on equal starts a dated end comes before an open one, and a
    // later end before an earlier one. Example: an open-ended condition that started a year ago
    // and a dated one that started a month ago and ends next year give the dated one first, so it
    // wins today.
    std::stable_sort(conditions.begin(), conditions.end(),
                     [](const VxLoanSchedule::Condition &a, const VxLoanSchedule::Condition &b) {
                         if (a.von != b.von)
                             return a.von > b.von;
                         if (a.bis.isValid() != b.bis.isValid())
                             return a.bis.isValid(); // Null sorts lowest
                         return a.bis > b.bis;
                     });
    const QDate today = Clock::Today();
    for (const VxLoanSchedule::Condition &c : std::as_const(conditions)) {
        // A condition that ends today is already past, and one starting tomorrow is not yet valid.
        // fixedRateEndOfLoaded still counts a condition that ends today.
        if (!(c.von <= today) || (c.bis.isValid() && c.bis <= today))
            continue;
        // Conditions with a zero rate are passed over, so the annuity falls back to the next older
        // condition that has a rate.
        if (needsRate && c.rate.isZero())
            continue;
        return c;
    }
    return std::nullopt;
}

// The end of the first fixed-interest condition (by its start) valid today among the loaded
// conditions, as GetFixedRateEnd reads it from the stored ones: started on or before today and
// ending today or later.
QDate fixedRateEndOfLoaded(const VxPersKreditZhlgKond &conditions)
{
    // Reads one column across all loaded condition rows. The three lists are indexed by the same
    // row position.
    const auto column = [&](const QString &name) {
        return conditions.GetFieldValues(name).toList();
    };
    const QVariantList from = column(ZhlgKondVon);
    const QVariantList to = column(ZhlgKondBis);
    const QVariantList fixed = column(ZhlgKondZinsBindg);
    const QDate today = Clock::Today();
    QDate firstFrom;
    QDate end;
    // Stops at the shortest list, so a column with fewer values cannot be read past its end.
    for (qsizetype i = 0; i < from.size() && i < to.size() && i < fixed.size(); ++i) {
        const QDate von = VxAccountDate(from.at(i));
        const QDate bis = VxAccountDate(to.at(i));
        // Takes only fixed-interest rows (flag exactly 1, not null) that have a valid start on or
        // before today and a valid end on or after today.
        if (Var::isNullOrEmpty(fixed.at(i)) || Var::toInt64(fixed.at(i)) != 1 || !von.isValid() ||
            von > today || !bis.isValid() || bis < today)
            continue;
        // Keeps the row with the earliest start, like the stored query, which sorts by start and
        // takes its first row. On equal starts the first loaded row wins.
        if (!firstFrom.isValid() || von < firstFrom) {
            firstFrom = von;
            end = bis;
        }
    }
    // An invalid date when no row qualifies.
    return end;
}

} // namespace

VxPersKredit::VxPersKredit(QObject *parent) : VxPersAssetBasis(parent)
{
    // The three calculated columns hold money with two decimals. OnCalcFieldsHook fills them from
    // the cached balance and sums.
    SetTableName(KreditTable);
    SelectAllColumns();
    AddCalcColumn(KreditAktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(KreditSumZhlg, CFieldType::Bcd, 18, 2);
    AddCalcColumn(KreditSumZins, CFieldType::Bcd, 18, 2);
}

VxPersKreditZhlgKond *VxPersKredit::GetPaymentConditions()
{
    // Created once and kept in m_conditions. RefreshDetail runs on every call, so the rows always
    // follow the current loan's KreditId.
    if (!m_conditions)
        m_conditions = static_cast<VxPersKreditZhlgKond *>(
            AddRelatedTable(ZhlgKondTable, ZhlgKondKrId, KreditId, ZhlgKondTable));
    // Without this refresh a caller that moved to another loan would still see the previous loan's
    // conditions.
    RefreshDetail(m_conditions);
    return m_conditions;
}

VxPersKreditUmsatz *VxPersKredit::GetSchedule()
{
    // Schedule rows are linked by UmsatzKrId to the loan's KreditId. Most balance and cash-flow
    // methods read this table's schedule copy.
    if (!m_schedule)
        m_schedule = static_cast<VxPersKreditUmsatz *>(
            AddRelatedTable(UmsatzTable, UmsatzKrId, KreditId, UmsatzTable));
    RefreshDetail(m_schedule);
    return m_schedule;
}

VxWhrg *VxPersKredit::GetCurrency()
{
    // Linked through the loan's KreditWhrgId. ToIndexCurrency passes amounts through unchanged
    // when this table has no row.
    if (!m_currency)
        m_currency =
            static_cast<VxWhrg *>(AddRelatedTable(CurrencySchema::WhrgTable, CurrencySchema::WhrgId,
                                                  KreditWhrgId, CurrencySchema::WhrgTable));
    RefreshDetail(m_currency);
    return m_currency;
}

VxPersKreditKto *VxPersKredit::GetAccount()
{
    // When the loan table is itself a detail of a loan account, that master is the account, and no
    // related table of its own is made.
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *account = dynamic_cast<VxPersKreditKto *>(relation->Master))
            return account;
    if (!m_account)
        m_account = static_cast<VxPersKreditKto *>(
            AddRelatedTable(QStringLiteral("VxPersKreditKto"), PersonsSchema::PersKtoId,
                            KreditKtoId, PersonsSchema::PersKtoTable));
    // Reached only when there is no such master. The related account is found through KreditKtoId
    // in the person-account table.
    RefreshDetail(m_account);
    return m_account;
}

VxPersKreditTilgung *VxPersKredit::GetRepaymentContracts()
{
    if (!m_vehicles)
        m_vehicles = static_cast<VxPersKreditTilgung *>(
            AddRelatedTable(TilgungTable, TilgKrId, KreditId, TilgungTable));
    RefreshDetail(m_vehicles);
    return m_vehicles;
}

CDbTable *VxPersKredit::GetCollaterals()
{
    if (!m_collaterals)
        m_collaterals = AddRelatedTable(SicherheitTable, SichKrId, KreditId, SicherheitTable);
    RefreshDetail(m_collaterals);
    return m_collaterals;
}

CDbTable *VxPersKredit::GetLoanType()
{
    if (!m_loanType)
        m_loanType = AddRelatedTable(KreditTypTable, KreditTypId, KreditTypIdCol, KreditTypTable);
    // A loan without a type leaves this table empty. SetTypeId stores null for type ids of zero or
    // less.
    RefreshDetail(m_loanType);
    return m_loanType;
}

int VxPersKredit::GetId() const
{
    return FieldInt(*this, KreditId);
}

int VxPersKredit::GetAccountId() const
{
    return FieldInt(*this, KreditKtoId);
}

int VxPersKredit::GetCurrencyId() const
{
    return FieldInt(*this, KreditWhrgId);
}

int VxPersKredit::GetTypeId() const
{
    return FieldInt(*this, KreditTypIdCol);
}

QString VxPersKredit::GetLoanDescription() const
{
    return FieldText(*this, KreditBez);
}

Money VxPersKredit::GetLoanAmount() const
{
    return FieldMoney(*this, KreditBetrag);
}

Money VxPersKredit::GetLoanAmountAtEditStart() const
{
    // Gives the amount the schedule was last built on. BeforePostHook compares it with the new
    // amount.
    switch (State()) {
    case CDataSetState::Insert:
        // A row being inserted has no stored amount, so the amount before editing counts as zero.
        return Money();
    case CDataSetState::Edit:
        // While editing, the value as it was read, not the one being typed.
        return Var::toMoney(GetOldFieldValue(KreditBetrag));
    default:
        return GetLoanAmount();
    }
}

Money VxPersKredit::GetMaxSpecialRepaymentPerYear() const
{
    return FieldMoney(*this, KreditMaxSotiJahr);
}

void VxPersKredit::SetId(int id)
{
    SetFieldByName(*this, KreditId, id);
}

void VxPersKredit::SetAccountId(int accountId)
{
    SetFieldByName(*this, KreditKtoId, accountId);
}

void VxPersKredit::SetCurrencyId(int currencyId)
{
    SetFieldByName(*this, KreditWhrgId, currencyId);
}

void VxPersKredit::SetTypeId(int typeId)
{
    // Type ids of zero or less are stored as null, not as a key that points to no type.
    SetFieldByName(*this, KreditTypIdCol, typeId > 0 ? Variant(typeId) : Var::null());
}

void VxPersKredit::SetLoanDescription(const QString &text)
{
    SetFieldByName(*this, KreditBez, text);
}

void VxPersKredit::BuildLoanSchedule(const QDate &from, Money startBalance)
{
    // Does nothing when no loan row is current, because the plan needs the current row's amount
    // and conditions.
    if (!Active() || RecordCount() == 0)
        return;
    // The plan comes from all conditions and the loan amount. It holds the rows to insert, the
    // dates from which old rows go, and whether it was cut short.
    const QList<VxLoanSchedule::Condition> conditions = GetPaymentConditions()->AllConditions();
    const VxLoanSchedule::Plan plan =
        VxLoanSchedule::BuildLoanSchedule(GetLoanAmount(), conditions, from, startBalance);

    VxPersKreditUmsatz *schedule = GetSchedule();
    const int loanId = GetId();
    // Inside the loan's cached transaction the rows are written with it at the commit.
    if (InTransaction() && !schedule->InTransaction())
        AddToTransaction(schedule);

    // The deletions and the new rows go as one batch: without a cached transaction in one
    // server transaction, together with the tax years they mark, or not at all.
    PrepareCounter(UmsatzTable);
    // Commit is reached only if no step before it threw. The row batch, the marked tax years and
    // the expiry follow-up are meant to land together.
    CDbServerTransaction server(*Connection(), Driver());
    CDbRowBatch batch(*schedule);
    // Collects the years of deleted and inserted rows, so each year is marked once even when many
    // rows fall in it.
    std::set<int> years;
    if (!plan.deletions.isEmpty())
        addScheduleDeletions(batch, plan.deletions.constFirst(), years);
    batch.SetInsertColumns({UmsatzKrId, UmsatzDatum, UmsatzZins, UmsatzTilgung, UmsatzSoTi,
                            UmsatzRate, UmsatzRest, UmsatzStErg});
    for (const VxLoanSchedule::Row &row : plan.rows) {
        batch.Insert({loanId, row.date, Var::fromMoney(row.interest), Var::fromMoney(row.repayment),
                      Var::fromMoney(row.specialRepayment), Var::fromMoney(row.instalment),
                      Var::fromMoney(row.rest), Var::fromMoney(row.taxResult)});
        // Rows without a valid date are inserted but mark no year.
        if (row.date.isValid())
            years.insert(row.date.year());
    }
    // Written before the years are marked and before the schedule copy is dropped, so the next
    // GetScheduleCopy reads the new rows.
    batch.Write();
    MarkTaxYears(GetHolderPersonId(), years);
    schedule->DropScheduleCopy();
    if (!InTransaction())
        UpdateExpiryFollowUp();
    server.Commit();
    // The caches are marked stale only after the commit. Balances and sums are read again on the
    // next access outside a cached transaction.
    MarkSumsStale();
    MarkBalanceViewStale();
    // The error is raised after the commit, so a cut-short plan stays stored, and callers still
    // see the failure.
    if (plan.truncated)
        throw VxError(VxLoanSchedule::TruncatedMessage());
}

void VxPersKredit::addScheduleDeletions(CDbRowBatch &batch, const QDate &date, std::set<int> &years)
{
    VxPersKreditUmsatz *schedule = GetSchedule();
    // A schedule table that is not open has no stored rows to pick.
    if (!schedule->Active())
        return;
    const int dateField = schedule->FieldIndex(UmsatzDatum);
    QList<CBookmark> rows;
    // Walks the rows as they are stored, not as they are being edited, so the bookmarks match
    // database rows.
    for (int row = 0; row < schedule->StoredRowCount(); ++row) {
        const Variant value = schedule->StoredValue(row, dateField);
        // The stored value may come back as a date-time or as a date. Both give the calendar day,
        // and an empty value gives an invalid date.
        const QDate rowDate = Var::isNullOrEmpty(value) ? QDate()
                              : value.metaType().id() == QMetaType::QDateTime
                                  ? value.toDateTime().date()
                                  : value.toDate();
        // With a valid date only rows on or after it go. An undated row then stays. With an
        // invalid date every row goes, dated or not.
        if (date.isValid() && !(rowDate.isValid() && rowDate >= date))
            continue;
        rows << schedule->StoredBookmark(row);
        if (rowDate.isValid())
            years.insert(rowDate.year());
    }
    // Nothing matched, so no delete is added and the batch keeps only what the caller puts in it.
    if (rows.isEmpty())
        return;
    // The delete is limited to this loan and, with a valid date, to rows from that date. The
    // bookmarks name the rows themselves.
    QList<CDbRowCondition> conditions{{UmsatzKrId, QStringLiteral("="), GetId()}};
    if (date.isValid())
        conditions.append({UmsatzDatum, QStringLiteral(">="), date});
    batch.DeleteWhere(conditions, rows);
}

void VxPersKredit::DeleteScheduleFrom(const QDate &date)
{
    VxPersKreditUmsatz *schedule = GetSchedule();
    if (schedule->Active()) {
        // The rows go with one statement; each year they touched is marked once. Outside a
        // cached transaction the years and the expiry follow-up go with them.
        std::optional<CDbServerTransaction> server;
        // Inside a cached transaction the cached transaction groups the writes, so no server
        // transaction is opened here.
        if (!InTransaction())
            server.emplace(*Connection(), Driver());
        CDbRowBatch batch(*schedule);
        std::set<int> years;
        addScheduleDeletions(batch, date, years);
        batch.Write();
        MarkTaxYears(GetHolderPersonId(), years);
        schedule->DropScheduleCopy();
        if (server) {
            // The expiry follow-up is updated only when the loan table still holds a row.
            if (!IsEmpty())
                UpdateExpiryFollowUp();
            server->Commit();
        }
    }
    // Deleting only rows after today leaves today's balance as it was. An invalid date means all
    // rows were deleted, so the balance changes too.
    if (!date.isValid() || date <= Clock::Today())
        MarkBalanceViewStale();
    // The sums cover every schedule row, so any deletion changes them.
    MarkSumsStale();
}

QDate VxPersKredit::GetInterestPeriodEnd(int months, const QDate &date)
{
    return VxLoanSchedule::GetInterestPeriodEnd(months, date);
}

QDate VxPersKredit::AdvancePaymentDate(int months, const QDate &date, const QDate &limit)
{
    return VxLoanSchedule::AdvancePaymentDate(months, date, limit);
}

int VxPersKredit::CountPaymentDates(int months, const QDate &first, const QDate &limit)
{
    return VxLoanSchedule::CountPaymentDates(months, first, limit);
}

void VxPersKredit::refreshCaches()
{
    // Inside a cached transaction the rows are not written yet: what was read stays.
    if (InTransaction())
        return;
    // A balance is the one current on the day it was read for.
    if (m_balanceStale || m_balancesDay != Clock::Today()) {
        // Example: a balance cached yesterday is dropped on the first call today, even with no
        // stale flag set.
        m_balances.clear();
        m_balanceStale = false;
        m_balancesDay = Clock::Today();
    }
    if (m_sumsStale) {
        m_sums.clear();
        m_sumsStale = false;
    }
}

std::optional<Money> VxPersKredit::GetCurrentBalance()
{
    refreshCaches();
    const int id = GetId();
    // A missing balance is cached too. A loan without a current schedule row is then not read
    // again until a refresh.
    if (const auto it = m_balances.constFind(id); it != m_balances.constEnd())
        return *it;
    // The sums come from the same read but are not stored here. GetPaymentSum reads them again.
    const std::optional<Money> balance = ReadLoanScheduleValues(id).balance;
    m_balances.insert(id, balance);
    return balance;
}

Money VxPersKredit::GetPaymentSum()
{
    refreshCaches();
    const int id = GetId();
    // Caches the pair of sums: payments first, interest second.
    if (!m_sums.contains(id)) {
        const LoanScheduleValues values = ReadLoanScheduleValues(id);
        m_sums.insert(id, {values.paymentSum, values.interestSum});
    }
    return m_sums.value(id).first;
}

Money VxPersKredit::GetInterestSum()
{
    // Called only to fill the sum cache for the current loan. Its result is not used.
    GetPaymentSum();
    return m_sums.value(GetId()).second;
}

QDate VxPersKredit::GetOpeningDate()
{
    VxPersKreditKto *account = GetAccount();
    // Invalid when the loan has no account row. GetBalanceAt then counts the loan amount from any
    // day.
    return account->HasAccountRow() ? account->GetOpeningDate() : QDate();
}

Money VxPersKredit::ToIndexCurrency(const QDate &date, Money amount)
{
    VxWhrg *currency = GetCurrency();
    // Without a currency row the amount is returned as it was given.
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return currency->ToIndexCurrency(date, amount);
}

Money VxPersKredit::GetBalanceAtYearEnd(int year, bool convert)
{
    // The balance on the last day of the year, not at the first row of the next year.
    return GetBalanceAt(QDate(year, 12, 31), convert);
}

Money VxPersKredit::GetBalanceAt(const QDate &day, bool convert)
{
    const QDate opening = GetOpeningDate();
    // Before the opening date the loan owes nothing. With no known opening date the amount counts
    // from any day.
    Money result = !opening.isValid() || opening <= day ? GetLoanAmount() : Money();
    const QList<VxPersKreditUmsatz::Entry> &rows = GetSchedule()->GetScheduleCopy();
    // The last row on or before the day.
    const auto after = std::upper_bound(
        rows.cbegin(), rows.cend(), day,
        [](const QDate &d, const VxPersKreditUmsatz::Entry &e) { return d < e.date; });
    // A row without a valid date does not replace the starting value.
    if (after != rows.cbegin() && std::prev(after)->date.isValid())
        result = std::prev(after)->rest;
    // A debt is shown as a negative value. Example: an amount of 100000 with a last rest of 80000
    // gives -80000, and a rest of 0 stays 0.
    if (result > Money())
        result = -result;
    // Only a remaining debt is converted. A zero balance is not.
    if (convert && result < Money())
        result = ToIndexCurrency(day, result);
    return result;
}

Money VxPersKredit::GetRemainingSpecialRepayment(int year)
{
    // The yearly cap for special repayments. A cap of zero or less is returned as it is, without
    // looking at the rows.
    Money remaining = GetMaxSpecialRepaymentPerYear();
    if (remaining <= Money())
        return remaining;
    // Example: a cap of 5000 and two special repayments of 1000 in the year leave 3000. The result
    // can go below zero.
    for (const VxPersKreditUmsatz::Entry &e : GetSchedule()->GetScheduleCopy())
        if (e.date.isValid() && e.date.year() == year)
            remaining -= e.specialRepayment;
    return remaining;
}

QDate VxPersKredit::GetPayoffDate()
{
    // Inside the loan's cached transaction the plan's changes are not written yet: the date is
    // that of the rows as they will be stored.
    if (InTransaction()) {
        VxPersKreditUmsatz *schedule = GetSchedule();
        // Only when the schedule's changes belong to the cached transaction are they read from the
        // copy. Otherwise the stored rows are queried.
        if (schedule->Active() && schedule->InTransaction()) {
            // The first dated row in the copy whose rest is set and zero. Rows with an empty rest
            // are not taken as paid off.
            for (const VxPersKreditUmsatz::Entry &e : schedule->GetScheduleCopy())
                if (e.date.isValid() && !e.restEmpty && e.rest.isZero())
                    return e.date;
            // An open schedule in the transaction with no zero rest means no payoff date, even if
            // a stored row has one.
            return {};
        }
    }
    QDate payoff;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.PayoffDate"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(UmsatzTable, t1);
            VxPreparedRead::AddColumn(*stmt, UmsatzDatum, t1);
            VxPreparedRead::AddCondition(*stmt, t1, UmsatzKrId, QStringLiteral("="),
                                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            VxPreparedRead::AddCondition(*stmt, t1, UmsatzRest, QStringLiteral("="),
                                         QStringLiteral("Val_Rest"), Var::fromMoney(Money()));
            // Sorted by date, and the callback keeps only the first row, so the result is the
            // earliest stored row with a zero rest.
            stmt->AddSort(UmsatzDatum);
            return stmt;
        },
        {GetId()},
        [&](const QSqlQuery &row) {
            // Stays invalid when no row has a rest of zero.
            if (!payoff.isValid())
                payoff = VxAccountDate(row.value(0));
        });
    return payoff;
}

QDate VxPersKredit::GetFixedRateEnd()
{
    if (InTransaction()) {
        VxPersKreditZhlgKond *conditions = GetPaymentConditions();
        // Conditions changed in the cached transaction are read from the loaded rows by the same
        // rules as the query below.
        if (conditions->Active() && conditions->InTransaction())
            return fixedRateEndOfLoaded(*conditions);
    }
    QDate end;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.FixedRateEnd"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            // Fixed-interest conditions of the loan that have started by today and do not end
            // before today.
            stmt->SetTable(ZhlgKondTable, t1);
            VxPreparedRead::AddColumn(*stmt, ZhlgKondBis, t1);
            VxPreparedRead::AddCondition(*stmt, t1, ZhlgKondKrId, QStringLiteral("="),
                                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            VxPreparedRead::AddCondition(*stmt, t1, ZhlgKondVon, QStringLiteral("<="),
                                         QStringLiteral("Val_Datum"), VxPreparedRead::Arg(1));
            // The same value a second time: a literal of its own for the other column.
            VxPreparedRead::AddCondition(*stmt, t1, ZhlgKondBis, QStringLiteral(">="),
                                         QStringLiteral("Val_DatumBis"), VxPreparedRead::Arg(1));
            VxPreparedRead::AddCondition(*stmt, t1, ZhlgKondZinsBindg, QStringLiteral("="),
                                         QStringLiteral("Val_ZinsBndg"), 1);
            // The earliest start comes first, and only its end is kept.
            stmt->AddSort(ZhlgKondVon);
            return stmt;
        },
        {GetId(), Clock::Today()},
        [&](const QSqlQuery &row) {
            if (!end.isValid())
                end = VxAccountDate(row.value(0));
        });
    return end;
}

Money VxPersKredit::GetAnnuity()
{
    // Takes the condition valid today that has a nonzero rate.
    const auto condition = validToday(GetPaymentConditions()->AllConditions(), true);
    if (!condition)
        return Money();
    // Turns the rate per payment into a yearly amount. Example: if PaymentMonths gives 3 for the
    // condition, a rate of 900 gives 900 * 12 / 3 = 3600.
    const Money yearly = RoundToMoney(condition->rate.toDouble() * 12.0 /
                                          VxLoanSchedule::PaymentMonths(condition->paymentMonths),
                                      2);
    // Positive amounts are converted at the opening date's rate. Zero or negative amounts are
    // returned unconverted.
    return yearly > Money() ? ToIndexCurrency(GetOpeningDate(), yearly) : yearly;
}

double VxPersKredit::GetCurrentRate()
{
    // Here a zero rate does not skip a condition, so this may be a different condition from the
    // one GetAnnuity uses.
    const auto condition = validToday(GetPaymentConditions()->AllConditions(), false);
    return condition ? condition->zins.toDouble() : 0.0;
}

void VxPersKredit::GetScheduleYearRange(int &firstYear, int &lastYear)
{
    // Both stay 0 when the copy has no dated row.
    firstYear = 0;
    lastYear = 0;
    for (const VxPersKreditUmsatz::Entry &e : GetSchedule()->GetScheduleCopy()) {
        if (!e.date.isValid())
            continue;
        if (firstYear == 0 || e.date.year() < firstYear)
            firstYear = e.date.year();
        lastYear = std::max(lastYear, e.date.year());
    }
}

void VxPersKredit::MarkScheduleYear(int year)
{
    // Marks a single year as both the first and the last.
    MarkTaxYears(GetHolderPersonId(), year, year);
}

void VxPersKredit::AfterInsertHook()
{
    // The base hook runs first, then the new row gets the next loan number.
    VxPersAssetBasis::AfterInsertHook();
    SetId(GetNextNumber(KreditTable, false));
    const Variant index = GetIndexCurrencyId();
    // The loan's currency defaults to the index currency, but only for a positive id.
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetCurrencyId(int(Var::toInt64(index)));
}

void VxPersKredit::FieldValidateHook(CField &field)
{
    VxPersAssetBasis::FieldValidateHook(field);
    // Only a set disagio is checked. Other fields get only the base validation.
    if (field.FieldName().compare(KreditDisagio, Qt::CaseInsensitive) != 0 || field.IsNull())
        return;
    const Money value = field.AsMoney();
    // Keeps the disagio between 0 and 100. Example: 120 becomes 100 and -5 becomes 0.
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        // The bounded value is stored without raising the change hooks. The abort then stops the
        // change that brought the value outside the range.
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        throw VxAbort();
    }
}

void VxPersKredit::BeforePostHook()
{
    VxPersAssetBasis::BeforePostHook();
    // In query mode the row is a search pattern, not a loan, so the schedule is left alone.
    if (QueryMode())
        return;
    // Rows are typed and worked out only through a schedule opened on the loan: one never
    // opened is not read for this.
    const Money now = GetLoanAmount();
    const Money before = GetLoanAmountAtEditStart();
    // An untouched positive amount needs no repost. An amount that is zero or negative is reposted
    // even when it is unchanged.
    if (!m_schedule || (now == before && now > Money()))
        return;
    VxPersKreditUmsatz *schedule = GetSchedule();
    // A schedule being edited is left as it is, so the user's pending changes are not overwritten.
    if (schedule->Active() && !schedule->IsEditing())
        schedule->RepostForLoanAmount(before, now);
}

void VxPersKredit::OnCalcFieldsHook()
{
    VxPersAssetBasis::OnCalcFieldsHook();
    // A new row without an id has no schedule yet, so the calculated columns stay empty.
    if (GetId() <= 0)
        return;
    // Without a schedule row on or before today the amount, as GetCurrentValue counts it.
    const std::optional<Money> balance = GetCurrentBalance();
    // When the loan has no current schedule row, the loan amount stands in as the current balance.
    FieldByName(KreditAktStand).SetValue(Var::fromMoney(balance.value_or(GetLoanAmount())));
    FieldByName(KreditSumZhlg).SetValue(Var::fromMoney(GetPaymentSum()));
    FieldByName(KreditSumZins).SetValue(Var::fromMoney(GetInterestSum()));
}

// ---- the asset base ----

void VxPersKredit::forLoans(bool currentRowOnly, const std::function<void()> &each)
{
    // Does nothing when no loan is loaded, so callers get an empty or zero result.
    if (!Active() || RecordCount() == 0)
        return;
    if (currentRowOnly) {
        // Runs the callback once, for the row that is current now.
        each();
        return;
    }
    const CBookmark mark = GetBookmark();
    // Visits every loaded loan as the current row, so the getters inside the callback follow each
    // loan in turn.
    DisableControls();
    try {
        for (First(); !Eof(); Next())
            each();
    } catch (...) {
        // The bookmark and the controls are restored before the error goes on, so a failure does
        // not leave the table on another row.
        GotoBookmark(mark);
        EnableControls();
        throw;
    }
    GotoBookmark(mark);
    EnableControls();
}

void VxPersKredit::FillCashFlows(int fromYear, int toYear, bool withInterest,
                                 bool withSpecialRepayments)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    // Does not clear the list. Callers clear it first, and forLoans adds the rows of each loan to
    // the same list.
    for (const VxPersKreditUmsatz::Entry &e : GetSchedule()->GetScheduleCopy()) {
        if (!e.date.isValid() || e.date.year() < fromYear || e.date.year() > toYear)
            continue;
        // Repayment always counts. Interest and special repayments are added only when asked for,
        // and each amount is converted at its own date.
        Money amount = e.repayment;
        if (withInterest)
            amount += e.interest;
        if (withSpecialRepayments)
            amount += e.specialRepayment;
        list->AddPayment(e.date, ToIndexCurrency(e.date, amount));
    }
}

void VxPersKredit::FillCashFlowsAllLoans(int fromYear, int toYear, bool withInterest,
                                         bool withSpecialRepayments)
{
    forLoans(false, [&] { FillCashFlows(fromYear, toYear, withInterest, withSpecialRepayments); });
}

void VxPersKredit::RefreshTaxYears()
{
    int first = 0;
    int last = 0;
    // With no dated rows the range is 0 to 0, and MarkTaxYears gets that range.
    GetScheduleYearRange(first, last);
    MarkTaxYears(GetHolderPersonId(), first, last);
}

void VxPersKredit::OpenForPerson(int personId, bool includeBeneficiary)
{
    using namespace PersonsSchema;
    // Closes the table and clears its conditions, so only this person's condition applies on
    // reopen.
    Close();
    ClearConditions();
    const QString t1a = QStringLiteral("t1a");
    // A subquery over the person's accounts of the loan type. It is linked from the account id to
    // the loan's account column.
    auto accounts = std::make_unique<CStmt>(StmtKind::Select);
    accounts->SetTable(PersKtoTable, t1a);
    VxPreparedRead::AddColumn(*accounts, PersKtoId, t1a);
    VxPreparedRead::AddMadeCondition(*accounts, t1a, PersKtoPersId,
                                     QStringLiteral("Val_VxPersKtoPersId"), personId);
    VxPreparedRead::AddMadeCondition(*accounts, t1a, PersKtoTypId,
                                     QStringLiteral("Val_VxPersKtoTypId"),
                                     int(VxPersKtoTyp::Kredit));
    CStmt &stmt = *Stmt();
    accounts->LinkTable(&stmt, t1a, TableAlias(), PersKtoId, KreditKtoId);
    stmt.AddAttribute(QStringLiteral("Stmt_VxPersKto"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(accounts));
    // Keeps a loan only when such an account exists, so loans of other persons and of other
    // account types drop out.
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), QStringLiteral("Stmt_VxPersKto"));
    Reopen();
    // Reopens with the new condition before the base sets up its own part for the person.
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

// The tax results of the interest of every loaded loan in the year; the position is not
// looked at.
Money VxPersKredit::GetTaxValue(int positionId, int year)
{
    Q_UNUSED(positionId);
    Money sum;
    // Sums over every loaded loan, not just the current one, converting each row's tax result at
    // that row's date.
    forLoans(false, [&] {
        for (const VxPersKreditUmsatz::Entry &e : GetSchedule()->GetScheduleCopy())
            if (e.date.isValid() && e.date.year() == year)
                sum += ToIndexCurrency(e.date, e.taxResult);
    });
    return sum;
}

// Loan payments are group 11 (loan instalments) alone; the list stays as it was for others.
Money VxPersKredit::GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly)
{
    // Any other group gives zero and leaves the cash-flow list as it was.
    if (groupId != 11)
        return Money();
    VxPersAssetsLQ *list = GetCashFlowList();
    // Clears first, because FillCashFlows only adds to the list.
    list->Clear();
    // Interest always counts. Special repayments count only outside plan mode.
    forLoans(currentRowOnly, [&] { FillCashFlows(year, year, true, !planMode); });
    // Payments are positive in the list, so the amount comes back negative, as an outflow.
    return -list->Total();
}

Money VxPersKredit::GetCurrentValue()
{
    const std::optional<Money> balance = GetCurrentBalance();
    // Without a current schedule row the loan amount counts, as in OnCalcFieldsHook.
    const Money value = balance ? *balance : GetLoanAmount();
    // A positive debt is converted at today's rate and shown negative. Zero or negative values are
    // returned unconverted.
    return value > Money() ? -ToIndexCurrency(Clock::Today(), value) : value;
}

int VxPersKredit::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    // Always reports the loan as counting among assets, with the type value 2.
    return 2;
}

QString VxPersKredit::GetIdFieldName()
{
    return KreditId;
}

QString VxPersKredit::GetDescription()
{
    // The loan has no text of its own for this. It is named by its account's bank.
    return GetAccount()->GetBankName();
}

QString VxPersKredit::GetContractNumber()
{
    return GetAccount()->GetAccountNumber();
}

QDate VxPersKredit::GetBeginDate()
{
    return GetOpeningDate();
}

QDate VxPersKredit::GetEndDate()
{
    return GetPayoffDate();
}

QDate VxPersKredit::GetFixedRateEndDate()
{
    const QDate end = GetFixedRateEnd();
    // Without a fixed-interest end the payoff date stands in. Both can be invalid.
    return end.isValid() ? end : GetEndDate();
}

QDate VxPersKredit::GetExpiryDate()
{
    return GetFixedRateEndDate();
}

Money VxPersKredit::GetInvestedAmount()
{
    const Money amount = GetLoanAmount();
    // Like GetCurrentValue, but with the full amount at the opening date's rate.
    return amount > Money() ? -ToIndexCurrency(GetOpeningDate(), amount) : amount;
}

Money VxPersKredit::GetVolume()
{
    // Converted but keeps the sign: the volume is positive where the invested amount is negative.
    return ToIndexCurrency(GetOpeningDate(), GetLoanAmount());
}

QString VxPersKredit::GetKindText()
{
    CDbTable *type = GetLoanType();
    // Empty when the loan has no type row.
    return type->Active() && type->RecordCount() > 0 ? FieldText(*type, KreditTypBez) : QString();
}

Money VxPersKredit::GetContribution()
{
    // This year's plan-mode instalments for the current loan only. Interest counts and special
    // repayments do not, and the sign is made positive.
    const Money amount = GetLiquidityAmount(Clock::Today().year(), 11, true, true);
    return amount < Money() ? -amount : amount;
}

QString VxPersKredit::GetIntervalText()
{
    // A loan's contribution is always reported as yearly.
    return GetIntervalName(MasterDataSchema::IntervallJaehrlich);
}

VxPersAssetsLQ *VxPersKredit::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    // Every call clears and refills the one cash-flow list and hands it back. A list returned
    // earlier changes with it.
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    forLoans(currentRowOnly, [&] { FillCashFlows(fromYear, toYear, true, true); });
    return list;
}

VxPersAssetsLQ *VxPersKredit::GetPayoutCashFlows(int, int)
{
    // Loans have no payouts, so the list is emptied for any years given.
    return EmptiedCashFlowList();
}

QString VxPersKredit::GetThirdPartyText()
{
    return GetAccount()->GetThirdPartyText();
}

int VxPersKredit::GetHolderPersonId()
{
    VxPersKreditKto *account = GetAccount();
    // Zero when the loan has no account row. BuildLoanSchedule and the tax-year methods then mark
    // years for person id 0.
    return account->HasAccountRow() ? account->GetPersonId() : 0;
}

namespace {

Money readLoanAmount(int loanId)
{
    // Zero when the loan id has no row.
    Money amount;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.Amount"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(KreditTable, t1);
            VxPreparedRead::AddColumn(*stmt, KreditBetrag, t1);
            VxPreparedRead::AddCondition(*stmt, t1, KreditId, QStringLiteral("="),
                                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {loanId}, [&](const QSqlQuery &row) { amount = Var::toMoney(row.value(0)); });
    return amount;
}

// The current rest of a loan whose current row holds none: its rows read and their empty rests
// worked out as the schedule's copy does, the last row on or before today.
Money workedOutCurrentRest(int loanId)
{
    // The rows come back in whatever order the server gives. ArrangeAndWorkOutRests orders them
    // and fills in the empty rests.
    QList<VxPersKreditUmsatz::Entry> rows;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.ScheduleRests"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(UmsatzTable, t1);
            for (const QString &column :
                 {UmsatzId, UmsatzDatum, UmsatzTilgung, UmsatzSoTi, UmsatzRest})
                VxPreparedRead::AddColumn(*stmt, column, t1);
            VxPreparedRead::AddCondition(*stmt, t1, UmsatzKrId, QStringLiteral("="),
                                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {loanId},
        [&](const QSqlQuery &row) {
            VxPersKreditUmsatz::Entry e;
            e.id = row.value(0).toInt();
            e.date = VxAccountDate(row.value(1));
            e.repayment = Var::toMoney(row.value(2));
            e.specialRepayment = Var::toMoney(row.value(3));
            e.rest = Var::toMoney(row.value(4));
            // Records whether the stored rest was empty, since Var::toMoney would turn an empty
            // rest into zero.
            e.restEmpty = Var::isNullOrEmpty(row.value(4));
            rows.append(e);
        });
    // The rests are worked out down from the loan amount as stored, not from any edited value.
    const Money amount = readLoanAmount(loanId);
    VxPersKreditUmsatz::ArrangeAndWorkOutRests(rows, amount);
    // With no dated row on or before today the loan amount remains. Otherwise the rest of the last
    // such row in the arranged order is kept.
    Money rest = amount;
    const QDate today = Clock::Today();
    for (const VxPersKreditUmsatz::Entry &e : rows)
        if (e.date.isValid() && e.date <= today)
            rest = e.rest;
    return rest;
}

} // namespace

LoanScheduleValues ReadLoanScheduleValues(int loanId)
{
    // The balance stays empty when the loan has no current schedule row. ShownLoanBalance and
    // OnCalcFieldsHook then use the loan amount.
    LoanScheduleValues values;
    bool restEmpty = false;
    // The current schedule row as the view VxVwAktuellerPersKrUmsatz picks it, but by the
    // program's clock rather than the server's date.
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.CurrentBalance"),
        [] {
            const QString alias = QStringLiteral("t1");
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(UmsatzTable, alias);
            VxPreparedRead::AddColumn(*stmt, UmsatzRest, alias);
            VxPreparedRead::AddHoldingCondition(*stmt,
                                                {.table = UmsatzTable,
                                                 .alias = alias,
                                                 .keyColumn = UmsatzId,
                                                 .parentColumn = UmsatzKrId,
                                                 .dateColumn = UmsatzDatum},
                                                VxPreparedRead::Arg(1));
            VxPreparedRead::AddCondition(*stmt, alias, UmsatzKrId, QStringLiteral("="),
                                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {loanId, Clock::Today().addDays(1)},
        [&](const QSqlQuery &row) {
            // Only the first row delivered counts. Any later rows are ignored.
            if (!values.balance) {
                restEmpty = Var::isNullOrEmpty(row.value(0));
                // An empty rest is held as zero for now and then replaced below.
                values.balance = restEmpty ? Money() : Var::toMoney(row.value(0));
            }
        });
    // A row stored without a rest (by an older version) is no paid-off loan.
    if (restEmpty)
        values.balance = workedOutCurrentRest(loanId);
    // One aggregate row over every schedule row of the loan: payments are instalment plus special
    // repayment, and interest is summed separately.
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.Sums"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(UmsatzTable, t1);
            CStmtAttribute *payments = stmt->AddAttribute(QStringLiteral("VxPersKrUmsatzSumZhlg"));
            payments->AddItem(StmtItemKind::Sum, QString());
            payments->AddItem(StmtItemKind::OpenBracket, QString());
            payments->AddItem(StmtItemKind::Column, t1, UmsatzRate);
            payments->AddItem(StmtItemKind::Plus, QString());
            payments->AddItem(StmtItemKind::Column, t1, UmsatzSoTi);
            payments->AddItem(StmtItemKind::CloseBracket, QString());
            CStmtAttribute *interest = stmt->AddAttribute(QStringLiteral("VxPersKrUmsatzSumZins"));
            interest->AddItem(StmtItemKind::Sum, QString());
            interest->AddItem(StmtItemKind::OpenBracket, QString());
            interest->AddItem(StmtItemKind::Column, t1, UmsatzZins);
            interest->AddItem(StmtItemKind::CloseBracket, QString());
            VxPreparedRead::AddCondition(*stmt, t1, UmsatzKrId, QStringLiteral("="),
                                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {loanId},
        [&](const QSqlQuery &row) {
            values.paymentSum = Var::toMoney(row.value(0));
            values.interestSum = Var::toMoney(row.value(1));
        });
    return values;
}

Money ShownLoanBalance(int loanId, const LoanScheduleValues &values)
{
    // The loan amount is read from the database only when no current schedule row gave a balance.
    return values.balance ? *values.balance : readLoanAmount(loanId);
}

int FirstLoanOfAccount(int accountId)
{
    int loanId = 0;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.FirstOfAccount"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(KreditTable, t1);
            VxPreparedRead::AddColumn(*stmt, KreditId, t1);
            VxPreparedRead::AddCondition(*stmt, t1, KreditKtoId, QStringLiteral("="),
                                         QStringLiteral("Val_KtoId"), VxPreparedRead::Arg(0));
            // Sorted by id, and only the first row is taken, so the result is the lowest loan id
            // of the account, or 0 when it has none.
            stmt->AddSort(KreditId);
            return stmt;
        },
        {accountId},
        [&](const QSqlQuery &row) {
            if (loanId == 0)
                loanId = row.value(0).toInt();
        });
    return loanId;
}

void RegisterLoanTableClasses()
{
    // Maps each name to its class. The getters pass the same names to AddRelatedTable and cast the
    // table they get back to these classes.
    RegisterDbTableClass<VxPersKredit>(KreditTable);
    RegisterDbTableClass<VxPersKreditKto>(QStringLiteral("VxPersKreditKto"));
    RegisterDbTableClass<VxPersKreditTilgung>(TilgungTable);
    RegisterDbTableClass<VxPersKreditZhlgKond>(ZhlgKondTable);
    RegisterDbTableClass<VxPersKreditUmsatz>(UmsatzTable);
    RegisterDbTableClass<VxPersKreditSicherheit>(SicherheitTable);
}
