/*
 * Keeps the personal insurance contract table on top of the asset base. It adds calculated
 * columns, detail tables opened on first use, and master data read once per open for kinds,
 * companies and intervals. It also keeps a local label/value table for a kind's additional
 * details, which are stored as XML in the contract row. BeforeOpenHook marks the caches stale,
 * OnCalcFieldsHook fills the calculated columns for each row, and a new current row or kind
 * refills the additional details. BeforePostHook writes the XML back, and AfterPostHook marks tax
 * years. Row answers go through contractRow, which copies one row into a ContractRow, and
 * forEachContract, which walks the rows without moving the cursor.
 */
#include "contracts/VxPersVersicherungen.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxInsuranceDetails.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxVersicherungen.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "table/CNumberCounter.h"
#include "table/DbTextUtils.h"

#include <QSqlQuery>

#include <algorithm>

using namespace InsuranceSchema;

namespace {

// Names of the two columns of the local additional-details table. Hooks compare them to field
// names through sameFieldName, so letter case does not matter.
const QString ZusatzBez = QStringLiteral("VxPersVersZusatzBez");
const QString ZusatzWert = QStringLiteral("VxPersVersZusatzWert");
// The details table normally allows only editing and moving. fillAdditionalInfo widens this to All
// while it rebuilds the rows, then sets it back.
constexpr quint8 EditAndBrowse = DbTableAction::Edit | DbTableAction::Navigate;

// Null or empty gives 0, so a missing key reads as no id. Callers test for this with <= 0 or > 0.
int intOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

Variant moneyValue(Money amount)
{
    return Var::fromMoney(amount);
}

bool sameFieldName(const CField &field, const QString &name)
{
    return field.FieldName().compare(name, Qt::CaseInsensitive) == 0;
}

// A plain select of the columns of a table, for the master data read once per open.
std::unique_ptr<CStmt> insuranceColumnsStatement(const QString &table, const QStringList &columns)
{
    // The table is used as its own alias, so every column is qualified by the table name.
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(table, table);
    for (const QString &column : columns)
        stmt->AddAttribute(column)->AddItem(StmtItemKind::Column, table, column);
    return stmt;
}

// The columns of one table by a key value given as Arg(0).
std::unique_ptr<CStmt> byKeyStatement(const QString &table, const QStringList &columns,
                                      const QString &keyColumn)
{
    // The key column is added as a condition attribute, and the literal Val_<key> is bound to the
    // first argument of the prepared read. One statement text then serves every key. For example,
    // byKeyStatement(KrTable, {KrKrId}, KrVersId) gives the loan ids of the contract passed as
    // argument 0.
    auto stmt = insuranceColumnsStatement(table, columns);
    stmt->AddAttribute(keyColumn, true)->AddItem(StmtItemKind::Column, table, keyColumn);
    const QString value = QStringLiteral("Val_") + keyColumn;
    stmt->SetLiteral(value, VxPreparedRead::Arg(0));
    stmt->AddCondition(keyColumn, QStringLiteral("="), value);
    return stmt;
}

} // namespace

// The label and value rows: remembers whether a value was edited since they were filled.
class VxPersVersZusatzTable : public CDbTable
{
public:
    // Two text columns of 256 characters make a local data set with no database table behind it.
    VxPersVersZusatzTable()
    {
        AddColumn(ZusatzBez, CFieldType::Text, 256);
        AddColumn(ZusatzWert, CFieldType::Text, 256);
        CreateDataSetFromColumns();
    }
    // filling is set by fillAdditionalInfo so that its own writes are not counted as edits. edited
    // is read by BeforePostHook to decide whether stored text that could not be read may be
    // overwritten.
    bool filling = false;
    bool edited = false;

protected:
    // Only the value column sets edited; a label change never does.
    void FieldChangedHook(CField &field) override
    {
        if (!filling && sameFieldName(field, ZusatzWert))
            edited = true;
    }
};

// The calculated columns are added before SelectAllColumns. The index currency id and the
// flat-rate limit parameter are read once, here; the limit defaults to 0.0. The details table is
// opened at once, so GetAdditionalInfo returns a usable table before the contract is first opened.
VxPersVersicherung::VxPersVersicherung(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(VersTable);
    AddCalcColumn(VersKrediteAktStand, CFieldType::Bcd, 16, 2);
    AddCalcColumn(VersWert, CFieldType::Bcd, 16, 2);
    AddCalcColumn(VersWertVom, CFieldType::Date);
    AddCalcColumn(VersBeitragEnde, CFieldType::Date);
    AddCalcColumn(VersPauschGrenze, CFieldType::Bcd, 16, 2);
    AddCalcColumn(VersEStPersId, CFieldType::Integer);
    AddCalcColumn(VersBeitragAkt, CFieldType::Bcd, 16, 2);
    SelectAllColumns();
    // 0 when there is no index currency. toIndexCurrency and fromIndexCurrency then convert only
    // for currency ids other than 0.
    m_indexCurrencyId = intOf(GetIndexCurrencyId());
    m_flatRateLimit = GetParamFloat(QStringLiteral("PrmVersPauschGrenze"), 0.0);
    m_additionalInfo = std::make_unique<VxPersVersZusatzTable>();
    m_additionalInfo->Open();
    m_additionalInfo->SetAllowedActions(EditAndBrowse);
}

VxPersVersicherung::~VxPersVersicherung() = default;

// ---- related tables ----

namespace {

// Creates the related table once, joined on detailKey = masterKey, and casts it to the expected
// class. If the class registered for the table is a different one, the cast gives null and a
// VxError naming the table is thrown. Every call refreshes the detail, so it follows the current
// contract row.
template <class T>
T *relatedOfClass(CDbTable &master, T *&member, const QString &table, const QString &detailKey,
                  const QString &masterKey)
{
    if (!member) {
        member = dynamic_cast<T *>(master.AddRelatedTable(table, detailKey, masterKey, table));
        if (!member)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(table));
    }
    master.RefreshDetail(member);
    return member;
}

} // namespace

// Payouts, surrender values, risks and loan links are all keyed by the contract's VersId.
VxPersVersicherungAusz *VxPersVersicherung::GetPayouts()
{
    return relatedOfClass(*this, m_payouts, AuszTable, AuszVersId, VersId);
}

VxPersVersicherungRKW *VxPersVersicherung::GetSurrenderValues()
{
    return relatedOfClass(*this, m_surrenderValues, RKWTable, RKWVersId, VersId);
}

VxPersVersicherungRisiko *VxPersVersicherung::GetRisks()
{
    return relatedOfClass(*this, m_risks, VRTable, VRVersId, VersId);
}

VxPersVersZuPersKredit *VxPersVersicherung::GetLoans()
{
    return relatedOfClass(*this, m_loans, KrTable, KrVersId, VersId);
}

// Kind, company and currency work the other way round: the contract's foreign key points at the
// master table's id.
VxVersArt *VxPersVersicherung::GetInsuranceKind()
{
    return relatedOfClass(*this, m_kind, ArtTable, ArtId, VersArtId);
}

VxVersGesellschaft *VxPersVersicherung::GetCompany()
{
    return relatedOfClass(*this, m_company, GesTable, GesId, VersGesId);
}

VxWhrg *VxPersVersicherung::GetCurrency()
{
    return relatedOfClass(*this, m_currency, CurrencySchema::WhrgTable, CurrencySchema::WhrgId,
                          VersWhrgId);
}

// The premium interval has no class of its own. It is a plain related table, so all its columns
// are selected once, when it is created.
CDbTable *VxPersVersicherung::GetPremiumInterval()
{
    using namespace MasterDataSchema;
    if (!m_interval) {
        m_interval =
            AddRelatedTable(IntervallTable, IntervallId, VersBeitragIntervall, IntervallTable);
        m_interval->SelectAllColumns();
    }
    RefreshDetail(m_interval);
    return m_interval;
}

