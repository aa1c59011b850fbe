/*
 * Imports fund master data, customer data and fund prices from the fund platform. Import runs the
 * parts in the order master, customers, prices; each part calls load (GetData, then
 * AddDataToXmlMgr) and then ReadRecords with its reader and the function that names a passed-over
 * record. VxSstNFOFondsStammdaten writes each "Fonds" record into the securities table, editing
 * the row found by ISIN or else by WKN and appending otherwise. VxSstNFOFondsKurs writes each
 * "Kurse" record into the price table in the same way, but only for a security that qualifies for
 * price updates. The readers keep their tables for their whole life, so every lookup rewrites the
 * conditions of the table's own statement before it reopens the table.
 */
#include "integration/VxSstNFOFondsMgr.h"

#include "VxError.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxWertpapiere.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxSstNFOFondsPerson.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"

using namespace SecuritiesSchema;

namespace {

// The element names of the records below the "XML" element; ReadRecords hands the reader only
// children named like these.
const QString CustomerRecord = QStringLiteral("Kundendaten");
const QString FundRecord = QStringLiteral("Fonds");
const QString PriceRecord = QStringLiteral("Kurse");

// The select returns the type, focus and region ids mapped to one platform category, in that
// column order; SetFundCategory reads values 0, 1 and 2 in that order. The category id is bound as
// argument 0.
std::unique_ptr<CStmt> fundCategoryStatement()
{
    using namespace IntegrationSchema;
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(NFKat2WPPropsTable, NFKat2WPPropsTable);
    for (const QString &column : {NFKat2WPPropWPArtId, NFKat2WPPropWPSwPId, NFKat2WPPropsWPRegId})
        VxPreparedRead::AddColumn(*stmt, column, NFKat2WPPropsTable);
    VxPreparedRead::AddCondition(*stmt, NFKat2WPPropsTable, NFKat2WPPropsNFKatId,
                                 QStringLiteral("="), QStringLiteral("Val_KatId"),
                                 VxPreparedRead::Arg(0));
    return stmt;
}

// Restricts the table to the rows whose column equals the value and reopens it; true when
// there is one.
bool findBy(CDbTable &table, const QString &column, const QString &literal, const Variant &value)
{
    CStmt &stmt = *table.Stmt();
    // The conditions of the previous lookup are dropped first; otherwise they would pile up across
    // records and restrict each new lookup further.
    stmt.ClearConditions(false);
    stmt.SetLiteral(literal, value);
    stmt.AddCondition(column, QStringLiteral("="), literal);
    table.Reopen();
    // When this returns true, the caller positions on the matching rows with First.
    return !table.IsEmpty();
}

// The present flag tells a missing element apart from an empty one: FindFund and
// FindPricedSecurity look up an ISIN only when its element exists, even if its text is empty.
QString childText(const QDomNode &node, const QString &name, bool &present)
{
    QDomNode child;
    present = VxSstNFObjBasis::FindChildNode(name, node, child);
    return present ? child.toElement().text() : QString();
}

// The name a passed-over record is reported under: what the user knows it by.
QString describeFund(const QDomNode &node)
{
    const QString name = VxSstNFObjBasis::ChildText(node, QStringLiteral("F_Name"));
    const QString isin = VxSstNFObjBasis::ChildText(node, QStringLiteral("F_Isin"));
    const QString wkn = VxSstNFObjBasis::ChildText(node, QStringLiteral("F_Wkn"));
    // The ISIN is preferred over the WKN. For example, a name "Alpha", no ISIN and WKN "X1" give
    // "Fonds „Alpha“ (WKN X1)".
    const QString key = !isin.isEmpty()  ? QStringLiteral("ISIN ") + isin
                        : !wkn.isEmpty() ? QStringLiteral("WKN ") + wkn
                                         : QString();
    if (name.isEmpty())
        return key.isEmpty() ? QStringLiteral("Fonds ohne Namen") : QStringLiteral("Fonds ") + key;
    return QStringLiteral("Fonds „%1“").arg(name) +
           (key.isEmpty() ? QString() : QStringLiteral(" (") + key + u')');
}

QString describePrice(const QDomNode &node)
{
    const QString isin = VxSstNFObjBasis::ChildText(node, QStringLiteral("K_Isin"));
    const QString wkn = VxSstNFObjBasis::ChildText(node, QStringLiteral("K_Wkn"));
    const QString day = VxSstNFObjBasis::ChildText(node, QStringLiteral("K_Datum"));
    // The ISIN is preferred. Without one, the WKN text is used as it is, and the date text is
    // appended as it was received.
    QString text = QStringLiteral("Kurs von ") + (!isin.isEmpty() ? QStringLiteral("ISIN ") + isin
                                                                  : QStringLiteral("WKN ") + wkn);
    if (!day.isEmpty())
        text += QStringLiteral(" vom ") + day;
    return text;
}

QString describeCustomer(const QDomNode &node)
{
    QDomNode person;
    VxSstNFObjBasis::FindChildNode(QStringLiteral("Person"), node, person);
    const QString number = VxSstNFObjBasis::ChildText(person, QStringLiteral("P_PersonNr"));
    // The joined name is trimmed, so a missing first or last name leaves no stray blank: "Anna"
    // and "" give "Kunde „Anna“".
    const QString name =
        QStringList{VxSstNFObjBasis::ChildText(person, QStringLiteral("P_Vorname")),
                    VxSstNFObjBasis::ChildText(person, QStringLiteral("P_Nachname"))}
            .join(u' ')
            .trimmed();
    QString text =
        name.isEmpty() ? QStringLiteral("Kunde") : QStringLiteral("Kunde „%1“").arg(name);
    if (!number.isEmpty())
        text += QStringLiteral(" (Nr. %1)").arg(number);
    return text;
}

} // namespace

