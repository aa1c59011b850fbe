#include "VxGoldenFile.h"
#include "contracts/RealEstateSchema.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The real-estate tables in every dialect against golden files (installing
// it on SQLite and MariaDB is part of every data test of the module).
class TestRealEstateSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void golden_data();
    void golden();
};

void TestRealEstateSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestRealEstateSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        RealEstateDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString file = QStringLiteral("data/schema/realestate-") + driver.toLower() + ".sql";
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestRealEstateSchema)
#include "tst_realestateschema.moc"
