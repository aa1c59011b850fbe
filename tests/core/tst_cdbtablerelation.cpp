// Master/detail relations on every database of the run: a detail follows its master's
// current row (also a master row whose key is Null), and only reloads when the key changes;
// details being edited, in a transaction, or switched off stay as they are; a freed master
// or detail leaves no relation behind.
#include "VxError.h"
#include "table/CDbTable.h"

#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("RelationTests"), 1);
    schema.AddTable(QStringLiteral("TstRelAdresse"))
        .Column({QStringLiteral("AId"), CDbType::Integer(), true})
        .Column({QStringLiteral("APersId"), CDbType::Integer()})
        .Column({QStringLiteral("AOrt"), CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("AId")});
    return schema;
}

// A plain table of its rows in key order that counts how often it was read.
class CountedTable : public CDbTable
{
public:
    CountedTable(const QString &table, const QString &key)
    {
        InitForTable(table, false, false);
        SelectAllColumns(true);
        Stmt()->AddSort(key);
    }
    int opens = 0;

protected:
    void AfterOpenHook() override { ++opens; }
};

// The addresses as a detail that counts how often it was opened.
class AddressTable : public CountedTable
{
public:
    AddressTable() : CountedTable(QStringLiteral("TstRelAdresse"), QStringLiteral("AId")) {}
};

// Persons 1, 1 (a second row with the same key), 2 and 3 in a master in memory.
void fillMaster(CDbTable &t)
{
    t.AddColumn(QStringLiteral("PId"), CFieldType::Integer);
    t.AddColumn(QStringLiteral("PName"), CFieldType::Text, 20);
    t.CreateDataSetFromColumns();
    const QList<QPair<int, QString>> rows{
        {1, "Anna"}, {1, "Anna (Kopie)"}, {2, "Bernd"}, {3, "Clara"}};
    for (const auto &[id, name] : rows) {
        t.Append();
        t.FieldByName("PId").SetValue(id);
        t.FieldByName("PName").SetValue(name);
        t.Post();
    }
    t.First();
}

std::unique_ptr<CDbTable> masterTable()
{
    auto t = std::make_unique<CDbTable>();
    fillMaster(*t);
    return t;
}

// A master that counts the work after its scrolls.
class ScrollCountedMaster : public CDbTable
{
public:
    int scrolls = 0;

protected:
    void AfterScrollHook() override { ++scrolls; }
};

// What comes after moves held together.
using AfterHeldMoves = std::function<void(CDbTable &master)>;

// Accounts of persons at banks, for details read ahead: an account's bank is a detail of the
// account, the accounts are details of the person.
CDbSchema readAheadSchema()
{
    CDbSchema schema(QStringLiteral("RelationAheadTests"), 1);
    schema.AddTable(QStringLiteral("TstRelBank"))
        .Column({QStringLiteral("BId"), CDbType::Integer(), true})
        .Column({QStringLiteral("BName"), CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("BId")});
    schema.AddTable(QStringLiteral("TstRelKonto"))
        .Column({QStringLiteral("KId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KPersId"), CDbType::Integer()})
        .Column({QStringLiteral("KBankId"), CDbType::Integer()})
        .Column({QStringLiteral("KNr"), CDbType::Text(20)})
        .PrimaryKey({QStringLiteral("KId")});
    return schema;
}

