/*
 * Tests CObjectInfoMgr against three tables linked by foreign keys and four BsObjectInfo rows,
 * some of whose XML adds further relations. Each test builds a fresh database, installs the core
 * schema, runs createFixture, then builds a manager from a callback that returns the connection's
 * driver and calls LoadObjectInfos. relations checks the order and content of master and detail
 * relations on every database kind. lookups checks flags, descriptions and dependants by name, and
 * archiveStatements checks how statements stored per object are kept, replaced and dropped.
 * loadFailures checks that a failed load throws and leaves the manager empty.
 */
#include "VxError.h"
#include "sql/CStmt.h"
#include "table/CObjectInfoMgr.h"

#include "VxTestConnection.h"
#include "VxTestDatabases.h"

#include <QTest>

namespace {

// Child refers to Parent (cascading deletes) and to Other; its XML adds a relation to Extra
// with a column pair and a constant. Parent's XML adds a relation from Protokoll.
const char ChildRelations[] = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<DATA>
  <RELATIONS>
    <REL1>
      <DESTOBJ>Extra</DESTOBJ>
      <ITEMS>
        <ITEM>
          <SRCTYP>1</SRCTYP><DESTTYP>1</DESTTYP>
          <SRCVAL>ChildId</SRCVAL><DESTVAL>ExtraChildId</DESTVAL>
        </ITEM>
        <ITEM><SRCTYP>0</SRCTYP><DESTTYP>1</DESTTYP><SRCVAL>7</SRCVAL><DESTVAL>ExtraArt</DESTVAL>
        </ITEM>
      </ITEMS>
    </REL1>
  </RELATIONS>
</DATA>)";

// Stored in the PK column of Parent. Its root is RELATIONS with no DATA wrapper and with elements
// named R and I, yet relations() expects it to yield Parent's detail relation to Protokoll.
const char ParentRelationsPK[] = R"(<RELATIONS><R><DESTOBJ>Protokoll</DESTOBJ><ITEMS>
<I><SRCTYP>1</SRCTYP><DESTTYP>1</DESTTYP>
<SRCVAL>ParentId</SRCVAL><DESTVAL>ProtParentId</DESTVAL></I>
</ITEMS></R></RELATIONS>)";

// Binds the five values positionally, in the column order of the statement. A failure is logged
// with the driver's text and reported as false, so createFixture's chain of && stops at the first
// failing row.
bool insertObjectInfo(const VxTestConnection &c, const QString &name, const QString &desc,
                      int flags, const QVariant &relations, const QVariant &relationsPK)
{
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("INSERT INTO BsObjectInfo (BsObjectInfoObjName, BsObjectInfoObjDesc, "
                             "BsObjectInfoObjFlags, BsObjectInfoObjRelations, "
                             "BsObjectInfoObjRelationsPK) VALUES (?, ?, ?, ?, ?)"));
    // The initializer list must keep the order of the placeholders; swapping two entries would
    // store, say, the flags as the description.
    for (const QVariant &v :
         {QVariant(name), QVariant(desc), QVariant(flags), relations, relationsPK})
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << q.lastError().text();
    // Success is read from lastError, which a failed prepare or exec leaves set.
    return !q.lastError().isValid();
}

bool createFixture(const VxTestConnection &c)
{
    // A typed but null QString variant, so the bound column is written as NULL instead of an empty
    // string.
    const QVariant none = QVariant(QMetaType::fromType<QString>());
    // Constraint names sort like their declaration, so every server reports them in order.
    // The framework's own seed rows give way to the fixture's.
    return c.exec({
               QStringLiteral("DELETE FROM BsObjectInfo"),
               QStringLiteral("CREATE TABLE Parent (ParentId INTEGER NOT NULL PRIMARY KEY)"),
               QStringLiteral("CREATE TABLE Other (OtherId INTEGER NOT NULL PRIMARY KEY)"),
               QStringLiteral("CREATE TABLE Child (ChildId INTEGER NOT NULL PRIMARY KEY, "
                              "ParentId INTEGER, OtherId INTEGER, "
                              "CONSTRAINT FK_Child_1 FOREIGN KEY (ParentId) "
                              "REFERENCES Parent (ParentId) ON DELETE CASCADE, "
                              "CONSTRAINT FK_Child_2 FOREIGN KEY (OtherId) "
                              "REFERENCES Other (OtherId))"),
           }) &&
           insertObjectInfo(c, QStringLiteral("Child"), QStringLiteral("Kind"), 4,
                            QString::fromUtf8(ChildRelations), none) &&
           insertObjectInfo(c, QStringLiteral("Parent"), QStringLiteral("Eltern"), 1, none,
                            QString::fromUtf8(ParentRelationsPK)) &&
           insertObjectInfo(c, QStringLiteral("Other"), QStringLiteral("Anderes"), 2,
                            QStringLiteral("  \n "), none) &&
           insertObjectInfo(c, QStringLiteral("Lonely"), QString(), 0, none, none);
}

