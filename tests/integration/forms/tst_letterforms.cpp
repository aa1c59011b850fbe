/*
 * Integration tests that drive the letter wizard, the template form and the contact import against
 * a test database, one fixture per test. init installs a document opener that records paths
 * instead of opening them. cleanup deletes leftover letter windows, the main window and every
 * installed hook, so each test starts from defaults. The helpers do four jobs: configure a letter
 * group whose template is a docx fixture, show the main window, find the filing window, and write
 * a letter through the wizard. The tests click through the forms, answer message boxes with modal
 * drivers, and then compare database rows, opened document text and message texts.
 */
#include "../../persons/forms/PersonFormFixture.h"
#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDocumentLauncher.h"
#include "CFormRegistry.h"
#include "DocxFixture.h"
#include "LocalOfficeStore.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxLetterConfiguration.h"
#include "VxModalDriver.h"
#include "VxSideBarSteps.h"
#include "VxWindowPlacement.h"
#include "integration/VxMsWordConfig.h"
#include "integration/VxMsWordMgr.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxImportKontaktOutlook.h"
#include "integration/forms/TFrmVxMsWordConfig.h"
#include "integration/forms/TFrmVxMsWrdDotExecute.h"
#include "integration/forms/VxLetterGenerator.h"
#include "persons/VxDomainSupport.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// The letter forms: a letter requested by the person form, written through the wizard, opened
// and filed; the wizard's rows and layout; the contact import from a vCard folder.
class TestLetterForms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // addRows supplies the dbKind column that the test fetches with QFETCH; each added row runs
    // the test once more.
    void letterForAPerson_data() { VxTestDatabases::addRows(); }
    void letterForAPerson();
    void wizardLayout();
    void wizardRowsAndGroupChange();
    void contactImport();
    void contactWithOnlyMailAndMobile_data() { VxTestDatabases::addRows(); }
    void contactWithOnlyMailAndMobile();
    void foldedAndLatin1Cards_data() { VxTestDatabases::addRows(); }
    void foldedAndLatin1Cards();
    void templateForm();
    void templateMapsStoredAndReadBack_data() { VxTestDatabases::addRows(); }
    void templateMapsStoredAndReadBack();
    void unreadableMapIsMarked_data() { VxTestDatabases::addRows(); }
    void unreadableMapIsMarked();
    void letterOnAFreshDatabase_data() { VxTestDatabases::addRows(); }
    void letterOnAFreshDatabase();
    void copyRecordedBeforeItIsWritten_data() { VxTestDatabases::addRows(); }
    void copyRecordedBeforeItIsWritten();

private:
    // Must run after m_app is created, since it writes through the fixture and reads m_dir.
    void configure();
    // Every person as "Name,Vorname" with no space, sorted by last name and then first name;
    // imports are checked by comparing this list before and after.
    QStringList personNames() const;
    // The main window shown, the letter forms registered.
    void showMain();
    // The configuration of configure(), person 1 "Meier, Anna" and the main window.
    void openConfigured(const QString &dbKind);
    // The visible window "Dokument ablegen" of a written letter.
    static QWidget *letterWindow();
    // "Vorlagen definieren" opened from the main window's menu.
    TFrmVxMsWordConfig *openTemplateForm();
    // Chooses the attribute of the caption for the bookmark map's row in the form's grid.
    void assign(TFrmVxMsWordConfig *form, int row, const QString &caption);
    // The person form asks for a letter for person 1 and "Übernehmen" writes it; its text.
    QString writeLetter();

    // Created anew by each test or helper and reset in cleanup, so every helper that touches the
    // database needs it made first.
    std::unique_ptr<PersonFormFixture> m_app;
    // A QPointer, so cleanup's delete gets null when no test showed the main window or the window
    // is already gone.
    QPointer<TFrmVxMain> m_main;
    // Holds the template files and the "work" folder; it lives as long as the test object, so
    // cleanup clears only "work" between tests.
    QTemporaryDir m_dir;
    // Paths handed to the document opener, in call order; writeLetter reads the last one and
    // letterForAPerson expects exactly one.
    QStringList m_opened;
};

void TestLetterForms::init()
{
    // Cleared per test, so counts of opened documents only see the current test's letters.
    m_opened.clear();
    // The opener records the path instead of launching an application and returns true, so the
    // caller treats the opening as successful.
    CDocumentLauncher::SetOpener([this](const QString &path) {
        m_opened << path;
        return true;
    });
}

void TestLetterForms::cleanup()
{
    // Filing windows and wizards are top-level windows that the main window does not delete, so
    // they are removed here before the main window goes.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("FrmVxLetterOpen") ||
            qobject_cast<TFrmVxMsWrdDotExecute *>(window))
            delete window;
    delete m_main.data();
    // Empty values reset the static hooks, so a generator, wizard factory, opener or office store
    // from one test never leaks into the next.
    TFrmVxMain::SetLetterGenerator({});
    VxMsWordMgr::SetWizardFactory({});
    CDocumentLauncher::SetOpener({});
    SetOfficeStoreOverride(nullptr);
    m_app.reset();
    // Only "work" is removed; copyRecordedBeforeItIsWritten lists this folder and expects nothing
    // but its own letter.
    QDir(m_dir.filePath("work")).removeRecursively();
}

