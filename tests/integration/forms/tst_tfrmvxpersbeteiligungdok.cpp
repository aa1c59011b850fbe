/*
 * Checks the documents form through what a user sees: which rows it shows once the person list is
 * narrowed, what defaults new documents get, how a chosen file is stored or refused, how a folder
 * import and scanning behave, and how the person and asset forms open it. Most slots run once per
 * database kind and call open, which builds a fresh fixture with two persons and one document
 * each, a main window and the form; cleanup tears all of it down after every slot and resets the
 * injected dialogs and scanner factory. FakeScanState is held by reference by every FakeScanner
 * the factory hands out, so a slot can change the scanner's answers and read back what it was
 * asked. MessageTexts and VxModalDriver answer modal windows so the slots run unattended.
 */
#include "../../persons/forms/PersonFormFixture.h"
#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDocumentLauncher.h"
#include "CField.h"
#include "CFormRegistry.h"
#include "CSideBar.h"
#include "Scanner.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "assets/AssetsSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"
#include "integration/VxPersBeteiligungDok.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxPersBeteiligungDok.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/TFrmVxPerson.h"
#include "sql/CStmt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace IntegrationSchema;

namespace {

// A scanner that answers as told and records what it was asked.
struct FakeScanState
{
    // Returned by Load; the scanning slot sets it false and then expects no message box at all.
    bool loads = true;
    // Returned by Sources; emptied, the form reports that no scanner was found, and two entries
    // make it call the chooseSource dialog.
    QStringList sources{QStringLiteral("Flachbett")};
    // Bytes handed to the handler for every page; the scanning slot compares them with the file
    // data stored in the database.
    QByteArray page = QByteArray("BM-Seite");
    // Counts Acquire calls, so a slot can prove the form stopped before scanning when it stays
    // unchanged.
    int acquired = 0;
    // Counts every page handed out, including the one on which the handler asks to cancel.
    int pagesDelivered = 0;
    // Together with mode, the arguments of the latest Acquire call.
    bool showSettings = false;
    ScanTransferMode mode = ScanTransferMode::File;
};

// Keeps no state of its own, so each scanner the factory creates reports into the same
// FakeScanState.
class FakeScanner : public ScanDevice
{
public:
    explicit FakeScanner(FakeScanState &state) : m_state(state) {}
    bool Load() override { return m_state.loads; }
    QStringList Sources() override { return m_state.sources; }
    // The first argument is ignored. Up to three pages are delivered, stopping right after the
    // page whose handler sets cancel; a form that cancels on the first page leaves pagesDelivered
    // at 1.
    void Acquire(int, ScanTransferMode mode, bool showSettings,
                 const ScanHandlers &handlers) override
    {
        ++m_state.acquired;
        m_state.mode = mode;
        m_state.showSettings = showSettings;
        // Pages until the handler cancels (at most three).
        for (int i = 0; i < 3; ++i) {
            bool cancel = false;
            ++m_state.pagesDelivered;
            handlers.imageAcquired(m_state.page, cancel);
            if (cancel)
                return;
        }
    }

private:
    // A reference, so the state must outlive the scanner; the test object's m_scan does.
    FakeScanState &m_state;
};

// Answers the message boxes with OK and keeps their texts.
class MessageTexts
{
public:
    // The same handler is added four times; each records the box's text and closes it with OK so
    // the modal call returns.
    MessageTexts()
    {
        for (int i = 0; i < 4; ++i)
            m_driver.add("QMessageBox", [this](QWidget *window) {
                auto *box = qobject_cast<QMessageBox *>(window);
                texts << box->text();
                box->done(QMessageBox::Ok);
            });
    }
    // Texts in the order the boxes appeared; slots compare the whole list, so an extra or a
    // missing box fails.
    QStringList texts;

private:
    // Lives as long as the object; slots put MessageTexts in a brace block so its handlers cover
    // only the calls inside.
    VxModalDriver m_driver;
};

} // namespace

// The documents' database with the other assets' tables, their table class and the assets'
// forms besides.
class AssetDocumentsFixture : public PersonsFormsFixture
{
public:
    // Adds both asset schemas to the person schemas so the other-asset tables exist, and registers
    // the asset forms so the main window can create them by class name.
    explicit AssetDocumentsFixture(const QString &kind)
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              personFormSchemas() +
                                  QList<CDbSchema>{AssetsDbSchema(), OtherAssetsDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterAssetsForms();
    }
};

