/*
 * Implements a person's percentage shares in real-estate objects as an asset of the asset base,
 * together with the table that links a share to loans. Each object's master data, its yearly rent,
 * cost and depreciation rows and its kind name are read once per object id through prepared
 * statements and cached. The loan ids of each share and the opened loan and currency tables are
 * cached as well, and AfterOpenHook drops the object, loan-id and loan caches. Yearly amounts are
 * the share percentage of the object's figures, converted to the index currency at year end. They
 * are either appended to the shared cash-flow list or summed into tax results from which the
 * linked loans' tax values are subtracted, and the yearly getters convert such sums back into the
 * current object's currency.
 */
#include "contracts/VxPersImmobilien.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmobilien.h"
#include "persons/CurrencySchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

#include <QSqlQuery>

using namespace RealEstateSchema;

namespace {

// Null or empty values become 0, which objectData treats as no object.
int estateIntOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

Money moneyOf(const QVariant &value)
{
    // Drivers hand decimals over as text (C locale) or as numbers.
    if (value.isNull())
        return Money();
    // Text is parsed as a number, and text that does not parse gives zero rather than a partial
    // value: "12.5" gives 12.50, while "abc" gives 0.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? RoundToMoney(number, Money::Places) : Money();
    }
    return RoundToMoney(value.toDouble(), Money::Places);
}

int yearOf(const QDate &date)
{
    // An invalid date gives year 0, so a share without an acquisition date passes every year check
    // in AddCashFlows and shareTaxResult.
    return date.isValid() ? date.year() : 0;
}

QDate yearEnd(int year)
{
    // Every flow and every currency conversion of a year is dated on 31 December of that year.
    return QDate(year, 12, 31);
}

void addColumn(CStmt &stmt, const QString &table, const QString &column)
{
    // The row readers take values by position, so the order of these calls fixes the indexes used
    // in objectData.
    stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, table, column);
}

// SELECT the object's columns and its kind's name WHERE VxImmoId = :1.
std::unique_ptr<CStmt> objectStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(ImmoTable, ImmoTable);
    for (const QString &column :
         {ImmoBez, ImmoWert, ImmoKaufpreis, ImmoWhrg, ImmoRisikoklasse, ImmoArtId})
        addColumn(*stmt, ImmoTable, column);
    const QString value = QStringLiteral("Val_VxImmoId");
    stmt->AddAttribute(ImmoId, true)->AddItem(StmtItemKind::Column, ImmoTable, ImmoId);
    // The literal is bound to the first argument passed to VxPreparedRead::Run, so one prepared
    // statement serves every object id.
    stmt->SetLiteral(value, VxPreparedRead::Arg(0));
    stmt->AddCondition(ImmoId, QStringLiteral("="), value);
    return stmt;
}

// SELECT year, rent, costs, depreciation of the object's yearly rows WHERE VxImmoEAImmoId = :1.
std::unique_ptr<CStmt> yearsStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(EATable, EATable);
    // Positions 0 to 3 are read in objectData as year, rent, costs and depreciation.
    for (const QString &column : {EAJahr, EAMiete, EAKosten, EAAfa})
        addColumn(*stmt, EATable, column);
    const QString value = QStringLiteral("Val_VxImmoEAImmoId");
    stmt->AddAttribute(EAImmoId, true)->AddItem(StmtItemKind::Column, EATable, EAImmoId);
    stmt->SetLiteral(value, VxPreparedRead::Arg(0));
    stmt->AddCondition(EAImmoId, QStringLiteral("="), value);
    return stmt;
}

// Reads the name of one object kind; the kind id comes in as the first prepared argument.
std::unique_ptr<CStmt> kindStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(ArtTable, ArtTable);
    addColumn(*stmt, ArtTable, ArtBez);
    const QString value = QStringLiteral("Val_VxImmoArtId");
    stmt->AddAttribute(ArtId, true)->AddItem(StmtItemKind::Column, ArtTable, ArtId);
    stmt->SetLiteral(value, VxPreparedRead::Arg(0));
    stmt->AddCondition(ArtId, QStringLiteral("="), value);
    return stmt;
}

