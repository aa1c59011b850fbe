/*
 * Calculates commissions on customer contracts, with their payment dates and the split to
 * employees. VxPersBeteiligungProv fills its calculated columns row by row from caches it builds
 * on first use: the asset-type names and class names, one KindObject per contract kind, and a
 * whole currency table. AfterOpenHook throws these caches away, so each reopen reads fresh data.
 * For each row, OnCalcFieldsHook resolves the asset type. calcContract then finds the contract in
 * its kind's table; if the contract is not there, it first loads a window of contracts named by
 * the stored rows. The payment and share tables only take keys from the number counter on insert.
 */
#include "assets/VxPersBetProvisionen.h"

#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetKto.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

using namespace AssetsSchema;

namespace {

// Sums the column over every loaded record of the table. A null table, an inactive one or an
// unknown column gives the zero Money. Example: amounts 600 and 400 give 1000.
Money columnTotal(CDbTable *table, const QString &column)
{
    Money total;
    if (!table || !table->Active())
        return total;
    const int field = table->FieldIndex(column);
    if (field < 0)
        return total;
    for (int row = 0; row < table->RecordCount(); ++row)
        total += Var::toMoney(table->RecordValue(row, field));
    return total;
}

} // namespace

// A kind's table object for the list, holding the contracts of a window of the list's rows:
// the calculated columns of a row locate its contract there, and only a contract outside the
// window loads the next window, with one SELECT for up to WindowSize contracts.
struct VxPersBeteiligungProv::KindObject
{
    // Upper bound on the keys per load, so a list of 1200 rows of one kind needs at most three
    // queries instead of 1200.
    static constexpr int WindowSize = 500;

    VxAssetKind kind;
    QString idField;
    // Stored as row + 1, the same numbering that locate compares with RecNo and passes to
    // SetRecNo.
    QHash<int, int> loaded; // contract key -> record number in the table

    // Moves the kind's table onto the contract's record only when it is not already there, so
    // consecutive rows of one contract cost no move. False means the key is outside the latest
    // window and the caller must load.
    bool locate(int contractId)
    {
        const auto found = loaded.constFind(contractId);
        if (found == loaded.constEnd())
            return false;
        if (kind.table->RecNo() != found.value())
            kind.table->SetRecNo(found.value());
        return true;
    }

    // Replaces the table's query with one that is limited to the given keys, then reopens it and
    // rebuilds the key-to-record map.
    void load(const QList<int> &contractIds)
    {
        CDbTable &table = *kind.table;
        CStmt &stmt = *table.Stmt();
        // Cleared first so the IN condition of an earlier window does not stay in force next to
        // the new one.
        table.ClearConditions();
        // The id column must be selected, because the map below is built from its values.
        if (!stmt.FindAttribute(idField))
            stmt.AddAttribute(idField, true)
                ->AddItem(StmtItemKind::Column, table.TableAlias(), idField);
        const QString name = QStringLiteral("Val_") + idField;
        QVariantList values;
        for (int id : contractIds)
            values << id;
        // Removing the old Val_ attribute before adding it again makes each load carry only the
        // current window's list, written as ( values ).
        stmt.RemoveAttribute(name);
        CStmtAttribute *list = stmt.AddAttribute(name, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), Variant(values));
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddCondition(idField, QStringLiteral("IN"), name);
        table.Reopen();
        // The old record numbers no longer describe the reopened table. A record whose id is Null
        // is not indexed, so it can never be located.
        loaded.clear();
        const int field = table.FieldIndex(idField);
        for (int row = 0; row < table.RecordCount(); ++row) {
            const Variant id = table.RecordValue(row, field);
            if (!Var::isNullOrEmpty(id))
                loaded.insert(int(Var::toInt64(id)), row + 1);
        }
    }
};

