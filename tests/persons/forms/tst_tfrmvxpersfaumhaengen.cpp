/*
 * Tests a form that moves financial records (depot and loan accounts, notes, follow-ups) between
 * two persons shown side by side in two trees, using the database kinds that
 * VxTestDatabases::addRows supplies or SQLite alone. Each test calls open, which builds a fresh
 * PersonsFormsFixture with six schemas, registers the table classes, writes a fixed set of rows
 * and shows the form either standalone or through the main window's menu. Tests then drive the
 * form through ShowPerson, FocusNode and its buttons. They check the database with count and the
 * trees through Model, GroupIndex and NotMoved. Modal windows such as the result message box and
 * the person search are answered by VxMessageBoxAnswer and VxModalDriver, and cleanup tears
 * everything down after each test.
 */
#include "CDbGrid.h"
#include "PersonsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPersFAUmhaengen.h"
#include "persons/forms/TFrmVxPersonSuchen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

// Moving financial data between persons: the buttons by the focused node and the other side's
// person, a depot moving with its holdings and transactions (both owners' tax years marked),
// every note of a group, a refused record named while the rest moves.
class TestFrmVxPersFAUmhaengen : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void groupsOfRegisteredClassesOnly();
    void buttonsFollowTheNodeAndTheOtherPerson();
    void depotMovesWithItsHoldings_data() { VxTestDatabases::addRows(); }
    void depotMovesWithItsHoldings();
    void moveAllNotes_data() { VxTestDatabases::addRows(); }
    void moveAllNotes();
    void refusedRecordIsNamed_data() { VxTestDatabases::addRows(); }
    void refusedRecordIsNamed();
    void namesLookedUpOncePerKey();
    void choosePersonsThroughTheSearch_data() { VxTestDatabases::addRows(); }
    void choosePersonsThroughTheSearch();

private:
    // The form on the fixture's data: standalone, or opened from the main window's menu.
    TFrmVxPersFAUmhaengen *open(const QString &dbKind, bool fromMainWindow = false);
    // Returns the query's first value as an int, used both for COUNT(*) queries and for
    // single-column selects such as the owning person id of one account.
    int count(const QString &sql) { return m_app->value(sql).toInt(); }

    std::unique_ptr<PersonsFormsFixture> m_app;
    // QPointer, so it reads null once the widget is gone and cleanup's delete then does nothing.
    QPointer<TFrmVxPersFAUmhaengen> m_form;
    // Set only when open is called with fromMainWindow; otherwise it stays null.
    QPointer<TFrmVxMain> m_main;
};

// The two widgets are deleted before the fixture is reset, so the fixture is released last.
void TestFrmVxPersFAUmhaengen::cleanup()
{
    delete m_form.data();
    delete m_main.data();
    m_app.reset();
}

