/*
 * Computes one person's pension gap in a one-row in-memory table whose cells hold both the inputs
 * and the results. Defaults come from the person's pension-dates view and other income. The steps
 * fill the row in turn: income at retirement grown from current income, current assets summed over
 * the asset kinds, a savings-phase plan projected to the retirement date, and a pension-phase plan
 * projected to the pension end, whose remaining capital is the gap behind the monthly saving. Each
 * phase writes its dated rows into its own lazily created plan table and fills its summary, and
 * the pension phase can read the savings plan back to weigh the kinds' rates. kindGroupId and
 * kindName read whichever kind row locateKind last found, so they mean something only after it
 * returns true.
 */
#include "evaluations/VxPersRentenberechnungen.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditUmsatz.h"
#include "contracts/VxPersEASonstige.h"
#include "evaluations/VxEvaluationSupport.h"
#include "evaluations/VxPersAnlagen.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxWaehrungen.h"
#include "support/TextUtils.h"

#include <algorithm>

using namespace MasterDataSchema;
using namespace PensionGap;

namespace {

// Placeholder names bound as literals in the currency and person conditions of the statements
// below.
const QString ValCurrency = QStringLiteral("Val_VxWhrgId");
const QString ValPerson = QStringLiteral("Val_PersId");
// Columns read from the pension-dates view.
const QString RenteneintrittColumn = QStringLiteral("VxPersRenteneintritt");
const QString RentenendeColumn = QStringLiteral("VxPersRentenende");

// An invalid date is written as null, so an unset date clears a cell instead of storing an invalid
// value.
Variant dateOrNull(const QDate &date)
{
    return date.isValid() ? Variant(date) : Var::null();
}

Variant money(Money amount)
{
    return Var::fromMoney(amount);
}

// A date stands for midnight of its day.
QDateTime at(const QDate &date)
{
    return date.startOfDay();
}

} // namespace

// The same class list as the investment evaluation, so each class there becomes one asset kind
// here, in the same order.
const QStringList &VxPersRentenberechnung::ClassNames()
{
    return VxPersAnlage::ClassNames();
}

VxPersRentenberechnung::VxPersRentenberechnung(QObject *parent) : CDbTable(parent)
{
    // Amounts keep 2 decimals and rates 4; the plan tables use the same sizes.
    AddColumn(EinkommenAkt, CFieldType::Bcd, 18, 2);
    AddColumn(EinkommenStgrg, CFieldType::Bcd, 7, 4);
    AddColumn(Einkommen, CFieldType::Bcd, 18, 2);
    AddColumn(Rente, CFieldType::Bcd, 18, 2);
    AddColumn(RenteStgrg, CFieldType::Bcd, 7, 4);
    AddColumn(Vermoegen, CFieldType::Bcd, 18, 2);
    AddColumn(VermoegenEintrittRente, CFieldType::Bcd, 18, 2);
    AddColumn(VerzinsungRente, CFieldType::Bcd, 7, 4);
    AddColumn(Verzinsung, CFieldType::Bcd, 7, 4);
    AddColumn(Beginn, CFieldType::Date);
    AddColumn(Ende, CFieldType::Date);
    AddColumn(Luecke, CFieldType::Bcd, 18, 2);
    AddColumn(LueckeMtl, CFieldType::Bcd, 18, 2);
    CreateDataSetFromColumns();

    // The kinds table with its type group as a related table; locateKind moves its cursor and the
    // group row follows.
    m_kinds = CDbTable::CreateForTable(BetArtTable, false, false);
    m_kinds->SelectAllColumns(true);
    m_kindGroups = m_kinds->AddRelatedTable(QString(), BetTypGrpId, BetTypGrp, BetArtGrpTable);
    m_kindGroups->SelectAllColumns(true);
    m_kinds->Reopen();

    m_currency = std::make_unique<VxWhrg>();
    // The display currency starts as the index currency when one is configured; otherwise the id
    // stays 0 until a caller sets one.
    const Variant indexCurrency = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(indexCurrency))
        SetDisplayCurrency(int(Var::toInt64(indexCurrency)));

    // One entry per class name, even when CreateAssetKind yields no asset; every loop over
    // m_assets skips entries with a null asset.
    m_assets.reserve(size_t(ClassNames().size()));
    for (const QString &name : ClassNames())
        m_assets.push_back(CreateAssetKind(name));
}