VxPersBeteiligungProv::VxPersBeteiligungProv(QObject *parent) : CDbTable(parent)
{
    // The text sizes 50, 30 and 170 match the truncation in OnCalcFieldsHook and calcContract. The
    // Bcd(18,2) volume matches the rounding to 2 decimals.
    SetTableName(ProvTable);
    SelectAllColumns();
    AddCalcColumn(ProvAnlageArtBez, CFieldType::Text, 50);
    AddCalcColumn(ProvAnlageNr, CFieldType::Text, 30);
    AddCalcColumn(ProvAnlageBez, CFieldType::Text, 170);
    AddCalcColumn(ProvAnlageVol, CFieldType::Bcd, 18, 2);
    AddCalcColumn(ProvAnlageBeginn, CFieldType::Date);
    AddCalcColumn(ProvAnlageEnde, CFieldType::Date);
}

VxPersBeteiligungProv::~VxPersBeteiligungProv() = default;

CDbTable *VxPersBeteiligungProv::GetAssetTypeRow()
{
    // Each related getter creates its table on the first call and keeps it. The table is keyed by
    // a column of the current commission: the asset type, the currency, or ProvId for payments and
    // shares.
    if (!m_assetTypeRow)
        m_assetTypeRow = AddRelatedTable(MasterDataSchema::BetArtTable, MasterDataSchema::BetTypId,
                                         ProvBetTyp, MasterDataSchema::BetArtTable);
    return m_assetTypeRow;
}

VxWhrg *VxPersBeteiligungProv::GetCurrency()
{
    if (!m_currency)
        m_currency = dynamic_cast<VxWhrg *>(AddRelatedTable(CurrencySchema::WhrgTable,
                                                            CurrencySchema::WhrgId, ProvWhrgId,
                                                            CurrencySchema::WhrgTable));
    return m_currency;
}

CDbTable *VxPersBeteiligungProv::GetPayments()
{
    if (!m_payments)
        m_payments = AddRelatedTable(ZhlgTable, ZhlgProvId, ProvId, ZhlgTable);
    return m_payments;
}

CDbTable *VxPersBeteiligungProv::GetEmployeeShares()
{
    if (!m_shares)
        m_shares = AddRelatedTable(MATable, MAProvId, ProvId, MATable);
    return m_shares;
}

Money VxPersBeteiligungProv::GetPaymentsTotal()
{
    return columnTotal(GetPayments(), ZhlgBetrag);
}

bool VxPersBeteiligungProv::IsFullyPaid()
{
    // Example: an amount of 1000 with payments of 600 and 400 gives true, and payments totalling
    // 1200 give false. With no payments loaded the total is zero.
    return GetAmount() >= GetPaymentsTotal();
}

bool VxPersBeteiligungProv::IsFullySplit()
{
    // Exact Money equality with no tolerance: three shares of 333.33 against 1000 give false.
    return columnTotal(GetEmployeeShares(), MABetrag) == GetAmount();
}

int VxPersBeteiligungProv::GetId() const
{
    return FieldInt(*this, ProvId);
}

Money VxPersBeteiligungProv::GetAmount() const
{
    const CField *field = FindField(ProvBetrag);
    // A missing column reads as zero Money.
    return field ? Var::toMoney(field->Value()) : Money();
}

int VxPersBeteiligungProv::GetCurrencyId() const
{
    return FieldInt(*this, ProvWhrgId);
}

void VxPersBeteiligungProv::SetId(int id)
{
    SetFieldByName(*this, ProvId, id);
}

void VxPersBeteiligungProv::SetAmount(Money amount)
{
    SetFieldByName(*this, ProvBetrag, Var::fromMoney(amount));
}

void VxPersBeteiligungProv::SetCurrencyId(int currencyId)
{
    // A key of zero or below is stored as Null rather than as a number.
    SetFieldByName(*this, ProvWhrgId, currencyId > 0 ? Variant(currencyId) : Var::null());
}

void VxPersBeteiligungProv::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A fresh key from the table's number counter.
    SetId(GetNextNumber(ProvTable, false));
    const Variant index = GetIndexCurrencyId();
    // Defaults the currency to the index currency, but only when that is a positive key; otherwise
    // the column keeps its insert value.
    if (!Var::isNullOrEmpty(index) && Var::toInt64(index) > 0)
        SetFieldByName(*this, ProvWhrgId, index);
    SetFieldByName(*this, ProvEingang, 0);
}

