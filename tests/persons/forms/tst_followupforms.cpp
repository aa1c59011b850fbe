/*
 * Drives the follow-up form on each available database kind, often with a fixed clock, and checks
 * its table, its open and done lists and the stored rows. Users, persons, notes and follow-ups are
 * seeded first through the fixture. Follow-ups reach the form in four ways: opened directly, from
 * a person form, from a note's action, and from the main window's start-up check of due dates.
 * Each test's _data rows carry the database kind, which setUp needs before anything else runs.
 * init starts the launcher and cleanup closes the forms.
 */
#include "CDbEdit.h"
#include "Clock.h"
#include "NotesFormsFixture.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "persons/VxFieldAccess.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QTest>

using namespace PersonsSchema;
using namespace FollowUpSchema;
using namespace NotesForms;

// The follow-up form beside the notes, on both databases: which follow-ups show, marking them
// done and open again, the search window, the follow-ups of the person form and of a note, and
// the start-up window of the due follow-ups.
class TestFollowUpForms : public QObject, private NotesFormsFixture
{
    Q_OBJECT

private slots:
    void init() { initLauncher(); }
    void cleanup() { closeForms(); }

    void followUpsOfActiveEmployeesOnly_data();
    void followUpsOfActiveEmployeesOnly();
    void markingDoneAndOpenAgain_data() { VxTestDatabases::addRows(); }
    void markingDoneAndOpenAgain();
    void refusedDateNamedByItsLabel_data() { VxTestDatabases::addRows(); }
    void refusedDateNamedByItsLabel();
    void searchWindow_data() { VxTestDatabases::addRows(); }
    void searchWindow();
    void followUpsOfThePersonForm_data() { VxTestDatabases::addRows(); }
    void followUpsOfThePersonForm();
    void followUpPresetsFromANote_data() { VxTestDatabases::addRows(); }
    void followUpPresetsFromANote();
    void dueFollowUpsAtStart_data();
    void dueFollowUpsAtStart();
    void followUpPersonsInNameOrder_data() { VxTestDatabases::addRows(); }
    void followUpPersonsInNameOrder();
};

// Each kind gets two rows. Unrestricted, the own, the unassigned and the colleague's follow-ups
// show; with PrmRestrictToUser set, the colleague's one drops out.
void TestFollowUpForms::followUpsOfActiveEmployeesOnly_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("restrictToUser");
    QTest::addColumn<QStringList>("subjects");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s", qPrintable(kind))
            << kind << false << QStringList{"eigen", "frei", "kollege"};
        QTest::addRow("%s, restricted to the user", qPrintable(kind))
            << kind << true << QStringList{"eigen", "frei"};
    }
}

void TestFollowUpForms::followUpsOfActiveEmployeesOnly()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, restrictToUser);
    QFETCH(QStringList, subjects);
    setUp(dbKind);
    QVERIFY(m_app->setParam(QStringLiteral("PrmRestrictToUser"), restrictToUser ? "1" : "0"));
    // User 8 is inactive, user 9 is not an employee and user 10 is an active employee; the
    // follow-ups of users 8 and 9 must not show.
    QVERIFY(
        m_app->exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
                     "BsUserActive, BsUserEmployee) VALUES (8, 'alt', 'Alt', 'A', 0, 1), "
                     "(9, 'extern', 'Extern', 'E', 1, 0), (10, 'koll', 'Kollege', 'K', 1, 1)"}));
    const QDate start(2024, 1, 15);
    addFollowUp(start, {}, 1, 7, QStringLiteral("eigen"));
    // Var::null() leaves the user empty, and such a follow-up ("frei") still shows.
    addFollowUp(start, {}, 1, Var::null(), QStringLiteral("frei"));
    addFollowUp(start, {}, 1, 8, QStringLiteral("inaktiv"));
    addFollowUp(start, {}, 1, 9, QStringLiteral("kein Mitarbeiter"));
    addFollowUp(start, {}, 1, 10, QStringLiteral("kollege"));
    TFrmVxBenutzerWVL *form = openFollowUps();
    VxBenutzerWVL *table = form->FollowUpTable();
    // Reopening twice guards against the user restriction being added once per reopen; the
    // condition count below must stay at 1.
    table->Reopen();
    table->Reopen();
    QStringList shown;
    for (table->First(); !table->Eof(); table->Next())
        shown << table->FieldByName(WVLBetreff).AsString();
    // Sorted before comparing, so the list's own row order does not matter.
    shown.sort();
    QCOMPARE(shown, subjects);
    QCOMPARE(CountConditionsOn(*table->Stmt(), TFrmVxBenutzerWVL::UserRestriction), 1);
}

