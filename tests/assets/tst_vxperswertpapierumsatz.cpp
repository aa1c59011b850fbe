#include "Clock.h"
#include "SecuritiesTestDatabase.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"

#include <QTest>

using namespace SecuritiesSchema;

// Securities transactions, savings-plan instalments and the cash flows of holdings on the
// database: the field rules on new rows, re-posting after an edit or a delete (inside a cached
// transaction and outside), the generator, tax values and liquidity.
class TestVxPersWertpapierUmsatz : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void newRows_data() { VxTestDatabases::addRows(); }
    void newRows();
    void previousRow_data() { VxTestDatabases::addRows(); }
    void previousRow();
    void taxValueOnlyForItsKinds_data() { VxTestDatabases::addRows(); }
    void taxValueOnlyForItsKinds();
    void editAndDelete_data();
    void editAndDelete();
    void earlierRowReachesWorkedOutRows_data() { editAndDelete_data(); }
    void earlierRowReachesWorkedOutRows();
    void generator_data();
    void generator();
    void generatorWaitsForTheCommit_data() { VxTestDatabases::addRows(); }
    void generatorWaitsForTheCommit();
    void generatorRebooksAndKeepsUserRows_data() { VxTestDatabases::addRows(); }
    void generatorRebooksAndKeepsUserRows();
    void taxValuesAndLiquidity_data() { VxTestDatabases::addRows(); }
    void taxValuesAndLiquidity();
    void forecasts_data() { VxTestDatabases::addRows(); }
    void forecasts();

private:
    void setUp(const QString &dbKind, const QDate &today);
    // A holding of depot 100 with its plan; by default security 10, 100 monthly on the 15th.
    struct Plan
    {
        explicit Plan(int holdingId) : id(holdingId) {}
        Plan &security(int v) { return set(sec, v); }
        Plan &amount(const char *v) { return set(amt, v); }
        Plan &interval(int v) { return set(iv, v); }
        Plan &day(int v) { return set(d, v); }
        Plan &next(const char *v) { return set(nxt, v); }
        Plan &end(const char *v) { return set(e, v); }
        Plan &generate(int v) { return set(gen, v); }
        Plan &load(const char *v) { return set(ld, v); }

        int id;
        int sec = 10;
        const char *amt = "100";
        int iv = 2;
        int d = 15;
        const char *nxt = nullptr;
        const char *e = nullptr;
        int gen = 0;
        const char *ld = "0";

    private:
        template <class T> Plan &set(T &member, T value)
        {
            member = value;
            return *this;
        }
    };
    bool addHolding(const Plan &plan);
    bool addTransaction(int id, int holding, const char *date, int kind, const char *amount,
                        const char *tax);
    // The holding's rows as "date units running-units running-value user-defined", by date.
    QStringList rowsOf(int holding);
    std::unique_ptr<VxPersWertpapier> openHolding(int id);

    std::unique_ptr<SecuritiesTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

// EUR (1) is the index currency; USD (2): 0.8 EUR from 2024-01-01, 0.9 from 2024-06-01.
// Securities: 10 in EUR with buy 21 / sell 20 from 2024-01-01 and 25 / 24 from 2024-02-01;
// 11 in USD at 20 / 20; 12 in EUR at 20 / 20; 13 in EUR without prices. Person 1, depot 100.
void TestVxPersWertpapierUmsatz::setUp(const QString &dbKind, const QDate &today)
{
    m_db = std::make_unique<SecuritiesTestDatabase>(dbKind);
    m_clock = std::make_unique<CFixedClock>(today);
    QVERIFY(m_db->exec({
        "INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)",
        "INSERT INTO VxWhrgKurs VALUES (1, 2, '2024-01-01', 0.8)",
        "INSERT INTO VxWhrgKurs VALUES (2, 2, '2024-06-01', 0.9)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (10, 'Euro-Fonds', 1, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (11, 'Dollar-Fonds', 2, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (12, 'Glatt', 1, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (13, 'Ohne Kurs', 1, 0)",
        "INSERT INTO VxWertpapierKurs VALUES (1, 10, '2024-01-01', 21, 20, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (2, 10, '2024-02-01', 25, 24, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (3, 11, '2000-01-01', 20, 20, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (4, 12, '2000-01-01', 20, 20, NULL)",
    }));
    QVERIFY(m_db->addPerson(1, 7));
    QVERIFY(m_db->addAccount(100, 1, 2));
}

