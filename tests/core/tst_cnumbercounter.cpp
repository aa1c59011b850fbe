#include "CSqlConnection.h"
#include "VxError.h"
#include "table/CNumberCounter.h"

#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <memory>
#include <vector>

namespace {

const QString WorkerArgument = QStringLiteral("--draw-worker");

QString insertCounter(const QString &name, int sys, int value)
{
    return QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                          "BsNumberIncValue) VALUES ('%1', %2, %3)")
        .arg(name)
        .arg(sys)
        .arg(value);
}

// The stored value, -1 when the counter row does not exist.
int counterValue(const VxTestConnection &c, const QString &name, int sys)
{
    const QVariant v = c.value(QStringLiteral("SELECT BsNumberIncValue FROM BsNumberInc "
                                              "WHERE BsNumberIncName = ? AND BsNumberIncSys = ?"),
                               {name, sys});
    return v.isValid() ? v.toInt() : -1;
}

// A fresh MariaDB database reached through a relay of the test, with the core tables and the
// counter "Akte" standing at 5.
struct RelayedCounter
{
    RelayedCounter()
    {
        cutter.connectTestsHere(env);
        db = std::make_unique<VxTestDb>(VxTestDatabases::MariaDB);
        c = std::make_unique<VxTestConnection>(*db);
        c->installCoreSchema();
        ready = c->exec({insertCounter(QStringLiteral("Akte"), 0, 5)});
    }

    VxSessionCutter cutter;
    VxScopedEnv env;
    std::unique_ptr<VxTestDb> db;
    std::unique_ptr<VxTestConnection> c;
    bool ready = false;
};

// How a worker of the concurrency test draws: the counter alone, or one of the two counters
// of a shared pair.
const QString Plain = QStringLiteral("plain");
const QString SharedTable = QStringLiteral("table");
const QString SharedSystem = QStringLiteral("system");

// Runs as a child process of the concurrency test: waits for the common start time, draws
// `count` numbers and prints them one per line.
int runDrawWorker(const QStringList &args)
{
    if (args.size() != 6) {
        QTextStream(stderr) << "usage: " << WorkerArgument
                            << " kind database counter count startAtMs plain|table|system\n";
        return 2;
    }
    try {
        VxTestConnection c(args.at(0), args.at(1));
        CNumberCounter counter(c.connection(), c.driver());
        const qint64 startAt = args.at(4).toLongLong();
        const QString &how = args.at(5);
        while (QDateTime::currentMSecsSinceEpoch() < startAt)
            QThread::msleep(1);
        QTextStream out(stdout);
        const int count = args.at(3).toInt();
        for (int i = 0; i < count; ++i)
            out << (how == Plain ? counter.GetNextNumber(args.at(2), false)
                                 : counter.GetNextSharedNumber(args.at(2), how == SharedSystem))
                << '\n';
        return 0;
    } catch (const VxError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
}

} // namespace

class TestCNumberCounter : public QObject
{
    Q_OBJECT
private slots:
    void drawsAndCreates_data();
    void drawsAndCreates();
    void countersAreKeyedByNameAndFlag_data() { VxTestDatabases::addRows(); }
    void countersAreKeyedByNameAndFlag();
    void drawInAUnitIsOneRoundTrip();
    void drawOnItsOwnIsOneRoundTrip();
    void joinsOpenTransaction_data() { VxTestDatabases::addRows(); }
    void joinsOpenTransaction();
    void ensureCounterBeforeWriteTransactions_data() { VxTestDatabases::addRows(); }
    void ensureCounterBeforeWriteTransactions();
    void errors();
    void syncNumberCounters_data() { VxTestDatabases::addRows(); }
    void syncNumberCounters();
    void sharedCountersNeverMeet_data();
    void sharedCountersNeverMeet();
    void concurrentDrawsAreUnique_data();
    void concurrentDrawsAreUnique();
    void conflictsAnsweredSlowly_data();
    void conflictsAnsweredSlowly();
    void conflictsInARow_data();
    void conflictsInARow();
};

