/*
 * Database tables for securities (VxWertpapier) and their prices (VxWertpapierKurs): field
 * accessors, keys drawn from the number counter on insert, clamping of percentage fields, related
 * tables created on first use, and the price valid at a date in the security's currency. A price
 * row posted with changes is checked against the price limits of every holding of its security,
 * and each holding whose limit the price breaks gets a one-off follow-up. Inside a transaction the
 * keys of posted prices are collected and checked just before the server commit, then dropped once
 * the commit or a rollback ends the unit. RegisterSecuritiesTableClasses must run before the
 * related-table helper can create these classes by table name.
 */
#include "assets/VxWertpapiere.h"

#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "assets/SecuritiesSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

using namespace SecuritiesSchema;

namespace {

// A related table of the class registered under the name; a name that no class is registered
// under would leave a plain table object, which the typed operations cannot work on.
template <class T>
T *addSecurityRelated(CDbTable &master, const QString &className, const Variant &detailKeys,
                      const Variant &masterKeys, const QString &tableName)
{
    // AddRelatedTable creates the table of the class registered under the name; dynamic_cast gives
    // null when that object is not a T, and the error names the class.
    auto *typed =
        dynamic_cast<T *>(master.AddRelatedTable(className, detailKeys, masterKeys, tableName));
    if (!typed)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(className));
    return typed;
}

// The asset type of securities holdings in follow-ups and documents.
constexpr int BetTypWertpapier = 3;

using PersonsSchema::PersonId;
using PersonsSchema::PersonMitarbId;
using PersonsSchema::PersonTable;

// Builds the attribute `name` as MAX(alias.column) from four items: the function, an opening
// bracket, the column and a closing bracket.
void addMax(CStmt &stmt, const QString &name, const QString &alias, const QString &column)
{
    CStmtAttribute *max = stmt.AddAttribute(name);
    max->AddItem(StmtItemKind::Max, QString());
    max->AddItem(StmtItemKind::OpenBracket, QString());
    max->AddItem(StmtItemKind::Column, alias, column);
    max->AddItem(StmtItemKind::CloseBracket, QString());
}

void addConditionColumn(CStmt &stmt, const QString &alias, const QString &column)
{
    // Adds the column as an attribute under its own name, so that a condition can refer to it.
    stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
}

// An attribute for a column of the table's own statement, for conditions on it.
void ensureColumn(CDbTable &table, const QString &alias, const QString &column)
{
    // Skipped when the column is already an attribute, for example after SelectAllColumns, so it
    // is never added twice.
    if (!table.Stmt()->FindAttribute(column))
        addConditionColumn(*table.Stmt(), alias, column);
}

