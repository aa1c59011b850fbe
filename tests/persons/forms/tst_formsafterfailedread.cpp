// Windows whose reading failed (the session lost and no new one to be had, or a read that
// waited to its answer bound) stay usable: a search keeps its criterion and its commands and
// runs again once the server is back, and a person opened by a link shows no rows of another
// person.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "CSqlConnection.h"
#include "CutPersonWindowsTest.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxSessionCutter.h"
#include "VxSideBarSteps.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

// After a message box the main window is active again and the focus in the field (the
// offscreen platform leaves the window inactive).
void backFromBox(QWidget *main, QWidget *focus)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    focus->setFocus();
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
}

// The texts a grid shows in the column of the field, row by row.
QStringList columnTexts(CDbGrid *grid, const QString &field)
{
    QStringList texts;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnFieldName(c) == field)
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                texts << grid->model()->index(row, c).data().toString();
    return texts;
}

} // namespace

class TestFormsAfterFailedRead : public CutPersonWindowsTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchThatCouldNotBeRead_data();
    void searchThatCouldNotBeRead();
    void personOpenedByItsLinkWithACut();
    void personListingPastTheReadBound();

private:
    // The server goes away: the program's session ends, and no new one is taken.
    bool serverAway()
    {
        m_cutter->refuseSessions(false);
        const bool killed = m_app->killSession();
        m_cutter->refuseSessions(true);
        return killed;
    }
};

void TestFormsAfterFailedRead::init()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QVERIFY(openWindows(
        {"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLPersId, "
         "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES "
         "(1, 7, 1, '2027-01-15', 1, 'Anruf'), (2, 7, 2, '2027-02-15', 1, 'Termin')",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrOrt, "
         "VxPersAdrStd) VALUES (1, 1, 'Hauptstr 1', 'Bonn', 1)"}));
}

void TestFormsAfterFailedRead::cleanup()
{
    closeWindows();
}

void TestFormsAfterFailedRead::searchThatCouldNotBeRead_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("outage");
    QTest::newRow("Person: server away") << "Person"
                                         << "away";
    QTest::newRow("Person: read bound") << "Person"
                                        << "bound";
    QTest::newRow("Wiedervorlagen: server away") << "Wiedervorlagen"
                                                 << "away";
}

// Both persons (follow-ups) listed, "Filter", a criterion typed, "Ausführen" while the server is
// away (or the search waits to the answer bound): one message, and the window stays in its
// search with the criterion and its commands; "Ausführen" says it again. Once the server is
// back: "Abbruch" lists the rows of before with "Neu", "Filter", "Vor" and "Zurück", Ctrl+N
// starts a new record, and Ctrl+F, the criterion and F5 find the one row.
void TestFormsAfterFailedRead::searchThatCouldNotBeRead()
{
    QFETCH(QString, window);
    QFETCH(QString, outage);
    CDbTable *table = nullptr;
    QLineEdit *criterion = nullptr;
    QString searched;
    QString found;
    QString foundField;
    if (window == QStringLiteral("Person")) {
        auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
        QVERIFY(form);
        table = form->PersonTable();
        criterion = form->txtName;
        searched = QStringLiteral("Weber");
        found = QStringLiteral("Anna");
        foundField = QStringLiteral("VxPersonVorname");
    } else {
        auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
            VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
        QVERIFY(form);
        table = form->FollowUpTable();
        criterion = form->edtBetreff;
        searched = QStringLiteral("Termin");
        found = QStringLiteral("2");
        foundField = QStringLiteral("VxBenutzerWVLPersId");
        // The form opens empty: a search without conditions lists every follow-up.
        criterion->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
    }
    QTRY_COMPARE(table->RecordCount(), 2);
    if (outage == QStringLiteral("bound")) {
        CSqlConnection &connection = m_app->connection();
        connection.Close();
        connection.SetParamValue(QStringLiteral("ReadTimeout"), QStringLiteral("15"));
        connection.Open();
    }

    criterion->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(table->QueryMode());
    criterion->setFocus();
    QTest::keyClicks(criterion, searched);
    if (outage == QStringLiteral("bound")) {
        // The search reaches nobody, and nothing comes back: the read gives up at its bound.
        m_cutter->freezeAt("VxPersonName", 120000);
        m_cutter->refuseSessionsAfterCut();
    } else {
        QVERIFY(serverAway());
    }
    const auto toldTheOutage = [](const QString &text) {
        return text.contains(CSqlConnection::SessionLostMessage()) ||
               text.contains(QStringLiteral("nicht erreichbar")) ||
               text.contains(QStringLiteral("Sekunden"));
    };
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(ok.shown(), 60000);
        QCoreApplication::processEvents();
        QCOMPARE(ok.count(), 1);
        QVERIFY2(toldTheOutage(ok.text()), qPrintable(ok.text()));
    }
    m_cutter->disarm();
    QVERIFY(table->QueryMode());
    QCOMPARE(table->State(), CDataSetState::Insert);
    QCOMPARE(criterion->text(), searched);
    QVERIFY(m_main->tbtnQuery->isEnabled());
    QVERIFY(m_main->tbtnCancel->isEnabled());
    // The advice is followed in the same window: the search runs again, and is refused again.
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QVERIFY2(toldTheOutage(ok.text()), qPrintable(ok.text()));
    }
    QVERIFY(table->QueryMode());
    QCOMPARE(criterion->text(), searched);

    m_cutter->refuseSessions(false);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton);
    QVERIFY(!table->QueryMode());
    QTRY_COMPARE(table->RecordCount(), 2);
    for (QToolButton *command : {static_cast<QToolButton *>(m_main->tbtnNew),
                                 static_cast<QToolButton *>(m_main->tbtnFilter),
                                 static_cast<QToolButton *>(m_main->tbtnNext)})
        QVERIFY2(command->isEnabled(), qPrintable(command->text()));
    QCOMPARE(table->RecNo(), 1);
    QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
    QTRY_COMPARE(table->RecNo(), 2);
    QVERIFY(m_main->tbtnPrior->isEnabled());
    QTest::mouseClick(m_main->tbtnPrior, Qt::LeftButton);
    QTRY_COMPARE(table->RecNo(), 1);
    backFromBox(m_main, criterion);
    key(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(table->State(), CDataSetState::Insert);
    QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton);
    QTRY_COMPARE(table->State(), CDataSetState::Browse);

    criterion->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(table->QueryMode());
    criterion->setFocus();
    QTest::keyClicks(criterion, searched);
    key(Qt::Key_F5);
    QTRY_VERIFY(!table->QueryMode());
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(table->FieldByName(foundField).AsString(), found);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
}

