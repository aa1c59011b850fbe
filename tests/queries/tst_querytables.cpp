/*
 * Qt Test cases for the query group and query tables, run once per database kind from
 * VxTestDatabases::addRows. Each test calls open() to build a fresh QueriesTestDatabase, and
 * cleanup() drops it again. Rows are written either through VxAbfrageGrp and VxAbfrage or straight
 * by SQL through addQuery and m_db->exec. Results are checked through the table objects and
 * through raw SQL. The XML model behind VxAbfrage::Manager() is compared with the stored
 * definition text after post, cancel, delete, copy, rollback and commit.
 */
#include "QueriesTestDatabase.h"
#include "VxError.h"
#include "persons/VxDataIdentifiers.h"
#include "queries/VxAbfrage.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxXMLAbfrageMgr.h"

#include <QTest>

using namespace QueriesSchema;
using namespace VxAbfrageEditColumns;

// The query groups, queries and data bases on both databases: keys and creator flags, the
// group tree's delete with its queries, copies, and the query's model following its row.
class TestQueryTables : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so each row starts on a new database; m_db
    // stays null until the next open().
    void cleanup() { m_db.reset(); }

    // Each test has a data function with the same rows, so every test runs once for each database
    // kind; open() reads the dbKind column.
    void rootGroupAndNewKeys_data() { VxTestDatabases::addRows(); }
    void rootGroupAndNewKeys();
    void deletingAGroupTakesItsSubTreeAndQueries_data() { VxTestDatabases::addRows(); }
    void deletingAGroupTakesItsSubTreeAndQueries();
    void definitionSurvivesSaveAndLoad_data() { VxTestDatabases::addRows(); }
    void definitionSurvivesSaveAndLoad();
    void unreadableDefinitionIsKeptOnPost_data() { VxTestDatabases::addRows(); }
    void unreadableDefinitionIsKeptOnPost();
    void copyQuery_data() { VxTestDatabases::addRows(); }
    void copyQuery();
    void dataBaseColumnsAndLookups_data() { VxTestDatabases::addRows(); }
    void dataBaseColumnsAndLookups();
    void transactionRestoresTheLists_data() { VxTestDatabases::addRows(); }
    void transactionRestoresTheLists();

private:
    void open()
    {
        // QFETCH works only inside a data-driven test function, so open() must be called from the
        // test body itself.
        QFETCH(QString, dbKind);
        m_db = std::make_unique<QueriesTestDatabase>(dbKind);
    }
    // Reads the first column of the first row as int, so it fits COUNT(*) statements.
    int count(const QString &sql) const { return m_db->value(sql).toInt(); }
    // Returns the raw definition text of one row, so tests can compare it exactly rather than
    // through the model.
    QString stored(int queryId) const
    {
        return m_db
            ->value(QStringLiteral("SELECT VxAbfrageDaten FROM VxAbfrage WHERE VxAbfrageId = ?"),
                    {queryId})
            .toString();
    }
    // A query row written directly: id, group, name, data base, definition.
    bool addQuery(int id, int group, const QString &name, const QVariant &definition,
                  int embedded = 0, const QVariant &key = QVariant())
    {
        // View id and user are fixed at 1 in the statement; a failed insert, such as a duplicate
        // id, returns false for the caller's QVERIFY.
        QSqlQuery q(m_db->db());
        q.prepare(QStringLiteral(
            "INSERT INTO VxAbfrage (VxAbfrageId, VxAbfrageGrpId, VxAbfrageName, "
            "VxAbfrageViewId, VxAbfrageDaten, VxAbfrageBenutzer, VxAbfrageEingebettet, "
            "VxAbfrageAttrPrimaer) VALUES (?, ?, ?, 1, ?, 1, ?, ?)"));
        // The order must match the six placeholders: id, group, name, definition, embedded flag
        // and primary attribute key.
        for (const QVariant &value : QVariantList{id, group, name, definition, embedded, key})
            q.addBindValue(value);
        return q.exec();
    }

    std::unique_ptr<QueriesTestDatabase> m_db;
};

namespace {

// One attribute named Ort with one item, and one condition; later tests rely on that name, that
// item count and that condition count.
const QString Definition = QStringLiteral(
    "<QUERY><ATTRIBUTES><ATTRIBUTE><ID>1</ID><NAME>Ort</NAME><ITEMS><ITEM><ID>1</ID>"
    "<ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>Ort</VALUE></ITEM></ITEMS></ATTRIBUTE>"
    "</ATTRIBUTES><CONDITIONS><CONDITION><ID>1</ID><ITEMTYPE>0</ITEMTYPE><TYPE>0</TYPE>"
    "<VALUE>1</VALUE><SELECT>1</SELECT></CONDITION></CONDITIONS></QUERY>");

// Names come out in the model's own order, so comparisons also check order.
QStringList attributeNames(const VxXMLAbfrageMgr &model)
{
    QStringList names;
    for (const auto &attribute : model.Attributes().Items())
        names << attribute->Name;
    return names;
}

} // namespace

