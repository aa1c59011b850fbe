/*
 * Builds SOAP 1.1 requests for the comparison service and reads their answers. Envelope writes the
 * operation element with escaped argument values and encodes the text in the configured charset,
 * turning each code point the charset cannot carry into a numeric character reference. call traces
 * that body with passwords masked, posts it, and turns a fault, an HTTP status of 300 or more, or
 * a body that is no SOAP envelope into a VxError. The public operations only pass their arguments
 * to call.
 */
#include "integration/ImportServiceSoap.h"

#include "VxError.h"
#include "support/AppFolders.h"
#include "support/CHTTPReqResp.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

namespace {

const QString EnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// toHtmlEscaped covers &, <, > and the double quote. A carriage return is sent as &#13; because an
// XML parser turns a literal CR or CR LF in text into LF, which would change the value the service
// reads.
QString xmlEscaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(u'\r', QStringLiteral("&#13;"));
    return out;
}

// The text of the first element of that local name in the body; none without one.
std::optional<QString> elementText(const QByteArray &answer, const QString &localName)
{
    // The reader matches on the local name, so a prefixed element such as soap:faultstring is
    // found too, and the text of child elements is joined into the result. A body that is not XML,
    // or that breaks off before such an element, ends the loop with none.
    QXmlStreamReader reader(answer);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == localName)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return std::nullopt;
}

} // namespace

QString ImportServiceSoap::EndpointAddress(const QString &serviceAddress)
{
    QUrl url(serviceAddress.trimmed());
    url.setPath(EndpointPath);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

QString ImportServiceSoap::DescriptionAddress(const QString &serviceAddress)
{
    return EndpointAddress(serviceAddress) + QStringLiteral("?WSDL");
}

ImportServiceSoap::ImportServiceSoap(const QString &endpoint, const QString &nameSpace,
                                     const QString &charset)
    : m_endpoint(endpoint), m_nameSpace(nameSpace),
      m_charset(charset.trimmed().isEmpty() ? QStringLiteral("utf-8") : charset.trimmed())
{
    // Checked before any request can be built, so a relative or hostless address also fails. The
    // message drops user info, so no credentials from the address reach the error text.
    const QUrl url(endpoint);
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        throw VxError(QStringLiteral("Die Adresse des Vergleichsdienstes \"%1\" ist keine "
                                     "sichere https-Adresse; es werden keine Daten gesendet.")
                          .arg(url.toString(QUrl::RemoveUserInfo)));
    if (!QStringEncoder(m_charset.toLatin1().constData()).isValid())
        throw VxError(QStringLiteral("Der Zeichensatz \"%1\" für die Anfrage an den "
                                     "Vergleichsdienst ist unbekannt.")
                          .arg(m_charset));
}

QByteArray ImportServiceSoap::Envelope(const QString &operation,
                                       const QList<QPair<QString, QString>> &args) const
{
    // The charset named in the XML declaration is the one the bytes are encoded in below. Only the
    // namespace and the argument values pass through xmlEscaped.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>"
                                  "<soap:Envelope xmlns:soap=\"%2\"><soap:Body>"
                                  "<%3 xmlns=\"%4\">")
                       .arg(m_charset, EnvelopeNs, operation, xmlEscaped(m_nameSpace));
    for (const auto &[name, value] : args)
        text += QStringLiteral("<%1>%2</%1>").arg(name, xmlEscaped(value));
    text += QStringLiteral("</%1></soap:Body></soap:Envelope>").arg(operation);

    // Code point by code point: what the charset cannot encode goes as a character reference
    // (the text is markup and escaped values, so a reference is always in text content).
    const QByteArray charsetName = m_charset.toLatin1();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one code point and is encoded together; a high surrogate at the very
        // end is taken alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView unit = QStringView(text).mid(i, length);
        // A fresh stateless encoder per code point keeps an error of one unit from affecting the
        // next. Example with ISO-8859-1: "é" encodes to one byte and decodes back, so it is kept;
        // "€" does not, so &#8364; (its code point in decimal) is written instead.
        QStringEncoder encoder(charsetName.constData(), QStringConverter::Flag::Stateless);
        QByteArray encoded = encoder(unit);
        // Some encoders put a substitute in silently: only what decodes back is kept.
        QStringDecoder decoder(charsetName.constData(), QStringConverter::Flag::Stateless);
        if (encoder.hasError() || encoded.isEmpty() || QString(decoder(encoded)) != unit)
            encoded = "&#" + QByteArray::number(unit.toUcs4().value(0)) + ';';
        bytes += encoded;
        i += length;
    }
    return bytes;
}