void TestFollowUpForms::markingDoneAndOpenAgain()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // With today fixed at 2024-04-20, interval 2 repeats the Jan 15 start monthly up to the Apr 30
    // end: Jan 15, Feb 15, Mar 15 and Apr 15.
    const CFixedClock clock(QDate(2024, 4, 20));
    const int id = addFollowUp(QDate(2024, 1, 15), QDate(2024, 4, 30), 2, 7);
    TFrmVxBenutzerWVL *form = openFollowUps();
    form->FollowUpTable()->Reopen();
    CDbTable *open = form->OpenList();
    CDbTable *done = form->DoneList();
    QCOMPARE(listDates(open),
             (QList<QDate>{{2024, 1, 15}, {2024, 2, 15}, {2024, 3, 15}, {2024, 4, 15}}));
    QVERIFY(open->Locate(QStringLiteral("Datum"), QDate(2024, 3, 15)));
    // Marking the located date done moves it to the done list and stores one VxBenutzerWVLErl row
    // for this follow-up's id.
    form->cmdWVLOffenInErledigtClick();
    QCOMPARE(listDates(done), QList<QDate>{QDate(2024, 3, 15)});
    QCOMPARE(listDates(open).size(), 3);
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVLErl WHERE "
                                         "VxBenutzerWVLErlWVLId = %1")
                              .arg(id)),
             1);

    // A subject change renews the rows without touching what is done.
    VxBenutzerWVL *table = form->FollowUpTable();
    table->Edit();
    table->FieldByName(WVLBetreff).SetValue(QStringLiteral("geändert"));
    // Posting rebuilds both lists: the done date keeps its stored row and shows the new subject,
    // and Mar 15 stays out of the open list.
    table->Post();
    QCOMPARE(listDates(done), QList<QDate>{QDate(2024, 3, 15)});
    QCOMPARE(done->FieldByName(QStringLiteral("Betreff")).AsString(), QStringLiteral("geändert"));
    QCOMPARE(listDates(open).size(), 3);

    // Reopening acts on the current done row, so the cursor is set on it first; afterwards all
    // four dates are open and no done row is stored.
    done->First();
    form->cmdWVLErledigtZurueckClick();
    QVERIFY(done->IsEmpty());
    QCOMPARE(listDates(open).size(), 4);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVLErl"), 0);
}

void TestFollowUpForms::refusedDateNamedByItsLabel()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    addFollowUp(QDate(2024, 1, 15), {}, 1, 7);
    TFrmVxBenutzerWVL *form = openFollowUps();
    VxBenutzerWVL *table = form->FollowUpTable();
    table->Reopen();
    table->Edit();
    {
        // Collects the texts of the messages shown while it exists.
        MessageCatcher messages;
        form->edtDatumVon->setFocus();
        form->edtDatumVon->selectAll();
        // 31 February does not exist, so the value is refused: the editor keeps the typed text,
        // the field keeps 2024-01-15 and the table stays in Edit.
        QTest::keyClicks(form->edtDatumVon, "31.02.2027");
        QTest::keyClick(form->edtDatumVon, Qt::Key_Return);
        // Waits, because the message may only appear after the Return key's events have been
        // processed.
        QTRY_VERIFY(!messages.texts.isEmpty());
        // Named as the form shows the field, never by its column.
        QCOMPARE(messages.texts.constFirst(),
                 QStringLiteral("'31.02.2027' ist kein gültiger Datumswert für das Feld "
                                "'Datum von / am'."));
        QCOMPARE(form->edtDatumVon->text(), QStringLiteral("31.02.2027"));
        QCOMPARE(table->FieldByName(WVLDatumVon).AsDate(), QDate(2024, 1, 15));
        QCOMPARE(table->State(), CDataSetState::Edit);
        table->Cancel();
    }
}

void TestFollowUpForms::searchWindow()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Today is 2024-06-01, and the search window set below runs from 2024-01-01 to 2024-04-01.
    const CFixedClock clock(QDate(2024, 6, 1));
    addFollowUp(QDate(2023, 11, 10), {}, 2, 7, QStringLiteral("monatlich"));
    addFollowUp(QDate(2024, 2, 1), {}, 1, 7, QStringLiteral("einmal"));
    addFollowUp(QDate(2024, 8, 1), {}, 1, 7, QStringLiteral("später"));
    TFrmVxBenutzerWVL *form = openFollowUps();
    VxBenutzerWVL *table = form->FollowUpTable();
    table->Reopen();
    table->InitQuery();
    // In query mode the open list's data source has no data set; PostQuery attaches the open list
    // again.
    QVERIFY(!form->srcWVLOffen->DataSet());
    table->FieldByName(WVLDatumVon).SetValue(QDate(2024, 1, 1));
    table->FieldByName(WVLDatumBis).SetValue(QDate(2024, 4, 1));
    table->PostQuery();
    QCOMPARE(form->srcWVLOffen->DataSet(), form->OpenList());
    // Two follow-ups fall into the window: the monthly one from 2023-11-10 and the once-only one
    // of Feb 1. The one of Aug 1 lies after the window.
    QCOMPARE(table->RecordCount(), 2);
    // Occurrences are limited to the window and sorted by date: the monthly Jan 10, Feb 10 and Mar
    // 10 (Apr 10 is past Apr 1) and the once-only Feb 1.
    QCOMPARE(listDates(form->OpenList()),
             (QList<QDate>{{2024, 1, 10}, {2024, 2, 1}, {2024, 2, 10}, {2024, 3, 10}}));
    // "bis" shows in the example row and hides for a once-only follow-up.
    QVERIFY(table->Locate(WVLBetreff, QStringLiteral("einmal")));
    QVERIFY(form->edtDatumBis->isHidden());
    // A fresh query's example row shows the end-date field again.
    table->InitQuery();
    QVERIFY(!form->edtDatumBis->isHidden());
    table->CancelQuery();
}

