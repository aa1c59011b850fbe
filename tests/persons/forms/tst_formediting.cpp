// Editing records on the persons module's forms as the adviser does it in the main window:
// keys of the data tool bar and of the grids, typing into fields and cells, the questions the
// forms ask. The stored rows and what the window shows are checked.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "CSqlConnection.h"
#include "PersonFormFixture.h"
#include "TFrmBsUser.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersBez.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "persons/forms/TFrmVxWhrg.h"
#include "table/CDbTableInstanceMgr.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDebug>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTest>

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(focused(), "no focus");
    QTest::keyClick(focused(), k, modifiers);
}

// Key by key to the focus: the first key typed into a grid opens the cell's editor.
void type(const QString &text)
{
    QTRY_VERIFY2(focused(), "no focus");
    for (const QChar c : text)
        QTest::keyClicks(focused(), QString(c));
}

// After a message box the main window is active again and the focus back where it was (the
// offscreen platform leaves the window inactive).
void backFromBox(QWidget *main, QWidget *focus)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    if (!focused() && focus)
        focus->setFocus();
    QTRY_VERIFY2(focused(), "no focus");
}

// Selects the text of a field and types over it.
void retype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

// Puts the text on the clipboard and pastes it with Ctrl+V into the focus.
void paste(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    key(Qt::Key_V, Qt::ControlModifier);
}

// The person form's address page: the text pasted over the first address's street in the
// grid's cell, which shows it as `shown` (the text itself by default), taken with Return.
void pasteIntoFirstStreet(QWidget *main, TFrmVxPerson *form, const QString &text,
                          const QString &shown = QString())
{
    form->pgcPersonDetails->setCurrentWidget(form->grdPersAdr);
    CDbGrid *grid = form->grdPersAdr;
    backFromBox(main, grid);
    grid->setFocus();
    QTRY_COMPARE(focused(), grid);
    int street = -1;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->ColumnFieldName(column) == QStringLiteral("VxPersAdrStrasse"))
            street = column;
    QVERIFY(street >= 0);
    grid->setCurrentIndex(grid->model()->index(0, street));
    key(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(focused());
    QVERIFY(editor);
    editor->selectAll();
    paste(text);
    QCOMPARE(editor->text(), shown.isNull() ? text : shown);
    key(Qt::Key_Return);
}

// A button of the follow-ups' lists clicked as the adviser does it: "Erledigt" on the page
// "Offene Termine" (0) or "als Offen kennzeichnen" on "Erledigte Termine" (1). The boxes the
// click shows are answered in turn; their texts.
QStringList clickOnListPage(QWidget *main, TFrmVxBenutzerWVL *form, int page, QPushButton *button,
                            const QList<QMessageBox::StandardButton> &answers = {QMessageBox::Ok})
{
    backFromBox(main, form->edtBetreff);
    form->pgcWvlUebersicht->setCurrentIndex(page);
    VxMessageBoxAnswer box(answers);
    QTest::mouseClick(button, Qt::LeftButton);
    // A message the click queued shows now, answered by `box`.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return box.texts();
}

// The dates "Offene Termine" lists for the follow-up with the key, as the list holds them.
QList<QDate> openDatesOf(CDbTable *openList, qint64 id)
{
    QList<QDate> dates;
    const int idField = openList->FieldIndex(QStringLiteral("WVLId"));
    const int dateField = openList->FieldIndex(QStringLiteral("Datum"));
    for (int row = 0; row < openList->RecordCount(); ++row)
        if (Var::toInt64(openList->RecordValue(row, idField)) == id)
            dates << openList->RecordValue(row, dateField).toDate();
    return dates;
}

} // namespace

class TestFormEditing : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savingInTheRatesGridSavesTheCurrency_data() { VxTestDatabases::addRows(); }
    void savingInTheRatesGridSavesTheCurrency();
    void cancellingARecordWithAnInvalidValue_data();
    void cancellingARecordWithAnInvalidValue();
    void newRecordStartsInItsFirstField_data();
    void newRecordStartsInItsFirstField();
    void searchingInTheOverview();
    void followUpWhoseInsertIsCutKeepsTheInput();
    void relationWithoutPersonNamesTheColumn_data();
    void relationWithoutPersonNamesTheColumn();
    void relationPersonFromTheSearch_data() { VxTestDatabases::addRows(); }
    void relationPersonFromTheSearch();
    void textLongerThanItsColumn_data() { VxTestDatabases::addRows(); }
    void textLongerThanItsColumn();
    void textLongerThanItsColumnInThePersonForm_data() { VxTestDatabases::addRows(); }
    void textLongerThanItsColumnInThePersonForm();
    void lineBreaksPastedIntoOneLine_data() { VxTestDatabases::addRows(); }
    void lineBreaksPastedIntoOneLine();
    void lengthCheckedAsTheDatabaseCounts_data() { VxTestDatabases::addRows(); }
    void lengthCheckedAsTheDatabaseCounts();
    void followUpSavedOnceWhenItsSessionIsLost_data();
    void followUpSavedOnceWhenItsSessionIsLost();
    void followUpListsFollowWhatTheDatabaseHolds_data();
    void followUpListsFollowWhatTheDatabaseHolds();
    void followUpMarkedDoneWhileTheServerIsAway();
    void followUpListDeedsFoundDoneToldAsInformation_data();
    void followUpListDeedsFoundDoneToldAsInformation();
    void followUpStoredWhoseWorkAfterThePostFails_data();
    void followUpStoredWhoseWorkAfterThePostFails();
    void followUpChangedAfterAnUnknownOutcome_data();
    void followUpChangedAfterAnUnknownOutcome();
    void passwordChangeCutBeforeTheServer_data();
    void passwordChangeCutBeforeTheServer();
    void personReadFailureSpeaksOfReading_data();
    void personReadFailureSpeaksOfReading();
    void saveAnsweredPastTheReadBound_data();
    void saveAnsweredPastTheReadBound();

private:
    // The main window with the form of the menu item opened, after the fixture rows.
    TFrmBase *open(const QString &dbKind, const char *menuItem, const QStringList &rows = {});
    // The fixture on MariaDB, with the change log on or off. The guard closes the window and the
    // fixture before the test's relay goes.
    [[nodiscard]] auto onMariaDb(bool logged)
    {
        m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::MariaDB);
        if (logged) {
            m_app->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
            ResetChangeLogSettings();
        }
        return qScopeGuard([this] {
            delete m_main.data();
            m_app.reset();
            ResetChangeLogSettings();
        });
    }
    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        return m_app->value(sql, values);
    }

    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