// --- VxSstNFOFondsStammdaten --------------------------------------------------------------------

VxSstNFOFondsStammdaten::VxSstNFOFondsStammdaten() : m_securities(std::make_unique<VxWertpapier>())
{
}

VxSstNFOFondsStammdaten::~VxSstNFOFondsStammdaten() = default;

// Called by ReadRecords after a failed record, so that the half-written insert or edit of the
// securities table is not posted with the next record.
void VxSstNFOFondsStammdaten::CancelPending()
{
    CancelIfEditing(m_securities.get());
}

// The ISIN is tried first and the WKN only when the ISIN finds nothing. A record without either
// element is treated as a new fund.
bool VxSstNFOFondsStammdaten::FindFund(const QDomNode &node)
{
    bool present = false;
    const QString isin = childText(node, QStringLiteral("F_Isin"), present);
    if (present && findBy(*m_securities, WPISIN, QStringLiteral("Val_ISIN"), isin))
        return true;
    const QString wkn = childText(node, QStringLiteral("F_Wkn"), present);
    return present && findBy(*m_securities, WPWKN, QStringLiteral("Val_WKN"), wkn);
}

void VxSstNFOFondsStammdaten::SetFundCurrency(const QString &platformCurrencyId)
{
    // Only acts on a row being edited or inserted. The platform id is mapped to an ISO code and
    // then to the local key, and a missing currency is created. An unknown id leaves the currency
    // as it was.
    if (platformCurrencyId.isEmpty() || !m_securities->IsEditing())
        return;
    QString iso;
    GetPlatformCurrencyIso(platformCurrencyId, iso);
    if (!iso.isEmpty())
        m_securities->SetCurrencyId(GetCurrencyIdByCode(iso, true));
}

void VxSstNFOFondsStammdaten::SetFundCategory(const QString &categoryId)
{
    if (categoryId.isEmpty() || !m_securities->IsEditing())
        return;
    // Only the first mapping row counts. Without a row, all ids stay 0, and an id of 0 or less
    // leaves its field unchanged: a row (5, 0, 12) sets type 5 and region 12 and keeps the focus.
    bool found = false;
    int ids[3] = {0, 0, 0};
    VxPreparedRead::Run(QStringLiteral("VxNFKat2WPProps.Ids"), fundCategoryStatement, {categoryId},
                        [&](const QSqlQuery &row) {
                            if (found)
                                return;
                            found = true;
                            for (int i = 0; i < 3; ++i)
                                ids[i] = row.value(i).toInt();
                        });
    if (ids[0] > 0)
        m_securities->SetTypeId(ids[0]);
    if (ids[1] > 0)
        m_securities->SetFocusId(ids[1]);
    if (ids[2] > 0)
        m_securities->SetRegionId(ids[2]);
}

