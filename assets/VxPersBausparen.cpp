#include "assets/VxPersBausparen.h"

#include "Clock.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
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
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace BuildingSocietySchema;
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

Variant dateValue(const QDate &date)
{
    return date.isValid() ? Variant(date) : Var::null();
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

std::optional<Money> readLatestBalance(int contractId)
{
    std::optional<Money> balance;
    VxPreparedRead::Run(
        QStringLiteral("VxPersBSV.LatestBalance"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(AktUmsatzView, t1);
            VxPreparedRead::AddColumn(*stmt, UmsatzStand, t1);
            VxPreparedRead::AddCondition(*stmt, t1, UmsatzBSVId, QStringLiteral("="),
                                         QStringLiteral("Val_VxPersBSVUmsatzBSVId"),
                                         VxPreparedRead::Arg(0));
            return stmt;
        },
        {contractId},
        [&](const QSqlQuery &row) {
            if (!balance)
                balance = Var::toMoney(row.value(0));
        });
    return balance;
}

// The first contract of an account: its key and allocation date.
std::pair<int, QDate> firstContractOfAccount(int accountId)
{
    std::pair<int, QDate> found{0, QDate()};
    VxPreparedRead::Run(
        QStringLiteral("VxPersBSV.FirstOfAccount"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(BSVTable, t1);
            VxPreparedRead::AddColumn(*stmt, Id, t1);
            VxPreparedRead::AddColumn(*stmt, ZugeteiltAm, t1);
            VxPreparedRead::AddCondition(*stmt, t1, KtoId, QStringLiteral("="),
                                         QStringLiteral("Val_KtoId"), VxPreparedRead::Arg(0));
            stmt->AddSort(Id);
            return stmt;
        },
        {accountId},
        [&](const QSqlQuery &row) {
            if (found.first == 0)
                found = {row.value(0).toInt(), dateOf(row.value(1))};
        });
    return found;
}

// The percentage of an amount, exact and rounded once to cents, half to even.
Money percentOf(Money amount, Money percent)
{
    // Units are 1/10000: the product over 10^4 x 10^4 x 100 is the amount, over 10^8 cents.
    const __int128 product = __int128(amount.units()) * __int128(percent.units());
    constexpr __int128 perCent = 100000000;
    __int128 cents = product / perCent;
    __int128 rest = product % perCent;
    if (rest < 0)
        rest = -rest;
    if (2 * rest > perCent || (2 * rest == perCent && cents % 2 != 0))
        cents += product < 0 ? -1 : 1;
    return Money::fromUnits(std::int64_t(cents) * (Money::Scale / 100));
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

const VxAccountTxnColumns &BuildingSocietyTxnColumns()
{
    static const VxAccountTxnColumns columns{.table = UmsatzTable,
                                             .id = UmsatzId,
                                             .owner = UmsatzBSVId,
                                             .date = UmsatzDatum,
                                             .kind = UmsatzBez,
                                             .amount = UmsatzBetrag,
                                             .balance = UmsatzStand,
                                             .savings = UmsatzIstSpar,
                                             .interest = UmsatzIstZins,
                                             .user = UmsatzBenutzerDef};
    return columns;
}

// ---- the account ----

VxPersBSVKto::VxPersBSVKto(QObject *parent) : VxPersAssetKto(parent)
{
    using namespace PersonsSchema;
    CStmt &stmt = *Stmt();
    if (!stmt.FindAttribute(PersKtoTypId))
        stmt.AddAttribute(PersKtoTypId, true)
            ->AddItem(StmtItemKind::Column, TableAlias(), PersKtoTypId);
    const QString value = QStringLiteral("Val_VxPersKtoTypId");
    stmt.SetLiteral(value, int(VxPersKtoTyp::Bausparen));
    stmt.AddCondition(PersKtoTypId, QStringLiteral("="), value, StmtCondKind::Compare, true);
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
}

VxPersBSV *VxPersBSVKto::GetContracts()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *contracts = dynamic_cast<VxPersBSV *>(relation->Master))
            return contracts;
    if (!m_contracts)
        m_contracts = static_cast<VxPersBSV *>(
            AddRelatedTable(BSVTable, KtoId, PersonsSchema::PersKtoId, BSVTable));
    RefreshDetail(m_contracts);
    return m_contracts;
}