// The price row valid at a date: the highest key among the rows of the latest day not after
// it. Arguments: the security, the date (bound as a date: days compare as days, not as German
// text). Columns: key, buy, sell, currency, date.
std::unique_ptr<CStmt> priceAtStatement()
{
    const QString valWP = QStringLiteral("Val_VxWPKursWPId");
    const QString valDatum = QStringLiteral("Val_VxWPKursDatum");

    // Innermost query: the latest price date of the security that is not after the requested date.
    auto maxDate = std::make_unique<CStmt>(StmtKind::Select);
    maxDate->SetTable(KursTable, QStringLiteral("t1b"));
    addMax(*maxDate, QStringLiteral("MaxDate"), QStringLiteral("t1b"), KursDatum);
    addConditionColumn(*maxDate, QStringLiteral("t1b"), KursWPId);
    addConditionColumn(*maxDate, QStringLiteral("t1b"), KursDatum);
    maxDate->SetLiteral(valWP, VxPreparedRead::Arg(0));
    maxDate->SetLiteral(valDatum, VxPreparedRead::Arg(1));
    maxDate->AddCondition(KursWPId, QStringLiteral("="), valWP);
    maxDate->AddCondition(KursDatum, QStringLiteral("<="), valDatum);

    // Middle query: the highest price key of the security on that latest date. Example: keys 10
    // and 12 on 3 January and 11 on 5 January; asked for 4 January, the latest date is 3 January
    // and the key is 12.
    auto maxId = std::make_unique<CStmt>(StmtKind::Select);
    maxId->SetTable(KursTable, QStringLiteral("t1a"));
    addMax(*maxId, QStringLiteral("MaxId"), QStringLiteral("t1a"), KursId);
    addConditionColumn(*maxId, QStringLiteral("t1a"), KursWPId);
    addConditionColumn(*maxId, QStringLiteral("t1a"), KursDatum);
    maxId->SetLiteral(valWP, VxPreparedRead::Arg(0));
    maxId->AddAttribute(QStringLiteral("Stmt_MaxDate"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(maxDate));
    maxId->AddCondition(KursWPId, QStringLiteral("="), valWP);
    maxId->AddCondition(KursDatum, QStringLiteral("="), QStringLiteral("Stmt_MaxDate"));

    // Outer query: the single price row with that key; its five columns come in the order
    // FindPrice reads them, indexes 0 to 4.
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(KursTable, KursTable);
    for (const QString &column : {KursId, KursAnkauf, KursVerkauf, KursWhrgId, KursDatum})
        stmt->AddAttribute(column)->AddItem(StmtItemKind::Column, KursTable, column);
    stmt->AddAttribute(QStringLiteral("Stmt_MaxId"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(maxId));
    stmt->AddCondition(KursId, QStringLiteral("="), QStringLiteral("Stmt_MaxId"));
    return stmt;
}

// A currency table standing on the currency with the key (empty when there is none).
std::unique_ptr<VxWhrg> openCurrency(int currencyId)
{
    // Reopen runs the statement restricted to the key, so an unknown key leaves the table empty.
    auto currency = std::make_unique<VxWhrg>();
    const QString value = QStringLiteral("Val_VxWhrgId");
    currency->Stmt()->SetLiteral(value, currencyId);
    currency->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), value);
    currency->Reopen();
    return currency;
}

// A price in one currency as a price in another (0: the index currency), through the index
// currency at the date. Only prices above 0 are converted.
Money convertPrice(Money price, int fromCurrencyId, int toCurrencyId, const QDate &date)
{
    // Zero or negative prices are returned as they are, without opening any currency table.
    if (!(price > Money()))
        return price;
    // Two steps: into the index currency, then into the target; a target key of 0 or below stops
    // after the first step.
    Money result = openCurrency(fromCurrencyId)->ToIndexCurrency(date, price);
    if (toCurrencyId > 0)
        result = openCurrency(toCurrencyId)->FromIndexCurrency(date, result);
    return result;
}

QString currencyCode(int currencyId)
{
    // Key 0 or below gives an empty code, which BuildLimitText then leaves out.
    if (currencyId <= 0)
        return QString();
    return openCurrency(currencyId)->GetCode();
}

} // namespace

// --- VxWertpapier -------------------------------------------------------------------------------

VxWertpapier::VxWertpapier(QObject *parent) : CDbTable(parent)
{
    SetTableName(WPTable);
    SelectAllColumns();
}

VxWertpapier::~VxWertpapier()
{
    FreeDbTable(m_type);
    FreeDbTable(m_holdings);
}

// Returns the buy price, fills sellPrice and moves `date` to the date of the price row used. An
// empty table, an invalid date or no price on or before the date gives 0 for both and leaves
// `date` as it was.
Money VxWertpapier::FindPrice(QDate &date, Money &sellPrice)
{
    sellPrice = Money();
    if (IsEmpty() || !date.isValid())
        return Money();
    bool found = false;
    Money buy;
    int priceCurrencyId = 0;
    QDate priceDate;
    VxPreparedRead::Run(QStringLiteral("VxWertpapier.FindPrice"), priceAtStatement, {GetId(), date},
                        [&](const QSqlQuery &row) {
                            // Only the first row counts, should the query return more than one.
                            if (found)
                                return;
                            found = true;
                            buy = Var::toMoney(row.value(1));
                            sellPrice = Var::toMoney(row.value(2));
                            // A Null price currency reads as 0, which skips the conversion below.
                            priceCurrencyId = row.value(3).isNull() ? 0 : row.value(3).toInt();
                            priceDate = row.value(4).toDate();
                        });
    if (!found)
        return Money();
    const int securityCurrencyId = GetCurrencyId();
    if (priceCurrencyId > 0 && priceCurrencyId != securityCurrencyId) {
        // At the requested date, not the price date: the value of the day asked for.
        buy = convertPrice(buy, priceCurrencyId, securityCurrencyId, date);
        sellPrice = convertPrice(sellPrice, priceCurrencyId, securityCurrencyId, date);
    }
    // Example: asked for a Sunday with the last price on Friday, `date` becomes that Friday.
    if (priceDate.isValid())
        date = priceDate;
    return buy;
}

