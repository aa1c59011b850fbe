#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "PersonKeyboardSteps.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersKto.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace PersonKeyboard;

// A person entered by keyboard alone, in the main window as the adviser works: the main
// window's "Person" item opens the form, the data tool bar's keys insert and save, Ctrl+Tab
// changes the tab, F4 opens the pickers, Return accepts in them.
class TestFrmVxPersonKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void enterAPersonByKeyboard_data() { VxTestDatabases::addRows(); }
    void enterAPersonByKeyboard();
    void headerIsStoredAfterACancelledNewPerson_data();
    void headerIsStoredAfterACancelledNewPerson();
    void openCellIsStoredWithThePerson_data() { VxTestDatabases::addRows(); }
    void openCellIsStoredWithThePerson();
    void relationIsStoredWhole_data();
    void relationIsStoredWhole();
    void refusedSaveKeepsTheInput_data();
    void refusedSaveKeepsTheInput();
    void secondStandardRowIsRefused_data();
    void secondStandardRowIsRefused();
    void identityDocumentsStoredWithTheirFollowUps_data();
    void identityDocumentsStoredWithTheirFollowUps();
    void personFromTheListInFewRoundTrips();
};

namespace {

// Another adviser's save on a thread and a connection of its own: it writes its rows in a
// transaction, waits until the program waits for a lock they hold, and commits then.
class OtherAdviserSaving
{
public:
    OtherAdviserSaving(const VxTestDb &db, const QStringList &statements)
        : m_thread([this, &db, statements] { run(db, statements); })
    {
        QDeadlineTimer deadline(10000);
        while (!m_written && !m_problem.loadRelaxed() && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~OtherAdviserSaving()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Empty when the program waited for the rows and the commit went through.
    QString finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_message;
    }

private:
    void run(const VxTestDb &db, const QStringList &statements)
    {
        {
            QSqlDatabase connection = db.openSecondConnection(QStringLiteral("saving"));
            QSqlQuery q(connection);
            const auto fail = [&](const QString &what) {
                m_message = what + QStringLiteral(": ") + q.lastError().text();
                m_problem.storeRelaxed(1);
            };
            if (!q.exec(QStringLiteral("START TRANSACTION")))
                return fail(QStringLiteral("begin"));
            for (const QString &statement : statements)
                if (!q.exec(statement))
                    return fail(statement);
            m_written = true;
            m_message = VxAwaitLockWait(q, 5000);
            if (!q.exec(QStringLiteral("COMMIT")))
                fail(QStringLiteral("commit"));
        }
        QSqlDatabase::removeDatabase(db.connectionName() + QStringLiteral("_saving"));
    }

    std::atomic<bool> m_written = false;
    QAtomicInt m_problem = 0;
    QString m_message;
    std::thread m_thread;
};

} // namespace

void TestFrmVxPersonKeyboard::enterAPersonByKeyboard()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    QVERIFY(app.exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                      "(1, 'Schulz', 'Bernd')",
                      "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                      "(5, '37050198', 'Sparkasse KoelnBonn')",
                      "INSERT INTO VxOrdMerkmale (VxOrdMrkmlId, VxOrdMrkmlBez) VALUES "
                      "(1, 'A-Kunde')"}));
    auto *main = new TFrmVxMain;
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    main->actMenuItemsExecute(main->findChild<QAction *>(QStringLiteral("mnuPerson")));
    auto *form = qobject_cast<TFrmVxPerson *>(main->ActiveChild());
    QVERIFY(form);
    // Opened from the menu, the form lists the persons.
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);

    // New person: Ctrl+N of the data tool bar; name and street in the header.
    form->txtName->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Insert);
    form->txtName->setFocus();
    type("Neumann");
    key(Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form->txtGeburtsname);
    key(Qt::Key_Tab);
    type("Nina");
    form->txtStrasse->setFocus();
    type("Ring 2");
    key(Qt::Key_Tab);

    // An account with a picked bank.
    tabTo(form, "Girokonten");
    QTRY_COMPARE(QApplication::focusWidget(), form->grdPersKto);
    key(Qt::Key_Right); // the bank column
    VxModalDriver driver;
    driver.add("TFrmVxBankSuche", [](QWidget *window) { pick(window, "37050198"); });
    key(Qt::Key_F4);
    QVERIFY(driver.done());
    QCOMPARE(form->Accounts()->FieldByName("BankBez").AsString(),
             QStringLiteral("Sparkasse KoelnBonn"));
    key(Qt::Key_Right);
    key(Qt::Key_F2);
    type("4711");
    key(Qt::Key_Return);

    // A relation with a picked person, both roles chosen from their lists.
    tabTo(form, "Verknüpfungen");
    key(Qt::Key_Right); // "Verknüpfte Person"
    driver.add("TFrmVxPersonSuchen", [](QWidget *window) { pick(window, "Schulz"); });
    key(Qt::Key_F4);
    QVERIFY(driver.done());
    QCOMPARE(form->Relations()->FieldByName("VxPersBezPersId2").AsInteger(), 1);
    key(Qt::Key_Left);
    chooseInCell("Ehe"); // "Eigene Rolle"
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    chooseInCell("Ehe"); // "Rolle der verknüpften Person"
    QVERIFY(!QTest::currentTestFailed());

    // A characteristic.
    tabTo(form, "Ordnungsmerkmale");
    QTRY_COMPARE(QApplication::focusWidget(), form->grdOrdMrkml);
    key(Qt::Key_Return);
    QCOMPARE(form->Characteristics()->RecordCount(), 1);

    // Saved with Ctrl+S.
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    const int id = form->PersonTable()->GetId();
    QCOMPARE(form->Relations()->FieldByName("Pers2Bez").AsString(),
             QStringLiteral("Schulz, Bernd"));
    QCOMPARE(
        app.value("SELECT VxPersonVorname FROM VxPerson WHERE VxPersonId = ?", {id}).toString(),
        QStringLiteral("Nina"));
    QCOMPARE(app.value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrPersId = ? AND "
                       "VxPersAdrStd = 1",
                       {id})
                 .toString(),
             QStringLiteral("Ring 2"));
    QCOMPARE(
        app.value("SELECT VxPersKtoBLZ FROM VxPersKto WHERE VxPersKtoPersId = ?", {id}).toInt(), 5);
    QCOMPARE(
        app.value("SELECT VxPersKtoNr FROM VxPersKto WHERE VxPersKtoPersId = ?", {id}).toString(),
        QStringLiteral("4711"));
    QCOMPARE(app.value("SELECT VxPersBezPersId2 FROM VxPersBez WHERE VxPersBezPersId1 = ?", {id})
                 .toInt(),
             1);
    QCOMPARE(app.value("SELECT VxPersBezTyp1 + 10 * VxPersBezTyp2 FROM VxPersBez WHERE "
                       "VxPersBezPersId1 = ?",
                       {id})
                 .toInt(),
             11);
    QCOMPARE(app.value("SELECT VxPersOrdMrkmlOMId FROM VxPersOrdMrkml WHERE "
                       "VxPersOrdMrkmlPersId = ?",
                       {id})
                 .toInt(),
             1);
    delete main;
}

