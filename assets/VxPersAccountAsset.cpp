#include "assets/VxPersAccountAsset.h"

#include "CShowingRows.h"
#include "Clock.h"
#include "VxCleanupGuard.h"
#include "assets/VxPersAssetKto.h"
#include "assets/VxPersAssetsLQ.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxReadScope.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "support/TextUtils.h"

#include <QScopedValueRollback>

namespace Gen = VxAccountGeneration;

namespace {

// What a contract lacks when its generation failed after it was stored.
const QString GenerationFollowsText =
    QStringLiteral("Die Spar- und Zinsumsätze des Vertrags werden beim nächsten Öffnen des "
                   "Vertrags erzeugt.");
// The generation's own COMMIT went without an answer: its rows may be stored. The next
// opening runs the generation again and adds only what is missing.
const QString GenerationUnknownText =
    QStringLiteral("Ob die Spar- und Zinsumsätze des Vertrags erzeugt sind, lässt sich jetzt "
                   "nicht feststellen; was fehlt, wird beim nächsten Öffnen des Vertrags erzeugt, "
                   "nichts davon doppelt.");
const QString GenerationUnknownReason =
    QStringLiteral("Die Verbindung zur Datenbank wurde beim Abschließen unterbrochen.");

QList<int> allKindsBut(const QList<int> &excluded)
{
    QList<int> kinds;
    for (int kind = 1; kind <= 8; ++kind)
        if (!excluded.contains(kind))
            kinds << kind;
    return kinds;
}

} // namespace

VxPersAccountAsset::VxPersAccountAsset(const Kind &kind, QObject *parent)
    : VxPersAssetBasis(parent), m_kind(kind)
{
}

// ---- generation ----

void VxPersAccountAsset::Generate()
{
    if (m_running || !Active() || RecordCount() == 0 || FieldInt(*this, m_kind.columns.key) <= 0)
        return;
    if (State() != CDataSetState::Browse || InTransaction())
        return;
    if (CDbTableRelation *relation = MasterRelation())
        if (dynamic_cast<VxAccountTxnTable *>(relation->Master))
            return;
    QScopedValueRollback<bool> running(m_running, true);
    GenerationStarting();
    try {
        if (!m_generating) {
            Gen::RunInput input;
            input.regenerateFrom = m_regenerateFrom;
            input.oldMaturity = m_oldEnd;
            runAndApply(std::move(input));
        }
    } catch (...) {
        // The form's hour-glass ends also when the run fails; the from date stays for the next.
        GenerationEnded();
        throw;
    }
    m_regenerateFrom = QDate();
    m_oldEnd = QDate();
    m_oldEndTaken = false;
    GenerationEnded();
}

QDate VxPersAccountAsset::GenerateSavingsTransactions()
{
    if (m_generating || !Active() || RecordCount() == 0)
        return {};
    Gen::RunInput input;
    input.interest = false;
    return runAndApply(std::move(input)).savingsFrom;
}

void VxPersAccountAsset::GenerateInterestTransactions(const QDate &from)
{
    if (m_generating || !Active() || RecordCount() == 0)
        return;
    if (TransactionTable()->State() != CDataSetState::Browse)
        return;
    Gen::RunInput input;
    input.savings = false;
    input.interestFrom = from;
    input.oldMaturity = m_oldEnd;
    runAndApply(std::move(input));
}

Gen::RunResult VxPersAccountAsset::runAndApply(Gen::RunInput input)
{
    input.plan = GetPlan();
    input.rates = GenerationRates();
    const std::unique_ptr<Gen::Rules> rules = GenerationRules();
    // Rows written (or a run that failed half-way) change the balance and the deposits the read
    // scopes hold.
    const QString rows = TransactionColumns().table + u'.';
    auto forget = MakeCleanupGuard([rows] { VxReadScope::Forget(rows); });
    Gen::RunResult result = RunAccountGeneration(*this, *this, *TransactionTable(), m_kind.columns,
                                                 std::move(input), *rules);
    if (result.added.isEmpty() && result.changed.isEmpty() && result.deleted.isEmpty())
        forget.dismiss();
    else
        balanceWritten(result.nextSavingsChanged || result.nextInterestChanged);
    return result;
}

