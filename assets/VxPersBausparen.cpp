/*
 * Manages building-society savings contracts (VxPersBSV), their accounts of type Bausparen
 * (VxPersBSVKto) and their transactions (VxPersBSVUmsatz). The account's AktStand comes from its
 * lowest-keyed contract: before the allocation date it is the balance of the contract's latest
 * transaction, and from that date on it is the contract's own calculated balance, taken from the
 * linked loan. The contract hands the VxPersAccountAsset generation a plan built from its columns,
 * one undated rate period and BuildingSocietyRules, and answers the asset queries as asset type 7.
 * Each related table is created on its first request and refreshed on every later request.
 * RegisterBuildingSocietyData registers the schema before the three classes.
 */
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

// Column names are compared without regard to case, so a field reported in another case still
// matches its schema constant.
bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

// An invalid date, such as a default-constructed QDate, is written as SQL null rather than as an
// invalid date value.
Variant dateValue(const QDate &date)
{
    return date.isValid() ? Variant(date) : Var::null();
}

std::optional<Money> readLatestBalance(int contractId)
{
    std::optional<Money> balance;
    // The builder lambda only describes the statement, with the contract key passed as argument 0;
    // each returned row goes to the row callback.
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
            // Only the first row returned is kept; with no row the result stays empty, which
            // callers turn into 0 where they need a number.
            if (!balance)
                balance = Var::toMoney(row.value(0));
        });
    return balance;
}

// The first contract of an account: its key and allocation date.
std::pair<int, QDate> firstContractOfAccount(int accountId)
{
    // Without any contract the key stays 0 and the date invalid; callers test the key for > 0.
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
            // Sorting by key makes the first row the contract with the lowest key, and only that
            // row is kept below.
            stmt->AddSort(Id);
            return stmt;
        },
        {accountId},
        [&](const QSqlQuery &row) {
            if (found.first == 0)
                found = {row.value(0).toInt(), VxAccountDate(row.value(1))};
        });
    return found;
}

// The percentage of an amount, exact and rounded once to cents, half to even.
Money percentOf(Money amount, Money percent)
{
    // Units are 1/10000: the product over 10^4 x 10^4 x 100 is the amount, over 10^8 cents.
    const __int128 product = __int128(amount.units()) * __int128(percent.units());
    // Example: 1000.00 at 12.5 is 10,000,000 × 125,000 units = 1.25e12, and over 10^8 that is
    // 12,500 cents, i.e. 125.00; the 128-bit product keeps two 64-bit unit counts from
    // overflowing.
    constexpr __int128 perCent = 100000000;
    __int128 cents = product / perCent;
    __int128 rest = product % perCent;
    // Truncating division gives the remainder the sign of the product, so its magnitude is taken
    // before it is compared with half a cent.
    if (rest < 0)
        rest = -rest;
    // Ties go to the even cent: 0.03 at 50 leaves 1 cent with exactly half a cent over, so it
    // rounds to 0.02, while 0.01 at 50 stays at 0.00.
    if (2 * rest > perCent || (2 * rest == perCent && cents % 2 != 0))
        cents += product < 0 ? -1 : 1;
    // Cents are turned back into units at Scale/100 units per cent.
    return Money::fromUnits(std::int64_t(cents) * (Money::Scale / 100));
}

} // namespace

const VxAccountTxnColumns &BuildingSocietyTxnColumns()
{
    // Built once on first use; the transaction table's constructor and the contract's
    // TransactionColumns share this single instance.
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
    KeepToAccountType(VxPersKtoTyp::Bausparen);
    // AktStand is calculated and is filled in OnCalcFieldsHook, never read from the table.
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
}

VxPersBSV *VxPersBSVKto::GetContracts()
{
    // When the account is shown as a detail of a contracts table, that master is returned and no
    // related table is created.
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *contracts = dynamic_cast<VxPersBSV *>(relation->Master))
            return contracts;
    // The related table links BSVTable.KtoId to the account key; it is created once and refreshed
    // on each call so that it follows the account's current row.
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
    // The base insert hook runs first, and the Bausparen type is set after it.
    SetTypeId(VxPersKtoTyp::Bausparen);
}

