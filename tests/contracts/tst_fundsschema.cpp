/*
 * Checks the closed-end fund schema in two ways. golden renders the create statements for each of
 * three dialects and diffs them against a checked-in SQL file. seedsAndDeleteRules installs the
 * schema on each test database kind and checks the seed rows. It then builds one fund with a
 * holding, loans and links, and deletes them in an order that hits both the restricting and the
 * cascading foreign keys. initTestCase calls RegisterDriverInfoClasses once, before any row
 * creates a dialect from its driver name.
 */
#include "FundsTestDatabase.h"
#include "VxGoldenFile.h"
#include "VxTestDatabases.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The closed-end fund tables in every dialect against golden files; installed on SQLite and
// MariaDB with their seed rows and delete rules.
class TestFundsSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void golden_data();
    void golden();
    void seedsAndDeleteRules_data() { VxTestDatabases::addRows(); }
    void seedsAndDeleteRules();
};

void TestFundsSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    // Each name is both the row tag and the dialect key, and its lower-cased form picks the golden
    // file: "MSSQL" reads data/schema/funds-mssql.sql.
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestFundsSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    // The join puts ";\n\n" only between statements, so the last one gets its own ";\n" to match
    // the layout of the golden file.
    const QString actual =
        FundsDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString file = QStringLiteral("data/schema/funds-") + driver.toLower() + ".sql";
    // An empty result means the render matched the file; otherwise the text becomes the failure
    // message below.
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestFundsSchema::seedsAndDeleteRules()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFondsArt"), 7);
    // The seeded counters for the fund tables; both name prefixes are counted together.
    QCOMPARE(db.count("SELECT COUNT(*) FROM BsNumberInc WHERE BsNumberIncName LIKE 'VxGFonds%' "
                      "OR BsNumberIncName LIKE 'VxPersGFonds%'"),
             14);
    // The counter for VxGFondsArt stands at 7, the same as the number of seeded kinds.
    QCOMPARE(db.count("SELECT BsNumberIncValue FROM BsNumberInc WHERE BsNumberIncName = "
                      "'VxGFondsArt'"),
             7);

    // Builds fund 1 with one distribution and one document, and account 1 (type 4) with loans 1
    // and 2. It adds holding 1 in fund 1 with one row and two links, one per loan. The deletes
    // below rely on exactly these ids.
    QVERIFY(db.exec(
        {"INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsTeilverkauf) VALUES (1, 'F', 0)",
         "INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQVerkauf) VALUES (1, 1, "
         "0)",
         "INSERT INTO VxGFondsDok (VxGFondsDokId, VxGFondsDokGFId, VxGFondsDokInDB) VALUES (1, 1, "
         "0)",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd) "
         "VALUES (1, 1, 4, 0)",
         "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId) VALUES (1, 1)",
         "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId) VALUES (2, 1)",
         "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId, "
         "VxPersGFondsFremd) VALUES (1, 1, 1, 0)",
         "INSERT INTO VxPersGFondsLQ (VxPersGFLQId, VxPersGFLQPersGFId, "
         "VxPersGFLQSollBenutzerdef, VxPersGFLQIstBenutzerdef, VxPersGFLQVerkauf) VALUES (1, 1, "
         "0, 0, 0)",
         "INSERT INTO VxPersGFondsZuPersKredit (VxPersGFondsZuKrId, VxPersGFondsZuKrPersGFId, "
         "VxPersGFondsZuKrPersKrId) VALUES (1, 1, 1)",
         "INSERT INTO VxPersGFondsZuPersKredit (VxPersGFondsZuKrId, VxPersGFondsZuKrPersGFId, "
         "VxPersGFondsZuKrPersKrId) VALUES (2, 1, 2)"}));

    // A fund with holdings stays; a deleted loan takes its link along.
    QVERIFY(!db.exec({"DELETE FROM VxGFonds WHERE VxGFondsId = 1"}));
    // Only link 2 points at loan 2, so one link remains.
    QVERIFY(db.exec({"DELETE FROM VxPersKredit WHERE VxPersKreditId = 2"}));
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsZuPersKredit"), 1);
    // The holding takes its rows and links along, the fund its percentages and documents.
    QVERIFY(db.exec({"DELETE FROM VxPersGFonds WHERE VxPersGFondsId = 1"}));
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsLQ"), 0);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsZuPersKredit"), 0);
    // The delete refused above now succeeds, because no holding refers to fund 1 any more.
    QVERIFY(db.exec({"DELETE FROM VxGFonds WHERE VxGFondsId = 1"}));
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFondsLQ"), 0);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxGFondsDok"), 0);
}

QTEST_GUILESS_MAIN(TestFundsSchema)
#include "tst_fundsschema.moc"