void VxPersBSVKto::RefreshTaxYears(int oldPersonId)
{
    RefreshAssetTaxYears(*GetContracts(), oldPersonId);
}

void VxPersBSVKto::AfterInsertHook()
{
    VxPersAssetKto::AfterInsertHook();
    SetTypeId(VxPersKtoTyp::Bausparen);
}

// The balance of the account's contract, read by key (the row being calculated need not be the
// current one); from the allocation date on the contract's own calculation (the building loan).
void VxPersBSVKto::OnCalcFieldsHook()
{
    VxPersAssetKto::OnCalcFieldsHook();
    const int accountId = FieldInt(*this, PersonsSchema::PersKtoId);
    const auto [contractId, allocation] = firstContractOfAccount(accountId);
    Money balance;
    if (contractId > 0) {
        if (allocation.isValid() && Clock::Today() >= allocation) {
            VxPersBSV *contracts = GetContracts();
            if (contracts->Active() && contracts->Locate(Id, contractId))
                balance = FieldMoney(*contracts, AktStand);
        } else {
            balance = readLatestBalance(contractId).value_or(Money());
        }
    }
    FieldByName(AktStand).SetValue(Var::fromMoney(balance));
}

// ---- the contract ----

VxPersBSV::VxPersBSV(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(BSVTable);
    SelectAllColumns();
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(SumEinz, CFieldType::Bcd, 18, 2);
}

VxPersBSVKto *VxPersBSV::GetAccount()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *account = dynamic_cast<VxPersBSVKto *>(relation->Master))
            return account;
    if (!m_account)
        m_account = static_cast<VxPersBSVKto *>(AddRelatedTable(QStringLiteral("VxPersBSVKto"),
                                                                PersonsSchema::PersKtoId, KtoId,
                                                                PersonsSchema::PersKtoTable));
    RefreshDetail(m_account);
    return m_account;
}

VxPersBSVUmsatz *VxPersBSV::GetTransactions()
{
    if (!m_transactions)
        m_transactions = static_cast<VxPersBSVUmsatz *>(
            AddRelatedTable(UmsatzTable, UmsatzBSVId, Id, UmsatzTable));
    RefreshDetail(m_transactions);
    return m_transactions;
}

CDbTable *VxPersBSV::GetSavingsInterval()
{
    using namespace MasterDataSchema;
    if (!m_savingsInterval)
        m_savingsInterval = AddRelatedTable(QString(), IntervallId, SparIntervall, IntervallTable);
    RefreshDetail(m_savingsInterval);
    return m_savingsInterval;
}

std::optional<Money> VxPersBSV::GetLatestTransaction()
{
    const int id = GetId();
    return id > 0 ? readLatestBalance(id) : std::nullopt;
}

VxPersKredit *VxPersBSV::GetLoan()
{
    if (!m_loan)
        m_loan = static_cast<VxPersKredit *>(AddRelatedTable(
            LoansSchema::KreditTable, LoansSchema::KreditId, KreditId, LoansSchema::KreditTable));
    RefreshDetail(m_loan);
    return m_loan;
}

VxWhrg *VxPersBSV::GetCurrency()
{
    if (!m_currency)
        m_currency = static_cast<VxWhrg *>(AddRelatedTable(
            CurrencySchema::WhrgTable, CurrencySchema::WhrgId, Whrg, CurrencySchema::WhrgTable));
    RefreshDetail(m_currency);
    return m_currency;
}

