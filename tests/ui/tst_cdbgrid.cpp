// The data grid: a view of the table object's rows (100,000 of them, without copying and
// without reloading while scrolling), column widths by field type and grid width, the action
// menu and Ctrl+Del, which always asks and deletes marked rows as one unit.
#include "CDbGrid.h"
#include "CField.h"
#include "table/CDbTable.h"
#include "table/CDbTableLstEvtMaps.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxSettle.h"
#include "VxTestAppDatabase.h"

#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Counts an event of a table object through its listener list, as a form would see it.
struct EventCounter
{
    // Starts at zero and goes up by one for each event delivered, so a test can require that an
    // event never fired.
    int count = 0;
    // Registers a Notify-kind handler whose lambda captures this, so the counter must outlive any
    // firing of the event on that table.
    void listen(CDbTable &table, const QString &eventName)
    {
        table.Listeners().AddListener(
            eventName,
            CDataSetEventHandler(this, CDataSetNotifyCode([this](CClientDataSet &) { ++count; })),
            DataSetEventKind::Notify);
    }
};

} // namespace

// Each test gets a freshly seeded database and a new top-level window from init(), and cleanup()
// tears them down again, so no test sees another's rows or widgets.
class TestDbGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsManyRowsWithoutCopyingOrReloading();
    void columnWidthsFollowFieldTypes_data();
    void columnWidthsFollowFieldTypes();
    void columnsScaleWithTheGridWidth();
    void actionMenuOffersTheChosenItems_data();
    void actionMenuOffersTheChosenItems();
    void menuFollowsTheDataSetsAnswers();
    void ctrlDeleteAlwaysAsks_data();
    void ctrlDeleteAlwaysAsks();
    void markedRowsAreDeletedTogetherOrNotAtAll();
    void markedRowsDeleteInTheServerTransactionOfASave_data();
    void markedRowsDeleteInTheServerTransactionOfASave();
    void gridAndDataSetShareTheCurrentRow();
    void inplaceEditorCanBeMadeWritableForCopying();
    void editButtonFollowsItsRule();
    void readOnlyColumnKeepsItsValue();
    void groupedRowsFollowTheirRecords();
    void typedRowsShowWhole_data();
    void typedRowsShowWhole();

private:
    // Opens TstKonto with m_owner as its parent, so cleanup's qDeleteAll of m_owner's children
    // disposes of it.
    CDbTable *konto() { return VxFormFixture::openTable(QStringLiteral("TstKonto"), &m_owner); }
    // A shown grid with multiple selection over the table, every row marked.
    CDbGrid *allMarked(CDbTable *table)
    {
        // The grid is a child of the window and is destroyed with it in cleanup; the data source
        // belongs to m_owner instead.
        auto *grid = new CDbGrid(m_window.get());
        grid->SetDataSource(new CDataSource(table, &m_owner));
        // Multiple selection is turned on before selectAll so that the call marks every row rather
        // than just one.
        grid->SetMultiSelect(true);
        m_window->show();
        grid->selectAll();
        return grid;
    }
    // Counts rows on the server by SQL, past the table object, so tests can compare the stored
    // count with the table's RecordCount and see both sides agree.
    int storedAccounts() const
    {
        return m_app->value(QStringLiteral("SELECT COUNT(*) FROM TstKonto")).toInt();
    }

    // Replaced in each init(); one test also swaps it for a database of another kind.
    std::unique_ptr<VxTestAppDatabase> m_app;
    // Parent of every table, data set and data source a test creates, cleared in cleanup().
    QObject m_owner;
    // Parent of the grids; a grid inherits its size only where a test does not resize it itself.
    std::unique_ptr<QWidget> m_window;
};

void TestDbGrid::init()
{
    // A new SQLite database for each test, built from the fixture schema.
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::SQLite,
                                                QList<CDbSchema>{VxFormFixture::schema()});
    // The seed leaves three accounts with ids 1 to 3: the bulk insert below starts at id 4 and
    // still arrives at exactly 100,000 rows, and the delete tests count down from 3.
    QVERIFY(VxFormFixture::seed(m_app->db()));
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 400);
}

void TestDbGrid::cleanup()
{
    // The window goes first, taking its grids with it while the data sources and tables they show
    // in m_owner still exist; the database connection is released last.
    m_window.reset();
    qDeleteAll(m_owner.children());
    m_app.reset();
}

