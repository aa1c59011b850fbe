/*
 * Checks the currency tables against a small fixed set of currencies and rates: which rate a date
 * picks, how units and rounding shape a conversion, how the index currency and the euro row change
 * what needs a rate, and which keys new rows draw. Each slot with a _data companion runs once per
 * database kind from VxTestDatabases::addRows. setUp builds a fresh PersonsTestDatabase with its
 * rows and cleanup drops it, so every run starts from the same rows. The helper currency opens a
 * table of its own on one code. deutscheMark needs no database at all.
 */
#include "PersonsTestDatabase.h"
#include "persons/CurrencySchema.h"

#include <QTest>

using namespace CurrencySchema;

// Currencies, rates at a date and the conversions into and out of the index currency.
class TestVxWaehrungen : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void rateOfTheLatestDayAndHighestKey_data() { VxTestDatabases::addRows(); }
    void rateOfTheLatestDayAndHighestKey();
    void datesCompareAsDates_data() { VxTestDatabases::addRows(); }
    void datesCompareAsDates();
    void unitsAndRounding_data() { VxTestDatabases::addRows(); }
    void unitsAndRounding();
    void indexCurrencyAndEuro_data() { VxTestDatabases::addRows(); }
    void indexCurrencyAndEuro();
    void newRowsDrawKeys_data() { VxTestDatabases::addRows(); }
    void newRowsDrawKeys();
    void deutscheMark();

private:
    void setUp(const QString &dbKind);
    // A currency table standing on the currency with the code.
    std::unique_ptr<VxWhrg> currency(const QString &code);

    std::unique_ptr<PersonsTestDatabase> m_db;
};

// Rates are inserted as (key, currency key, day, rate). The two USD rows of 1 March carry keys 5
// and 7, so a lookup can show whether the higher key wins on a day with two rates. Currency key 1
// is not inserted here, yet indexCurrencyAndEuro finds it as EUR and deletes it, so that row must
// already be in the database.
void TestVxWaehrungen::setUp(const QString &dbKind)
{
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    // USD: rates 5 and 7 on 1 March, 6 on 1 April. HUF: 100 units. XAU: units 0, XPT: -5.
    QVERIFY(m_db->exec({
        "INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)",
        "INSERT INTO VxWhrg VALUES (3, 'HUF', 'Ft', 'Forint', 100)",
        "INSERT INTO VxWhrg VALUES (4, 'XAU', NULL, 'Gold', 0)",
        "INSERT INTO VxWhrg VALUES (5, 'XPT', NULL, 'Platin', -5)",
        "INSERT INTO VxWhrgKurs VALUES (5, 2, '2024-03-01', 0.91)",
        "INSERT INTO VxWhrgKurs VALUES (7, 2, '2024-03-01', 0.92)",
        "INSERT INTO VxWhrgKurs VALUES (6, 2, '2024-04-01', 0.93)",
        "INSERT INTO VxWhrgKurs VALUES (8, 3, '2024-01-01', 0.8)",
        "INSERT INTO VxWhrgKurs VALUES (9, 4, '2024-01-01', 2)",
        "INSERT INTO VxWhrgKurs VALUES (10, 5, '2024-01-01', 2)",
    }));
}

// EmptyTable runs when the code is not found, so the caller gets a table with no current currency
// instead of one standing on the row Reopen left current; indexCurrencyAndEuro relies on this for
// XXX.
std::unique_ptr<VxWhrg> TestVxWaehrungen::currency(const QString &code)
{
    auto table = std::make_unique<VxWhrg>();
    table->Reopen();
    if (!table->Locate(WhrgKuerzel, code))
        table->EmptyTable();
    return table;
}

void TestVxWaehrungen::rateOfTheLatestDayAndHighestKey()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    auto usd = currency("USD");
    // For 15 March the latest day on or before it is 1 March, which holds key 5 at 0.91 and key 7
    // at 0.92. The answer 0.92 shows that the higher key decides a tie, and the day itself counts
    // as "on or before".
    QCOMPARE(usd->GetRateAt(QDate(2024, 3, 15)), 0.92);
    QCOMPARE(usd->GetRateAt(QDate(2024, 3, 1)), 0.92);
    QCOMPARE(usd->GetRateAt(QDate(2024, 4, 1)), 0.93);
    QCOMPARE(usd->GetRateAt(QDate(2030, 1, 1)), 0.93);
    // GetRateAt answers 0.0 when no rate lies on or before the day, while the conversions below
    // throw a VxError that names the code and the date instead.
    QCOMPARE(usd->GetRateAt(QDate(2024, 2, 28)), 0.0);
    // 100 at the rate 0.92 becomes 92 in the index currency.
    QCOMPARE(usd->ToIndexCurrency(QDate(2024, 3, 15), Money::fromInt(100)).toString(), "92");
    try {
        usd->ToIndexCurrency(QDate(2024, 2, 28), Money::fromInt(100));
        QFAIL("converted without a rate");
    } catch (const VxError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Es wurde kein Kurs für USD am bwz. vor dem 28.02.2024 gefunden!"));
    }
    QVERIFY_THROWS_EXCEPTION(VxError, usd->FromIndexCurrency(QDate(2024, 2, 28), Money()));
    // A rate of 0 is no rate.
    QVERIFY(m_db->exec({"INSERT INTO VxWhrgKurs VALUES (11, 2, '2024-05-01', 0)"}));
    // Key 11 with rate 0 on 1 May is the latest rate for 2 May, and the conversion throws even
    // though the older nonzero 0.93 of 1 April exists.
    QVERIFY_THROWS_EXCEPTION(VxError, usd->ToIndexCurrency(QDate(2024, 5, 2), Money::fromInt(1)));
}