Money VxPersBSV::GetDepositSum()
{
    Money sum;
    const int id = GetId();
    if (id <= 0)
        return sum;
    VxPreparedRead::Run(
        QStringLiteral("VxPersBSV.DepositSum"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(UmsatzTable, t1);
            VxPreparedRead::AddColumn(*stmt, UmsatzBSVId, t1);
            CStmtAttribute *total = stmt->AddAttribute(PersBSVEinz);
            total->AddItem(StmtItemKind::Sum, QString());
            total->AddItem(StmtItemKind::OpenBracket, QString());
            total->AddItem(StmtItemKind::Column, t1, UmsatzBetrag);
            total->AddItem(StmtItemKind::CloseBracket, QString());
            stmt->SetLiteral(QStringLiteral("Val_VxPersBSVUmsatzBSVId"), VxPreparedRead::Arg(0));
            stmt->AddCondition(UmsatzBSVId, QStringLiteral("="),
                               QStringLiteral("Val_VxPersBSVUmsatzBSVId"));
            // Interest (4, 7) and kind 3 are no deposits.
            stmt->AddAttribute(UmsatzBez, true)->AddItem(StmtItemKind::Column, t1, UmsatzBez);
            const QString kinds = QStringLiteral("Val_VxPersBSVUmsatzBez");
            CStmtAttribute *list = stmt->AddAttribute(kinds, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), Variant(QVariantList{4, 7, 3}));
            list->AddItem(StmtItemKind::CloseBracket, QString());
            stmt->AddCondition(UmsatzBez, QStringLiteral("NOT IN"), kinds);
            stmt->AddGroup(UmsatzBSVId);
            return stmt;
        },
        {id}, [&](const QSqlQuery &row) { sum = Var::toMoney(row.value(1)); });
    return sum;
}

// ---- columns ----

int VxPersBSV::GetId() const
{
    return FieldInt(*this, Id);
}

int VxPersBSV::GetAccountId() const
{
    return FieldInt(*this, KtoId);
}

Money VxPersBSV::GetContractSum() const
{
    return FieldMoney(*this, Summe);
}

std::optional<Money> VxPersBSV::GetTargetSavings() const
{
    const CField *target = FindField(Ansparsumme);
    if (!target || target->IsNull())
        return std::nullopt;
    return target->AsMoney();
}

Money VxPersBSV::GetCreditRate() const
{
    return FieldMoney(*this, Habensatz);
}

int VxPersBSV::GetRiskClassId() const
{
    return FieldInt(*this, Risikoklasse);
}

int VxPersBSV::GetLoanId() const
{
    return FieldInt(*this, KreditId);
}

Money VxPersBSV::GetSavingsAmount() const
{
    return FieldMoney(*this, Sparbetrag);
}

int VxPersBSV::GetSavingsIntervalId() const
{
    return FieldInt(*this, SparIntervall);
}

QDate VxPersBSV::GetNextSavingsDate() const
{
    return FieldDate(*this, Spardatum);
}

bool VxPersBSV::GetGenerateSavings() const
{
    return FieldInt(*this, GenSparumsaetze) != 0;
}

QDate VxPersBSV::GetNextInterestDate() const
{
    return FieldDate(*this, Zinsdatum);
}

QDate VxPersBSV::GetAllocationDate() const
{
    return FieldDate(*this, ZugeteiltAm);
}

int VxPersBSV::GetCurrencyId() const
{
    return FieldInt(*this, Whrg);
}

int VxPersBSV::GetSavingsDay() const
{
    return FieldInt(*this, SparTag);
}

bool VxPersBSV::GetGenerateInterest() const
{
    return FieldInt(*this, GenZins) != 0;
}

void VxPersBSV::SetId(int id)
{
    SetFieldByName(*this, Id, id);
}

void VxPersBSV::SetAccountId(int accountId)
{
    SetFieldByName(*this, KtoId, accountId);
}

void VxPersBSV::SetTargetSavings(std::optional<Money> target)
{
    SetFieldByName(*this, Ansparsumme, target ? Var::fromMoney(*target) : Var::null());
}

void VxPersBSV::SetLoanId(int loanId)
{
    SetFieldByName(*this, KreditId, loanId > 0 ? Variant(loanId) : Var::null());
}

void VxPersBSV::SetNextSavingsDate(const QDate &date)
{
    SetFieldByName(*this, Spardatum, dateValue(date));
}

void VxPersBSV::SetGenerateSavings(bool on)
{
    SetFieldByName(*this, GenSparumsaetze, on ? 1 : 0);
}

void VxPersBSV::SetNextInterestDate(const QDate &date)
{
    SetFieldByName(*this, Zinsdatum, dateValue(date));
}

void VxPersBSV::SetCurrencyId(int currencyId)
{
    SetFieldByName(*this, Whrg, currencyId > 0 ? Variant(currencyId) : Var::null());
}

void VxPersBSV::SetSavingsDay(int day)
{
    SetFieldByName(*this, SparTag, day > 0 ? Variant(day) : Var::null());
}