VxPersRentenberechnung::~VxPersRentenberechnung() = default;

// ---- the row ----

bool VxPersRentenberechnung::hasRow() const
{
    // A row in insert or edit counts even though it has not been posted, because the single row is
    // kept open rather than posted.
    return State() == CDataSetState::Insert || State() == CDataSetState::Edit || !IsEmpty();
}

void VxPersRentenberechnung::ensureRow()
{
    // Keeps the table at one row: an open row is left as is, an empty table gets its row appended,
    // and an existing row is put back into edit.
    if (State() == CDataSetState::Insert || State() == CDataSetState::Edit)
        return;
    if (IsEmpty())
        Append();
    else
        Edit();
}

Money VxPersRentenberechnung::Value(const QString &column) const
{
    // Reading never creates the row; without one, amounts read as 0, so the positivity checks in
    // the steps fail on a missing row.
    return hasRow() ? FieldMoney(*this, column) : Money();
}

QDate VxPersRentenberechnung::Date(const QString &column) const
{
    return hasRow() ? FieldDate(*this, column) : QDate();
}

void VxPersRentenberechnung::SetValue(const QString &column, const Variant &value)
{
    ensureRow();
    FieldByName(column).SetValue(value);
}

bool VxPersRentenberechnung::CanCalculate() const
{
    // Requires the same inputs the steps themselves check (positive current income, both dates, a
    // positive pension), so a caller can test them before running a step.
    return hasRow() && Value(EinkommenAkt) > Money() && Date(Beginn).isValid() &&
           Date(Ende).isValid() && Value(Rente) > Money();
}

// ---- person and currency ----

void VxPersRentenberechnung::SetPerson(int personId)
{
    // Choosing the same person again reloads nothing, so values typed into the row stay.
    if (personId == m_personId)
        return;
    m_personId = personId;
    reopenAssets();
    // The flag is read and then set again before loading, so clearing it spares only this one
    // change. For example, clear it and call SetPerson(5): no defaults are loaded. A later
    // SetPerson(6) loads them again.
    const bool loadDefaults = LoadDefaultsOnPersonChange;
    LoadDefaultsOnPersonChange = true;
    if (loadDefaults) {
        LoadPensionDates();
        LoadIncomeDefaults();
    }
}

void VxPersRentenberechnung::reopenAssets()
{
    // Kinds are reopened even when m_personId is 0.
    for (VxAssetKind &kind : m_assets) {
        if (!kind.asset)
            continue;
        kind.asset->SelectAllColumns(true);
        kind.asset->OpenForPerson(m_personId, true);
    }
}

void VxPersRentenberechnung::SetDisplayCurrency(int currencyId)
{
    // The currency table is filtered to the one id and reopened only when the id changes.
    if (currencyId == m_currencyId)
        return;
    m_currencyId = currencyId;
    m_currency->ClearConditions();
    m_currency->Stmt()->SetLiteral(ValCurrency, currencyId);
    m_currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), ValCurrency);
    m_currency->Reopen();
}

Money VxPersRentenberechnung::display(const QDate &date, Money amount)
{
    // Converts an index-currency amount at the given date's rate and rounds it to cents.
    return m_currency->FromIndexCurrency(date, amount).rounded(2);
}

// ---- defaults ----

