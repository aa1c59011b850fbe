// The fund master data and price import from the fund platform's stub into the securities and
// their prices, the order of the parts and the reset.
#include "FundPlatformStub.h"
#include "IntegrationTestDatabase.h"
#include "VxError.h"
#include "integration/VxSstNFOFondsMgr.h"

#include <QTest>

namespace {

// Wraps the records in the Daten/XML envelope with no separator between them. An empty list gives
// "<Daten><XML></XML></Daten>", which the tests use as a successful answer that carries no data.
QByteArray answerOf(const QList<QByteArray> &records)
{
    return "<Daten><XML>" + records.join() + "</XML></Daten>";
}

// A record of name and child elements given as "tag=text" pairs.
QByteArray record(const QByteArray &name, const QList<QByteArray> &fields)
{
    QByteArray xml = "<" + name + ">";
    for (const QByteArray &field : fields) {
        // Splits at the first '=', so the text may hold further '=' signs. For example,
        // "F_Agio=2.5" becomes <F_Agio>2.5</F_Agio>.
        const qsizetype eq = field.indexOf('=');
        const QByteArray tag = field.left(eq);
        xml += "<" + tag + ">" + field.mid(eq + 1) + "</" + tag + ">";
    }
    return xml + "</" + name + ">";
}

} // namespace

// Each test builds a fresh database and stub through open(), points the manager at the stub, feeds
// it canned answers and then reads back the stored rows as pipe-joined strings.
class TestVxSstNFOFondsMgr : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so each row starts with a new database and a
    // new stub with no recorded requests.
    void cleanup()
    {
        m_stub.reset();
        m_db.reset();
    }

    // The data rows supply the dbKind column that the test fetches, so the test runs once for each
    // database kind that addRows adds.
    void importFunds_data() { VxTestDatabases::addRows(); }
    void importFunds();
    void importPrices_data() { VxTestDatabases::addRows(); }
    void importPrices();
    void partsAndFlags_data();
    void partsAndFlags();
    void badRecordsArePassedOver_data() { VxTestDatabases::addRows(); }
    void badRecordsArePassedOver();
    void reset_data();
    void reset();

private:
    // The stub's settings are written as machine settings, so the manager's requests land in the
    // stub and show up in requestLines().
    void open(const QString &kind)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        m_stub = std::make_unique<FundPlatformStub>();
        m_db->writeMachineSettings(m_stub->settings());
        // In this fixture, platform currencies 2 and 5 exist, but only USD has a VxWhrg row.
        // Category K2 carries 0 and -1, so only its region applies. Security 1 is held through
        // account 100, security 2 is marked by VxWPKursupdate, and security 3 is neither. Security
        // 2 already has a price on 2024-01-01.
        QVERIFY(m_db->exec(
            {"INSERT INTO VxNFWaehrungen (VxNFWhrgId, VxNFWhrgISO) VALUES "
             "('2', 'USD'), ('5', 'CHF')",
             "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel) VALUES (2, 'USD')",
             "INSERT INTO VxNFKat2WPProps (VxNFKat2WPPropsNFKatId, VxNFKat2WPPropWPArtId, "
             "VxNFKat2WPPropWPSwPId, VxNFKat2WPPropsWPRegId) VALUES ('K1', 2, 1, 2), "
             "('K2', 0, -1, 3)",
             "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPISIN, VxWPWKN, VxWPArtId, "
             "VxWPWhrgId, VxWPKursupdate, VxWPRegionId) VALUES "
             "(1, 'Gehalten', 'DE1', 'W1', 1, 2, 0, 1), (2, 'Markiert', 'DE2', 'W2', 1, 2, 1, 1), "
             "(3, 'Weder noch', 'DE3', 'W3', 1, 2, 0, 1)",
             "INSERT INTO VxPerson (VxPersonId) VALUES (1)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
             "VxPersKtoFremd) VALUES (100, 1, 2, 0)",
             "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
             "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 100, 1, 0, 0)",
             "INSERT INTO VxWertpapierKurs (VxWPKursId, VxWPKursWPId, VxWPKursDatum, "
             "VxWPKursAnkauf, VxWPKursVerkauf) VALUES (1, 2, '2024-01-01', 9, 9)"}));
    }

    // "id|ISIN|WKN|name|type|focus|region|currency|load|manager|company" of every security.
    QStringList storedFunds() const
    {
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral(
            "SELECT w.VxWPId, w.VxWPISIN, w.VxWPWKN, w.VxWPBez, w.VxWPArtId, "
            "w.VxWPSchwerpunktId, w.VxWPRegionId, c.VxWhrgKuerzel, w.VxWPAusgabeaufschlag, "
            "w.VxWPFondsmanager, w.VxWPKAG FROM VxWertpapier w LEFT JOIN VxWhrg c "
            "ON c.VxWhrgId = w.VxWPWhrgId ORDER BY w.VxWPId"));
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < 11; ++i)
                fields << (q.isNull(i) ? QString()
                           : i == 8    ? QString::number(q.value(i).toDouble())
                                       : q.value(i).toString());
            rows << fields.join(u'|');
        }
        return rows;
    }

    // "security|day|buy|sell|currency" of every price.
    QStringList storedPrices() const
    {
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT k.VxWPKursWPId, k.VxWPKursDatum, k.VxWPKursAnkauf, "
                              "k.VxWPKursVerkauf, c.VxWhrgKuerzel FROM VxWertpapierKurs k "
                              "LEFT JOIN VxWhrg c ON c.VxWhrgId = k.VxWPKursWhrgId "
                              "ORDER BY k.VxWPKursWPId, k.VxWPKursDatum"));
        while (q.next()) {
            // The date goes through toDate so that drivers returning a date or a timestamp give
            // the same ISO text. A NULL currency gives an empty last field.
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate),
                             QString::number(q.value(2).toDouble()),
                             QString::number(q.value(3).toDouble()), q.value(4).toString());
        }
        return rows;
    }

    // Both members are owned here, created in open() and released in cleanup().
    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<FundPlatformStub> m_stub;
};

