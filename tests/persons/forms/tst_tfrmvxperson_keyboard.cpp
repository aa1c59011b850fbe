#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxOwnMariaDbServer.h"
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
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <optional>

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
    void saveDuringAnOutageKeepsTheInput_data();
    void saveDuringAnOutageKeepsTheInput();
    void firstAddressTypedDuringAnOutage_data();
    void firstAddressTypedDuringAnOutage();
    void identityDocumentsStoredWithTheirFollowUps_data();
    void identityDocumentsStoredWithTheirFollowUps();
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
    void personFromTheListInFewRoundTrips();
    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that stop a server
};

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // After a dialog the main window takes the focus back when it is active again.
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target, k, modifiers);
}

void type(const QString &text)
{
    // After a dialog the main window takes the focus back when it is active again.
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    // Key by key to the focus: the first key typed into a grid opens the cell's editor.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        else // a letter of a German keyboard's own key ("ü")
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
}

// Ctrl+F, the text, Ctrl+E, Return on the result: a search dialog answered by keys.
void pick(QWidget *window, const QString &text)
{
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_Tab); // from the first search field (the adviser list or the code) on
    if (window->inherits("TFrmVxBankSuche"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    type(text);
    key(Qt::Key_E, Qt::ControlModifier);
    key(Qt::Key_Return);
}

void tabTo(TFrmVxPerson *form, const QString &caption)
{
    for (int i = 0; i < 8 && form->pgcPersonDetails->tabText(
                                 form->pgcPersonDetails->currentIndex()) != caption;
         ++i)
        key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->pgcPersonDetails->tabText(form->pgcPersonDetails->currentIndex()), caption);
}

// Ctrl+N in the header and the new person's name.
void newPerson(TFrmVxPerson *form, const QString &name)
{
    form->txtName->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    // The new record starts in its first field, the kind of person: the name is clicked into.
    QTest::mouseClick(form->txtName, Qt::LeftButton);
    type(name);
}

// F2 on a grid cell with a list, the first entry beginning with the text, Return.
void chooseInCell(const QString &text)
{
    key(Qt::Key_F2);
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY2(list, QApplication::focusWidget()->metaObject()->className());
    QTest::keyClicks(list, text);
    QVERIFY2(list->currentText().startsWith(text), qPrintable(list->currentText()));
    key(Qt::Key_Return);
    // The item view takes the choice and closes the list on its next turn.
    QTRY_VERIFY(QApplication::focusWidget() != list);
}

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

// Selects the text of a header field and types over it.
void retype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

// The person fixture of a row with an outage: with `stopServer` on a MariaDB server of the
// test program's own (kept in `server`, up again before the fixture drops its database), else on
// the shared server, where the outage kills the program's session.
class OutageFixture
{
public:
    OutageFixture(std::unique_ptr<VxOwnMariaDbServer> &server, bool stopServer)
        : m_server(server), m_stopServer(stopServer)
    {
        if (stopServer)
            m_ready = VxOwnMariaDbServer::use(server, m_env);
        if (m_ready)
            m_app.emplace(VxTestDatabases::MariaDB);
    }
    ~OutageFixture()
    {
        if (m_server && !m_server->running())
            m_server->start();
        m_app.reset();
    }

    bool ready() const { return m_ready; }
    // Why the server of the test's own did not start.
    QString why() const { return m_server ? m_server->log() : QString(); }
    PersonFormFixture &app() { return *m_app; }
    // The server stopped, or the session killed.
    bool begin() { return m_stopServer ? m_server->stop() : m_app->killSession(); }

private:
    std::unique_ptr<VxOwnMariaDbServer> &m_server;
    bool m_stopServer;
    bool m_ready = true;
    VxScopedEnv m_env;
    std::optional<PersonFormFixture> m_app;
};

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
    QCOMPARE(QApplication::focusWidget(), form->txtGeburtsname);
    key(Qt::Key_Tab);
    type("Nina");
    form->txtStrasse->setFocus();
    type("Ring 2");
    key(Qt::Key_Tab);

    // An account with a picked bank.
    tabTo(form, "Girokonten");
    QCOMPARE(QApplication::focusWidget(), form->grdPersKto);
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
    QCOMPARE(QApplication::focusWidget(), form->grdOrdMrkml);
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
    QCOMPARE(QApplication::focusWidget(), form->grdPersAdr);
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
    QCOMPARE(QApplication::focusWidget(), form->grdVerknuepfungen);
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

