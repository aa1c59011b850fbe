// Guards the test fixture itself: each backend gives a fresh, writable database that keeps
// text byte for byte.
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
};

QTEST_GUILESS_MAIN(TestTestDatabases)
#include "tst_testdatabases.moc"