// The documents form: rows of the selected persons, new documents' defaults, storing through
// "...", the folder import with its refusals, and scanning through a fake scanner.
class TestFrmVxPersBeteiligungDok : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function; the main window is deleted before the fixture goes, then the
    // hooks and the scan state are reset so the next slot starts without this one's fakes and with
    // zero counters.
    void cleanup();

    // The _data slots add one row per database kind, each giving a dbKind column.
    void personRestrictionAndInsertDefaults_data() { VxTestDatabases::addRows(); }
    void personRestrictionAndInsertDefaults();
    void fileChosenWhereTheDocumentsAre_data() { VxTestDatabases::addRows(); }
    void fileChosenWhereTheDocumentsAre();
    void linkToATemporaryCopyRefused_data() { VxTestDatabases::addRows(); }
    void linkToATemporaryCopyRefused();
    void importFolder_data() { VxTestDatabases::addRows(); }
    void importFolder();
    void openedByThePersonForm_data();
    void openedByThePersonForm();
    void openedByAnAssetForm_data() { VxTestDatabases::addRows(); }
    void openedByAnAssetForm();
    void personAction_data() { VxTestDatabases::addRows(); }
    void personAction();
    void documentWithoutFileSaysWhy_data() { VxTestDatabases::addRows(); }
    void documentWithoutFileSaysWhy();
    void scanning_data() { VxTestDatabases::addRows(); }
    void scanning();
    void fileTransferTargets_data();
    void fileTransferTargets();

private:
    // Builds fixture, main window and form for one database kind; inDb is written to PrmDokInDB.
    TFrmVxPersBeteiligungDok *open(const QString &dbKind, bool inDb);
    void restrictToPerson(TFrmVxPersBeteiligungDok *form, int personId);
    // Delegates to m_app, so only usable after open.
    int count(const QString &sql) { return m_app->count(sql); }

    // Set by open; count and the fixture's value and exec calls go through it.
    std::unique_ptr<PersonFormFixture> m_app;
    // Only set by openedByAnAssetForm, which needs the asset schemas.
    std::unique_ptr<AssetDocumentsFixture> m_assetsApp;
    // Holds the working folder "arbeit" and any files a slot writes.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A QPointer, so it reads null if the window was destroyed elsewhere and cleanup does not
    // delete it twice.
    QPointer<TFrmVxMain> m_main;
    FakeScanState m_scan;
};

void TestFrmVxPersBeteiligungDok::cleanup()
{
    // Null when no window was made, as in fileTransferTargets; deleting null does nothing.
    delete m_main.data();
    TFrmVxPersBeteiligungDok::SetDialogs({});
    SetScannerFactory({});
    m_app.reset();
    m_assetsApp.reset();
    m_dir.reset();
    // Counters and answers go back to their defaults, one source and loading succeeds.
    m_scan = FakeScanState();
}

TFrmVxPersBeteiligungDok *TestFrmVxPersBeteiligungDok::open(const QString &dbKind, bool inDb)
{
    // A new fixture per slot; the earlier one was released by cleanup.
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    m_dir = std::make_unique<QTemporaryDir>();
    // Table classes and forms must be registered before the main window creates the form by class
    // name.
    RegisterDocumentTableClasses();
    RegisterIntegrationForms();
    // Person 1 gets document 1 "Vertrag", person 2 document 2 "Police", both without a path.
    // PrmArbeitsVerz points the working folder into the temporary folder, which the file slots
    // rely on. Any failed write aborts the run.
    if (!m_app->addPerson(1, QStringLiteral("Meier"), QStringLiteral("Anna")) ||
        !m_app->addPerson(2, QStringLiteral("Schulz"), QStringLiteral("Bernd")) ||
        !m_app->setParam(QStringLiteral("PrmDokInDB"), inDb ? "1" : "0") ||
        !m_app->setParam(QStringLiteral("PrmArbeitsVerz"), m_dir->filePath("arbeit")) ||
        !m_app->exec({"INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, "
                      "VxPersBetDokBez) VALUES (1, 1, 'Vertrag')",
                      "INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, "
                      "VxPersBetDokBez) VALUES (2, 2, 'Police')"}))
        qFatal("fixture rows not written");
    // Each request gets a new FakeScanner over m_scan.
    SetScannerFactory([this] { return std::make_unique<FakeScanner>(m_scan); });
    m_main = new TFrmVxMain;
    // No close confirmation, so deleting the window in cleanup asks nothing.
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    // A null result aborts the run, since every caller uses the form at once.
    auto *form = qobject_cast<TFrmVxPersBeteiligungDok *>(
        m_main->CreateChildByClassName(TFrmVxPersBeteiligungDok::FormClass));
    if (!form)
        qFatal("documents form not created");
    form->SetRightsApplied(true);
    form->ShowForm();
    return form;
}