TFrmBase *TestFormEditing::open(const QString &dbKind, const char *menuItem,
                                const QStringList &rows)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    if (!rows.isEmpty() && !m_app->exec(rows))
        return nullptr;
    m_main = VxMainWindow::createActive();
    return m_main ? VxMainWindow::openFromMenu(m_main, menuItem) : nullptr;
}

void TestFormEditing::cleanup()
{
    // A message a failed check left queued must not block the next test.
    {
        VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
        QTest::qWait(20);
    }
    delete m_main.data();
    m_app.reset();
}

// Ctrl+S in the rates grid saves the currency with its rates, as the tool bar's save does; the
// rate alone would wait in the currency's transaction.
void TestFormEditing::savingInTheRatesGridSavesTheCurrency()
{
    QFETCH(QString, dbKind);
    auto *form = qobject_cast<TFrmVxWhrg *>(open(dbKind, "mnuWaehrungen"));
    QVERIFY(form);
    form->edtBez->setFocus();
    key(Qt::Key_F2);
    QCOMPARE(form->CurrencyTable()->State(), CDataSetState::Edit);
    form->grdVxWhrgKurs->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(form->RateTable()->State(), CDataSetState::Insert);
    type("01.03.2024");
    key(Qt::Key_Return);
    QTRY_COMPARE(focused(), form->grdVxWhrgKurs); // the editor hands its text over
    key(Qt::Key_Right);
    type("1,05"); // the cell editor is still open
    key(Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(form->CurrencyTable()->State(), CDataSetState::Browse);
    QCOMPARE(form->RateTable()->State(), CDataSetState::Browse);
    QVERIFY(!m_main->tbtnPost->isEnabled());
    QVERIFY(form->grdVxWhrgKurs->ReadOnly());
    QCOMPARE(value("SELECT COUNT(*) FROM VxWhrgKurs WHERE VxWhrgKursWhrgId = 1").toInt(), 1);
    QCOMPARE(value("SELECT VxWhrgKursDatum FROM VxWhrgKurs").toDate(), QDate(2024, 3, 1));
    QCOMPARE(value("SELECT VxWhrgKursInIndex FROM VxWhrgKurs").toString().toDouble(), 1.05);
}

void TestFormEditing::cancellingARecordWithAnInvalidValue_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("how"); // "Esc" or "Abbruch"
    QTest::addColumn<bool>("left");   // the field was left before
    for (const QString &db : VxTestDatabases::availableKinds()) {
        for (const char *how : {"Esc", "Abbruch"}) {
            for (const bool left : {false, true}) {
                const QString where = left ? ", field left, " : ", in the field, ";
                QTest::newRow(qPrintable(db + "/follow-up date" + where + how))
                    << db << "follow-up" << how << left;
                QTest::newRow(qPrintable(db + "/currency units" + where + how))
                    << db << "currency" << how << left;
            }
        }
        // Esc would close the cell's editor first.
        QTest::newRow(qPrintable(db + "/rate cell, Abbruch")) << db << "rate"
                                                              << "Abbruch" << false;
    }
}

// A record holding a value its field refuses is discarded by Esc or "Abbruch" after the save
// question, answered "Nein"; no message about the value comes on top.
void TestFormEditing::cancellingARecordWithAnInvalidValue()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, form);
    QFETCH(QString, how);
    QFETCH(bool, left);
    QWidget *edit = nullptr;
    CClientDataSet *data = nullptr;
    QString stored;
    if (form == "follow-up") {
        auto *wvl = qobject_cast<TFrmVxBenutzerWVL *>(
            open(dbKind, "mnuWiedervorlagen",
                 {"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                  "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) "
                  "VALUES (1, 7, '2024-01-15', 1, 'Anruf')"}));
        QVERIFY(wvl);
        // The form opens empty; a search without conditions lists all follow-ups.
        wvl->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
        QCOMPARE(wvl->FollowUpTable()->RecordCount(), 1);
        edit = wvl->edtDatumVon;
        data = wvl->FollowUpTable();
        stored = "SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL";
    } else {
        auto *whrg = qobject_cast<TFrmVxWhrg *>(open(dbKind, "mnuWaehrungen"));
        QVERIFY(whrg);
        edit = whrg->edtAnzEinheiten;
        data = whrg->CurrencyTable();
        stored = form == "rate" ? "SELECT COUNT(*) FROM VxWhrgKurs"
                                : "SELECT VxWhrgAnzEinheiten FROM VxWhrg WHERE VxWhrgId = 1";
        if (form == "rate") {
            whrg->edtBez->setFocus();
            key(Qt::Key_F2);
            whrg->grdVxWhrgKurs->setFocus();
            key(Qt::Key_N, Qt::ControlModifier);
            type("01.03.2024");
            key(Qt::Key_Return);
            QTRY_COMPARE(focused(), whrg->grdVxWhrgKurs);
            key(Qt::Key_Right);
            type("abc"); // the rate, its editor still open
            QVERIFY(whrg->grdVxWhrgKurs->EditorModified());
        }
    }
    const QVariant before = value(stored);
    if (form != "rate") {
        edit->setFocus();
        key(Qt::Key_F2);
        QCOMPARE(data->State(), CDataSetState::Edit);
        retype(edit, form == "follow-up" ? "31.02.2024" : "abc");
    }
    if (left) {
        VxMessageBoxAnswer refusal(QMessageBox::Ok);
        key(Qt::Key_Tab); // its refusal is told once
        QTRY_COMPARE(refusal.count(), 1);
        backFromBox(m_main, edit->nextInFocusChain());
    }

    VxMessageBoxAnswer replies(QMessageBox::No);
    if (how == "Esc")
        key(Qt::Key_Escape);
    else
        m_main->tbtnCancel->click();
    QTRY_COMPARE(data->State(), CDataSetState::Browse);
    QTest::qWait(100); // a message queued meanwhile would show now
    QCOMPARE(replies.texts(), QStringList{TFrmBase::SaveQuestion});
    QCOMPARE(value(stored), before);
    QVERIFY(!m_main->tbtnCancel->isEnabled());
}

void TestFormEditing::newRecordStartsInItsFirstField_data()
{
    QTest::addColumn<bool>("fromOverview");
    QTest::newRow("from the overview grid") << true;
    QTest::newRow("from the last field") << false;
}

