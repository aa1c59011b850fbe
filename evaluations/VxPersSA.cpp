/*
 * Builds two lazily created in-memory tables for the person set by SetPerson: an asset list with
 * one row per running asset contract of the listed types, and a liquidity list filled by
 * AppendLiquidityRows. SetPerson must come before Fill, because both fills read m_personId and the
 * assets opened for it. Fill runs the asset fill, then the liquidity fill. With keepRows, each
 * fill numbers its new rows after the largest id already in its table, so several persons can be
 * collected one after another. Amounts are converted through the shared m_currency at today's
 * date.
 */
#include "evaluations/VxPersSA.h"

#include "Clock.h"
#include "assets/VxPersAssetBasis.h"
#include "evaluations/VxEvaluationSupport.h"
#include "evaluations/VxLiquidityRows.h"

#include <QDateTime>

namespace {

// The income/expense kind whose groups fill a column of the asset list.
constexpr int IncomeKind = 1;

// Collects the group ids of every kind whose id equals kindId. With no matching kind the result is
// empty, and the year sum built from it adds nothing.
std::vector<int> groupsOfKind(const std::vector<VxIncomeExpenseKinds::Kind> &kinds, int kindId)
{
    std::vector<int> ids;
    for (const VxIncomeExpenseKinds::Kind &kind : kinds)
        if (kind.id == kindId)
            for (const VxIncomeExpenseKinds::Group &group : kind.groups)
                ids.push_back(group.id);
    return ids;
}

} // namespace

VxPersSA::VxPersSA()
    : m_types(std::make_unique<VxAssetTypeTable>()),
      m_kinds(std::make_unique<VxIncomeExpenseKinds>()),
      m_currency(std::make_unique<VxDisplayCurrency>()),
      m_assets(std::make_unique<VxEvaluationAssets>()),
      m_names(std::make_unique<VxEvaluationNames>())
{
    // Both groups are handed to m_types, which decides which contract types the asset list takes.
    SetContractKindGroups(QVariantList{1, 2});
}

VxPersSA::~VxPersSA() = default;

void VxPersSA::SetPerson(int personId)
{
    // Calling again with the current id reopens nothing. Because m_personId is set only after
    // OpenForPerson returns, a throwing open leaves the old id in place, so a later call with the
    // same id tries again.
    if (personId == m_personId)
        return;
    m_assets->OpenForPerson(personId);
    m_personId = personId;
    m_names->SetPerson(personId);
}

int VxPersSA::Person() const
{
    return m_personId;
}

void VxPersSA::SetDisplayCurrency(int currencyId)
{
    m_currency->Set(currencyId);
}

int VxPersSA::DisplayCurrency() const
{
    return m_currency->Id();
}

void VxPersSA::SetContractKindGroups(const Variant &groups)
{
    m_types->SetGroups(groups);
}

const Variant &VxPersSA::ContractKindGroups() const
{
    return m_types->Groups();
}

void VxPersSA::Fill(bool keepRows)
{
    FillAssetList(keepRows);
    FillLiquidityList(keepRows);
}

