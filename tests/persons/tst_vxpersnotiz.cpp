#include "PersonsTestDatabase.h"
#include "VxErrorText.h"
#include "persons/VxPersNotiz.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int PersonId = 5;
constexpr int OtherPersonId = 6;

const QDateTime LetterTime(QDate(2024, 5, 3), QTime(14, 30));

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &content,
               const QDateTime &modified = LetterTime)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// Makes the file unreadable for this process: no read permission, or, for a user that reads
// regardless (root), a link to a file whose reading fails.
bool makeUnreadable(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return true;
    probe.close();
    return QFile::remove(path) && QFile::link(QStringLiteral("/proc/self/mem"), path);
}

} // namespace

// Notes: filing correspondence folders and files, the person's last contact, attachments kept
// as file references or as bytes, and the records of temporary copies.
class TestVxPersNotiz : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void folderFiling_data();
    void folderFiling();
    void kindWithoutParameter_data() { VxTestDatabases::addRows(); }
    void kindWithoutParameter();
    void noteAndAttachmentOneUnit_data() { VxTestDatabases::addRows(); }
    void noteAndAttachmentOneUnit();
    void unreadableFileReported_data() { VxTestDatabases::addRows(); }
    void unreadableFileReported();
    void lastContactNeverLowered_data() { VxTestDatabases::addRows(); }
    void lastContactNeverLowered();
    void temporaryCopies_data() { VxTestDatabases::addRows(); }
    void temporaryCopies();

private:
    void open(const QString &dbKind, bool documentsInDb);
    QStringList notes(int personId) const;

    std::unique_ptr<PersonsTestDatabase> m_db;
};

void TestVxPersNotiz::open(const QString &dbKind, bool documentsInDb)
{
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    RegisterPersNotizTableClasses();
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmDokInDB"), documentsInDb ? "1" : "0"));
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonAnsprache) "
                        "VALUES (5, 'Albers', 1)",
                        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonAnsprache) "
                        "VALUES (6, 'Berger', 1)"}));
}

// The person's notes as "subject|kind|text|date", by subject.
QStringList TestVxPersNotiz::notes(int personId) const
{
    QStringList list;
    QSqlQuery query(m_db->db());
    query.prepare("SELECT VxPersNotizBetreff, VxPersNotizArt, VxPersNotizText, VxPersNotizDatum "
                  "FROM VxPersNotiz WHERE VxPersNotizPersId = ? ORDER BY VxPersNotizBetreff");
    query.addBindValue(personId);
    query.exec();
    while (query.next())
        list << QStringLiteral("%1|%2|%3|%4")
                    .arg(query.value(0).toString(),
                         query.value(1).isNull() ? QStringLiteral("null")
                                                 : query.value(1).toString(),
                         query.value(2).toString(),
                         query.value(3).toDateTime().toString(Qt::ISODate));
    return list;
}

void TestVxPersNotiz::folderFiling_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("documentsInDb");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + QStringLiteral(" references"))) << kind << false;
        QTest::newRow(qPrintable(kind + QStringLiteral(" in database"))) << kind << true;
    }
}

