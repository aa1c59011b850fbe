// The computation of an income-tax assessment: the persons' positions from their assets, the
// chain sum of income -> total income -> taxable income, the tariff with the child-allowance
// check and the comparison of flat tax and personal rate for capital income.
//
// Positions hold index-currency amounts. The allowances and the tariff work in EUR
// (EStAllowances.h, EStTariff.h): the amounts they read are converted at 31 December of the
// year and their results converted back. An amount a rule leaves as it is stays untouched, so
// a claim within its bounds is never changed by the round trip.

#include "evaluations/VxEStVeranlagung.h"

#include "CSqlConnection.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "evaluations/EStAllowances.h"
#include "evaluations/EStPositions.h"
#include "evaluations/EStSchema.h"
#include "evaluations/EStTariff.h"
#include "evaluations/VxPersEstAssetManager.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "support/Logging.h"
#include "table/CDbServerTransaction.h"
#include "table/ReopenKeepingRows.h"

#include <QSqlQuery>

#include <algorithm>

using namespace EStSchema;

namespace {

// CalcFlatRateCapitalIncome returns 0 for any year below this one, whether or not it recomputes,
// so those years carry no flat-taxed capital income.
constexpr int FirstFlatTaxYear = 2009;
// CalcSumOfIncome takes its savers branch from this year: up to and including it the claim goes
// through EStAllowances::SaversAllowance with the persons' capital income; after it the claim on
// SaversAllowanceOnPos5 is only clamped.
constexpr int LastSaversAllowanceYear = 2008;

// Reads a cell of any row by column name without moving the current record; the row is zero-based,
// so callers holding a 1-based position pass position - 1.
Money calcRowMoney(const CDbTable &table, int row, const QString &column)
{
    return Var::toMoney(table.RecordValue(row, table.FieldIndex(column)));
}

Money maxMoney(Money a, Money b)
{
    return a < b ? b : a;
}

Money minMoney(Money a, Money b)
{
    return a < b ? a : b;
}

// The factor of an amount converted by a conversion function (exact for EUR itself, where the
// conversion returns the amount unchanged).
double conversionFactor(Money (*convert)(const QDate &, Money), const QDate &date)
{
    // A large round amount is converted instead of 1, so rounding the converted amount to Money's
    // places costs the factor little precision; e.g. a result of 2500000 gives the factor 2.5.
    constexpr std::int64_t Base = 1000000;
    return convert(date, Money::fromInt(Base)).toDouble() / double(Base);
}

} // namespace

// --- person positions ---------------------------------------------------------------------------

VxPersEstAssetManager *VxPersEStVeranlagungPos::GetAssetManager()
{
    // Created on first use and kept for the table's lifetime; the links' RefreshFromAssets reuses
    // it for every row and switches only the person.
    if (!m_assetManager)
        m_assetManager = std::make_unique<VxPersEstAssetManager>();
    return m_assetManager.get();
}

int VxPersEStVeranlagungPos::PositionKind(int positionId)
{
    // Filled once per object from an unfiltered select of id and kind over the whole position
    // table. Without a connection the cache becomes an empty hash and stays so: every kind then
    // reads as 0 for this object's lifetime.
    if (!m_positionKinds) {
        auto loaded = std::make_unique<QHash<int, int>>();
        if (CSqlConnection *connection = Connection()) {
            const QString alias = QStringLiteral("t1");
            CStmt stmt(StmtKind::Select);
            stmt.SetTable(PositionTable, alias);
            for (const QString &column : {PositionId, PositionArtId})
                stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
            // The columns come back in the order they were added: value(0) is the position id,
            // value(1) its kind.
            QSqlQuery query = CStmt::ExecBound(*connection, stmt.GetBoundSql());
            while (query.next())
                loaded->insert(query.value(0).toInt(), query.value(1).toInt());
        }
        m_positionKinds = std::move(loaded);
    }
    // QHash::value gives 0 for an id that is not cached.
    return m_positionKinds->value(positionId);
}

