/*
 * Drives the person-notes form against the test databases, checking which notes are listed and in
 * what order, how a new note is filled and posted, how attachments are stored or referenced and
 * copied into the working folder, what the user is told when an action cannot run, the spreadsheet
 * export, and the print XML and PDF. The tests whose data functions call VxTestDatabases::addRows
 * or loop over availableKinds read a dbKind column and pass it to setUp. Each test seeds rows with
 * raw SQL through m_app and opens forms through the fixture. It then acts on a form either by
 * calling its handlers directly or through simulated mouse and key events. Finally it checks the
 * database, the form and the files.
 */
#include "../../evaluations/forms/XlsxReader.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDocumentLauncher.h"
#include "CSideBar.h"
#include "Clock.h"
#include "NotesFormsFixture.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxGoldenFile.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxOpenpyxl.h"
#include "VxSideBarSteps.h"
#include "persons/VxPerson.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace PersonsSchema;
using namespace FollowUpSchema;
using namespace NotesForms;

// The notes form with its attachments, on both databases: which notes show, how they are
// written, what opening an attachment writes, and the print documents.
class TestFrmVxPersNotizen : public QObject, private NotesFormsFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and cleanup after it, including after a failed
    // check, so forms opened by one test are not left over for the next.
    void init() { initLauncher(); }
    void cleanup() { closeForms(); }

    // The single-line data functions take their rows from VxTestDatabases::addRows, which supplies
    // the dbKind column each test reads with QFETCH.
    void notesOfOnePersonNewestFirst_data() { VxTestDatabases::addRows(); }
    void notesOfOnePersonNewestFirst();
    void newNoteTakesPersonAndTodayAndUpdatesThePersonForm_data() { VxTestDatabases::addRows(); }
    void newNoteTakesPersonAndTodayAndUpdatesThePersonForm();
    void addingAttachments_data();
    void addingAttachments();
    void openingAttachments_data() { VxTestDatabases::addRows(); }
    void openingAttachments();
    void openedCopyRecordedBeforeItIsWritten_data() { VxTestDatabases::addRows(); }
    void openedCopyRecordedBeforeItIsWritten();
    void launcherAsksBeforeRunnableTypes_data();
    void launcherAsksBeforeRunnableTypes();
    // Has no data function and runs on SQLite only, as printDocuments does; noteThroughFop also
    // uses SQLite and skips itself when its external tools are missing.
    void messagesForEditModeAndNoPerson();
    void correspondenceFolderFiledOnce_data() { VxTestDatabases::addRows(); }
    void correspondenceFolderFiledOnce();
    void personActionsFollowTheNoteASortHighlights_data();
    void personActionsFollowTheNoteASortHighlights();
    void saysWhyNothingHappens_data();
    void saysWhyNothingHappens();
    void exportWritesTheListedNotes_data() { VxTestDatabases::addRows(); }
    void exportWritesTheListedNotes();
    void printDocuments();
    void noteThroughFop();
};

// Seeds four notes: three for person 1 and one for person 2. The form opened for person 1 must
// list only that person's notes, newest first (ids 2, 4, 1). The later steps rebuild the statement
// in several ways and check each time that the person restriction is present exactly once.
void TestFrmVxPersNotizen::notesOfOnePersonNewestFirst()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, VxPersNotizBetreff, "
         "VxPersNotizDatum) VALUES (1, 1, 'alt', '2024-01-10'), (2, 1, 'neu', '2024-03-05'), "
         "(3, 2, 'fremd', '2024-04-01'), (4, 1, 'mitte', '2024-02-01')"}));
    TFrmVxPersNotizen *form = openNotes(1);
    VxPersNotiz *notes = form->NotesTable();
    // noteIds reads the ids in list order; id 3 belongs to person 2 and must be absent.
    QCOMPARE(noteIds(*notes), (QList<int>{2, 4, 1}));
    // CountConditionsOn counts how often the PersonRestriction condition occurs in the statement;
    // a rebuild that appended it again would give two.
    QCOMPARE(CountConditionsOn(*notes->Stmt(), TFrmVxPersNotizen::PersonRestriction), 1);

    // Re-sorting, a second open and command "3" keep the one restriction.
    form->grdPersNotizenUebersichtTitleClick(2);
    QCOMPARE(noteIds(*notes), (QList<int>{1, 4, 2}));
    notes->Reopen();
    QCOMPARE(noteIds(*notes), (QList<int>{1, 4, 2}));
    // The same rule is also checked on the generated SQL text, where the EXISTS keyword must occur
    // once.
    QCOMPARE(notes->Stmt()->GetSelectSQL().count(QStringLiteral("EXISTS")), 1);
    QCOMPARE(CountConditionsOn(*notes->Stmt(), TFrmVxPersNotizen::PersonRestriction), 1);

    // Another person's notes: the restriction follows the person list.
    form->OpenForPerson(2);
    // Only note 3 belongs to person 2.
    QCOMPARE(noteIds(*notes), QList<int>{3});
    QCOMPARE(CountConditionsOn(*notes->Stmt(), TFrmVxPersNotizen::PersonRestriction), 1);

    // Back on person 1, note 4 is made current, and then a fifth note for person 1 is inserted
    // directly into the database, which the form has not read yet.
    form->OpenForPerson(1);
    QVERIFY(notes->Locate(PersNotizId, 4));
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizDatum) VALUES (5, 1, 'Brief', "
                         "'2024-05-01')"}));
    // Command "3" makes the form read its notes again: the count rises from three to four with
    // note 5, the current record stays on note 4, and the restriction is still single.
    SendFormCommand(form, nullptr, QStringLiteral("3"));
    QCOMPARE(notes->RecordCount(), 4);
    QCOMPARE(notes->GetId(), 4);
    QCOMPARE(CountConditionsOn(*notes->Stmt(), TFrmVxPersNotizen::PersonRestriction), 1);
}

