// The follow-ups' window after a lost session or a lost answer: its lists ("Offene Termine",
// "Erledigte Termine") show what the database holds, a save whose work after it fails says so,
// and what the adviser types or deletes after an unknown outcome is stored once.
#include "FormEditingFixture.h"
#include "VxApplicationTestMain.h"
#include "VxScopedEnv.h"
#include "VxSqlTestHelpers.h"
#include "persons/FollowUpSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "table/CDbRunMark.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QSqlDatabase>
#include <QTest>

using namespace FormEditing;

class TestFollowUpLists : public QObject, private FormEditing::Fixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeWindow(); }
    void followUpListsFollowWhatTheDatabaseHolds_data();
    void followUpListsFollowWhatTheDatabaseHolds();
    void followUpMarkedDoneWhileTheServerIsAway();
    void followUpListDeedsFoundDoneToldAsInformation_data();
    void followUpListDeedsFoundDoneToldAsInformation();
    void followUpStoredWhoseWorkAfterThePostFails_data();
    void followUpStoredWhoseWorkAfterThePostFails();
    void followUpChangedAfterAnUnknownOutcome_data();
    void followUpChangedAfterAnUnknownOutcome();
    void listDeedsGoOnAfterAnOutcomeWhoseMarkIsGone_data();
    void listDeedsGoOnAfterAnOutcomeWhoseMarkIsGone();
};

namespace {

// What is done to the listed follow-up: "Erledigt", "als Offen kennzeichnen", "Löschen".
enum class ListAction { Done, OpenAgain, Delete };

} // namespace

Q_DECLARE_METATYPE(ListAction)

void TestFollowUpLists::followUpListsFollowWhatTheDatabaseHolds_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<bool>("stored"); // the database holds the action afterwards
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    // The write runs in a transaction with its run's mark: its answer is lost at the COMMIT.
    QTest::newRow("Erledigt, answer lost") << ListAction::Done << Cut::CommitAnswer
                                           << QByteArray("INSERT INTO VxBenutzerWVLErl") << true;
    QTest::newRow("als Offen kennzeichnen, answer lost")
        << ListAction::OpenAgain << Cut::CommitAnswer << QByteArray("DELETE FROM VxBenutzerWVLErl")
        << true;
    QTest::newRow("Löschen, DELETE not sent")
        << ListAction::Delete << Cut::At << QByteArray("DELETE FROM VxBenutzerWVL\r\n") << false;
}

