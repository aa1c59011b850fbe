// Writes the database refuses, on every database of the run: a foreign key refusing a deletion
// or a row is reported in German and leaves the table able to save again; a blob over the
// server's packet limit is refused before it is sent, naming both sizes, and costs neither the
// session nor any part of the unit; a session the server lost is opened again before the next
// statement, but never in the middle of a transaction it took with it.
#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CoreSchema.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"
#include "table/CDbTableArchiveMgr.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLog.h"
#include "table/CObjectInfoMgr.h"
#include "table/DbTextUtils.h"

#include "VxErrorText.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Kunde = QStringLiteral("TstRfKunde");
const QString Vertrag = QStringLiteral("TstRfVertrag");

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("RefusalTests"), 1);
    schema.AddTable(Kunde)
        .Column({QStringLiteral("KId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KName"), CDbType::Text(40), true})
        .Column({QStringLiteral("KDaten"), CDbType::Blob()})
        .Column({QStringLiteral("KOrt"), CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("KId")});
    schema.AddTable(Vertrag)
        .Column({QStringLiteral("VId"), CDbType::Integer(), true})
        .Column({QStringLiteral("VKundeId"), CDbType::Integer(), true})
        .PrimaryKey({QStringLiteral("VId")})
        .ForeignKey({QStringLiteral("FK_TstRfVertrag_Kunde"),
                     {QStringLiteral("VKundeId")},
                     Kunde,
                     {QStringLiteral("KId")}});
    AddObjectInfoSeedRows(schema, {{Vertrag, QStringLiteral("Vertrag")}});
    return schema;
}

std::unique_ptr<CDbTable> openTable(const QString &name)
{
    auto t = CDbTable::CreateForTable(name);
    t->SelectAllColumns(true);
    t->SortBy(name == Kunde ? QStringLiteral("KId") : QStringLiteral("VId"));
    t->Reopen();
    return t;
}

// What another program sees: the program's own session may be the one lost.
int count(VxTestAppDatabase &app, const QString &sql)
{
    static int connections = 0;
    QSqlDatabase other =
        app.testDb().openSecondConnection(QStringLiteral("count%1").arg(++connections));
    QSqlQuery q(other);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

} // namespace

class TestCDbTableRefusals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterDbTableLog(); }
    void cleanup() { ResetChangeLogSettings(); }
    void foreignKeyRefusalsInGerman_data() { VxTestDatabases::addRows(); }
    void foreignKeyRefusalsInGerman();
    void oversizeBlobRefusedBeforeSending_data() { VxTestDatabases::addRows(); }
    void oversizeBlobRefusedBeforeSending();
    void lostSessionOpenedBeforeNextStatement_data() { VxTestDatabases::addRows(); }
    void lostSessionOpenedBeforeNextStatement();
    void lostTransactionNeverContinuesOnNewSession_data() { VxTestDatabases::addRows(); }
    void lostTransactionNeverContinuesOnNewSession();
    void lostSessionOnEveryRoad_data();
    void lostSessionOnEveryRoad();
    void unitStoredBeforeRecognisedWhenSavedAgain_data() { VxTestDatabases::addRows(); }
    void unitStoredBeforeRecognisedWhenSavedAgain();
    void postOnItsOwnToldWhatTheDatabaseHolds_data();
    void postOnItsOwnToldWhatTheDatabaseHolds();
    void unknownOutcomeSettledByWhatWasSent_data();
    void unknownOutcomeSettledByWhatWasSent();
};