// Group 1 with the template of a letter to the person the requesting form shows (its id asked
// from the form); group 3 has a template but no data objects.
void TestLetterForms::configure()
{
    // The template holds "Liebe ", the bookmark "Vorname" and ",", so a letter for Anna reads
    // "Liebe Anna,".
    const QString dot = m_dir.filePath("Anschreiben.dotx");
    WriteDocxFixture(
        dot,
        {.body = {DocxParagraph({DocxRun("Liebe "), DocxBookmark(1, "Vorname"), DocxRun(",")})},
         .asTemplate = true});
    // Removing the configuration the database is seeded with keeps the fixed ids inserted below
    // from colliding with it and leaves group 1 and group 3 as the only groups.
    QVERIFY(m_app->exec(VxRemoveSeededLetterConfiguration()));
    // Group 1 in tree 1 holds template 1, whose map binds bookmark Vorname to
    // Person.VxPersonVorname, and one data object VxPerson. Its value VxPersonId is marked as
    // person id and comes from source 1, the srcPerson source of TFrmVxPerson, and it is
    // restricted to VxPersonId = 1. Group 3 in tree 2 has template 2 with no file and no data
    // objects.
    QVERIFY(m_app->exec({
        "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (1)",
        "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (2)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (1, 'Anschreiben', 1)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (3, 'Ohne Daten', 2)",
        QStringLiteral("INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, "
                       "VxMsWordConfigDot, VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES (1, "
                       "'Brief', '%1', 1, '<DATEN><TEXTMARKEN><TEXTMARKE ID=\"Vorname\"><QUELLE>"
                       "Person.VxPersonVorname</QUELLE></TEXTMARKE></TEXTMARKEN></DATEN>')")
            .arg(dot),
        "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, VxMsWordConfigGrpId) "
        "VALUES (2, 'Leer', 3)",
        "INSERT INTO VxMsWordConfigGrpObj (VxMsWordCfgGrpObjId, VxMsWordCfgGrpObjTreeId, "
        "VxMsWordCfgGrpObjClsType, VxMsWordCfgGrpObjClsRef, VxMsWordCfgGrpObjDesc, "
        "VxMsWordCfgGrpObjSel) VALUES (1, 1, 0, 'VxPerson', 'Person', 0)",
        "INSERT INTO VxMsWordConfigGrpObjSrc (VxMsWrdGrpObjSrcId, VxMsWrdGrpObjSrcCls, "
        "VxMsWrdGrpObjSrcName, VxMsWrdGrpObjSrcDesc, VxMsWrdGrpObjSrcCaption) VALUES (1, "
        "'TFrmVxPerson', 'srcPerson', 'VxPersonName', 'Person')",
        "INSERT INTO VxMsWordConfigGrpObjVal (VxMsWrdCfgGrpObjValId, VxMsWrdCfgGrpObjValObjId, "
        "VxMsWrdCfgGrpObjValAttr, VxMsWrdCfgGrpObjValType, VxMsWrdCfgGrpObjValVarType, "
        "VxMsWrdCfgGrpObjValIsPId, VxMsWrdCfgGrpObjValSrc) VALUES (1, 1, 'VxPersonId', 2, 3, 1, "
        "1)",
        "INSERT INTO VxMsWordConfigGrpObjRestr (VxMsWrdCfgGrpObjRstrId, "
        "VxMsWrdCfgGrpObjRstrObjId, VxMsWrdCfgGrpObjRstrAttr, VxMsWrdCfgGrpObjRstrOp, "
        "VxMsWrdCfgGrpObjRstrValId) VALUES (1, 1, 'VxPersonId', '=', 1)",
    }));
    // Letters are written into, and filed copies left in, this working folder under m_dir.
    QVERIFY(m_app->setParam("PrmArbeitsVerz", m_dir.filePath("work")));
    QVERIFY(m_app->setParam("PrmDokInDB", "1"));
}

QStringList TestLetterForms::personNames() const
{
    QStringList names;
    QSqlQuery query(m_app->db());
    query.exec("SELECT VxPersonName, VxPersonVorname FROM VxPerson ORDER BY VxPersonName, "
               "VxPersonVorname");
    while (query.next())
        names << query.value(0).toString() + "," + query.value(1).toString();
    return names;
}

