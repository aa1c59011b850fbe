// Editing records on the persons module's forms as the adviser does it in the main window:
// keys of the data tool bar and of the grids, typing into fields and cells, the questions the
// forms ask, texts longer than their columns. The stored rows and what the window shows are
// checked.
#include "FormEditingFixture.h"
#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersBez.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "persons/forms/TFrmVxWhrg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace FormEditing;

class TestFormEditing : public QObject, private FormEditing::Fixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeWindow(); }
    void savingInTheRatesGridSavesTheCurrency_data() { VxTestDatabases::addRows(); }
    void savingInTheRatesGridSavesTheCurrency();
    void cancellingARecordWithAnInvalidValue_data();
    void cancellingARecordWithAnInvalidValue();
    void newRecordStartsInItsFirstField_data();
    void newRecordStartsInItsFirstField();
    void searchingInTheOverview();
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
};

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

VX_APPLICATION_TEST_MAIN(TestFormEditing)

#include "tst_formediting.moc"
