#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QHeaderView;

// The column widths of a grid or tree: a column is fitted to its content when its view is
// first shown with rows, and a width the user sets by dragging or double-clicking the edge of
// its heading is the user's from then on. The view asks ContentWidth for the fitted width and
// learns of the user's widths through the callback; it keeps both across reloads itself.
class CColumnFit : public QObject
{
public:
    // A long text makes its column no wider than this; the rest stays in the cell.
    static constexpr int ContentWidthLimit = 360;

    CColumnFit(QAbstractItemView *view, QHeaderView *header,
               std::function<void(int section)> userResized);

    // As wide as the section's caption and the texts of the rows in view (up to the limit).
    int ContentWidth(int section) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QHeaderView *m_header;
    bool m_pressed = false;
};
