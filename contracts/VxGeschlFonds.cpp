/*
 * Implements the table classes of funds: the fund table VxGFonds, its issuer table, and five
 * detail tables for distributions, tax results, payments, residual values and documents. Each
 * class binds to one table, draws a new key in AfterInsertHook, and reads and writes columns
 * through typed getters and setters. The fund creates its related tables on first request through
 * AddRelatedTable, keeps them as members and refreshes them on every access. Copies go through
 * CopyRow or CopyFund, which append a row, copy selected columns and post. A fund that still has
 * holdings is not deleted. RegisterFundTableClasses makes the classes known by table name, which
 * the related lookups depend on.
 */
#include "contracts/VxGeschlFonds.h"

#include "VxError.h"
#include "contracts/FundsSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace FundsSchema;

namespace {

// Reads the column as Money and returns it as a double, so 12.5000 comes back as 12.5.
double percentOf(const CDbTable &table, const QString &column)
{
    return FieldMoney(table, column).toDouble();
}

// True only when the column exists and is not null. This is how an empty actual percentage is told
// apart from 0, which percentOf cannot do.
bool hasValue(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull();
}

// Percentages are stored as Money values.
Variant percentValue(double percent)
{
    return Var::fromMoney(Money::fromDouble(percent));
}

// The source's value of the column, as it is (an empty value stays empty).
Variant sourceValue(const CDbTable &source, const QString &column)
{
    const CField *field = source.FindField(column);
    // An unknown column gives null rather than an error.
    return field ? field->Value() : Var::null();
}

// A source counts only when it is open, not empty and positioned on a record (RecNo above 0); a
// null pointer gives false.
bool hasCurrentRow(const CDbTable *source)
{
    return source && source->Active() && !source->IsEmpty() && source->RecNo() > 0;
}

// Outside Edit and Insert this does nothing, so it can be called unconditionally.
void postPending(CDbTable &table)
{
    if (table.State() == CDataSetState::Edit || table.State() == CDataSetState::Insert)
        table.Post();
}

} // namespace

// ---- issuers ----

VxGFondsInitiator::VxGFondsInitiator(QObject *parent) : CDbTable(parent)
{
    // Binds the instance to the issuer table with all of its columns.
    SetTableName(InitiatorTable);
    SelectAllColumns();
}

QString VxGFondsInitiator::GetName() const
{
    return FieldText(*this, InitiatorBez);
}

void VxGFondsInitiator::SetId(int id)
{
    SetFieldByName(*this, InitiatorId, id);
}

void VxGFondsInitiator::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // Runs after the base hook and sets the new row's key from GetNextNumber for the issuer table.
    SetId(GetNextNumber(InitiatorTable, false));
}

// ---- detail tables ----

VxGFondsDetail::VxGFondsDetail(const QString &table, const QString &idColumn,
                               const QString &fundColumn, QObject *parent)
    : CDbTable(parent), m_table(table), m_idColumn(idColumn), m_fundColumn(fundColumn)
{
    SetTableName(table);
    SelectAllColumns();
}

int VxGFondsDetail::GetId() const
{
    // m_idColumn and m_fundColumn come from the constructor, so this one class serves all five
    // detail tables.
    return FieldInt(*this, m_idColumn);
}

void VxGFondsDetail::SetId(int id)
{
    SetFieldByName(*this, m_idColumn, id);
}

void VxGFondsDetail::SetFundId(int fundId)
{
    SetFieldByName(*this, m_fundColumn, fundId);
}

void VxGFondsDetail::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The key is set first. The fund column is set only when the master is a VxGFonds that is
    // active, not empty and has an id above 0; otherwise it keeps its inserted value.
    SetId(GetNextNumber(m_table, false));
    // Opened as the detail of a fund, a new row belongs to the fund's current row.
    if (const CDbTableRelation *relation = MasterRelation()) {
        // Under a master of any other class the cast gives null and no fund id is set.
        const auto *fund = dynamic_cast<const VxGFonds *>(relation->Master);
        if (fund && fund->Active() && !fund->IsEmpty() && fund->GetId() > 0)
            SetFundId(fund->GetId());
    }
}

