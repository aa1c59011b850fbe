#include "assets/VxPersBankanlagen.h"

#include "Clock.h"
#include "assets/DepositsSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPersKto.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"
#include "support/TextUtils.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace DepositsSchema;
namespace Gen = VxAccountGeneration;

namespace {

bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

QDate dateOf(const QVariant &value)
{
    if (Var::isNullOrEmpty(value))
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Sets a flag for the length of a step and restores it, also when the step fails.
class FlagScope
{
public:
    FlagScope(bool &flag, bool on) : m_flag(flag), m_saved(flag) { m_flag = on; }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

std::optional<Money> readCurrentBalance(int depositId)
{
    std::optional<Money> balance;
    VxPreparedRead::Run(
        QStringLiteral("VxPersBankanlage.CurrentBalance"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(AktUmsatzView, t1);
            VxPreparedRead::AddColumn(*stmt, UmsatzStand, t1);
            VxPreparedRead::AddCondition(*stmt, t1, UmsatzAnlId, QStringLiteral("="),
                                         QStringLiteral("Val_VxPersBankAnlUmsatzAnlId"),
                                         VxPreparedRead::Arg(0));
            return stmt;
        },
        {depositId},
        [&](const QSqlQuery &row) {
            if (!balance)
                balance = Var::toMoney(row.value(0));
        });
    return balance;
}

int firstDepositOfAccount(int accountId)
{
    int depositId = 0;
    VxPreparedRead::Run(
        QStringLiteral("VxPersBankanlage.FirstOfAccount"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(AnlageTable, t1);
            VxPreparedRead::AddColumn(*stmt, AnlId, t1);
            VxPreparedRead::AddCondition(*stmt, t1, AnlKtoId, QStringLiteral("="),
                                         QStringLiteral("Val_KtoId"), VxPreparedRead::Arg(0));
            stmt->AddSort(AnlId);
            return stmt;
        },
        {accountId},
        [&](const QSqlQuery &row) {
            if (depositId == 0)
                depositId = row.value(0).toInt();
        });
    return depositId;
}

QList<int> allKindsBut(const QList<int> &excluded)
{
    QList<int> kinds;
    for (int kind = 1; kind <= 8; ++kind)
        if (!excluded.contains(kind))
            kinds << kind;
    return kinds;
}

} // namespace

const VxAccountTxnColumns &DepositTxnColumns()
{
    static const VxAccountTxnColumns columns{.table = UmsatzTable,
                                             .id = UmsatzId,
                                             .owner = UmsatzAnlId,
                                             .date = UmsatzDatum,
                                             .kind = UmsatzBez,
                                             .amount = UmsatzBetrag,
                                             .balance = UmsatzStand,
                                             .savings = UmsatzSpar,
                                             .interest = UmsatzZins,
                                             .user = UmsatzBenutzerDef};
    return columns;
}

// ---- the account ----

VxPersBankanlageKto::VxPersBankanlageKto(QObject *parent) : VxPersAssetKto(parent)
{
    using namespace PersonsSchema;
    CStmt &stmt = *Stmt();
    if (!stmt.FindAttribute(PersKtoTypId))
        stmt.AddAttribute(PersKtoTypId, true)
            ->AddItem(StmtItemKind::Column, TableAlias(), PersKtoTypId);
    const QString value = QStringLiteral("Val_VxPersKtoTypId");
    stmt.SetLiteral(value, int(VxPersKtoTyp::Bankanlage));
    stmt.AddCondition(PersKtoTypId, QStringLiteral("="), value, StmtCondKind::Compare, true);
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
}

VxPersBankanlage *VxPersBankanlageKto::GetDeposits()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *deposits = dynamic_cast<VxPersBankanlage *>(relation->Master))
            return deposits;
    if (!m_deposits)
        m_deposits = static_cast<VxPersBankanlage *>(
            AddRelatedTable(AnlageTable, AnlKtoId, PersonsSchema::PersKtoId, AnlageTable));
    RefreshDetail(m_deposits);
    return m_deposits;
}

