// Row archiving on real tables, on every database of the run: a person archived with its
// accounts, hidden and shown again, restored; every row once in each view; no new account
// under an archived person; the filter parts; a restore that fails half-way.
#include "VxError.h"
#include "app/CAppManager.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"
#include "table/CDbTableArchiveMgr.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLog.h"
#include "table/CObjectInfoMgr.h"

#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Restriction = QStringLiteral("(DbTableRowArchived = NULL OR DbTableRowArchived = 0)");

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("ArchiveTests"), 1);
    schema.AddTable(QStringLiteral("TstPerson"))
        .Column({QStringLiteral("PId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PName"), CDbType::Text(40), true})
        .PrimaryKey({QStringLiteral("PId")});
    schema.AddTable(QStringLiteral("TstKonto"))
        .Column({QStringLiteral("KId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KPersId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KBetrag"), CDbType::Integer(), true})
        .PrimaryKey({QStringLiteral("KId")});
    return schema;
}

QString relationXml(const QString &destObj, const QString &srcVal, const QString &destVal)
{
    return QStringLiteral("<RELATIONS><REL><DESTOBJ>%1</DESTOBJ><ITEMS><ITEM><SRCTYP>1</SRCTYP>"
                          "<DESTTYP>1</DESTTYP><SRCVAL>%2</SRCVAL><DESTVAL>%3</DESTVAL></ITEM>"
                          "</ITEMS></REL></RELATIONS>")
        .arg(destObj, srcVal, destVal);
}

// Persons 1 and 2; accounts 10 and 11 of person 1, 20 of person 2. Both objects take part in
// archiving; accounts depend on their person (relations from the object information, as
// MariaDB reports no foreign keys).
class ArchiveFixture
{
public:
    explicit ArchiveFixture(const QString &kind)
        : app(kind, {testSchema()}, AppOptNoLogin | AppOptUsers | AppOptObjectInfo | AppOptArchive)
    {
        QSqlQuery q(app.db());
        q.prepare(QStringLiteral("INSERT INTO BsObjectInfo (BsObjectInfoObjName, "
                                 "BsObjectInfoObjDesc, BsObjectInfoObjFlags, "
                                 "BsObjectInfoObjRelations, BsObjectInfoObjRelationsPK) "
                                 "VALUES (?, ?, 2, ?, ?)"));
        q.addBindValue(QStringLiteral("TstPerson"));
        q.addBindValue(QStringLiteral("Person"));
        q.addBindValue(QString());
        q.addBindValue(relationXml("TstKonto", "PId", "KPersId"));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        q.addBindValue(QStringLiteral("TstKonto"));
        q.addBindValue(QStringLiteral("Konto"));
        q.addBindValue(relationXml("TstPerson", "KPersId", "PId"));
        q.addBindValue(QString());
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        if (!app.exec({"INSERT INTO TstPerson VALUES (1, 'Erika')",
                       "INSERT INTO TstPerson VALUES (2, 'Max')",
                       "INSERT INTO TstKonto VALUES (10, 1, 100)",
                       "INSERT INTO TstKonto VALUES (11, 1, 200)",
                       "INSERT INTO TstKonto VALUES (20, 2, 400)"}))
            qFatal("test rows not written");
        CObjectInfoMgr *info = GetAppManager()->GetObjectInfoMgr();
        info->LoadObjectInfos(true);
        info->ClearOption(CObjectInfoMgr::OptShowArchived);
    }

    std::unique_ptr<CDbTable> open(const QString &table)
    {
        auto t = CDbTable::CreateForTable(table);
        t->Reopen();
        return t;
    }

    int archiveRows() { return app.value("SELECT COUNT(*) FROM BsArchive").toInt(); }

    VxTestAppDatabase app;
};

// How a table object reads its rows (its statement set up on a table made for it).
using ReadShape = std::function<void(CStmt &stmt)>;

// The columns a table object has, with their types and sizes.
QStringList columnsOf(const CDbTable &t)
{
    QStringList out;
    for (const CFieldDef &def : t.FieldDefs())
        out << QStringLiteral("%1 %2 %3").arg(def.name).arg(int(def.type)).arg(def.size);
    return out;
}

