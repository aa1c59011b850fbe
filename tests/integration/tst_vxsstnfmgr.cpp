// The fund-platform client against an HTTPS stub: the requests it sends, how it reads the
// platform's answers and error codes, that no password reaches a message or the trace, and the
// helpers every record reader uses.
#include "FundPlatformStub.h"
#include "IntegrationTestDatabase.h"
#include "VxError.h"
#include "integration/VxSstNFMgr.h"
#include "persons/VxWaehrungen.h"

#include <QStringEncoder>
#include <QTcpSocket>
#include <QTest>

namespace {

// error starts as "<no error>" so a test can tell "nothing raised" apart from an exception with an
// empty message.
struct Outcome
{
    QString error = QStringLiteral("<no error>");
    QStringList sink;
};

// Runs the work with a sink that records, and notes the message of a VxError.
Outcome run(VxSstNFMgr &manager, const std::function<void()> &work)
{
    Outcome outcome;
    // The sink captures the local Outcome by reference, so it is cleared before run returns and
    // the manager keeps no reference to a dead object.
    manager.SetMessageSink([&outcome](const QString &m) { outcome.sink << m; });
    try {
        work();
    } catch (const VxError &e) {
        outcome.error = e.message();
    }
    manager.SetMessageSink(nullptr);
    return outcome;
}

QString readTrace(const QString &tempDir)
{
    // Returns an empty string when no trace file was written, so every "contains" check on it is
    // false.
    QFile file(tempDir + QStringLiteral("/QuorvelTrace.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Machine settings that switch tracing on; tests put them before the stub's own settings.
const QByteArray TraceOn = "[Software/Halvenwerk/Quorvel]\nTraceLevel=1\n";

} // namespace

class TestVxSstNFMgr : public QObject
{
    Q_OBJECT

private slots:
    // Each test opens its own database with open(); resetting it after every test and row keeps
    // them apart.
    void cleanup() { m_db.reset(); }

    void requests_data();
    void requests();
    void errorAnswerTraceHidesPassword();
    void transportFailuresRaise_data();
    void transportFailuresRaise();
    void answerSizeFromTheSettings();
    void answers_data();
    void answers();
    void secondAnswerReplacesTheFirst();
    void currencyHelpers_data() { VxTestDatabases::addRows(); }
    void currencyHelpers();
    void textHelpers();
    void postIfEditingCancelsAFailedPost_data() { VxTestDatabases::addRows(); }
    void postIfEditingCancelsAFailedPost();

private:
    // SQLite by default; the currency and post tests pass the kind from their data rows.
    void open(const QString &kind = VxTestDatabases::SQLite)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
    }

    std::unique_ptr<IntegrationTestDatabase> m_db;
};

// The login type from the parameters, and the values inserted as they are: a "&" splits the
// query, a blank goes out as %20.
void TestVxSstNFMgr::requests_data()
{
    // Any other value is stored as it is; only "1" with a non-empty type adds "logintype" to the
    // query.
    QTest::addColumn<QString>("active"); // "-" deletes the parameter, "null" sets NULL
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("query");

    QTest::newRow("login type sent") << "1"
                                     << "2"
                                     << "b1"
                                     << "pw" << QByteArray("usr=b1&pwd=pw&type=0008&logintype=2");
    // A login type of "0" is still sent; only an empty type leaves it out, as the "type empty" row
    // shows.
    QTest::newRow("login type 0 sent") << "1"
                                       << "0"
                                       << "b1"
                                       << "pw" << QByteArray("usr=b1&pwd=pw&type=0008&logintype=0");
    QTest::newRow("switched off") << "0"
                                  << "2"
                                  << "b1"
                                  << "pw" << QByteArray("usr=b1&pwd=pw&type=0008");
    QTest::newRow("switch null") << "null"
                                 << "2"
                                 << "b1"
                                 << "pw" << QByteArray("usr=b1&pwd=pw&type=0008");
    QTest::newRow("switch missing") << "-"
                                    << "2"
                                    << "b1"
                                    << "pw" << QByteArray("usr=b1&pwd=pw&type=0008");
    QTest::newRow("type empty") << "1"
                                << ""
                                << "b1"
                                << "pw" << QByteArray("usr=b1&pwd=pw&type=0008");
    // Only blanks are encoded, so "&" inside the user or password adds further items to the query.
    QTest::newRow("ampersand and blank unencoded")
        << "0"
        << ""
        << "Mai er&Co"
        << "ge heim&x" << QByteArray("usr=Mai%20er&Co&pwd=ge%20heim&x&type=0008");
}

void TestVxSstNFMgr::requests()
{
    QFETCH(QString, active);
    QFETCH(QString, type);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, query);
    open();
    if (active == QLatin1String("-"))
        QVERIFY(m_db->exec({"DELETE FROM VxParam WHERE VxParamName = 'PrmNFLoginTypAktiv'"}));
    else
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmNFLoginTypAktiv"),
                                active == QLatin1String("null") ? QString() : active));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmNFLoginTyp"), type));
    FundPlatformStub stub;
    // Written before the manager is created, so it sees the stub's settings.
    m_db->writeMachineSettings(stub.settings());

    VxSstNFMgr manager;
    QByteArray answer;
    // TypeRates appears as "type=0008" in every expected query.
    manager.GetData(VxSstNFMgr::Endpoint(), user, password, VxSstNFMgr::TypeRates, answer);
    // The stub's answer here is empty, and an empty answer is handed back without an XML
    // declaration.
    QCOMPARE(answer, QByteArray());
    // Exactly one request line is compared, so any retry or second request fails the test.
    QCOMPARE(stub.requestLines(),
             QList<QByteArray>{"GET /export/vx/export.php?" + query + " HTTP/1.1"});
}

