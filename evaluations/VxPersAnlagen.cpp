/*
 * Builds the asset table in memory: one row per running contract of the person's assets whose type
 * passes the type table's filter. SetTypeGroups narrows the type table, and SetPerson opens the
 * person's assets with that table's membership test. Fill hands the opened assets and the types to
 * ForEachRunningContract and writes each contract's names, type, dates and amounts converted into
 * the display currency. Fill(true) appends a further person's rows, with ids going on after the
 * largest kept id.
 */
#include "evaluations/VxPersAnlagen.h"

#include "Clock.h"
#include "assets/VxPersAssetBasis.h"
#include "evaluations/VxEvaluationSupport.h"

namespace {

Variant dateOrNull(const QDate &date)
{
    // An invalid date, such as a missing begin or end, is stored as Null and not as an invalid
    // date.
    return date.isValid() ? Variant(date) : Var::null();
}

} // namespace

const QStringList &VxPersAnlage::ClassNames()
{
    // Shares the class-name list that EvaluationAssetClassNames returns.
    return EvaluationAssetClassNames();
}

VxPersAnlage::VxPersAnlage(QObject *parent)
    : CDbTable(parent), m_assets(std::make_unique<VxEvaluationAssets>()),
      m_types(std::make_unique<VxAssetTypeTable>()),
      m_currency(std::make_unique<VxDisplayCurrency>()),
      m_names(std::make_unique<VxEvaluationNames>())
{
    AddColumn(AnlId, CFieldType::Integer);
    AddColumn(PersId, CFieldType::Integer);
    AddColumn(InvPersId, CFieldType::Integer);
    AddColumn(InvPersName, CFieldType::Text, 105);
    AddColumn(PersName, CFieldType::Text, 105);
    AddColumn(CurrAmount, CFieldType::Bcd, 18, 2);
    AddColumn(InvTypeGrp, CFieldType::Text, 50);
    AddColumn(InvTypeGrpId, CFieldType::Integer);
    AddColumn(InvType, CFieldType::Text, 50);
    AddColumn(InvTypeId, CFieldType::Integer);
    AddColumn(InvId, CFieldType::Integer);
    AddColumn(Desc, CFieldType::Text, 100);
    AddColumn(ContractNr, CFieldType::Text, 50);
    AddColumn(InvBegin, CFieldType::Date);
    AddColumn(InvEnd, CFieldType::Date);
    AddColumn(InvAmount, CFieldType::Bcd, 18, 2);
    AddColumn(InvVolume, CFieldType::Bcd, 18, 2);
    AddColumn(InvKind, CFieldType::Text, 50);
    AddColumn(InvShare, CFieldType::Bcd, 18, 2);
    AddColumn(InvShareGross, CFieldType::Bcd, 18, 2);
    AddColumn(InvShareNet, CFieldType::Bcd, 18, 2);
    AddColumn(InvShareInt, CFieldType::Text, 50);
    AddColumn(Foreign, CFieldType::Text, 5);
    AddColumn(InvRate, CFieldType::Bcd, 7, 4);
    AddColumn(CreditAnnuity, CFieldType::Bcd, 18, 2);
    CreateDataSetFromColumns();
}

VxPersAnlage::~VxPersAnlage() = default;

void VxPersAnlage::SetTypeGroups(const Variant &groups)
{
    m_types->SetGroups(groups);
}

const Variant &VxPersAnlage::TypeGroups() const
{
    return m_types->Groups();
}

void VxPersAnlage::SetPerson(int personId)
{
    // The guard uses m_personId, which is set only after the assets are opened.
    if (personId == m_personId)
        return;
    // The filter calls m_types->Contains, so the type groups set on m_types decide which assets
    // count.
    m_assets->OpenForPerson(personId, [this](int typeId) { return m_types->Contains(typeId); });
    m_personId = personId;
    m_names->SetPerson(personId);
}

void VxPersAnlage::SetDisplayCurrency(int currencyId)
{
    m_currency->Set(currencyId);
}

int VxPersAnlage::DisplayCurrency() const
{
    return m_currency->Id();
}

int VxPersAnlage::GetMaxId() const
{
    return MaxColumnValue(*this, AnlId);
}

const std::vector<VxAssetKind> &VxPersAnlage::Kinds() const
{
    return m_assets->Kinds();
}

CDbTable *VxPersAnlage::TypeTable() const
{
    return m_types->Types();
}