// A fund found by ISIN keeps its row and takes the new WKN; one found only by WKN receives the
// ISIN; one known by neither is new. The category gives only its ids above 0, a known platform
// currency whose code is missing is created, an unknown one leaves the currency alone; the
// front-end load arrives with "." as decimal point.
void TestVxSstNFOFondsMgr::importFunds()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // Record one matches security 1 by ISIN and gets WKN NEU1. Its currency 77 is unknown, so USD
    // stays. K2 sets only region 3. Record two matches security 2 by WKN and gets ISIN XX2. It
    // keeps its name, because none is given. CHF is created, and K1 sets type 2, focus 1 and
    // region 2. Record three becomes id 4, and its unknown field is ignored without a message.
    m_stub->answer = answerOf(
        {record("Fonds", {"F_Isin=DE1", "F_Wkn=NEU1", "F_Name=Eins", "F_Waehrung=77",
                          "F_Kategorie=K2", "F_Agio=2.5", "F_FondsManager=M", "F_Kag=KAG"}),
         "<Hinweis/>",
         record("Fonds", {"F_Isin=XX2", "F_Wkn=W2", "F_Waehrung=5", "F_Kategorie=K1"}),
         record("Fonds", {"F_Isin=XX9", "F_Wkn=W9", "F_Name=Neu", "F_Kategorie=K2", "F_Waehrung=2",
                          "F_Unbekannt=x"})});
    VxSstNFOFondsMgr manager;
    QStringList messages;
    manager.SetMessageSink([&messages](const QString &m) { messages << m; });
    int nodes = 0;
    manager.OnNodeRead = [&nodes](VxSstNFMgr &) { ++nodes; };
    // The flags are both inputs and outputs. Only master data is requested here, so only type 0006
    // is expected below.
    bool master = true, prices = false, customers = false;
    manager.Import(QStringLiteral("b1"), QStringLiteral("pw"), master, prices, customers);
    QCOMPARE(messages, QStringList());
    QVERIFY(master);
    // Every element under XML is counted, so the Hinweis element makes four nodes beside the three
    // Fonds records.
    QCOMPARE(nodes, 4);
    QCOMPARE(storedFunds(),
             (QStringList{"1|DE1|NEU1|Eins|1||3|USD|2.5|M|KAG", "2|XX2|W2|Markiert|2|1|2|CHF|||",
                          "3|DE3|W3|Weder noch|1||1|USD|||", "4|XX9|W9|Neu|||3|USD|||"}));
    QCOMPARE(m_stub->requestLines(),
             QList<QByteArray>{"GET /export/vx/export.php?usr=b1&pwd=pw&type=0006 HTTP/1.1"});
}

