// The mark of a program run: every writing transaction of the run sets the run's row to its
// own number inside itself, and a write whose answer was lost is told stored, not stored or
// still unknown by one fencing transaction on a new session that reads that row, never by
// comparing the values the rows hold now: a unit that wrote a row twice, and a row another
// adviser changed since, are told what the mark says. Counted from a second connection.
#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CoreSchema.h"
#include "table/CDbRunMark.h"
#include "table/CDbTable.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLog.h"

#include "VxErrorText.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

const QString Kunde = QStringLiteral("TstMkKunde");

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("RunMarkTests"), 1);
    schema.AddTable(Kunde)
        .Column({QStringLiteral("KId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KName"), CDbType::Text(40), true})
        .Column({QStringLiteral("KOrt"), CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("KId")});
    return schema;
}

std::unique_ptr<CDbTable> openKunden()
{
    auto t = CDbTable::CreateForTable(Kunde);
    t->SelectAllColumns(true);
    t->SortBy(QStringLiteral("KId"));
    t->Reopen();
    return t;
}

// A unit begun with a new row, 3 "Claus", posted into it.
void startUnitWithClaus(CDbTable &kunden)
{
    kunden.StartTransaction();
    kunden.Append();
    kunden.FieldByName("KId").SetValue(3);
    kunden.FieldByName("KName").SetValue(QStringLiteral("Claus"));
    kunden.Post();
}

// Row 1 "Anders" changed to "Andersen" and posted on its own, the COMMIT's answer lost as the
// server goes away (sessions refused from then on): told that the outcome is not known.
void postChangeUnanswered(VxSessionCutter &cutter, CDbTable &kunden)
{
    QVERIFY(kunden.Locate(QStringLiteral("KId"), 1));
    kunden.Edit();
    kunden.FieldByName("KName").SetValue(QStringLiteral("Andersen"));
    cutter.onlyAfter("UPDATE TstMkKunde");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    const QString unknown = VxErrorText([&] { kunden.Post(); });
    QVERIFY2(unknown.contains(QStringLiteral("nicht feststellen")), qPrintable(unknown));
}

// What another program sees, on a connection of its own (through the relay where one is set:
// the program's own session may be the one cut).
QVariant valueSeen(const VxTestDb &db, const QString &sql, const QVariantList &binds = {})
{
    static int connections = 0;
    QSqlDatabase other = db.openSecondConnection(QStringLiteral("seen%1").arg(++connections));
    QSqlQuery q(other);
    q.prepare(sql);
    for (const QVariant &value : binds)
        q.addBindValue(value);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

qint64 markOfRun(const VxTestDb &db, const QString &run)
{
    return valueSeen(db,
                     QStringLiteral("SELECT BsRunMarkNumber FROM BsRunMark WHERE BsRunMarkRun = ?"),
                     {run})
        .toLongLong();
}

bool sessionListed(const VxTestDb &db, qint64 id)
{
    return valueSeen(db,
                     QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                    "WHERE ID = ?"),
                     {id})
               .toInt() > 0;
}

// The shapes of a unit whose COMMIT goes without its answer.
enum class UnitShape {
    Inserted,        // a new row
    InsertedChanged, // a new row, changed again before the save
    InsertedDeleted, // a new row, deleted again before the save
};

// What happens to the COMMIT.
enum class CommitLoss {
    AnswerLost,      // the server committed, the program never learns it
    NotSent,         // the session ends instead of sending it
    NotSentHalfOpen, // the same, the server's side left open with the transaction
    // Half-open, and the new session's first end of the old one refused: the fence meets the
    // old transaction's lock, waits, and runs again once the old session is ended.
    NotSentHalfOpenEndRefused,
};

} // namespace

Q_DECLARE_METATYPE(UnitShape)
Q_DECLARE_METATYPE(CommitLoss)

class TestCDbRunMark : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterDbTableLog(); }
    void cleanup() { ResetChangeLogSettings(); }
    void oneMarkRowPerRun_data() { VxTestDatabases::addRows(); }
    void oneMarkRowPerRun();
    void lostCommitToldByTheMark_data();
    void lostCommitToldByTheMark();
    void laterChangeOfAnotherAdviserLeavesTheSaveStored();
    void commitCalledAgainSettlesFirst_data();
    void commitCalledAgainSettlesFirst();
    void changeWhoseMarkIsGoneIsNotSentAgain();
};