// A fixed clock makes the default date of a new note predictable. The person form and the notes
// form are children of one main window, so the person form can be checked for the effect of the
// posted note.
void TestFrmVxPersNotizen::newNoteTakesPersonAndTodayAndUpdatesThePersonForm()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const CFixedClock clock(QDate(2024, 6, 3));
    auto *main = new TFrmVxMain;
    m_forms << main;
    main->SetCloseConfirmation(false);
    main->FormCreate();
    // The person form is opened on person 2 before the notes form, so the last-contact value read
    // at the end comes from that form's already open data set.
    auto *person = qobject_cast<TFrmVxPerson *>(main->CreateChildByClassName("TFrmVxPerson"));
    QVERIFY(person);
    person->SetRightsApplied(true);
    person->ShowForm();
    person->OpenPerson(2);
    auto *form = qobject_cast<TFrmVxPersNotizen *>(
        main->CreateChildByClassName(TFrmVxPersNotizen::FormClass));
    QVERIFY(form);
    form->SetRightsApplied(true);
    form->ShowForm();
    form->OpenForPerson(2);

    VxPersNotiz *notes = form->NotesTable();
    // Append alone must fill the person id from the person the form was opened for (2) and the
    // date from the fixed clock, before the test sets any field.
    notes->Append();
    QCOMPARE(notes->GetPersonId(), 2);
    QCOMPARE(notes->GetDate().date(), QDate(2024, 6, 3));
    notes->SetSubject(QStringLiteral("Anruf"));
    notes->Post();
    // After Post the table must have left its transaction; since no notes were seeded, person 2
    // has exactly one note.
    QVERIFY(!notes->InTransaction());
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 2"), 1);
    // The open person form shows the new last contact.
    auto *personTable = dynamic_cast<VxPerson *>(person->CurrentSource()->DataSet());
    QVERIFY(personTable);
    QCOMPARE(personTable->GetLastContact(), QDate(2024, 6, 3));
}

// Every database kind runs twice. With PrmDokInDB set to "1" the chosen file's bytes are stored in
// the row. With "0" only a reference to the file is kept.
void TestFrmVxPersNotizen::addingAttachments_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inDatabase");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, stored", qPrintable(kind)) << kind << true;
        QTest::addRow("%s, reference", qPrintable(kind)) << kind << false;
    }
}

void TestFrmVxPersNotizen::addingAttachments()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, inDatabase);
    setUp(dbKind);
    QVERIFY(m_app->setParam(QStringLiteral("PrmDokInDB"), inDatabase ? "1" : "0"));
    QTemporaryDir source;
    // The file holds allByteValues, so a stored copy that altered any byte value fails the
    // comparison with the stored data below.
    const QString file = QDir(source.path()).filePath(QStringLiteral("bytes.bin"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(allByteValues());
    }
    // The scoped documents folder gives a known path that the folder offered by the chooser is
    // compared against.
    const VxScopedDocumentsFolder documentsFolder;
    QString startFolder;
    // The file chooser is replaced by a lambda that records the folder the form passes in and
    // returns the prepared file, so no dialog opens; the lambda captures startFolder by reference,
    // so it must not outlive this test.
    TFrmVxPersNotizen::SetFileChooser([file, &startFolder](QWidget *, const QString &folder) {
        startFolder = folder;
        return file;
    });
    TFrmVxPersNotizen *form = openNotes(1);
    // Adding an attachment is disabled until a note is being written; Append enables it.
    QVERIFY(!form->mnuAnhangHinzu->isEnabled());
    form->NotesTable()->Append();
    QVERIFY(form->mnuAnhangHinzu->isEnabled());
    form->mnuAnhangHinzuClick();
    // The dialog starts in the documents folder: the working folder holds the temporary copies
    // of opened attachments, which the sweeper deletes under a reference chosen there.
    QCOMPARE(QDir(startFolder).absolutePath(), documentsFolder.path());
    // Removing the new attachment is possible while the note is unposted, and it is no longer
    // possible once Post has written the note.
    QVERIFY(form->mnuAnhangEntf->isEnabled());
    // Nothing is written before the note.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhang"), 0);
    form->NotesTable()->Post();
    QVERIFY(!form->mnuAnhangEntf->isEnabled());

    // Stored mode keeps the bare file name, the bytes and IstDatei 0. Reference mode keeps the
    // full path, empty data and IstDatei 1.
    QSqlQuery q(m_app->db());
    QVERIFY(q.exec("SELECT VxPersNotizAnhangPfad, VxPersNotizAnhangDaten, "
                   "VxPersNotizAnhangIstDatei FROM VxPersNotizAnhang"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), inDatabase ? QStringLiteral("bytes.bin") : file);
    QCOMPARE(q.value(1).toByteArray(), inDatabase ? allByteValues() : QByteArray());
    QCOMPARE(q.value(2).toInt(), inDatabase ? 0 : 1);
}