void VxPersSA::FillAssetList(bool keepRows)
{
    CDbTable &list = *GetAssetList();
    if (!keepRows)
        list.EmptyTable();
    // New ids continue after the largest AnlId still in the table. For example, kept rows with ids
    // 1 to 4 give the next appended row id 5 through ++lastId.
    int lastId = GetMaxAssetId();
    // One moment serves the whole run: the contract selection uses now, and the conversions and
    // the payment year use its date.
    const QDateTime now = Clock::Now();
    const QDate today = now.date();
    const std::vector<VxIncomeExpenseKinds::Kind> kinds = m_kinds->Read();
    const std::vector<int> incomeGroups = groupsOfKind(kinds, IncomeKind);
    const std::vector<int> expenseGroups = groupsOfKind(kinds, VxLiquidityColumns::ExpenseKind);

    // The fields are looked up once, and the same references are written for each appended row.
    CField &fAnlId = list.FieldByName(AnlId);
    CField &fPersId = list.FieldByName(PersId);
    CField &fInvPersId = list.FieldByName(InvPersId);
    CField &fCurrAmount = list.FieldByName(CurrAmount);
    CField &fInvTypeGrp = list.FieldByName(InvTypeGrp);
    CField &fInvTypeGrpId = list.FieldByName(InvTypeGrpId);
    CField &fInvType = list.FieldByName(InvType);
    CField &fInvTypeId = list.FieldByName(InvTypeId);
    CField &fInvId = list.FieldByName(InvId);
    CField &fDesc = list.FieldByName(Desc);
    CField &fContractNr = list.FieldByName(ContractNr);
    CField &fInvEnd = list.FieldByName(InvEnd);
    CField &fInvKind = list.FieldByName(InvKind);
    CField &fInvIn = list.FieldByName(InvIn);
    CField &fInvOut = list.FieldByName(InvOut);
    CField &fPersName = list.FieldByName(PersName);
    CField &fPersInvName = list.FieldByName(PersInvName);

    // Only contracts that count as assets and whose type is listed in m_types are passed to the
    // callback, and only those running at now.
    VxRunningContractRule rule;
    rule.assetsOnly = true;
    rule.listedTypesOnly = true;
    ForEachRunningContract(*m_assets, *m_types, now, rule, [&](const VxRunningContract &c) {
        VxPersAssetBasis &asset = *c.asset;
        const int holder = asset.GetHolderPersonId();
        // names.holder fills PersInvName and names.counted fills PersName.
        const VxEvaluationNames::ContractNames names =
            m_names->ForContract(holder, asset.GetPersonId());
        // The year's payments of the contract itself, planned ones only, shown like its
        // value in the display currency at now.
        const auto yearSum = [&](const std::vector<int> &groups) {
            // The groups are summed first and the total is converted once at today, so there is
            // one conversion per column rather than one per group.
            Money sum;
            for (int group : groups)
                sum += asset.GetLiquidityAmount(today.year(), group, true, true);
            return Var::fromMoney(m_currency->FromIndex(today, sum));
        };

        list.Append();
        fAnlId.SetValue(++lastId);
        fPersId.SetValue(m_personId);
        fInvPersId.SetValue(holder);
        // Each text is cut to the width its column is declared with in GetAssetList: 105, 100 or
        // 50.
        fPersInvName.SetValue(names.holder.left(105));
        fPersName.SetValue(names.counted.left(105));
        fInvId.SetValue(c.key);
        fInvTypeId.SetValue(c.typeId);
        fCurrAmount.SetValue(Var::fromMoney(m_currency->FromIndex(today, asset.GetCurrentValue())));
        fInvTypeGrp.SetValue(c.type.group);
        fInvTypeGrpId.SetValue(c.type.groupId);
        fInvType.SetValue(c.type.type);
        fDesc.SetValue(asset.GetDescription().left(100));
        fContractNr.SetValue(asset.GetContractNumber().left(50));
        // A contract without a valid end date gets a null InvEnd instead of an invalid date.
        fInvEnd.SetValue(c.end.isValid() ? Variant(c.end) : Var::null());
        fInvKind.SetValue(asset.GetKindText().left(50));
        fInvIn.SetValue(yearSum(incomeGroups));
        fInvOut.SetValue(yearSum(expenseGroups));
        list.Post();
    });
}

