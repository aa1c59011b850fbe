#include "CDbEdit.h"
#include "CDbGrid.h"
#include "Clock.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QApplication>
#include <QTest>

// An adviser at home reaches the office's server over a link where every answer costs time.
// Most often a person is opened, one field changed and saved once: that save, the first in a
// person window just opened, costs at most the 10 round trips of every later one, whatever the
// person has besides (a birthday follow-up to keep, sub-tables shown).
class TestPersonSaveRoundTrips : public QObject
{
    Q_OBJECT

private slots:
    void firstSaveInANewWindow_data();
    void firstSaveInANewWindow();
};

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

} // namespace

void TestPersonSaveRoundTrips::firstSaveInANewWindow_data()
{
    QTest::addColumn<bool>("birthday");
    // Anna Meier without a birth date or an adviser: nothing is written besides the person.
    QTest::newRow("without a birthday") << false;
    // With her birthday of this year done already, as her last save left it: the follow-up's
    // text takes the new name, nothing is booked again.
    QTest::newRow("birthday done this year") << true;
}

void TestPersonSaveRoundTrips::firstSaveInANewWindow()
{
    QFETCH(bool, birthday);
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);

    const QDate birth = Clock::Today().addYears(-50).addDays(-10);
    const QDate last = VxPerson::LastBirthday(birth, Clock::Today());
    QStringList rows{
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
        "(2, 'Meier', 'Anna')",
        "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrTypId, VxPersAdrStrasse, "
        "VxPersAdrStd) VALUES (11, 2, 1, 'Domweg 1', 1)",
        "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTypId, "
        "VxPersKommTelefon, VxPersKommStd) VALUES (21, 2, 1, '0221 123456', 1)",
        "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, VxPersBezTyp1, "
        "VxPersBezTyp2) VALUES (61, 2, 1, 1, 1)"};
    if (birthday)
        rows << QStringLiteral("UPDATE VxPerson SET VxPersonGebTag = '%1', VxPersonMitarbId = %2 "
                               "WHERE VxPersonId = 2")
                    .arg(birth.toString(Qt::ISODate))
                    .arg(PersonFormFixture::UserId)
             << QStringLiteral("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLDatumVon, "
                               "VxBenutzerWVLIntervallId, VxBenutzerWVLPersId, "
                               "VxBenutzerWVLUserId, VxBenutzerWVLArtId, VxBenutzerWVLBetreff, "
                               "VxBenutzerWVLText) VALUES (81, '%1', %2, 2, %3, 1, 'Geburtstag', "
                               "'Geburtstag (%4) von Meier, Anna')")
                    .arg(last.toString(Qt::ISODate))
                    .arg(MasterDataSchema::IntervallJaehrlich)
                    .arg(PersonFormFixture::UserId)
                    .arg(birth.toString(QStringLiteral("dd.MM.yyyy")))
             << QStringLiteral("INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, "
                               "VxBenutzerWVLErlWVLId, VxBenutzerWVLErlDatum) VALUES (91, 81, "
                               "'%1')")
                    .arg(last.toString(Qt::ISODate));
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main, rows);
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 2);
    form->OverviewGrid()->setFocus();
    // The list is sorted by name: Meier, then Schulz. Down and Up again choose Anna Meier.
    key(Qt::Key_Down);
    QCOMPARE(form->PersonTable()->GetId(), 1);
    relay.resetCommands();
    key(Qt::Key_Up);
    const VxSessionCutter::Commands opened = relay.commands();
    QCOMPARE(form->PersonTable()->GetId(), 2);
    QCOMPARE(form->Addresses()->RecordCount(), 1);
    QCOMPARE(form->Relations()->RecordCount(), 1);
    QVERIFY2(opened.roundTrips() <= 20, qPrintable(opened.text()));

    // "Ändern", the first name typed on, Ctrl+S.
    relay.resetCommands();
    form->txtVorname->setFocus();
    key(Qt::Key_F2);
    QTRY_COMPARE(QApplication::focusWidget(), form->txtVorname);
    key(Qt::Key_End);
    QTest::keyClicks(form->txtVorname, QStringLiteral("-Lena"));
    key(Qt::Key_S, Qt::ControlModifier);
    const VxSessionCutter::Commands saved = relay.commands();
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QVERIFY2(saved.roundTrips() <= 10, qPrintable(saved.text()));

    QCOMPARE(app.count("SELECT COUNT(*) FROM VxPerson WHERE VxPersonId = 2 AND "
                       "VxPersonVorname = 'Anna-Lena'"),
             1);
    QCOMPARE(form->txtVorname->text(), QStringLiteral("Anna-Lena"));
    QCOMPARE(form->Addresses()->RecordCount(), 1);
    QCOMPARE(form->Relations()->RecordCount(), 1);
    if (birthday) {
        QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                          "VxBenutzerWVLPersId = 2 AND VxBenutzerWVLText = "
                                          "'Geburtstag (%1) von Meier, Anna-Lena'")
                               .arg(birth.toString(QStringLiteral("dd.MM.yyyy")))),
                 1);
        QCOMPARE(app.count("SELECT COUNT(*) FROM VxBenutzerWVLErl WHERE "
                           "VxBenutzerWVLErlWVLId = 81"),
                 1);
    }
    QCOMPARE(app.count("SELECT COUNT(*) FROM VxBenutzerWVL"), birthday ? 1 : 0);
}

VX_APPLICATION_TEST_MAIN(TestPersonSaveRoundTrips)
#include "tst_personsaveroundtrips.moc"
