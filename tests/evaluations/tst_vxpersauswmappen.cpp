/*
 * Tests the evaluation folders VxPersAuswMappe and their pages VxPersAuswMappeSeite on every
 * available database kind, each data row on a fresh FolderTestDatabase. Most tests seed folders
 * and pages straight into the database, open the folder table on one folder with openFolder, work
 * on the page table taken from it and read the stored rows back with plain SQL. The page table
 * comes from the folder table's GetPages after the folder is located, so it lives only as long as
 * m_folders. The last two tests compare the seeded page types, evaluation kinds and kind
 * parameters on a fresh database and on one upgraded from a first schema version.
 */
#include "FolderTestDatabase.h"
#include "sql/CoreSchema.h"

#include <QTest>

using namespace EvaluationKindsSchema;

// The evaluation folders and their pages on each database: page numbering, the description
// that follows a page's value, copying a folder with its pages, the counters the keys come from
// and the rows a fresh or upgraded database holds.
class TestVxPersAuswMappen : public QObject
{
    Q_OBJECT

private slots:
    // The folder table goes first, since the page table handed out by openFolder comes from it,
    // then both databases; any of the three pointers may be empty.
    void cleanup()
    {
        m_folders.reset();
        m_db.reset();
        m_plain.reset();
    }

    void renumbering_data();
    void renumbering();
    void descriptionFollowsValue_data();
    void descriptionFollowsValue();
    void typeChangeEmptiesValueOnly_data() { VxTestDatabases::addRows(); }
    void typeChangeEmptiesValueOnly();
    void copyFolderWithPages_data() { VxTestDatabases::addRows(); }
    void copyFolderWithPages();
    void copyCutsLongName_data() { VxTestDatabases::addRows(); }
    void copyCutsLongName();
    void countersByUserKind_data();
    void countersByUserKind();
    void keysOfBothCountersNeverMeet_data() { VxTestDatabases::addRows(); }
    void keysOfBothCountersNeverMeet();
    void deletedFolderTakesItsPages_data() { VxTestDatabases::addRows(); }
    void deletedFolderTakesItsPages();
    void seedRowsOnFreshDatabase_data() { VxTestDatabases::addRows(); }
    void seedRowsOnFreshDatabase();
    void seedRowsOnUpgradedDatabase_data() { VxTestDatabases::addRows(); }
    void seedRowsOnUpgradedDatabase();

private:
    // The folder table on the folder, its pages open.
    VxPersAuswMappeSeite &openFolder(int folderId)
    {
        // A new folder table on each call, which destroys the previous one, so page references
        // from an earlier call must not be kept.
        m_folders = std::make_unique<VxPersAuswMappe>();
        m_folders->Reopen();
        // qFatal stops the whole test run, not just this row, when a seeded folder cannot be
        // found.
        if (!m_folders->Locate(MappeId, folderId))
            qFatal("folder %d missing", folderId);
        VxPersAuswMappeSeite &pages = *m_folders->GetPages();
        // The pages are opened only if the folder table has not already done so.
        if (!pages.Active())
            pages.Reopen();
        return pages;
    }

    std::unique_ptr<FolderTestDatabase> m_db;
    std::unique_ptr<VxTestAppDatabase> m_plain;
    std::unique_ptr<VxPersAuswMappe> m_folders;
};