void TestQueryTables::rootGroupAndNewKeys()
{
    open();
    // The database starts with exactly one root group 1, named 'Abfragen', flagged as root,
    // belonging to user 1 and with no parent.
    QCOMPARE(count("SELECT COUNT(*) FROM VxAbfrageGruppe WHERE VxAbfrageGrpId = 1 AND "
                   "VxAbfrageGrpIstStamm = 1 AND VxAbfrageGrpBenutzer = 1 AND "
                   "VxAbfrageGrpGrpId IS NULL AND VxAbfrageGrpName = 'Abfragen'"),
             1);

    // The tables are created by their class names and by the group table's name.
    for (const char *name : {"VxAbfrageGrp", "VxAbfrageGruppe"})
        QVERIFY(qobject_cast<VxAbfrageGrp *>(CreateDbTableByClassName(name).get()));
    QVERIFY(qobject_cast<VxAbfrage *>(CreateDbTableByClassName("VxAbfrage").get()));
    QVERIFY(qobject_cast<VxAbfrageView *>(CreateDbTableByClassName("VxAbfrageView").get()));

    struct Created
    {
        int groupId, groupFlag, queryId, queryFlag;
    };
    QList<Created> created;
    // Employee, other user, employee again: the third pass shows that the table counter goes on
    // past a key taken by the other user.
    for (bool employee : {true, false, true}) {
        m_db->setEmployee(employee);
        VxAbfrageGrp groups;
        groups.Reopen();
        groups.Append();
        groups.SetName(QStringLiteral("Gruppe"));
        groups.SetParentId(1);
        groups.Post();
        // A group posted under parent 1 is not a root group.
        QCOMPARE(groups.GetIsRootGroup(), 0);
        VxAbfrage queries;
        queries.Reopen();
        queries.Append();
        queries.SetGroupId(groups.GetId());
        queries.SetName(QStringLiteral("Abfrage"));
        queries.Post();
        QCOMPARE(queries.GetEmbedded(), 0);
        // A new query posts with embedded 0 and no primary attribute.
        QVERIFY(queries.FieldByName(AbfrageAttrPrimaer).IsNull());
        created.append(
            {groups.GetId(), groups.GetEmployeeFlag(), queries.GetId(), queries.GetEmployeeFlag()});
    }
    // The table counter starts above the root group; another user draws from the system
    // counter, and the keys never meet.
    QCOMPARE(created[0].groupId, 2);
    // The root already holds group key 1, so the first new group gets 2, while the first query
    // gets 1.
    QCOMPARE(created[0].queryId, 1);
    QVERIFY(created[2].groupId > 2);
    QVERIFY(created[2].queryId > 1);
    QCOMPARE(std::tuple(created[0].groupFlag, created[1].groupFlag, created[2].groupFlag),
             std::tuple(1, 0, 1));
    QCOMPARE(std::tuple(created[0].queryFlag, created[1].queryFlag, created[2].queryFlag),
             std::tuple(1, 0, 1));
    // The other user's key differs from the root's key and from both employee keys.
    QVERIFY(!QList<int>({1, created[0].groupId, created[2].groupId}).contains(created[1].groupId));
    QVERIFY(!QList<int>({created[0].queryId, created[2].queryId}).contains(created[1].queryId));
    // One system counter row per table name, so exactly two.
    QCOMPARE(count("SELECT COUNT(*) FROM BsNumberInc WHERE BsNumberIncSys = 1 AND "
                   "BsNumberIncName IN ('VxAbfrageGruppe', 'VxAbfrage')"),
             2);
    // The root plus three created groups gives four distinct keys.
    QCOMPARE(count("SELECT COUNT(DISTINCT VxAbfrageGrpId) FROM VxAbfrageGruppe"), 4);
}

