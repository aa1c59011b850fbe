/*
 * Exercises the person form's side bar on one or both test databases: the links that open or raise
 * child forms, the partner choice and partner copy, the letter request handed to the main window,
 * writing and filing e-mail, the print XML, and comparing a person with contacts held in the
 * FakeOfficeScope store or in a folder of vCard files. Most tests start from open(), which builds
 * a fixture database with three persons, registers TstLinkedForm for two link targets, shows a
 * main window and creates a person form inside it. cleanup() deletes and unregisters all of this
 * after each test function. Modal message boxes and pickers are answered by handlers registered by
 * window class before the call that raises them, through MessageAnswers or VxModalDriver. The
 * texts they saw and the rows the form wrote are then checked, the rows with direct SQL.
 */
#include "../../persons/forms/PersonFormFixture.h"
#include "CDataSource.h"
#include "CExecWordEvent.h"
#include "CField.h"
#include "CFormRegistry.h"
#include "CSideBar.h"
#include "Clock.h"
#include "FakeOfficeStore.h"
#include "LocalOfficeStore.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxFormFixture.h"
#include "VxGoldenFile.h"
#include "VxModalDriver.h"
#include "VxSideBarSteps.h"
#include "integration/VxMsOutlSyncMgr.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxPersonKontaktWaehlen.h"
#include "integration/forms/TFrmVxPersonMailadrWaehlen.h"
#include "persons/VxPersSonst.h"
#include "persons/forms/CMailComposeWindow.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"

#include <QDomDocument>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace PersonsSchema;

namespace {

// Returns a table owned by parent, not by the caller.
CDbTable *plainTable(const QString &name, QObject *parent)
{
    // release() ends the unique pointer's ownership, and the setParent on the next line hands it
    // to the Qt parent; without that step the table would leak.
    CDbTable *table = CDbTable::CreateForTable(name, false, false).release();
    table->setParent(parent);
    table->SelectAllColumns(false);
    return table;
}

// Wraps a data set in a data source owned by owner and gives it an object name, so that tests can
// find it with findChild by that name, as the notes check does with "srcPerson".
CDataSource *namedSource(CClientDataSet *dataSet, const char *name, QObject *owner)
{
    auto *source = new CDataSource(dataSet, owner);
    source->setObjectName(QString::fromLatin1(name));
    return source;
}

// A form a link opens: its person table "srcPerson" and, for the documents form, "srcBetDok".
class TstLinkedForm : public TFrmBase
{
public:
    // Builds both tables, one over VxPerson and one over TstBetDok, and names their sources, so a
    // link that fills "srcPerson" and "srcBetDok" lands in these tables; open() creates the
    // TstBetDok table before any of these forms can be made.
    explicit TstLinkedForm(QWidget *owner) : TFrmBase(owner)
    {
        persons = plainTable(QStringLiteral("VxPerson"), this);
        documents = plainTable(QStringLiteral("TstBetDok"), this);
        // The person source becomes the form's own data source and the document source is only
        // attached; the test reads both tables through the public fields below.
        SetDataSource(namedSource(persons, "srcPerson", this));
        AttachDataSource(namedSource(documents, "srcBetDok", this));
    }
    // Read by documentsWithAndWithoutContractDocuments after the link has filtered them; both are
    // owned by the form through plainTable.
    CDbTable *persons = nullptr;
    CDbTable *documents = nullptr;
};

// Answers the message boxes in turn (Yes for a question unless told otherwise) and keeps
// their texts.
class MessageAnswers
{
public:
    // Registers six handlers for "QMessageBox" windows. Entry i of answers answers box i, and
    // boxes past the list get Yes: MessageAnswers({No}) answers the first box No and the next five
    // Yes. Boxes beyond the sixth are not handled by this object.
    explicit MessageAnswers(QList<QMessageBox::StandardButton> answers = {})
    {
        for (int i = 0; i < 6; ++i) {
            const QMessageBox::StandardButton answer =
                i < answers.size() ? answers.at(i) : QMessageBox::Yes;
            // The handler captures this, so the object has to stay alive and in place while boxes
            // may still appear; tests keep it in a block around just the calls that raise them.
            m_driver.add("QMessageBox", [this, answer](QWidget *window) {
                auto *box = qobject_cast<QMessageBox *>(window);
                texts << box->text();
                // QMessageBox::button returns null when the box has no such button, for example an
                // information box with only OK when Yes is asked for; done(Ok) then closes it so
                // the modal loop still ends.
                if (QAbstractButton *button = box->button(answer))
                    button->click();
                else
                    box->done(QMessageBox::Ok);
            });
        }
    }
    // Texts of the boxes answered so far, in the order they appeared; tests compare it whole, so
    // an extra box fails the check.
    QStringList texts;

private:
    // Holds the handlers registered in the constructor; they go with this object.
    VxModalDriver m_driver;
};

// Returns the captions of one side-bar group in row order; an empty group gives an empty list,
// which is what actionItems expects when neither letters nor mail are available.
QStringList captions(const CSideBar *bar, int group)
{
    QStringList list;
    for (int i = 0; i < bar->ItemCount(group); ++i)
        list << bar->Item(group, i).caption;
    return list;
}

} // namespace

// The person form's side bar: links, partner, letter request, e-mail with filing, and the
// print document, on both databases.
class TestFrmVxPersonLinks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function, so each test starts without the previous one's
    // windows, registrations and database.
    void cleanup();

    void actionItems_data();
    void actionItems();
    // Supplies the dbKind rows that the test fetches, one per test database.
    void linksBringOpenFormsToFrontAndRefuseBusyPersons_data() { VxTestDatabases::addRows(); }
    void linksBringOpenFormsToFrontAndRefuseBusyPersons();
    void documentsWithAndWithoutContractDocuments_data();
    void documentsWithAndWithoutContractDocuments();
    void partnerShowsTheSpousesAndOffersTheRelationOnce_data() { VxTestDatabases::addRows(); }
    void partnerShowsTheSpousesAndOffersTheRelationOnce();
    void partnerCopyTakesOnlyStandardFields_data() { VxTestDatabases::addRows(); }
    void partnerCopyTakesOnlyStandardFields();
    void letterRequestAndFieldValues();
    void mailAddressChoice();
    void sentMailIsFiledWithItsAttachments_data();
    void sentMailIsFiledWithItsAttachments();
    void mailNotFiled_data();
    void mailNotFiled();
    void printDocument_data();
    void printDocument();
    void contactComparisonFromThePersonForm_data() { VxTestDatabases::addRows(); }
    void contactComparisonFromThePersonForm();
    void contactDifferences_data();
    void contactDifferences();
    void contactCreatedFromThePersonIsIdentical_data();
    void contactCreatedFromThePersonIsIdentical();
    void folderListsAndImport();
    void vCardFolderContact();
    void vCardFilesWithSeveralCardsAndLongNames_data() { VxTestDatabases::addRows(); }
    void vCardFilesWithSeveralCardsAndLongNames();
    void vCardNameKeptWholeWhenAdjusted_data();
    void vCardNameKeptWholeWhenAdjusted();

private:
    TFrmVxPerson *open(const QString &dbKind, int personId = 1);
    // Runs a scalar query through the fixture; used to count the rows the form has written.
    int count(const QString &sql) { return m_app->count(sql); }

    // Created by open() or directly by a test and reset in cleanup(), so each test function gets
    // its own database.
    std::unique_ptr<PersonFormFixture> m_app;
    // Holds the FakeOfficeScope store and mail sender that tests configure; reset in cleanup()
    // before the fixture.
    std::unique_ptr<FakeOfficeScope> m_office;
    // A QPointer, so cleanup() deletes nothing when the main window is already gone or was never
    // made, as in actionItems.
    QPointer<TFrmVxMain> m_main;
};

// Tears down in a fixed order: compose windows, then the main window with its child forms, then
// the registered form classes and the letter generator, and last the office scope and the fixture.
void TestFrmVxPersonLinks::cleanup()
{
    // Mail compose windows are found among the application's top-level widgets and deleted first,
    // whichever form opened them.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<CMailComposeWindow *>(window))
            delete window;
    delete m_main.data();
    // Removes the form classes a test may have registered, so a registered TstLinkedForm does not
    // carry into the next test.
    for (const QString &name :
         {QStringLiteral("TFrmVxPersBeteiligungDok"), QStringLiteral("TFrmVxPersAuswertungen"),
          QStringLiteral("TFrmVxPersFinanzanlagen")})
        UnregisterFormClass(name);
    // An empty generator undoes SetLetterGenerator from actionItems or
    // letterRequestAndFieldValues; the latter's lambda refers to a list local to that test.
    TFrmVxMain::SetLetterGenerator({});
    m_office.reset();
    m_app.reset();
}