void VxPersRentenberechnung::LoadPensionDates()
{
    // Person 0 means no person is chosen, so there is nothing to load.
    if (m_personId == 0)
        return;
    std::unique_ptr<CDbTable> dates = CDbTable::CreateForTable(PensionDatesView, false, false);
    dates->SelectAllColumns(true);
    dates->Stmt()->SetLiteral(ValPerson, m_personId);
    dates->Stmt()->AddCondition(PersonsSchema::PersonId, QStringLiteral("="), ValPerson);
    dates->Reopen();
    // When the view has no row for the person, the row is left untouched and is not even created.
    if (dates->IsEmpty())
        return;
    ensureRow();
    // A null date in the view clears the matching date in the row.
    FieldByName(Beginn).SetValue(dateOrNull(FieldDate(*dates, RenteneintrittColumn)));
    FieldByName(Ende).SetValue(dateOrNull(FieldDate(*dates, RentenendeColumn)));
}

void VxPersRentenberechnung::LoadIncomeDefaults()
{
    if (m_personId == 0)
        return;
    // A separate instance of the other-income class, opened only for this load. The row is created
    // before the class check, so it exists even when the class is absent.
    VxAssetKind kind = CreateAssetKind(QStringLiteral("VxPersEASonst"));
    auto *income = dynamic_cast<VxPersEASonst *>(kind.asset);
    ensureRow();
    if (!income)
        return;
    income->SelectAllColumns(true);
    income->OpenForPerson(m_personId, false);

    const QDate retirement = Date(Beginn);
    const int thisYear = Clock::Today().year();
    // Without a retirement date there is no year of retirement: nothing is earned then.
    const auto monthly = [&](int year, const QList<int> &groups, bool net) {
        // A yearly sum divided by 12 and rounded to cents. For example, 30,000 in a year gives
        // 2,500.00 a month.
        return year > 0 ? RoundToMoney(income->SumYearAmounts(year, groups, net) / 12.0, 2)
                        : Money();
    };
    // The last working year is the year of the day before retirement. Retiring on 1 Jan 2040 gives
    // 2039 as the last working year and 2040 as the retirement year; retiring on 1 Jul 2040 gives
    // 2040 for both.
    const int lastWorkingYear = retirement.isValid() ? retirement.addDays(-1).year() : 0;
    const int retirementYear = retirement.isValid() ? retirement.year() : 0;

    Money current = monthly(thisYear, IncomeGroups, true);
    const Money atRetirement = monthly(lastWorkingYear, IncomeGroups, true);
    // When there is no income this year but some in the last working year, that income also
    // becomes the current one, so the row holds a positive current income.
    if (current.isZero() && atRetirement > Money())
        current = atRetirement;
    FieldByName(EinkommenAkt).SetValue(money(current));
    FieldByName(Einkommen).SetValue(money(atRetirement));
    // The growth rate is written only when both incomes are positive; otherwise the cell keeps
    // what it held.
    if (current > Money() && atRetirement > Money())
        FieldByName(EinkommenStgrg)
            .SetValue(money(RoundRate(GrowthRateByYears(
                thisYear, lastWorkingYear, current.toDouble(), atRetirement.toDouble()))));
    // The pension is taken gross (net false) from the pension group in the retirement year, with
    // its average change rate as the pension increase.
    FieldByName(Rente).SetValue(money(monthly(retirementYear, {PensionGroup}, false)));
    const double pensionRate =
        retirementYear > 0 ? income->AverageChangeRate(retirementYear, {PensionGroup}, false) : 0;
    FieldByName(RenteStgrg).SetValue(money(RoundRate(pensionRate)));
}

// ---- the steps ----

void VxPersRentenberechnung::CalcIncomeAtRetirement()
{
    ensureRow();
    const Money current = Value(EinkommenAkt);
    // The income check comes first, so without a current income nothing is written.
    if (!(current > Money()))
        throw VxError(NoIncomeText);
    // The old result is cleared before the date check, so a missing retirement date leaves 0 here
    // rather than a stale value.
    SetValue(Einkommen, money(Money()));
    const QDate retirement = Date(Beginn);
    if (!retirement.isValid())
        throw VxError(NoRetirementText);
    // Grows the current income at the row's increase rate from this calendar year to the
    // retirement year.
    const double grown = GrowValueByYears(Clock::Today().year(), retirement.year(),
                                          current.toDouble(), Value(EinkommenStgrg).toDouble());
    SetValue(Einkommen, money(RoundToMoney(grown, 2)));
}

