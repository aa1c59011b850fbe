// The web price update run against pages served inside the test: today's prices per security
// type and today's rates, the rules for missing values, currencies and unit counts, the items
// that could not be updated, and the errors that end a run.
#include "Clock.h"
#include "HtmlDocument.h"
#include "IntegrationTestDatabase.h"
#include "MiniHttpServer.h"
#include "integration/VxKursUpdateDef.h"
#include "integration/VxSstBenutzer.h"

#include <QTest>
#include <QUrl>

namespace {

// A price page: the purchase price in the second cell of the first row, the sale price in the
// second cell of the second row (paths >0>0>0>1 and >0>0>1>1, tbody implied).
QByteArray pricePage(const QByteArray &ap, const QByteArray &rp)
{
    // The ap and rp bytes are pasted in raw, so a test can put any notation, text or nothing where
    // a number is expected.
    return "<html><body><table><tr><td>Ausgabe</td><td>" + ap +
           "</td></tr><tr><td>R&uuml;cknahme</td><td>" + rp + "</td></tr></table></body></html>";
}

// The page that source 3's only position, '>0>1', reads a rate from.
QByteArray ratePage(const QByteArray &rate)
{
    return "<div><span>Kurs</span><b>" + rate + "</b></div>";
}

} // namespace

class TestVxSstBenutzer : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every slot: with these variables gone, requests to the local server cannot be
    // routed through a proxy named in the environment.
    void init()
    {
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }
    void cleanup()
    {
        // The server goes before the database; pages stays and is cleared by the next open.
        m_server.reset();
        m_db.reset();
    }

    void pricesOfToday_data() { VxTestDatabases::addRows(); }
    void pricesOfToday();
    void ratesOfToday_data() { VxTestDatabases::addRows(); }
    void ratesOfToday();
    // This slot builds its own rows, because it needs more columns than dbKind.
    void errorsEndTheRun_data();
    void errorsEndTheRun();
    void itemFailuresAreNamed_data() { VxTestDatabases::addRows(); }
    void itemFailuresAreNamed();
    void readsValues_data();
    void readsValues();

