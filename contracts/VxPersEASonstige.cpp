/*
 * Table class for a person's other income and expense rows. Each row is read into a VxEASonstRow,
 * from the stored records or from the current edit fields, together with its group's kind from a
 * cached map; the amount arithmetic is left to EASonstAmounts. Amounts in a foreign currency are
 * converted into the index currency through one cached currency table per currency. On this it
 * answers the asset-base questions: cash-flow rows in the shared list, year sums and weighted
 * change rates, tax values per position, liquidity and contribution. Hooks set defaults on insert,
 * keep the tax share within 0 to 100, let the net rate follow the gross rate, drop net values for
 * gross-only groups, mark tax years after a post that changed the row, and fill the yearly amount
 * calc fields. A second class refuses to delete a group that rows still use.
 */
#include "contracts/VxPersEASonstige.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/VxPersAssetsLQ.h"
#include "contracts/OtherIncomeSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

#include <QSqlQuery>

#include <algorithm>

using namespace OtherIncomeSchema;

namespace {

// A missing column or a null value reads as 0.
double fieldDouble(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsMoney().toDouble() : 0.0;
}

// Null or empty reads as 0, which the callers treat as no group, currency or position.
int intOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

double doubleOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0.0 : Var::toMoney(value).toDouble();
}

// The share of a row that counts for income tax, in percent. A new row starts at 100, and a
// row without a share (stored before rows had one, or cleared) counts whole as well: a salary
// with its tax position and an empty share must not leave the assessment without its tax.
Money taxShareOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? Money::fromInt(VxPersEASonst::DefaultTaxShare)
                                     : Var::toMoney(value);
}

QDate dateOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? QDate() : value.toDate();
}

int yearOf(const QDate &date)
{
    return date.isValid() ? date.year() : 0;
}

// SELECT VxEASonstGrpId, VxEASonstGrpArt FROM VxEASonstGruppe: the kind of every group.
std::unique_ptr<CStmt> groupKindsStatement()
{
    using namespace MasterDataSchema;
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(EAGrpTable, EAGrpTable);
    stmt->AddAttribute(EAGrpId)->AddItem(StmtItemKind::Column, EAGrpTable, EAGrpId);
    stmt->AddAttribute(EAGrpArt)->AddItem(StmtItemKind::Column, EAGrpTable, EAGrpArt);
    return stmt;
}

} // namespace

// Field indices looked up once per pass rather than by name for each row; a negative index,
// checked in storedRowRecord, reads as a null value.
struct VxPersEASonst::Columns
{
    explicit Columns(const CDbTable &table)
        : amount(table.FieldIndex(Betrag)), netAmount(table.FieldIndex(BetragNetto)),
          payments(table.FieldIndex(BetragAnz)), rate(table.FieldIndex(Veraenderung)),
          netRate(table.FieldIndex(VeraenderungNetto)), from(table.FieldIndex(Von)),
          to(table.FieldIndex(Bis)), group(table.FieldIndex(GrpId)),
          currency(table.FieldIndex(WhrgId)), position(table.FieldIndex(EStPosId)),
          share(table.FieldIndex(Steuerwirkung))
    {
    }
    int amount, netAmount, payments, rate, netRate, from, to, group, currency, position, share;
};

VxPersEASonst::VxPersEASonst(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(Table);
    // Declared before the columns are read, so that the fields of the (empty) table opened by
    // reading them carry the calculated ones too.
    AddCalcColumn(BetragJahr, CFieldType::Bcd, 18, 2);
    AddCalcColumn(BetragNettoJahr, CFieldType::Bcd, 18, 2);
    SelectAllColumns();
    // Read once here; needsConversion compares every row's currency with this id.
    m_indexCurrencyId = intOf(GetIndexCurrencyId());
}

VxPersEASonst::~VxPersEASonst() = default;

