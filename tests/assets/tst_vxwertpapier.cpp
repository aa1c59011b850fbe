#include "SecuritiesTestDatabase.h"
#include "VxErrorText.h"
#include "persons/FollowUpSchema.h"

#include <QTest>

using namespace SecuritiesSchema;

// Securities and their prices: the price at a date with its conversions, the checks on
// saving a security, and the follow-ups of price limits crossed.
class TestVxWertpapier : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void priceAtDate_data();
    void priceAtDate();
    void missingRateRaises_data() { VxTestDatabases::addRows(); }
    void missingRateRaises();
    void securityRowChecks_data() { VxTestDatabases::addRows(); }
    void securityRowChecks();
    void limitFollowUps_data() { VxTestDatabases::addRows(); }
    void limitFollowUps();
    void limitTextWithCurrencyCodes_data() { VxTestDatabases::addRows(); }
    void limitTextWithCurrencyCodes();
    void limitsWaitForTheCommit_data() { VxTestDatabases::addRows(); }
    void limitsWaitForTheCommit();

private:
    void setUp(const QString &dbKind);
    std::unique_ptr<VxWertpapier> security(int id);
    int followUpCount(const QString &where = QString());

    std::unique_ptr<SecuritiesTestDatabase> m_db;
};

void TestVxWertpapier::setUp(const QString &dbKind)
{
    m_db = std::make_unique<SecuritiesTestDatabase>(dbKind);
    // EUR (1) is the index currency. USD: 0.8 EUR from 1 Jan 2024, 0.5 EUR from 15 Mar 2024.
    // Securities: 10 in EUR, 11 in USD, 12 without currency.
    QVERIFY(m_db->exec({
        "INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)",
        "INSERT INTO VxWhrgKurs VALUES (1, 2, '2024-01-01', 0.8)",
        "INSERT INTO VxWhrgKurs VALUES (2, 2, '2024-03-15', 0.5)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPArtId, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (10, 'Euro-Fonds', 1, 1, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPArtId, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (11, 'Dollar-Fonds', 1, 2, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPArtId, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (12, 'Ohne Währung', 11, NULL, 0)",
        // 10: 1 and 3 March, two rows on 3 March (the higher key wins), year boundary.
        "INSERT INTO VxWertpapierKurs VALUES (1, 10, '2024-03-01', 100, 98, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (3, 10, '2024-03-03', 112, 110, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (2, 10, '2024-03-03', 111, 109, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (4, 10, '2023-12-31', 90, 89, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (5, 10, '2024-01-02', 95, 94, NULL)",
        // 11 (USD): a price in EUR, a price without currency.
        "INSERT INTO VxWertpapierKurs VALUES (6, 11, '2024-03-01', 100, 90, 1)",
        "INSERT INTO VxWertpapierKurs VALUES (7, 11, '2024-04-01', 7, 6, NULL)",
        // 12 (no currency): a price in USD.
        "INSERT INTO VxWertpapierKurs VALUES (8, 12, '2024-03-01', 50, 40, 2)",
    }));
}

std::unique_ptr<VxWertpapier> TestVxWertpapier::security(int id)
{
    auto table = std::make_unique<VxWertpapier>();
    table->Reopen();
    if (!table->Locate(WPId, id))
        table->EmptyTable();
    return table;
}