// Ctrl+N puts the cursor into the new record's first field: from the overview grid on the
// detail page, from the last field of the record before at the top.
void TestFormEditing::newRecordStartsInItsFirstField()
{
    QFETCH(bool, fromOverview);
    auto *form = qobject_cast<TFrmVxWhrg *>(open(VxTestDatabases::SQLite, "mnuWaehrungen",
                                                 {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, "
                                                  "VxWhrgBez) VALUES (2, 'USD', 'US-Dollar')"}));
    QVERIFY(form);
    QVERIFY(form->OverviewGrid());
    if (fromOverview) {
        QVERIFY(form->OverviewPageActive());
        form->OverviewGrid()->setFocus();
    } else {
        form->SetActivePage(1);
        form->edtAnzEinheiten->setFocus();
    }
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(form->CurrencyTable()->State(), CDataSetState::Insert);
    QVERIFY(!form->OverviewPageActive());
    QCOMPARE(focused(), form->edtKuerzel);
    type("CHF");
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(value("SELECT COUNT(*) FROM VxWhrg WHERE VxWhrgKuerzel = 'CHF'").toInt(), 1);
}

// The overview's search row takes the example typed into it; the grid is read-only again
// once the search ran.
void TestFormEditing::searchingInTheOverview()
{
    auto *form = qobject_cast<TFrmVxWhrg *>(open(VxTestDatabases::SQLite, "mnuWaehrungen",
                                                 {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, "
                                                  "VxWhrgBez) VALUES (2, 'USD', 'US-Dollar')"}));
    QVERIFY(form);
    CDbGrid *overview = form->OverviewGrid();
    QVERIFY(overview && form->OverviewPageActive());
    overview->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(form->CurrencyTable()->QueryMode());
    QCOMPARE(overview->currentIndex().row(), 0);
    type("USD"); // into the code column, the first
    key(Qt::Key_F5);
    QVERIFY(!form->CurrencyTable()->QueryMode());
    QCOMPARE(form->CurrencyTable()->RecordCount(), 1);
    QCOMPARE(form->CurrencyTable()->FieldByName(CurrencySchema::WhrgBez).AsString(),
             QStringLiteral("US-Dollar"));
    QVERIFY(overview->ReadOnly());
}

// A new follow-up whose INSERT meets a lost session: one message, that nothing is stored and
// the input is kept; the follow-up stays in its insert with what was typed, and "Speichern"
// again stores it once.
void TestFormEditing::followUpWhoseInsertIsCutKeepsTheInput()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(open(VxTestDatabases::MariaDB, "mnuWiedervorlagen"));
    QVERIFY(form);
    CDbTable *followUps = form->FollowUpTable();
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                   "VxBenutzerWVLBetreff = 'Rueckruf'")
            .toInt();
    };
    form->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(followUps->State(), CDataSetState::Insert);
    retype(form->edtDatumVon, "15.01.2025");
    retype(form->edtBetreff, "Rueckruf");

    // The failure goes back to the save that tells it, not to the application's guard.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("an event handler let an exception through")));
    cutter.cutAt("INSERT INTO VxBenutzerWVL");
    {
        VxMessageBoxAnswer refusal(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
        QTRY_VERIFY(refusal.shown());
        QCoreApplication::processEvents();
        QVERIFY2(refusal.count() == 1, qPrintable(refusal.texts().join(QStringLiteral("\n---\n"))));
        QVERIFY2(refusal.text().contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                 qPrintable(refusal.text()));
    }
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(followUps->State(), CDataSetState::Insert);
    QCOMPARE(form->edtBetreff->text(), QStringLiteral("Rueckruf"));
    QCOMPARE(stored(), 0);

    backFromBox(m_main, form->edtBetreff);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(followUps->State(), CDataSetState::Browse);
    QCOMPARE(stored(), 1);
}

void TestFormEditing::relationWithoutPersonNamesTheColumn_data()
{
    QTest::addColumn<bool>("fromMenu"); // the grid's menu, else Ctrl+S
    QTest::newRow("Ctrl+S") << false;
    QTest::newRow("grid menu Speichern") << true;
}

// A relation saved without its person is refused with the name of the column the person is
// picked in, once, whether saved by key or from the grid's menu (whose save of the relation
// goes on to save the person only once the relation is posted).
void TestFormEditing::relationWithoutPersonNamesTheColumn()
{
    QFETCH(bool, fromMenu);
    auto *form = qobject_cast<TFrmVxPerson *>(
        open(VxTestDatabases::SQLite, "mnuPerson",
             {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
              "(1, 'Schulz', 'Bernd')"}));
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);
    form->txtName->setFocus();
    key(Qt::Key_F2);
    form->pgcPersonDetails->setCurrentWidget(form->grdVerknuepfungen);
    form->grdVerknuepfungen->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(form->Relations()->State(), CDataSetState::Insert);
    // The own role chosen: the row is the user's (an untouched one would go without a word).
    key(Qt::Key_F2);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QVERIFY(form->Relations()->RecordChangedSinceStart());
    VxMessageBoxAnswer refusal(QMessageBox::Ok);
    if (fromMenu) {
        CDbGrid *grid = form->grdVerknuepfungen;
        const QRect cell = grid->visualRect(grid->currentIndex());
        QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                                grid->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid->viewport(), &click);
        auto *menu = grid->findChild<QMenu *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QAction *save = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Speichern"))
                save = action;
        QVERIFY(save && save->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
    } else {
        key(Qt::Key_S, Qt::ControlModifier);
    }
    QTRY_VERIFY(refusal.shown());
    QCoreApplication::processEvents();
    QCOMPARE(refusal.texts(), QStringList{"Das Feld 'Verknüpfte Person' muss einen Wert haben."});
    QCOMPARE(form->Relations()->State(), CDataSetState::Insert);
    QCOMPARE(value("SELECT COUNT(*) FROM VxPersBez").toInt(), 0);
}

