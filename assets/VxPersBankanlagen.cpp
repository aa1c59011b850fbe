/*
 * Implements bank deposits on four table classes: the deposit account, kept to its account type;
 * the deposit itself as an account-based asset; its transactions; and its interest-rate periods.
 * Each class reaches its related tables lazily: it answers its master when it is the detail of a
 * matching class, else it creates the related table on first use and refreshes it on every call. A
 * balance is read by key from the current-transaction view, which lets the account and the deposit
 * fill their calculated balance column for any row. Within a read scope the deposit remembers that
 * balance per deposit id. The asset answers convert stored amounts into the index currency, mostly
 * at today.
 */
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
#include "persons/VxReadScope.h"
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

// Field names are matched against the schema constants without regard to case.
bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

// Runs the balance statement with the deposit id as its only argument. An empty result means no
// row was found, which callers can tell apart from a balance of 0.
std::optional<Money> readCurrentBalance(int depositId)
{
    std::optional<Money> balance;
    // The deposit's key is the program's own: one text statement where preparing costs round
    // trips.
    VxPreparedRead::RunMade(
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
        CMadeValues{depositId},
        [&](const QSqlQuery &row) {
            // Only the first row returned is taken; later rows never overwrite it.
            if (!balance)
                balance = Var::toMoney(row.value(0));
        });
    return balance;
}

// The account's deposits are sorted by key, so the lowest key wins; 0 means the account has none.
int firstDepositOfAccount(int accountId)
{
    int depositId = 0;
    VxPreparedRead::RunMade(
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
        CMadeValues{accountId},
        [&](const QSqlQuery &row) {
            // 0 doubles as "not found yet", so only the first row sets the id.
            if (depositId == 0)
                depositId = row.value(0).toInt();
        });
    return depositId;
}

} // namespace

// Maps the generic transaction roles onto the deposit transaction table's columns; one static
// instance serves both the transaction table's constructor and the deposit's TransactionColumns.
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
    // Keeps the table to deposit accounts and adds the calculated balance column that
    // OnCalcFieldsHook fills.
    KeepToAccountType(VxPersKtoTyp::Bankanlage);
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
}

VxPersBankanlage *VxPersBankanlageKto::GetDeposits()
{
    // As the detail of a deposit table, the account answers that master instead of opening a table
    // of its own.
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
    // The deposits related to the current account mark their years, with the old person id set
    // only for the duration of the call.
    RefreshAssetTaxYears(*GetDeposits(), oldPersonId);
}

void VxPersBankanlageKto::AfterInsertHook()
{
    VxPersAssetKto::AfterInsertHook();
    // Each new account row gets the deposit account type, so the fixed type condition finds it
    // again after it is stored.
    SetTypeId(VxPersKtoTyp::Bankanlage);
}

// The balance of the account's deposit, read by key: the row being calculated need not be
// the current one.
void VxPersBankanlageKto::OnCalcFieldsHook()
{
    VxPersAssetKto::OnCalcFieldsHook();
    const int depositId = firstDepositOfAccount(FieldInt(*this, PersonsSchema::PersKtoId));
    // Without a deposit, or without a balance row, the column shows 0 and not null.
    const Money balance = depositId > 0 ? readCurrentBalance(depositId).value_or(Money()) : Money();
    FieldByName(AktStand).SetValue(Var::fromMoney(balance));
}

// ---- the deposit ----

VxPersBankanlage::VxPersBankanlage(QObject *parent)
    : VxPersAccountAsset(
          {.columns = {.key = AnlId, .nextSavings = AnlSpardatum, .nextInterest = AnlZinsdatum},
           .end = AnlFaellig,
           .account = AnlKtoId,
           .balance = AktStand,
           .accountType = int(VxPersKtoTyp::Bankanlage),
           .keepsEmptyOldEnd = false},
          parent)
{
    // AktStand and SumEinz are calculated per row in OnCalcFieldsHook; AktStand is also the
    // balance column the base was given.
    SetTableName(AnlageTable);
    SelectAllColumns();
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(SumEinz, CFieldType::Bcd, 18, 2);
}

