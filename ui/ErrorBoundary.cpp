#include "ErrorBoundary.h"

#include "UiLogging.h"
#include "VxCleanupGuard.h"
#include "VxError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <utility>

namespace {

// The late notices of one window: a bar at its foot that takes room of its own. The window's
// bottom contents margin grows by the bar's height, which every layout of the window leaves
// free, so the window's controls move up instead of lying under the bar (in the main window
// the workspace gets smaller, and a maximised form with it); a window that is neither the
// main window nor maximised grows by that height, so that its content keeps its size. Every
// line is shown whole, each closed on its own; nothing in them takes the focus.
class LateNotices : public QFrame
{
public:
    static LateNotices *of(QWidget *window)
    {
        auto *notices = window->findChild<LateNotices *>(QStringLiteral("frmLateNotices"),
                                                         Qt::FindDirectChildrenOnly);
        return notices ? notices : new LateNotices(window);
    }

    void add(const QString &message)
    {
        auto *line = new QWidget(this);
        line->setFocusPolicy(Qt::NoFocus);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *text = new QLabel(message, line);
        text->setObjectName(QStringLiteral("lblLateNotice"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFocusPolicy(Qt::NoFocus);
        row->addWidget(text, 1);
        auto *close = new QToolButton(line);
        close->setObjectName(QStringLiteral("btnCloseLateNotice"));
        close->setText(QStringLiteral("×"));
        close->setToolTip(QStringLiteral("Hinweis schließen"));
        close->setAutoRaise(true);
        close->setFocusPolicy(Qt::NoFocus);
        row->addWidget(close, 0, Qt::AlignTop);
        connect(close, &QToolButton::clicked, this, [this, line] {
            m_lines->removeWidget(line);
            line->hide();
            line->deleteLater();
            if (m_lines->isEmpty()) {
                hide();
                release();
            } else {
                place();
            }
        });
        m_lines->addWidget(line);
        // Shown now, not from the event loop as a layout shows a new child: a line still
        // hidden would not count for the bar's height, and the lines would share too little.
        line->show();
        show();
        place();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible() &&
            !m_placing)
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    explicit LateNotices(QWidget *window) : QFrame(window), m_margins(window->contentsMargins())
    {
        setObjectName(QStringLiteral("frmLateNotices"));
        setFrameShape(QFrame::StyledPanel);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
        colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
        setPalette(colours);
        m_lines = new QVBoxLayout(this);
        window->installEventFilter(this);
    }

    bool growsWindow() const
    {
        const QWidget *window = parentWidget();
        return !qobject_cast<const QMainWindow *>(window) &&
               !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }

    // Reserves the bar's height at the window's foot and puts the bar there.
    void place()
    {
        QWidget *window = parentWidget();
        m_placing = true;
        const auto done = MakeCleanupGuard([this] { m_placing = false; });
        ensurePolished();
        m_lines->activate();
        const int width = window->width();
        const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
        const int added = height - m_reserved;
        m_reserved = height;
        window->setContentsMargins(m_margins.left(), m_margins.top(), m_margins.right(),
                                   m_margins.bottom() + height);
        if (added != 0 && growsWindow()) {
            m_grown += added;
            window->resize(width, window->height() + added);
        }
        setGeometry(0, window->height() - m_margins.bottom() - height, width, height);
    }

    // The last line closed: the window gets its room back.
    void release()
    {
        QWidget *window = parentWidget();
        m_placing = true;
        const auto done = MakeCleanupGuard([this] { m_placing = false; });
        window->setContentsMargins(m_margins);
        if (m_grown != 0 && growsWindow())
            window->resize(window->width(), window->height() - m_grown);
        m_grown = 0;
        m_reserved = 0;
    }

    QVBoxLayout *m_lines = nullptr;
    QMargins m_margins;
    int m_reserved = 0;
    int m_grown = 0;
    bool m_placing = false;
};

QWidget *noticeWindow(QWidget *parent)
{
    if (parent && parent->window()->isVisible())
        return parent->window();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (qobject_cast<QMainWindow *>(window) && window->isVisible())
            return window;
    return nullptr;
}

// A record that is stored or deleted, with something after it missing or its lost answer read
// back (VxStoredIncompleteError), is no error: told with the information icon.
void showBox(QWidget *parent, const QString &message, bool done)
{
    if (done)
        QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), message);
    else
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}

void showMessage(QWidget *parent, const QString &message, bool done, ErrorDisplay display)
{
    if (display == ErrorDisplay::Now) {
        showBox(parent, message, done);
        return;
    }
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(0, qApp, [guard, message, done] {
        showBox(guard ? guard->window() : nullptr, message, done);
    });
}

} // namespace