void VxSstNFOFondsStammdaten::ReadFund(const QDomNode &node)
{
    // An existing fund is updated in its first matching row. Otherwise the table is reopened if it
    // is closed, and a new row is appended.
    if (FindFund(node)) {
        m_securities->First();
        m_securities->Edit();
    } else {
        if (!m_securities->Active())
            m_securities->Reopen();
        m_securities->Append();
    }
    // The fields are set in the order of the child elements; names not listed below are ignored. A
    // received F_Isin or F_Wkn overwrites the stored one.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        const QString text = child.toElement().text();
        if (name == QLatin1String("F_Isin")) {
            m_securities->SetIsin(text);
        } else if (name == QLatin1String("F_Wkn")) {
            m_securities->SetWkn(text);
        } else if (name == QLatin1String("F_Name")) {
            m_securities->SetName(text);
        } else if (name == QLatin1String("F_Waehrung")) {
            SetFundCurrency(text);
        } else if (name == QLatin1String("F_Kategorie")) {
            SetFundCategory(text);
        } else if (name == QLatin1String("F_FondsManager")) {
            m_securities->SetFundManager(text);
        } else if (name == QLatin1String("F_Kag")) {
            m_securities->SetKag(text);
        } else if (name == QLatin1String("F_Agio")) {
            // The platform sends "." as its decimal mark and the field text is written with ",";
            // for example "5.25" becomes "5,25".
            QString local;
            ToLocalDecimal(text, local);
            m_securities->FieldByName(WPAusgabeaufschlag).SetText(local);
        }
    }
    // A failed post cancels the change and raises again; ReadRecords then notes the fund as passed
    // over.
    PostIfEditing(*m_securities);
}

// --- VxSstNFOFondsKurs --------------------------------------------------------------------------

VxSstNFOFondsKurs::VxSstNFOFondsKurs() : m_prices(std::make_unique<VxWertpapierKurs>()) {}

VxSstNFOFondsKurs::~VxSstNFOFondsKurs() = default;

void VxSstNFOFondsKurs::CancelPending()
{
    CancelIfEditing(m_prices.get());
}

// A new securities table is used here, so this lookup leaves m_prices untouched. A security
// qualifies only when its price-update flag is set or it has holdings; otherwise the price is
// ignored.
bool VxSstNFOFondsKurs::FindPricedSecurity(const QDomNode &node, int &securityId)
{
    securityId = 0;
    VxWertpapier securities;
    bool present = false;
    const QString isin = childText(node, QStringLiteral("K_Isin"), present);
    bool found = present && findBy(securities, WPISIN, QStringLiteral("Val_ISIN"), isin);
    if (!found) {
        const QString wkn = childText(node, QStringLiteral("K_Wkn"), present);
        found = present && findBy(securities, WPWKN, QStringLiteral("Val_WKN"), wkn);
    }
    if (!found)
        return false;
    securities.First();
    CDbTable *holdings = securities.GetHoldings();
    if (securities.GetPriceUpdateFlag() == 0 && (holdings == nullptr || holdings->IsEmpty()))
        return false;
    securityId = securities.GetId();
    return true;
}