// Reads the loan ids linked to one share, one row per link; the share id comes in as the first
// prepared argument.
std::unique_ptr<CStmt> loanLinksStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(ZuKrTable, ZuKrTable);
    addColumn(*stmt, ZuKrTable, ZuKrPersKrId);
    const QString value = QStringLiteral("Val_VxPersImmoZuKrPersImmoId");
    stmt->AddAttribute(ZuKrPersImmoId, true)
        ->AddItem(StmtItemKind::Column, ZuKrTable, ZuKrPersImmoId);
    stmt->SetLiteral(value, VxPreparedRead::Arg(0));
    stmt->AddCondition(ZuKrPersImmoId, QStringLiteral("="), value);
    return stmt;
}

// Creates the detail table through the master and checks its class, throwing VxError when the
// created table is not a T, for example when no class is registered under the table name.
template <typename T>
T *estateRelated(CDbTable &master, const QString &table, const QString &detailKey,
                 const QString &masterKey)
{
    auto *detail = dynamic_cast<T *>(master.AddRelatedTable(table, detailKey, masterKey, table));
    if (!detail)
        throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(table));
    return detail;
}

} // namespace

VxPersImmobilie::VxPersImmobilie(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(PersImmoTable);
    SelectAllColumns();
    // The index currency id is read once here, and every conversion compares currency ids against
    // this stored value.
    m_indexCurrencyId = estateIntOf(GetIndexCurrencyId());
}

VxPersImmobilie::~VxPersImmobilie() = default;

// When the table is opened as a detail of an object, that master is the object. Otherwise a
// related object table is created on first use and refreshed on every call to follow this row's
// object id.
VxImmobilie *VxPersImmobilie::GetObject()
{
    if (MasterRelation())
        if (auto *master = dynamic_cast<VxImmobilie *>(MasterRelation()->Master))
            return master;
    if (!m_object)
        m_object = estateRelated<VxImmobilie>(*this, ImmoTable, ImmoId, PersImmoImmoId);
    RefreshDetail(m_object);
    return m_object;
}

// The link table is created once and refreshed on every call for the current share.
VxPersImmoZuPersKredit *VxPersImmobilie::GetLoanLinks()
{
    if (!m_loanLinks)
        m_loanLinks =
            estateRelated<VxPersImmoZuPersKredit>(*this, ZuKrTable, ZuKrPersImmoId, PersImmoId);
    RefreshDetail(m_loanLinks);
    return m_loanLinks;
}

int VxPersImmobilie::GetId() const
{
    return FieldInt(*this, PersImmoId);
}

int VxPersImmobilie::GetObjectId() const
{
    return FieldInt(*this, PersImmoImmoId);
}

// The share is a percentage; a null or missing field gives 0, so such a share contributes nothing.
double VxPersImmobilie::GetShare() const
{
    const CField *field = FindField(PersImmoAnteil);
    return field && !field->IsNull() ? field->AsMoney().toDouble() : 0.0;
}

QDate VxPersImmobilie::GetDate() const
{
    return FieldDate(*this, PersImmoDatum);
}

void VxPersImmobilie::SetId(int id)
{
    SetFieldByName(*this, PersImmoId, id);
}

void VxPersImmobilie::SetPersonId(int personId)
{
    SetFieldByName(*this, PersImmoPersId, personId);
}

void VxPersImmobilie::SetObjectId(int objectId)
{
    SetFieldByName(*this, PersImmoImmoId, objectId);
}

void VxPersImmobilie::SetShare(double percent)
{
    // The value is stored rounded to four places, so 33.333333 becomes 33.3333.
    SetFieldByName(*this, PersImmoAnteil, Var::fromMoney(RoundToMoney(percent, 4)));
}