void TestFrmVxPersonKeyboard::headerIsStoredAfterACancelledNewPerson_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("byEscape");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(db + "/Esc")) << db << true;
        QTest::newRow(qPrintable(db + "/Abbruch")) << db << false;
    }
}

// The address and communication fields of the header are stored with the person also after a
// new person was cancelled, for the next new person and for every later change.
void TestFrmVxPersonKeyboard::headerIsStoredAfterACancelledNewPerson()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, byEscape);
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);

    // A new person without input goes without a question, the adviser the form set for it
    // being no input.
    newPerson(form, QString());
    QCOMPARE(form->PersonTable()->FieldByName("VxPersonMitarbId").AsInteger(),
             PersonFormFixture::UserId);
    {
        VxMessageBoxAnswer none(QMessageBox::Yes);
        key(Qt::Key_Escape);
        QVERIFY(!none.shown());
    }
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);

    newPerson(form, "Verworfen");
    {
        // Typed input is not dropped unasked: "Nein" drops it.
        VxMessageBoxAnswer no(QMessageBox::No);
        if (byEscape)
            key(Qt::Key_Escape);
        else
            main.tbtnCancel->click();
        QCOMPARE(no.count(), 1);
    }
    // Without a window manager the main window does not take the focus back by itself.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(app.value("SELECT COUNT(*) FROM VxPerson").toInt(), 1);
    // Messages still name the header's fields as the form does.
    QCOMPARE(form->PersonTable()->FieldByName("VxPersAdrStrasse").UserLabel(),
             QStringLiteral("Straße"));

    newPerson(form, "Neumann");
    retype(form->txtStrasse, "Ring 2");
    retype(form->txtOrt, "Koeln");
    retype(form->txtTelefon, "0221 123");
    retype(form->txtMobil, "0171 456");
    retype(form->txteMail, "nina@example.org");
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    const int id = form->PersonTable()->GetId();
    const auto stored = [&app, id](const char *column, const char *table, const char *person,
                                   const char *flag) {
        return app
            .value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = 1")
                       .arg(column, table, person, flag),
                   {id})
            .toString();
    };
    const auto address = [&stored](const char *column) {
        return stored(column, "VxPersAdr", "VxPersAdrPersId", "VxPersAdrStd");
    };
    const auto communication = [&stored](const char *column) {
        return stored(column, "VxPersKomm", "VxPersKommPersId", "VxPersKommStd");
    };
    QCOMPARE(address("VxPersAdrStrasse"), QStringLiteral("Ring 2"));
    QCOMPARE(address("VxPersAdrOrt"), QStringLiteral("Koeln"));
    QCOMPARE(communication("VxPersKommTelefon"), QStringLiteral("0221 123"));
    QCOMPARE(communication("VxPersKommMobil"), QStringLiteral("0171 456"));
    QCOMPARE(communication("VxPersKommEMail"), QStringLiteral("nina@example.org"));

    // A later change of the same person.
    form->txtStrasse->setFocus();
    key(Qt::Key_F2);
    retype(form->txtStrasse, "Ring 3");
    retype(form->txteMail, "nina@example.com");
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(address("VxPersAdrStrasse"), QStringLiteral("Ring 3"));
    QCOMPARE(communication("VxPersKommEMail"), QStringLiteral("nina@example.com"));
}