// Sets up one test: a fixture on dbKind, an office scope, the integration forms, persons 1 to 3
// (the first two sharing a last name) and a TstBetDok table with two rows, one of them null in
// both contract columns. It then registers TstLinkedForm, builds and shows the main window,
// creates the person form as its child and opens personId. A personId of 0 or less opens no
// person, which tests use to write their own rows before opening person 1.
TFrmVxPerson *TestFrmVxPersonLinks::open(const QString &dbKind, int personId)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    m_office = std::make_unique<FakeOfficeScope>();
    RegisterIntegrationForms();
    // Any failing write stops the whole run with qFatal, because no test can work without these
    // rows.
    if (!m_app->addPerson(1, QStringLiteral("Meier"), QStringLiteral("Anna")) ||
        !m_app->addPerson(2, QStringLiteral("Meier"), QStringLiteral("Bernd")) ||
        !m_app->addPerson(3, QStringLiteral("Schulz"), QStringLiteral("Clara")) ||
        !m_app->exec({"CREATE TABLE TstBetDok (TstBetDokId INTEGER PRIMARY KEY, "
                      "VxPersBetDokBetTyp INTEGER, VxPersBetDokBetId INTEGER)",
                      "INSERT INTO TstBetDok VALUES (1, NULL, NULL)",
                      "INSERT INTO TstBetDok VALUES (2, 8, 4)"}))
        qFatal("fixture rows not written");
    // The documents link and the financial-assets link both open TstLinkedForm, so tests can read
    // which rows the link selected.
    for (const QString &name :
         {QStringLiteral("TFrmVxPersBeteiligungDok"), QStringLiteral("TFrmVxPersFinanzanlagen")})
        RegisterFormClass(name,
                          [](QWidget *owner) -> TFrmBase * { return new TstLinkedForm(owner); });
    m_main = new TFrmVxMain;
    // No confirmation on close, so deleting the main window in cleanup() raises no question.
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *form = static_cast<TFrmVxPerson *>(m_main->CreateChildByClassName("TFrmVxPerson"));
    form->SetRightsApplied(true);
    form->ShowForm();
    if (personId > 0)
        form->OpenPerson(personId);
    return form;
}

// --- side bar ----------------------------------------------------------------------------------

void TestFrmVxPersonLinks::actionItems_data()
{
    // generator: a letter generator is installed; sending: a mail sender is available; actions:
    // the expected captions of the action group, in order.
    QTest::addColumn<bool>("generator");
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("letters and e-mail")
        << true << true << QStringList{"Anschreiben / Dokument erzeugen", "eMail schreiben"};
    QTest::newRow("letters only") << true << false
                                  << QStringList{"Anschreiben / Dokument erzeugen"};
    QTest::newRow("e-mail only") << false << true << QStringList{"eMail schreiben"};
    // With neither available, the action group still exists but holds no items.
    QTest::newRow("neither: the group stays") << false << false << QStringList();
}

void TestFrmVxPersonLinks::actionItems()
{
    QFETCH(bool, generator);
    QFETCH(bool, sending);
    QFETCH(QStringList, actions);
    // No open() here: the form is built on its own on SQLite, without a main window or a person,
    // since only its side bar is read.
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::SQLite);
    m_office = std::make_unique<FakeOfficeScope>();
    // With no contacts in the store, the contact comparison item is not among the actions, so the
    // expected lists hold at most the letter and mail items.
    m_office->store->hasContacts = false;
    // Clearing the mail sender is what drops the mail item.
    if (!sending)
        SetMailSenderOverride(nullptr);
    if (generator)
        TFrmVxMain::SetLetterGenerator([](TFrmBase *, const VxFrmNotifyExecWrd &) {});
    TFrmVxPerson form;
    QCOMPARE(form.sbrPersonLinks->GroupCaption(0), QStringLiteral("Links"));
    QCOMPARE(captions(form.sbrPersonLinks, 0),
             (QStringList{"Partner", "Notizen / Kontakte", "Wiedervorlagen", "Dokumente",
                          "Finanzanlagen,        Einnahmen / Ausgaben", "Auswertungen",
                          "Schnittstellen (Export)"}));
    // Both groups exist in every row, including the one with no actions.
    QCOMPARE(form.sbrPersonLinks->GroupCount(), 2);
    QCOMPARE(form.sbrPersonLinks->GroupCaption(1), QStringLiteral("Aktionen"));
    QCOMPARE(captions(form.sbrPersonLinks, 1), actions);
    if (actions.isEmpty()) {
        // Its caption is the bar's last row.
        QListWidget *list = form.sbrPersonLinks->List();
        QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("Aktionen"));
        return;
    }
    // Each item runs its own action whatever was removed before it.
    const int first = form.sbrPersonLinks->Item(1, 0).data.toInt();
    // The item's data is the action id, not a position: in the "e-mail only" row the mail item is
    // first and still carries ActMail.
    QCOMPARE(first, generator ? int(TFrmVxPerson::ActLetter) : int(TFrmVxPerson::ActMail));
}

void TestFrmVxPersonLinks::linksBringOpenFormsToFrontAndRefuseBusyPersons()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    // Looked up anew on each call, so the counts below show whether a second notes form was made.
    auto notesForms = [form] {
        QList<TFrmBase *> list;
        form->GetChildForms(QStringLiteral("TFrmVxPersNotizen"), list);
        return list;
    };
    form->RunLinkAction(TFrmVxPerson::ActNotes);
    QCOMPARE(notesForms().size(), 1);
    auto *notes = qobject_cast<TFrmVxPersNotizen *>(notesForms().first());
    QVERIFY(notes);
    // The notes form's "srcPerson" table is filtered to the current person: exactly one row,
    // person 1.
    CDbTable *shown = qobject_cast<CDbTable *>(
        notes->findChild<CDataSource *>(QStringLiteral("srcPerson"))->DataSet());
    QCOMPARE(shown->RecordCount(), 1);
    QCOMPARE(shown->FieldByName(PersonId).AsInteger(), 1);
    // The second click finds the open form.
    form->RunLinkAction(TFrmVxPerson::ActNotes);
    QCOMPARE(notesForms().size(), 1);
    // The existing notes window becomes the active sub-window instead of a second one opening.
    QCOMPARE(m_main->MdiArea()->activeSubWindow(), notes->SubWindow());

    // Busy: every link but "Partner" answers with the message; nothing opens.
    form->PersonTable()->Edit();
    {
        // Two links while the person table is being edited give two busy messages and open no
        // form; the follow-up form check below confirms it.
        MessageAnswers answers;
        form->RunLinkAction(TFrmVxPerson::ActFollowUps);
        form->RunLinkAction(TFrmVxPerson::ActExport);
        QCOMPARE(answers.texts, QStringList(2, TFrmVxPerson::BusyText));
    }
    QList<TFrmBase *> followUps;
    form->GetChildForms(QStringLiteral("TFrmVxBenutzerWVL"), followUps);
    QVERIFY(followUps.isEmpty());
    // Cancel leaves the edit state, so the later links get past the busy check.
    form->PersonTable()->Cancel();

    // A link to a form that is not there (evaluations) gives the main window's message after
    // the busy check; the export on an empty table asks for a person.
    {
        MessageAnswers answers;
        form->RunLinkAction(TFrmVxPerson::ActEvaluations);
        // Exactly one box: the busy check passes now that the table is not being edited, and only
        // the main window's message about the unavailable form follows.
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts.first().contains(QStringLiteral("nicht verfügbar")));
    }
    // Person 99 does not exist, so the person table is empty and the export link asks for a person
    // instead of opening anything.
    form->OpenPerson(99);
    {
        MessageAnswers answers;
        form->RunLinkAction(TFrmVxPerson::ActExport);
        QCOMPARE(answers.texts, QStringList{TFrmVxPerson::ChoosePersonText});
    }
}

void TestFrmVxPersonLinks::documentsWithAndWithoutContractDocuments_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("documents");
    // One pair of rows per available database: with the parameter "1" both TstBetDok rows reach
    // the linked form, with "0" only one of them does.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: PrmBetDokBeiPers on", qPrintable(kind)) << kind << "1" << 2;
        QTest::addRow("%s: PrmBetDokBeiPers off", qPrintable(kind)) << kind << "0" << 1;
    }
}

void TestFrmVxPersonLinks::documentsWithAndWithoutContractDocuments()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, parameter);
    QFETCH(int, documents);
    TFrmVxPerson *form = open(dbKind);
    // The parameter is written after open(), so ReadParameters has to run again before the link
    // uses it.
    QVERIFY(m_app->setParam(QStringLiteral("PrmBetDokBeiPers"), parameter));
    form->ReadParameters();
    form->RunLinkAction(TFrmVxPerson::ActDocuments);
    QList<TFrmBase *> list;
    form->GetChildForms(QStringLiteral("TFrmVxPersBeteiligungDok"), list);
    QCOMPARE(list.size(), 1);
    // The linked form is the TstLinkedForm that open() registered for this class name, hence the
    // cast.
    auto *linked = static_cast<TstLinkedForm *>(list.first());
    // The person table of the linked form holds just the current person.
    QCOMPARE(linked->persons->RecordCount(), 1);
    QCOMPARE(linked->documents->RecordCount(), documents);
}

// --- partner -----------------------------------------------------------------------------------

