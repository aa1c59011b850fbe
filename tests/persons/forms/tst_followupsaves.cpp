// A new follow-up saved in its window while the program's session is lost at one statement of
// the save: stored once or not at all, as the message says, the input kept where it is not
// stored. The stored rows (as another adviser reads them) and what the window shows are checked.
#include "FormEditingFixture.h"
#include "VxApplicationTestMain.h"
#include "VxScopedEnv.h"
#include "VxSqlTestHelpers.h"
#include "persons/FollowUpSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "table/CDbRunMark.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

using namespace FormEditing;

namespace {

// Counts the events that `counted` picks as they reach a widget: those delivered while
// `meanwhile` says so, and the others.
class EventCount : public QObject
{
public:
    using Test = std::function<bool(QWidget *, QEvent *)>;
    EventCount(Test counted, std::function<bool()> meanwhile)
        : m_counted(std::move(counted)), m_meanwhile(std::move(meanwhile))
    {
        qApp->installEventFilter(this);
    }
    ~EventCount() override { qApp->removeEventFilter(this); }
    int during = 0;
    int after = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (widget && m_counted(widget, event))
            ++(m_meanwhile() ? during : after);
        return false;
    }

private:
    Test m_counted;
    std::function<bool()> m_meanwhile;
};

} // namespace

class TestFollowUpSaves : public QObject, private FormEditing::Fixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeWindow(); }
    void followUpWhoseInsertIsCutKeepsTheInput();
    void followUpSavedOnceWhenItsSessionIsLost_data();
    void followUpSavedOnceWhenItsSessionIsLost();
    void saveWhoseMarkIsGoneForgottenAtTheDiscard_data();
    void saveWhoseMarkIsGoneForgottenAtTheDiscard();
    void numberDrawnThroughConflictsKeepsTheWindowDrawn();
};

// A new follow-up whose INSERT meets a lost session: one message, that nothing is stored and
// the input is kept; the follow-up stays in its insert with what was typed, and "Speichern"
// again stores it once.
void TestFollowUpSaves::followUpWhoseInsertIsCutKeepsTheInput()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(open(VxTestDatabases::MariaDB, "mnuWiedervorlagen"));
    QVERIFY(form);
    CDbTable *followUps = form->FollowUpTable();
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                   "VxBenutzerWVLBetreff = 'Rueckruf'")
            .toInt();
    };
    form->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(followUps->State(), CDataSetState::Insert);
    retype(form->edtDatumVon, "15.01.2025");
    retype(form->edtBetreff, "Rueckruf");

    // The failure goes back to the save that tells it, not to the application's guard.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("an event handler let an exception through")));
    cutter.cutAt("INSERT INTO VxBenutzerWVL");
    {
        VxMessageBoxAnswer refusal(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
        QTRY_VERIFY(refusal.shown());
        QCoreApplication::processEvents();
        QVERIFY2(refusal.count() == 1, qPrintable(refusal.texts().join(QStringLiteral("\n---\n"))));
        QVERIFY2(refusal.text().contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                 qPrintable(refusal.text()));
    }
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(followUps->State(), CDataSetState::Insert);
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Rueckruf"));
    QCOMPARE(stored(), 0);

    backFromBox(m_main, form->edtBetreff);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(followUps->State(), CDataSetState::Browse);
    QCOMPARE(stored(), 1);
}

// "Neu" draws the follow-up's number while other advisers draw from the same counter: the
// counter's UPDATE is a deadlock victim again and again, and the draw waits a little before
// each new attempt, up to its bound. Meanwhile the window is drawn (timers run, a paint asked
// for is done) and takes no input: a key typed then arrives once the number is drawn.
void TestFollowUpSaves::numberDrawnThroughConflictsKeepsTheWindowDrawn()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(open(VxTestDatabases::MariaDB, "mnuWiedervorlagen"));
    QVERIFY(form);
    CDbTable *followUps = form->FollowUpTable();
    form->edtBetreff->setFocus();

    constexpr int Deadlocks = 6;
    bool drawing = false;
    const auto backingOff = [&] {
        return drawing && cutter.errorsAnswered() > 0 && cutter.errorsAnswered() <= Deadlocks;
    };
    int ticks = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (!backingOff() || ticks++ > 0)
            return;
        // The adviser types and the window is covered and uncovered, while the draw waits.
        QWindow *handle = m_main->windowHandle();
        using Queued = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyPress, Qt::Key_Q,
                                                       Qt::NoModifier, QStringLiteral("q"));
        QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyRelease, Qt::Key_Q,
                                                       Qt::NoModifier, QStringLiteral("q"));
        form->update();
    });
    const EventCount paints(
        [&](QWidget *widget, QEvent *event) {
            return event->type() == QEvent::Paint && widget->window() == m_main;
        },
        backingOff);
    const EventCount typed(
        [](QWidget *, QEvent *event) {
            return event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Q;
        },
        [&drawing] { return drawing; });
    cutter.answerWithError("UPDATE `BsNumberInc`", VxSessionCutter::Deadlock, Deadlocks, 0);
    tick.start();
    drawing = true;
    key(Qt::Key_N, Qt::ControlModifier);
    drawing = false;
    tick.stop();

    QCOMPARE(followUps->State(), CDataSetState::Insert);
    QCOMPARE(cutter.errorsAnswered(), Deadlocks);
    QVERIFY(followUps->FieldByName(FollowUpSchema::WVLId).AsInteger() > 0);
    QVERIFY2(ticks > 0, "no timer ran while the draw waited");
    QVERIFY2(paints.during > 0, "the window was not drawn while the draw waited");
    // Held back until the number is drawn, then handled as typed.
    QCOMPARE(typed.during, 0);
    QCOMPARE(typed.after, 0);
    QCoreApplication::processEvents();
    QCOMPARE(typed.during, 0);
    QVERIFY2(typed.after > 0, "the key typed meanwhile was lost");
}