// A name folded between the bytes of "ß" is imported as written; a card in Latin-1 is named
// when its folder is listed and not imported (before, both became names with replacement
// characters).
void TestLetterForms::foldedAndLatin1Cards()
{
    QFETCH(QString, dbKind);
    // No configure here: the import needs only the person tables.
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QTemporaryDir root;
    const auto card = [&root](const char *file, const QByteArray &lines) {
        QFile out(root.filePath(QString::fromLatin1(file)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n");
    };
    // The N value continues on the next line after CRLF and a space, which is vCard line folding;
    // unfolding has to join the bytes again before the text is decoded.
    card("oeztuerk.vcf", "N:Öztürk-Gro\xC3\r\n \x9Fmann;Ayşe;;;\r\n"
                         "ADR;TYPE=HOME:;;Weg 1;Köln;;50667;\r\n");
    card("mueller.vcf", "N:M\xFCller;J\xFCrgen;;;\r\nADR;TYPE=HOME:;;Weg 2;K\xF6ln;;50667;\r\n");
    OfficeSettings settings;
    settings.contactFolder = root.path();
    // The office store override lists cards from this local folder, so the folder tree shows the
    // temporary directory as its one top item.
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    const QStringList before = personNames();
    TFrmVxImportKontaktOutlook form;
    form.show();
    {
        // Answers every message box with Ok and keeps their texts while in scope; the scope
        // confines it to the folder selection.
        VxMessageBoxAnswer named(QMessageBox::Ok);
        // Selecting the folder reads its cards, and that is when the unreadable file is reported.
        form.tvOutlookFolders->setCurrentItem(form.tvOutlookFolders->topLevelItem(0));
        // The expected path is built from the canonical folder, so it matches the reported path
        // even where the temporary directory is reached through a symbolic link.
        QCOMPARE(named.texts(),
                 QStringList{QStringLiteral("Die folgenden Kontakt-Dateien konnten nicht gelesen "
                                            "werden und wurden übergangen:\n") +
                             QDir(QFileInfo(root.path()).canonicalFilePath())
                                 .filePath(QStringLiteral("mueller.vcf")) +
                             QStringLiteral(": Die Zeile 3 der Datei ist nicht in UTF-8 "
                                            "geschrieben; gelesen werden vCards 3.0 und 4.0 in "
                                            "UTF-8.")});
    }
    // Only the UTF-8 card is listed; the skipped card leaves no row.
    QCOMPARE(form.ContactList()->RecordCount(), 1);
    QCOMPARE(form.ContactList()->FieldByName(TFrmVxImportKontaktOutlook::Name).AsString(),
             QStringLiteral("Öztürk-Großmann"));
    {
        // With a single contact no confirmation is asked, so this Yes answer must stay unused.
        VxMessageBoxAnswer none(QMessageBox::Yes);
        QTest::mouseClick(form.cmdUebernehmenAlle, Qt::LeftButton);
        QVERIFY(!none.shown());
    }
    // Exactly one new person is appended to the earlier list.
    QCOMPARE(personNames(), QStringList(before) << QStringLiteral("Öztürk-Großmann,Ayşe"));
    // The home address's city is stored with its umlaut intact.
    QCOMPARE(m_app
                 ->value("SELECT VxPersAdrOrt FROM VxPersAdr a JOIN VxPerson p ON "
                         "p.VxPersonId = a.VxPersAdrPersId WHERE p.VxPersonVorname = 'Ayşe'")
                 .toString(),
             QStringLiteral("Köln"));
}

// The person form asks for a letter; its person needs no picking, so "Übernehmen" writes the
// letter, which opens beside "Dokument ablegen"; that click asks and files the letter, and the
// person's notes window open meanwhile lists its entry.
void TestLetterForms::letterForAPerson()
{
    QFETCH(QString, dbKind);
    // Creates the fixture, configures group 1, adds person 1 "Meier, Anna" and shows the main
    // window.
    openConfigured(dbKind);
    QVERIFY(m_main->mnuGenWordByDot->isVisible());
    // static_cast relies on CreateChildByClassName returning the class it was asked for.
    auto *form = static_cast<TFrmVxPerson *>(m_main->CreateChildByClassName("TFrmVxPerson"));
    form->SetRightsApplied(true);
    form->ShowForm();
    form->OpenPerson(1);
    // The notes window is opened now, so the test can see its already open data set gain the filed
    // letter.
    VxClickSideBarCaption(form->sbrPersonLinks, QStringLiteral("Notizen / Kontakte"));
    auto *notes = m_main->findChild<TFrmVxPersNotizen *>();
    QVERIFY(notes);
    // The pointer is kept so the row count can be read again after filing without reopening
    // anything.
    CClientDataSet *noteRows = notes->CurrentSource()->DataSet();
    QVERIFY(noteRows && noteRows->Active());
    QCOMPARE(noteRows->RecordCount(), 0);
    // The wizard's person comes from this form, matching the TFrmVxPerson/srcPerson source set up
    // in configure.
    form->RequestLetter();
    VxMsWordMgr *manager = LetterManagerOf(form);
    QVERIFY(manager);
    // Wizard() returns a base type, so the cast plus QVERIFY fails the test when another kind of
    // window comes back.
    auto *wizard = dynamic_cast<TFrmVxMsWrdDotExecute *>(manager->Wizard());
    QVERIFY(wizard && wizard->isVisible());
    // The title carries the person's name as "Name, Vorname".
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Anschreiben für Meier, Anna"));
    QCOMPARE(wizard->cboWrdDotExecGrp->currentText(), QStringLiteral("Anschreiben"));
    // The group's only data object is the person shown by the form, so no picker row is left open
    // and the button is already enabled.
    QVERIFY(wizard->cmdUebernehmen->isEnabled());
    QTest::mouseClick(wizard->cmdUebernehmen, Qt::LeftButton);
    // The wizard is dropped only after the letter is written; QTRY polls because that happens
    // after the click returns.
    QTRY_VERIFY(!manager->Wizard());
    QCOMPARE(m_opened.size(), 1);
    // The bookmark Vorname is filled with Anna between the template's runs.
    QCOMPARE(DocxDocument(m_opened.first()).Text(), QStringLiteral("Liebe Anna,"));

    QWidget *open = letterWindow();
    QVERIFY(open);
    QCOMPARE(VxNotCentredOver(open, m_main), QString());
    // The driver runs its handlers on the modal boxes in the order they were added; done()
    // confirms each one ran.
    VxModalDriver driver;
    QString question;
    driver.add("QMessageBox", [&question](QWidget *box) {
        question = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(open->findChild<QPushButton *>("cmdAblegen"), Qt::LeftButton);
    QVERIFY(driver.done());
    // Whose contact history the letter goes into, besides the file.
    QCOMPARE(question, QStringLiteral("Wollen Sie für Anschreiben.docx einen Eintrag in der "
                                      "Kontakthistorie von Meier, Anna erzeugen?"));
    // One note for person 1 with the file name as subject and one attachment row whose IstDatei is
    // 0.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz n JOIN VxPersNotizAnhang a ON "
                          "a.VxPersNotizAnhangNotizId = n.VxPersNotizId WHERE "
                          "n.VxPersNotizPersId = 1 AND n.VxPersNotizBetreff = "
                          "'Anschreiben.docx' AND a.VxPersNotizAnhangIstDatei = 0"),
             1);
    // One row records the working copy for the sweeper.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotizAnhangTemp"), 1);
    // The open notes data set now shows the new note, without the test reopening it.
    QCOMPARE(noteRows->RecordCount(), 1);
}

// Rows 32 pixels apart from 21 on, the wizard growing with them; a pick list's grid takes the
// titles it is given and keeps the default title for fields beyond them.
void TestLetterForms::wizardLayout()
{
    // No fixture and no database: the layout methods work on the wizard alone.
    VxMsWordMgr manager;
    TFrmVxMsWrdDotExecute wizard(manager);
    // An unlaid wizard has PreparedHeight.
    QCOMPARE(wizard.height(), TFrmVxMsWrdDotExecute::PreparedHeight);
    QList<int> tops;
    // Each LayoutRow call returns the new row's top: 21 + 32 × (row − 1), so row 4 starts at 21 +
    // 96 = 117.
    for (int row = 1; row <= 4; ++row)
        tops << wizard.LayoutRow(row);
    QCOMPARE(tops, QList<int>({21, 53, 85, 117}));
    // After the fourth row the wizard has grown to 356 pixels.
    QCOMPARE(wizard.height(), 356);
    QCOMPARE(wizard.GetEditLeft(), 144);

    // An in-memory table with three text columns of width 20 feeds the pick grid.
    CDbTable table;
    table.AddColumn("Name", CFieldType::Text, 20);
    table.AddColumn("Vorname", CFieldType::Text, 20);
    table.AddColumn("Ort", CFieldType::Text, 20);
    table.CreateDataSetFromColumns();
    CDataSource source(&table, nullptr);
    // Fields are separated by semicolons. The one title "Nachname" names column 0; columns 1 and 2
    // get no title and keep their field names, such as "Vorname".
    CDbGrid *grid = wizard.CreatePickGrid(&source, "Name;Vorname;Ort", "Nachname");
    QVERIFY(grid);
    QCOMPARE(grid->model()->columnCount(), 3);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nachname"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vorname"));
    // Without a source no grid is created and null is returned.
    QVERIFY(!wizard.CreatePickGrid(nullptr, "Name", "Name"));
    source.SetDataSet(nullptr);
}