// As the person form does: the person list on one person, the documents reopened.
void TestFrmVxPersBeteiligungDok::restrictToPerson(TFrmVxPersBeteiligungDok *form, int personId)
{
    // Binds the id as the literal Val_PersonId and adds VxPersonId = Val_PersonId after clearing
    // earlier conditions, so repeated calls do not stack. The persons are reopened before the
    // documents because the document rows follow the person list; an id with no person, such as
    // 99, leaves both empty.
    VxPerson *persons = form->PersonTable();
    persons->ClearConditions();
    persons->Stmt()->SetLiteral(QStringLiteral("Val_PersonId"), personId);
    persons->Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                  QStringLiteral("Val_PersonId"));
    persons->Reopen();
    form->DocumentTable()->Reopen();
}

void TestFrmVxPersBeteiligungDok::personRestrictionAndInsertDefaults()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBeteiligungDok *form = open(dbKind, false);
    VxPersBeteiligungDok *docs = form->DocumentTable();
    QCOMPARE(form->windowTitle(), QStringLiteral("Dokumente"));
    // Either closed or empty until the person list is narrowed.
    QVERIFY(!docs->Active() || docs->IsEmpty()); // no rows until a search or an opener

    restrictToPerson(form, 1);
    // Only document 1 of person 1; the Person field reads "Name, Vorname".
    QCOMPARE(docs->RecordCount(), 1);
    QCOMPARE(docs->FieldByName(QStringLiteral("Person")).AsString(), QStringLiteral("Meier, Anna"));
    // A second reopen must still leave exactly one person restriction on the statement.
    docs->Reopen();
    QCOMPARE(CountConditionsOn(*docs->Stmt(), TFrmVxPersBeteiligungDok::PersonRestriction), 1);

    // Browsing: no scanning; a new document of the person, without a contract.
    QVERIFY(!form->cmdScanDok->isEnabled());
    // Inserting enables scanning; the new row takes person 1 from the person list and no contract
    // kind.
    docs->Append();
    QVERIFY(form->cmdScanDok->isEnabled());
    QCOMPARE(docs->FieldByName(BetDokPersId).AsInteger(), 1);
    QVERIFY(docs->FieldByName(BetDokBetTyp).IsNull());
    const QString file = m_dir->filePath("b.pdf");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("PDF");
    out.close();
    // The file dialog hook returns the written file; with PrmDokInDB 0 the path is stored and
    // VxPersBetDokInDB is 0.
    TFrmVxPersBeteiligungDok::SetDialogs(
        {.openFile = [file](QWidget *, const QString &) { return file; }});
    form->cmdPfadSucheClick();
    docs->Post();
    // Back in browse state scanning is disabled again.
    QVERIFY(!form->cmdScanDok->isEnabled());
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersBeteiligungDok WHERE VxPersBetDokPersId = 1 AND "
                   "VxPersBetDokBetTyp IS NULL AND VxPersBetDokInDB = 0 AND VxPersBetDokPfad = '" +
                   file + "'"),
             1);

    // An asset form's contract goes to new documents.
    form->setProperty("BetTyp", 8);
    // Set on the form, these two values are copied into the next new row: kind 8, id 4.
    form->setProperty("BetId", 4);
    docs->Append();
    QCOMPARE(docs->FieldByName(BetDokBetTyp).AsInteger(), 8);
    QCOMPARE(docs->FieldByName(BetDokBetId).AsInteger(), 4);
    docs->Cancel();

    // Query mode: no scanning.
    docs->InitQuery();
    QVERIFY(!form->cmdScanDok->isEnabled());
    docs->CancelQuery();
}