Money VxWertpapier::GetPriceAt(const QDate &date, Money &sellPrice)
{
    // Works on a copy so the caller's date is not moved to the price date.
    QDate copy = date;
    return FindPrice(copy, sellPrice);
}

Money VxWertpapier::GetPriceAt(const QDate &date)
{
    Money sell;
    return GetPriceAt(date, sell);
}

VxWertpapierKurs *VxWertpapier::GetPrices()
{
    // Created once and linked by the price's security key to this security's key; unlike the type,
    // currency and holdings getters, this one does not call RefreshDetail.
    if (!m_prices)
        m_prices =
            addSecurityRelated<VxWertpapierKurs>(*this, KursTable, KursWPId, WPId, KursTable);
    return m_prices;
}

CDbTable *VxWertpapier::GetSecurityType()
{
    // The type table is owned here and related through the security's type key; RefreshDetail on
    // every call makes it follow the current security row.
    if (!m_type) {
        m_type = CDbTable::CreateForTable(WPArtTable, true, true);
        m_type->SelectAllColumns();
        AddRelation(m_type.get(), WPArtId, WPArtIdColumn, WPArtTable);
    }
    RefreshDetail(m_type.get());
    return m_type.get();
}

VxWhrg *VxWertpapier::GetCurrency()
{
    // Created once as the registered currency class and related through the security's currency
    // key, then refreshed on every call.
    if (!m_currency)
        m_currency =
            addSecurityRelated<VxWhrg>(*this, CurrencySchema::WhrgTable, CurrencySchema::WhrgId,
                                       WPWhrgId, CurrencySchema::WhrgTable);
    RefreshDetail(m_currency);
    return m_currency;
}

CDbTable *VxWertpapier::GetHoldings()
{
    // Every holding whose security key matches this security's key; owned here and refreshed on
    // every call.
    if (!m_holdings) {
        m_holdings = CDbTable::CreateForTable(PersWPTable, true, true);
        m_holdings->SelectAllColumns();
        AddRelation(m_holdings.get(), PersWPWPId, WPId, PersWPTable);
    }
    RefreshDetail(m_holdings.get());
    return m_holdings.get();
}

int VxWertpapier::GetId() const
{
    return FieldInt(*this, WPId);
}

QString VxWertpapier::GetName() const
{
    return FieldText(*this, WPBez);
}

QString VxWertpapier::GetIsin() const
{
    return FieldText(*this, WPISIN);
}

QString VxWertpapier::GetWkn() const
{
    return FieldText(*this, WPWKN);
}

QString VxWertpapier::GetSymbol() const
{
    return FieldText(*this, WPSymbol);
}

int VxWertpapier::GetTypeId() const
{
    return FieldInt(*this, WPArtIdColumn);
}

int VxWertpapier::GetCurrencyId() const
{
    return FieldInt(*this, WPWhrgId);
}

int VxWertpapier::GetRiskClassId() const
{
    return FieldInt(*this, WPRisikoklasseId);
}

Money VxWertpapier::GetInterestRate() const
{
    const CField *field = FindField(WPZinssatz);
    // A missing or Null interest rate field reads as 0.
    return field && !field->IsNull() ? Var::toMoney(field->Value()) : Money();
}

int VxWertpapier::GetPriceUpdateFlag() const
{
    return FieldInt(*this, WPKursupdate);
}

void VxWertpapier::SetId(int id)
{
    SetFieldByName(*this, WPId, id);
}

void VxWertpapier::SetName(const QString &name)
{
    SetFieldByName(*this, WPBez, name);
}

void VxWertpapier::SetIsin(const QString &isin)
{
    SetFieldByName(*this, WPISIN, isin);
}

void VxWertpapier::SetWkn(const QString &wkn)
{
    SetFieldByName(*this, WPWKN, wkn);
}

void VxWertpapier::SetKag(const QString &kag)
{
    SetFieldByName(*this, WPKAG, kag);
}