void TestDbGrid::showsManyRowsWithoutCopyingOrReloading()
{
    // Also the number of the last row: ids run from 1 to rows, so the final account is "K-100000".
    constexpr int rows = 100000;
    {
        QSqlDatabase db = m_app->db();
        // A single transaction keeps each of the 99,997 inserts from committing on its own.
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO TstKonto (KtId, KtPsId, KtNr, KtBetrag) VALUES (?, 1, ?, ?)")));
        for (int id = 4; id <= rows; ++id) {
            insert.addBindValue(id);
            insert.addBindValue(QStringLiteral("K-%1").arg(id));
            // The amount is the id in hundredths, e.g. id 12345 stores 123.45 and id 100000 stores
            // 1000.
            insert.addBindValue(id / 100.0);
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());
    }
    CDbTable *table = konto();
    // 99,997 inserted plus the three seeded accounts.
    QCOMPARE(table->RecordCount(), rows);
    EventCounter opens;
    // Attached after the table is open, so it counts only reopenings caused later by the grid or
    // by navigation.
    opens.listen(*table, QStringLiteral("BeforeOpen"));
    CDataSource source(table, &m_owner);

    auto *grid = new CDbGrid(m_window.get());
    grid->resize(600, 300);
    grid->SetDataSource(&source);
    // The spy starts after SetDataSource, so the reset that binds the model is not counted, only
    // one that scrolling or moving the cursor would cause.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // The model reports every record at once rather than fetching in pages.
    QCOMPARE(grid->model()->rowCount(), rows);
    QCOMPARE(grid->DataModel()->DataSet(), table); // the view reads the table object itself

    const int nr = grid->GridModel()->ColumnOfField(QStringLiteral("KtNr"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    // Grid rows count from 0 and the table's RecNo from 1: row 99,999 is record 100,000.
    QCOMPARE(grid->currentIndex().row(), rows - 1);
    QCOMPARE(table->RecNo(), rows);
    // Scrolling the middle of the list into view by the scroll bar must not reload either.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(table->RecNo(), 1);
    // Lets queued painting and data requests run before the counters are checked.
    QApplication::processEvents();

    QCOMPARE(opens.count, 0);
    QCOMPARE(resets.count(), 0);
    // The last row's number comes from the insert loop's "K-%1" format with id 100000.
    QCOMPARE(grid->model()->index(rows - 1, nr).data().toString(), QStringLiteral("K-100000"));
    // No copy: a value changed in the table object is what the grid shows.
    table->SetStoredValue(rows - 1, table->FieldIndex(QStringLiteral("KtNr")),
                          QStringLiteral("geändert"));
    QCOMPARE(grid->model()->index(rows - 1, nr).data().toString(), QStringLiteral("geändert"));
}

void TestDbGrid::columnWidthsFollowFieldTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("typeWidths");
    // The expected width is the larger of this and the header's own hint, so 0 lets the title
    // width decide.
    QTest::addColumn<int>("minimum"); // the type's width, or 0: title width + 4
    QTest::newRow("text with a short title gets 150")
        << int(CFieldType::Text) << "Nr" << true << 150;
    QTest::newRow("integer gets 70") << int(CFieldType::Integer) << "Id" << true << 70;
    QTest::newRow("money gets 80") << int(CFieldType::Currency) << "Betrag" << true << 80;
    QTest::newRow("date gets 70") << int(CFieldType::Date) << "Am" << true << 70;
    // A long title is wider than the type's width, so the title width wins here.
    QTest::newRow("boolean with a long title gets the title width")
        << int(CFieldType::Boolean) << "Archiviert am Stichtag" << true << 0;
    QTest::newRow("memo has no type width") << int(CFieldType::Memo) << "Notiz" << true << 0;
    // With typeWidths false even a text field gets only its title width.
    QTest::newRow("without type widths only the title counts")
        << int(CFieldType::Text) << "Nr" << false << 0;
}

void TestDbGrid::columnWidthsFollowFieldTypes()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(bool, typeWidths);
    QFETCH(int, minimum);
    // One field of the given type and size 20; the data set belongs to m_owner and is freed in
    // cleanup.
    auto *ds = new CClientDataSet(&m_owner);
    CFieldDefs defs;
    defs.Add(QStringLiteral("F"), CFieldType(type), 20);
    ds->SetFieldDefs(defs);
    ds->CreateDataSet();
    // The display label, not the field name "F", is what the header shows and what the width is
    // measured from.
    ds->FieldByName(QStringLiteral("F")).SetDisplayLabel(title);
    CDataSource source(ds, &m_owner);
    CDbGrid grid(m_window.get());
    grid.SetDataSource(&source);
    grid.AutoSizeColumns(typeWidths);
    // The heading shows whole: the header's margins and sort mark count.
    const int titleWidth = grid.horizontalHeader()->sectionSizeHint(0);
    QVERIFY(titleWidth > QFontMetrics(grid.font()).horizontalAdvance(title));
    // For example the title "Nr" gives a hint well under 150, so a text column ends at 150, while
    // a memo column with minimum 0 keeps its hint.
    QCOMPARE(grid.columnWidth(0), titleWidth < minimum ? minimum : titleWidth);
}