void VxPersBSV::SetGenerateInterest(bool on)
{
    SetFieldByName(*this, GenZins, on ? 1 : 0);
}

int VxPersBSV::intervalMonths()
{
    if (GetSavingsIntervalId() <= 0)
        return -1;
    CDbTable *interval = GetSavingsInterval();
    if (!interval->Active() || interval->RecordCount() == 0)
        return -1;
    return FieldInt(*interval, MasterDataSchema::IntervallAnzMon);
}

QDate VxPersBSV::openingDate()
{
    if (GetAccountId() <= 0)
        return {};
    VxPersBSVKto *account = GetAccount();
    return account->Active() && account->RecordCount() > 0 ? account->GetOpeningDate() : QDate();
}

Gen::Plan VxPersBSV::GetPlan()
{
    Gen::Plan plan;
    plan.generateSavings = GetGenerateSavings();
    plan.savingsAmount = GetSavingsAmount();
    plan.savingsMonths = intervalMonths();
    plan.nextSavings = GetNextSavingsDate();
    plan.savingsDay = GetSavingsDay();
    plan.target = GetTargetSavings();
    plan.nextInterest = GetNextInterestDate();
    plan.interestMonths = Gen::BuildingSocietyRules::InterestMonths;
    plan.interestDay = Gen::BuildingSocietyRules::InterestDay;
    plan.maturity = GetAllocationDate();
    return plan;
}

Gen::BuildingSocietyRules VxPersBSV::GetRules()
{
    return Gen::BuildingSocietyRules(openingDate(), GetGenerateInterest());
}

// ---- generation ----

void VxPersBSV::GenerateTransactions()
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
        if (!m_generating) {
            Gen::RunInput input;
            input.regenerateFrom = m_regenerateFrom;
            input.oldMaturity = m_oldAllocation;
            runAndApply(std::move(input));
        }
    } catch (...) {
        // The form's hour-glass ends also when the run fails; the from date stays for the next.
        if (OnAfterGenerate)
            OnAfterGenerate(*this);
        throw;
    }
    m_regenerateFrom = QDate();
    m_oldAllocation = QDate();
    m_oldAllocationTaken = false;
    if (OnAfterGenerate)
        OnAfterGenerate(*this);
}

QDate VxPersBSV::GenerateSavingsTransactions()
{
    if (m_generating || !Active() || RecordCount() == 0)
        return {};
    Gen::RunInput input;
    input.interest = false;
    return runAndApply(std::move(input)).savingsFrom;
}

void VxPersBSV::GenerateInterestTransactions(const QDate &from)
{
    if (m_generating || !Active() || RecordCount() == 0)
        return;
    if (GetTransactions()->State() != CDataSetState::Browse)
        return;
    Gen::RunInput input;
    input.savings = false;
    input.interestFrom = from;
    input.oldMaturity = m_oldAllocation;
    runAndApply(std::move(input));
}

Gen::RunResult VxPersBSV::runAndApply(Gen::RunInput input)
{
    input.plan = GetPlan();
    input.rates = {{QDate(), QDate(), GetCreditRate()}};
    const Gen::BuildingSocietyRules rules = GetRules();
    return RunAccountGeneration(*this, *this, *GetTransactions(),
                                {.key = Id, .nextSavings = Spardatum, .nextInterest = Zinsdatum},
                                std::move(input), rules);
}

double VxPersBSV::InterestForPeriod(const QDate &first, const QDate &last)
{
    const Gen::Plan plan = GetPlan();
    const Gen::BuildingSocietyRules rules = GetRules();
    return Gen::InterestForPeriod(GetTransactions()->ReadRows(),
                                  {{QDate(), QDate(), GetCreditRate()}}, first, last,
                                  Clock::Today(), rules.SegmentCuts(plan), rules.EarningDays(plan))
        .value();
}

QDate VxPersBSV::GetLastInterestDateBefore(const QDate &date)
{
    return Gen::LastInterestDate(GetTransactions()->ReadRows(), date);
}

QDate VxPersBSV::GetNextInterestDateAfter(const QDate &date)
{
    return Gen::NextInterestDate(GetTransactions()->ReadRows(), GetPlan(), date);
}