// The person search as the relation's picker: while a search is being typed, "Übernehmen"
// takes nothing and the overview shows no typed example as a person found; a person picked
// from the rows found is taken.
void TestFormEditing::relationPersonFromTheSearch()
{
    QFETCH(QString, dbKind);
    auto *form = qobject_cast<TFrmVxPerson *>(
        open(dbKind, "mnuPerson",
             {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
              "(1, 'Schulz', 'Bernd'), (2, 'Meier', 'Anna')"}));
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 2);
    QVERIFY(form->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    form->txtName->setFocus();
    key(Qt::Key_F2);
    form->pgcPersonDetails->setCurrentWidget(form->grdVerknuepfungen);
    form->grdVerknuepfungen->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    CDbTable *relations = form->Relations();
    QCOMPARE(relations->State(), CDataSetState::Insert);
    CDbGrid *grid = form->grdVerknuepfungen;
    key(Qt::Key_Right); // "Verknüpfte Person"

    // "Filter setzen" (Ctrl+F) and the name typed into the search row.
    const auto typeSearch = [](QWidget *window) {
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        auto *name = window->findChild<QLineEdit *>(QStringLiteral("txtName"));
        if (name)
            QTest::keyClicks(name, QStringLiteral("Meier"));
        return name;
    };
    int rowsWhileSearching = -1;
    VxModalDriver driver;
    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        QVERIFY(typeSearch(window));
        rowsWhileSearching = dialog->grdUebersicht->model()->rowCount();
        dialog->cmdUebernehmen->click();
    });
    key(Qt::Key_F4);
    QVERIFY(driver.done());
    QCOMPARE(rowsWhileSearching, 0);
    QVERIFY(relations->FieldByName(PersonsSchema::PersBezPersId2).IsNull());

    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        QLineEdit *name = typeSearch(window);
        QVERIFY(name);
        QTest::keyClick(name, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(dialog->grdUebersicht->model()->rowCount(), 1);
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    backFromBox(m_main, grid);
    grid->setFocus();
    QTRY_COMPARE(focused(), grid);
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_F4);
    QVERIFY(driver.done());
    QCOMPARE(relations->FieldByName(PersonsSchema::PersBezPersId2).AsInteger(), 2);
    // The picked person's name is in the cell at once, before any save.
    QCOMPARE(relations->State(), CDataSetState::Insert);
    QTRY_COMPARE(grid->model()->index(grid->currentIndex().row(), 1).data().toString(),
                 QStringLiteral("Meier, Anna"));
}

// No field shortens a text without a word: a paste cut at an edit's limit (the note's subject)
// is told with the field's label and its limit.
void TestFormEditing::textLongerThanItsColumn()
{
    QFETCH(QString, dbKind);
    auto *notes = qobject_cast<TFrmVxPersNotizen *>(
        open(dbKind, "mnuNotizen",
             {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
              "(1, 'Schulz', 'Bernd')"}));
    QVERIFY(notes);
    notes->OpenForPerson(1);
    notes->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(notes->NotesTable()->State(), CDataSetState::Insert);
    notes->edtBetreff->setFocus();
    {
        VxMessageBoxAnswer told(QMessageBox::Ok);
        paste(QString(300, u'x'));
        QTRY_COMPARE(told.texts(),
                     QStringList{"Der Text im Feld „Betreff“ ist zu lang: erlaubt sind höchstens "
                                 "255 Zeichen, eingegeben wurden 300. Eingefügt wurden nur die "
                                 "ersten 255 Zeichen."});
    }
    QCOMPARE(notes->edtBetreff->text(), QString(255, u'x'));
    VxMessageBoxAnswer no(QMessageBox::No);
    m_main->tbtnCancel->click();
    QTRY_COMPARE(notes->NotesTable()->State(), CDataSetState::Browse);
}

// The person form: a paste cut at the profession's limit is told; a street typed into the
// address grid's cell (whose editor has no limit) longer than its column is refused at save
// with the column's label and limit, and the stored row keeps its street.
void TestFormEditing::textLongerThanItsColumnInThePersonForm()
{
    QFETCH(QString, dbKind);
    auto *form = qobject_cast<TFrmVxPerson *>(
        open(dbKind, "mnuPerson",
             {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
              "(1, 'Schulz', 'Bernd')",
              "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
              "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES "
              "(1, 1, 'Altweg 9', '10115', 'Berlin', 1)"}));
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);
    form->txtName->setFocus();
    key(Qt::Key_F2);
    form->txtBeruf->setFocus();
    QTRY_COMPARE(focused(), form->txtBeruf);
    {
        VxMessageBoxAnswer told(QMessageBox::Ok);
        paste(QString(300, u'b'));
        QTRY_COMPARE(told.texts(),
                     QStringList{"Der Text im Feld „Beruf“ ist zu lang: erlaubt sind höchstens "
                                 "100 Zeichen, eingegeben wurden 300. Eingefügt wurden nur die "
                                 "ersten 100 Zeichen."});
    }
    QCOMPARE(form->txtBeruf->text(), QString(100, u'b'));

    pasteIntoFirstStreet(m_main, form, QString(150, u's'));
    if (QTest::currentTestFailed())
        return;
    {
        VxMessageBoxAnswer refused(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!refused.texts().isEmpty());
        QVERIFY2(refused.texts().first().contains(
                     QStringLiteral("ist zu lang: erlaubt sind höchstens 100 Zeichen, "
                                    "eingegeben wurden 150.")),
                 qPrintable(refused.texts().join(u'|')));
        QVERIFY2(refused.texts().first().contains(QStringLiteral("Straße")),
                 qPrintable(refused.texts().join(u'|')));
    }
    QCOMPARE(value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrId = 1").toString(),
             QStringLiteral("Altweg 9"));
    QVERIFY(value("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1").isNull() ||
            value("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1").toString().isEmpty());
    VxMessageBoxAnswer no(QMessageBox::No);
    m_main->tbtnCancel->click();
    QTRY_COMPARE(form->PersonTable()->State(), CDataSetState::Browse);
}

// Lengths are counted in characters as the database counts them (an emoji once): a paste into
// the profession is cut at its limit of characters, the street typed into the address grid is
// checked at save the same way, and the save checks only the texts it changes: a first name
// stored longer than its column (SQLite keeps such a text whole) does not keep the person from
// being saved.
void TestFormEditing::lengthCheckedAsTheDatabaseCounts()
{
    QFETCH(QString, dbKind);
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    const QString firstName = sqlite ? QString(150, u'v') : QStringLiteral("Bernd");
    auto *form = qobject_cast<TFrmVxPerson *>(
        open(dbKind, "mnuPerson",
             {QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                             "VALUES (1, 'Schulz', '%1')")
                  .arg(firstName),
              "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
              "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES "
              "(1, 1, 'Altweg 9', '10115', 'Berlin', 1)"}));
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);
    const auto emojis = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("\U0001F600");
        return text;
    };
    form->txtName->setFocus();
    key(Qt::Key_F2);
    form->txtBeruf->setFocus();
    QTRY_COMPARE(focused(), form->txtBeruf);
    {
        VxMessageBoxAnswer told(QMessageBox::Ok);
        paste(emojis(150));
        QTRY_COMPARE(told.texts(),
                     QStringList{"Der Text im Feld „Beruf“ ist zu lang: erlaubt sind höchstens "
                                 "100 Zeichen, eingegeben wurden 150. Eingefügt wurden nur die "
                                 "ersten 100 Zeichen."});
    }
    QCOMPARE(form->txtBeruf->text(), emojis(100));

    pasteIntoFirstStreet(m_main, form, emojis(100));
    if (QTest::currentTestFailed())
        return;
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(form->PersonTable()->State(), CDataSetState::Browse);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(value("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1").toString(),
             emojis(100));
    QCOMPARE(value("SELECT VxPersonVorname FROM VxPerson WHERE VxPersonId = 1").toString(),
             firstName);
    QCOMPARE(value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrId = 1").toString(),
             emojis(100));
}