void VxPersBankanlageKto::RefreshTaxYears(int oldPersonId)
{
    RefreshAssetTaxYears(*GetDeposits(), oldPersonId);
}

void VxPersBankanlageKto::AfterInsertHook()
{
    VxPersAssetKto::AfterInsertHook();
    SetTypeId(VxPersKtoTyp::Bankanlage);
}

// The balance of the account's deposit, read by key: the row being calculated need not be
// the current one.
void VxPersBankanlageKto::OnCalcFieldsHook()
{
    VxPersAssetKto::OnCalcFieldsHook();
    const int depositId = firstDepositOfAccount(FieldInt(*this, PersonsSchema::PersKtoId));
    const Money balance = depositId > 0 ? readCurrentBalance(depositId).value_or(Money()) : Money();
    FieldByName(AktStand).SetValue(Var::fromMoney(balance));
}

// ---- the deposit ----

VxPersBankanlage::VxPersBankanlage(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(AnlageTable);
    SelectAllColumns();
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(SumEinz, CFieldType::Bcd, 18, 2);
}

VxPersBankanlageUmsatz *VxPersBankanlage::GetTransactions()
{
    if (!m_transactions)
        m_transactions = static_cast<VxPersBankanlageUmsatz *>(
            AddRelatedTable(UmsatzTable, UmsatzAnlId, AnlId, UmsatzTable));
    RefreshDetail(m_transactions);
    return m_transactions;
}

VxPersBankanlageKond *VxPersBankanlage::GetRateConditions()
{
    if (!m_rates)
        m_rates = static_cast<VxPersBankanlageKond *>(
            AddRelatedTable(KondTable, KondAnlId, AnlId, KondTable));
    RefreshDetail(m_rates);
    return m_rates;
}

CDbTable *VxPersBankanlage::GetSavingsInterval()
{
    using namespace MasterDataSchema;
    if (!m_savingsInterval)
        m_savingsInterval =
            AddRelatedTable(QString(), IntervallId, AnlSparIntervall, IntervallTable);
    RefreshDetail(m_savingsInterval);
    return m_savingsInterval;
}

CDbTable *VxPersBankanlage::GetInterestInterval()
{
    using namespace MasterDataSchema;
    if (!m_interestInterval)
        m_interestInterval = AddRelatedTable(QString(), IntervallId, AnlZinszhlg, IntervallTable);
    RefreshDetail(m_interestInterval);
    return m_interestInterval;
}

VxWhrg *VxPersBankanlage::GetCurrency()
{
    if (!m_currency)
        m_currency = static_cast<VxWhrg *>(AddRelatedTable(
            CurrencySchema::WhrgTable, CurrencySchema::WhrgId, AnlWhrg, CurrencySchema::WhrgTable));
    RefreshDetail(m_currency);
    return m_currency;
}

VxPersBankanlageKto *VxPersBankanlage::GetAccount()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *account = dynamic_cast<VxPersBankanlageKto *>(relation->Master))
            return account;
    if (!m_account)
        m_account = static_cast<VxPersBankanlageKto *>(
            AddRelatedTable(QStringLiteral("VxPersBankanlageKto"), PersonsSchema::PersKtoId,
                            AnlKtoId, PersonsSchema::PersKtoTable));
    RefreshDetail(m_account);
    return m_account;
}

CDbTable *VxPersBankanlage::GetKind()
{
    if (!m_kind)
        m_kind = AddRelatedTable(QString(), ArtId, AnlArt, ArtTable);
    RefreshDetail(m_kind);
    return m_kind;
}

std::optional<Money> VxPersBankanlage::GetCurrentBalance()
{
    const int id = GetId();
    return id > 0 ? readCurrentBalance(id) : std::nullopt;
}

