/*
 * Fetches one HTTP or HTTPS URL with GET or POST and returns the whole answer, or raises VxError
 * with a German message. SetURL parses and stores the target; each fetch then builds a
 * QNetworkAccessManager through Connect, with its proxy chosen for that host, and drops it again
 * through a cleanup guard. fetch sends the request, follows redirects only under https within the
 * same host family, and reads the reply in waitForReply. waitForReply runs a local event loop
 * bounded by a per-data timeout, an overall deadline and a size limit. m_busy refuses a second
 * fetch while one is running.
 */
#include "support/CHTTPReqResp.h"

#include "CountWords.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "support/CRegistryManager.h"
#include "support/Logging.h"
#include "support/WaitLoop.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Without a proxy of our own the platform's settings apply (environment, desktop settings),
// but only for our manager: the process-wide proxy factory stays untouched.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    // The platform's proxies are asked for each query, so each request URL gets its own answer.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

QString schemeRefusedText(const QString &url)
{
    return QStringLiteral("Ungültige URL '%1' - unterstützt nur Schemata 'http' und 'https'")
        .arg(url);
}

// Parsing and messages both use this, so they see the same trimmed text.
QUrl toQUrl(const QString &url)
{
    return QUrl(url.trimmed(), QUrl::TolerantMode);
}

// '*' matches any run of characters; everything else compares case-insensitively.
bool wildcardMatch(QStringView pattern, QStringView text)
{
    const QList<QStringView> parts = pattern.split(u'*');
    if (parts.size() == 1)
        return pattern.compare(text, Qt::CaseInsensitive) == 0;
    if (!text.startsWith(parts.first(), Qt::CaseInsensitive))
        return false;
    qsizetype pos = parts.first().size();
    // Each middle part is taken at its first occurrence after the previous one, leftmost first.
    for (qsizetype i = 1; i < parts.size() - 1; ++i) {
        const qsizetype found = text.indexOf(parts.at(i), pos, Qt::CaseInsensitive);
        if (found < 0)
            return false;
        pos = found + parts.at(i).size();
    }
    const QStringView last = parts.last();
    // The length check keeps the last part from overlapping text already matched: "a*a" against
    // "a" leaves no room after pos 1, so it fails.
    return text.size() - pos >= last.size() && text.endsWith(last, Qt::CaseInsensitive);
}

bool bypassesProxy(const QString &byPassList, const QString &host, quint16 port)
{
    // Entries may be separated by semicolons, commas or white space, and empty pieces are skipped.
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    const QString hostAndPort = host + u':' + QString::number(port);
    const QStringList entries = byPassList.split(separators, Qt::SkipEmptyParts);
    for (QString entry : entries) {
        // "<local>" matches only plain host names, with no dot as in IPv4 or a domain and no colon
        // as in IPv6.
        if (entry.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0) {
            if (!host.contains(u'.') && !host.contains(u':'))
                return true;
            continue;
        }
        const qsizetype schemeEnd = entry.indexOf(QLatin1String("://"));
        if (schemeEnd >= 0)
            entry.remove(0, schemeEnd + 3);
        // An entry may name the host alone or the host with its port, such as "intranet:8080".
        if (wildcardMatch(entry, host) || wildcardMatch(entry, hostAndPort))
            return true;
    }
    return false;
}

// The proxy text allows one proxy for all schemes or "scheme=host:port" entries per scheme.
QNetworkProxy proxyFor(const QString &proxyText, const QString &scheme)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    // With "http=p1:8080;https=p2:3128" and scheme https, the loop picks "p2:3128". An entry
    // without "=" is kept only until an entry for the scheme turns up, and that entry ends the
    // search.
    const QStringList entries = proxyText.split(separators, Qt::SkipEmptyParts);
    QString chosen;
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0) {
            if (chosen.isEmpty())
                chosen = entry;
        } else if (entry.left(eq).compare(scheme, Qt::CaseInsensitive) == 0) {
            chosen = entry.mid(eq + 1);
            break;
        }
    }
    // Only entries for other schemes, or an empty text, give no proxy.
    if (chosen.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);

    // A proxy written without a scheme is read as http, and a missing port becomes 80.
    const QUrl proxyUrl(chosen.contains(QLatin1String("://")) ? chosen
                                                              : QStringLiteral("http://") + chosen,
                        QUrl::StrictMode);
    // The error names the whole proxy text, not only the chosen entry.
    if (!proxyUrl.isValid() || proxyUrl.host().isEmpty() || proxyUrl.port(80) <= 0)
        throw VxError(QStringLiteral("Ungültige Proxy-Angabe '%1'").arg(proxyText));
    return QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(80)),
                         proxyUrl.userName(), proxyUrl.password());
}

