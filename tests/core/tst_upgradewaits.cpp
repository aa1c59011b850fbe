// The schema's upgrade on MariaDB when the network stops carrying anything at its statement:
// the upgrade waits up to a bound of its own, longer than the connection's answer bound, and not
// without end. A start that waits for another program's upgrade waits longer than a held table
// or row may keep that upgrade waiting, and says so in words true whatever it meets.
#include "CSqlConnection.h"
#include "sql/CDriverInfo.h"
#include "sql/CSchemaInstaller.h"

#include "SessionWaitsFixture.h"
#include "VxErrorText.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "VxTestAppDatabase.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using namespace SessionWaits;

class TestUpgradeWaits : public QObject
{
    Q_OBJECT
private slots:
    void upgradeStatementsHaveTheirOwnBound_data();
    void upgradeStatementsHaveTheirOwnBound();
    void startWaitsTwiceTheUpgradesRowWait_data();
    void startWaitsTwiceTheUpgradesRowWait();
    void startWaitsWhileTheOtherUpgradeWaitsForRows();
    void startGivesUpWhileTheOtherProgramStillSetsUp();
};

namespace {

// The settings of every program of the office here: an upgrade waits 10 seconds for a table or
// a row (half of UpgradeTimeout), and a start waits twice that for another program's upgrade.
constexpr int UpgradeBound = 20;
constexpr int RowWait = 10;

void reopenWithUpgradeBound(CSqlConnection &connection)
{
    connection.Close();
    connection.SetParamValue(QStringLiteral("ReadTimeout"), QStringLiteral("15"));
    connection.SetParamValue(QStringLiteral("UpgradeTimeout"), QString::number(UpgradeBound));
    connection.Open();
}

// Version 2 marks every customer's name, one row after the other (no index: building one would
// wait for the open transactions that read the table).
CDbSchema markingSchema()
{
    CDbSchema schema(QStringLiteral("SessionWaitTests"), 2);
    schema.AddTable(Kunde)
        .Column({QStringLiteral("KId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KName"), CDbType::Text(40), true})
        .PrimaryKey({QStringLiteral("KId")});
    schema.AddUpgradeStep(2, [](CSqlConnection &connection, const CDriverInfo &) {
        connection.Run(QStringLiteral("UPDATE TstSwKunde SET KName = CONCAT(KName, '+')"));
    });
    return schema;
}

// What the waiting start showed: the reason, and how long after it began it was still waiting.
struct WaitSeen
{
    QStringList reasons;
    QElapsedTimer since;
    qint64 lastWaitingMs = -1;
};

class RecordedWait : public CSchemaWait
{
public:
    explicit RecordedWait(WaitSeen &seen) : m_seen(seen) {}
    void Waiting() override { m_seen.lastWaitingMs = m_seen.since.elapsed(); }

private:
    WaitSeen &m_seen;
};

// The notice of the program during the test: every reason noted, the wait's moments too.
auto recordWaits(WaitSeen &seen)
{
    CSchemaInstaller::SetWaitNotice([&seen](const QString &reason) {
        seen.reasons << reason;
        seen.since.start();
        return std::make_unique<RecordedWait>(seen);
    });
    return qScopeGuard([] { CSchemaInstaller::SetWaitNotice({}); });
}

const QString WaitingText =
    QStringLiteral("Die Datenbanktabellen werden gerade von einem anderen Programm eingerichtet. "
                   "Der Start wartet, bis es damit fertig ist.");

} // namespace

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

void TestUpgradeWaits::startWaitsTwiceTheUpgradesRowWait_data()
{
    QTest::addColumn<QString>("upgradeTimeout"); // seconds; empty: not set
    QTest::addColumn<int>("seconds");            // how long a start waits for another's upgrade
    QTest::newRow("not set: an hour") << QString() << 240;
    QTest::newRow("20 s: the least row wait") << QStringLiteral("20") << 20;
    QTest::newRow("100 s") << QStringLiteral("100") << 100;
    QTest::newRow("10 minutes: rows waited for 2 minutes at most") << QStringLiteral("600") << 240;
}

// On MariaDB a start waits for another program's upgrade twice as long as that upgrade waits for
// a table or row another session holds, with this computer's settings.
void TestUpgradeWaits::startWaitsTwiceTheUpgradesRowWait()
{
    QFETCH(QString, upgradeTimeout);
    QFETCH(int, seconds);
    if (DriverInfoClassDefs().isEmpty())
        RegisterDriverInfoClasses();
    CSqlConnection connection;
    const auto driver = CreateDriverInfo(&connection, QStringLiteral("MySQL"));
    QVERIFY(driver);
    connection.SetParamValue(QStringLiteral("ReadTimeout"), QStringLiteral("15"));
    if (!upgradeTimeout.isEmpty())
        connection.SetParamValue(QStringLiteral("UpgradeTimeout"), upgradeTimeout);
    QCOMPARE(driver->SchemaLockWaitSeconds(connection), seconds);
}

