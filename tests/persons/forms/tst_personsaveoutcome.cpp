#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "PersonKeyboardSteps.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "persons/VxPersBez.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace PersonKeyboard;

// The person form saved by keyboard whose save has an outcome the program cannot see at once (the
// COMMIT's answer lost, the session cut between statements): the next save, the discard and what
// the adviser typed since settle it, and nothing is stored twice.
class TestPersonSaveOutcome : public QObject
{
    Q_OBJECT

private slots:
    void commitThatNeverArrivedIsSettledAtOnce_data();
    void commitThatNeverArrivedIsSettledAtOnce();
    void unknownOutcomeSettledAtTheNextSave();
    void personSavedWhileASecondPersonFormIsOpen();
    void unknownOutcomeSettledAtTheDiscard_data();
    void unknownOutcomeSettledAtTheDiscard();
    void inputTypedAfterAnUnknownOutcome_data();
    void inputTypedAfterAnUnknownOutcome();
    void addressWrittenTwiceInTheLostSave_data();
    void addressWrittenTwiceInTheLostSave();
    void storedSaveChangedByAnotherAdviserSince();
};

namespace {

// Arms the cutter at the statement holding `text` once a form tells the other open forms of a
// change (through the main window): the moment between the saved form's own statements and
// those of the forms it tells.
class CutWhenFormsAreTold : public QObject
{
public:
    CutWhenFormsAreTold(QWidget *main, VxSessionCutter &cutter, const QByteArray &text)
        : m_main(main), m_cutter(cutter), m_text(text)
    {
        main->installEventFilter(this);
    }
    ~CutWhenFormsAreTold() override { m_main->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_main && event->type() == WindowMessageType(WM_FORMSNOTIFY))
            m_cutter.cutAt(m_text);
        return false;
    }

private:
    QWidget *m_main;
    VxSessionCutter &m_cutter;
    QByteArray m_text;
};

} // namespace

void TestPersonSaveOutcome::commitThatNeverArrivedIsSettledAtOnce_data()
{
    QTest::addColumn<QString>("stored"); // the name in the database before the edit
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("halfOpen");
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("letter case and accents only") << "muller"
                                                  << "Müller" << false;
    QTest::newRow("letter case only") << "Schulz"
                                      << "SCHULZ" << false;
    QTest::newRow("session left half-open, the README's account") << "Schulz"
                                                                  << "Schmidt" << true;
}

// A changed name saved, the session gone at the COMMIT, which never reaches the server: the
// database keeps the name, and the program says so at once, the input kept, and the next
// "Speichern" stores it. A correction of letter case or accents alone is another name (the
// column's collation would find the old one equal). A session left half-open keeps its
// transaction and its lock on the row at the server: the program connects with an account
// holding exactly the rights the README grants, ends that session of its own and reads without
// waiting for the server's lock timeout.
void TestPersonSaveOutcome::commitThatNeverArrivedIsSettledAtOnce()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, halfOpen);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    // As another adviser reads it, with every right.
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const auto storedName = [&other] {
        return VxQueryValue(other, "SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1")
            .toString();
    };
    const QString account = QStringLiteral("vxreadme%1").arg(QCoreApplication::applicationPid());
    auto dropAccount = qScopeGuard([&other, &account] {
        QSqlQuery(other).exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(account));
    });
    if (halfOpen) {
        QSqlQuery q(other);
        QVERIFY2(q.exec(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'Sonne-42-Mond'")
                            .arg(account)),
                 qPrintable(q.lastError().text()));
        QVERIFY2(
            q.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, INDEX, "
                                  "DROP, REFERENCES, CREATE VIEW ON %1.* TO '%2'@'localhost'")
                       .arg(app.testDb().databaseName(), account)),
            qPrintable(q.lastError().text()));
        CSqlConnection &connection = app.connection();
        connection.Close();
        connection.SetParamValue(QStringLiteral("User_Name"), account);
        connection.SetParamValue(QStringLiteral("Password"), QStringLiteral("Sonne-42-Mond"));
        connection.Open();
        QCOMPARE(app.value("SELECT CURRENT_USER()").toString(), account + "@localhost");
    }
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(
        app, &main, {QStringLiteral("UPDATE VxPerson SET VxPersonName = '%1'").arg(stored)});
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QCOMPARE(form->txtName->text(), stored);

    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtName, typed);
    cutter.onlyAfter("UPDATE VxPerson");
    cutter.leaveHalfOpen(halfOpen);
    cutter.cutAt("COMMIT");
    QElapsedTimer clock;
    clock.start();
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ok.shown(), 60000);
        told = ok.texts();
    }
    const qint64 settledIn = clock.elapsed();
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("nicht gespeichert")) &&
                 !told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.first()));
    QVERIFY2(settledIn < 10000, qPrintable(QString::number(settledIn)));
    QCOMPARE(storedName(), stored);
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtName->text(), typed);

    // Saved again: stored at once, nothing told.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    clock.restart();
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(storedName(), typed);
}

