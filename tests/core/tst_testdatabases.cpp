// Guards the test fixture itself: each backend gives a fresh, writable database that keeps
// text byte for byte; the relay in front of MariaDB counts a program's commands by kind.
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestDatabases.h"

#include <QTest>

class TestTestDatabases : public QObject
{
    Q_OBJECT
private slots:
    void freshDatabase_data() { VxTestDatabases::addRows(); }
    void freshDatabase()
    {
        QFETCH(QString, dbKind);
        VxTestDb db(dbKind);
        QSqlQuery q(db.db());
        QVERIFY2(q.exec("CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY, Txt VARCHAR(50))"),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.prepare("INSERT INTO T (Id, Txt) VALUES (?, ?)"));
        q.addBindValue(1);
        q.addBindValue(QString::fromUtf8("Größe €"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.exec("SELECT Txt FROM T"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString::fromUtf8("Größe €"));
    }

    // The benchmarks measure roads in round trips through these counts: a prepared statement
    // run twice is one prepare, two runs and the two resets Qt's driver sends before each run.
    void relayCountsCommands()
    {
        if (!VxTestDatabases::mariaDbAvailable())
            QSKIP("no MariaDB server");
        VxSessionCutter relay;
        VxScopedEnv env;
        relay.connectTestsHere(env);
        VxTestDb db(VxTestDatabases::MariaDB);
        relay.addLatency(5);
        relay.resetCommands();
        QSqlQuery q(db.db());
        QVERIFY(q.exec("CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY)"));
        QVERIFY(q.prepare("INSERT INTO T (Id) VALUES (?)"));
        for (int id = 1; id <= 2; ++id) {
            q.addBindValue(id);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        q.finish();
        QVERIFY(q.exec("SELECT COUNT(*) FROM T"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        const VxSessionCutter::Commands counted = relay.commands();
        QCOMPARE(counted.prepare, 1);
        QCOMPARE(counted.execute, 2);
        QCOMPARE(counted.reset, 2);
        QVERIFY(counted.query >= 2);
        QCOMPARE(counted.roundTrips(), counted.query + 5 + counted.other);
    }
};

QTEST_GUILESS_MAIN(TestTestDatabases)
#include "tst_testdatabases.moc"