bool VxPersRentenberechnung::locateKind(int typeId)
{
    // The group is checked only after Locate succeeds, because the related group row follows the
    // located kind. The result is false when the type or its group is missing.
    return m_kinds->Active() && !m_kinds->IsEmpty() && m_kinds->Locate(BetTypId, typeId) &&
           m_kindGroups->Active() && !m_kindGroups->IsEmpty();
}

int VxPersRentenberechnung::kindGroupId() const
{
    return FieldInt(*m_kindGroups, BetTypGrpId);
}

QString VxPersRentenberechnung::kindName() const
{
    return FieldText(*m_kinds, BetTypBez);
}

Money VxPersRentenberechnung::SumCurrentValues(VxPersAssetBasis &asset)
{
    Money sum;
    // An inactive or empty asset gives 0 without a kind lookup.
    if (!asset.Active() || asset.IsEmpty())
        return sum;
    // Kinds of type group 3 never count as current assets (their flows still do).
    if (!locateKind(asset.AssetTypeId()) || kindGroupId() == GroupNotCounted)
        return sum;
    // A contract counts while it runs now: begin at or before now, end at or after now, and a
    // missing date leaves that side open. A contract ending today ends at midnight, which is
    // before now, so it counts only at exactly midnight. One beginning today counts all day.
    const QDateTime now = Clock::Now();
    for (asset.First(); !asset.Eof(); asset.Next()) {
        const QDate begin = asset.GetBeginDate();
        const QDate end = asset.GetEndDate();
        if (begin.isValid() && at(begin) > now)
            continue;
        if (end.isValid() && at(end) < now)
            continue;
        sum += asset.GetCurrentValue();
    }
    return sum;
}

void VxPersRentenberechnung::CalcCurrentAssets()
{
    // Reopening first makes the sum reflect the contracts as stored now.
    reopenAssets();
    sumCurrentAssets();
}

void VxPersRentenberechnung::sumCurrentAssets()
{
    Money sum;
    for (VxAssetKind &kind : m_assets)
        if (kind.asset)
            sum += SumCurrentValues(*kind.asset);
    ensureRow();
    // The index-currency sum is converted at today's rate before it is stored.
    SetValue(Vermoegen, money(display(Clock::Today(), sum)));
}

void VxPersRentenberechnung::CalcAssetsAtRetirement(bool withAssets, bool useKindRates)
{
    if (withAssets)
        reopenAssets();
    savingsPhase(withAssets, useKindRates);
}

