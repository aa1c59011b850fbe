#include "ErrorBoundary.h"

#include "UiLogging.h"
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
#include <utility>

namespace {

// The late notices of one window, lines at its foot over whatever lies there, each closed on
// its own. Nothing in them takes the focus.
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
            if (m_lines->isEmpty())
                hide();
            else
                place();
        });
        m_lines->addWidget(line);
        place();
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    explicit LateNotices(QWidget *window) : QFrame(window)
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

    void place()
    {
        const QWidget *window = parentWidget();
        m_lines->activate();
        const int wanted = m_lines->hasHeightForWidth()
                               ? m_lines->totalHeightForWidth(window->width())
                               : m_lines->totalSizeHint().height();
        const int height = qMin(wanted, window->height());
        setGeometry(0, window->height() - height, window->width(), height);
    }

    QVBoxLayout *m_lines = nullptr;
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

} // namespace

bool RunGuarded(QWidget *parent, const std::function<void()> &work, ErrorDisplay display)
{
    try {
        work();
        return true;
    } catch (const VxAbort &) {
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

namespace {

// A record that is stored, with something after it missing (VxStoredIncompleteError), is no
// error: told with the information icon.
void showBox(QWidget *parent, const QString &message)
{
    if (message.startsWith(QLatin1String("Der Datensatz ist gespeichert.")))
        QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), message);
    else
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}

} // namespace

void ShowErrorMessage(QWidget *parent, const QString &message, ErrorDisplay display)
{
    qCInfo(lcUi).noquote() << "error shown:" << message;
    if (display == ErrorDisplay::Now) {
        showBox(parent, message);
        return;
    }
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(0, qApp,
                       [guard, message] { showBox(guard ? guard->window() : nullptr, message); });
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
