// The GET client against an in-process server: what reaches the caller's stream, which answers
// and network failures end in a German error, that TLS is verified and that the wait is bounded.
#include "MiniHttpServer.h"
#include "VxError.h"
#include "support/CHTTPReqResp.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(MiniHttpServer::Answer)

namespace {

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VxError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A port that refuses connections: bound but never listening, so no other test process can
// take it over while the test runs (a released port may be reused at once).
class DeadPort
{
public:
    DeadPort() { m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

class TestCHTTPReqResp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local test servers must be reached directly whatever proxy the machine has set.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            qunsetenv(name);
        }
        const QString dir = QFINDTESTDATA("data/http");
        QVERIFY(!dir.isEmpty());
        m_caFile = dir + QStringLiteral("/ca.crt");
        const auto chain = QSslCertificate::fromPath(dir + QStringLiteral("/server.crt"));
        QCOMPARE(chain.size(), 1);
        QFile keyFile(dir + QStringLiteral("/server.key"));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        const QSslKey key(&keyFile, QSsl::Rsa);
        QVERIFY(!key.isNull());
        m_serverTls = QSslConfiguration::defaultConfiguration();
        m_serverTls.setLocalCertificate(chain.first());
        m_serverTls.setPrivateKey(key);
        m_serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    void parseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("scheme");

        QTest::newRow("http default port")
            << "http://kurse.example.de/fonds" << 80 << "kurse.example.de"
            << "/fonds" << 3;
        QTest::newRow("https default port")
            << "https://kurse.example.de/a/b" << 443 << "kurse.example.de"
            << "/a/b" << 4;
        QTest::newRow("explicit port") << "HTTP://127.0.0.1:8081/x" << 8081 << "127.0.0.1"
                                       << "/x" << 3;
        QTest::newRow("query stays with the path")
            << "https://h.de/kurs?isin=DE0001&b=%C3%A4" << 443 << "h.de"
            << "/kurs?isin=DE0001&b=%C3%A4" << 4;
        QTest::newRow("fragment is not part of the path")
            << "http://h.de/seite?a=1#oben" << 80 << "h.de"
            << "/seite?a=1" << 3;
        QTest::newRow("space in path goes out encoded") << "http://h.de/ein kurs" << 80 << "h.de"
                                                        << "/ein%20kurs" << 3;
        QTest::newRow("empty url clears everything") << "" << 0 << ""
                                                     << "" << 0;
    }
    void parseUrl()
    {
        QFETCH(QString, url);
        CHTTPReqResp client;
        client.SetURL(QStringLiteral("https://vorher.de:99/alt"));
        client.SetURL(url);
        QCOMPARE(client.URL(), url);
        QTEST(int(client.Port()), "port");
        QTEST(client.HostName(), "host");
        QTEST(client.Path(), "path");
        QTEST(client.Scheme(), "scheme");
        QVERIFY(!client.Connected());
    }