void TestDbGrid::columnsScaleWithTheGridWidth()
{
    CDbTable *table = konto();
    CDataSource source(table, &m_owner);
    auto *grid = new CDbGrid(m_window.get());
    grid->SetDataSource(&source);
    m_window->show();
    // resize sets the outer size, so the frame on both sides is added to keep the inner width at
    // exactly 400, then 600, then 300.
    const int frame = 2 * grid->frameWidth();
    grid->resize(400 + frame, 200);
    // Stores the current inner width, 400, as the base against which later resizes scale the
    // columns.
    grid->RememberWidth();
    grid->setColumnWidth(0, 100);
    grid->resize(600 + frame, 200);
    // 100 × 600 / 400 = 150, and the remembered width moves on to 600 for the next resize.
    QCOMPARE(grid->columnWidth(0), 150);
    QCOMPARE(grid->RememberedWidth(), 600);

    grid->SetAdjustColumnsOnResize(false);
    grid->resize(300 + frame, 200);
    // With adjusting off, shrinking to 300 would otherwise have given 150 × 300 / 600 = 75.
    QCOMPARE(grid->columnWidth(0), 150);
}

void TestDbGrid::actionMenuOffersTheChosenItems_data()
{
    QTest::addColumn<bool>("autoPopup");
    QTest::addColumn<int>("items");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("default items")
        << true << int(DefaultDbGrdActionItems)
        << QStringList{"Neu", "Ändern", "Löschen", "Speichern", "Abbruch"};
    QTest::newRow("all items in their order")
        << true << 127
        << QStringList{"Neu",       "Ändern", "Löschen", "Archivieren", "Wiederherstellen",
                       "Speichern", "Abbruch"};
    QTest::newRow("no items, no menu") << true << 0 << QStringList{};
    // Without automatic popup no menu exists even though items are chosen.
    QTest::newRow("no automatic menu") << false << int(DefaultDbGrdActionItems) << QStringList{};
}

void TestDbGrid::actionMenuOffersTheChosenItems()
{
    QFETCH(bool, autoPopup);
    QFETCH(int, items);
    QFETCH(QStringList, captions);
    CDbGrid grid;
    grid.SetActionItems(CDbGrdActionItems(items));
    grid.SetDBActionAutoPopup(autoPopup);
    // A menu exists exactly when some caption is expected.
    QCOMPARE(grid.ActionMenu() != nullptr, !captions.isEmpty());
    if (captions.isEmpty())
        return;
    QStringList shown;
    QSet<QKeySequence> shortcuts;
    for (QAction *action : grid.ActionMenu()->actions()) {
        shown << action->text();
        // Every item needs a shortcut; the failure message names the item that lacks one.
        QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->text()));
        shortcuts.insert(action->shortcut());
    }
    QCOMPARE(shown, captions);
    // As many distinct key sequences as items means no two items share a shortcut.
    QCOMPARE(shortcuts.size(), captions.size());
    // The third item, "Löschen", takes Ctrl+Del.
    QCOMPARE(grid.ActionMenu()->actions().at(2)->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

void TestDbGrid::menuFollowsTheDataSetsAnswers()
{
    CDbTable *table = konto();
    // The responder answers the table's action requests and records each one in executed.
    auto *responder = new VxDbActionResponder(table);
    CDataSource source(table, &m_owner);
    auto *grid = new CDbGrid(m_window.get());
    grid->SetDataSource(&source);
    grid->SetDBActionAutoPopup(true);
    // The same QAction objects are read after every popup below, so each popup must update them in
    // place rather than rebuild the menu.
    const QList<QAction *> items = grid->ActionMenu()->actions();
    auto enabled = [&items] {
        QList<bool> states;
        for (QAction *a : items)
            states << a->isEnabled();
        return states;
    };

    // Each popup asks the data set afresh: in Browse the first three items (new, edit, delete) are
    // on and save and cancel are off.
    grid->ActionMenuPopup();
    QCOMPARE(enabled(), (QList<bool>{true, true, true, false, false}));
    table->Edit();
    grid->ActionMenuPopup();
    // In Edit state the states are the other way round.
    QCOMPARE(enabled(), (QList<bool>{false, false, false, true, true}));
    table->Cancel();
    grid->SetReadOnly(true);
    grid->ActionMenuPopup();
    // A read-only grid disables every item whatever the data set's state.
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false, false}));
    grid->SetReadOnly(false);

    {
        // Answers only the message box that shows inside this scope; leaving the scope removes the
        // answer.
        VxMessageBoxAnswer no(QMessageBox::No);
        grid->ActionMenuClick(items.at(2));
        QCOMPARE(no.text(), QStringLiteral("Datensatz löschen?"));
    }
    // Answering No leaves the delete unexecuted.
    QVERIFY(responder->executed.isEmpty());
    {
        VxMessageBoxAnswer yes(QMessageBox::Yes);
        grid->ActionMenuClick(items.at(2));
        QVERIFY(yes.shown());
    }
    QCOMPARE(responder->executed, QList<int>{4});
    // One of the three seeded accounts is gone.
    QCOMPARE(storedAccounts(), 2);

    // The shortcut of an item works while the grid has the focus, before the window's own
    // shortcut of that key; a key whose action is not possible now is left to the window.
    int windowEscapes = 0;
    // A window-wide Escape shortcut that the grid's own Escape item has to take precedence over.
    auto *windowCancel = new QShortcut(QKeySequence::Cancel, m_window.get());
    connect(windowCancel, &QShortcut::activated, [&windowEscapes] { ++windowEscapes; });
    m_window->show();
    m_window->activateWindow();
    // Shortcuts fire only in the active window, so the test waits for activation before pressing
    // keys.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    grid->setFocus();
    // Ctrl+N, handled by the grid's menu item, puts the table into Insert state.
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(responder->executed.last(), 3);
    QCOMPARE(table->State(), CDataSetState::Insert);
    // The first Escape cancels the insert through the grid; the window shortcut must not fire as
    // well.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(responder->executed.last(), 7);
    QCOMPARE(table->State(), CDataSetState::Browse);
    QCOMPARE(windowEscapes, 0);
    // Now in Browse, cancelling is not possible, so this Escape reaches the window's shortcut.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(windowEscapes, 1);
}

