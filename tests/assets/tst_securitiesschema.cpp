/*
 * Checks three things: the securities tables in three dialects against golden files, the seed rows
 * on each test database kind, and the view VxVwPersWPAktuellerStand, which gives each holding's
 * current value and units. The view test runs on a fresh SecuritiesTestDatabase per dbKind row,
 * released in cleanup. It collects its inserts in one list and runs them together. Prices and
 * transactions sit at day offsets from the real current date, because the view compares against
 * the server's day.
 */
#include "SecuritiesTestDatabase.h"
#include "VxGoldenFile.h"
#include "sql/CDriverInfo.h"

#include <QSqlQuery>
#include <QTest>

using namespace SecuritiesSchema;

// The securities' tables, seed rows and the view of the holdings' current values: the DDL of
// every dialect against golden files, the view's rule on both databases.
class TestSecuritiesSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void seeds_data() { VxTestDatabases::addRows(); }
    void seeds();
    void currentStateView_data() { VxTestDatabases::addRows(); }
    void currentStateView();

private:
    // Kept as a member so cleanup destroys the database after every row, also when a check ends
    // the test early.
    std::unique_ptr<SecuritiesTestDatabase> m_db;
};

void TestSecuritiesSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestSecuritiesSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        SecuritiesDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    // For the MSSQL driver this is data/schema/securities-mssql.sql, which QFINDTESTDATA looks up
    // near the test.
    const QString file = QStringLiteral("data/schema/securities-") + driver.toLower() + ".sql";
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSecuritiesSchema::seeds()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<SecuritiesTestDatabase>(dbKind);
    // Exactly twelve security types must be seeded on each database kind.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxWPArt").toInt(), 12);
    // Only type 3 has no price-source parameter; it is the fixed-interest type.
    QCOMPARE(m_db->value("SELECT VxWPArtId FROM VxWPArt WHERE VxWPArtFestverz = 1").toInt(), 3);
    QCOMPARE(m_db->value("SELECT VxWPArtBez FROM VxWPArt WHERE VxWPArtId = 11").toString(),
             QStringLiteral("Aktien"));
    // Regions and focuses only have to be present; their number is not fixed here.
    QVERIFY(m_db->value("SELECT COUNT(*) FROM VxWPAnlageRegion").toInt() > 0);
    QVERIFY(m_db->value("SELECT COUNT(*) FROM VxWPSchwerpunkt").toInt() > 0);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxRisikoklasse").toInt(), 5);
    // The transaction kinds 1 to 8, named after their roles.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxFAUmsatzArt WHERE VxFAUmsatzArtId BETWEEN 1 "
                         "AND 8 AND VxFAUmsatzArtBez IS NOT NULL")
                 .toInt(),
             8);
    // The first kind's name is compared literally, so a change to the seeded text fails here.
    QCOMPARE(m_db->value("SELECT VxFAUmsatzArtBez FROM VxFAUmsatzArt WHERE VxFAUmsatzArtId = 1")
                 .toString(),
             QStringLiteral("Sparrate"));
}

