#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class CBusyAnimation;
class QLabel;
class QProgressBar;

// The small borderless busy window that long operations on the window thread show while they
// run: an animation, a status text and up to two step bars (outer and inner loop). The caller
// creates it over its form, shows it, starts the animation, steps the bars and sets the text as
// it goes, and at the end stops the animation and deletes the window (the owner would delete it
// at the latest).
//
// The bars, the text and the animation repaint themselves at once when they change, so the
// window stays alive during work that does not return to the event loop between steps.
class TFrmAnimateHalvenwerk : public QFrame
{
    Q_OBJECT

public:
    // Bar 1 is shown when barCount is not 0, bar 2 when it is above 1.
    TFrmAnimateHalvenwerk(QWidget *owner, int barCount);

    void StartAnimation();
    void StopAnimation();
    // Draws the animation where its clock has moved it, and nothing else: for work on the
    // window thread that may not handle events.
    void Advance();

    // The bar's range becomes 0 to maximum (a negative maximum counts as 0) and its position 0.
    void SetRange1(int maximum, int step);
    void SetRange2(int maximum, int step);
    // Advance the bar by its step; it stops at the end of its range rather than starting over.
    void Step1();
    void Step2();

    // The status text, shown as plain text and wrapped at 157 pixels.
    void SetText(const QString &text);

    // Shows the button "Abbrechen" under the bars; a click disables it and calls onStop.
    void ShowStopButton(const std::function<void()> &onStop);

    // Places the window in the middle of the form, also when the form is a child window;
    // without a form as CentreWindowOver places a window without one.
    void CenterOver(const QWidget *form);

private:
    struct Bar
    {
        QProgressBar *bar = nullptr;
        int maximum = 0;
        int step = 1;
    };

    void SetRange(Bar &bar, int maximum, int step);
    void Step(Bar &bar);

    QLabel *m_lblCaption = nullptr;
    CBusyAnimation *m_anmHalvenwerk = nullptr;
    QLabel *m_lblPrg = nullptr;
    Bar m_bar1;
    Bar m_bar2;
};

// The busy window over a form for the life of the object: created with its bars and text,
// centred over the form, shown and drawn once it is on the screen (the events but user input
// handled until then, for at most a second), its animation started; stopped, closed and
// deleted at the end (also when an exception ends the work). Work that waits for a child
// process (a print) keeps the animation running, the rest steps it through the window. With
// onStop the window offers "Abbrechen" and is modal to the whole program, so that only its
// button takes input while the work lets events through.
class CBusyWindow
{
public:
    CBusyWindow(QWidget *over, int barCount, const QString &text = QString(),
                const std::function<void()> &onStop = {});
    ~CBusyWindow();
    CBusyWindow(const CBusyWindow &) = delete;
    CBusyWindow &operator=(const CBusyWindow &) = delete;

    // None once the owner has deleted the window.
    TFrmAnimateHalvenwerk *Window() const { return m_window.data(); }

private:
    QPointer<TFrmAnimateHalvenwerk> m_window;
};

// The busy window of one loop of work on the window thread: shown with one bar over the
// outermost window of the form by Start, moved one step with its text by Step (the pending
// events but user input are handled then, so it is drawn and nothing else starts), gone at
// Finish or with the object, whatever ends the loop. Steps that follow each other within
// DrawInterval are drawn together with the next one due (the last step always): a loop of
// thousands of quick steps would otherwise spend its time drawing.
//
// A stoppable loop's window offers "Abbrechen": its steps let the user's input through to
// that button (the window is modal, nothing else takes input), and StopRequested() tells the
// loop to end after the current step.
class CBusySteps
{
public:
    static constexpr int DrawInterval = 50; // ms

    explicit CBusySteps(QWidget *over, bool stoppable = false)
        : m_over(over), m_stoppable(stoppable)
    {
    }
    ~CBusySteps() { Finish(); }
    CBusySteps(const CBusySteps &) = delete;
    CBusySteps &operator=(const CBusySteps &) = delete;

    void Start(int steps);
    void Step(const QString &text);
    void Finish();
    bool StopRequested() const { return m_stopRequested; }

private:
    QPointer<QWidget> m_over;
    bool m_stoppable = false;
    bool m_stopRequested = false;
    std::unique_ptr<CBusyWindow> m_busy;
    QElapsedTimer m_drawn;
    int m_steps = 0;
    int m_done = 0;
    int m_undrawn = 0;
};