void TestDbGrid::ctrlDeleteAlwaysAsks_data()
{
    QTest::addColumn<bool>("confirmOption");
    QTest::addColumn<int>("marked");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    // Accounts left out of the three seeded ones, e.g. two marked rows and OK leave 3 − 2 = 1.
    QTest::addColumn<int>("left");
    QTest::newRow("confirmation switched off still asks, Cancel keeps the row")
        << false << 0 << "" << int(QMessageBox::Cancel) << "Datensatz löschen?" << 3;
    QTest::newRow("confirmation switched off still asks, OK deletes")
        << false << 0 << "" << int(QMessageBox::Ok) << "Datensatz löschen?" << 2;
    QTest::newRow("the description prefixes the question")
        << true << 0 << "Konto" << int(QMessageBox::Ok) << "Konto - Datensatz löschen?" << 2;
    QTest::newRow("one marked row is asked about as one record")
        << true << 1 << "" << int(QMessageBox::Ok) << "Datensatz löschen?" << 2;
    QTest::newRow("two marked rows are asked about together")
        << true << 2 << "Konto" << int(QMessageBox::Ok)
        << "Konto - Alle markierten Datensätze löschen?" << 1;
    QTest::newRow("Cancel keeps marked rows") << true << 2 << "" << int(QMessageBox::Cancel)
                                              << "Alle markierten Datensätze löschen?" << 3;
}

void TestDbGrid::ctrlDeleteAlwaysAsks()
{
    QFETCH(bool, confirmOption);
    QFETCH(int, marked);
    QFETCH(QString, description);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(int, left);
    CDbTable *table = konto();
    new VxDbActionResponder(table, description);
    CDataSource source(table, &m_owner);
    auto *grid = new CDbGrid(m_window.get());
    grid->SetDataSource(&source);
    grid->SetConfirmDelete(confirmOption);
    // With no marked rows, multiple selection stays off and Ctrl+Del deletes the current record.
    grid->SetMultiSelect(marked > 0);
    m_window->show();
    // Marks the first rows as whole rows, so MarkedRows counts one per record.
    for (int row = 0; row < marked; ++row)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid->MarkedRows().size(), marked);

    // The answer travels through the data table as an int and is cast back to a button.
    VxMessageBoxAnswer box{QMessageBox::StandardButton(answer)};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(box.shown());
    QCOMPARE(box.text(), question);
    // Server and table object must agree on the rows left.
    QCOMPARE(storedAccounts(), left);
    QCOMPARE(table->RecordCount(), left);
}

// One row of three cannot be deleted: none is, on the server and in the grid.
void TestDbGrid::markedRowsAreDeletedTogetherOrNotAtAll()
{
    CDbTable *table = konto();
    // Throws VxError when the record about to be deleted is K-300, which stops the delete of all
    // marked rows.
    table->Listeners().AddListener(
        QStringLiteral("BeforeDelete"),
        CDataSetEventHandler(this, CDataSetNotifyCode([](CClientDataSet &ds) {
                                 if (ds.FieldByName(QStringLiteral("KtNr")).AsString() ==
                                     QLatin1String("K-300"))
                                     throw VxError(QStringLiteral("Konto K-300 ist gesperrt."));
                             })),
        DataSetEventKind::Notify);
    // All three seeded accounts are marked.
    CDbGrid *grid = allMarked(table);
    QCOMPARE(grid->MarkedRows().size(), 3);

    bool failed = false;
    try {
        // Called directly, DeleteRows lets the error reach the caller; the catch also checks that
        // it is the listener's message.
        grid->DeleteRows(grid->MarkedRows());
    } catch (const VxError &e) {
        failed = e.message() == QLatin1String("Konto K-300 ist gesperrt.");
    }
    QVERIFY(failed);
    // Rows deleted before K-300 was reached are back, on the server, in the table and in the grid.
    QCOMPARE(storedAccounts(), 3);
    QCOMPARE(table->RecordCount(), 3);
    QCOMPARE(grid->model()->rowCount(), 3);

    // The same through Ctrl+Del: the error is shown, nothing is lost.
    grid->selectAll();
    {
        // Two boxes are expected: the question, then the error that the grid catches and shows
        // instead of throwing.
        VxMessageBoxAnswer boxes({QMessageBox::Ok, QMessageBox::Ok});
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        const QStringList expected{"Alle markierten Datensätze löschen?",
                                   "Konto K-300 ist gesperrt."};
        QCOMPARE(boxes.texts(), expected);
    }
    QCOMPARE(storedAccounts(), 3);
    QCOMPARE(table->RecordCount(), 3);

    grid->clearSelection();
    // Rows 0 and 1 hold accounts other than K-300, so the listener lets both go and 3 − 2 = 1
    // remains.
    for (int row : {0, 1})
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->DeleteRows(grid->MarkedRows());
    QCOMPARE(storedAccounts(), 1);
    QCOMPARE(table->RecordCount(), 1);
}

