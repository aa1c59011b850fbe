/*
 * Fetches security prices and currency exchange rates from web pages and stores them as the row of
 * today. The base class holds the price-source definitions sorted by id and a small in-memory
 * table of types, filled on first use by the subclass's FillTypes, each type carrying the id of
 * its source. Run walks the types, places the sources on the type's source and calls the
 * subclass's UpdateType. UpdateType opens its items and runs one store step per item: fill the URL
 * placeholders, fetch and parse the page, read numbers at the marked positions, then edit or
 * append today's row and post it. An item that fails is recorded in m_failures and the next item
 * goes on; a VxError outside an item ends the run and reaches OnError.
 */
#include "integration/VxSstBenutzer.h"

#include "Clock.h"
#include "HtmlDocument.h"
#include "Money.h"
#include "VxError.h"
#include "WebBrowser.h"
#include "app/CAppManager.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxWertpapiere.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxKursUpdateDef.h"
#include "persons/CurrencySchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"
#include "support/AppFolders.h"
#include "support/CHTTPReqResp.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"

#include <QSqlQuery>

#include <cmath>

namespace {

int currentUserId()
{
    // Without an app manager the user id is 0.
    const CAppManager *app = GetAppManager();
    return app ? app->GetUserId() : 0;
}

} // namespace

// --- VxSstBenutzerBase ---------------------------------------------------------------------------

VxSstBenutzerBase::VxSstBenutzerBase() : m_sources(std::make_unique<VxKursUpdateDef>())
{
    CStmt &stmt = *m_sources->Stmt();
    // Run finds a source by its id through FindSortedPosition, which needs this sort by id.
    stmt.AddSort(IntegrationSchema::KUDefId);
    m_sources->Reopen();
    // Read once, at construction; a null or empty parameter leaves the IDXWHRG placeholder empty.
    const Variant index = GetParamValue(QStringLiteral("PrmIdxWhrg"), currentUserId());
    m_indexCurrency = Var::isNullOrEmpty(index) ? QString() : index.toString();
}

VxSstBenutzerBase::~VxSstBenutzerBase() = default;

QString VxSstBenutzerBase::MissingSourceText()
{
    return QStringLiteral("Gewählte Definition wurde nicht gefunden");
}

QString VxSstBenutzerBase::NoPlaceholdersText(const QString &source)
{
    return QStringLiteral("Die Adresse der Kursquelle „%1“ enthält keine Platzhalter.").arg(source);
}

QString VxSstBenutzerBase::NoPositionsText(const QString &source)
{
    return QStringLiteral("Für die Kursquelle „%1“ sind keine Werte auf der Seite gekennzeichnet.")
        .arg(source);
}

QString VxSstBenutzerBase::EmptyPageText(const QString &url)
{
    return QStringLiteral("Die Seite %1 ist leer.").arg(url);
}

QString VxSstBenutzerBase::NoValueText(const QString &url)
{
    return QStringLiteral("Auf der Seite %1 steht an den gekennzeichneten Stellen keine Zahl.")
        .arg(url);
}

CDbTable *VxSstBenutzerBase::GetTypes()
{
    // Built once, as a table without a database table name, with the columns type id, caption and
    // source id; First leaves the cursor on the first type.
    if (!m_types) {
        m_types = CDbTable::CreateForTable(QString(), false, false);
        m_types->AddColumn(ColArtId, CFieldType::Integer);
        m_types->AddColumn(ColArtBez, CFieldType::Text, 50);
        m_types->AddColumn(ColDefId, CFieldType::Integer);
        m_types->CreateDataSetFromColumns();
        FillTypes();
        m_types->First();
    }
    return m_types.get();
}

void VxSstBenutzerBase::appendType(int id, const QString &caption, const Variant &sourceId)
{
    CDbTable &types = *m_types;
    types.Append();
    SetFieldByName(types, ColArtId, id);
    SetFieldByName(types, ColArtBez, caption);
    SetFieldByName(types, ColDefId, sourceId);
    types.Post();
}

Variant VxSstBenutzerBase::sourceIdOf(const Variant &paramValue)
{
    // A source id may come with spaces: " 12 " gives 12, while text that is no integer gives null,
    // and Run skips a type whose source is null.
    if (Var::isNullOrEmpty(paramValue))
        return Var::null();
    bool ok = false;
    const int id = paramValue.toString().trimmed().toInt(&ok);
    return ok ? Variant(id) : Var::null();
}

void VxSstBenutzerBase::reportError(const QString &message)
{
    // The message is always traced; OnError is optional.
    WriteTrace(QStringLiteral("Kursupdate: ") + message);
    if (OnError)
        OnError(message);
}

