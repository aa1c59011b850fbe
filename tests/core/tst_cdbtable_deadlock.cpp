// Another session meeting the program in a deadlock, on the test run's MariaDB server: the
// server ends the program's transaction as the deadlock's victim. A save that is a unit of its
// own runs again and is stored whole; a client transaction's commit stores nothing, tells the
// user in German that the record was worked on at the same time, keeps the edits and stores
// them when saved again. (SQLite lets one program write at a time and knows no deadlock.)
#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfoMySQL.h"
#include "table/CDbTable.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLog.h"

#include "VxErrorText.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

const QByteArray LogActive = "[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n";

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("DeadlockTests"), 1);
    schema.AddTable(QStringLiteral("TstVertrag"))
        .Column({QStringLiteral("VId"), CDbType::Integer(), true})
        .Column({QStringLiteral("VNotiz"), CDbType::Text(60)})
        .PrimaryKey({QStringLiteral("VId")});
    // What the other session writes to be the larger transaction, which the server keeps.
    schema.AddTable(QStringLiteral("TstBallast"))
        .Column({QStringLiteral("BId"), CDbType::Integer(), true})
        .PrimaryKey({QStringLiteral("BId")});
    return schema;
}

const QString LockRow = QStringLiteral("SELECT VId FROM TstVertrag WHERE VId = %1 FOR UPDATE");
const QString LockChangeLogCounter =
    QStringLiteral("SELECT BsNumberIncValue FROM BsNumberInc WHERE BsNumberIncName = "
                   "'BsChangeLog' AND BsNumberIncSys = 0 FOR UPDATE");

// The other session, on a thread and a connection of its own: it begins a transaction, makes it
// the larger one, locks what the program needs next (`first`), waits until the program waits
// for that lock, then asks for the row the program holds (`second`), which closes the circle.
// It keeps its locks a moment longer and rolls back.
class OtherSession
{
public:
    OtherSession(const VxTestDb &db, QString first, QString second)
        : m_thread([this, &db, first, second] { run(db, first, second); })
    {
        QDeadlineTimer deadline(10000);
        while (!m_holding && !m_failed && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~OtherSession()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Empty when everything went as planned.
    QString finish()
    {
        m_thread.join();
        return m_problem;
    }

private:
    void run(const VxTestDb &db, const QString &first, const QString &second)
    {
        {
            QSqlDatabase connection = db.openSecondConnection(QStringLiteral("andere"));
            QSqlQuery q(connection);
            const auto fail = [&](const QString &what) {
                m_problem = what + QStringLiteral(": ") + q.lastError().text();
                m_failed = true;
            };
            if (!q.exec(QStringLiteral("START TRANSACTION")))
                return fail(QStringLiteral("begin"));
            for (int id = 1; id <= 20; ++id)
                if (!q.exec(QStringLiteral("INSERT INTO TstBallast VALUES (%1)").arg(id)))
                    return fail(QStringLiteral("ballast"));
            if (!q.exec(first))
                return fail(first);
            m_holding = true;
            m_problem = VxAwaitLockWait(q, 10000);
            if (m_problem.startsWith(QLatin1String("waiting sessions"))) {
                m_failed = true;
                return;
            }
            if (!q.exec(second))
                fail(second);
            QThread::msleep(300);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase(db.connectionName() + QStringLiteral("_andere"));
    }

    std::atomic<bool> m_holding = false;
    std::atomic<bool> m_failed = false;
    QString m_problem;
    std::thread m_thread;
};

QString notes(const VxTestAppDatabase &app)
{
    QSqlQuery q(app.db());
    q.exec(QStringLiteral("SELECT VNotiz FROM TstVertrag ORDER BY VId"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out.join(u'|');
}

void setNote(CDbTable &t, int id, const QString &note)
{
    QVERIFY(t.Locate(QStringLiteral("VId"), id));
    t.Edit();
    t.FieldByName(QStringLiteral("VNotiz")).SetValue(note);
    t.Post();
}

} // namespace

class TestCDbTableDeadlock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterDbTableLog(); }
    void init() { ResetChangeLogSettings(); }
    void cleanup() { ResetChangeLogSettings(); }
    void victimOfADeadlock_data();
    void victimOfADeadlock();
    void conflictsAnsweredSlowly_data();
    void conflictsAnsweredSlowly();
};

void TestCDbTableDeadlock::victimOfADeadlock_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QString>("waitsFor");
    QTest::newRow("post, at its change-log number") << false << LockChangeLogCounter;
    QTest::newRow("commit, at its second row") << true << LockRow.arg(2);
    QTest::newRow("commit, at its change-log number") << true << LockChangeLogCounter;
}

void TestCDbTableDeadlock::victimOfADeadlock()
{
    QFETCH(bool, inTransaction);
    QFETCH(QString, waitsFor);
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("no MariaDB server for this run");
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    app.writeMachineSettings(LogActive);
    QVERIFY(app.exec({QStringLiteral("INSERT INTO TstVertrag VALUES (1, 'eins')"),
                      QStringLiteral("INSERT INTO TstVertrag VALUES (2, 'zwo')")}));
    auto t = CDbTable::CreateForTable(QStringLiteral("TstVertrag"));
    t->SelectAllColumns(true);
    t->Reopen();
    // Logged, with its counter in place, as after the first save of the day.
    setNote(*t, 2, QStringLiteral("zwei"));
    QVERIFY(app.value("SELECT COUNT(*) FROM BsNumberInc WHERE BsNumberIncName = 'BsChangeLog'")
                .toInt() == 1);
    const int logRows = app.value("SELECT COUNT(*) FROM BsChangeLog").toInt();

    if (!inTransaction) {
        OtherSession other(app.testDb(), waitsFor, LockRow.arg(1));
        QCOMPARE(VxErrorText([&] { setNote(*t, 1, QStringLiteral("neu")); }), QString());
        QCOMPARE(other.finish(), QString());
        QCOMPARE(notes(app), QStringLiteral("neu|zwei"));
        QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), logRows + 1);
        return;
    }

    t->StartTransaction();
    setNote(*t, 1, QStringLiteral("neu eins"));
    setNote(*t, 2, QStringLiteral("neu zwei"));
    {
        OtherSession other(app.testDb(), waitsFor, LockRow.arg(1));
        QCOMPARE(VxErrorText([&] { t->CommitTransaction(); }), CSqlConnection::ConflictMessage());
        QCOMPARE(other.finish(), QString());
    }
    QCOMPARE(notes(app), QStringLiteral("eins|zwei"));
    QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), logRows);
    // The edits are kept: saved again, all of them are stored.
    QVERIFY(t->InTransaction());
    t->CommitTransaction();
    QCOMPARE(notes(app), QStringLiteral("neu eins|neu zwei"));
    QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), logRows + 2);
}

