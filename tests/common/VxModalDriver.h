#pragma once

// Answers modal dialogs while the code under test waits in their exec(): each step runs once,
// in order, on the next visible modal window of the given class. A step that does not close
// the window leaves it to the next step.
//
//   VxModalDriver driver;
//   driver.add("TFrmLogin", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
//   QVERIFY(!login.Login());
//   QVERIFY(driver.done());

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class VxModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *window)>;

    explicit VxModalDriver(QObject *parent = nullptr) : QObject(parent)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    void add(const char *className, Step step) { m_steps.append({className, std::move(step)}); }
    bool done() const { return m_steps.isEmpty(); }
    qsizetype pending() const { return m_steps.size(); }

private:
    void poll()
    {
        if (m_steps.isEmpty() || m_running)
            return;
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || !window->inherits(m_steps.first().first))
            return;
        // A step may open a nested event loop (a message box); it must not re-enter.
        m_running = true;
        const Step step = m_steps.takeFirst().second;
        QPointer<QWidget> guard(window);
        step(window);
        // A failed check inside the step returned early: end the wait instead of hanging.
        if (QTest::currentTestFailed() && guard && guard->isVisible()) {
            m_steps.clear();
            guard->close();
        }
        m_running = false;
    }

    QTimer m_timer;
    QList<std::pair<const char *, Step>> m_steps;
    bool m_running = false;
};