bool VxSstNFOFondsKurs::FindPrice(const QDomNode &node)
{
    int securityId = 0;
    QDomNode dateNode;
    if (!FindPricedSecurity(node, securityId) ||
        !FindChildNode(QStringLiteral("K_Datum"), node, dateNode))
        return false;
    // The day is bound as a date, never compared as German text.
    CStmt &stmt = *m_prices->Stmt();
    // The conditions are security id AND date; the empty condition of kind And joins the two. If
    // several prices match, the last one is edited.
    stmt.ClearConditions(false);
    stmt.SetLiteral(QStringLiteral("Val_WPId"), securityId);
    stmt.SetLiteral(QStringLiteral("Val_Datum"), ToDate(dateNode.toElement().text()));
    stmt.AddCondition(KursWPId, QStringLiteral("="), QStringLiteral("Val_WPId"));
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(KursDatum, QStringLiteral("="), QStringLiteral("Val_Datum"));
    m_prices->Reopen();
    if (m_prices->IsEmpty())
        return false;
    m_prices->Last();
    return true;
}

void VxSstNFOFondsKurs::ReadPrice(const QDomNode &node)
{
    QDomNode dateNode;
    // A price without a date is only traced. It does not raise, so it is not listed among the
    // passed-over records.
    if (!FindChildNode(QStringLiteral("K_Datum"), node, dateNode)) {
        Trace(QStringLiteral("ReadPrice - Kurse ohne K_Datum übergangen"));
        return;
    }
    if (FindPrice(node)) {
        m_prices->Edit();
    } else {
        int securityId = 0;
        // The security is not found or does not qualify for price updates: the record is dropped
        // without a row and without a note.
        if (!FindPricedSecurity(node, securityId))
            return;
        if (!m_prices->Active())
            m_prices->Reopen();
        m_prices->Append();
        m_prices->SetSecurityId(securityId);
    }
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        const QString text = child.toElement().text();
        if (name == QLatin1String("K_Datum")) {
            // A date that is not dd.MM.yyyy raises, and the record is passed over.
            m_prices->SetDate(ToDate(text));
        } else if (name == QLatin1String("K_Preis")) {
            QString local;
            ToLocalDecimal(text, local);
            // The sell price is set to the buy price just read back, so both hold the platform
            // price: "12.5" is stored as 12,5 in both.
            m_prices->FieldByName(KursAnkauf).SetText(local);
            m_prices->SetSellPrice(m_prices->GetBuyPrice());
        } else if (name == QLatin1String("K_Waehrung")) {
            // K_Waehrung is used directly as a currency code, whereas F_Waehrung is a platform id
            // that needs mapping first. A result of -1 leaves the currency as it was.
            const int currencyId = GetCurrencyIdByCode(text, true);
            if (currencyId > 0)
                m_prices->SetCurrencyId(currencyId);
        }
    }
    PostIfEditing(*m_prices);
}

// --- VxSstNFOFondsMgr ---------------------------------------------------------------------------

VxSstNFOFondsMgr::VxSstNFOFondsMgr()
    : m_customerReader(std::make_unique<VxSstNFOFondsPerson>()),
      m_fundReader(std::make_unique<VxSstNFOFondsStammdaten>()),
      m_priceReader(std::make_unique<VxSstNFOFondsKurs>())
{
    // Only the customer reader's progress reaches OnReaderProgress; the fund and price readers get
    // no OnProgress here.
    m_customerReader->OnProgress = [this](VxSstNFObjBasis &reader) {
        ForwardReaderProgress(reader);
    };
}

VxSstNFOFondsMgr::~VxSstNFOFondsMgr() = default;

// The three flags are in and out: on entry they choose the parts to run, and on return a flag is
// true only for a part done without passed-over records. A missing user raises instead of going
// through the sink.
void VxSstNFOFondsMgr::Import(const QString &user, const QString &password, bool &master,
                              bool &prices, bool &customers)
{
    if (user.isEmpty())
        throw VxError(MissingLoginText);
    // A part whose answer could not be had or read ends the run; one that passed over some
    // records is not done, but the parts after it run.
    const auto passedOver = [this](const QString &part) {
        // Shows the part's passed-over records and returns whether there were any.
        const QString text = SkippedRecordsText(part);
        if (!text.isEmpty())
            ShowError(text);
        return !text.isEmpty();
    };
    if (master) {
        try {
            LoadBaseData(user, password);
        } catch (const VxError &e) {
            // A failed master part also clears customers and prices, because the run ends here.
            master = prices = customers = false;
            ShowError(e.message());
            return;
        }
        if (passedOver(QStringLiteral("Fondsstammdaten")))
            master = false;
    }
    if (customers) {
        try {
            LoadInvestmentData(user, password);
        } catch (const VxError &e) {
            customers = prices = false;
            ShowError(e.message());
            return;
        }
        if (passedOver(QStringLiteral("Kundendaten")))
            customers = false;
    }
    if (prices) {
        try {
            LoadRateData(user, password);
        } catch (const VxError &e) {
            prices = false;
            ShowError(e.message());
            return;
        }
        if (passedOver(QStringLiteral("Fondskurse")))
            prices = false;
    }
}

