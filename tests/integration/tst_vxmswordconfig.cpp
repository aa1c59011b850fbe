/*
 * Integration tests for VxMsWordConfig and VxMsWordCfgGrpTree, run once for each dbKind row that
 * VxTestDatabases::addRows supplies. Every test calls open first. open builds a fresh
 * IntegrationTestDatabase, registers the table classes, removes the seeded letter configuration
 * and inserts one group tree, two groups and three Person attributes, of which group 1 links two.
 * cleanup drops the database after each row, so no rows carry over. Results are read back through
 * the bookmark map, the attribute list or plain SQL, and mapRows flattens the map into comparable
 * strings.
 */
#include "DocxFixture.h"
#include "IntegrationTestDatabase.h"
#include "VxErrorText.h"
#include "VxLetterConfiguration.h"
#include "integration/VxMsWordConfig.h"

#include <QTemporaryDir>
#include <QTest>

using namespace IntegrationSchema;

// The stored configuration of the letters: the bookmark map and its XML, the bookmarks read
// from a template with the stored assignments applied, copies, the attribute choices of a
// group and the tree ids an object tree collects from its extensions.
class TestVxMsWordConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every row; destroying the database here means each row's open starts over with
    // its own database.
    void cleanup() { m_db.reset(); }

    // These supply only the dbKind column that each test reads with QFETCH.
    void mapToXmlAndBack_data() { VxTestDatabases::addRows(); }
    void mapToXmlAndBack();
    void bookmarksFromTemplate_data() { VxTestDatabases::addRows(); }
    void bookmarksFromTemplate();
    void copies_data() { VxTestDatabases::addRows(); }
    void copies();
    void attributeChoices_data() { VxTestDatabases::addRows(); }
    void attributeChoices();
    void treeIds_data() { VxTestDatabases::addRows(); }
    void treeIds();

private:
    void open(const QString &dbKind);
    QStringList mapRows(VxMsWordConfig &config);

    // Created by open and destroyed by cleanup, so it lives for one data row.
    std::unique_ptr<IntegrationTestDatabase> m_db;
    // Lives as long as the test object, so template files written by one test stay on disk for
    // later rows.
    QTemporaryDir m_dir;
};

void TestVxMsWordConfig::open(const QString &dbKind)
{
    // The database must exist before the table classes are registered and before any insert runs.
    m_db = std::make_unique<IntegrationTestDatabase>(dbKind);
    RegisterMsWordConfigTableClasses();
    QVERIFY(m_db->exec(VxRemoveSeededLetterConfiguration()));
    // Group 1 'Anschreiben' links attribute 2 before attribute 1, and group 2 'Leer' links none.
    // Attribute 3, VxPersonOrt, belongs to no group, so its description never shows in the map
    // rows of group 1.
    QVERIFY(m_db->exec({
        "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (1)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (1, 'Anschreiben', 1)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (2, 'Leer', 1)",
        "INSERT INTO VxMsWordConfigAttrObj (VxMsWordConfigAttrObjId, VxMsWordConfigAttrObjDesc) "
        "VALUES (1, 'Person')",
        "INSERT INTO VxMsWordConfigAttr (VxMsWordConfigAttrId, VxMsWordConfigAttrName, "
        "VxMsWordConfigAttrDesc, VxMsWordConfigAttrObjId) VALUES (1, 'VxPersonName', 'Name', 1)",
        "INSERT INTO VxMsWordConfigAttr (VxMsWordConfigAttrId, VxMsWordConfigAttrName, "
        "VxMsWordConfigAttrDesc, VxMsWordConfigAttrObjId) VALUES (2, 'VxPersonVorname', "
        "'Vorname', 1)",
        "INSERT INTO VxMsWordConfigAttr (VxMsWordConfigAttrId, VxMsWordConfigAttrName, "
        "VxMsWordConfigAttrDesc, VxMsWordConfigAttrObjId) VALUES (3, 'VxPersonOrt', 'Ort', 1)",
        "INSERT INTO VxMsWordConfigGrp2Attr (VxMsWordConfigGrp2AttrGrpId, "
        "VxMsWordConfigGrp2AttrAttrId) VALUES (1, 2)",
        "INSERT INTO VxMsWordConfigGrp2Attr (VxMsWordConfigGrp2AttrGrpId, "
        "VxMsWordConfigGrp2AttrAttrId) VALUES (1, 1)",
    }));
}