private:
    // Builds one database and one server per row. The pages map lives in the test, so a slot fills
    // it after open, and the handler reads it on every request.
    void open(const QString &kind)
    {
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        RegisterPriceSourceTableClasses();
        pages.clear();
        m_server = std::make_unique<MiniHttpServer>([this](const QByteArray &head) {
            // The request line is method, target and version separated by spaces. The target is
            // percent-decoded so it matches the decoded keys in pages; any path not in pages
            // answers 404.
            const QByteArray target = head.split(' ').value(1);
            const QString path = QUrl::fromPercentEncoding(target);
            if (!pages.contains(path))
                return MiniHttpServer::Answer(MiniHttpServer::response(404, "Not Found"));
            return MiniHttpServer::Answer(MiniHttpServer::response(200, "OK", pages.value(path)));
        });
        // The sources embed this base URL, so every fetch goes to the local server.
        const QString base = m_server->url(QString());
        // JPY is quoted per 100 units and CHF with 0. Source 4 has a URL without placeholder and
        // source 5 no position rows, both for errorsEndTheRun. Security 1 is held through account
        // 100 but not marked; 2, 4, 5, 6 and 7 are marked, and 3 is neither. 6 has type 11 and 7
        // type 2.
        QVERIFY(m_db->exec(
            {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES "
             "(2, 'USD', 1), (3, 'JPY', 100), (4, 'CHF', 0)",
             // Prices in USD are checked against the limits in the index currency.
             "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
             "VxWhrgKursInIndex) VALUES (1, 2, '2024-06-01', 1.2)",
             // Price sources: 1 in the security's currency, 2 quoting in USD; 3 rates.
             QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL, "
                            "VxKUDefIstWhrg, VxKUDefWhrgWPWhrg, VxKUDefWhrg) VALUES "
                            "(1, 'Fonds', '%1/f/{$ISIN}/{$WHRG}', 0, 1, NULL), "
                            "(2, 'Aktien', '%1/a/{$WKN}', 0, 0, 2), "
                            "(3, 'Devisen', '%1/w/{$WHRG}-{$IDXWHRG}', 1, 1, NULL), "
                            "(4, 'Fest', '%1/fest', 0, 1, NULL), "
                            "(5, 'Ohne', '%1/o/{$ISIN}', 0, 1, NULL)")
                 .arg(base),
             "INSERT INTO VxKursUpdatePos (VxKUPosId, VxKUPosDefId, VxKUPosWertId, VxKUPosHTML) "
             "VALUES (1, 1, 1, '>0>0>0>1'), (2, 1, 2, '>0>0>1>1'), (3, 2, 1, '>0>0>0>1'), "
             "(4, 3, 3, '>0>1'), (5, 4, 1, '>0')",
             "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPISIN, VxWPWKN, VxWPArtId, "
             "VxWPWhrgId, VxWPKursupdate) VALUES "
             "(1, 'Gehalten', 'DE1', 'W1', 1, 1, 0), (2, 'Markiert', 'DE2', 'W2', 1, 2, 1), "
             "(3, 'Weder noch', 'DE3', 'W3', 1, 1, 0), (4, 'Ohne AP', 'DE4', 'W4', 1, 1, 1), "
             "(5, 'Ohne Kurse', 'DE5', 'W5', 1, 1, 1), (6, 'Aktie', 'DE6', 'W6', 11, 1, 1), "
             "(7, 'Ohne Quelle', 'DE7', 'W7', 2, 1, 1)",
             "INSERT INTO VxPerson (VxPersonId) VALUES (1)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
             "VxPersKtoFremd) VALUES (100, 1, 2, 0)",
             "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
             "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 100, 1, 0, 0)"}));
        // These globals name sources 1, 2 and 3; the tests show type 1 fetched from source 1 and
        // type 11 from source 2. EUR is the index currency.
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQAF"), QStringLiteral("1")));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQAktien"), QStringLiteral("2")));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQWhrg"), QStringLiteral("3")));
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmIdxWhrg"), QStringLiteral("EUR")));
    }

    // "security|day|sale|buy|currency" of every stored price.
    QStringList storedPrices() const
    {
        // Numbers are printed with up to 15 significant digits, so each database kind prints 101.5
        // the same way; a null currency becomes an empty field.
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT VxWPKursWPId, VxWPKursDatum, VxWPKursVerkauf, "
                              "VxWPKursAnkauf, VxWPKursWhrgId FROM VxWertpapierKurs "
                              "ORDER BY VxWPKursWPId, VxWPKursDatum"));
        while (q.next()) {
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate),
                             QString::number(q.value(2).toDouble(), 'g', 15),
                             QString::number(q.value(3).toDouble(), 'g', 15),
                             q.value(4).isNull() ? QString() : q.value(4).toString());
        }
        return rows;
    }

    QStringList storedRates() const
    {
        QStringList rows;
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT VxWhrgKursWhrgId, VxWhrgKursDatum, VxWhrgKursInIndex FROM "
                              "VxWhrgKurs ORDER BY VxWhrgKursWhrgId, VxWhrgKursDatum"));
        while (q.next()) {
            rows << QStringLiteral("%1|%2|%3")
                        .arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate),
                             QString::number(q.value(2).toDouble(), 'g', 15));
        }
        return rows;
    }

    // Every request the server saw, decoded the way the handler decodes them, so a test can prove
    // a page was never asked for.
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const QByteArray &head : m_server->requests())
            paths << QUrl::fromPercentEncoding(head.split(' ').value(1));
        return paths;
    }

    QHash<QString, QByteArray> pages;
    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<MiniHttpServer> m_server;
};

