/*
 * Tests the mail import dialog and the notes form's mail import against a fake in-memory office
 * store, and against a local store that reads Maildir and .eml folders. Each test calls setUp
 * first. setUp builds a fixture with two persons, registers the integration forms and fills the
 * fake store with a mailbox tree. cleanup then removes forms, the fake store, any store override
 * and the fixture, in that order. Where a test drives the notes form, ImportFromOutlook opens the
 * dialog modally and a VxModalDriver handler answers it: it cancels the filter, picks a folder,
 * lists it, selects all mails and accepts. The filed notes and attachments are then checked
 * through SQL.
 */
#include "../../persons/forms/PersonFormFixture.h"
#include "CDbGrid.h"
#include "CField.h"
#include "CSideBar.h"
#include "FakeOfficeStore.h"
#include "LocalOfficeStore.h"
#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxImportKorrOutlook.h"
#include "persons/forms/TFrmVxPersNotizen.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace PersonsSchema;

namespace {

// Every byte value from 0 to 255 in order. An attachment with this content shows, after storage,
// that nothing was cut at the zero byte or changed by a text conversion.
QByteArray allByteValues()
{
    QByteArray bytes;
    // The char cast turns 128 to 255 into negative chars where char is signed, but the bytes
    // stored are still the 256 distinct values.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// All mails fall in one fixed month and year, so tests vary only day and hour. No time spec is
// given, so the time is local, as the listing compares it.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2009, 5, day), QTime(hour, 0));
}

// A complete fake mail from only a subject, a time, a sender name and attachments. The sender
// address and the single recipient are the same for every mail, and the body is "Text zu "
// followed by the subject, so bodies differ per mail.
FakeMail mail(const QString &subject, const QDateTime &received, const QString &sender,
              const QList<MailAttachment> &attachments = {})
{
    FakeMail m;
    m.subject = subject;
    m.receivedTime = received;
    m.senderName = sender;
    m.senderAddress = QStringLiteral("absender@example.org");
    m.to = {{QStringLiteral("Ben"), QStringLiteral("ben@example.org")}};
    m.body = QStringLiteral("Text zu ") + subject;
    m.attachments = attachments;
    return m;
}

// Walks from First to Eof, which leaves the cursor after the last row. Callers needing a current
// row must move it again. Only the "Betreff" column is read.
QStringList subjects(CDbTable *mails)
{
    QStringList list;
    for (mails->First(); !mails->Eof(); mails->Next())
        list << mails->FieldByName(QStringLiteral("Betreff")).AsString();
    return list;
}

// Only column 0 of the top-level items, not recursive. The order is the tree's, so tests check the
// dialog's order of stores.
QStringList topLevelTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// Only the direct children of the node, not deeper levels.
QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Selects the listed mails of the rows (1-based) in the dialog's grid.
void selectRows(TFrmVxImportKorrOutlook *dialog, const QList<int> &rows)
{
    // Callers count rows from 1, so row - 1 gives the model row. For example {2, 4} selects model
    // rows 1 and 3. The selection is cleared first so that exactly the listed rows end up
    // selected.
    QItemSelectionModel *selection = dialog->grdOutlookMails->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(dialog->grdOutlookMails->model()->index(row - 1, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// The mail import dialog over the in-memory store and over Maildir and .eml folders, and the
// notes form filing the chosen mails with their attachments.
class TestFrmVxImportKorrOutlook : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void folderTree();
    void mailFilter_data();
    void mailFilter();
    void listingNewestFirstAndSelectionKept();
    void importIntoNotes_data();
    void importIntoNotes();
    // VxTestDatabases::addRows supplies the dbKind column these tests fetch, so each runs once per
    // database kind.
    void failingMailRollsBackAlone_data() { VxTestDatabases::addRows(); }
    void failingMailRollsBackAlone();
    void longSubjectsAndOversizeAttachments_data() { VxTestDatabases::addRows(); }
    void longSubjectsAndOversizeAttachments();
    void importFromMaildirAndEmlFolders();
    void maildirMailsDatedByTheirHeaders_data() { VxTestDatabases::addRows(); }
    void maildirMailsDatedByTheirHeaders();
    void mailsInOlderCharsets_data();
    void mailsInOlderCharsets();

private:
    // Must run before anything else in a test: m_app, m_office and m_inbox are empty until it has
    // run.
    void setUp(const QString &dbKind);
    // Needs setUp first, since it adds to m_inbox.
    void fillInbox();
    // Runs the import of the notes form, choosing every mail of "Postfach/Posteingang".
    void importAll(TFrmVxPersNotizen *form, QString *presetSender = nullptr);
    // The notes form on person 1 over a mail store of the folders (Maildir and .eml folders).
    TFrmVxPersNotizen *openNotesOverMailFolders(const QStringList &folders);

    std::unique_ptr<PersonFormFixture> m_app;
    std::unique_ptr<FakeOfficeScope> m_office;
    std::shared_ptr<FakeOfficeFolder> m_inbox;
    // QPointers, so cleanup deletes only forms still alive; a form already destroyed yields null,
    // and deleting null does nothing.
    QList<QPointer<QWidget>> m_forms;
};

// Forms go first, while the fixture and the store they use still exist. The store override is
// reset because some tests install a LocalOfficeStore, which would otherwise remain for the next
// test.
void TestFrmVxImportKorrOutlook::cleanup()
{
    for (const QPointer<QWidget> &form : std::as_const(m_forms))
        delete form.data();
    m_forms.clear();
    m_inbox.reset();
    m_office.reset();
    SetOfficeStoreOverride(nullptr);
    m_app.reset();
}

// Persons 1 and 2 go in before the store. The notes form opens on person 1, and the second person
// makes sure the import targets the opened one.
void TestFrmVxImportKorrOutlook::setUp(const QString &dbKind)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    RegisterIntegrationForms();
    QVERIFY(m_app->addPerson(1, QStringLiteral("Meier"), QStringLiteral("Anna")));
    QVERIFY(m_app->addPerson(2, QStringLiteral("Schulz"), QStringLiteral("Bernd")));
    m_office = std::make_unique<FakeOfficeScope>();
    auto mailbox = m_office->store->addStore(QStringLiteral("Postfach"));
    m_inbox = mailbox->addFolder(QStringLiteral("Posteingang"));
    // Folder kinds folderTree expects to be left out: deleted items, a folder of appointments, and
    // a folder whose reading fails.
    mailbox->addFolder(QStringLiteral("Gelöschte Objekte"));
    mailbox->addFolder(QStringLiteral("Kalender"), OfficeItemType::Appointment);
    // failReading makes reading this folder fail; the tree then leaves it out instead of aborting.
    mailbox->addFolder(QStringLiteral("Kaputt"))->failReading = true;
    auto sent = mailbox->addFolder(QStringLiteral("Gesendet"));
    sent->addFolder(QStringLiteral("2009"));
    // A second top-level store holding only contacts; the tree still shows it, without mail
    // folders below.
    m_office->store->addStore(QStringLiteral("Adressen"), OfficeItemType::Contact);
}

void TestFrmVxImportKorrOutlook::fillInbox()
{
    // Mails are added out of time order ("Werbung" is the oldest but added last), so the
    // newest-first listing must come from sorting, not from insertion order.
    m_inbox->addMail(mail(QStringLiteral("früh"), at(9, 8), QStringLiteral("Anna Meier")));
    // The nameless attachment uses an explicit length of 12 because the literal has an embedded
    // zero byte; without the length the array would stop at that zero and lose the bytes after it.
    m_inbox->addMail(mail(QStringLiteral("Angebot"), at(10, 9), QStringLiteral("Anna Meier"),
                          {{QStringLiteral("alle.bin"), allByteValues()},
                           {QString(), QByteArray("ohne Namen\0\xff", 12)}}));
    // The sender name with an apostrophe feeds the filter test's quote doubling. The attachment is
    // named by a full Windows path, not a bare file name.
    m_inbox->addMail(mail(QStringLiteral("Rückfrage"), at(10, 15), QStringLiteral("Sean O'Neill"),
                          {{QStringLiteral("C:\\Temp\\bericht.pdf"), "%PDF-1.4"}}));
    m_inbox->addMail(mail(QStringLiteral("spät"), at(11, 7), QStringLiteral("Anna Meier")));
    m_inbox->addMail(mail(QStringLiteral("Werbung"), at(8, 12), QStringLiteral("Shop")));
}

void TestFrmVxImportKorrOutlook::folderTree()
{
    setUp(VxTestDatabases::SQLite);
    TFrmVxImportKorrOutlook dialog;
    // Top-level folders last first and always shown; below them the readable mail folders
    // without the deleted items.
    QCOMPARE(topLevelTexts(dialog.tvFolders), (QStringList{"Adressen", "Postfach"}));
    // Index 1 is "Postfach", because the top-level order checked above puts "Adressen" first.
    QTreeWidgetItem *mailbox = dialog.tvFolders->topLevelItem(1);
    // Only the readable mail folders remain: the deleted items, the appointment folder and the
    // failing folder are missing, and "Gesendet" keeps its subfolder.
    QCOMPARE(childTexts(mailbox), (QStringList{"Posteingang", "Gesendet"}));
    QCOMPARE(childTexts(mailbox->child(1)), QStringList{"2009"});
    // A folder path is the list of captions from the top level down. SelectFolder and FindFolder
    // both succeed for the nested path and fail for an unknown one.
    QVERIFY(dialog.SelectFolder({"Postfach", "Gesendet", "2009"}));
    QVERIFY(dialog.FindFolder({"Postfach", "Gesendet", "2009"}));
    QVERIFY(!dialog.FindFolder({"Postfach", "fehlt"}));
}

void TestFrmVxImportKorrOutlook::mailFilter_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("filter");
    // A day becomes a range that is strictly after the previous day and strictly before the next
    // day, written dd.MM.yyyy, so every time of the chosen day matches.
    QTest::newRow("day") << QDate(2009, 5, 10) << ""
                         << "" << true
                         << "[ReceivedTime]>'09.05.2009' AND [ReceivedTime]<'11.05.2009'";
    // Several set fields are joined with AND in the order date, sender, subject.
    QTest::newRow("sender and subject") << QDate() << "x"
                                        << "y" << true << "[SenderName]='x' AND [Subject]='y'";
    // An apostrophe inside the value is doubled, so the quoted value stays closed.
    QTest::newRow("apostrophe doubled") << QDate() << "Sean O'Neill"
                                        << "" << true << "[SenderName]='Sean O''Neill'";
    // An appended record with no field set gives no filter, and BuildMailFilter returns false.
    QTest::newRow("empty record") << QDate() << ""
                                  << "" << true << "";
    // A sender is set but the record is then cancelled; a record not in edit counts as no filter.
    QTest::newRow("record not edited") << QDate() << "x"
                                       << "" << false << "";
}

void TestFrmVxImportKorrOutlook::mailFilter()
{
    QFETCH(QDate, day);
    QFETCH(QString, sender);
    QFETCH(QString, subject);
    QFETCH(bool, editing);
    QFETCH(QString, filter);
    setUp(VxTestDatabases::SQLite);
    TFrmVxImportKorrOutlook dialog;
    // MailFilter is the dialog's own one-row filter table. Append puts it into edit, and the
    // fields set next belong to that row.
    CDbTable *record = dialog.MailFilter();
    record->Append();
    if (day.isValid())
        record->FieldByName(QStringLiteral("Gesendet")).SetValue(QDateTime(day, QTime(0, 0)));
    if (!sender.isEmpty())
        record->FieldByName(QStringLiteral("Von")).SetValue(sender);
    if (!subject.isEmpty())
        record->FieldByName(QStringLiteral("Betreff")).SetValue(subject);
    if (!editing)
        record->Cancel();
    QString text;
    // BuildMailFilter reports whether it produced a filter, so the expected return is true exactly
    // when the expected text is not empty.
    QCOMPARE(dialog.BuildMailFilter(text), !filter.isEmpty());
    QCOMPARE(text, filter);
}

void TestFrmVxImportKorrOutlook::listingNewestFirstAndSelectionKept()
{
    setUp(VxTestDatabases::SQLite);
    fillInbox();
    // An item that is not a mail. The listing below holds only the five mails, so such items are
    // skipped.
    m_inbox->addOtherItem();
    TFrmVxImportKorrOutlook dialog;
    dialog.show();
    QVERIFY(dialog.SelectFolder({"Postfach", "Posteingang"}));
    // LoadMails reads the selected folder; nothing is listed before it is called.
    dialog.LoadMails();
    // Newest first by received time: "spät" (day 11), "Rückfrage" (day 10, 15:00), "Angebot" (day
    // 10, 9:00), "früh" (day 9), "Werbung" (day 8).
    QCOMPARE(subjects(dialog.MailList()),
             (QStringList{"spät", "Rückfrage", "Angebot", "früh", "Werbung"}));

    CDbTable *record = dialog.MailFilter();
    record->Append();
    // A day filter on day 10 keeps only the two mails received that day, still newest first.
    record->FieldByName(QStringLiteral("Gesendet")).SetValue(at(10, 0));
    dialog.LoadMails();
    QCOMPARE(subjects(dialog.MailList()), (QStringList{"Rückfrage", "Angebot"}));
    // Clearing the date with an empty Variant leaves only the sender filter, which matches one
    // mail.
    record->FieldByName(QStringLiteral("Gesendet")).SetValue(Variant());
    record->FieldByName(QStringLiteral("Von")).SetValue(QStringLiteral("Sean O'Neill"));
    dialog.LoadMails();
    QCOMPARE(subjects(dialog.MailList()), QStringList{"Rückfrage"});
    // Cancelling the filter record drops the filter, so the next load lists all five mails again.
    record->Cancel();

    dialog.LoadMails();
    // In the unfiltered newest-first list, rows 2 and 4 are "Rückfrage" and "früh".
    selectRows(&dialog, {2, 4});
    dialog.cmdUebernehmenClick();
    QCOMPARE(dialog.ModalResult(), int(TFrmVxImportKorrOutlook::Accepted));
    // After accepting, MailList holds only the selected mails, in their list order; that is what
    // the notes form then files.
    QCOMPARE(subjects(dialog.MailList()), (QStringList{"Rückfrage", "früh"}));
}

// The override makes every dialog opened afterwards read these folders through a LocalOfficeStore.
// cleanup resets it.
TFrmVxPersNotizen *TestFrmVxImportKorrOutlook::openNotesOverMailFolders(const QStringList &folders)
{
    OfficeSettings settings;
    settings.mailFolders = folders;
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    auto *form = new TFrmVxPersNotizen;
    // Registered for cleanup; the test never deletes the form itself.
    m_forms << form;
    // Rights are marked applied before showing and opening, as in every test here that drives the
    // notes form.
    form->SetRightsApplied(true);
    form->show();
    form->OpenForPerson(1);
    return form;
}

void TestFrmVxImportKorrOutlook::importAll(TFrmVxPersNotizen *form, QString *presetSender)
{
    // The driver answers the dialog when ImportFromOutlook opens it modally, by its class name.
    // The handler runs inside that call, so its effects are done once ImportFromOutlook returns.
    VxModalDriver driver;
    driver.add("TFrmVxImportKorrOutlook", [presetSender](QWidget *window) {
        auto *dialog = static_cast<TFrmVxImportKorrOutlook *>(window);
        // The preset sender is read before Cancel, because cancelling the filter record discards
        // it.
        if (presetSender)
            *presetSender = dialog->MailFilter()->FieldByName(QStringLiteral("Von")).AsString();
        // Cancelling the preset filter makes cmdExecute list every mail of the folder, not only
        // those of the preset sender.
        dialog->MailFilter()->Cancel();
        dialog->SelectFolder({"Postfach", "Posteingang"});
        dialog->cmdExecute->click();
        dialog->grdOutlookMails->selectAll();
        dialog->cmdUebernehmen->click();
    });
    form->ImportFromOutlook();
    // done() confirms the handler actually ran, so a dialog that never opened fails the test
    // instead of silently filing nothing.
    QVERIFY(driver.done());
}

void TestFrmVxImportKorrOutlook::importIntoNotes_data()
{
    QTest::addColumn<QString>("dbKind");
    // A null kindParam keeps the installed parameter. An empty string sets it empty, which the
    // comment below ties to notes of kind 0.
    QTest::addColumn<QString>("kindParam"); // PrmNotizTypEMail; Null: as installed
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s", qPrintable(kind)) << kind << QString();
        // Emptied, the notes have kind 0.
        QTest::addRow("%s: kind unset", qPrintable(kind)) << kind << QStringLiteral("");
    }
}