// A follow-up's date marked done, marked open again or the follow-up deleted while the session
// is lost at its one statement: the lists show what the database holds, whatever the message
// says. Told stored after the write, the date has moved (a second click finds nothing to mark
// twice); a delete refused keeps the follow-up's date listed.
void TestFollowUpLists::followUpListsFollowWhatTheDatabaseHolds()
{
    QFETCH(ListAction, action);
    QFETCH(Cut, cut);
    QFETCH(QByteArray, statement);
    QFETCH(bool, stored);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const QStringList rows{
        "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
        "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES (1, 7, '2024-01-15', 1, 'Anruf')",
        "INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, VxBenutzerWVLErlWVLId, "
        "VxBenutzerWVLErlDatum) VALUES (1, 1, '2024-01-15')"};
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
        open(VxTestDatabases::MariaDB, "mnuWiedervorlagen",
             action == ListAction::OpenAgain ? rows : rows.mid(0, 1)));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
    CDbTable *openList = form->OpenList();
    CDbTable *doneList = form->DoneList();
    const bool wasDone = action == ListAction::OpenAgain;
    QCOMPARE(openList->RecordCount(), wasDone ? 0 : 1);
    QCOMPARE(doneList->RecordCount(), wasDone ? 1 : 0);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto count = [&other](const char *table) {
        return VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    };

    arm(cutter, cut, statement);
    QStringList told;
    const QList<QMessageBox::StandardButton> answers{QMessageBox::Yes, QMessageBox::Ok};
    switch (action) {
    case ListAction::Done:
        told = clickOnListPage(m_main, form, 0, form->cmdWVLOffenInErledigt, answers);
        break;
    case ListAction::OpenAgain:
        told = clickOnListPage(m_main, form, 1, form->cmdWVLErledigtZurueck, answers);
        break;
    case ListAction::Delete: {
        VxMessageBoxAnswer box(answers);
        form->edtBetreff->setFocus();
        QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton);
        QTest::qWait(100);
        told = box.texts();
        break;
    }
    }
    cutter.disarm();
    const QString text = told.join(QStringLiteral("\n---\n"));
    QVERIFY2(cutter.cuts() == 1, qPrintable(text));
    if (stored && action != ListAction::OpenAgain)
        QVERIFY2(text.contains(QStringLiteral("gespeichert")) ||
                     text.contains(QStringLiteral("gelöscht")),
                 qPrintable(text));
    // The done row's delete is told as what it means for the follow-up.
    if (action == ListAction::OpenAgain)
        QVERIFY2(text.startsWith(QStringLiteral("Der Termin ist wieder offen.")), qPrintable(text));

    switch (action) {
    case ListAction::Done:
        QCOMPARE(count("VxBenutzerWVLErl"), 1);
        QCOMPARE(openList->RecordCount(), 0);
        QCOMPARE(doneList->RecordCount(), 1);
        // Nothing left to mark done a second time.
        QTest::mouseClick(form->cmdWVLOffenInErledigt, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(count("VxBenutzerWVLErl"), 1);
        break;
    case ListAction::OpenAgain:
        QCOMPARE(count("VxBenutzerWVLErl"), 0);
        QCOMPARE(openList->RecordCount(), 1);
        QCOMPARE(doneList->RecordCount(), 0);
        break;
    case ListAction::Delete:
        QCOMPARE(count("VxBenutzerWVL"), 1);
        QVERIFY2(!text.isEmpty(), "the refused delete is told");
        QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
        QCOMPARE(openList->RecordCount(), 1);
        QCOMPARE(int(openList->FieldByName(QStringLiteral("WVLId")).AsInteger()), 1);
        break;
    }
}

// "Erledigt" on a follow-up with the change log on, the COMMIT's answer lost while the server
// is away for a while: the outcome is not known, and the follow-up stays listed as open. Back,
// "Erledigt" again finds the first one stored: no second done row, the follow-up listed as done.
// "als Offen kennzeichnen" then deletes the one done row, and a new search lists it open.
void TestFollowUpLists::followUpMarkedDoneWhileTheServerIsAway()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(true);
    QVERIFY(m_app->exec({"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                         "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) "
                         "VALUES (1, 7, '2024-01-15', 1, 'Anruf')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    const auto search = [&] {
        backFromBox(m_main, form->edtBetreff);
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
    };
    search();
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
    CDbTable *openList = form->OpenList();
    CDbTable *doneList = form->DoneList();
    QCOMPARE(openList->RecordCount(), 1);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto doneRows = [&other] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVLErl").toInt();
    };
    const auto click = [&](int page, QPushButton *button) {
        return clickOnListPage(m_main, form, page, button).join(QStringLiteral("\n---\n"));
    };

    cutter.onlyAfter("INSERT INTO VxBenutzerWVLErl");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    QString told = click(0, form->cmdWVLOffenInErledigt);
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY2(told.contains(QStringLiteral("nicht feststellen")), qPrintable(told));
    QCOMPARE(openList->RecordCount(), 1);
    cutter.refuseSessions(false);
    QCOMPARE(doneRows(), 1);

    told = click(0, form->cmdWVLOffenInErledigt);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    QCOMPARE(doneRows(), 1);
    QCOMPARE(openList->RecordCount(), 0);
    QCOMPARE(doneList->RecordCount(), 1);

    told = click(1, form->cmdWVLErledigtZurueck);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    QCOMPARE(doneRows(), 0);
    QCOMPARE(openList->RecordCount(), 1);
    QCOMPARE(doneList->RecordCount(), 0);
    search();
    QCOMPARE(openList->RecordCount(), 1);
    QCOMPARE(doneList->RecordCount(), 0);
}

void TestFollowUpLists::followUpListDeedsFoundDoneToldAsInformation_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("told"); // how the message begins
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("Erledigt") << ListAction::Done << QByteArray("INSERT INTO VxBenutzerWVLErl")
                              << QStringLiteral("Der Datensatz ist gespeichert.");
    QTest::newRow("als Offen kennzeichnen")
        << ListAction::OpenAgain << QByteArray("DELETE FROM VxBenutzerWVLErl")
        << QStringLiteral("Der Termin ist wieder offen.");
}