// A changed name saved, the COMMIT's answer lost and the server out of reach afterwards: the
// outcome is unknown, and a second "Speichern" while the server is still away says so again
// (never that nothing was stored). Once it is back, the next "Speichern" finds the name stored
// by the first and says so, instead of taking the stored row for another user's change.
void TestPersonSaveOutcome::unknownOutcomeSettledAtTheNextSave()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtName, "Schmidt");
    cutter.onlyAfter("UPDATE VxPerson");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessions(true);
    // What "Speichern" tells.
    const auto save = [&main] {
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main))
            return QStringLiteral("(window not active)");
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        return QTest::qWaitFor([&ok] { return ok.shown(); }) ? ok.text()
                                                             : QStringLiteral("(nothing)");
    };
    for (const char *attempt : {"first", "second"}) {
        const QString told = save();
        QVERIFY2(told.contains(QStringLiteral("nicht feststellen")) &&
                     !told.contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(attempt + (": " + told)));
        QCOMPARE(person->State(), CDataSetState::Edit);
        QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
    }
    QCOMPARE(cutter.cuts(), 1);
    cutter.refuseSessions(false);
    QCOMPARE(
        VxQueryValue(other, "SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1").toString(),
        QStringLiteral("Schmidt"));
    const QString told = save();
    QVERIFY2(told.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                 told.contains(QStringLiteral("nichts ein zweites Mal")),
             qPrintable(told));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
}

// A new person saved while a second person form is open: the second one reads its relations
// again once the person is stored, and its session is lost there. The person is stored, and the
// user is never told to repeat the save (at most that it is stored); "Neu" then starts an empty
// person, and nothing is stored twice.
void TestPersonSaveOutcome::personSavedWhileASecondPersonFormIsOpen()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    TFrmVxMain main;
    TFrmVxPerson *second = openPersonForm(app, &main);
    QVERIFY(second);
    main.actMenuItemsExecute(main.findChild<QAction *>(QStringLiteral("mnuPerson")));
    auto *form = qobject_cast<TFrmVxPerson *>(main.ActiveChild());
    QVERIFY(form && form != second);
    QTRY_VERIFY(form->PersonTable()->RecordCount() > 0);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const auto storedCount = [&other] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxPerson WHERE VxPersonName = 'Neumann'")
            .toInt();
    };

    newPerson(form, "Neumann");
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Insert);
    // The session is lost where the second form reads its relations again, told by the saved
    // form (through the main window) once the person is stored: the read runs again on a new
    // session. Nothing of it reaches the application's guard.
    CutWhenFormsAreTold cutAtTheReread(&main, cutter, "FROM VxPersBez");
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("an event handler let an exception through")));
    QStringList messages;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(cutter.cuts(), 1);
        QCoreApplication::processEvents();
        messages = ok.texts();
    }
    // At most one message, and a true one: stored, nothing to repeat.
    QVERIFY2(messages.size() <= 1, qPrintable(messages.join(QStringLiteral("\n---\n"))));
    for (const QString &text : std::as_const(messages))
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                     !text.contains(QStringLiteral("wiederholen")),
                 qPrintable(text));
    QCOMPARE(storedCount(), 1);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(form->txtName->text(), QStringLiteral("Neumann"));

    // "Neu": an empty person, nothing asked, nothing stored again.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    form->txtName->setFocus();
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_N, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Insert);
    QCOMPARE(form->txtName->text(), QString());
    QCOMPARE(storedCount(), 1);
}

void TestPersonSaveOutcome::unknownOutcomeSettledAtTheDiscard_data()
{
    QTest::addColumn<bool>("atCommit");  // the COMMIT never arrives; else its answer is lost
    QTest::addColumn<bool>("reachable"); // the server is back at "Abbruch"
    QTest::addColumn<QString>("told");   // what "Abbruch" says
    QTest::addColumn<int>("stored");     // persons "Neumann" afterwards
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("stored, server back: shown as stored")
        << false << true << DbStoredAtDiscardText << 1;
    QTest::newRow("stored, server away: the question says so")
        << false << false << DbSaveQuestion + u'\n' + DbMayBeStoredNote << 1;
    QTest::newRow("not stored, server back: discarded") << true << true << DbSaveQuestion << 0;
}

