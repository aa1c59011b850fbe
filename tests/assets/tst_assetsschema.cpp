/*
 * Checks the DDL generated for the commission tables in three SQL dialects against golden files
 * kept with the tests. Each data row names a driver and the golden file that belongs to it. golden
 * renders the statements through that driver's info object and compares the whole text with the
 * file. An environment switch rewrites the files instead of comparing.
 */
#include "assets/AssetsSchema.h"
#include "sql/CDriverInfo.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The commission tables as each database gets them.
class TestAssetsSchema : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any row, so the driver-info classes are registered before golden asks
    // CreateDriverInfo for a dialect by its name.
    void initTestCase() { RegisterDriverInfoClasses(); }
    void golden_data();
    void golden();
};

void TestAssetsSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("file");
    // The file name is the driver name lowercased, so "MSSQL" gives "assets-mssql.sql".
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver)
            << driver << QStringLiteral("assets-") + QString::fromLatin1(driver).toLower() + ".sql";
}

void TestAssetsSchema::golden()
{
    QFETCH(QString, driver);
    QFETCH(QString, file);
    auto dialect = CreateDriverInfo(nullptr, driver);
    // Two statements A and B become "A;\n\nB;\n", so the golden files must keep exactly this
    // layout.
    const QString actual =
        AssetsDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString path = QFINDTESTDATA(QStringLiteral("data/schema/") + file);
    QFile golden(path);
    // With VX_WRITE_GOLDEN set, the result overwrites the file in the source tree and the row
    // passes without any comparison.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(QStringLiteral(VX_SOURCE_DIR "/tests/assets/data/schema/") + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(actual.toUtf8());
        return;
    }
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(file));
    if (actual != QString::fromUtf8(golden.readAll())) {
        // On a mismatch the result goes to the temp directory, e.g. "assets-mysql.sql.actual", for
        // diffing. The failure is reported even if that file cannot be opened.
        QFile out(QDir::temp().filePath(file + QStringLiteral(".actual")));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        QFAIL(qPrintable(QStringLiteral("differs from %1, see %2").arg(path, out.fileName())));
    }
}

QTEST_GUILESS_MAIN(TestAssetsSchema)

#include "tst_assetsschema.moc"