// A folder with three files, one of them filed already, and a subfolder: two notes with one
// attachment each; a second run files nothing; the bytes come back unchanged.
void TestVxPersNotiz::folderFiling()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, documentsInDb);
    open(dbKind, documentsInDb);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmNotizTypAnschreiben"), "3"));
    QVERIFY(m_db->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                        "VxPersNotizBetreff) VALUES (900, 5, 'schon da.txt')",
                        // Another person's note with the same subject does not count.
                        "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                        "VxPersNotizBetreff) VALUES (901, 6, 'Brief.txt')"}));

    QTemporaryDir folder;
    const QByteArray binary = allByteValues();
    QVERIFY(writeFile(folder.filePath("Brief.txt"), "Sehr geehrte Frau Albers"));
    QVERIFY(writeFile(folder.filePath("Anlage.bin"), binary,
                      QDateTime(QDate(2023, 12, 31), QTime(23, 59))));
    QVERIFY(writeFile(folder.filePath("schon da.txt"), "alt"));
    QVERIFY(QDir(folder.path()).mkdir("Unterordner"));
    QVERIFY(writeFile(folder.filePath("Unterordner/tief.txt"), "nicht ablegen"));

    std::unique_ptr<CDbTable> created = CreateDbTableByClassName(QStringLiteral("VxPersNotiz"));
    auto *note = dynamic_cast<VxPersNotiz *>(created.get());
    QVERIFY(note);
    QCOMPARE(note->DocumentsInDatabase(), documentsInDb);
    note->Reopen();
    note->SyncCorrespondenceFolder(PersonId, folder.path());
    QVERIFY(!note->ControlsDisabled());

    const QStringList expected{
        "Anlage.bin|3|Anschreiben vom 31.12.2023|2023-12-31T00:00:00",
        "Brief.txt|3|Anschreiben vom 03.05.2024|2024-05-03T00:00:00",
        "schon da.txt|null||",
    };
    QCOMPARE(notes(PersonId), expected);

    QSqlQuery query(m_db->db());
    QVERIFY(query.exec("SELECT n.VxPersNotizBetreff, a.VxPersNotizAnhangPfad, "
                       "a.VxPersNotizAnhangIstDatei, a.VxPersNotizAnhangDaten FROM "
                       "VxPersNotizAnhang a INNER JOIN VxPersNotiz n ON n.VxPersNotizId = "
                       "a.VxPersNotizAnhangNotizId ORDER BY n.VxPersNotizBetreff"));
    QStringList subjects;
    while (query.next()) {
        const QString subject = query.value(0).toString();
        subjects << subject;
        if (documentsInDb) {
            QCOMPARE(query.value(1).toString(), subject);
            QCOMPARE(query.value(2).toInt(), 0);
            const QByteArray expectedBytes =
                subject == u"Anlage.bin" ? binary : QByteArray("Sehr geehrte Frau Albers");
            QCOMPARE(query.value(3).toByteArray(), expectedBytes);
        } else {
            QCOMPARE(query.value(1).toString(), QDir(folder.path()).filePath(subject));
            QCOMPARE(query.value(2).toInt(), 1);
            QVERIFY(query.value(3).toByteArray().isEmpty());
        }
    }
    QCOMPARE(subjects, QStringList({"Anlage.bin", "Brief.txt"}));

    // The attachment as the table object reads it back.
    if (documentsInDb) {
        QVERIFY(note->Locate(QStringLiteral("VxPersNotizBetreff"), QStringLiteral("Anlage.bin")));
        VxPersNotizAnhang *attachments = note->GetAttachments();
        attachments->Reopen();
        QCOMPARE(attachments->RecordCount(), 1);
        QCOMPARE(attachments->GetData(), binary);
        QVERIFY(!attachments->GetIsFile());
    }

    // A second run finds every file by its subject.
    note->SyncCorrespondenceFolder(PersonId, folder.path());
    QCOMPARE(notes(PersonId), expected);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhang").toInt(), 2);

    // Nothing for an empty folder text or one without files.
    note->SyncCorrespondenceFolder(PersonId, QString());
    note->SyncCorrespondenceFolder(PersonId, folder.filePath("gibt es nicht"));
    QCOMPARE(notes(PersonId).size(), 3);

    // One file filed by the letters: no duplicate check.
    note->ImportCorrespondenceFile(PersonId, folder.filePath("Brief.txt"));
    note->ImportCorrespondenceFile(PersonId, QString());
    note->ImportCorrespondenceFile(PersonId, folder.filePath("fehlt.txt"));
    QCOMPARE(notes(PersonId).size(), 4);
    QCOMPARE(notes(OtherPersonId).size(), 1);
}

void TestVxPersNotiz::kindWithoutParameter()
{
    QFETCH(QString, dbKind);
    open(dbKind, false);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmNotizTypAnschreiben"), QString()));
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("Brief.txt"), "x"));
    VxPersNotiz note;
    note.ImportCorrespondenceFile(PersonId, folder.filePath("Brief.txt"));
    QCOMPARE(notes(PersonId),
             QStringList({"Brief.txt|0|Anschreiben vom 03.05.2024|2024-05-03T00:00:00"}));
}

