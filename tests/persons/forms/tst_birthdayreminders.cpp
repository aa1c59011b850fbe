// The birthday reminder of a person ("Geburtstag" in "Wiedervorlagen") as the person window's
// saves leave it: one still open for yesterday stays open when the person is saved for another
// column; a new person's reminder, and one whose birth date the save changed, start with the
// birthdays passed done.
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "Clock.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace BirthdayReminders {

QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QString german(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace BirthdayReminders

using namespace BirthdayReminders;

class TestBirthdayReminders : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void doneOnlyWhereNewOrMoved_data();
    void doneOnlyWhereNewOrMoved();

private:
    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestBirthdayReminders::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

void TestBirthdayReminders::doneOnlyWhereNewOrMoved_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("done"); // the last birthday done after the save
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: first name changed", qPrintable(kind))
            << kind << QStringLiteral("first name") << false;
        QTest::addRow("%s: birth date changed", qPrintable(kind))
            << kind << QStringLiteral("birth date") << true;
        QTest::addRow("%s: new person", qPrintable(kind))
            << kind << QStringLiteral("new person") << true;
    }
}

// Klaus Wolf, whose birthday was yesterday, with his open reminder "Geburtstag (…) von Wolf,
// Klaus" for yesterday. "Ändern", "Vorname" Klaus-Peter, "Speichern": the reminder takes the new
// name and stays open for yesterday. "Geburtsdatum" moved to a day ten days ago instead: the
// reminder moves there and that birthday is done. A new person, Vera Neu, born yesterday fifty
// years ago with "Sachbearbeiter" Max Muster: her reminder starts with yesterday done.
void TestBirthdayReminders::doneOnlyWhereNewOrMoved()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, save);
    QFETCH(bool, done);
    const QDate today = Clock::Today();
    const QDate born = today.addDays(-1).addYears(-56);
    const QDate moved = today.addDays(-10).addYears(-56);
    const QDate bornNew = today.addDays(-1).addYears(-50);
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QVERIFY(m_app->setParam(QStringLiteral("PrmGebTagIstWVL"), QStringLiteral("1")));
    QVERIFY(m_app->exec(
        {QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                        "VxPersonGebTag, VxPersonMitarbId) VALUES (1, 'Wolf', 'Klaus', '%1', %2)")
             .arg(iso(born))
             .arg(PersonFormFixture::UserId),
         QStringLiteral("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLDatumVon, "
                        "VxBenutzerWVLIntervallId, VxBenutzerWVLPersId, VxBenutzerWVLUserId, "
                        "VxBenutzerWVLArtId, VxBenutzerWVLBetreff, VxBenutzerWVLText) VALUES (81, "
                        "'%1', %2, 1, %3, 1, 'Geburtstag', 'Geburtstag (%4) von Wolf, Klaus')")
             .arg(iso(VxPerson::LastBirthday(born, today)))
             .arg(MasterDataSchema::IntervallJaehrlich)
             .arg(PersonFormFixture::UserId)
             .arg(german(born))}));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 1);

    QString name = QStringLiteral("Wolf, Klaus");
    QDate birth = born;
    if (save == QStringLiteral("new person")) {
        QTest::mouseClick(m_main->tbtnNew, Qt::LeftButton);
        QTRY_COMPARE(person->State(), CDataSetState::Insert);
        VxRetype(form->txtName, QStringLiteral("Neu"));
        VxRetype(form->txtVorname, QStringLiteral("Vera"));
        VxRetype(form->txtGeburtsdatum, german(bornNew));
        VxChooseInList(form->cboSachbearbeiter, PersonsFormsFixture::userName());
        name = QStringLiteral("Neu, Vera");
        birth = bornNew;
    } else {
        QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
        QTRY_COMPARE(person->State(), CDataSetState::Edit);
        if (save == QStringLiteral("first name")) {
            VxRetype(form->txtVorname, QStringLiteral("Klaus-Peter"));
            name = QStringLiteral("Wolf, Klaus-Peter");
        } else {
            VxRetype(form->txtGeburtsdatum, german(moved));
            birth = moved;
        }
    }
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_COMPARE(person->State(), CDataSetState::Browse);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));

    const QDate last = VxPerson::LastBirthday(birth, today);
    const int id = int(person->FieldByName(QStringLiteral("VxPersonId")).AsInteger());
    QSqlQuery q(m_app->db());
    QVERIFY(q.exec(QStringLiteral("SELECT VxBenutzerWVLDatumVon, VxBenutzerWVLText FROM "
                                  "VxBenutzerWVL WHERE VxBenutzerWVLPersId = %1")
                       .arg(id)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDate(), last);
    QCOMPARE(q.value(1).toString(),
             QStringLiteral("Geburtstag (%1) von %2").arg(german(birth), name));
    QVERIFY(!q.next());
    // Every done date of every reminder: only the one the save was to mark.
    QVERIFY(q.exec(QStringLiteral("SELECT e.VxBenutzerWVLErlDatum, w.VxBenutzerWVLPersId FROM "
                                  "VxBenutzerWVLErl e JOIN VxBenutzerWVL w ON "
                                  "w.VxBenutzerWVLId = e.VxBenutzerWVLErlWVLId")));
    QStringList doneDates;
    while (q.next())
        doneDates
            << QStringLiteral("%1 of %2").arg(german(q.value(0).toDate()), q.value(1).toString());
    QCOMPARE(doneDates, done ? QStringList{QStringLiteral("%1 of %2").arg(german(last)).arg(id)}
                             : QStringList());
}

VX_APPLICATION_TEST_MAIN(TestBirthdayReminders)

#include "tst_birthdayreminders.moc"