void VxPersEStVeranlagungPos::RefreshFromAssets()
{
    // The link table is found only through the master relation; a position table whose master is
    // not a person-link table does nothing here.
    auto *links =
        dynamic_cast<VxPersEStVeranlagung *>(MasterRelation() ? MasterRelation()->Master : nullptr);
    if (!links || !Active() || IsEmpty() || links->IsEmpty())
        return;
    // The person of the position's own link (a widened table holds every link's positions).
    int personId = 0;
    const int linkId = GetPersonLinkId();
    // When the links' current row is not this position's link (possible once widened), the link
    // rows are scanned by id without moving the link cursor; the last match wins, and no match
    // leaves 0 and returns.
    if (links->GetId() == linkId) {
        personId = links->GetPersonId();
    } else {
        const int idField = links->FieldIndex(PersVeranlId);
        const int personField = links->FieldIndex(PersVeranlPersId);
        for (int row = 0; row < links->RecordCount(); ++row)
            if (links->RecordValue(row, idField).toInt() == linkId)
                personId = links->RecordValue(row, personField).toInt();
    }
    if (personId <= 0)
        return;
    // The year comes from the link's assessment: the master assessment, or the link's own related
    // one.
    const int year = links->GetAssessment()->GetYear();
    VxPersEstAssetManager *manager = GetAssetManager();
    manager->SetPerson(personId);
    const int positionId = GetPositionId();
    Money sum = manager->GetValue(positionId, year);
    // A negative asset sum is turned positive unless the position is of the income kind; e.g.
    // -1200 on any other kind is stored as 1200, while an income position keeps -1200.
    if (sum < Money() && PositionKind(positionId) != EStPos::Kind::Income)
        sum = -sum;
    // Written only when empty or different, so an unchanged position is not put into edit and
    // posted again.
    if (FieldByName(PersVeranlPosWert).IsNull() || GetComputedValue() != sum)
        SetValue(sum);
}

// --- person links -------------------------------------------------------------------------------

void VxPersEStVeranlagung::RefreshFromAssets()
{
    VxPersEStVeranlagungPos *positions = GetPositions();
    if (IsEmpty() || !positions->Active())
        return;
    VxPersEstAssetManager *manager = positions->GetAssetManager();
    // The manager is set to 0 and then to this link's person each time, before any of the link's
    // positions is refreshed.
    manager->SetPerson(0);
    manager->SetPerson(GetPersonId());
    // Browse mode is needed before SetRecNo moves the cursor; an open edit is settled first.
    positions->CheckBrowseMode();
    const int linkId = GetId();
    const int linkField = positions->FieldIndex(PersVeranlPosPersVeranlId);
    // Every row is scanned and filtered by link id because a widened table also holds the other
    // links' positions; SetRecNo counts from 1, hence row + 1.
    for (int row = 0; row < positions->RecordCount(); ++row) {
        if (positions->RecordValue(row, linkField).toInt() != linkId)
            continue;
        positions->SetRecNo(row + 1);
        positions->RefreshFromAssets();
    }
}

// Each position adds its value, except wages and other income, which enter net of their expenses.
// With recompute the expenses are held by the EUR rule, and only a changed amount is converted
// back and stored with lessUser, so that the shown value equals it. E.g. wages 40000, deduction 0,
// claimed expenses 500 that the rule raises to 1000: 1000 is stored and 39000 is added.
Money VxPersEStVeranlagung::SumNetPositions(const QList<int> &positionIds, bool recompute)
{
    Money sum;
    for (int id : positionIds) {
        Money value = GetValue(id, recompute);
        if (id == EStPos::Wages) {
            const Money deduction = GetValue(EStPos::WageDeduction, recompute);
            Money expenses = GetValue(EStPos::WorkExpenses, recompute);
            if (recompute) {
                // calcContext is shared only while CalcAssessment runs; called alone, each step
                // builds it again from the current assessment row.
                const auto &context = GetAssessment()->calcContext();
                const double eur = context.toEur(expenses);
                const double held = EStAllowances::WageExpenses(context.toEur(value),
                                                                context.toEur(deduction), eur);
                if (held != eur) {
                    expenses = context.toIndex(held);
                    SetValue(EStPos::WorkExpenses, true, expenses);
                }
            }
            value = value - expenses - deduction;
        } else if (id == EStPos::OtherIncome) {
            Money expenses = GetValue(EStPos::OtherIncomeExpenses, recompute);
            if (recompute) {
                const auto &context = GetAssessment()->calcContext();
                const double eur = context.toEur(expenses);
                const double held = EStAllowances::OtherIncomeExpenses(context.toEur(value), eur);
                if (held != eur) {
                    expenses = context.toIndex(held);
                    SetValue(EStPos::OtherIncomeExpenses, true, expenses);
                }
            }
            value -= expenses;
        }
        sum += value;
    }
    return sum;
}