// The balance of the account's contract, read by key (the row being calculated need not be the
// current one); from the allocation date on the contract's own calculation (the building loan).
void VxPersBSVKto::OnCalcFieldsHook()
{
    VxPersAssetKto::OnCalcFieldsHook();
    const int accountId = FieldInt(*this, PersonsSchema::PersKtoId);
    // Only the account's lowest-keyed contract counts, even when the account holds several.
    const auto [contractId, allocation] = firstContractOfAccount(accountId);
    // An account with no contract shows 0,00, unlike the allocated case below, which can leave the
    // balance empty.
    std::optional<Money> balance = Money();
    if (contractId > 0) {
        // The allocation day itself already counts as allocated.
        if (allocation.isValid() && Clock::Today() >= allocation) {
            // The contract's own calculation, found among the rows held: contracts due to be
            // read again, or none of them the contract, give no balance (empty, never 0,00).
            balance.reset();
            VxPersBSV *contracts = GetContracts();
            if (!contracts->ReadAgainDue() && contracts->Active() &&
                contracts->Locate(Id, contractId) && !contracts->FieldByName(AktStand).IsNull())
                balance = FieldMoney(*contracts, AktStand);
        } else {
            // Before the allocation date the balance is that of the latest transaction, or 0 when
            // there is none.
            balance = readLatestBalance(contractId).value_or(Money());
        }
    }
    // An empty balance leaves AktStand untouched here.
    if (balance)
        FieldByName(AktStand).SetValue(Var::fromMoney(*balance));
}

// ---- the contract ----