void TestVxPersAuswMappen::renumbering_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QList<int>>("numbers"); // of the pages 11, 12, ...
    QTest::addColumn<QString>("operation");  // insert, edit (page 11 + index), delete
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("expected"); // id:number, a new page last
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toUtf8();
        // Number 2 is taken, so the occupied run 2, 3 moves up to 3, 4 and the new page 22 gets 2.
        QTest::addRow("%s occupied run moves up", k.constData())
            << kind << QList<int>{1, 2, 3} << "insert" << 0 << 2
            << QStringList{"11:1", "12:3", "13:4", "22:2"};
        // Only page 12 moves, from 2 to 3: number 3 is free and ends the run, so page 13 keeps 5.
        QTest::addRow("%s gap ends the run", k.constData())
            << kind << QList<int>{1, 2, 5} << "insert" << 0 << 2
            << QStringList{"11:1", "12:3", "13:5", "22:2"};
        // Number 2 is free between 1 and 3, so the new page takes it and no other page moves.
        QTest::addRow("%s free number moves nothing", k.constData())
            << kind << QList<int>{1, 3} << "insert" << 0 << 2
            << QStringList{"11:1", "12:3", "22:2"};
        // Page 13 goes from 3 to 1; pages 11 and 12 move up to 2 and 3, filling the gap it left.
        QTest::addRow("%s last page moved to the front", k.constData())
            << kind << QList<int>{1, 2, 3} << "edit" << 2 << 1
            << QStringList{"11:2", "12:3", "13:1"};
        // Deleting page 12 leaves 1 and 3; later pages do not move down.
        QTest::addRow("%s delete leaves a gap", k.constData())
            << kind << QList<int>{1, 2, 3} << "delete" << 1 << 0 << QStringList{"11:1", "13:3"};
    }
}

void TestVxPersAuswMappen::renumbering()
{
    QFETCH(QString, dbKind);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, operation);
    QFETCH(int, index);
    QFETCH(int, number);
    QFETCH(QStringList, expected);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    QList<FolderTestPage> pages;
    // Pages get ids 11, 12 and so on in the order of the numbers list, all of the PDF type.
    for (int i = 0; i < numbers.size(); ++i)
        pages.append({11 + i, numbers[i], PageType::PdfFile, "/a.pdf", "/a.pdf"});
    QVERIFY(m_db->addFolder(1, "Mappe", pages));
    // Another folder's page of the same number stays where it is.
    QVERIFY(m_db->addFolder(2, "Andere", {{21, number, PageType::PdfFile, "/b.pdf", "/b.pdf"}}));

    VxPersAuswMappeSeite &table = openFolder(1);
    if (operation == QLatin1String("insert")) {
        // The checks read the database after Post, so the moves must be stored and not only shown
        // in the table.
        table.Append();
        table.SetFolderId(1);
        table.SetNumber(number);
        table.SetTypeId(PageType::PdfFile);
        table.SetValue(QStringLiteral("/neu.pdf"));
        table.Post();
    } else {
        QVERIFY(table.Locate(SeiteId, 11 + index));
        if (operation == QLatin1String("edit")) {
            table.Edit();
            table.SetNumber(number);
            table.Post();
        } else {
            table.Delete();
        }
    }
    // pageNumbers lists each page as id:number, with the new page 22 last.
    QCOMPARE(m_db->pageNumbers(1), expected);
    QCOMPARE(m_db->pageNumbers(2), QStringList{QStringLiteral("21:%1").arg(number)});
}

void TestVxPersAuswMappen::descriptionFollowsValue_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toUtf8();
        // An evaluation page's description is the name of the kind whose id the value holds; kind
        // 6 is one of the seeded kinds.
        QTest::addRow("%s evaluation kind's name", k.constData())
            << kind << PageType::Evaluation << "6"
            << "Vermögenszusammensetzung";
        // A value that names no kind, or is no number at all, gives an empty description.
        QTest::addRow("%s unknown kind", k.constData()) << kind << PageType::Evaluation << "99"
                                                        << "";
        QTest::addRow("%s kind that is no number", k.constData())
            << kind << PageType::Evaluation << "abc"
            << "";
        // A PDF page takes its value unchanged as the description, brackets and backslashes
        // included.
        QTest::addRow("%s pdf path", k.constData())
            << kind << PageType::PdfFile << "[BSP]\\Broschüre.pdf"
            << "[BSP]\\Broschüre.pdf";
        QTest::addRow("%s emptied value", k.constData()) << kind << PageType::PdfFile << ""
                                                         << "";
        // Type 3 is inserted by the test itself and unknown to the program, so its description
        // stays empty.
        QTest::addRow("%s unknown type", k.constData()) << kind << 3 << "/x.pdf"
                                                        << "";
    }
}