void VxGFondsDetail::CopyRow(CDbTable *source, bool copyFundId)
{
    // Without a current source row nothing is appended, but the post at the end still runs.
    if (hasCurrentRow(source)) {
        // A closed table is reopened so that Append can work.
        if (!Active())
            Reopen();
        Append();
        // When copyFundId is false the fund column keeps the new row's value, so the copy can
        // belong to a different fund than its source.
        if (copyFundId)
            SetFieldByName(*this, m_fundColumn, sourceValue(*source, m_fundColumn));
        // Each subclass copies its own columns, and none of them copies the key column.
        copyValues(*source);
    }
    // Also posts a pending edit when no row was appended.
    postPending(*this);
}

void VxGFondsDetail::clampPercent(CField &field, const QStringList &columns)
{
    // Column names are compared without regard to case.
    const bool listed = std::any_of(columns.begin(), columns.end(), [&](const QString &c) {
        return field.FieldName().compare(c, Qt::CaseInsensitive) == 0;
    });
    // Null values and columns not in the list pass unchanged.
    if (!listed || field.IsNull())
        return;
    const Money value = field.AsMoney();
    // Bounds the value to 0 to 100: 120 becomes 100 and -5 becomes 0; 55 stays 55 and throws
    // nothing.
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        // The bounded value is written before VxAbort is thrown, so the field holds a value within
        // 0 to 100 when the change is aborted.
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        throw VxAbort();
    }
}

// Distributions.

VxGFondsLQ::VxGFondsLQ(QObject *parent) : VxGFondsDetail(LQTable, LQId, LQGFId, parent) {}

double VxGFondsLQ::GetTargetPercent() const
{
    return percentOf(*this, LQSoll);
}

double VxGFondsLQ::GetActualPercent() const
{
    return percentOf(*this, LQIst);
}

bool VxGFondsLQ::HasActualPercent() const
{
    // Lets callers tell an empty actual percentage from an actual 0.
    return hasValue(*this, LQIst);
}

QDate VxGFondsLQ::GetDate() const
{
    return FieldDate(*this, LQDatum);
}

bool VxGFondsLQ::GetSaleFlag() const
{
    return FieldInt(*this, LQVerkauf) != 0;
}

void VxGFondsLQ::SetTargetPercent(double percent)
{
    SetFieldByName(*this, LQSoll, percentValue(percent));
}

void VxGFondsLQ::SetActualPercent(double percent, bool hasValue)
{
    // With hasValue false the field is set to null, so it stays empty instead of holding 0.
    SetFieldByName(*this, LQIst, hasValue ? percentValue(percent) : Var::null());
}

void VxGFondsLQ::SetDate(const QDate &date)
{
    SetFieldByName(*this, LQDatum, date);
}

void VxGFondsLQ::SetSaleFlag(bool sale)
{
    // Stored as 1 or 0.
    SetFieldByName(*this, LQVerkauf, sale ? 1 : 0);
}

void VxGFondsLQ::AfterInsertHook()
{
    VxGFondsDetail::AfterInsertHook();
    // New distributions start without the sale flag, set after the base hook has set the key and
    // the fund.
    SetSaleFlag(false);
}

void VxGFondsLQ::copyValues(const CDbTable &source)
{
    SetFieldByName(*this, LQSoll, sourceValue(source, LQSoll));
    // An empty actual percentage stays empty: the holdings then take the planned amount.
    SetFieldByName(*this, LQIst, sourceValue(source, LQIst));
    // An invalid source date leaves the new row's date unchanged.
    if (FieldDate(source, LQDatum).isValid())
        SetDate(FieldDate(source, LQDatum));
    // Any source flag other than 0 is stored as 1.
    SetSaleFlag(FieldInt(source, LQVerkauf) != 0);
}

// Tax results.

VxGFondsStErg::VxGFondsStErg(QObject *parent)
    : VxGFondsDetail(StErgTable, StErgId, StErgGFId, parent)
{
}

