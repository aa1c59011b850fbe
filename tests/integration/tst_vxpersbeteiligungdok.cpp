/*
 * Checks the person document table on each database kind by storing files into document rows,
 * reading back what was written, and asking which file opens. Each slot calls setUp with its
 * dbKind row. setUp builds a temporary folder, a database with person 5 and a working-folder
 * parameter, and an opened VxPersBeteiligungDok; cleanup tears these down after every row. The
 * store helper appends and posts one row per file and turns a raised VxError into false. That lets
 * the slots loop over cases and still check that a refused file leaves no rows behind.
 */
#include "IntegrationTestDatabase.h"
#include "VxError.h"
#include "integration/VxPersBeteiligungDok.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace IntegrationSchema;

// Storing files into documents, opening them and importing folders, on both databases.
class TestVxPersBeteiligungDok : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row: the document set goes first, then the database it was opened
    // against, then the temporary folder with every file written there.
    void cleanup()
    {
        m_docs.reset();
        m_db.reset();
        m_root.reset();
    }

    // addRows supplies the dbKind column that each slot fetches, one row per database kind.
    void storeAndOpen_data() { VxTestDatabases::addRows(); }
    void storeAndOpen();
    void openingNeedsTheWorkingFolder_data() { VxTestDatabases::addRows(); }
    void openingNeedsTheWorkingFolder();
    void importFolder_data() { VxTestDatabases::addRows(); }
    void importFolder();

private:
    void setUp(const QString &kind)
    {
        // The working folder is only named below as the arbeit sub-folder of this root; setUp
        // itself does not create it.
        m_root = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<IntegrationTestDatabase>(kind);
        RegisterDocumentTableClasses();
        // Person 5 is the person every document in these tests is appended for.
        QVERIFY(m_db->addPersons({5}));
        QVERIFY(m_db->setGlobal("PrmArbeitsVerz", m_root->filePath("arbeit")));
        m_docs = std::make_unique<VxPersBeteiligungDok>();
        m_docs->Open();
    }
    // Creates the missing parent folders first, so a relative path like a/b.pdf works on a fresh
    // root, and returns the absolute path; a file that cannot be opened aborts the whole test run.
    QString writeFile(const QString &relative, const QByteArray &data)
    {
        const QString path = m_root->filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(data);
        return path;
    }
    // A missing file reads as the marker bytes instead of an empty array, so it can never pass for
    // the empty document.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
    }
    // Appends a document of person 5 and stores the file in it; false when that raised.
    bool store(const QString &path, bool inDb, QString *message = nullptr)
    {
        m_docs->Append();
        m_docs->FieldByName(BetDokPersId).SetValue(5);
        try {
            m_docs->SetDocumentFile(path, inDb);
            m_docs->Post();
            return true;
        } catch (const VxError &error) {
            if (message)
                *message = error.message();
            // Cancel drops the appended row, so the set is not left in insert mode for the next
            // case and nothing of the failed row is posted.
            m_docs->Cancel();
            return false;
        }
    }
    // The table name is pasted into the SQL as is; callers pass only the schema's table name
    // constants.
    int count(const QString &table) const
    {
        return m_db->value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<IntegrationTestDatabase> m_db;
    std::unique_ptr<VxPersBeteiligungDok> m_docs;
};

