// Editing records on the persons module's forms as the adviser does it in the main window:
// keys of the data tool bar and of the grids, typing into fields and cells, the questions the
// forms ask. The stored rows and what the window shows are checked.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "persons/CurrencySchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxWhrg.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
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

} // namespace

class TestFormEditing : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savingInTheRatesGridSavesTheCurrency_data() { VxTestDatabases::addRows(); }
    void savingInTheRatesGridSavesTheCurrency();
    void newRecordStartsInItsFirstField_data();
    void newRecordStartsInItsFirstField();
    void searchingInTheOverview();

private:
    // The main window with the form of the menu item opened, after the fixture rows.
    TFrmBase *open(const QString &dbKind, const char *menuItem, const QStringList &rows = {});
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
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main))
        return nullptr;
    m_main->actMenuItemsExecute(m_main->findChild<QAction *>(QString::fromLatin1(menuItem)));
    return m_main->ActiveChild();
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

QTEST_MAIN(TestFormEditing)

#include "tst_formediting.moc"