void TestVxPersAuswMappen::descriptionFollowsValue()
{
    QFETCH(QString, dbKind);
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QString, description);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    // A type the program does not know.
    QVERIFY(m_db->exec({"INSERT INTO VxPersAuswMappeSeiteTyp (VxPersAuswMappeSeiteTypId, "
                        "VxPersAuswMappeSeiteTypBez) VALUES (3, 'Sonstiges')"}));
    QVERIFY(m_db->addFolder(1, "Mappe", {{11, 1, type, "/alt.pdf", "Alte Beschreibung"}}));
    VxPersAuswMappeSeite &table = openFolder(1);
    // The description is read while the edit is still open, right after SetValue; it differs from
    // the stored 'Alte Beschreibung', so it comes from the new value and not from the row, and
    // Cancel then drops the edit.
    table.Edit();
    table.SetValue(value);
    QString text;
    table.GetDescription(text);
    QCOMPARE(text, description);
    table.Cancel();
}

void TestVxPersAuswMappen::typeChangeEmptiesValueOnly()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    QVERIFY(m_db->addFolder(1, "Mappe", {{11, 1, PageType::Evaluation, "2", "Liquidität"}}));
    VxPersAuswMappeSeite &table = openFolder(1);
    table.Edit();
    // Changing an evaluation page to PDF empties its value but keeps its stored description
    // 'Liquidität'.
    table.SetTypeId(PageType::PdfFile);
    table.Post();
    QCOMPARE(m_db->value("SELECT VxPersAuswMappeSeiteTypId FROM VxPersAuswMappeSeite").toInt(),
             PageType::PdfFile);
    QVERIFY(m_db->value("SELECT VxPersAuswMappeSeiteWert FROM VxPersAuswMappeSeite").isNull());
    QCOMPARE(m_db->value("SELECT VxPersAuswMappeSeiteBez FROM VxPersAuswMappeSeite").toString(),
             QStringLiteral("Liquidität"));
    // Setting the type it has already changes nothing.
    table.Edit();
    table.SetValue(QStringLiteral("/neu.pdf"));
    table.SetTypeId(PageType::PdfFile);
    QString value;
    table.GetValue(value);
    QCOMPARE(value, QStringLiteral("/neu.pdf"));
    table.Cancel();
}

void TestVxPersAuswMappen::copyFolderWithPages()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    QVERIFY(m_db->addFolder(1, "Erste", {}));
    QVERIFY(m_db->addFolder(2, "Standard",
                            {{21, 1, PageType::Evaluation, "2", "Liquidität"},
                             {22, 2, PageType::PdfFile, "/a.pdf", "Eigene Beschreibung"},
                             {23, 5, PageType::Evaluation, "7", "Meine Rente"}}));
    VxPersAuswMappeSeite &pages = openFolder(2);
    VxPersAuswMappe &folders = *m_folders;
    // The clones are taken before copying, so they hold folder 2 and its pages as they were;
    // SetRecNo points the folder clone at the current folder, folder 2.
    auto folderCopy = CDbTable::CloneTable(folders, true, false);
    auto pageCopy = CDbTable::CloneTable(pages, true, false);
    folderCopy->SetRecNo(folders.RecNo());

    // CopyFolder appends a new folder and leaves it current, so GetId and GetName read the copy,
    // named 'Kopie von ' plus the source name.
    folders.CopyFolder(folderCopy.get());
    const int newId = folders.GetId();
    QVERIFY(newId > 2);
    QString name;
    folders.GetName(name);
    QCOMPARE(name, QStringLiteral("Kopie von Standard"));
    // The pages are copied inside an Edit and Post of the new folder, with newId as the folder
    // they go to.
    folders.Edit();
    pages.CopyPages(pageCopy.get(), true, newId);
    folders.Post();

    const auto pageRows = [&](int folder) { return TestFolderPages(m_db->db(), folder); };
    // Each row is number|type|value|description: the copy keeps the numbers 1, 2 and 5, the types,
    // the values and the descriptions of its own.
    const QStringList expected{"1|1|2|Liquidität", "2|2|/a.pdf|Eigene Beschreibung",
                               "5|1|7|Meine Rente"};
    QCOMPARE(pageRows(2), expected);
    QCOMPARE(pageRows(newId), expected);
    // The source pages 21 to 23 still exist, so the pages were copied and not moved.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersAuswMappeSeite WHERE "
                         "VxPersAuswMappeSeiteId IN (21, 22, 23)")
                 .toInt(),
             3);
    QCOMPARE(m_db->value("SELECT VxPersAuswMappeBez FROM VxPersAuswMappe WHERE "
                         "VxPersAuswMappeId = ?",
                         {newId})
                 .toString(),
             QStringLiteral("Kopie von Standard"));

    // Nothing to copy from a source without a current row.
    auto empty = CDbTable::CloneTable(folders, false, false);
    // Neither an empty source nor nullptr adds a folder.
    const int before = folders.RecordCount();
    folders.CopyFolder(empty.get());
    folders.CopyFolder(nullptr);
    QCOMPARE(folders.RecordCount(), before);
}