void VxPersBeteiligungProv::AfterOpenHook()
{
    CDbTable::AfterOpenHook();
    // Asset types, currencies, rates and contracts may have changed since the last open.
    m_assetTypesLoaded = false;
    // After this reset, currencies() reopens the full table on its next use. The kind objects
    // stay, but their maps are emptied, so the next row reloads a window instead of trusting old
    // record numbers.
    m_currencies.reset();
    for (auto &[name, object] : m_kinds)
        if (object)
            object->loaded.clear();
}

void VxPersBeteiligungProv::loadAssetTypes()
{
    // Reads the whole asset-type table once per open.
    if (m_assetTypesLoaded)
        return;
    using namespace MasterDataSchema;
    m_assetTypes.clear();
    std::unique_ptr<CDbTable> types = CDbTable::CreateForTable(BetArtTable, false, false);
    types->SelectAllColumns();
    types->Reopen();
    const int idField = types->FieldIndex(BetTypId);
    const int nameField = types->FieldIndex(BetTypBez);
    const int classField = types->FieldIndex(BetTypClsName);
    for (int row = 0; row < types->RecordCount(); ++row) {
        const Variant id = types->RecordValue(row, idField);
        // Rows without an id cannot be looked up, so they are skipped.
        if (Var::isNullOrEmpty(id))
            continue;
        const Variant name = types->RecordValue(row, nameField);
        const Variant className = types->RecordValue(row, classField);
        // The class name is trimmed because it becomes the lookup key in kindObject. A Null name
        // or class becomes an empty string, which OnCalcFieldsHook treats as no name or no kind.
        m_assetTypes.insert(
            int(Var::toInt64(id)),
            {Var::isNullOrEmpty(name) ? QString() : name.toString(),
             Var::isNullOrEmpty(className) ? QString() : className.toString().trimmed()});
    }
    m_assetTypesLoaded = true;
}

VxPersBeteiligungProv::KindObject *VxPersBeteiligungProv::kindObject(const QString &className)
{
    // Lowercased, so class names that differ only in case share one object.
    const QString key = className.toLower();
    auto found = m_kinds.find(key);
    if (found == m_kinds.end()) {
        std::unique_ptr<KindObject> object;
        VxAssetKind kind = CreateAssetKind(className);
        QString idField;
        if (kind.asset)
            idField = kind.asset->GetIdFieldName();
        else if (kind.account)
            idField = kind.account->GetIdFieldName();
        // The entry is stored even when it stays null (no kind created, or no id field). A missing
        // kind is therefore tried once and then answered with nullptr for every later row.
        if (kind && !idField.isEmpty())
            object = std::make_unique<KindObject>(KindObject{std::move(kind), idField, {}});
        found = m_kinds.emplace(key, std::move(object)).first;
    }
    return found->second.get();
}

// The contract and up to WindowSize - 1 further contracts of the asset type that the stored rows
// name, from the contract's first row on.
QList<int> VxPersBeteiligungProv::contractWindow(int assetType, int contractId) const
{
    // The requested contract always comes first. Example: types [7,3,7,7], contracts [11,5,12,11],
    // contract 12 of type 7 gives start 2; the walk over rows 2,3,0,1 adds only 11, giving
    // [12,11].
    QList<int> ids{contractId};
    QSet<int> taken{contractId};
    const auto listOf = [this](const QString &column) {
        const Variant values = GetFieldValues(column, true);
        return Var::isArray(values) ? values.toList() : QVariantList();
    };
    const QVariantList types = listOf(ProvBetTyp);
    const QVariantList contracts = listOf(ProvBetId);
    const qsizetype count = std::min(types.size(), contracts.size());
    // If the pair is not among the stored rows, the walk starts at row 0.
    qsizetype start = 0;
    for (qsizetype row = 0; row < count; ++row)
        if (types[row].toInt() == assetType && contracts[row].toInt() == contractId) {
            start = row;
            break;
        }
    for (qsizetype i = 0; i < count && ids.size() < KindObject::WindowSize; ++i) {
        // The walk wraps past the end, so rows before the contract's first row fill the window
        // too.
        const qsizetype row = (start + i) % count;
        const int id = contracts[row].toInt();
        if (types[row].toInt() == assetType && id > 0 && !taken.contains(id)) {
            ids << id;
            taken.insert(id);
        }
    }
    return ids;
}

