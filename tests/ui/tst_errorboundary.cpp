// The error boundary: whatever the guarded work throws stays inside it; a VxError shows its
// German text, VxAbort nothing, anything else a German message; a deferred box opens only once
// the event being handled is over.
#include "ErrorBoundary.h"
#include "VxError.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <stdexcept>

using Thrower = std::function<void()>;
// The metatype declarations let a std::function and ErrorDisplay serve as QTest data columns.
Q_DECLARE_METATYPE(Thrower)
Q_DECLARE_METATYPE(ErrorDisplay)

class TestErrorBoundary : public QObject
{
    Q_OBJECT

private slots:
    void runGuarded_data();
    void runGuarded();
};

void TestErrorBoundary::runGuarded_data()
{
    QTest::addColumn<Thrower>("work");
    QTest::addColumn<ErrorDisplay>("display");
    // completes is true only for work that ends normally; every throwing row expects false.
    QTest::addColumn<bool>("completes");
    QTest::addColumn<QString>("shown"); // empty: no box

    const Thrower none = [] {};
    const Thrower error = [] { throw VxError(QStringLiteral("Der Datensatz ist gesperrt.")); };
    const Thrower abort = [] { throw VxAbort(); };
    const Thrower standard = [] { throw std::runtime_error("bad cast"); };
    const Thrower unknown = [] { throw 42; };
    // Each kind of work runs in both display modes, which gives ten rows.
    for (ErrorDisplay display : {ErrorDisplay::Now, ErrorDisplay::Deferred}) {
        const char *when = display == ErrorDisplay::Now ? "now" : "deferred";
        QTest::addRow("work that ends normally, %s", when) << none << display << true << QString();
        QTest::addRow("VxError shows its text, %s", when)
            << error << display << false << QStringLiteral("Der Datensatz ist gesperrt.");
        QTest::addRow("VxAbort shows nothing, %s", when) << abort << display << false << QString();
        QTest::addRow("standard exception does not reach the event loop, %s", when)
            << standard << display << false
            << QStringLiteral("Ein unerwarteter Fehler ist aufgetreten: bad cast");
        QTest::addRow("exception of no known type does not reach the event loop, %s", when)
            << unknown << display << false
            << QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
    }
}

void TestErrorBoundary::runGuarded()
{
    QFETCH(Thrower, work);
    QFETCH(ErrorDisplay, display);
    QFETCH(bool, completes);
    QFETCH(QString, shown);

    QWidget window;
    window.show();
    // The answering box is set up before the work runs, so any box RunGuarded opens is caught and
    // closed with Ok.
    VxMessageBoxAnswer box(QMessageBox::Ok);
    // RunGuarded returns whether the work ran to its end, and never lets the exception through.
    QCOMPARE(RunGuarded(&window, work, display), completes);
    if (display == ErrorDisplay::Deferred) {
        // Nothing opens inside the handler that ran the work.
        QVERIFY(!box.shown());
        // QTRY lets the event loop run until the deferred box opens.
        if (!shown.isEmpty())
            QTRY_VERIFY(box.shown());
        else
            QTest::qWait(50);
    }
    // An empty expected text stands for no box at all.
    QCOMPARE(box.text(), shown);
    if (!shown.isEmpty()) {
        // Exactly one box, and it carries the critical icon.
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.icon(), QMessageBox::Critical);
    }
}

VX_APPLICATION_TEST_MAIN(TestErrorBoundary)
#include "tst_errorboundary.moc"