// Fills the liquidity list for the current year only, in plan mode, through the callbacks in fill.
// The callbacks capture list and today by reference, so they are valid only while
// AppendLiquidityRows runs.
void VxPersSA::FillLiquidityList(bool keepRows)
{
    using VxLiquidityColumns::Wert;
    CDbTable &list = *GetLiquidityList();
    if (!keepRows)
        list.EmptyTable();
    int lastId = GetMaxLiquidityId();
    const QDate today = Clock::Today();
    VxLiquidityFill fill;
    fill.personId = m_personId;
    fill.firstYear = today.year();
    fill.lastYear = today.year();
    fill.planMode = true;
    fill.display = [&](int, Money amount) { return m_currency->FromIndex(today, amount); };
    fill.incomeTax = [this](int year) { return GetYearIncomeTax(year); };
    // Adds onto the Wert of whichever row AppendLiquidityRows has made current, while setValue
    // overwrites that value.
    fill.addValue = [&list](int, Money amount) {
        CField &value = list.FieldByName(Wert);
        value.SetValue(Var::fromMoney(value.AsMoney() + amount));
    };
    fill.setValue = [&list](int, Money amount) {
        list.FieldByName(Wert).SetValue(Var::fromMoney(amount));
    };
    AppendLiquidityRows(list, m_kinds->Read(), *m_assets, fill, lastId);
}

// The table and its columns are created on the first call only. Every later call returns the same
// table, which this object keeps owning.
CDbTable *VxPersSA::GetAssetList()
{
    if (!m_assetList) {
        m_assetList = std::make_unique<CDbTable>();
        CDbTable &list = *m_assetList;
        list.AddColumn(AnlId, CFieldType::Integer);
        list.AddColumn(PersId, CFieldType::Integer);
        list.AddColumn(InvPersId, CFieldType::Integer);
        list.AddColumn(CurrAmount, CFieldType::Bcd, 18, 2);
        list.AddColumn(InvTypeGrp, CFieldType::Text, 50);
        list.AddColumn(InvTypeGrpId, CFieldType::Integer);
        list.AddColumn(InvType, CFieldType::Text, 50);
        list.AddColumn(InvTypeId, CFieldType::Integer);
        list.AddColumn(InvId, CFieldType::Integer);
        list.AddColumn(Desc, CFieldType::Text, 100);
        list.AddColumn(ContractNr, CFieldType::Text, 50);
        list.AddColumn(InvEnd, CFieldType::Date);
        list.AddColumn(InvKind, CFieldType::Text, 50);
        list.AddColumn(InvIn, CFieldType::Bcd, 18, 2);
        list.AddColumn(InvOut, CFieldType::Bcd, 18, 2);
        list.AddColumn(PersName, CFieldType::Text, 105);
        list.AddColumn(PersInvName, CFieldType::Text, 105);
        list.CreateDataSetFromColumns();
    }
    return m_assetList.get();
}

CDbTable *VxPersSA::GetLiquidityList()
{
    if (!m_liquidityList) {
        m_liquidityList = std::make_unique<CDbTable>();
        // The shared liquidity columns are declared first and Wert is added after them. The data
        // set is created only after all columns exist.
        DeclareLiquidityColumns(*m_liquidityList);
        m_liquidityList->AddColumn(VxLiquidityColumns::Wert, CFieldType::Bcd, 18, 2);
        m_liquidityList->CreateDataSetFromColumns();
    }
    return m_liquidityList.get();
}

// Goes through the getters, so a list that does not exist yet is created here.
void VxPersSA::DisableControls()
{
    GetAssetList()->DisableControls();
    GetLiquidityList()->DisableControls();
}

void VxPersSA::EnableControls()
{
    GetAssetList()->EnableControls();
    GetLiquidityList()->EnableControls();
}

int VxPersSA::GetMaxAssetId()
{
    return MaxColumnValue(*GetAssetList(), AnlId);
}

int VxPersSA::GetMaxLiquidityId()
{
    return MaxColumnValue(*GetLiquidityList(), VxLiquidityColumns::Id);
}

Money VxPersSA::GetYearIncomeTax(int year)
{
    // Uses the current m_personId, so the result follows the last SetPerson.
    return LiquidityIncomeTax(*m_currency, m_personId, year);
}