// The map as "bookmark=assignment|description".
QStringList TestVxMsWordConfig::mapRows(VxMsWordConfig &config)
{
    QStringList rows;
    CDbTable &map = *config.GetBookmarkMap();
    // Walks from First to Eof and so moves the map's current record; a caller that checks RecNo
    // must do it before calling this. For example, Name assigned Person.VxPersonName with
    // description Name gives "Name=Person.VxPersonName|Name", and an unassigned Neu gives "Neu=|".
    for (map.First(); !map.Eof(); map.Next())
        rows << map.FieldByName(VxMsWordConfig::Textmarke).AsString() + "=" +
                    map.FieldByName(VxMsWordConfig::AttributeId).AsString() + "|" +
                    map.FieldByName(VxMsWordConfig::AttributeDesc).AsString();
    return rows;
}

// Only assigned bookmarks are written, in map order, as the stored format has it; reading the
// XML gives the rows back, with the descriptions of the group's attributes.
void TestVxMsWordConfig::mapToXmlAndBack()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxMsWordConfig config;
    // The new record's group id 1 decides which attribute descriptions the map rows get later.
    config.Reopen();
    config.Append();
    config.FieldByName(MsWordConfigBez).SetValue(QStringLiteral("Brief"));
    config.FieldByName(MsWordConfigGrpId).SetValue(1);
    CDbTable &map = *config.GetBookmarkMap();
    // Widens the map's allowed actions so rows can be appended here; the reread map below is
    // checked to refuse action 1.
    map.SetAllowedActions(19);
    // Leer has an empty source and sits between the two assigned bookmarks, so the XML shows both
    // the filter and the kept order.
    for (const auto &[mark, source] :
         {std::pair{"Name", "Person.VxPersonName"}, std::pair{"Leer", ""},
          std::pair{"Vorname", "Person.VxPersonVorname"}}) {
        map.Append();
        map.FieldByName(VxMsWordConfig::Textmarke).SetValue(QString::fromUtf8(mark));
        map.FieldByName(VxMsWordConfig::AttributeId).SetValue(QString::fromUtf8(source));
        map.Post();
    }
    const QString xml = config.BuildBookmarkXml();
    // The comparison is exact: the encoding declaration, the CRLF line ends and the two-space
    // indentation per level are all part of the stored format.
    QCOMPARE(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                 "<DATEN>\r\n"
                                 "  <TEXTMARKEN>\r\n"
                                 "    <TEXTMARKE ID=\"Name\">\r\n"
                                 "      <QUELLE>Person.VxPersonName</QUELLE>\r\n"
                                 "    </TEXTMARKE>\r\n"
                                 "    <TEXTMARKE ID=\"Vorname\">\r\n"
                                 "      <QUELLE>Person.VxPersonVorname</QUELLE>\r\n"
                                 "    </TEXTMARKE>\r\n"
                                 "  </TEXTMARKEN>\r\n"
                                 "</DATEN>\r\n"));
    config.Post();
    // This single-value SELECT relies on this being the only configuration row left after open.
    QCOMPARE(m_db->value("SELECT VxMsWordConfigXml FROM VxMsWordConfig").toString(), xml);

    // A fresh object rebuilds the map from the stored XML and takes the descriptions from group
    // 1's attributes.
    VxMsWordConfig reread;
    reread.Reopen();
    // Checked before mapRows, which moves the cursor.
    QCOMPARE(reread.GetBookmarkMap()->RecNo(), 1);
    // The user assigns, but neither adds nor removes bookmarks.
    QVERIFY(!reread.GetBookmarkMap()->IsAllowed(1));
    QCOMPARE(mapRows(reread), QStringList({"Name=Person.VxPersonName|Name",
                                           "Vorname=Person.VxPersonVorname|Vorname"}));
}