int TestVxWertpapier::followUpCount(const QString &where)
{
    return m_db
        ->value(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL") +
                (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

void TestVxWertpapier::priceAtDate_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("securityId");
    QTest::addColumn<QDate>("requested");
    QTest::addColumn<QString>("buy");
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QDate>("priceDate");
    struct Case
    {
        const char *name;
        int securityId;
        QDate requested;
        const char *buy;
        const char *sell;
        QDate priceDate;
    };
    const QList<Case> cases{
        {"between two dates", 10, {2024, 3, 2}, "100", "98", {2024, 3, 1}},
        {"on the date", 10, {2024, 3, 1}, "100", "98", {2024, 3, 1}},
        {"before the first price", 10, {2023, 12, 30}, "0", "0", {2023, 12, 30}},
        {"two rows on one date", 10, {2024, 3, 20}, "112", "110", {2024, 3, 3}},
        // As German text "10.01.2024" sorts before "31.12.2023".
        {"across the year as dates", 10, {2024, 1, 10}, "95", "94", {2024, 1, 2}},
        // 100 EUR at the requested date (0.5 EUR per USD), not the price date (0.8).
        {"other currency at the requested date", 11, {2024, 3, 20}, "200", "180", {2024, 3, 1}},
        {"other currency, earlier rate", 11, {2024, 3, 10}, "125", "112.5", {2024, 3, 1}},
        {"price without currency unconverted", 11, {2024, 4, 2}, "7", "6", {2024, 4, 1}},
        {"security without currency: index currency", 12, {2024, 3, 10}, "40", "32", {2024, 3, 1}},
        {"no security row", 99, {2024, 3, 10}, "0", "0", {2024, 3, 10}},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(kind), c.name)
                << kind << c.securityId << c.requested << c.buy << c.sell << c.priceDate;
}

void TestVxWertpapier::priceAtDate()
{
    QFETCH(QString, dbKind);
    QFETCH(int, securityId);
    QFETCH(QDate, requested);
    QFETCH(QString, buy);
    QFETCH(QString, sell);
    QFETCH(QDate, priceDate);
    setUp(dbKind);
    auto table = security(securityId);
    Money sellPrice = Money::fromInt(-1);
    QDate date = requested;
    QCOMPARE(table->FindPrice(date, sellPrice).toString(), buy);
    QCOMPARE(sellPrice.toString(), sell);
    QCOMPARE(date, priceDate);
    // GetPriceAt leaves the caller's date alone.
    const QDate asked = requested;
    QCOMPARE(table->GetPriceAt(asked, sellPrice).toString(), buy);
    QCOMPARE(asked, requested);
}

void TestVxWertpapier::missingRateRaises()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // A EUR price of a USD security before the first USD rate.
    QVERIFY(m_db->exec({"INSERT INTO VxWertpapierKurs VALUES (9, 11, '2023-06-01', 10, 9, 1)"}));
    auto table = security(11);
    QDate date(2023, 6, 5);
    Money sell;
    QCOMPARE(VxErrorText([&] { table->FindPrice(date, sell); }),
             QStringLiteral("Es wurde kein Kurs für USD am bwz. vor dem 05.06.2023 gefunden!"));
}

void TestVxWertpapier::securityRowChecks()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxWertpapier table;
    table.Reopen();
    table.Append();
    QCOMPARE(table.GetId(), 13);
    QCOMPARE(table.GetPriceUpdateFlag(), 0);
    table.SetName(QStringLiteral("Anleihe"));
    table.SetTypeId(3); // fixed interest, no region
    table.SetRegionId(2);
    const struct
    {
        const char *entered;
        const char *stored;
    } clamps[] = {{"120", "100"}, {"-5", "0"}, {"4.25", "4.25"}, {"100", "100"}, {"0", "0"}};
    for (const auto &clamp : clamps) {
        for (const QString &column : {WPZinssatz, WPAusgabeaufschlag}) {
            table.FieldByName(column).SetValue(Var::fromMoney(*Money::fromString(clamp.entered)));
            QCOMPARE(table.FieldByName(column).AsMoney().toString(), QString(clamp.stored));
        }
    }
    table.FieldByName(WPZinssatz).SetValue(Var::fromMoney(*Money::fromString("3.5")));
    table.Post();
    const int id = table.GetId();
    const QString where = QStringLiteral(" FROM VxWertpapier WHERE VxWPId = %1").arg(id);
    // Fixed-interest type: the rate stays; no region flag: the region goes.
    QCOMPARE(Var::toMoney(m_db->value("SELECT VxWPZinssatz" + where)).toString(), "3.5");
    QVERIFY(m_db->value("SELECT VxWPRegionId" + where).isNull());
    QCOMPARE(table.GetInterestRate().toString(), "3.5");

    // A share (region, not fixed interest): the rate goes, the region stays.
    table.Edit();
    table.SetTypeId(11);
    table.SetRegionId(2);
    table.Post();
    QVERIFY(m_db->value("SELECT VxWPZinssatz" + where).isNull());
    QCOMPARE(m_db->value("SELECT VxWPRegionId" + where).toInt(), 2);
    QCOMPARE(table.GetSecurityType()->FieldByName(WPArtBez).AsString(), QStringLiteral("Aktien"));

    // Without a type row nothing is cleared.
    table.Edit();
    table.FieldByName(WPArtIdColumn).SetValue(Var::null());
    table.FieldByName(WPZinssatz).SetValue(Var::fromMoney(Money::fromInt(2)));
    table.Post();
    QCOMPARE(Var::toMoney(m_db->value("SELECT VxWPZinssatz" + where)).toString(), "2");
    QCOMPARE(m_db->value("SELECT VxWPRegionId" + where).toInt(), 2);

    // New prices draw their keys; the related tables follow the current security.
    VxWertpapierKurs *prices = table.GetPrices();
    QVERIFY(prices->IsEmpty());
    QVERIFY(table.Locate(WPId, 10));
    QCOMPARE(prices->RecordCount(), 5);
    QCOMPARE(prices->GetSecurity(), &table);
    QCOMPARE(table.GetCurrency()->GetCode(), QStringLiteral("EUR"));
    QVERIFY(table.GetHoldings()->IsEmpty());
}