bool VxSstBenutzerBase::Run()
{
    bool result = false;
    m_stored = 0;
    m_failures.clear();
    // A pending edit of a type (such as a changed source) is posted first, so the loop reads
    // posted values.
    CDbTable &types = *GetTypes();
    if (types.IsEditing())
        types.Post();
    try {
        // Example: with two types, one without a source and one updated with no failed item, the
        // result is true; with every source null it stays false.
        for (types.First(); !types.Eof(); types.Next()) {
            if (OnTypeStarted)
                OnTypeStarted(*this);
            const Variant sourceId = types.FieldByName(ColDefId).Value();
            if (Var::isNullOrEmpty(sourceId))
                continue;
            int position = 0;
            // A source id that no definition has ends the whole run, not just this type.
            if (!m_sources->FindSortedPosition(IntegrationSchema::KUDefId, sourceId, position))
                throw VxError(MissingSourceText());
            m_sources->SetRecNo(position);
            UpdateType();
            result = true;
        }
    } catch (const VxError &e) {
        // A VxError also skips every remaining type; other exception types are not caught here.
        reportError(e.message());
        result = false;
    }
    // An item left out is a failure of the run, never a success.
    return result && m_failures.isEmpty();
}

void VxSstBenutzerBase::checkSource()
{
    // Checked before the items of a type, so a source without placeholders or marked positions
    // stops the run once instead of failing every item.
    VxKursUpdateDef &source = *m_sources;
    const QString sourceName = FieldText(source, IntegrationSchema::KUDefBez);
    if (Var::isNullOrEmpty(source.GetPlaceholderNames()))
        throw VxError(NoPlaceholdersText(sourceName));
    if (source.GetPositions()->IsEmpty())
        throw VxError(NoPositionsText(sourceName));
}

void VxSstBenutzerBase::editRowOfDay(CDbTable &rows, const QString &dateColumn, const QDate &day)
{
    // A second update on the same day therefore overwrites that day's row; the cursor is left on
    // the found row or on the appended one.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (FieldDate(rows, dateColumn) == day) {
            rows.Edit();
            return;
        }
    }
    rows.Append();
}

void VxSstBenutzerBase::postItemRow(CDbTable &table)
{
    try {
        table.Post();
    } catch (const VxError &) {
        // The item fails; the next one starts from a table that is not being edited.
        table.Cancel();
        // Rethrown so that runItem records the message as the reason for this item.
        throw;
    }
}

void VxSstBenutzerBase::runItem(const std::function<bool()> &update)
{
    // GetSourceValues sets m_lastUrl; if an item fails before its page is fetched, the URL in
    // NoValueText stays empty.
    m_lastUrl.clear();
    QString reason;
    try {
        if (update()) {
            ++m_stored;
            return;
        }
        // A false result means the page was read but held no usable number at the marked places.
        reason = NoValueText(m_lastUrl);
    } catch (const VxError &e) {
        reason = e.message();
    }
    // The entry reads as the item name, a colon and the reason; Run reports false as long as any
    // entry exists.
    const QString entry = GetCurrentItemName() + QStringLiteral(": ") + reason;
    WriteTrace(QStringLiteral("Kursupdate: nicht aktualisiert: ") + entry);
    m_failures << entry;
}

Variant VxSstBenutzerBase::GetSourceValues(const QStringList &names)
{
    VxKursUpdateDef &source = *m_sources;
    const QString sourceName = FieldText(source, IntegrationSchema::KUDefBez);
    const Variant placeholders = source.GetPlaceholderNames();
    if (Var::isNullOrEmpty(placeholders))
        throw VxError(NoPlaceholdersText(sourceName));
    // Every placeholder of the source gets its value from the subclass's GetPlaceholderValue; a
    // name it does not know gets an empty value.
    for (const QVariant &name : placeholders.toList()) {
        QString value;
        GetPlaceholderValue(name.toString(), value);
        source.SetPlaceholderValue(name.toString(), value);
    }
    QString url;
    source.GetExpandedUrl(url);
    m_lastUrl = url;
    const QByteArray page = FetchPageText(url);
    if (page.isEmpty())
        throw VxError(EmptyPageText(url));
    // Unlike checkSource, this check comes after the page has been fetched.
    if (source.GetPositions()->IsEmpty())
        throw VxError(NoPositionsText(sourceName));
    const HtmlDocument document = HtmlDocument::Parse(page);
    QVariantList values;
    // The result runs parallel to names: a name without a marked location, or with no number at
    // it, gives null at its place.
    for (const QString &name : names) {
        const QString path = FindValueLocation(name);
        values << (path.isEmpty() ? Var::null() : ReadValueAtLocation(document, path));
    }
    return Variant(values);
}