    void refusedUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        const QString onlyHttp =
            QStringLiteral("Ungültige URL '%1' - unterstützt nur Schemata 'http' und 'https'");
        for (const char *url :
             {"ftp://127.0.0.1/kurse.csv", "www.example.de/kurse", "file:///tmp/kurse.html"}) {
            QTest::newRow(url) << url << onlyHttp.arg(QLatin1String(url));
        }
        QTest::newRow("no host") << "http:///kurse"
                                 << "Ungültige URL 'http:///kurse' - der Servername fehlt oder "
                                    "ist fehlerhaft";
    }
    // Refused before any connection, and the previous URL stays usable.
    void refusedUrl()
    {
        QFETCH(QString, url);
        MiniHttpServer server(MiniHttpServer::response(200, "OK", "alt"));
        CHTTPReqResp client;
        client.SetURL(server.url(QStringLiteral("/alt")));
        QTEST(errorOf([&] { client.SetURL(url); }), "error");
        QCOMPARE(server.connectionCount(), 0);
        QCOMPARE(client.URL(), server.url(QStringLiteral("/alt")));
        QCOMPARE(client.Path(), QStringLiteral("/alt"));
        QByteArray body;
        client.ExecuteGet(body, 5000);
        QCOMPARE(body, QByteArray("alt"));
    }

    void missingUrl()
    {
        CHTTPReqResp client;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QCOMPARE(errorOf([&] { client.ExecuteGet(&buffer, 1000); }),
                 QStringLiteral("Für 'GET' wurde keine URL angegeben"));
        QCOMPARE(client.ReceiveTimeout(), CHTTPReqResp::DefaultReceiveTimeoutMs);
        QVERIFY(!client.Connected());
    }

    void timeoutRules_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("effective");
        QTest::newRow("zero means ten minutes") << 0 << 600000;
        QTest::newRow("negative means ten minutes") << -1 << 600000;
        QTest::newRow("positive kept") << 30000 << 30000;
        QTest::newRow("one millisecond kept") << 1 << 1;
    }
    void timeoutRules()
    {
        QFETCH(int, given);
        QTEST(CHTTPReqResp::EffectiveReceiveTimeout(given), "effective");

        MiniHttpServer server(MiniHttpServer::response(200, "OK", "x"));
        CHTTPReqResp client;
        client.SetURL(server.url());
        QByteArray body;
        if (given > 1)
            client.ExecuteGet(body, given);
        else
            errorOf([&] { client.ExecuteGet(body, given); }); // 1 ms may well run out
        QTEST(client.ReceiveTimeout(), "effective");
    }

    void success_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");

        const QByteArray page = "<html><body>Kurs 101,25 &euro;</body></html>";
        QTest::newRow("body with length")
            << MiniHttpServer::response(200, "OK", page, "Content-Type: text/html\r\n") << page;
        QTest::newRow("chunked body")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                          "Content-Type: text/html\r\nConnection: close\r\n\r\n"
                          "5\r\n<html\r\n3\r\n>ok\r\n0\r\n\r\n")
            << QByteArray("<html>ok");
        QTest::newRow("body ended by close")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n") + page << page;
        const QByteArray big(3 * 1024 * 1024 + 7, 'k');
        QTest::newRow("large body arrives whole")
            << MiniHttpServer::response(200, "OK", big, "Content-Type: text/html\r\n") << big;
        QTest::newRow("no content is a success")
            << QByteArray("HTTP/1.1 204 No Content\r\nContent-Type: text/html\r\n"
                          "Connection: close\r\n\r\n")
            << QByteArray();
    }
    void success()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        MiniHttpServer server(answer);
        CHTTPReqResp client;
        client.SetAgent(QStringLiteral("Quorvel-Test/1.0"));
        client.SetURL(server.url(QStringLiteral("/kurse?isin=DE0001&art=f")));

        QByteArray stored = "vorher|";
        QBuffer buffer(&stored);
        QVERIFY(buffer.open(QIODevice::WriteOnly | QIODevice::Append));
        client.ExecuteGet(&buffer, 5000);

        QCOMPARE(stored, "vorher|" + body);
        QCOMPARE(client.ContentType(), QStringLiteral("text/html"));
        QVERIFY(!client.Connected());
        // A body that only the closing connection ends races with that close inside Qt's HTTP
        // layer, which then sends the idempotent GET once more (about one run in ten); the body
        // still arrives whole and once.
        if (QByteArray(QTest::currentDataTag()) == "body ended by close")
            QVERIFY(server.requests().size() == 1 || server.requests().size() == 2);
        else
            QCOMPARE(server.requests().size(), 1);
        const QByteArray head = server.requests().first();
        QVERIFY2(head.startsWith("GET /kurse?isin=DE0001&art=f HTTP/1.1\r\n"), head);
        QCOMPARE(headerValue(head, "Accept"), QByteArray("*/*"));
        QCOMPARE(headerValue(head, "User-Agent"), QByteArray("Quorvel-Test/1.0"));
    }

    // The agent text comes from settings; a line break in it must not add a header.
    void agentCannotInjectHeaders()
    {
        MiniHttpServer server(MiniHttpServer::response(200, "OK", "x"));
        CHTTPReqResp client;
        client.SetAgent(QStringLiteral("Quorvel\r\nX-Injected: 1"));
        client.SetURL(server.url());
        QByteArray body;
        client.ExecuteGet(body, 5000);
        const QByteArray head = server.requests().value(0);
        QCOMPARE(headerValue(head, "X-Injected"), QByteArray());
        QCOMPARE(headerValue(head, "User-Agent"), QByteArray("Quorvel  X-Injected: 1"));
    }

    // Every status from 300 up fails with its text, code and URL, leaves the stream as it was
    // and is never followed to another location.
    void httpStatusFails_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("not found") << 404 << QByteArray("Not Found");
        QTest::newRow("server error is no success") << 500 << QByteArray("Internal Server Error");
        QTest::newRow("service unavailable") << 503 << QByteArray("Service Unavailable");
        QTest::newRow("moved permanently is not followed")
            << 301 << QByteArray("Moved Permanently");
        QTest::newRow("found is not followed") << 302 << QByteArray("Found");
        QTest::newRow("multiple choices") << 300 << QByteArray("Multiple Choices");
        QTest::newRow("unauthorized") << 401 << QByteArray("Unauthorized");
    }
    void httpStatusFails()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, reason);
        MiniHttpServer server([&](const QByteArray &head) -> MiniHttpServer::Answer {
            if (head.startsWith("GET /ziel "))
                return MiniHttpServer::response(200, "OK", "umgeleitet");
            return MiniHttpServer::response(code, reason, "Fehlerseite",
                                            "Location: /ziel\r\nContent-Type: text/html\r\n");
        });
        CHTTPReqResp client;
        client.SetURL(server.url(QStringLiteral("/kurs?id=7")));
        QByteArray stored = "unverändert";
        QBuffer buffer(&stored);
        QVERIFY(buffer.open(QIODevice::WriteOnly | QIODevice::Append));

        QCOMPARE(errorOf([&] { client.ExecuteGet(&buffer, 5000); }),
                 QStringLiteral("%1 (%2) - '%3'")
                     .arg(QString::fromLatin1(reason))
                     .arg(code)
                     .arg(server.url(QStringLiteral("/kurs?id=7"))));
        QCOMPARE(stored, QByteArray("unverändert"));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!client.Connected());
    }

    void networkFailures_data()
    {
        QTest::addColumn<MiniHttpServer::Answer>("answer");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("errorStart");

        const QString timeout = QStringLiteral("Zeitüberschreitung beim Abruf von '%1': keine "
                                               "Antwort innerhalb von 300 ms");
        QTest::newRow("server never answers")
            << MiniHttpServer::Answer({}, MiniHttpServer::Answer::Hold) << false << timeout;
        QTest::newRow("server stalls inside the body")
            << MiniHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalb",
                                      MiniHttpServer::Answer::Hold)
            << false << timeout;
        QTest::newRow("connection dropped before the answer")
            << MiniHttpServer::Answer({}, MiniHttpServer::Answer::Drop) << false
            << QStringLiteral("Der Server hat die Verbindung zu '%1' vorzeitig geschlossen");
        QTest::newRow("body cut short")
            << MiniHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalb") << false
            << QStringLiteral("Der Server hat die Verbindung zu '%1' vorzeitig geschlossen");
        QTest::newRow("nobody listens on the port")
            << MiniHttpServer::Answer() << true
            << QStringLiteral("Der Server hat die Verbindung zu '%1' abgelehnt");
    }
    // Each failure ends within the time-out with a German error and nothing in the stream;
    // a dropped connection is retried a bounded number of times, never endlessly.
    void networkFailures()
    {
        QFETCH(MiniHttpServer::Answer, answer);
        QFETCH(bool, refuse);
        QFETCH(QString, errorStart);
        MiniHttpServer server([&](const QByteArray &) { return answer; });
        const DeadPort dead;
        const QString url = refuse ? QStringLiteral("http://127.0.0.1:%1/kurs").arg(dead.port())
                                   : server.url(QStringLiteral("/kurs"));
        CHTTPReqResp client;
        client.SetURL(url);
        QByteArray stored;
        QBuffer buffer(&stored);
        QVERIFY(buffer.open(QIODevice::WriteOnly));

        QElapsedTimer clock;
        clock.start();
        const QString error = errorOf([&] { client.ExecuteGet(&buffer, 300); });
        QVERIFY2(error.startsWith(errorStart.arg(url)), qPrintable(error));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(stored.isEmpty());
        QVERIFY(server.connectionCount() <= 4);
        QVERIFY(!client.Connected());
    }

    // A connection closed before any answer (a stale keep-alive on the server's side) is the
    // one transient failure; the request is sent once more on a fresh connection.
    void droppedConnectionSentAgain()
    {
        int calls = 0;
        MiniHttpServer server([&](const QByteArray &) -> MiniHttpServer::Answer {
            if (++calls == 1)
                return MiniHttpServer::Answer({}, MiniHttpServer::Answer::Drop);
            return MiniHttpServer::response(200, "OK", "zweiter Versuch");
        });
        CHTTPReqResp client;
        client.SetURL(server.url());
        QByteArray body;
        client.ExecuteGet(body, 5000);
        QCOMPARE(body, QByteArray("zweiter Versuch"));
        QCOMPARE(server.connectionCount(), 2);
    }

    void tls_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("caSource"); // 0 none, 1 list, 2 file
        QTest::addColumn<QString>("error");

        QTest::newRow("test CA configured as list") << "127.0.0.1" << 1 << "";
        QTest::newRow("test CA configured as file") << "localhost" << 2 << "";
        QTest::newRow("unknown CA fails without retry")
            << "127.0.0.1" << 0
            << "Die sichere Verbindung zu '%1' ist fehlgeschlagen: das Zertifikat stammt von "
               "einer unbekannten Zertifizierungsstelle";
    }
    void tls()
    {
        QFETCH(QString, host);
        QFETCH(int, caSource);
        QFETCH(QString, error);
        MiniHttpServer server(MiniHttpServer::response(200, "OK", "sicher"), m_serverTls);
        const QString url = QStringLiteral("https://%1:%2/kurs").arg(host).arg(server.serverPort());
        CHTTPReqResp client;
        if (caSource == 1)
            client.SetCaCertificates(QSslCertificate::fromPath(m_caFile));
        else if (caSource == 2)
            client.SetCaCertificatesFile(m_caFile);
        client.SetURL(url);

        QByteArray body = "alt";
        const QString actual = errorOf([&] { client.ExecuteGet(body, 5000); });
        if (error.isEmpty()) {
            QCOMPARE(actual, QStringLiteral("<no error>"));
            QCOMPARE(body, QByteArray("sicher"));
        } else {
            QCOMPARE(actual, error.arg(url));
            QCOMPARE(body, QByteArray("alt"));
            QVERIFY(server.requests().isEmpty());
            QCOMPARE(server.connectionCount(), 1); // no second attempt with the check relaxed
        }
    }

    // https to https within the host family is followed up to five times; everything else a
    // redirect asks for stays an error, and the stream keeps what it had.
    void redirects_data()
    {
        QTest::addColumn<QString>("target"); // Location of the first answer; see below
        QTest::addColumn<int>("hops");       // redirects of the chain before the page
        QTest::addColumn<QString>("error");  // empty: followed; %1 the URL, %2 the target
        QTest::newRow("relative, same server") << "/ziel" << 1 << "";
        QTest::newRow("same host, another port") << "other" << 1 << "";
        QTest::newRow("five redirects") << "/ziel" << 5 << "";
        QTest::newRow("six redirects are too many")
            << "/ziel" << 6 << "Found (302) - '%1': mehr als 5 Weiterleitungen";
        QTest::newRow("https to http never")
            << "plain" << 1 << "Found (302) - '%1': die Weiterleitung nach '%2' verlässt 'https'";
        QTest::newRow("another server")
            << "localhost" << 1
            << "Found (302) - '%1': die Weiterleitung nach '%2' führt zu einem anderen Server";
    }
    void redirects()
    {
        QFETCH(QString, target);
        QFETCH(int, hops);
        QFETCH(QString, error);
        MiniHttpServer page(MiniHttpServer::response(200, "OK", "angekommen"), m_serverTls);
        MiniHttpServer plain(MiniHttpServer::response(200, "OK", "unverschlüsselt"));
        QString location = target;
        if (target == u"other")
            location = page.url(QStringLiteral("/ziel"));
        else if (target == u"plain")
            location = plain.url(QStringLiteral("/ziel"));
        else if (target == u"localhost")
            location = QStringLiteral("https://localhost:%1/ziel").arg(page.serverPort());
        int served = 0;
        MiniHttpServer server(
            [&](const QByteArray &head) -> MiniHttpServer::Answer {
                ++served;
                if (head.startsWith("GET /ziel ") && served > hops)
                    return MiniHttpServer::response(200, "OK", "angekommen");
                return MiniHttpServer::response(302, "Found", {},
                                                "Location: " + location.toUtf8() + "\r\n");
            },
            m_serverTls);
        const QString url = server.url(QStringLiteral("/kurs"));
        CHTTPReqResp client;
        client.SetCaCertificates(QSslCertificate::fromPath(m_caFile));
        client.SetURL(url);

        QByteArray body = "alt";
        const QString actual = errorOf([&] { client.ExecuteGet(body, 5000); });
        if (error.isEmpty()) {
            QCOMPARE(actual, QStringLiteral("<no error>"));
            QCOMPARE(body, QByteArray("angekommen"));
        } else {
            const QString from = hops > 1 ? server.url(QStringLiteral("/ziel")) : url;
            QCOMPARE(actual, error.arg(from, location));
            QCOMPARE(body, QByteArray("alt"));
        }
        QVERIFY(plain.requests().isEmpty());
        QVERIFY(!client.Connected());
    }

    void post_data()
    {
        QTest::addColumn<int>("status"); // of the first answer
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << 200 << "";
        QTest::newRow("500 kept for the caller") << 500 << "";
        QTest::newRow("307 followed with the body") << 307 << "";
        QTest::newRow("308 followed with the body") << 308 << "";
        QTest::newRow("302 would turn into GET: refused") << 302 << "Found (302) - '%1'";
        QTest::newRow("404") << 404 << "Not Found (404) - '%1'";
    }
    // The body, its content type and the SOAPAction arrive as given, also after a redirect
    // that keeps the method; the answer of a 500 is returned with its status.
    void post()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        const QByteArray sent = "<a>\xc3\xa4</a>";
        MiniHttpServer server(
            [&](const QByteArray &request) -> MiniHttpServer::Answer {
                if (request.startsWith("POST /ziel ") || status == 200 || status == 500)
                    return MiniHttpServer::response(status == 500 ? 500 : 200,
                                                    status == 500 ? "Internal Server Error" : "OK",
                                                    "antwort");
                const QByteArray reason = status == 404 ? "Not Found" : "Found";
                return MiniHttpServer::response(status, reason, {}, "Location: /ziel\r\n");
            },
            m_serverTls);
        const QString url = server.url(QStringLiteral("/dienst"));
        CHTTPReqResp client;
        client.SetCaCertificates(QSslCertificate::fromPath(m_caFile));
        client.SetURL(url);
        QByteArray answer = "alt";
        const QString actual = errorOf([&] {
            client.ExecutePost(sent, QStringLiteral("text/xml; charset=utf-8"),
                               QStringLiteral("urn:dienst/Import\r\nX: y"), answer, 5000);
        });
        if (!error.isEmpty()) {
            QCOMPARE(actual, error.arg(url));
            QCOMPARE(answer, QByteArray("alt"));
            QCOMPARE(server.requests().size(), 1);
            return;
        }
        QCOMPARE(actual, QStringLiteral("<no error>"));
        QCOMPARE(answer, QByteArray("antwort"));
        QCOMPARE(client.Status(), status == 500 ? 500 : 200);
        const QByteArray last = server.requests().last();
        QVERIFY(last.startsWith("POST /"));
        QVERIFY(last.endsWith("\r\n\r\n" + sent));
        QVERIFY(last.contains("\r\nContent-Type: text/xml; charset=utf-8\r\n"));
        // A line break in the action cannot start a header of its own.
        QVERIFY(last.contains("\r\nSOAPAction: \"urn:dienst/Import  X: y\"\r\n"));
        QVERIFY(!client.Connected());
    }

    void caFileErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("missing file") << QByteArray() << "Die Zertifikatsdatei '%1' kann nicht";
        QTest::newRow("no certificate inside")
            << QByteArray("kein Zertifikat") << "Die Datei '%1' enthält kein lesbares Zertifikat";
    }
    void caFileErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, errorStart);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ca.pem"));
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        CHTTPReqResp client;
        client.SetCaCertificates(QSslCertificate::fromPath(m_caFile));
        const QString error = errorOf([&] { client.SetCaCertificatesFile(path); });
        QVERIFY2(error.startsWith(errorStart.arg(path)), qPrintable(error));
        QCOMPARE(client.CaCertificates().size(), 1); // the configured bundle is kept
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right credentials") << "berater"
                                           << "geheim" << true;
        QTest::newRow("wrong password ends with 401") << "berater"
                                                      << "falsch" << false;
        QTest::newRow("no credentials ends with 401") << ""
                                                      << "" << false;
    }
    void credentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        MiniHttpServer server([](const QByteArray &head) -> MiniHttpServer::Answer {
            if (headerValue(head, "Authorization") ==
                "Basic " + QByteArray("berater:geheim").toBase64())
                return MiniHttpServer::response(200, "OK", "willkommen");
            return MiniHttpServer::response(401, "Unauthorized", {},
                                            "WWW-Authenticate: Basic realm=\"kurse\"\r\n");
        });
        CHTTPReqResp client;
        client.SetUserName(user);
        client.SetPassword(password);
        client.SetURL(server.url());
        QByteArray body;
        const QString error = errorOf([&] { client.ExecuteGet(body, 5000); });
        if (accepted) {
            QCOMPARE(error, QStringLiteral("<no error>"));
            QCOMPARE(body, QByteArray("willkommen"));
        } else {
            QCOMPARE(error, QStringLiteral("Unauthorized (401) - '%1'").arg(server.url()));
        }
        QVERIFY(server.requests().size() <= 2);
    }

    // In the user information and in query items named like a password ("pwd", "Passwort"),
    // on an error status, a refused connection and a refused scheme alike.
    void passwordStaysOutOfMessages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::addRow("user information, status 404")
            << "http://berater:geheim@SERVER/x"
            << "Not Found (404) - 'http://berater@SERVER/x'";
        QTest::addRow("query, status 404")
            << "http://SERVER/x?usr=b&pwd=geheim&type=0008"
            << "Not Found (404) - 'http://SERVER/x?usr=b&pwd=***&type=0008'";
        QTest::addRow("query with a blank, refused connection")
            << "http://DEAD/x?usr=b&pwd=ge heim&Passwort=geheim"
            << "Der Server hat die Verbindung zu 'http://DEAD/x?usr=b&pwd=***&Passwort=***' "
               "abgelehnt";
    }
    void passwordStaysOutOfMessages()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        MiniHttpServer server(MiniHttpServer::response(404, "Not Found"));
        const DeadPort deadPort;
        for (QString *text : {&url, &shown}) {
            text->replace(QStringLiteral("SERVER"),
                          QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
            text->replace(QStringLiteral("DEAD"),
                          QStringLiteral("127.0.0.1:%1").arg(deadPort.port()));
        }
        CHTTPReqResp client;
        client.SetURL(url);
        QByteArray body;
        const QString error = errorOf([&] { client.ExecuteGet(body, 5000); });
        QCOMPARE(error, shown);
        QVERIFY(!error.contains(QStringLiteral("geheim")));
        QVERIFY(!error.contains(QStringLiteral("heim'")));

        const QString refused =
            errorOf([&] { client.SetURL(QStringLiteral("ftp://h/x?pwd=geheim")); });
        QVERIFY2(refused.contains(QStringLiteral("pwd=***")), qPrintable(refused));
    }

    void proxy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("byPass");
        QTest::addColumn<QByteArray>("requestLine");

        // PROXY and DEAD are replaced by the test server's and a refusing port's address.
        QTest::newRow("all schemes through the proxy")
            << "http://kurse.invalid/f?id=1"
            << "PROXY"
            << "" << QByteArray("GET http://kurse.invalid/f?id=1 HTTP/1.1");
        QTest::newRow("proxy per scheme with url prefix")
            << "http://kurse.invalid/f"
            << "ftp=DEAD http=http://PROXY"
            << "" << QByteArray("GET http://kurse.invalid/f HTTP/1.1");
        QTest::newRow("bypass by wildcard")
            << "SERVER/f"
            << "DEAD"
            << "*.invalid;127.0.0.*" << QByteArray("GET /f HTTP/1.1");
        QTest::newRow("bypass local names") << "LOCALSERVER/f"
                                            << "DEAD"
                                            << "<local>" << QByteArray("GET /f HTTP/1.1");
        QTest::newRow("no entry for the scheme goes direct") << "SERVER/f"
                                                             << "ftp=DEAD"
                                                             << "" << QByteArray("GET /f HTTP/1.1");
    }
    void proxy()
    {
        QFETCH(QString, url);
        QFETCH(QString, proxy);
        QFETCH(QString, byPass);
        QFETCH(QByteArray, requestLine);
        MiniHttpServer server(MiniHttpServer::response(200, "OK", "kurs"));
        const QString port = QString::number(server.serverPort());
        const DeadPort deadPort;
        const QString dead = QStringLiteral("127.0.0.1:%1").arg(deadPort.port());
        url.replace(QStringLiteral("LOCALSERVER"), QStringLiteral("http://localhost:") + port);
        url.replace(QStringLiteral("SERVER"), QStringLiteral("http://127.0.0.1:") + port);
        proxy.replace(QStringLiteral("PROXY"), QStringLiteral("127.0.0.1:") + port);
        proxy.replace(QStringLiteral("DEAD"), dead);

        CHTTPReqResp client;
        client.SetProxy(proxy);
        client.SetProxyByPass(byPass);
        client.SetURL(url);
        QByteArray body;
        client.ExecuteGet(body, 5000);
        QCOMPARE(body, QByteArray("kurs"));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY2(server.requests().first().startsWith(requestLine + "\r\n"),
                 server.requests().first());
    }

    void badProxyText()
    {
        CHTTPReqResp client;
        client.SetProxy(QStringLiteral("http://:99999"));
        client.SetURL(QStringLiteral("http://kurse.invalid/"));
        QByteArray body;
        QCOMPARE(errorOf([&] { client.ExecuteGet(body, 1000); }),
                 QStringLiteral("Ungültige Proxy-Angabe 'http://:99999'"));
        QVERIFY(!client.Connected());
    }

    void bounds_data()
    {
        QTest::addColumn<MiniHttpServer::Answer>("answer");
        QTest::addColumn<QString>("error"); // %1 the URL; empty: the body arrives whole

        const QByteArray open = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        const QString tooLarge = QStringLiteral("Die Antwort von '%1' ist größer als 1 MB und "
                                                "wurde abgebrochen; nichts davon wurde "
                                                "übernommen.");
        const QString tooLong = QStringLiteral("Der Abruf von '%1' hat länger als 1500 ms "
                                               "gedauert und wurde abgebrochen; nichts davon "
                                               "wurde übernommen.");
        QTest::newRow("endless body")
            << MiniHttpServer::Answer::stream(open, 1, [] { return QByteArray(64 * 1024, 'x'); })
            << tooLarge;
        QTest::newRow("8 GB declared: refused before the body")
            << MiniHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 8589934592\r\n\r\n",
                                      MiniHttpServer::Answer::Hold)
            << tooLarge;
        QTest::newRow("one byte over the bound")
            << MiniHttpServer::Answer(
                   MiniHttpServer::response(200, "OK", QByteArray(1024 * 1024 + 1, 'x')))
            << tooLarge;
        QTest::newRow("an error page past the bound")
            << MiniHttpServer::Answer(
                   MiniHttpServer::response(404, "Not Found", QByteArray(2 * 1024 * 1024, 'x')))
            << tooLarge;
        QTest::newRow("5 bytes at a time: the whole request ends")
            << MiniHttpServer::Answer::stream(open, 100, [] { return QByteArray("12345"); })
            << tooLong;
        QTest::newRow("exactly the bound arrives")
            << MiniHttpServer::Answer(
                   MiniHttpServer::response(200, "OK", QByteArray(1024 * 1024, 'x')))
            << QString();
    }
    // An answer past its size, declared or sent, and a request past its total time end with a
    // German error soon after, nothing of the answer stored; the server stops being read.
    void bounds()
    {
        QFETCH(MiniHttpServer::Answer, answer);
        QFETCH(QString, error);
        MiniHttpServer server([&](const QByteArray &) { return answer; });
        CHTTPReqResp client;
        QCOMPARE(client.MaxAnswerSize(), CHTTPReqResp::DefaultMaxAnswerBytes);
        QCOMPARE(client.TotalTimeout(), CHTTPReqResp::DefaultTotalTimeoutMs);
        client.SetMaxAnswerSize(1024 * 1024);
        client.SetTotalTimeout(1500);
        const QString url = server.url(QStringLiteral("/kurs"));
        client.SetURL(url);
        QByteArray stored;
        QBuffer buffer(&stored);
        QVERIFY(buffer.open(QIODevice::WriteOnly));

        QElapsedTimer clock;
        clock.start();
        const QString shown = errorOf([&] { client.ExecuteGet(&buffer, 1000); });
        if (error.isEmpty()) {
            QCOMPARE(shown, QStringLiteral("<no error>"));
            QCOMPARE(stored.size(), 1024 * 1024);
            return;
        }
        QCOMPARE(shown, error.arg(url));
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(stored.isEmpty());
        QVERIFY(!client.Connected());
        // The endless answer is not read on: what the server could still write stays small.
        const qint64 streamed = server.streamedBytes();
        QTest::qWait(200);
        QVERIFY2(server.streamedBytes() - streamed < 8 * 1024 * 1024,
                 qPrintable(QString::number(server.streamedBytes())));
    }

    // The wait lets timers and sockets run: a second request started from inside it must be
    // refused instead of tearing down the first one's connection.
    void nestedRequestRefused()
    {
        CHTTPReqResp client;
        QString nestedError;
        MiniHttpServer server([&](const QByteArray &) -> MiniHttpServer::Answer {
            QByteArray other;
            nestedError = errorOf([&] { client.ExecuteGet(other, 1000); });
            return MiniHttpServer::response(200, "OK", "erste");
        });
        client.SetURL(server.url());
        QByteArray body;
        client.ExecuteGet(body, 5000);
        QCOMPARE(body, QByteArray("erste"));
        QVERIFY2(nestedError.startsWith(QStringLiteral("Es läuft bereits ein Abruf")),
                 qPrintable(nestedError));
    }

private:
    QString m_caFile;
    QSslConfiguration m_serverTls;
};

QTEST_GUILESS_MAIN(TestCHTTPReqResp)
#include "tst_chttpreqresp.moc"
