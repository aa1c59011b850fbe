#pragma once

#include <QString>

// The comparison service's SOAP 1.1 interface "ImportServiceSoap" (service "ImportService"),
// document/literal over CHTTPReqResp's POST: each call sends an envelope with the operation's
// element in the service's namespace, SOAPAction = namespace + operation, Content-Type
// "text/xml" with the request's charset. Only https addresses are accepted; TLS is always
// verified. The charset (default UTF-8) is any name QStringConverter knows; characters it
// cannot encode go as character references, so no letter is lost. Faults (faultstring) and
// transport errors are raised as VxError with German messages. A traced request shows no
// password: the "password" element's text and the Xml text's password element are masked.
struct TransactionsResult
{
    QString schema;
};

class ImportServiceSoap
{
public:
    static inline const QString ServiceName = QStringLiteral("ImportService");
    static inline const QString PortName = QStringLiteral("ImportServiceSoap");
    static inline const QString EndpointPath = QStringLiteral("/Import/Importservice.asmx");

    // The endpoint: the service's address (scheme, host and port) with EndpointPath; the
    // description address has "?WSDL" appended.
    static QString EndpointAddress(const QString &serviceAddress);
    static QString DescriptionAddress(const QString &serviceAddress);

    // Raises VxError for an address that is not https or a charset that is unknown.
    ImportServiceSoap(const QString &endpoint, const QString &nameSpace,
                      const QString &charset = QString());

    // A CA bundle (PEM) that replaces the system's CAs; empty: the system's.
    void SetCaCertificatesFile(const QString &path) { m_caFile = path; }
    void SetTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    QString HelloService();
    QString Host();
    QString ZielAdresse();
    TransactionsResult Transactions(const QString &mvpId, const QString &datumVon,
                                    const QString &datumBis);
    QString Antrag(const QString &transactionId, const QString &mvpId);
    QString Demo();
    // Sends the document; the service's answer (on success the page to open).
    QString Import(const QString &xml);

    // The request body as sent for the operation and its arguments (name, value pairs).
    QByteArray Envelope(const QString &operation, const QList<QPair<QString, QString>> &args) const;
    // The text with every "password" element's content replaced by "***" (also escaped).
    static QString MaskPasswords(const QString &text);

private:
    // The operation's result element (operation + "Result") as XML text of the answer's body.
    QString call(const QString &operation, const QList<QPair<QString, QString>> &args,
                 QString *resultXml = nullptr);

    QString m_endpoint;
    QString m_nameSpace;
    QString m_charset;
    QString m_caFile;
    int m_timeoutMs = 60000;
};
