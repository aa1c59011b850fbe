#include "VxGoldenFile.h"
#include "queries/QueriesSchema.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The saved queries' tables and seed rows in every dialect against golden files (installing
// them on SQLite and MariaDB is part of every data test of them).
class TestQueriesSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void golden_data();
    void golden();
};

void TestQueriesSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestQueriesSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        QueriesDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString file = QStringLiteral("data/schema/queries-") + driver.toLower() + ".sql";
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestQueriesSchema)
#include "tst_queriesschema.moc"