// A picker row per form class; the picked record enables "Übernehmen"; a group without data
// objects clears the rows and says so; a closed wizard is forgotten and the next run builds a
// new one without the old rows.
void TestLetterForms::wizardRowsAndGroupChange()
{
    // Runs on SQLite only, with the configuration of configure and person 1.
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::SQLite);
    configure();
    QVERIFY(m_app->addPerson(1, "Meier", "Anna"));
    RegisterIntegrationForms();
    VxMsWordMgr manager;
    manager.SelectGroup(0, 0, Var::null());
    manager.RunWordGenerator();
    auto *wizard = dynamic_cast<TFrmVxMsWrdDotExecute *>(manager.Wizard());
    QVERIFY(wizard);
    // The combo lists both configured groups, "Anschreiben" and "Ohne Daten".
    QCOMPARE(wizard->cboWrdDotExecGrp->count(), 2);
    // "cmd_0" is the picker button of the first data object's row.
    QVERIFY(wizard->findChild<QPushButton *>("cmd_0"));
    // Until a record is picked, "Übernehmen" stays disabled.
    QVERIFY(!wizard->cmdUebernehmen->isEnabled());
    QCOMPARE(wizard->height(), TFrmVxMsWrdDotExecute::FirstRowHeight);

    // A person table plus a form of class TFrmVxPerson with a source named srcPerson matches
    // source 1 of configure, so accepting this form counts as picking a person.
    auto persons = CDbTable::CreateForTable("VxPerson", false, false);
    persons->SelectAllColumns();
    persons->Reopen();
    TFrmBase picker;
    picker.SetClassName("TFrmVxPerson");
    auto *pickerSource = new CDataSource(persons.get(), &picker);
    pickerSource->setObjectName("srcPerson");
    // OnChildAccepted takes the picked record from the accepted form's source, and that enables
    // "Übernehmen".
    wizard->OnChildAccepted(&picker);
    QVERIFY(wizard->cmdUebernehmen->isEnabled());
    pickerSource->SetDataSet(nullptr);

    // Records the message and accepts the box, so the group change can go on.
    VxModalDriver driver;
    QString message;
    driver.add("QMessageBox", [&message](QWidget *box) {
        message = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    // Index 1 is "Ohne Daten", group 3, which has no data objects.
    wizard->cboWrdDotExecGrp->setCurrentIndex(1);
    QTRY_VERIFY(driver.done());
    QCOMPARE(message, QStringLiteral("Für die Gruppe ist keine Datenbasis definiert"));
    // The dynamic sources named "SrcDyn_" go with the rows, and so does the picker button; the
    // wizard falls back to PreparedHeight.
    QVERIFY(wizard->findChildren<CDataSource *>(QRegularExpression("^SrcDyn_")).isEmpty());
    QVERIFY(!wizard->findChild<QPushButton *>("cmd_0"));
    QCOMPARE(wizard->height(), TFrmVxMsWrdDotExecute::PreparedHeight);

    // QPointer watches the deferred deletion, and QTRY waits until the closed wizard is actually
    // destroyed.
    QPointer<TFrmVxMsWrdDotExecute> old(wizard);
    wizard->close();
    // The manager forgets the wizard at once on close, before the window is deleted.
    QVERIFY(!manager.Wizard());
    QTRY_VERIFY(!old);
    manager.SelectGroup(1, 0, Var::null());
    manager.RunWordGenerator();
    auto *again = dynamic_cast<TFrmVxMsWrdDotExecute *>(manager.Wizard());
    QVERIFY(again);
    // The new wizard has exactly one dynamic source, that of the person object, and none left from
    // the closed one.
    QCOMPARE(again->findChildren<CDataSource *>(QRegularExpression("^SrcDyn_")).size(), 1);
}

// The vCard folders as a tree; the list by last name with the business post code and city of
// a "Firma" and no birthday left empty; "Alle übernehmen" asks for two or more (No imports
// nothing); a second import creates no second person; one contact is imported unasked.
void TestLetterForms::contactImport()
{
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::SQLite);
    QTemporaryDir root;
    // The two subfolders become the two children of the folder tree's single top item.
    QDir(root.path()).mkdir("privat");
    QDir(root.path()).mkdir("firmen");
    const auto card = [&root](const QString &file, const QByteArray &lines) {
        QFile out(root.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n");
    };
    // Bernd's card has a birthday and both a home and a work address; his row shows the home
    // address, 50667 Köln.
    card("privat/b.vcf", "N:Zander;Bernd;;;\r\nBDAY:1970-05-04\r\n"
                         "ADR;TYPE=HOME:;;Hauptstr. 1;Köln;;50667;\r\n"
                         "ADR;TYPE=WORK:;;Werkstr. 2;Bonn;;53111;\r\n");
    card("privat/a.vcf", "N:Albers;Anna;;;\r\nADR;TYPE=HOME:;;Weg 3;Ulm;;89073;\r\n");
    // The N line puts "Firma" in its fourth field, so the list shows the work address, 44135
    // Dortmund, instead of the home address.
    card("firmen/w.vcf", "N:Werk;;;Firma;\r\nORG:Werk GmbH\r\n"
                         "ADR;TYPE=HOME:;;Heim 1;Essen;;45127;\r\n"
                         "ADR;TYPE=WORK:;;Werk 1;Dortmund;;44135;\r\n");
    OfficeSettings settings;
    settings.contactFolder = root.path();
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    TFrmVxImportKontaktOutlook form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Kontakte importieren"));
    QCOMPARE(form.tvOutlookFolders->topLevelItemCount(), 1);
    QTreeWidgetItem *top = form.tvOutlookFolders->topLevelItem(0);
    QCOMPARE(top->childCount(), 2);
    // Setting the current item by its text loads that folder's contacts into the list.
    const auto select = [&](const QString &name) {
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == name)
                form.tvOutlookFolders->setCurrentItem(top->child(i));
    };
    // Each row is "Name|PLZ|Ort|birthday", with "-" for an empty birthday and the ISO date
    // otherwise.
    const auto rows = [&form] {
        QStringList list;
        CDbTable &contacts = *form.ContactList();
        for (contacts.First(); !contacts.Eof(); contacts.Next())
            list << contacts.FieldByName("Name").AsString() + "|" +
                        contacts.FieldByName("PLZ").AsString() + "|" +
                        contacts.FieldByName("Ort").AsString() + "|" +
                        (contacts.FieldByName("Geburtsdatum").IsNull()
                             ? QStringLiteral("-")
                             : contacts.FieldByName("Geburtsdatum")
                                   .AsDateTime()
                                   .date()
                                   .toString(Qt::ISODate));
        return list;
    };
    select("privat");
    QCOMPARE(rows(), QStringList({"Albers|89073|Ulm|-", "Zander|50667|Köln|1970-05-04"}));
    const QStringList before = personNames();

    // Answers the confirmation with No and keeps its text.
    VxModalDriver driver;
    QString question;
    driver.add("QMessageBox", [&question](QWidget *box) {
        question = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(form.cmdUebernehmenAlle, Qt::LeftButton);
    QVERIFY(driver.done());
    // The question counts the two listed contacts, and No leaves the persons untouched.
    QCOMPARE(question, QStringLiteral("Wollen Sie wirklich alle 2 Kontakte importieren?"));
    QCOMPARE(personNames(), before);

    // Two imports answered Yes; the second must not add the same persons again.
    for (int run = 0; run < 2; ++run) {
        driver.add("QMessageBox", [](QWidget *box) {
            static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(form.cmdUebernehmenAlle, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    QCOMPARE(personNames(), QStringList(before) << "Albers,Anna"
                                                << "Zander,Bernd");

    select("firmen");
    QCOMPARE(rows(), QStringList({"Werk|44135|Dortmund|-"}));
    // A folder with one contact is imported without a question, so no handler is added; done()
    // still holds because every added handler has run.
    QTest::mouseClick(form.cmdUebernehmenAlle, Qt::LeftButton);
    // Three persons in all: Albers, Zander and Werk.
    QCOMPARE(personNames().size(), before.size() + 3);
    QVERIFY(driver.done());

    // Nothing selected: nothing imported.
    select("privat");
    // With no marked row, "Übernehmen markiert" imports nothing.
    form.grdOutlookContacts->clearSelection();
    QTest::mouseClick(form.cmdUebernehmenMarkiert, Qt::LeftButton);
    QCOMPARE(personNames().size(), before.size() + 3);
}

// A contact with only an e-mail and a mobile number: its one communication row is the new
// person's standard row, so the person form shows the e-mail (before, the row was no standard
// row and every place that shows the standard row showed none).
void TestLetterForms::contactWithOnlyMailAndMobile()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QTemporaryDir root;
    QFile card(root.filePath("mia.vcf"));
    QVERIFY(card.open(QIODevice::WriteOnly));
    // The card has only an e-mail and a mobile number, and no address.
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mobil;Mia;;;\r\nEMAIL:mia@example.org\r\n"
               "TEL;TYPE=CELL:0171 5\r\nEND:VCARD\r\n");
    card.close();
    OfficeSettings settings;
    settings.contactFolder = root.path();
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    {
        // The form lives in this scope, so it is destroyed before the queries and the main window.
        TFrmVxImportKontaktOutlook form;
        form.show();
        QCOMPARE(form.tvOutlookFolders->topLevelItemCount(), 1);
        form.tvOutlookFolders->setCurrentItem(form.tvOutlookFolders->topLevelItem(0));
        QCOMPARE(form.ContactList()->RecordCount(), 1);
        // One contact, so the import runs without a question.
        QTest::mouseClick(form.cmdUebernehmenAlle, Qt::LeftButton);
    }
    const int id =
        m_app->value("SELECT VxPersonId FROM VxPerson WHERE VxPersonName = 'Mobil'").toInt();
    QVERIFY(id > 0);
    QSqlQuery rows(m_app->db());
    // Every communication row of the new person, with its standard flag.
    QVERIFY(rows.exec(QStringLiteral("SELECT VxPersKommStd, VxPersKommEMail, VxPersKommMobil "
                                     "FROM VxPersKomm WHERE VxPersKommPersId = %1")
                          .arg(id)));
    QStringList stored;
    while (rows.next())
        stored << QStringLiteral("%1|%2|%3")
                      .arg(rows.value(0).toInt())
                      .arg(rows.value(1).toString(), rows.value(2).toString());
    // A single row holding both values, with the standard flag set to 1.
    QCOMPARE(stored, QStringList{"1|mia@example.org|0171 5"});

    // The main window is shown only after the import; the person form needs no letter
    // configuration.
    showMain();
    auto *person = static_cast<TFrmVxPerson *>(m_main->CreateChildByClassName("TFrmVxPerson"));
    QVERIFY(person);
    person->SetRightsApplied(true);
    person->ShowForm();
    person->OpenPerson(id);
    QCOMPARE(person->txtName->text(), QStringLiteral("Mobil"));
    // The e-mail field shows the e-mail of the standard row.
    QCOMPARE(person->txteMail->text(), QStringLiteral("mia@example.org"));
}

// Copying needs a browsed, non-empty table; the file button and the assignments need an edit;
// a chosen template file is read at once and its bookmarks join the stored assignments.
void TestLetterForms::templateForm()
{
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::SQLite);
    configure();
    // Bookmark Vorname is already mapped in template 1; Ort is new.
    const QString other = m_dir.filePath("Neu.docx");
    WriteDocxFixture(
        other, {.body = {DocxParagraph({DocxBookmark(1, "Vorname"), DocxBookmark(2, "Ort")})}});
    // Creates the working folder, so its absolute path exists to compare with the dialog's start
    // folder.
    QVERIFY(QDir().mkpath(m_dir.filePath("work")));
    QString startFolder;
    // The chooser records the folder the dialog would start in and returns the new file without
    // showing a dialog.
    TFrmVxMsWordConfig::SetFileChooser([other, &startFolder](QWidget *, const QString &folder) {
        startFolder = folder;
        return other;
    });
    // The guard restores the default chooser even when a QVERIFY leaves the test early.
    const auto reset = qScopeGuard([] { TFrmVxMsWordConfig::SetFileChooser({}); });
    TFrmVxMsWordConfig form;
    form.show();
    VxMsWordConfig &templates = *form.Templates();
    // The two templates of configure; in browse state the form allows copying, the file button is
    // disabled, the grid is read-only and template 1's map has its one row.
    QCOMPARE(templates.RecordCount(), 2);
    QVERIFY(form.cmdCopy->isEnabled());
    QVERIFY(!form.cmdSucheDot->isEnabled());
    QVERIFY(form.grdBelegung->ReadOnly());
    QCOMPARE(form.srcTextmarken->DataSet()->RecordCount(), 1);

    // Putting the template into edit state turns each of those four states around.
    templates.Edit();
    QVERIFY(!form.cmdCopy->isEnabled());
    QVERIFY(form.cmdSucheDot->isEnabled());
    QVERIFY(!form.grdBelegung->ReadOnly());
    QTest::mouseClick(form.cmdSucheDot, Qt::LeftButton);
    // The dialog starts in the user's documents folder: the working folder holds only copies
    // that the attachment sweeper deletes.
    QCOMPARE(startFolder, GetExportDialogFolder());
    QVERIFY(startFolder != QDir(m_dir.filePath("work")).absolutePath());
    // The chosen path is stored in the field at once, before any post.
    QCOMPARE(templates.FieldByName("VxMsWordConfigDot").AsString(), other);
    CDbTable &map = *templates.GetBookmarkMap();
    // Two rows: Vorname keeps its stored attribute and Ort is added; the current row is Vorname's.
    QCOMPARE(map.RecordCount(), 2);
    QCOMPARE(map.FieldByName("AttributeId").AsString(), QStringLiteral("Person.VxPersonVorname"));
    // Posting returns the template to browse state, which enables copying again.
    templates.Post();
    QVERIFY(form.cmdCopy->isEnabled());

    QTest::mouseClick(form.cmdCopy, Qt::LeftButton);
    // Copying the current template, "Brief", adds a third record named "Kopie von Brief".
    QCOMPARE(templates.RecordCount(), 3);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxMsWordConfig WHERE VxMsWordConfigBez = "
                          "'Kopie von Brief'"),
             1);
}

void TestLetterForms::showMain()
{
    // Forms are registered before the main window is created, so creating a child by class name
    // and the menu actions can find them.
    RegisterIntegrationForms();
    m_main = new TFrmVxMain;
    // Switched off, so closing the main window asks nothing.
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
}

// The order matters: the fixture, then configure and the person it restricts to, and only then the
// main window that reads them.
void TestLetterForms::openConfigured(const QString &dbKind)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    configure();
    QVERIFY(m_app->addPerson(1, "Meier", "Anna"));
    showMain();
}