// "Neu", "Pfad / Datei" offers the user's documents folder, not the working folder: that one
// lists the temporary copies of opened attachments, and a copy chosen there and kept by
// reference was deleted by the attachment sweeper later. The file named where the dialog
// opened is the one stored.
void TestFrmVxPersBeteiligungDok::fileChosenWhereTheDocumentsAre()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBeteiligungDok *form = open(dbKind, false);
    restrictToPerson(form, 1);
    VxPersBeteiligungDok *docs = form->DocumentTable();
    const auto writeFile = [](const QString &path) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("PDF");
    };
    // The working folder with the copy of an attachment opened before.
    const QString working = m_dir->filePath(QStringLiteral("arbeit"));
    // The working folder and the documents folder both hold an "Angebot.pdf", so only the folder
    // the dialog offers decides which file ends up stored.
    QVERIFY(QDir().mkpath(working));
    writeFile(QDir(working).filePath(QStringLiteral("Angebot.pdf")));
    // Scoped to the slot; its path is the folder the dialog is expected to open in.
    const VxScopedDocumentsFolder documentsFolder;
    const QString documents = documentsFolder.path();
    const QString file = QDir(documents).filePath(QStringLiteral("Angebot.pdf"));
    writeFile(file);

    // Toolbar, keyboard and button clicks go the way a user's would.
    QTest::mouseClick(m_main->tbtnNew, Qt::LeftButton);
    QCOMPARE(docs->State(), CDataSetState::Insert);
    form->edtBezeichnung->setFocus();
    QTest::keyClicks(form->edtBezeichnung, QStringLiteral("Angebot"));
    QString startedIn;
    {
        // Types the name into the dialog where it opened; startedIn receives that folder.
        VxModalDriver driver;
        driver.add("QFileDialog", [&startedIn](QWidget *w) {
            VxTypeFileNameWhereOffered(w, QStringLiteral("Angebot.pdf"), &startedIn);
        });
        QTest::mouseClick(form->cmdPfadSuche, Qt::LeftButton);
        // Waits until the driver has handled the dialog.
        QTRY_VERIFY(driver.done());
    }
    QCOMPARE(startedIn, QDir(documents).absolutePath());
    QCOMPARE(form->edtPfad->text(), file);
    // Created before posting so any box is answered; an empty list means posting raised none.
    MessageTexts messages;
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList());
    QCOMPARE(docs->State(), CDataSetState::Browse);
    // The stored path is the documents folder's file, not the working copy.
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT VxPersBetDokPfad FROM VxPersBeteiligungDok "
                                        "WHERE VxPersBetDokBez = 'Angebot' AND "
                                        "VxPersBetDokInDB = 0 AND VxPersBetDokPersId = 1"))
                 .toString(),
             file);
}

// "Neu", "Pfad / Datei" and a symbolic link in the documents folder that leads to a temporary
// copy of an attachment, recorded for the sweeper in the working folder: the link is refused as
// the copy is, before anything is stored. Accepted, the document lost its file when the sweeper
// deleted the copy.
void TestFrmVxPersBeteiligungDok::linkToATemporaryCopyRefused()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBeteiligungDok *form = open(dbKind, false);
    restrictToPerson(form, 1);
    VxPersBeteiligungDok *docs = form->DocumentTable();
    const QString working = m_dir->filePath(QStringLiteral("arbeit"));
    QVERIFY(QDir().mkpath(working));
    const QString copy = QDir(working).filePath(QStringLiteral("Angebot.pdf"));
    {
        QFile out(copy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("PDF");
    }
    // Records the copy's path in VxPersNotizAnhangTemp, the list of temporary copies the refusal
    // is checked against.
    QVERIFY(m_app->exec({QStringLiteral("INSERT INTO VxPersNotizAnhangTemp VALUES (1, '%1', "
                                        "'anderer-pc')")
                             .arg(copy)}));
    const VxScopedDocumentsFolder documentsFolder;
    const QString link = QDir(documentsFolder.path()).filePath(QStringLiteral("Angebot.pdf"));
    // Creates a symbolic link on Unix and a shortcut on Windows; failure to create it fails the
    // slot.
    QVERIFY(QFile::link(copy, link));

    QTest::mouseClick(m_main->tbtnNew, Qt::LeftButton);
    QCOMPARE(docs->State(), CDataSetState::Insert);
    form->edtBezeichnung->setFocus();
    QTest::keyClicks(form->edtBezeichnung, QStringLiteral("Angebot"));
    QStringList told;
    {
        VxModalDriver driver;
        // Both the file dialog and the refusal box are answered during the one click.
        driver.add("QFileDialog", [](QWidget *w) {
            VxTypeFileNameWhereOffered(w, QStringLiteral("Angebot.pdf"), nullptr);
        });
        driver.add("QMessageBox", [&told](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            told << box->text();
            box->done(QMessageBox::Ok);
        });
        QTest::mouseClick(form->cmdPfadSuche, Qt::LeftButton);
        QTRY_VERIFY(driver.done());
    }
    // Exactly one box, naming link and target and mentioning the temporary copy; QVERIFY2 prints
    // the text if it differs.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(
                 QStringLiteral("Die Datei „%1“ verweist auf „%2“").arg(link, copy)) &&
                 told.first().contains(QStringLiteral("vorübergehende Kopie")),
             qPrintable(told.first()));
    // The refusal leaves the row in insert state with no path, the copy in place, and after
    // cancelling nothing stored.
    QCOMPARE(docs->State(), CDataSetState::Insert);
    QVERIFY(form->edtPfad->text().isEmpty());
    QVERIFY(docs->FieldByName(BetDokPfad).IsNull());
    QVERIFY(QFileInfo::exists(copy));
    docs->Cancel();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBeteiligungDok WHERE "
                                  "VxPersBetDokBez = 'Angebot'")),
             0);
}