// Holdings 1 to 5 of security 10 (EUR) and 6 of security 11 (USD):
//   1: yesterday 10 units, today 12 units, tomorrow 99 units: today counts, valued at the price;
//   2: two transactions yesterday: the higher key counts;
//   3: only a future transaction: no row;
//   4: no transactions: no row;
//   5: security 12 has only a future price: the transaction's own value;
//   6: the latest price of security 11 is in EUR: the transaction's own value.
void TestSecuritiesSchema::currentStateView()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<SecuritiesTestDatabase>(dbKind);
    // The view compares against the server's current date, so every date below is an offset from
    // the real day rather than a fixed date.
    const QDate today = QDate::currentDate();
    // Returns a quoted ISO date literal for today plus the given number of days, ready to splice
    // into the SQL.
    const auto day = [&](int offset) {
        return QStringLiteral("'%1'").arg(today.addDays(offset).toString(Qt::ISODate));
    };
    QStringList sql{
        "INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (10, 'Euro', 1, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (11, 'Dollar', 2, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (12, 'Später', 1, 0)",
    };
    // Security 10: 20.1234 two days ago, 30.5555 and 30.5556 (higher key) yesterday, 99 tomorrow.
    sql << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (1, 10, %1, 20.1234, 20, NULL)")
               .arg(day(-2))
        << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (3, 10, %1, 30.5555, 30, 1)")
               .arg(day(-1))
        << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (4, 10, %1, 30.5556, 30, 1)")
               .arg(day(-1))
        << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (5, 10, %1, 99, 99, NULL)")
               .arg(day(1))
        << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (6, 11, %1, 2, 2, NULL)")
               .arg(day(-3))
        << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (7, 11, %1, 3, 3, 1)").arg(day(-1))
        << QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (8, 12, %1, 3, 3, NULL)")
               .arg(day(5));
    // These run at once through the helper rather than through the list. Account 100 is the one
    // every holding below points to.
    QVERIFY(m_db->addPerson(1, 0));
    QVERIFY(m_db->addAccount(100, 1, 2));
    // Holdings 1 to 4 go on security 10, holding 5 on security 12 and holding 6 on security 11.
    // Holding 4 then gets no transactions at all.
    for (int holding = 1; holding <= 6; ++holding)
        sql << QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, "
                              "VxPersWPWPId, VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES "
                              "(%1, 100, %2, 0, 0)")
                   .arg(holding)
                   .arg(holding == 6   ? 11
                        : holding == 5 ? 12
                                       : 10);
    // Inserts a transaction with its new units and new amount, and with the savings, user and
    // imported flags all 0. Units and value are passed as text, so decimals such as 12.1234 reach
    // the SQL unchanged.
    const auto umsatz = [&](int id, int holding, int offset, const char *units, const char *value) {
        return QStringLiteral("INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                              "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, "
                              "VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                              "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
                              "VxPersWPUmsatzImportiert) VALUES (%1, %2, %3, %4, %5, 0, 0, 0)")
            .arg(id)
            .arg(holding)
            .arg(day(offset), QString::fromLatin1(units), QString::fromLatin1(value));
    };
    // Holding 2's key 5 is written before key 4 on the same day, so the view has to choose by key,
    // not by the order of writing.
    sql << umsatz(1, 1, -1, "10", "100") << umsatz(2, 1, 0, "12.1234", "120")
        << umsatz(3, 1, 1, "99", "990") << umsatz(5, 2, -1, "3", "30")
        << umsatz(4, 2, -1, "2", "20") << umsatz(6, 3, 1, "1", "10")
        << umsatz(7, 5, -1, "4", "44.44") << umsatz(8, 6, -1, "5", "55.55");
    // If exec reports a failure, the test stops here before the view is queried.
    QVERIFY(m_db->exec(sql));

    QSqlQuery query(m_db->testDb().db());
    QVERIFY(query.exec("SELECT PersWPId, Betrag, Anteile FROM VxVwPersWPAktuellerStand "
                       "ORDER BY PersWPId"));
    QStringList rows;
    // Betrag is rounded to four places only for this listing, and units go through Var::toMoney.
    // Holding 2 shows its 3 units at yesterday's higher-keyed price: 3 × 30.5556 = 91.6668.
    while (query.next())
        rows << QStringLiteral("%1: %2 / %3")
                    .arg(query.value(0).toInt())
                    .arg(RoundToMoney(query.value(1).toDouble(), 4).toString(),
                         Var::toMoney(query.value(2)).toString());
    // 12.1234 x 30.5556 = 370.43776104, unrounded in the view (shown here to four places).
    QCOMPARE(rows, (QStringList{"1: 370.4378 / 12.1234", "2: 91.6668 / 3", "5: 44.44 / 4",
                                "6: 55.55 / 5"}));
    // The exact value is read again to prove that the view leaves the product unrounded. Rounding
    // to four places would miss 370.43776104 by more than 1e-9.
    QVERIFY(query.exec("SELECT Betrag FROM VxVwPersWPAktuellerStand WHERE PersWPId = 1"));
    QVERIFY(query.next());
    QVERIFY(qAbs(query.value(0).toDouble() - 370.43776104) < 1e-9);
}

QTEST_GUILESS_MAIN(TestSecuritiesSchema)
#include "tst_securitiesschema.moc"