bool TestVxPersWertpapierUmsatz::addHolding(const Plan &plan)
{
    const auto text = [](const char *value) {
        return value ? QStringLiteral("'%1'").arg(QString::fromLatin1(value))
                     : QStringLiteral("NULL");
    };
    return m_db->exec(
        {QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
                        "VxPersWPSparbetrag, VxPersWPSparIntervall, VxPersWPZahlungsTag, "
                        "VxPersWPZahlungsdatum, VxPersWPEnde, VxPersWPGenUmsaetze, "
                        "VxPersWPKursgrenzen, VxPersWPAusgabeaufschlag) VALUES "
                        "(%1, 100, %2, %3, %4, %5, %6, %7, %8, 0, %9)")
             .arg(plan.id)
             .arg(plan.sec)
             .arg(QString::fromLatin1(plan.amt))
             .arg(plan.iv)
             .arg(plan.d)
             .arg(text(plan.nxt), text(plan.e))
             .arg(plan.gen)
             .arg(QString::fromLatin1(plan.ld))});
}

bool TestVxPersWertpapierUmsatz::addTransaction(int id, int holding, const char *date, int kind,
                                                const char *amount, const char *tax)
{
    return m_db->exec(
        {QStringLiteral("INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                        "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, VxPersWPUmsatzBez, "
                        "VxPersWPUmsatzBetrag, VxPersWPUmsatzSteuer, VxPersWPUmsatzSparrate, "
                        "VxPersWPUmsatzBenutzerDef, VxPersWPUmsatzImportiert) VALUES "
                        "(%1, %2, '%3', %4, %5, %6, 0, 1, 0)")
             .arg(id)
             .arg(holding)
             .arg(QString::fromLatin1(date))
             .arg(kind)
             .arg(QString::fromLatin1(amount), QString::fromLatin1(tax ? tax : "NULL"))});
}

QStringList TestVxPersWertpapierUmsatz::rowsOf(int holding)
{
    VxPersWertpapierUmsatz rows;
    rows.Stmt()->SetLiteral(QStringLiteral("Val_H"), holding);
    rows.Stmt()->AddCondition(UmsatzPersWPId, QStringLiteral("="), QStringLiteral("Val_H"));
    rows.Stmt()->AddSort(UmsatzDatum);
    rows.Stmt()->AddSort(UmsatzId);
    rows.Reopen();
    QStringList result;
    for (rows.First(); !rows.Eof(); rows.Next())
        result << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(rows.GetDate().toString(Qt::ISODate), rows.GetUnits().toString(),
                           rows.GetRunningUnits().toString(), rows.GetRunningValue().toString())
                      .arg(rows.GetUserDefined() ? 1 : 0);
    return result;
}

std::unique_ptr<VxPersWertpapier> TestVxPersWertpapierUmsatz::openHolding(int id)
{
    auto holdings = std::make_unique<VxPersWertpapier>();
    holdings->Stmt()->SetLiteral(QStringLiteral("Val_Id"), id);
    holdings->Stmt()->AddCondition(PersWPId, QStringLiteral("="), QStringLiteral("Val_Id"));
    holdings->Reopen();
    return holdings;
}