// "Speichern" saves the person with the choice still open in a cell of its addresses.
void TestFrmVxPersonKeyboard::openCellIsStoredWithThePerson()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    newPerson(form, "Neumann");
    tabTo(form, "Adressen");
    QTRY_COMPARE(QApplication::focusWidget(), form->grdPersAdr);
    key(Qt::Key_N, Qt::ControlModifier); // a new address
    key(Qt::Key_Home);
    key(Qt::Key_Right); // "Straße"
    type("Ring 9");
    key(Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), form->grdPersAdr);
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right); // "Standard"
    QCOMPARE(form->grdPersAdr->currentIndex().column(), 6);
    key(Qt::Key_F2);
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(list);
    QCOMPARE(list->currentText(), QStringLiteral("Nein"));
    key(Qt::Key_Up);
    QCOMPARE(list->currentText(), QStringLiteral("Ja"));
    main.tbtnPost->click();
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    const int id = form->PersonTable()->GetId();
    QCOMPARE(app.value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrPersId = ?", {id})
                 .toString(),
             QStringLiteral("Ring 9"));
    QCOMPARE(
        app.value("SELECT VxPersAdrStd FROM VxPersAdr WHERE VxPersAdrPersId = ?", {id}).toInt(), 1);
    QCOMPARE(form->grdPersAdr->currentIndex().data().toString(), QStringLiteral("Ja"));
    QCOMPARE(form->txtStrasse->text(), QStringLiteral("Ring 9"));
}

void TestFrmVxPersonKeyboard::relationIsStoredWhole_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("leftEmpty"); // the grid column left empty at the first save
    QTest::addColumn<QString>("caption");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const auto &[column, caption] : {std::pair{0, "Eigene Rolle"},
                                              {1, "Verknüpfte Person"},
                                              {2, "Rolle der verknüpften Person"}})
            QTest::newRow(qPrintable(db + '/' + QString::fromUtf8(caption)))
                << db << column << QString::fromUtf8(caption);
}

