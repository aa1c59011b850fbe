// How long the program waits on the server, and what happens to a session that is gone, on
// MariaDB: a connection whose network stops carrying anything ends after its answer bound, the
// other adviser waiting on its locks meanwhile for a few seconds only; a read that finds its
// session lost runs again on a new one, anything else does not; and a lost session is ended
// only on the server it was opened on.
#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CDriverInfoMySQL.h"
#include "sql/CSchemaInstaller.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTable.h"

#include "SessionWaitsFixture.h"
#include "VxErrorText.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace SessionWaits;

namespace {

std::unique_ptr<CDbTable> openKunden()
{
    auto t = CDbTable::CreateForTable(Kunde);
    t->SelectAllColumns(true);
    t->SortBy(QStringLiteral("KId"));
    t->Reopen();
    return t;
}

// A raw session on a server's socket, as another program holds it.
QSqlDatabase rawSession(const QString &name, const QString &socket)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socket);
    db.setUserName(QStringLiteral("vxtest"));
    db.setPassword(QStringLiteral("vxtest"));
    db.open();
    return db;
}

// The connection opened anew with a bound of its parameters set to `seconds`.
void reopenWith(CSqlConnection &connection, const QString &param, int seconds)
{
    connection.Close();
    connection.SetParamValue(param, QString::number(seconds));
    connection.Open();
}

qint64 number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

using Lose = std::function<void()>;
using Loss = std::function<bool(VxTestAppDatabase &)>;
using Action = std::function<QString(CSqlConnection &, CDbTable &, const Lose &)>;

} // namespace

class TestSessionWaits : public QObject
{
    Q_OBJECT
private slots:
    void frozenNetworkEndsWithinTheBound();
    void lostSessionRunsReadsAgainOnly_data();
    void lostSessionRunsReadsAgainOnly();
    void lostSessionEndedOnItsOwnServerOnly();
    void resultCutInItsRowsIsALostSession();
    void idleTransactionEndedByTheServer_data();
    void idleTransactionEndedByTheServer();
};

// How the first adviser's unit is left with its row locked on the server.
enum class Left {
    HalfOpen, // its COMMIT never arrived, the program's side of the network gone
    Idle,     // the program pauses inside its unit
    // Not the program: another client (an administrator's) left idle inside its transaction
    // after a SELECT ... FOR UPDATE, with no idle bound of its session.
    OtherClient,
};
Q_DECLARE_METATYPE(Left)