void VxPersRentenberechnung::savingsPhase(bool withAssets, bool useKindRates)
{
    const QDate retirement = Date(Beginn);
    // The date is checked before the plan and summary are emptied, so a missing date keeps the
    // previous results.
    if (!retirement.isValid())
        throw VxError(NoRetirementText);
    CDbTable &planTable = *GetCapitalBeforePension();
    planTable.EmptyTable();
    m_beforeSummary = RPersRenteZhlg();
    const QDateTime now = Clock::Now();
    const QDate today = now.date();

    Plan plan;
    if (withAssets) {
        // Refreshes the stored current assets from the same open kinds, so the value read further
        // below matches the plan built here.
        sumCurrentAssets();
        for (VxAssetKind &kind : m_assets) {
            VxPersAssetBasis *asset = kind.asset;
            if (!asset || !asset->Active() || asset->IsEmpty())
                continue;
            const int kindId = asset->AssetTypeId();
            if (!locateKind(kindId))
                continue;
            // Cut to 20 characters, the width of the plan's description column.
            const QString name = kindName().left(20);
            // Either the kind's forecast rate, rounded, or the row's single savings rate.
            const Money rate =
                useKindRates ? RoundRate(GetForecastRateParam(kindId)) : Value(Verzinsung);
            // A template row dated today with no interest yet; the value rows and the flows of
            // this kind are copied from it.
            const PlanRow kindRow{today, Money(), rate, std::nullopt, kindId, name};
            Plan flows;
            const auto addFlows = [&](VxPersAssetsLQ *list) {
                const int count = list ? list->RecordCount() : 0;
                for (int row = 0; row < count; ++row) {
                    const QDate date = list->DateAt(row);
                    const Money amount = list->AmountAt(row);
                    // Only flows after the current moment count: one dated today has been paid.
                    if (!date.isValid() || !(at(date) > now) || date > retirement ||
                        amount.isZero())
                        continue;
                    PlanRow flow = kindRow;
                    flow.date = date;
                    flow.amount = display(date, amount);
                    flows.push_back(flow);
                }
            };
            // SumCurrentValues locates the same kind again, so kindGroupId below still reads this
            // kind's group.
            const Money current = SumCurrentValues(*asset);
            Money planned;
            if (dynamic_cast<VxPersKredit *>(asset)) {
                planned = loanRows(*asset, kindGroupId() != GroupNotCounted, retirement, kindRow,
                                   flows, addFlows);
            } else {
                addFlows(asset->GetSavingsCashFlows(today.year(), retirement.year(), false));
            }
            // The current value not already carried by a loan plan grows at the kind's rate. The
            // part carried by a loan plan gets rate 0 because that plan holds its own interest.
            // For example, a current value of 10,000 with 4,000 planned gives a row of 6,000 at
            // the kind's rate and a row of 4,000 at 0.
            if (!(current - planned).isZero()) {
                plan.push_back(kindRow);
                plan.back().amount = display(today, current - planned);
            }
            if (!planned.isZero()) {
                plan.push_back(kindRow);
                plan.back().amount = display(today, planned);
                plan.back().rate = Money();
            }
            // The kind's flows follow its value rows.
            plan.insert(plan.end(), flows.begin(), flows.end());
        }
    }

    // Without assets this is whatever the row already holds.
    const Money current = Value(Vermoegen);
    const Money savingsRate = Value(Verzinsung);
    RPersRenteZhlg &summary = m_beforeSummary;
    Money end;
    Projection projection;
    // Only a retirement still ahead is projected. Otherwise the end value is the current one over
    // a period that starts and ends now.
    if (at(retirement) > now) {
        summary.DateFrom = now;
        summary.DateTo = at(retirement);
        if (!plan.empty()) {
            projection = Project(plan, today, retirement);
            end = projection.endValue;
            // The capital employed is the sum of every plan amount.
            summary.CapAvg = SumAmounts(plan).toDouble();
            summary.Interest = projection.interest.toDouble();
        } else if (current > Money() && !savingsRate.isZero()) {
            end = RoundToMoney(
                GrowValue(today, retirement, current.toDouble(), savingsRate.toDouble()), 2);
            summary.CapAvg = current.toDouble();
            summary.Interest = (end - current).toDouble();
        } else {
            // Nothing to grow: the end value equals the current one and the interest stays 0.
            end = current;
            summary.CapAvg = current.toDouble();
        }
    } else {
        end = current;
        summary.DateFrom = now;
        summary.DateTo = now;
        summary.CapAvg = end.toDouble();
    }
    // The plan is written even when the retirement date has passed.
    writePlan(planTable, plan);
    ensureRow();
    SetValue(VermoegenEintrittRente, money(end));
    // With the kinds' rates the savings rate is the one the plan grew with: the single rate of
    // the weighted capital. Where nothing was weighed (no plan, or none of it before the
    // retirement date) the rate in the row is the one the phase and the monthly saving use.
    if (useKindRates && projection.weighted > 0)
        SetValue(Verzinsung, money(RoundRate(GrowthRateBetween(
                                 today, retirement, projection.weighted,
                                 projection.weighted + projection.interest.toDouble()))));
    // The rate is read after the possible rewrite above, so the summary shows the rate actually
    // used.
    summary.Cap = end.toDouble();
    summary.Rate = Value(Verzinsung).toDouble();
}