void VxPersImmobilie::SetOwnUse(int flag)
{
    SetFieldByName(*this, PersImmoEigen, flag);
}

void VxPersImmobilie::MarkOwnerTaxYears(int firstYear, int lastYear)
{
    MarkTaxYears(FieldInt(*this, PersImmoPersId), firstYear, lastYear);
}

// Marks each distinct owner once, taken from all loaded records and not only the current row. A
// closed table marks nothing.
void VxPersImmobilie::MarkAllOwnersTaxYears(int firstYear, int lastYear)
{
    if (!Active())
        return;
    const int person = FieldIndex(PersImmoPersId);
    QList<int> persons;
    for (int row = 0; row < RecordCount(); ++row) {
        const int id = estateIntOf(RecordValue(row, person));
        if (!persons.contains(id))
            persons << id;
    }
    for (int id : persons)
        MarkTaxYears(id, firstYear, lastYear);
}

// Called after every open so that cached data matches the newly loaded rows. The currency tables
// stay cached.
void VxPersImmobilie::ForgetObjects()
{
    m_objects.clear();
    m_loanIds.clear();
    m_loans.clear();
}

// Ids of 0 or below return nullptr without caching anything. When the query finds no object,
// nullptr is stored under the id, so later calls return nullptr without querying again.
const VxPersImmobilie::ObjectData *VxPersImmobilie::objectData(int objectId)
{
    if (objectId <= 0)
        return nullptr;
    auto found = m_objects.find(objectId);
    if (found != m_objects.end())
        return found->second.get();
    std::unique_ptr<ObjectData> data;
    int kind = 0;
    VxPreparedRead::Run(QStringLiteral("VxPersImmobilie.Object"), objectStatement, {objectId},
                        [&](const QSqlQuery &row) {
                            data = std::make_unique<ObjectData>();
                            data->name = row.value(0).toString();
                            data->value = moneyOf(row.value(1));
                            data->purchasePrice = moneyOf(row.value(2));
                            data->currencyId = row.value(3).toInt();
                            data->riskClass = row.value(4).toInt();
                            kind = row.value(5).toInt();
                        });
    // The year rows and the kind name are read only for an object that exists, and a kind of 0
    // leaves kindName empty.
    if (data) {
        VxPreparedRead::Run(QStringLiteral("VxPersImmobilie.Years"), yearsStatement, {objectId},
                            [&](const QSqlQuery &row) {
                                // A second row for the same year replaces the first.
                                data->years.insert(row.value(0).toInt(),
                                                   {moneyOf(row.value(1)), moneyOf(row.value(2)),
                                                    moneyOf(row.value(3))});
                            });
        if (kind > 0)
            VxPreparedRead::Run(
                QStringLiteral("VxPersImmobilie.Kind"), kindStatement, {kind},
                [&](const QSqlQuery &row) { data->kindName = row.value(0).toString(); });
    }
    const ObjectData *result = data.get();
    // An empty pointer is stored as well, which records the id as having no object.
    m_objects[objectId] = std::move(data);
    return result;
}

VxPersImmobilie::ShareRow VxPersImmobilie::currentShare() const
{
    return {GetId(), GetObjectId(), GetShare(), GetDate()};
}

// Reads a record by index, with a null share giving 0 and a null date giving an invalid date.
VxPersImmobilie::ShareRow VxPersImmobilie::storedShare(int row) const
{
    const Variant date = RecordValue(row, FieldIndex(PersImmoDatum));
    const Variant share = RecordValue(row, FieldIndex(PersImmoAnteil));
    return {estateIntOf(RecordValue(row, FieldIndex(PersImmoId))),
            estateIntOf(RecordValue(row, FieldIndex(PersImmoImmoId))),
            Var::isNullOrEmpty(share) ? 0.0 : Var::toMoney(share).toDouble(),
            Var::isNullOrEmpty(date) ? QDate() : date.toDate()};
}