// The balance of the contract and of its account's row in the list are calculated fields kept
// per row: after the run's rows they showed the balance of before until the next save. Only
// these two rows follow; the other rows of the list keep theirs (each calculation reads the
// balance from the server). The run's new dates leave the contract's row to be worked out
// again when next read; without them the row is marked so and its views are told. The
// account's row of a single contract takes the contract's balance, which it shows as well,
// rather than reading it again. The rows are stored: a server away now leaves the balances
// empty to be worked out on the next session, as a view's would, rather than failing the run.
void VxPersAccountAsset::balanceWritten(bool datesWritten)
{
    const CShowingRows showing;
    if (!datesWritten)
        InvalidateCurrentCalc();
    CDbTableRelation *relation = MasterRelation();
    auto *account = relation ? dynamic_cast<VxPersAssetKto *>(relation->Master) : nullptr;
    // Not worked out yet, the account's row works it out when it is shown (any value read of
    // the row works out its calculated fields: the validity is asked first).
    const CField *shown = account ? account->FindField(m_kind.balance) : nullptr;
    if (!shown || !account->CurrentCalcValid() ||
        FieldInt(*account, PersonsSchema::PersKtoId) != FieldInt(*this, m_kind.account))
        return;
    const Variant balance = FieldByName(m_kind.balance).Value();
    if (RecordCount() == 1 && CurrentCalcValid())
        account->SetCurrentCalcValue(shown->Index(), balance);
    else
        account->InvalidateCurrentCalc();
}

double VxPersAccountAsset::InterestForPeriod(const QDate &first, const QDate &last)
{
    const Gen::Plan plan = GetPlan();
    const std::unique_ptr<Gen::Rules> rules = GenerationRules();
    return Gen::InterestForPeriod(TransactionTable()->ReadRows(), GenerationRates(), first, last,
                                  Clock::Today(), rules->SegmentCuts(plan),
                                  rules->EarningDays(plan))
        .value();
}

bool VxPersAccountAsset::IsInterestDate(const QDate &date)
{
    return GenerationRules()->IsInterestDate(GetPlan(), date);
}

QDate VxPersAccountAsset::rowDate(bool latest, const VxAccountRowFilter &filter)
{
    return ReadAccountRowDate(TransactionColumns(), FieldInt(*this, m_kind.columns.key), latest,
                              filter);
}

QDate VxPersAccountAsset::GetLastInterestDateBefore(const QDate &date)
{
    const QDate found =
        rowDate(true, {VxAccountRowFilter::Rows::Interest, QStringLiteral("<"), date});
    return found.isValid() ? found : GetFirstTransactionDate();
}

QDate VxPersAccountAsset::GetNextInterestDateAfter(const QDate &date)
{
    const QDate found =
        rowDate(false, {VxAccountRowFilter::Rows::Interest, QStringLiteral(">"), date});
    return found.isValid() ? found : Gen::PlanInterestDateFrom(GetPlan(), date);
}

QDate VxPersAccountAsset::GetFirstTransactionDate()
{
    return rowDate(false, {});
}

QDate VxPersAccountAsset::GetLastGeneratedInterestDateFrom(const QDate &date)
{
    return rowDate(true, {VxAccountRowFilter::Rows::GeneratedInterest, QStringLiteral(">="), date});
}

QDate VxPersAccountAsset::GetLastGeneratedSavingsDateFrom(const QDate &date)
{
    return rowDate(true, {VxAccountRowFilter::Rows::GeneratedSavings, QStringLiteral(">="), date});
}