bool RunGuarded(QWidget *parent, const std::function<void()> &work, ErrorDisplay display)
{
    try {
        work();
        return true;
    } catch (const VxAbort &) {
    } catch (const VxStoredIncompleteError &error) {
        // The deed is done, whatever its words: told as what it is, never as an error.
        qCInfo(lcUi).noquote() << "done, told:" << error.message();
        showMessage(parent, error.message(), true, display);
    } catch (const VxError &error) {
        ShowErrorMessage(parent, error.message(), display);
    } catch (const std::exception &error) {
        qCCritical(lcUi) << "unexpected exception:" << error.what();
        ShowErrorMessage(parent,
                         QStringLiteral("Ein unerwarteter Fehler ist aufgetreten: %1")
                             .arg(QString::fromUtf8(error.what())),
                         display);
    } catch (...) {
        qCCritical(lcUi) << "unexpected exception of unknown type";
        ShowErrorMessage(parent, QStringLiteral("Ein unerwarteter Fehler ist aufgetreten."),
                         display);
    }
    return false;
}

void WriteThen(const std::function<void()> &write, const std::function<void()> &after)
{
    std::optional<VxStoredIncompleteError> stored;
    try {
        write();
    } catch (const VxStoredIncompleteError &error) {
        stored = error;
    }
    if (!stored)
        return after();
    // What the message says comes first: work after it that fails is logged.
    try {
        after();
    } catch (const VxError &error) {
        qCWarning(lcUi).noquote() << "work after a stored write failed:" << error.message();
    }
    throw *stored;
}

void ShowErrorMessage(QWidget *parent, const QString &message, ErrorDisplay display)
{
    qCInfo(lcUi).noquote() << "error shown:" << message;
    // Only the text is known here: a record's own words tell a deed done.
    const bool done = message.startsWith(QLatin1String("Der Datensatz ist gespeichert.")) ||
                      message.startsWith(QStringLiteral("Der Datensatz ist gelöscht."));
    showMessage(parent, message, done, display);
}

namespace {

// The event SendOwnEvent is sending on this thread (the innermost of nested sends) and what its
// handling raised.
struct OwnEvent
{
    const QEvent *event = nullptr;
    std::exception_ptr failure;
    OwnEvent *outer = nullptr;
};

thread_local OwnEvent *t_ownEvent = nullptr;

} // namespace

bool SendOwnEvent(QObject *receiver, QEvent *event)
{
    OwnEvent own;
    own.event = event;
    own.outer = std::exchange(t_ownEvent, &own);
    bool handled = false;
    try {
        handled = QCoreApplication::sendEvent(receiver, event);
    } catch (...) {
        // An application object without the guard let it through Qt's code itself.
        t_ownEvent = own.outer;
        throw;
    }
    t_ownEvent = own.outer;
    if (own.failure)
        std::rethrow_exception(own.failure);
    return handled;
}

bool KeepOwnEventFailure(const QEvent *event)
{
    if (!t_ownEvent || t_ownEvent->event != event)
        return false;
    t_ownEvent->failure = std::current_exception();
    return true;
}

void ShowLateNotice(QWidget *parent, const QString &message)
{
    qCInfo(lcUi).noquote() << "notice shown:" << message;
    if (QWidget *window = noticeWindow(parent))
        LateNotices::of(window)->add(message);
}