void TestFrmVxImportKorrOutlook::importIntoNotes()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, kindParam);
    setUp(dbKind);
    // Only a non-null kindParam writes the parameter; QString() and "" differ here on purpose.
    if (!kindParam.isNull())
        QVERIFY(m_app->setParam(QStringLiteral("PrmNotizTypEMail"), kindParam));
    m_inbox->addMail(mail(QStringLiteral("Angebot"), at(10, 9), QStringLiteral("Anna Meier"),
                          {{QStringLiteral("alle.bin"), allByteValues()},
                           {QString(), QByteArray("ohne Namen\0\xff", 12)}}));
    // A relative path with parent-directory parts as the attachment name, to show that only the
    // file name is kept.
    m_inbox->addMail(mail(QStringLiteral("Rückfrage"), at(12, 15), QStringLiteral("Anna Meier"),
                          {{QStringLiteral("../../bericht.pdf"), "%PDF-1.4"}}));
    auto *form = new TFrmVxPersNotizen;
    m_forms << form;
    form->SetRightsApplied(true);
    form->show();
    form->OpenForPerson(1);
    QVERIFY(form->NotesTable()->IsEmpty());
    // The mail import action must be present in the form's sidebar.
    QVERIFY(form->sbrAktionen->FindItem(int(TFrmVxPersNotizen::ActMailImport)).IsValid());

    // One person and an empty list: the person is known, and the dialog looks for their mails.
    QString preset;
    importAll(form, &preset);
    QCOMPARE(preset, QStringLiteral("Anna Meier"));
    // The kind is read back through GetParamInt with default 0, so both the installed value and
    // the emptied parameter give the kind the notes must carry.
    const int kind = GetParamInt(QStringLiteral("PrmNotizTypEMail"), 0);
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz WHERE "
                                         "VxPersNotizPersId = 1 AND VxPersNotizArt = %1")
                              .arg(kind)),
             2);
    QSqlQuery q(m_app->db());
    // Ordered by attachment id, which follows filing order: every attachment of one mail is filed
    // before the next mail.
    QVERIFY(q.exec("SELECT n.VxPersNotizBetreff, a.VxPersNotizAnhangPfad, "
                   "a.VxPersNotizAnhangDaten, a.VxPersNotizAnhangIstDatei, n.VxPersNotizDatum "
                   "FROM VxPersNotizAnhang a JOIN VxPersNotiz n ON n.VxPersNotizId = "
                   "a.VxPersNotizAnhangNotizId ORDER BY a.VxPersNotizAnhangId"));
    QStringList rows;
    QList<QByteArray> bytes;
    while (q.next()) {
        // Binary content goes into a separate QByteArray list; joining it into the text rows would
        // convert it as text.
        rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(3).toString();
        bytes << q.value(2).toByteArray();
    }
    // "Rückfrage" is filed first because it is newer and the list runs newest first. Its path is
    // reduced to "bericht.pdf". The nameless attachment is named "Anhang 2" from its position.
    // IstDatei 0 marks content stored in the database.
    QCOMPARE(rows,
             (QStringList{"Rückfrage|bericht.pdf|0", "Angebot|alle.bin|0", "Angebot|Anhang 2|0"}));
    // Stored content equals the mail's bytes exactly, including zero and high bytes and the
    // 12-byte nameless attachment.
    QCOMPARE(bytes,
             (QList<QByteArray>{"%PDF-1.4", allByteValues(), QByteArray("ohne Namen\0\xff", 12)}));
    QCOMPARE(form->NotesTable()->RecordCount(), 2);
    QVERIFY(form->NotesTable()->Locate(PersNotizBetreff, QStringLiteral("Angebot")));
    // The note's date is the mail's received day.
    QCOMPARE(form->NotesTable()->GetDate().date(), QDate(2009, 5, 10));

    // Importing again files the mails again.
    importAll(form);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz"), 4);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhang"), 6);
}

