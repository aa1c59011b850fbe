#pragma once

#include "CColumnFit.h"
#include "CGroupedGrid.h"

#include <functional>

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QDialog>
class QLabel;
class QTreeView;

// The result grid of an evaluation: a tree view over a CGroupedGrid with a group-by box above
// (the grouped columns of the detail levels, a context menu on a column header groups by it or
// ungroups), a footer below (the sums of the top level), movable and sortable columns, a column
// window for visibility and the selection of nodes. Headings stand where their values do; the
// columns fit their content at the first show with rows and keep the user's widths after that.
class CGroupedGridView : public QWidget
{
    Q_OBJECT
public:
    explicit CGroupedGridView(CGroupedGrid *grid, QWidget *parent = nullptr);

    CGroupedGrid *Grid() const { return m_grid; }
    QTreeView *Tree() const { return m_tree; }
    // The node with the focus; none when there is none.
    const CGridNode *FocusedNode() const;
    QList<const CGridNode *> SelectedNodes() const;
    void SelectNode(const CGridNode *node);
    // The window listing every column of every level with a tick for its visibility.
    void ShowColumnWindow();
    QDialog *ColumnWindow() const { return m_columnWindow.data(); }
    QString GroupBoxText() const;
    QString FooterText() const;
    // Asked before the user groups by a further column (level, column); refusing keeps the
    // grouping as it is. None: every column may be grouped.
    using GroupFilter = std::function<bool(int level, int column)>;
    void SetGroupFilter(GroupFilter filter) { m_groupFilter = std::move(filter); }
    // Groups by the column after the grouped ones, when the filter allows it; false otherwise.
    bool AddGroupColumn(int level, int column);
    // As wide as its fitted columns, so that its form makes room for them.
    QSize sizeHint() const override;
    // The height of a row shown in the font: room for every letter of it, umlauts of capitals
    // included.
    static int RowHeightFor(const QFont &font);

signals:
    // Before the focus moves to a node (or none).
    void focusedNodeChanged(const CGridNode *node);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Refresh();
    // Lets every group heading span its row; gives the tree's depth below the parent.
    int SpanGroupHeadings(const QModelIndex &parent);
    // Fits the tree's columns to their content (the rows of lower levels show theirs in the
    // same columns), except those the user sized, and keeps the top level's widths in the grid
    // (prints and saved layouts take them from there). With growOnly a column only widens.
    void FitColumns(bool growOnly);
    void HeaderMoved(int logical, int oldVisual, int newVisual);
    void HeaderClicked(int section);
    void HeaderMenu(const QPoint &pos);

    CGroupedGrid *m_grid;
    QTreeView *m_tree;
    QLabel *m_groupBox;
    QLabel *m_footer;
    QPointer<QDialog> m_columnWindow;
    GroupFilter m_groupFilter;
    CColumnFit *m_columnFit;
    QSet<int> m_userWidths;   // top-level columns the user sized
    QSet<int> m_userSections; // the user sized these sections beyond the top level's columns
    bool m_shownOnce = false;
    bool m_fitted = false; // fitted while showing rows
    int m_depth = 0;       // the tree's depth when the columns were last fitted
};