// Prices go only to held or marked securities, by ISIN, else by WKN; a second price of a
// security and day updates the first, buy and sell price are equal; a record without date, of
// an unknown or of an unheld, unmarked security writes nothing.
void TestVxSstNFOFondsMgr::importPrices()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // The second DE1 record for the same day overwrites 1.5 with 1.625 while the USD from the
    // first remains. W2 reaches marked security 2 by WKN. The undated DE2 record, unheld and
    // unmarked DE3, and unknown XX/WX records write nothing. The existing 2024-01-01 row stays
    // with an empty currency.
    m_stub->answer = answerOf(
        {record("Kurse", {"K_Isin=DE1", "K_Datum=02.01.2024", "K_Preis=1.5", "K_Waehrung=USD"}),
         record("Kurse", {"K_Isin=DE1", "K_Datum=02.01.2024", "K_Preis=1.625"}),
         record("Kurse", {"K_Wkn=W2", "K_Datum=02.01.2024", "K_Preis=7", "K_Waehrung=USD"}),
         record("Kurse", {"K_Isin=DE2", "K_Preis=8"}),
         record("Kurse", {"K_Isin=DE3", "K_Datum=02.01.2024", "K_Preis=3"}),
         record("Kurse", {"K_Isin=XX", "K_Wkn=WX", "K_Datum=02.01.2024", "K_Preis=3"})});
    VxSstNFOFondsMgr manager;
    QStringList messages;
    manager.SetMessageSink([&messages](const QString &m) { messages << m; });
    bool master = false, prices = true, customers = false;
    manager.Import(QStringLiteral("b1"), QStringLiteral("pw"), master, prices, customers);
    // Joining the messages shows any unexpected text in the failure output. The skipped price
    // records above produce no message.
    QCOMPARE(messages.join(u'/'), QString());
    QVERIFY(prices);
    QCOMPARE(storedPrices(), (QStringList{"1|2024-01-02|1.625|1.625|USD", "2|2024-01-01|9|9|",
                                          "2|2024-01-02|7|7|USD"}));
}

// The parts run as master data, customers, prices; a failed part clears its flag and those of
// the parts after it, which are not requested; its message goes to the sink. The flags are
// given and read as "master prices customers".
void TestVxSstNFOFondsMgr::partsAndFlags_data()
{
    QTest::addColumn<QByteArray>("fundAnswer");
    QTest::addColumn<QByteArray>("customerAnswer");
    QTest::addColumn<QByteArray>("priceAnswer");
    QTest::addColumn<QString>("flagsBefore");
    QTest::addColumn<QString>("flagsAfter");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("persons");
    // Used for any part that should succeed without writing data.
    const QByteArray ok = answerOf({});
    // Carries one new person. The fixture already holds person 1, so a row in which customers run
    // expects a count of 2.
    const QByteArray customer =
        answerOf({"<Kundendaten>" + record("Person", {"P_PersonNr=K1", "P_Nachname=Neu"}) +
                  "</Kundendaten>"});
    // With flags 110 the customer part is not requested, so no 0001 request is sent.
    QTest::newRow("both succeed") << ok << ok << ok << "110"
                                  << "110" << QStringList() << QStringList{"0006", "0007"} << 1;
    QTest::newRow("all three succeed")
        << ok << customer << ok << "111"
        << "111" << QStringList() << QStringList{"0006", "0001", "0007"} << 2;
    // The failing master part clears all three flags and stops the run, so the customer answer is
    // never fetched and the person count stays 1.
    QTest::newRow("master fails") << QByteArray("001") << customer << ok << "111"
                                  << "000" << QStringList{"\r\nLogin fehlgeschlagen."}
                                  << QStringList{"0006"} << 1;
    QTest::newRow("no XML element")
        << QByteArray("<a/>") << ok << ok << "110"
        << "000" << QStringList{"Fehler im XML - Rootnode ist nicht vorhanden"}
        << QStringList{"0006"} << 1;
    // Master data keeps its flag. Prices come after the failed customer part, so their flag is
    // cleared and no 0007 request is sent.
    QTest::newRow("customers fail")
        << ok << QByteArray("001") << ok << "111"
        << "100" << QStringList{"\r\nLogin fehlgeschlagen."} << QStringList{"0006", "0001"} << 1;
    // Master data was not requested, so the first request is 0001.
    QTest::newRow("customer answer without XML element")
        << ok << QByteArray("<a/>") << ok << "011"
        << "000" << QStringList{"Fehler im XML - Rootnode ist nicht vorhanden"}
        << QStringList{"0001"} << 1;
    // Customers were off from the start, so flags 110 become 100.
    QTest::newRow("prices fail") << ok << ok << QByteArray("005") << "110"
                                 << "100" << QStringList{"\r\nKeine aktuellen Daten vorhanden."}
                                 << QStringList{"0006", "0007"} << 1;
    // An empty price body counts as success: the flag stays set and no message appears.
    QTest::newRow("prices only, empty answer")
        << ok << ok << QByteArray() << "010"
        << "010" << QStringList() << QStringList{"0007"} << 1;
}