QDate VxPersAccountAsset::DeleteGeneratedInterestFrom(const QDate &date)
{
    const QDate last = GetLastGeneratedInterestDateFrom(date);
    if (!last.isValid())
        return last;
    VxAccountTxnTable *txns = TransactionTable();
    Gen::RunResult result;
    Gen::DeleteRule rule{.interest = true, .from = date, .after = false, .ids = {}};
    for (const Gen::Txn &t : txns->ReadRows())
        if (t.interest && !t.user && t.date.isValid() && t.date >= date)
            rule.ids << t.id;
    result.deleted = rule.ids;
    result.deleteRules << rule;
    txns->ApplyRun(result, FieldInt(*this, m_kind.columns.key));
    return last;
}

void VxPersAccountAsset::MarkTransactionYear(int year)
{
    if (m_generating)
        return;
    MarkTaxYears(GetHolderPersonId(), year, year);
}

void VxPersAccountAsset::NoteRegenerateFrom(const QDate &date)
{
    if (date.isValid() && (!m_regenerateFrom.isValid() || m_regenerateFrom > date))
        m_regenerateFrom = date;
}

void VxPersAccountAsset::NoteEndChange(const CField &field)
{
    const QDate now = field.IsNull() ? QDate() : field.AsDate();
    const QDate old =
        State() == CDataSetState::Edit ? VxAccountDate(GetOldFieldValue(m_kind.end)) : QDate();
    if (old.isValid() && (!now.isValid() || now > old))
        NoteRegenerateFrom(old);
    else if (now.isValid())
        NoteRegenerateFrom(now);
}

// ---- hooks ----

void VxPersAccountAsset::BeforeInsertHook()
{
    VxPersAssetBasis::BeforeInsertHook();
    m_inPost = false;
}

void VxPersAccountAsset::BeforeEditHook()
{
    VxPersAssetBasis::BeforeEditHook();
    m_inPost = false;
    // The end before the user's first edit since the last run: moving it later or removing it
    // lets the run recompute the interest from there.
    const bool taken = m_kind.keepsEmptyOldEnd ? m_oldEndTaken : m_oldEnd.isValid();
    if (!m_generating && !taken) {
        m_oldEnd = FieldDate(*this, m_kind.end);
        m_oldEndTaken = true;
    }
}

void VxPersAccountAsset::BeforePostHook()
{
    VxPersAssetBasis::BeforePostHook();
    m_inPost = true;
}

void VxPersAccountAsset::AfterPostHook()
{
    VxPersAssetBasis::AfterPostHook();
    m_inPost = false;
    // Inside a unit the generation follows its commit (WorkAfterCommit).
    if (InTransaction())
        return Generate();
    // A contract posted on its own is stored by now: rows that cannot be made follow later,
    // whatever the server refused them for, and the contract is not to be entered again.
    try {
        Generate();
    } catch (const VxStoredIncompleteError &) {
        throw;
    } catch (const VxSaveOutcomeUnknownError &) {
        throw VxStoredIncompleteError(
            StoredIncompleteMessage(GenerationUnknownText, GenerationUnknownReason));
    } catch (const VxError &error) {
        throw VxStoredIncompleteError(
            StoredIncompleteMessage(GenerationFollowsText, error.message()));
    }
}

void VxPersAccountAsset::OnPostErrorHook(const VxError &error, CDataAction &action)
{
    VxPersAssetBasis::OnPostErrorHook(error, action);
    m_inPost = false;
}

void VxPersAccountAsset::CurrentRecordChanged()
{
    VxPersAssetBasis::CurrentRecordChanged();
    if (!m_inPost)
        Generate();
}

void VxPersAccountAsset::WorkAfterCommit()
{
    // The next opening runs the generation again (CurrentRecordChanged).
    RunAfterCommit(GenerationFollowsText, [this] {
        try {
            Generate();
        } catch (const VxSaveOutcomeUnknownError &) {
            RunAfterCommit(GenerationUnknownText, [] { throw VxError(GenerationUnknownReason); });
        }
    });
}

// ---- cash flows ----

Money VxPersAccountAsset::GetDepositSum()
{
    const int id = FieldInt(*this, m_kind.columns.key);
    if (id <= 0)
        return Money();
    const VxAccountTxnColumns &c = TransactionColumns();
    // Computed with the row's fields at every move: within an evaluation's run read once.
    return Var::toMoney(
        VxReadScope::Remembered(c.table + QStringLiteral(".DepositSum/%1").arg(id),
                                [&c, id] { return Var::fromMoney(readDepositSum(c, id)); }));
}