CDbTable *VxPersEASonst::GetGroup()
{
    using namespace MasterDataSchema;
    // The related table is created once and refreshed on each call, so it follows the current
    // row's group id.
    if (!m_group) {
        m_group = AddRelatedTable(EAGrpTable, EAGrpId, GrpId, EAGrpTable);
        m_group->SelectAllColumns();
    }
    RefreshDetail(m_group);
    return m_group;
}

VxWhrg *VxPersEASonst::GetCurrency()
{
    using CurrencySchema::WhrgTable;
    if (!m_currency) {
        m_currency = dynamic_cast<VxWhrg *>(
            AddRelatedTable(WhrgTable, CurrencySchema::WhrgId, WhrgId, WhrgTable));
        // The related table for the currency is created by the class registered for its name; if
        // that is not a VxWhrg the call fails with VxError.
        if (!m_currency)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(WhrgTable));
    }
    RefreshDetail(m_currency);
    return m_currency;
}

// ---- accessors ----

int VxPersEASonst::GetId() const
{
    return FieldInt(*this, Id);
}

int VxPersEASonst::GetTaxPositionId() const
{
    return FieldInt(*this, EStPosId);
}

int VxPersEASonst::GetGroupId() const
{
    return FieldInt(*this, GrpId);
}

QDate VxPersEASonst::GetFrom() const
{
    return FieldDate(*this, Von);
}

QDate VxPersEASonst::GetTo() const
{
    return FieldDate(*this, Bis);
}

QString VxPersEASonst::GetName() const
{
    return FieldText(*this, Bez);
}

Money VxPersEASonst::GetAmount() const
{
    return FieldMoney(*this, Betrag);
}

double VxPersEASonst::GetChangeRate() const
{
    return fieldDouble(*this, Veraenderung);
}

double VxPersEASonst::GetTaxEffect() const
{
    const CField *field = FindField(Steuerwirkung);
    // A missing column or an empty share reads as the default share, as taxShareOf does for stored
    // rows.
    return taxShareOf(field ? field->Value() : Var::null()).toDouble();
}

int VxPersEASonst::GetCurrencyId() const
{
    return FieldInt(*this, WhrgId);
}

Money VxPersEASonst::GetNetAmount() const
{
    return FieldMoney(*this, BetragNetto);
}

int VxPersEASonst::GetPaymentsPerYear() const
{
    return FieldInt(*this, BetragAnz);
}

Money VxPersEASonst::GetYearAmountGross() const
{
    return FieldMoney(*this, BetragJahr);
}

Money VxPersEASonst::GetYearAmountNet() const
{
    return FieldMoney(*this, BetragNettoJahr);
}

double VxPersEASonst::GetNetChangeRate() const
{
    return fieldDouble(*this, VeraenderungNetto);
}

void VxPersEASonst::SetId(int id)
{
    SetFieldByName(*this, Id, id);
}

void VxPersEASonst::SetPersonId(int personId)
{
    SetFieldByName(*this, PersId, personId);
}

void VxPersEASonst::SetCurrencyId(int currencyId)
{
    SetFieldByName(*this, WhrgId, currencyId);
}

void VxPersEASonst::SetPaymentsPerYear(int count)
{
    SetFieldByName(*this, BetragAnz, count);
}

void VxPersEASonst::SetYearAmountGross(Money amount)
{
    SetFieldByName(*this, BetragJahr, Var::fromMoney(amount));
}

void VxPersEASonst::SetYearAmountNet(Money amount)
{
    SetFieldByName(*this, BetragNettoJahr, Var::fromMoney(amount));
}

void VxPersEASonst::SetNetChangeRate(double rate)
{
    // The rate is stored rounded to four places.
    SetFieldByName(*this, VeraenderungNetto, Var::fromMoney(RoundToMoney(rate, 4)));
}

// ---- rows ----

