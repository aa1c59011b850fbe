#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// A looping "work in progress" animation drawn with QPainter: a ring of dots with a bright head
// that runs round. The frame follows the clock, not a counter, so after a stretch of work that
// kept the event loop from running the next paint shows where the animation should be by now
// instead of creeping on from where it stopped.
class CBusyAnimation : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FrameCount = 10; // frames 0 to 9, repeated
    static constexpr int FrameIntervalMs = 100;

    explicit CBusyAnimation(QWidget *parent = nullptr);

    void Start(); // plays from frame 0
    void Stop();  // keeps the frame it stands on
    bool IsPlaying() const { return m_clock.isValid(); }

    int CurrentFrame() const;
    // The frame drawn last, -1 before the first paint.
    int PaintedFrame() const { return m_paintedFrame; }

    // Draws at once when the clock has moved to another frame. Long work on the window thread
    // calls this between steps: it paints only this control and runs no events, so nothing
    // else can re-enter the work.
    void Advance();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_stoppedFrame = 0;
    int m_paintedFrame = -1;
};