// Seeds one note with two stored attachments, one of them named with parent-directory steps, and a
// third row that refers to a file outside the working folder. Each is opened by calling the
// double-click handler, which returns the path it opened.
void TestFrmVxPersNotizen::openingAttachments()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizDatum) VALUES (1, 1, 'x', '2024-01-10')",
                         "INSERT INTO VxPersNotizAnhang (VxPersNotizAnhangId, "
                         "VxPersNotizAnhangNotizId, VxPersNotizAnhangPfad, "
                         "VxPersNotizAnhangIstDatei) VALUES (1, 1, 'brief.txt', 0), "
                         "(2, 1, '../../ausbruch.txt', 0)"}));
    QTemporaryDir elsewhere;
    const QString reference = QDir(elsewhere.path()).filePath(QStringLiteral("vertrag.txt"));
    {
        QFile out(reference);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("Vertrag");
    }
    // The referenced file's path is only known at run time, so this row is inserted separately
    // with arg.
    QVERIFY(m_app->exec({QStringLiteral("INSERT INTO VxPersNotizAnhang (VxPersNotizAnhangId, "
                                        "VxPersNotizAnhangNotizId, VxPersNotizAnhangPfad, "
                                        "VxPersNotizAnhangIstDatei) VALUES (3, 1, '%1', 1)")
                             .arg(reference)}));
    {
        // A separate attachment table writes the stored bytes before the form opens; it lives in
        // its own scope, so it is destroyed before the form's table is created.
        VxPersNotizAnhang attachments;
        attachments.Reopen();
        for (int id : {1, 2}) {
            QVERIFY(attachments.Locate(PersNotizAnhangId, id));
            attachments.Edit();
            attachments.SetData(allByteValues());
            attachments.Post();
        }
    }
    TFrmVxPersNotizen *form = openNotes(1);
    VxPersNotizAnhang *attachments = form->AttachmentTable();
    const QDir work(m_work->path());

    QVERIFY(attachments->Locate(PersNotizAnhangId, 1));
    // Opening the same stored attachment twice writes two copies: the second is named 0_brief.txt
    // because brief.txt already exists in the working folder.
    QCOMPARE(form->grdPersNotizenAnhaengeDblClick(), work.filePath("brief.txt"));
    QCOMPARE(form->grdPersNotizenAnhaengeDblClick(), work.filePath("0_brief.txt"));
    QFile copy(work.filePath("0_brief.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), allByteValues());
    // The copy holds the stored bytes unchanged and has no execute bit for owner or others.
    QVERIFY(!(copy.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeOther)));

    // A hostile name lands inside the working folder under its last part.
    QVERIFY(attachments->Locate(PersNotizAnhangId, 2));
    // "../../ausbruch.txt" is written as ausbruch.txt directly in the working folder. That makes
    // three copies, each recorded in VxPersNotizAnhangTemp with this machine's host name.
    QCOMPARE(form->grdPersNotizenAnhaengeDblClick(), work.filePath("ausbruch.txt"));
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhangTemp"), 3);
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM VxPersNotizAnhangTemp WHERE "
                                         "VxPersNotizAnhangTempComp = '%1'")
                              .arg(QSysInfo::machineHostName())),
             3);

    // A reference opens the file itself and records nothing.
    QVERIFY(attachments->Locate(PersNotizAnhangId, 3));
    // The reference (IstDatei 1) is opened at its own path, so the temp table stays at three rows.
    // m_opened is expected to hold four entries: the three copies and the reference.
    QCOMPARE(form->grdPersNotizenAnhaengeDblClick(), reference);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhangTemp"), 3);
    QCOMPARE(m_opened.size(), 4);
}