int VxGFondsStErg::GetTaxPositionId() const
{
    return FieldInt(*this, StErgEstPos);
}

double VxGFondsStErg::GetTargetPercent() const
{
    return percentOf(*this, StErgSoll);
}

double VxGFondsStErg::GetActualPercent() const
{
    return percentOf(*this, StErgIst);
}

bool VxGFondsStErg::HasActualPercent() const
{
    return hasValue(*this, StErgIst);
}

int VxGFondsStErg::GetCountryId() const
{
    return FieldInt(*this, StErgLand);
}

QDate VxGFondsStErg::GetDate() const
{
    return FieldDate(*this, StErgDatum);
}

void VxGFondsStErg::SetTaxPositionId(int positionId)
{
    SetFieldByName(*this, StErgEstPos, positionId);
}

void VxGFondsStErg::SetTargetPercent(double percent)
{
    SetFieldByName(*this, StErgSoll, percentValue(percent));
}

void VxGFondsStErg::SetActualPercent(double percent, bool hasValue)
{
    SetFieldByName(*this, StErgIst, hasValue ? percentValue(percent) : Var::null());
}

void VxGFondsStErg::SetCountryId(int countryId)
{
    // A country id of 0 or below is stored as null.
    SetFieldByName(*this, StErgLand, countryId > 0 ? Variant(countryId) : Var::null());
}

void VxGFondsStErg::SetDate(const QDate &date)
{
    SetFieldByName(*this, StErgDatum, date);
}

void VxGFondsStErg::copyValues(const CDbTable &source)
{
    SetFieldByName(*this, StErgSoll, sourceValue(source, StErgSoll));
    SetFieldByName(*this, StErgIst, sourceValue(source, StErgIst));
    if (FieldDate(source, StErgDatum).isValid())
        SetDate(FieldDate(source, StErgDatum));
    // A tax position or country of 0 in the source leaves the new row's value unchanged.
    if (FieldInt(source, StErgEstPos) != 0)
        SetTaxPositionId(FieldInt(source, StErgEstPos));
    if (FieldInt(source, StErgLand) != 0)
        SetCountryId(FieldInt(source, StErgLand));
}

// Payments.

VxGFondsEinzahlung::VxGFondsEinzahlung(QObject *parent)
    : VxGFondsDetail(EinzTable, EinzId, EinzGFId, parent)
{
}

QDate VxGFondsEinzahlung::GetDate() const
{
    return FieldDate(*this, EinzDatum);
}

double VxGFondsEinzahlung::GetPercent() const
{
    return percentOf(*this, EinzWert);
}

void VxGFondsEinzahlung::SetDate(const QDate &date)
{
    SetFieldByName(*this, EinzDatum, date);
}

void VxGFondsEinzahlung::SetPercent(double percent)
{
    SetFieldByName(*this, EinzWert, percentValue(percent));
}

void VxGFondsEinzahlung::FieldValidateHook(CField &field)
{
    VxGFondsDetail::FieldValidateHook(field);
    // Of this table's columns, only EinzWert is bounded.
    clampPercent(field, {EinzWert});
}

void VxGFondsEinzahlung::copyValues(const CDbTable &source)
{
    SetFieldByName(*this, EinzWert, sourceValue(source, EinzWert));
    if (FieldDate(source, EinzDatum).isValid())
        SetDate(FieldDate(source, EinzDatum));
}

// Residual values.

VxGFondsRestwert::VxGFondsRestwert(QObject *parent) : VxGFondsDetail(RWTable, RWId, RWGFId, parent)
{
}

int VxGFondsRestwert::GetYear() const
{
    return FieldInt(*this, RWJahr);
}

double VxGFondsRestwert::GetPercent() const
{
    return percentOf(*this, RWWert);
}

double VxGFondsRestwert::GetInheritancePercent() const
{
    return percentOf(*this, RWErbschaft);
}

double VxGFondsRestwert::GetGiftPercent() const
{
    return percentOf(*this, RWSchenkung);
}

void VxGFondsRestwert::SetYear(int year)
{
    SetFieldByName(*this, RWJahr, year);
}