QVariantList ids(const CDbTable &t, const QString &field)
{
    QVariantList out;
    for (const QVariant &v : t.GetFieldValues(field).toList())
        out << v.toInt();
    std::sort(out.begin(), out.end(),
              [](const QVariant &a, const QVariant &b) { return a.toInt() < b.toInt(); });
    return out;
}

int flag(const CDbTable &t, const QString &name)
{
    const Variant v = t.FieldByName(name).Value();
    return Var::isNullOrEmpty(v) ? -1 : int(Var::toInt64(v));
}

} // namespace

Q_DECLARE_METATYPE(ReadShape)

class TestCDbTableArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void archiveHideShowRestore_data() { VxTestDatabases::addRows(); }
    void archiveHideShowRestore();
    void rowArchivedTwiceAppearsOnce_data() { VxTestDatabases::addRows(); }
    void rowArchivedTwiceAppearsOnce();
    void insertUnderArchivedMasterRefused_data() { VxTestDatabases::addRows(); }
    void insertUnderArchivedMasterRefused();
    void archiveWaitsForCommit_data() { VxTestDatabases::addRows(); }
    void archiveWaitsForCommit();
    void failedRestoreLeavesArchive_data() { VxTestDatabases::addRows(); }
    void failedRestoreLeavesArchive();
    void filterParts();
    void catalogueTellsTheColumns_data();
    void catalogueTellsTheColumns();
};

void TestCDbTableArchive::initTestCase()
{
    RegisterDbTableLog();
    RegisterDbTableArchiveMgr();
}

void TestCDbTableArchive::archiveHideShowRestore()
{
    QFETCH(QString, dbKind);
    ArchiveFixture f(dbKind);
    auto persons = f.open("TstPerson");
    auto accounts = f.open("TstKonto");
    QVERIFY(persons->ArchiveActive());
    QVERIFY(persons->Archivable());
    QCOMPARE(persons->Filter(), Restriction);
    QCOMPARE(ids(*persons, "PId"), QVariantList({1, 2}));

    QVERIFY(persons->Locate("PId", 1));
    persons->ArchiveRow();
    // The person with a null root, its two accounts under the person's record.
    QCOMPARE(f.archiveRows(), 3);
    const int top = f.app
                        .value("SELECT BsArchiveId FROM BsArchive WHERE BsArchiveRootId IS NULL "
                               "AND BsArchiveObjName = 'TstPerson' AND BsArchiveObjId = 1")
                        .toInt();
    QCOMPARE(f.app.value("SELECT COUNT(*) FROM BsArchive WHERE BsArchiveRootId = ?", {top}).toInt(),
             2);
    QCOMPARE(persons->RecordCount(), 1);
    QCOMPARE(persons->FieldByName("PId").Value().toInt(), 2);
    accounts->Reopen();
    QCOMPARE(ids(*accounts, "KId"), QVariantList({20}));

    // The main window's switch reaches every live table.
    GetAppManager()->GetTableInstanceMgr()->RefreshAllTables(true);
    QCOMPARE(ids(*persons, "PId"), QVariantList({1, 2}));
    QCOMPARE(ids(*accounts, "KId"), QVariantList({10, 11, 20}));
    QVERIFY(persons->Locate("PId", 1));
    QCOMPARE(flag(*persons, "DbTableRowArchived"), 1);
    QCOMPARE(flag(*persons, "DbTableRowArchivedDirect"), 1);
    QVERIFY(accounts->Locate("KId", 10));
    QCOMPARE(flag(*accounts, "DbTableRowArchived"), 1);
    QCOMPARE(flag(*accounts, "DbTableRowArchivedDirect"), 0);
    // Archived rows are neither changed nor deleted.
    QVERIFY_THROWS_EXCEPTION(VxAbort, accounts->Edit());
    QVERIFY_THROWS_EXCEPTION(VxAbort, accounts->Delete());

    // An account archived only with its person is not restored by itself.
    accounts->RestoreRow();
    QCOMPARE(f.archiveRows(), 3);

    persons->RestoreRow();
    QCOMPARE(f.archiveRows(), 0);
    QCOMPARE(persons->FieldByName("PId").Value().toInt(), 1);
    QCOMPARE(flag(*persons, "DbTableRowArchived"), -1);
    persons->ShowArchivedRows(false);
    accounts->Reopen();
    QCOMPARE(ids(*persons, "PId"), QVariantList({1, 2}));
    QCOMPARE(ids(*accounts, "KId"), QVariantList({10, 11, 20}));
}