void VxPersEASonst::loadGroupKinds()
{
    // The map is rebuilt in full and marked current, so only a later open or an unknown group id
    // reads it again.
    m_groupKinds.clear();
    VxPreparedRead::Run(QStringLiteral("VxPersEASonst.GroupKinds"), groupKindsStatement, {},
                        [&](const QSqlQuery &row) {
                            m_groupKinds.insert(row.value(0).toInt(), row.value(1).toInt());
                        });
    m_groupKindsStale = false;
}

void VxPersEASonst::fillGroupKind(VxEASonstRow &row)
{
    // A row without group gets kind 0, which AddCashFlows skips.
    if (row.groupId <= 0) {
        row.groupKind = 0;
        return;
    }
    if (m_groupKindsStale)
        loadGroupKinds();
    auto kind = m_groupKinds.constFind(row.groupId);
    if (kind == m_groupKinds.constEnd()) {
        // A group added since the groups were read: read them once more.
        loadGroupKinds();
        kind = m_groupKinds.constFind(row.groupId);
    }
    // A group still unknown after the reload counts as kind 0.
    row.groupKind = kind == m_groupKinds.constEnd() ? 0 : kind.value();
}

VxEASonstRow VxPersEASonst::storedRowRecord(int row, const Columns &c) const
{
    // Reads from the loaded record buffer by index; the group kind is filled by the caller,
    // rowRecords.
    const auto value = [&](int field) { return field >= 0 ? RecordValue(row, field) : Variant(); };
    VxEASonstRow r;
    r.amount = Var::toMoney(value(c.amount));
    r.netAmount = Var::toMoney(value(c.netAmount));
    r.paymentsPerYear = intOf(value(c.payments));
    r.changeRate = doubleOf(value(c.rate));
    r.netChangeRate = doubleOf(value(c.netRate));
    r.from = dateOf(value(c.from));
    r.to = dateOf(value(c.to));
    r.groupId = intOf(value(c.group));
    r.currencyId = intOf(value(c.currency));
    r.taxPositionId = intOf(value(c.position));
    r.taxShare = taxShareOf(value(c.share));
    return r;
}

// Reads the current fields, so values being edited count; the group kind is filled here.
VxEASonstRow VxPersEASonst::CurrentRowRecord()
{
    VxEASonstRow r;
    r.amount = FieldMoney(*this, Betrag);
    r.netAmount = FieldMoney(*this, BetragNetto);
    r.paymentsPerYear = FieldInt(*this, BetragAnz);
    r.changeRate = fieldDouble(*this, Veraenderung);
    r.netChangeRate = fieldDouble(*this, VeraenderungNetto);
    r.from = FieldDate(*this, Von);
    r.to = FieldDate(*this, Bis);
    r.groupId = FieldInt(*this, GrpId);
    r.currencyId = FieldInt(*this, WhrgId);
    r.taxPositionId = FieldInt(*this, EStPosId);
    const CField *share = FindField(Steuerwirkung);
    r.taxShare = taxShareOf(share ? share->Value() : Var::null());
    fillGroupKind(r);
    return r;
}

std::vector<VxEASonstRow> VxPersEASonst::rowRecords(bool currentRowOnly)
{
    std::vector<VxEASonstRow> rows;
    // An inactive or empty table gives no rows, so the sums and loops built on this yield 0.
    if (!Active() || IsEmpty())
        return rows;
    if (currentRowOnly) {
        rows.push_back(CurrentRowRecord());
        return rows;
    }
    const Columns columns(*this);
    const int count = RecordCount();
    rows.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        rows.push_back(storedRowRecord(row, columns));
        fillGroupKind(rows.back());
    }
    return rows;
}

bool VxPersEASonst::needsConversion(int currencyId) const
{
    // A currency id of 0 or below means no currency and is treated like the index currency.
    return currencyId > 0 && currencyId != m_indexCurrencyId;
}

double VxPersEASonst::toIndexCurrency(double amount, int currencyId, const QDate &date)
{
    if (amount == 0.0 || !needsConversion(currencyId))
        return amount;
    // Rounded to Money::Places first, then converted by the Money overload.
    return toIndexCurrency(RoundToMoney(amount, Money::Places), currencyId, date).toDouble();
}

