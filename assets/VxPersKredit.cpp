#include "assets/VxPersKredit.h"

#include "Clock.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKreditSicherheit.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/VxPersKreditZhlgKond.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace LoansSchema;

namespace {

Money fieldMoney(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsMoney() : Money();
}

QDate dateOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    // SQLite answers date columns as text.
    const QString text = value.toString();
    return text.isEmpty() ? QDate() : QDate::fromString(text.left(10), Qt::ISODate);
}

Money moneyOf(const QVariant &value)
{
    return Var::isNullOrEmpty(value) ? Money() : Var::toMoney(value);
}

void addColumn(CStmt &stmt, const QString &name, const QString &alias)
{
    stmt.AddAttribute(name)->AddItem(StmtItemKind::Column, alias, name);
}

void addCondition(CStmt &stmt, const QString &alias, const QString &column, const QString &op,
                  const QString &literal, const Variant &value)
{
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
    stmt.SetLiteral(literal, value);
    stmt.AddCondition(column, op, literal);
}

// The condition valid today for the annuity and the current rate: of the conditions sorted
// by start and end descending, the first that started on or before today and does not end
// today or earlier; with `needsRate` one with an annuity.
std::optional<VxLoanSchedule::Condition> validToday(QList<VxLoanSchedule::Condition> conditions,
                                                    bool needsRate)
{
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
        if (!(c.von <= today) || (c.bis.isValid() && c.bis <= today))
            continue;
        if (needsRate && c.rate.isZero())
            continue;
        return c;
    }
    return std::nullopt;
}

} // namespace