void TestCDbTableRefusals::foreignKeyRefusalsInGerman()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRfKunde (KId, KName) VALUES (1, 'Anders')",
                      "INSERT INTO TstRfKunde (KId, KName) VALUES (2, 'Berg')",
                      "INSERT INTO TstRfVertrag VALUES (10, 1)"}));
    {
        auto kunden = openTable(Kunde);
        auto vertraege = openTable(Vertrag);

        // A posted deletion, and the same inside a client transaction (run at its commit):
        // the message says what still refers to the row, by its description.
        const QString refused =
            QStringLiteral("Der Datensatz kann nicht gelöscht werden, weil noch andere "
                           "Datensätze auf ihn verweisen: Vertrag (1).");
        QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
        QCOMPARE(VxErrorText([&] { kunden->Delete(); }), refused);
        kunden->StartTransaction();
        kunden->Delete();
        const QString atCommit = VxErrorText([&] { kunden->CommitTransaction(); });
        QVERIFY2(atCommit.contains(refused), qPrintable(atCommit));
        kunden->RollbackTransaction();
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 2);

        // A row referring to a customer that is not there.
        vertraege->Append();
        vertraege->FieldByName("VId").SetValue(11);
        vertraege->FieldByName("VKundeId").SetValue(99);
        QCOMPARE(VxErrorText([&] { vertraege->Post(); }), CDbTable::ReferenceRefusedMessage);
        QVERIFY(vertraege->IsEditing());

        // Both tables save again: the row corrected, an unreferenced customer deleted.
        vertraege->FieldByName("VKundeId").SetValue(2);
        vertraege->Post();
        QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
        kunden->Edit();
        kunden->FieldByName("KName").SetValue(QStringLiteral("Anders-Berg"));
        kunden->Post();
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfVertrag WHERE VKundeId = 2"), 1);
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KName = 'Anders-Berg'"), 1);
    }
}

void TestCDbTableRefusals::oversizeBlobRefusedBeforeSending()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    CSqlConnection &connection = app.connection();
    if (app.isMariaDb())
        QVERIFY(app.limitPacketSize(1024 * 1024));
    const quint64 session = connection.SessionNumber();
    const QByteArray big(2 * 1024 * 1024, 'x');
    {
        auto kunden = openTable(Kunde);
        // Row and blob are one unit: refused, neither is stored.
        kunden->Append();
        kunden->FieldByName("KId").SetValue(1);
        kunden->FieldByName("KName").SetValue(QStringLiteral("Anders"));
        kunden->FieldByName("KDaten").SetValue(big);
        const QString message = VxErrorText([&] { kunden->Post(); });
        if (app.isMariaDb()) {
            QVERIFY2(message.startsWith(QStringLiteral("Die Daten sind zu groß")),
                     qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("2,0 MB")) &&
                         message.contains(QStringLiteral("höchstens 1,0 MB")),
                     qPrintable(message));
            QVERIFY(kunden->IsEditing());
            QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 0);
            kunden->FieldByName("KDaten").SetValue(QByteArray(1000, 'y'));
            kunden->Post();
        } else {
            QCOMPARE(message, QString()); // no limit to keep to
        }
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 1);
    }
    // Nothing too large went out: the session is the one it was.
    QVERIFY(!connection.SessionLost());
    QCOMPARE(connection.SessionNumber(), session);
}

void TestCDbTableRefusals::lostSessionOpenedBeforeNextStatement()
{
    QFETCH(QString, dbKind);
    if (dbKind != VxTestDatabases::MariaDB)
        QSKIP("an embedded database has no session to lose");
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRfKunde (KId, KName) VALUES (1, 'Anders')"}));
    auto kunden = openTable(Kunde);
    const qint64 before = app.sessionId();

    // The save that meets the lost session fails in German, says that nothing is stored (the
    // database, asked on a new session, does not hold it) and keeps the user's values.
    QVERIFY(app.killSession());
    QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
    kunden->Edit();
    kunden->FieldByName("KName").SetValue(QStringLiteral("Neu"));
    const QString refused = VxErrorText([&] { kunden->Post(); });
    QVERIFY2(CDbTable::IsRefusedSaveMessage(refused) &&
                 refused.contains(QStringLiteral("Ihre Eingaben sind erhalten")),
             qPrintable(refused));
    QVERIFY(kunden->IsEditing());

    // The next statement runs on a new session: the same save works, and so does a read.
    kunden->Post();
    QVERIFY(app.sessionId() != before);
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KName = 'Neu'"), 1);

    // A read meeting a lost session runs again on a new one, unseen.
    QVERIFY(app.killSession());
    QCOMPARE(VxErrorText([&] { kunden->Reopen(); }), QString());
    QCOMPARE(kunden->RecordCount(), 1);

    // So does a question to the database's catalogue (a table object's keys).
    const qint64 third = app.sessionId();
    QVERIFY(app.killSession());
    QCOMPARE(CDbTable::CreateForTable(Kunde, false, false)->PrimaryKeys(),
             QStringList{QStringLiteral("KId")});
    QVERIFY(app.sessionId() != third);
}