VxWhrg *VxPersBeteiligungProv::currencies()
{
    // A whole currency table opened once per open. It is separate from m_currency, which only
    // follows the current row's currency.
    if (!m_currencies) {
        m_currencies = std::make_unique<VxWhrg>();
        m_currencies->Reopen();
    }
    return m_currencies.get();
}

void VxPersBeteiligungProv::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    // Cleared first, so every early return below leaves the row's calculated columns Null.
    for (const QString &column : {ProvAnlageArtBez, ProvAnlageNr, ProvAnlageBez, ProvAnlageVol,
                                  ProvAnlageBeginn, ProvAnlageEnde})
        if (CField *field = FindField(column))
            field->SetValue(Var::null());
    const int assetType = FieldInt(*this, ProvBetTyp);
    // A type of 0 or below names no kind, and an unknown type shows nothing.
    if (assetType <= 0)
        return;
    loadAssetTypes();
    const auto type = m_assetTypes.constFind(assetType);
    if (type == m_assetTypes.constEnd())
        return;
    if (CField *field = FindField(ProvAnlageArtBez))
        field->SetValue(type->name.isEmpty() ? Var::null() : Variant(type->name.left(50)));
    const int contractId = FieldInt(*this, ProvBetId);
    // Without a class name or a positive contract key, only the kind name is shown.
    if (type->className.isEmpty() || contractId <= 0)
        return;
    calcContract(assetType, contractId);
}

void VxPersBeteiligungProv::calcContract(int assetType, int contractId)
{
    KindObject *object = kindObject(m_assetTypes.value(assetType).className);
    if (!object)
        return;
    if (!object->locate(contractId)) {
        // Loads a window and tries again. A key that the query does not return leaves the columns
        // empty.
        object->load(contractWindow(assetType, contractId));
        if (!object->locate(contractId))
            return;
    }
    const auto setText = [this](const QString &column, const QString &text, int size) {
        if (CField *field = FindField(column))
            field->SetValue(text.isEmpty() ? Var::null() : Variant(text.left(size)));
    };
    const auto setDate = [this](const QString &column, const QDate &date) {
        if (CField *field = FindField(column))
            field->SetValue(date.isValid() ? Variant(date) : Var::null());
    };

    // Account kinds fill only the description, number and begin date; end and volume stay Null.
    if (VxPersAssetKto *account = object->kind.account) {
        setText(ProvAnlageBez, account->GetBankName(), 170);
        setText(ProvAnlageNr, account->GetAccountNumber(), 30);
        setDate(ProvAnlageBeginn, account->GetOpeningDate());
        return;
    }
    VxPersAssetBasis &asset = *object->kind.asset;
    setText(ProvAnlageBez, asset.GetDescription(), 170);
    setText(ProvAnlageNr, asset.GetContractNumber(), 30);
    const QDate begin = asset.GetBeginDate();
    setDate(ProvAnlageBeginn, begin);
    setDate(ProvAnlageEnde, asset.GetEndDate());
    // A contract without begin date is converted at today's rate. A missing rate (of the
    // commission's currency, or of the contract's own inside GetVolume) leaves the volume
    // empty: the row still shows, and so does the list.
    try {
        const Money volume = asset.GetVolume();
        if (volume == Money())
            return;
        const QDate date = begin.isValid() ? begin : Clock::Today();
        Money converted = volume;
        const int currencyId = GetCurrencyId();
        // With no currency, or an unknown currency key, the volume is shown in the index currency
        // without conversion.
        VxWhrg *currency = currencyId > 0 ? currencies() : nullptr;
        if (currency && currency->Locate(CurrencySchema::WhrgId, currencyId))
            converted = currency->FromIndexCurrency(date, volume);
        if (CField *field = FindField(ProvAnlageVol))
            field->SetValue(Var::fromMoney(converted.rounded(2)));
    } catch (const VxError &) {
    }
}