// Refused while editing and without a person (both texts verbatim); a folder with two files
// and a sub-folder gives two documents of the person.
void TestFrmVxPersBeteiligungDok::importFolder()
{
    QFETCH(QString, dbKind);
    // With PrmDokInDB 1, imported files go into the database.
    TFrmVxPersBeteiligungDok *form = open(dbKind, true);
    VxPersBeteiligungDok *docs = form->DocumentTable();
    // Two files directly in "ordner" and one in "unter"; only the direct files are expected as
    // documents.
    QDir().mkpath(m_dir->filePath("ordner/unter"));
    for (const char *name : {"ordner/a.txt", "ordner/b.txt", "ordner/unter/c.txt"}) {
        QFile out(m_dir->filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(name);
    }
    // Counts folder dialog calls; it must stay 0 through both refusals, showing both checks come
    // before the dialog.
    int chosen = 0;
    TFrmVxPersBeteiligungDok::SetDialogs({.chooseFolder = [this, &chosen](QWidget *) {
        ++chosen;
        return m_dir->filePath("ordner");
    }});

    // Person 99 has no row, so the person list is empty and the first refusal follows.
    restrictToPerson(form, 99);
    {
        MessageTexts boxes;
        form->RunAction(TFrmVxPersBeteiligungDok::ActImportFolder);
        QCOMPARE(boxes.texts,
                 QStringList{"Um diese Funktion zu verwenden muß eine Person zugeordnet werden "
                             "können.\r\nWählen Sie daher in der Maske \"Person\" eine Person "
                             "aus\r\nund rufen die Dokumente von dort auf."});
    }
    restrictToPerson(form, 2);
    // An appended row puts the table into editing, giving the second refusal.
    docs->Append();
    {
        MessageTexts boxes;
        form->RunAction(TFrmVxPersBeteiligungDok::ActImportFolder);
        QCOMPARE(boxes.texts, QStringList{"Um diese Aktion ausführen zu können, darf \r\nder "
                                          "aktuelle Datensatz nicht im Bearbeitungsmodus sein"});
    }
    docs->Cancel();
    QCOMPARE(chosen, 0);

    form->RunAction(TFrmVxPersBeteiligungDok::ActImportFolder);
    QCOMPARE(chosen, 1);
    // Stored with just the file names as paths and InDB 1, each with one row in the file table.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersBeteiligungDok WHERE VxPersBetDokPersId = 2 AND "
                   "VxPersBetDokInDB = 1 AND VxPersBetDokPfad IN ('a.txt', 'b.txt')"),
             2);
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersBeteiligungDokDatei"), 2);
    // Three rows: person 2's "Police" and the two imported documents.
    QCOMPARE(docs->RecordCount(), 3);
}

// The person form's link shows the documents of its person, without those of contracts unless
// PrmBetDokBeiPers says so.
void TestFrmVxPersBeteiligungDok::openedByThePersonForm_data()
{
    // One row per database kind and PrmBetDokBeiPers value, named "kind-value".
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("withContracts");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *value : {"0", "1"})
            QTest::addRow("%s-%s", qPrintable(kind), value) << kind << QString::fromLatin1(value);
}