// A closed or empty table gives an empty list. With currentOnly the list holds the current row's
// field values; otherwise it holds every loaded record.
QList<VxPersImmobilie::ShareRow> VxPersImmobilie::shares(bool currentOnly) const
{
    QList<ShareRow> list;
    if (!Active() || IsEmpty())
        return list;
    if (currentOnly) {
        list << currentShare();
        return list;
    }
    for (int row = 0; row < RecordCount(); ++row)
        list << storedShare(row);
    return list;
}

// Each currency is opened once, as a table restricted to that id, and kept for later conversions.
VxWhrg &VxPersImmobilie::currency(int currencyId)
{
    std::unique_ptr<VxWhrg> &entry = m_currencies[currencyId];
    if (!entry) {
        entry = std::make_unique<VxWhrg>();
        const QString value = QStringLiteral("Val_VxWhrgId");
        entry->Stmt()->SetLiteral(value, currencyId);
        entry->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), value);
        entry->Reopen();
    }
    return *entry;
}

// Zero amounts, a missing currency (id 0 or below) and the index currency itself pass through
// unchanged, without opening a currency table.
Money VxPersImmobilie::toIndexCurrency(Money amount, int currencyId, const QDate &date)
{
    if (amount.isZero() || currencyId <= 0 || currencyId == m_indexCurrencyId)
        return amount;
    return currency(currencyId).ToIndexCurrency(date, amount);
}

Money VxPersImmobilie::fromIndexCurrency(Money amount, int currencyId, const QDate &date)
{
    if (amount.isZero() || currencyId <= 0 || currencyId == m_indexCurrencyId)
        return amount;
    return currency(currencyId).FromIndexCurrency(date, amount);
}

// Gives 0 when the current row has no object, which makes fromIndexCurrency return its amount
// unchanged.
int VxPersImmobilie::currentObjectCurrency()
{
    const ObjectData *data = objectData(GetObjectId());
    return data ? data->currencyId : 0;
}

// For each year of the range that has a year row, rent adds and costs subtract the share
// percentage. With share 25, rent 12000 and costs 2000 this gives 3000 for rent, -500 for costs,
// or 2500 with both. The sum is rounded and skipped when zero, otherwise converted at year end and
// posted as one row dated 31 December.
void VxPersImmobilie::addShareFlows(const ShareRow &share, int fromYear, int toYear, bool rent,
                                    bool costs)
{
    const ObjectData *data = objectData(share.objectId);
    if (!data)
        return;
    VxPersAssetsLQ *list = GetCashFlowList();
    const int dateField = list->FieldIndex(VxPersAssetsLQ::Datum);
    const int amountField = list->FieldIndex(VxPersAssetsLQ::Betrag);
    for (int year = fromYear; year <= toYear; ++year) {
        const auto row = data->years.constFind(year);
        if (row == data->years.constEnd())
            continue;
        double amount = 0.0;
        if (rent)
            amount += share.share * row->rent.toDouble() / 100.0;
        if (costs)
            amount -= share.share * row->costs.toDouble() / 100.0;
        const Money rounded = RoundToMoney(amount, Money::Places);
        if (rounded.isZero())
            continue;
        list->Append();
        list->Field(dateField)->SetValue(yearEnd(year));
        list->Field(amountField)
            ->SetValue(Var::fromMoney(toIndexCurrency(rounded, data->currencyId, yearEnd(year))));
        list->Post();
    }
}

// Covers only the current row's share; a closed or empty table adds nothing.
void VxPersImmobilie::AddRowCashFlows(int fromYear, int toYear, bool rent, bool costs)
{
    if (Active() && !IsEmpty())
        addShareFlows(currentShare(), fromYear, toYear, rent, costs);
}