// A stored attachment opened by a double click is written into the working folder only once
// the sweeper knows of it: a copy written first and recorded then was left for good when the
// program ended in between or the record failed.
void TestFrmVxPersNotizen::openedCopyRecordedBeforeItIsWritten()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizDatum) VALUES (1, 1, 'x', '2024-01-10')",
                         "INSERT INTO VxPersNotizAnhang (VxPersNotizAnhangId, "
                         "VxPersNotizAnhangNotizId, VxPersNotizAnhangPfad, "
                         "VxPersNotizAnhangIstDatei) VALUES (1, 1, 'brief.txt', 0)"}));
    {
        VxPersNotizAnhang attachments;
        attachments.Reopen();
        QVERIFY(attachments.Locate(PersNotizAnhangId, 1));
        attachments.Edit();
        attachments.SetData("Brief");
        attachments.Post();
    }
    // Unlike openingAttachments, the grid is driven with real mouse events here, so the path from
    // the click to the copy is covered too.
    TFrmVxPersNotizen *form = openNotes(1);
    CDbGrid *grid = form->grdPersNotizenAnhaenge;
    QCOMPARE(grid->model()->rowCount(), 1);
    // The lambda clicks the centre of the first row, which is the only row.
    const auto doubleClick = [grid] {
        const QPoint row = grid->visualRect(grid->model()->index(0, 0)).center();
        // The first click of a double click arrives as a click of its own.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
    };
    const QDir work(m_work->path());

    // The first double click writes brief.txt, and the temp table then holds exactly one row for
    // it with this host name.
    doubleClick();
    QCOMPARE(m_opened, QStringList{work.filePath("brief.txt")});
    QSqlQuery rows(m_app->db());
    QVERIFY(rows.exec("SELECT VxPersNotizAnhangTempPfad, VxPersNotizAnhangTempComp FROM "
                      "VxPersNotizAnhangTemp"));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), work.filePath("brief.txt"));
    QCOMPARE(rows.value(1).toString(), QSysInfo::machineHostName());
    QVERIFY(!rows.next());
    // finish ends the active query before the table it read is dropped; on SQLite an unfinished
    // statement can keep the DROP from running.
    rows.finish();

    // Without the sweeper's table no copy is written, and the user is told why.
    QVERIFY(m_app->exec({"DROP TABLE VxPersNotizAnhangTemp"}));
    QStringList shown;
    {
        // The catcher gathers the texts of messages shown while it exists; QTRY_COMPARE keeps the
        // event loop running until exactly one has arrived.
        MessageCatcher messages;
        doubleClick();
        QTRY_COMPARE(messages.texts.size(), 1);
        shown = messages.texts;
    }
    // The working folder still holds only the first copy: the second would have been 0_brief.txt,
    // which the message names but which is never written.
    QCOMPARE(work.entryList(QDir::Files), QStringList{QStringLiteral("brief.txt")});
    QVERIFY2(shown.first().startsWith(QStringLiteral("Die temporäre Kopie „%1“ wird nicht "
                                                     "angelegt")
                                          .arg(work.filePath("0_brief.txt"))),
             qPrintable(shown.first()));
    // Nothing more was handed on to be opened; m_opened still holds only the first copy.
    QCOMPARE(m_opened.size(), 1);
}

// The same desktop-entry text is written under every name, so only the suffix or the execute bit
// decides whether the launcher asks; "daten" has no suffix and asks only because of its bit.
void TestFrmVxPersNotizen::launcherAsksBeforeRunnableTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("asks");
    QTest::newRow("text") << "brief.txt" << false << false;
    QTest::newRow("pdf") << "vertrag.pdf" << false << false;
    QTest::newRow("desktop launcher") << "start.desktop" << false << true;
    QTest::newRow("shell script") << "setup.sh" << false << true;
    QTest::newRow("windows program") << "rechnung.exe" << false << true;
    QTest::newRow("execute bit") << "daten" << true << true;
}

void TestFrmVxPersNotizen::launcherAsksBeforeRunnableTypes()
{
    QFETCH(QString, name);
    QFETCH(bool, executable);
    QFETCH(bool, asks);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(name);
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\nExec=true\n");
    }
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    int questions = 0;
    // The question hook counts its calls and answers no, so a file that asks is not opened and
    // OpenDocument returns false.
    CDocumentLauncher::SetQuestion([&questions](QWidget *, const QString &) {
        ++questions;
        return false;
    });
    // OpenDocument returns true only for the rows that do not ask, and only those rows add an
    // entry to m_opened.
    QCOMPARE(CDocumentLauncher::OpenDocument(path, nullptr), !asks);
    QCOMPARE(questions, asks ? 1 : 0);
    QCOMPARE(m_opened.size(), asks ? 0 : 1);
}

