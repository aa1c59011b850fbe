#pragma once

#include <QObject>
#include <QTreeView>

#include <functional>

class QAbstractItemView;
class QHeaderView;

// The column widths of a grid or tree: a column is fitted to its content when its view is
// first shown with rows, widened (never narrowed) where later rows bring longer values, and a
// width the user sets by dragging or double-clicking the edge of its heading is the user's from
// then on. The view asks ContentWidth or Fit for the widths and learns of the user's widths
// through the callback; it keeps them across reloads itself. After a fit the view asks for the
// room that shows all its columns whole (ViewWidth), so that its form opens wide enough.
class CColumnFit : public QObject
{
public:
    // A long text makes its column no wider than this; the rest stays in the cell.
    static constexpr int ContentWidthLimit = 360;

    CColumnFit(QAbstractItemView *view, QHeaderView *header,
               std::function<void(int section)> userResized);

    // A plain tree whose columns fit themselves as above, each time its rows change (of the
    // model it has now). The fitting, or none without a model.
    static CColumnFit *FitColumnsOf(QTreeView *tree);

    // As wide as the section's caption and the texts of its rows, those of collapsed branches
    // included (up to the limit).
    int ContentWidth(int section) const;
    // As wide as the texts of the top-level rows first to last in the section (up to the limit).
    int RowsWidth(int section, int first, int last) const;
    // Gives every shown section its content width, or with growOnly widens the sections their
    // content does not fit; a section `keep` names stays as it is. Whether a width changed.
    bool Fit(bool growOnly, const std::function<bool(int section)> &keep = {});
    // Called by a view that set its widths itself (Fit does it): it asks for room for them.
    void ColumnsFitted();
    // The view's width that shows every column whole as last fitted, frame and vertical scroll
    // bar included; 0 before the first fit.
    int ViewWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QHeaderView *m_header;
    bool m_pressed = false;
    int m_columnsWidth = 0;
};

// A plain tree whose columns fit themselves (CColumnFit::FitColumnsOf) and whose form makes
// room for them.
class CFittedTreeView : public QTreeView
{
public:
    explicit CFittedTreeView(QWidget *parent = nullptr) : QTreeView(parent) {}
    // Fits the columns to the rows of the model from now on.
    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;

private:
    CColumnFit *m_fit = nullptr;
};