// One row per run, however many saves: each save sets it to its own next number, a number draw
// none. The rows of runs not seen for weeks go at login; rows of other runs seen within the
// keep time (another adviser's, this program's login before, a run not seen for a week) stay.
// On SQLite no mark is written at all.
void TestCDbRunMark::oneMarkRowPerRun()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    if (!app.isMariaDb()) {
        QVERIFY(!CDbRunMark::Of(app.connection()));
        auto kunden = openKunden();
        kunden->Append();
        kunden->FieldByName("KId").SetValue(1);
        kunden->FieldByName("KName").SetValue(QStringLiteral("Anders"));
        kunden->Post();
        QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM BsRunMark").toInt(), 0);
        return;
    }
    // Another adviser's run, busy yesterday, a run not seen for a week, and one not seen for
    // longer than the keep time.
    QVERIFY(app.exec(
        {"INSERT INTO BsRunMark (BsRunMarkRun, BsRunMarkNumber, BsRunMarkFence, "
         "BsRunMarkTime) VALUES ('gestern', 17, 0, NOW() - INTERVAL 1 DAY)",
         "INSERT INTO BsRunMark (BsRunMarkRun, BsRunMarkNumber, BsRunMarkFence, "
         "BsRunMarkTime) VALUES ('vorige-woche', 4, 0, NOW() - INTERVAL 7 DAY)",
         QStringLiteral("INSERT INTO BsRunMark (BsRunMarkRun, BsRunMarkNumber, BsRunMarkFence, "
                        "BsRunMarkTime) VALUES ('verschollen', 9, 0, NOW() - INTERVAL %1 DAY)")
             .arg(CDbRunMark::KeptDays + 1)}));
    // Logged in again, as a new run.
    const QString firstRun = CDbRunMark::Of(app.connection())->Run();
    CDbRunMark::Begin(app.connection(), *GetAppManager()->DriverInfo());
    const CDbRunMark *mark = CDbRunMark::Of(app.connection());
    QVERIFY(mark);
    const QString run = mark->Run();
    QVERIFY(run != firstRun);
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM BsRunMark").toInt(), 4);
    QCOMPARE(
        valueSeen(app.testDb(), "SELECT COUNT(*) FROM BsRunMark WHERE BsRunMarkRun = 'verschollen'")
            .toInt(),
        0);

    // 1,000 saves: units of a new row and its change, and changes posted on their own.
    auto kunden = openKunden();
    for (int i = 1; i <= 500; ++i) {
        kunden->StartTransaction();
        kunden->Append();
        kunden->FieldByName("KId").SetValue(i);
        kunden->FieldByName("KName").SetValue(QStringLiteral("Kunde %1").arg(i));
        kunden->Post();
        kunden->Edit();
        kunden->FieldByName("KOrt").SetValue(QStringLiteral("Kiel"));
        kunden->Post();
        kunden->CommitTransaction();
        kunden->Edit();
        kunden->FieldByName("KOrt").SetValue(QStringLiteral("Husum"));
        kunden->Post();
    }
    QCOMPARE(
        valueSeen(app.testDb(), "SELECT COUNT(*) FROM TstMkKunde WHERE KOrt = 'Husum'").toInt(),
        500);
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM BsRunMark").toInt(), 4);
    QCOMPARE(markOfRun(app.testDb(), run), 1000);
    QCOMPARE(markOfRun(app.testDb(), firstRun), 0);
    QCOMPARE(markOfRun(app.testDb(), QStringLiteral("gestern")), 17);
    QCOMPARE(markOfRun(app.testDb(), QStringLiteral("vorige-woche")), 4);
}