// Flattens one relation into a comparable line, for example "Parent fk=yes upd=0 del=1
// [1,1,ParentId,ParentId]". Each item is written as srcTyp, destTyp, srcVal, destVal, and the
// items are joined by semicolons.
QString describe(const CObjectInfoRel *rel)
{
    QStringList items;
    for (const CObjectInfoRelItem &item : rel->items)
        items << QStringList{item.srcTyp, item.destTyp, item.srcVal, item.destVal}.join(u',');
    // The two-argument arg fills %1 and %2 at once; each later arg then takes the lowest remaining
    // marker, %3, %4 and %5 in turn.
    return QStringLiteral("%1 fk=%2 upd=%3 del=%4 [%5]")
        .arg(rel->relatedObject,
             rel->foreignKeyName.isEmpty() ? QStringLiteral("-") : QStringLiteral("yes"))
        .arg(rel->cascadeUpdate)
        .arg(rel->cascadeDelete)
        .arg(items.join(u';'));
}

QStringList describe(const CObjectInfoRelRefs &relations)
{
    QStringList result;
    for (const CObjectInfoRel *rel : relations)
        result << describe(rel);
    return result;
}

} // namespace

class TestCObjectInfoMgr : public QObject
{
    Q_OBJECT
private slots:
    void relations_data() { VxTestDatabases::addRows(); }
    void relations();
    void lookups_data();
    void lookups();
    void archiveStatements();
    void loadFailures();
};

void TestCObjectInfoMgr::relations()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(createFixture(c));

    // The lambda holds c by reference, so c must outlive mgr. Declared later, mgr is destroyed
    // first.
    CObjectInfoMgr mgr([&c] { return &c.driver(); });
    mgr.LoadObjectInfos(true);
    // All four fixture rows are loaded, Lonely included, even though it has no relations.
    QCOMPARE(mgr.Count(), 4);
    QCOMPARE(mgr.Entry(0)->name, QStringLiteral("Child"));

    // Foreign keys first, then the XML relations, whose cascade flags are always set.
    QCOMPARE(describe(mgr.GetMasterRelations(QStringLiteral("Child"))),
             QStringList({QStringLiteral("Parent fk=yes upd=0 del=1 [1,1,ParentId,ParentId]"),
                          QStringLiteral("Other fk=yes upd=0 del=0 [1,1,OtherId,OtherId]"),
                          QStringLiteral("Extra fk=- upd=1 del=1 "
                                         "[1,1,ChildId,ExtraChildId;0,1,7,ExtraArt]")}));
    // The lowercase name still finds Parent's relations.
    QCOMPARE(describe(mgr.GetDetailRelations(QStringLiteral("parent"))),
             QStringList({QStringLiteral("Child fk=yes upd=0 del=1 [1,1,ParentId,ParentId]"),
                          QStringLiteral("Protokoll fk=- upd=1 del=1 "
                                         "[1,1,ParentId,ProtParentId]")}));
    // Blank XML adds nothing.
    QCOMPARE(describe(mgr.GetDetailRelations(QStringLiteral("Other"))),
             QStringList({QStringLiteral("Child fk=yes upd=0 del=0 [1,1,OtherId,OtherId]")}));
    // Child is only ever a source, so it has no detail relations; an unknown name yields an empty
    // list rather than an error.
    QVERIFY(mgr.GetDetailRelations(QStringLiteral("Child")).isEmpty());
    QVERIFY(mgr.GetMasterRelations(QStringLiteral("Lonely")).isEmpty());
    QVERIFY(mgr.GetMasterRelations(QStringLiteral("Unknown")).isEmpty());

    // Reloading without load leaves nothing behind.
    mgr.LoadObjectInfos(false);
    QCOMPARE(mgr.Count(), 0);
    QVERIFY(mgr.GetMasterRelations(QStringLiteral("Child")).isEmpty());
}