void VxGFondsRestwert::SetPercent(double percent)
{
    SetFieldByName(*this, RWWert, percentValue(percent));
}

void VxGFondsRestwert::SetInheritancePercent(double percent)
{
    SetFieldByName(*this, RWErbschaft, percentValue(percent));
}

void VxGFondsRestwert::SetGiftPercent(double percent)
{
    SetFieldByName(*this, RWSchenkung, percentValue(percent));
}

void VxGFondsRestwert::FieldValidateHook(CField &field)
{
    VxGFondsDetail::FieldValidateHook(field);
    // All three percentages are bounded to 0 to 100.
    clampPercent(field, {RWWert, RWErbschaft, RWSchenkung});
}

void VxGFondsRestwert::copyValues(const CDbTable &source)
{
    SetFieldByName(*this, RWWert, sourceValue(source, RWWert));
    // The year is copied only when it is above 0.
    if (FieldInt(source, RWJahr) > 0)
        SetYear(FieldInt(source, RWJahr));
    SetFieldByName(*this, RWErbschaft, sourceValue(source, RWErbschaft));
    SetFieldByName(*this, RWSchenkung, sourceValue(source, RWSchenkung));
}

// Documents.

VxGFondsDok::VxGFondsDok(QObject *parent) : VxGFondsDetail(DokTable, DokId, DokGFId, parent) {}

QString VxGFondsDok::GetPath() const
{
    return FieldText(*this, DokPfad);
}

QByteArray VxGFondsDok::GetData() const
{
    const CField *field = FindField(DokDaten);
    // Null or missing data gives an empty array.
    return field && !field->IsNull() ? field->AsBytes() : QByteArray();
}

bool VxGFondsDok::GetStoredInDb() const
{
    return FieldInt(*this, DokInDB) != 0;
}

void VxGFondsDok::FieldValidateHook(CField &field)
{
    VxGFondsDetail::FieldValidateHook(field);
    // A path that is not null is passed to CheckKeptFilePath on every validation.
    if (field.FieldName().compare(DokPfad, Qt::CaseInsensitive) == 0 && !field.IsNull())
        CheckKeptFilePath(field.AsString());
}

void VxGFondsDok::FieldSetTextHook(CField &field, QString &text)
{
    VxGFondsDetail::FieldSetTextHook(field, text);
    // Text typed into the path goes through LocalPathOfFileUrl unless the current row's DokInDB is
    // set.
    if (field.FieldName().compare(DokPfad, Qt::CaseInsensitive) == 0 && !GetStoredInDb())
        text = LocalPathOfFileUrl(text);
}

void VxGFondsDok::SetPath(const QString &path)
{
    SetFieldByName(*this, DokPfad, path);
}

void VxGFondsDok::SetDescription(const QString &description)
{
    SetFieldByName(*this, DokBez, description);
}

void VxGFondsDok::SetData(const QByteArray &data)
{
    SetFieldByName(*this, DokDaten, data);
}

void VxGFondsDok::SetStoredInDb(bool stored)
{
    SetFieldByName(*this, DokInDB, stored ? 1 : 0);
}

void VxGFondsDok::AfterInsertHook()
{
    VxGFondsDetail::AfterInsertHook();
    // New documents start as not stored in the database, so typed paths are converted.
    SetStoredInDb(false);
}

void VxGFondsDok::copyValues(const CDbTable &source)
{
    SetFieldByName(*this, DokPfad, sourceValue(source, DokPfad));
    SetFieldByName(*this, DokBez, sourceValue(source, DokBez));
    SetFieldByName(*this, DokDaten, sourceValue(source, DokDaten));
    // The data is copied as it is, whatever the stored flag says.
    SetStoredInDb(FieldInt(source, DokInDB) != 0);
}

// ---- funds ----

VxGFonds::VxGFonds(QObject *parent) : CDbTable(parent)
{
    SetTableName(FondsTable);
    SelectAllColumns();
}

VxGFonds::~VxGFonds() = default;