namespace {

// The contract's current actual surrender value: the latest value dated on or before the day,
// then the highest key; an undated one only when no dated one holds.
VxPreparedRead::DatedRows currentSurrenderValue(const QString &alias)
{
    // With undatedWhenNoneDated, a value without a date counts only for contracts that have no
    // dated value that holds.
    return {.table = RKWTable,
            .alias = alias,
            .keyColumn = RKWId,
            .parentColumn = RKWVersId,
            .dateColumn = RKWDatum,
            .valueColumn = RKWWertIst,
            .undatedWhenNoneDated = true};
}

} // namespace

// The rows the database view VxVwAktuellerPersVersRKWIstStand picks, but by the program's
// clock rather than the server's date.
CDbTable *VxPersVersicherung::GetCurrentSurrenderValueView()
{
    // The condition is built with the day after today, as OnCalcFieldsHook does with its second
    // argument, so the view and the calculated value pick the same row.
    const QDate dayAfter = Clock::Today().addDays(1);
    if (!m_surrenderView) {
        // A table created here has just been read with fresh conditions, so it needs no reload.
        m_surrenderView = AddRelatedTable(QString(), RKWVersId, VersId, RKWTable);
        m_surrenderView->SelectAllColumns();
        m_reloadSurrenderView = false;
    }
    // Conditions are rebuilt only on the first call or when the program's day has changed. Only a
    // change after a first build forces a reload, because the table was read with the old day.
    if (m_surrenderViewDayAfter != dayAfter) {
        CStmt &stmt = *m_surrenderView->Stmt();
        stmt.ClearConditions(false);
        VxPreparedRead::AddHoldingCondition(
            stmt, currentSurrenderValue(m_surrenderView->TableAlias()), dayAfter);
        m_reloadSurrenderView = m_reloadSurrenderView || m_surrenderViewDayAfter.isValid();
        m_surrenderViewDayAfter = dayAfter;
    }
    // While a transaction runs, the reload waits and the flag stays set, so a later call outside
    // the transaction reopens the view. An inactive view just drops the flag, since its next open
    // reads the current conditions.
    if (m_reloadSurrenderView && !InTransaction()) {
        if (m_surrenderView->Active())
            m_surrenderView->Reopen();
        m_reloadSurrenderView = false;
    }
    RefreshDetail(m_surrenderView);
    return m_surrenderView;
}

CDbTable *VxPersVersicherung::GetAdditionalInfo()
{
    // The same table object serves for the whole life of the contract, and the contract keeps
    // ownership of it.
    return m_additionalInfo.get();
}

// ---- accessors ----

int VxPersVersicherung::GetId() const
{
    return FieldInt(*this, VersId);
}

void VxPersVersicherung::SetId(int id)
{
    SetFieldByName(*this, VersId, id);
}

int VxPersVersicherung::GetCompanyId() const
{
    return FieldInt(*this, VersGesId);
}

void VxPersVersicherung::SetCompanyId(int id)
{
    SetFieldByName(*this, VersGesId, id);
}

int VxPersVersicherung::GetKindId() const
{
    return FieldInt(*this, VersArtId);
}

void VxPersVersicherung::SetKindId(int id)
{
    SetFieldByName(*this, VersArtId, id);
}

int VxPersVersicherung::GetHolderId() const
{
    return FieldInt(*this, VersPersId);
}

void VxPersVersicherung::SetHolderId(int id)
{
    SetFieldByName(*this, VersPersId, id);
}

int VxPersVersicherung::GetBeneficiaryId() const
{
    return FieldInt(*this, VersPersIdBerechtigt);
}

void VxPersVersicherung::SetBeneficiaryId(int id)
{
    // 0 or a negative id is stored as NULL, which HasOtherBeneficiary and the tax-person choice
    // read as no beneficiary of its own.
    SetFieldByName(*this, VersPersIdBerechtigt, id > 0 ? Variant(id) : Var::null());
}

int VxPersVersicherung::GetCurrencyId() const
{
    return FieldInt(*this, VersWhrgId);
}

void VxPersVersicherung::SetCurrencyId(int id)
{
    SetFieldByName(*this, VersWhrgId, id);
}

Money VxPersVersicherung::GetSumInsured() const
{
    return FieldMoney(*this, VersSumme);
}

QString VxPersVersicherung::GetPolicyNumber() const
{
    return FieldText(*this, VersNr);
}

QString VxPersVersicherung::GetTariff() const
{
    return FieldText(*this, VersTarif);
}

Money VxPersVersicherung::GetPremium() const
{
    return FieldMoney(*this, VersBeitrag);
}

Money VxPersVersicherung::GetPremiumIncrease() const
{
    return FieldMoney(*this, VersBeitragDyn);
}

Money VxPersVersicherung::GetSavingsPremium() const
{
    return FieldMoney(*this, VersBeitragSpar);
}

Money VxPersVersicherung::GetSavingsPremiumIncrease() const
{
    return FieldMoney(*this, VersBeitragSparDyn);
}

int VxPersVersicherung::GetPremiumIntervalId() const
{
    return FieldInt(*this, VersBeitragIntervall);
}

QDate VxPersVersicherung::GetPremiumEndDate() const
{
    return FieldDate(*this, VersBeitragBis);
}

Money VxPersVersicherung::GetNetPremium() const
{
    return FieldMoney(*this, VersBeitragNetto);
}

Money VxPersVersicherung::GetGrossPremium() const
{
    return FieldMoney(*this, VersBeitragBrutto);
}

Money VxPersVersicherung::GetTaxablePremium() const
{
    return FieldMoney(*this, VersBeitragStl);
}

int VxPersVersicherung::GetPremiumTaxPositionId() const
{
    return FieldInt(*this, VersEstPosBeitrag);
}

bool VxPersVersicherung::GetPensionContract() const
{
    return FieldInt(*this, VersRentenvertrag) != 0;
}

void VxPersVersicherung::SetPensionContract(bool on)
{
    SetFieldByName(*this, VersRentenvertrag, on ? 1 : 0);
}

bool VxPersVersicherung::GetFlatRateTax() const
{
    return FieldInt(*this, VersSteuerPausch) != 0;
}

void VxPersVersicherung::SetFlatRateTax(bool on)
{
    SetFieldByName(*this, VersSteuerPausch, on ? 1 : 0);
}

Variant VxPersVersicherung::GetFlatRateTaxPercent() const
{
    // Null when the column is not part of the data set.
    const CField *field = FindField(VersSteuerPauschSatz);
    return field ? field->Value() : Var::null();
}

bool VxPersVersicherung::GetThirdPartyContract() const
{
    return FieldInt(*this, VersFremdvertrag) != 0;
}

void VxPersVersicherung::SetThirdPartyContract(bool on)
{
    SetFieldByName(*this, VersFremdvertrag, on ? 1 : 0);
}

QString VxPersVersicherung::GetAdditionalInfoXml() const
{
    return FieldText(*this, VersZusatz);
}

void VxPersVersicherung::SetAdditionalInfoXml(const QString &xml)
{
    SetFieldByName(*this, VersZusatz, xml);
}

Variant VxPersVersicherung::GetValue() const
{
    // VersWert is a calculated column, filled by OnCalcFieldsHook from the current actual
    // surrender value.
    const CField *field = FindField(VersWert);
    return field ? field->Value() : Var::null();
}

void VxPersVersicherung::SetValue(const Variant &value)
{
    SetFieldByName(*this, VersWert, value);
}

QDate VxPersVersicherung::GetValueDate() const
{
    return FieldDate(*this, VersWertVom);
}

