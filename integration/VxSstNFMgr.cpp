/*
 * Fetches data from the fund platform over https and reads its XML answer record by record into
 * local tables. GetData builds the query from user, password, type and the optional login type,
 * raises the platform's coded errors as German text and marks an undeclared answer as UTF-8.
 * AddDataToXmlMgr loads the answer into the XML manager and counts the nodes below its XML node,
 * and ReadRecords hands each matching record to a reader while collecting failed ones for
 * SkippedRecordsText. VxSstNFObjBasis gives readers shared conversions of numbers, money and
 * dates, currency lookups and the mapping of platform keys to local ids.
 */
#include "integration/VxSstNFMgr.h"

#include "FormatSettings.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "integration/IntegrationSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"

#include "support/AppFolders.h"
#include "support/CHTTPReqResp.h"
#include "support/CRegistryManager.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"
#include <QRegularExpression>

#include <QHash>

using namespace IntegrationSchema;

namespace {

// SELECT VxFsId FROM VxFremdschluessel WHERE VxFsTabelleName = ? AND VxFsHKId = ? AND
// VxFsTabelleId = ?: whether a local key of the origin in the table is mapped.
std::unique_ptr<CStmt> keyExistsStatement()
{
    using namespace MasterDataSchema;
    // The argument indexes 0 to 2 match the order of the values MapForeignKey passes to
    // VxPreparedRead::Run: table name, origin id, local id.
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(FsTable, FsTable);
    VxPreparedRead::AddColumn(*stmt, FsId, FsTable);
    const QList<std::pair<QString, int>> conditions{
        {FsTabelleName, 0}, {FsHKId, 1}, {FsTabelleId, 2}};
    for (const auto &[column, argument] : conditions)
        VxPreparedRead::AddCondition(*stmt, FsTable, column, QStringLiteral("="),
                                     QStringLiteral("Val_") + column,
                                     VxPreparedRead::Arg(argument));
    return stmt;
}

const QHash<QString, QString> &platformErrorTexts()
{
    // The platform's own spelling, "SSl-Port" included.
    static const QHash<QString, QString> texts{
        {QStringLiteral("001"), QStringLiteral("Login fehlgeschlagen.")},
        {QStringLiteral("002"), QStringLiteral("User unbekannt.")},
        {QStringLiteral("003"), QStringLiteral("Passwort nicht korrekt.")},
        {QStringLiteral("004"), QStringLiteral("Falscher Port (SSl-Port: 443).")},
        {QStringLiteral("005"), QStringLiteral("Keine aktuellen Daten vorhanden.")},
        {QStringLiteral("006"), QStringLiteral("XML nicht vollständig.")},
        {QStringLiteral("007"), QStringLiteral("Daten zurückgesetzt.")},
        {QStringLiteral("008"), QStringLiteral("Datenbankfehler.")},
        {QStringLiteral("009"), QStringLiteral("Logintype nicht gesetzt.")}};
    return texts;
}

QString netfondsSetting(const QString &name)
{
    // Read again on every call and trimmed, so a setting of blanks counts as unset.
    const CRegistryManager settings(VxSstNFMgr::SettingsKey);
    return settings.ReadValue(name).toString().trimmed();
}

// The query of a request; `password` is the real one or "***" for the trace.
QString requestQuery(const QString &user, const QString &password, const QString &type,
                     int loginType)
{
    QString query = QStringLiteral("?usr=") + user + QStringLiteral("&pwd=") + password +
                    QStringLiteral("&type=") + type;
    // A negative login type leaves the logintype item out of the query.
    if (loginType >= 0)
        query += QStringLiteral("&logintype=") + QString::number(loginType);
    return query;
}

// The transport masks the password's query item up to the next "&" or "#"; the rest of a
// password holding one of them would still follow "***" in its message.
QString withoutPasswordTail(QString message, const QString &password)
{
    // For the password "ab&cd" the cut is at 2, so "pwd=***&cd" in the message becomes "pwd=***";
    // a password without "&" or "#" leaves the message unchanged.
    const qsizetype cut = password.indexOf(QRegularExpression(QStringLiteral("[&#]")));
    if (cut >= 0)
        message.replace(QStringLiteral("pwd=***") + password.mid(cut), QStringLiteral("pwd=***"));
    return message;
}

std::unique_ptr<CStmt> platformCurrencyStatement()
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(NFWaehrungenTable, NFWaehrungenTable);
    VxPreparedRead::AddColumn(*stmt, NFWhrgISO, NFWaehrungenTable);
    VxPreparedRead::AddCondition(*stmt, NFWaehrungenTable, NFWhrgId, QStringLiteral("="),
                                 QStringLiteral("Val_VxNFWhrgId"), VxPreparedRead::Arg(0));
    return stmt;
}

} // namespace