Money VxPersEStVeranlagung::GetIncome(bool recompute)
{
    using namespace EStPos;
    return SumNetPositions(
               {Profit1, Profit2, Profit3, Wages, CapitalIncomeUpTo2008, RentalIncome, OtherIncome},
               recompute) +
           GetValue(PersonIncomeAddition, recompute) - GetValue(PersonIncomeSubtraction, recompute);
}

Money VxPersEStVeranlagung::GetProfitIncome(bool recompute)
{
    return SumNetPositions({EStPos::Profit1, EStPos::Profit2, EStPos::Profit3}, recompute);
}

// --- the household's chain ----------------------------------------------------------------------

Money VxEStVeranlagung::CalcContext::toIndex(double eur) const
{
    // The converted amount is rounded to Money's places, so a round trip can differ from the
    // amount it started from; callers convert back only when a rule changed the amount.
    return RoundToMoney(eur * indexPerEur, Money::Places);
}

VxEStVeranlagung::CalcContext &VxEStVeranlagung::calcContext()
{
    // The context is reused only while a computation is running (depth above 0); otherwise it is
    // rebuilt from the current row's fields on every call.
    if (m_calc && m_calcDepth > 0)
        return *m_calc;
    auto context = std::make_unique<CalcContext>();
    context->year = GetYear();
    context->joint = IsJoint();
    context->children = GetChildren();
    context->reduced = GetReducedProvision();
    // The year is at least 1, so a row without a year still gives a valid date.
    const QDate date(std::max(context->year, 1), 12, 31);
    // Both directions get their own factor from their own conversion function rather than one
    // being the reciprocal of the other.
    context->eurPerIndex = conversionFactor(&IndexCurrencyToEur, date);
    context->indexPerEur = conversionFactor(&EurToIndexCurrency, date);
    m_calc = std::move(context);
    return *m_calc;
}

Money VxEStVeranlagung::sumOverPersons(int positionId, bool recompute)
{
    Money sum;
    forEachPersonLink(
        [&](VxPersEStVeranlagung &link) { sum += link.GetValue(positionId, recompute); });
    return sum;
}

Money VxEStVeranlagung::userValue(int positionId)
{
    VxEStVeranlagungPos *positions = GetPositions();
    int position = 0;
    // Gives 0 when the positions are not open or the position is missing; FindSortedPosition
    // returns a 1-based place.
    if (!positions->Active() ||
        !positions->FindSortedPosition(VeranlPosPosId, positionId, position))
        return Money();
    return calcRowMoney(*positions, position - 1, VeranlPosWertBenutzer);
}

void VxEStVeranlagung::setShownValue(int positionId, Money amount)
{
    // Stores amount minus the user value as computed value; e.g. shown 50000 with user value 2000
    // stores 48000, so GetValue returns 50000.
    SetValue(positionId, false, amount - userValue(positionId));
}

