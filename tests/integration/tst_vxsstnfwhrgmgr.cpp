// The exchange-rate import from the fund platform's stub into the currencies' dated rates.
#include "FundPlatformStub.h"
#include "IntegrationTestDatabase.h"
#include "integration/VxSstNFWhrgMgr.h"

#include <QStandardPaths>
#include <QTest>

namespace {

QByteArray rate(const QByteArray &platformId, const QByteArray &date, const QByteArray &value)
{
    QByteArray record = "<Waehrung>";
    if (!platformId.isNull())
        record += "<W_WaehrungID>" + platformId + "</W_WaehrungID>";
    if (!date.isNull())
        record += "<W_Datum>" + date + "</W_Datum>";
    return record + "<W_Kurs>" + value + "</W_Kurs><W_Name>x</W_Name></Waehrung>";
}

QByteArray answerOf(const QList<QByteArray> &records)
{
    return "<Daten><XML>" + records.join() + "</XML></Daten>";
}

} // namespace

class TestVxSstNFWhrgMgr : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_stub.reset();
        m_db.reset();
    }

    void importRates_data() { VxTestDatabases::addRows(); }
    void importRates();
    void failingPostKeepsEarlierRates_data() { VxTestDatabases::addRows(); }
    void failingPostKeepsEarlierRates();
    void refusals_data();
    void refusals();

private:
    void open(const QString &kind, const QByteArray &answer)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        m_stub = std::make_unique<FundPlatformStub>();
        m_stub->answer = answer;
        m_db->writeMachineSettings(m_stub->settings());
        QVERIFY(
            m_db->exec({"INSERT INTO VxNFWaehrungen (VxNFWhrgId, VxNFWhrgISO) VALUES "
                        "('2', 'USD'), ('5', 'CHF'), ('9', '')",
                        "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel) VALUES (2, 'USD')",
                        "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                        "VxWhrgKursDatum, VxWhrgKursInIndex) VALUES (1, 2, '2024-01-01', 1.1)"}));
    }

    // "currency code|day|rate" of every stored rate, by code and day.
    QStringList storedRates() const
    {
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT w.VxWhrgKuerzel, k.VxWhrgKursDatum, k.VxWhrgKursInIndex "
                              "FROM VxWhrgKurs k JOIN VxWhrg w ON w.VxWhrgId = k.VxWhrgKursWhrgId "
                              "ORDER BY w.VxWhrgKuerzel, k.VxWhrgKursDatum"));
        while (q.next()) {
            rows << QStringLiteral("%1|%2|%3")
                        .arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate),
                             QString::number(q.value(2).toDouble(), 'g', 15));
        }
        return rows;
    }

    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<FundPlatformStub> m_stub;
};

// A second record of a currency and day updates the first; a platform currency whose code the
// program lacks creates it; an unknown platform id, one without code and a record without a
// date write nothing; rates are stored as delivered; other elements are skipped.
void TestVxSstNFWhrgMgr::importRates()
{
    QFETCH(QString, dbKind);
    open(dbKind, answerOf({rate("2", "02.01.2024", "1.0871"), rate("5", "02.01.2024", "0.95"),
                           "<Hinweis>kein Kurs</Hinweis>", rate("2", "02.01.2024", "1.0875"),
                           rate("3", "02.01.2024", "7.5"), rate("9", "02.01.2024", "7.5"),
                           rate("2", QByteArray(), "9.99"), rate("2", "1.1.2024", "1.2")}));
    VxSstNFWhrgMgr manager;
    QStringList messages;
    manager.SetMessageSink([&messages](const QString &m) { messages << m; });
    int nodes = 0;
    manager.OnNodeRead = [&nodes](VxSstNFMgr &) { ++nodes; };

    QVERIFY(manager.ImportRates(QStringLiteral("b1"), QStringLiteral("pw")));
    QCOMPARE(messages, QStringList());
    QCOMPARE(nodes, 8);
    QCOMPARE(manager.NodeCount(), 8);
    QCOMPARE(storedRates(),
             (QStringList{"CHF|2024-01-02|0.95", "USD|2024-01-01|1.2", "USD|2024-01-02|1.0875"}));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxWhrg WHERE VxWhrgKuerzel = 'CHF' AND "
                         "VxWhrgBez IS NULL")
                 .toInt(),
             1);
    QCOMPARE(m_stub->requestLines(),
             QList<QByteArray>{"GET /export/vx/export.php?usr=b1&pwd=pw&type=0008 HTTP/1.1"});
}