void TestCDbRunMark::lostCommitToldByTheMark_data()
{
    QTest::addColumn<UnitShape>("shape");
    QTest::addColumn<CommitLoss>("loss");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    QTest::newRow("new row, answer lost") << UnitShape::Inserted << CommitLoss::AnswerLost;
    QTest::newRow("new row changed again, answer lost")
        << UnitShape::InsertedChanged << CommitLoss::AnswerLost;
    QTest::newRow("new row deleted again, answer lost")
        << UnitShape::InsertedDeleted << CommitLoss::AnswerLost;
    QTest::newRow("new row changed again, COMMIT not sent, session ended")
        << UnitShape::InsertedChanged << CommitLoss::NotSent;
    QTest::newRow("new row changed again, COMMIT not sent, half-open")
        << UnitShape::InsertedChanged << CommitLoss::NotSentHalfOpen;
    QTest::newRow("new row changed again, COMMIT not sent, half-open, not ended at once")
        << UnitShape::InsertedChanged << CommitLoss::NotSentHalfOpenEndRefused;
}

// A unit whose COMMIT goes without its answer is settled at once by the fence: the run's mark
// holds the unit's number (stored, told so, nothing to save again) or the number before it
// (not stored, the input kept, the next save stores it once). A session left half-open with
// the unit's transaction still open is ended on its server, and the fence, which waits for
// the transaction's end, answers; it is never told as unknown. Where the new session cannot end
// the old one at once, the fence meets the old transaction's lock and waits until the lock
// wait ends; the old session is ended then, and the fence's second attempt answers.
void TestCDbRunMark::lostCommitToldByTheMark()
{
    QFETCH(UnitShape, shape);
    QFETCH(CommitLoss, loss);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    const QString run = CDbRunMark::Of(app.connection())->Run();
    const qint64 before = markOfRun(app.testDb(), run);
    auto kunden = openKunden();

    startUnitWithClaus(*kunden);
    if (shape == UnitShape::InsertedChanged) {
        kunden->Edit();
        kunden->FieldByName("KName").SetValue(QStringLiteral("Clausen"));
        kunden->Post();
    } else if (shape == UnitShape::InsertedDeleted) {
        kunden->Delete();
    }
    const qint64 session = app.sessionId();
    const auto fences = [&] {
        return valueSeen(app.testDb(),
                         QStringLiteral("SELECT BsRunMarkFence FROM BsRunMark WHERE "
                                        "BsRunMarkRun = ?"),
                         {run})
            .toInt();
    };
    const int fencesBefore = fences();
    cutter.leaveHalfOpen(loss == CommitLoss::NotSentHalfOpen ||
                         loss == CommitLoss::NotSentHalfOpenEndRefused);
    if (loss == CommitLoss::NotSentHalfOpenEndRefused)
        cutter.answerWithError("KILL CONNECTION", {1095, "HY000", "You are not owner of thread"}, 1,
                               0);
    cutter.onlyAfter("INSERT INTO TstMkKunde");
    if (loss == CommitLoss::AnswerLost)
        cutter.dropAnswerTo("COMMIT");
    else
        cutter.cutAt("COMMIT");
    const QString told = VxErrorText([&] { kunden->CommitTransaction(); });
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    const int rows = valueSeen(app.testDb(), "SELECT COUNT(*) FROM TstMkKunde").toInt();

    if (loss == CommitLoss::AnswerLost) {
        QVERIFY2(told.startsWith(QStringLiteral("Der Datensatz ist gespeichert.")) &&
                     !told.contains(QStringLiteral("anderen Benutzer")),
                 qPrintable(told));
        QVERIFY(!kunden->InTransaction());
        QCOMPARE(markOfRun(app.testDb(), run), before + 1);
        QCOMPARE(rows, shape == UnitShape::InsertedDeleted ? 0 : 1);
        if (shape == UnitShape::InsertedChanged)
            QCOMPARE(
                valueSeen(app.testDb(), "SELECT KName FROM TstMkKunde WHERE KId = 3").toString(),
                QStringLiteral("Clausen"));
        return;
    }
    QVERIFY2(told.contains(QStringLiteral("nicht gespeichert")) &&
                 !told.contains(QStringLiteral("feststellen")),
             qPrintable(told));
    QCOMPARE(rows, 0);
    QCOMPARE(markOfRun(app.testDb(), run), before);
    // One fence committed; where the old session's first end was refused, that fence is the
    // second attempt, after the wait for the old transaction's lock.
    QCOMPARE(fences(), fencesBefore + 1);
    QCOMPARE(cutter.errorsAnswered(), loss == CommitLoss::NotSentHalfOpenEndRefused ? 1 : 0);
    // The half-open session is gone from its server: its transaction can never commit.
    QTRY_VERIFY_WITH_TIMEOUT(!sessionListed(app.testDb(), session), 10000);
    // Saved again: stored once, with the last values.
    QVERIFY(kunden->InTransaction());
    QCOMPARE(VxErrorText([&] { kunden->CommitTransaction(); }), QString());
    QCOMPARE(valueSeen(app.testDb(), "SELECT KName FROM TstMkKunde WHERE KId = 3").toString(),
             QStringLiteral("Clausen"));
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM TstMkKunde").toInt(), 1);
}