// --- VxSstNFMgr ---------------------------------------------------------------------------------

VxSstNFMgr::VxSstNFMgr()
{
    // The login type is read for the current user only when PrmNFLoginTypAktiv holds a positive
    // number. An empty PrmNFLoginTyp keeps the default, and a non-number raises, so no manager is
    // built.
    const int userId = GetAppManager()->GetUserId();
    const Variant active = GetParamValue(QStringLiteral("PrmNFLoginTypAktiv"), userId);
    if (!Var::isNull(active) && ParamValueToInt(active).value_or(0) > 0) {
        const Variant type = GetParamValue(QStringLiteral("PrmNFLoginTyp"), userId);
        if (!Var::isNull(type) && !type.toString().isEmpty()) {
            const std::optional<int> value = ParamValueToInt(type);
            if (!value) {
                throw VxError(QStringLiteral("Der Parameter PrmNFLoginTyp enthält mit „%1“ keine "
                                             "ganze Zahl.")
                                  .arg(type.toString()));
            }
            m_loginType = *value;
        }
    }
    // The trace flag is fixed here; a later change of the program trace level takes effect only
    // after another UpdateTraceFlag.
    UpdateTraceFlag();
}

VxSstNFMgr::~VxSstNFMgr()
{
    // The callbacks, and whatever they capture, are released before the other members.
    OnNodeRead = nullptr;
    OnReaderProgress = nullptr;
    OnDataLoaded = nullptr;
}

QString VxSstNFMgr::Endpoint()
{
    // Only the host comes from the settings; the scheme is always https and the path is the fixed
    // EndpointPath.
    const QString host = netfondsSetting(QStringLiteral("Host"));
    if (host.isEmpty()) {
        throw VxError(
            QStringLiteral("Der Server der Fondsplattform ist nicht eingestellt. Bitte "
                           "tragen Sie ihn %1 ein.")
                .arg(CRegistryManager::SettingPlace(SettingsKey, QStringLiteral("Host"))));
    }
    return QStringLiteral("https://") + host + EndpointPath;
}

void VxSstNFMgr::UpdateTraceFlag()
{
    m_traceOn = GetProgramTraceLevel() > 0;
}

void VxSstNFMgr::ShowError(const QString &message) const
{
    // Without a message sink the message is dropped.
    if (m_messageSink)
        m_messageSink(message);
}

void VxSstNFMgr::Trace(const QString &line) const
{
    if (m_traceOn)
        WriteTrace(line);
}

void VxSstNFMgr::GetData(const QString &url, const QString &user, const QString &password,
                         const QString &type, QByteArray &answer)
{
    // The answer is cleared first, so a caller never sees the data of an earlier call when this
    // one raises.
    answer.clear();
    Trace(QStringLiteral("GetData - URL=") + url + QStringLiteral(" User=") + user +
          QStringLiteral(" Type=") + type);
    // The node count is reset so it cannot describe an earlier answer while this one loads.
    m_nodeCount = 0;

    const QString requestUrl = url + requestQuery(user, password, type, m_loginType);
    QByteArray body;
    try {
        Trace(QStringLiteral("GetData - Load"));
        CHTTPReqResp http;
        http.SetURL(requestUrl);
        // No user, password or proxy is set on the transport; the credentials travel only in the
        // query.
        http.SetUserName(QString());
        http.SetPassword(QString());
        http.SetProxy(QString());
        const QString caFile = netfondsSetting(QStringLiteral("CaCertificates"));
        // The optional CA file setting may hold path placeholders, which are resolved before use.
        if (!caFile.isEmpty())
            http.SetCaCertificatesFile(ResolvePathPlaceholders(caFile));
        http.ApplyLimitSettings(SettingsKey, DefaultMaxAnswerBytes, DefaultTotalTimeoutMs);
        // Errors from ExecuteGet may quote the request URL; the catch below raises them again with
        // any password tail after the mask removed.
        http.ExecuteGet(body, 0);
    } catch (const VxError &e) {
        // Shown once, by the run that asked for the data.
        throw VxError(withoutPasswordTail(e.message(), password));
    }

    // An empty body leaves the answer empty and raises nothing.
    if (!body.isEmpty()) {
        Trace(QStringLiteral("GetData - Stream.Read"));
        answer = body;
        // Only an error list is decoded as text: a large answer is not copied for nothing.
        QString messages;
        if (body.startsWith("00"))
            DecodePlatformErrors(QString::fromLatin1(body), messages);
        // The ResetAnswer body is passed on as data, not raised, even when it decodes to known
        // codes.
        if (!messages.isEmpty() && body != ResetAnswer) {
            // The request is traced with the password replaced, whatever characters it holds.
            Trace(QStringLiteral("GetData - Request: ") + url +
                  requestQuery(user, QStringLiteral("***"), type, m_loginType));
            Trace(QStringLiteral("GetData - Response: ") + QString::fromUtf8(body));
            throw VxError(messages);
        }
        // An answer that declares its encoding (ISO-8859-1, UTF-16, ...) is read in it; only
        // one that says nothing is declared UTF-8, as the platform has always been read.
        if (body != ResetAnswer && !DeclaresEncoding(body))
            answer.prepend(XmlDeclaration);
    }
    Trace(QStringLiteral("GetData - End"));
}

