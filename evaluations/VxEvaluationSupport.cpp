/*
 * Assembles the shared pieces of the evaluations: one asset table per listed class, a currency
 * table narrowed to one currency id, an asset-type table narrowed by type groups, a per-person
 * name cache, and a walk over running contract rows. ForEachRunningContract ties them together. It
 * takes its tables from VxEvaluationAssets::Loaded, so it sees only kinds that are active and hold
 * rows, as OpenForPerson leaves them. It filters rows with ContractRunsAt and the rule, and names
 * each type through VxAssetTypeTable::Locate, which finds nothing until SetGroups has opened the
 * type table. The currency and type tables clear their conditions and rebuild them on each change,
 * then reopen.
 */
#include "evaluations/VxEvaluationSupport.h"

#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditUmsatz.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"

#include <algorithm>

namespace {

// Empties a table object, with its field definitions loaded first when it was never opened.
void emptyEvaluationTable(CDbTable &table)
{
    // Loading the field definitions first gives a table that was never opened its columns before
    // it is emptied.
    if (!table.Active())
        table.LoadFieldDefs();
    table.EmptyTable();
}

} // namespace

const QStringList &EvaluationAssetClassNames()
{
    static const QStringList names{
        QStringLiteral("VxPersWertpapier"), QStringLiteral("VxPersBankanlage"),
        QStringLiteral("VxPersBSV"),        QStringLiteral("VxPersVersicherung"),
        QStringLiteral("VxPersGFonds"),     QStringLiteral("VxPersImmobilie"),
        QStringLiteral("VxPersEASonst"),    QStringLiteral("VxPersKredit"),
        QStringLiteral("VxPersSonstAnlage")};
    return names;
}

// --- the asset kinds ----------------------------------------------------------------------------

VxEvaluationAssets::VxEvaluationAssets()
{
    // There is one entry per class name, even when CreateAssetKind yields no asset, so entries
    // keep the name order that Loaded and the walk follow.
    m_kinds.reserve(size_t(EvaluationAssetClassNames().size()));
    for (const QString &name : EvaluationAssetClassNames())
        m_kinds.push_back(CreateAssetKind(name));
}

VxEvaluationAssets::~VxEvaluationAssets() = default;

void VxEvaluationAssets::OpenForPerson(int personId,
                                       const std::function<bool(int typeId)> &takesPart)
{
    for (VxAssetKind &kind : m_kinds) {
        VxPersAssetBasis *asset = kind.asset;
        if (!asset)
            continue;
        // Without a `takesPart` callback every kind is opened. A refused kind is emptied rather
        // than merely skipped, so rows it held from an earlier open fail the IsEmpty test in
        // Loaded.
        if (takesPart && !takesPart(asset->AssetTypeId())) {
            emptyEvaluationTable(*asset);
            continue;
        }
        asset->SelectAllColumns(true);
        asset->OpenForPerson(personId, false);
    }
}

std::vector<VxPersAssetBasis *> VxEvaluationAssets::Loaded() const
{
    std::vector<VxPersAssetBasis *> loaded;
    for (const VxAssetKind &kind : m_kinds)
        if (kind.asset && kind.asset->Active() && !kind.asset->IsEmpty())
            loaded.push_back(kind.asset);
    return loaded;
}

// --- the display currency -----------------------------------------------------------------------

VxDisplayCurrency::VxDisplayCurrency() : m_currency(std::make_unique<VxWhrg>())
{
    // With no index currency, m_id stays 0 and no condition is set. An index currency with id 0
    // also changes nothing, because Set returns early on an unchanged id.
    const Variant indexCurrency = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(indexCurrency))
        Set(int(Var::toInt64(indexCurrency)));
}

VxDisplayCurrency::~VxDisplayCurrency() = default;

