#include "TFrmAnimateHalvenwerk.h"

#include "CBusyAnimation.h"
#include "WindowPlacement.h"
#include "support/WaitLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kTextWidth = 157;

QProgressBar *makeBar(QWidget *parent, const char *name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

// How long a busy window waits for the window system to put it on the screen.
constexpr int ExposeWaitMs = 1000;

// Ends the loop once the window is on the screen.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QWindow *window, QEventLoop &loop) : m_window(window), m_loop(loop)
    {
        window->installEventFilter(this);
    }
    ~ExposeWatch() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    ExposeWatch(const ExposeWatch &) = delete;
    ExposeWatch &operator=(const ExposeWatch &) = delete;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window->isExposed())
            m_loop.quit();
        return false;
    }

private:
    QPointer<QWindow> m_window;
    QEventLoop &m_loop;
};

// The window system puts a window on the screen a moment after show(), and a window drawn
// before that shows nothing: work that follows at once and does not return to the event loop
// (a long statement) would leave it black throughout. The events but user input are handled
// until it is there, for at most ExposeWaitMs.
void waitUntilExposed(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed())
        return;
    QEventLoop loop;
    const ExposeWatch watch(handle, loop);
    QTimer::singleShot(ExposeWaitMs, &loop, &QEventLoop::quit);
    ExecWaitLoop(loop);
}

} // namespace

TFrmAnimateHalvenwerk::TFrmAnimateHalvenwerk(QWidget *owner, int barCount)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmAnimateHalvenwerk"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);

    m_lblCaption = new QLabel(QStringLiteral("Der Vorgang wird ausgeführt ..."), this);
    m_lblCaption->setWordWrap(true);
    m_lblCaption->setFixedWidth(kTextWidth);
    m_lblCaption->setAlignment(Qt::AlignHCenter);

    m_anmHalvenwerk = new CBusyAnimation(this);
    m_anmHalvenwerk->setObjectName(QStringLiteral("anmHalvenwerk"));

    m_lblPrg = new QLabel(this);
    m_lblPrg->setObjectName(QStringLiteral("lblPrg"));
    m_lblPrg->setTextFormat(Qt::PlainText);
    m_lblPrg->setWordWrap(true);
    m_lblPrg->setFixedWidth(kTextWidth);

    m_bar1.bar = makeBar(this, "prgAnimate1");
    m_bar2.bar = makeBar(this, "prgAnimate2");
    m_bar1.bar->setVisible(barCount != 0);
    m_bar2.bar->setVisible(barCount > 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_lblCaption);
    layout->addWidget(m_anmHalvenwerk, 0, Qt::AlignHCenter);
    layout->addWidget(m_lblPrg);
    layout->addWidget(m_bar1.bar);
    layout->addWidget(m_bar2.bar);
    // The window grows with a wrapped status text instead of cutting it off.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmAnimateHalvenwerk::StartAnimation()
{
    m_anmHalvenwerk->Start();
}

void TFrmAnimateHalvenwerk::StopAnimation()
{
    m_anmHalvenwerk->Stop();
}

void TFrmAnimateHalvenwerk::Advance()
{
    m_anmHalvenwerk->Advance();
}

void TFrmAnimateHalvenwerk::SetRange1(int maximum, int step)
{
    SetRange(m_bar1, maximum, step);
}

void TFrmAnimateHalvenwerk::SetRange2(int maximum, int step)
{
    SetRange(m_bar2, maximum, step);
}

void TFrmAnimateHalvenwerk::Step1()
{
    Step(m_bar1);
}

void TFrmAnimateHalvenwerk::Step2()
{
    Step(m_bar2);
}

void TFrmAnimateHalvenwerk::SetRange(Bar &bar, int maximum, int step)
{
    bar.maximum = std::max(maximum, 0);
    bar.step = step;
    // QProgressBar turns a range of 0 to 0 into an endless "busy" display; an empty range is
    // shown as an empty bar instead.
    bar.bar->setRange(0, std::max(bar.maximum, 1));
    bar.bar->setValue(0);
    m_anmHalvenwerk->Advance();
}

void TFrmAnimateHalvenwerk::Step(Bar &bar)
{
    const qint64 next = qint64(bar.bar->value()) + bar.step;
    bar.bar->setValue(int(std::clamp<qint64>(next, 0, bar.maximum)));
    m_anmHalvenwerk->Advance();
}

void TFrmAnimateHalvenwerk::SetText(const QString &text)
{
    m_lblPrg->setText(text);
    if (isVisible()) {
        // Resize and draw now: the caller may not return to the event loop for a while.
        layout()->activate();
        repaint();
    }
}

void TFrmAnimateHalvenwerk::ShowStopButton(const std::function<void()> &onStop)
{
    auto *button = new QPushButton(QStringLiteral("Abbrechen"), this);
    button->setObjectName(QStringLiteral("btnStop"));
    layout()->addWidget(button);
    layout()->setAlignment(button, Qt::AlignHCenter);
    connect(button, &QPushButton::clicked, this, [button, onStop] {
        button->setEnabled(false);
        onStop();
    });
}

void TFrmAnimateHalvenwerk::CenterOver(const QWidget *form)
{
    // Its text may have changed since it was last sized.
    adjustSize();
    // Without a form (the first start, before the main window) it goes where a dialog would:
    // over the main or the active window, else in the middle of the screen, not into its
    // corner.
    CentreWindowOver(this, form);
}

CBusyWindow::CBusyWindow(QWidget *over, int barCount, const QString &text,
                         const std::function<void()> &onStop)
    : m_window(new TFrmAnimateHalvenwerk(over, barCount))
{
    if (!text.isEmpty())
        m_window->SetText(text);
    if (onStop) {
        m_window->ShowStopButton(onStop);
        m_window->setWindowModality(Qt::ApplicationModal);
    }
    m_window->CenterOver(over);
    m_window->show();
    waitUntilExposed(m_window);
    if (!m_window)
        return;
    m_window->StartAnimation();
    // Drawn now, with its text: the work may not return to the event loop for a while.
    m_window->repaint();
}

CBusyWindow::~CBusyWindow()
{
    if (!m_window)
        return;
    m_window->StopAnimation();
    m_window->hide();
    delete m_window.data();
}

void CBusySteps::Start(int steps)
{
    Finish();
    // Over the outermost parent: the main window when the form is one of its children.
    m_stopRequested = false;
    std::function<void()> onStop;
    if (m_stoppable)
        onStop = [this] { m_stopRequested = true; };
    m_busy =
        std::make_unique<CBusyWindow>(m_over ? m_over->window() : nullptr, 1, QString(), onStop);
    if (TFrmAnimateHalvenwerk *window = m_busy->Window())
        window->SetRange1(steps, 1);
    m_steps = steps;
    m_done = 0;
    m_undrawn = 0;
    m_drawn.invalidate();
}

void CBusySteps::Step(const QString &text)
{
    ++m_done;
    ++m_undrawn;
    if (m_drawn.isValid() && !m_drawn.hasExpired(DrawInterval) && m_done < m_steps)
        return;
    if (TFrmAnimateHalvenwerk *window = m_busy ? m_busy->Window() : nullptr) {
        window->SetText(text);
        for (; m_undrawn > 0; --m_undrawn)
            window->Step1();
    }
    m_undrawn = 0;
    if (m_stoppable)
        QCoreApplication::processEvents();
    else
        ProcessEventsWithoutInput();
    m_drawn.start();
}

void CBusySteps::Finish()
{
    m_busy.reset();
}