VxPersBSV::VxPersBSV(QObject *parent)
    : VxPersAccountAsset(
          {.columns = {.key = Id, .nextSavings = Spardatum, .nextInterest = Zinsdatum},
           .end = ZugeteiltAm,
           .account = KtoId,
           .balance = AktStand,
           .accountType = int(VxPersKtoTyp::Bausparen),
           .keepsEmptyOldEnd = true},
          parent)
{
    SetTableName(BSVTable);
    SelectAllColumns();
    // Both calculated columns are filled in OnCalcFieldsHook.
    AddCalcColumn(AktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(SumEinz, CFieldType::Bcd, 18, 2);
}

VxPersBSVKto *VxPersBSV::GetAccount()
{
    // A contract shown as a detail of an account table returns that master; otherwise a related
    // account row is linked on PersKtoId = KtoId.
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
    // Transactions are linked on UmsatzBSVId = Id, created once and refreshed on each call.
    if (!m_transactions)
        m_transactions = static_cast<VxPersBSVUmsatz *>(
            AddRelatedTable(UmsatzTable, UmsatzBSVId, Id, UmsatzTable));
    RefreshDetail(m_transactions);
    return m_transactions;
}

CDbTable *VxPersBSV::GetSavingsInterval()
{
    using namespace MasterDataSchema;
    // The savings interval is a master-data row looked up by the SparIntervall key.
    if (!m_savingsInterval)
        m_savingsInterval = AddRelatedTable(QString(), IntervallId, SparIntervall, IntervallTable);
    RefreshDetail(m_savingsInterval);
    return m_savingsInterval;
}

std::optional<Money> VxPersBSV::GetLatestTransaction()
{
    const int id = GetId();
    // Unsaved contracts (key ≤ 0) have no transactions to read, so no query runs and the result is
    // empty.
    return id > 0 ? readLatestBalance(id) : std::nullopt;
}

VxPersKredit *VxPersBSV::GetLoan()
{
    // The linked loan is looked up through KreditId; it supplies the balance from the allocation
    // date on.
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
    // The column may be absent from the field set, and an absent column is treated like a null
    // one: no target.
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
    // A key ≤ 0 is stored as null, not as 0; the currency and the savings day below follow the
    // same rule.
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
    // -1 marks "no interval": either no interval key is set or no interval row could be read;
    // otherwise the row's month count is returned.
    if (GetSavingsIntervalId() <= 0)
        return -1;
    CDbTable *interval = GetSavingsInterval();
    if (!interval->Active() || interval->RecordCount() == 0)
        return -1;
    return FieldInt(*interval, MasterDataSchema::IntervallAnzMon);
}

QDate VxPersBSV::openingDate()
{
    // Without an account key, or without an account row, the result is an invalid date, so no
    // interest date is derived from it.
    if (GetAccountId() <= 0)
        return {};
    // The first post of a person's first contract takes the next interest date from the
    // opening date of the account being entered.
    VxPersBSVKto *account = GetAccount();
    return account->HasAccountRow() ? account->GetOpeningDate() : QDate();
}

Gen::Plan VxPersBSV::GetPlan()
{
    Gen::Plan plan;
    plan.generateSavings = GetGenerateSavings();
    plan.savingsAmount = GetSavingsAmount();
    // The savings months may be -1 when no interval is known.
    plan.savingsMonths = intervalMonths();
    plan.nextSavings = GetNextSavingsDate();
    plan.savingsDay = GetSavingsDay();
    plan.target = GetTargetSavings();
    plan.nextInterest = GetNextInterestDate();
    // The interest schedule is not stored per contract; months and day come from the
    // BuildingSocietyRules constants.
    plan.interestMonths = Gen::BuildingSocietyRules::InterestMonths;
    plan.interestDay = Gen::BuildingSocietyRules::InterestDay;
    // The allocation date serves as the plan's maturity.
    plan.maturity = GetAllocationDate();
    return plan;
}

QList<Gen::RatePeriod> VxPersBSV::GenerationRates()
{
    // A single period with invalid (open) start and end dates carries the credit rate for the
    // whole life of the contract.
    return {{QDate(), QDate(), GetCreditRate()}};
}

std::unique_ptr<Gen::Rules> VxPersBSV::GenerationRules()
{
    // The rules receive the account's opening date and the contract's GenZins flag.
    return std::make_unique<Gen::BuildingSocietyRules>(openingDate(), GetGenerateInterest());
}

void VxPersBSV::GenerationStarting()
{
    // The callbacks are optional and are called only when set.
    if (OnBeforeGenerate)
        OnBeforeGenerate(*this);
}

void VxPersBSV::GenerationEnded()
{
    if (OnAfterGenerate)
        OnAfterGenerate(*this);
}

// ---- hooks ----

void VxPersBSV::AfterInsertHook()
{
    VxPersAccountAsset::AfterInsertHook();
    FieldByName(Id).SetValue(GetNextNumber(BSVTable, false));
    // A new contract defaults to the index currency when that currency's id is positive.
    const Variant index = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetCurrencyId(int(Var::toInt64(index)));
    // New contracts start with savings and interest generation switched off.
    FieldByName(GenSparumsaetze).SetValue(0);
    FieldByName(GenZins).SetValue(0);
}

// The first post of a contract without a next interest date takes 31 December of the year the
// account was opened.
void VxPersBSV::BeforePostHook()
{
    VxPersAccountAsset::BeforePostHook();
    // For example, an account opened at any time in year Y gives the next interest date 31
    // December of Y; without an opening date the field stays empty.
    if (!GetNextInterestDate().isValid()) {
        const QDate opening = openingDate();
        if (opening.isValid())
            SetNextInterestDate(QDate(opening.year(), 12, 31));
    }
}

void VxPersBSV::FieldChangedHook(CField &field)
{
    VxPersAccountAsset::FieldChangedHook(field);
    // Setting the percentage rewrites the target savings: for example, a contract sum of 10,000.00
    // at 40 gives 4,000.00. This runs during generation too, and the early return skips the checks
    // below.
    if (is(field, BesparungPrz)) {
        const Money sum = GetContractSum();
        if (sum > Money() && !field.IsNull())
            SetTargetSavings(percentOf(sum, field.AsMoney()));
        return;
    }
    // Date changes the generator writes must neither rewrite the savings day nor be reported as a
    // change of the end date.
    if (Generating())
        return;
    if (is(field, Spardatum))
        FieldByName(SparTag).SetValue(field.IsNull() ? Var::null() : Variant(field.AsDate().day()));
    else if (is(field, ZugeteiltAm))
        NoteEndChange(field);
}

// From the allocation date on the balance is the building loan's, in the contract's currency.
void VxPersBSV::OnCalcFieldsHook()
{
    VxPersAccountAsset::OnCalcFieldsHook();
    Money balance;
    Money deposits;
    // An unsaved contract shows 0 for both the balance and the deposit sum.
    if (GetId() > 0) {
        const QDate allocation = GetAllocationDate();
        const QDate today = Clock::Today();
        // From the allocation day on, the loan's current value is converted out of the index
        // currency for today and rounded to 2 decimals; without a loan, or with no loan row, it
        // stays 0.
        if (allocation.isValid() && today >= allocation) {
            if (GetLoanId() > 0) {
                VxPersKredit *loan = GetLoan();
                if (loan->Active() && loan->RecordCount() > 0)
                    balance = FromIndexCurrency(today, loan->GetCurrentValue()).rounded(2);
            }
        } else {
            balance = GetLatestTransaction().value_or(Money());
        }
        // The deposit sum comes from the base class and is filled in both branches.
        deposits = GetDepositSum();
    }
    FieldByName(AktStand).SetValue(Var::fromMoney(balance));
    FieldByName(SumEinz).SetValue(Var::fromMoney(deposits));
}

// ---- the asset base ----

VxAccountTxnTable *VxPersBSV::TransactionTable()
{
    return GetTransactions();
}

const VxAccountTxnColumns &VxPersBSV::TransactionColumns() const
{
    return BuildingSocietyTxnColumns();
}

VxPersAssetKto *VxPersBSV::AccountTable()
{
    return GetAccount();
}

int VxPersBSV::SavingsIntervalId() const
{
    return GetSavingsIntervalId();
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
    // Without an allocation date, the calculated AktStand is used instead of a fresh read.
    const Money balance = allocation.isValid() ? GetLatestTransaction().value_or(Money())
                                               : FieldMoney(*this, AktStand);
    return balance > Money() ? ToIndexCurrency(today, balance) : Money();
}

int VxPersBSV::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    // Building-society contracts are reported as asset type 7 and always count as assets.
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
    // Only a positive sum is converted, at the begin (opening) date; a zero or negative sum is
    // returned as it stands.
    return sum > Money() ? ToIndexCurrency(GetBeginDate(), sum) : sum;
}