void TestFollowUpSaves::followUpSavedOnceWhenItsSessionIsLost_data()
{
    QTest::addColumn<bool>("logged"); // the change log on
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<int>("passing");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QByteArray insert = "INSERT INTO VxBenutzerWVL";
    for (const bool logged : {false, true}) {
        const char *log = logged ? "change log" : "no change log";
        QTest::addRow("%s, INSERT not sent", log) << logged << Cut::At << insert << 0;
        QTest::addRow("%s, INSERT's answer lost", log) << logged << Cut::Answer << insert << 0;
        for (int passing = 0; passing < 6; ++passing)
            QTest::addRow("%s, statement %d after the INSERT", log, passing + 1)
                << logged << Cut::After << insert << passing;
    }
    QTest::newRow("change log, COMMIT not sent") << true << Cut::At << QByteArray("COMMIT") << 0;
    QTest::newRow("change log, COMMIT's answer lost")
        << true << Cut::Answer << QByteArray("COMMIT") << 0;
}

// A new follow-up saved ("Speichern") while its session is lost at one statement of the save:
// it is stored once or not at all, as the message says; not stored, the input stays and the
// next "Speichern" stores it once; stored, the form shows it in browse state and saving again
// stores no second one (nor a second change-log row).
void TestFollowUpSaves::followUpSavedOnceWhenItsSessionIsLost()
{
    QFETCH(bool, logged);
    QFETCH(Cut, cut);
    QFETCH(QByteArray, statement);
    QFETCH(int, passing);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    // The relay goes with this function: the window and the fixture before it.
    const auto closeFirst = onMariaDb(logged);
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL").toInt();
    };
    const auto logRows = [&] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = "
                                   "'VxBenutzerWVL'")
            .toInt();
    };

    form->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(table.State(), CDataSetState::Insert);
    retype(form->edtDatumVon, "15.01.2027");
    retype(form->edtBetreff, "Anruf Bank");
    if (statement == "COMMIT")
        cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    arm(cutter, cut, statement, passing);
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(100);
        told = ok.texts();
    }
    cutter.disarm();
    QVERIFY(cutter.cuts() <= 1);
    QVERIFY2(told.size() <= 1, qPrintable(told.join(QStringLiteral("\n---\n"))));
    const QString text = told.value(0);
    const auto saveAgain = [&] {
        backFromBox(m_main, form->edtBetreff);
        VxMessageBoxAnswer none(QMessageBox::Ok);
        form->edtBetreff->setFocus();
        key(Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(50);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    };
    if (stored() == 1) {
        // Stored: said so, or nothing said; never asked to repeat.
        QVERIFY2(text.isEmpty() ||
                     (text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                      !text.contains(QStringLiteral("wiederholen")) &&
                      !text.contains(QStringLiteral("nicht gespeichert"))),
                 qPrintable(text));
        if (cut == Cut::Answer)
            QVERIFY2(!text.isEmpty(), "the lost answer is told");
        QCOMPARE(table.State(), CDataSetState::Browse);
        QCOMPARE(int(table.FieldByName(FollowUpSchema::WVLId).AsInteger()),
                 VxQueryValue(other, "SELECT VxBenutzerWVLId FROM VxBenutzerWVL").toInt());
        QCOMPARE(logRows(), logged ? 1 : 0);
        saveAgain();
    } else {
        // Not stored: said so, the input kept; the next save stores it once.
        QCOMPARE(stored(), 0);
        QVERIFY2(text.contains(QStringLiteral("Ihre Eingaben sind erhalten")), qPrintable(text));
        QCOMPARE(table.State(), CDataSetState::Insert);
        QCOMPARE(form->edtBetreff->text(), QStringLiteral("Anruf Bank"));
        QCOMPARE(logRows(), 0);
        saveAgain();
        QCOMPARE(table.State(), CDataSetState::Browse);
    }
    QCOMPARE(stored(), 1);
    QCOMPARE(VxQueryValue(other, "SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             QStringLiteral("Anruf Bank"));
    QCOMPARE(logRows(), logged ? 1 : 0);
}

void TestFollowUpSaves::saveWhoseMarkIsGoneForgottenAtTheDiscard_data()
{
    QTest::addColumn<bool>("discardedWhileAway");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("discarded once the mark is gone") << false;
    QTest::newRow("discarded while the server is away") << true;
}

// A new follow-up "F2-eins" saved with the COMMIT's answer lost while the server is away;
// meanwhile another adviser's login removes the mark of the program's run, not seen for longer
// than the keep time. Back, "Speichern" says that whether it is stored can never be told and
// asks to discard and check the data read again. "Abbruch", "Nein": the list shows the stored
// "F2-eins", and the next new follow-up is saved as any, without that message. Discarded while
// the server is still away ("möglicherweise schon gespeichert", and that the data could not be
// read again), the next new follow-up's
// "Speichern" is told once that the earlier save's outcome can no longer be read, its input
// kept; saved again, it is stored, and the list, read again, shows both.
void TestFollowUpSaves::saveWhoseMarkIsGoneForgottenAtTheDiscard()
{
    QFETCH(bool, discardedWhileAway);
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(false);
    QSqlDatabase other = otherAdviserPastRelay(m_app->testDb(), server);
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    const QString run = CDbRunMark::Of(m_app->connection())->Run();
    const auto press = [&](const std::function<void()> &keys,
                           const QList<QMessageBox::StandardButton> &answers = {QMessageBox::Ok}) {
        backFromBox(m_main, form->edtBetreff);
        VxMessageBoxAnswer box(answers);
        keys();
        // A message the action queued shows now, answered by `box`.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return box.texts();
    };
    const auto save = [&] { return press([] { key(Qt::Key_S, Qt::ControlModifier); }); };
    const auto typeNew = [&](const char *subject) {
        backFromBox(m_main, form->edtBetreff);
        form->edtBetreff->setFocus();
        key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(table.State(), CDataSetState::Insert);
        retype(form->edtDatumVon, "15.01.2027");
        retype(form->edtBetreff, subject);
    };
    const auto listed = [form] {
        CDbTable *list = form->OpenList();
        const int subject = list->FieldIndex(QStringLiteral("Betreff"));
        QStringList subjects;
        for (int row = 0; row < list->RecordCount(); ++row)
            subjects << list->RecordValue(row, subject).toString();
        subjects.sort();
        return subjects;
    };
    const auto stored = [&other] {
        return VxQueryRows(other, "SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL ORDER BY 1");
    };

    typeNew("F2-eins");
    cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    QStringList told = save();
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    const auto discard = [&] {
        return press([this] { QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton); },
                     {QMessageBox::No, QMessageBox::Ok});
    };
    if (discardedWhileAway) {
        // The discard cannot read the follow-ups again while the server is away: it says so.
        told = discard();
        QVERIFY2(told.size() == 2 && told.first() == DbSaveQuestion + u'\n' + DbMayBeStoredNote &&
                     told.at(1).startsWith(QStringLiteral("Die gespeicherten Daten konnten "
                                                          "danach nicht neu gelesen werden")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(table.State(), CDataSetState::Browse);
    }
    QVERIFY(removeRunMark(m_app->testDb(), server, run));
    cutter.refuseSessions(false);
    cutter.disarm();
    QCOMPARE(stored(), QStringList{"F2-eins"});

    if (!discardedWhileAway) {
        told = save();
        QVERIFY2(told.size() == 1 &&
                     told.first().contains(QStringLiteral("nicht mehr feststellen")) &&
                     told.first().contains(QStringLiteral("Bitte verwerfen Sie die Änderungen")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(table.State(), CDataSetState::Insert);
        QCOMPARE(discard(), QStringList{DbSaveQuestion + u'\n' + DbMayBeStoredMarkGoneNote});
        QCOMPARE(table.State(), CDataSetState::Browse);
        QCOMPARE(listed(), QStringList{"F2-eins"});
    }

    typeNew("F2-zwei");
    QVERIFY(!QTest::currentTestFailed());
    if (discardedWhileAway) {
        told = save();
        QVERIFY2(told.size() == 1 &&
                     told.first().contains(QStringLiteral("lässt sich nicht mehr feststellen")) &&
                     told.first().contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(table.State(), CDataSetState::Insert);
        QCOMPARE(form->edtBetreff->text(), QStringLiteral("F2-zwei"));
        QCOMPARE(stored(), QStringList{"F2-eins"});
    }
    told = save();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(table.State(), CDataSetState::Browse);
    QCOMPARE(stored(), (QStringList{"F2-eins", "F2-zwei"}));
    QCOMPARE(listed(), (QStringList{"F2-eins", "F2-zwei"}));
}

VX_APPLICATION_TEST_MAIN(TestFollowUpSaves)

#include "tst_followupsaves.moc"