// Rows entered through the table: the units or the amount computed with the load, the running
// units and value from the previous row; a row on a day that has rows follows them; a row
// without a price values itself at its own price; a load of -100 computes no units.
void TestVxPersWertpapierUmsatz::newRows()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2024, 6, 1));
    QVERIFY(addHolding(Plan(1).load("5")));
    QVERIFY(addHolding(Plan(2).security(13)));
    // Stored past the holding's own check (0 to 100).
    QVERIFY(addHolding(Plan(3).load("-100")));

    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);
    VxPersWertpapierUmsatz *rows = holding->GetTransactionTable();
    // 10 units bought at sell 20 with 5 % load: 190; valued at buy 21.
    rows->Append();
    rows->SetDate(QDate(2024, 1, 10));
    rows->SetKind(5);
    rows->SetUnits(Money::fromInt(10));
    QCOMPARE(rows->GetAmount().toString(), QStringLiteral("190"));
    QCOMPARE(rows->GetRunningUnits().toString(), QStringLiteral("10"));
    QCOMPARE(rows->GetRunningValue().toString(), QStringLiteral("210"));
    rows->Post();
    QVERIFY(rows->GetUserDefined());
    // The same day again: 210 x 100 / 105 / 20 = 10 units after the first row.
    rows->Append();
    rows->SetKind(5);
    rows->SetAmount(Money::fromInt(210));
    rows->SetDate(QDate(2024, 1, 10));
    QCOMPARE(rows->GetUnits().toString(), QStringLiteral("10"));
    QCOMPARE(rows->GetRunningUnits().toString(), QStringLiteral("20"));
    QCOMPARE(rows->GetRunningValue().toString(), QStringLiteral("420"));
    // A new date re-prices: sell 24 in February.
    rows->SetDate(QDate(2024, 2, 10));
    rows->Post();
    QCOMPARE(rows->GetRunningValue().toString(), QStringLiteral("500"));

    holding = openHolding(2);
    rows = holding->GetTransactionTable();
    rows->Append();
    rows->SetDate(QDate(2024, 1, 10));
    rows->SetUnits(Money::fromInt(10));
    QVERIFY(rows->FieldByName(UmsatzBetrag).IsNull());
    rows->SetAmount(Money::fromInt(150));
    rows->Post();
    QCOMPARE(rows->GetRunningValue().toString(), QStringLiteral("150"));
    rows->Append();
    rows->SetDate(QDate(2024, 1, 11));
    rows->SetAmount(Money::fromInt(50));
    rows->Post();
    QCOMPARE(rows->GetRunningUnits().toString(), QStringLiteral("10"));
    QCOMPARE(rows->GetRunningValue().toString(), QStringLiteral("200"));

    holding = openHolding(3);
    rows = holding->GetTransactionTable();
    rows->Append();
    rows->SetDate(QDate(2024, 1, 10));
    rows->SetAmount(Money::fromInt(100));
    QVERIFY(rows->FieldByName(UmsatzAnteile).IsNull());
    rows->Post();
    QCOMPARE(rowsOf(1), (QStringList{"2024-01-10 10 10 210 1", "2024-02-10 10 20 500 1"}));

    // The fund import sets the fields without their rules and then runs them from the date.
    holding = openHolding(1);
    rows = holding->GetTransactionTable();
    rows->Append();
    rows->SetFieldValueQuiet(rows->FieldByName(UmsatzDatum), QDate(2024, 3, 1));
    rows->SetFieldValueQuiet(rows->FieldByName(UmsatzAnteile), Var::fromMoney(Money::fromInt(1)));
    QVERIFY(rows->FieldByName(UmsatzBetrag).IsNull());
    rows->RecalcFromField(UmsatzDatum);
    QCOMPARE(rows->GetAmount().toString(), QStringLiteral("22.8"));
    QCOMPARE(rows->GetRunningUnits().toString(), QStringLiteral("21"));
    QCOMPARE(rows->GetRunningValue().toString(), QStringLiteral("525"));
    rows->Cancel();
}