void TestDbGrid::markedRowsDeleteInTheServerTransactionOfASave_data()
{
    // Adds one data row per database kind, read below as dbKind.
    VxTestDatabases::addRows();
}

// The deletes begin their server transaction as a save does, through the driver: on SQLite
// with BEGIN IMMEDIATE, so the write lock is held from the first row on and another program
// cannot slip in a write between the reads and the first DELETE.
void TestDbGrid::markedRowsDeleteInTheServerTransactionOfASave()
{
    QFETCH(QString, dbKind);
    // Released first so the old database is closed before the new one opens.
    m_app.reset(); // the fixture's SQLite database gives way to the one of this row
    m_app = std::make_unique<VxTestAppDatabase>(dbKind, QList<CDbSchema>{VxFormFixture::schema()});
    QVERIFY(VxFormFixture::seed(m_app->db()));
    // A second, independent connection that stands in for another program working on the same
    // database.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(other.isOpen());
    // The handle is cleared before removeDatabase, since Qt's connection may only be removed once
    // no QSqlDatabase still refers to it.
    const auto closeOther = qScopeGuard([&other] {
        const QString name = other.connectionName();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    });
    QSqlQuery otherQuery(other);
    if (!m_app->isMariaDb())
        QVERIFY(otherQuery.exec(QStringLiteral("PRAGMA busy_timeout = 0")));

    CDbTable *table = konto();
    bool checked = false;
    bool inTransaction = false;
    bool otherCouldLock = false;
    // -1 means the other connection never managed to count.
    int seenByOther = -1;
    table->Listeners().AddListener(
        QStringLiteral("BeforeDelete"),
        CDataSetEventHandler(
            this, CDataSetNotifyCode([&](CClientDataSet &) {
                // Only the first BeforeDelete is examined; later rows of the same delete skip the
                // probe.
                if (checked)
                    return;
                checked = true;
                // The application's connection must already be inside a transaction when the first
                // row is about to go.
                inTransaction = m_app->connection().InTransaction();
                QSqlQuery q(other);
                // BEGIN IMMEDIATE succeeds only if nobody holds the write lock; if it does succeed
                // it is rolled back at once so the probe itself holds no lock.
                if (!m_app->isMariaDb() && q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                    otherCouldLock = true;
                    q.exec(QStringLiteral("ROLLBACK"));
                }
                // The deletes are not yet committed, so the other connection must still see all
                // three rows.
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM TstKonto")) && q.next())
                    seenByOther = q.value(0).toInt();
            })),
        DataSetEventKind::Notify);
    CDbGrid *grid = allMarked(table);
    grid->DeleteRows(grid->MarkedRows());

    QVERIFY(checked);
    QVERIFY(inTransaction);
    QVERIFY2(!otherCouldLock, "another connection took the write lock during the delete");
    QCOMPARE(seenByOther, 3);
    // DeleteRows has ended its transaction by the time it returns.
    QVERIFY(!m_app->connection().InTransaction());
    QVERIFY(otherQuery.exec(QStringLiteral("SELECT COUNT(*) FROM TstKonto")));
    QVERIFY(otherQuery.next());
    // After the commit the other connection sees every account gone.
    QCOMPARE(otherQuery.value(0).toInt(), 0);
    QCOMPARE(table->RecordCount(), 0);
}

void TestDbGrid::gridAndDataSetShareTheCurrentRow()
{
    CDbTable *table = konto();
    CDataSource source(table, &m_owner);
    auto *grid = new CDbGrid(m_window.get());
    grid->SetDataSource(&source);
    m_window->show();
    // Grid row 2 corresponds to record 3.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QCOMPARE(table->RecNo(), 3);
    table->First();
    QCOMPARE(grid->currentIndex().row(), 0);
    // Editing a cell edits the record through its field.
    const int nr = grid->GridModel()->ColumnOfField(QStringLiteral("KtNr"));
    // Setting row 1's number moves the table to record 2 and puts it into Edit; after Post the
    // server holds the new number for KtId 2.
    QVERIFY(grid->model()->setData(grid->model()->index(1, nr), QStringLiteral("K-201")));
    QCOMPARE(table->RecNo(), 2);
    QCOMPARE(table->State(), CDataSetState::Edit);
    table->Post();
    QCOMPARE(m_app->value(QStringLiteral("SELECT KtNr FROM TstKonto WHERE KtId = 2")).toString(),
             QStringLiteral("K-201"));
}