// A line break pasted into a one-line field (CR LF, CR or LF) becomes one blank: in an edit
// of the form and in a grid's cell editor.
void TestFormEditing::lineBreaksPastedIntoOneLine()
{
    QFETCH(QString, dbKind);
    auto *form = qobject_cast<TFrmVxPerson *>(
        open(dbKind, "mnuPerson",
             {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
              "(1, 'Schulz', 'Bernd')",
              "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
              "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES "
              "(1, 1, 'Altweg 9', '10115', 'Berlin', 1)"}));
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);
    form->txtName->setFocus();
    key(Qt::Key_F2);
    retype(form->txtStrasse, QString());
    paste(QStringLiteral("Domweg 1\r\nHinterhaus\rLinks\n"));
    QCOMPARE(form->txtStrasse->text(), QStringLiteral("Domweg 1 Hinterhaus Links "));
    key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrId = 1").toString(),
             QStringLiteral("Domweg 1 Hinterhaus Links "));

    // The address grid's cell editor: the street column of the address row.
    form->txtName->setFocus();
    key(Qt::Key_F2);
    pasteIntoFirstStreet(m_main, form, QStringLiteral("Ringstr. 3\r\nApp. 5"),
                         QStringLiteral("Ringstr. 3 App. 5"));
    if (QTest::currentTestFailed())
        return;
    key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrId = 1").toString(),
             QStringLiteral("Ringstr. 3 App. 5"));
}