void VxWertpapier::SetFundManager(const QString &manager)
{
    SetFieldByName(*this, WPFondsmanager, manager);
}

void VxWertpapier::SetTypeId(int typeId)
{
    SetFieldByName(*this, WPArtIdColumn, typeId);
}

void VxWertpapier::SetCurrencyId(int currencyId)
{
    SetFieldByName(*this, WPWhrgId, currencyId);
}

void VxWertpapier::SetFocusId(int focusId)
{
    SetFieldByName(*this, WPSchwerpunktId, focusId);
}

void VxWertpapier::SetRegionId(int regionId)
{
    SetFieldByName(*this, WPRegionId, regionId);
}

void VxWertpapier::SetPriceUpdateFlag(int flag)
{
    SetFieldByName(*this, WPKursupdate, flag);
}

void VxWertpapier::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The new row draws its key from the number counter of the securities table and starts with
    // the price update flag at 0.
    SetId(GetNextNumber(WPTable, false));
    SetPriceUpdateFlag(0);
}

void VxWertpapier::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // A security without a type row keeps both fields; with one, a fixed-interest flag of 0 clears
    // the interest rate and a region flag of 0 clears the region.
    CDbTable *type = GetSecurityType();
    if (type->IsEmpty())
        return;
    if (FieldInt(*type, WPArtFestverz) == 0)
        SetFieldByName(*this, WPZinssatz, Var::null());
    if (FieldInt(*type, WPArtRegion) == 0)
        SetFieldByName(*this, WPRegionId, Var::null());
}

void VxWertpapier::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    const QString &name = field.FieldName();
    // Only the interest rate and the front-end load are clamped, their names compared ignoring
    // case.
    if (name.compare(WPZinssatz, Qt::CaseInsensitive) != 0 &&
        name.compare(WPAusgabeaufschlag, Qt::CaseInsensitive) != 0)
        return;
    if (field.IsNull())
        return;
    const Money value = Var::toMoney(field.Value());
    // Clamps to 0..100: 120 becomes 100, -5 becomes 0; a Null value stays Null.
    if (value > Money::fromInt(100))
        field.SetValue(Var::fromMoney(Money::fromInt(100)));
    else if (value < Money())
        field.SetValue(Var::fromMoney(Money()));
}

// --- VxWertpapierKurs ---------------------------------------------------------------------------

VxWertpapierKurs::VxWertpapierKurs(QObject *parent) : CDbTable(parent)
{
    SetTableName(KursTable);
    SelectAllColumns();
}

VxWertpapier *VxWertpapierKurs::GetSecurity()
{
    // When this price table is a detail of a security table, that master is the security;
    // otherwise a related security table is created once and refreshed on every call.
    if (CDbTableRelation *relation = MasterRelation()) {
        if (auto *master = dynamic_cast<VxWertpapier *>(relation->Master))
            return master;
    }
    if (!m_security)
        m_security = addSecurityRelated<VxWertpapier>(*this, WPTable, WPId, KursWPId, WPTable);
    RefreshDetail(m_security);
    return m_security;
}

VxWhrg *VxWertpapierKurs::GetCurrency()
{
    if (!m_currency)
        m_currency =
            addSecurityRelated<VxWhrg>(*this, CurrencySchema::WhrgTable, CurrencySchema::WhrgId,
                                       KursWhrgId, CurrencySchema::WhrgTable);
    RefreshDetail(m_currency);
    return m_currency;
}