// A connection whose network stops carrying anything at the unit's COMMIT (nothing reaches the
// server, nothing comes back, nothing is closed): the program gives up after its answer bound
// and learns from the database, on a new session that ends the old one, that nothing is stored;
// the other adviser, saving the same row meanwhile, is told of the conflict after a few seconds
// each time, never after the server's default of 50. The relay ends the frozen session itself
// after a generous limit: reaching it fails the test instead of hanging it.
void TestSessionWaits::frozenNetworkEndsWithinTheBound()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    constexpr int Bound = 15;  // seconds: the smallest answer bound a connection takes
    constexpr int Limit = 120; // seconds: the relay's own release
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstSwKunde (KId, KName) VALUES (1, 'Anders')"}));
    CSqlConnection &connection = app.connection();
    reopenWith(connection, QStringLiteral("ReadTimeout"), Bound);
    QCOMPARE(connection.AnswerBoundSeconds(), Bound);

    auto kunden = openKunden();
    QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
    kunden->StartTransaction();
    kunden->Edit();
    kunden->FieldByName("KName").SetValue(QStringLiteral("Berg"));
    kunden->Post();
    cutter.onlyAfter("UPDATE TstSwKunde");
    cutter.freezeAt("COMMIT", Limit * 1000);

    // The other adviser saves the same row twice while the first one's COMMIT hangs: its own
    // program, its own connection.
    std::atomic<bool> otherDone = false;
    QStringList otherTold;
    QList<qint64> otherWaits;
    const QString databaseName = app.testDb().databaseName();
    std::thread other([&] {
        {
            VxTestConnection b(VxTestDatabases::MariaDB, databaseName);
            QElapsedTimer frozen;
            frozen.start();
            while (cutter.frozen() == 0 && frozen.elapsed() < 30000)
                QThread::msleep(10);
            for (int save = 0; save < 2; ++save) {
                QElapsedTimer waited;
                waited.start();
                otherTold << VxErrorText([&b] {
                    b.connection().Run(
                        QStringLiteral("UPDATE TstSwKunde SET KName = 'Claus' WHERE KId = 1"));
                });
                otherWaits << waited.elapsed();
            }
        }
        otherDone = true;
    });
    QElapsedTimer clock;
    clock.start();
    const QString told = VxErrorText([&] { kunden->CommitTransaction(); });
    const qint64 waited = clock.elapsed();
    other.join();
    cutter.disarm();

    QVERIFY2(!cutter.limitReached(), "the program waited for the frozen session without end");
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(waited >= (Bound - 1) * 1000 && waited < (Bound + 30) * 1000,
             qPrintable(QString::number(waited)));
    QVERIFY2(told.contains(QStringLiteral("nicht gespeichert")) &&
                 !told.contains(QStringLiteral("nicht feststellen")),
             qPrintable(told));
    // The new session ended the old one at the server: its locks are gone.
    QTRY_COMPARE_WITH_TIMEOUT(cutter.frozen(), 0, 10000);
    QVERIFY(!cutter.serverSideLeftOpen());

    QVERIFY(otherDone);
    QCOMPARE(otherTold.size(), 2);
    for (int save = 0; save < 2; ++save) {
        QCOMPARE(otherTold.at(save),
                 CSqlConnection::HeldRowMessage(CDriverInfoMySQL::DefaultIdleTransactionSeconds));
        QVERIFY2(otherWaits.at(save) < 3 * CSqlConnection::LockWaitSeconds * 1000,
                 qPrintable(QString::number(otherWaits.at(save))));
    }
    QCOMPARE(storedName(app), QStringLiteral("Anders"));

    // Saved again, the input kept: stored at once.
    kunden->CommitTransaction();
    QCOMPARE(storedName(app), QStringLiteral("Berg"));

    // A write of its own, outside a transaction, that gets no answer: the program cannot know
    // whether the server did it, and says so after the bound.
    cutter.freezeAt("SET KName = 'Dora'", Limit * 1000);
    clock.restart();
    QString unknown;
    try {
        connection.Run(QStringLiteral("UPDATE TstSwKunde SET KName = 'Dora' WHERE KId = 1"));
    } catch (const VxSaveOutcomeUnknownError &error) {
        unknown = error.message();
    } catch (const VxError &error) {
        unknown = QStringLiteral("(not unknown) ") + error.message();
    }
    QVERIFY2(!cutter.limitReached(), "the program waited for the frozen session without end");
    QVERIFY2(clock.elapsed() < (Bound + 30) * 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(unknown, CSqlConnection::NoAnswerMessage());
}