void TestFollowUpForms::followUpsOfThePersonForm()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    addFollowUp(QDate(2024, 2, 1), {}, 1, 7, QStringLiteral("Annas Termin"));
    // A second follow-up for person 2, written through its own table, must not appear in person
    // 1's form.
    VxBenutzerWVL other;
    other.Reopen();
    other.Append();
    other.FieldByName(WVLDatumVon).SetValue(QDate(2024, 2, 1));
    other.FieldByName(WVLIntervallId).SetValue(1);
    other.FieldByName(WVLPersId).SetValue(2);
    other.FieldByName(WVLBetreff).SetValue(QStringLiteral("Bernds Termin"));
    other.Post();
    auto *person = new TFrmVxPerson;
    m_forms << person;
    person->SetRightsApplied(true);
    person->show();
    person->OpenPerson(1);
    // The cast checks that the returned form is the follow-up form; it is then collected for
    // cleanup.
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(person->OpenFollowUps());
    QVERIFY(form);
    m_forms << form;
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
    QCOMPARE(form->FollowUpTable()->FieldByName(WVLBetreff).AsString(),
             QStringLiteral("Annas Termin"));
    QCOMPARE(form->CallerForm(), person);
    // A new follow-up takes the person.
    form->FollowUpTable()->Append();
    // Append presets the caller's person, here 1; Cancel drops the unsaved row.
    QCOMPARE(form->FollowUpTable()->FieldByName(WVLPersId).AsInteger(), 1);
    form->FollowUpTable()->Cancel();
}

void TestFollowUpForms::followUpPresetsFromANote()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Note 5 belongs to person 2. The follow-up added below also belongs to person 2 but to no
    // note, so the form opened from the note must start empty.
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizText, VxPersNotizDatum) VALUES "
                         "(5, 2, 'Rückruf', 'Angebot besprechen', '2024-01-10')"}));
    VxBenutzerWVL other;
    other.Reopen();
    other.Append();
    other.FieldByName(WVLDatumVon).SetValue(QDate(2024, 2, 1));
    other.FieldByName(WVLIntervallId).SetValue(1);
    other.FieldByName(WVLPersId).SetValue(2);
    other.FieldByName(WVLBetreff).SetValue(QStringLiteral("ohne Notiz"));
    other.Post();
    TFrmVxPersNotizen *notes = openNotes(2);
    notes->RunAction(TFrmVxPersNotizen::ActFollowUp);
    // The follow-up action opens exactly one child form of the notes form.
    QCOMPARE(notes->ChildForms().size(), 1);
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(notes->ChildForms().first());
    QVERIFY(form);
    m_forms << form;
    VxBenutzerWVL *table = form->FollowUpTable();
    QVERIFY(table->IsEmpty());
    table->Append();
    // Append copies person 2, reference type 1 with note id 5, the note's subject and text, and
    // the test user's id.
    QCOMPARE(table->FieldByName(WVLPersId).AsInteger(), 2);
    QCOMPARE(table->FieldByName(WVLBetTyp).AsInteger(), 1);
    QCOMPARE(table->FieldByName(WVLBetId).AsInteger(), 5);
    QCOMPARE(table->FieldByName(WVLBetreff).AsString(), QStringLiteral("Rückruf"));
    QCOMPARE(table->FieldByName(WVLText).AsString(), QStringLiteral("Angebot besprechen"));
    QCOMPARE(table->FieldByName(WVLUserId).AsInteger(), PersonsFormsFixture::UserId);
    table->FieldByName(WVLDatumVon).SetValue(QDate(2024, 2, 1));
    table->FieldByName(WVLIntervallId).SetValue(1);
    table->Post();
    // After the reopen only the note's follow-up is listed; interval 1 is once-only, so its one
    // open date is Feb 1.
    table->Reopen();
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(listDates(form->OpenList()), QList<QDate>{QDate(2024, 2, 1)});
}

