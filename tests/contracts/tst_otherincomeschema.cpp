#include "VxGoldenFile.h"
#include "contracts/OtherIncomeSchema.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The table of other income and expenses in every dialect against golden files (installing
// it on SQLite and MariaDB is part of every data test of the module).
class TestOtherIncomeSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void golden_data();
    void golden();
};

void TestOtherIncomeSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestOtherIncomeSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        OtherIncomeDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString file = QStringLiteral("data/schema/otherincome-") + driver.toLower() + ".sql";
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestOtherIncomeSchema)
#include "tst_otherincomeschema.moc"