void TestCNumberCounter::drawsAndCreates_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("sys");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("block"); // the first draw takes this many numbers

    const QString akte = QStringLiteral("CREATE TABLE Akte (AkteId INTEGER NOT NULL PRIMARY KEY, "
                                        "Txt VARCHAR(20))");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(kind + u'/' + QLatin1String(name))) << kind;
        };
        const QStringList largest{akte, QStringLiteral("INSERT INTO Akte VALUES (41, 'a')"),
                                  QStringLiteral("INSERT INTO Akte VALUES (17, 'b')")};
        row("existing counter counts on")
            << QStringList{insertCounter(QStringLiteral("Akte"), 0, 5)} << "Akte" << false << 6
            << 1;
        row("existing counter hands out a block")
            << QStringList{insertCounter(QStringLiteral("Akte"), 0, 5)} << "Akte" << false << 6
            << 4;
        row("missing counter without table starts at 1, not 0")
            << QStringList() << "Akte" << false << 1 << 1;
        row("missing counter starts above the largest key")
            << largest << "Akte" << false << 42 << 1;
        row("missing counter created for a block") << largest << "Akte" << false << 42 << 3;
        row("missing counter of an empty table starts at 1")
            << QStringList{akte} << "Akte" << false << 1 << 1;
        row("missing counter of a two-column key starts at 1")
            << QStringList{QStringLiteral("CREATE TABLE Paar (A INTEGER NOT NULL, B INTEGER NOT "
                                          "NULL, PRIMARY KEY (A, B))"),
                           QStringLiteral("INSERT INTO Paar VALUES (90, 1)")}
            << "Paar" << false << 1 << 1;
        row("missing system counter is created")
            << QStringList() << "Belegnummer" << true << 1 << 1;
    }
}

void TestCNumberCounter::drawsAndCreates()
{
    QFETCH(QString, dbKind);
    QFETCH(QStringList, setup);
    QFETCH(QString, counter);
    QFETCH(bool, sys);
    QFETCH(int, first);
    QFETCH(int, block);

    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec(setup));

    CNumberCounter numbers(c.connection(), c.driver());
    QCOMPARE(block == 1 ? numbers.GetNextNumber(counter, sys)
                        : numbers.GetNextNumbers(counter, sys, block),
             first);
    QCOMPARE(numbers.GetNextNumber(counter, sys), first + block);
    QCOMPARE(counterValue(c, counter, sys ? 1 : 0), first + block);
}

void TestCNumberCounter::countersAreKeyedByNameAndFlag()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec({insertCounter(QStringLiteral("Akte"), 0, 5),
                    insertCounter(QStringLiteral("Akte"), 1, 50),
                    insertCounter(QStringLiteral("Notiz"), 0, 300)}));

    CNumberCounter numbers(c.connection(), c.driver());
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 6);
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), true), 51);
    // The same object asked for another name must not stay on the first counter.
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Notiz"), false), 301);
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 7);
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 1), 51);
}

// Inside a unit, where every insert of a logged table draws its key, a draw costs MariaDB one
// round trip: the counter's name and flag are written in, nothing is prepared or reset. Counters
// are named after tables; a name of another shape (a blank, a quote, a backslash, an umlaut) is
// bound and draws all the same.
void TestCNumberCounter::drawInAUnitIsOneRoundTrip()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    VxTestDb db(VxTestDatabases::MariaDB);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec({insertCounter(QStringLiteral("Akte"), 0, 5)}));
    CNumberCounter numbers(c.connection(), c.driver());
    c.connection().StartTransaction();
    relay.resetCommands();
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 6);
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 7);
    const VxSessionCutter::Commands counted = relay.commands();
    c.connection().Commit();
    QCOMPARE(counted.roundTrips(), 2);
    QCOMPARE(counted.query, 2);
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 7);

    const QStringList names{QStringLiteral("Beleg Nr 1"), QStringLiteral("O'Neill"),
                            QStringLiteral("a\\' OR 1=1 -- "), QStringLiteral("Größe")};
    for (const QString &name : names) {
        QCOMPARE(numbers.GetNextNumber(name, false), 1);
        c.connection().StartTransaction();
        QCOMPARE(numbers.GetNextNumbers(name, false, 3), 2);
        c.connection().Commit();
        QCOMPARE(counterValue(c, name, 0), 4);
    }
}