void TestSessionWaits::lostSessionRunsReadsAgainOnly_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("answer"); // what the action gives on a new session
    QTest::addColumn<bool>("runAgain");  // false: the loss is told
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    const Loss killed = [](VxTestAppDatabase &app) { return app.killSession(); };
    const Loss timedOut = [](VxTestAppDatabase &app) { return app.timeOutSession(); };
    // Each action loses its session where the row says (`lose`), before its statement.
    const Action reopen = [](CSqlConnection &, CDbTable &t, const Lose &lose) {
        lose();
        t.Reopen();
        return t.FieldByName("KName").AsString();
    };
    const Action select = [](CSqlConnection &c, CDbTable &, const Lose &lose) {
        lose();
        QSqlQuery q = c.Run(QStringLiteral("SELECT KName FROM TstSwKunde WHERE KId = 1"));
        return q.next() ? q.value(0).toString() : QString();
    };
    const Action catalogue = [](CSqlConnection &, CDbTable &, const Lose &lose) {
        // The catalogue is read once a connection; forgotten, it is read after the loss.
        GetAppManager()->RequireDriverInfo().ClearCatalogueCache();
        lose();
        return CDbTable::CreateForTable(Kunde, false, false)->PrimaryKeys().join(u',');
    };
    const Action write = [](CSqlConnection &c, CDbTable &, const Lose &lose) {
        lose();
        c.ExecuteDirect(QStringLiteral("UPDATE TstSwKunde SET KName = 'Anders' WHERE KId = 1"));
        return QStringLiteral("geschrieben");
    };
    const Action readInTransaction = [](CSqlConnection &c, CDbTable &t, const Lose &lose) {
        CDbServerTransaction unit(c);
        lose();
        t.Reopen();
        unit.Commit();
        return t.FieldByName("KName").AsString();
    };
    const Action underSessionLock = [](CSqlConnection &c, CDbTable &t, const Lose &lose) {
        c.HoldSessionState(true);
        const QString refused = VxErrorText([&t, &lose] {
            lose();
            t.Reopen();
        });
        c.HoldSessionState(false);
        if (!refused.isEmpty())
            throw VxError(refused);
        return t.FieldByName("KName").AsString();
    };
    for (const auto &[name, loss] : {std::pair{"killed", killed}, {"idle timeout", timedOut}}) {
        QTest::addRow("%s: a table read", name) << loss << reopen << "Anders" << true;
        QTest::addRow("%s: a statement's read", name) << loss << select << "Anders" << true;
        QTest::addRow("%s: the catalogue", name) << loss << catalogue << "KId" << true;
        QTest::addRow("%s: a write", name) << loss << write << "geschrieben" << false;
        QTest::addRow("%s: a read inside a server transaction", name)
            << loss << readInTransaction << "Anders" << false;
        QTest::addRow("%s: a read under a lock of the session", name)
            << loss << underSessionLock << "Anders" << false;
    }
}

// The first action after the server ended the session (a KILL, the idle timeout): a read with
// nothing tied to the lost session runs again on a new session, unseen; a write, a read inside
// a server transaction and a read while the session holds a lock of its own tell the loss, and
// the next action runs on a new session.
void TestSessionWaits::lostSessionRunsReadsAgainOnly()
{
    QFETCH(Loss, loss);
    QFETCH(Action, action);
    QFETCH(QString, answer);
    QFETCH(bool, runAgain);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstSwKunde (KId, KName) VALUES (1, 'Anders')"}));
    CSqlConnection &connection = app.connection();
    auto kunden = openKunden();
    const quint64 session = connection.SessionNumber();
    bool lost = false;
    const Lose lose = [&] {
        if (!lost)
            lost = loss(app);
    };
    QString told;
    QString answered;
    try {
        answered = action(connection, *kunden, lose);
    } catch (const VxError &error) {
        told = error.message();
    }
    QVERIFY(lost);
    if (runAgain) {
        QCOMPARE(told, QString());
        QCOMPARE(answered, answer);
    } else {
        QCOMPARE(told, CSqlConnection::SessionLostMessage());
        QVERIFY(connection.SessionLost());
        QCOMPARE(action(connection, *kunden, lose), answer);
    }
    QVERIFY(connection.SessionNumber() > session);
    QVERIFY(!connection.SessionLost());
}

