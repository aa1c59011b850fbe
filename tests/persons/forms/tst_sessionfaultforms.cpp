// Forms of the persons module whose read or save meets a fault of the session: a user's new
// password cut before the server, a person's read refused by another adviser's lock or not
// answered within the read bound, a save answered only after the bound.
#include "CSqlConnection.h"
#include "FormEditingFixture.h"
#include "TFrmBsUser.h"
#include "VxApplicationTestMain.h"
#include "VxScopedEnv.h"
#include "VxSqlTestHelpers.h"
#include "persons/VxBenutzerWVL.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QSqlDatabase>
#include <QTest>

using namespace FormEditing;

class TestSessionFaultForms : public QObject, private FormEditing::Fixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeWindow(); }
    void passwordChangeCutBeforeTheServer_data();
    void passwordChangeCutBeforeTheServer();
    void personReadFailureSpeaksOfReading_data();
    void personReadFailureSpeaksOfReading();
    void saveAnsweredPastTheReadBound_data();
    void saveAnsweredPastTheReadBound();
};

void TestSessionFaultForms::passwordChangeCutBeforeTheServer_data()
{
    QTest::addColumn<bool>("logged"); // the change log on: cut at the COMMIT
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("UPDATE never sent") << false;
    QTest::newRow("change log, COMMIT never sent") << true;
}

// A user's new password in "Benutzerverwaltung", its save cut before the server got it: the
// password is left out of the conflict check, yet the read-back compares it, so the save is
// told as not stored and the old password stays; saved again, the new one is stored.
void TestSessionFaultForms::passwordChangeCutBeforeTheServer()
{
    QFETCH(bool, logged);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(logged);
    QVERIFY(m_app->exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserPassword, "
                         "BsUserActive, BsUserEmployee) VALUES (77, 'tpasswort', 'Passwort', "
                         "'alt', 1, 1)"}));
    RegisterFrameworkForms(); // "Benutzerverwaltung" among them
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmBsUser *>(VxMainWindow::openFromMenu(m_main, "mnuUserManagement"));
    QVERIFY(form);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto storedHash = [&other] {
        return VxQueryValue(other, "SELECT BsUserPassword FROM BsUser WHERE BsUserId = 77")
            .toString();
    };
    BsUser *users = form->UserTable();
    QVERIFY(users->Locate(UserSchema::UserId, 77));
    retype(form->edtPassword, "Neu-geheim-42");
    QCOMPARE(users->State(), CDataSetState::Edit);
    if (logged) {
        cutter.onlyAfter("UPDATE BsUser");
        cutter.cutAt("COMMIT");
    } else {
        cutter.cutAt("UPDATE BsUser");
    }
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(ok.shown());
        told = ok.texts();
    }
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nichts gespeichert")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(storedHash(), QStringLiteral("alt"));
    QCOMPARE(users->State(), CDataSetState::Edit);

    backFromBox(m_main, form->edtPassword);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(100);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(users->State(), CDataSetState::Browse);
    QVERIFY(storedHash() != QStringLiteral("alt"));
    QVERIFY(!storedHash().contains(QStringLiteral("geheim")));
}

enum class ReadFault { LockedByAnotherAdviser, NoAnswerWithinTheBound };
Q_DECLARE_METATYPE(ReadFault)

void TestSessionFaultForms::personReadFailureSpeaksOfReading_data()
{
    QTest::addColumn<ReadFault>("fault");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("the table locked by another adviser") << ReadFault::LockedByAnotherAdviser;
    QTest::newRow("no answer within the read bound") << ReadFault::NoAnswerWithinTheBound;
}