void TestFrmVxImportKorrOutlook::failingMailRollsBackAlone()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    m_inbox->addMail(mail(QStringLiteral("heil"), at(10, 9), QStringLiteral("Anna Meier"),
                          {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"}}));
    // failAttachments makes reading this mail's attachments fail while the first mail stays
    // intact.
    m_inbox
        ->addMail(mail(QStringLiteral("defekt"), at(9, 9), QStringLiteral("Anna Meier"),
                       {{QStringLiteral("c.txt"), "c"}, {QStringLiteral("d.txt"), "d"}}))
        ->failAttachments = true;
    auto *form = new TFrmVxPersNotizen;
    m_forms << form;
    form->SetRightsApplied(true);
    form->show();
    form->OpenForPerson(1);
    QString message;
    // Failures are collected and raised after the run as one VxError, which the catch turns into
    // the message checked below.
    try {
        importAll(form);
    } catch (const VxError &error) {
        message = error.message();
    }
    // The message names the failed mail in German quotes and leaves out the mail that was filed.
    QVERIFY2(message.contains(QStringLiteral("„defekt“")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("heil")));
    // The failed mail's note is rolled back together with its attachments, while the good mail
    // keeps its note and both attachments.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz"), 1);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizBetreff = 'heil'"), 1);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhang"), 2);
    // No transaction stays open after the failure, and the form's table shows only the filed note.
    QVERIFY(!form->NotesTable()->InTransaction());
    QCOMPARE(form->NotesTable()->RecordCount(), 1);
}

// Subjects and attachment names longer than their columns are cut to them on every database;
// an attachment over the server's packet limit leaves its mail out, named with both sizes in
// German, and the import after it saves again.
void TestFrmVxImportKorrOutlook::longSubjectsAndOversizeAttachments()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // On MariaDB the packet limit is lowered to 1 MiB, so the 2 MiB attachment below goes over it.
    // Other databases get no limit and file both mails.
    if (m_app->isMariaDb())
        QVERIFY(m_app->limitPacketSize(1024 * 1024));
    const QString longSubject = QStringLiteral("Betreff ").repeated(40); // 320 characters
    // "Anlage" repeated 200 times is 1200 characters, plus ".pdf" gives 1204, above the 1000 the
    // stored name may keep.
    const QString longName = QStringLiteral("Anlage").repeated(200) + QStringLiteral(".pdf");
    m_inbox->addMail(
        mail(longSubject, at(10, 9), QStringLiteral("Anna Meier"), {{longName, "%PDF-1.4"}}));
    m_inbox->addMail(mail(QStringLiteral("groß"), at(11, 9), QStringLiteral("Anna Meier"),
                          {{QStringLiteral("film.mp4"), QByteArray(2 * 1024 * 1024, 'x')}}));
    auto *form = new TFrmVxPersNotizen;
    m_forms << form;
    form->SetRightsApplied(true);
    form->show();
    form->OpenForPerson(1);
    // Two runs check that the import after a refused mail still saves, and that counts grow by the
    // same step each time.
    for (int run = 1; run <= 2; ++run) {
        QString message;
        try {
            importAll(form);
        } catch (const VxError &error) {
            message = error.message();
        }
        // Notes expected after each run: MariaDB files only the long-subject mail (1, then 2), the
        // others both mails (2, then 4).
        const int filed = m_app->isMariaDb() ? run : 2 * run;
        // The message opens with a heading, names "groß" in German quotes, and gives the limit in
        // German number format as "höchstens 1,0 MB".
        if (m_app->isMariaDb())
            QVERIFY2(message.startsWith(QStringLiteral("Folgende E-Mails wurden nicht "
                                                       "übernommen:\n„groß“: ")) &&
                         message.contains(QStringLiteral("Die Daten sind zu groß")) &&
                         message.contains(QStringLiteral("höchstens 1,0 MB")),
                     qPrintable(message));
        else
            QCOMPARE(message, QString());
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz"), filed);
        // Nothing of the refused mail: neither its note nor its attachment.
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhang"), filed);
        QVERIFY(!form->NotesTable()->InTransaction());
    }
    QSqlQuery q(m_app->db());
    QVERIFY(q.exec("SELECT n.VxPersNotizBetreff, a.VxPersNotizAnhangPfad FROM VxPersNotiz n "
                   "JOIN VxPersNotizAnhang a ON a.VxPersNotizAnhangNotizId = n.VxPersNotizId "
                   "WHERE a.VxPersNotizAnhangPfad LIKE 'Anlage%'"));
    QVERIFY(q.next());
    // The subject is cut to its first 255 characters.
    QCOMPARE(q.value(0).toString(), longSubject.left(255));
    const QString stored = q.value(1).toString();
    // The stored name keeps ".pdf", fits 1000 characters, and without its extension is a prefix of
    // the original; the shortening removes the end of the stem and keeps the extension.
    QVERIFY2(stored.size() <= 1000 && stored.endsWith(QStringLiteral(".pdf")) &&
                 longName.startsWith(stored.chopped(4)),
             qPrintable(stored));
}

void TestFrmVxImportKorrOutlook::importFromMaildirAndEmlFolders()
{
    setUp(VxTestDatabases::SQLite);
    QTemporaryDir dir;
    // One multipart message: a UTF-8 text part, a named base64 attachment holding all byte values,
    // and a nameless base64 attachment. The same bytes feed both folder kinds.
    const QByteArray message =
        "From: Anna Meier <anna@example.org>\r\n"
        "Received: from mx by mail; Sun, 10 May 2009 10:30:00 +0200\r\n"
        "To: Ben <ben@example.org>\r\n"
        "Subject: Vertrag\r\n"
        "Date: Sun, 10 May 2009 10:29:00 +0200\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAnbei der Vertrag\r\n"
        "--b1\r\nContent-Type: application/octet-stream; name=\"alle.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"alle.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        allByteValues().toBase64() +
        "\r\n--b1\r\nContent-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        QByteArray("ohne Namen").toBase64() + "\r\n--b1--\r\n";
    const QDir root(dir.path());
    // A Maildir needs its cur, new and tmp subfolders. "Ablage/Alt" puts the .eml file one level
    // down, so that store shows a subfolder.
    for (const char *sub : {"Maildir/cur", "Maildir/new", "Maildir/tmp", "Ablage/Alt"})
        QVERIFY(root.mkpath(QString::fromLatin1(sub)));
    auto write = [&root](const QString &relative, const QByteArray &content) {
        QFile file(root.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // A Maildir file name: seconds, a unique part, the host, then ":2," and the flags.
    write(QStringLiteral("Maildir/cur/1241944200.M1P1.host:2,S"), message);
    write(QStringLiteral("Ablage/Alt/angebot.eml"), message);
    OfficeSettings settings;
    // Each configured folder becomes one top-level item of the dialog's tree.
    settings.mailFolders = {root.filePath(QStringLiteral("Maildir")),
                            root.filePath(QStringLiteral("Ablage"))};
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));

    TFrmVxImportKorrOutlook dialog;
    QCOMPARE(dialog.tvFolders->topLevelItemCount(), 2);
    // Item 1 is the Maildir, whose mails lie directly under it; item 0 is the .eml root, whose
    // mail lies in its "Alt" subfolder. Both must list the same single mail.
    for (const QStringList &path :
         {QStringList{dialog.tvFolders->topLevelItem(1)->text(0)},
          QStringList{dialog.tvFolders->topLevelItem(0)->text(0), QStringLiteral("Alt")}}) {
        QVERIFY2(dialog.SelectFolder(path), qPrintable(path.join(u'/')));
        dialog.LoadMails();
        QCOMPARE(subjects(dialog.MailList()), QStringList{"Vertrag"});
        QVERIFY(dialog.MailList()->FieldByName(QStringLiteral("HatAnhang")).AsBoolean());
        // The item reference stays within 100 characters even though it comes from a temporary
        // path that may be long.
        QVERIFY(dialog.MailList()->FieldByName(QStringLiteral("ItemRef")).AsString().size() <= 100);
        // The listed text begins with "An: " and the recipient addresses, then the body.
        QVERIFY(dialog.MailList()
                    ->FieldByName(QStringLiteral("Daten"))
                    .AsString()
                    .startsWith(QStringLiteral("An: ben@example.org;\r\nAnbei der Vertrag")));
        int index = 0;
        QByteArray content;
        QString name;
        // index is advanced by each call, so repeated calls walk through the attachments. The
        // nameless one is named "Anhang 2", and the call after the last one returns an empty name.
        dialog.GetMailAttachment(index, content, name);
        QCOMPARE(name, QStringLiteral("alle.bin"));
        QCOMPARE(content, allByteValues());
        dialog.GetMailAttachment(index, content, name);
        QCOMPARE(name, QStringLiteral("Anhang 2"));
        QCOMPARE(content, QByteArray("ohne Namen"));
        dialog.GetMailAttachment(index, content, name);
        QVERIFY(name.isEmpty());
        QCOMPARE(index, 4);
    }
}

// A Maildir mail is dated by its topmost "Received" header, else by its "Date" header (a sent
// mail, a draft), and only without either by the second its file name starts with (the moment
// it came into the folder, which for a copied or synchronised mailbox is the day of the copy).
void TestFrmVxImportKorrOutlook::maildirMailsDatedByTheirHeaders()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char *sub : {"Maildir/cur", "Maildir/new", "Maildir/tmp"})
        QVERIFY(root.mkpath(QString::fromLatin1(sub)));
    // Each mail gets the same sender and recipient; only the headers passed in differ.
    const auto write = [&root](const char *name, const QByteArray &headers) {
        QFile file(root.filePath(QStringLiteral("Maildir/cur/") + QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("From: Anna Meier <anna@example.org>\r\nTo: Ben <ben@example.org>\r\n" +
                   headers + "\r\nText\r\n");
    };
    // File names: 21 May 2009 and 29 April 2009.
    write("1242900000.M1P1.host:2,S", "Subject: Gesendet\r\n"
                                      "Date: Tue, 05 May 2009 14:00:00 +0200\r\n");
    // This mail has both headers, and the Received time must win over the Date header.
    write("1242900001.M2P1.host:2,S",
          "Received: from mx by mail; Sun, 10 May 2009 10:30:00 +0200\r\n"
          "Subject: Empfangen\r\nDate: Fri, 08 May 2009 09:00:00 +0200\r\n");
    // Neither header, so only the seconds at the start of the file name can date this mail.
    write("1241000000.M3P1.host:2,S", "Subject: Ohne Datum\r\n");
    TFrmVxPersNotizen *form = openNotesOverMailFolders({root.filePath(QStringLiteral("Maildir"))});
    QStringList listed;
    VxModalDriver driver;
    driver.add("TFrmVxImportKorrOutlook", [&listed](QWidget *window) {
        auto *dialog = static_cast<TFrmVxImportKorrOutlook *>(window);
        dialog->MailFilter()->Cancel();
        // A single Maildir root, so the mail folder is the only top-level item.
        QVERIFY(dialog->SelectFolder({dialog->tvFolders->topLevelItem(0)->text(0)}));
        dialog->cmdExecute->click();
        CDbTable *mails = dialog->MailList();
        for (mails->First(); !mails->Eof(); mails->Next())
            listed << mails->FieldByName(QStringLiteral("Betreff")).AsString() + u'|' +
                          mails->FieldByName(QStringLiteral("Gesendet"))
                              .AsDateTime()
                              .toUTC()
                              .toString(Qt::ISODate);
        dialog->grdOutlookMails->selectAll();
        dialog->cmdUebernehmen->click();
    });
    form->ImportFromOutlook();
    QVERIFY(driver.done());
    // Newest first, as the list sorts them.
    QCOMPARE(listed, (QStringList{"Empfangen|2009-05-10T08:30:00Z", "Gesendet|2009-05-05T12:00:00Z",
                                  "Ohne Datum|2009-04-29T10:13:20Z"}));
    CDbTable *notes = form->NotesTable();
    QCOMPARE(notes->RecordCount(), 3);
    // The day of each filed note must follow the same rule as the listing: Received, else Date,
    // else the file-name seconds.
    const QList<std::pair<QString, QDate>> filed{{"Gesendet", QDate(2009, 5, 5)},
                                                 {"Empfangen", QDate(2009, 5, 10)},
                                                 {"Ohne Datum", QDate(2009, 4, 29)}};
    for (const auto &[subject, day] : filed) {
        QVERIFY2(notes->Locate(PersNotizBetreff, subject), qPrintable(subject));
        QCOMPARE(notes->FieldByName(PersNotizDatum).AsDateTime().date(), day);
    }
}

void TestFrmVxImportKorrOutlook::mailsInOlderCharsets_data()
{
    // The mail's headers and its text part; every row carries the same texts. An attachment
    // named by its headers follows the text.
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("attachment");
    // Encoded words and an RFC 2231 filename, all labelled ISO-8859-1. They contain bytes that are
    // control codes in ISO-8859-1 and must come out as Windows-1252 punctuation.
    QTest::newRow("labelled ISO-8859-1")
        << QByteArray("From: =?iso-8859-1?Q?J=FCrgen_M=FCller_=96_Makler?= <j@example.org>\r\n"
                      "To: =?ISO-8859-1?Q?Anna_=84Annie=93_Meier?= <anna@example.org>\r\n"
                      "Subject: =?iso-8859-1?Q?K=FCndigung_=84Pr=E4mie=93_=96_Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=iso-8859-1\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "Die =84Pr=E4mie=93 =96 12 =80 =96 wird gezahlt.\r\n")
        << QByteArray("Content-Disposition: attachment;\r\n"
                      " filename*=iso-8859-1''Pr%E4mie%20%96%20%84neu%93.pdf\r\n");
    // Base64 and quoted-printable encoded words under a "latin1" label, a subject folded into two
    // encoded words, a quoted charset label, raw 8-bit text, and a filename split into numbered
    // continuations.
    QTest::newRow("labelled Latin-1")
        << QByteArray("From: =?latin1?B?SvxyZ2VuIE38bGxlciCWIE1ha2xlcg==?= <j@example.org>\r\n"
                      "To: Anna =?latin1?Q?=84Annie=93?= Meier <anna@example.org>\r\n"
                      "Subject: =?latin1?Q?K=FCndigung_=84Pr=E4mie=93?=\r\n"
                      " =?latin1?Q?_=96_Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=\"Latin1\"\r\n"
                      "Content-Transfer-Encoding: 8bit\r\n\r\n"
                      "Die \x84Pr\xe4mie\x93 \x96 12 \x80 \x96 wird gezahlt.\r\n")
        << QByteArray("Content-Disposition: attachment;\r\n"
                      " filename*0*=latin1''Pr%E4mie%20%96;\r\n"
                      " filename*1*=%20%84neu%93.pdf\r\n");
    // A US-ASCII label over bytes above 127, in headers, text and an attachment named by an
    // encoded word in the Content-Type name parameter.
    QTest::newRow("labelled US-ASCII")
        << QByteArray("From: =?us-ascii?Q?J=FCrgen_M=FCller_=96_Makler?= <j@example.org>\r\n"
                      "To: =?us-ascii?Q?Anna_=84Annie=93_Meier?= <anna@example.org>\r\n"
                      "Subject: =?US-ASCII?Q?K=FCndigung_=84Pr=E4mie=93_=96_Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=us-ascii\r\n"
                      "Content-Transfer-Encoding: 8bit\r\n\r\n"
                      "Die \x84Pr\xe4mie\x93 \x96 12 \x80 \x96 wird gezahlt.\r\n")
        << QByteArray("Content-Type: application/pdf;\r\n"
                      " name=\"=?us-ascii?Q?Pr=E4mie_=96_=84neu=93=2Epdf?=\"\r\n"
                      "Content-Disposition: attachment\r\n");
    // UTF-8 under the label ISO-8859-1 or US-ASCII (a common mislabel) is read as UTF-8.
    QTest::newRow("UTF-8 labelled US-ASCII")
        << QByteArray(
               "From: =?us-ascii?Q?J=C3=BCrgen_M=C3=BCller_=E2=80=93_Makler?= "
               "<j@example.org>\r\n"
               "To: =?us-ascii?Q?Anna_=E2=80=9EAnnie=E2=80=9C_Meier?= <anna@example.org>\r\n"
               "Subject: =?us-ascii?Q?K=C3=BCndigung_=E2=80=9EPr=C3=A4mie=E2=80=9C_=E2=80=93_"
               "Riester?=\r\n")
        << QString("Content-Type: text/plain; charset=us-ascii\r\n"
                   "Content-Transfer-Encoding: 8bit\r\n\r\n"
                   "Die „Prämie“ – 12 € – wird gezahlt.\r\n")
               .toUtf8()
        << QByteArray(
               "Content-Type: application/pdf;\r\n"
               " name=\"=?us-ascii?Q?Pr=C3=A4mie_=E2=80=93_=E2=80=9Eneu=E2=80=9C=2Epdf?=\"\r\n"
               "Content-Disposition: attachment\r\n");
    // UTF-8 bytes under an ISO-8859-1 label; the filename's numbered continuations must be joined
    // before their bytes are read, since one character spans both.
    QTest::newRow("UTF-8 labelled ISO-8859-1")
        << QByteArray(
               "From: =?ISO-8859-1?B?SsO8cmdlbiBNw7xsbGVyIOKAkyBNYWtsZXI=?= "
               "<j@example.org>\r\n"
               "To: Anna =?iso-8859-1?Q?=E2=80=9EAnnie=E2=80=9C?= Meier <anna@example.org>\r\n"
               "Subject: =?iso-8859-1?Q?K=C3=BCndigung_=E2=80=9EPr=C3=A4mie=E2=80=9C_=E2=80=93_"
               "Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "Die =E2=80=9EPr=C3=A4mie=E2=80=9C =E2=80=93 12 =E2=82=AC =E2=80=93 wird "
                      "gezahlt.\r\n")
        << QByteArray("Content-Disposition: attachment;\r\n"
                      " filename*0*=iso-8859-1''Pr%C3%A4mie%20%E2%80;\r\n"
                      " filename*1*=%93%20%E2%80%9Eneu%E2%80%9C.pdf\r\n");
    // Each run of encoded words with one label decides for itself: UTF-8 labelled US-ASCII
    // beside a real ISO-8859-1 word.
    QTest::newRow("UTF-8 labelled US-ASCII beside ISO-8859-1")
        << QByteArray("From: =?us-ascii?Q?J=C3=BCrgen_M=C3=BCller?= =?iso-8859-1?Q?_=96_Makler?= "
                      "<j@example.org>\r\n"
                      "To: Anna =?us-ascii?Q?=E2=80=9EAnnie=E2=80=9C?= "
                      "=?iso-8859-1?Q?_Meier?= <anna@example.org>\r\n"
                      "Subject: =?us-ascii?Q?K=C3=BCndigung_=E2=80=9EPr=C3=A4mie=E2=80=9C?=\r\n"
                      " =?iso-8859-1?Q?_=96_Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=us-ascii\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "Die =E2=80=9EPr=C3=A4mie=E2=80=9C =E2=80=93 12 =E2=82=AC =E2=80=93 wird "
                      "gezahlt.\r\n")
        << QByteArray("Content-Type: application/pdf;\r\n"
                      " name=\"=?us-ascii?Q?Pr=C3=A4mie_=E2=80=93?= "
                      "=?iso-8859-1?Q?_=84neu=93=2Epdf?=\"\r\n"
                      "Content-Disposition: attachment\r\n");
    // A character split between two words with the same label is read whole.
    QTest::newRow("UTF-8 labelled US-ASCII, split between words")
        << QByteArray(
               "From: =?us-ascii?Q?J=C3?= =?us-ascii?Q?=BCrgen_M=C3=BCller_=E2=80=93_Makler?= "
               "<j@example.org>\r\n"
               "To: =?us-ascii?Q?Anna_=E2=80?= =?us-ascii?Q?=9EAnnie=E2=80=9C_Meier?= "
               "<anna@example.org>\r\n"
               "Subject: =?us-ascii?Q?K=C3?=\r\n"
               " =?us-ascii?Q?=BCndigung_=E2=80=9EPr=C3=A4mie=E2=80=9C_=E2=80=93_Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=us-ascii\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "Die =E2=80=9EPr=C3=A4mie=E2=80=9C =E2=80=93 12 =E2=82=AC =E2=80=93 wird "
                      "gezahlt.\r\n")
        << QByteArray("Content-Type: application/pdf;\r\n"
                      " name=\"=?us-ascii?Q?Pr=C3?= "
                      "=?us-ascii?Q?=A4mie_=E2=80=93_=E2=80=9Eneu=E2=80=9C=2Epdf?=\"\r\n"
                      "Content-Disposition: attachment\r\n");
    // Latin-1 under the label UTF-8 (a program that pasted or quoted it without converting):
    // what is valid UTF-8 is read so, every other byte as Windows-1252, in the headers (a
    // character split between two words of the run included) and in the text.
    QTest::newRow("Latin-1 labelled UTF-8")
        << QByteArray("From: =?utf-8?Q?J=FCrgen_M=FCller_=96_Makler?= <j@example.org>\r\n"
                      "To: =?UTF-8?B?QW5uYSCEQW5uaWWTIE1laWVy?= <anna@example.org>\r\n"
                      "Subject: =?utf-8?Q?K=C3?=\r\n"
                      " =?utf-8?Q?=BCndigung_=84Pr=E4mie=93_=E2=80=93_Riester?=\r\n")
        << QByteArray("Content-Type: text/plain; charset=utf-8\r\n"
                      "Content-Transfer-Encoding: 8bit\r\n\r\n"
                      "Die \x84Pr\xe4mie\x93 \xE2\x80\x93 12 \xE2\x82\xAC \x96 wird gezahlt.\r\n")
        << QByteArray("Content-Type: application/pdf;\r\n"
                      " name=\"=?utf-8?Q?Pr=E4mie_=96_=84neu=93=2Epdf?=\"\r\n"
                      "Content-Disposition: attachment\r\n");
    // Raw 8-bit bytes in headers, body and filename, with no encoded words and no charset label at
    // all.
    QTest::newRow("unlabelled 8-bit")
        << QByteArray("From: \"J\xfcrgen M\xfcller \x96 Makler\" <j@example.org>\r\n"
                      "To: Anna \x84\x41nnie\x93 Meier <anna@example.org>\r\n"
                      "Subject: K\xfcndigung \x84Pr\xe4mie\x93 \x96 Riester\r\n")
        << QByteArray("Content-Type: text/plain\r\n"
                      "Content-Transfer-Encoding: 8bit\r\n\r\n"
                      "Die \x84Pr\xe4mie\x93 \x96 12 \x80 \x96 wird gezahlt.\r\n")
        << QByteArray("Content-Disposition: attachment;\r\n"
                      " filename=\"Pr\xe4mie \x96 \x84neu\x93.pdf\"\r\n");
    // Valid UTF-8 without a label stays UTF-8.
    QTest::newRow("unlabelled UTF-8")
        << QString("From: \"Jürgen Müller – Makler\" <j@example.org>\r\n"
                   "To: Anna „Annie“ Meier <anna@example.org>\r\n"
                   "Subject: Kündigung „Prämie“ – Riester\r\n")
               .toUtf8()
        << QString("Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                   "Die „Prämie“ – 12 € – wird gezahlt.\r\n")
               .toUtf8()
        << QString("Content-Disposition: attachment;\r\n filename=\"Prämie – „neu“.pdf\"\r\n")
               .toUtf8();
}

// Mails whose texts are labelled ISO-8859-1, Latin-1 or US-ASCII, UTF-8 holding Latin-1, or
// carry 8-bit bytes without a label, filed from a Maildir and from a folder of .eml files: subject,
// sender, recipient, text and attachment name read as mail programs read them (UTF-8 when they are
// valid UTF-8, else Windows-1252), with "–", „, “ and "€" where ISO-8859-1 has control codes.
void TestFrmVxImportKorrOutlook::mailsInOlderCharsets()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, attachment);
    setUp(VxTestDatabases::SQLite);
    // The date is fixed for every row. Each text row already ends in a line break, so the boundary
    // line follows it directly. The attachment headers get a base64 transfer encoding added before
    // the content.
    const QByteArray message = headers +
                               "Date: Sun, 10 May 2009 10:29:00 +0200\r\n"
                               "MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                               "--b1\r\n" +
                               text + "--b1\r\n" + attachment +
                               "Content-Transfer-Encoding: base64\r\n\r\n" +
                               QByteArray("%PDF-1.4").toBase64() + "\r\n--b1--\r\n";
    QTemporaryDir dir;
    const QDir root(dir.path());
    // "Ablage" holds its .eml file directly, so selecting the top-level item lists it.
    for (const char *sub : {"Maildir/cur", "Maildir/new", "Maildir/tmp", "Ablage"})
        QVERIFY(root.mkpath(QString::fromLatin1(sub)));
    // The same bytes go to both folders, so the Maildir and .eml readers are checked on identical
    // input.
    for (const char *name : {"Maildir/cur/1241944200.M1P1.host:2,S", "Ablage/kuendigung.eml"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(message);
    }
    TFrmVxPersNotizen *form = openNotesOverMailFolders(
        {root.filePath(QStringLiteral("Maildir")), root.filePath(QStringLiteral("Ablage"))});
    const QString subject = QStringLiteral("Kündigung „Prämie“ – Riester");
    const QString body = QStringLiteral("Die „Prämie“ – 12 € – wird gezahlt.");
    const QString fileName = QStringLiteral("Prämie – „neu“.pdf");
    // Each folder is imported through its own dialog and driver, so each import files the one mail
    // of that folder.
    for (const char *folder : {"Maildir", "Ablage"}) {
        QStringList listed;
        VxModalDriver driver;
        driver.add("TFrmVxImportKorrOutlook", [&listed, folder](QWidget *window) {
            auto *dialog = static_cast<TFrmVxImportKorrOutlook *>(window);
            dialog->MailFilter()->Cancel();
            QTreeWidget *tree = dialog->tvFolders;
            // The top-level item is found by its caption containing the folder name, since
            // captions include the temporary path.
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->text(0).contains(QString::fromLatin1(folder)))
                    QVERIFY(dialog->SelectFolder({tree->topLevelItem(i)->text(0)}));
            dialog->cmdExecute->click();
            CDbTable *mails = dialog->MailList();
            // One mail per folder, so exactly the three fields of that mail are collected.
            for (mails->First(); !mails->Eof(); mails->Next())
                for (const char *column : {"Von", "An", "Betreff"})
                    listed << mails->FieldByName(QString::fromLatin1(column)).AsString();
            dialog->grdOutlookMails->selectAll();
            dialog->cmdUebernehmen->click();
        });
        form->ImportFromOutlook();
        QVERIFY(driver.done());
        QCOMPARE(listed, (QStringList{QStringLiteral("Jürgen Müller – Makler"),
                                      QStringLiteral("Anna „Annie“ Meier"), subject}));
    }
    QSqlQuery q(m_app->db());
    QVERIFY(q.exec("SELECT n.VxPersNotizBetreff, n.VxPersNotizText, a.VxPersNotizAnhangPfad "
                   "FROM VxPersNotiz n JOIN VxPersNotizAnhang a ON a.VxPersNotizAnhangNotizId = "
                   "n.VxPersNotizId ORDER BY n.VxPersNotizId"));
    int filed = 0;
    while (q.next()) {
        ++filed;
        QCOMPARE(q.value(0).toString(), subject);
        // The note text is "An: " with the recipient address, the body, then "Anhang: " with each
        // attachment name ending in a semicolon.
        QCOMPARE(q.value(1).toString(), QStringLiteral("An: anna@example.org;\r\n") + body +
                                            QStringLiteral("\r\nAnhang: ") + fileName + u';');
        QCOMPARE(q.value(2).toString(), fileName);
    }
    // Exactly two notes with attachments: one from the Maildir and one from the .eml folder.
    QCOMPARE(filed, 2);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxImportKorrOutlook)
#include "tst_tfrmvximportkorroutlook.moc"