// "Erledigt" and "als Offen kennzeichnen" whose COMMIT lost its answer, found done by its mark:
// told as what was done, with the information icon, never as an error.
void TestFollowUpLists::followUpListDeedsFoundDoneToldAsInformation()
{
    QFETCH(ListAction, action);
    QFETCH(QByteArray, statement);
    QFETCH(QString, told);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    QStringList rows{
        "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
        "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES (1, 7, '2024-01-15', 1, 'Anruf')"};
    if (action == ListAction::OpenAgain)
        rows << "INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, VxBenutzerWVLErlWVLId, "
                "VxBenutzerWVLErlDatum) VALUES (1, 1, '2024-01-15')";
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
        open(VxTestDatabases::MariaDB, "mnuWiedervorlagen", rows));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);

    arm(cutter, Cut::CommitAnswer, statement);
    const bool done = action == ListAction::Done;
    backFromBox(m_main, form->edtBetreff);
    form->pgcWvlUebersicht->setCurrentIndex(done ? 0 : 1);
    VxMessageBoxAnswer box({QMessageBox::Ok});
    QTest::mouseClick(done ? form->cmdWVLOffenInErledigt : form->cmdWVLErledigtZurueck,
                      Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(box.count(), 1);
    QVERIFY2(box.text().startsWith(told), qPrintable(box.text()));
    QCOMPARE(box.icons(), QList<QMessageBox::Icon>{QMessageBox::Information});
}

void TestFollowUpLists::followUpStoredWhoseWorkAfterThePostFails_data()
{
    QTest::addColumn<QString>("changed"); // the field of follow-up 1 changed, else a new one
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QList<QDate>>("listed"); // the first dates "Offene Termine" lists
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QList<QDate> monthly{QDate(2027, 1, 15), QDate(2027, 2, 15), QDate(2027, 3, 15)};
    QTest::newRow("new, once") << QString() << "einmalig" << QList<QDate>{QDate(2027, 1, 15)};
    QTest::newRow("new, monthly") << QString() << "monatlich" << monthly;
    QTest::newRow("changed subject, monthly") << "subject" << QString() << monthly;
    // Its done dates are read again and purged: that work fails, and is told.
    QTest::newRow("changed start, monthly") << "start" << QString() << QList<QDate>();
}