// Behind one address in front of two servers started in the same second, the program's new
// session lands on the other server, where the lost session's number is another adviser's live
// session: it stays. The servers tell themselves apart by more than their start.
void TestSessionWaits::lostSessionEndedOnItsOwnServerOnly()
{
    std::unique_ptr<VxOwnMariaDbServer> first;
    std::unique_ptr<VxOwnMariaDbServer> second;
    qint64 starts[2] = {0, 0};
    const QString startSql = QStringLiteral("SELECT UNIX_TIMESTAMP() - CAST(VARIABLE_VALUE AS "
                                            "SIGNED) FROM information_schema.GLOBAL_STATUS "
                                            "WHERE VARIABLE_NAME = 'UPTIME'");
    // Set up one after the other, then started again side by side, so that they may start in
    // the same second.
    first = std::make_unique<VxOwnMariaDbServer>();
    second = std::make_unique<VxOwnMariaDbServer>();
    bool agree = false;
    for (int attempt = 0; attempt < 3 && !agree; ++attempt) {
        first->stop();
        second->stop();
        std::thread starter([&second] { second->start(); });
        first->start();
        starter.join();
        if (!first->running() || !second->running())
            QSKIP(
                qPrintable(QStringLiteral("LOUD SKIP: no own MariaDB servers could be started: ") +
                           first->log() + second->log()));
        for (int i = 0; i < 2; ++i) {
            QSqlDatabase db = rawSession(QStringLiteral("start%1_%2").arg(attempt).arg(i),
                                         (i == 0 ? first : second)->socket());
            starts[i] = number(db, startSql);
            db.close();
        }
        agree = starts[0] > 0 && qAbs(starts[0] - starts[1]) <= 1;
    }
    if (!agree)
        QSKIP(qPrintable(QStringLiteral("LOUD SKIP: two servers whose start seconds agree could "
                                        "not be started (%1, %2): the identity of a lost "
                                        "session is not tested")
                             .arg(starts[0])
                             .arg(starts[1])));

    if (DriverInfoClassDefs().isEmpty())
        RegisterDriverInfoClasses();
    CSqlConnection connection;
    std::unique_ptr<CDriverInfo> driver = CreateDriverInfo(&connection, QStringLiteral("MySQL"));
    connection.SetParams({QStringLiteral("User_Name=vxtest"), QStringLiteral("Password=vxtest"),
                          QStringLiteral("Socket=") + first->socket()});
    // The program's session on the first server gets a number the second has not given yet;
    // the other adviser's session on the second server gets that number.
    QSqlDatabase probe = rawSession(QStringLiteral("probe"), second->socket());
    const qint64 secondNext = number(probe, QStringLiteral("SELECT CONNECTION_ID()")) + 1;
    probe.close();
    connection.Open();
    for (int i = 0; i < 50 && connection.SessionIdentity().id <= secondNext; ++i) {
        connection.Close();
        connection.Open();
    }
    const SqlSessionIdentity lost = connection.SessionIdentity();
    QVERIFY2(lost.IsKnown(), "the session's identity is not known");
    QSqlDatabase adviser;
    for (int i = 0; i < 200; ++i) {
        adviser = rawSession(QStringLiteral("adviser%1").arg(i), second->socket());
        const qint64 id = number(adviser, QStringLiteral("SELECT CONNECTION_ID()"));
        if (id >= lost.id)
            break;
        adviser.close();
    }
    if (number(adviser, QStringLiteral("SELECT CONNECTION_ID()")) != lost.id)
        QSKIP(qPrintable(QStringLiteral("LOUD SKIP: the second server gave no session the lost "
                                        "session's number %1: the identity of a lost session is "
                                        "not tested")
                             .arg(lost.id)));

    // The program's session ends on the first server; the address now leads to the second.
    QSqlDatabase admin = rawSession(QStringLiteral("admin"), first->socket());
    QVERIFY(QSqlQuery(admin).exec(QStringLiteral("KILL %1").arg(lost.id)));
    connection.SetParamValue(QStringLiteral("Socket"), second->socket());
    QSqlQuery read = connection.Run(QStringLiteral("SELECT 1"));
    QVERIFY(read.next());
    // The other adviser's session lives on.
    QCOMPARE(number(adviser, QStringLiteral("SELECT CONNECTION_ID()")), lost.id);
    const SqlSessionIdentity now = connection.SessionIdentity();
    // What the start and the number alone would take for the same session.
    QVERIFY(now.id > lost.id && qAbs(now.serverStart - lost.serverStart) <= 1);
    QVERIFY(!lost.SameServerRun(now));
    adviser.close();
    connection.Close();
}