// What is stored and what opens, by PrmDokInDB and file: the name and the bytes, an empty file
// without content row, the full path, and a missing file refused with nothing stored.
void TestVxPersBeteiligungDok::storeAndOpen()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Every byte value from 0 to 255 appears once, so any text conversion or cut at a zero byte
    // would change the stored content.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    const QString pdf = writeFile("a/b.pdf", bytes);
    const QString empty = writeFile("a/leer.pdf", QByteArray());
    // Where a document stored in the database is expected to open: its bare name inside the
    // working folder.
    const QString work = QDir(m_root->filePath("arbeit")).filePath("b.pdf");
    struct Case
    {
        const char *name;
        QString file;
        bool inDb;
        QString storedPath;
        int contentRows;
        QString opened;
    };
    // Storing a/b.pdf into the database keeps only the name b.pdf, adds one content row, and opens
    // at arbeit/b.pdf. An empty file keeps its name but gets no content row, and that name is what
    // FileToOpen returns. A referenced file keeps its full path and opens in place.
    const QList<Case> cases{
        {"stored", pdf, true, "b.pdf", 1, work},
        {"stored empty", empty, true, "leer.pdf", 0, "leer.pdf"},
        {"referenced", pdf, false, pdf, 0, pdf},
    };
    for (const Case &c : cases) {
        QVERIFY2(store(c.file, c.inDb), c.name);
        const int id = m_docs->GetId();
        QCOMPARE(m_db->value("SELECT VxPersBetDokPfad FROM VxPersBeteiligungDok WHERE "
                             "VxPersBetDokId = ?",
                             {id})
                     .toString(),
                 c.storedPath);
        QCOMPARE(m_db->value("SELECT VxPersBetDokInDB FROM VxPersBeteiligungDok WHERE "
                             "VxPersBetDokId = ?",
                             {id})
                     .toInt(),
                 c.inDb ? 1 : 0);
        QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersBeteiligungDokDatei WHERE "
                             "VxPersBetDokDateiDokId = ?",
                             {id})
                     .toInt(),
                 c.contentRows);
        // Reopen rereads from the database, so Locate and FileToOpen see the row as stored rather
        // than the set's cached values.
        m_docs->Reopen();
        QVERIFY(m_docs->Locate(BetDokId, id));
        const QString opened = m_docs->FileToOpen();
        QCOMPARE(opened, c.opened);
        // Bytes are compared only for the case with a content row, where FileToOpen wrote them
        // out.
        if (c.contentRows)
            QCOMPARE(readFile(opened), bytes);
    }
    // No WHERE is needed: only the stored case added a content row, so the single row holds the
    // 256 bytes.
    QCOMPARE(
        m_db->value("SELECT VxPersBetDokDateiDaten FROM VxPersBeteiligungDokDatei").toByteArray(),
        bytes);

    // A file missing when it is to be stored is refused, and nothing is written.
    const int documents = count(BetDokTable);
    QString message;
    const QString missing = m_root->filePath("a/weg.pdf");
    // weg.pdf is never written, so reading it fails inside SetDocumentFile before Post.
    QVERIFY(!store(missing, true, &message));
    QCOMPARE(message, QStringLiteral("Die Datei %1 konnte nicht gelesen werden.").arg(missing));
    QCOMPARE(count(BetDokTable), documents);
    // Still only the one content row from the stored case.
    QCOMPARE(count(BetDokDateiTable), 1);
}

// A stored name never leads out of the working folder, no working folder opens nothing, and
// bytes the main window's transfer put into the document row open as well.
void TestVxPersBeteiligungDok::openingNeedsTheWorkingFolder()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Document 1 keeps the name ../x with a content row. Document 2 keeps brief.txt with no
    // content row; its bytes go into the document row's own data column below.
    QVERIFY(m_db->exec({"INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, "
                        "VxPersBetDokPfad, VxPersBetDokInDB) VALUES (1, 5, '../x', 1)",
                        "INSERT INTO VxPersBeteiligungDokDatei VALUES (1, 1, NULL)",
                        "INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, "
                        "VxPersBetDokPfad, VxPersBetDokInDB) VALUES (2, 5, 'brief.txt', 1)"}));
    QSqlQuery q(m_db->db());
    // The update has no WHERE because the content table holds only document 1's row.
    QVERIFY(q.prepare("UPDATE VxPersBeteiligungDokDatei SET VxPersBetDokDateiDaten = ?"));
    q.addBindValue(QByteArray("Inhalt"));
    QVERIFY(q.exec());
    QVERIFY(q.prepare("UPDATE VxPersBeteiligungDok SET VxPersBetDokDaten = ? WHERE "
                      "VxPersBetDokId = 2"));
    q.addBindValue(QByteArray("Brief"));
    QVERIFY(q.exec());
    // Reopen so the set sees the rows inserted directly through SQL.
    m_docs->Reopen();

    QVERIFY(m_docs->Locate(BetDokId, 1));
    const QString work = m_root->filePath("arbeit");
    // arbeit/../x would resolve to the root's x; the expected arbeit/x shows the leading .. is
    // dropped, and the check below confirms nothing was written at the root.
    QCOMPARE(m_docs->FileToOpen(), QDir(work).filePath("x"));
    QCOMPARE(readFile(QDir(work).filePath("x")), QByteArray("Inhalt"));
    QVERIFY(!QFile::exists(m_root->filePath("x")));

    QVERIFY(m_docs->Locate(BetDokId, 2));
    // Document 2 has no content row, so the bytes that open come from the document row itself.
    QCOMPARE(readFile(m_docs->FileToOpen()), QByteArray("Brief"));

    // With the working folder cleared, opening raises; the file check shows nothing was written to
    // the process's current folder instead.
    QVERIFY(m_db->setGlobal("PrmArbeitsVerz", QString()));
    QVERIFY_THROWS_EXCEPTION(VxError, m_docs->FileToOpen());
    QVERIFY(!QFile::exists(QDir::current().filePath("brief.txt")));
}