void TestVxPersAuswMappen::copyCutsLongName()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    const QString longName(100, u'M');
    QVERIFY(m_db->addFolder(1, longName, {}));
    openFolder(1);
    auto source = CDbTable::CloneTable(*m_folders, true, false);
    // The only folder is row 1.
    source->SetRecNo(1);
    m_folders->CopyFolder(source.get());
    const QString stored = m_db->value("SELECT VxPersAuswMappeBez FROM VxPersAuswMappe WHERE "
                                       "VxPersAuswMappeId <> 1")
                               .toString();
    // The stored copy name has 100 characters: the 10 of 'Kopie von ' plus the first 90 of the
    // source's 100 M's.
    QCOMPARE(stored, QStringLiteral("Kopie von ") + QString(90, u'M'));
}

void TestVxPersAuswMappen::countersByUserKind_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("employee");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Each database kind runs once as an employee and once as another user.
        QTest::addRow("%s employee", qPrintable(kind)) << kind << true;
        QTest::addRow("%s other user", qPrintable(kind)) << kind << false;
    }
}

void TestVxPersAuswMappen::countersByUserKind()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, employee);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    m_db->setUser(7, employee);
    QVERIFY(m_db->addFolder(5, "Vorhanden", {}));
    VxPersAuswMappeSeite &pages = openFolder(5);
    m_folders->Append();
    m_folders->SetName(QStringLiteral("Neu"));
    m_folders->Post();
    pages.Append();
    pages.SetFolderId(m_folders->GetId());
    pages.SetNumber(1);
    // A page needs its type; the message names it as the folder definition shows it.
    try {
        // The page stays in append state after the failed Post, so setting the type and posting
        // again below stores it.
        pages.Post();
        QFAIL("a page without type was stored");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), QStringLiteral("Das Feld 'Typ' muss einen Wert haben."));
    }
    pages.SetTypeId(PageType::PdfFile);
    pages.Post();

    // Employees count under BsNumberIncSys 0 and other users under 1; the folder counter and the
    // page counter must each exist once for that value and never for the other.
    const int sys = employee ? 0 : 1;
    for (const QString &counter : {MappeTable, SeiteTable}) {
        QCOMPARE(m_db->value("SELECT COUNT(*) FROM BsNumberInc WHERE BsNumberIncName = ? AND "
                             "BsNumberIncSys = ?",
                             {counter, sys})
                     .toInt(),
                 1);
        QCOMPARE(m_db->value("SELECT COUNT(*) FROM BsNumberInc WHERE BsNumberIncName = ? AND "
                             "BsNumberIncSys <> ?",
                             {counter, sys})
                     .toInt(),
                 0);
    }
    // The new folder's key comes from the counter and not from the seeded id 5, and the new page
    // points at it.
    QVERIFY(m_folders->GetId() != 5);
    QCOMPARE(m_db->value("SELECT VxPersAuswMappeSeiteMappeId FROM VxPersAuswMappeSeite").toInt(),
             m_folders->GetId());
}