void VxDisplayCurrency::Set(int currencyId)
{
    if (currencyId == m_id)
        return;
    m_id = currencyId;
    const QString value = QStringLiteral("Val_VxWhrgId");
    // Clearing first keeps repeated calls from stacking one WhrgId condition on another.
    m_currency->ClearConditions();
    m_currency->Stmt()->SetLiteral(value, currencyId);
    m_currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), value);
    m_currency->Reopen();
}

Money VxDisplayCurrency::FromIndex(const QDate &date, Money amount)
{
    // Zero is returned as it is, so no rate lookup can fail for it.
    if (amount.isZero())
        return amount;
    return m_currency->FromIndexCurrency(date, amount, 2).rounded(2);
}

// --- the asset types ----------------------------------------------------------------------------

VxAssetTypeTable::VxAssetTypeTable() : m_groups(Var::null())
{
    using namespace MasterDataSchema;
    m_types = CDbTable::CreateForTable(BetArtTable, false, false);
    m_types->SelectAllColumns(true);
    // The group table is related through BetTypGrpId and read for the current type row; Locate
    // depends on this for the group names.
    m_typeGroups = m_types->AddRelatedTable(QString(), BetTypGrpId, BetTypGrp, BetArtGrpTable);
    m_typeGroups->SelectAllColumns(true);
}

VxAssetTypeTable::~VxAssetTypeTable() = default;

void VxAssetTypeTable::SetGroups(const Variant &groups)
{
    const QString value = QStringLiteral("Val_VxBetTypGrpId");
    m_groups = groups;
    m_types->ClearConditions();
    // Null or empty groups end here, with the table emptied. Going on would reopen it with no
    // condition at all.
    if (Var::isNullOrEmpty(groups)) {
        emptyEvaluationTable(*m_types);
        return;
    }
    CStmt &stmt = *m_types->Stmt();
    // Dropping the previous attribute of the same name lets a switch between the array and single
    // forms start clean.
    stmt.RemoveAttribute(value);
    if (Var::isArray(groups)) {
        // The brackets around the array literal form the list that IN compares with.
        CStmtAttribute *list = stmt.AddAttribute(value, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), groups);
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddCondition(MasterDataSchema::BetTypGrp, QStringLiteral("IN"), value);
    } else {
        stmt.SetLiteral(value, groups);
        stmt.AddCondition(MasterDataSchema::BetTypGrp, QStringLiteral("="), value);
    }
    m_types->Reopen();
}

bool VxAssetTypeTable::Contains(int typeId) const
{
    using MasterDataSchema::BetTypId;
    // A type is contained when looking up its id returns a non-null id; an inactive table contains
    // nothing.
    return m_types->Active() && !Var::isNullOrEmpty(m_types->Lookup(BetTypId, typeId, BetTypId));
}

VxAssetTypeTable::Names VxAssetTypeTable::Locate(int typeId)
{
    using namespace MasterDataSchema;
    Names names;
    if (!m_types->Active() || m_types->IsEmpty())
        return names;
    // When the current row already has the type, Locate is skipped, and the cursor and its related
    // group row stay where they are.
    if (m_types->FieldByName(BetTypId).AsInteger() != typeId && !m_types->Locate(BetTypId, typeId))
        return names;
    names.found = true;
    names.type = m_types->FieldByName(BetTypBez).Value();
    // When the type has no group row, found is true but group and groupId stay Null.
    if (m_typeGroups->Active() && !m_typeGroups->IsEmpty()) {
        names.group = m_typeGroups->FieldByName(BetTypGrpBez).Value();
        names.groupId = m_typeGroups->FieldByName(BetTypGrpId).Value();
    }
    return names;
}

// --- names --------------------------------------------------------------------------------------

void VxEvaluationNames::SetPerson(int personId)
{
    m_personId = personId;
    m_personName = VxPerson::GetNameById(personId);
    m_names.clear();
}

