// The vehicle-insurance comparison export against a SOAP endpoint inside the test: an HTTPS
// server with the test CA of the HTTP client tests, recording every request and answering
// fixed texts. Export template 2 builds the document from the customers of
// ExportTestDatabase.h.
#include "ExportTestDatabase.h"
#include "MiniHttpServer.h"
#include "VxScopedEnv.h"
#include "integration/ImportServiceSoap.h"
#include "integration/VxSstTrixiMgr.h"
#include "support/AppFolders.h"

#include <QFile>
#include <QSslKey>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The namespace shared by the stub's answers, the client and the machine settings; the expected
// SOAPAction is this text plus "Import", so its trailing slash becomes part of that header.
const QString ServiceNs = QStringLiteral("urn:vergleich:import/");

// The endpoint: every request recorded, the answer's body chosen by the test (SOAP 1.1: a
// fault comes with status 500).
class SoapStub
{
public:
    // Proxy variables are cleared first so the client connects straight to 127.0.0.1. The server
    // presents the test certificate and key from the HTTP client tests' data, and a missing key
    // aborts the whole run; VerifyNone means the server asks the client for no certificate.
    SoapStub()
    {
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        const QString dir = QFINDTESTDATA("../core/data/http");
        caFile = dir + QStringLiteral("/ca.crt");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile keyFile(dir + QStringLiteral("/server.key"));
        if (!keyFile.open(QIODevice::ReadOnly))
            qFatal("test key missing in %s", qPrintable(dir));
        tls.setLocalCertificate(
            QSslCertificate::fromPath(dir + QStringLiteral("/server.crt")).value(0));
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The lambda reads status and answer on every request, so a test may change them after
        // construction, as exportAnswers does; 200 gets the reason "OK", any other status
        // "Internal Server Error".
        server = std::make_unique<MiniHttpServer>(
            [this](const QByteArray &) {
                return MiniHttpServer::Answer(
                    MiniHttpServer::response(status, status == 200 ? "OK" : "Internal Server Error",
                                             answer, "Content-Type: text/xml; charset=utf-8\r\n"));
            },
            tls);
    }

    // The result is HTML-escaped before it goes into ImportResult, so "s?a=1&b=2" travels as
    // "s?a=1&amp;b=2" and the envelope stays well-formed.
    static QByteArray importAnswer(const QString &result)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
               "http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ImportResponse xmlns=\"" +
               ServiceNs.toUtf8() + "\"><ImportResult>" + result.toHtmlEscaped().toUtf8() +
               "</ImportResult></ImportResponse></soap:Body></soap:Envelope>";
    }
    static QByteArray fault(const QString &text)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
               "http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault><faultcode>"
               "soap:Server</faultcode><faultstring>" +
               text.toUtf8() + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    }

    // Only scheme, host and port; documentArrivesIntact passes it through EndpointAddress and
    // expects the POST on /Import/Importservice.asmx.
    QString address() const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(server->serverPort());
    }
    const QList<QByteArray> &requests() const { return server->requests(); }
    // Only the head up to the first blank line is searched, and the name matches regardless of
    // letter case. Splitting on '\n' leaves a '\r' on each line, which trimmed() removes with the
    // space after the colon: "content-type: text/xml\r" for "Content-Type" gives "text/xml". An
    // absent header or an index out of range gives an empty array.
    QByteArray header(int request, const QByteArray &name) const
    {
        const QByteArray r = requests().value(request);
        for (const QByteArray &line : r.left(r.indexOf("\r\n\r\n")).split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
    // A recorded request holds head and body together; the body is what follows the first blank
    // line.
    QByteArray body(int request) const
    {
        const QByteArray r = requests().value(request);
        return r.mid(r.indexOf("\r\n\r\n") + 4);
    }

    int status = 200;
    QByteArray answer = importAnswer(QStringLiteral("https://vergleich.example/sitzung?id=1"));
    QString caFile;
    std::unique_ptr<MiniHttpServer> server;
};

// The text of the first element of that name in the XML bytes.
QString elementText(const QByteArray &xml, const QString &name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return QStringLiteral("<none>");
}

// Only VxError is caught; any other exception leaves the test function. The sentinel keeps a
// raised empty message, as in the empty-answer row of exportAnswers, apart from no exception at
// all.
QString raisedBy(const std::function<void()> &run)
{
    try {
        run();
    } catch (const VxError &error) {
        return error.message();
    }
    return QStringLiteral("<nothing raised>");
}

} // namespace

