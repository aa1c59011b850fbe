/*
 * Implements the CDbTable classes behind real-estate objects: the object itself, its yearly rows,
 * the parameter rows that generate rent and costs, depreciation scenarios and their rates.
 * VxImmobilie reaches each detail table through a getter that creates the related table on first
 * call and refreshes it for the current row on every call. Depreciation per year comes from the
 * scenario's rates sorted by position and passed to ImmoAfa::Compute. ComputeDepreciation and
 * GenerateIncomeExpenses write their rows through one CDbRowBatch and then let the owner shares
 * mark the touched years for tax recalculation, while yearly rows posted or deleted one by one
 * mark their own year.
 */
#include "contracts/VxImmobilien.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/VxPersAssetBasis.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmoAfa.h"
#include "contracts/VxPersImmobilien.h"
#include "persons/CurrencySchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "table/CDbRowBatch.h"
#include "table/CNumberCounter.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace RealEstateSchema;

namespace {

// A missing column and a null field both give 0.0; other values are read as money and converted to
// double.
double fieldDouble(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsMoney().toDouble() : 0.0;
}

// Null or empty gives 0; the 64-bit value is narrowed to int.
int intOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

double doubleOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0.0 : Var::toMoney(value).toDouble();
}

// Creates a detail table named after its table and linked by detailKey = masterKey; a result that
// is not a T throws, so every caller gets a usable pointer.
template <typename T>
T *related(CDbTable &master, const QString &table, const QString &detailKey,
           const QString &masterKey)
{
    auto *detail = dynamic_cast<T *>(master.AddRelatedTable(table, detailKey, masterKey, table));
    if (!detail)
        throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(table));
    return detail;
}

} // namespace

// ---- VxImmobilie ----

VxImmobilie::VxImmobilie(QObject *parent) : CDbTable(parent)
{
    SetTableName(ImmoTable);
    // Filled from the construction year in OnCalcFieldsHook.
    AddCalcColumn(ImmoKaufdatum, CFieldType::Integer);
    SelectAllColumns();
}

VxImmobilie::~VxImmobilie() = default;

VxImmoEinnahmeAusgabe *VxImmobilie::GetIncomeExpenses()
{
    // Created once and kept in the member; RefreshDetail runs on every call so the detail follows
    // the object's current row.
    if (!m_incomeExpenses)
        m_incomeExpenses = related<VxImmoEinnahmeAusgabe>(*this, EATable, EAImmoId, ImmoId);
    RefreshDetail(m_incomeExpenses);
    return m_incomeExpenses;
}

VxPersImmobilie *VxImmobilie::GetOwners()
{
    if (!m_owners)
        m_owners = related<VxPersImmobilie>(*this, PersImmoTable, PersImmoImmoId, ImmoId);
    RefreshDetail(m_owners);
    return m_owners;
}

VxImmoAfaSzenario *VxImmobilie::GetDepreciationScenario()
{
    if (!m_scenario)
        m_scenario = related<VxImmoAfaSzenario>(*this, SzenTable, SzenId, ImmoAfaSzenId);
    RefreshDetail(m_scenario);
    return m_scenario;
}

VxImmoEAParam *VxImmobilie::GetIncomeExpenseParams()
{
    if (!m_params)
        m_params = related<VxImmoEAParam>(*this, ParamTable, ParamImmoId, ImmoId);
    RefreshDetail(m_params);
    return m_params;
}

VxWhrg *VxImmobilie::GetCurrency()
{
    if (!m_currency)
        m_currency =
            related<VxWhrg>(*this, CurrencySchema::WhrgTable, CurrencySchema::WhrgId, ImmoWhrg);
    RefreshDetail(m_currency);
    return m_currency;
}

CDbTable *VxImmobilie::GetKind()
{
    if (!m_kind) {
        // Only this detail is a plain CDbTable, so its columns are selected here, once, when it is
        // created.
        m_kind = AddRelatedTable(ArtTable, ArtId, ImmoArtId, ArtTable);
        m_kind->SelectAllColumns();
    }
    RefreshDetail(m_kind);
    return m_kind;
}