// Several chain errors share one text, so networkErrorText lists the reason only once.
QString sslReasonText(const QSslError &error, const QString &host)
{
    switch (error.error()) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("das Zertifikat stammt von einer unbekannten Zertifizierungsstelle");
    case QSslError::CertificateExpired:
        return QStringLiteral("das Zertifikat ist abgelaufen");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("das Zertifikat ist noch nicht gültig");
    case QSslError::HostNameMismatch:
        return QStringLiteral("das Zertifikat gilt nicht für den Server '%1'").arg(host);
    case QSslError::CertificateRevoked:
        return QStringLiteral("das Zertifikat wurde widerrufen");
    default:
        return error.errorString();
    }
}

QString networkErrorText(const QNetworkReply &reply, const QString &url, const QString &host,
                         const QList<QSslError> &sslErrors)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Der Server hat die Verbindung zu '%1' abgelehnt").arg(url);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Der Server hat die Verbindung zu '%1' vorzeitig geschlossen")
            .arg(url);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Der Server '%1' wurde nicht gefunden ('%2')").arg(host, url);
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Der Abruf von '%1' wurde abgebrochen").arg(url);
    case QNetworkReply::SslHandshakeFailedError: {
        // Errors that map to the same text collapse into one reason.
        QStringList reasons;
        for (const QSslError &e : sslErrors) {
            const QString reason = sslReasonText(e, host);
            if (!reasons.contains(reason))
                reasons.append(reason);
        }
        // When no SSL errors were recorded, Qt's own error text stands in for the reasons.
        const QString why = reasons.isEmpty() ? reply.errorString() : reasons.join(u"; ");
        return QStringLiteral("Die sichere Verbindung zu '%1' ist fehlgeschlagen: %2")
            .arg(url, why);
    }
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Das Netzwerk ist für den Abruf von '%1' nicht verfügbar: %2")
            .arg(url, reply.errorString());
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Der Abruf von '%1' über den Proxy ist fehlgeschlagen: %2")
            .arg(url, reply.errorString());
    default:
        return QStringLiteral("Der Abruf von '%1' ist fehlgeschlagen: %2")
            .arg(url, reply.errorString());
    }
}

QString timeoutText(const QString &url, int timeoutMs)
{
    return QStringLiteral("Zeitüberschreitung beim Abruf von '%1': keine Antwort innerhalb von "
                          "%2 ms")
        .arg(url, QString::number(timeoutMs));
}

// "16 MB", "512 KB" or "100 Bytes": the bound as the user set it.
QString sizeText(qint64 bytes)
{
    // Whole mebibytes or kibibytes are shown as MB or KB: 16777216 gives "16 MB" and 524288 gives
    // "512 KB", while 1536 gives the count in bytes.
    constexpr qint64 mb = 1024 * 1024;
    if (bytes >= mb && bytes % mb == 0)
        return QStringLiteral("%1 MB").arg(bytes / mb);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return CountWords(bytes, QStringLiteral("Byte"), QStringLiteral("Bytes"));
}