void TestFrmVxPersonLinks::partnerShowsTheSpousesAndOffersTheRelationOnce()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    // Without PrmBezTypEhe the item does nothing.
    QVERIFY(m_app->setParam(QStringLiteral("PrmBezTypEhe"), QString()));
    form->ReadParameters();
    form->RunLinkAction(TFrmVxPerson::ActPartner);
    QList<TFrmBase *> partners;
    // A partner form would be a child TFrmVxPerson; none exists.
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), partners);
    QVERIFY(partners.isEmpty());

    // Relation type 2 is now the spouse type; person 1 is linked to person 2 in the first row and
    // to person 3 in the second, where person 1 stands in the second column.
    QVERIFY(m_app->setParam(QStringLiteral("PrmBezTypEhe"), QStringLiteral("2")));
    QVERIFY(m_app->exec({"INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, "
                         "VxPersBezPersId2, VxPersBezTyp1, VxPersBezTyp2) VALUES "
                         "(1, 1, 2, 2, 2), (2, 3, 1, 2, 2)"}));
    form->ReadParameters();
    form->OpenPerson(1);
    form->RunLinkAction(TFrmVxPerson::ActPartner);
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), partners);
    QCOMPARE(partners.size(), 1);
    auto *partner = qobject_cast<TFrmVxPerson *>(partners.first());
    // The partner form keeps the id of the person whose partners it shows.
    QCOMPARE(partner->PartnerOfPersonId(), 1);
    QList<int> ids;
    VxPerson *shown = partner->PersonTable();
    // Collects every shown id and sorts it, so the check does not depend on read order: 2 comes
    // from the first relation and 3 from the second, found although person 1 is in its second
    // column.
    for (shown->First(); !shown->Eof(); shown->Next())
        ids << shown->GetId();
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{2, 3}));

    // Both already recorded as spouses: accepting asks nothing.
    {
        MessageAnswers answers;
        // CloseChildForm with result 1 is the accepting close; both shown persons already have the
        // spouse relation, so the texts stay empty.
        form->CloseChildForm(partner, 1);
        QVERIFY(answers.texts.isEmpty());
    }
    // A partner without the relation: one question, one relation, and no second question.
    QVERIFY(m_app->exec({"DELETE FROM VxPersBez WHERE VxPersBezId = 1"}));
    // Switching to person 3 and back opens person 1 again after the relation row was deleted.
    form->OpenPerson(3);
    form->OpenPerson(1);
    form->RunLinkAction(TFrmVxPerson::ActPartner);
    partners.clear();
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), partners);
    partner = qobject_cast<TFrmVxPerson *>(partners.first());
    // Person 2 is selected in the partner form; its relation to person 1 was just deleted.
    partner->OpenPerson(2);
    {
        MessageAnswers answers;
        form->CloseChildForm(partner, 1);
        // The question names the chosen partner first, then the current person, each as last name,
        // comma, first name.
        QCOMPARE(answers.texts,
                 QStringList{"Soll Person Meier, Bernd als Ehepartner von Meier, Anna "
                             "gekennzeichnet werden"});
    }
    // The default Yes wrote exactly one spouse relation between persons 1 and 2, whichever column
    // holds which id.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersBez WHERE VxPersBezTyp1 = 2 AND VxPersBezTyp2 "
                   "= 2 AND ((VxPersBezPersId1 = 1 AND VxPersBezPersId2 = 2) OR "
                   "(VxPersBezPersId1 = 2 AND VxPersBezPersId2 = 1))"),
             1);
    // Choosing the same partner again asks nothing, since the relation now exists.
    form->RunLinkAction(TFrmVxPerson::ActPartner);
    partners.clear();
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), partners);
    partner = qobject_cast<TFrmVxPerson *>(partners.first());
    partner->OpenPerson(2);
    {
        MessageAnswers answers;
        form->CloseChildForm(partner, 1);
        QVERIFY(answers.texts.isEmpty());
    }
}