QString ImportServiceSoap::MaskPasswords(const QString &text)
{
    // Group 1 is the opening tag with an optional prefix and attributes, and group 3 is the
    // closing tag. The lazy middle stops at the first closing tag, and the case-insensitive match
    // also catches Password. Example: <ns:Password a="1">geheim</ns:Password> becomes <ns:Password
    // a="1">***</ns:Password>.
    static const QRegularExpression plain(
        QStringLiteral("(<(?:[\\w.-]+:)?password(?:\\s[^>]*)?>)(.*?)(</(?:[\\w.-]+:)?password>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The same match for markup that travels escaped inside a value, as the Xml argument of Import
    // does after xmlEscaped has turned < and > into &lt; and &gt;.
    static const QRegularExpression escaped(
        QStringLiteral("(&lt;(?:[\\w.-]+:)?password(?:\\s.*?)?&gt;)(.*?)"
                       "(&lt;/(?:[\\w.-]+:)?password&gt;)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString masked = text;
    masked.replace(plain, QStringLiteral("\\1***\\3"));
    masked.replace(escaped, QStringLiteral("\\1***\\3"));
    return masked;
}

QString ImportServiceSoap::call(const QString &operation,
                                const QList<QPair<QString, QString>> &args, QString *resultXml)
{
    const QByteArray body = Envelope(operation, args);
    if (GetAppTraceLevel() > 0)
        WriteTrace(
            QStringLiteral("SOAP %1 an %2: %3")
                .arg(operation, m_endpoint,
                     MaskPasswords(QStringDecoder(m_charset.toLatin1().constData()).decode(body))));

    CHTTPReqResp http;
    http.SetURL(m_endpoint);
    if (!m_caFile.isEmpty())
        http.SetCaCertificatesFile(m_caFile);
    QByteArray answer;
    // SOAPAction is the namespace and the operation joined without a separator.
    http.ExecutePost(body, QStringLiteral("text/xml; charset=%1").arg(m_charset),
                     m_nameSpace + operation, answer, m_timeoutMs);

    // The fault is looked for before the status: a SOAP 1.1 fault comes with an HTTP error status,
    // and its faultstring says more than the status alone.
    if (const std::optional<QString> fault = elementText(answer, QStringLiteral("faultstring")))
        throw VxError(QStringLiteral("Der Vergleichsdienst meldet einen Fehler: %1").arg(*fault));
    if (http.Status() >= 300)
        throw VxError(QStringLiteral("Der Vergleichsdienst hat mit einem Fehler geantwortet "
                                     "(HTTP %1).")
                          .arg(http.Status()));
    const QString resultName = operation + QStringLiteral("Result");
    const std::optional<QString> result = elementText(answer, resultName);
    // Without a result element, an answer that parses to its end and mentions Envelope counts as a
    // valid empty result. An empty, broken or non-SOAP body raises instead.
    if (!result) {
        QXmlStreamReader check(answer);
        while (!check.atEnd())
            check.readNext();
        if (check.hasError() || !answer.contains("Envelope"))
            throw VxError(QStringLiteral("Die Antwort des Vergleichsdienstes ist keine gültige "
                                         "SOAP-Antwort."));
    }
    // The whole answer is decoded as UTF-8 whatever the request charset, for callers that read
    // more than the result element.
    if (resultXml)
        *resultXml = QString::fromUtf8(answer);
    return result.value_or(QString());
}

QString ImportServiceSoap::HelloService()
{
    return call(QStringLiteral("HelloService"), {});
}

QString ImportServiceSoap::Host()
{
    return call(QStringLiteral("Host"), {});
}

QString ImportServiceSoap::ZielAdresse()
{
    return call(QStringLiteral("ZielAdresse"), {});
}

TransactionsResult ImportServiceSoap::Transactions(const QString &mvpId, const QString &datumVon,
                                                   const QString &datumBis)
{
    // The schema element is searched for in the whole answer, at any depth, not only in the result
    // text. An answer without one gives an empty schema.
    QString answer;
    call(QStringLiteral("Transactions"),
         {{QStringLiteral("MvpID"), mvpId},
          {QStringLiteral("DatumVon"), datumVon},
          {QStringLiteral("DatumBis"), datumBis}},
         &answer);
    return {elementText(answer.toUtf8(), QStringLiteral("schema")).value_or(QString())};
}

QString ImportServiceSoap::Antrag(const QString &transactionId, const QString &mvpId)
{
    return call(QStringLiteral("Antrag"), {{QStringLiteral("TransactionID"), transactionId},
                                           {QStringLiteral("MvpID"), mvpId}});
}

QString ImportServiceSoap::Demo()
{
    return call(QStringLiteral("Demo"), {});
}

QString ImportServiceSoap::Import(const QString &xml)
{
    // The document is sent as escaped text inside the Xml element, not as child markup.
    return call(QStringLiteral("Import"), {{QStringLiteral("Xml"), xml}});
}