// A positive whole number of the setting; none for a missing or other text.
std::optional<qint64> positiveSetting(const CRegistryManager &settings, const QString &name)
{
    bool ok = false;
    // Empty text, "abc", "0" and "-5" all give none.
    const qint64 value = settings.ReadValue(name).toString().trimmed().toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The name a host is registered under: its last two labels ("kurse.example.de" ->
// "example.de"), three below the generic second levels of country domains ("co.uk").
QString registeredName(const QString &host)
{
    static const QStringList genericSecondLevels{
        QStringLiteral("co"),  QStringLiteral("com"), QStringLiteral("net"),
        QStringLiteral("org"), QStringLiteral("gov"), QStringLiteral("ac"),
        QStringLiteral("edu"), QStringLiteral("or"),  QStringLiteral("ne")};
    const QStringList labels = host.toLower().split(u'.', Qt::SkipEmptyParts);
    qsizetype keep = 2;
    if (labels.size() >= 3 && labels.at(labels.size() - 1).size() == 2 &&
        genericSecondLevels.contains(labels.at(labels.size() - 2)))
        keep = 3;
    return labels.mid(std::max<qsizetype>(0, labels.size() - keep)).join(u'.');
}

// Hosts of one family: the same address, or names registered under the same name.
bool sameHostFamily(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    // When either side is an address, only the exact match above counts as the same family.
    if (address.setAddress(a) || address.setAddress(b))
        return false;
    return registeredName(a) == registeredName(b);
}

// Why a redirect is not followed; empty when it is.
QString redirectRefusal(const QUrl &from, const QUrl &to, int redirectsSoFar, int maximum)
{
    // The checks run in this order and the first failing one gives the reason: source https,
    // target https, same host family, and finally the redirect count.
    if (from.scheme() != QLatin1String("https"))
        return QStringLiteral("Weiterleitungen werden nur bei 'https' befolgt");
    if (to.scheme() != QLatin1String("https"))
        return QStringLiteral("die Weiterleitung nach '%1' verlässt 'https'")
            .arg(to.toString(QUrl::RemoveUserInfo));
    if (!sameHostFamily(from.host(), to.host()))
        return QStringLiteral("die Weiterleitung nach '%1' führt zu einem anderen Server")
            .arg(to.toString(QUrl::RemoveUserInfo));
    if (redirectsSoFar >= maximum)
        return QStringLiteral("mehr als %1 Weiterleitungen").arg(maximum);
    return QString();
}

} // namespace

CHTTPReqResp::CHTTPReqResp(QObject *owner) : QObject(owner) {}

CHTTPReqResp::~CHTTPReqResp()
{
    // The manager is also a child of this object, so Connect(false) deletes it here, before
    // QObject's own child cleanup.
    Connect(false);
}

void CHTTPReqResp::SetURL(const QString &url)
{
    ParseURL(url);
}

void CHTTPReqResp::ParseURL(const QString &url)
{
    // An empty URL clears every part and drops the manager, so a later fetch reports that no URL
    // was given.
    if (url.isEmpty()) {
        Connect(false);
        m_url.clear();
        m_port = 0;
        m_hostName.clear();
        m_path.clear();
        m_scheme = SchemeNone;
        return;
    }

    const QUrl parsed = toQUrl(url);
    const QString scheme = parsed.scheme();
    // Nothing is stored before the checks pass, so a refused URL leaves the previous target in
    // place.
    int kind = SchemeNone;
    if (scheme == QLatin1String("http"))
        kind = SchemeHttp;
    else if (scheme == QLatin1String("https"))
        kind = SchemeHttps;
    else
        throw VxError(schemeRefusedText(urlForMessages(parsed, url)));
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        throw VxError(
            QStringLiteral("Ungültige URL '%1' - der Servername fehlt oder ist fehlerhaft")
                .arg(urlForMessages(parsed, url)));
    }

    // The path keeps its query in encoded form; the fragment is not part of it.
    QString path = parsed.path(QUrl::FullyEncoded);
    if (parsed.hasQuery())
        path += u'?' + parsed.query(QUrl::FullyEncoded);

    // The proxy choice depends on the host: a manager set up for another URL must not serve.
    Connect(false);
    m_url = url;
    m_scheme = kind;
    // Without a port in the URL, 443 is used for https and 80 for http.
    m_port = quint16(parsed.port(kind == SchemeHttps ? 443 : 80));
    m_hostName = parsed.host();
    m_path = path;
}

void CHTTPReqResp::SetCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_caCertificates = certificates;
}

void CHTTPReqResp::SetCaCertificatesFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw VxError(QStringLiteral("Die Zertifikatsdatei '%1' kann nicht gelesen werden: %2")
                          .arg(path, file.errorString()));
    }
    const QByteArray data = file.readAll();
    // PEM is tried first, then DER, and null certificates are removed. A file with none left
    // raises and keeps the certificates set before.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(data, QSsl::Pem);
    if (certificates.isEmpty())
        certificates = QSslCertificate::fromData(data, QSsl::Der);
    certificates.removeIf([](const QSslCertificate &c) { return c.isNull(); });
    if (certificates.isEmpty()) {
        throw VxError(QStringLiteral("Die Datei '%1' enthält kein lesbares Zertifikat").arg(path));
    }
    m_caCertificates = certificates;
}