Money VxPersBSV::GetContribution()
{
    const Money amount = GetSavingsAmount();
    // The same applies to the savings amount: only a positive amount is converted at the begin
    // date.
    return amount > Money() ? ToIndexCurrency(GetBeginDate(), amount) : amount;
}

double VxPersBSV::GetCurrentRate()
{
    return GetCreditRate().toDouble();
}

int VxPersBSV::GetHolderPersonId()
{
    // 0 means no holder: there is no account key, or no account row to read the person from.
    if (GetAccountId() <= 0)
        return 0;
    VxPersBSVKto *account = GetAccount();
    return account->HasAccountRow() ? account->GetPersonId() : 0;
}

// ---- transactions ----

VxPersBSVUmsatz::VxPersBSVUmsatz(QObject *parent)
    : VxAccountTxnTable(BuildingSocietyTxnColumns(), parent)
{
}

VxPersBSV *VxPersBSVUmsatz::GetContract()
{
    // Transactions shown as details of a contract return that master; otherwise a related contract
    // is linked on Id = UmsatzBSVId.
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
    // A new, unparented table of the same class is returned, set up with the same column map.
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
    // The schema is registered before the classes; the account class is registered under its class
    // name, the others under their table names.
    RegisterBuildingSocietyDbSchema();
    RegisterDbTableClass<VxPersBSVKto>(QStringLiteral("VxPersBSVKto"));
    RegisterDbTableClass<VxPersBSV>(BSVTable);
    RegisterDbTableClass<VxPersBSVUmsatz>(UmsatzTable);
}