void TestFrmVxPersonLinks::partnerCopyTakesOnlyStandardFields()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    // Person 1 gets two addresses, of which only the second has VxPersAdrStd 1, and one standard
    // communication row holding phone, fax, mobile, e-mail and URL.
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
         "VxPersAdrZusatz, VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES "
         "(1, 1, 'Nebenweg 1', NULL, '10115', 'Berlin', 0), "
         "(2, 1, 'Hauptstr. 5', 'Hinterhaus', '70173', 'Stuttgart', 1)",
         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTelefon, "
         "VxPersKommTelefax, VxPersKommMobil, VxPersKommEMail, VxPersKommURL, VxPersKommStd) "
         "VALUES (1, 1, '0711 1', '0711 2', '0170 3', 'anna@example.org', 'anna.example.org', "
         "1)"}));
    // The form now acts as partner form of person 1, so appending a new person asks whether to
    // copy the partner's data; MessageAnswers answers Yes.
    form->SetPartnerOfPersonId(1);
    {
        MessageAnswers answers;
        form->PersonTable()->Append();
        QCOMPARE(answers.texts, QStringList{TFrmVxPerson::CopyPartnerQuestion});
    }
    form->PersonTable()->FieldByName(PersonName).SetValue(QStringLiteral("Meier"));
    form->PersonTable()->FieldByName(PersonVorname).SetValue(QStringLiteral("Carl"));
    // The copied rows are checked under the id the new person received when posted.
    form->PersonTable()->Post();
    const int id = form->PersonTable()->GetId();
    QSqlQuery q(m_app->db());
    // Only the standard address is copied: a single row with street, addition and city of
    // Hauptstr. 5, still marked standard; the Nebenweg row is not copied.
    QVERIFY(q.exec(QStringLiteral("SELECT VxPersAdrStrasse, VxPersAdrZusatz, VxPersAdrPLZ, "
                                  "VxPersAdrOrt, VxPersAdrStd FROM VxPersAdr WHERE "
                                  "VxPersAdrPersId = %1")
                       .arg(id)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Hauptstr. 5"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Hinterhaus"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("Stuttgart"));
    QCOMPARE(q.value(4).toInt(), 1);
    QVERIFY(!q.next());
    // From the communication row only phone and fax arrive; mobile, e-mail and URL are null or
    // empty on either database, and the copied row is standard.
    QVERIFY(q.exec(QStringLiteral("SELECT VxPersKommTelefon, VxPersKommTelefax, VxPersKommMobil, "
                                  "VxPersKommEMail, VxPersKommURL, VxPersKommStd FROM VxPersKomm "
                                  "WHERE VxPersKommPersId = %1")
                       .arg(id)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("0711 1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("0711 2"));
    QVERIFY(q.value(2).isNull() || q.value(2).toString().isEmpty());
    QVERIFY(q.value(3).isNull() || q.value(3).toString().isEmpty());
    QVERIFY(q.value(4).isNull() || q.value(4).toString().isEmpty());
    QCOMPARE(q.value(5).toInt(), 1);
}

// --- letters -----------------------------------------------------------------------------------

void TestFrmVxPersonLinks::letterRequestAndFieldValues()
{
    // Filled by the generator installed below; each RequestLetter that reaches the main window
    // adds one entry.
    QList<VxFrmNotifyExecWrd> requests;
    // Opened without a person, so the template id is set before person 1 is read.
    TFrmVxPerson *form = open(VxTestDatabases::SQLite, 0);
    TFrmVxMain::SetLetterGenerator(
        [&requests](TFrmBase *, const VxFrmNotifyExecWrd &request) { requests << request; });
    QVERIFY(m_app->exec({"UPDATE VxPerson SET VxPersonMsWordConfigId = 4 WHERE VxPersonId = 1"}));
    form->OpenPerson(1);
    form->RequestLetter();
    QCOMPARE(requests.size(), 1);
    const VxFrmNotifyExecWrd &request = requests.first();
    // The request carries group 1, the template id from VxPersonMsWordConfigId and a title built
    // from last and first name.
    QCOMPARE(request.groupId, 1);
    QCOMPARE(request.templateId, 4);
    QCOMPARE(request.title, QStringLiteral("Anschreiben für Meier, Anna"));
    QVariantList groups;
    // The allowed groups are compared as an exact ordered list.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        groups << id;
    QCOMPARE(request.allowedGroups.toList(), groups);
    Variant value;
    // The callback looks up a field of the current person by column name; an unknown name leaves
    // the value null or empty.
    request.valueCallback(QStringLiteral("VxPersonVorname"), value);
    QCOMPARE(value.toString(), QStringLiteral("Anna"));
    request.valueCallback(QStringLiteral("GibtEsNicht"), value);
    QVERIFY(Var::isNullOrEmpty(value));

    // Without a current row: template 0 and an empty title still reach the main window, and
    // every value is Null.
    form->OpenPerson(99);
    form->RequestLetter();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().templateId, 0);
    QVERIFY(requests.last().title.isEmpty());
    // GetLetterFieldValue is the form's own lookup; with no current row it also gives a null or
    // empty value.
    form->GetLetterFieldValue(QStringLiteral("VxPersonVorname"), value);
    QVERIFY(Var::isNullOrEmpty(value));
}

// --- e-mail ------------------------------------------------------------------------------------

void TestFrmVxPersonLinks::mailAddressChoice()
{
    TFrmVxPerson *form = open(VxTestDatabases::SQLite);
    // The composer of the newest mail item, or null when none was opened; the item's server
    // pointer is the compose window.
    auto composer = [form]() -> CMailComposeWindow * {
        if (form->MailItems().isEmpty())
            return nullptr;
        return const_cast<CMailComposeWindow *>(
            static_cast<const CMailComposeWindow *>(form->MailItems().last().server));
    };
    // No address: nothing opens.
    form->WriteMail();
    QVERIFY(form->MailItems().isEmpty());

    // With one standard address there is no picker: the compose window opens at once, addressed to
    // it, and the mail item records person 1.
    QVERIFY(m_app->exec({"INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                         "VxPersKommEMail, VxPersKommStd) VALUES (1, 1, 'anna@example.org', 1)"}));
    form->OpenPerson(1);
    form->WriteMail();
    QCOMPARE(form->MailItems().size(), 1);
    QCOMPARE(form->MailItems().first().personId, 1);
    QCOMPARE(composer()->Mail().to, QStringList{"anna@example.org"});
    QVERIFY(composer()->isVisible());

    // Several: the picker comes first; its choice is taken, its cancel opens nothing.
    QVERIFY(m_app->exec({"INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                         "VxPersKommEMail, VxPersKommStd) VALUES (2, 1, 'a.meier@firma.example', "
                         "0)"}));
    form->OpenPerson(3);
    form->OpenPerson(1);
    VxModalDriver driver;
    QStringList shown;
    // First picker: collect every offered address, move the list to the second address and take it
    // over.
    driver.add("TFrmVxPersonMailadrWaehlen", [&shown](QWidget *window) {
        auto *picker = static_cast<TFrmVxPersonMailadrWaehlen *>(window);
        CDbTable *list = picker->GetMailDataSet();
        for (list->First(); !list->Eof(); list->Next())
            shown << list->FieldByName(QStringLiteral("Mailadresse")).AsString();
        QVERIFY(
            list->Locate(QStringLiteral("Mailadresse"), QStringLiteral("a.meier@firma.example")));
        picker->cmdUebernehmen->click();
    });
    // Second picker: closed without a choice, which the form treats as cancel.
    driver.add("TFrmVxPersonMailadrWaehlen", [](QWidget *window) { window->close(); });
    form->WriteMail();
    // Both addresses are offered in this order, and the one taken becomes the new mail's only
    // recipient.
    QCOMPARE(shown, (QStringList{"anna@example.org", "a.meier@firma.example"}));
    QCOMPARE(form->MailItems().size(), 2);
    QCOMPARE(composer()->Mail().to, QStringList{"a.meier@firma.example"});
    // This WriteMail meets the closing handler: no third mail item appears, the driver has used
    // both handlers, and the main window is enabled again after the picker.
    form->WriteMail();
    QVERIFY(driver.done());
    QCOMPARE(form->MailItems().size(), 2);
    QVERIFY(m_main->isEnabled());
}

void TestFrmVxPersonLinks::sentMailIsFiledWithItsAttachments_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("kindParam"); // PrmNotizTypEMail
    QTest::addColumn<int>("kind");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: kind 3", qPrintable(kind)) << kind << "3" << 3;
        // Unset, the note has kind 0, as a mail imported in the notes form.
        QTest::addRow("%s: kind unset", qPrintable(kind)) << kind << QString() << 0;
    }
}

void TestFrmVxPersonLinks::sentMailIsFiledWithItsAttachments()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, kindParam);
    QFETCH(int, kind);
    // Fixes the clock so the note's date can be compared exactly.
    const CFixedClock clock(QDate(2024, 6, 3));
    TFrmVxPerson *form = open(dbKind);
    // For the unset row an empty parameter is written, and the filed note gets kind 0 rather than
    // null, as checked below.
    QVERIFY(m_app->setParam(QStringLiteral("PrmNotizTypEMail"), kindParam));
    QVERIFY(m_app->exec({"INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                         "VxPersKommEMail, VxPersKommStd) VALUES (1, 1, 'anna@example.org', 1)"}));
    form->OpenPerson(1);
    // The notes form is open before sending, so the last check can see it show the new note.
    form->RunLinkAction(TFrmVxPerson::ActNotes);
    QList<TFrmBase *> list;
    form->GetChildForms(QStringLiteral("TFrmVxPersNotizen"), list);
    auto *notes = qobject_cast<TFrmVxPersNotizen *>(list.first());
    QCOMPARE(notes->NotesTable()->RecordCount(), 0);

    form->WriteMail();
    auto *composer = const_cast<CMailComposeWindow *>(
        static_cast<const CMailComposeWindow *>(form->MailItems().last().server));
    // Every byte value from 0 to 255 once, so the check proves the attachment is sent and stored
    // byte for byte.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    composer->SetSubject(QStringLiteral("Angebot"));
    composer->SetBody(QStringLiteral("Guten Tag"));
    // Filed attachment names keep only the file name for both separators: "C:\Briefe\angebot.pdf"
    // becomes "angebot.pdf" and "../liste.txt" becomes "liste.txt".
    composer->AddAttachment(QStringLiteral("C:\\Briefe\\angebot.pdf"), binary);
    composer->AddAttachment(QStringLiteral("../liste.txt"), QByteArray("eins\r\nzwei"));
    {
        MessageAnswers answers;
        // The send succeeds and asks exactly one filing question, answered Yes.
        QVERIFY(composer->Send());
        QCOMPARE(answers.texts, QStringList{TFrmVxPerson::FileMailQuestion});
    }
    // The sender received one mail whose first attachment still holds the binary data unchanged.
    QCOMPARE(m_office->sender->sent.size(), 1);
    QCOMPARE(m_office->sender->sent.first().attachments.first().data, binary);
    QSqlQuery q(m_app->db());
    // Exactly one note for person 1, with the configured kind, the subject, the clock's date and a
    // text made of recipients, body and attachment names; each list ends in a semicolon and the
    // lines are joined with CR LF.
    QVERIFY(q.exec("SELECT VxPersNotizId, VxPersNotizPersId, VxPersNotizArt, VxPersNotizBetreff, "
                   "VxPersNotizText, VxPersNotizDatum FROM VxPersNotiz"));
    QVERIFY(q.next());
    const int noteId = q.value(0).toInt();
    QCOMPARE(q.value(1).toInt(), 1);
    QVERIFY(!q.value(2).isNull());
    QCOMPARE(q.value(2).toInt(), kind);
    QCOMPARE(q.value(3).toString(), QStringLiteral("Angebot"));
    QCOMPARE(
        q.value(4).toString(),
        QStringLiteral("An: anna@example.org;\r\nGuten Tag\r\nAnhang: angebot.pdf;liste.txt;"));
    QCOMPARE(q.value(5).toDate(), QDate(2024, 6, 3));
    QVERIFY(!q.next());
    // Attachment rows come back in insertion order with their data as given; the first is marked
    // with IstDatei 0.
    QVERIFY(q.exec(QStringLiteral("SELECT VxPersNotizAnhangPfad, VxPersNotizAnhangDaten, "
                                  "VxPersNotizAnhangIstDatei FROM VxPersNotizAnhang WHERE "
                                  "VxPersNotizAnhangNotizId = %1 ORDER BY VxPersNotizAnhangId")
                       .arg(noteId)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("angebot.pdf"));
    QCOMPARE(q.value(1).toByteArray(), binary);
    QCOMPARE(q.value(2).toInt(), 0);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("liste.txt"));
    QCOMPARE(q.value(1).toByteArray(), QByteArray("eins\r\nzwei"));
    QVERIFY(!q.next());
    // The open notes form shows the note at once.
    QCOMPARE(notes->NotesTable()->RecordCount(), 1);
}

void TestFrmVxPersonLinks::mailNotFiled_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("how");
    // Four ways a mail must leave no note behind: the filing question answered No, a failing send,
    // the person form closed before sending, and a database error on the second attachment.
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *how :
             {"answer No", "send fails", "person form closed", "attachment fails"})
            QTest::addRow("%s: %s", qPrintable(kind), how) << kind << QString::fromLatin1(how);
}