// Editing reads the template's bookmarks: stored assignments stay, bookmarks new in the
// template come unassigned, assignments of bookmarks the template lost go with the next post.
void TestVxMsWordConfig::bookmarksFromTemplate()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    const QString dot = m_dir.filePath("Brief.dotx");
    // The body holds Name and _GoBack, and the header holds Neu. The expected rows show that
    // _GoBack is left out and that header bookmarks are read.
    WriteDocxFixture(
        dot, {.body = {DocxParagraph({DocxBookmark(1, "Name"), DocxBookmark(2, "_GoBack")})},
              .header = {DocxParagraph({DocxBookmark(3, "Neu")})},
              .asTemplate = true});
    // The stored XML assigns Alt, which the template lacks, and Name; arg puts the template path
    // into VxMsWordConfigDot.
    QVERIFY(m_db->exec(
        {QStringLiteral(
             "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, VxMsWordConfigDot, "
             "VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES (1, 'Brief', '%1', 1, "
             "'<DATEN><TEXTMARKEN><TEXTMARKE ID=\"Alt\"><QUELLE>Person.VxPersonOrt</QUELLE>"
             "</TEXTMARKE><TEXTMARKE ID=\"Name\"><QUELLE>Person.VxPersonName</QUELLE></TEXTMARKE>"
             "</TEXTMARKEN></DATEN>')")
             .arg(dot)}));
    VxMsWordConfig config;
    config.Reopen();
    // Browsing shows the stored XML without reading the template. Alt keeps its source but gets an
    // empty description, since attribute 3 is not in group 1.
    QCOMPARE(mapRows(config),
             QStringList({"Alt=Person.VxPersonOrt|", "Name=Person.VxPersonName|Name"}));
    // Edit reads the template: Name keeps its stored source, Neu arrives unassigned and Alt drops
    // out.
    config.Edit();
    QCOMPARE(mapRows(config), QStringList({"Name=Person.VxPersonName|Name", "Neu=|"}));
    // Only Name is assigned now, so the posted XML holds neither the dropped Alt nor the
    // unassigned Neu.
    config.Post();
    const QString xml = m_db->value("SELECT VxMsWordConfigXml FROM VxMsWordConfig").toString();
    QVERIFY2(xml.contains("ID=\"Name\"") && !xml.contains("Alt") && !xml.contains("Neu"),
             qPrintable(xml));

    // A path that cannot be read keeps the edit and names the file.
    config.Edit();
    // Alt.dot is never written into m_dir, so reading it fails. VxErrorText captures the raised
    // message; the record stays in Edit, which is why Cancel is needed afterwards.
    const QString message = VxErrorText(
        [&] { config.FieldByName(MsWordConfigDot).SetValue(m_dir.filePath("Alt.dot")); });
    QVERIFY2(message.contains("Alt.dot"), qPrintable(message));
    QCOMPARE(config.State(), CDataSetState::Edit);
    config.Cancel();
}

// A copy shares path, group and assignments; a copy of the copy says so twice.
void TestVxMsWordConfig::copies()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->exec({
        "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, VxMsWordConfigDot, "
        "VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES (1, 'Brief', '[ROOT]/Brief.dotx', 1, "
        "'<DATEN><TEXTMARKEN><TEXTMARKE ID=\"Name\"><QUELLE>Person.VxPersonName</QUELLE>"
        "</TEXTMARKE></TEXTMARKEN></DATEN>')",
    }));
    VxMsWordConfig config;
    config.Reopen();
    // Two passes. The row "Kopie von Kopie von Brief" shows that the second pass copied the first
    // copy, so CopyTemplate leaves config on the new record.
    for (int i = 0; i < 2; ++i) {
        auto clone = CDbTable::CloneTable(config, true, false);
        // Puts the clone on config's current record, the record to be copied.
        clone->SetRecNo(config.RecNo());
        config.CopyTemplate(*clone);
        QCOMPARE(config.State(), CDataSetState::Browse);
    }
    // The current record is the last copy, and its map still carries the Name assignment.
    QCOMPARE(mapRows(config), QStringList({"Name=Person.VxPersonName|Name"}));
    QSqlQuery query(m_db->db());
    QVERIFY(query.exec("SELECT VxMsWordConfigBez, VxMsWordConfigDot, VxMsWordConfigGrpId, "
                       "VxMsWordConfigXml FROM VxMsWordConfig ORDER BY VxMsWordConfigId"));
    QStringList rows;
    // Each row is reduced to name, path, group and whether the XML still names
    // Person.VxPersonName, so the check does not depend on the exact XML text a copy stores.
    while (query.next())
        rows << query.value(0).toString() + "|" + query.value(1).toString() + "|" +
                    query.value(2).toString() + "|" +
                    (query.value(3).toString().contains("Person.VxPersonName") ? "xml" : "-");
    QCOMPARE(rows, QStringList({"Brief|[ROOT]/Brief.dotx|1|xml",
                                "Kopie von Brief|[ROOT]/Brief.dotx|1|xml",
                                "Kopie von Kopie von Brief|[ROOT]/Brief.dotx|1|xml"}));
}

// The empty choice first, then the group's attributes by description; a group without
// attributes offers only the empty choice.
void TestVxMsWordConfig::attributeChoices()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->exec({
        "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, VxMsWordConfigGrpId) "
        "VALUES (1, 'A', 1)",
        "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, VxMsWordConfigGrpId) "
        "VALUES (2, 'B', 2)",
    }));
    VxMsWordConfig config;
    // Sorting by id makes config 1 (group 1) the first record and config 2 (group 2) the next.
    config.Stmt()->AddSort(MsWordConfigId);
    config.Reopen();
    // Rebuilds the list on each call, so it follows the current record's group after Next.
    const auto choices = [&config] {
        QStringList list;
        CDbTable &attributes = *config.GetAttributeList();
        for (attributes.First(); !attributes.Eof(); attributes.Next())
            list << attributes.FieldByName(VxMsWordConfig::AttributeId).AsString() + "|" +
                        attributes.FieldByName(VxMsWordConfig::AttributeDesc).AsString();
        return list;
    };
    // Name comes before Vorname by description, although the group links attribute 2 first.
    QCOMPARE(choices(),
             QStringList({"|", "Person.VxPersonName|Name", "Person.VxPersonVorname|Vorname"}));
    // Config 2 belongs to group 2, which links no attributes.
    config.Next();
    QCOMPARE(choices(), QStringList({"|"}));
}