// A new person whose save could not learn whether the database stored it, then "Abbruch":
// what the database holds is read first. Stored, the form shows the stored person and says so
// instead of discarding it (no second copy entered anew); not stored, the question of every
// discard and "Nein" discard it; still out of reach, the question says that the person may be
// stored already, and "Abbrechen" keeps the input.
void TestPersonSaveOutcome::unknownOutcomeSettledAtTheDiscard()
{
    QFETCH(bool, atCommit);
    QFETCH(bool, reachable);
    QFETCH(QString, told);
    QFETCH(int, stored);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    newPerson(form, "Neumann");
    cutter.onlyAfter("INSERT INTO VxPerson");
    if (atCommit)
        cutter.cutAt("COMMIT");
    else
        cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.text().contains(QStringLiteral("nicht feststellen")), qPrintable(ok.text()));
    }
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(person->State(), CDataSetState::Insert);
    if (reachable)
        cutter.refuseSessions(false);

    QStringList messages;
    VxModalDriver driver;
    driver.add("QMessageBox", [&messages, stored](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        messages << box->text();
        if (QAbstractButton *button = box->button(stored ? QMessageBox::Cancel : QMessageBox::No))
            button->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::mouseClick(main.tbtnCancel, Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages, QStringList{told});
    cutter.refuseSessions(false);
    QCOMPARE(
        VxQueryValue(other, "SELECT COUNT(*) FROM VxPerson WHERE VxPersonName = 'Neumann'").toInt(),
        stored);
    if (!reachable) {
        QCOMPARE(person->State(), CDataSetState::Insert);
        QCOMPARE(form->txtName->text(), QStringLiteral("Neumann"));
        return;
    }
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(person->RecordCount(), 1 + stored);
    QCOMPARE(form->txtName->text(), stored ? QStringLiteral("Neumann") : QStringLiteral("Schulz"));
}

// What the adviser does once the server is back, after a changed name whose save had an
// unknown outcome and a first name typed since.
enum class ThenDone { Saved, DiscardedYes, DiscardedNo, CommitNeverArrived };
Q_DECLARE_METATYPE(ThenDone)

void TestPersonSaveOutcome::inputTypedAfterAnUnknownOutcome_data()
{
    QTest::addColumn<ThenDone>("then");
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("typed since, Speichern") << ThenDone::Saved;
    QTest::newRow("typed since, Abbruch, Ja") << ThenDone::DiscardedYes;
    QTest::newRow("typed since, Abbruch, Nein") << ThenDone::DiscardedNo;
    QTest::newRow("COMMIT never arrived, saved again unchanged") << ThenDone::CommitNeverArrived;
}

// A person's name changed and saved, the COMMIT's answer lost and the server away for a while;
// the first name typed since. Back, the first save is found stored and what it sent is the
// record's start: "Speichern" writes the first name, "Abbruch" asks about it ("Ja" saves it,
// "Nein" shows the person as stored); never dropped, never told stored while it differs. A
// COMMIT that never reached the server says that nothing is stored, and the same input saved
// again is stored once.
void TestPersonSaveOutcome::inputTypedAfterAnUnknownOutcome()
{
    QFETCH(ThenDone, then);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other] {
        return VxQueryValue(other, "SELECT CONCAT(VxPersonName, ', ', VxPersonVorname) FROM "
                                   "VxPerson WHERE VxPersonId = 1")
            .toString();
    };
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtName, "Schmidt");
    cutter.onlyAfter("UPDATE VxPerson");
    if (then == ThenDone::CommitNeverArrived) {
        cutter.cutAt("COMMIT");
    } else {
        cutter.dropAnswerTo("COMMIT");
        cutter.refuseSessionsAfterCut();
    }
    const auto press = [&main](const std::function<void()> &keys,
                               const QList<QMessageBox::StandardButton> &answers) {
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main))
            return QStringList{QStringLiteral("(window not active)")};
        VxMessageBoxAnswer box(answers);
        keys();
        QTest::qWait(100);
        return box.texts();
    };
    const auto save = [] { key(Qt::Key_S, Qt::ControlModifier); };
    QStringList told = press(save, {QMessageBox::Ok});
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QCOMPARE(told.size(), 1);
    QCOMPARE(person->State(), CDataSetState::Edit);
    if (then == ThenDone::CommitNeverArrived) {
        QVERIFY2(told.first().contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(told.first()));
        QCOMPARE(stored(), QStringLiteral("Schulz, Bernd"));
        told = press(save, {QMessageBox::Ok});
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(person->State(), CDataSetState::Browse);
        QCOMPARE(stored(), QStringLiteral("Schmidt, Bernd"));
        QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxPerson").toInt(), 1);
        return;
    }
    QVERIFY2(told.first().contains(QStringLiteral("nicht feststellen")), qPrintable(told.first()));
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    form->txtVorname->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->txtVorname);
    retype(form->txtVorname, "Bernhard");
    cutter.refuseSessions(false);
    QCOMPARE(stored(), QStringLiteral("Schmidt, Bernd"));

    switch (then) {
    case ThenDone::Saved:
        told = press(save, {QMessageBox::Ok});
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
        break;
    case ThenDone::DiscardedYes:
    case ThenDone::DiscardedNo:
        told = press([&main] { QTest::mouseClick(main.tbtnCancel, Qt::LeftButton); },
                     {then == ThenDone::DiscardedYes ? QMessageBox::Yes : QMessageBox::No});
        QCOMPARE(told, QStringList{DbSaveQuestion});
        break;
    case ThenDone::CommitNeverArrived:
        break;
    }
    QTRY_COMPARE(person->State(), CDataSetState::Browse);
    const QString shown = then == ThenDone::DiscardedNo ? QStringLiteral("Schmidt, Bernd")
                                                        : QStringLiteral("Schmidt, Bernhard");
    QCOMPARE(stored(), shown);
    QCOMPARE(form->txtName->text() + QStringLiteral(", ") + form->txtVorname->text(), shown);
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxPerson").toInt(), 1);
}

