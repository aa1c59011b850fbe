// The change log on real tables, on every database of the run: rows for insert, update and
// delete inside and outside a transaction, none after a rollback, a data row and its log row
// saved together or not at all, and unique ids under several programs writing at once.
#include "VxError.h"
#include "app/CAppManager.h"
#include "support/TextScrambler.h"
#include "table/CDbTable.h"
#include "table/CDbTableArchiveMgr.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLog.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <memory>

namespace {

// main checks argv[1] for this to run a worker instead of the tests.
const QString WorkerArgument = QStringLiteral("--log-worker");
// Machine settings switching the change log on.
const QByteArray LogActive = "[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n";

// One table keyed by KdId, used by every test and by the workers.
CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("LogTests"), 1);
    schema.AddTable(QStringLiteral("TstKunde"))
        .Column({QStringLiteral("KdId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KdName"), CDbType::Text(40), true})
        .PrimaryKey({QStringLiteral("KdId")});
    return schema;
}

// Opens the table through the application's connection, so it registers with the instance manager
// and gets a change log when the switches allow.
std::unique_ptr<CDbTable> openKunde()
{
    auto t = CDbTable::CreateForTable(QStringLiteral("TstKunde"));
    t->Reopen();
    return t;
}

// One Append and Post per call: a single insert, logged with state 0.
void insertKunde(CDbTable &t, int id, const QString &name)
{
    t.Append();
    t.FieldByName("KdId").SetValue(id);
    t.FieldByName("KdName").SetValue(name);
    t.Post();
}

// "state:key" per log row in id order.
QStringList logRows(const VxTestAppDatabase &app)
{
    QStringList out;
    QSqlQuery q(app.db());
    // Ordering by id shows the order the log rows were written.
    q.exec("SELECT BsChangeLogState, BsChangeLogTableId, BsChangeLogTable FROM BsChangeLog "
           "ORDER BY BsChangeLogId");
    while (q.next()) {
        // A row of any other table adds an extra entry, so the comparison fails.
        if (q.value(2).toString() != QLatin1String("TstKunde"))
            out << QStringLiteral("wrong table ") + q.value(2).toString();
        // E.g. an insert of key 7 becomes "0:7".
        out << q.value(0).toString() + u':' + q.value(1).toString();
    }
    return out;
}

// Trigger that refuses every insert into BsChangeLog; MariaDB needs SIGNAL, the other branch uses
// SQLite's RAISE(ABORT).
QString failingLogTrigger(bool mariaDb)
{
    return mariaDb ? QStringLiteral("CREATE TRIGGER TstKeinLog BEFORE INSERT ON BsChangeLog "
                                    "FOR EACH ROW SIGNAL SQLSTATE '45000' "
                                    "SET MESSAGE_TEXT = 'kein Protokoll'")
                   : QStringLiteral("CREATE TRIGGER TstKeinLog BEFORE INSERT ON BsChangeLog "
                                    "BEGIN SELECT RAISE(ABORT, 'kein Protokoll'); END");
}

// A child process of the concurrency test: another program on the same database, with change
// logging switched on, inserting `count` customers from key `first` on.
int runLogWorker(const QStringList &args)
{
    // Expects kind, database, first key, count and start time in ms; a wrong count exits with 2.
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: " << WorkerArgument
                            << " kind database first count startAtMs\n";
        return 2;
    }
    // The settings written below live in this folder and vanish on return, so the worker does not
    // read the parent's settings.
    QTemporaryDir dir;
    // Creates parent folders first, since QFile does not.
    const auto write = [&dir](const QString &relative, const QByteArray &text) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    };
    // Moves the XDG config, data and temp locations into the temporary folder so the worker reads
    // only what is written here.
    qputenv("XDG_CONFIG_DIRS", dir.filePath("machine").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qputenv("TEMP", dir.path().toUtf8());
    write("machine/Halvenwerk/registry.ini", LogActive);
    QStringList config{"[DB]", "NAME=Test"};
    if (args.at(0) == VxTestDatabases::MariaDB) {
        // MariaDB settings: user and password are stored through ScrambleText, and the connection
        // file's placeholders name the config keys set here.
        config << "DRIVER=MySQL"
               << "CONNECTION=Maria"
               << "HOST=localhost"
               << "DBPATH=" + args.at(1) << "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true)
               << "PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true);
        write("config/hwConnection.ini",
              QStringList({"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                           "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()})
                  .join(u'\n')
                  .toUtf8());
    } else {
        // SQLite needs only the database path.
        config << "DRIVER=SQLite"
               << "DBPATH=" + args.at(1);
    }
    write("config/hwConfig.ini", config.join(u'\n').toUtf8());
    try {
        RegisterDbSchema(testSchema());
        // Starts without login; the worker then opens the table like a normal program.
        GetAppManager(dir.path())->Start(AppOptNoLogin, 0);
        auto t = openKunde();
        const int first = args.at(2).toInt();
        const int count = args.at(3).toInt();
        const qint64 startAt = args.at(4).toLongLong();
        // Waits for the start time shared by every worker, so their inserts overlap.
        while (QDateTime::currentMSecsSinceEpoch() < startAt)
            QThread::msleep(1);
        // Worker i writes keys first..first+count-1, e.g. 1000..1039 for the first, so keys never
        // collide between workers.
        for (int i = 0; i < count; ++i)
            insertKunde(*t, first + i, QStringLiteral("Kunde"));
        // The table is freed before the application manager it registered with.
        t.reset();
        FreeAppManager();
        return 0;
    } catch (const VxError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
}

} // namespace

class TestCDbTableLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // The switches are read once per process; resetting lets each test's settings count.
    void init() { ResetChangeLogSettings(); }
    void cleanup() { ResetChangeLogSettings(); }
    void logsEachWrite_data();
    void logsEachWrite();
    void failingLogKeepsNoRow_data();
    void failingLogKeepsNoRow();
    void deletedSelectionIsLogged_data() { VxTestDatabases::addRows(); }
    void deletedSelectionIsLogged();
    void switchedOffWritesNothing();
    void concurrentWritersGetUniqueIds_data() { VxTestDatabases::addRows(); }
    void concurrentWritersGetUniqueIds();
};

void TestCDbTableLog::initTestCase()
{
    // Registers the change-log and archive-manager classes the instance manager creates helpers
    // from.
    RegisterDbTableLog();
    RegisterDbTableArchiveMgr();
}

void TestCDbTableLog::logsEachWrite_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("mode"); // 0 no transaction, 1 commit, 2 rollback
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/written at once", qPrintable(kind)) << kind << 0;
        QTest::addRow("%s/written at commit in order", qPrintable(kind)) << kind << 1;
        QTest::addRow("%s/dropped at rollback", qPrintable(kind)) << kind << 2;
    }
}

void TestCDbTableLog::logsEachWrite()
{
    QFETCH(QString, dbKind);
    QFETCH(int, mode);
    // Fresh database with the schema; the machine settings then switch the change log on.
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings(LogActive);
    auto t = openKunde();
    // Confirms the table got a change log before any write.
    QVERIFY(GetAppManager()->GetTableInstanceMgr()->Item(t.get())->changeLog);

    if (mode != 0)
        t->StartTransaction();
    insertKunde(*t, 7, "Erika");
    t->Edit();
    t->FieldByName("KdName").SetValue("Erika M.");
    t->Post();
    insertKunde(*t, 8, "Max");
    QVERIFY(t->Locate("KdId", 7));
    t->Delete();
    // Inside a transaction the log rows are held until commit, so none are in the table yet.
    if (mode != 0)
        QCOMPARE(logRows(app), QStringList());
    if (mode == 1)
        t->CommitTransaction();
    // Rollback must drop the data rows and the held log rows alike.
    if (mode == 2) {
        t->RollbackTransaction();
        QCOMPARE(logRows(app), QStringList());
        QCOMPARE(app.value("SELECT COUNT(*) FROM TstKunde").toInt(), 0);
        return;
    }
    // Trace: insert 7 "0:7", edit 7 "1:7", insert 8 "0:8", delete 7 "2:7"; the same four rows with
    // or without a transaction.
    QCOMPARE(logRows(app), QStringList({"0:7", "1:7", "0:8", "2:7"}));
    // Ids are distinct and end at 4: on an empty log the counter starts at 1.
    QCOMPARE(app.value("SELECT COUNT(DISTINCT BsChangeLogId) FROM BsChangeLog").toInt(), 4);
    QCOMPARE(app.value("SELECT MAX(BsChangeLogId) FROM BsChangeLog").toInt(), 4);
}

// A log row that the server refuses takes the data row with it, and the post reports it.
void TestCDbTableLog::failingLogKeepsNoRow_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("mode"); // 0 no transaction, 1 commit
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/post refused", qPrintable(kind)) << kind << 0;
        QTest::addRow("%s/commit refused", qPrintable(kind)) << kind << 1;
    }
}