VxPersKredit::VxPersKredit(QObject *parent) : CDbTable(parent)
{
    SetTableName(KreditTable);
    SelectAllColumns();
    AddCalcColumn(KreditAktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(KreditSumZhlg, CFieldType::Bcd, 18, 2);
    AddCalcColumn(KreditSumZins, CFieldType::Bcd, 18, 2);
}

VxPersKreditZhlgKond *VxPersKredit::GetPaymentConditions()
{
    if (!m_conditions)
        m_conditions = static_cast<VxPersKreditZhlgKond *>(
            AddRelatedTable(ZhlgKondTable, ZhlgKondKrId, KreditId, ZhlgKondTable));
    RefreshDetail(m_conditions);
    return m_conditions;
}

VxPersKreditUmsatz *VxPersKredit::GetSchedule()
{
    if (!m_schedule)
        m_schedule = static_cast<VxPersKreditUmsatz *>(
            AddRelatedTable(UmsatzTable, UmsatzKrId, KreditId, UmsatzTable));
    RefreshDetail(m_schedule);
    return m_schedule;
}

VxWhrg *VxPersKredit::GetCurrency()
{
    if (!m_currency)
        m_currency =
            static_cast<VxWhrg *>(AddRelatedTable(CurrencySchema::WhrgTable, CurrencySchema::WhrgId,
                                                  KreditWhrgId, CurrencySchema::WhrgTable));
    RefreshDetail(m_currency);
    return m_currency;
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
    return fieldMoney(*this, KreditBetrag);
}

Money VxPersKredit::GetMaxSpecialRepaymentPerYear() const
{
    return fieldMoney(*this, KreditMaxSotiJahr);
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
    SetFieldByName(*this, KreditTypIdCol, typeId > 0 ? Variant(typeId) : Var::null());
}

void VxPersKredit::SetLoanDescription(const QString &text)
{
    SetFieldByName(*this, KreditBez, text);
}

void VxPersKredit::BuildLoanSchedule(const QDate &from, Money startBalance)
{
    if (!Active() || RecordCount() == 0)
        return;
    const QList<VxLoanSchedule::Condition> conditions = GetPaymentConditions()->AllConditions();
    const VxLoanSchedule::Plan plan =
        VxLoanSchedule::BuildLoanSchedule(GetLoanAmount(), conditions, from, startBalance);

    VxPersKreditUmsatz *schedule = GetSchedule();
    const int loanId = GetId();
    // Inside the loan's cached transaction the rows are written with it at the commit.
    if (InTransaction() && !schedule->InTransaction())
        AddToTransaction(schedule);
    schedule->DisableControls();
    schedule->SetBuilding(true);
    struct Restore
    {
        VxPersKreditUmsatz *schedule;
        ~Restore()
        {
            schedule->SetBuilding(false);
            schedule->EnableControls();
        }
    } restore{schedule};

    // One server transaction for the whole build: the keys of the rows are drawn in it (not
    // each in a transaction of its own), and without a cached transaction the deletions and
    // the new rows are written together or not at all.
    CDbServerTransaction server(*Connection(), Driver());
    if (!plan.deletions.isEmpty())
        DeleteScheduleFrom(plan.deletions.constFirst());
    CField &krId = schedule->FieldByName(UmsatzKrId);
    CField &datum = schedule->FieldByName(UmsatzDatum);
    CField &zins = schedule->FieldByName(UmsatzZins);
    CField &tilgung = schedule->FieldByName(UmsatzTilgung);
    CField &soti = schedule->FieldByName(UmsatzSoTi);
    CField &rate = schedule->FieldByName(UmsatzRate);
    CField &rest = schedule->FieldByName(UmsatzRest);
    CField &stErg = schedule->FieldByName(UmsatzStErg);
    for (const VxLoanSchedule::Row &row : plan.rows) {
        schedule->Append();
        krId.SetValue(loanId);
        datum.SetValue(row.date);
        zins.SetValue(Var::fromMoney(row.interest));
        tilgung.SetValue(Var::fromMoney(row.repayment));
        soti.SetValue(Var::fromMoney(row.specialRepayment));
        rate.SetValue(Var::fromMoney(row.instalment));
        rest.SetValue(Var::fromMoney(row.rest));
        stErg.SetValue(Var::fromMoney(row.taxResult));
        schedule->Post();
    }
    server.Commit();
    schedule->DropScheduleCopy();
    MarkSumsStale();
    MarkBalanceViewStale();
    if (plan.truncated)
        throw VxError(VxLoanSchedule::TruncatedMessage());
}

void VxPersKredit::DeleteScheduleFrom(const QDate &date)
{
    VxPersKreditUmsatz *schedule = GetSchedule();
    if (schedule->Active()) {
        schedule->First();
        while (!schedule->Eof()) {
            const QDate rowDate = FieldDate(*schedule, UmsatzDatum);
            if (!date.isValid() || (rowDate.isValid() && rowDate >= date))
                schedule->Delete();
            else
                schedule->Next();
        }
        schedule->DropScheduleCopy();
    }
    if (!date.isValid() || date <= Clock::Today())
        MarkBalanceViewStale();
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
    if (m_balanceStale) {
        m_balances.clear();
        m_balanceStale = false;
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
    if (const auto it = m_balances.constFind(id); it != m_balances.constEnd())
        return *it;
    std::optional<Money> balance;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.CurrentBalance"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(AktUmsatzView, QStringLiteral("t1"));
            addColumn(*stmt, UmsatzRest, QStringLiteral("t1"));
            addCondition(*stmt, QStringLiteral("t1"), UmsatzKrId, QStringLiteral("="),
                         QStringLiteral("Val_KrId"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {id},
        [&](const QSqlQuery &row) {
            if (!balance)
                balance = moneyOf(row.value(0));
        });
    m_balances.insert(id, balance);
    return balance;
}

Money VxPersKredit::GetPaymentSum()
{
    refreshCaches();
    const int id = GetId();
    if (!m_sums.contains(id)) {
        QPair<Money, Money> sums;
        VxPreparedRead::Run(
            QStringLiteral("VxPersKredit.Sums"),
            [] {
                auto stmt = std::make_unique<CStmt>(StmtKind::Select);
                const QString t1 = QStringLiteral("t1");
                stmt->SetTable(UmsatzTable, t1);
                CStmtAttribute *payments =
                    stmt->AddAttribute(QStringLiteral("VxPersKrUmsatzSumZhlg"));
                payments->AddItem(StmtItemKind::Sum, QString());
                payments->AddItem(StmtItemKind::OpenBracket, QString());
                payments->AddItem(StmtItemKind::Column, t1, UmsatzRate);
                payments->AddItem(StmtItemKind::Plus, QString());
                payments->AddItem(StmtItemKind::Column, t1, UmsatzSoTi);
                payments->AddItem(StmtItemKind::CloseBracket, QString());
                CStmtAttribute *interest =
                    stmt->AddAttribute(QStringLiteral("VxPersKrUmsatzSumZins"));
                interest->AddItem(StmtItemKind::Sum, QString());
                interest->AddItem(StmtItemKind::OpenBracket, QString());
                interest->AddItem(StmtItemKind::Column, t1, UmsatzZins);
                interest->AddItem(StmtItemKind::CloseBracket, QString());
                addCondition(*stmt, t1, UmsatzKrId, QStringLiteral("="), QStringLiteral("Val_KrId"),
                             VxPreparedRead::Arg(0));
                return stmt;
            },
            {id},
            [&](const QSqlQuery &row) {
                sums.first = moneyOf(row.value(0));
                sums.second = moneyOf(row.value(1));
            });
        m_sums.insert(id, sums);
    }
    return m_sums.value(id).first;
}

Money VxPersKredit::GetInterestSum()
{
    GetPaymentSum();
    return m_sums.value(GetId()).second;
}

QDate VxPersKredit::GetOpeningDate()
{
    QDate opening;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.OpeningDate"),
        [] {
            using namespace PersonsSchema;
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(PersKtoTable, QStringLiteral("t1"));
            addColumn(*stmt, PersKtoEroeffnung, QStringLiteral("t1"));
            addCondition(*stmt, QStringLiteral("t1"), PersKtoId, QStringLiteral("="),
                         QStringLiteral("Val_KtoId"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {GetAccountId()}, [&](const QSqlQuery &row) { opening = dateOf(row.value(0)); });
    return opening;
}

Money VxPersKredit::ToEur(const QDate &date, Money amount)
{
    VxWhrg *currency = GetCurrency();
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return IndexCurrencyToEur(date, currency->ToIndexCurrency(date, amount));
}

Money VxPersKredit::GetBalanceAtYearEnd(int year, bool convert)
{
    const QDate day(year, 12, 31);
    const QDate opening = GetOpeningDate();
    Money result = !opening.isValid() || opening <= day ? GetLoanAmount() : Money();
    const QList<VxPersKreditUmsatz::Entry> &rows = GetSchedule()->GetScheduleCopy();
    // The last row on or before the day.
    const auto after = std::upper_bound(
        rows.cbegin(), rows.cend(), day,
        [](const QDate &d, const VxPersKreditUmsatz::Entry &e) { return d < e.date; });
    if (after != rows.cbegin() && std::prev(after)->date.isValid())
        result = std::prev(after)->rest;
    if (result > Money())
        result = -result;
    if (convert && result < Money())
        result = ToEur(day, result);
    return result;
}

Money VxPersKredit::GetRemainingSpecialRepayment(int year)
{
    Money remaining = GetMaxSpecialRepaymentPerYear();
    if (remaining <= Money())
        return remaining;
    for (const VxPersKreditUmsatz::Entry &e : GetSchedule()->GetScheduleCopy())
        if (e.date.isValid() && e.date.year() == year)
            remaining -= e.specialRepayment;
    return remaining;
}

QDate VxPersKredit::GetPayoffDate()
{
    QDate payoff;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.PayoffDate"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(UmsatzTable, t1);
            addColumn(*stmt, UmsatzDatum, t1);
            addCondition(*stmt, t1, UmsatzKrId, QStringLiteral("="), QStringLiteral("Val_KrId"),
                         VxPreparedRead::Arg(0));
            addCondition(*stmt, t1, UmsatzRest, QStringLiteral("="), QStringLiteral("Val_Rest"),
                         Var::fromMoney(Money()));
            stmt->AddSort(UmsatzDatum);
            return stmt;
        },
        {GetId()},
        [&](const QSqlQuery &row) {
            if (!payoff.isValid())
                payoff = dateOf(row.value(0));
        });
    return payoff;
}

QDate VxPersKredit::GetFixedRateEnd()
{
    QDate end;
    VxPreparedRead::Run(
        QStringLiteral("VxPersKredit.FixedRateEnd"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(ZhlgKondTable, t1);
            addColumn(*stmt, ZhlgKondBis, t1);
            addCondition(*stmt, t1, ZhlgKondKrId, QStringLiteral("="), QStringLiteral("Val_KrId"),
                         VxPreparedRead::Arg(0));
            addCondition(*stmt, t1, ZhlgKondVon, QStringLiteral("<="), QStringLiteral("Val_Datum"),
                         VxPreparedRead::Arg(1));
            // The same value a second time: a literal of its own for the other column.
            addCondition(*stmt, t1, ZhlgKondBis, QStringLiteral(">="),
                         QStringLiteral("Val_DatumBis"), VxPreparedRead::Arg(1));
            addCondition(*stmt, t1, ZhlgKondZinsBindg, QStringLiteral("="),
                         QStringLiteral("Val_ZinsBndg"), 1);
            stmt->AddSort(ZhlgKondVon);
            return stmt;
        },
        {GetId(), Clock::Today()},
        [&](const QSqlQuery &row) {
            if (!end.isValid())
                end = dateOf(row.value(0));
        });
    return end;
}

Money VxPersKredit::GetAnnuity()
{
    const auto condition = validToday(GetPaymentConditions()->AllConditions(), true);
    if (!condition)
        return Money();
    const Money yearly = RoundToMoney(condition->rate.toDouble() * 12.0 /
                                          VxLoanSchedule::PaymentMonths(condition->paymentMonths),
                                      2);
    return yearly > Money() ? ToEur(GetOpeningDate(), yearly) : yearly;
}

Money VxPersKredit::GetCurrentRate()
{
    const auto condition = validToday(GetPaymentConditions()->AllConditions(), false);
    return condition ? condition->zins : Money();
}

void VxPersKredit::GetScheduleYearRange(int &firstYear, int &lastYear)
{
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
    Q_UNUSED(year);
}

void VxPersKredit::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(KreditTable, false));
    const Variant index = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetCurrencyId(int(Var::toInt64(index)));
}

void VxPersKredit::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (field.FieldName().compare(KreditDisagio, Qt::CaseInsensitive) != 0 || field.IsNull())
        return;
    const Money value = field.AsMoney();
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        throw VxAbort();
    }
}

void VxPersKredit::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    if (GetId() <= 0)
        return;
    const std::optional<Money> balance = GetCurrentBalance();
    FieldByName(KreditAktStand).SetValue(Var::fromMoney(balance.value_or(Money())));
    FieldByName(KreditSumZhlg).SetValue(Var::fromMoney(GetPaymentSum()));
    FieldByName(KreditSumZins).SetValue(Var::fromMoney(GetInterestSum()));
}

void RegisterLoanTableClasses()
{
    RegisterDbTableClass<VxPersKredit>(KreditTable);
    RegisterDbTableClass<VxPersKreditZhlgKond>(ZhlgKondTable);
    RegisterDbTableClass<VxPersKreditUmsatz>(UmsatzTable);
    RegisterDbTableClass<VxPersKreditSicherheit>(SicherheitTable);
}