// A note whose attachment cannot be written is not kept either (here a unique index of the
// fixture on the attachment's path refuses a second reference to the same file).
void TestVxPersNotiz::noteAndAttachmentOneUnit()
{
    QFETCH(QString, dbKind);
    open(dbKind, false);
    QVERIFY(m_db->exec({"CREATE UNIQUE INDEX VxPersNotizAnhang_TestPfad ON VxPersNotizAnhang "
                        "(VxPersNotizAnhangPfad)"}));
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("Brief.txt"), "x"));
    VxPersNotiz note;
    note.Reopen();
    note.ImportCorrespondenceFile(PersonId, folder.filePath("Brief.txt"));
    QVERIFY(!VxErrorText([&] {
                 note.ImportCorrespondenceFile(PersonId, folder.filePath("Brief.txt"));
             }).isEmpty());
    QCOMPARE(notes(PersonId).size(), 1);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhang").toInt(), 1);
    QVERIFY(!note.InTransaction());
    QVERIFY(!note.IsEditing());
    QCOMPARE(note.RecordCount(), 1);

    // Inside a transaction of the caller both wait for its commit, which fails as a whole.
    note.StartTransaction();
    note.ImportCorrespondenceFile(PersonId, folder.filePath("Brief.txt"));
    QVERIFY(note.InTransaction());
    QVERIFY(!VxErrorText([&] { note.CommitTransaction(); }).isEmpty());
    note.RollbackTransaction();
    QCOMPARE(notes(PersonId).size(), 1);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhang").toInt(), 1);
}

// A file kept in the database that cannot be read is not filed (an empty attachment would
// stand for it, and its note would make every later run skip it): the others are filed, and
// the message lists it. Once readable, the next run files it.
void TestVxPersNotiz::unreadableFileReported()
{
    QFETCH(QString, dbKind);
    open(dbKind, true);
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("a.txt"), "lesbar"));
    QVERIFY(writeFile(folder.filePath("b.txt"), "gesperrt"));
    QVERIFY(writeFile(folder.filePath("c.txt"), "lesbar"));
    QVERIFY(makeUnreadable(folder.filePath("b.txt")));

    VxPersNotiz note;
    const QString message =
        VxErrorText([&] { note.SyncCorrespondenceFolder(PersonId, folder.path()); });
    QCOMPARE(message, VxPersNotiz::UnreadableFilesMessage({folder.filePath("b.txt")}));
    QVERIFY(!note.ControlsDisabled());
    QCOMPARE(notes(PersonId).size(), 2);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhang").toInt(), 2);
    QVERIFY(!note.InTransaction());

    QVERIFY(!VxErrorText([&] {
                 note.ImportCorrespondenceFile(PersonId, folder.filePath("b.txt"));
             }).isEmpty());
    QCOMPARE(notes(PersonId).size(), 2);

    QVERIFY(QFile::remove(folder.filePath("b.txt")));
    QVERIFY(writeFile(folder.filePath("b.txt"), "wieder lesbar"));
    note.SyncCorrespondenceFolder(PersonId, folder.path());
    QCOMPARE(notes(PersonId).size(), 3);
    QCOMPARE(m_db->value("SELECT VxPersNotizAnhangDaten FROM VxPersNotizAnhang a INNER JOIN "
                         "VxPersNotiz n ON n.VxPersNotizId = a.VxPersNotizAnhangNotizId WHERE "
                         "n.VxPersNotizBetreff = 'b.txt'")
                 .toByteArray(),
             QByteArray("wieder lesbar"));
}