void TestCDbTableRefusals::lostTransactionNeverContinuesOnNewSession()
{
    QFETCH(QString, dbKind);
    if (dbKind != VxTestDatabases::MariaDB)
        QSKIP("an embedded database has no session to lose");
    VxTestAppDatabase app(dbKind, {testSchema()});
    CSqlConnection &connection = app.connection();
    auto kunden = openTable(Kunde);
    auto insert = [&kunden](int id) {
        CStmtBoundSql bound;
        bound.sql = QStringLiteral("INSERT INTO TstRfKunde (KId, KName) VALUES (?, 'X')");
        bound.values = {id};
        kunden->ExecuteStatement(bound, QString());
    };
    {
        CDbServerTransaction unit(connection);
        insert(1);
        QVERIFY(app.killSession());
        QCOMPARE(VxErrorText([&] { insert(2); }), CSqlConnection::SessionLostMessage());
        // The rest of the unit must not run alone on a new session.
        QCOMPARE(VxErrorText([&] { insert(3); }), CSqlConnection::SessionLostMessage());
        // Nor a catalogue question: the unit's owner hears of the loss.
        QCOMPARE(VxErrorText([] { CDbTable::CreateForTable(Kunde, false, false); }),
                 CSqlConnection::SessionLostMessage());
        QVERIFY(connection.SessionLost());
    }
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 0);

    // Once its owner has ended it, the unit can be saved again as a whole.
    {
        CDbServerTransaction unit(connection);
        insert(1);
        insert(2);
        unit.Commit();
    }
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 2);
}

namespace {

// What a road to the server gives back when it works, to compare the call after the loss with
// the call before it.
using Road = std::function<QString(VxTestAppDatabase &app, CDbTable &kunden)>;

QString saveSameTownAsColleague(VxTestAppDatabase &app, CDbTable &kunden)
{
    // Another adviser has stored the same town meanwhile (the town is not compared when
    // saving): MariaDB counts no changed row, and the write asks whether the row is still
    // there.
    kunden.SetColumnCompared(QStringLiteral("KOrt"), false);
    if (!kunden.IsEditing()) {
        kunden.Edit();
        CField &town = kunden.FieldByName("KOrt");
        const QString next =
            town.AsString() == QStringLiteral("Köln") ? QStringLiteral("Bonn") : "Köln";
        town.SetValue(next);
        QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("colleague"));
        QSqlQuery q(other);
        if (!q.exec(QStringLiteral("UPDATE TstRfKunde SET KOrt = '%1' WHERE KId = 1").arg(next)))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    kunden.Post();
    return QStringLiteral("gespeichert");
}

// A logged table's save: the change-log row follows the counter's draw at once.
QString saveTownLogged(VxTestAppDatabase &app, CDbTable &)
{
    app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
    ResetChangeLogSettings();
    auto kunden = openTable(Kunde);
    kunden->Locate(QStringLiteral("KId"), 1);
    kunden->Edit();
    CField &town = kunden->FieldByName("KOrt");
    town.SetValue(town.AsString() == QStringLiteral("Köln") ? QStringLiteral("Bonn") : "Köln");
    kunden->Post();
    return QStringLiteral("gespeichert");
}

} // namespace

