#include "CQueuedMoves.h"

#include "VxCleanupGuard.h"
#include "table/CDbTable.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

namespace {

// Input the window system has delivered and the program has not handled yet: further keys of
// a held key or typed ahead, clicks. (Other events of the window system wait there too; a move
// taken for queued then is followed right after them.)
bool InputQueued()
{
    return QWindowSystemInterface::windowSystemEventsQueued() > 0;
}

bool IsMoveKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

CQueuedMoves::CQueuedMoves(QWidget *view) : QObject(view), m_view(view) {}

void CQueuedMoves::Move(CDbTable *table, const std::function<void()> &move)
{
    // A table other than the one held before (the view shows another one now) follows first.
    if (m_due && m_due != table)
        FollowNow();
    QPointer<CDbTable> held = table && InputQueued() ? table : nullptr;
    if (held)
        held->HoldFollowing(true);
    // Also where the move failed after the cursor moved: its follow is not left undone.
    const auto release = MakeCleanupGuard([this, &held] {
        if (!held)
            return;
        held->HoldFollowing(false);
        if (held->FollowDue())
            FollowLater(held);
    });
    move();
}

void CQueuedMoves::FollowLater(CDbTable *table)
{
    m_due = table;
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
    if (!m_queued) {
        m_queued = true;
        // After the input queued now: the window system hands it all on before the timers run.
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            FollowNow(ErrorDisplay::Now);
        });
    }
}

void CQueuedMoves::FollowNow(ErrorDisplay display)
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    const QPointer<CDbTable> table = std::exchange(m_due, nullptr);
    if (table && table->FollowDue())
        RunGuarded(
            m_view->window(), [&table] { table->FollowNow(); }, display);
}

bool CQueuedMoves::IsMoveOfView(const QObject *watched, const QEvent *event) const
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Meant for the view when it has the focus (a key it leaves, its release, passes on to
        // the widgets around it).
        return QApplication::focusWidget() == m_view &&
               IsMoveKey(static_cast<const QKeyEvent *>(event)->key());
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // A row clicked.
        const auto *area = qobject_cast<const QAbstractScrollArea *>(m_view);
        return area && watched == area->viewport();
    }
    default:
        return false;
    }
}

bool CQueuedMoves::eventFilter(QObject *watched, QEvent *event)
{
    // The window hands its input on to the widget it is meant for, where it is judged.
    if (watched->isWindowType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        if (!IsMoveOfView(watched, event))
            FollowNow();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