void TestFrmVxPersonLinks::mailNotFiled()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, how);
    TFrmVxPerson *form = open(dbKind);
    QVERIFY(m_app->exec({"INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                         "VxPersKommEMail, VxPersKommStd) VALUES (1, 1, 'anna@example.org', 1)"}));
    form->OpenPerson(1);
    form->WriteMail();
    // A QPointer, because the compose window may be gone after Send; the "send fails" case checks
    // that it still exists.
    QPointer<CMailComposeWindow> composer = const_cast<CMailComposeWindow *>(
        static_cast<const CMailComposeWindow *>(form->MailItems().last().server));
    composer->SetSubject(QStringLiteral("Angebot"));
    composer->AddAttachment(QStringLiteral("gut.txt"), QByteArray("gut"));
    composer->AddAttachment(QStringLiteral("kaputt.bin"), QByteArray("kaputt"));
    // The trigger aborts only the insert of the "kaputt.bin" row, written with RAISE for SQLite
    // and with SIGNAL for the other database, so the first attachment's row can go in before the
    // second one fails.
    if (how == u"attachment fails") {
        // The second attachment's row is refused by the database.
        const bool sqlite = dbKind == VxTestDatabases::SQLite;
        QVERIFY(m_app->exec(
            {sqlite ? QStringLiteral(
                          "CREATE TRIGGER TstKaputt BEFORE INSERT ON VxPersNotizAnhang WHEN "
                          "NEW.VxPersNotizAnhangPfad = 'kaputt.bin' BEGIN SELECT RAISE(ABORT, "
                          "'kaputt'); END")
                    : QStringLiteral(
                          "CREATE TRIGGER TstKaputt BEFORE INSERT ON VxPersNotizAnhang FOR EACH "
                          "ROW BEGIN IF NEW.VxPersNotizAnhangPfad = 'kaputt.bin' THEN SIGNAL "
                          "SQLSTATE '45000' SET MESSAGE_TEXT = 'kaputt'; END IF; END")}));
    }
    if (how == u"send fails")
        m_office->sender->failWith = QStringLiteral("Der Server lehnt ab.");
    // Closing the sub-window removes the form later, so QTRY_VERIFY waits until no person form is
    // left in the MDI area.
    if (how == u"person form closed") {
        form->SubWindow()->close();
        QTRY_VERIFY(!m_main->MdiArea()->findChild<TFrmVxPerson *>());
    }
    // Only the first box's answer is chosen: No for "answer No", Yes otherwise.
    MessageAnswers answers({how == u"answer No" ? QMessageBox::No : QMessageBox::Yes});
    const bool sent = composer->Send();
    // Send returns false only when the sender fails; in the other three cases the mail goes out.
    QCOMPARE(sent, how != u"send fails");
    // A failed send shows the server's text in one box and keeps the composer open with both
    // attachments.
    if (how == u"send fails") {
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts.first().contains(QStringLiteral("Der Server lehnt ab.")));
        QVERIFY(composer && composer->isVisible());
        QCOMPARE(composer->Attachments().size(), 2);
    } else if (how == u"person form closed") {
        QVERIFY(answers.texts.isEmpty());
    } else if (how == u"attachment fails") {
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY(answers.texts.last().contains(QStringLiteral("kaputt")));
    }
    // In every case no note and no attachment row remain; in the attachment case that includes the
    // first attachment, whose own insert did not fail.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersNotiz"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersNotizAnhang"), 0);
}

// --- print -------------------------------------------------------------------------------------

void TestFrmVxPersonLinks::printDocument_data()
{
    QTest::addColumn<bool>("extraData");
    QTest::addColumn<QString>("golden");
    QTest::newRow("without extra data") << false << "data/print-person.xml";
    QTest::newRow("with three value columns") << true << "data/print-person-sonstiges.xml";
}

void TestFrmVxPersonLinks::printDocument()
{
    QFETCH(bool, extraData);
    QFETCH(QString, golden);
    // The logo provider returns an empty value, so the output does not depend on a logo; the scope
    // guard resets the provider even when a check leaves the test early.
    CPrintDocument::SetLogoProvider([] { return Variant(); });
    const auto resetLogo = qScopeGuard([] { CPrintDocument::SetLogoProvider({}); });
    TFrmVxPerson *form = open(VxTestDatabases::SQLite, 0);
    // Person 1 gets a birthday, VxPersonMitarbId, a customer number, a two-line hobbies text, a
    // standard address, a communication row and a relation of type 1 to person 2.
    QVERIFY(m_app->exec(
        {"UPDATE VxPerson SET VxPersonGebTag = '1970-02-03', VxPersonMitarbId = 7, "
         "VxPersonKdNummer = 'K-17', VxPersonHobbies = 'Segeln\nLesen', VxPersonAnsprache = 1 "
         "WHERE VxPersonId = 1",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrPLZ, "
         "VxPersAdrOrt, VxPersAdrStd) VALUES (1, 1, 'Hauptstr. 5', '70173', 'Stuttgart', 1)",
         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTelefon, "
         "VxPersKommEMail, VxPersKommStd) VALUES (1, 1, '0711 1', 'anna@example.org', 1)",
         "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, "
         "VxPersBezTyp1, VxPersBezTyp2) VALUES (1, 1, 2, 1, 1)"}));
    // With extraData, an extra-data type with three value columns and one row of XML field values
    // for person 1 are added; the second golden file holds the expected output for it.
    if (extraData)
        QVERIFY(m_app->exec(
            {"INSERT INTO VxSonstTyp (VxSonstTypId, VxSonstTypBez, VxSonstTypSpalten) VALUES "
             "(50, 'Fahrzeuge', 'Marke;Modell;Baujahr')",
             "INSERT INTO VxPersSonst (VxPersSonstId, VxPersSonstPersId, VxPersSonstTypId, "
             "VxPersSonstDaten) VALUES (1, 1, 50, '<?xml version=\"1.0\"?><DATA><FIELDS>"
             "<FIELD ID=\"Marke\">VW</FIELD><FIELD ID=\"Modell\">Golf</FIELD>"
             "<FIELD ID=\"Baujahr\">2019</FIELD></FIELDS></DATA>')"}));
    // Reopened so the type written above is among the form's extra-data types.
    form->ExtraDataTypes()->Reopen();
    form->OpenPerson(1);
    QString xml;
    form->GetPrintXml(xml);
    // Compared as parsed documents; the text comparison names the difference and keeps the
    // generated document.
    QFile goldenFile(QFINDTESTDATA(golden));
    QVERIFY(goldenFile.open(QIODevice::ReadOnly));
    QDomDocument expected;
    QDomDocument actual;
    QVERIFY(expected.setContent(&goldenFile));
    QVERIFY(actual.setContent(xml));
    if (actual.toString(1) != expected.toString(1)) {
        const QString difference = VxGoldenDifference(xml, QFINDTESTDATA(golden));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    // Nothing while the person is being edited.
    form->PersonTable()->Edit();
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form->PersonTable()->Cancel();
}

// --- contacts ----------------------------------------------------------------------------------

void TestFrmVxPersonLinks::contactComparisonFromThePersonForm()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    // A store of no contact type: the side bar offers the comparison, but there is no contact
    // folder to compare with.
    m_office->store->addStore(QStringLiteral("Postfach"));
    // The side bar is rebuilt after the store changed, so the comparison item is in the action
    // group.
    form->BuildSideBar();
    QVERIFY(captions(form->sbrPersonLinks, 1).contains(QStringLiteral("Abgleich mit Kontakten")));
    {
        MessageAnswers answers;
        form->SyncWithOutlook();
        QCOMPARE(answers.texts,
                 QStringList{"In Ihren Kontakten sind keine Kontaktordner vorhanden!"});
    }
    // With a default contact folder, the first comparison finds nothing, creates a contact from
    // person 1 and says that no contact was found.
    auto contacts = m_office->store->addStore(QStringLiteral("Kontakte"), OfficeItemType::Contact);
    m_office->store->setDefaultContactFolder(contacts);
    {
        MessageAnswers answers;
        form->SyncWithOutlook();
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts.first().startsWith(
            QStringLiteral("Für diese Person wurde kein Kontakt gefunden.")));
    }
    QCOMPARE(contacts->contacts().size(), 1);
    const ContactValues created = contacts->contacts().first()->values;
    QCOMPARE(created.value(ContactField::LastName), QStringLiteral("Meier"));
    // Person 1 has no birthday, so the contact carries NoBirthday() rather than a date.
    QCOMPARE(created.birthday, NoBirthday());
    {
        MessageAnswers answers;
        form->SyncWithOutlook();
        QCOMPARE(answers.texts, QStringList{"Der/Die gefundenen Kontakt(e) für diese Person "
                                            "ist/sind identisch."});
    }
    // A differing contact with a home address: imported into the person.
    contacts->contacts().first()->values.setValue(ContactField::Profession,
                                                  QStringLiteral("Architektin"));
    contacts->contacts().first()->values.setValue(ContactField::HomeAddressCity,
                                                  QStringLiteral("Ulm"));
    VxModalDriver driver;
    QStringList shown;
    // The picker shows the differing contact by last name; its birth date column is null since
    // neither side has one, and Import takes the contact's values into the person.
    driver.add("TFrmVxPersonKontaktWaehlen", [&shown](QWidget *window) {
        auto *picker = static_cast<TFrmVxPersonKontaktWaehlen *>(window);
        shown << picker->GetContactDataSet()->FieldByName(QStringLiteral("Name")).AsString();
        QVERIFY(picker->GetContactDataSet()->FieldByName(QStringLiteral("GebDatum")).IsNull());
        picker->cmdImportieren->click();
    });
    form->SyncWithOutlook();
    QVERIFY(driver.done());
    QCOMPARE(shown, QStringList{"Meier"});
    // The import wrote the profession and added an address with the contact's home city to person
    // 1.
    QCOMPARE(m_app->value("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1").toString(),
             QStringLiteral("Architektin"));
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = 1 AND VxPersAdrOrt = "
                   "'Ulm'"),
             1);

    // A failing row: the person and its rows stay as they were, with a German message.
    contacts->contacts().first()->values.setValue(ContactField::Profession,
                                                  QStringLiteral("Bauleiterin"));
    contacts->contacts().first()->values.setValue(ContactField::HomeAddressCity,
                                                  QStringLiteral("Kaputtstadt"));
    // The trigger makes inserting an address in Kaputtstadt abort, in SQLite syntax or in the
    // other database's.
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    QVERIFY(m_app->exec(
        {sqlite ? QStringLiteral("CREATE TRIGGER TstKaputt BEFORE INSERT ON VxPersAdr WHEN "
                                 "NEW.VxPersAdrOrt = 'Kaputtstadt' BEGIN SELECT RAISE(ABORT, "
                                 "'kaputt'); END")
                : QStringLiteral("CREATE TRIGGER TstKaputt BEFORE INSERT ON VxPersAdr FOR EACH ROW "
                                 "BEGIN IF NEW.VxPersAdrOrt = 'Kaputtstadt' THEN SIGNAL SQLSTATE "
                                 "'45000' SET MESSAGE_TEXT = 'kaputt'; END IF; END")}));
    // A new handler for this picker; the previous one was used by the earlier comparison, as
    // driver.done() showed.
    driver.add("TFrmVxPersonKontaktWaehlen", [](QWidget *window) {
        static_cast<TFrmVxPersonKontaktWaehlen *>(window)->cmdImportieren->click();
    });
    // The failed import leaves the comparison call as a VxError whose message begins with the
    // German text checked here.
    bool raised = false;
    try {
        form->SyncWithOutlook();
    } catch (const VxError &error) {
        raised = true;
        QVERIFY2(error.message().startsWith(QStringLiteral("Die Person konnte nicht")),
                 qPrintable(error.message()));
    }
    QVERIFY(raised);
    // Profession and address count are as after the first import, so the failed import changed
    // neither, and the person table is no longer being edited.
    QCOMPARE(m_app->value("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1").toString(),
             QStringLiteral("Architektin"));
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = 1"), 1);
    QVERIFY(!form->PersonTable()->IsEditing());
}

