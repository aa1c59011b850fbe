#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Fetches one web page with an HTTP or HTTPS GET. The call blocks its caller (a local event
// loop that lets no user input through) until the whole answer is read or the receive time-out
// passes. Every failure, an HTTP status of 300 or more included, raises a VxError with a German
// text; the target stream is written only after a complete, successful answer.
//
// TLS certificates are always verified, against the system's CAs or, once one is set, only
// against the configured CA bundle. There is deliberately no switch that turns the check off.
//
// Redirects: an https answer that redirects (301, 302, 303, 307, 308) to another https address
// of the same host family (the same address, or names registered under the same name, such
// as "www.example.de" and "kurse.example.de") is followed, up to MaxRedirects times. Every
// other redirect (from or to plain http, to another server, one too many) is an error like any
// other status from 300 up. Credentials go to the configured server only.
//
// Bounds: every answer has a largest size and every request a longest total time (connecting,
// redirects and reading included), besides the receive time-out that bounds each wait for the
// next data. An answer that declares or reaches more than its size, or a request that runs
// past its time, is broken off with a German error; nothing of it reaches the caller. Each
// kind of request sets the bounds it can need, or reads them from its settings key
// (ApplyLimitSettings).
//
// Retries: none of our own. A GET that fails has no interactive dialog to ask whether to try
// again, and repeating a refused connection, a time-out or a TLS failure only multiplies the
// wait. Qt's HTTP channel itself re-sends a request a bounded number of times when the server
// closes a connection before any answer arrived (a stale keep-alive connection), which covers
// the one transient case worth retrying.
class CHTTPReqResp : public QObject
{
    Q_OBJECT
public:
    // The numbers the URL schemes have always been stored under.
    enum SchemeKind { SchemeNone = 0, SchemeHttp = 3, SchemeHttps = 4 };

    static constexpr int DefaultReceiveTimeoutMs = 600000;
    static constexpr int MaxRedirects = 5;
    // The bounds of a client that sets none of its own.
    static constexpr qint64 DefaultMaxAnswerBytes = 16ll * 1024 * 1024;
    static constexpr int DefaultTotalTimeoutMs = 600000;
    // The names of the settings ApplyLimitSettings reads below a settings key.
    static inline const QString MaxAnswerSetting = QStringLiteral("MaxAntwortMB");
    static inline const QString TotalTimeoutSetting = QStringLiteral("MaxAbrufSekunden");

    explicit CHTTPReqResp(QObject *owner = nullptr);
    ~CHTTPReqResp() override;

    // Checks and splits the URL before it is stored; a wrong scheme is refused here, before
    // any connection. An invalid URL leaves the previous one in place.
    void SetURL(const QString &url);
    void ParseURL(const QString &url);
    QString URL() const { return m_url; }

    quint16 Port() const { return m_port; }
    QString HostName() const { return m_hostName; }
    // Path with the query, percent-encoded as it goes on the wire; no fragment.
    QString Path() const { return m_path; }
    int Scheme() const { return m_scheme; }

    QString Agent() const { return m_agent; }
    void SetAgent(const QString &agent) { m_agent = agent; }
    // "host[:port]", optionally "http://host:port", or a list of "scheme=host:port" entries
    // separated by blanks or semicolons; empty uses the system's proxy settings.
    QString Proxy() const { return m_proxy; }
    void SetProxy(const QString &proxy) { m_proxy = proxy; }
    // Hosts reached without the proxy, separated by semicolons, commas or blanks; "*" is a
    // wildcard and "<local>" stands for every host name without a dot.
    QString ProxyByPass() const { return m_proxyByPass; }
    void SetProxyByPass(const QString &byPass) { m_proxyByPass = byPass; }
    // Answer the web server's authentication challenge (never the proxy's).
    QString UserName() const { return m_userName; }
    void SetUserName(const QString &userName) { m_userName = userName; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }

