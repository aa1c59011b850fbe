/*
 * Two kinds of check run here: the CREATE statements produced for each SQL dialect are compared
 * with stored golden files, and for each test database kind a fresh database is built and its
 * defaults, a refused foreign key and its seeded rows are checked. The driver info classes are
 * registered once before any test, so that CreateDriverInfo can find a dialect by name. Each
 * database test builds m_db from the dbKind column, and cleanup drops it after every row, so no
 * row sees data left by another.
 */
#include "IntegrationTestDatabase.h"
#include "VxGoldenFile.h"
#include "sql/CDriverInfo.h"

#include <QSqlQuery>
#include <QTest>

using namespace IntegrationSchema;

// The integration module's tables: the DDL of every dialect against golden files, and what a
// fresh database makes of a price source.
class TestIntegrationSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    // Runs after every row of every test, so each database test starts on a new database.
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void priceSource_data() { VxTestDatabases::addRows(); }
    void priceSource();
    void dataImportSeedRows_data() { VxTestDatabases::addRows(); }
    void dataImportSeedRows();

private:
    // Keeping the database in a member lets cleanup release it even when a failed check ends the
    // test early.
    std::unique_ptr<IntegrationTestDatabase> m_db;
};

void TestIntegrationSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestIntegrationSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    // The statements are joined with ";\n\n" and given a final ";\n", so each one ends with a
    // semicolon, as the golden file expects.
    const QString actual =
        IntegrationDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    // For example, driver "MSSQL" is compared with data/schema/integration-mssql.sql.
    const QString file = QStringLiteral("data/schema/integration-") + driver.toLower() + ".sql";
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The flags default to 0; the currency must exist.
void TestIntegrationSchema::priceSource()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<IntegrationTestDatabase>(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL, "
                        "VxKUDefWhrg) VALUES (1, 'Kurse', 'https://kurse.example/{$ISIN}', 1)"}));
    // Both flag columns are left out of the insert, so this sum reflects their defaults.
    QCOMPARE(m_db->value("SELECT VxKUDefIstWhrg + VxKUDefWhrgWPWhrg FROM VxKursUpdateDef").toInt(),
             0);
    QCOMPARE(m_db->value("SELECT VxKUDefURL FROM VxKursUpdateDef").toString(),
             QStringLiteral("https://kurse.example/{$ISIN}"));
    QVERIFY(!m_db->exec({"INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefWhrg) VALUES (2, 999)"}));
}

// The origin-module pairs the imports need, the types each offers, and the one type whose last
// import is kept per broker. The platform's currency ids are the operator's: none to begin.
void TestIntegrationSchema::dataImportSeedRows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<IntegrationTestDatabase>(dbKind);
    // Lists the import types offered for one origin-module pair, reached through the pairing
    // table, each as "id name broker-flag" in id order.
    auto offered = [this](int origin, int module) {
        QStringList types;
        QSqlQuery q(m_db->db());
        q.prepare(
            "SELECT t.VxImportTypId, t.VxImportTypBez, t.VxImportTypVermittler "
            "FROM VxHerkunftZuImportModul p JOIN VxHerkunftZuImportModulZuImportTyp o "
            "ON o.VxHK2ImpMod2ImpTypHKModId = p.VxHerkunftZuModulId JOIN VxImportTyp t "
            "ON t.VxImportTypId = o.VxHK2ImpMod2ImpTypImpId WHERE p.VxHerkunftZuModulHkId = ? "
            "AND p.VxHerkunftZuModulModId = ? ORDER BY t.VxImportTypId");
        q.addBindValue(origin);
        q.addBindValue(module);
        q.exec();
        while (q.next())
            types << QStringLiteral("%1 %2 %3")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return types;
    };
    // The last number is VxImportTypVermittler; among the types listed here, only type 4 has it
    // set.
    QCOMPARE(offered(1, 1), (QStringList{"1 Währungskurse 0", "2 Fondsstammdaten 0",
                                         "3 Fondskurse 0", "4 Kunden und Depots 1"}));
    QCOMPARE(offered(3, 3),
             (QStringList{"1 Währungskurse 0", "6 Wertpapierkurse von Webseiten 0"}));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxNFWaehrungen").toInt(), 0);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxVermittlerImport").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestIntegrationSchema)
#include "tst_integrationschema.moc"
