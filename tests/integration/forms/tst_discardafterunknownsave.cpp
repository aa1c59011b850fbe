// The windows that save their record as a unit of its own or as a small unit ("Notizen /
// Kontakte", "Wiedervorlagen", "Dokumente", "Sonstige Anlagen") after a save whose COMMIT lost its
// answer with the server away, "Abbruch" and "Nein": the discard says that the data are read
// before the next action, and the side bar's entries, "Vor" and the arrow keys of a list read them
// first: refused while the server is away, and then going on from what is stored, also where the
// other adviser changed the record since. The lost COMMIT itself is told only as unknown.
#include "../../persons/forms/PersonFormFixture.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSideBarSteps.h"
#include "VxSqlTestHelpers.h"
#include "assets/AssetsSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"
#include "integration/VxPersBeteiligungDok.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxPersBeteiligungDok.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <memory>

namespace DiscardRoads {

// The refusal of a command that must read the data again first while the server is away.
const QString NotReadableNow =
    QStringLiteral("Die gespeicherten Daten können jetzt nicht gelesen werden; bitte wiederholen "
                   "Sie die Aktion, sobald die Datenbank wieder erreichbar ist.");

// The main window active again after a message box (the offscreen platform leaves it not).
void backToWindow(QWidget *main)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// The person whose window the form opened last among its child forms; 0 where none is open.
int personShownBy(TFrmBase *form)
{
    QList<TFrmBase *> persons;
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), persons);
    if (persons.isEmpty() || !persons.last()->CurrentSource())
        return 0;
    const CClientDataSet *shown = persons.last()->CurrentSource()->DataSet();
    return shown && shown->Active() && !shown->IsEmpty()
               ? int(shown->FieldByName(QStringLiteral("VxPersonId")).AsInteger())
               : 0;
}

// The persons Anders (1), Conrad (2) and Ebert (3), the documents' and the other assets' tables
// besides the person forms', and their forms registered.
class Fixture : public PersonsFormsFixture
{
public:
    Fixture()
        : PersonsFormsFixture(VxTestDatabases::MariaDB, true, AuthRight::All,
                              personFormSchemas() +
                                  QList<CDbSchema>{AssetsDbSchema(), OtherAssetsDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersNotizTableClasses();
        RegisterFollowUpTableClasses();
        RegisterDocumentTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterIntegrationForms();
        RegisterAssetsForms();
        if (!exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(1, 'Anders', 'Anna'), (2, 'Conrad', 'Carl'), (3, 'Ebert', 'Eva')"}))
            qFatal("persons not written");
    }
};

} // namespace DiscardRoads

using namespace DiscardRoads;

class TestDiscardAfterUnknownSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void notesSideBarReadsTheNoteFirst_data();
    void notesSideBarReadsTheNoteFirst();
    void followUpWindowReadsBeforeItGoesOn_data();
    void followUpWindowReadsBeforeItGoesOn();
    void personOfADocumentOrAssetAfterALostCommit_data();
    void personOfADocumentOrAssetAfterALostCommit();

private:
    // The fixture's rows and the form the menu item opens, its rows searched ("Filter",
    // "Ausführen"); none where that failed.
    TFrmBase *open(const char *menuItem, const QStringList &rows);
    // "Speichern" with the COMMIT after the statement's answer lost and the server away from
    // then on: one message, that the outcome cannot be known, and nothing more.
    void saveWithTheAnswerLost(const QByteArray &statement);
    // "Abbruch", "Nein": the discard could not read the data again and says so.
    void discardUnread();
    QString stored(const QString &sql) { return VxQueryValue(m_other, sql).toString(); }

    std::unique_ptr<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_env;
    std::unique_ptr<Fixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QSqlDatabase m_other;
};

void TestDiscardAfterUnknownSave::init()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    m_cutter = std::make_unique<VxSessionCutter>();
    m_env = std::make_unique<VxScopedEnv>();
    m_cutter->connectTestsHere(*m_env);
    m_app = std::make_unique<Fixture>();
    m_other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
}

void TestDiscardAfterUnknownSave::cleanup()
{
    {
        VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
        QCoreApplication::processEvents();
    }
    delete m_main.data();
    if (m_cutter)
        m_cutter->refuseSessions(false);
    m_other = QSqlDatabase();
    m_app.reset();
    m_env.reset();
    m_cutter.reset();
}