// Persons 1 and 2; person 1 with depot 100 (two holdings, a transaction), loan account 200,
// notes 1 to 3 (kinds 1, 1, 2), a follow-up of its own (1) and one of a contract (2).
TFrmVxPersFAUmhaengen *TestFrmVxPersFAUmhaengen::open(const QString &dbKind, bool fromMainWindow)
{
    // Employee user with all rights; the schema list holds every table the seed rows and the
    // groups touch.
    m_app = std::make_unique<PersonsFormsFixture>(
        dbKind, true, AuthRight::All,
        QList<CDbSchema>{PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                         AssetsDbSchema(), LoansDbSchema(), SecuritiesDbSchema()});
    // Classes are registered before the form is created; groupsOfRegisteredClassesOnly shows that
    // only groups whose classes are registered appear.
    RegisterPersonTableClasses();
    RegisterFollowUpTableClasses();
    RegisterSecuritiesTableClasses();
    RegisterPersSecuritiesTableClasses();
    RegisterLoanTableClasses();
    // Follow-up 2 carries a contract reference (type 3, id 1), which is why the WVL group of
    // person 1 counts only follow-up 1.
    if (!m_app->exec(
            {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
             "(1, 'Anders', 'Anna'), (2, 'Brandt', 'Bernd')",
             "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPKursupdate) VALUES (10, 'Fonds', 0)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
             "VxPersKtoFremd) VALUES (100, 1, 2, 'D-100', 0), (200, 1, 4, 'K-200', 0)",
             "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
             "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 100, 10, 0, 0), "
             "(2, 100, 10, 0, 0)",
             "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
             "VxPersWPUmsatzDatum, VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
             "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, VxPersWPUmsatzImportiert) "
             "VALUES (1, 1, '2022-05-02', 10, 1000, 0, 0, 0)",
             "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, VxPersNotizArt, "
             "VxPersNotizBetreff, VxPersNotizDatum) VALUES (1, 1, 1, 'Erste', '2024-01-01'), "
             "(2, 1, 1, 'Zweite', '2024-01-02'), (3, 1, 2, 'Dritte', '2024-01-03')",
             "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLPersId, "
             "VxBenutzerWVLDatumVon, VxBenutzerWVLArtId, VxBenutzerWVLBetreff, "
             "VxBenutzerWVLBetTyp, VxBenutzerWVLBetId) VALUES "
             "(1, 1, '2024-02-01', 2, 'Anruf', NULL, NULL), "
             "(2, 1, '2024-02-01', 5, 'Ablauf', 3, 1)"}))
        qFatal("data not written");
    // The menu path returns the form via qobject_cast, so m_form is null if the menu opens
    // something else, and SetRightsApplied is not called on this path.
    if (fromMainWindow) {
        m_main = VxMainWindow::create();
        m_form = qobject_cast<TFrmVxPersFAUmhaengen *>(
            VxMainWindow::openFromMenu(m_main, "mnuFAUmhaengen"));
        return m_form;
    }
    m_form = new TFrmVxPersFAUmhaengen;
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

void TestFrmVxPersFAUmhaengen::groupsOfRegisteredClassesOnly()
{
    TFrmVxPersFAUmhaengen *form = open(VxTestDatabases::SQLite);
    // Deposits, building society, insurance, funds, real estate, other assets and income wait
    // for their classes; exemption orders for their table.
    QCOMPARE(form->ShownGroups(), (QStringList{"Depot", "Kredit", "Notiz", "WVL"}));
    QCOMPARE(form->windowTitle(), QStringLiteral("Finanzdaten umhängen"));
    // The first argument is the side (0 left, 1 right), the second the person id.
    form->ShowPerson(0, 1);
    QCOMPARE(form->GroupTable(0, "Depot")->RecordCount(), 1);
    QCOMPARE(form->GroupTable(0, "Kredit")->RecordCount(), 1);
    QCOMPARE(form->GroupTable(0, "Notiz")->RecordCount(), 3);
    // Only the follow-up that belongs to no contract.
    QCOMPARE(form->GroupTable(0, "WVL")->RecordCount(), 1);
    QVERIFY(form->GroupIndex(0, QStringLiteral("Notizen")).isValid());
    // The "Notizen" node has one child per note: notes 1, 2 and 3 give 3 rows.
    QCOMPARE(form->Model(0)->rowCount(form->GroupIndex(0, QStringLiteral("Notizen"))), 3);
}

void TestFrmVxPersFAUmhaengen::buttonsFollowTheNodeAndTheOtherPerson()
{
    TFrmVxPersFAUmhaengen *form = open(VxTestDatabases::SQLite);
    form->ShowPerson(0, 1);
    // RecordIndex looks up a node by side, group caption and record id, here note 1.
    const QModelIndex note = form->RecordIndex(0, QStringLiteral("Notizen"), 1);
    QVERIFY(note.isValid());
    // No person on the other side: nothing.
    form->FocusNode(0, note);
    QVERIFY(!form->cmdPers1ToPers2->isEnabled());
    QVERIFY(!form->cmdAllPers1ToPers2->isEnabled());
    form->ShowPerson(1, 2);
    QVERIFY(form->cmdRefreshPers2->isEnabled());
    form->FocusNode(0, note);
    // A record node enables only the single move; a group or person node enables only the move of
    // everything.
    QVERIFY(form->cmdPers1ToPers2->isEnabled());
    QVERIFY(!form->cmdAllPers1ToPers2->isEnabled());
    form->FocusNode(0, form->GroupIndex(0, QStringLiteral("Notizen")));
    QVERIFY(!form->cmdPers1ToPers2->isEnabled());
    QVERIFY(form->cmdAllPers1ToPers2->isEnabled());
    form->FocusNode(0, form->PersonIndex(0));
    QVERIFY(!form->cmdPers1ToPers2->isEnabled());
    QVERIFY(form->cmdAllPers1ToPers2->isEnabled());
    // Person 2 has nothing to move: an empty group and the person row give no "<<".
    form->FocusNode(1, form->GroupIndex(1, QStringLiteral("Notizen")));
    QVERIFY(!form->cmdAllPers2ToPers1->isEnabled());
    form->FocusNode(1, form->PersonIndex(1));
    QVERIFY(!form->cmdAllPers2ToPers1->isEnabled());
}

void TestFrmVxPersFAUmhaengen::depotMovesWithItsHoldings()
{
    QFETCH(QString, dbKind);
    TFrmVxPersFAUmhaengen *form = open(dbKind);
    // Switches on the global PrmEstAutoGen parameter before the move; the tax-year rows checked at
    // the end of this test are expected with it set.
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    form->ShowPerson(0, 1);
    form->ShowPerson(1, 2);
    form->FocusNode(0, form->RecordIndex(0, QStringLiteral("Depotkonten"), 100));
    form->cmdPers1ToPers2->click();
    // A plain select through count: 2 means account 100 now belongs to person 2.
    QCOMPARE(count("SELECT VxPersKtoPersId FROM VxPersKto WHERE VxPersKtoId = 100"), 2);
    // Holdings and transactions hang on the account and go with it.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersWertpapier WHERE VxPersWPKtoId = 100"), 2);
    // Still exactly one transaction: it moved with its holding, neither copied nor deleted.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersWertpapierUmsatz"), 1);
    // Both trees are rebuilt after the move: one depot on the right, none on the left.
    QCOMPARE(form->Model(1)->rowCount(form->GroupIndex(1, QStringLiteral("Depotkonten"))), 1);
    QCOMPARE(form->Model(0)->rowCount(form->GroupIndex(0, QStringLiteral("Depotkonten"))), 0);
    QVERIFY(form->NotMoved().isEmpty());
    // The account class marked the tax years of the new and the previous owner.
    for (int person : {1, 2})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM VxPersEStVeranlagung WHERE "
                                      "VxPersEStVeranlPersId = %1")
                           .arg(person)) > 0,
                 qPrintable(QString::number(person)));
}