Money VxPersEASonst::toIndexCurrency(Money amount, int currencyId, const QDate &date)
{
    if (amount.isZero() || !needsConversion(currencyId))
        return amount;
    // operator[] creates an empty slot; the currency table is opened once per currency, filtered
    // on its id, and reused for later conversions.
    std::unique_ptr<VxWhrg> &currency = m_currencies[currencyId];
    if (!currency) {
        currency = std::make_unique<VxWhrg>();
        const QString value = QStringLiteral("Val_VxWhrgId");
        currency->Stmt()->SetLiteral(value, currencyId);
        currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), value);
        currency->Reopen();
    }
    return currency->ToIndexCurrency(date, amount);
}

double VxPersEASonst::GetYearAmount(int year, bool net, QDate &begin, QDate &end)
{
    return EASonstAmounts::GetYearAmount(CurrentRowRecord(), year, net, begin, end);
}

double VxPersEASonst::GetProRataYearAmount(int year)
{
    return EASonstAmounts::GetProRataYearAmount(CurrentRowRecord(), year);
}

void VxPersEASonst::AddCashFlows(int fromYear, int toYear, const QList<int> &groupIds,
                                 bool currentRowOnly, bool signedExpenses)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    const int dateField = list->FieldIndex(VxPersAssetsLQ::Datum);
    const int amountField = list->FieldIndex(VxPersAssetsLQ::Betrag);
    for (const VxEASonstRow &row : rowRecords(currentRowOnly)) {
        // A row without from date has year 0 and passes the first test; rows of kind 0 or outside
        // the asked groups are skipped.
        if (toYear < yearOf(row.from) || row.groupKind == 0 || !groupIds.contains(row.groupId))
            continue;
        // An open-ended row (no to date) is never skipped for its end.
        if (row.to.isValid() && row.to.year() < fromYear)
            continue;
        if (row.groupId == PensionGroup && m_excludeGroup7)
            continue;
        if (m_excludeOpenEndedEarnedIncome && !row.to.isValid() &&
            EarnedIncomeGroups.contains(row.groupId))
            continue;
        for (int year = fromYear; year <= toYear; ++year) {
            // Each year's amount is converted at 31 December of that year.
            const double amount = toIndexCurrency(EASonstAmounts::GetProRataYearAmount(row, year),
                                                  row.currencyId, QDate(year, 12, 31));
            // Every year of the range gets a row for the row, dated by CashFlowDate, even when its
            // amount is 0.
            list->Append();
            list->Field(dateField)->SetValue(EASonstAmounts::CashFlowDate(row, year));
            // An expense without signed expenses keeps an empty amount, not 0.
            if (!row.isExpense())
                list->Field(amountField)->SetValue(Var::fromMoney(RoundToMoney(amount, 2)));
            else if (signedExpenses)
                list->Field(amountField)->SetValue(Var::fromMoney(RoundToMoney(-amount, 2)));
            list->Post();
        }
    }
}

double VxPersEASonst::SumYearAmounts(int year, const QList<int> &groupIds, bool net)
{
    // Answers 0 while the table is being edited.
    if (!Active() || IsEmpty() || IsEditing())
        return 0.0;
    double total = 0.0;
    for (const VxEASonstRow &row : rowRecords(false))
        if (groupIds.contains(row.groupId))
            total += EASonstAmounts::GetYearAmount(row, year, net);
    return total;
}