Money VxPersBankanlage::GetDepositSum()
{
    Money sum;
    const int id = GetId();
    if (id <= 0)
        return sum;
    VxPreparedRead::Run(
        QStringLiteral("VxPersBankanlage.DepositSum"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(UmsatzTable, t1);
            VxPreparedRead::AddColumn(*stmt, UmsatzAnlId, t1);
            CStmtAttribute *total = stmt->AddAttribute(PersBAEinz);
            total->AddItem(StmtItemKind::Sum, QString());
            total->AddItem(StmtItemKind::OpenBracket, QString());
            total->AddItem(StmtItemKind::Column, t1, UmsatzBetrag);
            total->AddItem(StmtItemKind::CloseBracket, QString());
            stmt->SetLiteral(QStringLiteral("Val_VxPersBankAnlUmsatzAnlId"),
                             VxPreparedRead::Arg(0));
            stmt->AddCondition(UmsatzAnlId, QStringLiteral("="),
                               QStringLiteral("Val_VxPersBankAnlUmsatzAnlId"));
            // Interest (4, 7) and kind 3 are no deposits.
            stmt->AddAttribute(UmsatzBez, true)->AddItem(StmtItemKind::Column, t1, UmsatzBez);
            const QString kinds = QStringLiteral("Val_VxPersBankAnlUmsatzBez");
            CStmtAttribute *list = stmt->AddAttribute(kinds, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), Variant(QVariantList{4, 7, 3}));
            list->AddItem(StmtItemKind::CloseBracket, QString());
            stmt->AddCondition(UmsatzBez, QStringLiteral("NOT IN"), kinds);
            stmt->AddGroup(UmsatzAnlId);
            return stmt;
        },
        {id}, [&](const QSqlQuery &row) { sum = Var::toMoney(row.value(1)); });
    return sum;
}

int VxPersBankanlage::GetId() const
{
    return FieldInt(*this, AnlId);
}

int VxPersBankanlage::GetAccountId() const
{
    return FieldInt(*this, AnlKtoId);
}

int VxPersBankanlage::GetCurrencyId() const
{
    return FieldInt(*this, AnlWhrg);
}

void VxPersBankanlage::SetAccountId(int accountId)
{
    SetFieldByName(*this, AnlKtoId, accountId);
}

void VxPersBankanlage::SetCurrencyId(int currencyId)
{
    SetFieldByName(*this, AnlWhrg, currencyId > 0 ? Variant(currencyId) : Var::null());
}

int VxPersBankanlage::intervalMonths(CDbTable *interval)
{
    if (!interval->Active() || interval->RecordCount() == 0)
        return -1;
    return FieldInt(*interval, MasterDataSchema::IntervallAnzMon);
}

Gen::Plan VxPersBankanlage::GetPlan()
{
    Gen::Plan plan;
    plan.generateSavings = FieldInt(*this, AnlGenUmsaetze) != 0;
    plan.savingsAmount = FieldMoney(*this, AnlSparbetrag);
    plan.savingsMonths =
        FieldInt(*this, AnlSparIntervall) > 0 ? intervalMonths(GetSavingsInterval()) : -1;
    plan.nextSavings = FieldDate(*this, AnlSpardatum);
    plan.savingsDay = FieldInt(*this, AnlSparTag);
    const CField *target = FindField(AnlZielsumme);
    if (target && !target->IsNull() && target->AsMoney() > Money())
        plan.target = target->AsMoney();
    plan.nextInterest = FieldDate(*this, AnlZinsdatum);
    plan.interestMonths =
        FieldInt(*this, AnlZinszhlg) > 0 ? intervalMonths(GetInterestInterval()) : -1;
    plan.interestDay = FieldInt(*this, AnlZinsTag);
    plan.maturity = FieldDate(*this, AnlFaellig);
    return plan;
}

QList<Gen::RatePeriod> VxPersBankanlage::ratePeriods()
{
    return GetRateConditions()->AllPeriods();
}

const Gen::Rules &VxPersBankanlage::GenerationRules() const
{
    static const Gen::Rules rules;
    return rules;
}

// ---- generation ----