// The platform's error list is raised as it decodes, without the sink; the trace names the
// request with "***" in place of the password and the answer.
void TestVxSstNFMgr::errorAnswerTraceHidesPassword()
{
    open();
    FundPlatformStub stub;
    // Two codes separated by ":"; the expected message puts each code's text on its own line after
    // "\r\n".
    stub.answer = "001:003";
    m_db->writeMachineSettings(TraceOn + stub.settings());
    VxSstNFMgr manager;
    QVERIFY(manager.TraceOn());
    QByteArray answer;
    const Outcome outcome = run(manager, [&] {
        manager.GetData(stub.endpoint(), QStringLiteral("b1"), QStringLiteral("ge heim&x"),
                        VxSstNFMgr::TypeRates, answer);
    });
    // The error is raised without going through the sink, which is checked next.
    QCOMPARE(outcome.error, QStringLiteral("\r\nLogin fehlgeschlagen.\r\nPasswort nicht korrekt."));
    QVERIFY(outcome.sink.isEmpty());
    const QString trace = readTrace(m_db->tempDir());
    // Unlike the transport message tested below, the trace masks the whole password, including its
    // "&x", so only "***" comes before "&type".
    QVERIFY2(trace.contains(QStringLiteral("GetData - Request: ") + stub.endpoint() +
                            QStringLiteral("?usr=b1&pwd=***&type=0008")),
             qPrintable(trace));
    QVERIFY(trace.contains(QStringLiteral("GetData - Response: 001:003")));
    QVERIFY(!trace.contains(QStringLiteral("heim")));
    // The missing "GetData - End" line shows that the error is raised before the call finishes
    // normally.
    QVERIFY(!trace.contains(QStringLiteral("GetData - End")));
}

// A refused connection and a certificate the client does not trust: the transport's message is
// raised, for the run to show once, and names no password.
void TestVxSstNFMgr::transportFailuresRaise_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("begins");
    // The untrusted row uses the stub's own endpoint with stub.settings(false); the refused rows
    // point at a port that nobody listens on.
    QTest::newRow("refused connection")
        << true << "geheim"
        << QStringLiteral("Der Server hat die Verbindung zu 'https://127.0.0.1:");
    QTest::newRow("untrusted certificate")
        << false << "geheim" << QStringLiteral("Die sichere Verbindung zu 'https://127.0.0.1:");
    // The transport masks a query item only up to the next "&" or "#".
    QTest::newRow("refused, password with ampersand")
        << true << "geheim&xy"
        << QStringLiteral("Der Server hat die Verbindung zu 'https://127.0.0.1:");
    QTest::newRow("refused, password with hash")
        << true << "geheim#xy"
        << QStringLiteral("Der Server hat die Verbindung zu 'https://127.0.0.1:");
}