void TestVxPersNotiz::lastContactNeverLowered()
{
    QFETCH(QString, dbKind);
    open(dbKind, false);
    const auto lastContact = [&](int personId) {
        return m_db
            ->value("SELECT VxPersonLetzterKontakt FROM VxPerson WHERE VxPersonId = ?", {personId})
            .toDate();
    };
    VxPersNotiz note;
    note.Reopen();
    const auto add = [&](int personId, const QDate &date) {
        note.Append();
        note.SetPersonId(personId);
        note.SetSubject(QStringLiteral("Telefonat"));
        note.SetDate(QDateTime(date, QTime(10, 15)));
        note.Post();
    };

    // No last contact yet: any note sets it.
    add(PersonId, QDate(2024, 6, 10));
    QCOMPARE(lastContact(PersonId), QDate(2024, 6, 10));
    add(PersonId, QDate(2024, 1, 1));
    QCOMPARE(lastContact(PersonId), QDate(2024, 6, 10));
    add(PersonId, QDate(2024, 7, 1));
    QCOMPARE(lastContact(PersonId), QDate(2024, 7, 1));
    QVERIFY(lastContact(OtherPersonId).isNull());

    // Deleting the latest note, or moving it back, leaves the date.
    note.Delete();
    QCOMPARE(lastContact(PersonId), QDate(2024, 7, 1));
    QVERIFY(note.Locate(QStringLiteral("VxPersNotizDatum"),
                        QDateTime(QDate(2024, 6, 10), QTime(10, 15))));
    note.Edit();
    note.SetDate(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    note.Post();
    QCOMPARE(lastContact(PersonId), QDate(2024, 7, 1));

    // Inside a transaction the raise is written with the notes, two notes in a row included,
    // and not at all after a rollback.
    note.StartTransaction();
    add(OtherPersonId, QDate(2024, 8, 1));
    add(OtherPersonId, QDate(2024, 9, 1));
    QVERIFY(lastContact(OtherPersonId).isNull());
    note.RollbackTransaction();
    QVERIFY(lastContact(OtherPersonId).isNull());
    note.StartTransaction();
    add(OtherPersonId, QDate(2024, 8, 1));
    add(OtherPersonId, QDate(2024, 9, 1));
    note.CommitTransaction();
    QCOMPARE(lastContact(OtherPersonId), QDate(2024, 9, 1));
}

// Rows of temporary copies drive the sweeper's deletions: only files inside the working
// folder are recorded.
void TestVxPersNotiz::temporaryCopies()
{
    QFETCH(QString, dbKind);
    open(dbKind, true);
    QTemporaryDir root;
    const QString work = root.filePath("arbeit");
    QVERIFY(QDir().mkpath(work + "/unter"));
    QVERIFY(QDir().mkpath(root.filePath("privat")));
    QVERIFY(QFile::link(root.filePath("privat"), work + "/verweis"));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmArbeitsVerz"), work));

    VxPersNotizAnhangTemp temp;
    temp.RecordCopy(work + "/Brief(1).pdf");
    temp.RecordCopy(work + "/unter/Anlage.bin");
    QCOMPARE(temp.GetComputer(), QSysInfo::machineHostName());
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhangTemp WHERE "
                         "VxPersNotizAnhangTempComp = ?",
                         {QSysInfo::machineHostName()})
                 .toInt(),
             2);

    const QStringList refused{
        root.filePath("privat/Steuer.pdf"),
        work + "/../privat/Steuer.pdf",
        work + "/verweis/Steuer.pdf",
        work,
        work + "/",
        QStringLiteral("Brief.pdf"),
        QStringLiteral("/etc/passwd"),
        root.filePath("arbeit2/x.pdf"),
        QString(),
    };
    for (const QString &path : refused) {
        QVERIFY2(!VxErrorText([&] { temp.RecordCopy(path); }).isEmpty(), qPrintable(path));
        QVERIFY(!temp.IsEditing());
    }
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhangTemp").toInt(), 2);

    // A copy is written once its row is there; a failed write takes the row back, and a copy
    // that cannot be recorded is never written.
    int rowsWhileWriting = 0;
    const QString copy = work + "/Kopie.pdf";
    QCOMPARE(VxErrorText([&] {
                 VxPersNotizAnhangTemp::WriteRecordedCopy(copy, [&](const QString &path) {
                     rowsWhileWriting = m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhangTemp "
                                                    "WHERE VxPersNotizAnhangTempPfad = ?",
                                                    {path})
                                            .toInt();
                     throw VxError(QStringLiteral("Platte voll"));
                 });
             }),
             QStringLiteral("Platte voll"));
    QCOMPARE(rowsWhileWriting, 1);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhangTemp").toInt(), 2);
    bool written = false;
    QVERIFY(!VxErrorText([&] {
                 VxPersNotizAnhangTemp::WriteRecordedCopy(root.filePath("privat/Kopie.pdf"),
                                                          [&](const QString &) { written = true; });
             }).isEmpty());
    QVERIFY(!written);

    // Without a working folder nothing is recorded.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmArbeitsVerz"), QString()));
    QVERIFY(!VxErrorText([&] { temp.RecordCopy(work + "/Brief.pdf"); }).isEmpty());
}

QTEST_GUILESS_MAIN(TestVxPersNotiz)
#include "tst_vxpersnotiz.moc"
