/*
 * Checks the insurance schema and the view of current surrender values. golden diffs each
 * dialect's create statements against a golden file. seedsAndCascades checks the seeded value
 * units and risk categories, and which deletes are refused or cascade. currentSurrenderValueView
 * inserts surrender-value rows dated around today and checks which row the view keeps per
 * contract. Both data-driven slots keep their database in m_db, and cleanup releases it after
 * every row so each row starts on a fresh InsuranceTestDatabase.
 */
#include "InsuranceTestDatabase.h"
#include "VxGoldenFile.h"
#include "sql/CDriverInfo.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QTest>

// The insurance tables and the view of the current surrender values as each database gets
// them, the seed rows, the cascades and the view's rule on both test databases.
class TestInsuranceSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    // QtTest calls cleanup after each data row, so the database of one dbKind is gone before the
    // next row constructs its own.
    void cleanup() { m_db.reset(); }
    void golden_data();
    void golden();
    void seedsAndCascades_data() { VxTestDatabases::addRows(); }
    void seedsAndCascades();
    void currentSurrenderValueView_data() { VxTestDatabases::addRows(); }
    void currentSurrenderValueView();

private:
    // The database of the running row; set at the start of a data-driven slot and released by
    // cleanup.
    std::unique_ptr<InsuranceTestDatabase> m_db;
};

void TestInsuranceSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestInsuranceSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    // Statements are joined by a blank line, and the closing ";\n" ends the last one as the golden
    // file expects.
    const QString actual =
        InsuranceDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) + ";\n";
    const QString difference = VxGoldenDifference(
        actual,
        QFINDTESTDATA(QStringLiteral("data/schema/insurance-%1.sql").arg(driver.toLower())));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Value units and categories are seeded; the details go with their contract, the commission
// rows with their company and the risk links (and the covered risks on them) with their kind.
void TestInsuranceSchema::seedsAndCascades()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    // rows yields one string per result row; the expected values show the columns joined by a
    // colon.
    QCOMPARE(m_db->rows("SELECT BsValueUnitId, BsValueUnitDesc FROM BsValueUnit ORDER BY 1"),
             (QStringList{"1:Absoluter Betrag", "2:Prozent"}));
    QVERIFY(m_db->rows("SELECT VxVersRisikoKatBez FROM VxVersRisikoKategorie")
                .contains(QStringLiteral("Berufsunfähigkeit")));
    // Sets up company 1 with one commission rate, kinds 1 and 2, and risk 1 tied to kind 2 through
    // link 5. Contract 1 of kind 1 gets one detail, one surrender value and two covered risks:
    // risk 1 on link 5 and risk 2 with no link.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha')",
         "INSERT INTO VxVersGesZuBetProvArt (VxVersGesZuBetProvArtId, VxVersGesZuBetProvArtGesId, "
         "VxVersGesZuBetProvArtProvArtId, VxVersGesZuBetProvArtSatz) VALUES (1, 1, 1, 2.5)",
         "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez) VALUES (1, 'Leben')",
         "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez) VALUES (2, 'Unfall')",
         "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId) VALUES "
         "(1, 'Tod', 1)",
         "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, VxVersArtZuVersRisikoArtId, "
         "VxVersArtZuVersRisikoRisikoId) VALUES (5, 2, 1)",
         "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersArtId) "
         "VALUES (1, 1, 1)",
         "INSERT INTO VxPersVersicherungAusz (VxPersVersAuszId, VxPersVersAuszVersId) VALUES (1, "
         "1)",
         "INSERT INTO VxPersVersicherungRKW (VxPersVersRKWId, VxPersVersRKWVersId) VALUES (1, 1)",
         "INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, VxPersVersRisikoPersVersId, "
         "VxPersVersRisikoArtZuRisikoId) VALUES (1, 1, 5)",
         "INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, VxPersVersRisikoPersVersId, "
         "VxPersVersRisikoArtZuRisikoId) VALUES (2, 1, NULL)"}));
    // A kind in use by a contract stays.
    QSqlQuery q(m_db->db());
    // A plain QSqlQuery is used so the refusal shows up as a false return. Kind 1 is still
    // referenced by contract 1.
    QVERIFY(!q.exec("DELETE FROM VxVersArt WHERE VxVersArtId = 1"));
    // Deleting kind 2 takes link 5 along, and with it covered risk 1; risk 2 has a NULL link and
    // stays. Deleting the company removes its commission row.
    QVERIFY(m_db->exec({"DELETE FROM VxVersArt WHERE VxVersArtId = 2",
                        "DELETE FROM VxVersGesellschaft WHERE VxVersGesId = 1"}));
    QCOMPARE(m_db->rows("SELECT COUNT(*) FROM VxVersArtZuVersRisiko"), QStringList{"0"});
    QCOMPARE(m_db->rows("SELECT VxPersVersRisikoId FROM VxPersVersicherungRisiko"),
             QStringList{"2"});
    QCOMPARE(m_db->rows("SELECT COUNT(*) FROM VxVersGesZuBetProvArt"), QStringList{"0"});
    // Deleting the contract must empty all three of its detail tables, checked one by one below.
    QVERIFY(m_db->exec({"DELETE FROM VxPersVersicherung WHERE VxPersVersId = 1"}));
    for (const char *table :
         {"VxPersVersicherungAusz", "VxPersVersicherungRKW", "VxPersVersicherungRisiko"})
        QCOMPARE(m_db->rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)),
                 QStringList{"0"});
}