void TestVxSstNFMgr::transportFailuresRaise()
{
    QFETCH(bool, refused);
    QFETCH(QString, password);
    QFETCH(QString, begins);
    open();
    FundPlatformStub stub;
    // Binding to port 0 takes a free local port; as nothing listens there, connections to it are
    // refused, and keeping the socket alive keeps the port reserved for the test.
    QTcpSocket deadPort; // bound, never listening
    deadPort.bind(QHostAddress::LocalHost, 0);
    m_db->writeMachineSettings(TraceOn + stub.settings(refused));
    const QString url =
        refused
            ? QStringLiteral("https://127.0.0.1:%1/export/vx/export.php").arg(deadPort.localPort())
            : stub.endpoint();
    VxSstNFMgr manager;
    QByteArray answer;
    const Outcome outcome = run(manager, [&] {
        manager.GetData(url, QStringLiteral("b1"), password, VxSstNFMgr::TypeRates, answer);
    });
    QVERIFY2(outcome.error.startsWith(begins), qPrintable(outcome.error));
    // The message quotes the request address with the password masked as "***".
    QVERIFY(outcome.error.contains(QStringLiteral("pwd=***")));
    QVERIFY(outcome.sink.isEmpty());
    for (const QString &part : {QStringLiteral("geheim"), QStringLiteral("xy")}) {
        QVERIFY2(!outcome.error.contains(part), qPrintable(outcome.error));
        QVERIFY(!readTrace(m_db->tempDir()).contains(part));
    }
}

// What GetData hands back for each kind of answer and what loading it gives.
void TestVxSstNFMgr::answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("getError");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("nodeCount");

    // Answers that are neither an error nor a declared XML document get this declaration put in
    // front of them.
    const QByteArray decl = VxSstNFMgr::XmlDeclaration;
    const QString none = QStringLiteral("<no error>");
    // An error answer is handed back as received before it is raised.
    QTest::newRow("no current data") << QByteArray("005") << "\r\nKeine aktuellen Daten vorhanden."
                                     << QByteArray("005") << false << 0;
    QTest::newRow("code twice") << QByteArray("003:003")
                                << "\r\nPasswort nicht korrekt.\r\nPasswort nicht korrekt."
                                << QByteArray("003:003") << false << 0;
    QTest::newRow("port with its spelling")
        << QByteArray("004") << "\r\nFalscher Port (SSl-Port: 443)." << QByteArray("004") << false
        << 0;
    // "00" followed by an unknown code is not treated as an error; it is handed on with the
    // declaration and then fails to load.
    QTest::newRow("00 without a known code")
        << QByteArray("00999") << none << decl + "00999" << false << 0;
    // "007" is handed back as it is, without a declaration, and does not load.
    QTest::newRow("reset returned unchanged")
        << QByteArray("007") << none << QByteArray("007") << false << 0;
    QTest::newRow("empty answer") << QByteArray() << none << QByteArray() << true << 0;
    const QByteArray umlauts = "<Daten><XML><Waehrung><W_Name>Österreich</W_Name></Waehrung>"
                               "<Leer/></XML></Daten>";
    // The rows show NodeCount counting the elements directly under XML: here Waehrung and Leer
    // make 2.
    QTest::newRow("umlauts in UTF-8") << umlauts << none << decl + umlauts << true << 2;
    // An answer that declares its encoding is read in it, unchanged.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Daten><XML>"
                              "<Waehrung><W_Name>\xD6sterreich</W_Name></Waehrung></XML></Daten>";
    // The Latin-1 and UTF-16 rows must yield the same W_Name text as the UTF-8 row, which answers
    // checks.
    QTest::newRow("declared ISO-8859-1") << latin1 << none << latin1 << true << 1;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray wide = utf16.encode(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Daten><XML><Waehrung>"
                       "<W_Name>Österreich</W_Name></Waehrung></XML></Daten>"));
    QTest::newRow("declared UTF-16 with its mark") << wide << none << wide << true << 1;
    QTest::newRow("bytes that are no XML")
        << QByteArray("<Daten><XML>") << none << decl + "<Daten><XML>" << false << 0;
    // 100000 unclosed nested elements make loading fail; nothing is counted.
    QTest::newRow("nested too deep")
        << "<D><XML>" + QByteArray("<a>").repeated(100000) << none
        << decl + "<D><XML>" + QByteArray("<a>").repeated(100000) << false << 0;
}