void TestFrmVxPersNotizen::messagesForEditModeAndNoPerson()
{
    setUp(VxTestDatabases::SQLite);
    // Both persons listed and no note: nobody can be identified.
    TFrmVxPersNotizen *form = openNotes(0);
    {
        MessageCatcher catcher;
        form->RunAction(TFrmVxPersNotizen::ActSyncCorrespondence);
        QCOMPARE(catcher.texts, QStringList{TFrmVxPersNotizen::NoPersonText});
    }
    // While a note is in Append mode, all three actions refuse with EditModeText. Cancel
    // afterwards drops the unposted note.
    form->NotesTable()->Append();
    for (int action : {TFrmVxPersNotizen::ActSyncCorrespondence, TFrmVxPersNotizen::ActMailImport,
                       TFrmVxPersNotizen::ActFollowUp}) {
        MessageCatcher catcher;
        form->RunAction(action);
        QCOMPARE(catcher.texts, QStringList{TFrmVxPersNotizen::EditModeText});
    }
    form->NotesTable()->Cancel();
    // Without configured mail folders the import is not offered; the follow-up is still the
    // action it stands for.
    QCOMPARE(form->sbrAktionen->ItemCount(0), 3);
    QCOMPARE(form->sbrAktionen->Item(0, 2).data.toInt(), int(TFrmVxPersNotizen::ActFollowUp));
}

// Runs the sync twice on a folder holding two files. The second run must add nothing, so person 1
// ends with two notes and two stored attachments. The notes table must also have left its
// transaction.
void TestFrmVxPersNotizen::correspondenceFolderFiledOnce()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // PrmDokInDB "1" makes the filed files stored attachments (IstDatei 0), which the last count
    // checks.
    QVERIFY(m_app->setParam(QStringLiteral("PrmDokInDB"), "1"));
    QTemporaryDir folder;
    for (const char *name : {"brief1.txt", "brief2.txt"}) {
        QFile out(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(allByteValues());
    }
    QVERIFY(m_app->exec({QStringLiteral("UPDATE VxPerson SET VxPersonKorrespondenz = '%1' WHERE "
                                        "VxPersonId = 1")
                             .arg(folder.path())}));
    TFrmVxPersNotizen *form = openNotes(1);
    form->RunAction(TFrmVxPersNotizen::ActSyncCorrespondence);
    form->RunAction(TFrmVxPersNotizen::ActSyncCorrespondence);
    QCOMPARE(form->NotesTable()->RecordCount(), 2);
    QVERIFY(!form->NotesTable()->InTransaction());
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 1"), 2);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhang WHERE "
                          "VxPersNotizAnhangIstDatei = 0"),
             2);
}

// Each database kind runs once per title clicked; the column names the field behind that title.
void TestFrmVxPersNotizen::personActionsFollowTheNoteASortHighlights_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("column"); // the field of the title clicked
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, Person", qPrintable(kind)) << kind << "VxPersNotizPerson";
        QTest::addRow("%s, Notizart", qPrintable(kind)) << kind << "VxPersNotizArtDesc";
    }
}

// All notes listed, newest first: Schulz's letter highlighted, then the notes sorted by a
// column the list sorts in memory ("Person", "Notizart"): Meier's note comes first, and the
// window follows it with its caption and the person its actions are for, so that
// "Korrespondenz synchronisieren" files Meier's folder. It filed Schulz's, the person of the
// note highlighted before the sort.
void TestFrmVxPersNotizen::personActionsFollowTheNoteASortHighlights()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, column);
    setUp(dbKind);
    QVERIFY(m_app->setParam(QStringLiteral("PrmDokInDB"), "1"));
    QTemporaryDir folders;
    // Each person gets a folder holding one file named after it; qstrcmp sends "meier" to person 1
    // and the other name to person 2.
    for (const char *person : {"meier", "schulz"}) {
        const QString folder = QDir(folders.path()).filePath(QString::fromLatin1(person));
        QVERIFY(QDir().mkpath(folder));
        QFile out(QDir(folder).filePath(QString::fromLatin1(person) + QStringLiteral(".txt")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(allByteValues());
        QVERIFY(m_app->exec({QStringLiteral("UPDATE VxPerson SET VxPersonKorrespondenz = '%1' "
                                            "WHERE VxPersonId = %2")
                                 .arg(folder)
                                 .arg(qstrcmp(person, "meier") == 0 ? 1 : 2)}));
    }
    // Note 1 (person 2) is the newest, so it is row 0 after the search. Note 2, the only note of
    // person 1, is expected in row 0 after either title click.
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizArt, VxPersNotizBetreff, VxPersNotizDatum) VALUES "
                         "(1, 2, 4, 'Brief Schulz', '2024-03-10')",
                         "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizArt, VxPersNotizBetreff, VxPersNotizDatum) VALUES "
                         "(2, 1, 2, 'Anruf Meier', '2024-02-10')",
                         "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizArt, VxPersNotizBetreff, VxPersNotizDatum) VALUES "
                         "(3, 2, 5, 'Anruf Schulz', '2024-01-10')"}));
    // The form is opened from the main window's menu, so it is wired as it is for a user.
    TFrmVxMain *main = VxMainWindow::createActive();
    QVERIFY(main);
    m_forms << main;
    auto *form = qobject_cast<TFrmVxPersNotizen *>(VxMainWindow::openFromMenu(main, "mnuNotizen"));
    QVERIFY(form);
    // All notes: an empty search.
    form->edtBetreff->setFocus();
    QTest::keyClick(form->edtBetreff, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    CDbGrid *grid = form->grdPersNotizenUebersicht;
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    // Clicking row 0 makes note 1 current, and the caption ends with person 2's name.
    VxClickGridCell(grid, 0, 0);
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Brief Schulz"));
    QVERIFY2(form->windowTitle().endsWith(QStringLiteral("Schulz, Bernd")),
             qPrintable(form->windowTitle()));

    // QTRY waits until the sorted list shows note 2 in row 0. The current row must also be row 0,
    // with the subject, the person box and the caption all following that note.
    VxClickGridTitle(grid, column);
    QTRY_COMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("Anruf Meier"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Anruf Meier"));
    QCOMPARE(form->cboPerson->currentText(), QStringLiteral("Meier, Anna"));
    QVERIFY2(form->windowTitle().endsWith(QStringLiteral("Meier, Anna")),
             qPrintable(form->windowTitle()));

    // The box answer object answers any message box with Ok and keeps its text; an empty list
    // shows that the sync ran without any message.
    VxMessageBoxAnswer none(QMessageBox::Ok);
    VxClickSideBarCaption(form->sbrAktionen, QStringLiteral("Korrespondenz synchronisieren"));
    QCOMPARE(none.texts(), QStringList());
    // Person 1 now has its seeded note plus one note filed from its own folder, and meier.txt was
    // stored once. Person 2 has its two seeded notes and gained nothing.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 1"), 2);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 2"), 2);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhang WHERE "
                          "VxPersNotizAnhangPfad = 'meier.txt'"),
             1);
}

