#pragma once

// A user entering new detail rows (a currency's rates, a folder's pages) into the grid of a
// record being edited, with the keys and clicks of the grid:
//  - VxEnterDetailRows: Ctrl+N and the first row, Down on it as the last row and the second
//    row, a click on the first new row, Ctrl+N again and the third row, then Ctrl+S;
//  - VxRefusedDetailRowStays: Down on the last row starts a new one, which the table refuses
//    to post when it is left with Down: its message comes up and the row stays pending;
//  - VxUntouchedDetailRowGoes: Down on the last row starts a new one, which the user leaves
//    without typing into it (VxLeaveRow): it goes without a word, and the record saves;
//  - VxNewRowSortedToTheTop: Down on the last row starts a new one, typed with a date that
//    sorts it first; Up posts it and goes to the row above it, as the user saw it.
// The single steps (a click on a cell, a column's title, a tab or an item of the grid's menu,
// typing into a cell, choosing in a cell's list or in a drop-down list of the form, a key, a
// column's texts) are there for walks of their own.
// `fill(n)` types the n-th row (from 0) into the grid's current row as the user does
// (VxTypeIntoCell); the last text typed may stay in the open cell editor.

#include "CClientDataSet.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "VxFormFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>

// The form's window comes to the front, and "Ändern" of a data tool bar over the source puts its
// record into edit state.
inline void VxStartEditing(QWidget *form, CDataSource *source)
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QWidget bar;
    CDbToolButton edit(cDbEdit, source, &bar);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QVERIFY(source->DataSet() && source->DataSet()->IsEditing());
}

// Replaces the text of the edit field as the user does.
inline void VxRetype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// The texts the grid shows in the column, sorted.
inline QStringList VxSortedColumnTexts(const CDbGrid *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, column).data().toString();
    texts.sort();
    return texts;
}

// The texts the grid shows in the column of the field, row by row as shown.
inline QStringList VxColumnTexts(const CDbGrid *grid, const QString &fieldName)
{
    QStringList texts;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->ColumnFieldName(column) == fieldName)
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                texts << grid->model()->index(row, column).data().toString();
    return texts;
}

// Clicks the tab with the caption, as the user does, until it is the current one.
inline void VxClickTab(QTabWidget *tabs, const QString &caption)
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

// The key to the widget with the focus; the form's window must be the active one.
inline void VxDetailRowKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the focus");
    QTest::keyClick(focus, key, modifiers);
}

// Clicks the cell as the user does.
inline void VxClickGridCell(CDbGrid *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Clicks the title of the grid's column that shows the field, as the user does to sort by it.
inline void VxClickGridTitle(CDbGrid *grid, const QString &fieldName)
{
    int column = 0;
    while (column < grid->ColumnCount() && grid->ColumnFieldName(column) != fieldName)
        ++column;
    QVERIFY2(column < grid->ColumnCount(), qPrintable(fieldName + QStringLiteral(": no column")));
    QHeaderView *header = grid->horizontalHeader();
    grid->scrollTo(grid->model()->index(0, column));
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
               header->height() / 2));
}

// Opens the grid's pop-up menu on its current cell and clicks the item with the caption, which
// must be enabled, as the user does.
inline void VxClickGridMenuItem(CDbGrid *grid, const QString &caption)
{
    const QRect cell = grid->visualRect(grid->currentIndex());
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                            grid->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &click);
    QMenu *menu = grid->ActionMenu();
    QVERIFY2(menu, "the grid has no menu");
    QTRY_VERIFY(menu->isVisible());
    QAction *item = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == caption)
            item = action;
    QVERIFY2(item && item->isEnabled(), qPrintable(caption + QStringLiteral(" is not offered")));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

// Types the text key by key into the cell of the grid's current row in the column, after a
// click on it: the first key opens the cell's editor, which stays open with the text.
inline void VxTypeIntoCell(CDbGrid *grid, int column, const QString &text)
{
    VxClickGridCell(grid, grid->currentIndex().row(), column);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(),
                            Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Chooses the entry of the drop-down list of the cell in the grid's current row, with F2, Down
// and Return as the user does: the choice reaches the field, the grid has the focus again.
inline void VxChooseInCell(CDbGrid *grid, int column, const QString &entry)
{
    VxClickGridCell(grid, grid->currentIndex().row(), column);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY2(list, "the cell opens no drop-down list");
    for (int i = 0; i < list->count() && list->currentText() != entry; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), entry);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(grid->hasFocus());
}