// Every statement the program sends meets a lost session as a table's own statements do: a
// plain read outside a server transaction runs again on a new session, unseen; anything else
// is noted and told in German, and the next call runs on a new session; inside a unit the loss
// is told again until the unit is ended, and nothing of it runs on a new session. Each row
// makes its road's statement the first one after the loss.
void TestCDbTableRefusals::lostSessionOnEveryRoad_data()
{
    QTest::addColumn<Road>("road");
    // The statement after which the session is cut; empty: killed from a second connection.
    QTest::addColumn<QByteArray>("cutAfter");
    QTest::addColumn<bool>("inUnit");
    // The road is a write of its own that the database, asked on a new session, holds: told
    // as stored.
    QTest::addColumn<bool>("settled");
    // A plain read outside a server transaction: run again on a new session, unseen.
    QTest::addColumn<bool>("readAgain");
    // A write of its own, which runs in a transaction with its run's mark, lost inside it:
    // refused as a save that stored nothing, the input kept.
    QTest::addColumn<bool>("refused");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");

    QTest::newRow("encoding of a letter text") << Road([](VxTestAppDatabase &, CDbTable &) {
        return HtmlEncodeText(QStringLiteral("Grüße & <Dank>"));
    }) << QByteArray() << false << false << true
                                               << false;
    QTest::newRow("yes/no text") << Road([](VxTestAppDatabase &, CDbTable &) {
        return GetYesNoText(1);
    }) << QByteArray() << false << false
                                 << true << false;
    QTest::newRow("record descriptions") << Road([](VxTestAppDatabase &, CDbTable &) {
        CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
        info->LoadObjectInfos(true);
        return info->GetObjectDescription(Vertrag);
    }) << QByteArray() << false << false << true
                                         << false;
    const Road archived = [](VxTestAppDatabase &, CDbTable &kunden) {
        return QString::number(CDbTableArchiveMgr(kunden).IsArchived(Kunde, 1));
    };
    QTest::newRow("archive") << archived << QByteArray() << false << false << true << false;
    QTest::newRow("archive in a unit")
        << archived << QByteArray() << true << false << false << false;
    QTest::newRow("row-exists check of a write")
        << Road(saveSameTownAsColleague) << QByteArray("SET KOrt = ?") << false << false << false
        << true;
    QTest::newRow("row-exists check of a write in a unit")
        << Road(saveSameTownAsColleague) << QByteArray("SET KOrt = ?") << true << false << false
        << false;
    QTest::newRow("change log") << Road(saveTownLogged) << QByteArray("LAST_INSERT_ID(") << false
                                << false << false << true;
    QTest::newRow("change log in a unit")
        << Road(saveTownLogged) << QByteArray("LAST_INSERT_ID(") << true << false << false << false;
}

void TestCDbTableRefusals::lostSessionOnEveryRoad()
{
    QFETCH(Road, road);
    QFETCH(QByteArray, cutAfter);
    QFETCH(bool, inUnit);
    QFETCH(bool, settled);
    QFETCH(bool, readAgain);
    QFETCH(bool, refused);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    CSqlConnection &connection = app.connection();
    QVERIFY(app.exec({"INSERT INTO TstRfKunde (KId, KName) VALUES (1, 'Anders')"}));
    auto kunden = openTable(Kunde);
    QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
    const QString answer = road(app, *kunden);

    auto loseSession = [&] {
        if (cutAfter.isEmpty())
            return app.killSession();
        cutter.cutAfter(cutAfter);
        return true;
    };
    auto meetsLoss = [&] {
        const QString told = VxErrorText([&] { road(app, *kunden); });
        if (readAgain) {
            QCOMPARE(told, QString());
            QVERIFY(!connection.SessionLost());
            return;
        }
        if (settled) {
            QVERIFY2(told.startsWith(QStringLiteral("Der Datensatz ist gespeichert.")),
                     qPrintable(told));
            QCOMPARE(cutter.cuts(), 1);
            return;
        }
        if (refused)
            QVERIFY2(CDbTable::IsRefusedSaveMessage(told) &&
                         told.contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                     qPrintable(told));
        else
            QCOMPARE(told, CSqlConnection::SessionLostMessage());
        QVERIFY(connection.SessionLost());
        if (!cutAfter.isEmpty())
            QCOMPARE(cutter.cuts(), 1);
    };
    const quint64 session = connection.SessionNumber();
    if (inUnit) {
        {
            CDbServerTransaction unit(connection);
            QVERIFY(loseSession());
            meetsLoss();
            if (QTest::currentTestFailed())
                return;
            // Told again, and not opened anew, while the unit is open.
            QCOMPARE(VxErrorText([&] { road(app, *kunden); }),
                     CSqlConnection::SessionLostMessage());
            QCOMPARE(connection.SessionNumber(), session);
        }
    } else {
        QVERIFY(loseSession());
        meetsLoss();
        if (QTest::currentTestFailed())
            return;
    }
    // The next call runs on a new session.
    QCOMPARE(road(app, *kunden), answer);
    QVERIFY(connection.SessionNumber() > session);
    QVERIFY(!connection.SessionLost());
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KName = 'Anders'"), 1);
}