QString VxEvaluationNames::Name(int personId)
{
    // The current person is served from m_personName without a lookup.
    if (personId == m_personId)
        return m_personName;
    auto found = m_names.constFind(personId);
    if (found != m_names.constEnd())
        return *found;
    const QString name = VxPerson::GetNameById(personId);
    // Even an empty name is cached, so an unknown id is asked for only once until SetPerson.
    m_names.insert(personId, name);
    return name;
}

VxEvaluationNames::ContractNames VxEvaluationNames::ForContract(int holderId, int countedId)
{
    // With person 1 current: holder 1, counted 2 gives the current name and Name(2); holder 2,
    // counted 1 gives Name(2) and the current name.
    if (holderId == countedId)
        return {m_personName, m_personName};
    if (holderId == m_personId)
        return {m_personName, Name(countedId)};
    return {Name(holderId), m_personName};
}

// --- running contracts --------------------------------------------------------------------------

bool ContractRunsAt(const QDate &begin, const QDate &end, const QDateTime &now)
{
    // Example: now is 10:00 on some day. A begin on that day is midnight, not after now, so the
    // contract has begun. An end on that day is midnight, before now, so it has ended. An invalid
    // date counts as open on its side.
    if (begin.isValid() && begin.startOfDay() > now)
        return false;
    return !end.isValid() || end.startOfDay() >= now;
}

void ForEachRunningContract(const VxEvaluationAssets &assets, VxAssetTypeTable &types,
                            const QDateTime &now, const VxRunningContractRule &rule,
                            const std::function<void(const VxRunningContract &)> &visit)
{
    for (VxPersAssetBasis *asset : assets.Loaded()) {
        // One contract object is reused for every row, so the type names carry over while the type
        // id stays the same.
        VxRunningContract contract;
        contract.asset = asset;
        // Starting at -1 forces a Locate on the first qualifying row of each kind.
        int locatedType = -1;
        const QString keyColumn = asset->GetIdFieldName();
        // The key field is looked up once per kind; it is null when the kind names no id column.
        const CField *key = keyColumn.isEmpty() ? nullptr : asset->FindField(keyColumn);
        for (asset->First(); !asset->Eof(); asset->Next()) {
            bool countsAsAsset = false;
            contract.typeId = asset->GetAssetType(countsAsAsset);
            if (rule.assetsOnly && !countsAsAsset)
                continue;
            contract.begin = asset->GetBeginDate();
            contract.end = rule.fixedRateEnd ? asset->GetFixedRateEndDate() : asset->GetEndDate();
            if (!ContractRunsAt(contract.begin, contract.end, now))
                continue;
            // Locate runs only when the type differs from the last located one, which keeps the
            // type table from being searched on every row.
            if (contract.typeId != locatedType) {
                contract.type = types.Locate(contract.typeId);
                locatedType = contract.typeId;
            }
            if (rule.listedTypesOnly && !contract.type.found)
                continue;
            contract.key = key ? key->Value() : Var::null();
            // The loop continues with Next from wherever the asset's cursor stands after `visit`,
            // so `visit` must leave it on the row.
            visit(contract);
        }
    }
}

int MaxColumnValue(const CDbTable &table, const QString &column)
{
    // A missing column gives 0. Because the maximum starts at 0, values -3, 7 and 2 give 7 and
    // all-negative values give 0. The rows are read by index, so the cursor is not moved.
    const int field = table.FieldIndex(column);
    int maxValue = 0;
    if (field < 0)
        return maxValue;
    for (int row = 0; row < table.RecordCount(); ++row)
        maxValue = std::max(maxValue, int(Var::toInt64(table.RecordValue(row, field))));
    return maxValue;
}

VxPersKredit *LoanWithPlan(VxPersAssetBasis &asset)
{
    // Anything that is not a loan, and any loan whose schedule copy is empty, gives nullptr.
    auto *loan = dynamic_cast<VxPersKredit *>(&asset);
    return loan && !loan->GetSchedule()->GetScheduleCopy().isEmpty() ? loan : nullptr;
}