void VxPersVersicherung::SetValueDate(const QDate &date)
{
    // An invalid date is stored as NULL, and FieldDate reads it back as invalid.
    // SetPremiumPaymentEnd below does the same.
    SetFieldByName(*this, VersWertVom, date.isValid() ? Variant(date) : Var::null());
}

QDate VxPersVersicherung::GetPremiumPaymentEnd() const
{
    return FieldDate(*this, VersBeitragEnde);
}

void VxPersVersicherung::SetPremiumPaymentEnd(const QDate &date)
{
    SetFieldByName(*this, VersBeitragEnde, date.isValid() ? Variant(date) : Var::null());
}

int VxPersVersicherung::rowNumber() const
{
    // RecNo is 1-based, so 0 means there is no row to look at.
    return Active() && !IsEmpty() ? RecNo() : 0;
}

bool VxPersVersicherung::IsHolderView() const
{
    // The same test that contractRow applies to any row, here applied to the current row and the
    // person the table is opened for.
    return InsuranceDetails::IsHolderView(!Active() || IsEmpty(), rowNumber(), GetHolderId(),
                                          CurrentPersonId());
}

bool VxPersVersicherung::HasOtherBeneficiary() const
{
    return InsuranceDetails::HasOtherBeneficiary(!Active() || IsEmpty(), rowNumber(), GetHolderId(),
                                                 GetBeneficiaryId());
}

// ---- master data read once per open ----

void VxPersVersicherung::loadMasterData()
{
    using namespace MasterDataSchema;
    // Clears and rereads all three lookups. The named statements take no arguments. Kinds map an
    // id to name, capital-funded flag (any non-zero value) and label text.
    m_kinds.clear();
    m_companies.clear();
    m_intervals.clear();
    VxPreparedRead::Run(
        QStringLiteral("VxPersVersicherung.Kinds"),
        [] {
            return insuranceColumnsStatement(ArtTable,
                                             {ArtId, ArtBez, ArtKapitalgedeckt, ArtZusatz});
        },
        {},
        [&](const QSqlQuery &row) {
            m_kinds.insert(
                row.value(0).toInt(),
                {row.value(1).toString(), row.value(2).toInt() != 0, row.value(3).toString()});
        });
    VxPreparedRead::Run(
        QStringLiteral("VxPersVersicherung.Companies"),
        [] {
            return insuranceColumnsStatement(GesTable, {GesId, GesBez});
        },
        {},
        [&](const QSqlQuery &row) {
            m_companies.insert(row.value(0).toInt(), row.value(1).toString());
        });
    // Interval months are kept apart from the names, so an interval without a month count still
    // gets 0 and is found.
    m_intervalMonths.clear();
    VxPreparedRead::Run(
        QStringLiteral("VxPersVersicherung.Intervals"),
        [] {
            return insuranceColumnsStatement(IntervallTable,
                                             {IntervallId, IntervallBez, IntervallAnzMon});
        },
        {},
        [&](const QSqlQuery &row) {
            const int id = row.value(0).toInt();
            m_intervals.insert(id, row.value(1).toString());
            m_intervalMonths.insert(id, row.value(2).toInt());
        });
    // Only a new open or a post sets the flag again.
    m_masterDataStale = false;
}

const VxPersVersicherung::KindInfo *VxPersVersicherung::kindInfo(int kindId)
{
    // Ids of 0 or less are never looked up.
    if (kindId <= 0)
        return nullptr;
    // An id still missing after the reread gives nullptr, and each later call for it reads all
    // master data again. The pointer returned points into m_kinds and is valid only until the next
    // reread clears the map.
    if (m_masterDataStale || !m_kinds.contains(kindId))
        loadMasterData(); // a kind added since the open
    const auto it = m_kinds.constFind(kindId);
    return it == m_kinds.constEnd() ? nullptr : &it.value();
}

QString VxPersVersicherung::companyName(int companyId)
{
    if (companyId <= 0)
        return QString();
    if (m_masterDataStale || !m_companies.contains(companyId))
        loadMasterData();
    return m_companies.value(companyId);
}

QString VxPersVersicherung::intervalName(int intervalId)
{
    if (intervalId <= 0)
        return QString();
    if (m_masterDataStale || !m_intervals.contains(intervalId))
        loadMasterData();
    return m_intervals.value(intervalId);
}

std::optional<int> VxPersVersicherung::intervalMonths(int intervalId)
{
    if (intervalId <= 0)
        return std::nullopt;
    // Intervals are fixed master data: a missing row is not looked for again until the next open.
    if (m_masterDataStale)
        loadMasterData();
    const auto it = m_intervalMonths.constFind(intervalId);
    if (it == m_intervalMonths.constEnd())
        return std::nullopt;
    return *it;
}

bool VxPersVersicherung::KindIsCapitalFunded(int kindId)
{
    const KindInfo *kind = kindInfo(kindId);
    return kind && kind->capitalFunded;
}

VxWhrg *VxPersVersicherung::currencyTable(int currencyId)
{
    // operator[] makes an empty slot for a new id. The table for each currency id is opened once,
    // filtered by that id, and kept for the life of the contract.
    std::unique_ptr<VxWhrg> &currency = m_currencies[currencyId];
    if (!currency) {
        currency = std::make_unique<VxWhrg>();
        const QString value = QStringLiteral("Val_VxWhrgId");
        currency->Stmt()->SetLiteral(value, currencyId);
        currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), value);
        currency->Reopen();
    }
    return currency.get();
}

Money VxPersVersicherung::toIndexCurrency(Money amount, int currencyId, const QDate &date)
{
    // A zero amount, no currency (0 or less) or the index currency itself passes through
    // unchanged. Any other currency is converted at the given date by that currency's table.
    if (amount.isZero() || currencyId <= 0 || currencyId == m_indexCurrencyId)
        return amount;
    return currencyTable(currencyId)->ToIndexCurrency(date, amount);
}

Money VxPersVersicherung::fromIndexCurrency(Money amount, int currencyId, const QDate &date)
{
    if (amount.isZero() || currencyId <= 0 || currencyId == m_indexCurrencyId)
        return amount;
    return currencyTable(currencyId)->FromIndexCurrency(date, amount);
}

void VxPersVersicherung::ForgetLoanValues()
{
    // Clearing both caches makes the next calculation read loan values and loan tax values again.
    m_loanValues.clear();
    m_taxLoans.clear();
}

Money VxPersVersicherung::loanValue(int loanId)
{
    // Values are cached per loan until the next open or ForgetLoanValues. A missing loan row
    // caches zero.
    if (const auto it = m_loanValues.constFind(loanId); it != m_loanValues.constEnd())
        return *it;
    // One reader serves all loans: the condition is added once, and each call only rebinds the
    // literal and reopens.
    if (!m_loanReader) {
        auto created = CreateDbTableByClassName(QStringLiteral("VxPersKredit"));
        m_loanReader.reset(dynamic_cast<VxPersKredit *>(created.release()));
        // If the class registered under that name is not a VxPersKredit, zero is returned without
        // caching. The reader stays null, so the next call tries again.
        if (!m_loanReader)
            return Money();
        m_loanReader->Stmt()->SetLiteral(QStringLiteral("Val_VxPersKreditId"), loanId);
        m_loanReader->Stmt()->AddCondition(QStringLiteral("VxPersKreditId"), QStringLiteral("="),
                                           QStringLiteral("Val_VxPersKreditId"));
    }
    m_loanReader->Stmt()->SetLiteral(QStringLiteral("Val_VxPersKreditId"), loanId);
    m_loanReader->Reopen();
    const Money value = m_loanReader->IsEmpty() ? Money() : m_loanReader->GetCurrentValue();
    m_loanValues.insert(loanId, value);
    return value;
}

// ---- additional details ----