void TestFollowUpForms::followUpPersonsInNameOrder()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // By the calculated name as the program collates it: the title first, lower before upper
    // case, umlauts beside their base letters, equal names in the order they were read.
    QVERIFY(m_app->exec({"INSERT INTO VxTitel (VxTitelId, VxTitelBez) VALUES (90, 'Dr.')"}));
    QVERIFY(m_app->addPerson(3, QStringLiteral("Zander"), QStringLiteral("Eva")));
    QVERIFY(m_app->exec({"UPDATE VxPerson SET VxPersonTitelId = 90 WHERE VxPersonId = 3"}));
    QVERIFY(m_app->addPerson(4, QStringLiteral("Müller"), QStringLiteral("Otto")));
    QVERIFY(m_app->addPerson(5, QStringLiteral("meier"), QStringLiteral("Anna")));
    QVERIFY(m_app->addPerson(6, QStringLiteral("Schulz"), QStringLiteral("Bernd")));
    QVERIFY(m_app->addPerson(7, QStringLiteral("Abel"), QString()));
    TFrmVxBenutzerWVL *form = openFollowUps();
    VxPerson *persons = form->PersonList();
    // The person list opens on its first row.
    QCOMPARE(persons->RecNo(), 1);
    QList<int> ids;
    QStringList names;
    for (persons->First(); !persons->Eof(); persons->Next()) {
        ids << FieldInt(*persons, PersonsSchema::PersonId);
        names << persons->FieldByName(VxPerson::ConcatedName).AsString();
    }
    // Abel (7) leads and Dr. Zander (3) follows; lowercase meier (5) sorts among the capitalised
    // names; Müller (4) and Schulz (6) come later.
    QCOMPARE(ids, (QList<int>{7, 3, 5, 1, 4, 2, 6}));
    QCOMPARE(names.at(1), QStringLiteral("Dr. Zander, Eva"));
}

// With PrmWVLDays empty, only today counts; with 14, the window ends 14 days after today. Against
// the clock of 2024-05-10, May 10 and May 24 fall inside it, and May 11 and May 25 fall outside.
void TestFollowUpForms::dueFollowUpsAtStart_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("writeRight");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, due today without days", qPrintable(kind))
            << kind << "" << QDate(2024, 5, 10) << true << true;
        QTest::addRow("%s, tomorrow without days", qPrintable(kind))
            << kind << "" << QDate(2024, 5, 11) << false << true;
        QTest::addRow("%s, within 14 days", qPrintable(kind))
            << kind << "14" << QDate(2024, 5, 24) << true << true;
        QTest::addRow("%s, after 14 days", qPrintable(kind))
            << kind << "14" << QDate(2024, 5, 25) << false << true;
        QTest::addRow("%s, read right only", qPrintable(kind))
            << kind << "" << QDate(2024, 5, 10) << true << false;
    }
}

void TestFollowUpForms::dueFollowUpsAtStart()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, days);
    QFETCH(QDate, start);
    QFETCH(bool, shown);
    QFETCH(bool, writeRight);
    // The last argument grants all rights or reading only, which RightFlags reflects at the end.
    setUp(dbKind, true, writeRight ? AuthRight::All : AuthRight::Read);
    QVERIFY(m_app->setParam(QStringLiteral("PrmWVLDays"), days));
    QVERIFY(
        m_app->exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
                     "BsUserActive, BsUserEmployee) VALUES (10, 'koll', 'Kollege', 'K', 1, 1)"}));
    const CFixedClock clock(QDate(2024, 5, 10));
    addFollowUp(start, {}, 1, 7, QStringLiteral("fällig"));
    // The colleague's May 1 follow-up is past due yet never listed, because it belongs to user 10.
    addFollowUp(QDate(2024, 5, 1), {}, 1, 10, QStringLiteral("des Kollegen"));
    auto *main = new TFrmVxMain;
    m_forms << main;
    main->SetCloseConfirmation(false);
    // FormCreate runs before ShowDueFollowUps; a child form opens only when something is due
    // within the window.
    main->FormCreate();
    main->ShowDueFollowUps();
    QList<TFrmBase *> children = main->MdiChildren();
    QCOMPARE(children.size(), shown ? 1 : 0);
    if (!shown)
        return;
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(children.first());
    QVERIFY(form);
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
    // The occurrence on the last day of the window is listed.
    QCOMPARE(listDates(form->OpenList()), QList<QDate>{start});
    // Insert, edit and delete are the write flags; with read right only, none of them may be set.
    const quint8 writes = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;
    QCOMPARE(quint8(form->RightFlags() & writes), writeRight ? writes : quint8(0));
}

VX_APPLICATION_TEST_MAIN(TestFollowUpForms)
#include "tst_followupforms.moc"
