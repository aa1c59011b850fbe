// The person window of an adviser whose server went away for a while, in an office of two
// advisers on MariaDB: after a save found stored and changed by the other adviser since, what
// was typed meanwhile stays the user's change, and the next person shows its own details.
// "Ändern" and "Löschen" after a read again that no longer finds the person act on nobody else;
// a print, an export, a letter, the export link, a move and every entry of the side bar read
// the data again first ("Abgleich mit Kontakten", "Partner").
#include "../../evaluations/forms/SourcePrintSheets.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "CExecWordEvent.h"
#include "CFormRegistry.h"
#include "CSideBar.h"
#include "CSqlConnection.h"
#include "CutPersonWindowsTest.h"
#include "FakeOfficeStore.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFileText.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxSessionCutter.h"
#include "VxSideBarSteps.h"
#include "VxSqlTestHelpers.h"
#include "integration/VxMsOutlSyncMgr.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxWhrg.h"
#include "print/CPrintRunner.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

// The main window active again after a message box (the offscreen platform leaves it not).
void backToWindow(QWidget *main)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// Clicks the tab of the tab widget with the caption, as the user does.
void clickTab(QTabWidget *tabs, const QString &caption)
{
    QVERIFY(tabs);
    QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QTRY_COMPARE(tabs->currentIndex(), i);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no tab %1").arg(caption)));
}

// The texts a grid shows in the column of the field, row by row.
QStringList columnTexts(const CDbGrid *grid, const QString &field)
{
    QStringList texts;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnFieldName(c) == field)
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                texts << grid->model()->index(row, c).data().toString();
    return texts;
}

int columnOf(const CDbGrid *grid, const QString &field)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnFieldName(c) == field)
            return c;
    return -1;
}

// "Übersicht", the person's row clicked, "Detail": the person shown.
void choosePerson(TFrmVxPerson *form, const QString &name)
{
    auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pgcOverview"));
    clickTab(pages, TFrmBase::OverviewPageCaption);
    CDbGrid *overview = form->OverviewGrid();
    QVERIFY(overview);
    const int row = int(columnTexts(overview, QStringLiteral("VxPersonName")).indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    VxClickGridCell(overview, row, 0);
    QTRY_COMPARE(form->PersonTable()->FieldByName(QStringLiteral("VxPersonName")).AsString(), name);
    clickTab(pages, TFrmBase::DetailPageCaption);
}

// The refusal of a command that must read the data again first while the server is away.
const QString NotReadableNow =
    QStringLiteral("Die gespeicherten Daten können jetzt nicht gelesen werden; bitte wiederholen "
                   "Sie die Aktion, sobald die Datenbank wieder erreichbar ist.");

} // namespace

// Stands in for the export window the link "Schnittstellen (Export)" opens: notes the name the
// person window hands it.
class ExportWindowStandIn : public TFrmBase
{
    Q_OBJECT
public:
    explicit ExportWindowStandIn(QWidget *owner = nullptr) : TFrmBase(owner) {}
    Q_INVOKABLE void SetPersonName(const QString &name) { handed << name; }
    Q_INVOKABLE void SetPersonFirstName(const QString &) {}
    Q_INVOKABLE void SetPersonId(int) {}
    static inline QStringList handed;
};

class TestPersonWindowAfterOutage : public CutPersonWindowsTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typedAfterAStoredSaveChangedSince_data();
    void typedAfterAStoredSaveChangedSince();
    void communicationAfterTheAddressesCouldNotBeRead();
    void discardWhileTheOutcomeIsUnknown();
    void commandAfterTheReadLostThePerson_data();
    void commandAfterTheReadLostThePerson();
    void editAfterALockWaitAndAFailedRead();
    void useAfterAFailedRead_data();
    void useAfterAFailedRead();
    void contactComparisonAfterAFailedRead();
    void partnerAfterTheReadLostThePerson_data();
    void partnerAfterTheReadLostThePerson();