void TestFrmVxPersonLinks::contactDifferences_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("differs");
    // field is a contact field name looked up in AllContactFields, empty for no change; value is
    // written into that field after the contact was created from the person; differs is what
    // ContactDiffersFromPerson must return.
    QTest::newRow("as written") << ""
                                << "" << false;
    // Phone numbers compare without blanks: "07111 23" and "0711 123" both read 0711123, so they
    // count as equal.
    QTest::newRow("phone differs only in blanks") << "HomeTelephoneNumber"
                                                  << "07111 23" << false;
    QTest::newRow("phone differs") << "HomeTelephoneNumber"
                                   << "0711 124" << true;
    // E-mail addresses are compared with their case, so a contact differing only in case is
    // different.
    QTest::newRow("e-mail differs in case") << "Email1Address"
                                            << "O.Neill@Example.org" << true;
    QTest::newRow("title Firma for a private person") << "Title"
                                                      << "Firma" << true;
    // The title is compared with the person's salutation: "Frau" matches it, while "Herr" and
    // "Firma" do not.
    QTest::newRow("title equals the salutation") << "Title"
                                                 << "Frau" << false;
    QTest::newRow("other title") << "Title"
                                 << "Herr" << true;
    QTest::newRow("a business phone the person lacks") << "BusinessTelephoneNumber"
                                                       << "1" << true;
}

void TestFrmVxPersonLinks::contactDifferences()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, differs);
    TFrmVxPerson *form = open(VxTestDatabases::SQLite, 0);
    // Salutation and communication type are looked up by their names, since their ids come from
    // the database content.
    const int salutation =
        m_app->value("SELECT MIN(VxAnredeId) FROM VxAnrede WHERE VxAnredeBez = 'Frau'").toInt();
    QVERIFY(salutation > 0);
    const int privat =
        m_app->value("SELECT VxKommTypId FROM VxKommTyp WHERE VxKommTypBez = 'privat'").toInt();
    QVERIFY(privat > 0);
    // The doubled quote stores the name O'Neill; the private communication row is standard and
    // holds phone and e-mail.
    QVERIFY(m_app->exec(
        {QStringLiteral("UPDATE VxPerson SET VxPersonName = 'O''Neill', VxPersonAnredeId = %1 "
                        "WHERE VxPersonId = 1")
             .arg(salutation),
         QStringLiteral("INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                        "VxPersKommTypId, VxPersKommTelefon, VxPersKommEMail, VxPersKommStd) "
                        "VALUES (1, 1, %1, '0711 123', 'o.neill@example.org', 1)")
             .arg(privat)}));
    form->OpenPerson(1);
    auto folder = m_office->store->addStore(QStringLiteral("Kontakte"), OfficeItemType::Contact);
    m_office->store->setDefaultContactFolder(folder);
    // A manager on the FakeOfficeScope store creates one contact from the opened person in the
    // default folder.
    VxMsOutlSyncMgr manager(m_office->store);
    manager.CreateContactFromPerson(*form->PersonTable());
    QCOMPARE(folder->contacts().size(), 1);
    ContactValues &values = folder->contacts().first()->values;
    // The salutation becomes the contact's title and the private phone its home phone.
    QCOMPARE(values.value(ContactField::Title), QStringLiteral("Frau"));
    QCOMPARE(values.value(ContactField::HomeTelephoneNumber), QStringLiteral("0711 123"));
    // Sets the contact field whose name matches the row's field; with an empty field the contact
    // stays as created.
    if (!field.isEmpty())
        for (ContactField f : AllContactFields())
            if (ContactFieldName(f) == field)
                values.setValue(f, value);
    // The filter finds the contact of a name with an apostrophe.
    const QString filter = manager.BuildContactFilter(*form->PersonTable());
    // Single quotes in values are doubled inside the filter, and the folder's Restrict still finds
    // the contact with it.
    QCOMPARE(filter, QStringLiteral("[LastName]='O''Neill' AND [FirstName]='Anna'"));
    QCOMPARE(folder->Restrict(filter).size(), 1);
    QCOMPARE(manager.ContactDiffersFromPerson(
                 *form->PersonTable(), folder->contacts().first()->entryId, folder->StoreID()),
             differs);
}

void TestFrmVxPersonLinks::contactCreatedFromThePersonIsIdentical_data()
{
    QTest::addColumn<QString>("addresses");      // VALUES of VxPersAdr for person 1
    QTest::addColumn<QString>("communications"); // VALUES of VxPersKomm for person 1
    QTest::addColumn<QString>("email");          // the created contact's first e-mail
    // Subqueries that look up an address or communication type id by its name, so the rows carry
    // the types the database defines.
    const QString adr =
        QStringLiteral("(SELECT VxAdrTypId FROM VxAdrTyp WHERE VxAdrTypBez = '%1')");
    const QString komm =
        QStringLiteral("(SELECT VxKommTypId FROM VxKommTyp WHERE VxKommTypBez = '%1')");
    const QString privat = QStringLiteral("privat");
    const QString business = QStringLiteral("geschäftlich");
    // Column order follows the INSERT statements in the test; the last value is the first e-mail
    // the created contact must carry, empty where no row holds one.
    QTest::newRow("address and phone without type")
        << "(50, 1, NULL, 'Ringweg 3', '53111', 'Bonn', NULL, 1)"
        << "(60, 1, NULL, '0228 111', NULL, NULL, NULL, 1)" << QString();
    // The e-mail sits in a second, non-standard row without a type, and it still becomes the
    // contact's first e-mail.
    QTest::newRow("phone and e-mail rows without type")
        << "(50, 1, NULL, 'Ringweg 3', '53111', 'Bonn', NULL, 1)"
        << "(60, 1, NULL, '0228 111', NULL, NULL, NULL, 1), "
           "(61, 1, NULL, NULL, 'anna@example.org', 'www.meier.de', '0171 22', 0)"
        << "anna@example.org";
    QTest::newRow("private address without a city")
        << QStringLiteral("(50, 1, %1, 'Ringweg 3', '53111', NULL, 1, 1)").arg(adr.arg(privat))
        << QStringLiteral("(60, 1, %1, '0228 111', 'anna@example.org', NULL, '0171 22', 1)")
               .arg(komm.arg(privat))
        << "anna@example.org";
    // With both private and business rows, the private e-mail becomes the first.
    QTest::newRow("private and business rows")
        << QStringLiteral("(50, 1, %1, 'Ringweg 3', '53111', 'Bonn', 1, 1), "
                          "(51, 1, %2, 'Domplatz 1', '50667', 'Köln', NULL, 0)")
               .arg(adr.arg(privat), adr.arg(business))
        << QStringLiteral("(60, 1, %1, '0228 111', 'anna@example.org', NULL, NULL, 1), "
                          "(61, 1, %2, '0221 9', 'meier@firma.de', 'www.firma.de', '0171 3', 0)")
               .arg(komm.arg(privat), komm.arg(business))
        << "anna@example.org";
}