// A unit saved again after its first save was stored without the program learning it (the
// answer to its COMMIT lost, the server out of reach when asked): its new rows are refused as
// keys stored already, and the database holds them as this save writes them, so the unit is
// recognised as stored and nothing is stored twice. A key stored with other values is refused
// in German, the server's text after "Technischer Grund:", and the input stays.
void TestCDbTableRefusals::unitStoredBeforeRecognisedWhenSavedAgain()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRfKunde (KId, KName, KOrt) VALUES (5, 'Anders', 'Kiel')",
                      "INSERT INTO TstRfVertrag VALUES (7, 5)"}));
    auto kunden = openTable(Kunde);
    auto vertraege = openTable(Vertrag);
    const auto saveUnit = [&](const QString &town) {
        kunden->StartTransaction();
        kunden->AddToTransaction(vertraege.get());
        kunden->Append();
        kunden->FieldByName("KId").SetValue(5);
        kunden->FieldByName("KName").SetValue(QStringLiteral("Anders"));
        kunden->FieldByName("KOrt").SetValue(town);
        kunden->Post();
        vertraege->Append();
        vertraege->FieldByName("VId").SetValue(7);
        vertraege->FieldByName("VKundeId").SetValue(5);
        vertraege->Post();
        return VxErrorText([&] { kunden->CommitTransaction(); });
    };

    // Another town: refused, in German, nothing stored twice, the unit still open.
    const QString refused = saveUnit(QStringLiteral("Husum"));
    QVERIFY2(refused.startsWith(CDbTable::RefusedSaveMessage(QString()).section(u':', 0, 0)) &&
                 refused.contains(QStringLiteral("Technischer Grund:")),
             qPrintable(refused));
    QVERIFY(kunden->InTransaction());
    kunden->RollbackTransaction();
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 1);

    // The same values: refused the same way. Rows that hold these values may be another
    // user's; only the mark of a save whose answer was lost says that it is stored.
    const QString told = saveUnit(QStringLiteral("Kiel"));
    QVERIFY2(told.startsWith(CDbTable::RefusedSaveMessage(QString()).section(u':', 0, 0)),
             qPrintable(told));
    QVERIFY(kunden->InTransaction());
    kunden->RollbackTransaction();
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), 1);
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfVertrag"), 1);
}

namespace {

// A customer table that reads its customers' contracts after each post and deletion, as a
// table's re-read of its calculated fields does.
class KundeReadingAfterPost : public CDbTable
{
protected:
    void AfterPostHook() override { readContracts(); }
    void AfterDeleteHook() override { readContracts(); }

private:
    static void readContracts()
    {
        CStmtBoundSql read;
        read.sql = QStringLiteral("SELECT COUNT(*) FROM TstRfVertrag");
        CStmt::ExecBound(CDbSession::Current()->RequireConnection(), read);
    }
};

enum class PostKind { Insert, Update, Delete };
// Where the session of the post is lost: the answer to its COMMIT (its own transaction) or to
// its lone statement dropped, the COMMIT or the statement never reaching the server, or the
// table's read after the post.
enum class PostLoss { CommitAnswer, AtCommit, StatementAnswer, AtStatement, ReadAfter };

} // namespace

