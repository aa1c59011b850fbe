/*
 * Draws a ring of ten dots whose frame comes from elapsed time, not from a counter. The timer only
 * asks for a repaint when the frame changes, Advance repaints at once between steps of long work,
 * and Stop freezes the animation on the frame it had reached.
 */
#include "CBusyAnimation.h"

#include <QPainter>

#include <cmath>
#include <numbers>

CBusyAnimation::CBusyAnimation(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(FrameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A tick that lands in the frame already drawn paints nothing.
        if (CurrentFrame() != m_paintedFrame)
            update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CBusyAnimation::Start()
{
    m_clock.start();
    m_timer.start();
    update();
}

void CBusyAnimation::Stop()
{
    if (!IsPlaying())
        return;
    // Taken before invalidate(), because CurrentFrame returns this stored frame once the clock is
    // invalid.
    m_stoppedFrame = CurrentFrame();
    m_clock.invalidate();
    m_timer.stop();
    update();
}

int CBusyAnimation::CurrentFrame() const
{
    if (!IsPlaying())
        return m_stoppedFrame;
    // At 2350 ms elapsed: 2350 / 100 = 23, and 23 % 10 gives frame 3.
    return static_cast<int>((m_clock.elapsed() / FrameIntervalMs) % FrameCount);
}

void CBusyAnimation::Advance()
{
    if (isVisible() && CurrentFrame() != m_paintedFrame)
        repaint();
}

QSize CBusyAnimation::sizeHint() const
{
    return {64, 64};
}

void CBusyAnimation::paintEvent(QPaintEvent *)
{
    const int frame = CurrentFrame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const double side = std::min(width(), height());
    const double dotRadius = side / 11.0;
    const double ringRadius = side / 2.0 - dotRadius - 1.0;
    const QPointF centre = QRectF(rect()).center();
    const QColor head(0x1f, 0x5f, 0x9f);

    for (int i = 0; i < FrameCount; ++i) {
        // The head sits at the frame's position; the dots behind it fade out.
        const int behind = (frame - i + FrameCount) % FrameCount;
        QColor colour = head;
        // The head (behind 0) is opaque; the dot just past it (behind 9) keeps alpha 1 - 0.85 =
        // 0.15.
        colour.setAlphaF(1.0 - 0.85 * behind / (FrameCount - 1));
        // Taking off a quarter turn puts dot 0 at the top; with y growing downward the dots run
        // clockwise.
        const double angle = 2.0 * std::numbers::pi * i / FrameCount - std::numbers::pi / 2.0;
        const QPointF at(centre.x() + ringRadius * std::cos(angle),
                         centre.y() + ringRadius * std::sin(angle));
        painter.setBrush(colour);
        painter.drawEllipse(at, dotRadius, dotRadius);
    }
    m_paintedFrame = frame;
}