QDate VxPersBSV::GetFirstTransactionDate()
{
    return Gen::FirstTransactionDate(GetTransactions()->ReadRows());
}

QDate VxPersBSV::GetLastGeneratedInterestDateFrom(const QDate &date)
{
    QDate last;
    for (const Gen::Txn &t : GetTransactions()->ReadRows())
        if (t.interest && !t.user && t.date.isValid() && t.date >= date)
            last = std::max(last, t.date);
    return last;
}

QDate VxPersBSV::GetLastGeneratedSavingsDateFrom(const QDate &date)
{
    return Gen::LastGeneratedSavingsDate(GetTransactions()->ReadRows(), date);
}

QDate VxPersBSV::DeleteGeneratedInterestFrom(const QDate &date)
{
    VxPersBSVUmsatz *txns = GetTransactions();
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

void VxPersBSV::NoteTaxYear(int year)
{
    if (m_generating)
        return;
    MarkTaxYears(GetHolderPersonId(), year, year);
}

void VxPersBSV::NoteRegenerateFrom(const QDate &date)
{
    if (date.isValid() && (!m_regenerateFrom.isValid() || m_regenerateFrom > date))
        m_regenerateFrom = date;
}

// ---- hooks ----

void VxPersBSV::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    FieldByName(Id).SetValue(GetNextNumber(BSVTable, false));
    const Variant index = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetCurrencyId(int(Var::toInt64(index)));
    FieldByName(GenSparumsaetze).SetValue(0);
    FieldByName(GenZins).SetValue(0);
}

void VxPersBSV::BeforeInsertHook()
{
    VxPersAssetBasis::BeforeInsertHook();
    m_inPost = false;
}

void VxPersBSV::BeforeEditHook()
{
    VxPersAssetBasis::BeforeEditHook();
    m_inPost = false;
    // The allocation date before the user's first edit since the last run: moving it later or
    // removing it lets the run recompute the interest from there.
    if (!m_generating && !m_oldAllocationTaken) {
        m_oldAllocation = GetAllocationDate();
        m_oldAllocationTaken = true;
    }
}

// The first post of a contract without a next interest date takes 31 December of the year the
// account was opened.
void VxPersBSV::BeforePostHook()
{
    VxPersAssetBasis::BeforePostHook();
    if (!GetNextInterestDate().isValid()) {
        const QDate opening = openingDate();
        if (opening.isValid())
            SetNextInterestDate(QDate(opening.year(), 12, 31));
    }
    m_inPost = true;
}

void VxPersBSV::AfterPostHook()
{
    VxPersAssetBasis::AfterPostHook();
    m_inPost = false;
    GenerateTransactions();
}

void VxPersBSV::OnPostErrorHook(const VxError &error, CDataAction &action)
{
    VxPersAssetBasis::OnPostErrorHook(error, action);
    m_inPost = false;
}

void VxPersBSV::CurrentRecordChanged()
{
    VxPersAssetBasis::CurrentRecordChanged();
    if (!m_inPost)
        GenerateTransactions();
}

void VxPersBSV::DoTransactionCommited()
{
    VxPersAssetBasis::DoTransactionCommited();
    GenerateTransactions();
}

void VxPersBSV::FieldChangedHook(CField &field)
{
    VxPersAssetBasis::FieldChangedHook(field);
    if (is(field, BesparungPrz)) {
        const Money sum = GetContractSum();
        if (sum > Money() && !field.IsNull())
            SetTargetSavings(percentOf(sum, field.AsMoney()));
        return;
    }
    if (m_generating)
        return;
    if (is(field, Spardatum)) {
        FieldByName(SparTag).SetValue(field.IsNull() ? Var::null() : Variant(field.AsDate().day()));
    } else if (is(field, ZugeteiltAm)) {
        // The earlier of the old and the new allocation date: interest is due again from there.
        const QDate now = field.IsNull() ? QDate() : field.AsDate();
        const QDate old =
            State() == CDataSetState::Edit ? dateOf(GetOldFieldValue(ZugeteiltAm)) : QDate();
        if (old.isValid() && (!now.isValid() || now > old))
            NoteRegenerateFrom(old);
        else if (now.isValid())
            NoteRegenerateFrom(now);
    }
}