// An account archived by itself and then again with its person: one row in every view, so
// sums over the accounts stay right; archiving the person again adds nothing.
void TestCDbTableArchive::rowArchivedTwiceAppearsOnce()
{
    QFETCH(QString, dbKind);
    ArchiveFixture f(dbKind);
    auto accounts = f.open("TstKonto");
    QVERIFY(accounts->Locate("KId", 10));
    accounts->ArchiveRow();
    QCOMPARE(f.archiveRows(), 1);
    QCOMPARE(ids(*accounts, "KId"), QVariantList({11, 20}));

    auto persons = f.open("TstPerson");
    QVERIFY(persons->Locate("PId", 1));
    persons->ArchiveRow();
    QCOMPARE(f.archiveRows(), 4);
    persons->ShowArchivedRows(true);
    QVERIFY(persons->Locate("PId", 1));
    persons->ArchiveRow();
    QCOMPARE(f.archiveRows(), 4);

    accounts->Reopen();
    QCOMPARE(ids(*accounts, "KId"), QVariantList({20}));
    accounts->ShowArchivedRows(true);
    QCOMPARE(ids(*accounts, "KId"), QVariantList({10, 11, 20}));
    int sum = 0;
    for (const QVariant &v : accounts->GetFieldValues("KBetrag").toList())
        sum += v.toInt();
    QCOMPARE(sum, 700);

    // An aggregate over the joined archive columns counts each account once as well.
    auto byPerson = CDbTable::CreateForTable("TstKonto");
    CStmt *s = byPerson->Stmt();
    s->AddAttribute("KPersId")->AddItem(StmtItemKind::Column, "TstKonto", "KPersId");
    CStmtAttribute *total = s->AddAttribute("Summe");
    total->AddItem(StmtItemKind::Sum, QString());
    total->AddItem(StmtItemKind::OpenBracket, QString());
    total->AddItem(StmtItemKind::Column, "TstKonto", "KBetrag");
    total->AddItem(StmtItemKind::CloseBracket, QString());
    s->AddGroup("KPersId");
    byPerson->Reopen();
    byPerson->ShowArchivedRows(true);
    int grand = 0;
    for (const QVariant &v : byPerson->GetFieldValues("Summe").toList())
        grand += v.toInt();
    QCOMPARE(grand, 700);

    // The account shows as archived with its person, not by itself, until the person is back.
    QVERIFY(accounts->Locate("KId", 10));
    QCOMPARE(flag(*accounts, "DbTableRowArchivedDirect"), 0);
    persons->RestoreRow();
    QCOMPARE(f.archiveRows(), 1);
    accounts->Reopen();
    QCOMPARE(ids(*accounts, "KId"), QVariantList({11, 20}));
    accounts->ShowArchivedRows(true);
    QCOMPARE(ids(*accounts, "KId"), QVariantList({10, 11, 20}));
    QVERIFY(accounts->Locate("KId", 10));
    QCOMPARE(flag(*accounts, "DbTableRowArchivedDirect"), 1);
}

void TestCDbTableArchive::insertUnderArchivedMasterRefused()
{
    QFETCH(QString, dbKind);
    ArchiveFixture f(dbKind);
    auto persons = f.open("TstPerson");
    QVERIFY(persons->Locate("PId", 1));
    persons->ArchiveRow();

    auto accounts = f.open("TstKonto");
    accounts->ShowArchivedRows(true);
    accounts->Append();
    accounts->FieldByName("KId").SetValue(30);
    try {
        accounts->FieldByName("KPersId").SetValue(1);
        QFAIL("an account was linked to an archived person");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), QStringLiteral("Archivierten kann nichts hinzugefügt werden."));
    }
    QCOMPARE(accounts->State(), CDataSetState::Insert);
    QVERIFY(Var::isNullOrEmpty(accounts->FieldByName("KPersId").Value()));
    accounts->FieldByName("KPersId").SetValue(2);
    accounts->FieldByName("KBetrag").SetValue(5);
    accounts->Post();
    QCOMPARE(f.app.value("SELECT KPersId FROM TstKonto WHERE KId = 30").toInt(), 2);

    // While archived rows are hidden the value is taken.
    accounts->ShowArchivedRows(false);
    accounts->Append();
    accounts->FieldByName("KId").SetValue(31);
    accounts->FieldByName("KPersId").SetValue(1);
    accounts->Cancel();
}