// Four cases per database kind, each missing one precondition. Two start the sync, one with no
// folder and one with a folder that does not exist. Two double-click the attachment, one with no
// stored bytes and one with bytes but PrmArbeitsVerz cleared.
void TestFrmVxPersNotizen::saysWhyNothingHappens_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("folder");     // the person's correspondence folder
    QTest::addColumn<bool>("stored");        // the attachment holds its file's bytes
    QTest::addColumn<bool>("workingFolder"); // PrmArbeitsVerz is set
    QTest::addColumn<bool>("sync");          // "Korrespondenz synchronisieren", else a
                                             // double click on the attachment
    QTest::addColumn<QString>("message");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/sync without a folder", qPrintable(kind))
            << kind << QString() << true << true << true << TFrmVxPersNotizen::NoFolderText;
        QTest::addRow("%s/sync with a folder that is gone", qPrintable(kind))
            << kind << QStringLiteral("/kein/ordner") << true << true << true
            << TFrmVxPersNotizen::FolderMissingText.arg(QStringLiteral("/kein/ordner"));
        QTest::addRow("%s/attachment without its file", qPrintable(kind))
            << kind << QString() << false << true << false << TFrmVxPersNotizen::NoContentText;
        QTest::addRow("%s/attachment without working folder", qPrintable(kind))
            << kind << QString() << true << false << false
            << QStringLiteral("Es ist kein Arbeitsverzeichnis eingestellt. Bitte legen Sie es in "
                              "der Parameterverwaltung fest (Parameter „PrmArbeitsVerz“).");
    }
}

// Where nothing can happen, the user is told why, and nothing is filed or opened.
void TestFrmVxPersNotizen::saysWhyNothingHappens()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, folder);
    QFETCH(bool, stored);
    QFETCH(bool, workingFolder);
    QFETCH(bool, sync);
    QFETCH(QString, message);
    setUp(dbKind);
    // This is the only case that clears PrmArbeitsVerz.
    if (!workingFolder)
        QVERIFY(m_app->setParam(QStringLiteral("PrmArbeitsVerz"), QString()));
    // An empty folder leaves the person's correspondence folder as setUp left it.
    if (!folder.isEmpty())
        QVERIFY(m_app->exec({QStringLiteral("UPDATE VxPerson SET VxPersonKorrespondenz = '%1' "
                                            "WHERE VxPersonId = 1")
                                 .arg(folder)}));
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizDatum) VALUES (1, 1, 'x', '2024-01-10')",
                         "INSERT INTO VxPersNotizAnhang (VxPersNotizAnhangId, "
                         "VxPersNotizAnhangNotizId, VxPersNotizAnhangPfad, "
                         "VxPersNotizAnhangIstDatei) VALUES (1, 1, 'brief.txt', 0)"}));
    // Without stored bytes the attachment row has no content, which is the NoContentText case.
    if (stored) {
        VxPersNotizAnhang attachments;
        attachments.Reopen();
        QVERIFY(attachments.Locate(PersNotizAnhangId, 1));
        attachments.Edit();
        attachments.SetData(allByteValues());
        attachments.Post();
    }
    TFrmVxPersNotizen *form = openNotes(1);
    MessageCatcher catcher;
    if (sync) {
        // The sync is started by clicking its side-bar item, located by its exact caption, so the
        // side bar's click handling is part of the test.
        QListWidget *list = form->sbrAktionen->List();
        const QList<QListWidgetItem *> rows =
            list->findItems(QStringLiteral("Korrespondenz synchronisieren"), Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(rows.first()).center());
    } else {
        CDbGrid *grid = form->grdPersNotizenAnhaenge;
        QCOMPARE(grid->model()->rowCount(), 1);
        // A double click: the first click, then the second one.
        const QPoint row = grid->visualRect(grid->model()->index(0, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
    }
    // Exactly one message and none of the effects: nothing opened, no note added, no temp row, and
    // the working folder is empty.
    QCOMPARE(catcher.texts, QStringList{message});
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz"), 1);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhangTemp"), 0);
    QVERIFY(QDir(m_work->path()).isEmpty());
}