Money VxPersRentenberechnung::loanRows(VxPersAssetBasis &loans, bool countsAsCurrent,
                                       const QDate &retirement, const PlanRow &kindRow, Plan &flows,
                                       const std::function<void(VxPersAssetsLQ *)> &addFlows)
{
    const QDateTime now = Clock::Now();
    const QDate today = now.date();
    Money planned;
    for (loans.First(); !loans.Eof(); loans.Next()) {
        // LoanWithPlan gives the loan only when it has schedule rows; other loans contribute their
        // flows as cash flows instead.
        VxPersKredit *loan = LoanWithPlan(loans);
        if (!loan) {
            addFlows(loans.GetSavingsCashFlows(today.year(), retirement.year(), true));
            continue;
        }
        // Where the loan is one of the current assets the plan starts from that value, so
        // that both add up to the plan's balance at the retirement date.
        const bool counted =
            countsAsCurrent && ContractRunsAt(loan->GetBeginDate(), loan->GetEndDate(), now);
        // A counted loan starts from its current value and adds that value to the planned total.
        // An uncounted one starts from the plan's balance today.
        Money balance = counted ? loan->GetCurrentValue() : loan->GetBalanceAt(today, true);
        if (counted)
            planned += balance;
        // The days after today up to the retirement date on which the balance may change: the
        // opening (the loan's amount) and the plan's dates.
        std::vector<QDate> days;
        const QDate opening = loan->GetOpeningDate();
        // Only days after today and up to the retirement date can change the balance within the
        // phase.
        if (opening > today && opening <= retirement)
            days.push_back(opening);
        for (const VxPersKreditUmsatz::Entry &e : loan->GetSchedule()->GetScheduleCopy())
            if (e.date > today && e.date <= retirement)
                days.push_back(e.date);
        // Each row is the change from the previous day's balance, so the days must be in order. A
        // day found both as the opening and in the schedule is kept once.
        std::sort(days.begin(), days.end());
        days.erase(std::unique(days.begin(), days.end()), days.end());
        for (const QDate &day : days) {
            const Money next = loan->GetBalanceAt(day, true);
            // An unchanged balance gives no row. For example, with 10,000 today, 9,500 on the
            // first day and 9,500 on the second, only one row of -500 is added.
            if (next == balance)
                continue;
            PlanRow change = kindRow;
            change.date = day;
            change.amount = display(day, next - balance);
            change.rate = Money();
            flows.push_back(change);
            balance = next;
        }
    }
    return planned;
}

double VxPersRentenberechnung::GetWeightedKindRate()
{
    // Reads the stored savings plan back, so the rate reflects the last savings phase that ran.
    const Plan plan = readPlan(*GetCapitalBeforePension());
    return WeightedKindRate(plan, [](int kindId) { return GetForecastRateParam(kindId); });
}

void VxPersRentenberechnung::CalcPensionPhase(bool withAssets, bool useKindRates,
                                              bool excludePensions)
{
    // Without a row this step returns quietly, while pensionPhase itself would raise for the
    // missing inputs.
    if (!hasRow())
        return;
    if (withAssets)
        reopenAssets();
    pensionPhase(withAssets, useKindRates, excludePensions);
}