// A save that is a unit of its own, answered with a conflict three times in a row, each time
// slowly, as on a busy machine: deadlocks, told at once, are tried again and the row is stored
// at the fourth attempt, however long the three took; lock waits that add up past the bound end
// the save, which keeps the edit for the next one.
void TestCDbTableDeadlock::conflictsAnsweredSlowly_data()
{
    QTest::addColumn<bool>("lockWait");
    QTest::newRow("deadlocks") << false;
    QTest::newRow("lock waits") << true;
}

void TestCDbTableDeadlock::conflictsAnsweredSlowly()
{
    QFETCH(bool, lockWait);
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server for this run");
    constexpr int Answers = 3;
    constexpr int DelayMs = 2000;
    static_assert(Answers * DelayMs > CSqlConnection::LockWaitSeconds * 1000);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QVERIFY(app.exec({QStringLiteral("INSERT INTO TstVertrag VALUES (1, 'eins')")}));
    auto t = CDbTable::CreateForTable(QStringLiteral("TstVertrag"));
    t->SelectAllColumns(true);
    t->Reopen();

    cutter.answerWithError("UPDATE TstVertrag",
                           lockWait ? VxSessionCutter::LockWaitTimeout : VxSessionCutter::Deadlock,
                           Answers, DelayMs);
    const QString refused = VxErrorText([&] { setNote(*t, 1, QStringLiteral("neu")); });
    QCOMPARE(cutter.errorsAnswered(), Answers);
    if (!lockWait) {
        QCOMPARE(refused, QString());
        QCOMPARE(notes(app), QStringLiteral("neu"));
        return;
    }
    // The row was held: when it is free at the latest is told, not that saving again helps.
    QCOMPARE(refused,
             CSqlConnection::HeldRowMessage(CDriverInfoMySQL::DefaultIdleTransactionSeconds));
    QCOMPARE(notes(app), QStringLiteral("eins"));
    QCOMPARE(VxErrorText([&] { t->Post(); }), QString());
    QCOMPARE(notes(app), QStringLiteral("neu"));
}

QTEST_MAIN(TestCDbTableDeadlock)

#include "tst_cdbtable_deadlock.moc"