void VxWertpapierKurs::CheckPriceLimits()
{
    // Nothing is checked without a row, a buy price or a valid price date.
    if (IsEmpty())
        return;
    const CField *buyField = FindField(KursAnkauf);
    if (!buyField || buyField->IsNull() || !GetDate().isValid())
        return;
    const QDate priceDate = GetDate();
    const int priceCurrencyId = FieldInt(*this, KursWhrgId);
    VxWertpapier *security = GetSecurity();
    const int securityCurrencyId = security->IsEmpty() ? 0 : security->GetCurrencyId();

    // The rate in the security's currency, as the limits are.
    Money rate = GetBuyPrice();
    // Converted at the price date, whereas FindPrice converts at the date asked for.
    if (priceCurrencyId > 0 && priceCurrencyId != securityCurrencyId)
        rate = convertPrice(rate, priceCurrencyId, securityCurrencyId, priceDate);

    // Holdings of this security with limits switched on (flag 1) whose lower limit is above the
    // rate or upper limit below it, joined to account and person for the person and user keys, in
    // holding key order. Example: limits 50 and 80 match a rate of 45 but not a rate of 60.
    std::unique_ptr<CDbTable> holdings = CDbTable::CreateForTable(PersWPTable, false, false);
    holdings->SelectAllColumns();
    CStmt &stmt = *holdings->Stmt();
    const QString holdingAlias = holdings->TableAlias();
    stmt.AddJoin(PersonsSchema::PersKtoTable, StmtJoinType::Inner, holdingAlias,
                 PersonsSchema::PersKtoTable, PersWPKtoId, PersonsSchema::PersKtoId);
    // Joined beside the account, not inside its join: SQLite knows no nested joins.
    stmt.AddJoin(
        PersonTable, StmtJoinType::Inner, holdingAlias, PersonTable,
        QStringLiteral("2|%1.%2").arg(PersonsSchema::PersKtoTable, PersonsSchema::PersKtoPersId),
        PersonId);
    stmt.AddAttribute(QStringLiteral("PersId"))
        ->AddItem(StmtItemKind::Column, PersonTable, PersonId);
    stmt.AddAttribute(QStringLiteral("UserId"))
        ->AddItem(StmtItemKind::Column, PersonTable, PersonMitarbId);
    for (const QString &column :
         {PersWPWPId, PersWPKursgrenzen, PersWPKursuntergrenze, PersWPKursobergrenze})
        ensureColumn(*holdings, holdingAlias, column);
    stmt.SetLiteral(QStringLiteral("Val_WPId"), GetSecurityId());
    stmt.SetLiteral(QStringLiteral("Val_RateRestriction"), 1);
    stmt.SetLiteral(QStringLiteral("Val_Rate"), Var::fromMoney(rate));
    stmt.AddCondition(PersWPWPId, QStringLiteral("="), QStringLiteral("Val_WPId"));
    stmt.AddCondition(PersWPKursgrenzen, QStringLiteral("="),
                      QStringLiteral("Val_RateRestriction"));
    // A Null limit never matches its comparison.
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(PersWPKursuntergrenze, QStringLiteral(">"), QStringLiteral("Val_Rate"));
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(PersWPKursobergrenze, QStringLiteral("<"), QStringLiteral("Val_Rate"));
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    stmt.AddSort(PersWPId);
    holdings->Reopen();

    // One follow-up for each matching holding; a limit column that is missing passes Null.
    for (holdings->First(); !holdings->Eof(); holdings->Next()) {
        const CField *lower = holdings->FindField(PersWPKursuntergrenze);
        const CField *upper = holdings->FindField(PersWPKursobergrenze);
        WriteLimitFollowUp(
            FieldInt(*holdings, PersWPId), FieldInt(*holdings, QStringLiteral("PersId")),
            FieldInt(*holdings, QStringLiteral("UserId")), upper ? upper->Value() : Var::null(),
            lower ? lower->Value() : Var::null());
    }
}