// Returns the first visible window named FrmVxLetterOpen, or nullptr when none is shown.
QWidget *TestLetterForms::letterWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("FrmVxLetterOpen") && window->isVisible())
            return window;
    return nullptr;
}

// Shows the main window when no test has done so yet.
TFrmVxMsWordConfig *TestLetterForms::openTemplateForm()
{
    if (!m_main)
        showMain();
    m_main->actMenuItemsExecute(m_main->findChild<QAction *>(QStringLiteral("mnuVorlagen")));
    // Returns null when the active child is not the template form.
    return qobject_cast<TFrmVxMsWordConfig *>(m_main->ActiveChild());
}

// Column 1 of the grid holds the attribute; editing it opens a combo box as the grid's child
// editor.
void TestLetterForms::assign(TFrmVxMsWordConfig *form, int row, const QString &caption)
{
    CDbGrid *grid = form->grdBelegung;
    grid->setCurrentIndex(grid->model()->index(row, 1));
    grid->edit(grid->currentIndex());
    auto *list = grid->findChild<QComboBox *>();
    QVERIFY(list);
    const int entry = list->findText(caption);
    // On failure the missing caption is printed.
    QVERIFY2(entry >= 0, qPrintable(caption));
    list->setCurrentIndex(entry);
    // Guarded by a QPointer because the editor may be deleted once Return commits the choice.
    const QPointer<QComboBox> editor(list);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!editor || !editor->isVisible());
}