// A follow-up saved ("Speichern") on its own, the server gone at the first statement after its
// COMMIT: stored. A new one, or one whose subject changed, needs no read after the save:
// "Offene Termine" lists it from what was saved, a repeating one with its following dates too
// (its interval and done dates were read again after the save, and it was missing). One whose
// start moved has its done dates read and purged after the save: that fails, and one message
// says that it is stored and what failed, never inviting to save again (which stored it
// twice; the failure was only logged).
void TestFollowUpLists::followUpStoredWhoseWorkAfterThePostFails()
{
    QFETCH(QString, changed);
    QFETCH(QString, interval);
    QFETCH(QList<QDate>, listed);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(false);
    if (!changed.isEmpty())
        QVERIFY(m_app->exec({"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                             "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, "
                             "VxBenutzerWVLBetreff) VALUES (1, 7, '2027-01-15', 2, 'Anruf')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));

    if (!changed.isEmpty()) {
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
        QTRY_COMPARE(table.RecordCount(), 1);
        form->edtBetreff->setFocus();
        key(Qt::Key_F2); // "Ändern"
        retype(form->edtBetreff, "Anruf Bank");
        if (changed == QStringLiteral("start"))
            retype(form->edtDatumVon, "20.01.2027");
        QCOMPARE(table.State(), CDataSetState::Edit);
        cutter.onlyAfter("UPDATE VxBenutzerWVL");
    } else {
        form->edtBetreff->setFocus();
        key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(table.State(), CDataSetState::Insert);
        retype(form->edtDatumVon, "15.01.2027");
        form->cboIntervall->setFocus();
        form->cboIntervall->showPopup();
        QAbstractItemView *choices = form->cboIntervall->view();
        QTRY_VERIFY(choices->isVisible());
        const int choice = form->cboIntervall->findText(interval);
        QVERIFY2(choice >= 0, qPrintable(interval));
        choices->setCurrentIndex(form->cboIntervall->model()->index(choice, 0));
        QTest::keyClick(choices, Qt::Key_Return);
        QTRY_VERIFY(!choices->isVisible());
        retype(form->edtBetreff, "Anruf Bank");
        cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    }
    cutter.cutAfter("COMMIT");
    cutter.refuseSessionsAfterCut();
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(table.State(), CDataSetState::Browse);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    const int cuts = cutter.cuts();
    cutter.disarm();
    cutter.refuseSessions(false);
    const QString text = told.join(QStringLiteral("\n---\n"));
    const bool failsAfter = changed == QStringLiteral("start");
    QCOMPARE(cuts, failsAfter ? 1 : 0);
    QVERIFY2(told.size() == (failsAfter ? 1 : 0), qPrintable(text));
    if (failsAfter)
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert.\n")) &&
                     text.contains(QStringLiteral("unterbrochen")) &&
                     !text.contains(QStringLiteral("erneut")) &&
                     !text.contains(QStringLiteral("wiederholen")) &&
                     !text.contains(QStringLiteral("nicht gespeichert")),
                 qPrintable(text));
    const qint64 id = table.FieldByName(FollowUpSchema::WVLId).AsInteger();
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
    QCOMPARE(VxQueryValue(other, "SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             QStringLiteral("Anruf Bank"));
    QCOMPARE(VxQueryValue(other, "SELECT VxBenutzerWVLId FROM VxBenutzerWVL").toLongLong(), id);
    const QList<QDate> dates = openDatesOf(form->OpenList(), id);
    QVERIFY2(dates.mid(0, listed.size()) == listed,
             qPrintable(QDebug::toString(dates.mid(0, listed.size()))));
    if (listed.size() == 1)
        QCOMPARE(dates.size(), 1);
}

enum class AfterLoss { TextCompleted, SubjectChanged, DeletedWhileDateChanged, DeletedLogged };
Q_DECLARE_METATYPE(AfterLoss)

void TestFollowUpLists::followUpChangedAfterAnUnknownOutcome_data()
{
    QTest::addColumn<AfterLoss>("after");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("text completed since") << AfterLoss::TextCompleted;
    QTest::newRow("subject changed since, saved and discarded while away")
        << AfterLoss::SubjectChanged;
    QTest::newRow("deleted while another adviser changed its date")
        << AfterLoss::DeletedWhileDateChanged;
    QTest::newRow("deleted with the change log, cut at its DELETE") << AfterLoss::DeletedLogged;
}

// A follow-up posted on its own whose save or deletion has a lost answer, and what the adviser
// does then. A new one saved with the change log, the COMMIT's answer lost and the server away
// for a while, then changed: still away, saving and discarding say that it may be stored; back,
// "Speichern" finds the first save stored and writes only what was typed since (one row, its
// text or subject as typed last, never "nichts ein zweites Mal" while it differs). Deleted
// while another adviser changed its date, the DELETE never reaching the server: not deleted,
// and said so. Deleted with the change log (its own server transaction), the session cut at its
// DELETE: not deleted, said so as every deletion says it, and deleted when the adviser deletes
// it again.
void TestFollowUpLists::followUpChangedAfterAnUnknownOutcome()
{
    QFETCH(AfterLoss, after);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    // A new follow-up with the change log is its own server transaction, whose COMMIT's answer
    // can be lost; a deletion without it is the lone statement read back after its loss.
    const auto closeFirst = onMariaDb(after != AfterLoss::DeletedWhileDateChanged);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other](const char *sql) { return VxQueryValue(other, sql); };
    const bool deletion =
        after == AfterLoss::DeletedWhileDateChanged || after == AfterLoss::DeletedLogged;
    if (deletion)
        QVERIFY(m_app->exec({"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLDatumVon, "
                             "VxBenutzerWVLBetreff) VALUES (1, '2024-01-15', 'Anruf Bank')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    const auto press = [&](QWidget *focus, const std::function<void()> &keys,
                           const QList<QMessageBox::StandardButton> &answers = {QMessageBox::Ok}) {
        backFromBox(m_main, focus);
        VxMessageBoxAnswer box(answers);
        keys();
        QTest::qWait(100);
        return box.texts();
    };

    if (deletion) {
        // The form opens empty; a search without conditions lists all follow-ups.
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
        QCOMPARE(table.RecordCount(), 1);
        if (after == AfterLoss::DeletedWhileDateChanged)
            QVERIFY(VxExecAll(other,
                              {"UPDATE VxBenutzerWVL SET VxBenutzerWVLDatumVon = '2024-02-01'"}));
        cutter.cutAt("DELETE FROM VxBenutzerWVL");
        const auto remove = [&] {
            return press(form->edtBetreff,
                         [&] { QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton); },
                         {QMessageBox::Yes, QMessageBox::Ok});
        };
        const QStringList told = remove();
        QCOMPARE(cutter.cuts(), 1);
        QVERIFY2(told.size() == 2 && told.at(1).contains(QStringLiteral("nicht gelöscht")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
        if (after == AfterLoss::DeletedLogged) {
            QCOMPARE(table.RecordCount(), 1);
            QCOMPARE(remove().size(), 1); // the question only
            QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 0);
        }
        return;
    }

    form->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(table.State(), CDataSetState::Insert);
    retype(form->edtDatumVon, "15.01.2027");
    retype(form->edtBetreff, "Anruf Bank");
    form->memText->setFocus();
    type("Teil eins");
    cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    const auto save = [&] {
        return press(form->edtBetreff, [] { key(Qt::Key_S, Qt::ControlModifier); });
    };
    QStringList told = save();
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(table.State(), CDataSetState::Insert);

    if (after == AfterLoss::TextCompleted) {
        backFromBox(m_main, form->memText);
        form->memText->setFocus();
        QTRY_COMPARE(focused(), form->memText);
        key(Qt::Key_End, Qt::ControlModifier);
        type(" und Teil zwei");
    } else {
        backFromBox(m_main, form->edtBetreff);
        retype(form->edtBetreff, "Anruf Bank Kiel");
        // Still away: saving again and discarding say that it may be stored.
        told = save();
        QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")) &&
                     !told.first().contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        told =
            press(form->edtBetreff, [&] { QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton); },
                  {QMessageBox::Cancel});
        QCOMPARE(told, QStringList{DbSaveQuestion + u'\n' + DbMayBeStoredNote});
        QCOMPARE(table.State(), CDataSetState::Insert);
    }
    cutter.refuseSessions(false);
    cutter.disarm();
    told = save();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(table.State(), CDataSetState::Browse);
    QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
    QCOMPARE(stored("SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString(),
             after == AfterLoss::TextCompleted ? QStringLiteral("Teil eins und Teil zwei")
                                               : QStringLiteral("Teil eins"));
    QCOMPARE(stored("SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             after == AfterLoss::TextCompleted ? QStringLiteral("Anruf Bank")
                                               : QStringLiteral("Anruf Bank Kiel"));
    // The new row logged once; a change of its row since once more (its text alone is not).
    QCOMPARE(
        stored("SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = 'VxBenutzerWVL'").toInt(),
        after == AfterLoss::TextCompleted ? 1 : 2);
    // Saved again: nothing more to store, nothing said.
    told = save();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
}

void TestFollowUpLists::listDeedsGoOnAfterAnOutcomeWhoseMarkIsGone_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<QByteArray>("statement"); // the deed's, whose COMMIT loses its answer
    QTest::addColumn<QStringList>("stored");   // after the deed: the follow-ups, open or done
    QTest::addColumn<ListAction>("next");
    QTest::addColumn<QStringList>("storedAtEnd");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("Erledigt, then als Offen kennzeichnen")
        << ListAction::Done << QByteArray("INSERT INTO VxBenutzerWVLErl")
        << QStringList{"erledigt Anruf", "offen Brief"} << ListAction::OpenAgain
        << QStringList{"offen Anruf", "offen Brief"};
    QTest::newRow("als Offen kennzeichnen, then Erledigt")
        << ListAction::OpenAgain << QByteArray("DELETE FROM VxBenutzerWVLErl")
        << QStringList{"offen Anruf", "offen Brief"} << ListAction::Done
        << QStringList{"erledigt Anruf", "offen Brief"};
    QTest::newRow("Löschen, then Löschen")
        << ListAction::Delete << QByteArray("DELETE FROM VxBenutzerWVL\r\n")
        << QStringList{"offen Brief"} << ListAction::Delete << QStringList{};
}

// "Erledigt", "als Offen kennzeichnen" or "Löschen" with the COMMIT's answer lost while the
// server is away (the deed stored); meanwhile another adviser's login removes the mark of the
// program's run. Back, the same deed is told once that the earlier one's outcome can no longer
// be read, and the lists, read again, show what is stored. The next deed goes through as any.
void TestFollowUpLists::listDeedsGoOnAfterAnOutcomeWhoseMarkIsGone()
{
    QFETCH(ListAction, action);
    QFETCH(QByteArray, statement);
    QFETCH(QStringList, stored);
    QFETCH(ListAction, next);
    QFETCH(QStringList, storedAtEnd);
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(true);
    QStringList rows{"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                     "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) "
                     "VALUES (1, 7, '2024-01-15', 1, 'Anruf'), (2, 7, '2024-02-15', 1, 'Brief')"};
    if (action == ListAction::OpenAgain)
        rows << "INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, VxBenutzerWVLErlWVLId, "
                "VxBenutzerWVLErlDatum) VALUES (1, 1, '2024-01-15')";
    QVERIFY(m_app->exec(rows));
    QSqlDatabase other = otherAdviserPastRelay(m_app->testDb(), server);
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    const QString run = CDbRunMark::Of(m_app->connection())->Run();
    // The follow-ups as the database holds them, and as the lists show them.
    const auto held = [&other] {
        return VxQueryRows(other, "SELECT CONCAT(IF(EXISTS (SELECT 1 FROM VxBenutzerWVLErl "
                                  "WHERE VxBenutzerWVLErlWVLId = VxBenutzerWVLId), 'erledigt ', "
                                  "'offen '), VxBenutzerWVLBetreff) FROM VxBenutzerWVL ORDER BY 1");
    };
    const auto shown = [form] {
        QStringList listed;
        for (CDbTable *list : {form->OpenList(), form->DoneList()})
            for (int row = 0; row < list->RecordCount(); ++row)
                listed << (list == form->DoneList() ? QStringLiteral("erledigt ")
                                                    : QStringLiteral("offen ")) +
                              list->RecordValue(row, list->FieldIndex(QStringLiteral("Betreff")))
                                  .toString();
        listed.sort();
        return listed;
    };
    // The boxes the deed shows, "Löschen"'s question ("Ja") aside.
    const auto deed = [&](ListAction what) {
        switch (what) {
        case ListAction::Done:
            return clickOnListPage(m_main, form, 0, form->cmdWVLOffenInErledigt);
        case ListAction::OpenAgain:
            return clickOnListPage(m_main, form, 1, form->cmdWVLErledigtZurueck);
        case ListAction::Delete:
            break;
        }
        backFromBox(m_main, form->edtBetreff);
        VxMessageBoxAnswer box({QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QStringList told = box.texts();
        if (!told.isEmpty() && told.first().endsWith(CDbToolButton::DeleteQuestion))
            told.removeFirst();
        return told;
    };
    QCOMPARE(shown(), held());

    arm(cutter, Cut::CommitAnswer, statement);
    cutter.refuseSessionsAfterCut();
    QStringList told = deed(action);
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QVERIFY(removeRunMark(m_app->testDb(), server, run));
    cutter.refuseSessions(false);
    cutter.disarm();
    QCOMPARE(held(), stored);

    told = deed(action);
    QVERIFY2(told.size() == 1 &&
                 told.first().contains(QStringLiteral("lässt sich nicht mehr feststellen")) &&
                 told.first().contains(QStringLiteral("Die Daten sind neu geladen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(held(), stored);
    QCOMPARE(shown(), stored);

    told = deed(next);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(held(), storedAtEnd);
    QCOMPARE(shown(), storedAtEnd);
}

VX_APPLICATION_TEST_MAIN(TestFollowUpLists)

#include "tst_followuplists.moc"