void TestFrmVxPersBeteiligungDok::openedByThePersonForm()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, withContracts);
    // A documents form opened from the menu first, so the one the person form opens must be told
    // apart; removeAll drops it below.
    TFrmVxPersBeteiligungDok *fromMenu = open(dbKind, false);
    restrictToPerson(fromMenu, 2);
    // Document 3 of person 1 belongs to a contract, kind 8 and id 4.
    QVERIFY(m_app->exec({"INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, "
                         "VxPersBetDokBez, VxPersBetDokBetTyp, VxPersBetDokBetId) VALUES (3, 1, "
                         "'Depotvertrag', 8, 4)"}));
    // Written before ReadParameters so the person form reads the value of this row.
    QVERIFY(m_app->setParam(QStringLiteral("PrmBetDokBeiPers"), withContracts));
    auto *person = static_cast<TFrmVxPerson *>(m_main->CreateChildByClassName("TFrmVxPerson"));
    person->SetRightsApplied(true);
    person->ShowForm();
    person->OpenPerson(1);
    person->ReadParameters();
    person->RunLinkAction(TFrmVxPerson::ActDocuments);
    QList<TFrmBase *> forms;
    person->GetChildForms(TFrmVxPersBeteiligungDok::FormClass, forms);
    forms.removeAll(fromMenu);
    QCOMPARE(forms.size(), 1);
    auto *docs = qobject_cast<TFrmVxPersBeteiligungDok *>(forms.first())->DocumentTable();
    // Person 1 has document 1 without a contract and document 3 with one: 1 row for "0", 2 for
    // "1", all of person 1.
    QCOMPARE(docs->RecordCount(), withContracts == QLatin1String("0") ? 1 : 2);
    for (docs->First(); !docs->Eof(); docs->Next())
        QCOMPARE(docs->GetPersonId(), 1);
}

// "Dokumente" of the other-assets form on person 1's watch (asset 2) shows that asset's
// documents only (not those of another kind with the same id, of another asset, or of another
// person); a new document belongs to person, kind and asset.
void TestFrmVxPersBeteiligungDok::openedByAnAssetForm()
{
    QFETCH(QString, dbKind);
    // Its own fixture without open; m_app stays null, so the slot queries through m_assetsApp.
    m_assetsApp = std::make_unique<AssetDocumentsFixture>(dbKind);
    RegisterDocumentTableClasses();
    RegisterIntegrationForms();
    // Assets 1 and 2 belong to person 1, 3 to person 2. Only document 2 matches person 1, kind 5,
    // asset 2; 3 has another asset, 4 another kind with the same id, 5 another person.
    QVERIFY(m_assetsApp->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
         "(1, 'Meier', 'Anna'), (2, 'Schulz', 'Bernd')",
         "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
         "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (1, 1, 'Gemälde', 5000), "
         "(2, 1, 'Uhr', 800), (3, 2, 'Oldtimer', 20000)",
         "INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, VxPersBetDokPersId, VxPersBetDokBez, "
         "VxPersBetDokBetTyp, VxPersBetDokBetId) VALUES (1, 1, 'Ausweis', NULL, NULL), "
         "(2, 1, 'Gutachten Uhr', 5, 2), (3, 1, 'Gutachten Gemälde', 5, 1), "
         "(4, 1, 'Kontoauszug', 4, 2), (5, 2, 'Fremd', 5, 2)"}));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *assets = qobject_cast<TFrmVxPersSonstAnlage *>(
        m_main->CreateChildByClassName(TFrmVxPersSonstAnlage::FormClass));
    QVERIFY(assets);
    assets->SetRightsApplied(true);
    assets->ShowForm();
    // The person's assets are listed and asset 2 made current, so the link uses that row.
    assets->ShowPersonContracts(1);
    assets->AssetTable()->Reopen();
    QVERIFY(assets->AssetTable()->Locate(OtherAssetsSchema::AnlId, 2));

    // The sidebar item is found by action id and clicked by group and index, as a user's click
    // would be.
    const CSideBarItem item = assets->sbrLinks->FindItem(int(TFrmVxPersAssetBasis::ActDocuments));
    QCOMPARE(item.caption, QStringLiteral("Dokumente"));
    assets->sbrLinks->ClickItem(item.group, item.index);
    QList<TFrmBase *> opened;
    assets->GetChildForms(TFrmVxPersBeteiligungDok::FormClass, opened);
    QCOMPARE(opened.size(), 1);
    auto *form = qobject_cast<TFrmVxPersBeteiligungDok *>(opened.first());
    QVERIFY(form);
    // The opened form carries kind 5 and asset 2, and its person list holds only person 1.
    QCOMPARE(form->BetTyp(), 5);
    QCOMPARE(form->BetId(), 2);
    QCOMPARE(form->PersonTable()->RecordCount(), 1);
    QCOMPARE(form->PersonTable()->GetId(), 1);
    VxPersBeteiligungDok *docs = form->DocumentTable();
    QCOMPARE(docs->RecordCount(), 1);
    QCOMPARE(docs->GetId(), 2);

    // A new document takes person, kind and asset from the form; after reopening it shows beside
    // document 2.
    docs->Append();
    QCOMPARE(docs->FieldByName(BetDokPersId).AsInteger(), 1);
    QCOMPARE(docs->FieldByName(BetDokBetTyp).AsInteger(), 5);
    QCOMPARE(docs->FieldByName(BetDokBetId).AsInteger(), 2);
    docs->FieldByName(BetDokBez).SetValue(QStringLiteral("Quittung"));
    docs->Post();
    QCOMPARE(m_assetsApp
                 ->value("SELECT COUNT(*) FROM VxPersBeteiligungDok WHERE "
                         "VxPersBetDokBez = 'Quittung' AND VxPersBetDokPersId = 1 AND "
                         "VxPersBetDokBetTyp = 5 AND VxPersBetDokBetId = 2")
                 .toInt(),
             1);
    docs->Reopen();
    QCOMPARE(docs->RecordCount(), 2);
}