// Outside a unit (a key drawn when the adviser clicks "Neu") the statement that raises the counter
// and hands back its value is the draw's transaction by itself: one round trip on MariaDB, no
// begin and COMMIT around it. A counter that is not there yet is created in a transaction of
// its own and then drawn from the same way.
void TestCNumberCounter::drawOnItsOwnIsOneRoundTrip()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    RelayedCounter relayed;
    QVERIFY(relayed.ready);
    const VxTestConnection &c = *relayed.c;
    CNumberCounter numbers(c.connection(), c.driver());
    relayed.cutter.resetCommands();
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 6);
    QCOMPARE(numbers.GetNextNumbers(QStringLiteral("Akte"), false, 10), 7);
    const VxSessionCutter::Commands counted = relayed.cutter.commands();
    QCOMPARE(counted.roundTrips(), 2);
    QCOMPARE(counted.query, 2);
    QVERIFY(!c.connection().InTransaction());
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 16);

    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Neu"), false), 1);
    QCOMPARE(counterValue(c, QStringLiteral("Neu"), 0), 1);
    relayed.cutter.resetCommands();
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Neu"), false), 2);
    QCOMPARE(relayed.cutter.commands().roundTrips(), 1);
}

void TestCNumberCounter::joinsOpenTransaction()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec({insertCounter(QStringLiteral("Akte"), 0, 5)}));

    CNumberCounter numbers(c.connection(), c.driver());
    c.connection().StartTransaction();
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 6);
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Neu"), false), 1);
    // A draw that committed or nested on its own would survive this or fail here.
    c.connection().Rollback();
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 5);
    QCOMPARE(counterValue(c, QStringLiteral("Neu"), 0), -1);

    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 6);
    QVERIFY(!c.connection().InTransaction());
    VxTestConnection other(db);
    QCOMPARE(counterValue(other, QStringLiteral("Akte"), 0), 6);
}

void TestCNumberCounter::ensureCounterBeforeWriteTransactions()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec({QStringLiteral("CREATE TABLE Vorgang (VorgangId INTEGER NOT NULL "
                                   "PRIMARY KEY)"),
                    QStringLiteral("INSERT INTO Vorgang VALUES (41), (7)"),
                    insertCounter(QStringLiteral("Akte"), 0, 5)}));
    CNumberCounter numbers(c.connection(), c.driver());

    // Created standing at the largest key: the next draw continues above it.
    numbers.EnsureCounter(QStringLiteral("Vorgang"), false);
    QCOMPARE(counterValue(c, QStringLiteral("Vorgang"), 0), 41);
    // An existing counter is left as it is, and so is one asked for inside a transaction.
    numbers.EnsureCounter(QStringLiteral("Akte"), false);
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 5);
    c.connection().StartTransaction();
    numbers.EnsureCounter(QStringLiteral("Neu"), false);
    c.connection().Rollback();
    QCOMPARE(counterValue(c, QStringLiteral("Neu"), 0), -1);
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Vorgang"), false), 42);
}

void TestCNumberCounter::errors()
{
    VxTestDb db(VxTestDatabases::SQLite);
    VxTestConnection c(db);
    CNumberCounter numbers(c.connection(), c.driver());

    // No counter table: the message names the counter.
    try {
        numbers.GetNextNumber(QStringLiteral("Akte"), false);
        QFAIL("drawing without counter table succeeded");
    } catch (const VxError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("„Akte“")), qPrintable(error.message()));
    }
    QVERIFY(!c.connection().InTransaction());
    QVERIFY_THROWS_EXCEPTION(VxError, numbers.SyncNumberCounters());

    c.installCoreSchema();
    QVERIFY_THROWS_EXCEPTION(VxError, numbers.GetNextNumber(QStringLiteral(" "), false));
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 1);

    c.connection().Close();
    QVERIFY_THROWS_EXCEPTION(VxError, numbers.GetNextNumber(QStringLiteral("Akte"), false));
}

