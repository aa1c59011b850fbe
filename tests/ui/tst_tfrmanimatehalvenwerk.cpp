/*
 * Tests the busy window: up to two progress bars shown by the count given to it, ranges and steps
 * per bar, a frameless window kept on top, owned by its form and centred over a form or child
 * widget, and an animation that loops and stops. It also checks that the window draws a new frame
 * and grows with its text while no event loop runs. The helper bar finds a bar by object name, and
 * each test builds its own window, most of them without a parent.
 */
#include "CBusyAnimation.h"
#include "TFrmAnimateHalvenwerk.h"

#include "VxApplicationTestMain.h"

#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QThread>

class TestFrmAnimateHalvenwerk : public QObject
{
    Q_OBJECT

private slots:
    void barsShownByCount_data();
    void barsShownByCount();
    void settingARangeRestartsOnlyThatBar();
    void stepping_data();
    void stepping();
    void borderlessOnTopAndOwnedByTheForm();
    void centredOverTopLevelAndChildForms();
    void animationLoopsAndStops();
    void windowStaysAliveDuringWorkWithoutEventLoop();
};

// Q_ASSERT checks only in debug builds; in others a missing bar comes back as null.
static QProgressBar *bar(const TFrmAnimateHalvenwerk &busy, const char *name)
{
    auto *found = busy.findChild<QProgressBar *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}

void TestFrmAnimateHalvenwerk::barsShownByCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("lower");
    QTest::newRow("no bars") << 0 << false << false;
    QTest::newRow("one bar shows only the upper") << 1 << true << false;
    QTest::newRow("two bars show both") << 2 << true << true;
}

void TestFrmAnimateHalvenwerk::barsShownByCount()
{
    QFETCH(int, count);
    QFETCH(bool, upper);
    QFETCH(bool, lower);
    TFrmAnimateHalvenwerk busy(nullptr, count);
    busy.show();
    QCOMPARE(bar(busy, "prgAnimate1")->isVisible(), upper);
    QCOMPARE(bar(busy, "prgAnimate2")->isVisible(), lower);
}

void TestFrmAnimateHalvenwerk::settingARangeRestartsOnlyThatBar()
{
    TFrmAnimateHalvenwerk busy(nullptr, 2);
    busy.SetRange1(10, 1);
    busy.SetRange2(10, 1);
    for (int i = 0; i < 3; ++i)
        busy.Step1();
    busy.Step2();
    busy.Step2();

    // Bar 1 stood at 3 and bar 2 at 2; the new range puts bar 1 back to 0 with maximum 5 and
    // leaves bar 2 at 2.
    busy.SetRange1(5, 2);
    QCOMPARE(bar(busy, "prgAnimate1")->value(), 0);
    QCOMPARE(bar(busy, "prgAnimate1")->maximum(), 5);
    QCOMPARE(bar(busy, "prgAnimate2")->value(), 2);

    busy.SetRange2(4, 1);
    QCOMPARE(bar(busy, "prgAnimate2")->value(), 0);
    QCOMPARE(bar(busy, "prgAnimate1")->value(), 0);
}

void TestFrmAnimateHalvenwerk::stepping_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("position");
    // With maximum 10 and step 3, two steps give 6, and four steps would reach 12 but stop at 10;
    // a step of -4 from 0 stops at 0.
    QTest::newRow("steps add up") << 10 << 3 << 2 << 6;
    QTest::newRow("stops at the end instead of starting over") << 10 << 3 << 4 << 10;
    QTest::newRow("empty range stays empty") << 0 << 1 << 3 << 0;
    QTest::newRow("negative maximum counts as empty") << -5 << 1 << 1 << 0;
    QTest::newRow("negative step stops at zero") << 10 << -4 << 1 << 0;
}

void TestFrmAnimateHalvenwerk::stepping()
{
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, steps);
    QFETCH(int, position);
    TFrmAnimateHalvenwerk busy(nullptr, 2);
    busy.SetRange2(maximum, step);
    for (int i = 0; i < steps; ++i)
        busy.Step2();
    QProgressBar *lower = bar(busy, "prgAnimate2");
    QCOMPARE(lower->value(), position);
    // A range of 0 to 0 would turn the bar into an endless "busy" display.
    QVERIFY(lower->maximum() > lower->minimum());
}