// The view reads the server's date: the rows lie around the real day.
void TestInsuranceSchema::currentSurrenderValueView()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    // Offsets are applied to the client's current date, so every dated row sits a fixed number of
    // days from the day the view compares against.
    const QDate today = QDate::currentDate();
    QStringList statements;
    // Six contracts are inserted, but contract 6 gets no surrender value and must not appear in
    // the view.
    for (int contract = 1; contract <= 6; ++contract)
        statements << QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, "
                                     "VxPersVersPersId) VALUES (%1, 1)")
                          .arg(contract);
    // id, contract, day offset (999: undated), actual value (-1: none)
    const QList<std::tuple<int, int, int, int>> rows{
        {10, 1, -40, 900}, {11, 1, -10, 800}, {12, 1, -10, 700}, {9, 1, -10, 750},
        {13, 1, 20, 600},  {14, 1, -5, -1},   {15, 1, 999, 100}, // dated rows win
        {20, 2, 1, 500},   {21, 2, 999, 50},  {22, 2, 999, 60},  // undated, highest key
        {30, 3, 0, 300},   {31, 3, -1, 350},                     // today counts
        {40, 4, 1, 400},                                         // only a future row
        {50, 5, 999, -1},                                        // no actual value
    };
    // Offset 999 is written as a NULL date and any other offset as a quoted ISO date. A value of
    // -1 is written as NULL, so row 14, for example, gets today-5 and no actual value.
    for (const auto &[id, contract, offset, value] : rows)
        statements << QStringLiteral("INSERT INTO VxPersVersicherungRKW (VxPersVersRKWId, "
                                     "VxPersVersRKWVersId, VxPersVersRKWDatum, "
                                     "VxPersVersRKWWertIst) VALUES (%1, %2, %3, %4)")
                          .arg(id)
                          .arg(contract)
                          .arg(offset == 999 ? QStringLiteral("NULL")
                                             : QStringLiteral("'%1'").arg(
                                                   today.addDays(offset).toString(Qt::ISODate)))
                          .arg(value < 0 ? QStringLiteral("NULL") : QString::number(value));
    QVERIFY(m_db->exec(statements));
    QStringList found;
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT VxPersVersRKWVersId, VxPersVersRKWId, VxPersVersRKWWertIst FROM "
                   "VxVwAktuellerPersVersRKWIstStand ORDER BY VxPersVersRKWVersId"));
    while (q.next())
        found << QStringLiteral("%1:%2:%3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt());
    // Contract 1: rows 13 (future) and 14 (no value) drop out, and undated 15 loses to the dated
    // rows. Rows 9, 11 and 12 share the latest date, today-10, and the highest id, 12, gives 700.
    // Contract 2: row 20 is future, so the undated rows count and the higher key 22 gives 60.
    // Contract 3: today's row 30 beats yesterday's. Contracts 4, 5 and 6 have no row that
    // qualifies.
    QCOMPARE(found, (QStringList{"1:12:700", "2:22:60", "3:30:300"}));
}

QTEST_MAIN(TestInsuranceSchema)
#include "tst_insuranceschema.moc"