// A save the database refuses (another adviser changed or deleted the person meanwhile, the
// connection was lost) keeps the person in its edit with what was typed: "Speichern" and
// "Abbruch" stay enabled, closing asks, "Abbruch" shows the person as stored now, and the next
// save stores what the user typed then.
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
    QVERIFY2(messages.first().contains(other == "session lost" ? "unterbrochen"
                                                               : "inzwischen von einem anderen"),
             qPrintable(messages.first()));
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
    QVERIFY(main.tbtnPost->isEnabled());
    QVERIFY(main.tbtnCancel->isEnabled());
    QCOMPARE(storedName(), other == "changed"   ? QStringLiteral("Schulze")
                           : other == "deleted" ? QString()
                                                : QStringLiteral("Schulz"));

    if (other == "session lost") {
        // The connection is back: the same save stores what was typed.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(person->State(), CDataSetState::Browse);
        QCOMPARE(storedName(), QStringLiteral("Schmidt"));
        return;
    }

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

void TestFrmVxPersonKeyboard::saveDuringAnOutageKeepsTheInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("birthdayFollowUp");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    for (const char *outage : {"session killed", "server stopped"}) {
        // The save's first statement is the commit's, or a read of the birthday follow-up
        // written after the person's post.
        QTest::newRow(qPrintable(QStringLiteral("%1/commit").arg(outage))) << outage << false;
        QTest::newRow(qPrintable(QStringLiteral("%1/birthday follow-up").arg(outage)))
            << outage << true;
    }
}

// A save whose first contact with the server finds the session gone (killed, or the server
// stopped) keeps the person in its edit with both fields typed; closing asks. Where that first
// contact is a read and the server is there (killed), the read runs again on a new session and
// the save stores. Once the server
// is there again, the next save of the same form stores the input, and the form goes on
// saving.
void TestFrmVxPersonKeyboard::saveDuringAnOutageKeepsTheInput()
{
    QFETCH(QString, kind);
    QFETCH(bool, birthdayFollowUp);
    const bool stopServer = kind == "server stopped";
    OutageFixture outage(m_server, stopServer);
    QVERIFY2(outage.ready(), qPrintable(outage.why()));
    PersonFormFixture &app = outage.app();
    QVERIFY(app.setParam("PrmGebTagIstWVL", birthdayFollowUp ? "1" : "0"));
    TFrmVxMain main;
    TFrmVxPerson *form =
        openPersonForm(app, &main,
                       {QStringLiteral("UPDATE VxPerson SET VxPersonGebTag = '1970-02-03', "
                                       "VxPersonMitarbId = %1")
                            .arg(PersonFormFixture::UserId)});
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    // As another adviser reads it.
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other](const char *sql) { return VxQueryValue(other, sql).toString(); };

    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtName, "Schmidt");
    retype(form->txtBeruf, "Tischler");
    QVERIFY(outage.begin());
    if (!stopServer && birthdayFollowUp) {
        // The save's first statement is a read: it runs again on a new session, unseen, and
        // the save stores.
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QTRY_COMPARE(person->State(), CDataSetState::Browse);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
        QCOMPARE(stored("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1"),
                 QStringLiteral("Schmidt"));
        return;
    }

    QStringList messages;
    VxModalDriver driver;
    const auto answer = [&driver, &messages](QMessageBox::StandardButton button) {
        VxAnswerMessageBox(driver, messages, button);
    };
    const auto keptInEdit = [&] {
        QCOMPARE(person->State(), CDataSetState::Edit);
        QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
        QCOMPARE(form->txtBeruf->text(), QStringLiteral("Tischler"));
        QVERIFY(main.tbtnPost->isEnabled());
        QVERIFY(main.tbtnCancel->isEnabled());
        QVERIFY(!main.tbtnNew->isEnabled());
    };
    answer(QMessageBox::Ok);
    QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("Die Änderungen konnten nicht gespeichert werden") &&
                 messages.first().contains(CSqlConnection::SessionLostMessage()),
             qPrintable(messages.first()));
    keptInEdit();
    if (QTest::currentTestFailed())
        return;

    // Closing asks; "Abbrechen" keeps the input.
    answer(QMessageBox::Cancel);
    QVERIFY(!form->close());
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.last(), TFrmBase::SaveQuestion);
    keptInEdit();

    if (stopServer) {
        // Saved while the server is still away: told, and nothing lost.
        answer(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QTRY_VERIFY(driver.done());
        QCOMPARE(messages.size(), 3);
        keptInEdit();
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        other.close();
        QVERIFY(other.open());
    }
    QCOMPARE(stored("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Schulz"));

    // The server is there: the same form stores the input, and goes on saving.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(stored("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Schmidt"));
    QCOMPARE(stored("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Tischler"));
    if (birthdayFollowUp)
        QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLPersId = 1"),
                 QStringLiteral("1"));

    form->txtBeruf->setFocus();
    key(Qt::Key_F2);
    retype(form->txtBeruf, "Schreiner");
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(stored("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Schreiner"));
}