void TestFrmVxPersFAUmhaengen::moveAllNotes()
{
    QFETCH(QString, dbKind);
    TFrmVxPersFAUmhaengen *form = open(dbKind);
    form->ShowPerson(0, 1);
    form->ShowPerson(1, 2);
    form->FocusNode(0, form->GroupIndex(0, QStringLiteral("Notizen")));
    form->cmdAllPers1ToPers2->click();
    // All three notes move, kind 2 as well as kind 1.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 2"), 3);
    // The other groups stay.
    QCOMPARE(count("SELECT VxPersKtoPersId FROM VxPersKto WHERE VxPersKtoId = 200"), 1);
    QCOMPARE(form->Model(1)->rowCount(form->GroupIndex(1, QStringLiteral("Notizen"))), 3);
    // "<<" on person 2 brings everything back.
    form->FocusNode(1, form->PersonIndex(1));
    form->cmdAllPers2ToPers1->click();
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 1"), 3);
}

// A record that cannot be written (here: deleted meanwhile by another user) is named; the
// other records of the group still move.
void TestFrmVxPersFAUmhaengen::refusedRecordIsNamed()
{
    QFETCH(QString, dbKind);
    TFrmVxPersFAUmhaengen *form = open(dbKind);
    form->ShowPerson(0, 1);
    form->ShowPerson(1, 2);
    // Deleted after both sides were shown, so the left tree still lists note 2 when the move runs.
    QVERIFY(m_app->exec({"DELETE FROM VxPersNotiz WHERE VxPersNotizId = 2"}));
    form->FocusNode(0, form->GroupIndex(0, QStringLiteral("Notizen")));
    // Answers the report box with OK and keeps its text for the checks below.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->cmdAllPers1ToPers2->click();
    // Three notes minus the deleted one: 2 reach person 2.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 2"), 2);
    QCOMPARE(form->NotMoved().size(), 1);
    QVERIFY(form->NotMoved().constFirst().startsWith(QStringLiteral("Notizen: ")));
    QVERIFY(ok.text().startsWith(TFrmVxPersFAUmhaengen::NotMovedText));
    QVERIFY(ok.text().contains(form->NotMoved().constFirst()));
}