// Two files and a sub-folder give two documents dated with the files' dates; a file that
// cannot be read ends the import there and keeps the documents before it.
void TestVxPersBeteiligungDok::importFolder()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // The sub-folder's c.txt is written too, so the counts show that sub-folders are not imported.
    const QString a = writeFile("ordner/a.txt", "A");
    const QString b = writeFile("ordner/b.txt", "BB");
    writeFile("ordner/unter/c.txt", "C");
    const QDateTime stamp(QDate(2009, 3, 14), QTime(10, 0));
    for (const QString &path : {a, b}) {
        QFile file(path);
        // setFileTime works on an open file; ReadWrite leaves the contents as they are.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The query below shows these become person, VxPersBetDokBetTyp and VxPersBetDokBetId of each
    // new row: 5, 8 and 4.
    m_docs->SetNewRowDefaults(5, 8, 4);
    int between = 0;
    // The callback runs once per imported document here: two files, two calls.
    m_docs->ImportFolder(m_root->filePath("ordner"), true, [&between] { ++between; });
    QCOMPARE(between, 2);
    QCOMPARE(count(BetDokTable), 2);
    // Each row carries the file's modification day, 2009-03-14, and the file name as
    // VxPersBetDokBez.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersBeteiligungDok WHERE VxPersBetDokDatum = ? "
                         "AND VxPersBetDokBez IN ('a.txt', 'b.txt') AND VxPersBetDokPersId = 5 "
                         "AND VxPersBetDokBetTyp = 8 AND VxPersBetDokBetId = 4",
                         {QDate(2009, 3, 14)})
                 .toInt(),
             2);
    QCOMPARE(count(BetDokDateiTable), 2);

    // A link to nothing between two files: the first stays, the last is not imported.
    QVERIFY(QDir().mkpath(m_root->filePath("ordner2")));
    // A link whose target does not exist; by name it lies between a.txt and c.txt.
    QVERIFY(QFile::link(m_root->filePath("nirgends"), m_root->filePath("ordner2/b-link")));
    writeFile("ordner2/a.txt", "A");
    writeFile("ordner2/c.txt", "C");
    // The import raises at the dangling link: a.txt is already in, making two plus one equal
    // three, and c.txt is never reached.
    QVERIFY_THROWS_EXCEPTION(VxError, m_docs->ImportFolder(m_root->filePath("ordner2"), true));
    QCOMPARE(count(BetDokTable), 3);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersBeteiligungDok WHERE VxPersBetDokBez = "
                         "'c.txt'")
                 .toInt(),
             0);
    // The failed import must not leave the set in edit mode.
    QVERIFY(!m_docs->IsEditing());
}

QTEST_GUILESS_MAIN(TestVxPersBeteiligungDok)
#include "tst_vxpersbeteiligungdok.moc"