// The previous row from the database: of the latest earlier day, or of the same day with a
// lower key; another holding's rows never.
void TestVxPersWertpapierUmsatz::previousRow()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2024, 6, 1));
    QVERIFY(addHolding(Plan(1)));
    QVERIFY(addHolding(Plan(2)));
    QVERIFY(addTransaction(1, 1, "2024-01-10", 5, "100", nullptr));
    QVERIFY(addTransaction(2, 1, "2024-01-20", 5, "100", nullptr));
    QVERIFY(addTransaction(3, 1, "2024-01-20", 5, "100", nullptr));
    QVERIFY(addTransaction(4, 2, "2024-01-15", 5, "100", nullptr));
    QVERIFY(addTransaction(5, 1, "2024-02-01", 5, "100", nullptr));
    const auto previous = [](int key, const QDate &date) {
        VxPersWertpapierUmsatz rows;
        VxPersWertpapierUmsatz::BuildPreviousQuery(rows, key, 1, date);
        rows.Reopen();
        return VxPersWertpapierUmsatz::FindPrevious(rows, key, date) ? rows.GetId() : 0;
    };
    QCOMPARE(previous(3, QDate(2024, 1, 20)), 2);
    QCOMPARE(previous(2, QDate(2024, 1, 20)), 1);
    QCOMPARE(previous(9, QDate(2024, 1, 20)), 3);
    QCOMPARE(previous(9, QDate(2024, 1, 19)), 1);
    QCOMPARE(previous(1, QDate(2024, 1, 10)), 0);
    // A row moved to another day follows the rows of that day by its key.
    QCOMPARE(previous(1, QDate(2024, 2, 1)), 3);
}

void TestVxPersWertpapierUmsatz::taxValueOnlyForItsKinds()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2024, 6, 1));
    QVERIFY(addHolding(Plan(1)));
    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);
    VxPersWertpapierUmsatz *rows = holding->GetTransactionTable();
    rows->Append();
    rows->SetDate(QDate(2024, 1, 10));
    rows->SetKind(1);
    // Refused when entered (silently), on kinds 1 and 5.
    QVERIFY_THROWS_EXCEPTION(VxAbort, rows->SetTaxValue(Money::fromInt(5)));
    QVERIFY(rows->FieldByName(UmsatzSteuer).IsNull());
    // Entered for an income kind, then the kind changed: cleared on save.
    rows->SetKind(4);
    rows->SetTaxValue(Money::fromInt(5));
    rows->SetKind(5);
    rows->SetAmount(Money::fromInt(100));
    rows->Post();
    QVERIFY(rows->FieldByName(UmsatzSteuer).IsNull());
    rows->Append();
    rows->SetDate(QDate(2024, 1, 11));
    rows->SetKind(7);
    rows->SetAmount(Money::fromInt(10));
    rows->SetTaxValue(Money::fromInt(3));
    rows->Post();
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzSteuer IS NOT NULL")
                 .toInt(),
             1);
}

void TestVxPersWertpapierUmsatz::editAndDelete_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("cached");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (bool cached : {false, true})
            QTest::addRow("%s %s", qPrintable(kind), cached ? "cached" : "direct")
                << kind << cached;
}

// Four generated monthly instalments of 100 at 20 (5 units each). Editing the third makes it
// user-defined and re-posts the fourth; editing the first re-posts the second, the third (its
// running units were the ones worked out for it) and the fourth; so does deleting the first.
// The same inside a cached transaction.
void TestVxPersWertpapierUmsatz::editAndDelete()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, cached);
    setUp(dbKind, QDate(2024, 4, 20));
    QVERIFY(addHolding(Plan(1).security(12).next("2024-01-15").generate(1)));
    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);
    QCOMPARE(rowsOf(1), (QStringList{"2024-01-15 5 5 100 0", "2024-02-15 5 10 200 0",
                                     "2024-03-15 5 15 300 0", "2024-04-15 5 20 400 0"}));
    VxPersWertpapierUmsatz *rows = holding->GetTransactionTable();
    if (cached)
        rows->StartTransaction();
    const auto edit = [&](const QDate &date, int units) {
        QVERIFY(rows->Locate(UmsatzDatum, date));
        rows->Edit();
        rows->SetUnits(Money::fromInt(units));
        rows->Post();
    };
    edit(QDate(2024, 3, 15), 6);
    edit(QDate(2024, 1, 15), 10);
    QVERIFY(rows->Locate(UmsatzDatum, QDate(2024, 1, 15)));
    rows->Delete();
    if (cached) {
        // Inside the transaction the table shows the results before they are written.
        QCOMPARE(rows->RecordCount(), 3);
        rows->CommitTransaction();
    }
    QCOMPARE(rowsOf(1), (QStringList{"2024-02-15 5 5 100 0", "2024-03-15 6 11 220 1",
                                     "2024-04-15 5 16 320 0"}));
}