// True only for an answer of exactly "007". A failure raises from GetData and is not shown through
// the sink.
bool VxSstNFOFondsMgr::Reset(const QString &user, const QString &password)
{
    QByteArray answer;
    GetData(Endpoint(), user, password, TypeReset, answer);
    return answer == ResetAnswer;
}

bool VxSstNFOFondsMgr::load(const QString &user, const QString &password, const QString &type)
{
    // The trace switch is passed on before every request, so a change made through UpdateTraceFlag
    // reaches the readers.
    m_customerReader->SetTraceOn(TraceOn());
    m_fundReader->SetTraceOn(TraceOn());
    m_priceReader->SetTraceOn(TraceOn());
    // The list is cleared per part, so SkippedRecordsText names only the records of the part just
    // read.
    ClearSkippedRecords();
    QByteArray answer;
    GetData(Endpoint(), user, password, type, answer);
    // An empty answer is not loaded, and the part reads nothing.
    if (answer.isEmpty())
        return false;
    AddDataToXmlMgr(answer);
    return true;
}

void VxSstNFOFondsMgr::LoadBaseData(const QString &user, const QString &password)
{
    if (load(user, password, TypeFunds))
        readBaseData();
}

void VxSstNFOFondsMgr::LoadInvestmentData(const QString &user, const QString &password)
{
    if (load(user, password, TypeCustomers))
        readInvestmentData();
}

void VxSstNFOFondsMgr::LoadRateData(const QString &user, const QString &password)
{
    if (load(user, password, TypePrices))
        readRateData();
}

void VxSstNFOFondsMgr::readBaseData()
{
    Trace(QStringLiteral("VxSstNFOFondsMgr.readBaseData - Start"));
    ReadRecords(
        FundRecord, [this](const QDomNode &record) { m_fundReader->ReadFund(record); },
        *m_fundReader, describeFund);
    Trace(QStringLiteral("VxSstNFOFondsMgr.readBaseData - End"));
}

void VxSstNFOFondsMgr::readInvestmentData()
{
    Trace(QStringLiteral("VxSstNFOFondsMgr.readInvestmentData - Start"));
    ReadRecords(
        CustomerRecord, [this](const QDomNode &record) { ReadCustomerData(record); },
        *m_customerReader, describeCustomer);
    Trace(QStringLiteral("VxSstNFOFondsMgr.readInvestmentData - End"));
}

void VxSstNFOFondsMgr::ReadCustomerData(const QDomNode &node)
{
    // Each Person and Anschrift child is read in document order; ReadAddress also gets the whole
    // record. Any other children are ignored.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == QLatin1String("Person"))
            m_customerReader->ReadPerson(child);
        else if (child.nodeName() == QLatin1String("Anschrift"))
            m_customerReader->ReadAddress(node, child);
    }
}

void VxSstNFOFondsMgr::readRateData()
{
    Trace(QStringLiteral("VxSstNFOFondsMgr.readRateData - Start"));
    ReadRecords(
        PriceRecord, [this](const QDomNode &record) { m_priceReader->ReadPrice(record); },
        *m_priceReader, describePrice);
    Trace(QStringLiteral("VxSstNFOFondsMgr.readRateData - End"));
}

// Does nothing when OnReaderProgress is not set.
void VxSstNFOFondsMgr::ForwardReaderProgress(VxSstNFObjBasis &reader)
{
    if (OnReaderProgress)
        OnReaderProgress(reader);
}