Money VxPersAccountAsset::readDepositSum(const VxAccountTxnColumns &c, int id)
{
    Money sum;
    VxPreparedRead::RunMade(
        c.table + QStringLiteral(".DepositSum"),
        [&c] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString t1 = QStringLiteral("t1");
            stmt->SetTable(c.table, t1);
            VxPreparedRead::AddColumn(*stmt, c.owner, t1);
            CStmtAttribute *total = stmt->AddAttribute(QStringLiteral("DepositSum"));
            total->AddItem(StmtItemKind::Sum, QString());
            total->AddItem(StmtItemKind::OpenBracket, QString());
            total->AddItem(StmtItemKind::Column, t1, c.amount);
            total->AddItem(StmtItemKind::CloseBracket, QString());
            VxPreparedRead::AddCondition(*stmt, t1, c.owner, QStringLiteral("="),
                                         QStringLiteral("Val_") + c.owner, VxPreparedRead::Arg(0));
            // Interest (4, 7) and kind 3 are no deposits; the kinds are values of the call, so
            // that the statement is one of made values.
            stmt->AddAttribute(c.kind, true)->AddItem(StmtItemKind::Column, t1, c.kind);
            const QString kinds = QStringLiteral("Val_") + c.kind;
            CStmtAttribute *list = stmt->AddAttribute(kinds, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(),
                          Variant(QVariantList{VxPreparedRead::Arg(1), VxPreparedRead::Arg(2),
                                               VxPreparedRead::Arg(3)}));
            list->AddItem(StmtItemKind::CloseBracket, QString());
            stmt->AddCondition(c.kind, QStringLiteral("NOT IN"), kinds);
            stmt->AddGroup(c.owner);
            return stmt;
        },
        {id, 4, 7, 3}, [&](const QSqlQuery &row) { sum = Var::toMoney(row.value(1)); });
    return sum;
}

Money VxPersAccountAsset::ToIndexCurrency(const QDate &date, Money amount)
{
    if (amount.isZero())
        return amount;
    VxWhrg *currency = GetCurrency();
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return currency->ToIndexCurrency(date, amount);
}

Money VxPersAccountAsset::FromIndexCurrency(const QDate &date, Money amount)
{
    if (amount.isZero())
        return amount;
    VxWhrg *currency = GetCurrency();
    if (!currency->Active() || currency->RecordCount() == 0)
        return amount;
    return currency->FromIndexCurrency(date, amount);
}

void VxPersAccountAsset::forEachRow(bool currentRowOnly, const std::function<void()> &each)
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