QByteArray FetchPriceWebPage(const QString &url)
{
    // The address is checked before any request is made.
    CheckWebAddress(url);
    CHTTPReqResp http;
    // The request goes out without user name, password or proxy, within the page size and total
    // time limits read under the price-update settings key.
    http.SetUserName(QString());
    http.SetPassword(QString());
    http.SetProxy(QString());
    http.ApplyLimitSettings(PriceUpdateSettingsKey, PriceUpdateMaxPageBytes,
                            PriceUpdateTotalTimeoutMs);
    http.SetURL(url);
    QByteArray body;
    http.ExecuteGet(body, CHTTPReqResp::DefaultReceiveTimeoutMs);
    return body;
}

QByteArray VxSstBenutzerBase::FetchPageText(const QString &url)
{
    return FetchPriceWebPage(url);
}

QString VxSstBenutzerBase::FindValueLocation(const QString &name)
{
    return m_sources->FindPosition(FindPriceUpdateValueId(name));
}

bool VxSstBenutzerBase::ReadNumber(const QString &text, double &value)
{
    // Text that neither parser accepts counts as no number, just like empty text.
    if (text.isEmpty() || !(TryParseFloatAnyFormat(text, value) || TryParseFloatDot(text, value)))
        return false;
    // A page's digits are input: a number no price or rate column can hold is none (a fixed-
    // point amount would overflow).
    return std::isfinite(value) && std::abs(value) < MaxPageNumber;
}

Variant VxSstBenutzerBase::ReadValueAtLocation(const HtmlDocument &document, const QString &path)
{
    const HtmlNode *element = document.FindByPath(path);
    double number = 0;
    // A path that matches no element gives null, the same as text that is not a number.
    if (!element || !ReadNumber(element->InnerText(), number))
        return Var::null();
    return Variant(number);
}

void VxSstBenutzerBase::GetCurrentTypeName(QString &name)
{
    // Empty while the types are not built, not open or empty.
    name.clear();
    if (m_types && m_types->Active() && !m_types->IsEmpty())
        name = FieldText(*m_types, ColArtBez);
}

void VxSstBenutzerBase::GetPlaceholderValue(const QString &name, QString &value)
{
    // Only IDXWHRG is known here; any other name gives an empty value.
    value = name == QLatin1String("IDXWHRG") ? m_indexCurrency : QString();
}

// --- VxSstBenutzerWPKurs -------------------------------------------------------------------------

VxSstBenutzerWPKurs::VxSstBenutzerWPKurs() : m_securities(std::make_unique<VxWertpapier>())
{
    using namespace SecuritiesSchema;
    // Only securities marked for the price update or held by some person.
    CDbTable &securities = *m_securities;
    // The condition built below is (Kursupdate = 1 OR EXISTS a person-security row whose security
    // id equals WPId), with the brackets keeping the OR together as one term.
    CStmt &stmt = *securities.Stmt();
    const QString alias = QStringLiteral("pwp");
    auto held = std::make_unique<CStmt>(StmtKind::Select);
    held->SetTable(PersWPTable, alias);
    held->AddAttribute(PersWPWPId)->AddItem(StmtItemKind::Column, alias, PersWPWPId);
    // Links the sub-select to the outer row, so EXISTS is tested for each security.
    held->LinkTable(&stmt, alias, securities.TableAlias(), PersWPWPId, WPId);
    const QString heldName = QStringLiteral("Stmt_VxPersWP");
    stmt.AddAttribute(heldName, true)->AddItem(StmtItemKind::SubStmt, QString(), std::move(held));
    stmt.SetLiteral(QStringLiteral("Val_VxWPKursupdate"), 1);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open, true);
    stmt.AddCondition(WPKursupdate, QStringLiteral("="), QStringLiteral("Val_VxWPKursupdate"),
                      StmtCondKind::Compare, true);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or, true);
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), heldName, StmtCondKind::Compare, true);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close, true);
    stmt.AddSort(WPId);
}

VxSstBenutzerWPKurs::~VxSstBenutzerWPKurs() = default;