void TestDbGrid::inplaceEditorCanBeMadeWritableForCopying()
{
    CDBGridInplaceEdit editor;
    // The second argument makes the cell read-only.
    editor.LoadCell(QStringLiteral("K-100"), true);
    // Holding Ctrl+Shift+C makes a read-only cell writable for as long as the keys are down, and
    // the editor reports it as temporarily writable.
    QTest::keyPress(&editor, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!editor.isReadOnly());
    QVERIFY(editor.TemporaryWritable());
    QTest::keyRelease(&editor, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(editor.isReadOnly());
    // Loading another cell clears the temporary state.
    editor.LoadCell(QStringLiteral("K-200"), true);
    QVERIFY(!editor.TemporaryWritable());
    QVERIFY(editor.isReadOnly());
    // A writable cell stays writable.
    editor.LoadCell(QStringLiteral("K-300"), false);
    // On a writable cell the keys change nothing and set no temporary flag.
    QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!editor.isReadOnly());
    QVERIFY(!editor.TemporaryWritable());
}

// The picker button sits on the current cell where the rule says so, moves with the current
// row and opens with Ctrl+Return as with a click.
void TestDbGrid::editButtonFollowsItsRule()
{
    CDbTable *table = konto();
    auto *grid = new CDbGrid(m_window.get());
    grid->resize(600, 300);
    grid->SetDataSource(new CDataSource(table, &m_owner));
    grid->ClearColumns();
    grid->AddColumn(QStringLiteral("KtNr"));
    grid->AddColumn(QStringLiteral("KtBetrag"));
    // Only the number of account 2 has a picker.
    grid->SetEditButtonRule([table](int column) {
        return column == 0 && table->FieldByName(QStringLiteral("KtId")).AsInteger() == 2;
    });
    m_window->show();
    QSignalSpy clicks(grid, &CDbGrid::editButtonClick);
    QVERIFY(table->Locate(QStringLiteral("KtId"), 2));
    // The table's RecNo counts from 1, grid rows from 0.
    grid->setCurrentIndex(grid->model()->index(table->RecNo() - 1, 0));
    QVERIFY(grid->EditButtonShown());
    const QRect cell = grid->visualRect(grid->currentIndex());
    // The button sits flush with the cell's right edge.
    QCOMPARE(grid->EditButton()->geometry().right(), cell.right());
    // EditButtonCellRect is given in screen coordinates, mapped from the viewport.
    QCOMPARE(grid->EditButtonCellRect().topLeft(), grid->viewport()->mapToGlobal(cell.topLeft()));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    grid->EditButton()->click();
    // Ctrl+Return and the click each emit one signal; the first carries column 0.
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(0).at(0).toInt(), 0);

    // Column 1 is not in the rule, so the button goes.
    grid->setCurrentIndex(grid->model()->index(table->RecNo() - 1, 1));
    QVERIFY(!grid->EditButtonShown());
    QVERIFY(table->Locate(QStringLiteral("KtId"), 1));
    grid->setCurrentIndex(grid->model()->index(table->RecNo() - 1, 0));
    QVERIFY(!grid->EditButtonShown());
    // With no button shown, ClickEditButton reports false and emits nothing.
    QVERIFY(!grid->ClickEditButton());
    QCOMPARE(clicks.count(), 2);
    // Moved in the grid, the rule reads the record the grid moved to.
    QVERIFY(table->Locate(QStringLiteral("KtId"), 2));
    const int second = table->RecNo() - 1;
    QVERIFY(table->Locate(QStringLiteral("KtId"), 1));
    // The table is left on account 1 while the grid moves to account 2's row; the button shows, so
    // the rule saw record 2.
    grid->setCurrentIndex(grid->model()->index(second, 0));
    QVERIFY(grid->EditButtonShown());
}