// Chooses the entry of a drop-down list of the form (a person, an interval) as the user does:
// the list opened, the entry taken with Return; the list shows it afterwards.
inline void VxChooseInList(QComboBox *combo, const QString &entry)
{
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const int row = combo->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    list->setCurrentIndex(combo->model()->index(row, combo->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QTRY_COMPARE(combo->currentText(), entry);
}

// `stored()` counts the detail rows in the database: none of the new ones is there before
// Ctrl+S, which saves the record with all three. No message comes up on the way. The grid
// starts without rows or with Ctrl+N appending.
inline void VxEnterDetailRows(CDbGrid *grid, const std::function<void(int)> &fill,
                              const std::function<int()> &stored)
{
    CClientDataSet *rows = grid->DataSet();
    QVERIFY(rows);
    const int before = rows->RecordCount();
    const int storedBefore = stored();
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(before - 1, 0));

    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->InsertRow(), before);
    fill(0);
    QVERIFY(!QTest::currentTestFailed());
    // Down on the new row, the last one: posted into the record, the next one started below.
    VxDetailRowKey(Qt::Key_Down);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(rows->RecordCount(), before + 1);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->InsertRow(), before + 1);
    QCOMPARE(grid->GridModel()->SourceRow(grid->currentIndex().row()), before + 1);
    fill(1);
    QVERIFY(!QTest::currentTestFailed());
    // A click on the first new row posts the second one.
    VxClickGridCell(grid, before, 0);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(rows->State(), CDataSetState::Browse);
    QCOMPARE(rows->RecordCount(), before + 2);
    QCOMPARE(grid->model()->rowCount(), before + 2);
    QCOMPARE(stored(), storedBefore);
    // "Neu" works again once the row is posted.
    grid->ActionMenuPopup();
    QVERIFY(grid->ActionMenu());
    const QList<QAction *> actions = grid->ActionMenu()->actions();
    QVERIFY(std::any_of(actions.begin(), actions.end(), [](const QAction *action) {
        return action->text() == QStringLiteral("Neu") && action->isEnabled();
    }));
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    fill(2);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(stored(), storedBefore);
    // Ctrl+S in the grid saves the row and the whole record (a form may close on it).
    VxDetailRowKey(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(stored(), storedBefore + 3);
}

// Down on the last row (or in the empty grid) starts a new row at the end; Down on it while
// nobody touched it adds nothing. `fill` types the row; Down on it brings up `message` and
// leaves it pending, the grid's last and current row.
inline void VxRefusedDetailRowStays(CDbGrid *grid, const std::function<void()> &fill,
                                    const QString &message)
{
    CClientDataSet *rows = grid->DataSet();
    QVERIFY(rows);
    const int before = rows->RecordCount();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(before - 1, 0));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        VxDetailRowKey(Qt::Key_Down);
        QCOMPARE(rows->State(), CDataSetState::Insert);
        QCOMPARE(rows->InsertRow(), before);
        VxDetailRowKey(Qt::Key_Down);
        QCOMPARE(rows->InsertRow(), before);
        QCOMPARE(grid->model()->rowCount(), before + 1);
        QCOMPARE(none.texts(), QStringList());
    }
    fill();
    QVERIFY(!QTest::currentTestFailed());
    VxMessageBoxAnswer refused(QMessageBox::Ok);
    VxDetailRowKey(Qt::Key_Down);
    QTRY_COMPARE(refused.texts(), QStringList{message});
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->InsertRow(), before);
    QCOMPARE(rows->RecordCount(), before);
    QCOMPARE(grid->model()->rowCount(), before + 1);
    QCOMPARE(grid->GridModel()->SourceRow(grid->currentIndex().row()), before);
}