void VxPersVersicherung::fillAdditionalInfo(const QStringList &labels, const QStringList &values)
{
    // Each label gets one row. Missing values are padded with empty text, and values beyond the
    // labels are dropped. Because filling is set, these writes do not count as edits, and edited
    // is cleared at the end.
    VxPersVersZusatzTable &info = *m_additionalInfo;
    info.SetAllowedActions(DbTableAction::All);
    info.filling = true;
    info.EmptyTable();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        info.Append();
        info.FieldByName(ZusatzBez).SetValue(labels[i]);
        info.FieldByName(ZusatzWert).SetValue(i < values.size() ? values[i] : QString());
        info.Post();
    }
    if (!info.IsEmpty())
        info.First();
    info.filling = false;
    info.edited = false;
    info.SetAllowedActions(EditAndBrowse);
}

void VxPersVersicherung::LoadAdditionalInfo()
{
    QStringList labels;
    QStringList values;
    // Without a current row, the table is emptied: no labels, no values.
    m_additionalInfoMalformed = false;
    if (Active() && !IsEmpty()) {
        if (const KindInfo *kind = kindInfo(GetKindId()))
            labels = InsuranceDetails::SplitLabels(kind->labels);
        QString error;
        // On a read failure the table still shows the kind's labels, with empty values. The flag
        // keeps BeforePostHook from overwriting the stored text.
        if (!InsuranceDetails::ReadValues(GetAdditionalInfoXml(), labels, values, &error)) {
            // Read as no values; the stored text stays until a value is edited.
            m_additionalInfoMalformed = true;
            WriteTrace(QStringLiteral("VxPersVersicherung %1: Zusatzangaben nicht lesbar: %2")
                           .arg(GetId())
                           .arg(error));
        }
    }
    fillAdditionalInfo(labels, values);
}

QString VxPersVersicherung::BuildAdditionalInfoXml()
{
    VxPersVersZusatzTable &info = *m_additionalInfo;
    // A pending edit is posted first, so the last typed value is included.
    if (info.IsEditing())
        info.Post();
    if (info.IsEmpty())
        return QString();
    QList<InsuranceDetails::LabelValue> rows;
    const int label = info.FieldIndex(ZusatzBez);
    const int value = info.FieldIndex(ZusatzWert);
    // Rows are read by index, so the cursor of the details table does not move. A Null value is
    // written as empty text.
    for (int row = 0; row < info.RecordCount(); ++row) {
        const Variant v = info.RecordValue(row, value);
        rows.append({info.RecordValue(row, label).toString(),
                     Var::isNullOrEmpty(v) ? QString() : v.toString()});
    }
    return InsuranceDetails::BuildXml(rows);
}

void VxPersVersicherung::DoInitQuery()
{
    VxPersAssetBasis::DoInitQuery();
    // In query mode the table lists the labels of every kind, in order of kind id, with no values,
    // as search input. It is then sorted by label, and a label used by two kinds appears twice.
    loadMasterData();
    QStringList labels;
    QList<int> ids = m_kinds.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
        labels += InsuranceDetails::SplitLabels(m_kinds.value(id).labels);
    fillAdditionalInfo(labels, {});
    if (!m_additionalInfo->IsEmpty()) {
        m_additionalInfo->SortLocally(ZusatzBez);
        m_additionalInfo->First();
    }
}

void VxPersVersicherung::DoPostQuery()
{
    VxPersAssetBasis::DoPostQuery();
    // The search conditions are added by the next BeforeOpenHook, once, and then the flag is
    // cleared.
    m_detailSearchPending = true;
}

void VxPersVersicherung::addDetailSearchConditions()
{
    VxPersVersZusatzTable &info = *m_additionalInfo;
    if (info.IsEditing())
        info.Post();
    CStmt &stmt = *Stmt();
    const int label = info.FieldIndex(ZusatzBez);
    const int value = info.FieldIndex(ZusatzWert);
    // Each non-empty value adds a ~ condition on the stored XML, with a literal named after its
    // label. The XML column is added as a condition attribute only once.
    for (int row = 0; row < info.RecordCount(); ++row) {
        const Variant v = info.RecordValue(row, value);
        if (Var::isNullOrEmpty(v) || v.toString().isEmpty())
            continue;
        if (!stmt.FindAttribute(VersZusatz))
            stmt.AddAttribute(VersZusatz, true)
                ->AddItem(StmtItemKind::Column, TableAlias(), VersZusatz);
        const QString name = info.RecordValue(row, label).toString();
        const QString literal = QStringLiteral("VxPersVersZusatz_") + name;
        // The value is bound; escaped as the document's writer escapes it.
        stmt.SetLiteral(literal, InsuranceDetails::SearchPattern(name, v.toString()));
        stmt.AddCondition(VersZusatz, QStringLiteral("~"), literal);
    }
}

void VxPersVersicherung::BeforeOpenHook()
{
    VxPersAssetBasis::BeforeOpenHook();
    // Master data and loan values are read again once for the rows of this open.
    m_masterDataStale = true;
    m_loanValues.clear();
    m_taxLoans.clear();
    if (!m_detailSearchPending)
        return;
    m_detailSearchPending = false;
    addDetailSearchConditions();
}

// ---- risks ----

void VxPersVersicherung::SyncRisks(bool replaceAll)
{
    // Reads the kind's risk link ids, sorted. Kind 0 gives no links, so every risk row is deleted.
    VxPersVersicherungRisiko *risks = GetRisks();
    QList<int> links;
    if (const int kindId = GetKindId(); kindId > 0) {
        VxPreparedRead::Run(
            QStringLiteral("VxPersVersicherung.KindRisks"),
            [] {
                auto stmt = byKeyStatement(ArtRisikoTable, {ArtRisikoId}, ArtRisikoArtId);
                stmt->AddSort(ArtRisikoId);
                return stmt;
            },
            {kindId}, [&](const QSqlQuery &row) { links << row.value(0).toInt(); });
    }
    // Delete and Insert are allowed only for this sync. The old actions come back both on success
    // and on an exception, which is then rethrown.
    const quint8 allowed = risks->AllowedActions();
    risks->SetAllowedActions(allowed | DbTableAction::Delete | DbTableAction::Insert);
    try {
        // The rows to go are chosen first and then found by key: a delete may move the cursor
        // anywhere (the grid and the form follow it), so walking on with it would skip rows.
        QList<int> kept;
        QList<int> doomed;
        if (risks->Active()) {
            // The detail is brought to browse mode before its rows are read, so an open edit does
            // not take part in the choice.
            risks->CheckBrowseMode();
            const int idField = risks->FieldIndex(VRId);
            const int linkField = risks->FieldIndex(VRArtZuRisikoId);
            // With replaceAll, every row is deleted and one row per link is appended. Without it,
            // one row per link still in the kind is kept, and duplicates and rows of other links
            // go. For example, links {4, 7} and rows with links 4, 4 and 9 keep the first 4,
            // delete the second 4 and the 9, and append 7.
            for (int row = 0; row < risks->RecordCount(); ++row) {
                const int link = intOf(risks->RecordValue(row, linkField));
                if (!replaceAll && links.contains(link) && !kept.contains(link))
                    kept << link;
                else
                    doomed << intOf(risks->RecordValue(row, idField));
            }
        }
        for (int id : std::as_const(doomed))
            if (risks->Locate(VRId, id))
                risks->Delete();
        for (int link : links) {
            if (kept.contains(link))
                continue;
            risks->Append();
            // Each new row gets the contract id and its link before the post.
            risks->SetContractId(GetId());
            risks->SetKindRiskId(link);
            risks->Post();
        }
    } catch (...) {
        risks->SetAllowedActions(allowed);
        throw;
    }
    risks->SetAllowedActions(allowed);
}

// ---- tax years ----

