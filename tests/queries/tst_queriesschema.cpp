#include "VxGoldenFile.h"
#include "queries/QueriesSchema.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The saved queries' tables and the shipped data bases (views and their rows) in every dialect
// against golden files (installing them on SQLite and MariaDB is part of the data tests).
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
    QTest::addColumn<QString>("schema");
    for (const char *schema : {"queries", "querydatabases"})
        for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
            QTest::addRow("%s %s", schema, driver) << driver << schema;
}

void TestQueriesSchema::golden()
{
    QFETCH(QString, driver);
    QFETCH(QString, schema);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const CDbSchema described =
        schema == QLatin1String("queries") ? QueriesDbSchema() : QueryDataBasesDbSchema();
    const QString actual =
        described.CreateStatements(*dialect).join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
    const QString file = QStringLiteral("data/schema/%1-%2.sql").arg(schema, driver.toLower());
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestQueriesSchema)
#include "tst_queriesschema.moc"