QStringList places(CDbTable &t)
{
    QStringList out;
    for (const QVariant &v : t.GetFieldValues("AOrt").toList())
        out << v.toString();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(AfterHeldMoves)

class TestCDbTableRelation : public QObject
{
    Q_OBJECT
private slots:
    void detailFollowsMaster_data() { VxTestDatabases::addRows(); }
    void detailFollowsMaster();
    void detailsLeftAlone();
    void emptyDetailReadOnce_data() { VxTestDatabases::addRows(); }
    void emptyDetailReadOnce();
    void openingReadsEmptyDetailOnce_data() { VxTestDatabases::addRows(); }
    void openingReadsEmptyDetailOnce();
    void detailReadIsOneRoundTrip();
    void detailOfEmptyMasterReadWithItsRow_data() { VxTestDatabases::addRows(); }
    void detailOfEmptyMasterReadWithItsRow();
    void freedTablesLeaveNoRelation();
    void detailsReadAhead_data() { VxTestDatabases::addRows(); }
    void detailsReadAhead();
    void heldMovesFollowedOnce_data();
    void heldMovesFollowedOnce();
};

void TestCDbTableRelation::detailFollowsMaster()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')",
                      "INSERT INTO TstRelAdresse VALUES (11, 1, 'Köln')",
                      "INSERT INTO TstRelAdresse VALUES (20, 2, 'Trier')",
                      "INSERT INTO TstRelAdresse VALUES (90, NULL, 'ohne Person')"}));
    auto master = masterTable();
    AddressTable detail;
    master->AddRelation(&detail, "APersId", "PId", "Adressen");
    QCOMPARE(detail.MasterRelation(), master->GetRelation(0));
    QCOMPARE(places(detail), QStringList({"Bonn", "Köln"}));
    QCOMPARE(detail.opens, 1);

    // The second row has the same key: no reload.
    master->Next();
    QCOMPARE(detail.opens, 1);
    master->Next();
    QCOMPARE(places(detail), QStringList{"Trier"});
    QCOMPARE(detail.opens, 2);
    master->Next();
    QVERIFY(detail.IsEmpty());
    QCOMPARE(detail.opens, 3);

    // A new master row has a Null key: an empty detail is not reloaded; a detail showing
    // another person's rows shows those without a person (IS NULL), never every row.
    master->Append();
    QCOMPARE(detail.opens, 3);
    master->Cancel();
    master->First();
    master->Append();
    QCOMPARE(places(detail), QStringList{"ohne Person"});
    master->FieldByName("PId").SetValue(2);
    master->FieldByName("PName").SetValue("Bernd (neu)");
    master->Post();
    QCOMPARE(places(detail), QStringList{"Trier"});

    // A key typed as a hostile text reaches the server as a value, not as SQL.
    auto textMaster = std::make_unique<CDbTable>();
    textMaster->AddColumn("Schluessel", CFieldType::Text, 40);
    textMaster->CreateDataSetFromColumns();
    textMaster->Append();
    textMaster->FieldByName("Schluessel").SetValue("1 OR 1=1");
    textMaster->Post();
    AddressTable hostile;
    textMaster->AddRelation(&hostile, "AOrt", "Schluessel", "Ort");
    QVERIFY(hostile.Active());
    QVERIFY(hostile.IsEmpty());
}

void TestCDbTableRelation::heldMovesFollowedOnce_data()
{
    QTest::addColumn<AfterHeldMoves>("after");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("scrolls");
    // Anna, then two moves held: Bernd's rows are read once.
    QTest::newRow("followed now") << AfterHeldMoves([](CDbTable &master) { master.FollowNow(); })
                                  << QStringList{"Trier"} << 1 << 1;
    // An edit works on the record followed: its rows are read before it begins.
    QTest::newRow("an edit follows first") << AfterHeldMoves([](CDbTable &master) {
        master.Edit();
        QCOMPARE(master.State(), CDataSetState::Edit);
        master.Cancel();
    }) << QStringList{"Trier"} << 1 << 1;
    // A move not held follows its own row, Anna's copy: its rows are shown already.
    QTest::newRow("a move not held follows its own row")
        << AfterHeldMoves([](CDbTable &master) { master.Prior(); }) << QStringList{"Bonn", "Köln"}
        << 0 << 1;
    // Opened again, the table follows its first row; nothing is left due.
    QTest::newRow("an opening follows its first row") << AfterHeldMoves([](CDbTable &master) {
        master.Close();
        master.Open();
    }) << QStringList{"Bonn", "Köln"} << 0 << 1;
}