// Looks for the one-off price-limit follow-up of this holding, person, price date and user, edits
// the first one found or appends a new one, and posts it. Checking the same day again therefore
// rewrites that follow-up's text instead of adding another.
void VxWertpapierKurs::WriteLimitFollowUp(int holdingId, int personId, int userId,
                                          const Variant &upper, const Variant &lower)
{
    using namespace FollowUpSchema;
    const QDate priceDate = GetDate();
    if (!priceDate.isValid())
        return;
    // The class registered for the follow-up table when there is one, else a plain table of it.
    std::unique_ptr<CDbTable> followUps = CreateDbTableByClassName(WVLTable);
    if (!followUps)
        followUps = CDbTable::CreateForTable(WVLTable);
    CDbTable &wvl = *followUps;
    // Selects all columns only when no attributes were set up yet.
    if (wvl.Stmt()->Attributes().empty())
        wvl.SelectAllColumns();
    const QString alias = wvl.TableAlias();
    for (const QString &column :
         {WVLBetId, WVLPersId, WVLDatumVon, WVLBetTyp, WVLIntervallId, WVLArtIdColumn, WVLUserId})
        ensureColumn(wvl, alias, column);
    CStmt &stmt = *wvl.Stmt();
    // Every value bound, the date as a date.
    stmt.SetLiteral(QStringLiteral("Val_InvId"), holdingId);
    stmt.SetLiteral(QStringLiteral("Val_PersId"), personId);
    stmt.SetLiteral(QStringLiteral("Val_DateFrom"), priceDate);
    stmt.SetLiteral(QStringLiteral("Val_InvType"), BetTypWertpapier);
    stmt.SetLiteral(QStringLiteral("Val_IntervId"), MasterDataSchema::IntervallEinmalig);
    stmt.SetLiteral(QStringLiteral("Val_WVLTypeId"), WVLArtKursgrenzen);
    stmt.AddCondition(WVLBetId, QStringLiteral("="), QStringLiteral("Val_InvId"));
    stmt.AddCondition(WVLPersId, QStringLiteral("="), QStringLiteral("Val_PersId"));
    stmt.AddCondition(WVLDatumVon, QStringLiteral("="), QStringLiteral("Val_DateFrom"));
    stmt.AddCondition(WVLBetTyp, QStringLiteral("="), QStringLiteral("Val_InvType"));
    stmt.AddCondition(WVLIntervallId, QStringLiteral("="), QStringLiteral("Val_IntervId"));
    stmt.AddCondition(WVLArtIdColumn, QStringLiteral("="), QStringLiteral("Val_WVLTypeId"));
    // A user key below 1 matches only follow-ups whose user is Null.
    if (userId >= 1) {
        stmt.SetLiteral(QStringLiteral("Val_UserId"), userId);
        stmt.AddCondition(WVLUserId, QStringLiteral("="), QStringLiteral("Val_UserId"));
    } else {
        stmt.AddCondition(WVLUserId, QString(), QString(), StmtCondKind::IsNull);
    }
    wvl.Reopen();

    if (wvl.IsEmpty()) {
        wvl.Append();
    } else {
        wvl.First();
        wvl.Edit();
    }
    // Without a user the field is left alone: Null on a found row by the condition above.
    if (userId > 0)
        SetFieldByName(wvl, WVLUserId, userId);
    SetFieldByName(wvl, WVLBetId, holdingId);
    SetFieldByName(wvl, WVLPersId, personId);
    SetFieldByName(wvl, WVLDatumVon, priceDate);
    SetFieldByName(wvl, WVLBetTyp, BetTypWertpapier);
    SetFieldByName(wvl, WVLIntervallId, MasterDataSchema::IntervallEinmalig);
    SetFieldByName(wvl, WVLArtIdColumn, WVLArtKursgrenzen);
    SetFieldByName(wvl, WVLBetreff, LimitSubject);
    SetFieldByName(wvl, WVLText, BuildLimitText(upper, lower));
    wvl.Post();
}

QString VxWertpapierKurs::BuildLimitText(const Variant &upper, const Variant &lower)
{
    // Three lines joined by CR LF: the current price with the code of the price's currency, or the
    // security's code when the price has none; then the lower and upper limits with the security's
    // currency code.
    const CFormatSettings &german = CFormatSettings::german();
    VxWertpapier *security = GetSecurity();
    const QString securityCode =
        security->IsEmpty() ? QString() : currencyCode(security->GetCurrencyId());
    const auto withCode = [](const QString &text, const QString &code) {
        return code.isEmpty() ? text : text + u' ' + code;
    };
    // A limit that is not set shows as nothing.
    const auto limit = [&](const Variant &value) {
        // An unset or empty limit gives an empty value after its label.
        return Var::isNullOrEmpty(value)
                   ? QString()
                   : withCode(german.formatMoney(Var::toMoney(value), -1), securityCode);
    };
    const int priceCurrencyId = FieldInt(*this, KursWhrgId);
    const QString priceCode = priceCurrencyId > 0 ? currencyCode(priceCurrencyId) : securityCode;
    const QString lines[] = {
        QStringLiteral("aktueller Kurs: ") +
            withCode(german.formatMoney(GetBuyPrice(), -1), priceCode),
        QStringLiteral("Minimalkurs: ") + limit(lower),
        QStringLiteral("Maximalkurs: ") + limit(upper),
    };
    return lines[0] + QStringLiteral("\r\n") + lines[1] + QStringLiteral("\r\n") + lines[2];
}