void TestCDbTableArchive::archiveWaitsForCommit()
{
    QFETCH(QString, dbKind);
    ArchiveFixture f(dbKind);
    auto persons = f.open("TstPerson");
    QVERIFY(persons->Locate("PId", 1));

    persons->StartTransaction();
    persons->ArchiveRow();
    QCOMPARE(f.archiveRows(), 0);
    QCOMPARE(persons->RecordCount(), 1); // hidden at once, written at the commit
    persons->RollbackTransaction();
    QCOMPARE(f.archiveRows(), 0);
    QCOMPARE(persons->RecordCount(), 2);

    QVERIFY(persons->Locate("PId", 1));
    persons->StartTransaction();
    persons->ArchiveRow();
    persons->CommitTransaction();
    QCOMPARE(f.archiveRows(), 3);
    persons->Reopen();
    QCOMPARE(ids(*persons, "PId"), QVariantList({2}));
}

// The archive record of the person goes last; a server refusing exactly that deletion leaves
// the dependants' records in place as well.
void TestCDbTableArchive::failedRestoreLeavesArchive()
{
    QFETCH(QString, dbKind);
    ArchiveFixture f(dbKind);
    auto persons = f.open("TstPerson");
    QVERIFY(persons->Locate("PId", 1));
    persons->ArchiveRow();
    QCOMPARE(f.archiveRows(), 3);

    const QString trigger =
        f.app.isMariaDb()
            ? QStringLiteral("CREATE TRIGGER TstKeinRestore BEFORE DELETE ON BsArchive "
                             "FOR EACH ROW BEGIN IF OLD.BsArchiveRootId IS NULL THEN "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'gesperrt'; "
                             "END IF; END")
            : QStringLiteral("CREATE TRIGGER TstKeinRestore BEFORE DELETE ON BsArchive "
                             "WHEN OLD.BsArchiveRootId IS NULL BEGIN "
                             "SELECT RAISE(ABORT, 'gesperrt'); END");
    QVERIFY(f.app.exec({trigger}));

    persons->ShowArchivedRows(true);
    QVERIFY(persons->Locate("PId", 1));
    QVERIFY_THROWS_EXCEPTION(VxError, persons->RestoreRow());
    QCOMPARE(f.archiveRows(), 3);
    QVERIFY(!GetAppManager()->Connection()->InTransaction());

    QVERIFY(f.app.exec({"DROP TRIGGER TstKeinRestore"}));
    persons->RestoreRow();
    QCOMPARE(f.archiveRows(), 0);
}

void TestCDbTableArchive::filterParts()
{
    ArchiveFixture f(VxTestDatabases::SQLite);
    auto persons = f.open("TstPerson");
    QCOMPARE(persons->Filter(), Restriction);
    QVERIFY(persons->Filtered());
    QCOMPARE(persons->GetUserFilter(), QString());

    persons->SetUserFilter("PId = 1");
    QCOMPARE(persons->Filter(), Restriction + " AND PId = 1");
    QCOMPARE(persons->GetUserFilter(), QStringLiteral("PId = 1"));
    QVERIFY(!persons->IsFilteredWithoutArchive());
    QCOMPARE(ids(*persons, "PId"), QVariantList({1}));

    persons->ShowArchivedRows(true);
    QCOMPARE(persons->Filter(), QStringLiteral("PId = 1"));
    QVERIFY(persons->Filtered());
    QVERIFY(persons->IsFilteredWithoutArchive());
    persons->ShowArchivedRows(false);
    QCOMPARE(persons->Filter(), Restriction + " AND PId = 1");

    // An OR of the caller's part must not reach around the restriction.
    persons->SetUserFilter("PId = 1 OR PId = 2");
    QCOMPARE(persons->GetUserFilter(), QStringLiteral("PId = 1 OR PId = 2"));
    QVERIFY(persons->Locate("PId", 1));
    persons->ArchiveRow();
    QCOMPARE(ids(*persons, "PId"), QVariantList({2}));

    persons->SetUserFilter(QString());
    QCOMPARE(persons->Filter(), Restriction);
    persons->ShowArchivedRows(true);
    QCOMPARE(persons->Filter(), QString());
    QVERIFY(!persons->Filtered());
    QCOMPARE(ids(*persons, "PId"), QVariantList({1, 2}));
}