namespace {

// How the session of a save is lost at the armed statement: the statement never reaching the
// server, its answer lost after the server did it, or the statement after it (after `passing`
// more).
// CommitAnswer: the answer to the COMMIT of the transaction that sends the statement is lost.
enum class Cut { At, Answer, After, CommitAnswer };

void arm(VxSessionCutter &cutter, Cut cut, const QByteArray &statement, int passing = 0)
{
    switch (cut) {
    case Cut::At:
        cutter.cutAt(statement);
        break;
    case Cut::Answer:
        cutter.dropAnswerTo(statement);
        break;
    case Cut::After:
        cutter.cutAfter(statement, passing);
        break;
    case Cut::CommitAnswer:
        cutter.onlyAfter(statement);
        cutter.dropAnswerTo("COMMIT");
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Cut)

void TestFormEditing::followUpSavedOnceWhenItsSessionIsLost_data()
{
    QTest::addColumn<bool>("logged"); // the change log on
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<int>("passing");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QByteArray insert = "INSERT INTO VxBenutzerWVL";
    for (const bool logged : {false, true}) {
        const char *log = logged ? "change log" : "no change log";
        QTest::addRow("%s, INSERT not sent", log) << logged << Cut::At << insert << 0;
        QTest::addRow("%s, INSERT's answer lost", log) << logged << Cut::Answer << insert << 0;
        for (int passing = 0; passing < 6; ++passing)
            QTest::addRow("%s, statement %d after the INSERT", log, passing + 1)
                << logged << Cut::After << insert << passing;
    }
    QTest::newRow("change log, COMMIT not sent") << true << Cut::At << QByteArray("COMMIT") << 0;
    QTest::newRow("change log, COMMIT's answer lost")
        << true << Cut::Answer << QByteArray("COMMIT") << 0;
}

// A new follow-up saved ("Speichern") while its session is lost at one statement of the save:
// it is stored once or not at all, as the message says; not stored, the input stays and the
// next "Speichern" stores it once; stored, the form shows it in browse state and saving again
// stores no second one (nor a second change-log row).
void TestFormEditing::followUpSavedOnceWhenItsSessionIsLost()
{
    QFETCH(bool, logged);
    QFETCH(Cut, cut);
    QFETCH(QByteArray, statement);
    QFETCH(int, passing);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    // The relay goes with this function: the window and the fixture before it.
    const auto closeFirst = onMariaDb(logged);
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL").toInt();
    };
    const auto logRows = [&] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = "
                                   "'VxBenutzerWVL'")
            .toInt();
    };

    form->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(table.State(), CDataSetState::Insert);
    retype(form->edtDatumVon, "15.01.2027");
    retype(form->edtBetreff, "Anruf Bank");
    if (statement == "COMMIT")
        cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    arm(cutter, cut, statement, passing);
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(100);
        told = ok.texts();
    }
    cutter.disarm();
    QVERIFY(cutter.cuts() <= 1);
    QVERIFY2(told.size() <= 1, qPrintable(told.join(QStringLiteral("\n---\n"))));
    const QString text = told.value(0);
    const auto saveAgain = [&] {
        backFromBox(m_main, form->edtBetreff);
        VxMessageBoxAnswer none(QMessageBox::Ok);
        form->edtBetreff->setFocus();
        key(Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(50);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    };
    if (stored() == 1) {
        // Stored: said so, or nothing said; never asked to repeat.
        QVERIFY2(text.isEmpty() ||
                     (text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                      !text.contains(QStringLiteral("wiederholen")) &&
                      !text.contains(QStringLiteral("nicht gespeichert"))),
                 qPrintable(text));
        if (cut == Cut::Answer)
            QVERIFY2(!text.isEmpty(), "the lost answer is told");
        QCOMPARE(table.State(), CDataSetState::Browse);
        QCOMPARE(int(table.FieldByName(FollowUpSchema::WVLId).AsInteger()),
                 VxQueryValue(other, "SELECT VxBenutzerWVLId FROM VxBenutzerWVL").toInt());
        QCOMPARE(logRows(), logged ? 1 : 0);
        saveAgain();
    } else {
        // Not stored: said so, the input kept; the next save stores it once.
        QCOMPARE(stored(), 0);
        QVERIFY2(text.contains(QStringLiteral("Ihre Eingaben sind erhalten")), qPrintable(text));
        QCOMPARE(table.State(), CDataSetState::Insert);
        QCOMPARE(form->edtBetreff->text(), QStringLiteral("Anruf Bank"));
        QCOMPARE(logRows(), 0);
        saveAgain();
        QCOMPARE(table.State(), CDataSetState::Browse);
    }
    QCOMPARE(stored(), 1);
    QCOMPARE(VxQueryValue(other, "SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             QStringLiteral("Anruf Bank"));
    QCOMPARE(logRows(), logged ? 1 : 0);
}

namespace {

// What is done to the listed follow-up: "Erledigt", "als Offen kennzeichnen", "Löschen".
enum class ListAction { Done, OpenAgain, Delete };

} // namespace

Q_DECLARE_METATYPE(ListAction)

void TestFormEditing::followUpListsFollowWhatTheDatabaseHolds_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<bool>("stored"); // the database holds the action afterwards
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    // The write runs in a transaction with its run's mark: its answer is lost at the COMMIT.
    QTest::newRow("Erledigt, answer lost") << ListAction::Done << Cut::CommitAnswer
                                           << QByteArray("INSERT INTO VxBenutzerWVLErl") << true;
    QTest::newRow("als Offen kennzeichnen, answer lost")
        << ListAction::OpenAgain << Cut::CommitAnswer << QByteArray("DELETE FROM VxBenutzerWVLErl")
        << true;
    QTest::newRow("Löschen, DELETE not sent")
        << ListAction::Delete << Cut::At << QByteArray("DELETE FROM VxBenutzerWVL\r\n") << false;
}

// A follow-up's date marked done, marked open again or the follow-up deleted while the session
// is lost at its one statement: the lists show what the database holds, whatever the message
// says. Told stored after the write, the date has moved (a second click finds nothing to mark
// twice); a delete refused keeps the follow-up's date listed.
void TestFormEditing::followUpListsFollowWhatTheDatabaseHolds()
{
    QFETCH(ListAction, action);
    QFETCH(Cut, cut);
    QFETCH(QByteArray, statement);
    QFETCH(bool, stored);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const QStringList rows{
        "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
        "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES (1, 7, '2024-01-15', 1, 'Anruf')",
        "INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, VxBenutzerWVLErlWVLId, "
        "VxBenutzerWVLErlDatum) VALUES (1, 1, '2024-01-15')"};
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
        open(VxTestDatabases::MariaDB, "mnuWiedervorlagen",
             action == ListAction::OpenAgain ? rows : rows.mid(0, 1)));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
    CDbTable *openList = form->OpenList();
    CDbTable *doneList = form->DoneList();
    const bool wasDone = action == ListAction::OpenAgain;
    QCOMPARE(openList->RecordCount(), wasDone ? 0 : 1);
    QCOMPARE(doneList->RecordCount(), wasDone ? 1 : 0);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto count = [&other](const char *table) {
        return VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    };

    arm(cutter, cut, statement);
    QStringList told;
    const QList<QMessageBox::StandardButton> answers{QMessageBox::Yes, QMessageBox::Ok};
    switch (action) {
    case ListAction::Done:
        told = clickOnListPage(m_main, form, 0, form->cmdWVLOffenInErledigt, answers);
        break;
    case ListAction::OpenAgain:
        told = clickOnListPage(m_main, form, 1, form->cmdWVLErledigtZurueck, answers);
        break;
    case ListAction::Delete: {
        VxMessageBoxAnswer box(answers);
        form->edtBetreff->setFocus();
        QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton);
        QTest::qWait(100);
        told = box.texts();
        break;
    }
    }
    cutter.disarm();
    const QString text = told.join(QStringLiteral("\n---\n"));
    QVERIFY2(cutter.cuts() == 1, qPrintable(text));
    if (stored && action != ListAction::OpenAgain)
        QVERIFY2(text.contains(QStringLiteral("gespeichert")) ||
                     text.contains(QStringLiteral("gelöscht")),
                 qPrintable(text));
    // The done row's delete is told as what it means for the follow-up.
    if (action == ListAction::OpenAgain)
        QVERIFY2(text.startsWith(QStringLiteral("Der Termin ist wieder offen.")), qPrintable(text));

    switch (action) {
    case ListAction::Done:
        QCOMPARE(count("VxBenutzerWVLErl"), 1);
        QCOMPARE(openList->RecordCount(), 0);
        QCOMPARE(doneList->RecordCount(), 1);
        // Nothing left to mark done a second time.
        QTest::mouseClick(form->cmdWVLOffenInErledigt, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(count("VxBenutzerWVLErl"), 1);
        break;
    case ListAction::OpenAgain:
        QCOMPARE(count("VxBenutzerWVLErl"), 0);
        QCOMPARE(openList->RecordCount(), 1);
        QCOMPARE(doneList->RecordCount(), 0);
        break;
    case ListAction::Delete:
        QCOMPARE(count("VxBenutzerWVL"), 1);
        QVERIFY2(!text.isEmpty(), "the refused delete is told");
        QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
        QCOMPARE(openList->RecordCount(), 1);
        QCOMPARE(int(openList->FieldByName(QStringLiteral("WVLId")).AsInteger()), 1);
        break;
    }
}

// "Erledigt" on a follow-up with the change log on, the COMMIT's answer lost while the server
// is away for a while: the outcome is not known, and the follow-up stays listed as open. Back,
// "Erledigt" again finds the first one stored: no second done row, the follow-up listed as done.
// "als Offen kennzeichnen" then deletes the one done row, and a new search lists it open.
void TestFormEditing::followUpMarkedDoneWhileTheServerIsAway()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(true);
    QVERIFY(m_app->exec({"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                         "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) "
                         "VALUES (1, 7, '2024-01-15', 1, 'Anruf')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    const auto search = [&] {
        backFromBox(m_main, form->edtBetreff);
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
    };
    search();
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);
    CDbTable *openList = form->OpenList();
    CDbTable *doneList = form->DoneList();
    QCOMPARE(openList->RecordCount(), 1);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto doneRows = [&other] {
        return VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVLErl").toInt();
    };
    const auto click = [&](int page, QPushButton *button) {
        return clickOnListPage(m_main, form, page, button).join(QStringLiteral("\n---\n"));
    };

    cutter.onlyAfter("INSERT INTO VxBenutzerWVLErl");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    QString told = click(0, form->cmdWVLOffenInErledigt);
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY2(told.contains(QStringLiteral("nicht feststellen")), qPrintable(told));
    QCOMPARE(openList->RecordCount(), 1);
    cutter.refuseSessions(false);
    QCOMPARE(doneRows(), 1);

    told = click(0, form->cmdWVLOffenInErledigt);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    QCOMPARE(doneRows(), 1);
    QCOMPARE(openList->RecordCount(), 0);
    QCOMPARE(doneList->RecordCount(), 1);

    told = click(1, form->cmdWVLErledigtZurueck);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    QCOMPARE(doneRows(), 0);
    QCOMPARE(openList->RecordCount(), 1);
    QCOMPARE(doneList->RecordCount(), 0);
    search();
    QCOMPARE(openList->RecordCount(), 1);
    QCOMPARE(doneList->RecordCount(), 0);
}