// Four monthly instalments of 100 at 20 (5 units each), the last three changed by the user,
// the units held after the last typed from a statement (30). A purchase of 2 units on 1
// February: the rows after it follow, the user's among them, whose units were worked out; the
// typed one stays. Outside a cached transaction the row before the new one is read with the
// rows after it: it tells that the first of them was worked out.
void TestVxPersWertpapierUmsatz::earlierRowReachesWorkedOutRows()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, cached);
    setUp(dbKind, QDate(2024, 4, 20));
    QVERIFY(addHolding(Plan(1).security(12).next("2024-01-15").generate(1)));
    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);
    QVERIFY(m_db->exec({"UPDATE VxPersWertpapierUmsatz SET VxPersWPUmsatzBenutzerDef = 1 WHERE "
                        "VxPersWPUmsatzDatum > '2024-01-15'",
                        "UPDATE VxPersWertpapierUmsatz SET VxPersWPUmsatzAnteileNeu = 30, "
                        "VxPersWPUmsatzBetragNeu = 600 WHERE VxPersWPUmsatzDatum = '2024-04-15'"}));
    VxPersWertpapierUmsatz *rows = holding->GetTransactionTable();
    rows->Reopen();
    if (cached)
        rows->StartTransaction();
    rows->Append();
    rows->SetDate(QDate(2024, 2, 1));
    rows->SetKind(5);
    rows->SetUnits(Money::fromInt(2));
    rows->Post();
    if (cached)
        rows->CommitTransaction();
    QCOMPARE(rowsOf(1),
             (QStringList{"2024-01-15 5 5 100 0", "2024-02-01 2 7 140 1", "2024-02-15 5 12 240 1",
                          "2024-03-15 5 17 340 1", "2024-04-15 5 30 600 1"}));
}

void TestVxPersWertpapierUmsatz::generator_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("generate");
    QTest::addColumn<QString>("dates");
    QTest::addColumn<QDate>("nextAfter");
    struct Case
    {
        const char *name;
        int interval;
        int day;
        const char *next;
        const char *end;
        int generate;
        const char *dates;
        QDate nextAfter;
    };
    // Today is 2024-03-20.
    const QList<Case> cases{
        {"monthly", 2, 15, "2024-01-15", "", 1, "01-15 02-15 03-15", QDate(2024, 4, 15)},
        {"day 31", 2, 31, "2023-12-31", "", 1, "12-31 01-31 02-29", QDate(2024, 3, 31)},
        {"end date", 2, 15, "2024-01-15", "2024-02-28", 1, "01-15 02-15", QDate(2024, 3, 15)},
        {"once", 1, 15, "2024-01-15", "", 1, "01-15", QDate(2024, 3, 21)},
        {"flag off", 2, 15, "2024-01-15", "", 0, "", QDate(2024, 1, 15)},
        {"next date in the future", 2, 15, "2024-04-15", "", 1, "", QDate(2024, 4, 15)},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(kind), c.name)
                << kind << c.interval << c.day << QString::fromLatin1(c.next)
                << QString::fromLatin1(c.end) << c.generate << QString::fromLatin1(c.dates)
                << c.nextAfter;
}

// The plan books its due instalments when the holding becomes the current row.
void TestVxPersWertpapierUmsatz::generator()
{
    QFETCH(QString, dbKind);
    QFETCH(int, interval);
    QFETCH(int, day);
    QFETCH(QString, next);
    QFETCH(QString, end);
    QFETCH(int, generate);
    QFETCH(QString, dates);
    QFETCH(QDate, nextAfter);
    setUp(dbKind, QDate(2024, 3, 20));
    const QByteArray nextText = next.toLatin1();
    const QByteArray endText = end.toLatin1();
    QVERIFY(addHolding(Plan(1)
                           .security(12)
                           .interval(interval)
                           .day(day)
                           .next(nextText.constData())
                           .end(end.isEmpty() ? nullptr : endText.constData())
                           .generate(generate)));
    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);
    QCOMPARE(holding->GetNextSavingsDate(), nextAfter);
    QStringList booked;
    for (const QString &row : rowsOf(1))
        booked << row.mid(5, 5);
    QCOMPARE(booked.join(u' '), dates);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzSparrate = 1 AND VxPersWPUmsatzBez = 1 AND "
                         "VxPersWPUmsatzBenutzerDef = 0")
                 .toInt(),
             int(booked.size()));
}