void VxSstNFMgr::DecodePlatformErrors(const QString &answer, QString &messages)
{
    messages.clear();
    if (!answer.startsWith(QLatin1String("00")))
        return;
    const QHash<QString, QString> &texts = platformErrorTexts();
    // Each token up to a colon is looked up; unknown codes add nothing, and each known one adds a
    // CR LF and its text, so a non-empty result starts with a line break.
    qsizetype position = 1;
    while (position <= answer.size()) {
        const QString code = NextToken(answer, u':', position);
        const auto found = texts.constFind(code);
        if (found != texts.constEnd())
            messages += QStringLiteral("\r\n") + *found;
        ++position;
    }
}

QDomNode VxSstNFMgr::findDataRoot() const
{
    QDomNode root;
    const QDomDocument doc = m_xmlMgr.Document();
    // Without a loaded document the root stays null; AddDataToXmlMgr then counts nothing and
    // ReadRecords raises RootMissingText.
    if (!doc.isNull())
        m_xmlMgr.FindNode(doc.documentElement(), QStringLiteral("XML"), root);
    return root;
}

void VxSstNFMgr::AddDataToXmlMgr(const QByteArray &answer)
{
    m_nodeCount = 0;
    Trace(QStringLiteral("AddDataToXmlMgr - Start"));
    if (!answer.isEmpty()) {
        try {
            Trace(QStringLiteral("AddDataToXmlMgr - LoadXML"));
            // The first answer opens the XML manager and later ones reload it; the flag is cleared
            // only after a load that did not raise.
            if (m_firstLoad)
                m_xmlMgr.OpenXml(answer);
            else
                m_xmlMgr.ReloadXml(answer);
            m_firstLoad = false;
            Trace(QStringLiteral("AddDataToXmlMgr - Detect Root"));
            const QDomNode root = findDataRoot();
            Trace(QStringLiteral("AddDataToXmlMgr - Detect Count"));
            // All child nodes under XML are counted, whatever their names; ReadRecords filters by
            // record name.
            if (!root.isNull())
                m_nodeCount = int(root.childNodes().count());
            Trace(QStringLiteral("AddDataToXmlMgr - Node-Count=") + QString::number(m_nodeCount));
            if (OnDataLoaded)
                OnDataLoaded(*this);
        } catch (const VxError &e) {
            // A load error is traced and raised again unchanged; the node count then stays 0 and
            // OnDataLoaded is not called.
            Trace(QStringLiteral("AddDataToXmlMgr - ") + e.message());
            throw;
        }
    }
    Trace(QStringLiteral("AddDataToXmlMgr - End"));
}

bool VxSstNFMgr::DeclaresEncoding(const QByteArray &answer)
{
    // A UTF-8, UTF-16 LE or UTF-16 BE byte-order mark, or an XML declaration at the very start,
    // counts as declared.
    for (const char *start : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "<?xml"}) {
        if (answer.startsWith(start))
            return true;
    }
    // UTF-16 without a byte-order mark: "<?" with a zero byte beside each character.
    return answer.startsWith(QByteArrayView("<\0?\0", 4)) ||
           answer.startsWith(QByteArrayView("\0<\0?", 4));
}