void TestCNumberCounter::syncNumberCounters()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec({
        QStringLiteral("CREATE TABLE Akte (AkteId INTEGER NOT NULL PRIMARY KEY)"),
        QStringLiteral("INSERT INTO Akte VALUES (3)"),
        QStringLiteral("INSERT INTO Akte VALUES (50)"),
        QStringLiteral("CREATE TABLE Notiz (NotizId INTEGER NOT NULL PRIMARY KEY)"),
        QStringLiteral("INSERT INTO Notiz VALUES (5)"),
        QStringLiteral("CREATE TABLE Leer (LeerId INTEGER NOT NULL PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE Ohne (Wert INTEGER)"),
        QStringLiteral("INSERT INTO Ohne VALUES (999)"),
        insertCounter(QStringLiteral("Akte"), 0, 10),
        insertCounter(QStringLiteral("Notiz"), 0, 90),
        insertCounter(QStringLiteral("Leer"), 0, 7),
        insertCounter(QStringLiteral("Ohne"), 0, 4),
        insertCounter(QStringLiteral("Geist"), 0, 3),
        insertCounter(QStringLiteral("Akte"), 1, 2),
    }));

    CNumberCounter numbers(c.connection(), c.driver());
    numbers.SyncNumberCounters();

    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 50);  // raised to the largest key
    QCOMPARE(counterValue(c, QStringLiteral("Notiz"), 0), 90); // higher: left alone
    QCOMPARE(counterValue(c, QStringLiteral("Leer"), 0), 7);   // empty table
    QCOMPARE(counterValue(c, QStringLiteral("Ohne"), 0), 4);   // no primary key
    QCOMPARE(counterValue(c, QStringLiteral("Geist"), 0), 3);  // no table
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 1), 2);   // system counters are not synced
    QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 51);
}

// A table whose rows take their keys from its table counter and from the system counter of
// the same name: whichever counter a draw takes, the number is above the other counter and
// above every key of the table, and each counter keeps the last number it handed out.
void TestCNumberCounter::sharedCountersNeverMeet_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("draws");            // "s" system counter, "t" table counter
    QTest::addColumn<QList<int>>("numbers");       // drawn, in order
    QTest::addColumn<QList<int>>("counterValues"); // table counter, system counter

    const QString keys = QStringLiteral("INSERT INTO Gruppe VALUES (1), (2), (14)");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(kind + u'/' + QLatin1String(name))) << kind;
        };
        row("taking turns") << QStringList{keys} << "tstt" << QList<int>{15, 16, 17, 18}
                            << QList<int>{18, 16};
        row("table counter behind the system counter")
            << QStringList{keys, QStringLiteral("INSERT INTO Gruppe VALUES (22), (23)"),
                           insertCounter(QStringLiteral("Gruppe"), 0, 21),
                           insertCounter(QStringLiteral("Gruppe"), 1, 23)}
            << "ts" << QList<int>{24, 25} << QList<int>{24, 25};
        row("system counter behind the table counter")
            << QStringList{keys, insertCounter(QStringLiteral("Gruppe"), 0, 40),
                           insertCounter(QStringLiteral("Gruppe"), 1, 16)}
            << "st" << QList<int>{41, 42} << QList<int>{42, 41};
        row("a key written without either counter")
            << QStringList{keys, QStringLiteral("INSERT INTO Gruppe VALUES (30)"),
                           insertCounter(QStringLiteral("Gruppe"), 0, 14),
                           insertCounter(QStringLiteral("Gruppe"), 1, 14)}
            << "s" << QList<int>{31} << QList<int>{14, 31};
        row("table without rows") << QStringList() << "st" << QList<int>{1, 2} << QList<int>{2, 1};
    }
}

void TestCNumberCounter::sharedCountersNeverMeet()
{
    QFETCH(QString, dbKind);
    QFETCH(QStringList, setup);
    QFETCH(QString, draws);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, counterValues);

    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec(QStringList{QStringLiteral("CREATE TABLE Gruppe (GruppeId INTEGER NOT NULL "
                                              "PRIMARY KEY)")} +
                   setup));

    CNumberCounter counter(c.connection(), c.driver());
    QList<int> drawn;
    for (const QChar which : draws) {
        const int number = counter.GetNextSharedNumber(QStringLiteral("Gruppe"), which == u's');
        // Each number is written, as the forms write their rows: a key taken fails here.
        QVERIFY(c.exec({QStringLiteral("INSERT INTO Gruppe VALUES (%1)").arg(number)}));
        drawn << number;
    }
    QCOMPARE(drawn, numbers);
    QCOMPARE((QList<int>{counterValue(c, QStringLiteral("Gruppe"), 0),
                         counterValue(c, QStringLiteral("Gruppe"), 1)}),
             counterValues);
}