enum class AddressSteps { AddedCorrected, AddedDeleted, ChangedDeleted };
Q_DECLARE_METATYPE(AddressSteps)

namespace {

// The row of the address grid showing the street; -1 when none does.
int addressRow(const CDbGrid *grid, const QString &street)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 1).data().toString() == street)
            return row;
    return -1;
}

// The street of the grid's current row typed over, and the row left by a click on the first
// address ("Hauptstr 1"): posted into the record.
void typeStreet(CDbGrid *grid, const QString &street)
{
    VxTypeIntoCell(grid, 1, street);
    key(Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    VxClickGridCell(grid, addressRow(grid, QStringLiteral("Hauptstr 1")), 1);
    QCOMPARE(grid->DataSet()->State(), CDataSetState::Browse);
}

// The address clicked and deleted with Ctrl+Del, "Datensatz löschen?" answered.
void deleteAddress(CDbGrid *grid, const QString &street)
{
    VxClickGridCell(grid, addressRow(grid, street), 1);
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    key(Qt::Key_Delete, Qt::ControlModifier);
    QTRY_VERIFY(ok.shown());
    QTRY_COMPARE(addressRow(grid, street), -1);
}

// In the address grid of a person being edited, with "Hauptstr 1" and "Nebenweg 2": an address
// written twice before the save, as the user does it. A new one ("Ring 9") added and corrected
// ("Ring 10") or deleted again, or "Nebenweg 2" changed ("Nebenweg 3") and deleted.
void writeAddressTwice(CDbGrid *grid, AddressSteps steps)
{
    if (steps == AddressSteps::ChangedDeleted) {
        VxClickGridCell(grid, addressRow(grid, QStringLiteral("Nebenweg 2")), 1);
        typeStreet(grid, QStringLiteral("Nebenweg 3"));
        deleteAddress(grid, QStringLiteral("Nebenweg 3"));
        return;
    }
    grid->setFocus();
    key(Qt::Key_N, Qt::ControlModifier); // a new address
    QCOMPARE(grid->DataSet()->State(), CDataSetState::Insert);
    typeStreet(grid, QStringLiteral("Ring 9"));
    QVERIFY(addressRow(grid, QStringLiteral("Ring 9")) >= 0);
    if (steps == AddressSteps::AddedCorrected) {
        VxClickGridCell(grid, addressRow(grid, QStringLiteral("Ring 9")), 1);
        typeStreet(grid, QStringLiteral("Ring 10"));
    } else {
        deleteAddress(grid, QStringLiteral("Ring 9"));
    }
}

} // namespace