Q_DECLARE_METATYPE(PostKind)
Q_DECLARE_METATYPE(PostLoss)

void TestCDbTableRefusals::postOnItsOwnToldWhatTheDatabaseHolds_data()
{
    QTest::addColumn<PostKind>("kind");
    QTest::addColumn<bool>("logged"); // the change log on: the post is its own transaction
    QTest::addColumn<PostLoss>("loss");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("told"); // a message that says what the database holds
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    const QList<std::pair<const char *, PostKind>> kinds{
        {"insert", PostKind::Insert}, {"update", PostKind::Update}, {"delete", PostKind::Delete}};
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s, read after it", name)
            << kind << false << PostLoss::ReadAfter << true << false;
        QTest::addRow("%s logged, read after it", name)
            << kind << true << PostLoss::ReadAfter << true << false;
        QTest::addRow("%s logged, COMMIT's answer lost", name)
            << kind << true << PostLoss::CommitAnswer << true << true;
        QTest::addRow("%s logged, COMMIT not sent", name)
            << kind << true << PostLoss::AtCommit << false << true;
        // A post on its own runs in a transaction with its run's mark: the answer to its
        // statement lost, the server rolls the statement back with the session.
        QTest::addRow("%s, statement's answer lost", name)
            << kind << false << PostLoss::StatementAnswer << false << true;
        QTest::addRow("%s, statement not sent", name)
            << kind << false << PostLoss::AtStatement << false << true;
    }
}

