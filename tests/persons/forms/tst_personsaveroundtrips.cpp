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
// person has besides (a birthday follow-up to keep, sub-tables shown). A new person with an
// address and a phone is saved in at most 20.
class TestPersonSaveRoundTrips : public QObject
{
    Q_OBJECT

private slots:
    void firstSaveInANewWindow_data();
    void firstSaveInANewWindow();
    void newPersonWithAnAddressAndAPhone();
};

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

// The text typed into the edit, which is left with Tab as the adviser goes on to the next field.
void typeInto(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, text);
    key(Qt::Key_Tab);
}

} // namespace

void TestPersonSaveRoundTrips::firstSaveInANewWindow_data()
{
    QTest::addColumn<bool>("birthday");
    QTest::addColumn<bool>("doneBefore"); // her birthday of this year marked done before
    // Anna Meier without a birth date or an adviser: nothing is written besides the person.
    QTest::newRow("without a birthday") << false << false;
    // With her birthday of this year done already, as her last save left it: the follow-up's
    // text takes the new name, nothing is booked again.
    QTest::newRow("birthday done this year") << true << true;
    // Its reminder still open: it stays open, and the save reads none of its done dates.
    QTest::newRow("birthday still open") << true << false;
}

void TestPersonSaveRoundTrips::firstSaveInANewWindow()
{
    QFETCH(bool, birthday);
    QFETCH(bool, doneBefore);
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
                    .arg(birth.toString(QStringLiteral("dd.MM.yyyy")));
    if (doneBefore)
        rows << QStringLiteral("INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, "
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
                 doneBefore ? 1 : 0);
    }
    QCOMPARE(app.count("SELECT COUNT(*) FROM VxBenutzerWVL"), birthday ? 1 : 0);
}

// A new person with an address and a phone as the adviser enters it: "Neu", the name, then the
// street, post code and city of the address and the phone, each typed into its field on the first
// page, and "Speichern". The save reaches the server in at most 20 round trips: the address typed
// field by field goes as one row with all its fields (not inserted and then updated once for each
// further field), and the keys the new rows took while they were typed cost none of the save's.
// What is stored is what the window shows.
void TestPersonSaveRoundTrips::newPersonWithAnAddressAndAPhone()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    TFrmVxMain main;
    // The counters of the office's keys, as any office that has persons has them.
    QStringList counters;
    for (const char *table : {"VxPerson", "VxPersAdr", "VxPersKomm"})
        counters << QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                   "BsNumberIncValue) VALUES ('%1', 0, 1)")
                        .arg(QLatin1String(table));
    TFrmVxPerson *form = openPersonForm(app, &main, counters);
    QVERIFY(form);

    QTest::mouseClick(main.tbtnNew, Qt::LeftButton);
    QTRY_COMPARE(form->PersonTable()->State(), CDataSetState::Insert);
    typeInto(form->txtName, QStringLiteral("Neumann"));
    typeInto(form->txtVorname, QStringLiteral("Nora"));
    typeInto(form->txtStrasse, QStringLiteral("Lindenweg 5"));
    typeInto(form->txtPLZ, QStringLiteral("53111"));
    typeInto(form->txtOrt, QStringLiteral("Bonn"));
    form->txtTelefon->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->txtTelefon);
    QTest::keyClicks(form->txtTelefon, QStringLiteral("0221 4711"));
    // Saved with the phone still in its field.
    relay.resetCommands();
    key(Qt::Key_S, Qt::ControlModifier);
    const VxSessionCutter::Commands saved = relay.commands();
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QVERIFY2(saved.roundTrips() <= 20, qPrintable(saved.text()));

    const int person = form->PersonTable()->GetId();
    QVERIFY(person > 1);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM VxPerson WHERE VxPersonId = %1 AND "
                                      "VxPersonName = 'Neumann' AND VxPersonVorname = 'Nora'")
                           .arg(person)),
             1);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = %1")
                           .arg(person)),
             1);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = %1 "
                                      "AND VxPersAdrStrasse = 'Lindenweg 5' AND VxPersAdrPLZ = "
                                      "'53111' AND VxPersAdrOrt = 'Bonn' AND VxPersAdrStd = 1")
                           .arg(person)),
             1);
    QCOMPARE(app.count(QStringLiteral("SELECT COUNT(*) FROM VxPersKomm WHERE VxPersKommPersId = "
                                      "%1 AND VxPersKommTelefon = '0221 4711' AND "
                                      "VxPersKommStd = 1")
                           .arg(person)),
             1);
    QCOMPARE(form->txtStrasse->text(), QStringLiteral("Lindenweg 5"));
    QCOMPARE(form->txtOrt->text(), QStringLiteral("Bonn"));
    QCOMPARE(form->txtTelefon->text(), QStringLiteral("0221 4711"));
    QCOMPARE(form->Addresses()->RecordCount(), 1);
}

VX_APPLICATION_TEST_MAIN(TestPersonSaveRoundTrips)
#include "tst_personsaveroundtrips.moc"
