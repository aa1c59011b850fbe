/*
 * Tests the currency form, whose rates grid belongs to the currency being edited. Each test builds
 * a fresh PersonsFormsFixture through open, optionally seeded with SQL rows, and shows a new form
 * over it. Cleanup then deletes the form before the fixture. The checks compare the form's
 * in-memory tables (CurrencyTable, RateTable) and grid with what m_app reads from the database.
 * Tests with a `_data` twin run once per database kind. Rates posted while the currency is in edit
 * reach the database only when the currency itself is posted, and are dropped when it is
 * cancelled.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "PersonsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "persons/forms/TFrmVxWhrg.h"

#include <QMenu>
#include <QTest>

using namespace CurrencySchema;

namespace {

// Calls ActionMenuPopup before reading the actions, so the enabled state is read after the grid
// has prepared its menu. A caption that no action carries counts as disabled.
bool menuItemEnabled(CDbGrid *grid, const QString &caption)
{
    grid->ActionMenuPopup();
    for (QAction *action : grid->ActionMenu()->actions())
        if (action->text() == caption)
            return action->isEnabled();
    return false;
}

// Post here only ends the rate row's own insert. As cancelDiscardsTheRates shows, the row stays in
// memory until the currency is posted or cancelled.
void addRate(VxWhrgKurs *rates, const QDate &date, double rate)
{
    rates->Append();
    rates->SetDate(date);
    rates->SetRateInIndex(rate);
    rates->Post();
}

} // namespace

class TestFrmVxWhrg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void ratesOnlyWhileTheCurrencyIsEdited();
    void cancelDiscardsTheRates_data() { VxTestDatabases::addRows(); }
    void cancelDiscardsTheRates();
    void newCurrencySavedWithItsRates_data() { VxTestDatabases::addRows(); }
    void newCurrencySavedWithItsRates();
    void rateTitleNamesTheIndexCurrency_data();
    void rateTitleNamesTheIndexCurrency();
    void ratesEnteredOneAfterTheOther_data() { VxTestDatabases::addRows(); }
    void ratesEnteredOneAfterTheOther();
    void rateWithoutDateStays();
    void untouchedRateRowGoes_data();
    void untouchedRateRowGoes();

private:
    // Any failed seed statement stops the whole run through qFatal, because every later check
    // would rest on rows that are not there.
    TFrmVxWhrg *open(const QString &dbKind, const QStringList &rows = {});

    std::unique_ptr<PersonsFormsFixture> m_app;
    // Held as a QPointer so that cleanup deletes nothing when the form is already gone; deleting a
    // null pointer does nothing.
    QPointer<TFrmVxWhrg> m_form;
};

TFrmVxWhrg *TestFrmVxWhrg::open(const QString &dbKind, const QStringList &rows)
{
    m_app = std::make_unique<PersonsFormsFixture>(dbKind);
    if (!rows.isEmpty() && !m_app->exec(rows))
        qFatal("rows not written");
    m_form = new TFrmVxWhrg;
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

// The form goes first, while the fixture it was opened over still exists.
void TestFrmVxWhrg::cleanup()
{
    delete m_form.data();
    m_app.reset();
}

void TestFrmVxWhrg::ratesOnlyWhileTheCurrencyIsEdited()
{
    TFrmVxWhrg *form = open(VxTestDatabases::SQLite);
    QCOMPARE(form->windowTitle(), QStringLiteral("Währungen - Euro"));
    QVERIFY(!form->CanPrint());
    QVERIFY(form->grdVxWhrgKurs->ReadOnly());
    QVERIFY(!menuItemEnabled(form->grdVxWhrgKurs, QStringLiteral("Neu")));
    // Not through the table object either.
    VxWhrgKurs *rates = form->RateTable();
    // Even a direct Append is refused with VxAbort while the currency is not in edit, and the rate
    // table stays in Browse.
    QVERIFY_THROWS_EXCEPTION(VxAbort, rates->Append());
    QCOMPARE(rates->State(), CDataSetState::Browse);

    // Editing the currency opens the rate grid and its "Neu" entry; Cancel closes the grid again.
    form->CurrencyTable()->Edit();
    QVERIFY(!form->grdVxWhrgKurs->ReadOnly());
    QVERIFY(menuItemEnabled(form->grdVxWhrgKurs, QStringLiteral("Neu")));
    form->CurrencyTable()->Cancel();
    QVERIFY(form->grdVxWhrgKurs->ReadOnly());
}

void TestFrmVxWhrg::cancelDiscardsTheRates()
{
    QFETCH(QString, dbKind);
    // One stored rate for currency 1 is the baseline. The two added rates raise the in-memory
    // count to 3, and cancelling must bring it back to exactly 1.
    TFrmVxWhrg *form = open(dbKind, {"INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                                     "VxWhrgKursDatum, VxWhrgKursInIndex) VALUES "
                                     "(1, 1, '2024-01-02', 1.0)"});
    VxWhrg *currency = form->CurrencyTable();
    VxWhrgKurs *rates = form->RateTable();
    QCOMPARE(rates->RecordCount(), 1);
    currency->Edit();
    currency->FieldByName(WhrgBez).SetValue(QStringLiteral("Euro (geändert)"));
    addRate(rates, QDate(2024, 3, 1), 1.0);
    addRate(rates, QDate(2024, 4, 1), 1.0);
    QCOMPARE(rates->RecordCount(), 3);
    currency->Cancel();

    QCOMPARE(rates->RecordCount(), 1);
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWhrgKurs").toInt(), 1);
    // The renamed description is discarded as well, not only the rates.
    QCOMPARE(m_app->value("SELECT VxWhrgBez FROM VxWhrg WHERE VxWhrgId = 1").toString(),
             QStringLiteral("Euro"));
    // After the cancel, neither table may leave a transaction open.
    QVERIFY(!currency->InTransaction());
    QVERIFY(!rates->InTransaction());
}

void TestFrmVxWhrg::newCurrencySavedWithItsRates()
{
    QFETCH(QString, dbKind);
    TFrmVxWhrg *form = open(dbKind);
    VxWhrg *currency = form->CurrencyTable();
    VxWhrgKurs *rates = form->RateTable();
    currency->Append();
    const int id = currency->GetId();
    // A new currency gets an id above the seeded Euro's, so the counts below can filter on it.
    QVERIFY(id > CurrencySchema::EuroId);
    currency->SetCode(QStringLiteral("CHF"));
    currency->FieldByName(WhrgBez).SetValue(QStringLiteral("Schweizer Franken"));
    addRate(rates, QDate(2024, 3, 1), 1.05);
    // A rate still being entered is saved with its currency.
    rates->Append();
    rates->SetDate(QDate(2024, 4, 1));
    rates->SetRateInIndex(1.04);
    currency->Post();

    QCOMPARE(rates->State(), CDataSetState::Browse);
    QCOMPARE(m_app->value("SELECT VxWhrgKuerzel FROM VxWhrg WHERE VxWhrgId = ?", {id}).toString(),
             QStringLiteral("CHF"));
    QCOMPARE(
        m_app->value("SELECT COUNT(*) FROM VxWhrgKurs WHERE VxWhrgKursWhrgId = ?", {id}).toInt(),
        2);
    // The total of 2 equals the count for the new id, so no rate was written under another
    // currency.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWhrgKurs").toInt(), 2);
    QVERIFY(form->grdVxWhrgKurs->ReadOnly());
}

void TestFrmVxWhrg::rateTitleNamesTheIndexCurrency_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    // The value is spliced into the UPDATE as an SQL literal, so it carries its quotes ('EUR'),
    // while NULL goes in unquoted.
    QTest::newRow("index currency set") << "'EUR'"
                                        << "Betrag in Indexwährung (EUR)";
    QTest::newRow("not set") << "NULL"
                             << "Betrag in Indexwährung";
}

void TestFrmVxWhrg::rateTitleNamesTheIndexCurrency()
{
    QFETCH(QString, value);
    QFETCH(QString, title);
    // The second currency gives the overview more than one row to list.
    TFrmVxWhrg *form = open(
        VxTestDatabases::SQLite,
        {"UPDATE VxParam SET VxParamWert = " + value + " WHERE VxParamName = 'PrmIdxWhrg'",
         "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez) VALUES (2, 'USD', 'US-Dollar')"});
    CDbGrid *grid = form->grdVxWhrgKurs;
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Datum"));
    // Column 1's title carries the index currency code in brackets only when the parameter has a
    // value.
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), title);
    // Two currencies: the overview lists them by code and name.
    CDbGrid *overview = form->OverviewGrid();
    QVERIFY(overview);
    QCOMPARE(overview->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Währung"));
    QCOMPARE(overview->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Bezeichnung"));
}

// Rates typed one after the other into the grid of the currency being edited: each row left
// is kept in the currency's edit, and Ctrl+S stores the currency with all of them.
void TestFrmVxWhrg::ratesEnteredOneAfterTheOther()
{
    QFETCH(QString, dbKind);
    TFrmVxWhrg *form = open(dbKind, {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez, "
                                     "VxWhrgAnzEinheiten) VALUES (2, 'USD', 'US-Dollar', 1)"});
    // Tests the currency with id 2, the USD row seeded just above.
    QVERIFY(form->CurrencyTable()->Locate(WhrgId, 2));
    VxStartEditing(form, form->srcWhrg);
    VxRetype(form->edtBez, QStringLiteral("Dollar"));

    // German date and decimal formats, as typed into the grid. 03.03 is skipped, so the
    // sorted-column check also sees non-consecutive dates.
    const QStringList dates{"01.03.2024", "02.03.2024", "04.03.2024"};
    const QStringList rates{"0,91", "0,92", "0,93"};
    CDbGrid *grid = form->grdVxWhrgKurs;
    VxEnterDetailRows(
        grid,
        [&](int n) {
            VxTypeIntoCell(grid, 0, dates[n]);
            VxTypeIntoCell(grid, 1, rates[n]);
        },
        [this] { return m_app->value("SELECT COUNT(*) FROM VxWhrgKurs").toInt(); });
    // Stops here, because the checks below would only repeat the helper's failure.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(m_app->value("SELECT VxWhrgBez FROM VxWhrg WHERE VxWhrgId = 2").toString(),
             QStringLiteral("Dollar"));
    // The comma-typed rates must be stored as the numbers 0.91, 0.92 and 0.93, all three under
    // currency 2.
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxWhrgKurs WHERE VxWhrgKursWhrgId = 2 AND "
                         "VxWhrgKursInIndex IN (0.91, 0.92, 0.93)")
                 .toInt(),
             3);
    QVERIFY(!form->CurrencyTable()->IsEditing());
    QVERIFY(grid->ReadOnly());
    // The dates read back from column 0, sorted, equal the typed list, which is already in order.
    QCOMPARE(VxSortedColumnTexts(grid, 0), dates);
}

void TestFrmVxWhrg::rateWithoutDateStays()
{
    TFrmVxWhrg *form = open(VxTestDatabases::SQLite);
    VxStartEditing(form, form->srcWhrg);
    CDbGrid *grid = form->grdVxWhrgKurs;
    VxRefusedDetailRowStays(
        grid, [grid] { VxTypeIntoCell(grid, 1, QStringLiteral("1,5")); },
        QStringLiteral("Das Feld 'Datum' muss einen Wert haben."));
    // Nothing is stored for the refused row.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWhrgKurs").toInt(), 0);
}

void TestFrmVxWhrg::untouchedRateRowGoes_data()
{
    // One row per available database kind and per way of leaving the row (the VxLeaveRow value
    // fetched in the test).
    VxAddLeaveRowCases(VxTestDatabases::availableKinds());
}

// A rate typed and confirmed with Return, then Down: the row that Down appended holds only the
// currency's key, and it goes however the user leaves it; the currency is stored with the one
// rate typed.
void TestFrmVxWhrg::untouchedRateRowGoes()
{
    QFETCH(QString, dbKind);
    QFETCH(VxLeaveRow, way);
    TFrmVxWhrg *form = open(dbKind, {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgBez, "
                                     "VxWhrgAnzEinheiten) VALUES (2, 'USD', 'US-Dollar', 1)"});
    QVERIFY(form->CurrencyTable()->Locate(WhrgId, 2));
    VxStartEditing(form, form->srcWhrg);
    CDbGrid *grid = form->grdVxWhrgKurs;
    // Focus goes to the grid first, so the keys sent next reach it.
    grid->setFocus();
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    VxTypeIntoCell(grid, 0, QStringLiteral("01.03.2024"));
    VxTypeIntoCell(grid, 1, QStringLiteral("0,91"));
    // Return confirms the typed rate; the untouched row the helper works with is appended after
    // this.
    VxDetailRowKey(Qt::Key_Return);
    VxUntouchedDetailRowGoes(grid, form->srcWhrg, way);
    if (QTest::currentTestFailed())
        return;

    // Exactly one rate in the whole table: the untouched row left no record behind.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWhrgKurs").toInt(), 1);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxWhrgKurs WHERE VxWhrgKursWhrgId = 2 AND "
                         "VxWhrgKursInIndex = 0.91")
                 .toInt(),
             1);
    QCOMPARE(VxSortedColumnTexts(grid, 0), QStringList{"01.03.2024"});
}

VX_APPLICATION_TEST_MAIN(TestFrmVxWhrg)

#include "tst_tfrmvxwhrg.moc"