// "Tabelle" of the main window: the notes the form lists, in their order, as a spreadsheet,
// their dates as date cells; the file dialog starts in the working folder.
void TestFrmVxPersNotizen::exportWritesTheListedNotes()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Person 1 has two notes, one with no note kind, whose Notizart cell must stay empty. Note 3
    // belongs to person 2 and must not appear.
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, VxPersNotizArt, "
         "VxPersNotizBetreff, VxPersNotizDatum) VALUES (1, 1, 1, 'Erstgespräch', '2024-01-10'), "
         "(2, 1, NULL, 'Rückruf wegen Bausparvertrag', '2024-03-05'), "
         "(3, 2, 1, 'Fremde Notiz', '2024-02-01')"}));
    auto *main = new TFrmVxMain;
    m_forms.prepend(main);
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    auto *form = qobject_cast<TFrmVxPersNotizen *>(
        main->CreateChildByClassName(TFrmVxPersNotizen::FormClass));
    QVERIFY(form);
    form->SetRightsApplied(true);
    form->ShowForm();
    form->OpenForPerson(1);
    QCOMPARE(form->NotesTable()->RecordCount(), 2);
    // The second note is current: the export is not about the current note alone.
    form->NotesTable()->Last();

    // The save dialog offers the documents folder, not the working folder the sweeper empties.
    const VxScopedDocumentsFolder documentsFolder;
    const QString documents = documentsFolder.path();
    QTemporaryDir target;
    QString startFolder;
    // The modal driver handles the file dialog when it appears. It records the folder the dialog
    // starts in and chooses "Notizen" in the target folder. driver.done() then confirms that the
    // dialog was handled.
    VxModalDriver driver;
    driver.add("QFileDialog", [&](QWidget *window) {
        startFolder = static_cast<QFileDialog *>(window)->directory().absolutePath();
        VxChooseFileInDialog(window, QDir(target.path()).filePath(QStringLiteral("Notizen")));
    });
    auto *button = main->findChild<QToolButton *>(QStringLiteral("tbtnXls"));
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(startFolder, QDir(documents).absolutePath());

    // The export appends .xlsx to the chosen name; the last check makes sure no .xls file is
    // written as well.
    const QString file = QDir(target.path()).filePath(QStringLiteral("Notizen.xlsx"));
    XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(u'\n')));
    // The name of note kind 1 is read from the database, so the expected row follows whatever the
    // seeded kind table holds.
    const QString kind =
        m_app->value("SELECT VxNotizartBez FROM VxNotizart WHERE VxNotizartId = 1").toString();
    // Rows follow the form's order, newest first. The date cells read back as serial numbers, and
    // the openpyxl check below reads them as the seeded dates.
    const QStringList expected{"Datum|Notizart|Betreff|Person",
                               "45356||Rückruf wegen Bausparvertrag|Meier, Anna",
                               "45301|" + kind + "|Erstgespräch|Meier, Anna"};
    QStringList rows;
    for (int row = 1; row <= 3; ++row) {
        QStringList cells;
        for (const char column : {'A', 'B', 'C', 'D'})
            cells << xlsx.cell(QString(QLatin1Char(column)) + QString::number(row)).text;
        rows << cells.join(u'|');
    }
    QCOMPARE(rows, expected);
    // A4 is empty: the sheet holds only the header and person 1's two notes.
    QVERIFY(xlsx.cell(QStringLiteral("A4")).text.isEmpty());
    // A spreadsheet reader takes the dates as dates, shown as the form shows them.
    QCOMPARE(xlsx.cell(QStringLiteral("A2")).format, QStringLiteral("dd.mm.yyyy"));
    // openpyxlCells returns nothing when Python with openpyxl is missing; the test then skips
    // after the reader checks above have passed.
    const QStringList cells = openpyxlCells(file);
    if (cells.isEmpty())
        QSKIP("no Python with openpyxl (scripts/install-deps.sh --tests installs it)");
    QVERIFY2(cells.contains(QStringLiteral("A2=datetime:2024-03-05 00:00:00")) &&
                 cells.contains(QStringLiteral("A3=datetime:2024-01-10 00:00:00")),
             qPrintable(cells.join(u'\n')));
    QVERIFY(!QFileInfo::exists(QDir(target.path()).filePath(QStringLiteral("Notizen.xls"))));
}