void TestFrmVxPersFAUmhaengen::namesLookedUpOncePerKey()
{
    TFrmVxPersFAUmhaengen *form = open(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"INSERT INTO VxNotizart (VxNotizartId, VxNotizartBez) VALUES "
                         "(901, 'Telefonat'), (902, 'Brief')",
                         "UPDATE VxPersNotiz SET VxPersNotizArt = 901 WHERE VxPersNotizId < 3",
                         "UPDATE VxPersNotiz SET VxPersNotizArt = 902 WHERE VxPersNotizId = 3"}));
    // LookupQueries is read as a difference, since opening the form may already have run look-ups.
    const int before = form->LookupQueries();
    form->ShowPerson(0, 1);
    CDbTable *notes = form->GroupTable(0, "Notiz");
    QVERIFY(notes->Locate("VxPersNotizId", 1));
    QCOMPARE(notes->FieldByName("VxPersNotizArtBez").AsString(), QStringLiteral("Telefonat"));
    QVERIFY(notes->Locate("VxPersNotizId", 3));
    QCOMPARE(notes->FieldByName("VxPersNotizArtBez").AsString(), QStringLiteral("Brief"));
    // Two kinds of notes, one kind of follow-up: three look-ups however often rows are read.
    const int after = form->LookupQueries();
    form->cmdRefreshPers1->click();
    // Refreshing reads the rows again but adds no look-up, so the names come from a per-key cache.
    QCOMPARE(form->LookupQueries(), after);
    // At most three: kinds 901 and 902 of the notes and kind 2 of the follow-up.
    QVERIFY(after - before <= 3);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersFAUmhaengen)

// "Person auswählen/suchen" is the person picker over the waiting main window: each side keeps
// the person chosen for it, and a search ended with "Abbruch" changes nothing.
void TestFrmVxPersFAUmhaengen::choosePersonsThroughTheSearch()
{
    QFETCH(QString, dbKind);
    // Opened through the main window, so the search can be checked to disable it while it waits.
    TFrmVxPersFAUmhaengen *form = open(dbKind, true);
    QVERIFY(form);
    // Builds one driver handler per search: an empty name presses "Abbruch", any other name
    // searches and takes the single hit.
    const auto choose = [this](const QString &name) {
        return [this, name](QWidget *window) {
            auto *search = qobject_cast<TFrmVxPersonSuchen *>(window);
            QVERIFY(search);
            QVERIFY(!m_main->isEnabled());
            QVERIFY(search->isEnabled());
            QVERIFY(search->cmdUebernehmen->isVisible());
            QVERIFY(search->cmdAbbruch->isVisible());
            if (name.isEmpty()) {
                QTest::mouseClick(search->cmdAbbruch, Qt::LeftButton);
                return;
            }
            // After Ctrl+F and typing into txtName, Ctrl+E must leave exactly one person in the
            // search's table before "Übernehmen" takes it.
            QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
            auto *edit = window->findChild<QLineEdit *>(QStringLiteral("txtName"));
            QVERIFY(edit);
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
            QCOMPARE(search->PersonTable()->RecordCount(), 1);
            QTest::mouseClick(search->cmdUebernehmen, Qt::LeftButton);
        };
    };
    // Person id shown on a side, or 0 when that side's table is closed or empty.
    const auto shown = [form](int side) {
        CDbTable *person = form->PersonTable(side);
        return person->Active() && !person->IsEmpty()
                   ? int(person->FieldByName(QStringLiteral("VxPersonId")).AsInteger())
                   : 0;
    };
    VxModalDriver driver;
    driver.add("TFrmVxPersonSuchen", choose(QStringLiteral("Anders")));
    QTest::mouseClick(form->cmdChoosePers1, Qt::LeftButton);
    QVERIFY(driver.done());
    // The main window is enabled again once the search has closed.
    QVERIFY(m_main->isEnabled());
    driver.add("TFrmVxPersonSuchen", choose(QStringLiteral("Brandt")));
    QTest::mouseClick(form->cmdChoosePers2, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(shown(0), 1);
    QCOMPARE(shown(1), 2);
    // A cancelled search on side 1 must leave both choices as they were: 1 and 2.
    driver.add("TFrmVxPersonSuchen", choose(QString()));
    QTest::mouseClick(form->cmdChoosePers1, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(shown(0), 1);
    QCOMPARE(shown(1), 2);
    QVERIFY(form->cmdRefreshPers1->isEnabled());
    QVERIFY(form->cmdRefreshPers2->isEnabled());
    // The search is gone; the chosen persons are ready for a move.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFrmVxPersonSuchen *>(window));
    form->FocusNode(0, form->RecordIndex(0, QStringLiteral("Notizen"), 1));
    form->cmdPers1ToPers2->click();
    // Note 1 now belongs to person 2, so the persons chosen through the search are the ones a move
    // uses.
    QCOMPARE(count("SELECT VxPersNotizPersId FROM VxPersNotiz WHERE VxPersNotizId = 1"), 2);
}

#include "tst_tfrmvxpersfaumhaengen.moc"