int VxImmobilie::GetId() const
{
    return FieldInt(*this, ImmoId);
}

QString VxImmobilie::GetName() const
{
    return FieldText(*this, ImmoBez);
}

double VxImmobilie::GetLivingSpace() const
{
    return fieldDouble(*this, ImmoWohnflaeche);
}

double VxImmobilie::GetPlotArea() const
{
    return fieldDouble(*this, ImmoGrundstFlaeche);
}

double VxImmobilie::GetRentedArea() const
{
    return fieldDouble(*this, ImmoVermietFlaeche);
}

Money VxImmobilie::GetValue() const
{
    return FieldMoney(*this, ImmoWert);
}

int VxImmobilie::GetConstructionYear() const
{
    return FieldInt(*this, ImmoBaujahr);
}

Money VxImmobilie::GetPurchasePrice() const
{
    return FieldMoney(*this, ImmoKaufpreis);
}

int VxImmobilie::GetDepreciationScenarioId() const
{
    return FieldInt(*this, ImmoAfaSzenId);
}

Money VxImmobilie::GetDepreciationBasis() const
{
    return FieldMoney(*this, ImmoAfaGrundlage);
}

QDate VxImmobilie::GetDepreciationStart() const
{
    return FieldDate(*this, ImmoAfaBeginn);
}

QDate VxImmobilie::GetDepreciationEnd() const
{
    return FieldDate(*this, ImmoAfaEnde);
}

int VxImmobilie::GetRiskClassId() const
{
    return FieldInt(*this, ImmoRisikoklasse);
}

int VxImmobilie::GetCurrencyId() const
{
    return FieldInt(*this, ImmoWhrg);
}

void VxImmobilie::SetId(int id)
{
    SetFieldByName(*this, ImmoId, id);
}

void VxImmobilie::SetDepreciationScenarioId(int id)
{
    SetFieldByName(*this, ImmoAfaSzenId, id);
}

void VxImmobilie::SetCurrencyId(int id)
{
    SetFieldByName(*this, ImmoWhrg, id);
}

std::map<int, Money> VxImmobilie::depreciationAmounts()
{
    std::map<int, Money> amounts;
    ImmoAfa::Input input;
    input.start = GetDepreciationStart();
    // Without a start date, a construction year above 0 supplies one, e.g. construction year 1995
    // gives a start of 1 January 1995.
    if (!input.start.isValid() && GetConstructionYear() > 0)
        input.start = QDate(GetConstructionYear(), 1, 1);
    input.end = GetDepreciationEnd();
    input.basis = GetDepreciationBasis().toDouble();
    // Nothing is computed without a valid start, without a scenario id above 0, or without a basis
    // above 0; the negated comparison also rejects a NaN basis.
    if (!input.start.isValid() || GetDepreciationScenarioId() <= 0 || !(input.basis > 0.0))
        return amounts;

    VxImmoAfaSzenario *scenario = GetDepreciationScenario();
    if (scenario->IsEmpty())
        return amounts;
    // The rates as they are now: another form may have changed them since the last run.
    VxImmoAfaSatz &rates = *scenario->GetRates();
    if (rates.State() == CDataSetState::Browse)
        rates.Reopen();
    const int pos = rates.FieldIndex(SatzPos);
    const int kind = rates.FieldIndex(SatzArtId);
    const int years = rates.FieldIndex(SatzJahre);
    const int rate = rates.FieldIndex(SatzSatz);
    // Each rate is paired with its position; stable_sort keeps rates of equal position in the
    // order they were read.
    std::vector<std::pair<int, ImmoAfa::Rate>> ordered;
    for (int row = 0; row < rates.RecordCount(); ++row)
        ordered.push_back(
            {intOf(rates.RecordValue(row, pos)),
             {intOf(rates.RecordValue(row, kind)), intOf(rates.RecordValue(row, years)),
              doubleOf(rates.RecordValue(row, rate))}});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : ordered)
        input.rates.push_back(entry.second);
    for (const auto &[year, amount] : ImmoAfa::Compute(input))
        amounts.emplace(year, RoundToMoney(amount, Money::Places));
    return amounts;
}