// Inside a cached transaction of the holdings nothing is booked; the commit books.
void TestVxPersWertpapierUmsatz::generatorWaitsForTheCommit()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2024, 3, 20));
    QVERIFY(addHolding(Plan(1).security(12).next("2024-01-15").generate(1)));
    VxPersWertpapier holdings;
    holdings.Stmt()->SetLiteral(QStringLiteral("Val_Id"), 1);
    holdings.Stmt()->AddCondition(PersWPId, QStringLiteral("="), QStringLiteral("Val_Id"));
    holdings.StartTransaction();
    holdings.Reopen();
    QVERIFY(rowsOf(1).isEmpty());
    holdings.CommitTransaction();
    QCOMPARE(rowsOf(1).size(), 3);
    QCOMPARE(holdings.GetNextSavingsDate(), QDate(2024, 4, 15));
}

// Moving the next date back rebooks the generated rows from there; a generated row the user
// edited survives; the tax years from the first to the new next date's year are marked.
void TestVxPersWertpapierUmsatz::generatorRebooksAndKeepsUserRows()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2024, 12, 20));
    QVERIFY(m_db->setGlobal("PrmEstAutoGen", "1"));
    QVERIFY(addHolding(Plan(1).security(12).next("2024-10-15").generate(1)));
    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);
    QCOMPARE(holding->GetNextSavingsDate(), QDate(2025, 1, 15));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxEStVeranlagung e INNER JOIN "
                         "VxPersEStVeranlagung p ON p.VxPersEStVeranlVeranlId = "
                         "e.VxEStVeranlagungId WHERE p.VxPersEStVeranlPersId = 1 AND "
                         "e.VxEStVeranlagungJahr IN (2024, 2025)")
                 .toInt(),
             2);
    VxPersWertpapierUmsatz *rows = holding->GetTransactionTable();
    QVERIFY(rows->Locate(UmsatzDatum, QDate(2024, 11, 15)));
    rows->Edit();
    rows->SetUnits(Money::fromInt(7));
    rows->Post();
    // The price changes; the next date goes back to October.
    QVERIFY(m_db->exec({"UPDATE VxWertpapierKurs SET VxWPKursAnkauf = 10, VxWPKursVerkauf = 10 "
                        "WHERE VxWPKursId = 4"}));
    holding->Edit();
    holding->SetNextSavingsDate(QDate(2024, 10, 15));
    holding->Post();
    holding->GenerateSavingsTransactions();
    QCOMPARE(holding->GetNextSavingsDate(), QDate(2025, 1, 15));
    // The user's row keeps its running values; the rebooked row of its day follows it.
    QCOMPARE(rowsOf(1), (QStringList{"2024-10-15 10 10 100 0", "2024-11-15 7 12 240 1",
                                     "2024-11-15 10 22 220 0", "2024-12-15 10 32 320 0"}));
    QCOMPARE(holding->GetLastGeneratedSavingsDate(QDate(2024, 11, 1)), QDate(2024, 12, 15));
    QCOMPARE(holding->GetLastGeneratedSavingsDate(QDate(2025, 1, 1)), QDate());
}

