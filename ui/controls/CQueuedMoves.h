#pragma once

#include "ErrorBoundary.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CDbTable;
class QWidget;

// Moves the user queued faster than a table's details can follow them (a held arrow key, keys
// typed ahead while the details of the row before were read) are taken together: while further
// input waits in the window system's queue, a move made by the view leaves its follow due
// (CDbTable::HoldFollowing), and the follow is done once, for the row where the cursor stops. It
// is done as soon as the queued input has been handled, and before any other input reaches the
// program (a click on a page or a button, a key that is no move of this view): whatever can
// observe the record sees it followed. Nothing can see the rows passed on the way.
class CQueuedMoves : public QObject
{
public:
    // `view`: the widget whose moves are taken together (its viewport counts as it).
    explicit CQueuedMoves(QWidget *view);

    // Runs `move` on `table` (a move of its cursor), held while more input is queued.
    void Move(CDbTable *table, const std::function<void()> &move);
    // Does the follow of the held moves now; nothing when none is due.
    void FollowNow(ErrorDisplay display = ErrorDisplay::Deferred);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Leaves the table's follow due until the queued input has been handled, or other input
    // comes.
    void FollowLater(CDbTable *table);
    // Whether the event is a further move of the view: a key that moves its cursor, or a press
    // of the mouse on its rows.
    bool IsMoveOfView(const QObject *watched, const QEvent *event) const;

    QWidget *m_view;
    QPointer<CDbTable> m_due; // the table whose follow is due
    bool m_watching = false;  // the filter on the application watches the input
    bool m_queued = false;    // the follow is queued behind the input
};