QString VxSstNFMgr::SkippedRecordsText(const QString &part) const
{
    // With one entry the head speaks of one skipped record, with three of 3, and each entry
    // follows on its own line.
    if (m_skipped.isEmpty())
        return QString();
    const QString head = m_skipped.size() == 1
                             ? QStringLiteral("Beim Import der %1 wurde ein Datensatz übergangen; "
                                              "die übrigen wurden übernommen:")
                                   .arg(part)
                             : QStringLiteral("Beim Import der %1 wurden %2 Datensätze übergangen; "
                                              "die übrigen wurden übernommen:")
                                   .arg(part)
                                   .arg(m_skipped.size());
    return head + QStringLiteral("\n") + m_skipped.join(u'\n');
}

void VxSstNFMgr::ReadRecords(const QString &recordName,
                             const std::function<void(const QDomNode &)> &read,
                             VxSstNFObjBasis &reader,
                             const std::function<QString(const QDomNode &)> &describe)
{
    // The skipped list covers only this call, so SkippedRecordsText reports the last ReadRecords
    // alone.
    m_skipped.clear();
    const QDomNode root = findDataRoot();
    if (root.isNull())
        throw VxError(RootMissingText);
    const QDomNodeList children = root.childNodes();
    const int count = int(children.count());
    for (int i = 0; i < count; ++i) {
        const QDomNode child = children.at(i);
        // OnNodeRead fires for every child, matching or not, so progress follows the node count
        // from AddDataToXmlMgr.
        if (OnNodeRead)
            OnNodeRead(*this);
        if (child.nodeName() != recordName)
            continue;
        try {
            read(child);
        } catch (const VxError &e) {
            // One bad value costs its record, not the records after it.
            reader.CancelPending();
            // Only VxError is caught here, and any other exception ends the read; describe names
            // the record so the user can find it.
            const QString entry = describe(child) + QStringLiteral(": ") + e.message();
            Trace(QStringLiteral("ReadRecords - übergangen: ") + entry);
            m_skipped << entry;
        }
    }
}

// --- VxSstNFObjBasis ----------------------------------------------------------------------------

bool VxSstNFObjBasis::FindChildNode(const QString &name, const QDomNode &parent, QDomNode &node)
{
    // The node is reset first, so a miss leaves it null; the first child of that name wins.
    node = QDomNode();
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == name) {
            node = child;
            return true;
        }
    }
    return false;
}

int VxSstNFObjBasis::GetCurrencyIdByCode(const QString &code, bool create)
{
    // A known code returns its id. With create false an unknown code gives -1, and with create
    // true a new currency row holding only the code is posted.
    const Variant found = FindCurrencyIdByCode(code);
    if (!Var::isNull(found))
        return found.toInt();
    if (!create)
        return -1;
    // Opened on no row: only the new one is needed.
    VxWhrg currencies;
    currencies.Stmt()->SetLiteral(QStringLiteral("Val_VxWhrgId"), -1);
    currencies.Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="),
                                    QStringLiteral("Val_VxWhrgId"));
    currencies.Reopen();
    currencies.Append();
    currencies.SetCode(code);
    PostIfEditing(currencies);
    // An id not above zero after the post is reported as -1, the same as not found.
    return currencies.GetId() > 0 ? currencies.GetId() : -1;
}

void VxSstNFObjBasis::GetPlatformCurrencyIso(const QString &platformId, QString &iso)
{
    iso.clear();
    if (platformId.isEmpty())
        return;
    bool found = false;
    // Only the first row counts; a platform id with several rows takes the first one returned.
    VxPreparedRead::Run(QStringLiteral("VxNFWaehrungen.Iso"), platformCurrencyStatement,
                        {platformId}, [&](const QSqlQuery &row) {
                            if (found)
                                return;
                            found = true;
                            iso = row.value(0).toString();
                        });
}

void VxSstNFObjBasis::ToLocalDecimal(const QString &number, QString &text)
{
    text = number;
    // Only dots are replaced: with a comma as the German decimal separator, "12.5" becomes "12,5".
    text.replace(u'.', CFormatSettings::german().decimalSeparator);
}

double VxSstNFObjBasis::ToFloat(const QString &number)
{
    QString text;
    ToLocalDecimal(number, text);
    // Empty text gives 0.0 rather than an error; text that does not parse raises with the number
    // as the platform sent it.
    if (text.isEmpty())
        return 0.0;
    const std::optional<double> value = CFormatSettings::german().parseFloat(text);
    if (!value)
        throw VxError(QStringLiteral("„%1“ ist keine gültige Zahl.").arg(number));
    return *value;
}

