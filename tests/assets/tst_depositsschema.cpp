/*
 * Checks the deposit tables' DDL for three dialects against golden files. For each database kind
 * it also builds a fresh test database to check two things: the view of each deposit's latest
 * transaction, and the seeded deposit kinds with their delete cascade. The rows of the last two
 * tests come from VxTestDatabases::addRows. Each test fetches dbKind to create its
 * DepositsTestDatabase, and cleanup drops that database after every row, so no row sees another's
 * data.
 */
#include "DepositsTestDatabase.h"
#include "VxGoldenFile.h"
#include "sql/CDriverInfo.h"
#include "table/CNumberCounter.h"

#include <QTest>

// The deposit tables and the view of each deposit's latest transaction as each database gets
// them, the view's rule and the seed rows on both test databases.
class TestDepositsSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void latestRowView_data() { VxTestDatabases::addRows(); }
    void latestRowView();
    void seedsAndCascade_data() { VxTestDatabases::addRows(); }
    void seedsAndCascade();

private:
    // Held as a member rather than a local, so cleanup releases the database even when a failed
    // check returns from the test early.
    std::unique_ptr<DepositsTestDatabase> m_db;
};

void TestDepositsSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestDepositsSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    // The same layout as the golden files: statements separated by a blank line, each ending with
    // a semicolon.
    const QString actual =
        DepositsDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) + ";\n";
    const QString difference = VxGoldenDifference(
        actual, QFINDTESTDATA(QStringLiteral("data/schema/deposits-%1.sql").arg(driver.toLower())));
    // VxGoldenDifference gives an empty text on a match; otherwise its text becomes the failure
    // message.
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Per deposit the latest date, of two rows on it the higher key, also when it was written
// first; a deposit without rows has none.
void TestDepositsSchema::latestRowView()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    const int a = m_db->addDeposit({});
    const int b = m_db->addDeposit({});
    const int c = m_db->addDeposit({});
    Q_UNUSED(c);
    m_db->addUserRow(a, "2024-01-10", 2, "100", "100");
    m_db->addUserRow(a, "2024-03-01", 2, "50", "250");
    m_db->addUserRow(a, "2024-03-01", 2, "100", "200");
    // Renumbers the first March row (balance 250) to key 10, above the key 3 of the March row
    // written after it. The row written first must then win on its key alone.
    m_db->exec({"UPDATE VxPersBankanlageUmsatz SET VxPersBankAnlUmsatzId = 10 WHERE "
                "VxPersBankAnlUmsatzId = 2"});
    // Written later, so it gets key 4, but it is dated February: the date ranks before the key.
    // Deposit b's only row then gets key 5, as the expected list shows.
    m_db->addUserRow(a, "2024-02-01", 2, "1", "101");
    m_db->addUserRow(b, "2023-12-31", 4, "7", "7");

    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzId, "
                   "VxPersBankAnlUmsatzStand FROM VxVwAktuellerPersBaUmsatz "
                   "ORDER BY VxPersBankAnlUmsatzAnlId"));
    QStringList found;
    while (q.next())
        found << QStringLiteral("%1:%2:%3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt());
    // Deposit c has no transactions, so it has no row in the view.
    QCOMPARE(found, (QStringList{"1:10:250", "2:5:7"}));

    // The deposit reads its balance from the view.
    VxPersBankanlage deposit;
    deposit.Reopen();
    QVERIFY(deposit.Locate(DepositsSchema::AnlId, a));
    QCOMPARE(deposit.GetCurrentBalance(), std::optional<Money>(Money::fromInt(250)));
    QCOMPARE(deposit.FieldByName(DepositsSchema::AktStand).AsMoney(), Money::fromInt(250));
    QVERIFY(deposit.Locate(DepositsSchema::AnlId, c));
    QVERIFY(!deposit.GetCurrentBalance());
}

void TestDepositsSchema::seedsAndCascade()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT VxPersBankAnlArtBez FROM VxPersBankanlageArt ORDER BY "
                   "VxPersBankAnlArtId"));
    QStringList kinds;
    while (q.next())
        kinds << q.value(0).toString();
    QCOMPARE(kinds, (QStringList{"Festgeld", "Tagesgeld", "Sparbuch", "Sparplan"}));
    // The kind counter continues after the four seeded kinds, so the next kind added gets number
    // 5.
    QCOMPARE(GetNextNumber(DepositsSchema::ArtTable), 5);

    // Rates and transactions go with their deposit, the deposit with its account.
    const int deposit = m_db->addDeposit({});
    m_db->addRate(deposit, "2024-01-01", QString(), "2");
    m_db->addUserRow(deposit, "2024-01-10", 2, "100", "100");
    // Only one deposit exists, so the first value of the query is its account.
    const int account = m_db->value("SELECT VxPersBankAnlKtoId FROM VxPersBankanlage").toInt();
    QVERIFY(
        m_db->exec({QStringLiteral("DELETE FROM VxPersKto WHERE VxPersKtoId = %1").arg(account)}));
    // Deleting the account must also have removed the deposit and, through it, the deposit's rate
    // and transaction rows.
    for (const char *table : {"VxPersBankanlage", "VxPersBankanlageKond", "VxPersBankanlageUmsatz"})
        QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
                     .toInt(),
                 0);
}

QTEST_MAIN(TestDepositsSchema)
#include "tst_depositsschema.moc"