TFrmBase *TestDiscardAfterUnknownSave::open(const char *menuItem, const QStringList &rows)
{
    if (!m_app->exec(rows))
        return nullptr;
    TFrmBase *form = VxMainWindow::openFromMenu(m_main, menuItem);
    if (!form)
        return nullptr;
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    if (!QTest::qWaitFor([this] { return m_main->tbtnQuery->isEnabled(); }))
        return nullptr;
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    return QTest::qWaitFor([this] { return m_main->tbtnEdit->isEnabled(); }) ? form : nullptr;
}

void TestDiscardAfterUnknownSave::saveWithTheAnswerLost(const QByteArray &statement)
{
    m_cutter->onlyAfter(statement);
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    backToWindow(m_main);
    const QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")) &&
                 !told.first().contains(QStringLiteral("nichts gespeichert")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
}

void TestDiscardAfterUnknownSave::discardUnread()
{
    backToWindow(m_main);
    VxDiscardedUnread(m_main->tbtnCancel);
}

void TestDiscardAfterUnknownSave::notesSideBarReadsTheNoteFirst_data()
{
    QTest::addColumn<QString>("entry");       // of the notes' side bar
    QTest::addColumn<QString>("otherChange"); // the other adviser's, once the server is back
    QTest::addColumn<QString>("subject");     // what the entry hands on
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("person");
    const QString followUp = QStringLiteral("Wiedervorlage erzeugen/bearbeiten");
    QTest::newRow("Wiedervorlage: the note as saved")
        << followUp << QString() << QStringLiteral("Besprechung")
        << QStringLiteral("Bitte Termin geben") << 1;
    QTest::newRow("Wiedervorlage: the note changed by the other adviser since")
        << followUp
        << QStringLiteral("UPDATE VxPersNotiz SET VxPersNotizBetreff = 'Besuch (B)', "
                          "VxPersNotizText = 'Besuch vereinbart', VxPersNotizPersId = 3")
        << QStringLiteral("Besuch (B)") << QStringLiteral("Besuch vereinbart") << 3;
    QTest::newRow("Person") << QStringLiteral("Person") << QString() << QString() << QString() << 2;
}

// "Notizen / Kontakte" lists Anders's note "Anruf"; "Ändern", "Betreff" Besprechung and a text (or
// the note's person Conrad), "Speichern" with the answer lost, "Abbruch", "Nein". The entry while
// the server is away is refused and opens nothing; once it is back, it reads the note first: the
// follow-up it offers takes the note's stored subject, text and person ("Neu" in the window it
// opens), "Person" opens the stored person.
void TestDiscardAfterUnknownSave::notesSideBarReadsTheNoteFirst()
{
    QFETCH(QString, entry);
    QFETCH(QString, otherChange);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(int, person);
    auto *form = qobject_cast<TFrmVxPersNotizen *>(
        open("mnuNotizen", {"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                            "VxPersNotizDatum, VxPersNotizBetreff, VxPersNotizText) VALUES (1, 1, "
                            "'2026-12-01', 'Anruf', 'Hat angerufen')"}));
    QVERIFY(form);
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Anruf"));
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(form->NotesTable()->State(), CDataSetState::Edit);
    if (person == 2) {
        VxChooseInList(form->cboPerson, QStringLiteral("Conrad, Carl"));
    } else {
        VxRetype(form->edtBetreff, QStringLiteral("Besprechung"));
        VxRetype(form->memText, QStringLiteral("Bitte Termin geben"));
    }
    saveWithTheAnswerLost("UPDATE VxPersNotiz");
    if (QTest::currentTestFailed())
        return;
    discardUnread();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Anruf"));

    const auto give = [&] {
        backToWindow(m_main);
        VxMessageBoxAnswer boxes(QMessageBox::Ok);
        VxClickSideBarCaption(form->sbrAktionen, entry);
        return boxes.texts();
    };
    QStringList told = give();
    QVERIFY2(told.size() == 1 && told.first().startsWith(NotReadableNow + u'\n'),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QVERIFY(form->ChildForms().isEmpty());

    m_cutter->refuseSessions(false);
    if (!otherChange.isEmpty())
        QVERIFY(VxExecAll(m_other, {otherChange}));
    told = give();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    if (entry == QStringLiteral("Person")) {
        QTRY_COMPARE(personShownBy(form), person);
        return;
    }
    QList<TFrmBase *> opened;
    form->GetChildForms(TFrmVxBenutzerWVL::FormClass, opened);
    QCOMPARE(opened.size(), 1);
    auto *followUps = qobject_cast<TFrmVxBenutzerWVL *>(opened.first());
    QVERIFY(followUps);
    followUps->BringToFront();
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnNew, Qt::LeftButton);
    QTRY_COMPARE(followUps->FollowUpTable()->State(), CDataSetState::Insert);
    QCOMPARE(followUps->edtBetreff->text(), subject);
    QCOMPARE(followUps->memText->toPlainText(), text);
    QCOMPARE(
        followUps->FollowUpTable()->FieldByName(QStringLiteral("VxBenutzerWVLPersId")).AsInteger(),
        person);
    QCOMPARE(form->edtBetreff->text(), subject);
}

void TestDiscardAfterUnknownSave::followUpWindowReadsBeforeItGoesOn_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("side bar: Person") << QStringLiteral("Person");
    QTest::newRow("Vor, Zurück") << QStringLiteral("Vor");
    QTest::newRow("arrow keys in Offene Termine") << QStringLiteral("Pfeiltasten");
}