int CHTTPReqResp::EffectiveReceiveTimeout(int timeoutMs)
{
    // Zero or a negative value selects the default.
    return timeoutMs > 0 ? timeoutMs : DefaultReceiveTimeoutMs;
}

void CHTTPReqResp::SetMaxAnswerSize(qint64 bytes)
{
    m_maxAnswerBytes = bytes > 0 ? bytes : DefaultMaxAnswerBytes;
}

void CHTTPReqResp::SetTotalTimeout(int timeoutMs)
{
    m_totalTimeoutMs = timeoutMs > 0 ? timeoutMs : DefaultTotalTimeoutMs;
}

void CHTTPReqResp::ApplyLimitSettings(const QString &settingsKey, qint64 defaultMaxBytes,
                                      int defaultTotalTimeoutMs)
{
    // The settings are read in megabytes and in seconds. 50 MB becomes 52428800 bytes and 30 s
    // becomes 30000 ms; missing or invalid settings take the given defaults.
    const CRegistryManager settings(settingsKey);
    // Bounded so that the products below cannot overflow: a terabyte and a day at most.
    const std::optional<qint64> megabytes = positiveSetting(settings, MaxAnswerSetting);
    SetMaxAnswerSize(megabytes ? std::min<qint64>(*megabytes, 1024 * 1024) * 1024 * 1024
                               : defaultMaxBytes);
    const std::optional<qint64> seconds = positiveSetting(settings, TotalTimeoutSetting);
    // The default goes through SetTotalTimeout too, so a default of zero or below becomes the
    // class default.
    SetTotalTimeout(seconds ? int(std::min<qint64>(*seconds, 86400) * 1000)
                            : defaultTotalTimeoutMs);
}

QString CHTTPReqResp::TooLargeText(const QString &url, qint64 maxBytes)
{
    return QStringLiteral("Die Antwort von '%1' ist größer als %2 und wurde abgebrochen; "
                          "nichts davon wurde übernommen.")
        .arg(url, sizeText(maxBytes));
}

QString CHTTPReqResp::TooLongText(const QString &url, int totalTimeoutMs)
{
    // 30000 ms is shown through CountWords in seconds; 1500 ms stays "1500 ms".
    const QString limit = totalTimeoutMs % 1000 == 0
                              ? CountWords(totalTimeoutMs / 1000, QStringLiteral("Sekunde"),
                                           QStringLiteral("Sekunden"))
                              : QStringLiteral("%1 ms").arg(totalTimeoutMs);
    return QStringLiteral("Der Abruf von '%1' hat länger als %2 gedauert und wurde "
                          "abgebrochen; nichts davon wurde übernommen.")
        .arg(url, limit);
}

void CHTTPReqResp::Connect(bool connect)
{
    if (!connect) {
        delete m_manager;
        m_manager = nullptr;
        return;
    }
    // A manager that already exists is kept, together with the proxy chosen when it was made.
    if (m_manager)
        return;

    // The proxy depends on m_hostName and m_port, which is why ParseURL drops the manager whenever
    // the URL changes.
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    const bool ownProxy = !m_proxy.trimmed().isEmpty();
    if (ownProxy && !bypassesProxy(m_proxyByPass, m_hostName, m_port)) {
        proxy = proxyFor(m_proxy, m_scheme == SchemeHttps ? QStringLiteral("https")
                                                          : QStringLiteral("http"));
    }

    auto manager = std::make_unique<QNetworkAccessManager>();
    // A configured proxy text replaces the factory even when the host bypasses it, so the NoProxy
    // set above applies and the platform's settings are not used.
    if (ownProxy)
        manager->setProxy(proxy);
    else
        manager->setProxyFactory(new SystemProxyFactory);
    // Redirects are never followed by Qt; fetch decides which ones to follow.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    // Offer the credentials once per request: a server that rejects them asks again, and
    // answering again with the same would loop instead of ending with its 401.
    QObject::connect(manager.get(), &QNetworkAccessManager::authenticationRequired, this,
                     [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                         // The property marks the reply once credentials have been given. A second
                         // request on the same reply then goes unanswered, so the server's 401
                         // ends the exchange.
                         if (m_userName.isEmpty() || reply->property("vxAuthOffered").toBool())
                             return;
                         // Never to a server a redirect led to.
                         if (reply->url().host().compare(m_hostName, Qt::CaseInsensitive) != 0 ||
                             reply->url().port(m_port) != m_port)
                             return;
                         reply->setProperty("vxAuthOffered", true);
                         authenticator->setUser(m_userName);
                         authenticator->setPassword(m_password);
                     });

    // Ownership passes from the unique_ptr to this object only after the handler is connected.
    m_manager = manager.release();
    m_manager->setParent(this);
}