// Returns "<no letter>" in four cases: no wizard, a disabled "Übernehmen", a wizard that does not
// close within qWaitFor's default timeout, or no opened document. Otherwise it returns the text of
// the last opened document.
QString TestLetterForms::writeLetter()
{
    auto *form = static_cast<TFrmVxPerson *>(m_main->CreateChildByClassName("TFrmVxPerson"));
    form->SetRightsApplied(true);
    form->ShowForm();
    form->OpenPerson(1);
    form->RequestLetter();
    VxMsWordMgr *manager = LetterManagerOf(form);
    auto *wizard = manager ? dynamic_cast<TFrmVxMsWrdDotExecute *>(manager->Wizard()) : nullptr;
    if (!wizard || !wizard->cmdUebernehmen->isEnabled())
        return QStringLiteral("<no letter>");
    QTest::mouseClick(wizard->cmdUebernehmen, Qt::LeftButton);
    if (!QTest::qWaitFor([manager] { return !manager->Wizard(); }) || m_opened.isEmpty())
        return QStringLiteral("<no letter>");
    return DocxDocument(m_opened.last()).Text();
}

// A template saved without any assignment (on a fresh database before a group is chosen) is
// stored as an empty map that reads back: the form opens and moves to it again. A new template
// starts with an empty map, not with the one of the template shown before.
void TestLetterForms::templateMapsStoredAndReadBack()
{
    QFETCH(QString, dbKind);
    // configure is not called, so the group the database comes with, "Anschreiben", stays in the
    // combo.
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    const QString brief = m_dir.filePath("Brief.dotx");
    WriteDocxFixture(brief,
                     {.body = {DocxParagraph({DocxBookmark(1, "Vorname")})}, .asTemplate = true});
    const QString neu = m_dir.filePath("Neu.docx");
    WriteDocxFixture(
        neu, {.body = {DocxParagraph({DocxBookmark(1, "Anrede"), DocxBookmark(2, "Ort")})}});
    QVERIFY(m_app->exec(
        {QStringLiteral("INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, "
                        "VxMsWordConfigDot, VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES "
                        "(1, 'Brief', '%1', 1, '<DATEN><TEXTMARKEN><TEXTMARKE ID=\"Vorname\">"
                        "<QUELLE>Person.VxPersonVorname</QUELLE></TEXTMARKE></TEXTMARKEN>"
                        "</DATEN>')")
             .arg(brief)}));
    // Every file choice returns Neu.docx, whose bookmarks are Anrede and Ort.
    TFrmVxMsWordConfig::SetFileChooser([neu](QWidget *, const QString &) { return neu; });
    const auto reset = qScopeGuard([] { TFrmVxMsWordConfig::SetFileChooser({}); });
    // Answers any message box with Ok and records it; none is expected, which the end of the test
    // checks.
    VxMessageBoxAnswer unexpected(QMessageBox::Ok);

    TFrmVxMsWordConfig *form = openTemplateForm();
    QVERIFY(form);
    auto &map = *form->srcTextmarken->DataSet();
    QCOMPARE(map.RecordCount(), 1);
    QVERIFY(form->cboGruppe->findText(QStringLiteral("Anschreiben")) >= 0);
    // A new record starts in insert state with an empty map, not Brief's one row.
    m_main->tbtnNew->click();
    QCOMPARE(form->Templates()->State(), CDataSetState::Insert);
    QCOMPARE(map.RecordCount(), 0);
    QCOMPARE(form->grdBelegung->model()->rowCount(), 0);

    form->txtBezeichnung->setFocus();
    QTest::keyClicks(form->txtBezeichnung, "Ohne Art");
    // Reading Neu.docx adds two rows that stay unassigned.
    QTest::mouseClick(form->cmdSucheDot, Qt::LeftButton);
    QCOMPARE(map.RecordCount(), 2);
    m_main->tbtnPost->click();
    QCOMPARE(form->Templates()->State(), CDataSetState::Browse);
    const QString stored =
        m_app
            ->value("SELECT VxMsWordConfigXml FROM VxMsWordConfig WHERE VxMsWordConfigBez = "
                    "'Ohne Art'")
            .toString();
    // The stored map is XML with root DATEN, a TEXTMARKEN element and no TEXTMARKE, because
    // nothing was assigned.
    QDomDocument document;
    QVERIFY2(document.setContent(stored), qPrintable(stored));
    QCOMPARE(document.documentElement().tagName(), QStringLiteral("DATEN"));
    QVERIFY(!document.documentElement().firstChildElement("TEXTMARKEN").isNull());
    QVERIFY(document.elementsByTagName("TEXTMARKE").isEmpty());

    // The form is closed and its deletion awaited, so the reopened form reads the maps from the
    // database.
    const QPointer<TFrmVxMsWordConfig> closed(form);
    form->close();
    QTRY_VERIFY(!closed);
    form = openTemplateForm();
    QVERIFY(form);
    QCOMPARE(form->Templates()->RecordCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // SetRecNo counts from 1; the label stays hidden for every readable map, the empty one
        // included.
        form->Templates()->SetRecNo(row + 1);
        QVERIFY(form->lblBelegungFehlerhaft->isHidden());
    }
    // The short wait lets queued message boxes appear before the check.
    QTest::qWait(50);
    QVERIFY2(!unexpected.shown(), qPrintable(unexpected.text()));
}