// Each person reads the other's role of a relation: a spouse saved without the other side's
// role was no spouse for the other person (evaluations with "Partner hinzufügen" left the
// partner out, and the income-tax assessments were made twice for the household). A relation
// is refused while a column is empty, with a message naming it, and stored whole once the
// column is filled.
void TestFrmVxPersonKeyboard::relationIsStoredWhole()
{
    QFETCH(QString, dbKind);
    QFETCH(int, leftEmpty);
    QFETCH(QString, caption);
    PersonFormFixture app(dbKind);
    QVERIFY(app.exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                      "(2, 'Albers', 'Carla')"}));
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    QVERIFY(form->PersonTable()->Locate("VxPersonId", 1)); // "Schulz, Bernd"
    VxModalDriver driver;
    const auto fill = [&driver](int column) {
        key(Qt::Key_Home);
        for (int i = 0; i < column; ++i)
            key(Qt::Key_Right);
        if (column == 1) {
            driver.add("TFrmVxPersonSuchen", [](QWidget *window) { pick(window, "Albers"); });
            key(Qt::Key_F4);
            QVERIFY(driver.done());
        } else {
            chooseInCell("Ehe");
        }
    };

    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Edit);
    tabTo(form, "Verknüpfungen");
    QTRY_COMPARE(QApplication::focusWidget(), form->grdVerknuepfungen);
    key(Qt::Key_N, Qt::ControlModifier); // a new relation
    QCOMPARE(form->Relations()->State(), CDataSetState::Insert);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Edit);
    for (int column = 0; column < 3; ++column)
        if (column != leftEmpty)
            fill(column);
    QVERIFY(!QTest::currentTestFailed());
    // "Speichern" of the data tool bar saves the person with its relations.
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.text().contains(caption), qPrintable(ok.text()));
    }
    QCOMPARE(app.value("SELECT COUNT(*) FROM VxPersBez").toInt(), 0);
    // Nothing entered is lost: the person and the relation wait in their edit.
    QVERIFY(form->PersonTable()->IsEditing());
    QCOMPARE(form->Relations()->State(), CDataSetState::Insert);
    QCOMPARE(form->Relations()->FieldByName("VxPersBezPersId2").IsNull(), leftEmpty == 1);

    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    form->grdVerknuepfungen->setFocus();
    fill(leftEmpty);
    QVERIFY(!QTest::currentTestFailed());
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(app.value("SELECT COUNT(*) FROM VxPersBez").toInt(), 1);
    QCOMPARE(app.value("SELECT VxPersBezPersId1 FROM VxPersBez").toInt(), 1);
    QCOMPARE(app.value("SELECT VxPersBezPersId2 FROM VxPersBez").toInt(), 2);
    QCOMPARE(app.value("SELECT VxPersBezTyp1 FROM VxPersBez").toInt(), 1);
    QCOMPARE(app.value("SELECT VxPersBezTyp2 FROM VxPersBez").toInt(), 1);
}

void TestFrmVxPersonKeyboard::refusedSaveKeepsTheInput_data()
{
    VxAddRefusedSaveRows();
}