void VxPersBankanlage::GenerateUpToToday()
{
    if (m_running || !Active() || RecordCount() == 0 || GetId() <= 0)
        return;
    if (State() != CDataSetState::Browse || InTransaction())
        return;
    if (CDbTableRelation *relation = MasterRelation())
        if (dynamic_cast<VxAccountTxnTable *>(relation->Master))
            return;
    FlagScope running(m_running, true);
    if (OnBeforeGenerate)
        OnBeforeGenerate(*this);
    try {
        Gen::RunInput input;
        input.regenerateFrom = m_regenerateFrom;
        input.oldMaturity = m_oldMaturity;
        runAndApply(std::move(input));
    } catch (...) {
        // The form's hour-glass ends also when the run fails.
        if (OnAfterGenerate)
            OnAfterGenerate(*this);
        throw;
    }
    m_regenerateFrom = QDate();
    m_oldMaturity = QDate();
    if (OnAfterGenerate)
        OnAfterGenerate(*this);
}

QDate VxPersBankanlage::GenerateSavingsTransactions()
{
    if (!Active() || RecordCount() == 0)
        return {};
    Gen::RunInput input;
    input.interest = false;
    return runAndApply(std::move(input)).savingsFrom;
}

void VxPersBankanlage::GenerateInterestTransactions(const QDate &from)
{
    if (m_generating || !Active() || RecordCount() == 0)
        return;
    VxPersBankanlageUmsatz *txns = GetTransactions();
    if (txns->State() != CDataSetState::Browse)
        return;
    Gen::RunInput input;
    input.savings = false;
    input.interestFrom = from;
    input.oldMaturity = m_oldMaturity;
    runAndApply(std::move(input));
}

Gen::RunResult VxPersBankanlage::runAndApply(Gen::RunInput input)
{
    input.plan = GetPlan();
    input.rates = ratePeriods();
    return RunAccountGeneration(
        *this, *this, *GetTransactions(),
        {.key = AnlId, .nextSavings = AnlSpardatum, .nextInterest = AnlZinsdatum}, std::move(input),
        GenerationRules());
}

double VxPersBankanlage::InterestForPeriod(const QDate &first, const QDate &last)
{
    return Gen::InterestForPeriod(GetTransactions()->ReadRows(), ratePeriods(), first, last,
                                  Clock::Today(), GenerationRules().SegmentCuts(GetPlan()))
        .value();
}

QDate VxPersBankanlage::GetLastInterestDate(const QDate &date)
{
    return Gen::LastInterestDate(GetTransactions()->ReadRows(), date);
}

QDate VxPersBankanlage::GetFirstTransactionDate()
{
    return Gen::FirstTransactionDate(GetTransactions()->ReadRows());
}

QDate VxPersBankanlage::GetNextInterestDate(const QDate &date)
{
    return Gen::NextInterestDate(GetTransactions()->ReadRows(), GetPlan(), date);
}

bool VxPersBankanlage::IsInterestDate(const QDate &date)
{
    return GenerationRules().IsInterestDate(GetPlan(), date);
}

QDate VxPersBankanlage::DeleteGeneratedInterestFrom(const QDate &date)
{
    VxPersBankanlageUmsatz *txns = GetTransactions();
    Gen::RunResult result;
    QDate last;
    for (const Gen::Txn &t : txns->ReadRows())
        if (t.interest && !t.user && t.date.isValid() && t.date >= date) {
            result.deleted << t.id;
            last = std::max(last, t.date);
        }
    if (!result.deleted.isEmpty())
        txns->ApplyRun(result, GetId());
    return last;
}

QDate VxPersBankanlage::GetLastGeneratedSavingsDate(const QDate &date)
{
    return Gen::LastGeneratedSavingsDate(GetTransactions()->ReadRows(), date);
}

void VxPersBankanlage::MarkTransactionYear(int year)
{
    if (m_generating)
        return;
    MarkTaxYears(GetHolderPersonId(), year, year);
}

void VxPersBankanlage::NoteRegenerateFrom(const QDate &date)
{
    if (date.isValid() && (!m_regenerateFrom.isValid() || m_regenerateFrom > date))
        m_regenerateFrom = date;
}

