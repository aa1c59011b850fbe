// The schema's upgrade on MariaDB when the network stops carrying anything at its statement:
// the upgrade waits up to a bound of its own, longer than the connection's answer bound, and not
// without end.
#include "CSqlConnection.h"
#include "sql/CDriverInfo.h"
#include "sql/CSchemaInstaller.h"

#include "SessionWaitsFixture.h"
#include "VxErrorText.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QElapsedTimer>
#include <QTest>

using namespace SessionWaits;

class TestUpgradeWaits : public QObject
{
    Q_OBJECT
private slots:
    void upgradeStatementsHaveTheirOwnBound_data();
    void upgradeStatementsHaveTheirOwnBound();
};

void TestUpgradeWaits::upgradeStatementsHaveTheirOwnBound_data()
{
    QTest::addColumn<int>("upgradeBound");  // seconds
    QTest::addColumn<int>("limit");         // seconds: the relay's release of the frozen session
    QTest::addColumn<bool>("stillWaiting"); // whether the program waited until the release
    // An index built longer than the answer bound (15 s) is waited for ...
    QTest::newRow("past the answer bound") << 30 << 18 << true;
    // ... up to the upgrade's own bound, not without end. Both waits end a few seconds past the
    // answer bound, which a program that took it would not have outlasted.
    QTest::newRow("up to its own bound") << 18 << 60 << false;
}

// The upgrade's statement (the new index's CREATE INDEX) meets a network that stops carrying
// anything: the program waits for it up to the upgrade's bound (UpgradeTimeout), not the
// connection's answer bound, which a long index build outlasts; the module stays at its version
// and the next start finishes the upgrade, the connection usable throughout.
void TestUpgradeWaits::upgradeStatementsHaveTheirOwnBound()
{
    QFETCH(int, upgradeBound);
    QFETCH(int, limit);
    QFETCH(bool, stillWaiting);
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    constexpr int Bound = 15; // seconds: the smallest answer bound a connection takes
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema(1)});
    QVERIFY(app.exec({"INSERT INTO TstSwKunde (KId, KName) VALUES (1, 'Anders')"}));
    CSqlConnection &connection = app.connection();
    connection.Close();
    connection.SetParamValue(QStringLiteral("ReadTimeout"), QString::number(Bound));
    connection.SetParamValue(QStringLiteral("UpgradeTimeout"), QString::number(upgradeBound));
    connection.Open();
    const CDriverInfo &driver = GetAppManager()->RequireDriverInfo();
    QCOMPARE(driver.UpgradeAnswerBoundSeconds(connection), upgradeBound);

    cutter.freezeAt("CREATE INDEX", limit * 1000);
    QElapsedTimer clock;
    clock.start();
    QString told;
    {
        CSchemaInstaller installer(connection, driver);
        told = VxErrorText([&] { installer.Install(testSchema(2)); });
    }
    const qint64 waited = clock.elapsed();
    cutter.disarm();
    if (stillWaiting) {
        QTRY_COMPARE_WITH_TIMEOUT(cutter.frozen(), 0, 10000);
        QVERIFY2(cutter.limitReached(), qPrintable(QString::number(waited)));
    } else {
        QVERIFY(!cutter.limitReached());
        QVERIFY2(waited >= (upgradeBound - 1) * 1000 && waited < (limit - 5) * 1000,
                 qPrintable(QString::number(waited)));
        // The program gave up: the frozen session goes now rather than at the limit.
        cutter.releaseFrozen();
        QTRY_COMPARE_WITH_TIMEOUT(cutter.frozen(), 0, 10000);
        QVERIFY(!cutter.limitReached());
    }
    QVERIFY(!told.isEmpty());
    CSchemaInstaller installer(connection, driver);
    QCOMPARE(installer.InstalledVersion(QStringLiteral("SessionWaitTests")), 1);
    QCOMPARE(storedName(app), QStringLiteral("Anders"));

    // The next start finishes it.
    installer.Install(testSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("SessionWaitTests")), 2);
    QCOMPARE(app.value("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                       "DATABASE() AND INDEX_NAME = 'TstSwKunde_Name'")
                 .toInt(),
             1);
}

QTEST_MAIN(TestUpgradeWaits)
#include "tst_upgradewaits.moc"