void TestVxSstNFMgr::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, getError);
    QFETCH(QByteArray, answer);
    QFETCH(bool, loads);
    QFETCH(int, nodeCount);
    open();
    FundPlatformStub stub;
    stub.answer = body;
    m_db->writeMachineSettings(stub.settings());
    VxSstNFMgr manager;
    int loaded = 0;
    manager.OnDataLoaded = [&loaded](VxSstNFMgr &) { ++loaded; };
    // Pre-filled so the test sees that GetData overwrites the output even when it then raises.
    QByteArray got = "vorher";
    const Outcome get = run(manager, [&] {
        manager.GetData(stub.endpoint(), QStringLiteral("b1"), QStringLiteral("pw"),
                        VxSstNFMgr::TypeRates, got);
    });
    QCOMPARE(get.error, getError);
    QVERIFY(get.sink.isEmpty());
    QCOMPARE(got, answer);
    // After a GetData error there is nothing to load, so the row ends here.
    if (get.error != QLatin1String("<no error>"))
        return;

    const Outcome load = run(manager, [&] { manager.AddDataToXmlMgr(got); });
    QCOMPARE(load.error == QLatin1String("<no error>"), loads);
    QCOMPARE(manager.NodeCount(), nodeCount);
    // Raised for the run to show once; the reason is German through and through.
    QVERIFY(load.sink.isEmpty());
    if (!loads) {
        // Loading errors follow one German pattern: they start with "Das XML-Dokument ist " and
        // end with a full stop.
        QVERIFY2(load.error.startsWith(QStringLiteral("Das XML-Dokument ist ")),
                 qPrintable(load.error));
        QVERIFY2(load.error.endsWith(u'.'), qPrintable(load.error));
        QCOMPARE(loaded, 0);
        return;
    }
    // OnDataLoaded runs once per loaded non-empty answer; an empty answer loads without calling
    // it.
    QCOMPARE(loaded, got.isEmpty() ? 0 : 1);
    if (nodeCount > 0) {
        QString text;
        // A null start node searches from the document, so W_Name is found below Daten and XML.
        QVERIFY(manager.XmlMgr().GetNodeText(QDomNode(), QStringLiteral("W_Name"), text));
        QCOMPARE(text, QStringLiteral("Österreich"));
    }
}

// The size an answer may have is the setting "MaxAntwortMB" below the platform's key; a larger
// answer is broken off and nothing of it is handed back.
void TestVxSstNFMgr::answerSizeFromTheSettings()
{
    open();
    FundPlatformStub stub;
    // One space more than 1024 × 1024 bytes, plus the tags, puts the body just over the 1 MB
    // limit.
    stub.answer = "<Daten><XML>" + QByteArray(1024 * 1024 + 1, ' ') + "</XML></Daten>";
    m_db->writeMachineSettings(stub.settings() + "MaxAntwortMB=1\n");
    VxSstNFMgr manager;
    QByteArray got = "vorher";
    const Outcome outcome = run(manager, [&] {
        manager.GetData(stub.endpoint(), QStringLiteral("b1"), QStringLiteral("geheim"),
                        VxSstNFMgr::TypeRates, got);
    });
    QVERIFY2(outcome.error.startsWith(QStringLiteral("Die Antwort von 'https://127.0.0.1:")),
             qPrintable(outcome.error));
    QVERIFY2(outcome.error.endsWith(QStringLiteral(" ist größer als 1 MB und wurde abgebrochen; "
                                                   "nichts davon wurde übernommen.")),
             qPrintable(outcome.error));
    QVERIFY(!outcome.error.contains(QStringLiteral("geheim")));
    // The output is empty rather than "vorher" or a partial answer: nothing of a broken-off answer
    // is kept.
    QCOMPARE(got, QByteArray());

    // Without the setting the platform's answers may be far larger.
    m_db->writeMachineSettings(stub.settings());
    manager.GetData(stub.endpoint(), QStringLiteral("b1"), QStringLiteral("pw"),
                    VxSstNFMgr::TypeRates, got);
    // A successful answer is the declaration followed by the body byte for byte.
    QCOMPARE(got.size(), VxSstNFMgr::XmlDeclaration.size() + stub.answer.size());
}

void TestVxSstNFMgr::secondAnswerReplacesTheFirst()
{
    open();
    VxSstNFMgr manager;
    // FirstLoad is true until data has been added and false after that.
    QVERIFY(manager.FirstLoad());
    manager.AddDataToXmlMgr(VxSstNFMgr::XmlDeclaration +
                            "<D><XML><Waehrung/><Waehrung/><Waehrung/></XML></D>");
    QCOMPARE(manager.NodeCount(), 3);
    QVERIFY(!manager.FirstLoad());
    // The second load replaces the first document instead of merging with it: the count drops from
    // 3 to 1 and no Waehrung remains.
    manager.AddDataToXmlMgr(VxSstNFMgr::XmlDeclaration + "<E><XML><Fonds/></XML></E>");
    QCOMPARE(manager.NodeCount(), 1);
    QDomNode node;
    QVERIFY(!manager.XmlMgr().FindNode(QDomNode(), QStringLiteral("Waehrung"), node));
    QCOMPARE(manager.XmlMgr().Document().documentElement().nodeName(), QStringLiteral("E"));
}

