// The registry of live table objects: which table gets an archive manager and a change log
// (table flags, the machine's change-log switches, local server), forwarding to them, and
// leaving the registry when a table object is destroyed.

#include "app/CAppManager.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"
#include "table/CDbTableInstanceMgr.h"

#include "VxTestRegistry.h"

#include <QPointer>
#include <QTest>

namespace {

// Records every call in one shared log, so that the order across both helpers shows.
class FakeLogger : public CDbTableChangeLogger
{
public:
    // Keeps a reference to the caller's list and owns nothing, so the list must outlive the
    // logger; here it is the test object's m_log, which lives longer than every registry a test
    // builds.
    explicit FakeLogger(QStringList &log) : m_log(log) {}
    // Logging the destruction lets tests see when and in what order the registry frees its
    // helpers, e.g. "archive freed" before "log freed" on unregistering.
    ~FakeLogger() override { m_log << QStringLiteral("log freed"); }
    void WriteChange(int state) override { m_log << QStringLiteral("write %1").arg(state); }
    void CacheChange(int state) override { m_log << QStringLiteral("cache %1").arg(state); }
    // Only the row count is recorded, which is enough to tell the batched calls apart from the
    // single-state ones.
    void WriteChanges(const std::vector<CDbRowChange> &changes) override
    {
        m_log << QStringLiteral("write %1 rows").arg(changes.size());
    }
    void CacheChanges(const std::vector<CDbRowChange> &changes) override
    {
        m_log << QStringLiteral("cache %1 rows").arg(changes.size());
    }
    void FlushCache() override { m_log << QStringLiteral("log flush"); }
    void ClearCache() override { m_log << QStringLiteral("log clear"); }
    void LogDeletedRows() override { m_log << QStringLiteral("log deleted rows"); }

private:
    // Not owned; every fake writes into this one list, so entries from logger and archiver
    // interleave in call order.
    QStringList &m_log;
};

// Archive helper fake writing into the same list as FakeLogger, so one log shows the order of
// calls across both helpers.
class FakeArchiver : public CDbTableArchiver
{
public:
    explicit FakeArchiver(QStringList &log) : m_log(log) {}
    ~FakeArchiver() override { m_log << QStringLiteral("archive freed"); }
    void ArchiveRow() override { m_log << QStringLiteral("archive row"); }
    void RestoreRow() override { m_log << QStringLiteral("restore row"); }
    void FlushCache() override { m_log << QStringLiteral("archive flush"); }
    void ClearCache() override { m_log << QStringLiteral("archive clear"); }
    // Returns a new statement on BsArchive with alias "t1" each call; forwardsToHelpers checks
    // that alias to prove the registry handed this statement through.
    std::unique_ptr<CStmt> GetArchiveFilterStmt() override
    {
        auto stmt = std::make_unique<CStmt>();
        stmt->SetTable(QStringLiteral("BsArchive"), QStringLiteral("t1"));
        return stmt;
    }
    // Logs the name and id and answers true, so a flag that stays false after a call shows the
    // registry never asked.
    bool IsArchived(const QString &objectName, const Variant &objectId) override
    {
        m_log << QStringLiteral("is archived %1 %2").arg(objectName, objectId.toString());
        return true;
    }

private:
    QStringList &m_log;
};

// Builds machine-settings text: the section header followed by the given key lines; an empty
// argument yields the header alone.
QByteArray switches(const QByteArray &lines)
{
    return "[Software/Halvenwerk/Quorvel]\n" + lines;
}

} // namespace

class TestCDbTableInstanceMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void registrationDecides_data();
    void registrationDecides();
    void switchesAreReadOncePerProcess();
    void switchThatIsNoNumberIsRefused();
    void secondRegistrationAndNonTablesIgnored();
    void destroyedTableLeavesRegistry();
    void forwardsToHelpers();
    void unregisteredOrHelperlessTablesChangeNothing();
    void refreshLeavesTablesWithoutArchive();
    void applicationManagerOwnsRegistry();