void VxPersBankanlage::CurrentRecordChanged()
{
    VxPersAssetBasis::CurrentRecordChanged();
    if (!m_inPost)
        GenerateUpToToday();
}

void VxPersBankanlage::BeforePostHook()
{
    VxPersAssetBasis::BeforePostHook();
    m_inPost = true;
}

void VxPersBankanlage::AfterPostHook()
{
    VxPersAssetBasis::AfterPostHook();
    m_inPost = false;
    GenerateUpToToday();
}

void VxPersBankanlage::OnPostErrorHook(const VxError &error, CDataAction &action)
{
    VxPersAssetBasis::OnPostErrorHook(error, action);
    m_inPost = false;
}

void VxPersBankanlage::BeforeInsertHook()
{
    VxPersAssetBasis::BeforeInsertHook();
    m_inPost = false;
}

void VxPersBankanlage::DoTransactionCommited()
{
    VxPersAssetBasis::DoTransactionCommited();
    GenerateUpToToday();
}

void VxPersBankanlage::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    FieldByName(AnlId).SetValue(GetNextNumber(AnlageTable, false));
    const Variant index = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetCurrencyId(int(Var::toInt64(index)));
    FieldByName(AnlGenUmsaetze).SetValue(0);
}

void VxPersBankanlage::BeforeEditHook()
{
    VxPersAssetBasis::BeforeEditHook();
    m_inPost = false;
    // The maturity before the user's first edit since the last run: moving it later or
    // clearing it lets the run recompute the interest from there.
    if (!m_generating && !m_oldMaturity.isValid())
        m_oldMaturity = FieldDate(*this, AnlFaellig);
}

void VxPersBankanlage::FieldChangedHook(CField &field)
{
    VxPersAssetBasis::FieldChangedHook(field);
    if (m_generating)
        return;
    const auto dayOf = [&](const QString &dayColumn) {
        FieldByName(dayColumn).SetValue(field.IsNull() ? Var::null()
                                                       : Variant(field.AsDate().day()));
    };
    if (is(field, AnlSpardatum)) {
        dayOf(AnlSparTag);
    } else if (is(field, AnlZinsdatum)) {
        dayOf(AnlZinsTag);
    } else if (is(field, AnlFaellig)) {
        const QDate now = field.IsNull() ? QDate() : field.AsDate();
        const QDate old =
            State() == CDataSetState::Edit ? dateOf(GetOldFieldValue(AnlFaellig)) : QDate();
        if (old.isValid() && (!now.isValid() || now > old))
            NoteRegenerateFrom(old);
        else if (now.isValid())
            NoteRegenerateFrom(now);
    }
}

void VxPersBankanlage::OnCalcFieldsHook()
{
    VxPersAssetBasis::OnCalcFieldsHook();
    if (GetId() <= 0)
        return;
    FieldByName(AktStand).SetValue(Var::fromMoney(GetCurrentBalance().value_or(Money())));
    FieldByName(SumEinz).SetValue(Var::fromMoney(GetDepositSum()));
}

// ---- cash flows ----

Money VxPersBankanlage::ToIndexCurrency(const QDate &date, Money amount)
{
    if (amount.isZero())
        return amount;
    VxWhrg *currency = GetCurrency();
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return currency->ToIndexCurrency(date, amount);
}

void VxPersBankanlage::forDeposits(bool currentRowOnly, const std::function<void()> &each)
{
    if (!Active() || RecordCount() == 0)
        return;
    if (currentRowOnly) {
        each();
        return;
    }
    const CBookmark mark = GetBookmark();
    try {
        for (First(); !Eof(); Next())
            each();
    } catch (...) {
        GotoBookmark(mark);
        throw;
    }
    GotoBookmark(mark);
}