// A stored map that is no XML (a declaration alone, as earlier versions saved an empty map)
// no longer locks the form away: it opens with the template marked; editing reads the
// bookmarks anew and saving replaces the map.
void TestLetterForms::unreadableMapIsMarked()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    const QString neu = m_dir.filePath("Neu.docx");
    WriteDocxFixture(
        neu, {.body = {DocxParagraph({DocxBookmark(1, "Anrede"), DocxBookmark(2, "Ort")})}});
    // The stored map is only an XML declaration with no element.
    QVERIFY(m_app->exec(
        {QStringLiteral("INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, "
                        "VxMsWordConfigDot, VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES "
                        "(1, 'Alt', '%1', 1, '<?xml version=\"1.0\" "
                        "encoding=\"ISO-8859-1\"?>')")
             .arg(neu)}));
    VxMessageBoxAnswer unexpected(QMessageBox::Ok);
    TFrmVxMsWordConfig *form = openTemplateForm();
    QVERIFY(form);
    QCOMPARE(form->Templates()->RecordCount(), 1);
    // The template is marked with UnreadableMapText and shows no map rows.
    QVERIFY(!form->lblBelegungFehlerhaft->isHidden());
    QCOMPARE(form->lblBelegungFehlerhaft->text(), TFrmVxMsWordConfig::UnreadableMapText);
    QCOMPARE(form->srcTextmarken->DataSet()->RecordCount(), 0);

    // Editing reads the bookmarks from the template file again: Anrede and Ort.
    m_main->tbtnEdit->click();
    QCOMPARE(form->srcTextmarken->DataSet()->RecordCount(), 2);
    // Row 1 is Ort, the file's second bookmark.
    assign(form, 1, QStringLiteral("Ort"));
    m_main->tbtnPost->click();
    QCOMPARE(form->Templates()->State(), CDataSetState::Browse);
    QVERIFY(form->lblBelegungFehlerhaft->isHidden());
    QDomDocument document;
    QVERIFY(document.setContent(
        m_app->value("SELECT VxMsWordConfigXml FROM VxMsWordConfig").toString()));
    // The first stored source is Ort's attribute, and after the post the label is hidden.
    QCOMPARE(document.elementsByTagName("QUELLE").item(0).toElement().text(),
             QStringLiteral("Adresse.VxPersAdrOrt"));
    QTest::qWait(50);
    QVERIFY2(!unexpected.shown(), qPrintable(unexpected.text()));
}

