// An adviser's action on a record another adviser changed meanwhile, on the private MariaDB
// server with a second connection as the other adviser: "Erledigt" on a follow-up's date, and the
// password typed into "Benutzerverwaltung" when the save is refused. What is stored and what the
// window shows are checked.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbMemo.h"
#include "PersonFormFixture.h"
#include "TFrmBsUser.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxSqlTestHelpers.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>

class TestChangedMeanwhile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void doneOnADateTheFollowUpNoLongerHas_data();
    void doneOnADateTheFollowUpNoLongerHas();
    void followUpMovedWithItsText_data();
    void followUpMovedWithItsText();
    void listRowAfterASaveBesideAChange_data();
    void listRowAfterASaveBesideAChange();
    void typedPasswordShownAfterARefusedSave();

private:
    // The fixture on the MariaDB server with the rows, the main window with the menu item's
    // form; nullptr when that failed.
    TFrmBase *open(const char *menuItem, const QStringList &rows);
    // The other adviser's change of the follow-up being edited, then Ctrl+S: what the save told,
    // waited for where a message is due.
    static QStringList saveAfter(TFrmVxBenutzerWVL *form, QSqlDatabase other, const QString &change,
                                 bool told);

    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestChangedMeanwhile::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

TFrmBase *TestChangedMeanwhile::open(const char *menuItem, const QStringList &rows)
{
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::MariaDB);
    if (!m_app->exec(rows))
        return nullptr;
    RegisterFrameworkForms(); // "Benutzerverwaltung" among them
    m_main = VxMainWindow::createActive();
    return m_main ? VxMainWindow::openFromMenu(m_main, menuItem) : nullptr;
}

QStringList TestChangedMeanwhile::saveAfter(TFrmVxBenutzerWVL *form, QSqlDatabase other,
                                            const QString &change, bool told)
{
    if (!VxExecAll(other, {change}))
        return {QStringLiteral("(not changed)")};
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->edtBetreff->setFocus();
    VxDetailRowKey(Qt::Key_S, Qt::ControlModifier);
    if (told && !QTest::qWaitFor([&ok] { return ok.shown(); }))
        return {QStringLiteral("(nothing told)")};
    QCoreApplication::processEvents();
    return ok.texts();
}

void TestChangedMeanwhile::doneOnADateTheFollowUpNoLongerHas_data()
{
    QTest::addColumn<QString>("change"); // what the other adviser did to follow-up 1
    QTest::addColumn<bool>("due");       // 15 February is still one of its dates
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    const QString update = QStringLiteral("UPDATE VxBenutzerWVL SET %1 WHERE VxBenutzerWVLId = 1");
    QTest::newRow("start moved") << update.arg("VxBenutzerWVLDatumVon = '2024-01-20'") << false;
    QTest::newRow("ended before it") << update.arg("VxBenutzerWVLDatumBis = '2024-01-31'") << false;
    QTest::newRow("quarterly instead of monthly")
        << update.arg("VxBenutzerWVLIntervallId = 3") << false;
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM VxBenutzerWVL WHERE "
                                               "VxBenutzerWVLId = 1")
                             << false;
    QTest::newRow("only its subject changed")
        << update.arg("VxBenutzerWVLBetreff = 'Rückruf'") << true;
}

// A monthly follow-up from 15 January to 31 March: its 15 February chosen in "Offene Termine",
// then changed by another adviser, then "Erledigt". A date the follow-up no longer has as stored
// is refused with a message and nothing is stored; it was stored as done for the old date, and
// after a reload the follow-up was open again on its new dates.
void TestChangedMeanwhile::doneOnADateTheFollowUpNoLongerHas()
{
    QFETCH(QString, change);
    QFETCH(bool, due);
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(open(
        "mnuWiedervorlagen",
        {"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
         "VxBenutzerWVLDatumBis, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES (1, 7, "
         "'2024-01-15', '2024-03-31', 2, 'Anruf')"}));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    VxDetailRowKey(Qt::Key_F, Qt::ControlModifier);
    VxDetailRowKey(Qt::Key_F5);
    CDbTable *openList = form->OpenList();
    QCOMPARE(openList->RecordCount(), 3);
    VxClickGridCell(form->grdWVLOffen, 1, 0);
    QCOMPARE(openList->FieldByName(QStringLiteral("Datum")).AsDateTime().date(),
             QDate(2024, 2, 15));

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {change}));
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(form->cmdWVLOffenInErledigt, Qt::LeftButton);
        if (!due)
            QTRY_VERIFY(ok.shown());
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    if (due) {
        QCOMPARE(told, QStringList());
        QCOMPARE(VxQueryRows(other, "SELECT VxBenutzerWVLErlWVLId, VxBenutzerWVLErlDatum FROM "
                                    "VxBenutzerWVLErl"),
                 QStringList{"1|2024-02-15"});
    } else {
        QCOMPARE(told, QStringList{TFrmVxBenutzerWVL::DateNoLongerDueText.arg("15.02.2024")});
        QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVLErl").toInt(), 0);
    }
    QCOMPARE(openList->RecordCount(), due ? 2 : 3);
    QCOMPARE(form->DoneList()->RecordCount(), due ? 1 : 0);
}