// A share acquired after toYear adds nothing. One acquired within the range still adds the years
// before its acquisition, and one without a date always takes part.
void VxPersImmobilie::AddCashFlows(int fromYear, int toYear, bool rent, bool costs)
{
    // The acquisition year decides only whether a share takes part: one that does contributes
    // every year of the range.
    for (const ShareRow &share : shares(false))
        if (objectData(share.objectId) && yearOf(share.date) <= toYear)
            addShareFlows(share, fromYear, toYear, rent, costs);
}

// Loan ids are read once per share id and cached, including an empty list for a share without
// links.
const QList<int> &VxPersImmobilie::loanIds(int shareId)
{
    auto found = m_loanIds.constFind(shareId);
    if (found != m_loanIds.constEnd())
        return found.value();
    QList<int> ids;
    VxPreparedRead::Run(QStringLiteral("VxPersImmobilie.LoanLinks"), loanLinksStatement, {shareId},
                        [&](const QSqlQuery &row) { ids << row.value(0).toInt(); });
    return m_loanIds.insert(shareId, ids).value();
}

// Each loan is opened once, as a table restricted to that id, and kept for later calls.
VxPersKredit &VxPersImmobilie::loan(int loanId)
{
    std::unique_ptr<VxPersKredit> &entry = m_loans[loanId];
    if (!entry) {
        entry = std::make_unique<VxPersKredit>();
        const QString value = QStringLiteral("Val_VxPersKreditId");
        entry->Stmt()->SetLiteral(value, loanId);
        entry->Stmt()->AddCondition(LoansSchema::KreditId, QStringLiteral("="), value);
        entry->Reopen();
    }
    return *entry;
}

// Gives zero when there is no object or the year lies before the acquisition year. Otherwise (rent
// − costs − depreciation) × share / 100 is used, for example (12000 − 2000 − 4000) × 25 / 100 =
// 1500, converted at year end. Every linked loan's tax value for the position and year is then
// subtracted, even in years without a year row.
Money VxPersImmobilie::shareTaxResult(const ShareRow &share, int positionId, int year)
{
    const ObjectData *data = objectData(share.objectId);
    if (!data || year < yearOf(share.date))
        return Money();
    Money result;
    const auto row = data->years.constFind(year);
    if (row != data->years.constEnd()) {
        const double total =
            (row->rent - row->costs - row->depreciation).toDouble() * share.share / 100.0;
        const Money rounded = RoundToMoney(total, Money::Places);
        if (!rounded.isZero())
            result += toIndexCurrency(rounded, data->currencyId, yearEnd(year));
    }
    for (int loanId : loanIds(share.id))
        result -= loan(loanId).GetTaxValue(positionId, year);
    return result;
}

// Sums the share results; currentOnly restricts the sum to the current row.
Money VxPersImmobilie::ComputeTaxResult(int positionId, int year, bool currentOnly)
{
    Money result;
    for (const ShareRow &share : shares(currentOnly))
        result += shareTaxResult(share, positionId, year);
    return result;
}

// The rent group gives positive amounts and the costs group negative ones, because addShareFlows
// subtracts costs. Each GetLiquidityAmount call clears and refills the shared list, so the sums
// are taken one after another. The loans are those linked to the current share, and the index
// total is converted back to the object's currency at year end.
Money VxPersImmobilie::GetYearResult(int year, bool rent, bool costs, bool loans)
{
    if (!Active() || IsEmpty())
        return Money();
    Money result;
    if (rent)
        result += GetLiquidityAmount(year, RentGroup, false, true);
    if (costs)
        result += GetLiquidityAmount(year, CostsGroup, false, true);
    if (loans)
        for (int loanId : loanIds(GetId()))
            result += loan(loanId).GetLiquidityAmount(year, LoanGroup, false, true);
    return fromIndexCurrency(result, currentObjectCurrency(), yearEnd(year));
}

// Covers the current share only, in its object's currency.
Money VxPersImmobilie::GetYearTaxResult(int year)
{
    return fromIndexCurrency(ComputeTaxResult(TaxPosition, year, true), currentObjectCurrency(),
                             yearEnd(year));
}