// Person 1 (adviser 7) holds 101 (watch on, 90..120), 102 (watch off) and 104 (no limits) in
// depot 100; person 2 (no adviser) holds 103 (watch on, lower 90, no upper) in depot 200.
void TestVxWertpapier::limitFollowUps()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_db->addPerson(1, 7));
    QVERIFY(m_db->addPerson(2, 0));
    QVERIFY(m_db->addAccount(100, 1, 2));
    QVERIFY(m_db->addAccount(200, 2, 2));
    QVERIFY(m_db->exec({
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
        "VxPersWPKursobergrenze) VALUES (101, 100, 10, 0, 1, 90, 120)",
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
        "VxPersWPKursobergrenze) VALUES (102, 100, 10, 0, 0, 90, 120)",
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
        "VxPersWPKursobergrenze) VALUES (103, 200, 10, 0, 1, 90, NULL)",
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
        "VxPersWPKursobergrenze) VALUES (104, 100, 10, 0, 1, NULL, NULL)",
    }));
    auto table = security(10);
    VxWertpapierKurs *prices = table->GetPrices();
    const auto post = [&](const QDate &date, const char *buy) {
        prices->Append();
        prices->SetSecurityId(10);
        prices->SetDate(date);
        prices->SetBuyPrice(*Money::fromString(buy));
        prices->SetSellPrice(*Money::fromString(buy));
        prices->Post();
    };

    // Inside the limits: nothing.
    post(QDate(2024, 10, 1), "100");
    QCOMPARE(followUpCount(), 0);

    // 80 is below the lower limit of 101 and 103; 102 watches nothing, 104 has no limits.
    post(QDate(2024, 10, 3), "80");
    QCOMPARE(followUpCount(), 2);
    const QString of101 = QStringLiteral("VxBenutzerWVLBetId = 101");
    QCOMPARE(followUpCount(of101 + " AND VxBenutzerWVLUserId = 7 AND VxBenutzerWVLPersId = 1 "
                                   "AND VxBenutzerWVLArtId = 7 AND VxBenutzerWVLBetTyp = 3 AND "
                                   "VxBenutzerWVLIntervallId = 1 AND VxBenutzerWVLDatumVon = "
                                   "'2024-10-03'"),
             1);
    // The customer without adviser: a follow-up without user.
    QCOMPARE(followUpCount("VxBenutzerWVLBetId = 103 AND VxBenutzerWVLUserId IS NULL AND "
                           "VxBenutzerWVLPersId = 2"),
             1);
    QCOMPARE(
        m_db->value("SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL WHERE " + of101).toString(),
        VxWertpapierKurs::LimitSubject);
    QCOMPARE(
        m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL WHERE " + of101).toString(),
        QStringLiteral("aktueller Kurs: 80 EUR\r\nMinimalkurs: 90 EUR\r\nMaximalkurs: 120 EUR"));
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL WHERE "
                         "VxBenutzerWVLBetId = 103")
                 .toString(),
             QStringLiteral("aktueller Kurs: 80 EUR\r\nMinimalkurs: 90 EUR\r\nMaximalkurs: "));

    // A second price of the same date rewrites the one row of 101 (above its upper limit now)
    // and leaves 103 alone (no upper limit).
    post(QDate(2024, 10, 3), "125.5");
    QCOMPARE(followUpCount(), 2);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL WHERE " + of101).toString(),
             QStringLiteral("aktueller Kurs: 125,5 EUR\r\nMinimalkurs: 90 EUR\r\nMaximalkurs: "
                            "120 EUR"));
    QVERIFY(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL WHERE "
                        "VxBenutzerWVLBetId = 103")
                .toString()
                .startsWith("aktueller Kurs: 80 EUR"));

    // Editing a price without a change checks nothing; changing it checks again.
    prices->Edit();
    prices->Post();
    QCOMPARE(followUpCount(), 2);
    prices->Edit();
    prices->SetDate(QDate(2024, 10, 4));
    prices->Post();
    QCOMPARE(followUpCount("VxBenutzerWVLDatumVon = '2024-10-04'"), 1);
    // The watch switched off: nothing more for 101.
    QVERIFY(m_db->exec({"UPDATE VxPersWertpapier SET VxPersWPKursgrenzen = 0"}));
    post(QDate(2024, 10, 5), "10");
    QCOMPARE(followUpCount(), 3);
}