void VxPersAccountAsset::FillCashFlows(int y1, int y2, bool currentRowOnly, bool withProjection,
                                       const QList<int> &kinds, int listYear)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    forEachRow(currentRowOnly, [&] {
        QDate latest;
        Money balance;
        for (const Gen::Txn &t : TransactionTable()->ReadRows()) {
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

void VxPersAccountAsset::ProjectInstalments(int fromYear, int toYear, const QDate &lastDate,
                                            bool fromBookedRows, Money balance, int listYear)
{
    const Gen::Plan plan = GetPlan();
    const Money amount = plan.savingsAmount;
    const int day = plan.savingsDay;
    const int intervalId = SavingsIntervalId();
    if (amount <= Money() || day <= 0 || intervalId <= 0 ||
        intervalId == MasterDataSchema::IntervallEinmalig)
        return;
    const int months = plan.savingsMonths;
    if (months < 1)
        return;
    QDate last = lastDate;
    if (fromBookedRows && plan.nextSavings.isValid() &&
        (!last.isValid() || plan.nextSavings > last))
        last = plan.nextSavings;
    QDate start;
    if (!last.isValid())
        start = QDate(fromYear, 1, std::min(day, 31));
    else if (last.day() <= day)
        start = QDate(last.year(), last.month(), std::min(day, last.daysInMonth()));
    else
        start = IncMonthToDay(1, day, last);
    QDate end(toYear + 1, 1, std::min(day, 31));
    int count = 0;
    if (fromBookedRows && plan.maturity.isValid() && plan.maturity < end) {
        // The end of the plan still saves: the instalments on or before it, the first one
        // included.
        end = plan.maturity;
        count = start <= end ? MonthsBetween(end, start) / months + 1 : 0;
    } else {
        count = MonthsBetween(end, start) / months;
    }
    VxPersAssetsLQ *list = GetCashFlowList();
    for (int k = 0; k < count; ++k) {
        if (plan.target && balance + amount > *plan.target)
            continue;
        const QDate date = IncMonthToDay(k * months, day, start);
        if (plan.maturity.isValid() && plan.maturity < date)
            continue;
        balance += amount;
        if (listYear > 0 && date.year() != listYear)
            continue;
        list->AddPayment(date, ToIndexCurrency(date, amount));
    }
}

Money VxPersAccountAsset::GetLiquidityAmount(int year, int groupId, bool planMode,
                                             bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // The booked interest and payouts of a year count once the year is over.
    const int booked = Clock::Today() >= QDate(year, 12, 31) ? year : year - 1;
    switch (groupId) {
    case 12:
        if (planMode)
            forEachRow(currentRowOnly,
                       [&] { ProjectInstalments(year, year, QDate(), false, Money()); });
        else
            // Only the instalments of the year itself: those of the years before it still fill
            // a target sum but are not listed.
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

VxPersAssetsLQ *VxPersAccountAsset::GetSavingsCashFlows(int fromYear, int toYear,
                                                        bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    FillCashFlows(fromYear, toYear, currentRowOnly, true, allKindsBut({4, 7}));
    return list;
}

VxPersAssetsLQ *VxPersAccountAsset::GetPayoutCashFlows(int, int)
{
    return EmptiedCashFlowList();
}

// ---- the asset base ----

void VxPersAccountAsset::GetTransactionYears(int &firstYear, int &lastYear)
{
    AccountTransactionYears(*TransactionTable(), firstYear, lastYear);
}

void VxPersAccountAsset::RefreshTaxYears()
{
    int first = 0;
    int last = 0;
    GetTransactionYears(first, last);
    MarkTaxYears(GetHolderPersonId(), first, last);
}

VxTaxPositions VxPersAccountAsset::GetTaxPositions()
{
    VxTaxPositions positions;
    positions.set(5);
    positions.set(39);
    return positions;
}

void VxPersAccountAsset::OpenForPerson(int personId, bool includeBeneficiary)
{
    Close();
    ClearConditions();
    RestrictToPersonAccounts(*Stmt(), TableAlias(), m_kind.account, personId, m_kind.accountType);
    Reopen();
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

// Interest (kinds 4 and 7) is position 5 up to 2008 and 39 from 2009.
Money VxPersAccountAsset::GetTaxValue(int positionId, int year)
{
    if (!((positionId == 5 && year <= 2008) || (positionId == 39 && year >= 2009)))
        return Money();
    Money sum;
    forEachRow(false, [&] {
        for (const Gen::Txn &t : TransactionTable()->ReadRows())
            if ((t.kind == 4 || t.kind == 7) && t.date.isValid() && t.date.year() == year)
                sum += ToIndexCurrency(t.date, t.amount);
    });
    return sum;
}

QString VxPersAccountAsset::GetDescription()
{
    return AccountTable()->GetBankName();
}

QString VxPersAccountAsset::GetContractNumber()
{
    return AccountTable()->GetAccountNumber();
}

QString VxPersAccountAsset::GetIntervalText()
{
    if (SavingsIntervalId() <= 0)
        return QString();
    CDbTable *interval = GetSavingsInterval();
    return interval->Active() && interval->RecordCount() > 0
               ? FieldText(*interval, MasterDataSchema::IntervallBez)
               : QString();
}

QString VxPersAccountAsset::GetThirdPartyText()
{
    return AccountTable()->GetThirdPartyText();
}