void VxImmobilie::markOwnersTaxYears(const std::set<int> &years)
{
    // Each run of consecutive years goes to the owners in one call; a run whose first year is not
    // above 0 is skipped.
    ForEachYearRun(years, [this](int first, int last) {
        if (first > 0)
            GetOwners()->MarkAllOwnersTaxYears(first, last);
    });
}

// The rows are written as one batch; each year whose row changes is marked once, as the
// posts of the rows would mark it.
void VxImmobilie::ComputeDepreciation()
{
    // Works on the stored rows of the object, and writes only the rows whose depreciation actually
    // changes.
    VxImmoEinnahmeAusgabe &rows = *GetIncomeExpenses();
    const std::map<int, Money> amounts = depreciationAmounts();
    const int yearField = rows.FieldIndex(EAJahr);
    const int depreciationField = rows.FieldIndex(EAAfa);
    CDbRowBatch batch(rows);
    std::set<int> seen;
    std::set<int> marked;
    // The first row of a year takes the year's amount, any other row of a year 0; a row
    // whose amount stays is not written.
    for (int row = 0; row < rows.StoredRowCount(); ++row) {
        const int year = intOf(rows.StoredValue(row, yearField));
        const Variant stored = rows.StoredValue(row, depreciationField);
        // True only for the first stored row of a year, so later rows of the same year get 0.
        const bool first = seen.insert(year).second;
        const auto amount = amounts.find(year);
        // Skips rows that would get 0 and already hold 0 or null, since doubleOf reads null as 0.
        if (!(first && amount != amounts.end()) && doubleOf(stored) == 0.0)
            continue;
        const Money value = first && amount != amounts.end() ? amount->second : Money();
        // Equal stored values are not rewritten. Example: amounts {2020: 1000}, rows 2020 (1000),
        // 2020 (50), 2021 (300): the first stays, the second and the 2021 row are set to 0, and
        // 2020 and 2021 are marked.
        if (!Var::isNullOrEmpty(stored) && Var::toMoney(stored) == value.rounded(2))
            continue;
        batch.Update(rows.StoredBookmark(row), {EAAfa}, {Var::fromMoney(value)});
        marked.insert(year);
    }
    batch.SetInsertColumns({EAImmoId, EAJahr, EAAfa});
    // Years with an amount but no stored row at all get a new row holding only object id, year and
    // depreciation.
    for (const auto &[year, amount] : amounts)
        if (!seen.count(year)) {
            batch.Insert({GetId(), year, Var::fromMoney(amount)});
            marked.insert(year);
        }
    batch.Write();
    // Marking follows the write, so the owners recalculate from the rows as written.
    markOwnersTaxYears(marked);
}