void TestDbGrid::readOnlyColumnKeepsItsValue()
{
    CDbTable *table = konto();
    auto *grid = new CDbGrid(m_window.get());
    grid->SetDataSource(new CDataSource(table, &m_owner));
    // The third argument makes the column read-only.
    grid->AddColumn(QStringLiteral("KtNr"), QStringLiteral("Konto"), true);
    grid->AddColumn(QStringLiteral("KtBetrag"));
    m_window->show();
    QVERIFY(grid->ColumnReadOnly(0));
    QVERIFY(!grid->CellWritable(0));
    QVERIFY(grid->CellWritable(1));
    const QString before = table->FieldByName(QStringLiteral("KtNr")).AsString();
    grid->setCurrentIndex(grid->model()->index(table->RecNo() - 1, 0));
    grid->edit(grid->currentIndex());
    auto *editor = grid->findChild<CDBGridInplaceEdit *>();
    QVERIFY(editor);
    QVERIFY(editor->isReadOnly());
    // Writing back a read-only editor must not put the table into Edit or change the field.
    grid->itemDelegate()->setModelData(editor, grid->model(), grid->currentIndex());
    QCOMPARE(table->State(), CDataSetState::Browse);
    QCOMPARE(table->FieldByName(QStringLiteral("KtNr")).AsString(), before);
}

namespace {

// Each grid row as shown: a heading by its text, a record's row as "name=value".
QStringList shownRows(const CDbGrid &grid)
{
    QStringList shown;
    const QAbstractItemModel &model = *grid.model();
    // Walks every row, hidden ones included, and wraps hidden rows in parentheses.
    for (int row = 0; row < model.rowCount(); ++row) {
        QString text = model.index(row, 0).data().toString().trimmed();
        // Heading rows show only their text in column 0; record rows add the second column after
        // "=".
        if (!grid.IsGroupRow(row))
            text += QLatin1Char('=') + model.index(row, 1).data().toString();
        shown << (grid.isRowHidden(row) ? QStringLiteral("(%1)").arg(text) : text);
    }
    return shown;
}

} // namespace