// The session ends while the rows of a table's read arrive (part of the answer has come): the
// client library drops the result, and the Qt driver reports a statement without one. Told as the
// lost connection it is, never as a query that gave no rows, and nothing of the rows that came is
// shown as if it were all; read again, all rows are there.
void TestSessionWaits::resultCutInItsRowsIsALostSession()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QStringList rows;
    for (int id = 1; id <= 400; ++id)
        rows << QStringLiteral("INSERT INTO TstSwKunde (KId, KName) VALUES (%1, '%2')")
                    .arg(id)
                    .arg(QString(30, u'k'));
    QVERIFY(app.exec(rows));
    auto kunden = openKunden();
    QCOMPARE(kunden->RecordCount(), 400);

    cutter.cutAnswerOf("FROM TstSwKunde", 3000);
    const QString told = VxErrorText([&] { kunden->Reopen(); });
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(told, CSqlConnection::SessionLostMessage());
    QVERIFY(kunden->RecordCount() == 0 || kunden->RecordCount() == 400);

    kunden->Reopen();
    QCOMPARE(kunden->RecordCount(), 400);
}

void TestSessionWaits::idleTransactionEndedByTheServer_data()
{
    QTest::addColumn<Left>("left");
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("half-open after its COMMIT") << Left::HalfOpen;
    QTest::newRow("idle inside its unit") << Left::Idle;
    QTest::newRow("another client idle in its transaction") << Left::OtherClient;
}

