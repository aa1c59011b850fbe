/*
 * Imports currency rates. ImportRates fetches the rates answer with the given login and hands each
 * "Waehrung" element to the rate reader. It then reports the records that were passed over. The
 * rate reader turns the platform currency id into an ISO code and that into a local currency id.
 * It finds the rate row by currency and day or appends one, writes the day and the rate, and
 * posts.
 */
#include "integration/VxSstNFWhrgMgr.h"

#include "FormatSettings.h"
#include "VxError.h"
#include "persons/CurrencySchema.h"
#include "persons/VxWaehrungen.h"

using namespace CurrencySchema;

namespace {

// Element names shared by the rate reader and the label for passed-over records.
const QString RateCurrencyElement = QStringLiteral("W_WaehrungID");
const QString RateDateElement = QStringLiteral("W_Datum");
const QString RateValueElement = QStringLiteral("W_Kurs");

// Builds the label used when a record is passed over: the ISO code when the platform id maps to
// one, else the raw id, plus the day when one is given.
QString describeRate(const QDomNode &node)
{
    const QString id = VxSstNFObjBasis::ChildText(node, RateCurrencyElement);
    QString iso;
    VxSstNFObjBasis::GetPlatformCurrencyIso(id, iso);
    QString text = QStringLiteral("Währungskurs von ") +
                   (iso.isEmpty() ? QStringLiteral("Währung %1").arg(id) : iso);
    if (const QString day = VxSstNFObjBasis::ChildText(node, RateDateElement); !day.isEmpty())
        text += QStringLiteral(" vom ") + day;
    return text;
}

} // namespace

// --- VxSstNFWhrgKurs ----------------------------------------------------------------------------

VxSstNFWhrgKurs::VxSstNFWhrgKurs() : m_rates(std::make_unique<VxWhrgKurs>()) {}

VxSstNFWhrgKurs::~VxSstNFWhrgKurs() = default;

void VxSstNFWhrgKurs::CancelPending()
{
    CancelIfEditing(m_rates.get());
}

bool VxSstNFWhrgKurs::GetRateCurrencyId(const QDomNode &node, int &currencyId)
{
    // Reset first, so every false result leaves 0.
    currencyId = 0;
    QDomNode idNode;
    if (FindChildNode(RateCurrencyElement, node, idNode)) {
        QString iso;
        GetPlatformCurrencyIso(idNode.toElement().text(), iso);
        if (!iso.isEmpty())
            currencyId = GetCurrencyIdByCode(iso, true);
    }
    // An unknown platform id, or one without a local currency, gives false.
    return currencyId > 0;
}

bool VxSstNFWhrgKurs::FindRate(const QDomNode &node)
{
    int currencyId = 0;
    QDomNode dateNode;
    // Both a known currency and a date element are needed to search.
    if (!GetRateCurrencyId(node, currencyId) || !FindChildNode(RateDateElement, node, dateNode))
        return false;
    // The date is bound as a date: days compare as days, never as German text.
    CStmt &stmt = *m_rates->Stmt();
    stmt.ClearConditions(false);
    stmt.SetLiteral(QStringLiteral("Val_WhrgId"), currencyId);
    stmt.SetLiteral(QStringLiteral("Val_Datum"), ToDate(dateNode.toElement().text()));
    stmt.AddCondition(KursWhrgId, QStringLiteral("="), QStringLiteral("Val_WhrgId"));
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(KursDatum, QStringLiteral("="), QStringLiteral("Val_Datum"));
    m_rates->Reopen();
    if (m_rates->IsEmpty())
        return false;
    // When several rows exist for the same currency and day, the last one is updated.
    m_rates->Last();
    return true;
}

void VxSstNFWhrgKurs::ReadRate(const QDomNode &node)
{
    QDomNode dateNode;
    if (!FindChildNode(RateDateElement, node, dateNode)) {
        // Without a date there is no rate to match, and a new one would have no day: nothing
        // is written, so no rate of another day or currency changes.
        Trace(QStringLiteral("ReadRate - Waehrung ohne W_Datum übergangen"));
        return;
    }
    if (FindRate(node)) {
        m_rates->Edit();
    } else {
        int currencyId = 0;
        // Without a known currency nothing is appended or written.
        if (!GetRateCurrencyId(node, currencyId))
            return;
        if (!m_rates->Active())
            m_rates->Reopen();
        m_rates->Append();
        m_rates->SetCurrencyId(currencyId);
    }
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        if (name == RateDateElement) {
            // The day is written again even on a found row, with the value it was found by.
            m_rates->SetDate(ToDate(child.toElement().text()));
        } else if (name == RateValueElement) {
            QString text;
            // The delivered number is converted to local decimal notation because the field is set
            // from text.
            ToLocalDecimal(child.toElement().text(), text);
            m_rates->FieldByName(KursInIndex).SetText(text);
        }
    }
    PostIfEditing(*m_rates);
}

// --- VxSstNFWhrgMgr -----------------------------------------------------------------------------

VxSstNFWhrgMgr::VxSstNFWhrgMgr() : m_rateReader(std::make_unique<VxSstNFWhrgKurs>()) {}

VxSstNFWhrgMgr::~VxSstNFWhrgMgr() = default;

bool VxSstNFWhrgMgr::ImportRates(const QString &user, const QString &password)
{
    try {
        if (user.isEmpty())
            throw VxError(MissingLoginText);
        // The reader takes this manager's trace setting on each run.
        m_rateReader->SetTraceOn(TraceOn());
        // Cleared before each run, so the report at the end covers only this run.
        ClearSkippedRecords();
        QByteArray answer;
        GetData(Endpoint(), user, password, TypeRates, answer);
        // An empty answer reads no records, and the run returns true.
        if (!answer.isEmpty()) {
            AddDataToXmlMgr(answer);
            ReadRecords(
                QStringLiteral("Waehrung"),
                [this](const QDomNode &record) { m_rateReader->ReadRate(record); }, *m_rateReader,
                describeRate);
        }
    } catch (const VxError &e) {
        ShowError(e.message());
        return false;
    }
    // The rates that could be read are stored; the run is not done while one was passed over.
    const QString skipped = SkippedRecordsText(QStringLiteral("Währungskurse"));
    // Rates read successfully stay stored even when false is returned.
    if (skipped.isEmpty())
        return true;
    ShowError(skipped);
    return false;
}
