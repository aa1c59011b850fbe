#pragma once

// Answers modal dialogs while the code under test waits in their exec(): each step runs once,
// in order, on the next visible modal window of the given class. A step that does not close
// the window leaves it to the next step.
//
// A modal window of another class that stays up while steps are pending, or the window of the
// last step still up after it ran, blocks the code under test for good (an error message nobody
// expected, a dialog that refused the answer): after a while the driver fails the test with the
// window's text and closes it, so the run ends with a reason instead of a time-out.
//
//   VxModalDriver driver;
//   driver.add("TFrmLogin", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
//   QVERIFY(!login.Login());
//   QVERIFY(driver.done());

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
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
        if (m_running)
            return;
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible()) {
            m_stranger = nullptr;
            return;
        }
        if (m_steps.isEmpty()) {
            // Only the window the last step answered is this driver's business.
            if (window == m_lastAnswered)
                failOnStranger(window);
            return;
        }
        if (!window->inherits(m_steps.first().first)) {
            failOnStranger(window);
            return;
        }
        m_stranger = nullptr;
        // A step may open a nested event loop (a message box); it must not re-enter.
        m_running = true;
        const Step step = m_steps.takeFirst().second;
        QPointer<QWidget> guard(window);
        m_lastAnswered = window;
        step(window);
        // A failed check inside the step returned early: end the wait instead of hanging.
        if (QTest::currentTestFailed() && guard && guard->isVisible()) {
            m_steps.clear();
            guard->close();
        }
        m_running = false;
    }

    // Another driver or the test itself may answer a window the steps do not name; only one
    // that nobody answers for several seconds is reported.
    void failOnStranger(QWidget *window)
    {
        if (m_stranger != window) {
            m_stranger = window;
            m_strangerSince = QDeadlineTimer(StrangerPatienceMs);
            return;
        }
        if (!m_strangerSince.hasExpired())
            return;
        QStringList texts{window->windowTitle()};
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        const QString message =
            m_steps.isEmpty()
                ? QStringLiteral("modal window %1 still open after its answer: %2")
                      .arg(QString::fromLatin1(window->metaObject()->className()),
                           texts.join(QStringLiteral(" | ")))
                : QStringLiteral("unexpected modal window %1 while waiting for %2: %3")
                      .arg(QString::fromLatin1(window->metaObject()->className()),
                           QString::fromLatin1(m_steps.first().first),
                           texts.join(QStringLiteral(" | ")));
        m_steps.clear();
        m_lastAnswered = nullptr;
        m_stranger = nullptr;
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    }

    static constexpr int StrangerPatienceMs = 5000;

    QTimer m_timer;
    QPointer<QWidget> m_stranger;
    QPointer<QWidget> m_lastAnswered;
    QDeadlineTimer m_strangerSince;
    QList<std::pair<const char *, Step>> m_steps;
    bool m_running = false;
};

// Chooses the file of the path in a file dialog and accepts it, as the user does by typing the
// name. QFileDialog::selectFile() leaves the name field alone while it has the focus, which it
// gets when the dialog is activated: how soon depends on the machine's load, and a field left
// empty makes accept() stay in the folder with the dialog open.
inline void VxChooseFileInDialog(QWidget *window, const QString &path)
{
    auto *dialog = qobject_cast<QFileDialog *>(window);
    if (!dialog)
        return;
    const QFileInfo file(path);
    dialog->setDirectory(file.absolutePath());
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(file.fileName());
    else
        dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// Types a file name into a save dialog where it opened and presses Return, as the user does
// who takes the folder offered; startedIn receives that folder.
inline void VxTypeFileNameWhereOffered(QWidget *window, const QString &fileName, QString *startedIn)
{
    auto *dialog = qobject_cast<QFileDialog *>(window);
    QVERIFY(dialog);
    if (startedIn)
        *startedIn = dialog->directory().absolutePath();
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    QTest::keyClicks(name, fileName);
    QTest::keyClick(name, Qt::Key_Return);
}

// The widget with the focus once the focus has reached `expected`, or the one holding it when
// the wait ends (nullptr: none). A dialog's focus arrives with its activation, which on a busy
// machine comes some turns of the event loop after the driver's step sees the window shown:
// read at once, the focus may still be on the window the user worked in before.
inline QWidget *VxFocusOnceOn(const QWidget *expected, int timeoutMs = 5000)
{
    // Not reached in time: the caller's comparison names the widget that has the focus instead.
    [[maybe_unused]] const bool reached =
        QTest::qWaitFor([expected] { return QApplication::focusWidget() == expected; }, timeoutMs);
    return QApplication::focusWidget();
}