// Each _data slot that calls VxTestDatabases::addRows supplies the dbKind column its test fetches,
// so those tests run once per database kind.
class TestVxSstTrixi : public QObject
{
    Q_OBJECT

private slots:
    void fillLogin_data();
    void fillLogin();
    void documentArrivesIntact_data();
    void documentArrivesIntact();
    void exportAnswers_data();
    void exportAnswers();
    void cancelledLoginSendsNothing_data() { VxTestDatabases::addRows(); }
    void cancelledLoginSendsNothing();
    void missingTemplateSendsNothing_data() { VxTestDatabases::addRows(); }
    void missingTemplateSendsNothing();
    void refusedAndFailedTransports();

private:
    // The database with template 2 (customer name, username and an empty password) and the
    // service's settings pointing at the stub.
    std::unique_ptr<ExportTestDatabase> setUp(const QString &dbKind, const SoapStub &stub);
};

// With both credentials filled, the text, whitespace included, stays as it is and no dialog
// appears; an empty password prompts with "anna.k" and the entered "neu" and "p&w" replace the
// contents, the ampersand written as "&amp;"; with neither element the dialog is still asked, with
// an empty user, and the text is unchanged; Cancel changes nothing.
void TestVxSstTrixi::fillLogin_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("answer"); // -1: no dialog, 0 Cancel, 1 Übernehmen
    QTest::addColumn<QString>("prefilled");
    QTest::addColumn<QString>("filled");
    const QString both = QStringLiteral(
        "<Antrag>\n  <Login><username>anna.k</username><password>geheim</password></Login>\n"
        "</Antrag>");
    QTest::newRow("both filled: unchanged") << both << -1 << "" << both;
    QTest::newRow("empty password: dialog prefilled")
        << "<Antrag><Login><username>anna.k</username><password/></Login></Antrag>" << 1 << "anna.k"
        << "<Antrag><Login><username>neu</username><password>p&amp;w</password></Login>"
           "</Antrag>";
    QTest::newRow("neither element") << "<Antrag><Name>A</Name></Antrag>" << 1 << ""
                                     << "<Antrag><Name>A</Name></Antrag>";
    QTest::newRow("cancel") << "<Antrag><username>anna.k</username><password/></Antrag>" << 0
                            << "anna.k"
                            << "<Antrag><username>anna.k</username><password/></Antrag>";
}

// The dialog is asked only when a credential is missing, prefilled with the user name; the
// entered values go into the elements that exist; Cancel answers false.
void TestVxSstTrixi::fillLogin()
{
    QFETCH(QString, xml);
    QFETCH(int, answer);
    QFETCH(QString, prefilled);
    QFETCH(QString, filled);
    // The callback records the user name it was given; for Cancel it clears the password and
    // answers false, otherwise it enters "neu" and "p&w".
    VxSstTrixiMgr module;
    QStringList asked;
    module.OnGetLogin = [&](QString &user, QString &password) {
        asked << user;
        if (answer == 0) {
            password.clear();
            return false;
        }
        user = QStringLiteral("neu");
        password = QStringLiteral("p&w");
        return true;
    };
    QString text = xml;
    // True both when no dialog was needed and when it was confirmed; only Cancel gives false.
    QCOMPARE(module.FillLogin(text), answer != 0);
    QCOMPARE(asked, answer < 0 ? QStringList() : QStringList{prefilled});
    QCOMPARE(text, filled);
}

// An empty charset means the client's default, expected to be named "utf-8" in both header and
// declaration.
void TestVxSstTrixi::documentArrivesIntact_data()
{
    QTest::addColumn<QString>("charset");
    QTest::newRow("default UTF-8") << "";
    QTest::newRow("UTF-8 named") << "UTF-8";
    QTest::newRow("single-byte") << "ISO-8859-1";
    QTest::newRow("single-byte Windows") << "windows-1252";
}

// Umlauts and a letter outside Latin-1 arrive intact in any charset; the envelope is document/
// literal in the service's namespace, SOAPAction namespace + "Import", the charset named in
// Content-Type and the XML declaration.
void TestVxSstTrixi::documentArrivesIntact()
{
    QFETCH(QString, charset);
    SoapStub stub;
    ImportServiceSoap soap(ImportServiceSoap::EndpointAddress(stub.address()), ServiceNs, charset);
    soap.SetCaCertificatesFile(stub.caFile);
    // The document mixes umlauts, Ł, an escaped ampersand and a CR LF, and is compared character
    // for character after parsing, so the client's escaping and encoding must both be undone
    // exactly.
    const QString document =
        QStringLiteral("<Antrag><Name>Jürgen Łukasiewicz &amp; Söhne</Name>\r\n</Antrag>");
    QCOMPARE(soap.Import(document), QStringLiteral("https://vergleich.example/sitzung?id=1"));

    // Exactly one request, posted to the service path under the stub's address.
    QCOMPARE(stub.requests().size(), 1);
    QVERIFY(stub.requests().first().startsWith("POST /Import/Importservice.asmx HTTP/1.1\r\n"));
    const QString name = charset.isEmpty() ? QStringLiteral("utf-8") : charset;
    QCOMPARE(stub.header(0, "SOAPAction"), "\"" + ServiceNs.toUtf8() + "Import\"");
    QCOMPARE(stub.header(0, "Content-Type"), "text/xml; charset=" + name.toLatin1());
    const QByteArray body = stub.body(0);
    QVERIFY(body.startsWith("<?xml version=\"1.0\" encoding=\"" + name.toLatin1() + "\"?>"));
    // As the service reads it: the declared charset, the Xml element's text.
    QXmlStreamReader reader(body);
    QString xml;
    QString nameSpace;
    // The reader decodes by the encoding named in the declaration; the Import element's namespace
    // shows the document/literal wrapper, and readElementText unescapes the Xml element back to
    // the original document.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"Import")
            nameSpace = reader.namespaceUri().toString();
        if (reader.isStartElement() && reader.name() == u"Xml")
            xml = reader.readElementText();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(nameSpace, ServiceNs);
    QCOMPARE(xml, document);
}