bool VxPersVersicherung::GetRowTaxYears(bool asLoaded, int &firstYear, int &lastYear)
{
    // asLoaded reads the values as last stored, ignoring edits not yet posted. The method always
    // returns true.
    const auto dateValue = [&](const QString &column) {
        if (!asLoaded)
            return FieldDate(*this, column);
        const Variant value = GetOldFieldValue(column);
        return Var::isNullOrEmpty(value) ? QDate() : value.toDate();
    };
    const QDate begin = dateValue(VersBeginn);
    const QDate end = dateValue(VersEnde);
    firstYear = begin.isValid() ? begin.year() : 0;
    // No end: open-ended (0).
    lastYear = end.isValid() ? end.year() : 0;
    return true;
}

void VxPersVersicherung::RefreshTaxYears()
{
    // Spans the begin year, the stored payout years and the end year. RecalcFields runs first, so
    // VersEStPersId names the current tax person.
    int first = 0;
    int last = 0;
    GetPayoutYearRange(first, last);
    RecalcFields();
    MarkTaxYears(FieldInt(*this, VersEStPersId), first, last);
}

void VxPersVersicherung::GetPayoutYearRange(int &firstYear, int &lastYear)
{
    firstYear = 0;
    lastYear = 0;
    if (!Active() || IsEmpty())
        return;
    // The stored payouts: a payout being edited is left alone (its own post marks its year).
    for (const Payout &payout : payoutsOf(GetId())) {
        const int year = payout.date.isValid() ? payout.date.year() : 0;
        if (year != 0 && (firstYear == 0 || year < firstYear))
            firstYear = year;
        lastYear = std::max(lastYear, year);
    }
    const QDate begin = GetBeginDate();
    const int beginYear = begin.isValid() ? begin.year() : 0;
    if (firstYear == 0 || (beginYear > 0 && beginYear < firstYear))
        firstYear = beginYear;
    const QDate end = GetEndDate();
    if (end.isValid() && end.year() > lastYear)
        lastYear = end.year();
}

void VxPersVersicherung::RefreshTaxYearForPayout(int year)
{
    RecalcFields();
    // The same person rule as VersEStPersId in OnCalcFieldsHook: the beneficiary when one is set,
    // else the holder.
    const int beneficiary = GetBeneficiaryId();
    MarkTaxYears(beneficiary > 0 ? beneficiary : GetHolderId(), year, year);
}

void VxPersVersicherung::RefreshTaxYearsForPayouts(const std::set<int> &years)
{
    RecalcFields();
    const int beneficiary = GetBeneficiaryId();
    MarkTaxYears(beneficiary > 0 ? beneficiary : GetHolderId(), years);
}

// ---- hooks ----

void VxPersVersicherung::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    // New ids come from the non-system counter named like the table. The three flags start at 0,
    // and the currency starts as the index currency when there is one.
    SetId(GetNextNumber(VersTable, false));
    SetThirdPartyContract(false);
    SetPensionContract(false);
    SetFlatRateTax(false);
    if (m_indexCurrencyId > 0)
        SetCurrencyId(m_indexCurrencyId);
}

void VxPersVersicherung::FieldValidateHook(CField &field)
{
    VxPersAssetBasis::FieldValidateHook(field);
    // Checks only real edits and inserts outside query mode.
    if (QueryMode() || (State() != CDataSetState::Edit && State() != CDataSetState::Insert))
        return;
    if (!sameFieldName(field, VersBeitragDyn) && !sameFieldName(field, VersBeitragStl) &&
        !sameFieldName(field, VersSteuerPauschSatz))
        return;
    if (field.IsNull())
        return;
    // Percentages: out-of-range entries are corrected without a message.
    const Money value = field.AsMoney();
    // Clamps the three percentage fields to 0..100. An out-of-range entry is replaced quietly and
    // the change stops with VxAbort: 120 becomes 100, and -5 becomes 0. A Null value passes.
    const Money bounded = std::clamp(value, Money(), Money::fromInt(100));
    if (bounded != value) {
        SetFieldValueQuiet(field, Var::fromMoney(bounded));
        throw VxAbort();
    }
}

void VxPersVersicherung::FieldChangedHook(CField &field)
{
    VxPersAssetBasis::FieldChangedHook(field);
    if (QueryMode() || !sameFieldName(field, VersArtId))
        return;
    // A new kind brings its own labels and replaces every risk row with one row per risk of the
    // new kind.
    LoadAdditionalInfo();
    SyncRisks(true);
}

void VxPersVersicherung::CurrentRecordChanged()
{
    VxPersAssetBasis::CurrentRecordChanged();
    // In query mode the table keeps the search input built by DoInitQuery.
    if (!QueryMode())
        LoadAdditionalInfo();
}

void VxPersVersicherung::BeforePostHook()
{
    VxPersAssetBasis::BeforePostHook();
    if (QueryMode())
        return;
    // The flat-rate percent is kept only while flat-rate tax is on.
    if (!GetFlatRateTax() && !FieldByName(VersSteuerPauschSatz).IsNull())
        SetFieldByName(*this, VersSteuerPauschSatz, Var::null());
    // The kind's labels as they are now.
    m_masterDataStale = true;
    // A stored text that could not be read stays as it is unless a value was edited.
    if (!m_additionalInfoMalformed || m_additionalInfo->edited) {
        // The XML is trimmed and written only when it differs, so an unchanged text does not mark
        // the row modified.
        const QString xml = BuildAdditionalInfoXml().trimmed();
        if (xml != GetAdditionalInfoXml())
            SetAdditionalInfoXml(xml);
    }
    // Read once by AfterPostHook and cleared there.
    m_postChangesRow = State() == CDataSetState::Insert || IsRecordModified();
}

void VxPersVersicherung::AfterPostHook()
{
    // The base marks the years the row left (dates moved) and those of a previous owner.
    VxPersAssetBasis::AfterPostHook();
    const bool changed = m_postChangesRow;
    m_postChangesRow = false;
    // After a post the stored text is the one built here, so it counts as readable and unedited.
    m_additionalInfoMalformed = false;
    m_additionalInfo->edited = false;
    if (!changed)
        return;
    // The years from the begin to the end (open-ended without end).
    int first = 0;
    int last = 0;
    // The tax person is recalculated first, so the years are marked for the holder or beneficiary
    // as posted.
    GetRowTaxYears(false, first, last);
    RecalcFields();
    MarkTaxYears(FieldInt(*this, VersEStPersId), first, last);
}