VxPersBankanlageUmsatz *VxPersBankanlage::GetTransactions()
{
    // Created on first use; every call refreshes it with RefreshDetail, so callers get the details
    // of the current deposit.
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
    // The interval row named by the savings-interval column; GetPlan reads its month count.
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
    // When the deposit is the detail of a deposit account, that master is answered; otherwise a
    // related account table is opened, keyed on the deposit's account id.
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
    // A row without a key yet (for example a new one) has no balance.
    if (id <= 0)
        return std::nullopt;
    // Computed with the row's fields at every move: within an evaluation's run read once.
    const Variant balance = VxReadScope::Remembered(
        TransactionColumns().table + QStringLiteral(".CurrentBalance/%1").arg(id), [id] {
            const std::optional<Money> read = readCurrentBalance(id);
            return read ? Var::fromMoney(*read) : Var::null();
        });
    return Var::isNull(balance) ? std::nullopt : std::optional<Money>(Var::toMoney(balance));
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
    // An id of 0 or less stores null in the currency column.
    SetFieldByName(*this, AnlWhrg, currencyId > 0 ? Variant(currencyId) : Var::null());
}

int VxPersBankanlage::intervalMonths(CDbTable *interval)
{
    // -1 when the interval table is closed or has no row; GetPlan also uses -1 when the interval
    // column is not set.
    if (!interval->Active() || interval->RecordCount() == 0)
        return -1;
    return FieldInt(*interval, MasterDataSchema::IntervallAnzMon);
}

Gen::Plan VxPersBankanlage::GetPlan()
{
    Gen::Plan plan;
    // The plan is taken from the stored columns; the savings and interest days are those that
    // FieldChangedHook derives from the next dates.
    plan.generateSavings = FieldInt(*this, AnlGenUmsaetze) != 0;
    plan.savingsAmount = FieldMoney(*this, AnlSparbetrag);
    plan.savingsMonths =
        FieldInt(*this, AnlSparIntervall) > 0 ? intervalMonths(GetSavingsInterval()) : -1;
    plan.nextSavings = FieldDate(*this, AnlSpardatum);
    plan.savingsDay = FieldInt(*this, AnlSparTag);
    const CField *target = FindField(AnlZielsumme);
    // A null, zero or negative target sum stays unset in the plan.
    if (target && !target->IsNull() && target->AsMoney() > Money())
        plan.target = target->AsMoney();
    plan.nextInterest = FieldDate(*this, AnlZinsdatum);
    plan.interestMonths =
        FieldInt(*this, AnlZinszhlg) > 0 ? intervalMonths(GetInterestInterval()) : -1;
    plan.interestDay = FieldInt(*this, AnlZinsTag);
    plan.maturity = FieldDate(*this, AnlFaellig);
    return plan;
}

QList<Gen::RatePeriod> VxPersBankanlage::GenerationRates()
{
    return GetRateConditions()->AllPeriods();
}

std::unique_ptr<Gen::Rules> VxPersBankanlage::GenerationRules()
{
    return std::make_unique<Gen::Rules>();
}

// ---- hooks ----

void VxPersBankanlage::AfterInsertHook()
{
    VxPersAccountAsset::AfterInsertHook();
    // A new deposit takes the table's next number as key, the index currency when one is set, and
    // starts with generation off.
    FieldByName(AnlId).SetValue(GetNextNumber(AnlageTable, false));
    const Variant index = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetCurrencyId(int(Var::toInt64(index)));
    FieldByName(AnlGenUmsaetze).SetValue(0);
}

void VxPersBankanlage::FieldChangedHook(CField &field)
{
    VxPersAccountAsset::FieldChangedHook(field);
    // Changes the generation makes itself are left alone here.
    if (Generating())
        return;
    // Example: a next savings date of 15 March sets the savings day to 15, and clearing the date
    // clears the day.
    const auto dayOf = [&](const QString &dayColumn) {
        FieldByName(dayColumn).SetValue(field.IsNull() ? Var::null()
                                                       : Variant(field.AsDate().day()));
    };
    if (is(field, AnlSpardatum))
        dayOf(AnlSparTag);
    else if (is(field, AnlZinsdatum))
        dayOf(AnlZinsTag);
    else if (is(field, AnlFaellig))
        NoteEndChange(field);
}

void VxPersBankanlage::OnCalcFieldsHook()
{
    VxPersAccountAsset::OnCalcFieldsHook();
    if (GetId() <= 0)
        return;
    // A missing balance is shown as 0.
    FieldByName(AktStand).SetValue(Var::fromMoney(GetCurrentBalance().value_or(Money())));
    FieldByName(SumEinz).SetValue(Var::fromMoney(GetDepositSum()));
}

void VxPersBankanlage::GenerationStarting()
{
    // The callbacks are optional; an unset one is skipped.
    if (OnBeforeGenerate)
        OnBeforeGenerate(*this);
}

void VxPersBankanlage::GenerationEnded()
{
    if (OnAfterGenerate)
        OnAfterGenerate(*this);
}

// ---- the asset base ----