void TestVxWertpapier::limitTextWithCurrencyCodes()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_db->addPerson(1, 7));
    QVERIFY(m_db->addAccount(100, 1, 2));
    // A EUR security with limits in EUR; a price in USD of 125 USD = 62.5 EUR on 20 March.
    QVERIFY(m_db->exec({"INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
                        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
                        "VxPersWPKursobergrenze) VALUES (101, 100, 10, 0, 1, 70.25, 120)"}));
    VxWertpapierKurs prices;
    prices.Reopen();
    prices.Append();
    prices.SetSecurityId(10);
    prices.SetDate(QDate(2024, 3, 20));
    prices.SetBuyPrice(Money::fromInt(125));
    prices.SetCurrencyId(2);
    prices.Post();
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString(),
             QStringLiteral("aktueller Kurs: 125 USD\r\nMinimalkurs: 70,25 EUR\r\nMaximalkurs: "
                            "120 EUR"));
    // 125 USD at 0.8 (1 March) would be 100 EUR, inside the limits: converted at the price
    // date. A price posted on its own without the rate for its date is stored, and the check's
    // refusal says so first: told alone, it would have the price entered a second time.
    prices.Append();
    prices.SetSecurityId(10);
    prices.SetDate(QDate(2024, 3, 1));
    prices.SetBuyPrice(Money::fromInt(125));
    prices.SetCurrencyId(2);
    prices.Post();
    QCOMPARE(followUpCount(), 1);
    prices.Append();
    prices.SetSecurityId(10);
    prices.SetDate(QDate(2023, 3, 1));
    prices.SetBuyPrice(Money::fromInt(125));
    prices.SetCurrencyId(2);
    QCOMPARE(VxErrorText([&] { prices.Post(); }),
             QStringLiteral("Der Datensatz ist gespeichert.\nEs wurde kein Kurs für USD am bwz. "
                            "vor dem 01.03.2023 gefunden!"));
    QCOMPARE(prices.State(), CDataSetState::Browse);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxWertpapierKurs WHERE VxWPKursDatum = "
                         "'2023-03-01'")
                 .toInt(),
             1);
}

void TestVxWertpapier::limitsWaitForTheCommit()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_db->addPerson(1, 7));
    QVERIFY(m_db->addAccount(100, 1, 2));
    QVERIFY(m_db->exec({"INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
                        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
                        "VxPersWPKursobergrenze) VALUES (101, 100, 10, 0, 1, 90, 120)"}));
    auto table = security(10);
    VxWertpapierKurs *prices = table->GetPrices();
    const auto post = [&](const QDate &date, int buy) {
        prices->Append();
        prices->SetSecurityId(10);
        prices->SetDate(date);
        prices->SetBuyPrice(Money::fromInt(buy));
        prices->Post();
    };

    // Rolled back: nothing checked, nothing pending.
    prices->StartTransaction();
    post(QDate(2024, 11, 1), 80);
    QCOMPARE(prices->PendingPriceKeys().size(), 1);
    prices->RollbackTransaction();
    QVERIFY(prices->PendingPriceKeys().isEmpty());
    QCOMPARE(followUpCount(), 0);

    // Three prices, one of them edited twice: checked once each, at the commit, with the
    // values written.
    prices->StartTransaction();
    post(QDate(2024, 11, 1), 80);
    const int first = prices->GetId();
    post(QDate(2024, 11, 2), 100);
    post(QDate(2024, 11, 3), 130);
    QVERIFY(prices->Locate(KursId, first));
    prices->Edit();
    prices->SetBuyPrice(Money::fromInt(85));
    prices->Post();
    QCOMPARE(prices->PendingPriceKeys().size(), 3);
    QCOMPARE(followUpCount(), 0);
    const int current = prices->GetId();
    prices->CommitTransaction();
    QVERIFY(prices->PendingPriceKeys().isEmpty());
    QCOMPARE(followUpCount(), 2);
    QCOMPARE(followUpCount("VxBenutzerWVLDatumVon = '2024-11-01'"), 1);
    QCOMPARE(followUpCount("VxBenutzerWVLDatumVon = '2024-11-03'"), 1);
    QVERIFY(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL WHERE "
                        "VxBenutzerWVLDatumVon = '2024-11-01'")
                .toString()
                .startsWith("aktueller Kurs: 85 EUR"));
    // The price table stands where it stood.
    QCOMPARE(prices->GetId(), current);

    // A price table joined to the security's transaction checks after the owner's commit.
    table->StartTransaction();
    table->AddToTransaction(prices);
    post(QDate(2024, 11, 4), 70);
    QCOMPARE(followUpCount(), 2);
    table->CommitTransaction();
    QCOMPARE(followUpCount(), 3);
}

QTEST_GUILESS_MAIN(TestVxWertpapier)
#include "tst_vxwertpapier.moc"