// A save the database refuses (another adviser changed or deleted the person meanwhile) keeps
// the person in its edit with what was typed: "Speichern" and "Abbruch" stay enabled, closing
// asks, "Abbruch" shows the person as stored now, and the next save stores what the user typed
// then. A session lost while the server stays reachable is no refusal.
void TestFrmVxPersonKeyboard::refusedSaveKeepsTheInput()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, other);
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QSqlDatabase otherAdviser = app.testDb().openSecondConnection(QStringLiteral("other"));
    QSqlQuery otherQuery(otherAdviser);
    // As the other adviser reads it: the program's own session may be the one lost.
    const auto storedName = [&otherAdviser] {
        return VxQueryValue(otherAdviser, "SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1")
            .toString();
    };

    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtName, "Schmidt");
    QCOMPARE(person->State(), CDataSetState::Edit);
    if (other == "changed")
        QVERIFY(otherQuery.exec("UPDATE VxPerson SET VxPersonName = 'Schulze' WHERE "
                                "VxPersonId = 1"));
    else if (other == "deleted")
        QVERIFY(otherQuery.exec("DELETE FROM VxPerson WHERE VxPersonId = 1"));
    else
        QVERIFY(app.killSession());

    if (other == "session lost") {
        // The save's first statement reads the person as stored: it runs again on a new
        // session, unseen, and the save stores what was typed.
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(person->State(), CDataSetState::Browse);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
        QCOMPARE(storedName(), QStringLiteral("Schmidt"));
        return;
    }

    QStringList messages;
    VxModalDriver driver;
    const auto save = [&] {
        driver.add("QMessageBox", [&messages](QWidget *box) {
            messages << qobject_cast<QMessageBox *>(box)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(driver.done());
    };
    save();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains("inzwischen von einem anderen"),
             qPrintable(messages.first()));
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
    QVERIFY(main.tbtnPost->isEnabled());
    QVERIFY(main.tbtnCancel->isEnabled());
    QCOMPARE(storedName(), other == "changed" ? QStringLiteral("Schulze") : QString());

    // Saving again is refused again, and stores nothing of the first attempt either.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    save();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(1), messages.at(0));
    QCOMPARE(person->State(), CDataSetState::Edit);

    // Closing asks; "Abbrechen" keeps the form with the input.
    driver.add("QMessageBox", [&messages](QWidget *box) {
        messages << qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(!form->close());
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.last(), TFrmBase::SaveQuestion);
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));

    // "Abbruch", "Nein": the person as the other adviser left it.
    driver.add("QMessageBox", [](QWidget *box) {
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(main.tbtnCancel, Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    QCOMPARE(person->State(), CDataSetState::Browse);
    if (other == "deleted") {
        QCOMPARE(person->RecordCount(), 0);
        QCOMPARE(app.value("SELECT COUNT(*) FROM VxPerson").toInt(), 0);
        return;
    }
    QCOMPARE(person->RecordCount(), 1);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulze"));

    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    form->txtName->setFocus();
    key(Qt::Key_F2);
    retype(form->txtName, "Schmidt");
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(storedName(), QStringLiteral("Schmidt"));
    QCOMPARE(messages.size(), 3);
}

void TestFrmVxPersonKeyboard::secondStandardRowIsRefused_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("field"); // "Telefon" or "Straße" of the header
    QTest::addColumn<bool>("uncommitted");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const char *field : {"Telefon", "Straße"})
            for (const bool uncommitted : {false, true})
                if (!uncommitted || db == VxTestDatabases::MariaDB)
                    QTest::newRow(qPrintable(db + '/' + QString::fromUtf8(field) +
                                             (uncommitted ? "/uncommitted" : "/committed")))
                        << db << QString::fromUtf8(field) << uncommitted;
}