// Employees and other users add folders and pages by turns: the keys of the two counters must
// never meet.
void TestVxPersAuswMappen::keysOfBothCountersNeverMeet()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    QVERIFY(m_db->addFolder(5, "Vorhanden", {{51, 1, PageType::PdfFile, "/a.pdf", "/a.pdf"}}));
    VxPersAuswMappeSeite &pages = openFolder(5);
    // Alternating users add four folders and four pages; with the seeded folder 5 and page 51 that
    // must give five distinct folder ids and five distinct page ids.
    for (const bool employee : {false, true, false, true}) {
        m_db->setUser(7, employee);
        m_folders->Append();
        m_folders->SetName(QStringLiteral("Neu"));
        m_folders->Post();
        pages.Append();
        pages.SetFolderId(m_folders->GetId());
        pages.SetNumber(1);
        pages.SetTypeId(PageType::PdfFile);
        pages.Post();
    }
    QCOMPARE(m_db->value("SELECT COUNT(DISTINCT VxPersAuswMappeId) FROM VxPersAuswMappe").toInt(),
             5);
    QCOMPARE(m_db->value("SELECT COUNT(DISTINCT VxPersAuswMappeSeiteId) FROM VxPersAuswMappeSeite")
                 .toInt(),
             5);
}

void TestVxPersAuswMappen::deletedFolderTakesItsPages()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    QVERIFY(m_db->addFolder(1, "Bleibt", {{11, 1, PageType::PdfFile, "/a.pdf", "/a.pdf"}}));
    QVERIFY(m_db->addFolder(2, "Weg", {{21, 1, PageType::PdfFile, "/b.pdf", "/b.pdf"}}));
    openFolder(2);
    // Deleting folder 2 through the table also removes its page 21, while folder 1 and its page 11
    // stay.
    m_folders->Delete();
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersAuswMappe").toInt(), 1);
    QCOMPARE(m_db->pageNumbers(1), QStringList{"11:1"});
    QCOMPARE(m_db->pageNumbers(2), QStringList{});
}

namespace {

// Runs a query and returns each row as its columns joined by '|'; a failing query returns its
// error text as the only row, so the comparison shows the error.
QStringList seedRows(VxTestAppDatabase &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery q(db.db());
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.value(i).toString();
        rows << columns.join(u'|');
    }
    return rows;
}

// id|class name|person-specific flag for the seven seeded kinds; only kind 7 has the flag set.
const QStringList SeededKinds{"1|TFrmVxPersAnlagen|0",     "2|TFrmVxPersLiquiditaet|0",
                              "3|TFrmVxPersLQVorschau|0",  "4|TFrmVxPersVermPrognose|0",
                              "5|TFrmVxPersAbsicherung|0", "6|TFrmVxPersVermoegen|0",
                              "7|TFrmVxPersRentenluecke|1"};

// kind id|parameter id|type|selection: one parameter for kind 6 and eight for kind 7.
const QStringList SeededParams{"6|9|2|1", "7|1|3|0", "7|2|3|0", "7|3|6|0", "7|4|6|0",
                               "7|5|6|0", "7|6|6|0", "7|7|6|0", "7|8|6|0"};

} // namespace