void TestVxSstBenutzer::pricesOfToday()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // Today is 2024-06-03 for both runs below.
    const CFixedClock clock(QDate(2024, 6, 3));
    // Yesterday's price stays; a price of today is edited, not added.
    QVERIFY(m_db->exec({"INSERT INTO VxWertpapierKurs (VxWPKursId, VxWPKursWPId, VxWPKursDatum, "
                        "VxWPKursAnkauf, VxWPKursVerkauf) VALUES (1, 1, '2024-06-02', 1, 1), "
                        "(2, 2, '2024-06-03', 5, 5)"}));
    // Security 1 uses German notation, and security 2 mixes English 1,234.50 with German 1.230,00.
    // Security 4 has no AP number, security 5 has no number at all, and security 6's source has
    // only the AP position, so its x is never read.
    pages[QStringLiteral("/f/DE1/EUR")] = pricePage("101,50", "99,25");
    pages[QStringLiteral("/f/DE2/USD")] = pricePage("1,234.50", "1.230,00");
    pages[QStringLiteral("/f/DE4/EUR")] = pricePage("n/a", "12,5");
    pages[QStringLiteral("/f/DE5/EUR")] = pricePage("-", "");
    pages[QStringLiteral("/a/W6")] = pricePage("55.5", "x");

    VxSstBenutzerWPKurs prices;
    QStringList errors;
    QStringList started;
    prices.OnError = [&errors](const QString &m) { errors << m; };
    prices.OnTypeStarted = [&started](VxSstBenutzerBase &u) {
        QString name;
        u.GetCurrentTypeName(name);
        started << name;
    };
    // A page without any number where the source points is no update: named, and no success.
    QVERIFY(!prices.Run());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // The failure names the security by name and WKN, then the no-value text for the URL fetched.
    QCOMPARE(prices.Failures(), QStringList{QStringLiteral("Wertpapier „Ohne Kurse“ (WKN W5): ") +
                                            VxSstBenutzerBase::NoValueText(
                                                m_server->url(QStringLiteral("/f/DE5/EUR")))});
    // Securities 1, 2, 4 and 6 are stored; 3 and 7 are not asked for, and 5 failed.
    QCOMPARE(prices.StoredCount(), 4);
    // OnTypeStarted fires once per row of the types table, including the type without a source.
    QCOMPARE(started.size(), prices.GetTypes()->RecordCount());
    const QStringList expected{
        "1|2024-06-02|1|1|",
        "1|2024-06-03|101.5|99.25|1", // sale from AP, purchase from RP, security's currency
        "2|2024-06-03|1234.5|1230|2", // English and German notation; today's row edited
        "4|2024-06-03|12.5|12.5|1",   // no AP: RP stands in for both
        "6|2024-06-03|55.5|55.5|2",   // the source's own currency; only AP placed
    };
    QCOMPARE(storedPrices(), expected);
    // Neither held nor marked: not asked for; a type without source is skipped.
    QVERIFY(!requestedPaths().contains(QStringLiteral("/f/DE3/EUR")));
    QVERIFY(!requestedPaths().contains(QStringLiteral("/a/W7")));

    // A second run on the same day edits today's rows.
    pages[QStringLiteral("/f/DE1/EUR")] = pricePage("102", "100");
    pages[QStringLiteral("/f/DE5/EUR")] = pricePage("3", "");
    // A fresh object reads sources and rows from the database again.
    VxSstBenutzerWPKurs again;
    QVERIFY(again.Run());
    QVERIFY(again.Failures().isEmpty());
    // Row 1 in sort order is security 1's row for today, after its 06-02 row; only security 5's
    // new row adds to the count.
    QCOMPARE(storedPrices().value(1), QStringLiteral("1|2024-06-03|102|100|1"));
    QCOMPARE(storedPrices().size(), expected.size() + 1);
}