// Two advisers give the person without any address or communication row its first telephone
// number (or street) at the same time: the second save is refused with the input kept, the
// person keeps one standard row and is listed once. The other adviser's row is committed
// before the save, or still being written while the save runs (then the save waits for it).
void TestFrmVxPersonKeyboard::secondStandardRowIsRefused()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, field);
    QFETCH(bool, uncommitted);
    const bool phone = field == "Telefon";
    const QString table = phone ? QStringLiteral("VxPersKomm") : QStringLiteral("VxPersAdr");
    const QString column =
        phone ? QStringLiteral("VxPersKommTelefon") : QStringLiteral("VxPersAdrStrasse");
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    CDbEdit *edit = phone ? form->txtTelefon : form->txtStrasse;
    QVERIFY(edit->text().isEmpty());
    const QString otherRow = QStringLiteral("INSERT INTO %1 (%1Id, %1PersId, %2, %1Std) VALUES "
                                            "(900, 1, 'Vom Kollegen', 1)")
                                 .arg(table, column);
    const QString standardRows =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1PersId = 1 AND %1Std = 1").arg(table);

    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(edit, "Neu getippt");
    QCOMPARE(person->State(), CDataSetState::Edit);

    std::unique_ptr<OtherAdviserSaving> saving;
    QSqlDatabase otherAdviser;
    if (uncommitted) {
        saving = std::make_unique<OtherAdviserSaving>(app.testDb(), QStringList{otherRow});
    } else {
        otherAdviser = app.testDb().openSecondConnection(QStringLiteral("other"));
        QSqlQuery otherQuery(otherAdviser);
        QVERIFY2(otherQuery.exec(otherRow), qPrintable(otherQuery.lastError().text()));
    }

    QStringList messages;
    VxModalDriver driver;
    driver.add("QMessageBox", [&messages](QWidget *box) {
        messages << qobject_cast<QMessageBox *>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    key(Qt::Key_S, Qt::ControlModifier);
    if (saving)
        QVERIFY2(saving->finish().isEmpty(), qPrintable(saving->finish()));
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains("inzwischen von einem anderen Benutzer"),
             qPrintable(messages.first()));
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(edit->text(), QStringLiteral("Neu getippt"));
    QVERIFY(main.tbtnPost->isEnabled());
    QCOMPARE(app.value(standardRows).toInt(), 1);
    QCOMPARE(app.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);

    // "Abbruch", "Nein": the person with the other adviser's row, listed once.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    driver.add("QMessageBox", [](QWidget *box) {
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(main.tbtnCancel, Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(edit->text(), QStringLiteral("Vom Kollegen"));
    person->Reopen();
    QCOMPARE(person->RecordCount(), 1);
}

void TestFrmVxPersonKeyboard::identityDocumentsStoredWithTheirFollowUps_data()
{
    QTest::addColumn<bool>("atCommit"); // the COMMIT never arrives; else the program is gone
                                        // right after it
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("session gone right after the COMMIT") << false;
    QTest::newRow("session gone at the COMMIT") << true;
}

// A new person with two identity documents that expire: the documents and their expiry
// follow-ups are one unit. Ended right after the COMMIT, with no further statement reaching
// the server (as when the program is killed there), the database holds all of them; ended at
// the COMMIT, none of them, and the next "Speichern" stores all of them once.
void TestFrmVxPersonKeyboard::identityDocumentsStoredWithTheirFollowUps()
{
    QFETCH(bool, atCommit);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other] {
        return std::pair{
            VxQueryValue(other, "SELECT COUNT(*) FROM VxPersIdent").toInt(),
            VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLArtId = 5")
                .toInt()};
    };

    newPerson(form, "Neumann");
    tabTo(form, "Legitimation");
    CDbTable *documents = form->IdentDocuments();
    for (const auto &[number, validUntil] :
         {std::pair{"L01X00T47", QDate(2030, 12, 31)}, std::pair{"C4X9", QDate(2031, 6, 30)}}) {
        documents->Append();
        documents->FieldByName("VxPersIdentNr").SetValue(QString::fromLatin1(number));
        documents->FieldByName("VxPersIdentGueltig").SetValue(validUntil);
        documents->Post();
    }
    QCOMPARE(form->IdentDocuments()->RecordCount(), 2);

    // The unit's COMMIT, not that of a number drawn before it.
    cutter.onlyAfter("INSERT INTO VxPersIdent");
    if (atCommit) {
        cutter.cutAt("COMMIT");
    } else {
        cutter.cutAfter("COMMIT");
        cutter.refuseSessions(true);
    }
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        // The save sends nothing after its COMMIT: the session ends at whatever the program
        // sends next, after the save.
        if (atCommit)
            QTRY_COMPARE(cutter.cuts(), 1);
        QTest::qWait(100);
        told = ok.texts();
    }
    cutter.disarm();
    cutter.refuseSessions(false);
    QCOMPARE(stored(), (atCommit ? std::pair{0, 0} : std::pair{2, 2}));
    if (!atCommit) {
        for (const QString &text : std::as_const(told))
            QVERIFY2(!text.contains(QStringLiteral("nichts gespeichert")), qPrintable(text));
        return;
    }
    // Not stored: told so, the input kept; the next save stores the documents with their
    // follow-ups, once.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("nicht gespeichert")), qPrintable(told.first()));
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Insert);
    QCOMPARE(form->IdentDocuments()->RecordCount(), 2);
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(stored(), (std::pair{2, 2}));
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLArtId = 5 "
                                 "AND VxBenutzerWVLDatumVon = '2031-05-31'")
                 .toInt(),
             1);
}