int VxWertpapierKurs::GetId() const
{
    return FieldInt(*this, KursId);
}

int VxWertpapierKurs::GetSecurityId() const
{
    return FieldInt(*this, KursWPId);
}

QDate VxWertpapierKurs::GetDate() const
{
    return FieldDate(*this, KursDatum);
}

Money VxWertpapierKurs::GetBuyPrice() const
{
    const CField *field = FindField(KursAnkauf);
    return field && !field->IsNull() ? Var::toMoney(field->Value()) : Money();
}

void VxWertpapierKurs::SetId(int id)
{
    SetFieldByName(*this, KursId, id);
}

void VxWertpapierKurs::SetSecurityId(int securityId)
{
    SetFieldByName(*this, KursWPId, securityId);
}

void VxWertpapierKurs::SetDate(const QDate &date)
{
    SetFieldByName(*this, KursDatum, date);
}

void VxWertpapierKurs::SetBuyPrice(Money price)
{
    SetFieldByName(*this, KursAnkauf, Var::fromMoney(price));
}

void VxWertpapierKurs::SetSellPrice(Money price)
{
    SetFieldByName(*this, KursVerkauf, Var::fromMoney(price));
}

void VxWertpapierKurs::SetCurrencyId(int currencyId)
{
    // A key of 0 or below is stored as Null, which FindPrice and CheckPriceLimits treat as the
    // security's own currency.
    SetFieldByName(*this, KursWhrgId, currencyId > 0 ? Variant(currencyId) : Var::null());
}

void VxWertpapierKurs::StartTransaction()
{
    CDbTable::StartTransaction();
    // A new unit starts with no pending keys, so keys of an earlier unit are never checked in it.
    m_pendingKeys.clear();
}

void VxWertpapierKurs::RollbackTransaction()
{
    CDbTable::RollbackTransaction();
    // The keys of a rolled-back unit are dropped with it.
    m_pendingKeys.clear();
}

void VxWertpapierKurs::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The new price draws its key from the number counter of the price table.
    SetId(GetNextNumber(KursTable, false));
}

void VxWertpapierKurs::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Recorded here for AfterPostHook, which acts only on posts that changed the row.
    m_modifiedAtPost = IsRecordModified();
}

void VxWertpapierKurs::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (!m_modifiedAtPost)
        return;
    m_modifiedAtPost = false;
    // Within a transaction the key is only remembered, once each as text, and checked in
    // DoBeforeServerCommit; outside one the limits are checked at once.
    if (InTransaction()) {
        const QString key = QString::number(GetId());
        if (!m_pendingKeys.contains(key))
            m_pendingKeys << key;
        return;
    }
    CheckPriceLimits();
}

// The follow-ups belong to the unit of the prices: written in its server transaction before its
// COMMIT, so that no price is stored without them. The keys are kept until the unit is stored,
// for the next save of a unit the database refused.
void VxWertpapierKurs::DoBeforeServerCommit()
{
    CDbTable::DoBeforeServerCommit();
    checkPendingPrices();
}

void VxWertpapierKurs::DoTransactionCommited()
{
    // The unit is stored, so its keys are no longer pending.
    m_pendingKeys.clear();
    CDbTable::DoTransactionCommited();
}

void VxWertpapierKurs::checkPendingPrices()
{
    if (m_pendingKeys.isEmpty() || IsEmpty())
        return;
    // Works on a copy of the keys and comes back to the current row when it leaves, even by an
    // exception.
    const QStringList keys = m_pendingKeys;
    const CBookmark position = GetBookmark();
    auto back = MakeCleanupGuard([&] {
        if (BookmarkValid(position))
            GotoBookmark(position);
    });
    for (const QString &key : keys) {
        // Each key is located in this table; a key no longer found is skipped.
        if (Locate(KursId, key.toInt()))
            CheckPriceLimits();
    }
}

void RegisterSecuritiesTableClasses()
{
    // Both classes under their table names, the names addSecurityRelated passes for securities and
    // prices.
    RegisterDbTableClass<VxWertpapier>(WPTable);
    RegisterDbTableClass<VxWertpapierKurs>(KursTable);
}