double VxPersEASonst::AverageChangeRate(int year, const QList<int> &groupIds, bool net)
{
    if (!Active() || IsEmpty() || IsEditing())
        return 0.0;
    // Each row's rate is weighted by its share of the total; rows of 600 at 2 percent and 400 at 0
    // percent give total 1000 and average 1.2 percent. Rows without a positive rate stay in the
    // total.
    const double total = SumYearAmounts(year, groupIds, net);
    // The negated test also answers 0 for a NaN total.
    if (!(total > 0.0))
        return 0.0;
    double average = 0.0;
    for (const VxEASonstRow &row : rowRecords(false)) {
        if (!groupIds.contains(row.groupId))
            continue;
        const double amount = EASonstAmounts::GetYearAmount(row, year, net);
        const double rate = net ? row.netChangeRate : row.changeRate;
        if (amount > 0.0 && rate > 0.0)
            average += rate * amount / total;
    }
    return average;
}

// ---- the asset base ----

bool VxPersEASonst::GetRowTaxYears(bool asLoaded, int &firstYear, int &lastYear)
{
    const auto dateValue = [&](const QString &column) {
        // asLoaded reads the value as loaded before the edit; otherwise the current field.
        return asLoaded ? dateOf(GetOldFieldValue(column)) : FieldDate(*this, column);
    };
    firstYear = yearOf(dateValue(Von));
    // An open-ended row: 0, which MarkTaxYears reads as open-ended.
    lastYear = yearOf(dateValue(Bis));
    // Always succeeds; rows without dates give years of 0.
    return true;
}

void VxPersEASonst::RefreshTaxYears()
{
    int first = 0;
    int last = 0;
    GetRowTaxYears(false, first, last);
    // Marks the years of the row's current dates for its person.
    MarkTaxYears(FieldInt(*this, PersId), first, last);
}

VxTaxPositions VxPersEASonst::GetTaxPositions()
{
    VxTaxPositions positions;
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 17, 21, 38, 39})
        positions.set(size_t(id));
    // The contribution positions that insurance contracts answer as well.
    for (int id : {9, 10, 16, 23, 24, 25, 26, 35, 36, 37, 41, 43})
        positions.set(size_t(id));
    return positions;
}

void VxPersEASonst::OpenForPerson(int personId, bool includeBeneficiary)
{
    Close();
    ClearConditions();
    CStmt &stmt = *Stmt();
    // The person column is added to the statement when missing, so the condition has a column to
    // refer to.
    if (!stmt.FindAttribute(PersId))
        stmt.AddAttribute(PersId, true)->AddItem(StmtItemKind::Column, TableAlias(), PersId);
    const QString value = QStringLiteral("Val_VxPersEASonstPersId");
    stmt.SetMadeLiteral(value, personId);
    stmt.AddCondition(PersId, QStringLiteral("="), value);
    Reopen();
    // The base runs after this table has been reopened on the person's rows.
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

Money VxPersEASonst::GetTaxValue(int positionId, int year)
{
    EASonstAmounts::TaxValueSum sum(year);
    for (const VxEASonstRow &row : rowRecords(false)) {
        // Only rows of the asked position with a positive tax share count.
        if (row.taxPositionId != positionId || !(row.taxShare > Money()))
            continue;
        // Rows that start after the year or ended before it are skipped.
        if (yearOf(row.from) > year || (row.to.isValid() && row.to.year() < year))
            continue;
        EASonstAmounts::YearPart part = EASonstAmounts::GetProRataParts(row, year);
        if (part.amount.isZero())
            continue;
        if (needsConversion(row.currencyId)) {
            // The conversion rounds: the row's part of the year is converted as one amount.
            const Money local = (part.amount * part.days / Money::fromInt(part.daysOfYear));
            part.amount = toIndexCurrency(local, row.currencyId, QDate(year, 12, 31));
            part.days = part.daysOfYear;
        }
        sum.Add(row.taxShare, part, row.isExpense());
    }
    return sum.Total();
}

Money VxPersEASonst::GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly)
{
    Q_UNUSED(planMode);
    VxPersAssetsLQ *list = GetCashFlowList();
    // The shared list is cleared, filled for one year and one group with signed expenses, and
    // totalled.
    list->Clear();
    AddCashFlows(year, year, {groupId}, currentRowOnly, true);
    return list->Total();
}