// Creates the related table once, linking detailKey to FondsId with className as both table and
// class name, and keeps it in member. A null result or one of the wrong class throws VxError.
// RefreshDetail runs on every call, not only on creation.
template <class T>
T *VxGFonds::related(T *&member, const QString &className, const QString &detailKey)
{
    if (!member) {
        member = dynamic_cast<T *>(AddRelatedTable(className, detailKey, FondsId, className));
        if (!member)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(className));
    }
    RefreshDetail(member);
    return member;
}

VxGFondsLQ *VxGFonds::GetDistributions()
{
    return related(m_distributions, LQTable, LQGFId);
}

VxGFondsStErg *VxGFonds::GetTaxResults()
{
    return related(m_taxResults, StErgTable, StErgGFId);
}

VxGFondsEinzahlung *VxGFonds::GetPayments()
{
    return related(m_payments, EinzTable, EinzGFId);
}

VxGFondsRestwert *VxGFonds::GetResidualValues()
{
    return related(m_residualValues, RWTable, RWGFId);
}

// Unlike the detail tables, the currency is linked through FondsWhrgId, not FondsId.
VxWhrg *VxGFonds::GetCurrency()
{
    using CurrencySchema::WhrgTable;
    if (!m_currency) {
        m_currency = dynamic_cast<VxWhrg *>(
            AddRelatedTable(WhrgTable, CurrencySchema::WhrgId, FondsWhrgId, WhrgTable));
        if (!m_currency)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(WhrgTable));
    }
    RefreshDetail(m_currency);
    return m_currency;
}

// Holdings have no typed class: any CDbTable is kept, and there is no check that it is not null.
CDbTable *VxGFonds::GetHoldings()
{
    if (!m_holdings)
        m_holdings = AddRelatedTable(PersTable, PersGFId, FondsId, PersTable);
    RefreshDetail(m_holdings);
    return m_holdings;
}

// The kind table is owned through m_kind and linked with AddRelation, so it needs no registered
// class.
CDbTable *VxGFonds::GetFundKind()
{
    if (!m_kind) {
        m_kind = std::make_unique<CDbTable>();
        m_kind->SetTableName(ArtTable);
        m_kind->SelectAllColumns();
        AddRelation(m_kind.get(), ArtId, FondsArtId, ArtTable);
    }
    RefreshDetail(m_kind.get());
    return m_kind.get();
}

// The issuer is linked through FondsInitiatorId, as the currency is through its own column.
VxGFondsInitiator *VxGFonds::GetIssuer()
{
    if (!m_issuer) {
        m_issuer = dynamic_cast<VxGFondsInitiator *>(
            AddRelatedTable(InitiatorTable, InitiatorId, FondsInitiatorId, InitiatorTable));
        if (!m_issuer)
            throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.")
                              .arg(InitiatorTable));
    }
    RefreshDetail(m_issuer);
    return m_issuer;
}

VxGFondsDok *VxGFonds::GetDocuments()
{
    return related(m_documents, DokTable, DokGFId);
}

int VxGFonds::GetId() const
{
    return FieldInt(*this, FondsId);
}

QString VxGFonds::GetName() const
{
    return FieldText(*this, FondsBez);
}

int VxGFonds::GetStartYear() const
{
    return FieldInt(*this, FondsStart);
}

int VxGFonds::GetEndYear() const
{
    return FieldInt(*this, FondsEnde);
}

int VxGFonds::GetCurrencyId() const
{
    return FieldInt(*this, FondsWhrgId);
}

int VxGFonds::GetRiskClassId() const
{
    return FieldInt(*this, FondsRisikoId);
}

int VxGFonds::GetIssuerId() const
{
    return FieldInt(*this, FondsInitiatorId);
}

int VxGFonds::GetKindId() const
{
    return FieldInt(*this, FondsArtId);
}

void VxGFonds::SetId(int id)
{
    SetFieldByName(*this, FondsId, id);
}

void VxGFonds::SetKindId(int kindId)
{
    SetFieldByName(*this, FondsArtId, kindId);
}

void VxGFonds::SetAgio(double agio)
{
    SetFieldByName(*this, FondsAgio, percentValue(agio));
}