QNetworkReply *CHTTPReqResp::SendGetRequest(QUrl url, const PostData *post)
{
    Connect(true);

    // The fragment is removed, since it belongs to the client and not to the request.
    url.setFragment(QString());
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    if (!m_agent.isEmpty()) {
        // Qt writes the header value as it stands: a line break in the agent text would
        // start a header of its own.
        QString agent = m_agent;
        // Control characters such as CR and LF become spaces.
        for (QChar &c : agent) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    }
    // Every request goes to the network, and its answer is never stored in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (url.scheme() == QLatin1String("https")) {
        // A certificate that does not verify always fails the request; setting the CAs
        // explicitly also keeps the system's CAs from being loaded on demand beside them.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // VerifyPeer makes a certificate that does not verify fail the handshake. The system's CAs
        // apply only when no certificates were set.
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_caCertificates.isEmpty())
            ssl.setCaCertificates(m_caCertificates);
        request.setSslConfiguration(ssl);
    }
    if (post) {
        // Header values as they stand on the wire: no line break may start a header.
        const auto headerValue = [](QString text) {
            for (QChar &c : text) {
                if (c.category() == QChar::Other_Control)
                    c = u' ';
            }
            return text.toUtf8();
        };
        // The SOAPAction value is sent in double quotes, and only when it is given.
        request.setRawHeader("Content-Type", headerValue(post->contentType));
        if (!post->soapAction.isEmpty())
            request.setRawHeader("SOAPAction", '"' + headerValue(post->soapAction) + '"');
        // For a POST this sends the body with the given headers, despite the method's name.
        return m_manager->post(request, post->body);
    }
    return m_manager->get(request);
}

QString CHTTPReqResp::urlForMessages() const
{
    return urlForMessages(toQUrl(m_url), m_url);
}

// asGiven is shown as written as long as the URL carries no password; otherwise the URL is rebuilt
// with the password removed. The query is masked in both cases.
QString CHTTPReqResp::urlForMessages(const QUrl &url, const QString &asGiven)
{
    // Messages reach the screen and the trace file: a password inside the URL stays out, in
    // the user information as in the query.
    if (url.password().isEmpty())
        return maskQuerySecrets(asGiven.isEmpty() ? url.toString() : asGiven);
    return maskQuerySecrets(url.toString(QUrl::RemovePassword));
}

QString CHTTPReqResp::maskQuerySecrets(const QString &url)
{
    const qsizetype queryStart = url.indexOf(u'?');
    if (queryStart < 0)
        return url;
    qsizetype queryEnd = url.indexOf(u'#', queryStart);
    if (queryEnd < 0)
        queryEnd = url.size();
    QStringList items = url.mid(queryStart + 1, queryEnd - queryStart - 1).split(u'&');
    bool masked = false;
    for (QString &item : items) {
        const qsizetype eq = item.indexOf(u'=');
        const QString name = item.left(eq);
        // Items without "=", or with "=" first, have no name and are left as they are.
        if (eq > 0 && (name.contains(QLatin1String("pwd"), Qt::CaseInsensitive) ||
                       name.contains(QLatin1String("passw"), Qt::CaseInsensitive))) {
            item = name + QStringLiteral("=***");
            masked = true;
        }
    }
    if (!masked)
        return url;
    return url.left(queryStart + 1) + items.join(u'&') + url.mid(queryEnd);
}