// The follow-up of Anna Weber, its link "Person", the person's reading cut while the person
// form opens, the server away: the person form shows no address of another person (Bernd
// Schulz's "Hauptstr 1"), and its search stays possible; once the server is back the link shows
// Anna Weber, without an address.
void TestFormsAfterFailedRead::personOpenedByItsLinkWithACut()
{
    auto *followUps =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(followUps);
    followUps->edtBetreff->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(followUps->edtBetreff, QStringLiteral("Termin"));
    key(Qt::Key_F5);
    QTRY_COMPARE(followUps->FollowUpTable()->RecordCount(), 1);

    m_cutter->cutAt("VxPersonId = ?");
    m_cutter->refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        VxClickSideBarCaption(followUps->sbrLinks, QStringLiteral("Person"));
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.text().contains(CSqlConnection::SessionLostMessage()) ||
                     ok.text().contains(QStringLiteral("nicht erreichbar")),
                 qPrintable(ok.text()));
    }
    m_cutter->disarm();
    QCOMPARE(m_cutter->cuts(), 1);
    auto *person = m_main->findChild<TFrmVxPerson *>();
    QVERIFY(person);
    QVERIFY(!columnTexts(person->grdPersAdr, QStringLiteral("VxPersAdrStrasse"))
                 .contains(QStringLiteral("Hauptstr 1")));
    QVERIFY(person->txtStrasse->text().isEmpty());
    QCOMPARE(m_main->ActiveChild(), person);
    QVERIFY(m_main->tbtnFilter->isEnabled());

    m_cutter->refuseSessions(false);
    delete person;
    followUps->BringToFront();
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        VxClickSideBarCaption(followUps->sbrLinks, QStringLiteral("Person"));
        person = nullptr;
        QTRY_VERIFY((person = m_main->findChild<TFrmVxPerson *>()) &&
                    person->PersonTable()->RecordCount() == 1);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(person->txtName->text(), QStringLiteral("Weber"));
    QVERIFY(columnTexts(person->grdPersAdr, QStringLiteral("VxPersAdrStrasse")).isEmpty());
}

// "Person" opened while its first listing gets no answer within the read bound (15 seconds;
// the server is only slow with that one statement): one message that names the bound and the
// setting, and the window keeps its search ("Filter"), also from the keyboard. The server
// answering again, "Filter" and "Ausführen" list both persons.
void TestFormsAfterFailedRead::personListingPastTheReadBound()
{
    constexpr int Bound = 15;
    m_app->setReadBound(Bound);
    // The listing's own read: the field reads before it have no order.
    m_cutter->freezeAt("ORDER BY VxPerson.VxPersonName", 120000);
    TFrmVxPerson *form = nullptr;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        VxMainWindow::openFromMenu(m_main, "mnuPerson");
        QTRY_VERIFY_WITH_TIMEOUT(ok.shown(), 60000);
        QCoreApplication::processEvents();
        const QString told = ok.texts().join(QStringLiteral("\n---\n"));
        QVERIFY2(ok.count() == 1, qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("nicht innerhalb von %1 Sekunden").arg(Bound)) &&
                     told.contains(QStringLiteral("config/hwConnection.ini")) &&
                     told.contains(QStringLiteral("ReadTimeout")),
                 qPrintable(told));
    }
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    form = m_main->findChild<TFrmVxPerson *>();
    QVERIFY(form);
    QCOMPARE(m_main->ActiveChild(), form);
    CDbTable *table = form->PersonTable();
    QVERIFY(!table->Active());
    QVERIFY(m_main->tbtnFilter->isEnabled());

    VxMessageBoxAnswer none(QMessageBox::Ok);
    backFromBox(m_main, form->txtName);
    key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(table->QueryMode());
    QVERIFY(m_main->tbtnQuery->isEnabled());
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    QTRY_VERIFY(!table->QueryMode());
    QCOMPARE(table->RecordCount(), 2);
    QVERIFY(m_main->tbtnNew->isEnabled());
    QVERIFY(m_main->tbtnNext->isEnabled());
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
}

VX_APPLICATION_TEST_MAIN(TestFormsAfterFailedRead)

#include "tst_formsafterfailedread.moc"