private:
    // "Person", Schulz chosen in the overview, and that renamed (renameShownSchulz); nullptr
    // where a step failed.
    TFrmVxPerson *renameSchulzAndDiscardUnread();
    // Schulz shown: "Ändern", "Name" Schulz-X, "Speichern" with the COMMIT's answer lost and the
    // server away; "Abbruch", "Nein": the window could not read the data again and still shows
    // Schulz. False where a step failed.
    bool renameShownSchulz(TFrmVxPerson *form);
    // "Filter", "Name" typed, "Ausführen", and "Vor" until Schulz is shown.
    void searchAndShowSchulz(TFrmVxPerson *form, const QString &searched);
    // Every person's key and name, the addresses and the communication rows, as stored.
    QString storedPersons()
    {
        return stored("SELECT CONCAT((SELECT GROUP_CONCAT(CONCAT(VxPersonId, ' ', VxPersonName, "
                      "' ', COALESCE(VxPersonBeruf, '-')) ORDER BY VxPersonId SEPARATOR '; ') "
                      "FROM VxPerson), ' / ', (SELECT COUNT(*) FROM VxPersAdr), ' / ', (SELECT "
                      "COUNT(*) FROM VxPersKomm))");
    }

    // "Speichern" of the person being edited, the COMMIT's answer lost and the server away from
    // then on: told that the outcome cannot be known.
    void saveWithTheAnswerLost();
    // "Ändern", "Hobbies" Kochen, and that saved with the answer lost.
    void hobbySavedWithTheAnswerLost(TFrmVxPerson *form);
    // The other adviser's view of the database.
    QString stored(const char *sql) { return VxQueryValue(m_other, sql).toString(); }

    QSqlDatabase m_other;
};

// Bernd Schulz (1) with "Ringweg 3" and "0228 111", Anna Weber (2) with "Marktplatz 5" and
// "0221 222", each the standard row of the person.
void TestPersonWindowAfterOutage::init()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    QVERIFY(openWindows({"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
                         "VxPersAdrOrt, VxPersAdrStd) VALUES (50, 1, 'Ringweg 3', 'Bonn', 1), "
                         "(51, 2, 'Marktplatz 5', 'Köln', 1)",
                         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                         "VxPersKommTelefon, VxPersKommStd) VALUES (60, 1, '0228 111', 1), "
                         "(61, 2, '0221 222', 1)"}));
    m_other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
}

void TestPersonWindowAfterOutage::cleanup()
{
    // A lock the other adviser still holds would keep the program's statements waiting.
    if (m_other.isOpen())
        m_other.rollback();
    m_other = QSqlDatabase();
    closeWindows();
}

void TestPersonWindowAfterOutage::saveWithTheAnswerLost()
{
    m_cutter->onlyAfter("UPDATE VxPerson");
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    const QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
}

void TestPersonWindowAfterOutage::hobbySavedWithTheAnswerLost(TFrmVxPerson *form)
{
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Edit);
    VxRetype(form->txtHobbies, QStringLiteral("Kochen"));
    saveWithTheAnswerLost();
}

void TestPersonWindowAfterOutage::typedAfterAStoredSaveChangedSince_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("occupation"); // stored in the end
    QTest::newRow("Abbruch, Nein") << QMessageBox::No << QString();
    QTest::newRow("Abbruch, Ja") << QMessageBox::Yes << QStringLiteral("Lehrer");
}