void VxSstBenutzerWPKurs::FillTypes()
{
    using namespace SecuritiesSchema;
    // Every type row is collected first and appended only once the read has finished.
    QList<QPair<int, QString>> rows;
    VxPreparedRead::Run(
        QStringLiteral("VxSstBenutzerWPKurs.Types"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(WPArtTable, WPArtTable);
            stmt->AddAttribute(WPArtId)->AddItem(StmtItemKind::Column, WPArtTable, WPArtId);
            stmt->AddAttribute(WPArtBez)->AddItem(StmtItemKind::Column, WPArtTable, WPArtBez);
            stmt->AddSort(WPArtId);
            return stmt;
        },
        {},
        [&](const QSqlQuery &row) {
            rows.append({row.value(0).toInt(), row.value(1).toString()});
        });
    for (const auto &[id, caption] : rows) {
        const QString param = GetPriceSourceParamName(id);
        // A type without a parameter name, or with a parameter that holds no integer, gets a null
        // source and is skipped by Run.
        const Variant source =
            param.isEmpty() ? Variant() : sourceIdOf(GetParamValue(param, currentUserId()));
        appendType(id, caption, source);
    }
}

void VxSstBenutzerWPKurs::UpdateType()
{
    using namespace SecuritiesSchema;
    CDbTable &types = *GetTypes();
    VxWertpapier &securities = *m_securities;
    CStmt &stmt = *securities.Stmt();
    // Replaces the type condition of the previous type, then limits the securities to the current
    // type id.
    stmt.ClearConditions(false);
    stmt.SetLiteral(QStringLiteral("Val_ArtId"), FieldInt(types, ColArtId));
    stmt.AddCondition(WPArtIdColumn, QStringLiteral("="), QStringLiteral("Val_ArtId"));
    securities.Reopen();
    if (OnItemsOpened)
        OnItemsOpened(*this);
    VxKursUpdateDef &source = *Sources();
    // A type with no securities never checks its source, so a faulty source raises nothing there.
    if (!securities.IsEmpty())
        checkSource();
    for (securities.First(); !securities.Eof(); securities.Next()) {
        if (OnItemStarted)
            OnItemStarted(*this);
        // Each security succeeds or fails on its own through runItem.
        runItem([&] { return storePrices(source); });
    }
}

bool VxSstBenutzerWPKurs::storePrices(VxKursUpdateDef &source)
{
    using namespace SecuritiesSchema;
    const QDate today = Clock::Today();
    VxWertpapier &securities = *m_securities;
    const Variant values = GetSourceValues({QStringLiteral("AP"), QStringLiteral("RP")});
    if (Var::isNullOrEmpty(values))
        return false;
    const QVariantList list = values.toList();
    // Missing list entries read as null, so a short list works like null values.
    const QVariant ap = list.value(0);
    const QVariant rp = list.value(1);
    if (Var::isNullOrEmpty(ap) && Var::isNullOrEmpty(rp))
        return false;
    VxWertpapierKurs &prices = *securities.GetPrices();
    editRowOfDay(prices, SecuritiesSchema::KursDatum, today);
    prices.SetDate(today);
    prices.SetSecurityId(securities.GetId());
    const int sourceCurrency = source.GetCurrencyId();
    // The source's own currency wins only when the source does not use the security's currency and
    // its id is above 0; otherwise the security's currency is stored.
    prices.SetCurrencyId(!source.UsesSecurityCurrency() && sourceCurrency > 0
                             ? sourceCurrency
                             : securities.GetCurrencyId());
    // A single price fills both sides: with AP null and RP 12.5, both sell and buy become 12.5.
    const QVariant sell = Var::isNullOrEmpty(ap) ? rp : ap;
    const QVariant buy = Var::isNullOrEmpty(rp) ? ap : rp;
    if (!Var::isNullOrEmpty(sell))
        prices.SetSellPrice(Money::fromDouble(sell.toDouble()));
    if (!Var::isNullOrEmpty(buy))
        prices.SetBuyPrice(Money::fromDouble(buy.toDouble()));
    // A row left with neither price is cancelled instead of stored and counts as no value.
    if (prices.FieldByName(KursAnkauf).IsNull() && prices.FieldByName(KursVerkauf).IsNull()) {
        prices.Cancel();
        return false;
    }
    postItemRow(prices);
    return true;
}

QString VxSstBenutzerWPKurs::GetCurrentItemName()
{
    VxWertpapier &security = *m_securities;
    // The WKN is preferred over the ISIN; with neither, the name stands alone.
    const QString key = !security.GetWkn().isEmpty() ? QStringLiteral("WKN ") + security.GetWkn()
                        : !security.GetIsin().isEmpty()
                            ? QStringLiteral("ISIN ") + security.GetIsin()
                            : QString();
    QString name =
        QStringLiteral("Wertpapier „%1“").arg(FieldText(security, SecuritiesSchema::WPBez));
    if (!key.isEmpty())
        name += QStringLiteral(" (%1)").arg(key);
    return name;
}