// The person window opened while its read fails says what happened to the read: another
// adviser's lock (held by a second connection) refused it, or the server did not answer within
// the connection's bound (ReadTimeout, named with its seconds); never that something was not
// saved, nor that the connection was simply lost. Nothing is written.
void TestSessionFaultForms::personReadFailureSpeaksOfReading()
{
    QFETCH(ReadFault, fault);
    constexpr int Bound = 15; // seconds: the smallest read bound a connection takes
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(false);
    QVERIFY(m_app->addPerson(1, QStringLiteral("Schulz"), QStringLiteral("Bernd")));
    CSqlConnection &connection = m_app->connection();
    connection.Close();
    connection.SetParamValue(QStringLiteral("ReadTimeout"), QString::number(Bound));
    connection.Open();
    QVERIFY(m_main = VxMainWindow::createActive());

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QString expected;
    switch (fault) {
    case ReadFault::LockedByAnotherAdviser:
        QVERIFY(VxExecAll(other, {"LOCK TABLES VxPerson WRITE"}));
        expected = CSqlConnection::ReadConflictMessage();
        break;
    case ReadFault::NoAnswerWithinTheBound:
        cutter.freezeAt("FROM VxPerson", 4 * Bound * 1000);
        expected = connection.AnswerBoundMessage();
        QVERIFY2(expected.contains(QStringLiteral("innerhalb von 15 Sekunden")) &&
                     expected.contains(QStringLiteral("„ReadTimeout“")) &&
                     expected.contains(QStringLiteral("hwConnection.ini")),
                 qPrintable(expected));
        break;
    }
    VxMessageBoxAnswer told(QMessageBox::Ok);
    VxMainWindow::openFromMenu(m_main, "mnuPerson");
    QTRY_VERIFY_WITH_TIMEOUT(told.shown(), 4 * Bound * 1000);
    QVERIFY(VxExecAll(other, {"UNLOCK TABLES"}));
    cutter.disarm();
    QCOMPARE(told.texts(), QStringList{expected});
    if (fault != ReadFault::LockedByAnotherAdviser)
        QCOMPARE(cutter.cuts(), 1);
    QVERIFY(!cutter.limitReached());
    QCOMPARE(VxQueryValue(other, "SELECT VxPersonName FROM VxPerson").toString(),
             QStringLiteral("Schulz"));
}

void TestSessionFaultForms::saveAnsweredPastTheReadBound_data()
{
    QTest::addColumn<bool>("unit"); // the person form's unit, else a follow-up posted alone
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("a follow-up posted on its own") << false;
    QTest::newRow("a person's unit") << true;
}

// A save whose COMMIT the server carries out but answers only after the connection's read bound
// (15 seconds): the program gives up the session, and the run's mark finds the save stored, as
// for any lost answer. The message says that it is stored and that the database did not answer
// within 15 seconds, naming "ReadTimeout" in config/hwConnection.ini; it spoke of a lost
// connection. Saving again stores nothing twice.
void TestSessionFaultForms::saveAnsweredPastTheReadBound()
{
    QFETCH(bool, unit);
    constexpr int Bound = 15;
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(false);
    QVERIFY(m_app->addPerson(1, QStringLiteral("Schulz"), QStringLiteral("Bernd")));
    m_app->setReadBound(Bound);
    QVERIFY(m_main = VxMainWindow::createActive());
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QWidget *field = nullptr;
    CDbTable *table = nullptr;
    QString check;
    if (unit) {
        auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
        QVERIFY(form);
        table = form->PersonTable();
        QTRY_COMPARE(table->RecordCount(), 1);
        field = form->txtName;
        field->setFocus();
        key(Qt::Key_F2); // "Ändern"
        retype(field, "Schulze");
        check = QStringLiteral("SELECT COUNT(*) FROM VxPerson WHERE VxPersonName = 'Schulze'");
    } else {
        auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
            VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
        QVERIFY(form);
        table = form->FollowUpTable();
        field = form->edtBetreff;
        field->setFocus();
        key(Qt::Key_N, Qt::ControlModifier);
        retype(form->edtDatumVon, "15.01.2027");
        retype(field, "Anruf Bank");
        check = QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL");
    }
    QVERIFY(table->IsEditing());

    cutter.delayAnswerTo("COMMIT", 4 * Bound * 1000);
    QString text;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ok.shown(), 4 * Bound * 1000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        text = ok.texts().join(QStringLiteral("\n---\n"));
        QVERIFY2(ok.count() == 1, qPrintable(text));
    }
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert.\n")) &&
                 text.contains(QStringLiteral("nicht innerhalb von %1 Sekunden").arg(Bound)) &&
                 text.contains(QStringLiteral("„ReadTimeout“")) &&
                 text.contains(QStringLiteral("config/hwConnection.ini")) &&
                 !text.contains(QStringLiteral("unterbrochen")) &&
                 !text.contains(QStringLiteral("wiederholen")),
             qPrintable(text));
    QCOMPARE(table->State(), CDataSetState::Browse);
    QCOMPARE(VxQueryValue(other, check).toInt(), 1);

    backFromBox(m_main, field);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        field->setFocus();
        key(Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(VxQueryValue(other, check).toInt(), 1);
}

VX_APPLICATION_TEST_MAIN(TestSessionFaultForms)

#include "tst_sessionfaultforms.moc"