// The rate used to be found by comparing the dates as German text ("10.01.2024"), which
// orders by day first: across a month or year boundary it picked the wrong rate or none.
void TestVxWaehrungen::datesCompareAsDates()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxWhrgKurs VALUES (20, 3, '2023-12-31', 0.5)",
                        "INSERT INTO VxWhrgKurs VALUES (21, 3, '2024-01-02', 0.6)",
                        "INSERT INTO VxWhrgKurs VALUES (22, 3, '2024-02-20', 0.7)"}));
    auto huf = currency("HUF");
    // 2024-01-01 holds 0.8 (id 8).
    QCOMPARE(huf->GetRateAt(QDate(2023, 12, 31)), 0.5);
    QCOMPARE(huf->GetRateAt(QDate(2024, 1, 1)), 0.8);
    // HUF now holds 0.5 on 31 Dec 2023, 0.8 on 1 Jan, 0.6 on 2 Jan and 0.7 on 20 Feb. Both 10
    // January and 3 February pick the 0.6 of 2 January, because 20 February lies after each of
    // them.
    QCOMPARE(huf->GetRateAt(QDate(2024, 1, 10)), 0.6);
    QCOMPARE(huf->GetRateAt(QDate(2024, 2, 3)), 0.6);
    QCOMPARE(huf->GetRateAt(QDate(2024, 3, 1)), 0.7);
    // 30 December 2023 lies before every HUF rate, so no rate is found.
    QCOMPARE(huf->GetRateAt(QDate(2023, 12, 30)), 0.0);
}

void TestVxWaehrungen::unitsAndRounding()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    auto huf = currency("HUF");
    const QDate day(2024, 6, 1);
    // HUF's rate counts per 100 units. 50 Forint is 50 / 100 * 0.8 = 0.4 in the index currency,
    // and 0.4 / 0.8 * 100 gives 50 back.
    QCOMPARE(huf->GetUnits(), 100);
    QCOMPARE(huf->ToIndexCurrency(day, Money::fromInt(50)).toString(), "0.4");
    QCOMPARE(huf->FromIndexCurrency(day, *Money::fromString("0.4")).toString(), "50");
    // Units of 0 or less count as 1.
    auto gold = currency("XAU");
    // Gold was inserted with 0 units and reads as 1, so 10 at rate 2 gives 20. Platinum's -5 units
    // do the same.
    QCOMPARE(gold->GetUnits(), 1);
    QCOMPARE(gold->ToIndexCurrency(day, Money::fromInt(10)).toString(), "20");
    auto platinum = currency("XPT");
    QCOMPARE(platinum->ToIndexCurrency(day, Money::fromInt(10)).toString(), "20");
    // Results round half to even on four places.
    QVERIFY(m_db->exec({"INSERT INTO VxWhrgKurs VALUES (30, 4, '2024-07-01', 3)"}));
    // From 1 July gold's rate is 3. 1 / 3 = 0.33333… is cut to four places as 0.3333.
    QCOMPARE(gold->FromIndexCurrency(QDate(2024, 7, 1), Money::fromInt(1)).toString(), "0.3333");
    // Before 1 July the rate is 2. 0.0003 / 2 = 0.00015 is a tie that goes to the even 0.0002, and
    // 0.0001 / 2 = 0.00005 goes to the even 0.
    QCOMPARE(gold->FromIndexCurrency(day, *Money::fromString("0.0003")).toString(), "0.0002");
    QCOMPARE(gold->FromIndexCurrency(day, *Money::fromString("0.0001")).toString(), "0");
    // Asked for cents, a result is rounded once: 0.125033... gives 0.13, where four places
    // first (0.1250) would give 0.12.
    const Money third = *Money::fromString("0.3751");
    QCOMPARE(gold->FromIndexCurrency(QDate(2024, 7, 1), third, 2).toString(), "0.13");
    QCOMPARE(gold->FromIndexCurrency(QDate(2024, 7, 1), third).rounded(2).toString(), "0.12");
    // Into the index currency, 0.3751 * 3 = 1.1253, which rounds straight to 1.13 when two places
    // are asked for.
    QCOMPARE(gold->ToIndexCurrency(QDate(2024, 7, 1), third, 2).toString(), "1.13");
}