VxAccountTxnTable *VxPersBankanlage::TransactionTable()
{
    return GetTransactions();
}

const VxAccountTxnColumns &VxPersBankanlage::TransactionColumns() const
{
    return DepositTxnColumns();
}

VxPersAssetKto *VxPersBankanlage::AccountTable()
{
    return GetAccount();
}

int VxPersBankanlage::SavingsIntervalId() const
{
    return FieldInt(*this, AnlSparIntervall);
}

// Every amount but 0 is converted, a negative balance too: an amount of another currency
// must not reach the sums of the evaluations unconverted.
Money VxPersBankanlage::GetCurrentValue()
{
    // Converted at today's rate, whatever the date of the balance.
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

QDate VxPersBankanlage::GetBeginDate()
{
    // The begin date is the account's opening date; without an account row (neither stored nor
    // being entered) there is none.
    VxPersBankanlageKto *account = GetAccount();
    return account->HasAccountRow() ? account->GetOpeningDate() : QDate();
}

QDate VxPersBankanlage::GetEndDate()
{
    return FieldDate(*this, AnlFaellig);
}

Money VxPersBankanlage::GetInvestedAmount()
{
    // The sum of the deposits is converted at today, not at the dates of the payments.
    return ToIndexCurrency(Clock::Today(), GetDepositSum());
}

Money VxPersBankanlage::GetVolume()
{
    const Money target = FieldMoney(*this, AnlZielsumme);
    // The volume is the target sum, not the invested amount: a positive target is converted at the
    // begin date, and 0 or a negative one is answered unconverted.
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
    // Only a positive savings amount is converted, at today; 0 or less is answered as stored.
    return amount > Money() ? ToIndexCurrency(Clock::Today(), amount) : amount;
}

// Of the rate periods by first day, then last day, both descending, the first that began on or
// before today and ends after today (or never).
double VxPersBankanlage::GetCurrentRate()
{
    QList<Gen::RatePeriod> periods = GenerationRates();
    // Example with today 1 June: periods 1 January to 1 July and 1 May with no end both qualify;
    // the one from 1 May sorts first and gives the rate. A period ending today no longer counts.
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
    // The holder is the account's owner, or 0 without an account row.
    return account->HasAccountRow() ? account->GetPersonId() : 0;
}

// ---- transactions ----

VxPersBankanlageUmsatz::VxPersBankanlageUmsatz(QObject *parent)
    : VxAccountTxnTable(DepositTxnColumns(), parent)
{
}

VxPersBankanlage *VxPersBankanlageUmsatz::GetDeposit()
{
    // When the transactions are the detail of a deposit table, that master is the owner; otherwise
    // a related deposit table is opened on the transaction's deposit id.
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
    // A new transaction table of this class, with no parent and not related to this one.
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
    // A closed table has no periods.
    if (!Active())
        return periods;
    const QVariantList from = GetFieldValues(KondVon).toList();
    const QVariantList to = GetFieldValues(KondBis).toList();
    const QVariantList rate = GetFieldValues(KondSatz).toList();
    // The rate column sets the count; where the from or to list is shorter, that bound is taken
    // from an empty value.
    for (qsizetype i = 0; i < rate.size(); ++i)
        periods.append({VxAccountDate(i < from.size() ? from.at(i) : QVariant()),
                        VxAccountDate(i < to.size() ? to.at(i) : QVariant()),
                        Var::toMoney(rate.at(i))});
    return periods;
}

void VxPersBankanlageKond::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // Each new period takes the table's next number as key.
    FieldByName(KondId).SetValue(GetNextNumber(KondTable, false));
}

// A rate outside 0..100 percent is replaced by the nearer bound, without a message.
void VxPersBankanlageKond::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (!is(field, KondSatz) || field.IsNull())
        return;
    const Money value = field.AsMoney();
    // Example: 120 is written back as 100 and -1 as 0, then the validation ends with VxAbort; a
    // rate within the range passes unchanged.
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        throw VxAbort();
    }
}

void RegisterDepositsData()
{
    // The account class is registered under its class name and the others under their table names,
    // the names that the AddRelatedTable calls in this file pass as their first argument.
    RegisterDepositsDbSchema();
    RegisterDbTableClass<VxPersBankanlageKto>(QStringLiteral("VxPersBankanlageKto"));
    RegisterDbTableClass<VxPersBankanlage>(AnlageTable);
    RegisterDbTableClass<VxPersBankanlageUmsatz>(UmsatzTable);
    RegisterDbTableClass<VxPersBankanlageKond>(KondTable);
}