// Holding 1 (EUR), monthly plan of 100 on the 15th, next date 2010-05-15.
void TestVxPersWertpapierUmsatz::taxValuesAndLiquidity()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2010, 6, 15));
    QVERIFY(addHolding(Plan(1).security(12).next("2010-05-15")));
    QVERIFY(addTransaction(1, 1, "2008-03-01", 4, "100", "25"));
    QVERIFY(addTransaction(2, 1, "2008-04-01", 2, "-500", "40"));
    QVERIFY(addTransaction(3, 1, "2009-03-01", 7, "50", nullptr));
    QVERIFY(addTransaction(4, 1, "2009-06-01", 4, "100", "25"));
    QVERIFY(addTransaction(5, 1, "2010-02-01", 5, "300", nullptr));
    QVERIFY(addTransaction(6, 1, "2010-03-01", 1, "100", nullptr));
    QVERIFY(addTransaction(7, 1, "2010-04-01", 4, "80", nullptr));
    QVERIFY(addTransaction(8, 1, "2010-04-15", 3, "20", nullptr));
    std::unique_ptr<VxPersWertpapier> holding = openHolding(1);

    QCOMPARE(holding->GetTaxValue(5, 2008).toString(), QStringLiteral("165"));
    QCOMPARE(holding->GetTaxValue(39, 2009).toString(), QStringLiteral("175"));
    QCOMPARE(holding->GetTaxValue(39, 2008).toString(), QStringLiteral("0"));
    QCOMPARE(holding->GetTaxValue(5, 2009).toString(), QStringLiteral("0"));

    const auto liquidity = [&](int year, int group, bool plan) {
        if (!holding->Locate(PersWPId, 1))
            return QStringLiteral("not found");
        return holding->GetLiquidityAmount(year, group, plan, true).toString();
    };
    // Payments 300 + 100 and 8 forecast instalments from May.
    QCOMPARE(liquidity(2010, 12, false), QStringLiteral("-1200"));
    QCOMPARE(holding->GetCashFlowList()->RecordCount(), 10);
    // Plan mode: the forecast of the whole year.
    QCOMPARE(liquidity(2010, 12, true), QStringLiteral("-1200"));
    QCOMPARE(holding->GetCashFlowList()->RecordCount(), 12);
    QCOMPARE(liquidity(2008, 8, false), QStringLiteral("460"));
    // While 2010 is not over, 2009 stands for it.
    QCOMPARE(liquidity(2010, 5, true), QStringLiteral("175"));
    QCOMPARE(liquidity(2010, 5, false), QStringLiteral("0"));
    QCOMPARE(liquidity(2010, 14, false), QStringLiteral("0"));
    m_clock->Set(QDate(2010, 12, 31));
    QCOMPARE(liquidity(2010, 5, true), QStringLiteral("80"));
    QCOMPARE(liquidity(2010, 14, true), QStringLiteral("20"));
}

// Savings cash flows: an end date in September keeps the instalment before it; a quarterly
// plan from 15 November has none that year; once or no amount: none; a USD plan converted at
// each payment date.
void TestVxPersWertpapierUmsatz::forecasts()
{
    QFETCH(QString, dbKind);
    setUp(dbKind, QDate(2024, 3, 1));
    QVERIFY(addHolding(Plan(1).next("2024-05-15").end("2024-09-20")));
    QVERIFY(addHolding(Plan(2).interval(3).next("2024-11-15")));
    QVERIFY(addHolding(Plan(3).interval(1).next("2024-05-15")));
    QVERIFY(addHolding(Plan(4).amount("0").next("2024-05-15")));
    QVERIFY(addHolding(Plan(5).security(11).next("2024-05-15").end("2024-06-30")));
    const auto flows = [&](int id) {
        std::unique_ptr<VxPersWertpapier> holding = openHolding(id);
        VxPersAssetsLQ *list = holding->GetSavingsCashFlows(2024, 2024, true);
        QStringList rows;
        for (int i = 0; i < list->RecordCount(); ++i)
            rows << list->DateAt(i).toString(QStringLiteral("MM-dd")) + u' ' +
                        list->AmountAt(i).toString();
        return rows.join(QStringLiteral(", "));
    };
    QCOMPARE(flows(1), QStringLiteral("05-15 100, 06-15 100, 07-15 100, 08-15 100, 09-15 100"));
    QCOMPARE(flows(2), QString());
    QCOMPARE(flows(3), QString());
    QCOMPARE(flows(4), QString());
    QCOMPARE(flows(5), QStringLiteral("05-15 80, 06-15 90"));
}

QTEST_GUILESS_MAIN(TestVxPersWertpapierUmsatz)
#include "tst_vxperswertpapierumsatz.moc"