// From the allocation date on the balance is the building loan's, in the contract's currency.
void VxPersBSV::OnCalcFieldsHook()
{
    VxPersAssetBasis::OnCalcFieldsHook();
    Money balance;
    Money deposits;
    if (GetId() > 0) {
        const QDate allocation = GetAllocationDate();
        const QDate today = Clock::Today();
        if (allocation.isValid() && today >= allocation) {
            if (GetLoanId() > 0) {
                VxPersKredit *loan = GetLoan();
                if (loan->Active() && loan->RecordCount() > 0)
                    balance = FromIndexCurrency(today, loan->GetCurrentValue()).rounded(2);
            }
        } else {
            balance = GetLatestTransaction().value_or(Money());
        }
        deposits = GetDepositSum();
    }
    FieldByName(AktStand).SetValue(Var::fromMoney(balance));
    FieldByName(SumEinz).SetValue(Var::fromMoney(deposits));
}

// ---- cash flows ----

Money VxPersBSV::ToIndexCurrency(const QDate &date, Money amount)
{
    if (amount.isZero())
        return amount;
    VxWhrg *currency = GetCurrency();
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return currency->ToIndexCurrency(date, amount);
}

Money VxPersBSV::FromIndexCurrency(const QDate &date, Money amount)
{
    if (amount.isZero())
        return amount;
    VxWhrg *currency = GetCurrency();
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return currency->FromIndexCurrency(date, amount);
}

void VxPersBSV::forContracts(bool currentRowOnly, const std::function<void()> &each)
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

void VxPersBSV::FillCashFlows(int y1, int y2, bool currentRowOnly, bool withProjection,
                              const QList<int> &kinds, int listYear)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    forContracts(currentRowOnly, [&] {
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
            ProjectInstalments(y1, y2, latest, true, balance, listYear);
    });
}

void VxPersBSV::ProjectInstalments(int fromYear, int toYear, const QDate &lastDate,
                                   bool fromBookedRows, Money balance, int listYear)
{
    const Money amount = GetSavingsAmount();
    const int day = GetSavingsDay();
    const int intervalId = GetSavingsIntervalId();
    if (amount <= Money() || day <= 0 || intervalId <= 0 ||
        intervalId == MasterDataSchema::IntervallEinmalig)
        return;
    const int months = intervalMonths();
    if (months < 1)
        return;
    const QDate next = GetNextSavingsDate();
    const QDate allocation = GetAllocationDate();
    const std::optional<Money> target = GetTargetSavings();
    QDate last = lastDate;
    if (fromBookedRows && next.isValid() && (!last.isValid() || next > last))
        last = next;
    QDate start;
    if (!last.isValid())
        start = QDate(fromYear, 1, std::min(day, 31));
    else if (last.day() <= day)
        start = QDate(last.year(), last.month(), std::min(day, last.daysInMonth()));
    else
        start = IncMonthToDay(1, day, last);
    QDate end(toYear + 1, 1, std::min(day, 31));
    int count = 0;
    if (fromBookedRows && allocation.isValid() && allocation < end) {
        // The allocation day itself still saves: the instalments on or before it, the first
        // one included.
        end = allocation;
        count = start <= end ? MonthsBetween(end, start) / months + 1 : 0;
    } else {
        count = MonthsBetween(end, start) / months;
    }
    VxPersAssetsLQ *list = GetCashFlowList();
    for (int k = 0; k < count; ++k) {
        if (target && balance + amount > *target)
            continue;
        const QDate date = IncMonthToDay(k * months, day, start);
        if (allocation.isValid() && allocation < date)
            continue;
        balance += amount;
        if (listYear > 0 && date.year() != listYear)
            continue;
        list->AddPayment(date, ToIndexCurrency(date, amount));
    }
}

Money VxPersBSV::GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // The booked interest and payouts of a year count once the year is over.
    const int booked = Clock::Today() >= QDate(year, 12, 31) ? year : year - 1;
    switch (groupId) {
    case 12:
        if (planMode)
            forContracts(currentRowOnly,
                         [&] { ProjectInstalments(year, year, QDate(), false, Money()); });
        else
            // Only the instalments of the year itself: those of the years before it still fill
            // the savings target but are not listed.
            FillCashFlows(year, year, currentRowOnly, true, {1, 5}, year);
        return -list->Total();
    case 8:
        if (!planMode)
            FillCashFlows(year, year, currentRowOnly, false, {2, 6});
        return -list->Total();
    case 5:
        if (planMode)
            FillCashFlows(booked, booked, currentRowOnly, false, {4, 7});
        return list->Total();
    case 14:
        if (planMode)
            FillCashFlows(booked, booked, currentRowOnly, false, {3});
        return list->Total();
    default:
        return Money();
    }
}