Money VxEStVeranlagung::CalcSumOfIncome(bool recompute)
{
    if (!recompute)
        return GetValue(EStPos::SumOfIncome);
    const CalcContext &context = calcContext();
    Money income;
    Money incomeDeduction;
    Money capital;
    forEachPersonLink([&](VxPersEStVeranlagung &link) {
        income += link.GetIncome(recompute);
        incomeDeduction += link.GetValue(EStPos::PersonIncomeDeduction, recompute);
        // The capital income was already recomputed by GetIncome in this same pass, so it is read
        // without recomputing again.
        capital += link.GetValue(EStPos::CapitalIncomeUpTo2008, false);
    });
    // The household shows the persons' capital income beside the allowance taken off it.
    SumPersonValues(EStPos::CapitalIncomeUpTo2008, true);
    Money savers;
    if (context.year <= LastSaversAllowanceYear) {
        const Money claimed = SumPersonValues(EStPos::SaversAllowanceUpTo2008, true);
        const double eur = context.toEur(claimed);
        const double allowed = EStAllowances::SaversAllowance(context.year, context.joint, eur,
                                                              context.toEur(capital));
        savers = claimed;
        // Only an amount the rule changed is converted back and stored, so a claim within bounds
        // keeps its exact index-currency value.
        if (allowed != eur) {
            savers = context.toIndex(allowed);
            SetValue(EStPos::SaversAllowanceUpTo2008, true, savers);
        }
    } else {
        const Money claimed = SumPersonValues(EStPos::SaversAllowanceOnPos5, true);
        // The claim is clamped between 0 and the capital income; e.g. claim 900 with capital 600
        // gives 600, with capital -100 it gives 0. It is always stored.
        savers = maxMoney(minMoney(claimed, capital), Money());
        SetValue(EStPos::SaversAllowanceOnPos5, true, savers);
    }
    // The deduction is taken only down to 0 and never from negative income: income 5000 with
    // deduction 8000 gives 0; income -3000 with deduction 1000 gives -3000.
    const Money net = income >= incomeDeduction ? income - incomeDeduction : minMoney(income, {});
    // Stored without lessUser, so the position's user value adds on top; the returned value
    // includes it.
    SetValue(EStPos::SumOfIncome, false, net - GetValue(EStPos::HouseholdDeduction) - savers);
    return GetValue(EStPos::SumOfIncome);
}

Money VxEStVeranlagung::CalcSpecialExpenses(bool recompute)
{
    // The returned sum reads the stored positions with or without recompute, user values included.
    if (recompute) {
        const CalcContext &context = calcContext();
        EStAllowances::ProvisionHousehold household;
        household.year = context.year;
        household.joint = context.joint;
        household.reduced = context.reduced;
        forEachPersonLink([&](VxPersEStVeranlagung &link) {
            const auto eur = [&](int id) { return context.toEur(link.GetValue(id, recompute)); };
            EStAllowances::ProvisionPerson person;
            person.profitIncome =
                eur(EStPos::Profit1) + eur(EStPos::Profit2) + eur(EStPos::Profit3);
            person.wages = eur(EStPos::Wages);
            person.incomeDeduction = eur(EStPos::PersonIncomeDeduction);
            person.employeePension = eur(EStPos::EmployeePensionContributions);
            person.otherPension = eur(EStPos::OtherPensionContributions);
            person.otherProvision = eur(EStPos::OtherProvisionExpenses);
            person.wageDeduction = eur(EStPos::WageDeduction);
            person.careInsurance = eur(EStPos::CareContributions);
            person.basicHealthAndCare = eur(EStPos::BasicHealthContributions);
            // Only the care amount of the old cap asks for the birth date.
            if (person.careInsurance > 0)
                person.birthDate = FieldDate(*link.GetPerson(), PersonsSchema::PersonGebTag);
            // Each link adds one person to the household, in the order of the link rows.
            household.persons << person;
        });
        // The deduction is stored as computed value; a user value on position 34 still adds to it.
        SetValue(EStPos::ProvisionDeduction, false,
                 context.toIndex(EStAllowances::ProvisionDeduction(household)));
        const Money special = SumPersonValues(EStPos::SpecialExpenses, true);
        const double eur = context.toEur(special);
        const double minimum = EStAllowances::MinimumSpecialExpenses(context.joint, eur);
        // Only a changed special-expense amount is stored, so a claim the minimum does not touch
        // keeps its exact value.
        if (minimum != eur)
            SetValue(EStPos::SpecialExpenses, true, context.toIndex(minimum));
    }
    return GetValue(EStPos::ProvisionDeduction) + GetValue(EStPos::SpecialExpenses);
}

Money VxEStVeranlagung::CalcExtraordinaryBurden(bool recompute)
{
    if (recompute) {
        const CalcContext &context = calcContext();
        const Money burdens = SumPersonValues(EStPos::ExtraordinaryBurdens, true);
        // Reads the stored SumOfIncome, so CalcSumOfIncome must have run first; CalcTotalIncome
        // keeps that order.
        const double reasonable = EStAllowances::ReasonableBurden(
            context.joint, context.children, context.toEur(GetValue(EStPos::SumOfIncome)));
        // Position 28 is held to at most the burdens; e.g. burdens 3000 with reasonable 4200
        // stores 3000 and yields 0; burdens 5000 stores 4200 and yields 800.
        SetValue(EStPos::ReasonableBurden, false, minMoney(context.toIndex(reasonable), burdens));
    }
    return maxMoney(GetValue(EStPos::ExtraordinaryBurdens) - GetValue(EStPos::ReasonableBurden),
                    Money());
}