void TestPersonSaveOutcome::addressWrittenTwiceInTheLostSave_data()
{
    QTest::addColumn<AddressSteps>("steps");
    QTest::addColumn<QStringList>("streets"); // the person's addresses stored in the end
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("added, then corrected")
        << AddressSteps::AddedCorrected << QStringList{"Hauptstr 1", "Nebenweg 2", "Ring 10"};
    QTest::newRow("added, then deleted")
        << AddressSteps::AddedDeleted << QStringList{"Hauptstr 1", "Nebenweg 2"};
    QTest::newRow("changed, then deleted")
        << AddressSteps::ChangedDeleted << QStringList{"Hauptstr 1"};
}

// "Ändern" on a person, the first name and an address written twice in the same save (added and
// corrected, added and deleted, changed and deleted), the COMMIT's answer lost while the server
// is away for a while; the name typed since. Back, "Speichern" finds the save stored with each
// address as last sent, writes only the name and says nothing: no conflict, no duplicate key.
void TestPersonSaveOutcome::addressWrittenTwiceInTheLostSave()
{
    QFETCH(AddressSteps, steps);
    QFETCH(QStringList, streets);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const auto storedStreets = [&other] {
        QStringList found;
        QSqlQuery q(other);
        if (q.exec(QStringLiteral("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE "
                                  "VxPersAdrPersId = 1 ORDER BY VxPersAdrStrasse")))
            while (q.next())
                found << q.value(0).toString();
        return found;
    };
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(
        app, &main,
        {"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrStd) "
         "VALUES (50, 1, 'Hauptstr 1', 1)",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrStd) "
         "VALUES (51, 1, 'Nebenweg 2', 0)"});
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtVorname, "Bernhard");
    tabTo(form, "Adressen");
    CDbGrid *grid = form->grdPersAdr;
    QCOMPARE(grid->DataSet()->RecordCount(), 2);
    writeAddressTwice(grid, steps);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(storedStreets(), QStringList({"Hauptstr 1", "Nebenweg 2"}));

    cutter.onlyAfter("UPDATE VxPerson");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    const auto save = [&main] {
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main))
            return QStringList{QStringLiteral("(window not active)")};
        VxMessageBoxAnswer box(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QTest::qWait(100);
        return box.texts();
    };
    QStringList told = save();
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Edit);
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    retype(form->txtName, "Schmidt");
    cutter.refuseSessions(false);
    QCOMPARE(storedStreets(), streets);

    told = save();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(VxQueryValue(other, "SELECT CONCAT(VxPersonName, ', ', VxPersonVorname) FROM "
                                 "VxPerson WHERE VxPersonId = 1")
                 .toString(),
             QStringLiteral("Schmidt, Bernhard"));
    QCOMPARE(storedStreets(), streets);
    QCOMPARE(VxSortedColumnTexts(grid, 1), streets);
}

// "Geburtsname" changed and saved, the COMMIT's answer lost and the server away for a while;
// meanwhile another adviser changes the person. Back, "Speichern" says that the save before is
// stored and has been changed by another user since, never that it is not stored; the other
// adviser's change stays.
void TestPersonSaveOutcome::storedSaveChangedByAnotherAdviserSince()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtGeburtsname, "Meier");
    cutter.onlyAfter("UPDATE VxPerson");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    QStringList told;
    {
        VxMessageBoxAnswer box(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(box.shown());
        told = box.texts();
    }
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    // The other adviser reads the person as stored and saves a change of it.
    QCOMPARE(
        VxQueryValue(other, "SELECT VxPersonGebName FROM VxPerson WHERE VxPersonId = 1").toString(),
        QStringLiteral("Meier"));
    QVERIFY(VxExecAll(other, {"UPDATE VxPerson SET VxPersonGebName = 'Kraus' WHERE "
                              "VxPersonId = 1 AND VxPersonGebName = 'Meier'"}));
    cutter.refuseSessions(false);

    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
        VxMessageBoxAnswer box(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(box.shown());
        told = box.texts();
    }
    QVERIFY2(told.size() == 1 &&
                 told.first().startsWith(QStringLiteral("Das vorige Speichern ist gespeichert")) &&
                 told.first().contains(QStringLiteral("anderen Benutzer")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(
        VxQueryValue(other, "SELECT VxPersonGebName FROM VxPerson WHERE VxPersonId = 1").toString(),
        QStringLiteral("Kraus"));
}

VX_APPLICATION_TEST_MAIN(TestPersonSaveOutcome)
#include "tst_personsaveoutcome.moc"