void VxPersBankanlage::FillCashFlowsFromTransactions(int y1, int y2, bool currentRowOnly,
                                                     bool withProjection, const QList<int> &kinds,
                                                     int listYear)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    forDeposits(currentRowOnly, [&] {
        QDate latest;
        Money balance;
        for (const Gen::Txn &t : GetTransactions()->ReadRows()) {
            if (t.date.isValid() && (!latest.isValid() || t.date > latest)) {
                latest = t.date;
                balance = t.balance;
            }
            if (kinds.contains(t.kind) && t.date.isValid() && y2 <= t.date.year() &&
                t.date.year() <= y1)
                list->AddPayment(t.date, ToIndexCurrency(t.date, t.amount));
        }
        if (withProjection)
            ProjectSavingsInstalments(y1, y2, balance, true, latest, listYear);
    });
}

void VxPersBankanlage::ProjectSavingsInstalments(int fromYear, int toYear, Money balance,
                                                 bool withDates, const QDate &lastDate,
                                                 int listYear)
{
    const Money amount = FieldMoney(*this, AnlSparbetrag);
    const int day = FieldInt(*this, AnlSparTag);
    const int intervalId = FieldInt(*this, AnlSparIntervall);
    if (amount <= Money() || day <= 0 || intervalId <= 0 ||
        intervalId == MasterDataSchema::IntervallEinmalig)
        return;
    const int months = intervalMonths(GetSavingsInterval());
    if (months < 1)
        return;
    const Gen::Plan plan = GetPlan();
    QDate last = lastDate;
    if (withDates && plan.nextSavings.isValid() && (!last.isValid() || last < plan.nextSavings))
        last = plan.nextSavings;
    QDate d;
    if (last.isValid()) {
        if (day < last.day())
            d = IncMonthToDay(1, day, last);
        else
            d = QDate(last.year(), last.month(), std::min(day, last.daysInMonth()));
    } else {
        d = QDate(fromYear, 1, std::min(day, 31));
    }
    QDate e(toYear + 1, 1, std::min(day, 31));
    int n = 0;
    if (withDates && plan.maturity.isValid() && plan.maturity < e) {
        // The maturity day itself still saves: the instalments on or before it, the first one
        // included.
        e = plan.maturity;
        n = d <= e ? MonthsBetween(e, d) / months + 1 : 0;
    } else {
        n = MonthsBetween(e, d) / months;
    }
    VxPersAssetsLQ *list = GetCashFlowList();
    for (int k = 0; k < n; ++k) {
        const QDate date = IncMonthToDay(k * months, day, d);
        if (plan.target && balance + amount > *plan.target)
            continue;
        if (plan.maturity.isValid() && plan.maturity < date)
            continue;
        balance += amount;
        if (listYear > 0 && date.year() != listYear)
            continue;
        list->AddPayment(date, ToIndexCurrency(date, amount));
    }
}

Money VxPersBankanlage::GetLiquidityAmount(int year, int groupId, bool planMode,
                                           bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // The booked interest and payouts of a year count once the year is over.
    const int booked = Clock::Today() >= QDate(year, 12, 31) ? year : year - 1;
    switch (groupId) {
    case 12:
        if (planMode)
            forDeposits(currentRowOnly,
                        [&] { ProjectSavingsInstalments(year, year, Money(), false, QDate()); });
        else
            // Only the instalments of the year itself: those of the years before it still fill
            // a target sum but are not listed.
            FillCashFlowsFromTransactions(year, year, currentRowOnly, true, {1, 5}, year);
        return -list->Total();
    case 8:
        if (!planMode)
            FillCashFlowsFromTransactions(year, year, currentRowOnly, false, {2, 6});
        return -list->Total();
    case 5:
        if (planMode)
            FillCashFlowsFromTransactions(booked, booked, currentRowOnly, false, {4, 7});
        return list->Total();
    case 14:
        if (planMode)
            FillCashFlowsFromTransactions(booked, booked, currentRowOnly, false, {3});
        return list->Total();
    default:
        return Money();
    }
}

VxPersAssetsLQ *VxPersBankanlage::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    FillCashFlowsFromTransactions(fromYear, toYear, currentRowOnly, true, allKindsBut({4, 7}));
    return list;
}

VxPersAssetsLQ *VxPersBankanlage::GetPayoutCashFlows(int fromYear, int toYear)
{
    Q_UNUSED(fromYear);
    Q_UNUSED(toYear);
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    return list;
}