void TestCNumberCounter::concurrentDrawsAreUnique_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("workers"); // how each process draws
    const QStringList plain(4, Plain);
    QStringList shared;
    for (int i = 0; i < 4; ++i)
        shared << SharedTable << SharedSystem;
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Missing: all processes race to create the counter as well.
        QTest::newRow(qPrintable(kind + QStringLiteral("/missing counter"))) << kind << 0 << plain;
        QTest::newRow(qPrintable(kind + QStringLiteral("/existing counter")))
            << kind << 5000 << plain;
        // Eight programs, half of them on the table counter, half on the system counter.
        QTest::newRow(qPrintable(kind + QStringLiteral("/shared counters, missing")))
            << kind << 0 << shared;
        QTest::newRow(qPrintable(kind + QStringLiteral("/shared counters, existing")))
            << kind << 5000 << shared;
    }
}

void TestCNumberCounter::concurrentDrawsAreUnique()
{
    QFETCH(QString, dbKind);
    QFETCH(int, start);
    QFETCH(QStringList, workers);
    const int Processes = int(workers.size());
    const int Draws = workers.contains(Plain) ? 200 : 100;

    VxTestDb db(dbKind);
    {
        VxTestConnection c(db);
        c.installCoreSchema();
        if (start > 0)
            QVERIFY(c.exec({insertCounter(QStringLiteral("Geteilt"), 0, start)}));
    }

    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QString &how : std::as_const(workers)) {
        auto process = std::make_unique<QProcess>();
        process->start(QCoreApplication::applicationFilePath(),
                       {WorkerArgument, dbKind, db.databaseName(), QStringLiteral("Geteilt"),
                        QString::number(Draws), QString::number(startAt), how});
        processes.push_back(std::move(process));
    }

    QSet<int> seen;
    for (auto &process : processes) {
        QVERIFY(process->waitForFinished(240000));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
        const QList<QByteArray> lines = process->readAllStandardOutput().split('\n');
        int drawn = 0;
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const int number = line.trimmed().toInt();
            QVERIFY2(!seen.contains(number), qPrintable(QStringLiteral("%1 twice").arg(number)));
            seen.insert(number);
            ++drawn;
        }
        QCOMPARE(drawn, Draws);
    }
    for (int n = start + 1; n <= start + Processes * Draws; ++n)
        QVERIFY2(seen.contains(n), qPrintable(QStringLiteral("%1 lost").arg(n)));

    VxTestConnection c(db);
    const int last = start + Processes * Draws;
    if (workers.contains(Plain))
        QCOMPARE(counterValue(c, QStringLiteral("Geteilt"), 0), last);
    else
        QCOMPARE(std::max(counterValue(c, QStringLiteral("Geteilt"), 0),
                          counterValue(c, QStringLiteral("Geteilt"), 1)),
                 last);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == WorkerArgument)
        return runDrawWorker(args.mid(2));
    TestCNumberCounter test;
    return QTest::qExec(&test, argc, argv);
}

// The server answers the draw's statement (or its COMMIT, as a cluster does) with a conflict,
// many times in a row and each time slowly, as on a busy machine: a conflict told at once is
// drawn again until the conflicts stop, however long the attempts took; lock waits that add up
// past the bound end the draw. The same for the creation of a counter.
void TestCNumberCounter::conflictsAnsweredSlowly_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<bool>("lockWait");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("deadlocks at the increment")
        << false << QByteArray("UPDATE `BsNumberInc`") << false << true;
    // A draw of an existing counter is one statement without a COMMIT of its own (a cluster
    // tells its certification conflict at that statement, as a deadlock above); the creation
    // of a counter has one.
    QTest::newRow("creation, certification conflicts at the COMMIT")
        << true << QByteArray("COMMIT") << false << true;
    QTest::newRow("lock waits at the increment")
        << false << QByteArray("UPDATE `BsNumberInc`") << true << false;
    QTest::newRow("creation, deadlocks")
        << true << QByteArray("INSERT INTO `BsNumberInc`") << false << true;
    QTest::newRow("creation, lock waits")
        << true << QByteArray("INSERT INTO `BsNumberInc`") << true << false;
}