void TestVxSstNFMgr::currencyHelpers()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxNFWaehrungen (VxNFWhrgId, VxNFWhrgISO) VALUES "
                        "('7', 'USD'), ('07', 'CHF')"}));
    // Platform ids compare as text: "07" is not "7".
    const QList<std::pair<QString, QString>> isoCases{
        {"7", "USD"}, {"07", "CHF"}, {"", ""}, {"8", ""}};
    for (const auto &[id, iso] : isoCases) {
        QString got = QStringLiteral("vorher");
        VxSstNFObjBasis::GetPlatformCurrencyIso(id, got);
        QCOMPARE(got, iso);
    }

    // The lower-case "eur" finds the existing currency 1; USD is not found without permission to
    // create it and gives -1.
    QCOMPARE(VxSstNFObjBasis::GetCurrencyIdByCode(QStringLiteral("eur"), false), 1);
    QCOMPARE(VxSstNFObjBasis::GetCurrencyIdByCode(QStringLiteral("USD"), false), -1);
    const int usd = VxSstNFObjBasis::GetCurrencyIdByCode(QStringLiteral("USD"), true);
    QVERIFY(usd > 1);
    // A second lookup with create returns the same id, and the count of 2 shows that only one row
    // was added.
    QCOMPARE(VxSstNFObjBasis::GetCurrencyIdByCode(QStringLiteral("USD"), true), usd);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxWhrg").toInt(), 2);
    // The created row carries only its code; its name stays NULL.
    QVERIFY(m_db->value("SELECT VxWhrgBez FROM VxWhrg WHERE VxWhrgKuerzel = 'USD'").isNull());
}

void TestVxSstNFMgr::textHelpers()
{
    const QList<std::pair<QString, QString>> decimals{
        {"1.2345", "1,2345"}, {"", ""}, {"12", "12"}, {"1.000.5", "1,000,5"}};
    for (const auto &[number, local] : decimals) {
        QString text = QStringLiteral("vorher");
        VxSstNFObjBasis::ToLocalDecimal(number, text);
        QCOMPARE(text, local);
    }
    QCOMPARE(VxSstNFObjBasis::ToFloat(QStringLiteral("1.5")), 1.5);
    QCOMPARE(VxSstNFObjBasis::ToFloat(QString()), 0.0);
    try {
        VxSstNFObjBasis::ToFloat(QStringLiteral("1.5x"));
        QFAIL("no error");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("„1.5x“ ist keine gültige Zahl."));
    }

    QDomDocument doc;
    // The document has a c nested under b and a second c directly under r.
    QVERIFY(bool(doc.setContent(QStringLiteral("<r><a>1</a><b><c/></b><c>2</c></r>"))));
    QDomNode node;
    QVERIFY(VxSstNFObjBasis::FindChildNode(QStringLiteral("c"), doc.documentElement(), node));
    // Text "2" shows that the direct child was found, not the nested c.
    QCOMPARE(node.toElement().text(), QStringLiteral("2"));
    // The search is case-sensitive, and a failed search leaves the node null even though it held c
    // before.
    QVERIFY(!VxSstNFObjBasis::FindChildNode(QStringLiteral("C"), doc.documentElement(), node));
    QVERIFY(node.isNull());
}

// A post the database refuses leaves no row in edit state behind, and its message is raised.
void TestVxSstNFMgr::postIfEditingCancelsAFailedPost()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxWhrgKurs rates;
    rates.Reopen();
    // With no record in edit state the call does nothing and raises nothing.
    VxSstNFObjBasis::PostIfEditing(rates); // not editing: nothing
    rates.Append();
    // No currency 999 exists, so the database refuses the post.
    rates.SetCurrencyId(999); // no such currency
    rates.SetDate(QDate(2024, 1, 2));
    QString error;
    try {
        VxSstNFObjBasis::PostIfEditing(rates);
    } catch (const VxError &e) {
        error = e.message();
    }
    QVERIFY(!error.isEmpty());
    // After the refused post the edit is cancelled: the dataset is not editing, is empty, and the
    // table has no rows.
    QVERIFY(!rates.IsEditing());
    QVERIFY(rates.IsEmpty());
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxWhrgKurs").toInt(), 0);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestVxSstNFMgr)
#include "tst_vxsstnfmgr.moc"