// The tree first, then per extension the trees it extends before the extension; a tree met
// again (a cycle, or two extensions of one tree) ends that branch instead of recursing on.
void TestVxMsWordConfig::treeIds()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QStringList statements;
    // Tree 1 already exists from open; trees 2 to 6 are added here.
    for (int id = 2; id <= 6; ++id)
        statements << QStringLiteral(
                          "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (%1)")
                          .arg(id);
    // 1 extends 2 and 3; 2 and 3 both extend 4; 4 extends 1 (a cycle); 5 extends nothing;
    // 6 extends itself.
    for (const auto &[tree, from] : {std::pair{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 1}, {6, 6}})
        statements << QStringLiteral("INSERT INTO VxMsWordCfgGrpTreeExt "
                                     "(VxMsWordCfgGrpTreeExtTreeId, VxMsWordCfgGrpTreeExtFrom) "
                                     "VALUES (%1, %2)")
                          .arg(tree)
                          .arg(from);
    // Object 1 hangs off tree 4, which tree 1 reaches only through extensions; object 2 hangs off
    // tree 5, which extends nothing.
    statements << "INSERT INTO VxMsWordConfigGrpObj (VxMsWordCfgGrpObjId, "
                  "VxMsWordCfgGrpObjTreeId, VxMsWordCfgGrpObjDesc) VALUES (1, 4, 'Person')"
               << "INSERT INTO VxMsWordConfigGrpObj (VxMsWordCfgGrpObjId, "
                  "VxMsWordCfgGrpObjTreeId, VxMsWordCfgGrpObjDesc) VALUES (2, 5, 'Fremd')";
    QVERIFY(m_db->exec(statements));

    // CollectTreeIds starts from a Variant holding the tree itself. A lone id stays a scalar, so
    // both shapes are turned into one list.
    const auto ids = [](int tree) {
        Variant collected = tree;
        VxMsWordCfgGrpTree::CollectTreeIds(tree, collected);
        QStringList list;
        for (const QVariant &id :
             Var::isArray(collected) ? collected.toList() : QVariantList{collected})
            list << id.toString();
        return list.join(',');
    };
    // Trace for tree 1: 1 comes first. Its extension 2 first adds 4, the tree 2 extends, and 4's
    // own extension 1 is already met. Then 2 is added, and 3, whose 4 is met, follows: 1,4,2,3.
    QCOMPARE(ids(1), QStringLiteral("1,4,2,3"));
    // Trace for tree 2: entering 4 leads to 1, and from 1 to 3, whose 4 is already being visited.
    // Each tree is added after the trees it extends: 2,3,1,4.
    QCOMPARE(ids(2), QStringLiteral("2,3,1,4"));
    QCOMPARE(ids(5), QStringLiteral("5"));
    // Tree 6 extends only itself, so the cycle ends at once and the id stays a scalar.
    QCOMPARE(ids(6), QStringLiteral("6"));

    VxMsWordCfgGrpTree tree;
    tree.Stmt()->AddSort(CfgGrpTreeId);
    // Sorted by id, the first tree is 1. Its group objects include object 1 of tree 4, reached
    // through extensions, and its ids form an array.
    tree.Reopen();
    CDbTable &objects = *tree.GetGroupObjects();
    QCOMPARE(objects.RecordCount(), 1);
    QCOMPARE(objects.FieldByName(GrpObjDesc).AsString(), QStringLiteral("Person"));
    QVERIFY(Var::isArray(tree.TreeIds()));
    // objects is a reference taken once, so after moving to tree 5 it shows that tree's object,
    // Fremd, and the ids shrink to the scalar 5.
    tree.Locate(CfgGrpTreeId, 5);
    QCOMPARE(tree.TreeIds().toInt(), 5);
    QCOMPARE(objects.FieldByName(GrpObjDesc).AsString(), QStringLiteral("Fremd"));
}

QTEST_GUILESS_MAIN(TestVxMsWordConfig)
#include "tst_vxmswordconfig.moc"