// An adviser at home reaches the server over a link where every answer costs time: a person
// chosen in the list with a row in every sub-table is read in at most 20 round trips (each
// sub-table once, the person's key written in), and a first name changed ("Ändern", the text
// typed, Ctrl+S) is saved in at most 10 (the unit's BEGIN, the person, the mark and COMMIT).
void TestFrmVxPersonKeyboard::personFromTheListInFewRoundTrips()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(
        app, &main,
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
         "(2, 'Meier', 'Anna')",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrTypId, VxPersAdrStrasse, "
         "VxPersAdrStd) VALUES (11, 2, 1, 'Domweg 1', 1)",
         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTypId, "
         "VxPersKommTelefon, VxPersKommStd) VALUES (21, 2, 1, '0221 123456', 1)",
         "INSERT INTO VxPersIdent (VxPersIdentId, VxPersIdentPersId, VxPersIdentArt, "
         "VxPersIdentNr) VALUES (31, 2, 1, 'L01X00T47')",
         "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '37050198', 'Sparkasse')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
         "VxPersKtoNr, VxPersKtoFremd) VALUES (41, 2, 1, 1, '1234567', 0)",
         "INSERT INTO VxOrdMerkmale (VxOrdMrkmlId, VxOrdMrkmlBez) VALUES (1, 'A-Kunde'), "
         "(2, 'B-Kunde')",
         "INSERT INTO VxPersOrdMrkml (VxPersOrdMrkmlId, VxPersOrdMrkmlPersId, "
         "VxPersOrdMrkmlOMId) VALUES (51, 2, 2)",
         "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, VxPersBezTyp1, "
         "VxPersBezTyp2) VALUES (61, 2, 1, 1, 1)",
         "INSERT INTO VxSonstTyp (VxSonstTypId, VxSonstTypBez, VxSonstTypSpalten) VALUES "
         "(1, 'Fahrzeug', 'Marke')",
         "INSERT INTO VxPersSonst (VxPersSonstId, VxPersSonstPersId, VxPersSonstTypId, "
         "VxPersSonstDaten) VALUES (71, 2, 1, '<?xml version=\"1.0\"?><DATA><FIELDS><FIELD "
         "ID=\"Marke\">Opel</FIELD></FIELDS></DATA>')"});
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 2);
    CDbGrid *list = form->OverviewGrid();
    QVERIFY(list);
    list->setFocus();
    // The list is sorted by name: Meier, then Schulz. Down and Up again choose Anna Meier.
    key(Qt::Key_Down);
    QCOMPARE(form->PersonTable()->GetId(), 1);
    relay.resetCommands();
    key(Qt::Key_Up);
    const VxSessionCutter::Commands opened = relay.commands();
    QCOMPARE(form->PersonTable()->GetId(), 2);
    QCOMPARE(form->Addresses()->RecordCount(), 1);
    QCOMPARE(form->Accounts()->RecordCount(), 1);
    QCOMPARE(form->Relations()->RecordCount(), 1);
    QCOMPARE(form->ExtraDataValues()->RecordCount(), 1);
    QVERIFY2(opened.roundTrips() <= 20,
             qPrintable(QStringLiteral("%1 round trips to open a person (%2 prepared)")
                            .arg(opened.roundTrips())
                            .arg(opened.prepare)));

    // The second of two saves: what every later save in the window costs.
    VxSessionCutter::Commands saved;
    for (const QString &typed : {QStringLiteral("-Lena"), QStringLiteral(" M")}) {
        relay.resetCommands();
        form->txtVorname->setFocus();
        key(Qt::Key_F2); // "Ändern"
        QTRY_COMPARE(QApplication::focusWidget(), form->txtVorname);
        key(Qt::Key_End);
        type(typed);
        key(Qt::Key_S, Qt::ControlModifier);
        saved = relay.commands();
        QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    }
    QCOMPARE(app.count("SELECT COUNT(*) FROM VxPerson WHERE VxPersonVorname = 'Anna-Lena M'"), 1);
    QCOMPARE(form->Addresses()->RecordCount(), 1);
    QCOMPARE(form->Relations()->RecordCount(), 1);
    QVERIFY2(saved.roundTrips() <= 10,
             qPrintable(QStringLiteral("%1 round trips to save a field (%2 prepared)")
                            .arg(saved.roundTrips())
                            .arg(saved.prepare)));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersonKeyboard)
#include "tst_tfrmvxperson_keyboard.moc"
