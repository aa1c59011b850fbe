// Every wait for a child process or a reply holds back the user's input: a shortcut pressed or
// a button clicked while the program waits starts nothing until the wait is over, and then
// arrives as it was given. The input is queued the way the window system delivers it.
#include "sql/CDriverInfoSQLite.h"
#include "support/CHTTPReqResp.h"
#include "support/ProcessUtils.h"

#include "MiniHttpServer.h"
#include "VxApplicationTestMain.h"

#include <QAction>
#include <QApplication>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace {

using Wait = std::function<void()>;

// The database tools are run by the driver description.
class ToolRunner : public CDriverInfoSQLite
{
public:
    using CDriverInfo::RunProgram;
};

} // namespace

Q_DECLARE_METATYPE(Wait)

class TestWaitHoldsBackInput : public QObject
{
    Q_OBJECT

private slots:
    void inputWaitsUntilTheWaitIsOver_data();
    void inputWaitsUntilTheWaitIsOver();
};

void TestWaitHoldsBackInput::inputWaitsUntilTheWaitIsOver_data()
{
    QTest::addColumn<Wait>("wait");

    QTest::newRow("child process by command line")
        << Wait([] { QVERIFY(RunAndWait(QStringLiteral("sleep 0.1"), VxShowMode::Hidden)); });
    QTest::newRow("child process with arguments (print runner)") << Wait([] {
        const VxRunResult result =
            RunProgramAndWait(QStringLiteral("sleep"), {QStringLiteral("0.1")}, VxShowMode::Hidden);
        QVERIFY(result.finished);
    });
    QTest::newRow("database tool") << Wait([] {
        ToolRunner tool;
        QVERIFY(tool.RunProgram(QStringLiteral("sleep"), {QStringLiteral("0.1")},
                                QProcessEnvironment::systemEnvironment()));
    });
    QTest::newRow("HTTP reply") << Wait([] {
        MiniHttpServer server(MiniHttpServer::response(200, "OK", "antwort"));
        CHTTPReqResp client;
        client.SetURL(server.url());
        QByteArray body;
        client.ExecuteGet(body, 5000);
        QCOMPARE(body, QByteArray("antwort"));
    });
}

void TestWaitHoldsBackInput::inputWaitsUntilTheWaitIsOver()
{
    QFETCH(Wait, wait);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Drucken"), &window);
    layout->addWidget(button);
    auto *action = new QAction(QStringLiteral("Neu"), &window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    window.addAction(action);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    int triggered = 0;
    int clicked = 0;
    connect(action, &QAction::triggered, this, [&] { ++triggered; });
    connect(button, &QPushButton::clicked, this, [&] { ++clicked; });

    // Queued as the platform queues real input, to be handled by the next event loop that
    // takes user input.
    QWindow *handle = window.windowHandle();
    using Queued = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyPress, Qt::Key_N,
                                                   Qt::ControlModifier);
    QWindowSystemInterface::handleKeyEvent<Queued>(handle, QEvent::KeyRelease, Qt::Key_N,
                                                   Qt::ControlModifier);
    const QPointF local = button->mapTo(&window, button->rect().center());
    const QPointF global = handle->mapToGlobal(local.toPoint());
    QWindowSystemInterface::handleMouseEvent<Queued>(handle, local, global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(handle, local, global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);

    wait();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(triggered, 0);
    QCOMPARE(clicked, 0);

    QCoreApplication::processEvents();
    QCOMPARE(triggered, 1);
    QCOMPARE(clicked, 1);
}

VX_APPLICATION_TEST_MAIN(TestWaitHoldsBackInput)
#include "tst_waitholdsbackinput.moc"