Money VxEStVeranlagung::CalcTotalIncome(bool recompute)
{
    if (!recompute)
        return GetValue(EStPos::TotalIncome);
    using namespace EStPos;
    // The order matters: CalcExtraordinaryBurden reads the SumOfIncome stored by the first call.
    const Money sumOfIncome = CalcSumOfIncome(recompute);
    const Money special = CalcSpecialExpenses(recompute);
    const Money burden = CalcExtraordinaryBurden(recompute);
    const Money b = sumOfIncome - special - burden - GetValue(TotalIncomeDeduction2) -
                    SumPersonValues(TotalIncomeDeductionPersons, true) +
                    SumPersonValues(TotalIncomeAddition, true);
    const Money first = GetValue(TotalIncomeDeduction1);
    // Each of the two deductions takes a positive amount only down to 0 and leaves a negative
    // amount as it is; e.g. b 1000 with first 1500 gives 0, b -200 gives -200.
    const Money c = b > first ? b - first : minMoney(b, Money());
    const Money second = GetValue(TotalIncomeDeduction3);
    const Money d = c > second ? c - second : minMoney(c, Money());
    SetValue(TotalIncome, false, d);
    return GetValue(TotalIncome);
}

// Always recomputed, with no flag; the stored value read back includes the position's user value.
Money VxEStVeranlagung::CalcChildAllowance()
{
    const CalcContext &context = calcContext();
    SetValue(EStPos::ChildAllowance, false,
             context.toIndex(EStAllowances::ChildAllowance(context.year, context.children)));
    return GetValue(EStPos::ChildAllowance);
}

Money VxEStVeranlagung::CalcTaxableIncome(bool recompute)
{
    if (!recompute)
        return GetValue(EStPos::TaxableIncome);
    const Money total = CalcTotalIncome(recompute);
    const Money allowance = CalcChildAllowance();
    // The result can fall below 0; nothing clamps it.
    SetValue(EStPos::TaxableIncome, false,
             total - allowance - GetValue(EStPos::TaxableDeduction1) -
                 GetValue(EStPos::TaxableDeduction2));
    return GetValue(EStPos::TaxableIncome);
}

Money VxEStVeranlagung::CalcFlatRateCapitalIncome(bool recompute)
{
    const CalcContext &context = calcContext();
    // The year test comes before the flag, so before the first flat-tax year even a stored value
    // reads as 0.
    if (context.year < FirstFlatTaxYear)
        return Money();
    if (!recompute)
        return GetValue(EStPos::FlatTaxCapitalIncome);
    const Money capital = SumPersonValues(EStPos::CapitalIncome, true);
    const double eur = context.toEur(capital);
    const EStAllowances::FlatRateCapital flat =
        EStAllowances::FlatRateCapitalIncome(context.year, context.joint, eur);
    // Up to the limit the whole income is the allowance: no round trip.
    const Money allowance = flat.allowance == eur ? capital : context.toIndex(flat.allowance);
    SetValue(EStPos::SaversAllowance, true, allowance);
    // Capital income beyond the allowance, never below 0; the allowance itself is stored with
    // lessUser so that its shown value equals it.
    SetValue(EStPos::FlatTaxCapitalIncome, false, maxMoney(capital - allowance, Money()));
    return GetValue(EStPos::FlatTaxCapitalIncome);
}

Money VxEStVeranlagung::CalcProfitIncome()
{
    Money sum;
    // Reads stored values only; the assets are not asked again.
    forEachPersonLink([&](VxPersEStVeranlagung &link) { sum += link.GetProfitIncome(false); });
    return sum;
}