void VxPersVersicherung::OnCalcFieldsHook()
{
    VxPersAssetBasis::OnCalcFieldsHook();
    const int id = GetId();
    const int currencyId = GetCurrencyId();
    const QDateTime now = Clock::Now();

    // 1. The linked loans' current values (index currency) in the contract currency.
    Money loans;
    // Reads the linked loan ids on each calculation. The values themselves come from the per-open
    // cache, converted from the index currency into the contract currency at today's date.
    if (id > 0) {
        QList<int> loanIds;
        VxPreparedRead::Run(
            QStringLiteral("VxPersVersicherung.Loans"),
            [] { return byKeyStatement(KrTable, {KrKrId}, KrVersId); }, {id},
            [&](const QSqlQuery &row) { loanIds << row.value(0).toInt(); });
        for (int loanId : loanIds)
            loans += fromIndexCurrency(loanValue(loanId), currencyId, now.date());
    }
    SetFieldByName(*this, VersKrediteAktStand, moneyValue(loans));

    // 2. The end of premium payment.
    SetPremiumPaymentEnd(
        InsurancePremiums::PaymentEnd(FieldDate(*this, VersEnde), GetPremiumEndDate()));

    // 3. The current actual surrender value.
    Variant value = Var::null();
    QDate valueDate;
    if (id > 0) {
        // Uses the same holding rule as the view, bound to this contract and the day after today.
        // The amount is read through text and rounded to 2 places. Null stays Null, and a missing
        // date becomes an invalid date, which is stored as NULL.
        VxPreparedRead::Run(
            QStringLiteral("VxPersVersicherung.SurrenderValue"),
            [] {
                const QString alias = QStringLiteral("t1");
                auto stmt = std::make_unique<CStmt>(StmtKind::Select);
                stmt->SetTable(RKWTable, alias);
                VxPreparedRead::AddColumn(*stmt, RKWWertIst, alias);
                VxPreparedRead::AddColumn(*stmt, RKWDatum, alias);
                VxPreparedRead::AddHoldingCondition(*stmt, currentSurrenderValue(alias),
                                                    VxPreparedRead::Arg(1));
                VxPreparedRead::AddCondition(*stmt, alias, RKWVersId, QStringLiteral("="),
                                             QStringLiteral("Val_VersId"), VxPreparedRead::Arg(0));
                return stmt;
            },
            {id, now.date().addDays(1)},
            [&](const QSqlQuery &row) {
                if (!row.value(0).isNull())
                    value =
                        Var::fromMoney(Var::toMoney(Variant(row.value(0).toString())).rounded(2));
                if (!row.value(1).isNull())
                    valueDate = row.value(1).toDate();
            });
    }
    SetValue(value);
    SetValueDate(valueDate);

    // 4. The flat-rate limit in the contract currency.
    SetFieldByName(
        *this, VersPauschGrenze,
        moneyValue(fromIndexCurrency(RoundToMoney(m_flatRateLimit, 2), currencyId, now.date())));

    // 5. The tax person.
    const int beneficiary = GetBeneficiaryId();
    SetFieldByName(*this, VersEStPersId, beneficiary > 0 ? beneficiary : GetHolderId());

    // 6. The current premium.
    SetFieldByName(*this, VersBeitragAkt, moneyValue(GetContribution()));
}

void VxPersVersicherung::NoteSurrenderValueChange(const QDate &valueDate)
{
    // Ignored without a valid current row.
    if (!Active() || IsEmpty() || RecNo() < 1 || RecNo() > RecordCount())
        return;
    // A value without a date, or dated today or earlier, is due. A future-dated value does nothing
    // unless a reload is already pending.
    const bool due = !valueDate.isValid() || Clock::Today() >= valueDate;
    if (!m_reloadSurrenderView && !due)
        return;
    m_reloadSurrenderView = true;
    // Fields are recalculated at once only in browse mode outside a transaction. Otherwise the
    // flag makes the next GetCurrentSurrenderValueView call reload.
    if (State() == CDataSetState::Browse && !InTransaction())
        RecalcFields();
}

// ---- the asset base ----

VxTaxPositions VxPersVersicherung::GetTaxPositions()
{
    // A fresh set is built on each call. The ids are bit indexes into VxTaxPositions.
    VxTaxPositions positions;
    for (int id : {5, 7, 39})
        positions.set(size_t(id));
    // The contribution positions shared with other income and expenses.
    for (int id : {9, 10, 16, 23, 24, 25, 26, 35, 36, 37, 41, 43})
        positions.set(size_t(id));
    return positions;
}

QString VxPersVersicherung::GetTaxPersonFieldName()
{
    return VersEStPersId;
}

void VxPersVersicherung::OpenForPerson(int personId, bool includeBeneficiary)
{
    // Closing and clearing conditions first keeps repeated calls from piling up conditions.
    Close();
    ClearConditions();
    CStmt &stmt = *Stmt();
    // Both person columns are added as condition attributes if the statement lacks them.
    for (const QString &column : {VersPersId, VersPersIdBerechtigt})
        if (!stmt.FindAttribute(column))
            stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, TableAlias(), column);
    const QString value = QStringLiteral("Val_VxPersVersPersId");
    stmt.SetMadeLiteral(value, personId);
    // In parentheses, so that the OR cannot reach past a fixed condition of the statement.
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(VersPersId, QStringLiteral("="), value);
    // With includeBeneficiary, the holder branch also carries the IS NULL test on the beneficiary
    // column.
    if (includeBeneficiary)
        stmt.AddCondition(VersPersIdBerechtigt, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(VersPersIdBerechtigt, QStringLiteral("="), value);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    Reopen();
    // The base runs after the reopen, so it sees the rows of this person.
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

Money VxPersVersicherung::GetTaxValue(int positionId, int year)
{
    Money sum;
    // Sums every row, each seen from its own holder and beneficiary.
    forEachContract(false, [&](const ContractRow &contract) {
        sum += rowTaxValue(contract, positionId, year);
    });
    return sum;
}

// Every row is seen from its own holder and beneficiary as it is walked: the answer does not
// depend on which row is current.
Money VxPersVersicherung::GetLiquidityAmount(int year, int groupId, bool planMode,
                                             bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // In plan mode payouts give nothing. Any other group returns zero with an emptied list.
    const bool payouts = groupId == PayoutGroup && !planMode;
    if (groupId != PremiumGroup && groupId != FlatRateTaxGroup && !payouts)
        return Money();
    // Premium rows count from the holder's view. The flat-rate tax share counts only when the
    // holder pays for another beneficiary. Payouts count for every row not paid for another. The
    // list total is returned negated.
    forEachContract(currentRowOnly, [&](const ContractRow &contract) {
        const bool paysForOther = contract.holderView && contract.otherBeneficiary;
        if (groupId == PremiumGroup && contract.holderView)
            appendPremiumFlows(contract, year, year, false, InsurancePremiums::PartWhole);
        else if (groupId == FlatRateTaxGroup && paysForOther)
            appendPremiumFlows(contract, year, year, false, InsurancePremiums::PartFlatRateTax);
        else if (payouts && !paysForOther)
            appendPayoutFlows(contract, year, year);
    });
    return -list->Total();
}

Money VxPersVersicherung::GetCurrentValue()
{
    if (!Active() || IsEmpty())
        return Money();
    // A contract paid for another beneficiary has no value for its holder.
    if (IsHolderView() && HasOtherBeneficiary())
        return Money();
    const Variant value = GetValue();
    if (Var::isNullOrEmpty(value))
        return Money();
    const QDate valueDate = GetValueDate();
    // A value dated in the future gives zero.
    if (valueDate.isValid() && Clock::Today() < valueDate)
        return Money();
    const Money amount = Var::toMoney(value);
    // Positive values are converted into the index currency at today's date. Zero or negative
    // values are returned as they are.
    return amount > Money() ? toIndexCurrency(amount, GetCurrencyId(), Clock::Now().date())
                            : amount;
}

int VxPersVersicherung::GetAssetType(bool &countsAsAsset)
{
    // Only capital-funded kinds count as an asset. An unknown kind does not.
    countsAsAsset = Active() && !IsEmpty() && KindIsCapitalFunded(GetKindId());
    return AssetType;
}

int VxPersVersicherung::GetRiskClass()
{
    return FieldInt(*this, VersRisikoklasse);
}

QString VxPersVersicherung::GetIdFieldName()
{
    return VersId;
}

QString VxPersVersicherung::GetPersonFieldName()
{
    return VersPersId;
}

QString VxPersVersicherung::GetDescription()
{
    return companyName(GetCompanyId());
}

QString VxPersVersicherung::GetContractNumber()
{
    return GetPolicyNumber();
}

QDate VxPersVersicherung::GetBeginDate()
{
    return FieldDate(*this, VersBeginn);
}

QDate VxPersVersicherung::GetEndDate()
{
    return FieldDate(*this, VersEnde);
}

Money VxPersVersicherung::GetVolume()
{
    const Money sum = GetSumInsured();
    // The sum insured is converted at the begin date, not today.
    return sum > Money() ? toIndexCurrency(sum, GetCurrencyId(), GetBeginDate()) : sum;
}

QString VxPersVersicherung::GetKindText()
{
    const KindInfo *kind = kindInfo(GetKindId());
    return kind ? kind->name : QString();
}

Money VxPersVersicherung::contributionToday(int bits)
{
    if (!Active() || IsEmpty())
        return Money();
    // Row -1 reads the current fields, including unposted edits. The premium is the one due today,
    // converted at the begin date.
    const ContractRow contract = contractRow(-1);
    const Money premium = InsurancePremiums::PremiumAtDate(contract.terms, bits, Clock::Today());
    return premium > Money() ? toIndexCurrency(premium, contract.currencyId, contract.terms.begin)
                             : premium;
}

Money VxPersVersicherung::GetContribution()
{
    return contributionToday(InsurancePremiums::PartWhole);
}

Money VxPersVersicherung::GetGrossContribution()
{
    return contributionToday(InsurancePremiums::PartGross);
}

Money VxPersVersicherung::GetNetContribution()
{
    return contributionToday(InsurancePremiums::PartNet);
}

QString VxPersVersicherung::GetIntervalText()
{
    return intervalName(GetPremiumIntervalId());
}

VxPersAssetsLQ *VxPersVersicherung::GetSavingsCashFlows(int fromYear, int toYear,
                                                        bool currentRowOnly)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    // The savings share, together with the payouts, for every row not paid for another
    // beneficiary.
    forEachContract(currentRowOnly, [&](const ContractRow &contract) {
        if (!(contract.holderView && contract.otherBeneficiary))
            appendPremiumFlows(contract, fromYear, toYear, true, InsurancePremiums::PartSavings);
    });
    return list;
}