void TestVxSstNFOFondsMgr::partsAndFlags()
{
    QFETCH(QByteArray, fundAnswer);
    QFETCH(QByteArray, customerAnswer);
    QFETCH(QByteArray, priceAnswer);
    QFETCH(QString, flagsBefore);
    QFETCH(QString, flagsAfter);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, types);
    QFETCH(int, persons);
    // The flag and ordering rules do not depend on the server, so SQLite alone is used.
    open(VxTestDatabases::SQLite);
    // Answers are keyed by request type, so each part gets its own body whatever order the parts
    // run in.
    m_stub->answers.insert("0006", fundAnswer);
    m_stub->answers.insert("0001", customerAnswer);
    m_stub->answers.insert("0007", priceAnswer);
    VxSstNFOFondsMgr manager;
    QStringList shown;
    manager.SetMessageSink([&shown](const QString &m) { shown << m; });
    // Character positions follow the order master, prices, customers, which differs from the order
    // the parts run in.
    bool master = flagsBefore.at(0) == u'1';
    bool prices = flagsBefore.at(1) == u'1';
    bool customers = flagsBefore.at(2) == u'1';
    manager.Import(QStringLiteral("b1"), QStringLiteral("pw"), master, prices, customers);
    const auto digit = [](bool flag) { return flag ? u'1' : u'0'; };
    QCOMPARE(QString{digit(master)} + digit(prices) + digit(customers), flagsAfter);
    QCOMPARE(shown, messages);
    QStringList sent;
    for (const QByteArray &line : m_stub->requestLines())
        sent << QString::fromLatin1(line.mid(line.indexOf("type=") + 5, 4));
    QCOMPARE(sent, types);
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxPerson")).toInt(), persons);
}