// "Person" lists both, "Übersicht" Bernd Schulz, "Detail", "Ändern", "Geburtsname" Meier,
// "Speichern" with the COMMIT's answer lost and the server away; the other adviser changes
// Schulz's birth name. Back, "Beruf" Lehrer typed, "Speichern": stored before and changed by
// another user since. "Abbruch" asks about "Lehrer": "Nein" shows Schulz as stored, "Ja"
// writes only the occupation. Then Anna Weber: "Adressen" and "Kommunikation" show her rows,
// and her street changed and saved changes her address, none of Schulz's rows.
void TestPersonWindowAfterOutage::typedAfterAStoredSaveChangedSince()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, occupation);
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 2);
    QVERIFY(form->OverviewGrid());
    choosePerson(form, QStringLiteral("Schulz"));
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(person->State(), CDataSetState::Edit);
    VxRetype(form->txtGeburtsname, QStringLiteral("Meier"));

    saveWithTheAnswerLost();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stored("SELECT VxPersonGebName FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Meier"));
    QVERIFY(VxExecAll(m_other, {"UPDATE VxPerson SET VxPersonGebName = 'Kraus' WHERE "
                                "VxPersonId = 1"}));
    m_cutter->refuseSessions(false);

    backToWindow(m_main);
    VxRetype(form->txtBeruf, QStringLiteral("Lehrer"));
    QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QVERIFY2(told.size() == 1 &&
                 told.first().startsWith(QStringLiteral("Das vorige Speichern ist gespeichert")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtBeruf->text(), QStringLiteral("Lehrer"));

    // The occupation typed since is the user's change: "Abbruch" asks about it.
    backToWindow(m_main);
    told = VxClicking(m_main->tbtnCancel, {answer});
    QVERIFY2(told == QStringList{TFrmBase::SaveQuestion},
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QTRY_COMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(stored("SELECT VxPersonGebName FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Kraus"));
    QCOMPARE(stored("SELECT COALESCE(VxPersonBeruf, '') FROM VxPerson WHERE VxPersonId = 1"),
             occupation);
    QCOMPARE(form->txtGeburtsname->text(), QStringLiteral("Kraus"));
    QCOMPARE(form->txtBeruf->text(), occupation);

    // The next person shows its own details, and an edit of them writes its own rows.
    choosePerson(form, QStringLiteral("Weber"));
    if (QTest::currentTestFailed())
        return;
    clickTab(form->pgcPersonDetails, QStringLiteral("Kommunikation"));
    QCOMPARE(columnTexts(form->grdPersKomm, QStringLiteral("VxPersKommTelefon")),
             QStringList{QStringLiteral("0221 222")});
    clickTab(form->pgcPersonDetails, QStringLiteral("Adressen"));
    CDbGrid *addresses = form->grdPersAdr;
    QCOMPARE(columnTexts(addresses, QStringLiteral("VxPersAdrStrasse")),
             QStringList{QStringLiteral("Marktplatz 5")});
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(person->State(), CDataSetState::Edit);
    const int street = columnOf(addresses, QStringLiteral("VxPersAdrStrasse"));
    VxClickGridCell(addresses, 0, street);
    VxTypeIntoCell(addresses, street, QStringLiteral("Marktplatz 7"));
    key(Qt::Key_Return);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_COMPARE(person->State(), CDataSetState::Browse);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(stored("SELECT GROUP_CONCAT(CONCAT(VxPersAdrPersId, ' ', VxPersAdrStrasse) ORDER BY "
                    "VxPersAdrId SEPARATOR '; ') FROM VxPersAdr"),
             QStringLiteral("1 Ringweg 3; 2 Marktplatz 7"));
}

// "Person" opened while the reading of Schulz's addresses waits for another session's lock to
// the lock wait: one message, and the communication read after the addresses is not taken for
// none. "Ändern", "Hobbies" Kochen, "Speichern" with the COMMIT's answer lost and the server
// away; back, a save in the currencies' window settles it, and "Speichern" says it was stored.
// "Ändern" again: "Telefon" and the "Kommunikation" grid show the stored row, and a mobile
// number typed is saved into it without a word of another user.
void TestPersonWindowAfterOutage::communicationAfterTheAddressesCouldNotBeRead()
{
    QVERIFY(m_app->exec({"DELETE FROM VxPerson WHERE VxPersonId = 2",
                         "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez) VALUES (2, "
                         "'USD', 'US-Dollar')"}));
    m_cutter->answerWithError("VxPersAdr.VxPersAdrPersId = ", VxSessionCutter::LockWaitTimeout, 1,
                              0);
    TFrmVxPerson *form = nullptr;
    QStringList told = VxAnswering(
        [this, &form] {
            form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
        },
        {QMessageBox::Ok});
    QVERIFY(form);
    QCOMPARE(m_cutter->errorsAnswered(), 1);
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("gesperrt")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    VxPerson *person = form->PersonTable();
    hobbySavedWithTheAnswerLost(form);
    if (QTest::currentTestFailed())
        return;
    m_cutter->refuseSessions(false);

    // Another window's save settles the lost one by its mark.
    auto *currencies =
        qobject_cast<TFrmVxWhrg *>(VxMainWindow::openFromMenu(m_main, "mnuWaehrungen"));
    QVERIFY(currencies);
    currencies->SetActivePage(1);
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(currencies->CurrencyTable()->State(), CDataSetState::Edit);
    VxRetype(currencies->edtBez, QStringLiteral("Dollar"));
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_COMPARE(currencies->CurrencyTable()->State(), CDataSetState::Browse);
    delete currencies;

    form->BringToFront();
    backToWindow(m_main);
    told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QVERIFY2(told.size() == 1 && told.first().startsWith(QStringLiteral("Der Datensatz ist "
                                                                        "gespeichert.")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(stored("SELECT VxPersonHobbies FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Kochen"));

    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(form->txtTelefon->text(), QStringLiteral("0228 111"));
    clickTab(form->pgcPersonDetails, QStringLiteral("Kommunikation"));
    QCOMPARE(columnTexts(form->grdPersKomm, QStringLiteral("VxPersKommTelefon")),
             QStringList{QStringLiteral("0228 111")});
    VxRetype(form->txtMobil, QStringLiteral("0170 333"));
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_COMPARE(person->State(), CDataSetState::Browse);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(stored("SELECT GROUP_CONCAT(CONCAT(VxPersKommId, ' ', VxPersKommTelefon, ' ', "
                    "COALESCE(VxPersKommMobil, '')) SEPARATOR '; ') FROM VxPersKomm WHERE "
                    "VxPersKommPersId = 1"),
             QStringLiteral("60 0228 111 0170 333"));
}

// "Ändern", "Hobbies" Kochen, "Speichern" with the COMMIT's answer lost and the server away;
// the program closed, "Ja", the save question with its note that the person may be stored,
// "Nein" while the server is still away: the window says that it could not read the data
// again, shows no address of the edit as read, and stays open. Once the server is back,
// "Ändern" shows the person as stored, "Kochen" and the address included.
void TestPersonWindowAfterOutage::discardWhileTheOutcomeIsUnknown()
{
    QVERIFY(m_app->exec({"DELETE FROM VxPerson WHERE VxPersonId = 2"}));
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 1);
    clickTab(form->pgcPersonDetails, QStringLiteral("Adressen"));
    QCOMPARE(columnTexts(form->grdPersAdr, QStringLiteral("VxPersAdrStrasse")),
             QStringList{QStringLiteral("Ringweg 3")});
    hobbySavedWithTheAnswerLost(form);
    if (QTest::currentTestFailed())
        return;

    m_main->SetCloseConfirmation(true);
    const QStringList told =
        VxAnswering([this] { QTimer::singleShot(0, m_main, [this] { m_main->close(); }); },
                    {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok});
    QVERIFY(m_main && m_main->isVisible());
    m_main->SetCloseConfirmation(false);
    QCOMPARE(told.size(), 3);
    QCOMPARE(told.at(1), TFrmBase::SaveQuestion + u'\n' + DbMayBeStoredNote);
    QVERIFY2(told.at(2).startsWith(QStringLiteral("Die gespeicherten Daten konnten danach nicht "
                                                  "neu gelesen werden")),
             qPrintable(told.at(2)));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QVERIFY(!person->InTransaction());
    QCOMPARE(columnTexts(form->grdPersAdr, QStringLiteral("VxPersAdrStrasse")), QStringList());

    m_cutter->refuseSessions(false);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(person->State(), CDataSetState::Edit);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(stored("SELECT VxPersonHobbies FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Kochen"));
    QCOMPARE(form->txtHobbies->text(), QStringLiteral("Kochen"));
    QCOMPARE(columnTexts(form->grdPersAdr, QStringLiteral("VxPersAdrStrasse")),
             QStringList{QStringLiteral("Ringweg 3")});
}

void TestPersonWindowAfterOutage::searchAndShowSchulz(TFrmVxPerson *form, const QString &searched)
{
    VxPerson *person = form->PersonTable();
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    QTRY_VERIFY(person->QueryMode());
    form->txtName->setFocus();
    QTest::keyClicks(form->txtName, searched);
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    QTRY_VERIFY(!person->QueryMode());
    for (int i = 0; i < 3 && form->txtName->text() != QStringLiteral("Schulz"); ++i)
        QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz"));
}

void TestPersonWindowAfterOutage::commandAfterTheReadLostThePerson_data()
{
    QTest::addColumn<bool>("deletion");     // "Löschen", else "Ändern"
    QTest::addColumn<QString>("searched");  // "Name" in the search
    QTest::addColumn<QStringList>("found"); // what the search finds afterwards
    QTest::newRow("Löschen, the search still finding Schmidt")
        << true << QStringLiteral("Sch*") << QStringList{QStringLiteral("Schmidt")};
    QTest::newRow("Ändern, the search then empty")
        << false << QStringLiteral("Schulz") << QStringList();
}

// "Person", "Filter", "Name" searched, "Ausführen"; Schulz, "Ändern", "Name" Kraus, "Speichern"
// with the COMMIT's answer lost and the server away; "Abbruch", "Nein": the window could not
// read the data again. The server back, "Löschen" ("Ja") or "Ändern" reads them first and no
// longer finds Schulz: the window says so and shows what the search finds; Schmidt is neither
// deleted nor put into edit, and the program goes on where no person is left.
void TestPersonWindowAfterOutage::commandAfterTheReadLostThePerson()
{
    QFETCH(bool, deletion);
    QFETCH(QString, searched);
    QFETCH(QStringList, found);
    QVERIFY(m_app->addPerson(3, QStringLiteral("Schmidt"), QStringLiteral("Carla")));
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 3);
    searchAndShowSchulz(form, searched);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(person->RecordCount(), found.size() + 1);

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(person->State(), CDataSetState::Edit);
    VxRetype(form->txtName, QStringLiteral("Kraus"));
    saveWithTheAnswerLost();
    if (QTest::currentTestFailed())
        return;
    backToWindow(m_main);
    VxDiscardedUnread(m_main->tbtnCancel);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz"));
    m_cutter->refuseSessions(false);

    const QString before = storedPersons();
    QCOMPARE(before, QStringLiteral("1 Kraus -; 2 Weber -; 3 Schmidt - / 2 / 2"));
    backToWindow(m_main);
    const QStringList told =
        VxClicking(deletion ? m_main->tbtnDelete : m_main->tbtnEdit,
                   deletion ? QList{QMessageBox::Yes, QMessageBox::Ok} : QList{QMessageBox::Ok});
    QVERIFY2(!told.isEmpty() && told.last() == CDbTable::RecordLeftSearchMessage(deletion),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(storedPersons(), before);
    QCOMPARE(person->RecordCount(), found.size());
    QCOMPARE(form->txtName->text(), found.value(0));
}

// "Person", "Filter", "Name" Schulz, "Ausführen"; "Ändern", "Beruf" Lehrer, "Speichern" while
// the other adviser's rename of Schulz to Scholz holds the row: refused once the lock wait ends.
// "Abbruch", "Nein": the read again meets a lock wait as well. The other adviser's rename
// stored, "Ändern" reads again and finds nobody under "Schulz": told, and the program goes on.
void TestPersonWindowAfterOutage::editAfterALockWaitAndAFailedRead()
{
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 2);
    searchAndShowSchulz(form, QStringLiteral("Schulz"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(person->RecordCount(), 1);

    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(person->State(), CDataSetState::Edit);
    VxRetype(form->txtBeruf, QStringLiteral("Lehrer"));
    QVERIFY(m_other.transaction());
    QVERIFY(VxExecAll(m_other, {"UPDATE VxPerson SET VxPersonName = 'Scholz' WHERE VxPersonId = "
                                "1"}));
    QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nichts gespeichert")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(person->State(), CDataSetState::Edit);

    backToWindow(m_main);
    // The read again is answered as a read behind another session's lock is.
    m_cutter->answerWithError("FROM VxPerson", VxSessionCutter::LockWaitTimeout, 1, 0);
    VxDiscardedUnread(m_main->tbtnCancel);
    QCOMPARE(m_cutter->errorsAnswered(), 1);
    QVERIFY(m_other.commit());
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz"));

    const QString before = storedPersons();
    QCOMPARE(before, QStringLiteral("1 Scholz -; 2 Weber - / 2 / 2"));
    backToWindow(m_main);
    told = VxClicking(m_main->tbtnEdit, {QMessageBox::Ok});
    QCOMPARE(told, QStringList{CDbTable::RecordLeftSearchMessage(false)});
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(person->RecordCount(), 0);
    QCOMPARE(form->txtName->text(), QString());
    QCOMPARE(storedPersons(), before);
}

void TestPersonWindowAfterOutage::useAfterAFailedRead_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Drucken") << QStringLiteral("Drucken");
    QTest::newRow("Tabelle") << QStringLiteral("Tabelle");
    QTest::newRow("Anschreiben") << QStringLiteral("Anschreiben / Dokument erzeugen");
    QTest::newRow("Schnittstellen (Export)") << QStringLiteral("Schnittstellen (Export)");
    QTest::newRow("Vor, Zurück") << QStringLiteral("Vor, Zurück");
}

// "Person", Schulz, "Ändern", "Name" Schulz-X, "Speichern" with the COMMIT's answer lost and the
// server away; "Abbruch", "Nein": the window could not read the data again and still shows
// Schulz. The command while the server is still away is refused, and nothing leaves the window
// (no PDF, no file, no letter, no name handed to the export window, no move). The server back,
// the same command reads first: what is printed, exported, put in the letter or handed on is
// the stored Schulz-X, and "Vor", "Zurück" come back to Schulz-X.
void TestPersonWindowAfterOutage::useAfterAFailedRead()
{
    QFETCH(QString, command);
    const bool print = command == QStringLiteral("Drucken");
    if (print && (CPrintRunner::FindXslFoProcessor().isEmpty() ||
                  QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()))
        QSKIP("no XSL-FO processor or no pdftotext installed");
    const SourcePrintSheets sheets;
    QStringList handed; // what left the window
    CPrintRunner::SetOpener([&handed](const QUrl &url, const CPrintRunner::Shown &shown) {
        handed << VxFileText(url.toLocalFile());
        shown(true);
    });
    TFrmVxMain::SetLetterGenerator([&handed](TFrmBase *, const VxFrmNotifyExecWrd &request) {
        Variant name;
        request.valueCallback(QStringLiteral("VxPersonName"), name);
        handed << name.toString();
    });
    ExportWindowStandIn::handed.clear();
    RegisterFormClass<ExportWindowStandIn>(QStringLiteral("TFrmVxSStExport"));
    const auto reset = qScopeGuard([] {
        CPrintRunner::SetOpener({});
        TFrmVxMain::SetLetterGenerator({});
        UnregisterFormClass(QStringLiteral("TFrmVxSStExport"));
    });
    QTemporaryDir exports;

    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 2);
    choosePerson(form, QStringLiteral("Schulz"));
    if (QTest::currentTestFailed())
        return;
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(person->State(), CDataSetState::Edit);
    VxRetype(form->txtName, QStringLiteral("Schulz-X"));
    saveWithTheAnswerLost();
    if (QTest::currentTestFailed())
        return;
    backToWindow(m_main);
    VxDiscardedUnread(m_main->tbtnCancel);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz"));
    QCOMPARE(stored("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = 1"),
             QStringLiteral("Schulz-X"));

    // The command as the user gives it; the messages it brings up are answered "OK".
    const auto give = [&](int time) {
        backToWindow(m_main);
        VxMessageBoxAnswer boxes(QMessageBox::Ok);
        if (command == QStringLiteral("Drucken")) {
            QTest::mouseClick(m_main->tbtnPrint, Qt::LeftButton);
        } else if (command == QStringLiteral("Tabelle")) {
            VxModalDriver driver;
            const QString file =
                QDir(exports.path()).filePath(QStringLiteral("Person%1").arg(time));
            driver.add("QFileDialog",
                       [file](QWidget *window) { VxChooseFileInDialog(window, file); });
            QTest::mouseClick(m_main->tbtnXls, Qt::LeftButton);
        } else if (command.startsWith(QStringLiteral("Vor"))) {
            // The persons shown on the way.
            QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
            QString shown = form->txtName->text();
            if (boxes.texts().isEmpty()) {
                QTest::mouseClick(m_main->tbtnPrior, Qt::LeftButton);
                shown += QStringLiteral(", ") + form->txtName->text();
            }
            handed << shown;
        } else {
            VxClickSideBarCaption(form->sbrPersonLinks, command);
            handed << ExportWindowStandIn::handed;
            ExportWindowStandIn::handed.clear();
        }
        return boxes.texts();
    };

    QStringList told = give(1);
    QVERIFY2(told.size() == 1 && told.first().startsWith(NotReadableNow + u'\n'),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    // A move refused stays on the person it was given.
    QCOMPARE(handed,
             command.startsWith(QStringLiteral("Vor")) ? QStringList{"Schulz"} : QStringList());
    handed.clear();

    m_cutter->refuseSessions(false);
    told = give(2);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(handed.size(), 1);
    if (command.startsWith(QStringLiteral("Vor")))
        QCOMPARE(handed.first(), QStringLiteral("Weber, Schulz-X"));
    QVERIFY2(handed.first().contains(QStringLiteral("Schulz-X")), qPrintable(handed.first()));
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz-X"));
    QCOMPARE(person->State(), CDataSetState::Browse);
}

TFrmVxPerson *TestPersonWindowAfterOutage::renameSchulzAndDiscardUnread()
{
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    if (!form)
        return nullptr;
    VxPerson *person = form->PersonTable();
    if (!QTest::qWaitFor([person] { return person->RecordCount() == 2; }))
        return nullptr;
    choosePerson(form, QStringLiteral("Schulz"));
    return !QTest::currentTestFailed() && renameShownSchulz(form) ? form : nullptr;
}

bool TestPersonWindowAfterOutage::renameShownSchulz(TFrmVxPerson *form)
{
    backToWindow(m_main);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    if (form->PersonTable()->State() != CDataSetState::Edit)
        return false;
    VxRetype(form->txtName, QStringLiteral("Schulz-X"));
    saveWithTheAnswerLost();
    if (QTest::currentTestFailed())
        return false;
    backToWindow(m_main);
    VxDiscardedUnread(m_main->tbtnCancel);
    return !QTest::currentTestFailed() && form->txtName->text() == QStringLiteral("Schulz");
}

// Schulz without addresses. After the rename lost its answer and the discard's read failed,
// "Abgleich mit Kontakten" with an empty contact folder: refused while the server is away, and no
// contact is written. The server back, the comparison reads first: the contact it offers to create
// ("Ja") is named as stored, Schulz-X, and a second comparison finds it identical.
void TestPersonWindowAfterOutage::contactComparisonAfterAFailedRead()
{
    FakeOfficeScope office;
    auto contacts = office.store->addStore(QStringLiteral("Kontakte"), OfficeItemType::Contact);
    office.store->setDefaultContactFolder(contacts);
    VxMsOutlSyncMgr::Register();
    // Without addresses and communication rows, whose comparison is not what is tested here.
    QVERIFY(m_app->exec({"DELETE FROM VxPersAdr", "DELETE FROM VxPersKomm"}));
    TFrmVxPerson *form = renameSchulzAndDiscardUnread();
    QVERIFY(form);
    const QString compare = QStringLiteral("Abgleich mit Kontakten");
    const auto give = [&] {
        backToWindow(m_main);
        VxMessageBoxAnswer boxes(QMessageBox::Yes);
        VxClickSideBarCaption(form->sbrPersonLinks, compare);
        return boxes.texts();
    };

    QStringList told = give();
    QVERIFY2(told.size() == 1 && told.first().startsWith(NotReadableNow + u'\n'),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(contacts->contacts().size(), 0);

    m_cutter->refuseSessions(false);
    told = give();
    QVERIFY2(told.size() == 1 && told.first().startsWith(QStringLiteral(
                                     "Für diese Person wurde kein Kontakt gefunden.")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(contacts->contacts().size(), 1);
    QCOMPARE(contacts->contacts().first()->values.value(ContactField::LastName),
             QStringLiteral("Schulz-X"));
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz-X"));
    told = give();
    QCOMPARE(told, QStringList{"Der/Die gefundenen Kontakt(e) für diese Person ist/sind "
                               "identisch."});
    QCOMPARE(contacts->contacts().size(), 1);
}

void TestPersonWindowAfterOutage::partnerAfterTheReadLostThePerson_data()
{
    QTest::addColumn<QString>("searched");  // "Name" in the search
    QTest::addColumn<QStringList>("found"); // what the search finds afterwards
    QTest::newRow("the search still finding Schmidt")
        << QStringLiteral("Sch*") << QStringList{QStringLiteral("Schmidt")};
    QTest::newRow("the search then empty") << QStringLiteral("Schulz") << QStringList();
}

// Schulz and Weber spouses. "Person", "Filter", "Name" searched, "Ausführen"; Schulz renamed with
// the COMMIT's answer lost, "Abbruch", "Nein"; the other adviser deletes Schulz. The server
// back, "Partner" reads first and no longer finds Schulz: the window says so and shows what the
// search finds, and no partner window opens (for the deleted person or any other).
void TestPersonWindowAfterOutage::partnerAfterTheReadLostThePerson()
{
    QFETCH(QString, searched);
    QFETCH(QStringList, found);
    QVERIFY(m_app->addPerson(3, QStringLiteral("Schmidt"), QStringLiteral("Carla")));
    QVERIFY(m_app->setParam(QStringLiteral("PrmBezTypEhe"), QStringLiteral("2")));
    QVERIFY(m_app->exec({"INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, "
                         "VxPersBezPersId2, VxPersBezTyp1, VxPersBezTyp2) VALUES "
                         "(1, 1, 2, 2, 2), (2, 2, 1, 2, 2)"}));
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QTRY_COMPARE(person->RecordCount(), 3);
    searchAndShowSchulz(form, searched);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(renameShownSchulz(form));
    QVERIFY(VxExecAll(m_other, {"DELETE FROM VxPersBez",
                                "DELETE FROM VxPersAdr WHERE "
                                "VxPersAdrPersId = 1",
                                "DELETE FROM VxPersKomm WHERE "
                                "VxPersKommPersId = 1",
                                "DELETE FROM VxPerson WHERE VxPersonId "
                                "= 1"}));
    m_cutter->refuseSessions(false);

    backToWindow(m_main);
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    VxClickSideBarCaption(form->sbrPersonLinks, QStringLiteral("Partner"));
    QCOMPARE(boxes.texts(),
             QStringList{CDbTable::RecordLeftSearchMessage(CDbTable::RecordCommand::Other)});
    QList<TFrmBase *> partners;
    form->GetChildForms(QStringLiteral("TFrmVxPerson"), partners);
    QVERIFY(partners.isEmpty());
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(person->RecordCount(), found.size());
    QCOMPARE(form->txtName->text(), found.value(0));
    QCOMPARE(stored("SELECT COUNT(*) FROM VxPerson"), QStringLiteral("2"));
}

VX_APPLICATION_TEST_MAIN(TestPersonWindowAfterOutage)

#include "tst_personwindowafteroutage.moc"