void TestCObjectInfoMgr::lookups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasDependants");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("description");

    // Child (4) and Other (2) are expected to have dependants, while Parent (1) is not.
    QTest::newRow("flags 4 has dependants") << "Child" << true << 4 << "Kind";
    QTest::newRow("flags 2 has dependants") << "Other" << true << 2 << "Anderes";
    QTest::newRow("flags 1 has none") << "Parent" << false << 1 << "Eltern";
    // The dependants lookup matches "cHILD" to Child, but the flags and description lookups fall
    // back to 0 and an empty string.
    QTest::newRow("dependants ignore case, flags and description do not")
        << "cHILD" << true << 0 << "";
    QTest::newRow("unknown object") << "Nobody" << false << 0 << "";
}

void TestCObjectInfoMgr::lookups()
{
    QFETCH(QString, name);
    QFETCH(bool, hasDependants);
    QFETCH(int, flags);
    QFETCH(QString, description);

    VxTestDb db(VxTestDatabases::SQLite);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(createFixture(c));
    CObjectInfoMgr mgr([&c] { return &c.driver(); });
    mgr.LoadObjectInfos(true);

    QCOMPARE(mgr.HasDependants(name), hasDependants);
    QCOMPARE(mgr.GetObjectFlags(name), flags);
    // Passes when the object has any bit of the mask: Child gives 4 & 6 = 4, so true; Parent gives
    // 1 & 6 = 0, so false.
    QCOMPARE(mgr.HasObjectFlag(name, 4 | 2), (flags & 6) != 0);
    QCOMPARE(mgr.GetObjectDescription(name), description);
}

void TestCObjectInfoMgr::archiveStatements()
{
    VxTestDb db(VxTestDatabases::SQLite);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(createFixture(c));
    CObjectInfoMgr mgr([&c] { return &c.driver(); });
    mgr.LoadObjectInfos(true);

    auto first = std::make_unique<CStmt>();
    CStmt *firstRaw = first.get();
    // The manager takes ownership; the raw pointer is kept only to compare identity. Stored under
    // "child" and found under "CHILD".
    mgr.SetArchiveStmt(QStringLiteral("child"), std::move(first));
    QCOMPARE(mgr.GetArchiveStmt(QStringLiteral("CHILD")), firstRaw);

    auto second = std::make_unique<CStmt>();
    CStmt *secondRaw = second.get();
    // A second statement for the same object replaces the first.
    mgr.SetArchiveStmt(QStringLiteral("Child"), std::move(second));
    QCOMPARE(mgr.GetArchiveStmt(QStringLiteral("Child")), secondRaw);

    // A null statement leaves the stored one in place.
    mgr.SetArchiveStmt(QStringLiteral("Child"), nullptr);
    QCOMPARE(mgr.GetArchiveStmt(QStringLiteral("Child")), secondRaw);
    // A statement for an object without an entry is not kept.
    mgr.SetArchiveStmt(QStringLiteral("Nobody"), std::make_unique<CStmt>());
    QCOMPARE(mgr.GetArchiveStmt(QStringLiteral("Nobody")), nullptr);

    // Reloading drops every stored statement, even with the same rows present.
    mgr.LoadObjectInfos(true);
    QCOMPARE(mgr.GetArchiveStmt(QStringLiteral("Child")), nullptr);
}

void TestCObjectInfoMgr::loadFailures()
{
    // Without a driver callback, loading with true throws, while loading with false still
    // succeeds.
    CObjectInfoMgr unconnected;
    QVERIFY_THROWS_EXCEPTION(VxError, unconnected.LoadObjectInfos(true));
    unconnected.LoadObjectInfos(false);

    VxTestDb db(VxTestDatabases::SQLite);
    VxTestConnection c(db);
    c.installCoreSchema();
    QVERIFY(createFixture(c));
    // The R element is never closed, so the relations XML is malformed.
    QVERIFY(insertObjectInfo(c, QStringLiteral("Broken"), QString(), 0,
                             QStringLiteral("<RELATIONS><R></RELATIONS>"), QVariant()));
    CObjectInfoMgr mgr([&c] { return &c.driver(); });
    try {
        mgr.LoadObjectInfos(true);
        QFAIL("malformed relations were accepted");
    } catch (const VxError &error) {
        // The message names the offending object in German quotes.
        QVERIFY2(error.message().contains(QStringLiteral("„Broken“")), qPrintable(error.message()));
    }
    // The failed load leaves nothing behind, not even the valid rows read before Broken.
    QCOMPARE(mgr.Count(), 0);
    QVERIFY(!mgr.HasDependants(QStringLiteral("Child")));
}

QTEST_GUILESS_MAIN(TestCObjectInfoMgr)

#include "tst_cobjectinfomgr.moc"