int VxPersEASonst::GetAssetType(bool &countsAsAsset)
{
    // Rows of this table never count as an asset.
    countsAsAsset = false;
    return AssetType;
}

QString VxPersEASonst::GetIdFieldName()
{
    return Id;
}

QString VxPersEASonst::GetPersonFieldName()
{
    return PersId;
}

QString VxPersEASonst::GetDescription()
{
    return FieldText(*this, Bez);
}

QDate VxPersEASonst::GetBeginDate()
{
    return FieldDate(*this, Von);
}

QString VxPersEASonst::GetKindText()
{
    if (!Active() || IsEmpty())
        return QString();
    CDbTable *group = GetGroup();
    // A row whose group is not found gives empty text.
    return group->IsEmpty() ? QString() : FieldText(*group, MasterDataSchema::EAGrpBez);
}

Money VxPersEASonst::GetContribution()
{
    if (!Active() || IsEmpty())
        return Money();
    const VxEASonstRow row = CurrentRowRecord();
    const QDate today = Clock::Today();
    // The amount of the current year, converted at today's date.
    const double amount = toIndexCurrency(EASonstAmounts::GetProRataYearAmount(row, today.year()),
                                          row.currencyId, today);
    // Seen from the customer's budget: an expense is a contribution, income is negative.
    const bool negate = row.groupKind != 0 && !row.isExpense();
    // Rounded to Money::Places after the sign is applied.
    return RoundToMoney(negate ? -amount : amount, Money::Places);
}

QString VxPersEASonst::GetIntervalText()
{
    return GetIntervalName(YearlyInterval);
}

VxPersAssetsLQ *VxPersEASonst::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    return list;
}

VxPersAssetsLQ *VxPersEASonst::GetPayoutCashFlows(int fromYear, int toYear)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    QList<int> groups;
    // The group ids come from the base as a variant list.
    const Variant ids = GetIncomeExpenseGroupIds();
    for (const QVariant &id : ids.toList())
        groups << id.toInt();
    AddCashFlows(fromYear, toYear, groups, false, false);
    return list;
}

void VxPersEASonst::SetCalcOption(int optionId, const Variant &value)
{
    VxPersAssetBasis::SetCalcOption(optionId, value);
    // A null or empty value switches the option off.
    const bool on = !Var::isNullOrEmpty(value) && value.toBool();
    if (optionId == OptionExcludeGroup7)
        m_excludeGroup7 = on;
    else if (optionId == OptionExcludeOpenEndedEarnedIncome)
        m_excludeOpenEndedEarnedIncome = on;
}

// ---- hooks ----

void VxPersEASonst::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    // The id comes from the number counter of the table; the currency defaults to the index
    // currency when one is known.
    SetId(GetNextNumber(Table, false));
    if (m_indexCurrencyId > 0)
        SetCurrencyId(m_indexCurrencyId);
    SetPaymentsPerYear(1);
    SetFieldByName(*this, Steuerwirkung, Var::fromMoney(Money::fromInt(DefaultTaxShare)));
}

void VxPersEASonst::AfterOpenHook()
{
    VxPersAssetBasis::AfterOpenHook();
    // After every open the group kinds are read again on first use.
    m_groupKindsStale = true;
}

void VxPersEASonst::FieldValidateHook(CField &field)
{
    VxPersAssetBasis::FieldValidateHook(field);
    // Other fields and a null share pass unchanged.
    if (field.FieldName().compare(Steuerwirkung, Qt::CaseInsensitive) != 0 || field.IsNull())
        return;
    // The share is a percentage: out-of-range entries are corrected without a message.
    const Money value = field.AsMoney();
    // Example: 120 is stored as 100, -5 as 0.
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        // After the corrected value is written, the hook is left by throwing VxAbort.
        throw VxAbort();
    }
}