QByteArray CHTTPReqResp::fetch(int timeoutMs, const PostData *post)
{
    const char *method = post ? "POST" : "GET";
    if (m_url.isEmpty())
        throw VxError(
            QStringLiteral("Für '%1' wurde keine URL angegeben").arg(QLatin1String(method)));
    const QString shownUrl = urlForMessages();
    // The busy flag is set only after both checks, so a refused call leaves the running fetch
    // alone.
    if (m_busy) {
        throw VxError(QStringLiteral("Es läuft bereits ein Abruf, '%1' kann nicht gestartet werden")
                          .arg(shownUrl));
    }
    m_busy = true;
    m_contentType.clear();
    m_status = 0;
    // The status and content type from an earlier call are cleared before anything is sent.
    m_receiveTimeout = EffectiveReceiveTimeout(timeoutMs);

    QNetworkReply *reply = nullptr;
    // The cleanup action deletes the last reply, drops the manager and clears m_busy.
    const auto cleanup = MakeCleanupGuard([this, &reply] {
        delete reply;
        Connect(false);
        m_busy = false;
    });

    qCDebug(lcHttp) << method << shownUrl << "time-out" << m_receiveTimeout << "total"
                    << m_totalTimeoutMs << "max" << m_maxAnswerBytes;
    // One deadline for the whole request, redirects included.
    const QDeadlineTimer deadline(m_totalTimeoutMs);
    QUrl current = toQUrl(m_url);
    QString currentShown = shownUrl;
    for (int redirects = 0;; ++redirects) {
        // The reply of the previous hop is deleted before the next request is sent.
        delete reply;
        reply = SendGetRequest(current, post);
        QByteArray body;
        const QList<QSslError> sslErrors = waitForReply(reply, currentShown, deadline, body);

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // With no HTTP status, as after a network failure, the code is 0 and only the error check
        // below applies.
        const int code = status.isValid() ? status.toInt() : 0;
        // A POST keeps its method and body only through 307 and 308; SOAP faults come as 500.
        const bool postFault = post && code == 500;
        if (code >= 300 && !postFault) {
            QString statusText = QString::fromLatin1(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            if (statusText.isEmpty()) // HTTP/2 answers carry no reason phrase
                statusText = QStringLiteral("HTTP-Fehler");
            QString message = QStringLiteral("%1 (%2) - '%3'")
                                  .arg(statusText, QString::number(code), currentShown);
            const QByteArray location = reply->rawHeader("Location");
            // A POST follows only 307 and 308, which keep the method and the body; other redirects
            // of a POST become errors.
            if (isRedirect(code) && !location.isEmpty() && (!post || code == 307 || code == 308)) {
                const QUrl target =
                    current.resolved(QUrl::fromEncoded(location.trimmed(), QUrl::TolerantMode));
                const QString refusal = redirectRefusal(current, target, redirects, MaxRedirects);
                if (refusal.isEmpty() && target.isValid()) {
                    qCDebug(lcHttp) << method << currentShown << "redirected" << code;
                    current = target;
                    currentShown = urlForMessages(target, QString());
                    continue;
                }
                // Plain http never follows: the answer is an error as it always was.
                if (current.scheme() == QLatin1String("https"))
                    message += QStringLiteral(": ") + refusal;
            }
            qCWarning(lcHttp) << method << currentShown << "status" << code;
            throw VxError(message);
        }

        if (reply->error() != QNetworkReply::NoError && !postFault) {
            qCWarning(lcHttp) << method << currentShown << "failed:" << reply->error()
                              << reply->errorString();
            throw VxError(networkErrorText(*reply, currentShown, current.host(), sslErrors));
        }

        // The content type and the status are recorded only for an answer that is returned.
        m_contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        m_status = code;
        qCDebug(lcHttp) << method << currentShown << "status" << code << body.size() << "bytes";
        return body;
    }
}

QList<QSslError> CHTTPReqResp::waitForReply(QNetworkReply *reply, const QString &shownUrl,
                                            const QDeadlineTimer &deadline, QByteArray &body)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(m_receiveTimeout);
    QTimer overall;
    overall.setSingleShot(true);
    // Only the first reason for cutting the reply counts; breakOff ignores any later one.
    enum class Cut : quint8 { None, Idle, Total, Size } cut = Cut::None;
    QList<QSslError> sslErrors;
    const auto breakOff = [&cut, reply](Cut why) {
        if (cut != Cut::None)
            return;
        cut = why;
        reply->abort();
    };

    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop,
                     [&sslErrors](const QList<QSslError> &errors) { sslErrors = errors; });
    // The receive time-out bounds the wait for the next data; the deadline bounds the whole
    // request, so an answer that trickles in never keeps the caller waiting for good.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer,
                     [&timer](qint64, qint64) { timer.start(); });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&breakOff] { breakOff(Cut::Idle); });
    QObject::connect(&overall, &QTimer::timeout, &loop, [&breakOff] { breakOff(Cut::Total); });
    // The body is taken as it arrives, so the reply holds no second copy of it and an answer
    // past its bound is broken off at that point, or at once when its header says so.
    const qint64 maximum = m_maxAnswerBytes;
    const auto takeBody = [&] {
        if (cut != Cut::None)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared Content-Length above the limit cuts the reply before any of its body is read.
        if (declared.isValid() && declared.toLongLong() > maximum) {
            breakOff(Cut::Size);
            return;
        }
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        // The comparison is written as a subtraction, so body.size() plus the available bytes is
        // never computed and cannot overflow.
        if (available > maximum - body.size()) {
            breakOff(Cut::Size);
            return;
        }
        body += reply->read(available);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, takeBody);
    QObject::connect(reply, &QIODevice::readyRead, &loop, takeBody);

    // A reply that has already finished skips the loop, and the final takeBody collects its data.
    if (!reply->isFinished()) {
        timer.start();
        // A deadline already passed gives 0 ms, so the overall timer fires at once.
        overall.start(int(std::max<qint64>(deadline.remainingTime(), 0)));
        ExecWaitLoop(loop);
    }
    timer.stop();
    overall.stop();
    // Data still buffered when the reply finishes is taken here.
    takeBody();

    // The checks run in this order: size, then overall time, then idle time. A Qt timeout error
    // also counts as an idle timeout.
    if (cut == Cut::Size) {
        body.clear();
        qCWarning(lcHttp) << "GET" << shownUrl << "answer larger than" << maximum;
        throw VxError(TooLargeText(shownUrl, maximum));
    }
    if (cut == Cut::Total) {
        body.clear();
        qCWarning(lcHttp) << "GET" << shownUrl << "took longer than" << m_totalTimeoutMs;
        throw VxError(TooLongText(shownUrl, m_totalTimeoutMs));
    }
    if (cut == Cut::Idle || reply->error() == QNetworkReply::TimeoutError) {
        body.clear();
        qCWarning(lcHttp) << "GET" << shownUrl << "timed out";
        throw VxError(timeoutText(shownUrl, m_receiveTimeout));
    }
    // Other errors stay on the reply for fetch to report, together with these SSL errors.
    return sslErrors;
}

void CHTTPReqResp::ExecutePost(const QByteArray &body, const QString &contentType,
                               const QString &soapAction, QByteArray &answer, int timeoutMs)
{
    // The post data lives on the stack for the whole fetch, which only reads it through the
    // pointer.
    const PostData post{body, contentType, soapAction};
    answer = fetch(timeoutMs, &post);
}

void CHTTPReqResp::ExecuteGet(QByteArray &body, int timeoutMs)
{
    body = fetch(timeoutMs);
}

void CHTTPReqResp::ExecuteGet(QIODevice *stream, int timeoutMs)
{
    // With an empty URL, fetch raises its "no URL" message before the stream is used.
    if (!stream && !m_url.isEmpty()) {
        throw VxError(QStringLiteral("Für die Antwort von '%1' wurde kein Ziel angegeben")
                          .arg(urlForMessages()));
    }
    // Nothing is written to the stream until the whole answer has arrived, so a cut or failed
    // fetch leaves the stream untouched.
    const QByteArray body = fetch(timeoutMs);
    if (stream->write(body) != body.size()) {
        throw VxError(QStringLiteral("Die Antwort von '%1' konnte nicht gespeichert werden: %2")
                          .arg(urlForMessages(), stream->errorString()));
    }
}