// "Wiedervorlagen" lists Anders's "Anruf" on 10.12.2026 and "Termin" on 20.12.2026; "Ändern" on
// the first, "Person" Conrad, "Speichern" with the answer lost, "Abbruch", "Nein": the window
// still shows Anders. The command while the server is away is refused and goes nowhere; once
// it is back, it reads first: "Person" opens Conrad, and the follow-up shows Conrad once the
// move comes back to it.
void TestDiscardAfterUnknownSave::followUpWindowReadsBeforeItGoesOn()
{
    QFETCH(QString, command);
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(open(
        "mnuWiedervorlagen",
        {"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLPersId, "
         "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES (1, 7, "
         "1, '2026-12-10', 1, 'Anruf'), (2, 7, 1, '2026-12-20', 1, 'Termin')"}));
    QVERIFY(form);
    VxBenutzerWVL *followUps = form->FollowUpTable();
    QTRY_COMPARE(form->OpenList()->RecordCount(), 2);
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Anruf"));
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(followUps->State(), CDataSetState::Edit);
    VxChooseInList(form->cboPerson, QStringLiteral("Conrad, Carl"));
    saveWithTheAnswerLost("UPDATE VxBenutzerWVL");
    if (QTest::currentTestFailed())
        return;
    discardUnread();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->cboPerson->currentText(), QStringLiteral("Anders, Anna"));
    QCOMPARE(stored("SELECT VxBenutzerWVLPersId FROM VxBenutzerWVL WHERE VxBenutzerWVLId = 1"),
             QStringLiteral("2"));

    // The command as the user gives it, the boxes answered "OK": their texts (a refused move in
    // the list tells once the key is through).
    const auto give = [&](bool andBack) -> QStringList {
        backToWindow(m_main);
        VxMessageBoxAnswer boxes(QMessageBox::Ok);
        if (command == QStringLiteral("Person")) {
            VxClickSideBarCaption(form->sbrLinks, command);
        } else if (command == QStringLiteral("Vor")) {
            QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
            if (andBack)
                QTest::mouseClick(m_main->tbtnPrior, Qt::LeftButton);
        } else {
            form->grdWVLOffen->setFocus();
            if (!QTest::qWaitFor(
                    [form] { return QApplication::focusWidget() == form->grdWVLOffen; }))
                return {QStringLiteral("(the list did not take the focus)")};
            QTest::keyClick(form->grdWVLOffen, Qt::Key_Down);
            QCoreApplication::processEvents();
            if (andBack)
                QTest::keyClick(form->grdWVLOffen, Qt::Key_Up);
        }
        QCoreApplication::processEvents();
        if (!andBack && !QTest::qWaitFor([&boxes] { return boxes.shown(); }))
            return {QStringLiteral("(no message)")};
        return boxes.texts();
    };
    QStringList told = give(false);
    QVERIFY2(told.size() == 1 && told.first().startsWith(NotReadableNow + u'\n'),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QVERIFY(form->ChildForms().isEmpty());
    QCOMPARE(followUps->FieldByName(QStringLiteral("VxBenutzerWVLId")).AsInteger(), 1);
    QCOMPARE(form->OpenList()->RecNo(), 1);

    m_cutter->refuseSessions(false);
    told = give(true);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    if (command == QStringLiteral("Person"))
        QTRY_COMPARE(personShownBy(form), 2);
    QTRY_COMPARE(followUps->FieldByName(QStringLiteral("VxBenutzerWVLId")).AsInteger(), 1);
    QCOMPARE(form->cboPerson->currentText(), QStringLiteral("Conrad, Carl"));
    QCOMPARE(form->OpenList()->RecordCount(), 2);
}