VxPersAssetsLQ *VxPersBSV::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    FillCashFlows(fromYear, toYear, currentRowOnly, true, allKindsBut({4, 7}));
    return list;
}

VxPersAssetsLQ *VxPersBSV::GetPayoutCashFlows(int fromYear, int toYear)
{
    Q_UNUSED(fromYear);
    Q_UNUSED(toYear);
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    return list;
}

// ---- the asset base ----

void VxPersBSV::GetTransactionYears(int &firstYear, int &lastYear)
{
    AccountTransactionYears(*GetTransactions(), firstYear, lastYear);
}

void VxPersBSV::RefreshTaxYears()
{
    int first = 0;
    int last = 0;
    GetTransactionYears(first, last);
    MarkTaxYears(GetHolderPersonId(), first, last);
}

VxTaxPositions VxPersBSV::GetTaxPositions()
{
    VxTaxPositions positions;
    positions.set(5);
    positions.set(39);
    return positions;
}

void VxPersBSV::OpenForPerson(int personId, bool includeBeneficiary)
{
    Close();
    ClearConditions();
    RestrictToPersonAccounts(*Stmt(), TableAlias(), KtoId, personId, int(VxPersKtoTyp::Bausparen));
    Reopen();
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

// Interest (kinds 4 and 7) is position 5 up to 2008 and 39 from 2009.
Money VxPersBSV::GetTaxValue(int positionId, int year)
{
    if (!((positionId == 5 && year <= 2008) || (positionId == 39 && year >= 2009)))
        return Money();
    Money sum;
    forContracts(false, [&] {
        for (const Gen::Txn &t : GetTransactions()->ReadRows())
            if ((t.kind == 4 || t.kind == 7) && t.date.isValid() && t.date.year() == year)
                sum += ToIndexCurrency(t.date, t.amount);
    });
    return sum;
}

// After the allocation date the contract is worth nothing (the loan carries the debt). Up to
// and on it the savings balance of the latest transaction counts, not the calculated balance,
// which on the allocation day already holds the loan; a negative balance counts as 0.
Money VxPersBSV::GetCurrentValue()
{
    const QDate today = Clock::Today();
    const QDate allocation = GetAllocationDate();
    if (allocation.isValid() && today > allocation)
        return Money();
    const Money balance = allocation.isValid() ? GetLatestTransaction().value_or(Money())
                                               : FieldMoney(*this, AktStand);
    return balance > Money() ? ToIndexCurrency(today, balance) : Money();
}

int VxPersBSV::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    return 7;
}

int VxPersBSV::GetRiskClass()
{
    return GetRiskClassId();
}

QString VxPersBSV::GetIdFieldName()
{
    return Id;
}

QString VxPersBSV::GetDescription()
{
    return GetAccount()->GetBankName();
}

QString VxPersBSV::GetContractNumber()
{
    return GetAccount()->GetAccountNumber();
}

QDate VxPersBSV::GetBeginDate()
{
    return openingDate();
}

QDate VxPersBSV::GetEndDate()
{
    return GetAllocationDate();
}

// Every amount but 0 is converted, a negative sum too: an amount of another currency must not
// reach the sums of the evaluations unconverted.
Money VxPersBSV::GetInvestedAmount()
{
    return ToIndexCurrency(Clock::Today(), GetDepositSum());
}

Money VxPersBSV::GetVolume()
{
    const Money sum = GetContractSum();
    return sum > Money() ? ToIndexCurrency(GetBeginDate(), sum) : sum;
}

Money VxPersBSV::GetContribution()
{
    const Money amount = GetSavingsAmount();
    return amount > Money() ? ToIndexCurrency(GetBeginDate(), amount) : amount;
}