// ---- the asset base ----

void VxPersBankanlage::GetTransactionYears(int &firstYear, int &lastYear)
{
    AccountTransactionYears(*GetTransactions(), firstYear, lastYear);
}

void VxPersBankanlage::RefreshTaxYears()
{
    int first = 0;
    int last = 0;
    GetTransactionYears(first, last);
    MarkTaxYears(GetHolderPersonId(), first, last);
}

VxTaxPositions VxPersBankanlage::GetTaxPositions()
{
    VxTaxPositions positions;
    positions.set(5);
    positions.set(39);
    return positions;
}

void VxPersBankanlage::OpenForPerson(int personId, bool includeBeneficiary)
{
    Close();
    ClearConditions();
    RestrictToPersonAccounts(*Stmt(), TableAlias(), AnlKtoId, personId,
                             int(VxPersKtoTyp::Bankanlage));
    Reopen();
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

// Interest (kinds 4 and 7) is position 5 up to 2008 and 39 from 2009.
Money VxPersBankanlage::GetTaxValue(int positionId, int year)
{
    if (!((positionId == 5 && year <= 2008) || (positionId == 39 && year >= 2009)))
        return Money();
    Money sum;
    forDeposits(false, [&] {
        for (const Gen::Txn &t : GetTransactions()->ReadRows())
            if ((t.kind == 4 || t.kind == 7) && t.date.isValid() && t.date.year() == year)
                sum += ToIndexCurrency(t.date, t.amount);
    });
    return sum;
}

// Every amount but 0 is converted, a negative balance too: an amount of another currency
// must not reach the sums of the evaluations unconverted.
Money VxPersBankanlage::GetCurrentValue()
{
    return ToIndexCurrency(Clock::Today(), GetCurrentBalance().value_or(Money()));
}

int VxPersBankanlage::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    return 4;
}

int VxPersBankanlage::GetRiskClass()
{
    return FieldInt(*this, AnlRisikoklasse);
}

QString VxPersBankanlage::GetIdFieldName()
{
    return AnlId;
}

QString VxPersBankanlage::GetDescription()
{
    return GetAccount()->GetBankName();
}

QString VxPersBankanlage::GetContractNumber()
{
    return GetAccount()->GetAccountNumber();
}

QDate VxPersBankanlage::GetBeginDate()
{
    VxPersBankanlageKto *account = GetAccount();
    return account->Active() && account->RecordCount() > 0 ? account->GetOpeningDate() : QDate();
}

QDate VxPersBankanlage::GetEndDate()
{
    return FieldDate(*this, AnlFaellig);
}

Money VxPersBankanlage::GetInvestedAmount()
{
    return ToIndexCurrency(Clock::Today(), GetDepositSum());
}

Money VxPersBankanlage::GetVolume()
{
    const Money target = FieldMoney(*this, AnlZielsumme);
    return target > Money() ? ToIndexCurrency(GetBeginDate(), target) : target;
}

QString VxPersBankanlage::GetKindText()
{
    CDbTable *kind = GetKind();
    return kind->Active() && kind->RecordCount() > 0 ? FieldText(*kind, ArtBez) : QString();
}

Money VxPersBankanlage::GetContribution()
{
    const Money amount = FieldMoney(*this, AnlSparbetrag);
    return amount > Money() ? ToIndexCurrency(Clock::Today(), amount) : amount;
}

QString VxPersBankanlage::GetIntervalText()
{
    if (FieldInt(*this, AnlSparIntervall) <= 0)
        return QString();
    CDbTable *interval = GetSavingsInterval();
    return interval->Active() && interval->RecordCount() > 0
               ? FieldText(*interval, MasterDataSchema::IntervallBez)
               : QString();
}

QString VxPersBankanlage::GetThirdPartyText()
{
    return GetAccount()->GetThirdPartyText();
}

