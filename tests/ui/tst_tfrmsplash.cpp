/*
 * Checks when the splash window closes. It hides only after two things have both happened, in
 * either order: its minimum-time timer has fired and AllowClose(true) has been called. It then
 * deletes itself and TFrmVxSplash::Current() becomes null. A second test shows the window
 * disabled, frameless and on top, refusing close() while either condition is missing, and shows
 * that deleting it directly also clears Current().
 */
#include "TFrmVxSplash.h"

#include "VxApplicationTestMain.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

class TestFrmSplash : public QObject
{
    Q_OBJECT

private slots:
    void closesWhenTimerAndPermissionHaveBothCome_data();
    void closesWhenTimerAndPermissionHaveBothCome();
    void userCannotCloseIt();
};

// Shortens the minimum showing time so the test need not wait three seconds.
static QTimer *shortenMinimumTime(TFrmSplash *splash, int ms)
{
    // The private timer is reached by its object name, so renaming it in the splash breaks both
    // tests. setInterval on the running timer restarts it from now with the new interval.
    auto *timer = splash->findChild<QTimer *>(QStringLiteral("tmCloseRestrict"));
    Q_ASSERT(timer);
    timer->setInterval(ms);
    return timer;
}

void TestFrmSplash::closesWhenTimerAndPermissionHaveBothCome_data()
{
    QTest::addColumn<bool>("mainWindowFirst");
    QTest::newRow("main window ready within the minimum time") << true;
    QTest::newRow("main window slower than the minimum time") << false;
}

void TestFrmSplash::closesWhenTimerAndPermissionHaveBothCome()
{
    QFETCH(bool, mainWindowFirst);
    // QPointer turns null once the splash deletes itself, and QTRY_VERIFY(splash.isNull()) polls
    // for that while it runs the event loop.
    QPointer<TFrmVxSplash> splash = new TFrmVxSplash;
    QCOMPARE(TFrmVxSplash::Current(), splash.data());
    auto *timer = splash->findChild<QTimer *>(QStringLiteral("tmCloseRestrict"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 3000);
    shortenMinimumTime(splash, 300);
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window must be centred on the primary screen's available area, within two pixels to
    // allow for halving an odd size.
    QVERIFY((splash->geometry().center() - screen.center()).manhattanLength() <= 2);

    if (mainWindowFirst) {
        // Permission comes before the 300 ms are up, so the window must stay up until the timer
        // fires.
        splash->AllowClose(true);
        QVERIFY2(splash && splash->isVisible(), "closed before the minimum time");
        QTRY_VERIFY(splash.isNull());
    } else {
        // Here the timer goes first: wait until it is no longer active, then permission alone must
        // hide the window at once, with the deletion following later.
        QTRY_VERIFY(!timer->isActive());
        QVERIFY2(splash && splash->isVisible(), "closed before the main window existed");
        splash->AllowClose(true);
        QVERIFY(!splash->isVisible());
        QTRY_VERIFY(splash.isNull());
    }
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
}

void TestFrmSplash::userCannotCloseIt()
{
    QPointer<TFrmVxSplash> splash = new TFrmVxSplash;
    auto *timer = shortenMinimumTime(splash, 100);
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QVERIFY(!splash->isEnabled());
    QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // close() returns false whether the timer is still running or permission was refused after it
    // fired.
    QVERIFY(!splash->close());
    QTRY_VERIFY(!timer->isActive());
    splash->AllowClose(false);
    QVERIFY(!splash->close());
    QVERIFY(splash && splash->isVisible());
    QCOMPARE(TFrmVxSplash::Current(), splash.data());

    // Deleted by its owner without ever closing: no dangling reference is left behind.
    delete splash;
    QCOMPARE(TFrmVxSplash::Current(), nullptr);
}

VX_APPLICATION_TEST_MAIN(TestFrmSplash)
#include "tst_tfrmsplash.moc"