// Moves held (a grid taking the moves queued by the user together) leave the details and the
// work after the scroll due; they are done once, for the row where the cursor stopped, by
// whatever observes the record first.
void TestCDbTableRelation::heldMovesFollowedOnce()
{
    QFETCH(AfterHeldMoves, after);
    QFETCH(QStringList, shown);
    QFETCH(int, reads);
    QFETCH(int, scrolls);
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')",
                      "INSERT INTO TstRelAdresse VALUES (11, 1, 'Köln')",
                      "INSERT INTO TstRelAdresse VALUES (20, 2, 'Trier')"}));
    ScrollCountedMaster master;
    fillMaster(master);
    AddressTable detail;
    master.AddRelation(&detail, "APersId", "PId", "Adressen");
    const int opens = detail.opens;
    master.scrolls = 0;

    master.HoldFollowing(true);
    master.Next();
    master.Next();
    master.HoldFollowing(false);
    QCOMPARE(master.FieldByName("PName").AsString(), QStringLiteral("Bernd"));
    QVERIFY(master.FollowDue());
    QCOMPARE(detail.opens, opens);
    QCOMPARE(master.scrolls, 0);

    after(master);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!master.FollowDue());
    QCOMPARE(places(detail), shown);
    QCOMPARE(detail.opens, opens + reads);
    QCOMPARE(master.scrolls, scrolls);
}

void TestCDbTableRelation::detailsLeftAlone()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')",
                      "INSERT INTO TstRelAdresse VALUES (20, 2, 'Trier')"}));
    auto master = masterTable();
    AddressTable detail;
    master->AddRelation(&detail, "APersId", "PId", "Adressen");
    QCOMPARE(places(detail), QStringList{"Bonn"});

    master->SetRefreshDetailsEnabled(false);
    master->Last();
    QCOMPARE(places(detail), QStringList{"Bonn"});
    master->SetRefreshDetailsEnabled(true);
    master->First();

    detail.Edit();
    detail.FieldByName("AOrt").SetValue("Bonn-Beuel");
    master->Last();
    QCOMPARE(detail.State(), CDataSetState::Edit);
    QCOMPARE(detail.FieldByName("AOrt").AsString(), QStringLiteral("Bonn-Beuel"));
    detail.Cancel();

    detail.StartTransaction();
    const int opens = detail.opens;
    master->First();
    master->Last();
    QCOMPARE(detail.opens, opens);
    detail.RollbackTransaction();
    master->RefreshDetails();
    QCOMPARE(places(detail), QStringList());
    master->SetRecNo(3);
    QCOMPARE(places(detail), QStringList{"Trier"});
}

// A master whose move is heard by a listener that fills its controls from a detail: the
// listener asks whether the detail holds the rows of the new row, also when it is empty, and
// the detail is read once per move.
class ListenedMaster : public CDbTable
{
public:
    AddressTable *listener = nullptr;

protected:
    void AfterScrollHook() override
    {
        if (listener && !listener->ReadForCurrentMaster())
            listener->Reopen();
    }
};

void TestCDbTableRelation::emptyDetailReadOnce()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')"}));
    ListenedMaster master;
    master.AddColumn(QStringLiteral("PId"), CFieldType::Integer);
    master.CreateDataSetFromColumns();
    for (int id : {1, 2, 3}) {
        master.Append();
        master.FieldByName("PId").SetValue(id);
        master.Post();
    }
    master.First();
    AddressTable detail;
    master.AddRelation(&detail, "APersId", "PId", "Adressen");
    master.listener = &detail;
    QCOMPARE(places(detail), QStringList{"Bonn"});
    int opens = detail.opens;
    for (int row : {2, 3, 1}) {
        master.SetRecNo(row);
        QCOMPARE(detail.opens, ++opens);
        QVERIFY(detail.ReadForCurrentMaster());
    }
    QCOMPARE(places(detail), QStringList{"Bonn"});

    // Asked again outside a move, an empty detail is read again (rows added meanwhile show).
    master.SetRecNo(2);
    opens = detail.opens;
    master.RefreshDetails();
    QCOMPARE(detail.opens, opens + 1);
    detail.EmptyTable();
    QVERIFY(!detail.ReadForCurrentMaster());
    // Read without its master's conditions, the rows belong to no row of the master.
    detail.SetNoMasterConditions(true);
    detail.Reopen();
    QVERIFY(!detail.ReadForCurrentMaster());
}