void TestChangedMeanwhile::followUpMovedWithItsText_data()
{
    QTest::addColumn<QString>("change"); // what the other adviser did to follow-up 1
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("text");    // stored afterwards
    QTest::addColumn<QString>("subject"); // stored afterwards
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    const QString update = QStringLiteral("UPDATE VxBenutzerWVL SET %1 WHERE VxBenutzerWVLId = 1");
    QTest::newRow("its text completed")
        << update.arg("VxBenutzerWVLText = 'Anruf bei der Bank wegen Kredit'") << true
        << "Anruf bei der Bank wegen Kredit"
        << "Anruf";
    // The server's collation takes both for the same text; the adviser's letter counts.
    QTest::newRow("a letter of its text in small") << update.arg("VxBenutzerWVLText = 'Anruf bei "
                                                                 "der bank'")
                                                   << true << "Anruf bei der bank"
                                                   << "Anruf";
    QTest::newRow("its subject changed") << update.arg("VxBenutzerWVLBetreff = 'Rückruf'") << false
                                         << "Anruf bei der Bank, verschoben"
                                         << "Rückruf";
}

// A follow-up moved to another day with a word added to its text, while another adviser changed
// it: a text the other adviser changed meanwhile is not overwritten (the save is refused with
// the input kept, however small the change), a change of another column stays beside the move
// and the form shows it afterwards.
void TestChangedMeanwhile::followUpMovedWithItsText()
{
    QFETCH(QString, change);
    QFETCH(bool, refused);
    QFETCH(QString, text);
    QFETCH(QString, subject);
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(open(
        "mnuWiedervorlagen",
        {"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
         "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff, VxBenutzerWVLText) VALUES (1, 7, "
         "'2024-01-15', 1, 'Anruf', 'Anruf bei der Bank')"}));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    VxDetailRowKey(Qt::Key_F, Qt::ControlModifier);
    VxDetailRowKey(Qt::Key_F5);
    VxBenutzerWVL &table = *form->FollowUpTable();
    QCOMPARE(table.RecordCount(), 1);
    VxDetailRowKey(Qt::Key_F2); // "Ändern"
    VxRetype(form->edtDatumVon, QStringLiteral("22.01.2024"));
    form->memText->setFocus();
    VxDetailRowKey(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->memText, QStringLiteral(", verschoben"));
    QCOMPARE(table.State(), CDataSetState::Edit);

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const QStringList told = saveAfter(form, other, change, refused);
    const QStringList stored =
        VxQueryRows(other, "SELECT VxBenutzerWVLDatumVon, VxBenutzerWVLBetreff, "
                           "VxBenutzerWVLText FROM VxBenutzerWVL");
    if (refused) {
        QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral(
                                         "inzwischen von einem anderen Benutzer geändert")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(stored, QStringList{QStringLiteral("2024-01-15|%1|%2").arg(subject, text)});
        // The input stays for the adviser to compare.
        QCOMPARE(table.State(), CDataSetState::Edit);
        QCOMPARE(form->memText->toPlainText(), QStringLiteral("Anruf bei der Bank, verschoben"));
        QCOMPARE(form->edtDatumVon->text(), QStringLiteral("22.01.2024"));
    } else {
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(stored, QStringList{QStringLiteral("2024-01-22|%1|%2").arg(subject, text)});
        QCOMPARE(table.State(), CDataSetState::Browse);
        // The form shows the follow-up as stored, with the other adviser's subject.
        QCOMPARE(form->edtBetreff->text(), subject);
        QCOMPARE(table.FieldByName(QStringLiteral("VxBenutzerWVLBetreff")).AsString(), subject);
    }
}

void TestChangedMeanwhile::listRowAfterASaveBesideAChange_data()
{
    QTest::addColumn<QString>("change");     // what the other adviser did to follow-up 1
    QTest::addColumn<QStringList>("listed"); // its rows in "Offene Termine"; none: refused
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    const QString update = QStringLiteral("UPDATE VxBenutzerWVL SET %1 WHERE VxBenutzerWVLId = 1");
    const QStringList days{"2024-01-15", "2024-02-15", "2024-03-15"};
    const auto rows = [](const QStringList &dates, const QString &rest) {
        QStringList listed;
        for (const QString &date : dates)
            listed << date + u'|' + rest;
        return listed;
    };
    QTest::newRow("subject") << update.arg("VxBenutzerWVLBetreff = 'Rückruf'")
                             << rows(days, "Rückruf|");
    QTest::newRow("person") << update.arg("VxBenutzerWVLPersId = 5") << rows(days, "Anruf|5");
    QTest::newRow("end") << update.arg("VxBenutzerWVLDatumBis = '2024-02-29'")
                         << rows(days.mid(0, 2), "Anruf|");
    // A required column: compared by every save of the row, the text's alone too.
    QTest::newRow("start") << update.arg("VxBenutzerWVLDatumVon = '2024-01-20'") << QStringList();
}