// A change whose answer was lost while the server went away; another adviser, who still
// reaches the server, changes the same row since. Once the server is back, the mark tells that
// the first save is stored (never "not stored" because the row holds other values now), and
// the next save of the record meets the ordinary conflict of a row changed by another user.
void TestCDbRunMark::laterChangeOfAnotherAdviserLeavesTheSaveStored()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    // Logged: the change is a transaction of its own also where no mark is written.
    app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
    ResetChangeLogSettings();
    QVERIFY(app.exec({"INSERT INTO TstMkKunde (KId, KName, KOrt) VALUES (1, 'Anders', 'Kiel')"}));
    auto kunden = openKunden();
    postChangeUnanswered(cutter, *kunden);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(kunden->IsEditing());
    QCOMPARE(kunden->SettleUnknownOutcome(), CDbTable::SavedOutcome::Unknown);

    // The other adviser reaches the server: reads the row and changes it.
    {
        VxScopedEnv direct;
        direct.set("VX_TEST_MYSQL_SOCKET", server);
        QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("adviserB"));
        QSqlQuery q(other);
        QVERIFY(q.exec("SELECT KName FROM TstMkKunde WHERE KId = 1") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Andersen"));
        QVERIFY(q.exec("UPDATE TstMkKunde SET KName = 'Andresen' WHERE KId = 1"));
    }
    cutter.refuseSessions(false);
    cutter.disarm();
    QCOMPARE(kunden->SettleUnknownOutcome(), CDbTable::SavedOutcome::Stored);
    QVERIFY(kunden->IsEditing());
    kunden->FieldByName("KOrt").SetValue(QStringLiteral("Bonn"));
    const QString conflict = VxErrorText([&] { kunden->Post(); });
    QVERIFY2(conflict.contains(QStringLiteral("von einem anderen Benutzer geändert")),
             qPrintable(conflict));
    QCOMPARE(valueSeen(app.testDb(), "SELECT KName FROM TstMkKunde WHERE KId = 1").toString(),
             QStringLiteral("Andresen"));
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM TstMkKunde WHERE KOrt = 'Bonn'").toInt(),
             0);
}

void TestCDbRunMark::commitCalledAgainSettlesFirst_data()
{
    QTest::addColumn<bool>("stored");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    QTest::newRow("answer lost, stored") << true;
    QTest::newRow("COMMIT not sent, not stored") << false;
}

// A unit whose COMMIT lost its answer while the server went away, committed again by its caller
// once the server is back, with no post in between: its outcome is settled first, as a post
// settles it. Stored: nothing is sent again (no duplicate key), and the caller learns that it
// was stored before; not stored: the unit is sent, and stored once.
void TestCDbRunMark::commitCalledAgainSettlesFirst()
{
    QFETCH(bool, stored);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    auto kunden = openKunden();
    startUnitWithClaus(*kunden);
    cutter.onlyAfter("INSERT INTO TstMkKunde");
    if (stored)
        cutter.dropAnswerTo("COMMIT");
    else
        cutter.cutAt("COMMIT");
    cutter.refuseSessionsAfterCut();
    const QString unknown = VxErrorText([&] { kunden->CommitTransaction(); });
    QVERIFY2(unknown.contains(QStringLiteral("nicht feststellen")), qPrintable(unknown));
    QVERIFY(kunden->InTransaction());

    cutter.refuseSessions(false);
    cutter.disarm();
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM TstMkKunde").toInt(), stored ? 1 : 0);
    const QString told = VxErrorText([&] { kunden->CommitTransaction(); });
    if (stored)
        QVERIFY2(told.startsWith(QStringLiteral("Der Datensatz ist gespeichert.")) &&
                     told.contains(QStringLiteral("beim vorigen Speichern")),
                 qPrintable(told));
    else
        QCOMPARE(told, QString());
    QVERIFY(!kunden->InTransaction());
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM TstMkKunde").toInt(), 1);
    QCOMPARE(valueSeen(app.testDb(), "SELECT KName FROM TstMkKunde WHERE KId = 3").toString(),
             QStringLiteral("Claus"));
}