void VxPersEASonst::FieldChangedHook(CField &field)
{
    VxPersAssetBasis::FieldChangedHook(field);
    if (field.FieldName().compare(BetragNetto, Qt::CaseInsensitive) != 0)
        return;
    // A net amount entered for a row with a gross rate: the net amount changes alike until
    // told otherwise.
    CField &netRate = FieldByName(VeraenderungNetto);
    const Money rate = FieldMoney(*this, Veraenderung);
    // The gross rate is copied only when it is non-zero and no net rate is set, e.g. a gross rate
    // of 2 gives a net rate of 2.
    if (!rate.isZero() && netRate.IsNull())
        netRate.SetValue(Var::fromMoney(rate));
}

void VxPersEASonst::BeforePostHook()
{
    VxPersAssetBasis::BeforePostHook();
    CDbTable *group = GetGroup();
    // The group table is reopened so its values are current for the row's group.
    if (group->Active())
        group->Reopen();
    // A group that keeps gross amounts only drops the net values.
    if (!group->IsEmpty() && FieldInt(*group, MasterDataSchema::EAGrpEingNetto) == 0) {
        for (const QString &column : {BetragNetto, VeraenderungNetto}) {
            CField &field = FieldByName(column);
            // Only values that are set and non-zero are cleared.
            if (!field.IsNull() && !field.AsMoney().isZero())
                field.SetValue(Var::null());
        }
    }
    // Recorded here for AfterPostHook, which decides on it whether to refresh the tax years.
    m_postChangesRow = State() == CDataSetState::Insert || IsRecordModified();
}

void VxPersEASonst::AfterPostHook()
{
    // The base marks the years the row left (dates moved) and those of a previous owner.
    VxPersAssetBasis::AfterPostHook();
    const bool changed = m_postChangesRow;
    // Reset before the refresh so a later post starts without the flag.
    m_postChangesRow = false;
    if (changed)
        RefreshTaxYears();
}

void VxPersEASonst::OnCalcFieldsHook()
{
    VxPersAssetBasis::OnCalcFieldsHook();
    const int payments = FieldInt(*this, BetragAnz);
    // Yearly amount = amount times payments per year, rounded to 2 places, e.g. 250.00 × 12 =
    // 3000.00; filled only when both columns are present.
    if (FindField(Betrag) && FindField(BetragAnz))
        FieldByName(BetragJahr)
            .SetValue(Var::fromMoney((FieldMoney(*this, Betrag) * payments).rounded(2)));
    if (FindField(BetragNetto) && FindField(BetragAnz))
        FieldByName(BetragNettoJahr)
            .SetValue(Var::fromMoney((FieldMoney(*this, BetragNetto) * payments).rounded(2)));
}

// ---- the groups ----

VxEASonstGruppe::VxEASonstGruppe(QObject *parent) : CDbTable(parent)
{
    // What a plain table object of the table would be (change log, archive when archiving).
    InitForTable(MasterDataSchema::EAGrpTable, true, true);
}

bool VxEASonstGruppe::IsGroupInUse(int groupId)
{
    bool used = false;
    VxPreparedRead::Run(
        QStringLiteral("VxPersEASonst.GroupInUse"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(Table, Table);
            VxPreparedRead::AddColumn(*stmt, Id, Table);
            VxPreparedRead::AddCondition(*stmt, Table, GrpId, QStringLiteral("="),
                                         QStringLiteral("Val_VxPersEASonstGrpId"),
                                         VxPreparedRead::Arg(0));
            return stmt;
        },
        {groupId}, [&used](const QSqlQuery &) { used = true; });
    return used;
}

void VxEASonstGruppe::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    const int groupId = FieldInt(*this, MasterDataSchema::EAGrpId);
    // A group id of 0 skips the check.
    if (groupId != 0 && IsGroupInUse(groupId))
        throw VxError(InUseText);
}

void RegisterOtherIncomeTableClasses()
{
    // Registers both classes under their table names.
    RegisterDbTableClass<VxPersEASonst>(Table);
    RegisterDbTableClass<VxEASonstGruppe>(MasterDataSchema::EAGrpTable);
}