void VxPersRentenberechnung::pensionPhase(bool withAssets, bool useKindRates, bool excludePensions)
{
    const QDate end = Date(Ende);
    // Both checks come before the plan is emptied, so a failed check keeps the previous
    // pension-phase results.
    if (!end.isValid())
        throw VxError(NoPensionEndText);
    const Money pension = Value(Rente);
    if (!(pension > Money()))
        throw VxError(NoPensionText);
    const Money capital = Value(VermoegenEintrittRente);
    const QDate retirement = Date(Beginn);
    // Without a retirement date the phase starts at the pension end, so nothing is projected and
    // the capital left equals the capital at retirement.
    const QDate start = retirement.isValid() ? retirement : end;
    // Either the rate weighted over the savings plan's kinds, or the row's pension-phase rate.
    const Money rate = useKindRates ? RoundRate(GetWeightedKindRate()) : Value(VerzinsungRente);
    CDbTable &planTable = *GetCapitalAfterPension();
    planTable.EmptyTable();
    m_afterSummary = RPersRenteZhlg();

    Plan plan;
    if (withAssets) {
        for (VxAssetKind &kind : m_assets) {
            VxPersAssetBasis *asset = kind.asset;
            if (!asset)
                continue;
            // The options are set on every kind present, even an inactive or empty one.
            asset->SetCalcOption(VxPersEASonst::OptionExcludeGroup7, excludePensions);
            // The earned income is the need of this phase; a salary without an end is not
            // paid beside the pension. One dated beyond the retirement still counts.
            asset->SetCalcOption(VxPersEASonst::OptionExcludeOpenEndedEarnedIncome, true);
            if (!asset->Active() || asset->IsEmpty())
                continue;
            const int kindId = asset->AssetTypeId();
            const bool located = locateKind(kindId);
            const QString name = located ? kindName().left(20) : QString();
            VxPersAssetsLQ *flows = asset->GetPayoutCashFlows(retirement.year(), end.year());
            // A kind that cannot be located adds no rows.
            const int count = located && flows ? flows->RecordCount() : 0;
            for (int row = 0; row < count; ++row) {
                const QDate date = flows->DateAt(row);
                const Money amount = flows->AmountAt(row);
                // A flow on the start day is skipped; that day carries the capital row.
                if (!date.isValid() || date <= start || date > end || amount.isZero())
                    continue;
                plan.push_back({date, display(date, amount), rate, std::nullopt, kindId, name});
            }
        }
    }
    // Adds the pension, grown by its increase, and the income at retirement as the need, both at
    // the phase's rate.
    AppendPensionRows(plan, retirement, start, end, pension, Value(RenteStgrg), Value(Einkommen),
                      rate);
    if (!capital.isZero())
        plan.push_back({start, capital, rate, std::nullopt, 0, CapitalText});

    RPersRenteZhlg &summary = m_afterSummary;
    summary.DateFrom = at(start);
    summary.DateTo = at(end);
    summary.CapAvg = capital.toDouble();
    Money left = capital;
    // When the end is not after the start, the capital stays as it is and the summary's capital,
    // interest and rate stay 0.
    if (end > start) {
        const Projection projection = Project(plan, start, end);
        left = projection.endValue;
        summary.Cap = left.toDouble();
        summary.Interest = projection.interest.toDouble();
        summary.Rate = rate.toDouble();
    }
    writePlan(planTable, plan);
    if (useKindRates)
        SetValue(VerzinsungRente, money(rate));
    SetValue(Luecke, money(left));
    // The monthly saving is reset, then recomputed only when there is a gap.
    SetValue(LueckeMtl, money(Money()));
    CalcMonthlySaving();
}

void VxPersRentenberechnung::CalcMonthlySaving()
{
    if (!hasRow())
        return;
    const Money gap = Value(Luecke);
    const QDate retirement = Date(Beginn);
    const QDateTime now = Clock::Now();
    // Only a negative gap with the retirement still ahead needs saving; a surplus or zero leaves
    // the 0 written before.
    if (gap > Money() || !retirement.isValid() || !(now < at(retirement)))
        return;
    // Spreads the gap over the months until retirement at the savings rate.
    const int months = MonthsBetween(retirement, now.date());
    SetValue(LueckeMtl, money(MonthlySaving(gap, months, Value(Verzinsung))));
}