void VxGFonds::SetName(const QString &name)
{
    SetFieldByName(*this, FondsBez, name);
}

void VxGFonds::SetStartYear(int year)
{
    SetFieldByName(*this, FondsStart, year);
}

void VxGFonds::SetEndYear(int year)
{
    SetFieldByName(*this, FondsEnde, year);
}

void VxGFonds::SetCurrencyId(int currencyId)
{
    SetFieldByName(*this, FondsWhrgId, currencyId);
}

void VxGFonds::SetRiskClassId(int riskClassId)
{
    SetFieldByName(*this, FondsRisikoId, riskClassId);
}

void VxGFonds::SetIssuerId(int issuerId)
{
    SetFieldByName(*this, FondsInitiatorId, issuerId);
}

void VxGFonds::SetPartialSale(bool possible)
{
    SetFieldByName(*this, FondsTeilverkauf, possible ? 1 : 0);
}

void VxGFonds::CopyFund(CDbTable *source)
{
    if (hasCurrentRow(source)) {
        if (!Active())
            Reopen();
        Append();
        const CDbTable &s = *source;
        // Kind, currency, risk class and issuer are copied only when they are not 0; start and end
        // year only when they are above 0.
        if (FieldInt(s, FondsArtId) != 0)
            SetKindId(FieldInt(s, FondsArtId));
        // The agio is copied as it is, null included.
        SetFieldByName(*this, FondsAgio, sourceValue(s, FondsAgio));
        // A fund named Alpha, for example, is copied as Kopie von Alpha.
        SetName(QStringLiteral("Kopie von ") + FieldText(s, FondsBez));
        if (FieldInt(s, FondsStart) > 0)
            SetStartYear(FieldInt(s, FondsStart));
        if (FieldInt(s, FondsEnde) > 0)
            SetEndYear(FieldInt(s, FondsEnde));
        if (FieldInt(s, FondsWhrgId) != 0)
            SetCurrencyId(FieldInt(s, FondsWhrgId));
        if (FieldInt(s, FondsRisikoId) != 0)
            SetRiskClassId(FieldInt(s, FondsRisikoId));
        if (FieldInt(s, FondsInitiatorId) != 0)
            SetIssuerId(FieldInt(s, FondsInitiatorId));
        SetPartialSale(FieldInt(s, FondsTeilverkauf) != 0);
    }
    // Posts the new row, or a pending edit when there was no source row.
    postPending(*this);
}

void VxGFonds::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The key is drawn first; then come the default currency and the partial-sale flag.
    SetId(GetNextNumber(FondsTable, false));
    // The index currency only when its parameter names an existing currency.
    const Variant index = GetIndexCurrencyId();
    // An index currency that is null, empty or not above 0 leaves the currency column unchanged.
    if (!Var::isNullOrEmpty(index) && index.toInt() > 0)
        SetCurrencyId(index.toInt());
    SetPartialSale(false);
}

void VxGFonds::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    // The holders' tax years would have to be marked before the fund goes; a fund with
    // holdings is not deleted at all, so that no holding is left without its fund.
    CDbTable *holdings = GetHoldings();
    // An inactive or empty holdings table lets the delete go on; otherwise VxError with
    // HoldingsExistMessage stops it.
    if (holdings->Active() && !holdings->IsEmpty())
        throw VxError(HoldingsExistMessage);
}

void RegisterFundTableClasses()
{
    // Each class is registered under its table name. The getters pass these same names to
    // AddRelatedTable and throw when the result does not have the expected class.
    RegisterDbTableClass<VxGFondsInitiator>(InitiatorTable);
    RegisterDbTableClass<VxGFonds>(FondsTable);
    RegisterDbTableClass<VxGFondsLQ>(LQTable);
    RegisterDbTableClass<VxGFondsStErg>(StErgTable);
    RegisterDbTableClass<VxGFondsEinzahlung>(EinzTable);
    RegisterDbTableClass<VxGFondsRestwert>(RWTable);
    RegisterDbTableClass<VxGFondsDok>(DokTable);
}