// A table posted on its own (no unit, no transaction of a caller) whose session is lost once
// its write is on the way: what the program tells and keeps is what the database holds. A
// stored write is told as stored (or, where its answer came, nothing is said), the record is
// not taken back into its edit, and saving again stores nothing more; a write the server never
// got keeps the input, says that nothing is stored, and saving again stores it once.
void TestCDbTableRefusals::postOnItsOwnToldWhatTheDatabaseHolds()
{
    QFETCH(PostKind, kind);
    QFETCH(bool, logged);
    QFETCH(PostLoss, loss);
    QFETCH(bool, stored);
    QFETCH(bool, told);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    if (logged) {
        app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
        ResetChangeLogSettings();
    }
    QVERIFY(app.exec({"INSERT INTO TstRfKunde (KId, KName, KOrt) VALUES (1, 'Anders', 'Kiel')",
                      "INSERT INTO TstRfKunde (KId, KName, KOrt) VALUES (2, 'Berg', 'Kiel')"}));
    KundeReadingAfterPost kunden;
    kunden.InitForTable(Kunde, true, false);
    kunden.SelectAllColumns(true);
    kunden.SortBy(QStringLiteral("KId"));
    kunden.Reopen();

    const QByteArray statement = kind == PostKind::Insert   ? "INSERT INTO TstRfKunde"
                                 : kind == PostKind::Update ? "UPDATE TstRfKunde"
                                                            : "DELETE FROM TstRfKunde";
    cutter.onlyAfter(statement);
    switch (loss) {
    case PostLoss::CommitAnswer:
        cutter.dropAnswerTo("COMMIT");
        break;
    case PostLoss::AtCommit:
        cutter.cutAt("COMMIT");
        break;
    case PostLoss::StatementAnswer:
        cutter.disarm();
        cutter.dropAnswerTo(statement);
        break;
    case PostLoss::AtStatement:
        cutter.disarm();
        cutter.cutAt(statement);
        break;
    case PostLoss::ReadAfter:
        cutter.cutAt("FROM TstRfVertrag");
        break;
    }
    const auto write = [&] {
        switch (kind) {
        case PostKind::Insert:
            if (!kunden.IsEditing()) {
                kunden.Append();
                kunden.FieldByName("KId").SetValue(3);
                kunden.FieldByName("KName").SetValue(QStringLiteral("Claus"));
            }
            kunden.Post();
            break;
        case PostKind::Update:
            if (!kunden.IsEditing()) {
                kunden.Locate(QStringLiteral("KId"), 1);
                kunden.Edit();
                kunden.FieldByName("KOrt").SetValue(QStringLiteral("Bonn"));
            }
            kunden.Post();
            break;
        case PostKind::Delete:
            kunden.Locate(QStringLiteral("KId"), 2);
            kunden.Delete();
            break;
        }
    };
    const QString text = VxErrorText(write);
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    const auto held = [&] {
        switch (kind) {
        case PostKind::Insert:
            return count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 3") == 1;
        case PostKind::Update:
            return count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 1 AND "
                              "KOrt = 'Bonn'") == 1;
        case PostKind::Delete:
            return count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 2") == 0;
        }
        return false;
    };
    const auto logRows = [&] {
        return count(app, "SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = "
                          "'TstRfKunde'");
    };
    QCOMPARE(held(), stored);
    if (stored) {
        const QString said = kind == PostKind::Delete
                                 ? QStringLiteral("Der Datensatz ist gelöscht.")
                                 : QStringLiteral("Der Datensatz ist gespeichert.");
        QVERIFY2(told ? text.startsWith(said) : text.isEmpty(), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("wiederholen")) &&
                     !text.contains(QStringLiteral("nicht gespeichert")),
                 qPrintable(text));
        QCOMPARE(kunden.State(), CDataSetState::Browse);
        QCOMPARE(logRows(), logged ? 1 : 0);
        return;
    }
    // Nothing stored: said so; an edit keeps its input and is saved again once.
    QVERIFY2(text.contains(QStringLiteral("nicht gespeichert")) ||
                 text.contains(QStringLiteral("nicht gelöscht")),
             qPrintable(text));
    QCOMPARE(logRows(), 0);
    if (kind != PostKind::Delete)
        QVERIFY(kunden.IsEditing());
    QCOMPARE(VxErrorText(write), QString());
    QVERIFY(held());
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde"), kind == PostKind::Insert   ? 3
                                                            : kind == PostKind::Update ? 2
                                                                                       : 1);
    QCOMPARE(logRows(), logged ? 1 : 0);
}

namespace {

// A post on its own whose answer was lost, and what the user does then.
enum class LostPost {
    BlobCompleted,      // new row, COMMIT's answer lost; its blob completed since
    NameChanged,        // new row, COMMIT's answer lost; its name changed since
    UncomparedNotSent,  // a column left out of the conflict check, UPDATE never sent
    DeleteWhileChanged, // DELETE never sent while another user changed the row
};

} // namespace

Q_DECLARE_METATYPE(LostPost)

void TestCDbTableRefusals::unknownOutcomeSettledByWhatWasSent_data()
{
    QTest::addColumn<LostPost>("lost");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    QTest::newRow("blob completed after an unknown outcome") << LostPost::BlobCompleted;
    QTest::newRow("new row changed after an unknown outcome") << LostPost::NameChanged;
    QTest::newRow("uncompared column, UPDATE never sent") << LostPost::UncomparedNotSent;
    QTest::newRow("delete never sent, row changed meanwhile") << LostPost::DeleteWhileChanged;
}