// Sums the year-end balances of the loans linked to the current share and converts the sum into
// the object's currency.
Money VxPersImmobilie::GetLoanBalanceAtYearEnd(int year)
{
    if (!Active() || IsEmpty())
        return Money();
    Money result;
    for (int loanId : loanIds(GetId()))
        result += loan(loanId).GetBalanceAtYearEnd(year, true);
    return fromIndexCurrency(result, currentObjectCurrency(), yearEnd(year));
}

// ---- the asset base ----

void VxPersImmobilie::RefreshTaxYears()
{
    if (!Active() || IsEmpty())
        return;
    int first = 0;
    int last = 0;
    // The years come from the object's year range. An empty object leaves both years at 0 for
    // MarkOwnerTaxYears.
    VxImmobilie *object = GetObject();
    if (!object->IsEmpty())
        object->GetYearRange(first, last);
    MarkOwnerTaxYears(first, last);
}

VxTaxPositions VxPersImmobilie::GetTaxPositions()
{
    VxTaxPositions positions;
    // Only this one tax position is reported.
    positions.set(size_t(TaxPosition));
    return positions;
}

void VxPersImmobilie::OpenForPerson(int personId, bool includeBeneficiary)
{
    // The table is closed before its statement changes. The person attribute is added only when
    // missing, so repeated calls do not duplicate it.
    Close();
    ClearConditions();
    CStmt &stmt = *Stmt();
    if (!stmt.FindAttribute(PersImmoPersId))
        stmt.AddAttribute(PersImmoPersId, true)
            ->AddItem(StmtItemKind::Column, TableAlias(), PersImmoPersId);
    const QString value = QStringLiteral("Val_VxPersImmoPersId");
    stmt.SetMadeLiteral(value, personId);
    stmt.AddCondition(PersImmoPersId, QStringLiteral("="), value);
    Reopen();
    // The base class runs only after the table has been reopened with the new condition.
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

Money VxPersImmobilie::GetTaxValue(int positionId, int year)
{
    // Uses every loaded share, not only the current row; any other position gives zero.
    return positionId == TaxPosition ? ComputeTaxResult(TaxPosition, year, false) : Money();
}

Money VxPersImmobilie::GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly)
{
    Q_UNUSED(planMode);
    VxPersAssetsLQ *list = GetCashFlowList();
    // The shared list is cleared on each call, so the total covers only this year and group.
    // planMode has no effect, and groups other than rent and costs leave the list empty.
    list->Clear();
    if (groupId == RentGroup || groupId == CostsGroup) {
        const bool rent = groupId == RentGroup;
        if (currentRowOnly)
            AddRowCashFlows(year, year, rent, !rent);
        else
            AddCashFlows(year, year, rent, !rent);
    }
    return list->Total();
}

Money VxPersImmobilie::GetCurrentValue()
{
    if (!Active() || IsEmpty())
        return Money();
    const ObjectData *data = objectData(GetObjectId());
    if (!data)
        return Money();
    // Share × object value / 100, for example 50 × 300000 / 100 = 150000.
    const Money value = RoundToMoney(GetShare() * data->value.toDouble() / 100.0, Money::Places);
    // Only positive values are converted, at today's rate; zero or negative values are returned as
    // they are.
    return value > Money() ? toIndexCurrency(value, data->currencyId, Clock::Today()) : value;
}

Money VxPersImmobilie::GetInvestedAmount()
{
    if (!Active() || IsEmpty())
        return Money();
    const ObjectData *data = objectData(GetObjectId());
    if (!data)
        return Money();
    // Computed like the current value, but from the purchase price.
    const Money value =
        RoundToMoney(GetShare() * data->purchasePrice.toDouble() / 100.0, Money::Places);
    // A share without an acquisition date converts at today's rate.
    const QDate date = GetDate().isValid() ? GetDate() : Clock::Today();
    return value > Money() ? toIndexCurrency(value, data->currencyId, date) : value;
}