VxPersAssetsLQ *VxPersVersicherung::GetPayoutCashFlows(int fromYear, int toYear)
{
    using namespace InsurancePremiums;
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    forEachContract(false, [&](const ContractRow &contract) {
        if (!contract.holderView)
            return;
        // The holder's own contract: the risk share; paid for another beneficiary: the whole
        // premium with the flat-rate tax share.
        const int bits = contract.otherBeneficiary ? PartWhole | PartFlatRateTax : PartRisk;
        appendPremiumFlows(contract, fromYear, toYear, false, bits);
    });
    return list;
}

QString VxPersVersicherung::GetThirdPartyText()
{
    QString text = VxPersAssetBasis::GetThirdPartyText();
    // Without a current row, the base text stays.
    if (Active() && !IsEmpty())
        text = GetYesNoText(FieldByName(VersFremdvertrag).Value());
    return text;
}

int VxPersVersicherung::GetPersonId()
{
    // For a contract with another beneficiary, the beneficiary is the person; otherwise the base
    // decides.
    return HasOtherBeneficiary() ? GetBeneficiaryId() : VxPersAssetBasis::GetPersonId();
}

// ---- premiums, cash flows and tax values ----

VxPersVersicherung::ContractRow VxPersVersicherung::contractRow(int row)
{
    // Row -1 reads the current fields, including unposted edits. Any other row reads the record
    // buffer by index. Null values become 0, zero money or an invalid date.
    const bool current = row < 0;
    const auto value = [&](const QString &column) -> Variant {
        if (current) {
            const CField *field = FindField(column);
            return field ? field->Value() : Var::null();
        }
        return RecordValue(row, FieldIndex(column));
    };
    const auto integer = [&](const QString &column) { return intOf(value(column)); };
    const auto money = [&](const QString &column) {
        const Variant v = value(column);
        return Var::isNullOrEmpty(v) ? Money() : Var::toMoney(v);
    };
    const auto date = [&](const QString &column) {
        const Variant v = value(column);
        return Var::isNullOrEmpty(v) ? QDate() : v.toDate();
    };

    ContractRow contract;
    contract.id = integer(VersId);
    contract.currencyId = integer(VersWhrgId);
    contract.end = date(VersEnde);
    const int holder = integer(VersPersId);
    const bool empty = !Active() || IsEmpty();
    // InsuranceDetails takes a 1-based row number; 0 means there is no row.
    const int number = current ? rowNumber() : row + 1;
    contract.holderView = InsuranceDetails::IsHolderView(empty, number, holder, CurrentPersonId());
    contract.otherBeneficiary =
        InsuranceDetails::HasOtherBeneficiary(empty, number, holder, integer(VersPersIdBerechtigt));
    contract.pensionContract = integer(VersRentenvertrag) != 0;
    contract.taxablePercent = money(VersBeitragStl);
    contract.premiumPosition = integer(VersEstPosBeitrag);

    InsurancePremiums::Terms &terms = contract.terms;
    terms.begin = date(VersBeginn);
    terms.paymentEnd = InsurancePremiums::PaymentEnd(contract.end, date(VersBeitragBis));
    terms.premium = money(VersBeitrag);
    terms.premiumIncrease = money(VersBeitragDyn);
    terms.savings = money(VersBeitragSpar);
    terms.savingsIncrease = money(VersBeitragSparDyn);
    terms.gross = money(VersBeitragBrutto);
    terms.net = money(VersBeitragNetto);
    const int intervalId = integer(VersBeitragIntervall);
    // A missing or unknown interval leaves the interval and month count of the default Terms.
    if (const std::optional<int> months = intervalMonths(intervalId)) {
        terms.interval = intervalId == MasterDataSchema::IntervallEinmalig
                             ? InsurancePremiums::Interval::Single
                             : InsurancePremiums::Interval::Periodic;
        terms.months = *months;
    }
    const KindInfo *kind = kindInfo(integer(VersArtId));
    terms.hasKind = kind != nullptr;
    terms.capitalFunded = kind && kind->capitalFunded;
    terms.flatRateTax = integer(VersSteuerPausch) != 0;
    terms.flatRatePercent = money(VersSteuerPauschSatz);
    return contract;
}

void VxPersVersicherung::forEachContract(bool currentRowOnly,
                                         const std::function<void(const ContractRow &)> &each)
{
    // Nothing is walked without rows. With currentRowOnly and RecNo 0, nothing is visited either.
    if (!Active() || IsEmpty())
        return;
    if (currentRowOnly) {
        if (RecNo() != 0)
            each(contractRow(-1));
        return;
    }
    // Read row by row without moving the cursor; the current row with the values being edited.
    const int current = RecNo() - 1;
    for (int row = 0; row < RecordCount(); ++row)
        each(contractRow(row == current ? -1 : row));
}

void VxPersVersicherung::appendPremiumFlows(const ContractRow &contract, int fromYear, int toYear,
                                            bool withPayouts, int bits)
{
    // A contract whose terms give none of the requested parts adds nothing, not even payouts.
    if (!InsurancePremiums::TakesPremiumRows(contract.terms, bits))
        return;
    VxPersAssetsLQ *list = GetCashFlowList();
    // Each flow is converted into the index currency at its own date.
    for (const InsurancePremiums::Flow &flow :
         InsurancePremiums::PremiumFlows(contract.terms, fromYear, toYear, bits))
        list->AddPayment(flow.date, toIndexCurrency(flow.amount, contract.currencyId, flow.date));
    if (withPayouts)
        appendPayoutFlows(contract, fromYear, toYear);
}

void VxPersVersicherung::appendPayoutFlows(const ContractRow &contract, int fromYear, int toYear)
{
    VxPersAssetsLQ *list = GetCashFlowList();
    // Payouts go in as negative amounts. An undated payout has year 0 and so falls outside any
    // range of positive years.
    for (const Payout &payout : payoutsOf(contract.id)) {
        const int year = payout.date.isValid() ? payout.date.year() : 0;
        if (year >= fromYear && year <= toYear)
            list->AddPayment(payout.date,
                             -toIndexCurrency(payout.amount, contract.currencyId, payout.date));
    }
}