void TestFormEditing::followUpListDeedsFoundDoneToldAsInformation_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("told"); // how the message begins
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("Erledigt") << ListAction::Done << QByteArray("INSERT INTO VxBenutzerWVLErl")
                              << QStringLiteral("Der Datensatz ist gespeichert.");
    QTest::newRow("als Offen kennzeichnen")
        << ListAction::OpenAgain << QByteArray("DELETE FROM VxBenutzerWVLErl")
        << QStringLiteral("Der Termin ist wieder offen.");
}

// "Erledigt" and "als Offen kennzeichnen" whose COMMIT lost its answer, found done by its mark:
// told as what was done, with the information icon, never as an error.
void TestFormEditing::followUpListDeedsFoundDoneToldAsInformation()
{
    QFETCH(ListAction, action);
    QFETCH(QByteArray, statement);
    QFETCH(QString, told);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    QStringList rows{
        "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, VxBenutzerWVLDatumVon, "
        "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES (1, 7, '2024-01-15', 1, 'Anruf')"};
    if (action == ListAction::OpenAgain)
        rows << "INSERT INTO VxBenutzerWVLErl (VxBenutzerWVLErlId, VxBenutzerWVLErlWVLId, "
                "VxBenutzerWVLErlDatum) VALUES (1, 1, '2024-01-15')";
    auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
        open(VxTestDatabases::MariaDB, "mnuWiedervorlagen", rows));
    QVERIFY(form);
    form->edtBetreff->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_F5);
    QCOMPARE(form->FollowUpTable()->RecordCount(), 1);

    arm(cutter, Cut::CommitAnswer, statement);
    const bool done = action == ListAction::Done;
    backFromBox(m_main, form->edtBetreff);
    form->pgcWvlUebersicht->setCurrentIndex(done ? 0 : 1);
    VxMessageBoxAnswer box({QMessageBox::Ok});
    QTest::mouseClick(done ? form->cmdWVLOffenInErledigt : form->cmdWVLErledigtZurueck,
                      Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(box.count(), 1);
    QVERIFY2(box.text().startsWith(told), qPrintable(box.text()));
    QCOMPARE(box.icons(), QList<QMessageBox::Icon>{QMessageBox::Information});
}

void TestFormEditing::followUpStoredWhoseWorkAfterThePostFails_data()
{
    QTest::addColumn<QString>("changed"); // the field of follow-up 1 changed, else a new one
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QList<QDate>>("listed"); // the first dates "Offene Termine" lists
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QList<QDate> monthly{QDate(2027, 1, 15), QDate(2027, 2, 15), QDate(2027, 3, 15)};
    QTest::newRow("new, once") << QString() << "einmalig" << QList<QDate>{QDate(2027, 1, 15)};
    QTest::newRow("new, monthly") << QString() << "monatlich" << monthly;
    QTest::newRow("changed subject, monthly") << "subject" << QString() << monthly;
    // Its done dates are read again and purged: that work fails, and is told.
    QTest::newRow("changed start, monthly") << "start" << QString() << QList<QDate>();
}