void TestQueryTables::deletingAGroupTakesItsSubTreeAndQueries()
{
    open();
    // 1 root - 10 - 11 - 12 (three levels), 13 below 10; 20 beside them.
    QVERIFY(m_db->exec({
        "INSERT INTO VxAbfrageGruppe VALUES (10, 'Kunden', 1, 0, 1)",
        "INSERT INTO VxAbfrageGruppe VALUES (11, 'Privat', 10, 0, 1)",
        "INSERT INTO VxAbfrageGruppe VALUES (12, 'Neu', 11, 0, 1)",
        "INSERT INTO VxAbfrageGruppe VALUES (13, 'Firmen', 10, 0, 1)",
        "INSERT INTO VxAbfrageGruppe VALUES (20, 'Verträge', 1, 0, 1)",
    }));
    // Query ids 1 to 7 go to groups 10, 11, 12, 12, 13, 20 and 1, so five lie in 10's subtree and
    // two (ids 6 and 7) outside it.
    int id = 0;
    for (int group : {10, 11, 12, 12, 13, 20, 1}) {
        ++id;
        QVERIFY(addQuery(id, group, QStringLiteral("Abfrage %1").arg(id), Definition));
    }

    VxAbfrageGrp root;
    root.Reopen();
    QVERIFY(root.Locate(GrpId, 1));
    // The root's sub-groups are 10 and 20, hence a count of 2.
    VxAbfrageGrp *top = root.GetSubGroups();
    QCOMPARE(top->RecordCount(), 2);
    QVERIFY(top->Locate(GrpId, 10));
    // Group 10 has the children 11 and 13 and one query of its own (id 1); the queries of 11, 12
    // and 13 sit below it and are not counted here.
    QCOMPARE(top->GetSubGroups()->RecordCount(), 2);
    QCOMPARE(top->GetQueries()->RecordCount(), 1);
    // Deleting 10 must remove 11, 12 and 13 and queries 1 to 5 as well.
    top->Delete();

    QCOMPARE(count("SELECT COUNT(*) FROM VxAbfrageGruppe"), 2); // the root and 20
    QCOMPARE(count("SELECT COUNT(*) FROM VxAbfrage WHERE VxAbfrageGrpId IN (1, 20)"), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM VxAbfrage"), 2);
    // The sub-group table itself drops the deleted row and is left on group 20.
    QCOMPARE(top->RecordCount(), 1);
    QCOMPARE(top->GetId(), 20);
}

void TestQueryTables::definitionSurvivesSaveAndLoad()
{
    open();
    VxAbfrage queries;
    queries.Reopen();
    queries.Append();
    queries.SetGroupId(1);
    queries.SetName(QStringLiteral("Kunden nach Ort"));
    queries.SetViewId(1);
    // Attributes are edited through the model's table before the row is posted; the non-ASCII
    // values test the round trip through the stored text.
    VxObjAbfrageAttrs *attributes = queries.Manager().Attributes().Table();
    attributes->Append();
    attributes->FieldByName(AttrName).SetValue(QStringLiteral("Größe_Ωμέγα"));
    attributes->FieldByName(AttrDesc).SetValue(QStringLiteral("Kürzel „€“"));
    // Pending edits are posted with the row.
    queries.Post();
    const int id = queries.GetId();
    const QString text = stored(id);
    // The stored text begins with an XML declaration and has no trailing newline.
    QVERIFY2(text.startsWith(QStringLiteral("<?xml")) && !text.endsWith(u'\n'), qPrintable(text));

    // A second table object loads the row anew, so the model comes from the stored text and not
    // from the first object's memory.
    VxAbfrage again;
    again.Reopen();
    QVERIFY(again.Locate(AbfrageId, id));
    QCOMPARE(attributeNames(again.Manager()), QStringList{QStringLiteral("Größe_Ωμέγα")});
    QCOMPARE(again.Manager().Attributes().At(0)->Description, QStringLiteral("Kürzel „€“"));

    // A cancelled edit leaves the stored definition and brings the model back to it.
    again.Edit();
    VxObjAbfrageAttrs *table = again.Manager().Attributes().Table();
    table->Append();
    table->FieldByName(AttrName).SetValue(QStringLiteral("Zweites"));
    // Posting the attribute table changes only the model; the row is still in edit, and the count
    // is 2.
    table->Post();
    QCOMPARE(again.Manager().Attributes().Count(), 2);
    // Cancelling the query row undoes the model change, and the stored text stays byte for byte as
    // before.
    again.Cancel();
    QCOMPARE(attributeNames(again.Manager()), QStringList{QStringLiteral("Größe_Ωμέγα")});
    QCOMPARE(stored(id), text);

    // Deleting the last row clears the model.
    again.Delete();
    QVERIFY(again.IsEmpty());
    QCOMPARE(again.Manager().Attributes().Count(), 0);
}

void TestQueryTables::unreadableDefinitionIsKeptOnPost()
{
    open();
    // The first text has a non-numeric attribute ID; the second ends without its closing tags.
    const QStringList unreadable = {
        QStringLiteral("<QUERY><ATTRIBUTES><ATTRIBUTE><ID>1</ID><NAME>a</NAME></ATTRIBUTE>"
                       "<ATTRIBUTE><ID>zwei</ID></ATTRIBUTE></ATTRIBUTES></QUERY>"),
        QStringLiteral("<QUERY><ATTRIBUTES><ATTRIBUTE><NAME>a</NAME></ATTRIBUTE>"),
    };
    QVERIFY(addQuery(1, 1, QStringLiteral("Lesbar"), Definition));
    QVERIFY(addQuery(2, 1, QStringLiteral("Unlesbar 1"), unreadable[0]));
    QVERIFY(addQuery(3, 1, QStringLiteral("Unlesbar 2"), unreadable[1]));

    VxAbfrage queries;
    // Sorting is set before Reopen so the rows come as ids 1, 2 and 3.
    queries.SortBy(AbfrageId);
    queries.Reopen();
    QCOMPARE(queries.GetId(), 1);
    QVERIFY(!queries.DefinitionLoadFailed());
    for (int id : {2, 3}) {
        // The move goes on; the row is marked and refused for defining and running.
        queries.Next();
        QCOMPARE(queries.GetId(), id);
        QVERIFY(queries.DefinitionLoadFailed());
        QCOMPARE(queries.Manager().Attributes().Count(), 0);
        // A row whose definition failed to load makes PrepareResult throw VxError.
        QVERIFY_THROWS_EXCEPTION(VxError, queries.PrepareResult());
        queries.Edit();
        queries.SetName(QStringLiteral("Umbenannt %1").arg(id));
        queries.Post();
        // Renaming and posting leaves the unreadable text exactly as written; id 2 maps to
        // unreadable[0] and id 3 to unreadable[1].
        QCOMPARE(stored(id), unreadable[id - 2]);
        QCOMPARE(m_db->value(QStringLiteral("SELECT VxAbfrageName FROM VxAbfrage WHERE "
                                            "VxAbfrageId = ?"),
                             {id})
                     .toString(),
                 QStringLiteral("Umbenannt %1").arg(id));
    }
    // A readable row is written from its model again.
    queries.First();
    QVERIFY(!queries.DefinitionLoadFailed());
    queries.Edit();
    // Posting a readable row writes the definition again from its model.
    queries.Post();
    QVERIFY(stored(1).contains(QStringLiteral("<NAME>Ort</NAME>")));
}

void TestQueryTables::copyQuery()
{
    open();
    QVERIFY(m_db->exec({"INSERT INTO VxAbfrageGruppe VALUES (5, 'Eigene', 1, 0, 1)"}));
    // The source is padded with spaces and a newline, is embedded and has a primary attribute key;
    // the copy is then made as a non-employee.
    QVERIFY(addQuery(7, 5, QStringLiteral("Kunden"), QStringLiteral("  ") + Definition + "\n", 1,
                     QStringLiteral("PersonId")));
    m_db->setEmployee(false);

    VxAbfrage source;
    source.Reopen();
    VxAbfrage target;
    target.Reopen();
    // The source stands on its only row, 7; the copy is a new row with a new key.
    target.CopyQuery(source);
    const int id = target.GetId();
    QVERIFY(id != 7);
    QCOMPARE(target.GetName(), QStringLiteral("Kopie von Kunden"));
    QCOMPARE(target.GetGroupId(), 5);
    QCOMPARE(target.GetViewId(), 1);
    // The copy keeps group and view but gets embedded 0, no primary attribute and employee flag 0.
    QCOMPARE(target.GetEmbedded(), 0);
    QVERIFY(target.FieldByName(AbfrageAttrPrimaer).IsNull());
    QCOMPARE(target.GetEmployeeFlag(), 0);
    // The definition as the model writes it.
    VxXMLAbfrageMgr model;
    model.LoadXml(Definition);
    // The copy stores the model's serialization of Definition, trimmed, not the source's padded
    // text.
    QCOMPARE(stored(id), model.GetXml().trimmed());
    QCOMPARE(attributeNames(target.Manager()), QStringList{QStringLiteral("Ort")});

    // Nothing without a source row.
    VxAbfrage empty;
    empty.Reopen();
    empty.Last();
    // With the source closed there is no current row, so the second copy writes nothing and the
    // count stays at 2: the original and the first copy.
    source.Close();
    target.CopyQuery(source);
    QCOMPARE(count("SELECT COUNT(*) FROM VxAbfrage"), 2);
}

void TestQueryTables::dataBaseColumnsAndLookups()
{
    open();
    QVERIFY(addQuery(1, 1, QStringLiteral("Mit Datenbasis"), Definition));
    QVERIFY(addQuery(2, 1, QStringLiteral("Ohne Datenbasis"), Definition));
    // View id 9 is looked up below, and its view name and columns come back empty.
    QVERIFY(m_db->exec({"UPDATE VxAbfrage SET VxAbfrageViewId = 9 WHERE VxAbfrageId = 2"}));

    VxAbfrage queries;
    queries.SortBy(AbfrageId);
    queries.Reopen();
    QCOMPARE(std::tuple(queries.GetViewName(), queries.GetViewUserColumn(),
                        queries.GetViewPersonColumn()),
             std::tuple(QStringLiteral("VxTstAbfrageView"), QStringLiteral("BenutzerId"),
                        QStringLiteral("PersonId")));
    // The data base's lookups reach the model: the attribute of column Ort has one.
    queries.GetView();
    QCOMPARE(queries.Manager().Selectables().Count(), 1);
    QVERIFY(queries.Manager().Attributes().At(0)->HasValueLookup());
    // Row 2 has view 9, so the names are empty and the model has no selectables.
    queries.Next();
    QCOMPARE(std::tuple(queries.GetViewName(), queries.GetViewUserColumn(),
                        queries.GetViewPersonColumn()),
             std::tuple(QString(), QString(), QString()));
    QCOMPARE(queries.Manager().Selectables().Count(), 0);

    // The columns of a listed view; any other name is refused before a statement reads it.
    QCOMPARE(VxAbfrageView::FieldNames(QStringLiteral("VxTstAbfrageView")),
             (QStringList{"PersonId", "Name", "Ort", "BenutzerId"}));
    struct Case
    {
        QString view;
        QString message;
    };
    // Each refused name yields its own message template, filled in with that name.
    const QList<Case> refused = {
        {QStringLiteral("VxTstAbfrageView; DELETE FROM VxAbfrage"),
         DataIdentifiers::InvalidNameText},
        {QStringLiteral("VxFehlt"), DataIdentifiers::UnknownTableText},
        {QStringLiteral("BsNumberInc"), DataIdentifiers::ProtectedLookupText},
    };
    for (const Case &c : refused) {
        try {
            VxAbfrageView::FieldNames(c.view);
            // Reached only if no VxError was thrown.
            QFAIL(qPrintable(c.view));
        } catch (const VxError &error) {
            QCOMPARE(error.message(), c.message.arg(c.view));
        }
    }
    // Still two rows, so the DELETE inside the refused name never ran.
    QCOMPARE(count("SELECT COUNT(*) FROM VxAbfrage"), 2);
}

void TestQueryTables::transactionRestoresTheLists()
{
    open();
    QVERIFY(addQuery(1, 1, QStringLiteral("Kunden"), Definition));
    VxAbfrage queries;
    queries.Reopen();
    VxXMLAbfrageMgr &model = queries.Manager();
    // The first pass rolls back and checks the restored model; the second commits and leaves by
    // break.
    for (bool commit : {false, true}) {
        queries.StartTransaction();
        queries.Edit();
        // The model's attribute and condition tables are registered so a rollback restores them
        // with the query row.
        queries.AddToTransaction(model.Attributes().Table());
        queries.AddToTransaction(model.Conditions().Table());
        VxObjAbfrageAttrs *attributes = model.Attributes().Table();
        attributes->First();
        attributes->Delete(); // takes its condition too
        attributes->Append();
        attributes->FieldByName(AttrName).SetValue(QStringLiteral("Name"));
        attributes->Post();
        // Deleting the only attribute removed its condition as well.
        QCOMPARE(model.Conditions().Count(), 0);
        queries.Post();
        if (commit) {
            queries.CommitTransaction();
            break;
        }
        queries.RollbackTransaction();
        QCOMPARE(attributeNames(model), QStringList{QStringLiteral("Ort")});
        QCOMPARE(model.Attributes().At(0)->ItemCount(), 1);
        QCOMPARE(model.Conditions().Count(), 1);
        // After rollback the stored text equals Definition exactly.
        QCOMPARE(stored(1), Definition);
    }
    // After commit the new attribute is stored and no condition is left.
    QVERIFY(stored(1).contains(QStringLiteral("<NAME>Name</NAME>")));
    QVERIFY(!stored(1).contains(QStringLiteral("<CONDITION>")));
}

QTEST_MAIN(TestQueryTables)
#include "tst_querytables.moc"