// A person with addresses and phone numbers: "Abgleich mit Kontakten" finds no contact and
// creates one from the person; the next "Abgleich mit Kontakten" finds that contact identical
// and offers no picker.
void TestFrmVxPersonLinks::contactCreatedFromThePersonIsIdentical()
{
    QFETCH(QString, addresses);
    QFETCH(QString, communications);
    QFETCH(QString, email);
    TFrmVxPerson *form = open(VxTestDatabases::SQLite, 0);
    // The rows are inserted before person 1 is opened, with ids and types taken from the data row.
    QVERIFY(m_app->exec({"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrTypId, "
                         "VxPersAdrStrasse, VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrLand, "
                         "VxPersAdrStd) VALUES " +
                             addresses,
                         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTypId, "
                         "VxPersKommTelefon, VxPersKommEMail, VxPersKommURL, VxPersKommMobil, "
                         "VxPersKommStd) VALUES " +
                             communications}));
    auto contacts = m_office->store->addStore(QStringLiteral("Kontakte"), OfficeItemType::Contact);
    m_office->store->setDefaultContactFolder(contacts);
    // Rebuilt after the contact store exists, so the caption click below finds the comparison
    // item.
    form->BuildSideBar();
    form->OpenPerson(1);
    QStringList offered;
    VxModalDriver driver;
    driver.add("TFrmVxPersonKontaktWaehlen", [&offered](QWidget *window) {
        auto *picker = static_cast<TFrmVxPersonKontaktWaehlen *>(window);
        offered << picker->GetContactDataSet()->FieldByName(QStringLiteral("Name")).AsString();
        picker->cmdAbbruch->click();
    });
    // One click on the side-bar caption, as a user would make it, with every box answered Yes;
    // returns the texts shown.
    const auto compare = [&] {
        VxMessageBoxAnswer boxes(QMessageBox::Yes);
        VxClickSideBarCaption(form->sbrPersonLinks, QStringLiteral("Abgleich mit Kontakten"));
        return boxes.texts();
    };

    // The failure message joins all texts, so an unexpected extra box can be seen.
    QStringList told = compare();
    QVERIFY2(told.size() == 1 && told.first().startsWith(QStringLiteral(
                                     "Für diese Person wurde kein Kontakt gefunden.")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(contacts->contacts().size(), 1);
    QCOMPARE(contacts->contacts().first()->values.value(ContactField::Email1Address), email);

    // The second comparison finds the created contact equal to the person: no picker, one box, no
    // second contact, and the contact has been saved only once.
    told = compare();
    QCOMPARE(offered, QStringList());
    QCOMPARE(told, QStringList{"Der/Die gefundenen Kontakt(e) für diese Person ist/sind "
                               "identisch."});
    QCOMPARE(contacts->contacts().size(), 1);
    QCOMPARE(contacts->contacts().first()->saves, 1);
}

void TestFrmVxPersonLinks::folderListsAndImport()
{
    open(VxTestDatabases::SQLite, 0);
    // A mail store whose inbox holds a contact subfolder, and a contact store with one contact
    // subfolder.
    auto mail = m_office->store->addStore(QStringLiteral("Postfach"));
    mail->addFolder(QStringLiteral("Posteingang"))
        ->addFolder(QStringLiteral("Adressen"), OfficeItemType::Contact);
    auto contacts = m_office->store->addStore(QStringLiteral("Kontakte"), OfficeItemType::Contact);
    contacts->addFolder(QStringLiteral("Kunden"), OfficeItemType::Contact);
    VxMsOutlSyncMgr manager(m_office->store);
    // GetContactFolders lists each contact folder as its path from the store name down; here that
    // is three paths, those of the contact store first.
    const QVariantList folders = manager.GetContactFolders().toList();
    QCOMPARE(folders.size(), 3);
    QCOMPARE(folders.at(0).toStringList(), (QStringList{"Kontakte"}));
    QCOMPARE(folders.at(1).toStringList(), (QStringList{"Kontakte", "Kunden"}));
    QCOMPARE(folders.at(2).toStringList(), (QStringList{"Postfach", "Posteingang", "Adressen"}));
    // FindFolder resolves such a path back to a folder.
    QVERIFY(manager.FindFolder(folders.at(2)));
    // GetFolderList gives one entry per store: the contact store with its one child, and the mail
    // store with no children, although a contact folder lies below its inbox.
    const QList<VxContactFolderEntry> list = manager.GetFolderList();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).name, QStringLiteral("Kontakte"));
    QCOMPARE(list.at(0).children.size(), 1);
    QCOMPARE(list.at(1).name, QStringLiteral("Postfach"));
    QVERIFY(list.at(1).children.isEmpty());

    // A contact matching person 1 is passed over; another becomes a person with its rows.
    ContactValues known;
    known.setValue(ContactField::LastName, QStringLiteral("Meier"));
    known.setValue(ContactField::FirstName, QStringLiteral("Anna"));
    ContactValues fresh;
    fresh.setValue(ContactField::LastName, QStringLiteral("Neu"));
    fresh.setValue(ContactField::FirstName, QStringLiteral("Nina"));
    fresh.setValue(ContactField::HomeAddressCity, QStringLiteral("Ulm"));
    fresh.setValue(ContactField::HomeTelephoneNumber, QStringLiteral("0731 1"));
    fresh.birthday = QDate(1980, 5, 6);
    // Two contacts in the contact store: one with person 1's names, and one new person with a
    // city, a phone and a birthday.
    const QString knownId = contacts->addContact(known)->entryId;
    const QString freshId = contacts->addContact(fresh)->entryId;
    const int before = count("SELECT COUNT(*) FROM VxPerson");
    // Importing the contact that matches person 1 adds no person.
    manager.ImportContact(knownId, contacts->StoreID());
    QCOMPARE(count("SELECT COUNT(*) FROM VxPerson"), before);
    // The new contact becomes exactly one person, with VxPersonMitarbId 7, a standard address in
    // its city and a communication row with its phone.
    manager.ImportContact(freshId, contacts->StoreID());
    QCOMPARE(count("SELECT COUNT(*) FROM VxPerson"), before + 1);
    const int id =
        m_app->value("SELECT VxPersonId FROM VxPerson WHERE VxPersonName = 'Neu'").toInt();
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT VxPersonMitarbId FROM VxPerson WHERE "
                                        "VxPersonId = %1")
                             .arg(id))
                 .toInt(),
             7);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = %1 AND "
                                  "VxPersAdrOrt = 'Ulm' AND VxPersAdrStd = 1")
                       .arg(id)),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersKomm WHERE VxPersKommPersId = %1 "
                                  "AND VxPersKommTelefon = '0731 1'")
                       .arg(id)),
             1);
}

void TestFrmVxPersonLinks::vCardFolderContact()
{
    TFrmVxPerson *form = open(VxTestDatabases::SQLite);
    // A temporary folder holding one vCard with person 1's names and an extra X- property.
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("anna.vcf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Meier;Anna;;;\r\nFN:Anna Meier\r\n"
               "X-TREUE:seit 2001\r\nEND:VCARD\r\n");
    file.close();
    OfficeSettings settings;
    settings.contactFolder = root.path();
    // A local store over that folder; its one contact folder is found and the person's filter
    // matches the card.
    auto store = std::make_shared<LocalOfficeStore>(settings);
    VxMsOutlSyncMgr manager(store);
    const QVariantList folders = manager.GetContactFolders().toList();
    QCOMPARE(folders.size(), 1);
    OfficeFolderPtr folder = manager.FindFolder(folders.first());
    QVERIFY(folder);
    const OfficeItemList found = folder->Restrict(manager.BuildContactFilter(*form->PersonTable()));
    QCOMPARE(found.size(), 1);
    VxPerson &person = *form->PersonTable();
    // As read from the file, the card equals person 1.
    QVERIFY(!manager.ContactDiffersFromPerson(person, found.first()->EntryID(), folder->StoreID()));
    // After the profession changes in the database and person 1 is opened again, the card differs.
    QVERIFY(
        m_app->exec({"UPDATE VxPerson SET VxPersonBeruf = 'Architektin' WHERE VxPersonId = 1"}));
    form->OpenPerson(3);
    form->OpenPerson(1);
    QVERIFY(manager.ContactDiffersFromPerson(person, found.first()->EntryID(), folder->StoreID()));
    // UpdateContactFromPerson rewrites the file: the version and the extra property stay, the
    // profession appears as ROLE, and the card equals the person again.
    manager.UpdateContactFromPerson(person, found.first()->EntryID(), folder->StoreID());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(written.contains("VERSION:3.0") && written.contains("X-TREUE:seit 2001") &&
                 written.contains("ROLE:Architektin"),
             written.constData());
    QVERIFY(!manager.ContactDiffersFromPerson(person, found.first()->EntryID(), folder->StoreID()));
}