int VxPersImmobilie::GetAssetType(bool &countsAsAsset)
{
    // A real-estate share always counts as an asset.
    countsAsAsset = true;
    return AssetType;
}

int VxPersImmobilie::GetRiskClass()
{
    const ObjectData *data = Active() && !IsEmpty() ? objectData(GetObjectId()) : nullptr;
    return data ? data->riskClass : 0;
}

QString VxPersImmobilie::GetIdFieldName()
{
    return PersImmoId;
}

QString VxPersImmobilie::GetPersonFieldName()
{
    return PersImmoPersId;
}

QString VxPersImmobilie::GetDescription()
{
    const ObjectData *data = Active() && !IsEmpty() ? objectData(GetObjectId()) : nullptr;
    return data ? data->name : QString();
}

QDate VxPersImmobilie::GetBeginDate()
{
    return GetDate();
}

QString VxPersImmobilie::GetKindText()
{
    const ObjectData *data = Active() && !IsEmpty() ? objectData(GetObjectId()) : nullptr;
    return data ? data->kindName : QString();
}

VxPersAssetsLQ *VxPersImmobilie::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    Q_UNUSED(fromYear);
    Q_UNUSED(toYear);
    Q_UNUSED(currentRowOnly);
    // Savings flows are always an emptied list, whatever the range.
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    return list;
}

VxPersAssetsLQ *VxPersImmobilie::GetPayoutCashFlows(int fromYear, int toYear)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // Payouts are rent minus costs of every loaded share over the range.
    AddCashFlows(fromYear, toYear, true, true);
    return list;
}

void VxPersImmobilie::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    // The id comes from the number counter after the base hook has run, and own use starts at 0.
    SetId(GetNextNumber(PersImmoTable, false));
    SetOwnUse(0);
}

void VxPersImmobilie::AfterOpenHook()
{
    VxPersAssetBasis::AfterOpenHook();
    // Drops the caches so that object data, loan ids and loan tables from earlier rows are read
    // again.
    ForgetObjects();
}

// ---- VxPersImmoZuPersKredit ----

VxPersImmoZuPersKredit::VxPersImmoZuPersKredit(QObject *parent) : CDbTable(parent)
{
    SetTableName(ZuKrTable);
    SelectAllColumns();
}

VxPersKredit *VxPersImmoZuPersKredit::GetLoan()
{
    // The loan table is related through the link's loan id; it is created once and refreshed to
    // follow the current link.
    if (!m_loan)
        m_loan = estateRelated<VxPersKredit>(*this, LoansSchema::KreditTable, LoansSchema::KreditId,
                                             ZuKrPersKrId);
    RefreshDetail(m_loan);
    return m_loan;
}

int VxPersImmoZuPersKredit::GetLoanId() const
{
    return FieldInt(*this, ZuKrPersKrId);
}

void VxPersImmoZuPersKredit::SetId(int id)
{
    SetFieldByName(*this, ZuKrId, id);
}

void VxPersImmoZuPersKredit::SetShareId(int shareId)
{
    SetFieldByName(*this, ZuKrPersImmoId, shareId);
}

void VxPersImmoZuPersKredit::SetLoanId(int loanId)
{
    SetFieldByName(*this, ZuKrPersKrId, loanId);
}

void VxPersImmoZuPersKredit::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The base hook runs first, then the link gets its id from the number counter.
    SetId(GetNextNumber(ZuKrTable, false));
}

void RegisterRealEstateShareClasses()
{
    // Registration under the table names lets AddRelatedTable create these classes, which
    // estateRelated needs for the link table.
    RegisterDbTableClass<VxPersImmobilie>(PersImmoTable);
    RegisterDbTableClass<VxPersImmoZuPersKredit>(ZuKrTable);
}