QString VxSstNFObjBasis::ChildText(const QDomNode &parent, const QString &name, bool *present)
{
    QDomNode child;
    const bool found = FindChildNode(name, parent, child);
    // The present flag, when given, tells a missing child from an empty one, since both return an
    // empty text.
    if (present)
        *present = found;
    return found ? child.toElement().text() : QString();
}

Money VxSstNFObjBasis::ToMoney(const QString &number)
{
    // Empty text gives a default Money; otherwise the text is only trimmed and read without the
    // decimal conversion ToFloat uses.
    if (number.isEmpty())
        return Money();
    const std::optional<Money> value = Money::fromString(number.trimmed());
    if (!value)
        throw VxError(QStringLiteral("„%1“ ist keine gültige Zahl.").arg(number));
    return *value;
}

QDate VxSstNFObjBasis::ToDate(const QString &text)
{
    // Unlike ToFloat and ToMoney there is no shortcut for empty text; it goes to the German date
    // parser like any other.
    const std::optional<QDate> date = CFormatSettings::german().parseDate(text);
    if (!date)
        throw VxError(QStringLiteral("„%1“ ist kein gültiges Datum.").arg(text));
    return *date;
}

void VxSstNFObjBasis::CancelIfEditing(CDbTable *table)
{
    if (!table || !table->IsEditing())
        return;
    // A failing cancel is only traced, so it does not replace the error the caller is handling.
    try {
        table->Cancel();
    } catch (const VxError &e) {
        WriteTrace(QStringLiteral("CancelIfEditing - ") + e.message());
    }
}

void VxSstNFObjBasis::PostIfEditing(CDbTable &table)
{
    if (!table.IsEditing())
        return;
    try {
        table.Post();
    } catch (const VxError &e) {
        // A refused post is cancelled so the table does not stay in edit mode, then the error is
        // raised again with its message.
        table.Cancel();
        throw VxError(e.message());
    }
}

void VxSstNFObjBasis::Trace(const QString &line) const
{
    if (m_traceOn)
        WriteTrace(line);
}

VxSstNFObjBasis::VxSstNFObjBasis() = default;

VxSstNFObjBasis::~VxSstNFObjBasis() = default;

void VxSstNFObjBasis::MapForeignKey(int originId, int localId, const QString &tableName,
                                    const QString &foreignId)
{
    using namespace MasterDataSchema;
    // An existing mapping of the same table, origin and local id adds nothing, so repeated imports
    // do not multiply the rows.
    bool mapped = false;
    VxPreparedRead::Run(QStringLiteral("VxFremdschluessel.Vorhanden"), keyExistsStatement,
                        {tableName, originId, localId},
                        [&mapped](const QSqlQuery &) { mapped = true; });
    if (mapped)
        return;
    // The mapping left behind by a row deleted by hand is taken over: adding one more would
    // leave the lookup on the deleted row, and the row would be created again on every import.
    if (RemapLostForeignKey(originId, localId, tableName, foreignId))
        return;
    // The key table is opened once per reader and reused for every later mapping.
    if (!m_keyRows) {
        // Opened on no row: only the new ones are needed.
        m_keyRows = CDbTable::CreateForTable(FsTable, true, false);
        m_keyRows->SelectAllColumns();
        m_keyRows->Stmt()->SetLiteral(QStringLiteral("Val_VxFsId"), -1);
        m_keyRows->Stmt()->AddCondition(FsId, QStringLiteral("="), QStringLiteral("Val_VxFsId"));
        m_keyRows->Reopen();
    }
    m_keyRows->Append();
    // The new key is drawn from GetNextNumber for the key table.
    m_keyRows->FieldByName(FsId).SetValue(GetNextNumber(FsTable, false));
    m_keyRows->FieldByName(FsHKId).SetValue(originId);
    m_keyRows->FieldByName(FsTabelleName).SetValue(tableName);
    m_keyRows->FieldByName(FsTabelleId).SetValue(localId);
    m_keyRows->FieldByName(FsFremdId).SetValue(foreignId);
    // Each mapping is posted at once, so a record that fails later does not take it back.
    PostIfEditing(*m_keyRows);
}

void VxSstNFObjBasis::FireProgress(VxSstNFObjBasis &reporter)
{
    // This object's OnProgress receives the reporter passed in, which may be another reader;
    // without a handler nothing happens.
    if (OnProgress)
        OnProgress(reporter);
}