void VxPersBeteiligungProv::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    // The volume depends on the commission's currency, so a new currency recalculates the
    // calculated columns.
    if (field.FieldName().compare(ProvWhrgId, Qt::CaseInsensitive) == 0)
        RecalcFields();
}

// ---- payment dates ----

VxPersBeteilungProvZhlg::VxPersBeteilungProvZhlg(QObject *parent) : CDbTable(parent)
{
    SetTableName(ZhlgTable);
    SelectAllColumns();
}

int VxPersBeteilungProvZhlg::GetId() const
{
    return FieldInt(*this, ZhlgId);
}

QDate VxPersBeteilungProvZhlg::GetDate() const
{
    return FieldDate(*this, ZhlgDatum);
}

int VxPersBeteilungProvZhlg::GetStatusId() const
{
    return FieldInt(*this, ZhlgStatusIdColumn);
}

int VxPersBeteilungProvZhlg::GetCommissionId() const
{
    return FieldInt(*this, ZhlgProvId);
}

QDate VxPersBeteilungProvZhlg::GetReceiptDate() const
{
    return FieldDate(*this, ZhlgEingang);
}

Money VxPersBeteilungProvZhlg::GetAmount() const
{
    const CField *field = FindField(ZhlgBetrag);
    return field ? Var::toMoney(field->Value()) : Money();
}

void VxPersBeteilungProvZhlg::SetId(int id)
{
    SetFieldByName(*this, ZhlgId, id);
}

void VxPersBeteilungProvZhlg::SetDate(const QDate &date)
{
    // An invalid date is stored as Null.
    SetFieldByName(*this, ZhlgDatum, date.isValid() ? Variant(date) : Var::null());
}

void VxPersBeteilungProvZhlg::SetStatusId(int statusId)
{
    // A status of zero or below is stored as Null.
    SetFieldByName(*this, ZhlgStatusIdColumn, statusId > 0 ? Variant(statusId) : Var::null());
}

void VxPersBeteilungProvZhlg::SetCommissionId(int commissionId)
{
    SetFieldByName(*this, ZhlgProvId, commissionId);
}

void VxPersBeteilungProvZhlg::SetReceiptDate(const QDate &date)
{
    SetFieldByName(*this, ZhlgEingang, date.isValid() ? Variant(date) : Var::null());
}

void VxPersBeteilungProvZhlg::SetAmount(Money amount)
{
    SetFieldByName(*this, ZhlgBetrag, Var::fromMoney(amount));
}

void VxPersBeteilungProvZhlg::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A fresh key from this table's number counter.
    SetId(GetNextNumber(ZhlgTable, false));
}

// ---- employee shares ----

VxPersBeteiligungProvMA::VxPersBeteiligungProvMA(QObject *parent) : CDbTable(parent)
{
    SetTableName(MATable);
    SelectAllColumns();
}

int VxPersBeteiligungProvMA::GetId() const
{
    return FieldInt(*this, MAId);
}

int VxPersBeteiligungProvMA::GetCommissionId() const
{
    return FieldInt(*this, MAProvId);
}

void VxPersBeteiligungProvMA::SetId(int id)
{
    SetFieldByName(*this, MAId, id);
}

void VxPersBeteiligungProvMA::SetCommissionId(int commissionId)
{
    SetFieldByName(*this, MAProvId, commissionId);
}

void VxPersBeteiligungProvMA::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A fresh key from this table's number counter.
    SetId(GetNextNumber(MATable, false));
}

void RegisterCommissionTableClasses()
{
    // Each class is registered under its own table name.
    RegisterDbTableClass<VxPersBeteiligungProv>(ProvTable);
    RegisterDbTableClass<VxPersBeteilungProvZhlg>(ZhlgTable);
    RegisterDbTableClass<VxPersBeteiligungProvMA>(MATable);
}
