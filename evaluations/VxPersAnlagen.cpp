#include "evaluations/VxPersAnlagen.h"

#include "Clock.h"
#include "assets/VxPersAssetBasis.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"

using namespace MasterDataSchema;

namespace {

const QString ValGroups = QStringLiteral("Val_VxBetTypGrpId");
const QString ValCurrency = QStringLiteral("Val_VxWhrgId");

// Empties a table object, with its field definitions loaded first when it was never opened.
void emptyTable(CDbTable &table)
{
    if (!table.Active())
        table.LoadFieldDefs();
    table.EmptyTable();
}

Variant dateOrNull(const QDate &date)
{
    return date.isValid() ? Variant(date) : Var::null();
}

} // namespace

const QStringList &VxPersAnlage::ClassNames()
{
    static const QStringList names{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersEASonst"),    QStringLiteral("VxPersKredit"),
        QStringLiteral("VxPersSonstAnlage")};
    return names;
}

VxPersAnlage::VxPersAnlage(QObject *parent) : CDbTable(parent)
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

    m_types = CDbTable::CreateForTable(BetArtTable, false, false);
    m_types->SelectAllColumns(true);
    m_typeGroups = m_types->AddRelatedTable(QString(), BetTypGrpId, BetTypGrp, BetArtGrpTable);
    m_typeGroups->SelectAllColumns(true);
    m_groups = Var::null();

    m_currency = std::make_unique<VxWhrg>();
    const Variant indexCurrency = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(indexCurrency))
        SetDisplayCurrency(int(Var::toInt64(indexCurrency)));

    m_kinds.reserve(size_t(ClassNames().size()));
    for (const QString &name : ClassNames())
        m_kinds.push_back(CreateAssetKind(name));
}

VxPersAnlage::~VxPersAnlage() = default;

void VxPersAnlage::SetTypeGroups(const Variant &groups)
{
    m_groups = groups;
    m_types->ClearConditions();
    if (Var::isNullOrEmpty(groups)) {
        emptyTable(*m_types);
        return;
    }
    CStmt &stmt = *m_types->Stmt();
    stmt.RemoveAttribute(ValGroups);
    if (Var::isArray(groups)) {
        CStmtAttribute *list = stmt.AddAttribute(ValGroups, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), groups);
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddCondition(BetTypGrp, QStringLiteral("IN"), ValGroups);
    } else {
        stmt.SetLiteral(ValGroups, groups);
        stmt.AddCondition(BetTypGrp, QStringLiteral("="), ValGroups);
    }
    m_types->Reopen();
}

void VxPersAnlage::SetPerson(int personId)
{
    if (personId == m_personId)
        return;
    for (VxAssetKind &kind : m_kinds) {
        VxPersAssetBasis *asset = kind.asset;
        if (!asset)
            continue;
        const Variant type = asset->AssetTypeId();
        if (m_types->Active() && !Var::isNullOrEmpty(m_types->Lookup(BetTypId, type, BetTypId))) {
            asset->SelectAllColumns(true);
            asset->OpenForPerson(personId, false);
        } else {
            emptyTable(*asset);
        }
    }
    m_personId = personId;
    m_personName = VxPerson::GetNameById(personId);
    m_names.clear();
}

void VxPersAnlage::SetDisplayCurrency(int currencyId)
{
    if (currencyId == m_currencyId)
        return;
    m_currencyId = currencyId;
    m_currency->ClearConditions();
    m_currency->Stmt()->SetLiteral(ValCurrency, currencyId);
    m_currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), ValCurrency);
    m_currency->Reopen();
}

int VxPersAnlage::GetMaxId() const
{
    const int field = FieldIndex(AnlId);
    int maxId = 0;
    for (int row = 0; row < RecordCount(); ++row)
        maxId = std::max(maxId, int(Var::toInt64(RecordValue(row, field))));
    return maxId;
}

QString VxPersAnlage::personName(int personId)
{
    if (personId == m_personId)
        return m_personName;
    auto found = m_names.constFind(personId);
    if (found != m_names.constEnd())
        return *found;
    const QString name = VxPerson::GetNameById(personId);
    m_names.insert(personId, name);
    return name;
}