QList<int> VxImmobilie::GenerateIncomeExpenses()
{
    VxImmoEinnahmeAusgabe &rows = *GetIncomeExpenses();
    // Every year as the generation leaves it: the depreciation, then rent and costs of each
    // parameter row in turn (a later row replacing an earlier one's amount of the year).
    struct Year
    {
        Variant depreciation = Var::null();
        Variant rent = Var::null();
        Variant costs = Var::null();
    };
    // The map keys the years ascending, and indexing creates a year whose three values start as
    // null, so a year with only rent leaves depreciation and costs null.
    std::map<int, Year> years;
    for (const auto &[year, amount] : depreciationAmounts())
        years[year].depreciation = Var::fromMoney(amount);
    VxImmoEAParam &params = *GetIncomeExpenseParams();
    const int from = params.FieldIndex(ParamVon);
    const int to = params.FieldIndex(ParamBis);
    const int kind = params.FieldIndex(ParamArt);
    const int value = params.FieldIndex(ParamWert);
    const int growth = params.FieldIndex(ParamStgrg);
    QList<int> leftOut;
    for (int row = 0; row < params.RecordCount(); ++row) {
        const bool rent = intOf(params.RecordValue(row, kind)) == Rent;
        const int fromYear = intOf(params.RecordValue(row, from));
        const int toYear = intOf(params.RecordValue(row, to));
        // The 0-based record index is noted, but the row is still passed to GrowByYears below.
        if (fromYear <= 0 || toYear <= 0)
            leftOut << row;
        const auto values =
            ImmoAfa::GrowByYears(fromYear, toYear, doubleOf(params.RecordValue(row, value)),
                                 doubleOf(params.RecordValue(row, growth)));
        for (const auto &[year, amount] : values)
            (rent ? years[year].rent : years[year].costs) =
                Var::fromMoney(RoundToMoney(amount, Money::Places));
    }

    // The old rows go with one statement, the new ones follow.
    std::set<int> marked;
    QList<CBookmark> old;
    const int yearField = rows.FieldIndex(EAJahr);
    for (int row = 0; row < rows.StoredRowCount(); ++row) {
        old << rows.StoredBookmark(row);
        // Years of the old rows are marked too, so a year that disappears is recalculated.
        // Example: old 2018–2020, new 2019–2021 gives marked 2018–2021, one run.
        marked.insert(intOf(rows.StoredValue(row, yearField)));
    }
    CDbRowBatch batch(rows);
    if (!old.isEmpty())
        batch.DeleteWhere({{EAImmoId, QStringLiteral("="), GetId()}}, old);
    batch.SetInsertColumns({EAImmoId, EAJahr, EAAfa, EAMiete, EAKosten});
    for (const auto &[year, amounts] : years) {
        batch.Insert({GetId(), year, amounts.depreciation, amounts.rent, amounts.costs});
        marked.insert(year);
    }
    batch.Write();
    markOwnersTaxYears(marked);
    return leftOut;
}

void VxImmobilie::GetYearRange(int &firstYear, int &lastYear)
{
    firstYear = 0;
    lastYear = 0;
    // An inactive or empty object leaves both years at 0.
    if (!Active() || IsEmpty())
        return;
    VxImmoEinnahmeAusgabe &rows = *GetIncomeExpenses();
    // A pending edit or insert of a yearly row is discarded so only stored values are counted.
    if (rows.State() == CDataSetState::Edit || rows.State() == CDataSetState::Insert)
        rows.Cancel();
    const int year = rows.FieldIndex(EAJahr);
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const int rowYear = intOf(rows.RecordValue(row, year));
        // Years not above 0 never become the first year. Example: years 0, 2019, 2017 give 2017
        // and 2019.
        if (rowYear > 0 && (firstYear <= 0 || rowYear < firstYear))
            firstYear = rowYear;
        lastYear = std::max(lastYear, rowYear);
    }
}

void VxImmobilie::MarkOwnersTaxYear(int year)
{
    // Years not above 0 are ignored.
    if (year > 0)
        GetOwners()->MarkAllOwnersTaxYears(year, year);
}

void VxImmobilie::MarkOwnersTaxYears()
{
    int first = 0;
    int last = 0;
    // Marks the whole range from first to last year, gaps included.
    GetYearRange(first, last);
    if (first > 0)
        GetOwners()->MarkAllOwnersTaxYears(first, last);
}

void VxImmobilie::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The id comes from the table's number counter.
    SetId(GetNextNumber(ImmoTable, false));
    // The default currency is applied only when its id is above 0.
    const int index = intOf(GetIndexCurrencyId());
    if (index > 0)
        SetCurrencyId(index);
}

void VxImmobilie::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    // The shares as they are now, not as they were when the object was read.
    VxPersImmobilie *owners = GetOwners();
    // Reopening in browse state rereads the shares so one added elsewhere still blocks the delete.
    if (owners->State() == CDataSetState::Browse)
        owners->Reopen();
    if (!owners->IsEmpty())
        throw VxError(DeleteWithOwnersMessage);
    // Marked before the delete, while the yearly rows can still be read.
    MarkOwnersTaxYears();
}

void VxImmobilie::DoBeforeArchivChange()
{
    CDbTable::DoBeforeArchivChange();
    MarkOwnersTaxYears();
}

void VxImmobilie::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    // Only the construction year is checked, matched without regard to case, and null is allowed.
    if (field.FieldName().compare(ImmoBaujahr, Qt::CaseInsensitive) != 0 || field.IsNull())
        return;
    const qint64 year = Var::toInt64(field.Value());
    // Accepts 0 up to the current year inclusive; a negative year or a later one throws.
    if (year < 0 || year > Clock::Today().year())
        throw VxError(ConstructionYearMessage);
}