// An opening tells its first row twice (after the opening, as the scroll to it): an empty
// detail, which no row shows to be the row's, is read for it once all the same.
void TestCDbTableRelation::openingReadsEmptyDetailOnce()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {readAheadSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelBank VALUES (1, 'Sparkasse')",
                      "INSERT INTO TstRelKonto VALUES (5, 1, 99, 'K-5'), (10, 1, 1, 'K-10')"}));
    CountedTable accounts(QStringLiteral("TstRelKonto"), QStringLiteral("KId"));
    CountedTable banks(QStringLiteral("TstRelBank"), QStringLiteral("BId"));
    accounts.AddRelation(&banks, "BId", "KBankId", "Bank");
    int opens = banks.opens;
    for (int opening = 1; opening <= 2; ++opening) {
        accounts.Reopen();
        QCOMPARE(banks.opens, ++opens);
        QVERIFY(banks.IsEmpty());
        QVERIFY(banks.ReadForCurrentMaster());
    }
    accounts.Next();
    QCOMPARE(banks.opens, ++opens);
    QCOMPARE(banks.FieldByName("BName").AsString(), QStringLiteral("Sparkasse"));
    // A bank stored meanwhile shows when the row is moved to again.
    QVERIFY(app.exec({"INSERT INTO TstRelBank VALUES (99, 'Postbank')"}));
    accounts.First();
    QCOMPARE(banks.opens, ++opens);
    QCOMPARE(banks.FieldByName("BName").AsString(), QStringLiteral("Postbank"));
}

// On MariaDB a detail's read goes with the master's key written in: one round trip, where a
// prepared statement would cost three (prepare, reset, run).
void TestCDbTableRelation::detailReadIsOneRoundTrip()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    VxTestAppDatabase app(VxTestDatabases::MariaDB, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')",
                      "INSERT INTO TstRelAdresse VALUES (20, 2, 'Trier')"}));
    auto master = masterTable();
    AddressTable detail;
    master->AddRelation(&detail, "APersId", "PId", "Adressen");
    QCOMPARE(places(detail), QStringList{"Bonn"});
    relay.resetCommands();
    master->SetRecNo(3);
    QCOMPARE(places(detail), QStringList{"Trier"});
    const VxSessionCutter::Commands counted = relay.commands();
    QCOMPARE(counted.query, 1);
    QCOMPARE(counted.roundTrips(), 1);
}

// A table object is open without rows once it has its fields: a detail related to it then is
// not read for no row (a round trip for nothing, rows without a person at best), but with the
// master's first row.
void TestCDbTableRelation::detailOfEmptyMasterReadWithItsRow()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')",
                      "INSERT INTO TstRelAdresse VALUES (90, NULL, 'ohne Person')"}));
    CountedTable master(QStringLiteral("TstRelAdresse"), QStringLiteral("AId"));
    master.Stmt()->SetLiteral(QStringLiteral("Val_AId"), 10);
    master.Stmt()->AddCondition(QStringLiteral("AId"), QStringLiteral("="),
                                QStringLiteral("Val_AId"));
    QVERIFY(master.Active());
    QVERIFY(master.IsEmpty());
    AddressTable detail;
    master.AddRelation(&detail, "AId", "AId", "Adressen");
    QCOMPARE(detail.opens, 0);
    master.Reopen();
    QCOMPARE(places(detail), QStringList{"Bonn"});
    QCOMPARE(detail.opens, 1);
}

void TestCDbTableRelation::freedTablesLeaveNoRelation()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelAdresse VALUES (10, 1, 'Bonn')",
                      "INSERT INTO TstRelAdresse VALUES (20, 2, 'Trier')"}));
    auto master = masterTable();
    {
        auto detail = std::make_unique<AddressTable>();
        master->AddRelation(detail.get(), "APersId", "PId", "Adressen");
        QCOMPARE(master->GetRelationCount(), 1);
    }
    // The detail went first: its relation went with it, and moving the master is harmless.
    QCOMPARE(master->GetRelationCount(), 0);
    master->Last();

    // A related table freed by somebody else is not freed twice by its master.
    CDbTable *created = master->AddRelatedTable("TstUnbekannt", "APersId", "PId", "TstRelAdresse");
    QCOMPARE(master->GetRelationCount(), 1);
    delete created;
    QCOMPARE(master->GetRelationCount(), 0);

    // The master went first: the detail no longer refers to it and opens on its own.
    AddressTable survivor;
    master->SetRecNo(3);
    master->AddRelation(&survivor, "APersId", "PId", "Adressen");
    QCOMPARE(places(survivor), QStringList{"Trier"});
    master.reset();
    QVERIFY(!survivor.MasterRelation());
    survivor.Reopen();
    QCOMPARE(places(survivor), QStringList({"Bonn", "Trier"}));
}