void TestCNumberCounter::conflictsAnsweredSlowly()
{
    QFETCH(bool, create);
    QFETCH(QByteArray, statement);
    QFETCH(bool, lockWait);
    QFETCH(bool, drawn);
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    // Ten answers of 0.7 s: together past the bound of the waits.
    constexpr int Answers = 10;
    constexpr int DelayMs = 700;
    static_assert(Answers * DelayMs > CSqlConnection::LockWaitSeconds * 1000);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestDb db(VxTestDatabases::MariaDB);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(c.exec({insertCounter(QStringLiteral("Akte"), 0, 5)}));
    CNumberCounter numbers(c.connection(), c.driver());
    const QString counter = create ? QStringLiteral("Neu") : QStringLiteral("Akte");

    cutter.answerWithError(statement,
                           lockWait ? VxSessionCutter::LockWaitTimeout : VxSessionCutter::Deadlock,
                           Answers, DelayMs);
    QString refused;
    try {
        if (create)
            numbers.EnsureCounter(counter, false);
        else
            QCOMPARE(numbers.GetNextNumber(counter, false), 6);
    } catch (const VxError &error) {
        refused = error.message();
    }
    QVERIFY(!c.connection().InTransaction());
    if (drawn) {
        QCOMPARE(refused, QString());
        QCOMPARE(cutter.errorsAnswered(), Answers);
        QCOMPARE(counterValue(c, counter, 0), create ? 0 : 6);
        return;
    }
    QCOMPARE(refused, QStringLiteral("Die nächste Nummer des Zählers „%1“ konnte nicht vergeben "
                                     "werden: Andere Benutzer haben gleichzeitig Nummern "
                                     "vergeben. Bitte versuchen Sie es erneut.")
                          .arg(counter));
    // Ended by the bound, before the conflicts stopped.
    QVERIFY2(cutter.errorsAnswered() < Answers,
             qPrintable(QString::number(cutter.errorsAnswered())));
    QCOMPARE(counterValue(c, counter, 0), create ? -1 : 5);
}

// A burst of writers on one counter row, as on a busy cluster: conflicts told at once, many more
// in a row than a few attempts would take, are drawn again until they stop, as long as the draw
// has not taken its bound in all; past the bound it is refused with the counter's own words.
void TestCNumberCounter::conflictsInARow_data()
{
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("40 deadlocks in a row") << 40 << CNumberCounter::DefaultConflictBoundMs << true;
    QTest::newRow("deadlocks past the bound") << 100000 << 1500 << false;
}

void TestCNumberCounter::conflictsInARow()
{
    QFETCH(int, conflicts);
    QFETCH(int, boundMs);
    QFETCH(bool, drawn);
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    RelayedCounter relayed;
    QVERIFY(relayed.ready);
    VxSessionCutter &cutter = relayed.cutter;
    const VxTestConnection &c = *relayed.c;
    CNumberCounter numbers(c.connection(), c.driver());
    numbers.SetConflictBoundMs(boundMs);

    cutter.answerWithError("UPDATE `BsNumberInc`", VxSessionCutter::Deadlock, conflicts, 0);
    QString refused;
    bool conflict = false;
    try {
        QCOMPARE(numbers.GetNextNumber(QStringLiteral("Akte"), false), 6);
    } catch (const VxConflictError &error) {
        conflict = true;
        refused = error.message();
    } catch (const VxError &error) {
        refused = error.message();
    }
    QVERIFY(!c.connection().InTransaction());
    if (drawn) {
        QCOMPARE(refused, QString());
        QCOMPARE(cutter.errorsAnswered(), conflicts);
        QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 6);
        return;
    }
    QCOMPARE(refused, QStringLiteral("Die nächste Nummer des Zählers „Akte“ konnte nicht "
                                     "vergeben werden: Andere Benutzer haben gleichzeitig Nummern "
                                     "vergeben. Bitte versuchen Sie es erneut."));
    QVERIFY(conflict);
    QCOMPARE(counterValue(c, QStringLiteral("Akte"), 0), 5);
}

#include "tst_cnumbercounter.moc"