void TestCDbTableLog::failingLogKeepsNoRow()
{
    QFETCH(QString, dbKind);
    QFETCH(int, mode);
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings(LogActive);
    auto t = openKunde();
    // Logged before the trigger exists, so its log row "0:1" is the only one expected at the end.
    insertKunde(*t, 1, "Vorher");
    // From here on every log insert is refused by the server.
    QVERIFY(app.exec({failingLogTrigger(app.isMariaDb())}));

    if (mode == 0) {
        // The insert throws; Cancel drops the pending row so the edit below starts clean.
        QVERIFY_THROWS_EXCEPTION(VxError, insertKunde(*t, 2, "Neu"));
        t->Cancel();
        t->Edit();
        t->FieldByName("KdName").SetValue("Geändert");
        QVERIFY_THROWS_EXCEPTION(VxError, t->Post());
        t->Cancel();
    } else {
        // Inside the transaction the post succeeds because the log row is held; it is written and
        // refused at commit.
        t->StartTransaction();
        insertKunde(*t, 2, "Neu");
        QVERIFY_THROWS_EXCEPTION(VxError, t->CommitTransaction());
        // Rollback after the failed commit leaves nothing of key 2.
        t->RollbackTransaction();
    }
    // No transaction may stay open after a refused post or commit.
    QVERIFY(!GetAppManager()->Connection()->InTransaction());
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstKunde").toInt(), 1);
    QCOMPARE(app.value("SELECT KdName FROM TstKunde WHERE KdId = 1").toString(),
             QStringLiteral("Vorher"));
    QCOMPARE(logRows(app), QStringList({"0:1"}));
}

void TestCDbTableLog::deletedSelectionIsLogged()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings(LogActive);
    // Rows inserted directly, not through a table, so they produce no log rows.
    QVERIFY(
        app.exec({"INSERT INTO TstKunde VALUES (1, 'a')", "INSERT INTO TstKunde VALUES (2, 'b')",
                  "INSERT INTO TstKunde VALUES (3, 'c')", "INSERT INTO TstKunde VALUES (4, 'd')"}));
    auto t = CDbTable::CreateForTable(QStringLiteral("TstKunde"));
    CStmt *s = t->Stmt();
    // Builds the condition KdId > 1 with the value bound through the literal Val_KdId.
    s->AddAttribute("KdId")->AddItem(StmtItemKind::Column, "TstKunde", "KdId");
    s->SetLiteral("Val_KdId", 1);
    s->AddCondition("KdId", ">", "Val_KdId");
    // Deletes keys 2, 3 and 4; each must get a delete row (state 2).
    t->DeleteSelectedRows();
    QStringList rows = logRows(app);
    // Sorted because the order of the deleted rows is not fixed.
    rows.sort();
    QCOMPARE(rows, QStringList({"2:2", "2:3", "2:4"}));
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstKunde").toInt(), 1);
}

void TestCDbTableLog::switchedOffWritesNothing()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    // ChangeLogActive=0 switches logging off for the process.
    app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=0\n");
    auto t = openKunde();
    insertKunde(*t, 1, "a");
    auto quiet = CDbTable::CreateForTable(QStringLiteral("TstKunde"), false);
    // Registered, but without a change log.
    QVERIFY(!GetAppManager()->GetTableInstanceMgr()->Item(quiet.get())->changeLog);
    // The earlier insert wrote no log row.
    QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), 0);
}

void TestCDbTableLog::concurrentWritersGetUniqueIds()
{
    QFETCH(QString, dbKind);
    // 4 workers of 40 rows: 160 inserts.
    constexpr int Processes = 4;
    constexpr int Rows = 40;
    VxTestAppDatabase app(dbKind, {testSchema()});
    // A log written by hand before: the counter starts above it.
    QVERIFY(app.exec({"INSERT INTO BsChangeLog VALUES (5, 'TstKunde', 0, '999')"}));

    // 1.5 s ahead, so each worker has started before any writes.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < Processes; ++i) {
        auto process = std::make_unique<QProcess>();
        // Runs this same program as a worker; first keys 1000, 2000, 3000, 4000.
        process->start(QCoreApplication::applicationFilePath(),
                       {WorkerArgument, dbKind, app.testDb().databaseName(),
                        QString::number(1000 * (i + 1)), QString::number(Rows),
                        QString::number(startAt)});
        workers.push_back(std::move(process));
    }
    for (auto &process : workers) {
        // Up to 240 s per worker; stderr is shown on failure.
        QVERIFY(process->waitForFinished(240000));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
    }
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstKunde").toInt(), Processes * Rows);
    // One log row per saved row, ids without gaps above the row written by hand.
    QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), Processes * Rows + 1);
    // All table ids distinct: the 160 keys plus '999'.
    QCOMPARE(app.value("SELECT COUNT(DISTINCT BsChangeLogTableId) FROM BsChangeLog").toInt(),
             Processes * Rows + 1);
    // With 160 rows above 5, lowest 6 and highest 165, the ids 6 to 165 carry no gaps or
    // duplicates.
    QCOMPARE(
        app.value("SELECT MIN(BsChangeLogId) FROM BsChangeLog WHERE BsChangeLogId > 5").toInt(), 6);
    QCOMPARE(app.value("SELECT MAX(BsChangeLogId) FROM BsChangeLog").toInt(), 5 + Processes * Rows);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The worker branch runs before QTest sees the arguments.
    if (args.size() > 1 && args.at(1) == WorkerArgument)
        return runLogWorker(args.mid(2));
    TestCDbTableLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cdbtablelog.moc"