// Every rate is posted on its own: the one the database refuses is passed over and named, the
// rates before and after it are stored, and the import answers false.
void TestVxSstNFWhrgMgr::failingPostKeepsEarlierRates()
{
    QFETCH(QString, dbKind);
    open(dbKind, answerOf({rate("2", "02.01.2024", "1.08"), rate("2", "03.01.2024", "1.09"),
                           rate("2", "04.01.2024", "1.10")}));
    // The second new rate gets the key of a stored one.
    QVERIFY(m_db->exec({"INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                        "VxWhrgKursDatum) VALUES (3, 1, '2020-01-01')",
                        "INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                        "BsNumberIncValue) VALUES ('VxWhrgKurs', 0, 1)"}));
    VxSstNFWhrgMgr manager;
    QStringList messages;
    manager.SetMessageSink([&messages](const QString &m) { messages << m; });
    QVERIFY(!manager.ImportRates(QStringLiteral("b1"), QStringLiteral("pw")));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(
                 QStringLiteral("Beim Import der Währungskurse wurde ein Datensatz übergangen; "
                                "die übrigen wurden übernommen:\nWährungskurs von USD vom "
                                "03.01.2024: ")),
             qPrintable(messages.first()));
    QCOMPARE(storedRates(), (QStringList{"EUR|2020-01-01|0", "USD|2024-01-01|1.1",
                                         "USD|2024-01-02|1.08", "USD|2024-01-04|1.1"}));
    QVERIFY(!manager.RateReader().Rates().IsEditing());
}

// Refused before or while reading: the message goes to the sink once, the result is false and
// nothing is stored. An empty answer is no error.
void TestVxSstNFWhrgMgr::refusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty user name") << "" << answerOf({rate("2", "02.01.2024", "1")}) << false
                                     << "Benutzername und Passwort müssen angegeben werden!";
    QTest::newRow("error answer") << "b1" << QByteArray("001") << false
                                  << "\r\nLogin fehlgeschlagen.";
    QTest::newRow("no XML element") << "b1" << QByteArray("<Daten><Waehrung/></Daten>") << false
                                    << "Fehler im XML - Rootnode ist nicht vorhanden";
    // A record that cannot be read is named by its currency and day.
    QTest::newRow("date that is none")
        << "b1" << answerOf({rate("2", "31.02.2024", "1")}) << false
        << "Beim Import der Währungskurse wurde ein Datensatz übergangen; die übrigen wurden "
           "übernommen:\nWährungskurs von USD vom 31.02.2024: „31.02.2024“ ist kein gültiges "
           "Datum.";
    QTest::newRow("empty answer") << "b1" << QByteArray() << true << "";
    // %1: the user's settings file.
    QTest::newRow("no host set")
        << "b1" << QByteArray() << false
        << "Der Server der Fondsplattform ist nicht eingestellt. Bitte tragen Sie ihn in der "
           "Datei „%1“ im Abschnitt „[Software/Halvenwerk/Quorvel/Netfonds]“ unter dem "
           "Schlüssel „Host“ ein.";
}

void TestVxSstNFWhrgMgr::refusals()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, answer);
    QFETCH(bool, result);
    QFETCH(QString, message);
    open(VxTestDatabases::SQLite, answer);
    const bool hostSet = !message.contains(QStringLiteral("nicht eingestellt"));
    if (!hostSet) {
        m_db->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nTraceLevel=0\n");
        message =
            message.arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Halvenwerk/registry.ini"));
    }
    VxSstNFWhrgMgr manager;
    QStringList messages;
    manager.SetMessageSink([&messages](const QString &m) { messages << m; });
    QCOMPARE(manager.ImportRates(user, QStringLiteral("pw")), result);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(storedRates(), QStringList{"USD|2024-01-01|1.1"});
    QCOMPARE(m_stub->requestLines().size(), user.isEmpty() || !hostSet ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestVxSstNFWhrgMgr)
#include "tst_vxsstnfwhrgmgr.moc"