// A follow-up saved ("Speichern") on its own, the server gone at the first statement after its
// COMMIT: stored. A new one, or one whose subject changed, needs no read after the save:
// "Offene Termine" lists it from what was saved, a repeating one with its following dates too
// (its interval and done dates were read again after the save, and it was missing). One whose
// start moved has its done dates read and purged after the save: that fails, and one message
// says that it is stored and what failed, never inviting to save again (which stored it
// twice; the failure was only logged).
void TestFormEditing::followUpStoredWhoseWorkAfterThePostFails()
{
    QFETCH(QString, changed);
    QFETCH(QString, interval);
    QFETCH(QList<QDate>, listed);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = onMariaDb(false);
    if (!changed.isEmpty())
        QVERIFY(m_app->exec({"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                             "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, "
                             "VxBenutzerWVLBetreff) VALUES (1, 7, '2027-01-15', 2, 'Anruf')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));

    if (!changed.isEmpty()) {
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
        QTRY_COMPARE(table.RecordCount(), 1);
        form->edtBetreff->setFocus();
        key(Qt::Key_F2); // "Ändern"
        retype(form->edtBetreff, "Anruf Bank");
        if (changed == QStringLiteral("start"))
            retype(form->edtDatumVon, "20.01.2027");
        QCOMPARE(table.State(), CDataSetState::Edit);
        cutter.onlyAfter("UPDATE VxBenutzerWVL");
    } else {
        form->edtBetreff->setFocus();
        key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(table.State(), CDataSetState::Insert);
        retype(form->edtDatumVon, "15.01.2027");
        form->cboIntervall->setFocus();
        form->cboIntervall->showPopup();
        QAbstractItemView *choices = form->cboIntervall->view();
        QTRY_VERIFY(choices->isVisible());
        const int choice = form->cboIntervall->findText(interval);
        QVERIFY2(choice >= 0, qPrintable(interval));
        choices->setCurrentIndex(form->cboIntervall->model()->index(choice, 0));
        QTest::keyClick(choices, Qt::Key_Return);
        QTRY_VERIFY(!choices->isVisible());
        retype(form->edtBetreff, "Anruf Bank");
        cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    }
    cutter.cutAfter("COMMIT");
    cutter.refuseSessionsAfterCut();
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(table.State(), CDataSetState::Browse);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    const int cuts = cutter.cuts();
    cutter.disarm();
    cutter.refuseSessions(false);
    const QString text = told.join(QStringLiteral("\n---\n"));
    const bool failsAfter = changed == QStringLiteral("start");
    QCOMPARE(cuts, failsAfter ? 1 : 0);
    QVERIFY2(told.size() == (failsAfter ? 1 : 0), qPrintable(text));
    if (failsAfter)
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert.\n")) &&
                     text.contains(QStringLiteral("unterbrochen")) &&
                     !text.contains(QStringLiteral("erneut")) &&
                     !text.contains(QStringLiteral("wiederholen")) &&
                     !text.contains(QStringLiteral("nicht gespeichert")),
                 qPrintable(text));
    const qint64 id = table.FieldByName(FollowUpSchema::WVLId).AsInteger();
    QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
    QCOMPARE(VxQueryValue(other, "SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             QStringLiteral("Anruf Bank"));
    QCOMPARE(VxQueryValue(other, "SELECT VxBenutzerWVLId FROM VxBenutzerWVL").toLongLong(), id);
    const QList<QDate> dates = openDatesOf(form->OpenList(), id);
    QVERIFY2(dates.mid(0, listed.size()) == listed,
             qPrintable(QDebug::toString(dates.mid(0, listed.size()))));
    if (listed.size() == 1)
        QCOMPARE(dates.size(), 1);
}

enum class AfterLoss { TextCompleted, SubjectChanged, DeletedWhileDateChanged, DeletedLogged };
Q_DECLARE_METATYPE(AfterLoss)

void TestFormEditing::followUpChangedAfterAnUnknownOutcome_data()
{
    QTest::addColumn<AfterLoss>("after");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("text completed since") << AfterLoss::TextCompleted;
    QTest::newRow("subject changed since, saved and discarded while away")
        << AfterLoss::SubjectChanged;
    QTest::newRow("deleted while another adviser changed its date")
        << AfterLoss::DeletedWhileDateChanged;
    QTest::newRow("deleted with the change log, cut at its DELETE") << AfterLoss::DeletedLogged;
}

// A follow-up posted on its own whose save or deletion has a lost answer, and what the adviser
// does then. A new one saved with the change log, the COMMIT's answer lost and the server away
// for a while, then changed: still away, saving and discarding say that it may be stored; back,
// "Speichern" finds the first save stored and writes only what was typed since (one row, its
// text or subject as typed last, never "nichts ein zweites Mal" while it differs). Deleted
// while another adviser changed its date, the DELETE never reaching the server: not deleted,
// and said so. Deleted with the change log (its own server transaction), the session cut at its
// DELETE: not deleted, said so as every deletion says it, and deleted when the adviser deletes
// it again.
void TestFormEditing::followUpChangedAfterAnUnknownOutcome()
{
    QFETCH(AfterLoss, after);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    // A new follow-up with the change log is its own server transaction, whose COMMIT's answer
    // can be lost; a deletion without it is the lone statement read back after its loss.
    const auto closeFirst = onMariaDb(after != AfterLoss::DeletedWhileDateChanged);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other](const char *sql) { return VxQueryValue(other, sql); };
    const bool deletion =
        after == AfterLoss::DeletedWhileDateChanged || after == AfterLoss::DeletedLogged;
    if (deletion)
        QVERIFY(m_app->exec({"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLDatumVon, "
                             "VxBenutzerWVLBetreff) VALUES (1, '2024-01-15', 'Anruf Bank')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(form);
    VxBenutzerWVL &table = *form->FollowUpTable();
    const auto press = [&](QWidget *focus, const std::function<void()> &keys,
                           const QList<QMessageBox::StandardButton> &answers = {QMessageBox::Ok}) {
        backFromBox(m_main, focus);
        VxMessageBoxAnswer box(answers);
        keys();
        QTest::qWait(100);
        return box.texts();
    };

    if (deletion) {
        // The form opens empty; a search without conditions lists all follow-ups.
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
        QCOMPARE(table.RecordCount(), 1);
        if (after == AfterLoss::DeletedWhileDateChanged)
            QVERIFY(VxExecAll(other,
                              {"UPDATE VxBenutzerWVL SET VxBenutzerWVLDatumVon = '2024-02-01'"}));
        cutter.cutAt("DELETE FROM VxBenutzerWVL");
        const auto remove = [&] {
            return press(form->edtBetreff,
                         [&] { QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton); },
                         {QMessageBox::Yes, QMessageBox::Ok});
        };
        const QStringList told = remove();
        QCOMPARE(cutter.cuts(), 1);
        QVERIFY2(told.size() == 2 && told.at(1).contains(QStringLiteral("nicht gelöscht")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
        if (after == AfterLoss::DeletedLogged) {
            QCOMPARE(table.RecordCount(), 1);
            QCOMPARE(remove().size(), 1); // the question only
            QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 0);
        }
        return;
    }

    form->edtBetreff->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(table.State(), CDataSetState::Insert);
    retype(form->edtDatumVon, "15.01.2027");
    retype(form->edtBetreff, "Anruf Bank");
    form->memText->setFocus();
    type("Teil eins");
    cutter.onlyAfter("INSERT INTO VxBenutzerWVL");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    const auto save = [&] {
        return press(form->edtBetreff, [] { key(Qt::Key_S, Qt::ControlModifier); });
    };
    QStringList told = save();
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(table.State(), CDataSetState::Insert);

    if (after == AfterLoss::TextCompleted) {
        backFromBox(m_main, form->memText);
        form->memText->setFocus();
        QTRY_COMPARE(focused(), form->memText);
        key(Qt::Key_End, Qt::ControlModifier);
        type(" und Teil zwei");
    } else {
        backFromBox(m_main, form->edtBetreff);
        retype(form->edtBetreff, "Anruf Bank Kiel");
        // Still away: saving again and discarding say that it may be stored.
        told = save();
        QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")) &&
                     !told.first().contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        told =
            press(form->edtBetreff, [&] { QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton); },
                  {QMessageBox::Cancel});
        QCOMPARE(told, QStringList{DbSaveQuestion + u'\n' + DbMayBeStoredNote});
        QCOMPARE(table.State(), CDataSetState::Insert);
    }
    cutter.refuseSessions(false);
    cutter.disarm();
    told = save();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(table.State(), CDataSetState::Browse);
    QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
    QCOMPARE(stored("SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString(),
             after == AfterLoss::TextCompleted ? QStringLiteral("Teil eins und Teil zwei")
                                               : QStringLiteral("Teil eins"));
    QCOMPARE(stored("SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             after == AfterLoss::TextCompleted ? QStringLiteral("Anruf Bank")
                                               : QStringLiteral("Anruf Bank Kiel"));
    // The new row logged once; a change of its row since once more (its text alone is not).
    QCOMPARE(
        stored("SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = 'VxBenutzerWVL'").toInt(),
        after == AfterLoss::TextCompleted ? 1 : 2);
    // Saved again: nothing more to store, nothing said.
    told = save();
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(stored("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(), 1);
}

void TestFormEditing::passwordChangeCutBeforeTheServer_data()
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
void TestFormEditing::passwordChangeCutBeforeTheServer()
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

void TestFormEditing::personReadFailureSpeaksOfReading_data()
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
void TestFormEditing::personReadFailureSpeaksOfReading()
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

void TestFormEditing::saveAnsweredPastTheReadBound_data()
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
void TestFormEditing::saveAnsweredPastTheReadBound()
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

VX_APPLICATION_TEST_MAIN(TestFormEditing)

#include "tst_formediting.moc"