QString VxPersBSV::GetIntervalText()
{
    if (GetSavingsIntervalId() <= 0)
        return QString();
    CDbTable *interval = GetSavingsInterval();
    return interval->Active() && interval->RecordCount() > 0
               ? FieldText(*interval, MasterDataSchema::IntervallBez)
               : QString();
}

QString VxPersBSV::GetThirdPartyText()
{
    return GetAccount()->GetThirdPartyText();
}

double VxPersBSV::GetCurrentRate()
{
    return GetCreditRate().toDouble();
}

int VxPersBSV::GetHolderPersonId()
{
    if (GetAccountId() <= 0)
        return 0;
    VxPersBSVKto *account = GetAccount();
    return account->Active() && account->RecordCount() > 0 ? account->GetPersonId() : 0;
}

// ---- transactions ----

VxPersBSVUmsatz::VxPersBSVUmsatz(QObject *parent)
    : VxAccountTxnTable(BuildingSocietyTxnColumns(), parent)
{
}

VxPersBSV *VxPersBSVUmsatz::GetContract()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *contract = dynamic_cast<VxPersBSV *>(relation->Master))
            return contract;
    if (!m_relatedContract)
        m_relatedContract =
            static_cast<VxPersBSV *>(AddRelatedTable(BSVTable, Id, UmsatzBSVId, BSVTable));
    RefreshDetail(m_relatedContract);
    return m_relatedContract;
}

VxAccountTxnOwner *VxPersBSVUmsatz::GetOwner()
{
    return GetContract();
}

std::unique_ptr<VxAccountTxnTable> VxPersBSVUmsatz::CreateFresh() const
{
    return std::make_unique<VxPersBSVUmsatz>();
}

int VxPersBSVUmsatz::GetId() const
{
    return FieldInt(*this, UmsatzId);
}

int VxPersBSVUmsatz::GetContractId() const
{
    return FieldInt(*this, UmsatzBSVId);
}

QDate VxPersBSVUmsatz::GetDate() const
{
    return FieldDate(*this, UmsatzDatum);
}

Money VxPersBSVUmsatz::GetAmount() const
{
    return FieldMoney(*this, UmsatzBetrag);
}

Money VxPersBSVUmsatz::GetBalance() const
{
    return FieldMoney(*this, UmsatzStand);
}

bool VxPersBSVUmsatz::GetUserDefined() const
{
    return FieldInt(*this, UmsatzBenutzerDef) != 0;
}

int VxPersBSVUmsatz::GetKindId() const
{
    return FieldInt(*this, UmsatzBez);
}

void VxPersBSVUmsatz::SetId(int id)
{
    SetFieldByName(*this, UmsatzId, id);
}

void VxPersBSVUmsatz::SetContractId(int contractId)
{
    SetFieldByName(*this, UmsatzBSVId, contractId);
}

void VxPersBSVUmsatz::SetDate(const QDate &date)
{
    SetFieldByName(*this, UmsatzDatum, dateValue(date));
}

void VxPersBSVUmsatz::SetAmount(Money amount)
{
    SetFieldByName(*this, UmsatzBetrag, Var::fromMoney(amount));
}

void VxPersBSVUmsatz::SetBalance(Money balance)
{
    SetFieldByName(*this, UmsatzStand, Var::fromMoney(balance));
}

void VxPersBSVUmsatz::SetIsSavings(bool on)
{
    SetFieldByName(*this, UmsatzIstSpar, on ? 1 : 0);
}

void VxPersBSVUmsatz::SetIsInterest(bool on)
{
    SetFieldByName(*this, UmsatzIstZins, on ? 1 : 0);
}

void VxPersBSVUmsatz::SetUserDefined(bool on)
{
    SetFieldByName(*this, UmsatzBenutzerDef, on ? 1 : 0);
}

void VxPersBSVUmsatz::SetKindId(int kind)
{
    SetFieldByName(*this, UmsatzBez, kind);
}

void RegisterBuildingSocietyData()
{
    RegisterBuildingSocietyDbSchema();
    RegisterDbTableClass<VxPersBSVKto>(QStringLiteral("VxPersBSVKto"));
    RegisterDbTableClass<VxPersBSV>(BSVTable);
    RegisterDbTableClass<VxPersBSVUmsatz>(UmsatzTable);
}