QList<VxPersVersicherung::Payout> VxPersVersicherung::payoutsOf(int contractId)
{
    QList<Payout> payouts;
    if (contractId <= 0)
        return payouts;
    const auto money = [](const QVariant &value) {
        // The amount is read through text into Money. Null gives zero.
        return value.isNull() ? Money() : Var::toMoney(Variant(value.toString()));
    };
    // Only stored payouts are read, sorted by date, then id. Unposted payout edits are not seen. A
    // payout is tax-free only when its column holds exactly 1.
    VxPreparedRead::Run(
        QStringLiteral("VxPersVersicherung.Payouts"),
        [] {
            auto stmt = byKeyStatement(AuszTable, {AuszDatum, AuszBetrag, AuszStl, AuszSteuerfrei},
                                       AuszVersId);
            stmt->AddSort(AuszDatum);
            stmt->AddSort(AuszId);
            return stmt;
        },
        {contractId},
        [&](const QSqlQuery &row) {
            payouts.append({row.value(0).isNull() ? QDate() : row.value(0).toDate(),
                            money(row.value(1)), money(row.value(2)),
                            !row.value(3).isNull() && row.value(3).toInt() == 1});
        });
    return payouts;
}

Money VxPersVersicherung::rowTaxValue(const ContractRow &contract, int positionId, int year)
{
    const QDate &begin = contract.terms.begin;
    // Years before the begin year or after the end year give zero. A missing begin or end sets no
    // bound on that side.
    if ((begin.isValid() && year < begin.year()) ||
        (contract.end.isValid() && year > contract.end.year()))
        return Money();
    Money result;
    const bool premiumPosition = positionId == contract.premiumPosition;
    // From the holder's view, the premium counts only when there is no other beneficiary and the
    // position is the contract's premium position. From the beneficiary's view it also counts
    // under BeneficiaryPremiumPosition.
    const bool premiumMatch = contract.holderView
                                  ? !contract.otherBeneficiary && premiumPosition
                                  : premiumPosition || positionId == BeneficiaryPremiumPosition;
    if (contract.taxablePercent > Money() && premiumMatch) {
        // From 1 January or the later begin; a single premium in the year of the begin only.
        const Money premiums = InsurancePremiums::PremiumsOfTaxYear(contract.terms, year);
        if (!premiums.isZero())
            result += toIndexCurrency(
                RoundToMoney(premiums.toDouble() * contract.taxablePercent.toDouble() / 100.0,
                             Money::Places),
                contract.currencyId, QDate(year, 1, 1));
    }
    // When the holder pays for another beneficiary, the payouts belong to the beneficiary's view.
    if (contract.holderView && contract.otherBeneficiary)
        return result;
    const bool payoutPosition = contract.pensionContract ? positionId == PensionPosition
                                                         : positionId == HalfIncomePosition ||
                                                               positionId == CapitalIncomePosition;
    if (!payoutPosition)
        return result;
    Money halfIncome;
    Money capitalIncome;
    // Tax-free payouts go to halfIncome and the others to capitalIncome. HalfIncomePosition takes
    // the tax-free ones, CapitalIncomePosition the others, and PensionPosition all of them.
    for (const Payout &payout : payoutsOf(contract.id)) {
        if (!payout.date.isValid() || payout.date.year() != year)
            continue;
        const Money taxable = toIndexCurrency(payout.taxable, contract.currencyId, payout.date);
        (payout.taxFree ? halfIncome : capitalIncome) += taxable;
        if (positionId == PensionPosition || (positionId == HalfIncomePosition) == payout.taxFree)
            result += taxable;
    }
    if (positionId == PensionPosition)
        return result;
    // The linked loans' tax result counts once a year: split over 5 and 39 by the taxable
    // payouts counted under each; without payouts under 5 up to 2008 and 39 from 2009.
    const Money loans = loanTaxValue(contract.id, year);
    if (loans.isZero())
        return result;
    const Money all = halfIncome + capitalIncome;
    double share = 0.0;
    // For example, with halfIncome 300, capitalIncome 100 and loans 80, the half-income position
    // deducts 60 and the capital position 20. The two shares add up to 1, so the whole loan result
    // is deducted once, apart from rounding.
    if (!all.isZero())
        share = (positionId == HalfIncomePosition ? halfIncome : capitalIncome).toDouble() /
                all.toDouble();
    else
        share = (positionId == HalfIncomePosition) == (year <= 2008) ? 1.0 : 0.0;
    result -= RoundToMoney(loans.toDouble() * share, Money::Places);
    return result;
}

Money VxPersVersicherung::loanTaxValue(int contractId, int year)
{
    Money sum;
    if (contractId <= 0)
        return sum;
    QList<int> loanIds;
    // Reads the loan links fresh for each call. Each loan is asked for its tax value under
    // position 0.
    VxPreparedRead::Run(
        QStringLiteral("VxPersVersicherung.Loans"),
        [] { return byKeyStatement(KrTable, {KrKrId}, KrVersId); }, {contractId},
        [&](const QSqlQuery &row) { loanIds << row.value(0).toInt(); });
    for (int loanId : loanIds)
        sum += taxLoan(loanId).GetTaxValue(0, year);
    return sum;
}

VxPersKredit &VxPersVersicherung::taxLoan(int loanId)
{
    // One opened loan per id, kept until the next open or ForgetLoanValues clears the map.
    std::unique_ptr<VxPersKredit> &loan = m_taxLoans[loanId];
    if (!loan) {
        loan = std::make_unique<VxPersKredit>();
        const QString value = QStringLiteral("Val_VxPersKreditId");
        loan->Stmt()->SetLiteral(value, loanId);
        loan->Stmt()->AddCondition(QStringLiteral("VxPersKreditId"), QStringLiteral("="), value);
        loan->Reopen();
    }
    return *loan;
}

InsurancePremiums::Terms VxPersVersicherung::GetPremiumTerms()
{
    // Without a row, default terms are used, which the premium functions below then work on.
    return Active() && !IsEmpty() ? contractRow(-1).terms : InsurancePremiums::Terms();
}

Money VxPersVersicherung::GetPremiumForYear(int year, int bits)
{
    return InsurancePremiums::PremiumForYear(GetPremiumTerms(), year, bits);
}

Money VxPersVersicherung::GetPremiumAtDate(int bits, const QDate &date)
{
    return InsurancePremiums::PremiumAtDate(GetPremiumTerms(), bits, date);
}

QDate VxPersVersicherung::GetPeriodStart(const QDate &date)
{
    return InsurancePremiums::PeriodStart(GetPremiumTerms(), date);
}

QDate VxPersVersicherung::GetNextPeriodStart(const QDate &date)
{
    return InsurancePremiums::NextPeriodStart(GetPremiumTerms(), date);
}

Money VxPersVersicherung::GetPremiumSum(int bits, const QDate &from, const QDate &to)
{
    return InsurancePremiums::PremiumSum(GetPremiumTerms(), bits, from, to);
}

void VxPersVersicherung::FillPremiumCashFlows(int fromYear, int toYear, bool withPayouts,
                                              bool currentRowOnly, int bits)
{
    forEachContract(currentRowOnly, [&](const ContractRow &contract) {
        appendPremiumFlows(contract, fromYear, toYear, withPayouts, bits);
    });
}

void VxPersVersicherung::FillPayoutCashFlows(int fromYear, int toYear)
{
    // Only the current row, and only when there is one.
    if (Active() && !IsEmpty() && RecNo() != 0)
        appendPayoutFlows(contractRow(-1), fromYear, toYear);
}

void RegisterInsuranceContractTableClasses()
{
    // The master classes must be registered before the contract class, and the detail classes
    // after it. A detail class not registered makes relatedOfClass throw.
    RegisterInsuranceMasterTableClasses();
    RegisterDbTableClass<VxPersVersicherung>(VersTable);
    RegisterInsuranceDetailTableClasses();
}