void VxImmobilie::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    // Both columns must be selected, or the calculated field stays unset.
    if (FindField(ImmoKaufdatum) && FindField(ImmoBaujahr))
        FieldByName(ImmoKaufdatum).SetValue(FieldInt(*this, ImmoBaujahr));
}

// ---- VxImmoEinnahmeAusgabe ----

VxImmoEinnahmeAusgabe::VxImmoEinnahmeAusgabe(QObject *parent) : CDbTable(parent)
{
    SetTableName(EATable);
    SelectAllColumns();
}

VxImmobilie *VxImmoEinnahmeAusgabe::GetObject()
{
    // Opened as the detail of an object, that master is answered; otherwise a related object is
    // created once through the row's object id and refreshed for the current row.
    if (MasterRelation())
        if (auto *master = dynamic_cast<VxImmobilie *>(MasterRelation()->Master))
            return master;
    if (!m_object)
        m_object = related<VxImmobilie>(*this, ImmoTable, ImmoId, EAImmoId);
    RefreshDetail(m_object);
    return m_object;
}

int VxImmoEinnahmeAusgabe::GetId() const
{
    return FieldInt(*this, EAId);
}

int VxImmoEinnahmeAusgabe::GetYear() const
{
    return FieldInt(*this, EAJahr);
}

Money VxImmoEinnahmeAusgabe::GetRent() const
{
    return FieldMoney(*this, EAMiete);
}

Money VxImmoEinnahmeAusgabe::GetCosts() const
{
    return FieldMoney(*this, EAKosten);
}

Money VxImmoEinnahmeAusgabe::GetDepreciation() const
{
    return FieldMoney(*this, EAAfa);
}

void VxImmoEinnahmeAusgabe::SetId(int id)
{
    SetFieldByName(*this, EAId, id);
}

void VxImmoEinnahmeAusgabe::SetYear(int year)
{
    SetFieldByName(*this, EAJahr, year);
}

void VxImmoEinnahmeAusgabe::SetRent(Money amount)
{
    SetFieldByName(*this, EAMiete, Var::fromMoney(amount));
}

void VxImmoEinnahmeAusgabe::SetCosts(Money amount)
{
    SetFieldByName(*this, EAKosten, Var::fromMoney(amount));
}

void VxImmoEinnahmeAusgabe::SetDepreciation(Money amount)
{
    SetFieldByName(*this, EAAfa, Var::fromMoney(amount));
}

void VxImmoEinnahmeAusgabe::SetObjectId(int id)
{
    SetFieldByName(*this, EAImmoId, id);
}

void VxImmoEinnahmeAusgabe::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(EATable, false));
}

void VxImmoEinnahmeAusgabe::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Only new or modified rows mark, and they mark the row's current year.
    if (State() == CDataSetState::Insert || IsRecordModified())
        GetObject()->MarkOwnersTaxYear(GetYear());
}

void VxImmoEinnahmeAusgabe::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    // Marks while the row still exists, so its year is known.
    GetObject()->MarkOwnersTaxYear(GetYear());
}

// ---- VxImmoEAParam ----

VxImmoEAParam::VxImmoEAParam(QObject *parent) : CDbTable(parent)
{
    SetTableName(ParamTable);
    SelectAllColumns();
}

int VxImmoEAParam::GetId() const
{
    return FieldInt(*this, ParamId);
}

int VxImmoEAParam::GetFromYear() const
{
    return FieldInt(*this, ParamVon);
}

int VxImmoEAParam::GetToYear() const
{
    return FieldInt(*this, ParamBis);
}

int VxImmoEAParam::GetKind() const
{
    return FieldInt(*this, ParamArt);
}

Money VxImmoEAParam::GetValue() const
{
    return FieldMoney(*this, ParamWert);
}

double VxImmoEAParam::GetGrowth() const
{
    // A null growth reads as 0.
    return fieldDouble(*this, ParamStgrg);
}