void VxPersAnlage::Fill(bool keepRows)
{
    if (!keepRows)
        EmptyTable();
    // Ids go on after the largest id already in the table.
    int nextId = GetMaxId() + 1;
    // One instant for the whole fill: contracts are judged running at now, and amounts are
    // converted at today's date.
    const QDateTime now = Clock::Now();
    const QDate today = now.date();

    CField &fAnlId = FieldByName(AnlId);
    CField &fPersId = FieldByName(PersId);
    CField &fInvPersId = FieldByName(InvPersId);
    CField &fInvPersName = FieldByName(InvPersName);
    CField &fPersName = FieldByName(PersName);
    CField &fCurrAmount = FieldByName(CurrAmount);
    CField &fInvTypeGrp = FieldByName(InvTypeGrp);
    CField &fInvTypeGrpId = FieldByName(InvTypeGrpId);
    CField &fInvType = FieldByName(InvType);
    CField &fInvTypeId = FieldByName(InvTypeId);
    CField &fInvId = FieldByName(InvId);
    CField &fDesc = FieldByName(Desc);
    CField &fContractNr = FieldByName(ContractNr);
    CField &fInvBegin = FieldByName(InvBegin);
    CField &fInvEnd = FieldByName(InvEnd);
    CField &fInvAmount = FieldByName(InvAmount);
    CField &fInvVolume = FieldByName(InvVolume);
    CField &fInvKind = FieldByName(InvKind);
    CField &fInvShare = FieldByName(InvShare);
    CField &fInvShareGross = FieldByName(InvShareGross);
    CField &fInvShareNet = FieldByName(InvShareNet);
    CField &fInvShareInt = FieldByName(InvShareInt);
    CField &fForeign = FieldByName(Foreign);
    CField &fInvRate = FieldByName(InvRate);
    CField &fCreditAnnuity = FieldByName(CreditAnnuity);
    // Treats every amount as index currency and converts it into the display currency at today's
    // date.
    const auto setMoney = [&](CField &field, Money amount) {
        field.SetValue(Var::fromMoney(m_currency->FromIndex(today, amount)));
    };

    // Every row of the opened kinds; only a located type row names the kind and its group.
    VxRunningContractRule rule;
    rule.fixedRateEnd = true;
    ForEachRunningContract(*m_assets, *m_types, now, rule, [&](const VxRunningContract &c) {
        VxPersAssetBasis &asset = *c.asset;
        const int holder = asset.GetHolderPersonId();
        // Yields the holder's name and the counted person's name, written to InvPersName and
        // PersName.
        const VxEvaluationNames::ContractNames names =
            m_names->ForContract(holder, asset.GetPersonId());
        Append();
        fAnlId.SetValue(nextId++);
        fPersId.SetValue(m_personId);
        fInvPersId.SetValue(holder);
        fInvPersName.SetValue(names.holder);
        fPersName.SetValue(names.counted);
        setMoney(fCurrAmount, asset.GetCurrentValue());
        fInvTypeGrp.SetValue(c.type.group);
        fInvTypeGrpId.SetValue(c.type.groupId);
        fInvType.SetValue(c.type.type);
        fInvTypeId.SetValue(c.typeId);
        fInvId.SetValue(c.key);
        fDesc.SetValue(asset.GetDescription().left(100));
        fContractNr.SetValue(asset.GetContractNumber().left(50));
        fInvBegin.SetValue(dateOrNull(c.begin));
        fInvEnd.SetValue(dateOrNull(c.end));
        setMoney(fInvAmount, asset.GetInvestedAmount());
        setMoney(fInvVolume, asset.GetVolume());
        fInvKind.SetValue(asset.GetKindText().left(50));
        setMoney(fInvShare, asset.GetContribution());
        setMoney(fInvShareGross, asset.GetGrossContribution());
        setMoney(fInvShareNet, asset.GetNetContribution());
        fInvShareInt.SetValue(asset.GetIntervalText().left(50));
        fForeign.SetValue(asset.GetThirdPartyText().left(5));
        // Rounds to four places, halves to the even neighbour: 3.14159 becomes 3.1416. A rate that
        // rounds to 0, such as 0.00004, is stored as Null, so no rate shows empty instead of as
        // zero.
        const Money rate = RoundToMoney(asset.GetCurrentRate(), 4);
        fInvRate.SetValue(rate.isZero() ? Var::null() : Var::fromMoney(rate));
        setMoney(fCreditAnnuity, asset.GetAnnuity());
        Post();
    });
}