// Value 1 is TstKundeName and value 2 TstKundeOrt, both from table TstKunde read by TstKundeId.
// Only Name and username get parameters, username taking TstKundeOrt, so password stays empty and
// every export reaches the login callback.
std::unique_ptr<ExportTestDatabase> TestVxSstTrixi::setUp(const QString &dbKind,
                                                          const SoapStub &stub)
{
    auto db = std::make_unique<ExportTestDatabase>(dbKind);
    ExportTestDatabase &d = *db;
    d.addSource(1, VxExportTmplSrc::SrcTypTable, QStringLiteral("TstKunde"),
                QStringLiteral("TstKundeId"));
    d.addValue(1, QStringLiteral("TstKundeName"), 1);
    d.addValue(2, QStringLiteral("TstKundeOrt"), 1);
    d.addTemplate(2, VxExportTmpl::TmplTypXml,
                  QStringLiteral("<VORLAGE><ITEMS><ITEM><PARENT/><NAME>Antrag</NAME><VALUES>"
                                 "<V>Name</V><V>username</V><V>password</V></VALUES></ITEM>"
                                 "</ITEMS></VORLAGE>"));
    d.addParam(1, 2, QStringLiteral("Antrag.Name"), 1);
    d.addParam(2, 2, QStringLiteral("Antrag.username"), 2);
    d.writeMachineSettings(
        "[Software/Halvenwerk/Quorvel/Trixi]\nAdresse=" + stub.address().toUtf8() +
        "\nNamespace=" + ServiceNs.toUtf8() + "\nCaDatei=" + stub.caFile.toUtf8() + "\n");
    return db;
}

// For every database kind: an https or http result is opened and nothing raised; any other result
// text is raised verbatim; an empty result raises an empty message; a fault with status 500 is
// raised as its faultstring behind a German prefix.
void TestVxSstTrixi::exportAnswers_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("message");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s https page opened", k.data())
            << kind << 200 << SoapStub::importAnswer("https://vergleich.example/s?id=7")
            << "https://vergleich.example/s?id=7"
            << "";
        QTest::addRow("%s http page opened", k.data())
            << kind << 200 << SoapStub::importAnswer("http://vergleich.example/s")
            << "http://vergleich.example/s"
            << "";
        QTest::addRow("%s plain answer raised", k.data())
            << kind << 200 << SoapStub::importAnswer("Vermittlernummer unbekannt") << ""
            << "Vermittlernummer unbekannt";
        QTest::addRow("%s empty answer raised", k.data())
            << kind << 200 << SoapStub::importAnswer("") << ""
            << "";
        QTest::addRow("%s fault", k.data())
            << kind << 500 << SoapStub::fault("Anmeldung fehlgeschlagen") << ""
            << "Der Vergleichsdienst meldet einen Fehler: Anmeldung fehlgeschlagen";
    }
}