// A monthly follow-up from 15 January to 31 March whose text alone is completed and saved while
// another adviser changed its subject, person or end: the form shows the follow-up as stored, and
// so do its rows in "Offene Termine" below it. Its start changed is the save's conflict.
void TestChangedMeanwhile::listRowAfterASaveBesideAChange()
{
    QFETCH(QString, change);
    QFETCH(QStringList, listed);
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(open(
        "mnuWiedervorlagen",
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (5, 'Muster', "
         "'Mia')",
         "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
         "VxBenutzerWVLDatumBis, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff, "
         "VxBenutzerWVLText) VALUES (1, 7, '2024-01-15', '2024-03-31', 2, 'Anruf', 'Anruf bei "
         "der Bank')"}));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    VxDetailRowKey(Qt::Key_F, Qt::ControlModifier);
    VxDetailRowKey(Qt::Key_F5);
    VxBenutzerWVL &table = *form->FollowUpTable();
    QCOMPARE(table.RecordCount(), 1);
    CDbTable *openList = form->OpenList();
    QCOMPARE(openList->RecordCount(), 3);
    form->memText->setFocus();
    VxDetailRowKey(Qt::Key_F2); // "Ändern"
    VxDetailRowKey(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->memText, QStringLiteral(", verschoben"));
    QCOMPARE(table.State(), CDataSetState::Edit);

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const QStringList told = saveAfter(form, other, change, listed.isEmpty());
    const QString text =
        VxQueryValue(other, "SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString();
    if (listed.isEmpty()) {
        QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral(
                                         "inzwischen von einem anderen Benutzer geändert")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(text, QStringLiteral("Anruf bei der Bank"));
        QCOMPARE(table.State(), CDataSetState::Edit);
        QCOMPARE(form->memText->toPlainText(), QStringLiteral("Anruf bei der Bank, verschoben"));
        return;
    }
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(text, QStringLiteral("Anruf bei der Bank, verschoben"));
    QCOMPARE(table.State(), CDataSetState::Browse);
    QCOMPARE(form->edtBetreff->text(), listed.first().section(u'|', 1, 1));
    QStringList rows;
    for (int row = 0; row < openList->RecordCount(); ++row) {
        const auto value = [openList, row](const char *column) {
            const Variant v = openList->RecordValue(row, openList->FieldIndex(column));
            return Var::isNullOrEmpty(v) ? QString() : v.toString();
        };
        QCOMPARE(value("WVLId"), QStringLiteral("1"));
        rows << QStringLiteral("%1|%2|%3")
                    .arg(openList->RecordValue(row, openList->FieldIndex("Datum"))
                             .toDate()
                             .toString(Qt::ISODate),
                         value("Betreff"), value("PersonId"));
    }
    QCOMPARE(rows, listed);
}

// A user's new password in "Benutzerverwaltung" whose save is refused because another adviser
// locked the user meanwhile: the field shows the password as typed (it showed about 97 dots,
// the hash made for the refused save), the stored password is the old one.
void TestChangedMeanwhile::typedPasswordShownAfterARefusedSave()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    auto *form = qobject_cast<TFrmBsUser *>(open(
        "mnuUserManagement",
        {"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserPassword, BsUserActive, "
         "BsUserEmployee) VALUES (77, 'tpasswort', 'Passwort', 'alt', 1, 1)"}));
    QVERIFY(form);
    BsUser *users = form->UserTable();
    QVERIFY(users->Locate(UserSchema::UserId, 77));
    VxRetype(form->edtPassword, QStringLiteral("Neu-geheim-42"));
    QCOMPARE(users->State(), CDataSetState::Edit);

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {"UPDATE BsUser SET BsUserActive = 0 WHERE BsUserId = 77"}));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        VxDetailRowKey(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.count() == 1 && ok.text().contains(QStringLiteral("nicht gespeichert")),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(users->State(), CDataSetState::Edit);
    QCOMPARE(form->edtPassword->text(), QStringLiteral("Neu-geheim-42"));
    QCOMPARE(
        VxQueryValue(other, "SELECT BsUserPassword FROM BsUser WHERE BsUserId = 77").toString(),
        QStringLiteral("alt"));
}

VX_APPLICATION_TEST_MAIN(TestChangedMeanwhile)

#include "tst_changedmeanwhile.moc"