// Grouped by person and page: headings in ascending order with the records under them in the
// data set's order, each row still the record it shows (cursor, edits, picker), and groups that
// collapse and open again when the data set moves into them.
void TestDbGrid::groupedRowsFollowTheirRecords()
{
    CClientDataSet ds;
    CFieldDefs defs;
    for (const char *name : {"Person", "Seite", "Bez", "Wert"})
        defs.Add(QString::fromLatin1(name), CFieldType::Text, 20);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
    const auto append = [&ds](const QString &person, const QString &page, const QString &name,
                              const QString &value) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Person")).SetValue(person);
        ds.FieldByName(QStringLiteral("Seite")).SetValue(page);
        ds.FieldByName(QStringLiteral("Bez")).SetValue(name);
        ds.FieldByName(QStringLiteral("Wert")).SetValue(value);
        ds.Post();
    };
    // Records 1 to 5 in data-set order; "Anna" and "anna" differ only in case.
    append("Bernd", "B", "x1", "1");
    append("Anna", "B", "x2", "2");
    append("anna", "A", "x3", "3");
    append("Bernd", "A", "x4", "4");
    append("Anna", "B", "x5", "5");
    auto *grid = new CDbGrid(m_window.get());
    grid->resize(600, 300);
    grid->SetDataSource(new CDataSource(&ds, &m_owner));
    grid->AddColumn(QStringLiteral("Bez"), QStringLiteral("Name"), true);
    grid->AddColumn(QStringLiteral("Wert"));
    // Groups by Person, then by Seite within each person.
    grid->SetGroupFields({QStringLiteral("Person"), QStringLiteral("Seite")},
                         {QStringLiteral("Person")});
    grid->SetEditButtonRule([](int column) { return column == 1; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Texts group without regard to case; an untitled field is named by its label.
    QCOMPARE(shownRows(*grid),
             QStringList({"▾ Person: anna", "▾ Seite: A", "x3=3", "▾ Seite: B", "x2=2", "x5=5",
                          "▾ Person: Bernd", "▾ Seite: A", "x4=4", "▾ Seite: B", "x1=1"}));
    // A heading spans both columns; a record row spans one.
    QCOMPARE(grid->columnSpan(0, 0), 2);
    QCOMPARE(grid->columnSpan(2, 0), 1);

    // The cursor both ways, by record.
    grid->setCurrentIndex(grid->model()->index(5, 1));
    // Row 5 shows x5, the fifth record.
    QCOMPARE(ds.RecNo(), 5);
    ds.SetRecNo(4);
    // Record 4 is x4, shown at row 8; the cursor stays in column 1, where the rule puts a button.
    QCOMPARE(grid->currentIndex().row(), 8);
    QVERIFY(grid->EditButtonShown());
    grid->setCurrentIndex(grid->model()->index(6, 1));
    QVERIFY(!grid->EditButtonShown()); // no picker on a heading
    // Moving onto a heading leaves the data set on its record.
    QCOMPARE(ds.RecNo(), 4);
    // An edit writes the row's record.
    QVERIFY(grid->model()->setData(grid->model()->index(4, 1), QStringLiteral("22")));
    // Row 4 shows x2, the second record, which is also record index 1 in the check below.
    QCOMPARE(ds.RecNo(), 2);
    ds.Post();
    QCOMPARE(ds.RecordValue(1, ds.FieldIndex(QStringLiteral("Wert"))).toString(),
             QStringLiteral("22"));
    // A heading row takes no edits.
    QVERIFY(!grid->model()->setData(grid->model()->index(3, 0), QStringLiteral("x")));

    // Collapsing the group of the current record puts the cursor on its heading; the data set
    // moving into it opens it again.
    grid->setCurrentIndex(grid->model()->index(5, 1));
    // Group 0 is the anna heading; its rows 1 to 5 become hidden.
    grid->SetGroupExpanded(0, false);
    QCOMPARE(shownRows(*grid).mid(0, 6), QStringList({"▸ Person: anna", "(▾ Seite: A)", "(x3=3)",
                                                      "(▾ Seite: B)", "(x2=22)", "(x5=5)"}));
    // The current record was inside the collapsed group, so the cursor goes to its heading while
    // the data set stays on record 5.
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(ds.RecNo(), 5);
    ds.SetRecNo(3);
    QVERIFY(grid->GroupExpanded(0));
    // Record 3 is x3 at row 2; moving there reopens group 0 and the cursor follows.
    QCOMPARE(grid->currentIndex().row(), 2);
    // A click on a heading or Left and Right on it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(7, 0)).center());
    QVERIFY(!grid->GroupExpanded(7));
    QVERIFY(grid->isRowHidden(8));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    QVERIFY(grid->GroupExpanded(7));
    QTest::keyClick(grid, Qt::Key_Left);
    QVERIFY(!grid->GroupExpanded(7));

    // A record that changes its group, and a new one, are regrouped; collapsed groups stay so.
    ds.SetRecNo(4);
    QVERIFY(grid->GroupExpanded(7));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Person")).SetValue(QStringLiteral("Anna"));
    ds.Post();
    // x4 now belongs to anna/A, after x3: rows 0 anna, 1 Seite A, 2 x3, 3 x4.
    QCOMPARE(grid->currentIndex().row(), 3);
    // After regrouping row 7 is the Bernd heading, which must stay collapsed when a record is
    // appended.
    grid->SetGroupExpanded(7, false);
    append("Clara", "A", "x6", "6");
    QCOMPARE(shownRows(*grid),
             QStringList({"▾ Person: anna", "▾ Seite: A", "x3=3", "x4=4", "▾ Seite: B", "x2=22",
                          "x5=5", "▸ Person: Bernd", "(▾ Seite: B)", "(x1=1)", "▾ Person: Clara",
                          "▾ Seite: A", "x6=6"}));
    grid->ExpandAll();
    grid->FocusFirstRow();
    // The first record row is row 2, x3, which is record 3.
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(ds.RecNo(), 3);

    // Without group fields the grid shows one row per record, six here, and the cursor stays on
    // record 3 at row 2.
    grid->SetGroupFields({});
    QCOMPARE(grid->model()->rowCount(), ds.RecordCount());
    QCOMPARE(grid->columnSpan(0, 0), 1);
    QCOMPARE(grid->currentIndex().row(), 2);
}

void TestDbGrid::typedRowsShowWhole_data()
{
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("amount") << QStringLiteral("TstKonto") << QStringLiteral("KtBetrag")
                            << QStringLiteral("250000") << QStringLiteral("250.000,00");
    QTest::newRow("date") << QStringLiteral("TstPerson") << QStringLiteral("PsGeburt")
                          << QStringLiteral("02.01.2024") << QStringLiteral("02.01.2024");
}

// A row the user adds through the grid widens the columns its values need, to the pixel.
void TestDbGrid::typedRowsShowWhole()
{
    QFETCH(QString, tableName);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    CDbTable *table = VxFormFixture::openTable(tableName, &m_owner);
    CDataSource source(table, &m_owner);
    auto *grid = new CDbGrid(m_window.get());
    grid->SetDataSource(&source);
    grid->SetActionItems(DefaultDbGrdActionItems);
    grid->SetDBActionAutoPopup(true);
    m_window->show();
    VxSettle(30);
    int column = -1;
    // Finds the grid column showing the field; if several did, the last would be used.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnFieldName(c) == field)
            column = c;
    QVERIFY(column >= 0);
    grid->setFocus();
    // Ctrl+N inserts a new row and makes it current.
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(table->State(), CDataSetState::Insert);
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column);
    // Clicking the cell opens its editor, which then has the focus.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    // Typed one character at a time into whichever widget has the focus, i.e. the in-place editor.
    for (const QChar c : typed)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    // Return commits the value into the new record.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(30);
    QCOMPARE(cell.data().toString(), shown);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    // The width the delegate needs to show the formatted value whole, with the same style options
    // the grid uses.
    const int need = grid->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
    QVERIFY2(grid->visualRect(cell).width() >= need,
             qPrintable(QStringLiteral("%1 < %2").arg(grid->visualRect(cell).width()).arg(need)));
    // Drops the inserted record so nothing is written to the server.
    table->Cancel();
}

VX_APPLICATION_TEST_MAIN(TestDbGrid)
#include "tst_cdbgrid.moc"