// A change posted on its own (as a person's edit posts) with the COMMIT's answer lost while the
// server is away; meanwhile another adviser's login removes the run's row, not renewed for
// longer than the keep time. Back, the record's next save can never learn whether the change is
// stored: it says so, in the words of a database that can be reached, and sends nothing again
// (which would meet the stored change as another user's), however often it is tried. The
// discard forgets that write and reads the rows again, which show the stored change; the
// table's next record is stored as any.
void TestCDbRunMark::changeWhoseMarkIsGoneIsNotSentAgain()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstMkKunde (KId, KName, KOrt) VALUES (1, 'Anders', 'Kiel')"}));
    const QString run = CDbRunMark::Of(app.connection())->Run();
    auto kunden = openKunden();
    postChangeUnanswered(cutter, *kunden);
    if (QTest::currentTestFailed())
        return;
    {
        VxScopedEnv direct;
        direct.set("VX_TEST_MYSQL_SOCKET", server);
        VxTestConnection otherLogin(app.testDb());
        QVERIFY(otherLogin.exec({QStringLiteral("UPDATE BsRunMark SET BsRunMarkTime = NOW() - "
                                                "INTERVAL %1 DAY WHERE BsRunMarkRun = '%2'")
                                     .arg(CDbRunMark::KeptDays + 1)
                                     .arg(run)}));
        CDbRunMark::Begin(otherLogin.connection(), otherLogin.driver());
    }
    cutter.refuseSessions(false);
    cutter.disarm();
    QCOMPARE(valueSeen(app.testDb(), "SELECT COUNT(*) FROM BsRunMark WHERE BsRunMarkRun = ?", {run})
                 .toInt(),
             0);

    kunden->FieldByName("KOrt").SetValue(QStringLiteral("Bonn"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const QString told = VxErrorText([&] { kunden->Post(); });
        QVERIFY2(told.contains(QStringLiteral("Die Datenbank ist erreichbar")) &&
                     told.contains(QStringLiteral("nicht mehr feststellen")) &&
                     !told.contains(QStringLiteral("anderen Benutzer")),
                 qPrintable(told));
        QVERIFY(kunden->IsEditing());
    }
    QCOMPARE(kunden->SettleUnknownOutcome(), CDbTable::SavedOutcome::Unknown);
    QCOMPARE(kunden->WhyOutcomeUnknown(), CDbRunMark::Unsettled::MarkGone);
    QCOMPARE(valueSeen(app.testDb(), "SELECT KName FROM TstMkKunde WHERE KId = 1").toString(),
             QStringLiteral("Andersen"));
    QCOMPARE(valueSeen(app.testDb(), "SELECT KOrt FROM TstMkKunde WHERE KId = 1").toString(),
             QStringLiteral("Kiel"));

    QCOMPARE(VxErrorText([&] { kunden->Cancel(); }), QString());
    QCOMPARE(kunden->State(), CDataSetState::Browse);
    QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
    QCOMPARE(kunden->FieldByName("KName").AsString(), QStringLiteral("Andersen"));
    kunden->Append();
    kunden->FieldByName("KId").SetValue(2);
    kunden->FieldByName("KName").SetValue(QStringLiteral("Brandt"));
    QCOMPARE(VxErrorText([&] { kunden->Post(); }), QString());
    QCOMPARE(valueSeen(app.testDb(), "SELECT KName FROM TstMkKunde WHERE KId = 2").toString(),
             QStringLiteral("Brandt"));
}

QTEST_MAIN(TestCDbRunMark)
#include "tst_cdbrunmark.moc"