private:
    // Fresh in init and freed in cleanup, so switches written by one test cannot reach the next.
    std::unique_ptr<VxTestRegistry> m_registry;
    // The single list both fake helpers append to; cleared in init.
    QStringList m_log;
};

void TestCDbTableInstanceMgr::initTestCase()
{
    // Makes the driver classes known once for the run, so CreateDriverInfo can build the SQLite
    // and MSSQL drivers used below.
    RegisterDriverInfoClasses();
}

void TestCDbTableInstanceMgr::init()
{
    m_registry = std::make_unique<VxTestRegistry>();
    // The change-log switches are kept per process once read (see switchesAreReadOncePerProcess);
    // without this reset the first test's values would answer every later test.
    ResetChangeLogSettings();
    m_log.clear();
    // From here each table that wants a helper gets a fake bound to m_log; the lambdas capture
    // this, so they must be removed before the test object goes.
    SetDbTableChangeLoggerFactory(
        [this](CDbTable &) { return std::make_unique<FakeLogger>(m_log); });
    SetDbTableArchiverFactory([this](CDbTable &) { return std::make_unique<FakeArchiver>(m_log); });
}

void TestCDbTableInstanceMgr::cleanup()
{
    // Empty factories drop the lambdas that point into this test object.
    SetDbTableChangeLoggerFactory({});
    SetDbTableArchiverFactory({});
    // Reset again so the next test, or a later test class, reads the switches anew.
    ResetChangeLogSettings();
    m_registry.reset();
}

void TestCDbTableInstanceMgr::cleanupTestCase()
{
    // Frees the application manager that applicationManagerOwnsRegistry may have left behind,
    // before the driver classes it may use are cleared.
    FreeAppManager();
    ClearDriverInfoClasses();
}

void TestCDbTableInstanceMgr::registrationDecides_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("changeLogFlag");
    QTest::addColumn<bool>("archiveFlag");
    QTest::addColumn<QString>("server"); // "", "local", "remote": the connection's server
    QTest::addColumn<bool>("getsArchiveMgr");
    QTest::addColumn<bool>("getsChangeLog");

    // Two switch sets shared by several rows below.
    const QByteArray active = switches("ChangeLogActive=1\n");
    const QByteArray onlyLocal = switches("ChangeLogActive=1\nChangeLogOnlyLocal=1\n");
    // How the rows decide: the archive manager follows the table's archive flag alone; the change
    // log needs the table's change-log flag, ChangeLogActive set to non-zero and, with
    // ChangeLogOnlyLocal, a local connection. E.g. "only local on another computer": active, flag
    // on, server remote, so no change log.
    QTest::newRow("without ChangeLogActive: archive manager, no change log")
        << QByteArray() << true << true << "local" << true << false;
    QTest::newRow("ChangeLogActive 0: no change log")
        << switches("ChangeLogActive=0\n") << true << false << "local" << false << false;
    QTest::newRow("ChangeLogActive: change log")
        << active << true << false << "remote" << false << true;
    QTest::newRow("change-log flag off: none although active")
        << active << false << true << "local" << true << false;
    QTest::newRow("only local on the server's computer: change log")
        << onlyLocal << true << false << "local" << false << true;
    QTest::newRow("only local on another computer: none")
        << onlyLocal << true << false << "remote" << false << false;
    QTest::newRow("only local without a connection: none")
        << onlyLocal << true << false << "" << false << false;
    QTest::newRow("ChangeLogOnlyLocal alone switches nothing on")
        << switches("ChangeLogOnlyLocal=1\n") << true << true << "local" << true << false;
}