// A post on its own whose answer was lost is settled by every value it sent (its blob, the
// columns left out of the conflict check), and a record whose save turned out stored writes
// only what was typed since: never told stored while the database holds something else, never
// stored twice, a deletion never told done while the row is there.
void TestCDbTableRefusals::unknownOutcomeSettledByWhatWasSent()
{
    QFETCH(LostPost, lost);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    // Logged: a new row is its own server transaction, whose COMMIT's answer can be lost.
    const bool logged = lost == LostPost::BlobCompleted || lost == LostPost::NameChanged;
    if (logged) {
        app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
        ResetChangeLogSettings();
    }
    QVERIFY(app.exec({"INSERT INTO TstRfKunde (KId, KName, KOrt) VALUES (1, 'Anders', 'Kiel')"}));
    auto kunden = openTable(Kunde);
    if (lost == LostPost::UncomparedNotSent)
        kunden->SetColumnCompared(QStringLiteral("KOrt"), false);
    const auto logRows = [&] {
        return count(app, "SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = "
                          "'TstRfKunde'");
    };

    if (lost == LostPost::BlobCompleted || lost == LostPost::NameChanged) {
        kunden->Append();
        kunden->FieldByName("KId").SetValue(3);
        kunden->FieldByName("KName").SetValue(QStringLiteral("Claus"));
        kunden->FieldByName("KDaten").SetValue(QByteArray("Teil eins"));
        cutter.onlyAfter("INSERT INTO TstRfKunde");
        cutter.dropAnswerTo("COMMIT");
        cutter.refuseSessionsAfterCut();
        const QString unknown = VxErrorText([&] { kunden->Post(); });
        QVERIFY2(unknown.contains(QStringLiteral("nicht feststellen")), qPrintable(unknown));
        QCOMPARE(cutter.cuts(), 1);
        QVERIFY(kunden->IsEditing());
        if (lost == LostPost::BlobCompleted)
            kunden->FieldByName("KDaten").SetValue(QByteArray("Teil eins und Teil zwei"));
        else
            kunden->FieldByName("KName").SetValue(QStringLiteral("Clausen"));
        // Still away: still unknown, never "nothing stored".
        const QString away = VxErrorText([&] { kunden->Post(); });
        QVERIFY2(away.contains(QStringLiteral("nicht feststellen")) &&
                     !away.contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(away));
        cutter.refuseSessions(false);
        cutter.disarm();
        // Back: the first save is found stored, and only what was typed since is written.
        const QString told = VxErrorText([&] { kunden->Post(); });
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QCOMPARE(kunden->State(), CDataSetState::Browse);
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 3"), 1);
        if (lost == LostPost::BlobCompleted)
            QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 3 AND KDaten = "
                                "'Teil eins und Teil zwei'"),
                     1);
        else
            QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 3 AND KName = "
                                "'Clausen'"),
                     1);
        // The insert once, and the change of its row since (a blob alone is not logged).
        QCOMPARE(logRows(), lost == LostPost::BlobCompleted ? 1 : 2);
        return;
    }
    if (lost == LostPost::UncomparedNotSent) {
        QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
        kunden->Edit();
        kunden->FieldByName("KOrt").SetValue(QStringLiteral("Bonn"));
        cutter.cutAt("UPDATE TstRfKunde");
        const QString told = VxErrorText([&] { kunden->Post(); });
        QCOMPARE(cutter.cuts(), 1);
        QVERIFY2(told.contains(QStringLiteral("nichts gespeichert")), qPrintable(told));
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KOrt = 'Bonn'"), 0);
        QCOMPARE(VxErrorText([&] { kunden->Post(); }), QString());
        QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KOrt = 'Bonn'"), 1);
        return;
    }
    // Another adviser has changed the row's name; its deletion never reaches the server: not
    // deleted, and said so.
    QVERIFY(app.exec({"UPDATE TstRfKunde SET KName = 'Andersen' WHERE KId = 1"}));
    QVERIFY(kunden->Locate(QStringLiteral("KId"), 1));
    cutter.cutAt("DELETE FROM TstRfKunde");
    const QString told = VxErrorText([&] { kunden->Delete(); });
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(told.contains(QStringLiteral("nicht gelöscht")), qPrintable(told));
    QCOMPARE(count(app, "SELECT COUNT(*) FROM TstRfKunde WHERE KId = 1"), 1);
    QCOMPARE(kunden->RecordCount(), 1);
}

QTEST_MAIN(TestCDbTableRefusals)
#include "tst_cdbtable_refusals.moc"