// The grid's last row is the current one; Down starts a new row below it, which `fill` types
// with a date that sorts it to the top once it is posted, and Up leaves it: the row is posted
// into the record without a message, stands first, and the row the user went up to (the last
// one before) is the current one, in the data set and in the grid. `key` is the rows' key field.
inline void VxNewRowSortedToTheTop(CDbGrid *grid, const QString &key,
                                   const std::function<void()> &fill)
{
    CClientDataSet *rows = grid->DataSet();
    QVERIFY(rows);
    const int keyField = rows->FieldIndex(key);
    QVERIFY(keyField >= 0);
    const int before = rows->RecordCount();
    QVERIFY2(before >= 2, "the grid needs two rows");
    QVariantList keys;
    for (int row = 0; row < before; ++row)
        keys << rows->RecordValue(row, keyField);
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(before - 1, 0));
    VxDetailRowKey(Qt::Key_Down);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->InsertRow(), before);
    fill();
    QVERIFY(!QTest::currentTestFailed());
    VxDetailRowKey(Qt::Key_Up);
    // A message would open from the events that follow.
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(rows->State(), CDataSetState::Browse);
    QCOMPARE(rows->RecordCount(), before + 1);
    QVERIFY2(!keys.contains(rows->RecordValue(0, keyField)), "the new row is not the first");
    QCOMPARE(rows->RecordValue(rows->RecNo() - 1, keyField), keys.last());
    QCOMPARE(grid->GridModel()->SourceRow(grid->currentIndex().row()), rows->RecNo() - 1);
}

// How the user leaves a new row without typing into it.
enum class VxLeaveRow { Up, Click, Save, Escape };
Q_DECLARE_METATYPE(VxLeaveRow)

inline void VxAddLeaveRowCases(const QStringList &dbKinds)
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<VxLeaveRow>("way");
    const std::pair<const char *, VxLeaveRow> ways[] = {{"Up", VxLeaveRow::Up},
                                                        {"click", VxLeaveRow::Click},
                                                        {"Ctrl+S", VxLeaveRow::Save},
                                                        {"Escape", VxLeaveRow::Escape}};
    for (const QString &kind : dbKinds)
        for (const auto &[name, way] : ways)
            QTest::newRow(qPrintable(kind + u' ' + QLatin1String(name))) << kind << way;
}

// The grid's current row is its last one, typed in (posted into the record or still pending).
// Down appends a new row, which the user leaves `way` without typing into it: the row goes
// without a message and without a question about the record, the grid shows the rows of
// before. Unless Ctrl+S saved the record already, "Speichern" of the tool bar over `record`
// saves it then, again without a message.
inline void VxUntouchedDetailRowGoes(CDbGrid *grid, CDataSource *record, VxLeaveRow way)
{
    CClientDataSet *rows = grid->DataSet();
    QVERIFY(rows);
    VxMessageBoxAnswer messages(QMessageBox::Yes);
    VxDetailRowKey(Qt::Key_Down);
    QCOMPARE(messages.texts(), QStringList());
    const int kept = rows->RecordCount();
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->InsertRow(), kept);
    QCOMPARE(grid->model()->rowCount(), kept + 1);
    switch (way) {
    case VxLeaveRow::Up:
        VxDetailRowKey(Qt::Key_Up);
        break;
    case VxLeaveRow::Click:
        VxClickGridCell(grid, 0, 0);
        break;
    case VxLeaveRow::Save:
        VxDetailRowKey(Qt::Key_S, Qt::ControlModifier);
        break;
    case VxLeaveRow::Escape:
        VxDetailRowKey(Qt::Key_Escape);
        break;
    }
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(rows->State(), CDataSetState::Browse);
    QCOMPARE(rows->RecordCount(), kept);
    QCOMPARE(grid->model()->rowCount(), kept);
    if (way == VxLeaveRow::Save) {
        QVERIFY(!record->DataSet()->IsEditing());
        return;
    }
    QVERIFY(record->DataSet()->IsEditing());
    QWidget bar;
    CDbToolButton save(cDbPost, record, &bar);
    QTest::mouseClick(&save, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!record->DataSet()->IsEditing());
}
