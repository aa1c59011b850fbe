/*
 * Saves screenshots of three framework windows once German translations are installed: the busy
 * window with two progress bars, the folder chooser opened on the home folder, and the splash.
 * Each test shows its window, waits until it is exposed and saves a picture; the only check is
 * that VxSaveScreenshot returned a non-empty result.
 */
#include "TFrmAnimateHalvenwerk.h"
#include "TFrmDirectoryChooser.h"
#include "TFrmVxSplash.h"
#include "Translations.h"
#include "VxApplicationTestMain.h"
#include "VxScreenshot.h"

#include <QApplication>
#include <QDir>
#include <QTest>

// Pictures of the small framework windows for a look by eye; nothing here decides pass or fail
// of the product.
class ScreenshotDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallGermanTranslations(*qApp); }
    void busyWindow();
    void folderChooser();
    void splash();
};

void ScreenshotDialogs::busyWindow()
{
    TFrmAnimateHalvenwerk busy(nullptr, 2);
    // Both ranges are set and stepped before showing, the first once and the second seven times,
    // so the picture shows progress part of the way.
    busy.SetRange1(4, 1);
    busy.SetRange2(10, 1);
    busy.Step1();
    for (int i = 0; i < 7; ++i)
        busy.Step2();
    busy.SetText(QStringLiteral("Import von Wertpapierkursen (Fondsplattform)"));
    busy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&busy));
    busy.StartAnimation();
    // Lets the animation run for a moment before the picture is taken.
    QTest::qWait(350);
    QVERIFY(!VxSaveScreenshot(&busy, QStringLiteral("busy-window")).isEmpty());
}

void ScreenshotDialogs::folderChooser()
{
    TFrmDirectoryChooser dialog(nullptr, QDir::homePath());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300); // the folder list fills in the background
    QVERIFY(!VxSaveScreenshot(&dialog, QStringLiteral("folder-chooser")).isEmpty());
}

void ScreenshotDialogs::splash()
{
    TFrmVxSplash splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(!VxSaveScreenshot(&splash, QStringLiteral("splash")).isEmpty());
}

VX_APPLICATION_TEST_MAIN(ScreenshotDialogs)
#include "scr_dialogs.moc"