// Of the rate periods by first day, then last day, both descending, the first that began on or
// before today and ends after today (or never).
double VxPersBankanlage::GetCurrentRate()
{
    QList<Gen::RatePeriod> periods = ratePeriods();
    std::stable_sort(periods.begin(), periods.end(),
                     [](const Gen::RatePeriod &a, const Gen::RatePeriod &b) {
                         if (a.from != b.from)
                             return a.from > b.from;
                         return a.to > b.to;
                     });
    const QDate today = Clock::Today();
    for (const Gen::RatePeriod &p : std::as_const(periods))
        if ((!p.from.isValid() || p.from <= today) && (!p.to.isValid() || p.to > today))
            return p.rate.toDouble();
    return 0.0;
}

int VxPersBankanlage::GetHolderPersonId()
{
    VxPersBankanlageKto *account = GetAccount();
    return account->Active() && account->RecordCount() > 0 ? account->GetPersonId() : 0;
}

// ---- transactions ----

VxPersBankanlageUmsatz::VxPersBankanlageUmsatz(QObject *parent)
    : VxAccountTxnTable(DepositTxnColumns(), parent)
{
}

VxPersBankanlage *VxPersBankanlageUmsatz::GetDeposit()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *deposit = dynamic_cast<VxPersBankanlage *>(relation->Master))
            return deposit;
    if (!m_relatedDeposit)
        m_relatedDeposit = static_cast<VxPersBankanlage *>(
            AddRelatedTable(AnlageTable, AnlId, UmsatzAnlId, AnlageTable));
    RefreshDetail(m_relatedDeposit);
    return m_relatedDeposit;
}

VxAccountTxnOwner *VxPersBankanlageUmsatz::GetOwner()
{
    return GetDeposit();
}

std::unique_ptr<VxAccountTxnTable> VxPersBankanlageUmsatz::CreateFresh() const
{
    return std::make_unique<VxPersBankanlageUmsatz>();
}

int VxPersBankanlageUmsatz::GetId() const
{
    return FieldInt(*this, UmsatzId);
}

void VxPersBankanlageUmsatz::SetDepositId(int depositId)
{
    SetFieldByName(*this, UmsatzAnlId, depositId);
}

// ---- rate periods ----

VxPersBankanlageKond::VxPersBankanlageKond(QObject *parent) : CDbTable(parent)
{
    SetTableName(KondTable);
    SelectAllColumns();
}

int VxPersBankanlageKond::GetId() const
{
    return FieldInt(*this, KondId);
}

void VxPersBankanlageKond::SetDepositId(int depositId)
{
    SetFieldByName(*this, KondAnlId, depositId);
}

QList<Gen::RatePeriod> VxPersBankanlageKond::AllPeriods() const
{
    QList<Gen::RatePeriod> periods;
    if (!Active())
        return periods;
    const QVariantList from = GetFieldValues(KondVon).toList();
    const QVariantList to = GetFieldValues(KondBis).toList();
    const QVariantList rate = GetFieldValues(KondSatz).toList();
    for (qsizetype i = 0; i < rate.size(); ++i)
        periods.append({dateOf(i < from.size() ? from.at(i) : QVariant()),
                        dateOf(i < to.size() ? to.at(i) : QVariant()), Var::toMoney(rate.at(i))});
    return periods;
}

void VxPersBankanlageKond::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    FieldByName(KondId).SetValue(GetNextNumber(KondTable, false));
}

// A rate outside 0..100 percent is replaced by the nearer bound, without a message.
void VxPersBankanlageKond::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (!is(field, KondSatz) || field.IsNull())
        return;
    const Money value = field.AsMoney();
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        throw VxAbort();
    }
}

void RegisterDepositsData()
{
    RegisterDepositsDbSchema();
    RegisterDbTableClass<VxPersBankanlageKto>(QStringLiteral("VxPersBankanlageKto"));
    RegisterDbTableClass<VxPersBankanlage>(AnlageTable);
    RegisterDbTableClass<VxPersBankanlageUmsatz>(UmsatzTable);
    RegisterDbTableClass<VxPersBankanlageKond>(KondTable);
}