// Every card of a file is a contact; a file that cannot be read is named once by the comparison,
// which goes on without it; a contact's name longer than the person's column is cut when it
// is taken over and still found by that person's filter.
void TestFrmVxPersonLinks::vCardFilesWithSeveralCardsAndLongNames()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    QTemporaryDir root;
    const QString longName = QStringLiteral("Langenname").repeated(15); // 150 characters
    // Writes one file into the temporary folder; a failing QVERIFY inside returns only from this
    // lambda.
    auto write = [&root](const char *name, const QByteArray &content) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Two cards in one file, a 3.0 and a 4.0 card, the second with the long last name.
    write("familie.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:Meier;Anna;;;\r\n"
                         "FN:Anna Meier\r\nEND:VCARD\r\n\r\n"
                         "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:b\r\nN:" +
                             longName.toUtf8() + ";Lena;;;\r\nFN:Lena\r\nEND:VCARD\r\n");
    // A file that is not a vCard at all.
    write("kaputt.vcf", "Hallo");
    // A card whose note holds 2 MiB of text.
    write("gross.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Gross;Greta;;;\r\nNOTE:" +
                           QByteArray(2 * 1024 * 1024, 'n') + "\r\nEND:VCARD\r\n");
    // On MariaDB the packet size is capped at 1 MiB, so the 2 MiB note cannot be sent in one
    // piece; SQLite gets no limit.
    if (m_app->isMariaDb())
        QVERIFY(m_app->limitPacketSize(1024 * 1024));
    OfficeSettings settings;
    settings.contactFolder = root.path();
    // Installs the local store as override; the manager made without arguments works on it.
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    VxMsOutlSyncMgr manager;
    const OfficeFolderPtr folder = manager.FindFolder(manager.GetContactFolders().toList().first());
    QVERIFY(folder);
    // Entry ids of the cards that the current person's filter finds.
    auto found = [&] {
        QStringList ids;
        for (const OfficeItemPtr &item :
             folder->Restrict(manager.BuildContactFilter(*form->PersonTable())))
            ids << item->EntryID();
        return ids;
    };
    // Person 1 matches the first card, whose id is the bare file name; the second card's id adds
    // "#2".
    QCOMPARE(found(), QStringList{"familie.vcf"});

    // The second card becomes a person, its name cut to the column; its filter finds it.
    manager.ImportContact(QStringLiteral("familie.vcf#2"), folder->StoreID());
    // The imported last name is cut to the first 100 of its 150 characters.
    const int lena =
        m_app->value("SELECT VxPersonId FROM VxPerson WHERE VxPersonVorname = 'Lena'").toInt();
    QVERIFY(lena > 0);
    QCOMPARE(
        m_app
            ->value(
                QStringLiteral("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = %1").arg(lena))
            .toString(),
        longName.left(100));
    // With the cut name, the filter still finds the card.
    form->OpenPerson(lena);
    QCOMPARE(found(), QStringList{"familie.vcf#2"});
    // Taken over once only: the person with the cut name is the contact's.
    manager.ImportContact(QStringLiteral("familie.vcf#2"), folder->StoreID());
    QCOMPARE(count("SELECT COUNT(*) FROM VxPerson WHERE VxPersonVorname = 'Lena'"), 1);

    // A note larger than the server takes in one piece: refused in German, no person made.
    const QString refused =
        VxErrorText([&] { manager.ImportContact(QStringLiteral("gross.vcf"), folder->StoreID()); });
    const int greta = count("SELECT COUNT(*) FROM VxPerson WHERE VxPersonVorname = 'Greta'");
    // MariaDB refuses the oversized row with a German message saying nothing changed and the data
    // is too large, and no person is made; SQLite stores the note and makes the person.
    if (m_app->isMariaDb()) {
        QVERIFY2(refused.contains(QStringLiteral("es wurde nichts geändert")) &&
                     refused.contains(QStringLiteral("Die Daten sind zu groß")),
                 qPrintable(refused));
        QCOMPARE(greta, 0);
    } else {
        QCOMPARE(refused, QString());
        QCOMPARE(greta, 1);
    }

    // The comparison names the file it could not read once, and goes on.
    form->OpenPerson(1);
    MessageAnswers answers;
    form->SyncWithOutlook();
    QCOMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts.first().startsWith(QStringLiteral("Die folgenden Kontakt-Dateien")) &&
                 answers.texts.first().count(QStringLiteral("kaputt.vcf")) == 1 &&
                 !answers.texts.first().contains(QStringLiteral("familie.vcf")),
             qPrintable(answers.texts.first()));
    QCOMPARE(answers.texts.last(), QStringLiteral("Der/Die gefundenen Kontakt(e) für diese "
                                                  "Person ist/sind identisch."));
}

void TestFrmVxPersonLinks::vCardNameKeptWholeWhenAdjusted_data()
{
    QTest::addColumn<QString>("salutation"); // given to the person after the import
    QTest::addColumn<QString>("name");       // N written back
    QTest::addColumn<QString>("shown");      // FN written back
    // The card is written with the prefix "Dr.", which does not come back: written back, the
    // prefix slot holds the salutation or stays empty, and FN is salutation, first, middle and
    // last name joined by blanks.
    QTest::newRow("no salutation") << QString() << "Öztürk-Großmann;Ayşe;Meral;;"
                                   << "Ayşe Meral Öztürk-Großmann";
    QTest::newRow("salutation Frau") << "Frau"
                                     << "Öztürk-Großmann;Ayşe;Meral;Frau;"
                                     << "Frau Ayşe Meral Öztürk-Großmann";
}

// A person imported from a card with a middle name, compared in "Abgleich mit Kontakten" and
// written back with "Kontakt anpassen": the card's name shown is built from the name parts the
// card holds, the middle name included, with the title the person's salutation gives it.
void TestFrmVxPersonLinks::vCardNameKeptWholeWhenAdjusted()
{
    QFETCH(QString, salutation);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    TFrmVxPerson *form = open(VxTestDatabases::SQLite);
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("ayse.vcf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Non-ASCII names written as UTF-8, with a middle name and a prefix.
    file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Öztürk-Großmann;Ayşe;Meral;Dr.;\r\n"
                              "FN:Dr. Ayşe Meral Öztürk-Großmann\r\nEND:VCARD\r\n")
                   .toUtf8());
    file.close();
    OfficeSettings settings;
    settings.contactFolder = root.path();
    SetOfficeStoreOverride(std::make_shared<LocalOfficeStore>(settings));
    {
        // The manager for the import lives only in this block; the later comparisons go through
        // the form.
        VxMsOutlSyncMgr manager;
        const OfficeFolderPtr folder =
            manager.FindFolder(manager.GetContactFolders().toList().first());
        QVERIFY(folder);
        manager.ImportContact(QStringLiteral("ayse.vcf"), folder->StoreID());
    }
    const int person =
        m_app->value("SELECT VxPersonId FROM VxPerson WHERE VxPersonVorname = 'Ayşe'").toInt();
    QVERIFY(person > 0);
    // The salutation is set in the database after the import, so only the write-back can carry it
    // into the card.
    if (!salutation.isEmpty())
        QVERIFY(m_app->exec({QStringLiteral("UPDATE VxPerson SET VxPersonAnredeId = (SELECT "
                                            "MIN(VxAnredeId) FROM VxAnrede WHERE VxAnredeBez = "
                                            "'%1') WHERE VxPersonId = %2")
                                 .arg(salutation)
                                 .arg(person)}));
    form->OpenPerson(person);

    VxModalDriver driver;
    QStringList offered;
    // The picker offers the card under its last name; Anpassen writes the person back into the
    // card.
    driver.add("TFrmVxPersonKontaktWaehlen", [&offered](QWidget *window) {
        auto *picker = static_cast<TFrmVxPersonKontaktWaehlen *>(window);
        offered << picker->GetContactDataSet()->FieldByName(QStringLiteral("Name")).AsString();
        picker->cmdAnpassen->click();
    });
    form->SyncWithOutlook();
    QVERIFY(driver.done());
    QCOMPARE(offered, QStringList{"Öztürk-Großmann"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // The file must hold the expected N and FN lines exactly, each between CR LF pairs.
    QVERIFY2(written.contains(QStringLiteral("\r\nN:") + name + QStringLiteral("\r\n")) &&
                 written.contains(QStringLiteral("\r\nFN:") + shown + QStringLiteral("\r\n")),
             qPrintable(written));
    // The card written back is the person's: nothing differs any more.
    MessageAnswers answers;
    form->SyncWithOutlook();
    QCOMPARE(answers.texts, QStringList{"Der/Die gefundenen Kontakt(e) für diese Person "
                                        "ist/sind identisch."});
}

// Runs the test class under the application's test main; the class is declared in this source with
// Q_OBJECT, which is why the .moc include follows.
VX_APPLICATION_TEST_MAIN(TestFrmVxPersonLinks)
#include "tst_tfrmvxperson_links.moc"
