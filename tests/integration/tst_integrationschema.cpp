#include "IntegrationTestDatabase.h"
#include "VxGoldenFile.h"
#include "sql/CDriverInfo.h"

#include <QTest>

using namespace IntegrationSchema;

// The integration module's tables: the DDL of every dialect against golden files, and what a
// fresh database makes of a price source.
class TestIntegrationSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void priceSource_data() { VxTestDatabases::addRows(); }
    void priceSource();

private:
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
    const QString actual =
        IntegrationDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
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
    QCOMPARE(m_db->value("SELECT VxKUDefIstWhrg + VxKUDefWhrgWPWhrg FROM VxKursUpdateDef").toInt(),
             0);
    QCOMPARE(m_db->value("SELECT VxKUDefURL FROM VxKursUpdateDef").toString(),
             QStringLiteral("https://kurse.example/{$ISIN}"));
    QVERIFY(!m_db->exec({"INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefWhrg) VALUES (2, 999)"}));
}

QTEST_GUILESS_MAIN(TestIntegrationSchema)
#include "tst_integrationschema.moc"