void TestVxPersAuswMappen::seedRowsOnFreshDatabase()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<FolderTestDatabase>(dbKind);
    QCOMPARE(seedRows(*m_db, "SELECT VxPersAuswMappeSeiteTypId, VxPersAuswMappeSeiteTypBez FROM "
                             "VxPersAuswMappeSeiteTyp ORDER BY 1"),
             QStringList({"1|Auswertung", "2|PDF-Datei"}));
    QCOMPARE(seedRows(*m_db, "SELECT VxPersAuswArtId, VxPersAuswArtClsName, "
                             "VxPersAuswArtPersSpezifisch FROM VxPersAuswArt ORDER BY 1"),
             SeededKinds);
    QCOMPARE(seedRows(*m_db, "SELECT VxPersAuswArtPrmArtId, VxPersAuswArtPrmId, "
                             "VxPersAuswArtPrmTyp, VxPersAuswArtPrmAuswahl FROM "
                             "VxPersAuswArtParam ORDER BY 1, 2"),
             SeededParams);
    // Every seeded parameter also has a description that is not empty.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersAuswArtParam WHERE VxPersAuswArtPrmBez IS "
                         "NULL OR VxPersAuswArtPrmBez = ''")
                 .toInt(),
             0);
}

// A database made while the module had only the evaluation kinds: the upgrade adds the folder
// tables, the parameters and the kinds, and keeps what a user changed in the overview's row.
void TestVxPersAuswMappen::seedRowsOnUpgradedDatabase()
{
    QFETCH(QString, dbKind);
    // version1 holds only the evaluation kind table as the module's schema version 1, and the
    // database is first built from the core schema and this.
    CDbSchema version1(Module, 1);
    version1.AddTable(AuswArtTable)
        .Column({.name = AuswArtId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = AuswArtBez, .type = CDbType::Text(100)})
        .Column({.name = AuswArtClsName, .type = CDbType::Text(100)})
        .Column({.name = AuswArtPersSpezifisch, .type = CDbType::Integer()})
        .Column({.name = AuswArtDef, .type = CDbType::Memo()})
        .PrimaryKey({AuswArtId});
    m_plain =
        std::make_unique<VxTestAppDatabase>(dbKind, QList<CDbSchema>{CoreDbSchema(), version1});
    QVERIFY(m_plain->exec(
        {"INSERT INTO VxPersAuswArt (VxPersAuswArtId, VxPersAuswArtBez, VxPersAuswArtClsName, "
         "VxPersAuswArtPersSpezifisch, VxPersAuswArtDef) VALUES (1, 'Meine Übersicht', "
         "'TFrmVxPersAnlagen', 0, '<layout/>')"}));

    // The schemas are registered again with the current module schema before connecting, and the
    // database then goes from version 1 to that schema.
    ClearDbSchemas();
    RegisterDbSchema(CoreDbSchema());
    RegisterDbSchema(EvaluationKindsDbSchema());
    GetAppManager()->Connect(true, 0);

    QCOMPARE(seedRows(*m_plain, "SELECT VxPersAuswArtId, VxPersAuswArtClsName, "
                                "VxPersAuswArtPersSpezifisch FROM VxPersAuswArt ORDER BY 1"),
             SeededKinds);
    // Row 1 keeps the user's name and layout, while the kind list matches a fresh database.
    QCOMPARE(seedRows(*m_plain, "SELECT VxPersAuswArtBez, VxPersAuswArtDef FROM VxPersAuswArt "
                                "WHERE VxPersAuswArtId = 1"),
             QStringList{"Meine Übersicht|<layout/>"});
    QCOMPARE(seedRows(*m_plain, "SELECT VxPersAuswArtPrmArtId, VxPersAuswArtPrmId, "
                                "VxPersAuswArtPrmTyp, VxPersAuswArtPrmAuswahl FROM "
                                "VxPersAuswArtParam ORDER BY 1, 2"),
             SeededParams);
    QCOMPARE(seedRows(*m_plain, "SELECT VxPersAuswMappeSeiteTypId, VxPersAuswMappeSeiteTypBez "
                                "FROM VxPersAuswMappeSeiteTyp ORDER BY 1"),
             QStringList({"1|Auswertung", "2|PDF-Datei"}));
    // The page table exists after the upgrade but holds no rows.
    QCOMPARE(m_plain->value("SELECT COUNT(*) FROM VxPersAuswMappeSeite").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestVxPersAuswMappen)

#include "tst_vxpersauswmappen.moc"