// Program A upgrades the module; its step waits for two rows that two advisers' open saves
// hold, one after the other, each let go before the upgrade's wait for it ran out. Program B
// starts meanwhile: it waits for A, still after A's first wait has run longer than a row is
// ever waited for, and goes on once A's upgrade is done, the upgrade run once. Its window says
// that it waits until the other program is done, naming no bound.
void TestUpgradeWaits::startWaitsWhileTheOtherUpgradeWaitsForRows()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema(1)});
    QVERIFY(app.exec({"INSERT INTO TstSwKunde (KId, KName) VALUES (1, 'Anders'), (2, 'Berg')"}));
    const QString databaseName = app.testDb().databaseName();

    // The advisers' saves: each holds its row until A's statement has run `letGoAfterMs`.
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> holding = 0;
    std::atomic<qint64> secondLetGoMs = -1;
    std::atomic<bool> stop = false;
    const auto holdRow = [&](int id, qint64 letGoAfterMs) {
        VxTestConnection adviser(VxTestDatabases::MariaDB, databaseName);
        QSqlQuery q(adviser.db());
        if (!q.exec(QStringLiteral("START TRANSACTION")) ||
            !q.exec(
                QStringLiteral("SELECT KName FROM TstSwKunde WHERE KId = %1 FOR UPDATE").arg(id)))
            return;
        ++holding;
        const QString upgradeRunning =
            QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> "
                           "CONNECTION_ID() AND INFO LIKE 'UPDATE TstSwKunde%' AND TIME_MS >= %1")
                .arg(letGoAfterMs);
        while (!stop && !(q.exec(upgradeRunning) && q.next() && q.value(0).toInt() > 0))
            QThread::msleep(50);
        q.exec(QStringLiteral("ROLLBACK"));
        if (id == 2)
            secondLetGoMs = clock.elapsed();
    };
    // Each row waited for about 7 seconds: both within the upgrade's 10, together longer.
    std::thread first(holdRow, 1, 7000);
    std::thread second(holdRow, 2, 14000);

    std::atomic<bool> aDone = false;
    QString toldA;
    std::thread programA([&] {
        VxTestConnection a(VxTestDatabases::MariaDB, databaseName);
        reopenWithUpgradeBound(a.connection());
        toldA = VxErrorText(
            [&] { CSchemaInstaller(a.connection(), a.driver()).Install(markingSchema()); });
        aDone = true;
    });
    const auto joined = qScopeGuard([&] {
        stop = true;
        for (std::thread *t : {&first, &second, &programA})
            if (t->joinable())
                t->join();
    });
    QTRY_COMPARE_WITH_TIMEOUT(holding.load(), 2, 10000);
    QSqlDatabase check = app.testDb().openSecondConnection(QStringLiteral("check"));
    // A holds the lock and waits for the first row.
    QTRY_VERIFY_WITH_TIMEOUT(
        VxQueryValue(check, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO "
                            "LIKE 'UPDATE TstSwKunde%'")
                .toInt() == 1,
        20000);

    WaitSeen seen;
    const auto notices = recordWaits(seen);
    CSqlConnection &b = app.connection();
    reopenWithUpgradeBound(b);
    const QString toldB = VxErrorText([&] {
        CSchemaInstaller(b, GetAppManager()->RequireDriverInfo()).Install(markingSchema());
    });
    const qint64 bEndedMs = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(aDone, 10000);

    QCOMPARE(toldA, QString());
    QCOMPARE(toldB, QString());
    QCOMPARE(seen.reasons, QStringList{WaitingText});
    // Still waiting after A's wait for a row would have ended, and done after A's upgrade.
    QVERIFY2(seen.lastWaitingMs > RowWait * 1000, qPrintable(QString::number(seen.lastWaitingMs)));
    QVERIFY2(secondLetGoMs > 0 && bEndedMs > secondLetGoMs,
             qPrintable(QStringLiteral("%1 %2").arg(bEndedMs).arg(secondLetGoMs.load())));
    QCOMPARE(
        VxQueryValue(check, "SELECT GROUP_CONCAT(KName ORDER BY KId) FROM TstSwKunde").toString(),
        QStringLiteral("Anders+,Berg+"));
    CSchemaInstaller installer(b, GetAppManager()->RequireDriverInfo());
    QCOMPARE(installer.InstalledVersion(QStringLiteral("SessionWaitTests")), 2);
}

// Another program still holds the schema lock (its upgrade runs on). A start waits for it twice
// as long as an upgrade waits for a held row, then gives up with words that say the other
// program is still at it and that the next start waits again. Once the other program is done,
// the next start upgrades.
void TestUpgradeWaits::startGivesUpWhileTheOtherProgramStillSetsUp()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema(1)});
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("otherProgram"));
    QCOMPARE(VxQueryValue(other, "SELECT GET_LOCK(CONCAT('VexaroSchema.', DATABASE()), 0)").toInt(),
             1);

    WaitSeen seen;
    const auto notices = recordWaits(seen);
    CSqlConnection &connection = app.connection();
    reopenWithUpgradeBound(connection);
    const CDriverInfo &driver = GetAppManager()->RequireDriverInfo();
    QElapsedTimer clock;
    clock.start();
    const QString told =
        VxErrorText([&] { CSchemaInstaller(connection, driver).Install(testSchema(2)); });
    const qint64 waited = clock.elapsed();

    QCOMPARE(told, QStringLiteral("Die Datenbanktabellen werden noch von einem anderen Programm "
                                  "eingerichtet; der Start hat 20 Sekunden darauf gewartet. Der "
                                  "nächste Programmstart wartet wieder, bis es damit fertig ist."));
    QCOMPARE(seen.reasons, QStringList{WaitingText});
    QVERIFY2(waited >= 2 * RowWait * 1000 && waited < (2 * RowWait + 15) * 1000,
             qPrintable(QString::number(waited)));
    CSchemaInstaller installer(connection, driver);
    QCOMPARE(installer.InstalledVersion(QStringLiteral("SessionWaitTests")), 1);

    QCOMPARE(
        VxQueryValue(other, "SELECT RELEASE_LOCK(CONCAT('VexaroSchema.', DATABASE()))").toInt(), 1);
    installer.Install(testSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("SessionWaitTests")), 2);
}

QTEST_MAIN(TestUpgradeWaits)
#include "tst_upgradewaits.moc"