// "Person" opens a person form for the document's person, and once that form is the opener
// showing the document's person, brings it to the front instead of opening another.
void TestFrmVxPersBeteiligungDok::personAction()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBeteiligungDok *form = open(dbKind, false);
    restrictToPerson(form, 2);
    // Opens a person form narrowed to the document's person 2.
    form->RunAction(TFrmVxPersBeteiligungDok::ActPerson);
    QList<TFrmBase *> persons;
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), persons);
    QCOMPARE(persons.size(), 1);
    CClientDataSet *shown = persons.first()->CurrentSource()->DataSet();
    QCOMPARE(shown->RecordCount(), 1);
    QCOMPARE(shown->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 2);

    // With that person form as caller, a second run brings it forward instead of opening another,
    // so the count stays 1.
    form->SetCallerForm(persons.first());
    form->RunAction(TFrmVxPersBeteiligungDok::ActPerson);
    persons.clear();
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), persons);
    QCOMPARE(persons.size(), 1);
}

// One page per scan; stored with PrmDokInDB as "{GUID}.bmp", else saved where the user says;
// no scanner, no scanning library and a cancelled choice change nothing.
void TestFrmVxPersBeteiligungDok::scanning()
{
    QFETCH(QString, dbKind);
    // PrmDokInDB 1, so a scan is stored in the file table.
    TFrmVxPersBeteiligungDok *form = open(dbKind, true);
    VxPersBeteiligungDok *docs = form->DocumentTable();
    restrictToPerson(form, 1);

    // In browse state the click does nothing and Acquire is never called.
    form->cmdScanDokClick(); // browsing: nothing
    QCOMPARE(m_scan.acquired, 0);
    docs->Append();
    form->cmdScanDokClick();
    QCOMPARE(m_scan.acquired, 1);
    // One Acquire with one page, since the form cancels after the first; memory transfer and no
    // settings dialog.
    QCOMPARE(m_scan.pagesDelivered, 1);
    QCOMPARE(m_scan.mode, ScanTransferMode::Memory);
    QVERIFY(!m_scan.showSettings);
    const QString name = docs->GetPath();
    // The path is a braced GUID of 36 hex digits and dashes followed by ".bmp".
    QVERIFY2(QRegularExpression("^\\{[0-9A-F-]{36}\\}\\.bmp$").match(name).hasMatch(),
             qPrintable(name));
    docs->Post();
    // One file row for the new document, holding exactly the fake page's bytes.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersBeteiligungDokDatei WHERE "
                   "VxPersBetDokDateiDokId = " +
                   QString::number(docs->GetId())),
             1);
    QCOMPARE(
        m_app->value("SELECT VxPersBetDokDateiDaten FROM VxPersBeteiligungDokDatei").toByteArray(),
        m_scan.page);

    // No scanner: the message; no scanning library: silence; a cancelled choice: nothing.
    docs->Append();
    // No source gives the message; loads false afterwards gives no box; the main window stays
    // enabled after each attempt.
    m_scan.sources.clear();
    {
        MessageTexts boxes;
        form->cmdScanDokClick();
        QCOMPARE(boxes.texts, QStringList{"Es wurde kein geeigneter Scanner gefunden"});
    }
    QVERIFY(m_main->isEnabled());
    m_scan.loads = false;
    {
        MessageTexts boxes;
        form->cmdScanDokClick();
        QVERIFY(boxes.texts.isEmpty());
    }
    m_scan.loads = true;
    m_scan.sources = QStringList{"A", "B"};
    TFrmVxPersBeteiligungDok::SetDialogs(
        {.chooseSource = [](QWidget *, const QStringList &) { return -1; }});
    form->cmdScanDokClick();
    QCOMPARE(m_scan.acquired, 1);
    QVERIFY(m_main->isEnabled());
    docs->Cancel();
}