// The first adviser's unit holds its row on the server, and the program does nothing more: its
// COMMIT went into a network that failed half-way (the server's side of the session stays
// open, the program cannot reach the server for a new one), or it pauses inside the unit. The
// server ends the idle transaction after the connection's bound (IdleTransactionTimeout), so
// the other adviser's save of the same row is stored within it, the first program doing
// nothing; meanwhile the other adviser is told that another session holds the row until it ends
// its work or ends, and that the database ends an idle session of this program after this
// computer's setting. The first program's next statement on its session meets the session lost
// and is told so; nothing of its unit is stored. Another client idle in its transaction has no
// such bound: the other adviser is refused past the program's bound with the same words, which
// promise nothing of that client, and saves once the client ends its work.
void TestSessionWaits::idleTransactionEndedByTheServer()
{
    QFETCH(Left, left);
    constexpr int IdleBound = 10; // seconds; a row is waited for LockWaitSeconds (5)
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstSwKunde (KId, KName) VALUES (1, 'Anders')"}));
    CSqlConnection &connection = app.connection();
    reopenWith(connection, QStringLiteral("IdleTransactionTimeout"), IdleBound);
    QCOMPARE(connection.SessionIdentity().idleTransactionBound, IdleBound);
    // The other adviser's program reads the same parameters.
    VxTestConnection b(VxTestDatabases::MariaDB, app.testDb().databaseName());
    reopenWith(b.connection(), QStringLiteral("IdleTransactionTimeout"), IdleBound);

    // The other adviser saves the same row until it is stored.
    QElapsedTimer clock;
    QStringList otherTold;
    qint64 storedAfter = -1;
    std::atomic<qint64> lastRefusedAt = -1;
    const auto saveOther = [&] {
        while (clock.elapsed() < 4 * IdleBound * 1000) {
            const QString told = VxErrorText([&b] {
                b.connection().Run(
                    QStringLiteral("UPDATE TstSwKunde SET KName = 'Claus' WHERE KId = 1"));
            });
            if (told.isEmpty()) {
                storedAfter = clock.elapsed();
                return;
            }
            otherTold << told;
            lastRefusedAt = clock.elapsed();
        }
    };
    std::thread other;
    const auto joined = qScopeGuard([&other] {
        if (other.joinable())
            other.join();
    });
    QString clientName;
    const auto clientGone = qScopeGuard([&clientName] {
        if (!clientName.isEmpty()) {
            QSqlDatabase::database(clientName, false).close();
            QSqlDatabase::removeDatabase(clientName);
        }
    });

    auto kunden = openKunden();
    QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
    std::unique_ptr<CDbServerTransaction> unit;
    if (left == Left::HalfOpen) {
        kunden->StartTransaction();
        kunden->Edit();
        kunden->FieldByName("KName").SetValue(QStringLiteral("Berg"));
        kunden->Post();
        cutter.onlyAfter("UPDATE TstSwKunde");
        cutter.leaveHalfOpen(true);
        cutter.refuseSessionsAfterCut();
        cutter.cutAt("COMMIT");
        clock.start();
        const QString firstTold = VxErrorText([&] { kunden->CommitTransaction(); });
        QCOMPARE(cutter.cuts(), 1);
        QVERIFY2(firstTold.contains(QStringLiteral("nicht feststellen")), qPrintable(firstTold));
        // The network is back; the first program does nothing.
        cutter.refuseSessions(false);
    } else if (left == Left::Idle) {
        unit = std::make_unique<CDbServerTransaction>(connection);
        connection.Run(QStringLiteral("UPDATE TstSwKunde SET KName = 'Berg' WHERE KId = 1"));
        clock.start();
    } else {
        const QSqlDatabase client = app.testDb().openSecondConnection(QStringLiteral("client"));
        clientName = client.connectionName();
        QSqlQuery hold(client);
        QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(hold.exec(QStringLiteral("SELECT KName FROM TstSwKunde WHERE KId = 1 FOR UPDATE")));
        clock.start();
    }
    other = std::thread(saveOther);
    if (left == Left::OtherClient) {
        // Held past this program's bound; then the client ends its work.
        QTRY_VERIFY_WITH_TIMEOUT(lastRefusedAt > (IdleBound + 2) * 1000, 3 * IdleBound * 1000);
        QVERIFY(
            QSqlQuery(QSqlDatabase::database(clientName, false)).exec(QStringLiteral("COMMIT")));
    }
    other.join();

    QVERIFY2(storedAfter >= 0, qPrintable(otherTold.join(u'\n')));
    if (left == Left::OtherClient)
        QVERIFY2(storedAfter > (IdleBound + 2) * 1000, qPrintable(QString::number(storedAfter)));
    else
        QVERIFY2(storedAfter < (IdleBound + 5) * 1000, qPrintable(QString::number(storedAfter)));
    QVERIFY2(!otherTold.isEmpty(), qPrintable(QString::number(storedAfter)));
    for (const QString &told : std::as_const(otherTold))
        QCOMPARE(told, QStringLiteral("Der Datensatz wird gerade von einer anderen Sitzung "
                                      "gehalten. Es wurde nichts gespeichert, Ihre Eingaben sind "
                                      "erhalten. Die Datenbank gibt ihn frei, sobald jene Sitzung "
                                      "ihre Arbeit abschließt oder endet; eine Sitzung dieses "
                                      "Programms, die nichts mehr tut, beendet die Datenbank bei "
                                      "der Einstellung dieses Arbeitsplatzes nach 10 Sekunden. "
                                      "Speichern Sie danach erneut."));
    QCOMPARE(storedName(app), QStringLiteral("Claus"));
    if (left == Left::OtherClient)
        return;

    // The first program acts again. Saved again, its input kept, the unit finds the other
    // adviser's change on a new session; inside its unit, its next statement meets the session
    // the server ended and is told so.
    if (left == Left::HalfOpen) {
        const QString told = VxErrorText([&] { kunden->CommitTransaction(); });
        QVERIFY2(told.contains(QStringLiteral("von einem anderen Benutzer geändert")) &&
                     told.contains(QStringLiteral("nicht gespeichert")),
                 qPrintable(told));
    } else {
        QCOMPARE(VxErrorText([&] {
                     connection.Run(
                         QStringLiteral("UPDATE TstSwKunde SET KName = 'Dora' WHERE KId = 1"));
                 }),
                 CSqlConnection::SessionLostMessage());
        unit.reset();
    }
    QCOMPARE(storedName(app), QStringLiteral("Claus"));
}

QTEST_MAIN(TestSessionWaits)
#include "tst_sessionwaits.moc"
