/*
 * Qt Test cases for CVersionInfo, which answers product name, product version and file version
 * either from the program's own version block (default constructor) or from a hash passed in. The
 * tests check that the program's block exists and holds a four-part numeric version, and that an
 * empty hash makes every lookup empty. They also check that only certain names are answered and
 * that lookup is case-sensitive. The data rows fix which version texts FourPartVersion normalizes
 * and which it refuses.
 */
#include "support/CVersionInfo.h"

#include <QRegularExpression>
#include <QTest>

class TestCVersionInfo : public QObject
{
    Q_OBJECT
private slots:
    void programValues();
    void withoutVersionBlockEverythingIsEmpty();
    void onlyTheKnownNamesAreAnswered();
    void fourPartVersion_data();
    void fourPartVersion();
};

// The default-constructed object reads the program's own block; the product version must be
// exactly four dot-separated digit groups, and FileVersion must give the same text.
void TestCVersionInfo::programValues()
{
    const CVersionInfo info;
    QVERIFY(info.HasVersionBlock());
    QCOMPARE(info.GetProductName(), QStringLiteral("Quorvel"));
    const QString version = info.GetProductVersion();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+){3}$")).match(version).hasMatch(),
             qPrintable(version));
    QCOMPARE(info.GetValue(QStringLiteral("FileVersion")), version);
    // The out-parameter overload starts from a non-empty value, so the check proves the result
    // overwrites it rather than being appended or skipped.
    QString out = QStringLiteral("stale");
    info.GetProductName(out);
    QCOMPARE(out, QStringLiteral("Quorvel"));
}

void TestCVersionInfo::withoutVersionBlockEverythingIsEmpty()
{
    // An explicitly empty hash counts as a missing version block, so HasVersionBlock is false and
    // every name answers empty.
    const CVersionInfo info(QHash<QString, QString>{});
    QVERIFY(!info.HasVersionBlock());
    for (const char *name : {"ProductName", "ProductVersion", "FileVersion", "CompanyName"})
        QVERIFY(info.GetValue(QString::fromLatin1(name)).isEmpty());
    // The product's settings sub-key is built from this name: "\" + name.
    QCOMPARE(QStringLiteral("\\") + info.GetProductName(), QStringLiteral("\\"));
}

void TestCVersionInfo::onlyTheKnownNamesAreAnswered()
{
    // CompanyName is present in the hash yet must come back empty, and FileVersion does not fill
    // in for ProductVersion: each getter answers its own name only.
    const CVersionInfo info({{QStringLiteral("ProductName"), QStringLiteral("P")},
                             {QStringLiteral("CompanyName"), QStringLiteral("C")},
                             {QStringLiteral("FileVersion"), QStringLiteral("2.0.0.1")}});
    QCOMPARE(info.GetProductName(), QStringLiteral("P"));
    QCOMPARE(info.GetValue(QStringLiteral("FileVersion")), QStringLiteral("2.0.0.1"));
    QVERIFY(info.GetProductVersion().isEmpty());
    QVERIFY(info.GetValue(QStringLiteral("CompanyName")).isEmpty());
    // Lookup is case-sensitive; the lower-case name finds nothing although ProductName is present.
    QVERIFY(info.GetValue(QStringLiteral("productname")).isEmpty());
    QCOMPARE(CVersionInfo().GetValue(QStringLiteral("CompanyName")), QString());
}

void TestCVersionInfo::fourPartVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four parts") << "1.0.0.0"
                                << "1.0.0.0";
    QTest::newRow("missing parts become zero") << "6.4"
                                               << "6.4.0.0";
    QTest::newRow("leading zeros dropped") << "01.002.3.4"
                                           << "1.2.3.4";
    QTest::newRow("part above 16 bits") << "1.65536.0.0"
                                        << "";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "";
    QTest::newRow("letters") << "1.2-beta"
                             << "";
    QTest::newRow("sign") << "+1.2"
                          << "";
    QTest::newRow("empty part") << "1..2"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCVersionInfo::fourPartVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, expected);
    QCOMPARE(CVersionInfo::FourPartVersion(version), expected);
}

QTEST_GUILESS_MAIN(TestCVersionInfo)
#include "tst_cversioninfo.moc"