void TestFrmVxPersBeteiligungDok::fileTransferTargets_data()
{
    // Each row gives the filter chosen in the save dialog, the name typed, and the file name and
    // format code expected back.
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("formatCode");
    // Filter 1 appends ".tif"; filter 2 keeps an existing ".BMP" whatever its case; filter 3
    // appends ".jpg" even after ".png"; filter 9 matches no filter and an empty name means
    // cancelled, both giving code 10 and the name unchanged.
    QTest::newRow("TIFF") << 1 << "/s/brief"
                          << "/s/brief.tif" << 0;
    QTest::newRow("Bitmap, extension there") << 2 << "/s/brief.BMP"
                                             << "/s/brief.BMP" << 2;
    QTest::newRow("JPEG after another extension") << 3 << "/s/brief.png"
                                                  << "/s/brief.png.jpg" << 4;
    QTest::newRow("TIFF - mehrseitig") << 4 << "/s/akte"
                                       << "/s/akte.tif" << 6;
    QTest::newRow("PNG") << 5 << "/s/a.png"
                         << "/s/a.png" << 7;
    QTest::newRow("no filter") << 9 << "/s/a"
                               << "/s/a" << 10;
    QTest::newRow("cancelled") << 1 << ""
                               << "" << 10;
}

void TestFrmVxPersBeteiligungDok::fileTransferTargets()
{
    QFETCH(int, filterIndex);
    QFETCH(QString, chosen);
    QFETCH(QString, fileName);
    QFETCH(int, formatCode);
    // Static, so it needs no fixture and these rows have no database kind.
    const ScanFileTarget target = TFrmVxPersBeteiligungDok::FileTransferTarget(
        TFrmVxPersBeteiligungDok::FileTransferFilter, filterIndex, chosen, ScanFileFormats());
    QCOMPARE(target.fileName, fileName);
    QCOMPARE(target.formatCode, formatCode);
    // ".bmp" is added only when the name does not already end in it, in any case.
    QCOMPARE(TFrmVxPersBeteiligungDok::BitmapFileName("brief"), QStringLiteral("brief.bmp"));
    QCOMPARE(TFrmVxPersBeteiligungDok::BitmapFileName("brief.BMP"), QStringLiteral("brief.BMP"));
}

// A double click on a document that has no file, or whose file is gone, says so and opens
// nothing.
void TestFrmVxPersBeteiligungDok::documentWithoutFileSaysWhy()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBeteiligungDok *form = open(dbKind, false);
    QStringList opened;
    // Records paths instead of opening files; the scope guard resets the opener on any exit,
    // including a failing comparison.
    CDocumentLauncher::SetOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    const auto restore = qScopeGuard([] { CDocumentLauncher::SetOpener({}); });
    // Aims at the centre of the first row's first cell.
    const auto doubleClickFirstRow = [form] {
        CDbGrid *grid = form->grdBetDokUebersicht;
        // A double click: the first click, then the second one.
        const QPoint row = grid->visualRect(grid->model()->index(0, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
    };
    restrictToPerson(form, 1);
    // Document 1 was written without a path, so the double click gives NoFileText.
    QCOMPARE(form->DocumentTable()->RecordCount(), 1);
    {
        MessageTexts boxes;
        doubleClickFirstRow();
        QCOMPARE(boxes.texts, QStringList{TFrmVxPersBeteiligungDok::NoFileText});
    }
    const QString gone = m_dir->filePath(QStringLiteral("weg.pdf"));
    // Points the document at a file never created, so FileMissingText names that path.
    QVERIFY(m_app->exec({QStringLiteral("UPDATE VxPersBeteiligungDok SET VxPersBetDokPfad = '%1' "
                                        "WHERE VxPersBetDokId = 1")
                             .arg(gone)}));
    form->DocumentTable()->Reopen();
    {
        MessageTexts boxes;
        doubleClickFirstRow();
        QCOMPARE(boxes.texts, QStringList{TFrmVxPersBeteiligungDok::FileMissingText.arg(gone)});
    }
    // Neither double click reached the opener.
    QVERIFY(opened.isEmpty());
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersBeteiligungDok)
#include "tst_tfrmvxpersbeteiligungdok.moc"