void TestCDbTableInstanceMgr::registrationDecides()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, changeLogFlag);
    QFETCH(bool, archiveFlag);
    QFETCH(QString, server);
    QFETCH(bool, getsArchiveMgr);
    QFETCH(bool, getsChangeLog);

    // An empty setting writes no switches at all, which differs from writing ChangeLogActive=0.
    if (!settings.isEmpty())
        m_registry->writeMachine(1, settings);
    // SQLite runs in the program itself; a SQL Server is local only on its own computer.
    std::unique_ptr<CDriverInfo> driver;
    // With server "" the driver stays empty, so the driver source below answers nullptr: the
    // "without a connection" case.
    if (server == u"local") {
        driver = CreateDriverInfo(nullptr, QStringLiteral("SQLite"));
    } else if (server == u"remote") {
        driver = CreateDriverInfo(nullptr, QStringLiteral("MSSQL"));
        // A host other than this computer makes the SQL Server connection count as remote.
        driver->SetSetting(QStringLiteral("HOST"), QStringLiteral("sqlserver.example.invalid"));
    }

    CDbTableInstanceMgr registry;
    // The sub-key the switches are read under; switches() writes the matching section.
    QCOMPARE(registry.RegistrySubKey(), QStringLiteral("\\Quorvel"));
    // The lambda holds driver by reference; driver is declared before registry, so it is destroyed
    // after it and stays valid for every call.
    registry.SetDriverSource([&driver] { return driver.get(); });
    CDbTable table;
    // Both flags are set before RegisterTable because registration is where the helpers are
    // decided.
    table.SetChangeLogEnabled(changeLogFlag);
    table.SetArchiveEnabled(archiveFlag);
    registry.RegisterTable(&table);

    const CDbTableInstanceItem *item = registry.Item(&table);
    QVERIFY(item);
    QCOMPARE(item->table, &table);
    // The item keeps the wish and the helper pointer separately; both must agree with the row.
    QCOMPARE(item->archiveWanted, getsArchiveMgr);
    QCOMPARE(item->changeLogWanted, getsChangeLog);
    QCOMPARE(item->archiveMgr != nullptr, getsArchiveMgr);
    QCOMPARE(item->changeLog != nullptr, getsChangeLog);
}

void TestCDbTableInstanceMgr::switchesAreReadOncePerProcess()
{
    // Both switches on: the call answers true and sets the only-local flag.
    m_registry->writeMachine(1, switches("ChangeLogActive=1\nChangeLogOnlyLocal=1\n"));
    bool onlyLocal = false;
    QVERIFY(GetChangeLogSettings(QStringLiteral("\\Quorvel"), onlyLocal));
    QVERIFY(onlyLocal);

    // Later calls answer the first values, whatever changed and whatever sub-key they name.
    m_registry->writeMachine(1, switches("ChangeLogActive=0\n"));
    onlyLocal = false;
    // A different sub-key and changed switches still return the values cached by the first read.
    QVERIFY(GetChangeLogSettings(QStringLiteral("\\Anderes"), onlyLocal));
    QVERIFY(onlyLocal);

    // After the reset the stored ChangeLogActive=0 is read: false, and the out flag is set to
    // false, not left at its earlier true.
    ResetChangeLogSettings();
    QVERIFY(!GetChangeLogSettings(QStringLiteral("\\Quorvel"), onlyLocal));
    QVERIFY(!onlyLocal);
}

void TestCDbTableInstanceMgr::switchThatIsNoNumberIsRefused()
{
    // A value that is no number must raise, not count as off.
    m_registry->writeMachine(1, switches("ChangeLogActive=ja\n"));
    bool onlyLocal = false;
    try {
        GetChangeLogSettings(QStringLiteral("\\Quorvel"), onlyLocal);
        // Reached only if the read did not throw.
        QFAIL("a switch that is no number was taken");
    } catch (const VxError &e) {
        // The message must name the switch so the settings can be corrected.
        QVERIFY2(e.message().contains(QStringLiteral("ChangeLogActive")), qPrintable(e.message()));
    }
    // Nothing was kept from the failed read: the corrected value counts.
    m_registry->writeMachine(1, switches("ChangeLogActive= 1 \n"));
    QVERIFY(GetChangeLogSettings(QStringLiteral("\\Quorvel"), onlyLocal));
}