void TestCDbTableArchive::catalogueTellsTheColumns_data()
{
    QTest::addColumn<ReadShape>("shape");
    QTest::newRow("chosen columns") << ReadShape([](CStmt &) {});
    QTest::newRow("all columns") << ReadShape([](CStmt &stmt) {
        stmt.Clear();
        stmt.SetTable(QStringLiteral("TstKonto"), QStringLiteral("TstKonto"));
    });
    // The owner's name from a derived table joined (as a standard address is).
    QTest::newRow("a column of a derived table") << ReadShape([](CStmt &stmt) {
        auto owners = std::make_unique<CStmt>(StmtKind::Select);
        owners->SetTable(QStringLiteral("TstPerson"), QStringLiteral("p2a"));
        for (const char *column : {"PId", "PName"})
            owners->AddAttribute(QLatin1String(column))
                ->AddItem(StmtItemKind::Column, QStringLiteral("p2a"), QLatin1String(column));
        stmt.AddJoin(std::move(owners), StmtJoinType::LeftOuter, stmt.Table()->Alias(),
                     QStringLiteral("p2"), QStringLiteral("KPersId"), QStringLiteral("PId"));
        stmt.AddAttribute(QStringLiteral("PName"))
            ->AddItem(StmtItemKind::Column, QStringLiteral("p2"), QStringLiteral("PName"));
    });
    // The rows as a UNION of two reads of the table (as the relations' both ways round).
    QTest::newRow("a union of the table") << ReadShape([](CStmt &stmt) {
        const auto half = [](const QString &alias, const char *person) {
            auto part = std::make_unique<CStmt>(StmtKind::Select);
            part->SetTable(QStringLiteral("TstKonto"), alias);
            for (const char *column : {"KId", "KPersId", "KBetrag"})
                part->AddAttribute(QLatin1String(column))
                    ->AddItem(StmtItemKind::Column, alias,
                              QLatin1String(qstrcmp(column, "KPersId") ? column : person));
            return part;
        };
        std::unique_ptr<CStmt> both = half(QStringLiteral("t1a"), "KPersId");
        both->AddUnion(half(QStringLiteral("t1b"), "KId"));
        stmt.Clear();
        stmt.SetTable(std::move(both), QStringLiteral("t1"));
    });
}

// On MariaDB a table object's columns come from the catalogue, read once for all tables, also
// where the archive restriction joins its flags, a derived table is joined or the rows are a
// UNION of the table: no statement goes to the server only to learn them (over a link far away
// each would be a round trip), and they are the columns the read itself then brings, with the
// same types and sizes.
void TestCDbTableArchive::catalogueTellsTheColumns()
{
    QFETCH(ReadShape, shape);
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    ArchiveFixture f(VxTestDatabases::MariaDB);
    auto accounts = CDbTable::CreateForTable(QStringLiteral("TstKonto"));
    shape(*accounts->Stmt());
    relay.resetCommands();
    accounts->LoadFieldDefs();
    QVERIFY2(relay.commands().roundTrips() == 0, qPrintable(relay.commands().text()));
    const QStringList known = columnsOf(*accounts);
    QVERIFY(
        known.contains(QStringLiteral("DbTableRowArchived %1 0").arg(int(CFieldType::Integer))));
    accounts->Reopen();
    QVERIFY(accounts->ArchiveActive());
    QCOMPARE(columnsOf(*accounts), known);
    QVERIFY(accounts->RecordCount() >= 3);
}

QTEST_GUILESS_MAIN(TestCDbTableArchive)

#include "tst_cdbtablearchive.moc"