// End to end from template 2 with the password entered: the answer's page is opened, any other
// answer raised as the message; the password is not in the trace.
void TestVxSstTrixi::exportAnswers()
{
    QFETCH(QString, dbKind);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    SoapStub stub;
    stub.status = status;
    stub.answer = answer;
    auto db = setUp(dbKind, stub);
    QTemporaryDir temp;
    VxScopedEnv env;
    env.set("TEMP", temp.path());
    // The settings are written again with TraceLevel=1, which switches on the trace read at the
    // end, so the Trixi section from setUp is repeated here.
    db->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n"
                             "[Software/Halvenwerk/Quorvel/Trixi]\nAdresse=" +
                             stub.address().toUtf8() + "\nNamespace=" + ServiceNs.toUtf8() +
                             "\nCaDatei=" + stub.caFile.toUtf8() + "\n");

    VxSstTrixiMgr module;
    QStringList openedUrls;
    // OpenUrl collects addresses instead of opening them, and the login callback enters only the
    // password, leaving the user name from the template.
    module.OpenUrl = [&](const QString &url) { openedUrls << url; };
    module.OnGetLogin = [](QString &, QString &password) {
        password = QStringLiteral("Kennwort-42");
        return true;
    };
    const QString raised = raisedBy([&] { module.Execute(1); });
    // Exactly one of the two happens: a row with an address expects it opened and nothing raised,
    // a row without one expects its message and nothing opened.
    QCOMPARE(raised, opened.isEmpty() ? message : QStringLiteral("<nothing raised>"));
    QCOMPARE(openedUrls, opened.isEmpty() ? QStringList() : QStringList{opened});

    QCOMPARE(stub.requests().size(), 1);
    // The document travels as escaped text inside Xml, so it is read out and parsed again; Name
    // comes from the customer row, password from the callback.
    const QString sent = elementText(stub.body(0), QStringLiteral("Xml"));
    QCOMPARE(elementText(sent.toUtf8(), QStringLiteral("Name")), QStringLiteral("Anna Beispiel"));
    QCOMPARE(elementText(sent.toUtf8(), QStringLiteral("password")), QStringLiteral("Kennwort-42"));
    QFile trace(GetTraceFileName());
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QByteArray traced = trace.readAll();
    // The trace records the SOAP call but must not hold the password, though the request body
    // carries it.
    QVERIFY(traced.contains("SOAP Import"));
    QVERIFY(!traced.contains("Kennwort-42"));
}

// Cancelling the credentials prompt ends the export without a request.
void TestVxSstTrixi::cancelledLoginSendsNothing()
{
    QFETCH(QString, dbKind);
    SoapStub stub;
    auto db = setUp(dbKind, stub);
    VxSstTrixiMgr module;
    int asked = 0;
    // Cancel comes at the first prompt; any call of OpenUrl fails the test, and Execute must
    // return without raising, since raisedBy is not used here.
    module.OnGetLogin = [&](QString &, QString &password) {
        ++asked;
        password.clear();
        return false;
    };
    module.OpenUrl = [](const QString &) { QFAIL("nothing to open"); };
    module.Execute(1);
    QCOMPARE(asked, 1);
    QCOMPARE(stub.requests().size(), 0);
}

// A missing template says so; nothing is sent.
void TestVxSstTrixi::missingTemplateSendsNothing()
{
    QFETCH(QString, dbKind);
    SoapStub stub;
    auto db = setUp(dbKind, stub);
    // Parameters go before their templates, leaving no template 2; the login callback accepts
    // without entering anything, and the template check must come before any request.
    QVERIFY(db->exec({"DELETE FROM VxExportTmplParam", "DELETE FROM VxExportTmpl"}));
    VxSstTrixiMgr module;
    module.OnGetLogin = [](QString &, QString &) { return true; };
    QCOMPARE(raisedBy([&] { module.Execute(1); }), VxSStExportBase::TemplateMissingText(2));
    QCOMPARE(stub.requests().size(), 0);
}

// A plain http address is refused before any connection; a closed port and an unknown charset
// are German errors.
void TestVxSstTrixi::refusedAndFailedTransports()
{
    SoapStub stub;
    // The same port over plain http: the constructor itself raises, and the empty request list
    // shows no connection was made.
    const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(stub.server->serverPort());
    QVERIFY(raisedBy([&] {
                ImportServiceSoap(ImportServiceSoap::EndpointAddress(plain), ServiceNs);
            }).contains(QStringLiteral("keine sichere https-Adresse")));
    QCOMPARE(stub.requests().size(), 0);

    // An unknown charset name is refused by the constructor too.
    QVERIFY(raisedBy([&] {
                ImportServiceSoap(ImportServiceSoap::EndpointAddress(stub.address()), ServiceNs,
                                  QStringLiteral("kein-zeichensatz"));
            }).contains(QStringLiteral("unbekannt")));

    // The port is kept, the server closed and the full service URL passed directly, so Import
    // fails at connecting; only a non-empty VxError message passes.
    const quint16 port = stub.server->serverPort();
    stub.server->close();
    ImportServiceSoap closed(
        QStringLiteral("https://127.0.0.1:%1/Import/Importservice.asmx").arg(port), ServiceNs);
    closed.SetCaCertificatesFile(stub.caFile);
    const QString message = raisedBy([&] { closed.Import(QStringLiteral("<a/>")); });
    QVERIFY2(message != QStringLiteral("<nothing raised>") && !message.isEmpty(),
             qPrintable(message));
}

QTEST_MAIN(TestVxSstTrixi)
#include "tst_vxssttrixi.moc"