void TestCDbTableInstanceMgr::secondRegistrationAndNonTablesIgnored()
{
    CDbTableInstanceMgr registry;
    CDbTable table;
    QObject notATable;
    registry.RegisterTable(&table);
    // A second registration of the same table adds no entry and builds no second set of helpers.
    registry.RegisterTable(&table);
    // Objects that are no CDbTable, and null, are ignored without error.
    registry.RegisterTable(&notATable);
    registry.RegisterTable(nullptr);
    QCOMPARE(registry.Count(), 1);
    QVERIFY(registry.IsRegistered(&table));
    QVERIFY(!registry.IsRegistered(&notATable));
    // The helpers of the first registration are the only ones.
    QCOMPARE(m_log.count(QStringLiteral("archive freed")), 0);
}

void TestCDbTableInstanceMgr::destroyedTableLeavesRegistry()
{
    CDbTableInstanceMgr registry;
    // kept lives to the end; gone is raw so it can be deleted in the middle of the test.
    auto kept = std::make_unique<CDbTable>();
    auto *gone = new CDbTable;
    // Only gone gets an archive manager (no switches, so neither gets a change log), so exactly
    // one "archive freed" must appear when it is deleted.
    kept->SetArchiveEnabled(false);
    gone->SetArchiveEnabled(true);
    registry.RegisterTable(kept.get());
    registry.RegisterTable(gone);
    QCOMPARE(registry.Count(), 2);

    // Destroying the table alone must remove its entry and free its helpers, without a call to
    // UnregisterTable.
    delete gone;
    QCOMPARE(registry.Count(), 1);
    // The freed address is only compared against the registry's keys here.
    QVERIFY(!registry.IsRegistered(gone));
    QCOMPARE(m_log, QStringList{QStringLiteral("archive freed")});

    // Later broadcasts and requests naming the freed table touch nothing.
    registry.RefreshAllTables(true);
    registry.ArchiveRow(gone);
    QCOMPARE(m_log, QStringList{QStringLiteral("archive freed")});

    // Explicit unregistering takes the count back to zero.
    registry.UnregisterTable(kept.get());
    QCOMPARE(registry.Count(), 0);
}

void TestCDbTableInstanceMgr::forwardsToHelpers()
{
    // Change log on, so the table gets both helpers.
    m_registry->writeMachine(1, switches("ChangeLogActive=1\n"));
    CDbTableInstanceMgr registry;
    CDbTable table;
    table.SetArchiveEnabled(true);
    registry.RegisterTable(&table);

    // The third argument chooses between writing at once and caching: (0, false) logs "write 0",
    // (1, true) logs "cache 1".
    registry.LogRowChange(&table, 0, false);
    registry.LogRowChange(&table, 1, true);
    // Commit flushes and rollback clears both helpers, in each case the change log before the
    // archive manager, as the expected list shows.
    registry.CommitTable(&table);
    registry.RollbackTable(&table);
    registry.LogDeletedRows(&table);
    registry.ArchiveRow(&table);
    registry.RestoreRow(&table);
    QCOMPARE(m_log,
             QStringList({"write 0", "cache 1", "log flush", "archive flush", "log clear",
                          "archive clear", "log deleted rows", "archive row", "restore row"}));

    std::unique_ptr<CStmt> stmt;
    // The out pointer receives the archiver's statement.
    registry.GetArchiveFilterStmt(&table, stmt);
    QVERIFY(stmt);
    QCOMPARE(stmt->Table()->Alias(), QStringLiteral("t1"));

    m_log.clear();
    bool archived = false;
    // The int 7 reaches the fake as a Variant and is logged as "7".
    registry.IsArchived(&table, QStringLiteral("VxPerson"), 7, archived);
    QVERIFY(archived);
    QCOMPARE(m_log, QStringList{QStringLiteral("is archived VxPerson 7")});

    // A Null object id or name is not asked about; the caller's flag stays.
    archived = false;
    registry.IsArchived(&table, QStringLiteral("VxPerson"), Var::null(), archived);
    registry.IsArchived(&table, QString(), 7, archived);
    QVERIFY(!archived);
    // Still only the entry of the first call.
    QCOMPARE(m_log.size(), 1);

    m_log.clear();
    // Unregistering frees the archive manager before the change log.
    registry.UnregisterTable(&table);
    QCOMPARE(m_log, QStringList({"archive freed", "log freed"}));
}