// A run over seven persons reading each one's accounts and each account's bank: read ahead
// for three persons at a time, every person and account shows the rows a read of its own
// shows, with one read of the accounts for three persons and reads of the banks for all
// accounts read with them. Ended, the details are read for each row again.
void TestCDbTableRelation::detailsReadAhead()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {readAheadSchema()});
    QVERIFY(app.exec({"INSERT INTO TstRelBank VALUES (1, 'Sparkasse'), (2, 'Volksbank'), "
                      "(3, 'Postbank')",
                      "INSERT INTO TstRelKonto VALUES (10, 1, 1, 'K-10'), (11, 1, 2, 'K-11'), "
                      "(30, 3, 3, 'K-30'), (40, 4, NULL, 'K-40'), (50, 5, 1, 'K-50'), "
                      "(60, 6, 99, 'K-60'), (70, 7, 2, 'K-70')"}));
    auto persons = std::make_unique<CDbTable>();
    persons->AddColumn(QStringLiteral("PId"), CFieldType::Integer);
    persons->CreateDataSetFromColumns();
    for (int id = 1; id <= 7; ++id) {
        persons->Append();
        persons->FieldByName("PId").SetValue(id);
        persons->Post();
    }
    struct Run
    {
        QStringList seen; // person: account at bank
        int accountReads = 0;
        int bankReads = 0;
    };
    const auto run = [&persons](int ahead) {
        Run result;
        CountedTable accounts(QStringLiteral("TstRelKonto"), QStringLiteral("KId"));
        CountedTable banks(QStringLiteral("TstRelBank"), QStringLiteral("BId"));
        persons->First();
        persons->SetReadDetailsAhead(ahead);
        persons->AddRelation(&accounts, "KPersId", "PId", "Konten");
        accounts.AddRelation(&banks, "BId", "KBankId", "Bank");
        for (persons->First(); !persons->Eof(); persons->Next()) {
            QString line = persons->FieldByName("PId").AsString() + u':';
            for (accounts.First(); !accounts.Eof(); accounts.Next())
                line += QStringLiteral(" %1 at %2")
                            .arg(accounts.FieldByName("KNr").AsString(),
                                 banks.IsEmpty() ? QStringLiteral("-")
                                                 : banks.FieldByName("BName").AsString());
            result.seen << line;
        }
        persons->SetReadDetailsAhead(0);
        result.accountReads = accounts.opens;
        result.bankReads = banks.opens;
        // Ended: read for the row again.
        persons->First();
        if (accounts.opens != result.accountReads + 1)
            result.seen << QStringLiteral("not read again after the end");
        return result;
    };
    const Run eachRow = run(0);
    QCOMPARE(eachRow.seen,
             QStringList({"1: K-10 at Sparkasse K-11 at Volksbank", "2:", "3: K-30 at Postbank",
                          "4: K-40 at -", "5: K-50 at Sparkasse", "6: K-60 at -",
                          "7: K-70 at Volksbank"}));
    QCOMPARE(eachRow.accountReads, 7);
    const Run readAhead = run(3);
    QCOMPARE(readAhead.seen, eachRow.seen);
    QCOMPARE(readAhead.accountReads, 3);
    QVERIFY2(readAhead.bankReads < eachRow.bankReads,
             qPrintable(QStringLiteral("%1 bank reads, %2 each")
                            .arg(readAhead.bankReads)
                            .arg(eachRow.bankReads)));
}

QTEST_GUILESS_MAIN(TestCDbTableRelation)

#include "tst_cdbtablerelation.moc"