// A record with a value that cannot be read costs that record only: the records after it are
// stored, the part is not done, the parts after it run, and one message per part names the
// fund, customer or price with the reason.
void TestVxSstNFOFondsMgr::badRecordsArePassedOver()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // The unreadable load "abc" discards the whole first record, so security 1 keeps W1 and
    // Gehalten. XX9 has no currency or category, so row 4 gets only its codes and name.
    m_stub->answers.insert(
        "0006",
        answerOf({record("Fonds", {"F_Isin=DE1", "F_Wkn=NEU1", "F_Name=Eins", "F_Agio=abc"}),
                  record("Fonds", {"F_Isin=XX9", "F_Wkn=W9", "F_Name=Neu"})}));
    // The impossible date 31.02.1970 discards K8. K9 is still stored, which gives the fixture's
    // person plus "Gut".
    m_stub->answers.insert(
        "0001", answerOf({"<Kundendaten>" +
                              record("Person", {"P_PersonNr=K8", "P_Vorname=Eva",
                                                "P_Nachname=Muster", "P_GeburtsDatum=31.02.1970"}) +
                              "</Kundendaten>",
                          "<Kundendaten>" + record("Person", {"P_PersonNr=K9", "P_Nachname=Gut"}) +
                              "</Kundendaten>"}));
    // The "gestern" date is unreadable. The DE2 price still reaches marked security 2, without a
    // currency.
    m_stub->answers.insert(
        "0007", answerOf({record("Kurse", {"K_Isin=DE1", "K_Datum=gestern", "K_Preis=1.5"}),
                          record("Kurse", {"K_Isin=DE2", "K_Datum=02.01.2024", "K_Preis=7"})}));
    VxSstNFOFondsMgr manager;
    QStringList messages;
    manager.SetMessageSink([&messages](const QString &m) { messages << m; });
    bool master = true, prices = true, customers = true;
    manager.Import(QStringLiteral("b1"), QStringLiteral("pw"), master, prices, customers);

    // All three parts ran, but each lost its flag because one record in it was passed over.
    QVERIFY(!master && !prices && !customers);
    QCOMPARE(messages.size(), 3);
    // Each message must start with the part's name and the failing record's label, and must
    // contain the rejected value.
    const QString once = QStringLiteral("Beim Import der %1 wurde ein Datensatz übergangen; die "
                                        "übrigen wurden übernommen:\n%2: ");
    const QStringList starts{
        once.arg(QStringLiteral("Fondsstammdaten"), QStringLiteral("Fonds „Eins“ (ISIN DE1)")),
        once.arg(QStringLiteral("Kundendaten"), QStringLiteral("Kunde „Eva Muster“ (Nr. K8)")),
        once.arg(QStringLiteral("Fondskurse"), QStringLiteral("Kurs von ISIN DE1 vom gestern"))};
    const QStringList values{"abc", "31.02.1970", "gestern"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(messages.at(i).startsWith(starts.at(i)), qPrintable(messages.at(i)));
        QVERIFY2(messages.at(i).contains(values.at(i)), qPrintable(messages.at(i)));
    }
    // The bad fund keeps its row as it was; the one after it is new.
    QCOMPARE(storedFunds(),
             (QStringList{"1|DE1|W1|Gehalten|1||1|USD|||", "2|DE2|W2|Markiert|1||1|USD|||",
                          "3|DE3|W3|Weder noch|1||1|USD|||", "4|XX9|W9|Neu|||||||"}));
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxPerson WHERE VxPersonName = "
                                        "'Gut'"))
                 .toInt(),
             1);
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxPerson")).toInt(), 2);
    QCOMPARE(storedPrices(), (QStringList{"2|2024-01-01|9|9|", "2|2024-01-02|7|7|"}));
}

// The reset is true only for the answer "007"; an error answer is raised; an empty user name
// is refused before any request.
void TestVxSstNFOFondsMgr::reset_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");
    // Only the answer "007" yields true. Another body gives false without an error. An error code
    // raises VxError with its text.
    QTest::newRow("reset done") << QByteArray("007") << true << "";
    QTest::newRow("other answer") << QByteArray("<a/>") << false << "";
    QTest::newRow("error answer") << QByteArray("002") << false << "\r\nUser unbekannt.";
}

void TestVxSstNFOFondsMgr::reset()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, result);
    QFETCH(QString, error);
    open(VxTestDatabases::SQLite);
    m_stub->answer = answer;
    VxSstNFOFondsMgr manager;
    QString raised;
    bool done = false;
    try {
        // Reset sends request type 0003 with the same user and password parameters as the imports.
        done = manager.Reset(QStringLiteral("b1"), QStringLiteral("pw"));
    } catch (const VxError &e) {
        raised = e.message();
    }
    QCOMPARE(done, result);
    QCOMPARE(raised, error);
    QCOMPARE(m_stub->requestLines(),
             QList<QByteArray>{"GET /export/vx/export.php?usr=b1&pwd=pw&type=0003 HTTP/1.1"});

    // All flags are set, yet the empty user name must raise MissingLoginText.
    bool master = true, prices = true, customers = true;
    try {
        manager.Import(QString(), QStringLiteral("pw"), master, prices, customers);
        QFAIL("an empty user name was accepted");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), VxSstNFOFondsMgr::MissingLoginText);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestVxSstNFOFondsMgr)
#include "tst_vxsstnfofondsmgr.moc"