Money VxPersAnlage::display(Money amount, const QDate &today)
{
    return m_currency->FromIndexCurrency(today, amount);
}

void VxPersAnlage::Fill(bool keepRows)
{
    if (!keepRows)
        EmptyTable();
    int nextId = GetMaxId() + 1;
    const QDateTime now = Clock::Now();
    const QDate today = now.date();
    // Dates are midnight of their day: a contract beginning today has begun, one ending
    // today has ended.
    const auto at = [](const QDate &date) { return date.startOfDay(); };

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
    const auto setMoney = [&](CField &field, Money amount) {
        field.SetValue(Var::fromMoney(display(amount, today).rounded(2)));
    };

    for (VxAssetKind &kind : m_kinds) {
        VxPersAssetBasis *asset = kind.asset;
        if (!asset || !asset->Active() || asset->IsEmpty())
            continue;
        const int typeId = asset->AssetTypeId();
        // Only a located type row names the kind and its group; a kind the type table does
        // not hold gets neither (rather than the names of whichever row was current).
        const bool typeFound =
            m_types->Active() && !m_types->IsEmpty() && m_types->Locate(BetTypId, typeId);
        const bool groupFound = typeFound && m_typeGroups->Active() && !m_typeGroups->IsEmpty();
        const Variant typeName = typeFound ? m_types->FieldByName(BetTypBez).Value() : Var::null();
        const Variant groupName =
            groupFound ? m_typeGroups->FieldByName(BetTypGrpBez).Value() : Var::null();
        const Variant groupId =
            groupFound ? m_typeGroups->FieldByName(BetTypGrpId).Value() : Var::null();
        const QString idField = asset->GetIdFieldName();

        for (asset->First(); !asset->Eof(); asset->Next()) {
            const QDate begin = asset->GetBeginDate();
            const QDate end = asset->GetFixedRateEndDate();
            if (begin.isValid() && at(begin) > now)
                continue;
            if (end.isValid() && at(end) < now)
                continue;

            const int holder = asset->GetHolderPersonId();
            const int counted = asset->GetPersonId();
            Append();
            fAnlId.SetValue(nextId++);
            fPersId.SetValue(m_personId);
            fInvPersId.SetValue(holder);
            if (holder == counted) {
                fPersName.SetValue(m_personName);
                fInvPersName.SetValue(m_personName);
            } else if (holder == m_personId) {
                fInvPersName.SetValue(m_personName);
                fPersName.SetValue(personName(counted));
            } else {
                fInvPersName.SetValue(personName(holder));
                fPersName.SetValue(m_personName);
            }
            setMoney(fCurrAmount, asset->GetCurrentValue());
            fInvTypeGrp.SetValue(groupName);
            fInvTypeGrpId.SetValue(groupId);
            fInvType.SetValue(typeName);
            fInvTypeId.SetValue(typeId);
            const CField *id = idField.isEmpty() ? nullptr : asset->FindField(idField);
            fInvId.SetValue(id ? id->Value() : Var::null());
            fDesc.SetValue(asset->GetDescription().left(100));
            fContractNr.SetValue(asset->GetContractNumber().left(50));
            fInvBegin.SetValue(dateOrNull(begin));
            fInvEnd.SetValue(dateOrNull(end));
            setMoney(fInvAmount, asset->GetInvestedAmount());
            setMoney(fInvVolume, asset->GetVolume());
            fInvKind.SetValue(asset->GetKindText().left(50));
            setMoney(fInvShare, asset->GetContribution());
            setMoney(fInvShareGross, asset->GetGrossContribution());
            setMoney(fInvShareNet, asset->GetNetContribution());
            fInvShareInt.SetValue(asset->GetIntervalText().left(50));
            fForeign.SetValue(asset->GetThirdPartyText().left(5));
            const Money rate = RoundToMoney(asset->GetCurrentRate(), 4);
            fInvRate.SetValue(rate.isZero() ? Var::null() : Var::fromMoney(rate));
            setMoney(fCreditAnnuity, asset->GetAnnuity());
            Post();
        }
    }
}