void TestFrmAnimateHalvenwerk::borderlessOnTopAndOwnedByTheForm()
{
    auto *form = new QWidget;
    // QPointer turns null once the window is deleted, which shows who destroys it.
    QPointer<TFrmAnimateHalvenwerk> busy = new TFrmAnimateHalvenwerk(form, 1);
    // Despite its parent the busy window is its own top-level window.
    QVERIFY(busy->isWindow());
    QVERIFY(busy->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(busy->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    busy->show();
    QVERIFY(QTest::qWaitForWindowExposed(busy));
    busy->close();
    QVERIFY(!busy->isVisible());
    // Closing only hides it: the window still exists.
    QVERIFY(busy);

    // Deleting the form also deletes the busy window.
    delete form;
    QVERIFY(busy.isNull());
}

void TestFrmAnimateHalvenwerk::centredOverTopLevelAndChildForms()
{
    QWidget form;
    form.setGeometry(100, 120, 600, 400);
    auto *child = new QWidget(&form);
    // The child sits inside the form, so its screen position differs from the form's; both
    // centrings are allowed 2 pixels of error.
    child->setGeometry(300, 40, 200, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    TFrmAnimateHalvenwerk busy(&form, 2);
    busy.CenterOver(&form);
    QVERIFY((busy.frameGeometry().center() - form.frameGeometry().center()).manhattanLength() <= 2);

    busy.CenterOver(child);
    const QRect childOnScreen(child->mapToGlobal(QPoint(0, 0)), child->size());
    QVERIFY((busy.frameGeometry().center() - childOnScreen.center()).manhattanLength() <= 2);
}

void TestFrmAnimateHalvenwerk::animationLoopsAndStops()
{
    TFrmAnimateHalvenwerk busy(nullptr, 0);
    auto *animation = busy.findChild<CBusyAnimation *>(QStringLiteral("anmHalvenwerk"));
    QVERIFY(animation);
    busy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&busy));

    busy.StartAnimation();
    // The wait runs until the last frame has been painted, up to 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(animation->PaintedFrame(), CBusyAnimation::FrameCount - 1, 5000);
    // After the last frame it starts over rather than standing still.
    QTRY_VERIFY_WITH_TIMEOUT(animation->PaintedFrame() < CBusyAnimation::FrameCount / 2, 5000);

    busy.StopAnimation();
    const int stoppedAt = animation->CurrentFrame();
    // Three intervals without a new frame show the timer is stopped, both for the current and the
    // painted frame.
    QTest::qWait(3 * CBusyAnimation::FrameIntervalMs);
    QCOMPARE(animation->CurrentFrame(), stoppedAt);
    QCOMPARE(animation->PaintedFrame(), stoppedAt);
}

void TestFrmAnimateHalvenwerk::windowStaysAliveDuringWorkWithoutEventLoop()
{
    TFrmAnimateHalvenwerk busy(nullptr, 1);
    auto *animation = busy.findChild<CBusyAnimation *>(QStringLiteral("anmHalvenwerk"));
    busy.SetRange1(3, 1);
    busy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&busy));
    busy.StartAnimation();
    QTRY_VERIFY(animation->PaintedFrame() >= 0);

    // From here on no event is processed, as in a long import on the window thread. Nothing
    // is left waiting to be drawn that could hide a window that does not draw by itself.
    busy.repaint();
    const int before = animation->PaintedFrame();
    // Sleeping 2.5 intervals blocks the thread, so no timer fires; the new frame has to come from
    // Step1 itself.
    QThread::msleep(CBusyAnimation::FrameIntervalMs * 5 / 2);
    busy.Step1();
    QVERIFY(animation->PaintedFrame() != before);

    const int height = busy.height();
    busy.SetText(QStringLiteral("Import von Kursen der Fondsplattform, Datei "
                                "kurse_2024_12_31_vollstaendig.csv, Satz 1200 von 5000"));
    // The long text wraps, and the window has to be taller right after SetText, without waiting
    // for events.
    QVERIFY2(busy.height() > height, "the window must grow with a wrapped text at once");
}

VX_APPLICATION_TEST_MAIN(TestFrmAnimateHalvenwerk)
#include "tst_tfrmanimatehalvenwerk.moc"