    // A private CA bundle replaces the system's CAs for this client; an empty list returns
    // to the system's CAs.
    void SetCaCertificates(const QList<QSslCertificate> &certificates);
    // Loads the bundle from a PEM (or DER) file; raises a VxError when none can be read.
    void SetCaCertificatesFile(const QString &path);
    QList<QSslCertificate> CaCertificates() const { return m_caCertificates; }

    // The longest wait for the server's next data (connecting included), in milliseconds.
    int ReceiveTimeout() const { return m_receiveTimeout; }
    static int EffectiveReceiveTimeout(int timeoutMs);

    // The largest answer (its body, after any decompression) in bytes; 0 or less restores
    // the default.
    qint64 MaxAnswerSize() const { return m_maxAnswerBytes; }
    void SetMaxAnswerSize(qint64 bytes);
    // The longest a whole request may take, in milliseconds; 0 or less restores the default.
    int TotalTimeout() const { return m_totalTimeoutMs; }
    void SetTotalTimeout(int timeoutMs);
    // Sets both bounds from the settings "MaxAntwortMB" (megabytes) and "MaxAbrufSekunden"
    // (seconds) below the settings key ("\Quorvel\Netfonds"); a setting that is missing or
    // no positive whole number leaves the default given.
    void ApplyLimitSettings(const QString &settingsKey, qint64 defaultMaxBytes,
                            int defaultTotalTimeoutMs);

    // The German texts of a request broken off for its bounds.
    static QString TooLargeText(const QString &url, qint64 maxBytes);
    static QString TooLongText(const QString &url, int totalTimeoutMs);

    bool Connected() const { return m_manager != nullptr; }
    void Connect(bool connect);

    // The answer's body goes to the stream (appended at its position) or into the array,
    // only when the whole answer arrived with a status below 300. A time-out of 0 or less
    // waits ten minutes.
    void ExecuteGet(QIODevice *stream, int timeoutMs);
    void ExecuteGet(QByteArray &body, int timeoutMs);

    // Sends the body with an HTTP POST, with its content type and, when not empty, the
    // SOAPAction header (a SOAP 1.1 request), under the same rules as a GET: TLS verified,
    // the input-free wait, the time-out. Only 307 and 308 redirects are followed (they keep
    // the method and body), under the GET's redirect rule. A 500 answer is returned like a
    // successful one, as SOAP 1.1 delivers its faults that way; Status() tells it apart.
    void ExecutePost(const QByteArray &body, const QString &contentType, const QString &soapAction,
                     QByteArray &answer, int timeoutMs);

    // The content type of the last successful answer.
    QString ContentType() const { return m_contentType; }
    // The HTTP status of the last answer returned.
    int Status() const { return m_status; }

private:
    struct PostData
    {
        QByteArray body;
        QString contentType;
        QString soapAction;
    };

    QByteArray fetch(int timeoutMs, const PostData *post = nullptr);
    QNetworkReply *SendGetRequest(QUrl url, const PostData *post = nullptr);
    // Waits for the whole answer, reading its body as it arrives, within the receive time-out,
    // the deadline of the whole request and the largest size (each raised as VxError); returns
    // the TLS errors the answer met.
    QList<QSslError> waitForReply(QNetworkReply *reply, const QString &shownUrl,
                                  const QDeadlineTimer &deadline, QByteArray &body);
    QString urlForMessages() const;
    // The URL with the values of query items whose name holds "pwd" or "passw" as "***".
    static QString maskQuerySecrets(const QString &url);
    static QString urlForMessages(const QUrl &url, const QString &asGiven);

    QString m_url;
    quint16 m_port = 0;
    QString m_hostName;
    QString m_path;
    int m_scheme = SchemeNone;

    QString m_agent;
    QString m_proxy;
    QString m_proxyByPass;
    QString m_userName;
    QString m_password;
    QList<QSslCertificate> m_caCertificates;
    int m_receiveTimeout = DefaultReceiveTimeoutMs;
    qint64 m_maxAnswerBytes = DefaultMaxAnswerBytes;
    int m_totalTimeoutMs = DefaultTotalTimeoutMs;
    QString m_contentType;
    int m_status = 0;

    QNetworkAccessManager *m_manager = nullptr;
    bool m_busy = false;
};