void VxSstBenutzerWPKurs::GetPlaceholderValue(const QString &name, QString &value)
{
    using namespace SecuritiesSchema;
    VxWertpapier &security = *m_securities;
    if (name == QLatin1String("WKN")) {
        value = security.GetWkn();
    } else if (name == QLatin1String("ISIN")) {
        value = security.GetIsin();
    } else if (name == QLatin1String("SYM")) {
        value = security.GetSymbol();
    } else if (name == QLatin1String("WHRG")) {
        VxWhrg *currency = m_securities->GetCurrency();
        // A code is given only when the security has a currency id above 0 and its currency row
        // exists.
        value = security.GetCurrencyId() > 0 && currency && !currency->IsEmpty()
                    ? currency->GetCode()
                    : QString();
    } else {
        VxSstBenutzerBase::GetPlaceholderValue(name, value);
    }
}

int VxSstBenutzerWPKurs::GetItemCount()
{
    // Gives 0 while the securities are not open.
    return m_securities->Active() ? m_securities->RecordCount() : 0;
}

// --- VxSstBenutzerWhrgKurs -----------------------------------------------------------------------

VxSstBenutzerWhrgKurs::VxSstBenutzerWhrgKurs() : m_currencies(std::make_unique<VxWhrg>())
{
    // The currencies are read in id order.
    m_currencies->Stmt()->AddSort(CurrencySchema::WhrgId);
}

VxSstBenutzerWhrgKurs::~VxSstBenutzerWhrgKurs() = default;

void VxSstBenutzerWhrgKurs::FillTypes()
{
    // A single type with id -1 stands for every currency; its source comes from the user's
    // PrmKUQWhrg parameter.
    appendType(-1, QStringLiteral("Währungen"),
               sourceIdOf(GetParamValue(QStringLiteral("PrmKUQWhrg"), currentUserId())));
}

void VxSstBenutzerWhrgKurs::UpdateType()
{
    VxWhrg &currencies = *m_currencies;
    currencies.Reopen();
    if (OnItemsOpened)
        OnItemsOpened(*this);
    QString indexCurrency;
    // The index currency is looked up through the base class, since this class's own override
    // answers differently only for WHRG.
    VxSstBenutzerBase::GetPlaceholderValue(QStringLiteral("IDXWHRG"), indexCurrency);
    bool checked = false;
    for (currencies.First(); !currencies.Eof(); currencies.Next()) {
        if (OnItemStarted)
            OnItemStarted(*this);
        // The index currency is skipped, and with only that currency present the source is never
        // checked.
        if (currencies.GetCode() == indexCurrency)
            continue;
        // The source is checked once, before the first currency that is updated.
        if (!checked)
            checkSource();
        checked = true;
        runItem([&] { return storeRate(); });
    }
}

bool VxSstBenutzerWhrgKurs::storeRate()
{
    const QDate today = Clock::Today();
    VxWhrg &currencies = *m_currencies;
    const Variant values = GetSourceValues({QStringLiteral("WHRG")});
    if (Var::isNullOrEmpty(values) || Var::isNullOrEmpty(values.toList().value(0)))
        return false;
    const double rate = values.toList().value(0).toDouble();
    VxWhrgKurs &rates = *currencies.GetRates();
    editRowOfDay(rates, CurrencySchema::KursDatum, today);
    rates.SetDate(today);
    rates.SetCurrencyId(currencies.GetId());
    const int units = FieldInt(currencies, CurrencySchema::WhrgAnzEinheiten);
    // With a unit count of 2 or more the value is multiplied: 0.75 with 100 units stores 75, while
    // a unit count of 0 or 1 keeps it as it stands.
    rates.SetRateInIndex(units < 2 ? rate : rate * units);
    postItemRow(rates);
    return true;
}

QString VxSstBenutzerWhrgKurs::GetCurrentItemName()
{
    // Used as the item part of a failure entry, for example the word Währung followed by the code.
    return QStringLiteral("Währung ") + m_currencies->GetCode();
}

void VxSstBenutzerWhrgKurs::GetPlaceholderValue(const QString &name, QString &value)
{
    // WHRG stands for the current currency's code; other names, such as IDXWHRG, go to the base
    // class.
    if (name == QLatin1String("WHRG"))
        value = m_currencies->GetCode();
    else
        VxSstBenutzerBase::GetPlaceholderValue(name, value);
}

int VxSstBenutzerWhrgKurs::GetItemCount()
{
    // Gives 0 while the currencies are not open.
    return m_currencies->Active() ? m_currencies->RecordCount() : 0;
}