// On a fresh database a user defines a template in the form, choosing the letter group the
// program comes with and the attributes it offers, and writes a letter from the person form:
// salutation, title and name, the standard address and today's date, without any SQL.
void TestLetterForms::letterOnAFreshDatabase()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QVERIFY(m_app->addPerson(1, "Beispiel", "Anna"));
    // The salutation and title ids and two addresses: address 2 is the standard address (Std 1)
    // and the only one in the letter; address 1, with Std 0, is left out.
    QVERIFY(m_app->exec(
        {"UPDATE VxPerson SET VxPersonAnredeId = 2, VxPersonTitelId = 1 WHERE VxPersonId = 1",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrPLZ, "
         "VxPersAdrOrt, VxPersAdrStd) VALUES (1, 1, 'Nebenweg 9', '10115', 'Berlin', 0)",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrPLZ, "
         "VxPersAdrOrt, VxPersAdrStd) VALUES (2, 1, 'Ring 2', '50667', 'Köln', 1)"}));
    // Only the working folder is set, and no configure: the template is defined through the form.
    QVERIFY(m_app->setParam("PrmArbeitsVerz", m_dir.filePath("work")));
    const QString dot = m_dir.filePath("Anschreiben.dotx");
    // Six bookmarks separated by runs; each assigned attribute fills one.
    WriteDocxFixture(
        dot,
        {.body = {DocxParagraph(
             {DocxRun("An "), DocxBookmark(1, "Anrede"), DocxRun(" "), DocxBookmark(2, "Name"),
              DocxRun(", "), DocxBookmark(3, "Strasse"), DocxRun(", "), DocxBookmark(4, "PLZ"),
              DocxRun(" "), DocxBookmark(5, "Ort"), DocxRun(", den "), DocxBookmark(6, "Datum")})},
         .asTemplate = true});
    TFrmVxMsWordConfig::SetFileChooser([dot](QWidget *, const QString &) { return dot; });
    const auto reset = qScopeGuard([] { TFrmVxMsWordConfig::SetFileChooser({}); });

    TFrmVxMsWordConfig *form = openTemplateForm();
    QVERIFY(form);
    m_main->tbtnNew->click();
    form->txtBezeichnung->setFocus();
    QTest::keyClicks(form->txtBezeichnung, "Anschreiben");
    QTest::mouseClick(form->cmdSucheDot, Qt::LeftButton);
    form->cboGruppe->setFocus();
    // Down moves the combo to the next entry, which must be the seeded "Anschreiben" group.
    QTest::keyClick(form->cboGruppe, Qt::Key_Down);
    QCOMPARE(form->cboGruppe->currentText(), QStringLiteral("Anschreiben"));
    auto &map = *form->srcTextmarken->DataSet();
    // One row per bookmark, in document order, so row i takes captions[i].
    QCOMPARE(map.RecordCount(), 6);
    const QStringList captions{
        "Anrede", "Titel, Vorname und Name", "Straße", "Postleitzahl", "Ort", "Datum (heute)"};
    for (int row = 0; row < captions.size(); ++row)
        assign(form, row, captions.at(row));
    m_main->tbtnPost->click();
    QCOMPARE(form->Templates()->State(), CDataSetState::Browse);
    form->close();

    // The date bookmark is expected as dd.MM.yyyy of the day the test runs.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(writeLetter(),
             QStringLiteral("An Frau Dr. Anna Beispiel, Ring 2, 50667 Köln, den ") + today);
}

// The copy of a filed letter is recorded for the sweeper before it is written: when the record
// cannot be made, no copy is left behind in the working folder, and the user is told.
void TestLetterForms::copyRecordedBeforeItIsWritten()
{
    QFETCH(QString, dbKind);
    // Configures and writes the letter as letterForAPerson does; "Liebe Anna," confirms it was
    // written.
    openConfigured(dbKind);
    QCOMPARE(writeLetter(), QStringLiteral("Liebe Anna,"));
    QWidget *open = letterWindow();
    QVERIFY(open);
    // Dropping the temp table makes the record of the copy fail.
    QVERIFY(m_app->exec({"DROP TABLE VxPersNotizAnhangTemp"}));

    // The handlers run in order: the first answers Yes to the history question, the second takes
    // the error text.
    VxModalDriver driver;
    driver.add("QMessageBox", [](QWidget *box) {
        static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    QString error;
    driver.add("QMessageBox", [&error](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    QTest::mouseClick(open->findChild<QPushButton *>("cmdAblegen"), Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    // The working folder keeps only the written letter; no filed copy was created after the failed
    // record.
    QCOMPARE(QDir(m_dir.filePath("work")).entryList(QDir::Files),
             QStringList{QStringLiteral("Anschreiben.docx")});
    QVERIFY2(error.startsWith(QStringLiteral("Das Dokument „Anschreiben.docx“ wurde nicht in der "
                                             "Kontakthistorie abgelegt")),
             qPrintable(error));
    // No note is created when the record fails.
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxPersNotiz"), 0);
}

VX_APPLICATION_TEST_MAIN(TestLetterForms)
#include "tst_letterforms.moc"
