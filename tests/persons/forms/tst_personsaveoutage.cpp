#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "PersonKeyboardSteps.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxSqlTestHelpers.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QMessageBox>
#include <QTest>

#include <optional>

using namespace PersonKeyboard;

// The person form saved by keyboard while the server is away (stopped, or the program's session
// killed): the input stays, and the save goes through once the server is back.
class TestPersonSaveOutage : public QObject
{
    Q_OBJECT

private slots:
    void saveDuringAnOutageKeepsTheInput_data();
    void saveDuringAnOutageKeepsTheInput();
    void firstAddressTypedDuringAnOutage_data();
    void firstAddressTypedDuringAnOutage();
    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that stop a server
};

namespace {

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

} // namespace

void TestPersonSaveOutage::saveDuringAnOutageKeepsTheInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("birthdayFollowUp");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    for (const char *outage : {"session killed", "server stopped"}) {
        // The save's first statement reads the person as stored, before the commit or the
        // read of the birthday follow-up written after the person's post.
        QTest::newRow(qPrintable(QStringLiteral("%1/commit").arg(outage))) << outage << false;
        QTest::newRow(qPrintable(QStringLiteral("%1/birthday follow-up").arg(outage)))
            << outage << true;
    }
}

// A save whose first contact with the server finds the session gone (the server stopped) keeps
// the person in its edit with both fields typed; closing asks. That first contact is a read:
// where the server is there (the session killed), it runs again on a new session and the save
// stores. Once the server
// is there again, the next save of the same form stores the input, and the form goes on
// saving.
void TestPersonSaveOutage::saveDuringAnOutageKeepsTheInput()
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
    if (!stopServer) {
        // The save's first statement is a read (the person as stored): it runs again on a new
        // session, unseen, and the save stores.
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
void TestPersonSaveOutage::firstAddressTypedDuringAnOutage_data()
{
    QTest::addColumn<bool>("stopServer");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("session killed") << false;
    QTest::newRow("server stopped") << true;
}

void TestPersonSaveOutage::firstAddressTypedDuringAnOutage()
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

VX_APPLICATION_TEST_MAIN(TestPersonSaveOutage)
#include "tst_personsaveoutage.moc"