VxEStVeranlagung::TaxResult VxEStVeranlagung::ChildAllowanceCheck(double &taxableIncome,
                                                                  double progressionIncome)
{
    CalcContext &context = calcContext();
    // The profit income is read once per context; within CalcAssessment the several calls here
    // share it.
    if (!context.profitKnown) {
        context.profitIncome = context.toEur(CalcProfitIncome());
        context.profitKnown = true;
    }
    const EStTariff::Household household{context.year, context.joint, context.profitIncome};
    const double allowance = GetValue(EStPos::ChildAllowance).toDouble();
    // The benefit is recomputed from the persons only when the row computes automatically.
    const double benefit = SumPersonValues(EStPos::ChildBenefit, GetAutoCalc()).toDouble();
    const double toEur = context.eurPerIndex;
    const double toIndex = context.indexPerEur;
    // The tax on income under the progression clause: the income taxed at the average rate
    // of income plus progression income, the surcharge of that tax.
    const auto tax = [&](double income) {
        const EStTariff::TariffResult eur =
            EStTariff::ProgressionTax(household, income * toEur, progressionIncome * toEur);
        return TaxResult{eur.tax * toIndex, eur.surcharge * toIndex, eur.averageRate, true};
    };
    const TaxResult without = tax(taxableIncome + allowance);
    TaxResult with = tax(taxableIncome);
    // The allowance applies when its tax saving exceeds the benefit, and then the benefit is added
    // to the tax (the surcharge stays). E.g. saving 3000 with benefit 2000: with-allowance tax
    // plus 2000. Saving 1500, or a tie: the tax without it, and the income grows by the allowance.
    if (without.tax - with.tax > benefit) {
        with.tax += benefit;
        return with;
    }
    taxableIncome += allowance;
    TaxResult result = without;
    result.allowanceApplied = false;
    return result;
}

void VxEStVeranlagung::CalcAssessment()
{
    // A row being inserted is computed even while the table is still empty.
    if (!Active() || (IsEmpty() && !IsEditing()))
        return;
    DisableAllControls();
    // The guard enables the controls again on every exit, including a thrown error.
    auto enable = MakeCleanupGuard([this] { EnableAllControls(); });
    // OnBeforeCalc runs before the connection check and outside the server transaction.
    if (OnBeforeCalc)
        OnBeforeCalc(*this);
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    // Everything the computation writes is one server transaction: an error leaves no half
    // computed positions behind (and one commit instead of one per position).
    CDbServerTransaction transaction(*connection, Driver());
    try {
        calculate();
        transaction.Commit();
    } catch (...) {
        // Only a transaction this object owns is rolled back and the tables read again; otherwise
        // the error passes on unchanged.
        if (transaction.Owns()) {
            transaction.Rollback();
            reloadAfterRollback();
        }
        throw;
    }
    if (OnAfterCalc)
        OnAfterCalc(*this);
}

// The tables show what the database holds again; rows being edited keep the user's values.
// Part of the clean-up after a failed computation: a reading that fails too (the server is
// away) leaves the rows as they were and is logged, and the computation's failure is the one
// the user learns of.
void VxEStVeranlagung::reloadAfterRollback()
{
    try {
        // Tables being edited or inside their own transaction are skipped, so pending changes
        // survive; person positions are read again before the household tables.
        if (m_persons && m_persons->m_positions && m_persons->m_positions->Active() &&
            !m_persons->m_positions->IsEditing() && !m_persons->m_positions->InTransaction())
            ReopenKeepingRows(*m_persons->m_positions);
        for (CDbTable *table :
             {static_cast<CDbTable *>(m_positions), static_cast<CDbTable *>(m_persons)})
            if (table && table->Active() && !table->IsEditing() && !table->InTransaction())
                ReopenKeepingRows(*table);
        if (!IsEditing() && !IsEmpty())
            RefreshRecord(EStSchema::VeranlId, false);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote()
            << "assessment not read again after a failed computation:" << error.message();
    }
}