void TestVxWaehrungen::indexCurrencyAndEuro()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const QDate day(2024, 3, 15);
    // The index currency converts without rates.
    auto euro = currency("EUR");
    // In the database as set up, the euro row (key 1) is the index currency. Its amounts pass
    // through unchanged even though there is no EUR rate at all.
    QCOMPARE(euro->IndexCurrencyId(), 1);
    QCOMPARE(euro->ToIndexCurrency(day, Money::fromInt(7)).toString(), "7");
    QCOMPARE(EurToIndexCurrency(day, Money::fromInt(7)).toString(), "7");
    QCOMPARE(IndexCurrencyToEur(day, Money::fromInt(7)).toString(), "7");
    // An empty currency table leaves the amount alone.
    auto none = currency("XXX");
    QCOMPARE(none->ToIndexCurrency(day, Money::fromInt(3)).toString(), "3");

    // US dollars as index currency: euros need rates now.
    QVERIFY(m_db->setGlobal("PrmIdxWhrg", "usd"));
    // The parameter is set in lower case and still resolves to USD's key 2, so the code is matched
    // without regard to case.
    QCOMPARE(GetIndexCurrencyId(), Variant(2));
    QVERIFY(m_db->exec({"INSERT INTO VxWhrgKurs VALUES (40, 1, '2024-01-01', 1.25)"}));
    // Euros now need EUR's rate into the index currency: 100 * 1.25 = 125, and 125 / 1.25 = 100 on
    // the way back. Before 1 Jan 2024 there is no euro rate, so that conversion throws.
    QCOMPARE(EurToIndexCurrency(day, Money::fromInt(100)).toString(), "125");
    QCOMPARE(IndexCurrencyToEur(day, Money::fromInt(125)).toString(), "100");
    QVERIFY_THROWS_EXCEPTION(VxError, EurToIndexCurrency(QDate(2023, 1, 1), Money::fromInt(1)));

    // Without a euro row the euro conversions change nothing.
    QVERIFY(m_db->exec({"DELETE FROM VxWhrgKurs WHERE VxWhrgKursWhrgId = 1",
                        "DELETE FROM VxWhrg WHERE VxWhrgId = 1"}));
    QCOMPARE(EurToIndexCurrency(day, Money::fromInt(100)).toString(), "100");
    QCOMPARE(IndexCurrencyToEur(day, Money::fromInt(100)).toString(), "100");

    // Without the parameter no currency is the index currency: every conversion needs a rate.
    QVERIFY(m_db->setGlobal("PrmIdxWhrg", QString()));
    QVERIFY(Var::isNull(GetIndexCurrencyId()));
    auto usd = currency("USD");
    // IndexCurrencyId reports 0 here, where GetIndexCurrencyId gives Null. USD therefore converts
    // with its own rate, 100 * 0.92 = 92, and a day before its rates throws.
    QCOMPARE(usd->IndexCurrencyId(), 0);
    QCOMPARE(usd->ToIndexCurrency(day, Money::fromInt(100)).toString(), "92");
    QVERIFY_THROWS_EXCEPTION(VxError, usd->ToIndexCurrency(QDate(2020, 1, 1), Money()));
    // Removing the parameter row altogether gives Null, the same as an empty value.
    QVERIFY(m_db->exec({"DELETE FROM VxParam WHERE VxParamName = 'PrmIdxWhrg'"}));
    QVERIFY(Var::isNull(GetIndexCurrencyId()));
}

void TestVxWaehrungen::newRowsDrawKeys()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxWhrg table;
    table.Reopen();
    table.Append();
    table.SetCode(QStringLiteral("CHF"));
    table.Post();
    // The highest currency key set up is 5, so the posted CHF row draws 6. The highest rate key is
    // 10, so the new rate draws 11.
    QCOMPARE(table.GetId(), 6);
    // The rate table follows the currency the table stands on: it is empty for the new CHF and has
    // three rows (keys 5, 6 and 7) once the table is on USD.
    VxWhrgKurs *rates = table.GetRates();
    QVERIFY(rates->IsEmpty());
    rates->Append();
    rates->SetCurrencyId(table.GetId());
    rates->SetDate(QDate(2024, 1, 1));
    rates->SetRateInIndex(1.05);
    rates->Post();
    QCOMPARE(m_db->value("SELECT VxWhrgKursId FROM VxWhrgKurs WHERE VxWhrgKursWhrgId = 6").toInt(),
             11);
    QCOMPARE(table.GetRateAt(QDate(2024, 2, 1)), 1.05);
    QVERIFY(table.Locate(WhrgKuerzel, QStringLiteral("USD")));
    QCOMPARE(rates->RecordCount(), 3);
}

void TestVxWaehrungen::deutscheMark()
{
    // The fixed factor 1.95583 turns one euro into marks and back. 100 DEM is 51.129… EUR, which
    // rounds to 51.13.
    QCOMPARE(DemToEur(1.95583), 1.0);
    QCOMPARE(EurToDem(1.0), 1.95583);
    QCOMPARE(RoundToMoney(DemToEur(100.0), 2).toString(), "51.13");
}

QTEST_GUILESS_MAIN(TestVxWaehrungen)

#include "tst_vxwaehrungen.moc"