void TestVxSstBenutzer::ratesOfToday()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    const CFixedClock clock(QDate(2024, 6, 3));
    // JPY is stored as the quoted 1,2345 per unit times its 100 units: 1.2345 × 100 = 123.45.
    pages[QStringLiteral("/w/USD-EUR")] = ratePage("1,0850");
    pages[QStringLiteral("/w/JPY-EUR")] = ratePage("1,2345");
    pages[QStringLiteral("/w/CHF-EUR")] = ratePage("k.A.");
    VxSstBenutzerWhrgKurs rates;
    QStringList errors;
    rates.OnError = [&errors](const QString &m) { errors << m; };
    QVERIFY(!rates.Run());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(rates.Failures(), QStringList{QStringLiteral("Währung CHF: ") +
                                           VxSstBenutzerBase::NoValueText(
                                               m_server->url(QStringLiteral("/w/CHF-EUR")))});
    // USD and JPY are stored; the 06-01 USD row from open stays beside today's.
    QCOMPARE(rates.StoredCount(), 2);
    // The index currency is not asked for, CHF has no number, JPY is kept per 100 units.
    QCOMPARE(storedRates(),
             QStringList({"2|2024-06-01|1.2", "2|2024-06-03|1.085", "3|2024-06-03|123.45"}));
    QVERIFY(!requestedPaths().contains(QStringLiteral("/w/EUR-EUR")));
    // Second run: USD's row for today is edited to 1.1, and CHF now gets a 404, which is still one
    // failure.
    pages[QStringLiteral("/w/USD-EUR")] = ratePage("1,1");
    pages.remove(QStringLiteral("/w/CHF-EUR"));
    VxSstBenutzerWhrgKurs again;
    QVERIFY(!again.Run());
    QCOMPARE(again.Failures().size(), 1);
    QCOMPARE(storedRates(),
             QStringList({"2|2024-06-01|1.2", "2|2024-06-03|1.1", "3|2024-06-03|123.45"}));
}

void TestVxSstBenutzer::errorsEndTheRun_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("sourceId"); // the source PrmKUQAF names
    QTest::addColumn<QString>("page");     // the path served ("" serves nothing)
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("errors"); // the start of each message shown

    // Any valid page will do; these errors arise before its numbers matter.
    const QByteArray some = pricePage("1", "2");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray prefix = kind.toUtf8() + ": ";
        // Source 99 does not exist, and nothing is served.
        QTest::newRow(prefix + "deleted source")
            << kind << "99"
            << "" << some << QStringList{VxSstBenutzerBase::MissingSourceText()};
        // Source 4's URL has no placeholder, and source 5 has no positions.
        QTest::newRow(prefix + "no placeholders")
            << kind << "4"
            << "/fest" << some << QStringList{VxSstBenutzerBase::NoPlaceholdersText("Fest")};
        QTest::newRow(prefix + "no positions")
            << kind << "5"
            << "/o/DE1" << some << QStringList{VxSstBenutzerBase::NoPositionsText("Ohne")};
    }
}

void TestVxSstBenutzer::errorsEndTheRun()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, sourceId);
    QFETCH(QString, page);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, errors);
    open(dbKind);
    const CFixedClock clock(QDate(2024, 6, 3));
    // Clearing the shares source leaves only the source under test, so every message comes from
    // it.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQAktien"), QString()));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQAF"), sourceId));
    if (!page.isEmpty())
        pages[page] = body;
    VxSstBenutzerWPKurs prices;
    QStringList shown;
    prices.OnError = [&shown](const QString &m) { shown << m; };
    // Each error is shown through OnError and ends the run unsuccessfully.
    QVERIFY(!prices.Run());
    QCOMPARE(shown.size(), errors.size());
    for (int i = 0; i < errors.size(); ++i) {
        QVERIFY2(shown.at(i).startsWith(errors.at(i)), qPrintable(shown.at(i)));
        QVERIFY(!shown.at(i).isEmpty());
    }
    // open inserts no prices, so an empty list means the failed run stored none.
    QVERIFY(storedPrices().isEmpty());
}