void TestCDbTableInstanceMgr::unregisteredOrHelperlessTablesChangeNothing()
{
    CDbTableInstanceMgr registry;
    CDbTable unregistered;
    CDbTable plain; // neither change log (switch off) nor archive manager
    plain.SetArchiveEnabled(false);
    registry.RegisterTable(&plain);

    // An unregistered table and one registered without helpers must behave alike.
    for (CDbTable *table : {&unregistered, &plain}) {
        registry.LogRowChange(table, 2, false);
        registry.CommitTable(table);
        registry.RollbackTable(table);
        registry.LogDeletedRows(table);
        registry.ArchiveRow(table);
        registry.RestoreRow(table);

        // With no archiver the out statement is left as the caller had it, not reset.
        auto previous = std::make_unique<CStmt>();
        CStmt *kept = previous.get();
        registry.GetArchiveFilterStmt(table, previous);
        QCOMPARE(previous.get(), kept);

        // The caller's flag stays true because no archiver is asked.
        bool archived = true;
        registry.IsArchived(table, QStringLiteral("VxPerson"), 1, archived);
        QVERIFY(archived);
    }
    // No forwarded call reached a fake.
    QVERIFY(m_log.isEmpty());
}

void TestCDbTableInstanceMgr::refreshLeavesTablesWithoutArchive()
{
    CDbTableInstanceMgr registry;
    QStringList reached;
    std::vector<std::unique_ptr<CDbTable>> tables;
    for (const QString &name :
         {QStringLiteral("erste"), QStringLiteral("zweite"), QStringLiteral("dritte")}) {
        auto table = std::make_unique<CDbTable>();
        // Each table gets a column, a data set and a user filter, so a refresh that rebuilt the
        // filter would show in Filter().
        table->AddColumn(QStringLiteral("Nr"), CFieldType::Integer);
        table->CreateDataSetFromColumns();
        table->SetUserFilter(QStringLiteral("Nr > 0"));
        // name is captured by value, reached by reference; an entry appears whenever a refresh
        // runs this callback.
        table->OnControlsEnabled = [&reached, name](CDbTable &) { reached << name; };
        registry.RegisterTable(table.get());
        tables.push_back(std::move(table));
    }
    // Erasing destroys the second table, which thereby leaves the registry.
    tables.erase(tables.begin() + 1);

    // Tables without archive columns have nothing to switch: their own filter stays as the
    // caller set it, and the freed table is not touched. (The switch itself on archive-aware
    // tables: tst_cdbtablearchive.)
    reached.clear();
    // The argument false asks for the switch to the non-archive view; these tables have no archive
    // columns.
    registry.RefreshAllTables(false);
    QVERIFY(reached.isEmpty());
    // Each remaining table keeps the filter set before registering.
    for (const auto &table : tables)
        QCOMPARE(table->Filter(), QStringLiteral("Nr > 0"));
}

void TestCDbTableInstanceMgr::applicationManagerOwnsRegistry()
{
    // Frees any earlier manager, so GetAppManager builds a new one under the temporary folder.
    FreeAppManager();
    CAppManager *app = GetAppManager(QDir::tempPath());
    // QPointer turns null when the registry, a QObject, is destroyed; it is used to observe
    // ownership.
    QPointer<CDbTableInstanceMgr> registry = app->GetTableInstanceMgr();
    QVERIFY(registry);
    // Repeated calls answer the same instance.
    QCOMPARE(app->GetTableInstanceMgr(), registry.data());
    QCOMPARE(registry->RegistrySubKey(), QStringLiteral("\\Quorvel"));

    FreeAppManager();
    // Freeing the application manager destroys its registry.
    QVERIFY(registry.isNull());
}

QTEST_GUILESS_MAIN(TestCDbTableInstanceMgr)
#include "tst_cdbtableinstancemgr.moc"