// A street typed into the header of a person without an address while the server is gone: the
// new address row whose number could not be drawn is taken back, the street stays in the
// header, and once the server is there the next save draws the number and stores the address.
void TestFrmVxPersonKeyboard::firstAddressTypedDuringAnOutage_data()
{
    QTest::addColumn<bool>("stopServer");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("session killed") << false;
    QTest::newRow("server stopped") << true;
}

void TestFrmVxPersonKeyboard::firstAddressTypedDuringAnOutage()
{
    QFETCH(bool, stopServer);
    OutageFixture outage(m_server, stopServer);
    QVERIFY2(outage.ready(), qPrintable(outage.why()));
    PersonFormFixture &app = outage.app();
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    CDbTable *addresses = form->Addresses();
    QCOMPARE(addresses->RecordCount(), 0);

    form->txtName->setFocus();
    key(Qt::Key_F2); // "Ändern"
    retype(form->txtName, "Schmidt");
    retype(form->txtStrasse, "Hauptstr. 1");
    QVERIFY(outage.begin());

    QStringList messages;
    VxModalDriver driver;
    driver.add("QMessageBox", [&messages](QWidget *box) {
        messages << qobject_cast<QMessageBox *>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains("Die nächste Nummer des Zählers „VxPersAdr“"),
             qPrintable(messages.first()));
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Edit);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
    QCOMPARE(form->txtStrasse->text(), QStringLiteral("Hauptstr. 1"));
    // No half-made address waits on the address page.
    QCOMPARE(addresses->State(), CDataSetState::Browse);
    QCOMPARE(addresses->RecordCount(), 0);

    if (stopServer)
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    QCOMPARE(VxQueryValue(other, "SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1"),
             QVariant("Schmidt"));
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = 1 AND "
                                 "VxPersAdrStd = 1 AND VxPersAdrStrasse = 'Hauptstr. 1'")
                 .toInt(),
             1);
    QCOMPARE(addresses->RecordCount(), 1);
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

void TestFrmVxPersonKeyboard::commitThatNeverArrivedIsSettledAtOnce_data()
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
void TestFrmVxPersonKeyboard::commitThatNeverArrivedIsSettledAtOnce()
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
void TestFrmVxPersonKeyboard::unknownOutcomeSettledAtTheNextSave()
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
void TestFrmVxPersonKeyboard::personSavedWhileASecondPersonFormIsOpen()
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

void TestFrmVxPersonKeyboard::unknownOutcomeSettledAtTheDiscard_data()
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
void TestFrmVxPersonKeyboard::unknownOutcomeSettledAtTheDiscard()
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

void TestFrmVxPersonKeyboard::inputTypedAfterAnUnknownOutcome_data()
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
void TestFrmVxPersonKeyboard::inputTypedAfterAnUnknownOutcome()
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

void TestFrmVxPersonKeyboard::addressWrittenTwiceInTheLostSave_data()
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
void TestFrmVxPersonKeyboard::addressWrittenTwiceInTheLostSave()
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
void TestFrmVxPersonKeyboard::storedSaveChangedByAnotherAdviserSince()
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

VX_APPLICATION_TEST_MAIN(TestFrmVxPersonKeyboard)
#include "tst_tfrmvxperson_keyboard.moc"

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