void VxImmoEAParam::SetId(int id)
{
    SetFieldByName(*this, ParamId, id);
}

void VxImmoEAParam::SetObjectId(int id)
{
    SetFieldByName(*this, ParamImmoId, id);
}

void VxImmoEAParam::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(ParamTable, false));
}

// ---- VxImmoAfaSzenario ----

VxImmoAfaSzenario::VxImmoAfaSzenario(QObject *parent) : CDbTable(parent)
{
    SetTableName(SzenTable);
    SelectAllColumns();
}

VxImmoAfaSatz *VxImmoAfaSzenario::GetRates()
{
    if (!m_rates)
        m_rates = related<VxImmoAfaSatz>(*this, SatzTable, SatzSzenId, SzenId);
    RefreshDetail(m_rates);
    return m_rates;
}

void VxImmoAfaSzenario::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The scenario id comes from the table's number counter.
    SetFieldByName(*this, SzenId, GetNextNumber(SzenTable, false));
}

// ---- VxImmoAfaSatz ----

VxImmoAfaSatz::VxImmoAfaSatz(QObject *parent) : CDbTable(parent)
{
    SetTableName(SatzTable);
    SelectAllColumns();
}

QString VxImmoAfaSatz::GetKindName()
{
    // Each call opens a fresh query on the kind table, filtered by the kind id bound as a literal.
    const int kind = FieldInt(*this, SatzArtId);
    if (kind <= 0)
        return QString();
    CDbTable kinds;
    kinds.SetTableName(AfaArtTable);
    kinds.SelectAllColumns();
    const QString value = QStringLiteral("Val_VxImmoAfaArtId");
    kinds.Stmt()->SetLiteral(value, kind);
    kinds.Stmt()->AddCondition(AfaArtId, QStringLiteral("="), value);
    kinds.Reopen();
    // An id with no matching kind row gives an empty name as well.
    return kinds.IsEmpty() ? QString() : FieldText(kinds, AfaArtBez);
}

void VxImmoAfaSatz::KeepPositionUnique()
{
    // Does nothing without a current record.
    if (RecNo() < 1 || RecNo() > RecordCount())
        return;
    const int position = FieldInt(*this, SatzPos);
    const int id = FieldInt(*this, SatzId);
    const int posField = FieldIndex(SatzPos);
    const int idField = FieldIndex(SatzId);
    int other = 0;
    // Stops at the first other rate with the same position; the current rate is excluded by its
    // id.
    for (int row = 0; row < RecordCount() && other == 0; ++row)
        if (intOf(RecordValue(row, posField)) == position && intOf(RecordValue(row, idField)) != id)
            other = intOf(RecordValue(row, idField));
    if (other == 0)
        return;
    if (Locate(SatzId, other)) {
        Edit();
        // Posting the moved rate runs AfterPostHook again, so the push continues down. Example: A,
        // B, C at 1, 2, 3 and D posted at 2 move B to 3 and C to 4.
        SetFieldByName(*this, SatzPos, position + 1);
        Post(); // runs this step again for the rate moved down
    }
    // Returns to the rate that started the push, also when the other rate could not be located.
    Locate(SatzId, id);
}

void VxImmoAfaSatz::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, SatzId, GetNextNumber(SatzTable, false));
}

void VxImmoAfaSatz::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // A degressive rate needs a year count above 0.
    if (FieldInt(*this, SatzArtId) == Degressive && FieldInt(*this, SatzJahre) <= 0)
        throw VxError(DegressiveYearsMessage);
}

void VxImmoAfaSatz::AfterPostHook()
{
    CDbTable::AfterPostHook();
    KeepPositionUnique();
}

void RegisterRealEstateObjectClasses()
{
    // Registration under the table names lets related() create these classes for their tables.
    RegisterDbTableClass<VxImmobilie>(ImmoTable);
    RegisterDbTableClass<VxImmoEinnahmeAusgabe>(EATable);
    RegisterDbTableClass<VxImmoEAParam>(ParamTable);
    RegisterDbTableClass<VxImmoAfaSzenario>(SzenTable);
    RegisterDbTableClass<VxImmoAfaSatz>(SatzTable);
}