// An item whose page cannot be had or read is named with the reason and left out; the items
// after it are updated, the run reports no error but is no success.
void TestVxSstBenutzer::itemFailuresAreNamed()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    const CFixedClock clock(QDate(2024, 6, 3));
    // Without the shares source, security 6 is not fetched, which leaves securities 1, 2, 4 and 5.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmKUQAktien"), QString()));
    // url keeps %1, so each expected URL is filled in with arg.
    const QString url = m_server->url(QStringLiteral("/f/%1"));
    // DE2 is not served.
    pages[QStringLiteral("/f/DE1/EUR")] = QByteArray();
    // 100000 nested div elements with no closing tags exceed the parser's depth limit and give its
    // TooDeep text.
    pages[QStringLiteral("/f/DE4/EUR")] =
        "<html><body>" + QByteArray("<div>").repeated(100000) + "1,5";
    pages[QStringLiteral("/f/DE5/EUR")] = pricePage("2,5", "2");
    VxSstBenutzerWPKurs prices;
    QStringList errors;
    prices.OnError = [&errors](const QString &m) { errors << m; };
    QVERIFY(!prices.Run());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    const QStringList failures = prices.Failures();
    // Failures come in the securities' order, 1, 2 and 4; security 5 is stored.
    QCOMPARE(failures.size(), 3);
    QCOMPARE(failures.at(0), QStringLiteral("Wertpapier „Gehalten“ (WKN W1): ") +
                                 VxSstBenutzerBase::EmptyPageText(url.arg("DE1/EUR")));
    // The 404 reason starts with status text and code, then the URL; only that start is compared.
    QVERIFY2(failures.at(1).startsWith(QStringLiteral("Wertpapier „Markiert“ (WKN W2): Not Found "
                                                      "(404) - '") +
                                       url.arg("DE2/USD")),
             qPrintable(failures.at(1)));
    QCOMPARE(failures.at(2),
             QStringLiteral("Wertpapier „Ohne AP“ (WKN W4): ") + HtmlDocument::TooDeepText());
    QCOMPARE(prices.StoredCount(), 1);
    QCOMPARE(storedPrices(), QStringList{"5|2024-06-03|2.5|2|1"});
}

// The value at a path: German or English notation, Null for text or a missing element.
void TestVxSstBenutzer::readsValues_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("value");

    const QVariant null = Var::null();
    // In these rows the separator that comes last in the number is read as the decimal point, so
    // both notations give 1234.56.
    QTest::newRow("german") << QByteArray("<p>1.234,56</p>") << ">0" << QVariant(1234.56);
    QTest::newRow("english") << QByteArray("<p>1,234.56</p>") << ">0" << QVariant(1234.56);
    QTest::newRow("dot only") << QByteArray("<p>0.5</p>") << ">0" << QVariant(0.5);
    // A unit after the number makes the text no value.
    QTest::newRow("with unit") << QByteArray("<p>12,34 EUR</p>") << ">0" << null;
    // The path points at an element the page does not have.
    QTest::newRow("stale path") << QByteArray("<p>1</p>") << ">3>1" << null;
    // Digits no amount can hold are no value.
    QTest::newRow("too large") << QByteArray("<p>123.456.789.012.345.678,00</p>") << ">0" << null;
    // 1e999 overflows a double to infinity and is rejected.
    QTest::newRow("not finite") << QByteArray("<p>1e999</p>") << ">0" << null;
}

void TestVxSstBenutzer::readsValues()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    const QVariant read = VxSstBenutzerBase::ReadValueAtLocation(HtmlDocument::Parse(page), path);
    // A null expectation is checked with Var::isNull, since a null QVariant has no double to
    // compare; QCOMPARE on doubles allows for rounding.
    if (Var::isNull(value))
        QVERIFY(Var::isNull(read));
    else
        QCOMPARE(read.toDouble(), value.toDouble());
}

QTEST_GUILESS_MAIN(TestVxSstBenutzer)
#include "tst_vxsstbenutzer.moc"
