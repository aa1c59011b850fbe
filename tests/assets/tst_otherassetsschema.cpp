#include "VxGoldenFile.h"
#include "assets/OtherAssetsSchema.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The tables of other assets and exemption orders in every dialect against golden files
// (installing them on SQLite and MariaDB is part of every data test of them).
class TestOtherAssetsSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void golden_data();
    void golden();
};

void TestOtherAssetsSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestOtherAssetsSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        OtherAssetsDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString file = QStringLiteral("data/schema/otherassets-") + driver.toLower() + ".sql";
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestOtherAssetsSchema)
#include "tst_otherassetsschema.moc"