void VxPersRentenberechnung::CalcPensionGap(bool withAssets, bool useKindRates,
                                            bool excludePensions)
{
    // Both phases read the same contracts: the ones stored now.
    if (withAssets) {
        reopenAssets();
        // Without assets the savings phase is skipped and the row's capital at retirement is used
        // as it stands. A missing income then raises in the next step after the savings results
        // have been written.
        savingsPhase(true, useKindRates);
    }
    CalcIncomeAtRetirement();
    pensionPhase(withAssets, useKindRates, excludePensions);
}

// ---- the payment plans ----

std::unique_ptr<CDbTable> VxPersRentenberechnung::createPlan()
{
    auto plan = std::make_unique<CDbTable>();
    // Both plan tables get the same columns; the description width of 20 matches the truncation of
    // kind names.
    plan->AddColumn(PlanDatum, CFieldType::Date);
    plan->AddColumn(PlanBetrag, CFieldType::Bcd, 18, 2);
    plan->AddColumn(PlanZinssatz, CFieldType::Bcd, 7, 4);
    plan->AddColumn(PlanZins, CFieldType::Bcd, 18, 2);
    plan->AddColumn(PlanBetTyp, CFieldType::Integer);
    plan->AddColumn(PlanBetDesc, CFieldType::Text, 20);
    plan->CreateDataSetFromColumns();
    return plan;
}

CDbTable *VxPersRentenberechnung::GetCapitalBeforePension()
{
    // Created on first request and reused; each phase empties it before writing.
    if (!m_before)
        m_before = createPlan();
    return m_before.get();
}

CDbTable *VxPersRentenberechnung::GetCapitalAfterPension()
{
    if (!m_after)
        m_after = createPlan();
    return m_after.get();
}

Plan VxPersRentenberechnung::readPlan(CDbTable &table)
{
    Plan plan;
    const int date = table.FieldIndex(PlanDatum);
    const int amount = table.FieldIndex(PlanBetrag);
    const int rate = table.FieldIndex(PlanZinssatz);
    const int interest = table.FieldIndex(PlanZins);
    const int kind = table.FieldIndex(PlanBetTyp);
    const int desc = table.FieldIndex(PlanBetDesc);
    const int count = table.RecordCount();
    plan.reserve(size_t(count));
    // Reverses writePlan: a null date becomes an invalid date, and a null interest stays unset.
    for (int row = 0; row < count; ++row) {
        PlanRow r;
        const Variant d = table.RecordValue(row, date);
        r.date = Var::isNullOrEmpty(d) ? QDate() : d.toDate();
        r.amount = Var::toMoney(table.RecordValue(row, amount));
        r.rate = Var::toMoney(table.RecordValue(row, rate));
        const Variant i = table.RecordValue(row, interest);
        if (!Var::isNullOrEmpty(i))
            r.interest = Var::toMoney(i);
        r.kindId = int(Var::toInt64(table.RecordValue(row, kind)));
        r.description = table.RecordValue(row, desc).toString();
        plan.push_back(r);
    }
    return plan;
}

void VxPersRentenberechnung::writePlan(CDbTable &table, const Plan &plan)
{
    table.EmptyTable();
    CField &date = table.FieldByName(PlanDatum);
    CField &amount = table.FieldByName(PlanBetrag);
    CField &rate = table.FieldByName(PlanZinssatz);
    CField &interest = table.FieldByName(PlanZins);
    CField &kind = table.FieldByName(PlanBetTyp);
    CField &desc = table.FieldByName(PlanBetDesc);
    // Controls stay disabled while the rows are appended. On failure they are enabled again before
    // the error is passed on, so bound views are not left frozen.
    table.DisableControls();
    try {
        for (const PlanRow &row : plan) {
            table.Append();
            date.SetValue(dateOrNull(row.date));
            amount.SetValue(money(row.amount));
            rate.SetValue(money(row.rate));
            interest.SetValue(row.interest ? money(*row.interest) : Var::null());
            kind.SetValue(row.kindId > 0 ? Variant(row.kindId) : Var::null());
            desc.SetValue(row.description);
            table.Post();
        }
    } catch (...) {
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    // Leaves the cursor on the first plan row.
    table.First();
}
