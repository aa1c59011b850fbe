#pragma once

// Steps on the grouped grid of a query result or an evaluation (CGroupedGridView), as the user
// takes them, and what the user sees of its rows.

#include "CGroupedGrid.h"
#include "CGroupedGridView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include <functional>

// Clicks the heading of the grid's column with the caption, as the user does to sort by it.
inline void VxClickGroupedGridTitle(CGroupedGridView *view, const QString &caption)
{
    QHeaderView *header = view->Tree()->header();
    const QAbstractItemModel *model = view->Tree()->model();
    int section = 0;
    while (section < header->count() &&
           model->headerData(section, Qt::Horizontal).toString() != caption)
        ++section;
    QVERIFY2(section < header->count(), qPrintable(caption + QStringLiteral(": no column")));
    view->Tree()->scrollTo(model->index(0, section));
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
               header->height() / 2));
}

// The texts of the column with the caption in the top level's rows, top to bottom.
inline QStringList VxGroupedGridColumnTexts(const CGroupedGrid &grid, const QString &caption)
{
    int column = -1;
    for (int c : grid.VisibleColumns(0))
        if (grid.Level(0).columns[c].caption == caption)
            column = c;
    QStringList texts;
    if (column < 0)
        return {caption + QStringLiteral(": no column")};
    for (const CGridNodeRef &node : grid.Root()->children)
        texts << grid.DisplayText(*node, column);
    return texts;
}

// The texts the grid shows in the columns of the fields, in their order, for the first data row
// (of any level) whose key field shows the key; empty without such a row.
inline QStringList VxGroupedGridRowTexts(const CGroupedGrid &grid, const QString &keyField,
                                         const QString &key, const QStringList &fields)
{
    QStringList texts;
    std::function<bool(const CGridNode &)> walk = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data &&
                grid.RowValue(child->level, child->row, keyField).toString() == key) {
                const QList<CGridColumn> &columns = grid.Level(child->level).columns;
                for (const QString &field : fields)
                    for (int c = 0; c < columns.size(); ++c)
                        if (columns.at(c).fieldName == field)
                            texts << grid.DisplayText(*child, c);
                return true;
            }
            if (walk(*child))
                return true;
        }
        return false;
    };
    walk(*grid.Root());
    return texts;
}

// The rows of the grid hold every letter of its font whole: a row's text stands centred at the
// font's height and is clipped to the row, so the row leaves room above it for the dots of "Ö"
// and "Ü", which reach above the font's ascent in many fonts, and below it for the descenders.
inline void VxCheckGroupedGridRowsHoldEveryLetter(CGroupedGridView *view)
{
    QTreeView *tree = view->Tree();
    const QModelIndex first = tree->model()->index(0, 0);
    QVERIFY(first.isValid());
    const int row = tree->visualRect(first).height();
    const QFontMetrics metrics(tree->font());
    const QRect letters = metrics.tightBoundingRect(QStringLiteral("ÄÖÜgjpqy"));
    const int above = -letters.top() - metrics.ascent();
    const int below = letters.bottom() + 1 - metrics.descent();
    const int room = (row - metrics.height()) / 2;
    QVERIFY2(room >= above && room >= below,
             qPrintable(QStringLiteral("row %1 px, font height %2 px, ascent %3 px, letters %4 "
                                       "px above it and %5 px below the descent")
                            .arg(row)
                            .arg(metrics.height())
                            .arg(metrics.ascent())
                            .arg(above)
                            .arg(below)));
}