// --- printing --------------------------------------------------------------------------------

void TestFrmVxPersNotizen::printDocuments()
{
    // The logo provider returns an empty Variant, and the scope guard restores the default even
    // when a check fails. The fixed clock keeps dates taken from the clock constant in the golden
    // files.
    setUp(VxTestDatabases::SQLite);
    CPrintDocument::SetLogoProvider([] { return Variant(); });
    const auto resetLogo = qScopeGuard([] { CPrintDocument::SetLogoProvider({}); });
    const CFixedClock clock(QDate(2024, 4, 20));
    // Seeds a birthday, a default communication row, a note with a two-line text and one
    // attachment, so the notes print contains each of these parts.
    QVERIFY(m_app->exec({"UPDATE VxPerson SET VxPersonGebTag = '1970-02-03' WHERE VxPersonId = 1",
                         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommStd, "
                         "VxPersKommTelefon, VxPersKommEMail) VALUES (1, 1, 1, '0711 123', "
                         "'anna@example.org')",
                         "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizArt, VxPersNotizBetreff, VxPersNotizText, VxPersNotizDatum) "
                         "VALUES (1, 1, 2, 'Beratung', 'Zeile eins\nZeile zwei', '2024-03-05')",
                         "INSERT INTO VxPersNotizAnhang (VxPersNotizAnhangId, "
                         "VxPersNotizAnhangNotizId, VxPersNotizAnhangPfad, "
                         "VxPersNotizAnhangIstDatei) VALUES (1, 1, 'angebot.pdf', 0)"}));
    TFrmVxPersNotizen *notes = openNotes(1);
    QString xml;
    // GetPrintXml fills xml. VxGoldenDifference compares it with the stored file and returns an
    // empty string when they match, otherwise a description of the difference for the failure
    // message.
    notes->GetPrintXml(xml);
    QString difference = VxGoldenDifference(xml, QFINDTESTDATA("data/print-notiz.xml"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // addFollowUp returns the new follow-up's id, which the completion row inserted next refers
    // to.
    const int id =
        addFollowUp(QDate(2024, 2, 15), QDate(2024, 4, 30), 2, 7, QStringLiteral("Depot prüfen"));
    QVERIFY(m_app->exec({QStringLiteral("INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, "
                                        "VxBenutzerWVLErlWVLId, VxBenutzerWVLErlDatum) VALUES "
                                        "(1, %1, '2024-03-15')")
                             .arg(id)}));
    TFrmVxBenutzerWVL *form = openFollowUps();
    // The follow-up table is read again after the completion row was inserted, so the print shows
    // it.
    form->FollowUpTable()->Reopen();
    form->GetPrintXml(xml);
    difference = VxGoldenDifference(xml, QFINDTESTDATA("data/print-wvl-offen.xml"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Switching the page control to index 1 changes which follow-ups GetPrintXml writes; this
    // output is compared with a second golden file.
    form->pgcWvlUebersicht->setCurrentIndex(1);
    form->GetPrintXml(xml);
    difference = VxGoldenDifference(xml, QFINDTESTDATA("data/print-wvl-erledigt.xml"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Needs an XSL-FO processor and pdftotext and skips when either is missing. The opener hook
// records the PDF's URL and reports it as shown, so no viewer starts; pdftotext then extracts the
// text for the checks.
void TestFrmVxPersNotizen::noteThroughFop()
{
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext not installed");
    setUp(VxTestDatabases::SQLite);
    // The style sheets are copied into the build folder's print folder.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
    QList<QUrl> opened;
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    // The guard resets the opener and the install root even when a check fails.
    const auto reset = qScopeGuard([] {
        CPrintRunner::SetOpener({});
        SetInstallRootOverride(QString());
    });
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizText, VxPersNotizDatum) VALUES "
                         "(1, 1, 'Beratung', 'Zeile eins', '2024-03-05')"}));
    TFrmVxPersNotizen *notes = openNotes(1);
    PrintForm(notes);
    QCOMPARE(opened.size(), 1);
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {opened.first().toLocalFile(), QStringLiteral("-")});
    // Waits up to 60 seconds for pdftotext; the text is read only after the process has finished.
    QVERIFY(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char *expected : {"Notiz", "Beratung", "Meier", "Zeile eins"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
}

// The macro supplies main for this test class; the moc include is needed because a class with
// Q_OBJECT is defined in this .cpp file.
VX_APPLICATION_TEST_MAIN(TestFrmVxPersNotizen)
#include "tst_tfrmvxpersnotizen.moc"