void TestDiscardAfterUnknownSave::personOfADocumentOrAssetAfterALostCommit_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Dokumente") << QStringLiteral("Dokumente");
    QTest::newRow("Sonstige Anlagen") << QStringLiteral("Sonstige Anlagen");
}

// "Dokumente" (or "Sonstige Anlagen") on Conrad's "Vertrag"; "Ändern", "Person" Ebert,
// "Speichern" with the answer lost: told only that the outcome is unknown. "Abbruch", "Nein":
// the data are read before the next action. "Person" while the server is away is refused; once
// it is back, it opens Ebert, as stored, and the window shows Ebert. A change saved then is
// stored with Ebert.
void TestDiscardAfterUnknownSave::personOfADocumentOrAssetAfterALostCommit()
{
    QFETCH(QString, window);
    const bool documents = window == QStringLiteral("Dokumente");
    TFrmBase *form =
        documents
            ? open("mnuDokumente",
                   {"INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, "
                    "VxPersBetDokPersId, VxPersBetDokBez) VALUES (1, 2, 'Vertrag')"})
            : open("mnuPersSonstAnlage", {"INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, "
                                          "VxPersSonstAnlPersId, VxPersSonstAnlBez) VALUES (1, 2, "
                                          "'Vertrag')"});
    QVERIFY(form);
    auto *documentForm = qobject_cast<TFrmVxPersBeteiligungDok *>(form);
    auto *assetForm = qobject_cast<TFrmVxPersSonstAnlage *>(form);
    QVERIFY(documents ? documentForm != nullptr : assetForm != nullptr);
    CDbTable *table = documents ? static_cast<CDbTable *>(documentForm->DocumentTable())
                                : static_cast<CDbTable *>(assetForm->AssetTable());
    QComboBox *person = documents ? static_cast<QComboBox *>(documentForm->cboPerson)
                                  : static_cast<QComboBox *>(assetForm->cboPerson);
    CSideBar *sideBar = documents ? documentForm->sbrAktionen : assetForm->sbrLinks;
    const QString tableName =
        documents ? QStringLiteral("VxPersBeteiligungDok") : QStringLiteral("VxPersSonstAnlage");
    const QString personColumn =
        documents ? QStringLiteral("VxPersBetDokPersId") : QStringLiteral("VxPersSonstAnlPersId");
    QTRY_COMPARE(table->RecordCount(), 1);
    QCOMPARE(person->currentText(), QStringLiteral("Conrad, Carl"));

    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(table->State(), CDataSetState::Edit);
    VxChooseInList(person, QStringLiteral("Ebert, Eva"));
    saveWithTheAnswerLost(QByteArray("UPDATE ") + tableName.toLatin1());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stored(QStringLiteral("SELECT %1 FROM %2").arg(personColumn, tableName)),
             QStringLiteral("3"));
    discardUnread();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(person->currentText(), QStringLiteral("Conrad, Carl"));

    const auto give = [&] {
        backToWindow(m_main);
        VxMessageBoxAnswer boxes(QMessageBox::Ok);
        VxClickSideBarCaption(sideBar, QStringLiteral("Person"));
        return boxes.texts();
    };
    QStringList told = give();
    QVERIFY2(told.size() == 1 && told.first().startsWith(NotReadableNow + u'\n'),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(personShownBy(form), 0);

    m_cutter->refuseSessions(false);
    told = give();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QTRY_COMPARE(personShownBy(form), 3);
    QCOMPARE(person->currentText(), QStringLiteral("Ebert, Eva"));

    // The window saves as before: the record's next change is stored, nothing of it left open.
    form->BringToFront();
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(table->State(), CDataSetState::Edit);
    VxRetype(documents ? documentForm->edtBezeichnung : assetForm->txtBez,
             QStringLiteral("Vertrag 2"));
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_COMPARE(table->State(), CDataSetState::Browse);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QVERIFY(!table->InTransaction());
    QCOMPARE(stored(QStringLiteral("SELECT CONCAT(%1, ' ', %2) FROM %3")
                        .arg(personColumn,
                             documents ? QStringLiteral("VxPersBetDokBez")
                                       : QStringLiteral("VxPersSonstAnlBez"),
                             tableName)),
             QStringLiteral("3 Vertrag 2"));
}

VX_APPLICATION_TEST_MAIN(TestDiscardAfterUnknownSave)

#include "tst_discardafterunknownsave.moc"