void VxEStVeranlagung::calculate()
{
    // The template of the year, when the row has none or an outdated one.
    if (GetYear() > 0 && !GetChanged() && !IsTemplateCurrent()) {
        const bool started = !IsEditing();
        if (started)
            Edit();
        SelectTemplate();
        BuildStructure();
        if (started)
            Post();
    }
    StoreStructureValues();

    // The amounts and conversions of the year hold for the whole computation.
    m_calc.reset();
    ++m_calcDepth;
    auto leaveCalc = MakeCleanupGuard([this] {
        // Only the outermost run clears the context when it leaves.
        if (--m_calcDepth == 0)
            m_calc.reset();
    });

    // The assets are read once, here; reading a person position does not go to them again.
    VxPersEStVeranlagung *links = GetPersonAssessments();
    const bool refreshAllowed = links->RefreshAllowed();
    // While off, reading a person position with recompute does not go to the assets; the one
    // refresh is the explicit walk below, and the guard restores the flag on every exit.
    links->SetRefreshAllowed(false);
    auto restore = MakeCleanupGuard([&] { links->SetRefreshAllowed(refreshAllowed); });

    // The positions of every link at once, for the whole chain: walking over the links does
    // not read them again, and their changes are written together at the end of the chain.
    VxPersEStVeranlagungPos *personPositions = links->GetPositions();
    // A transaction is started only when none is running; one already running is left to its owner
    // to commit or cancel.
    const bool ownTransaction = links->Active() && !links->IsEmpty() && personPositions->Active() &&
                                !personPositions->InTransaction();
    if (ownTransaction)
        personPositions->StartTransaction();
    auto rollbackPositions = MakeCleanupGuard([&] {
        if (ownTransaction && personPositions->InTransaction())
            personPositions->RollbackTransaction();
    });

    // Without AutoCalc every step returns its stored values and nothing is recomputed from the
    // assets.
    const bool automatic = GetAutoCalc();
    if (automatic)
        forEachPersonLink([](VxPersEStVeranlagung &link) { link.RefreshFromAssets(); });

    // The reference stays valid for the whole run because the depth keeps m_calc from being
    // rebuilt.
    const CalcContext &context = calcContext();
    const double taxable = CalcTaxableIncome(automatic).toDouble();
    const double progression = sumOverPersons(EStPos::ProgressionIncome, automatic).toDouble();
    const double capital = CalcFlatRateCapitalIncome(automatic).toDouble();
    const EStTariff::FlatTaxResult flatEur =
        EStTariff::FlatCapitalTax(context.year, capital * context.eurPerIndex);
    const double flat = flatEur.tax * context.indexPerEur;
    const double flatSurcharge = flatEur.surcharge * context.indexPerEur;

    // Capital income at the personal rate when that costs less than the flat tax.
    double personal = taxable;
    // Both calls only serve the comparison; each may raise personal by the allowance, and personal
    // is then overwritten.
    const TaxResult apart = ChildAllowanceCheck(personal, progression);
    personal = taxable + capital;
    const TaxResult together = ChildAllowanceCheck(personal, progression);
    bool capitalAtPersonalRate = false;
    double p = taxable;
    TaxResult result;
    // The personal rate is taken only when it is strictly cheaper; e.g. apart 10000 plus flat 2500
    // against together 12000 chooses it, and a tie keeps the flat tax.
    if (apart.tax + flat > together.tax) {
        capitalAtPersonalRate = true;
        p = taxable + capital;
        result = ChildAllowanceCheck(p, progression);
    } else {
        result = ChildAllowanceCheck(p, progression);
        result.tax += flat;
        result.surcharge += flatSurcharge;
    }
    // Without the allowance, the shown taxable income becomes p, raised by the allowance, and the
    // shown allowance becomes 0, both through setShownValue so that user values are kept.
    if (!result.allowanceApplied) {
        setShownValue(EStPos::TaxableIncome, RoundToMoney(p, Money::Places));
        setShownValue(EStPos::ChildAllowance, Money());
    }
    const EStTariff::Household household{context.year, context.joint, context.profitIncome};
    const double marginal = EStTariff::MarginalRate(household, p * context.eurPerIndex);

    // The person positions are committed before this row is edited; the guard is then dismissed so
    // it does not roll them back.
    if (ownTransaction)
        personPositions->CommitTransaction();
    rollbackPositions.dismiss();

    // A caller's open edit stays open; only an edit started here is posted.
    const bool started = !IsEditing();
    if (started)
        Edit();
    SetTax(RoundToMoney(result.tax, Money::Places));
    SetSurcharge(RoundToMoney(result.surcharge, Money::Places));
    SetAverageRate(result.averageRate);
    SetMarginalRate(marginal);
    SetChanged(false);
    SetChildAllowanceApplied(result.allowanceApplied);
    SetCapitalAtPersonalRate(capitalAtPersonalRate);
    m_computedInEdit = true;
    BuildStructure();
    if (started)
        Post();
}
