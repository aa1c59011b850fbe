/*
 * Tests the directory chooser dialog against a small temporary folder tree (A/a1/a11, A/a2, B/b1)
 * that init rebuilds before every test function. One path drives the blocking static Choose:
 * whenModal queues the test's actions before the call, and they run once the dialog's own event
 * loop starts. Another path builds a dialog instance, shows it, and switches drives to check which
 * folder each drive remembers. The helpers find widgets by object name (lstDirectory, lblPath,
 * cboDrive, cmdOk, cmdAbbruch), so renaming those widgets in the dialog breaks these tests. The
 * last test reads the real drive list of the machine.
 */
#include "TFrmDirectoryChooser.h"

#include "VxApplicationTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

class TestFrmDirectoryChooser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void chooseReturnsFolderOrNothing_data();
    void chooseReturnsFolderOrNothing();
    void everyDriveKeepsItsCurrentFolder();
    void offeredDrivesAreFolders();

private:
    // Joins a relative path onto the temporary root, so it is only meaningful after init has
    // created m_dir.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    // Replaced in each init, which deletes the previous QTemporaryDir and, with Qt's default
    // auto-remove, its folder tree.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Selects a folder in the list the way a click does: through the view's current index.
static void clickFolder(TFrmDirectoryChooser *dialog, const QString &folder)
{
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("lstDirectory"));
    // The list shows a sort/filter proxy over a QFileSystemModel, so these casts assume that exact
    // model stack and yield null if it changes.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    auto *model = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    // The model's index for a path is in source coordinates and must be mapped through the proxy
    // before the view can use it.
    view->setCurrentIndex(proxy->mapFromSource(model->index(folder)));
}

static QString shownPath(const TFrmDirectoryChooser *dialog)
{
    // The full path is read from the label's tooltip, which holds native separators, as the
    // comparisons against QDir::toNativeSeparators expect.
    return dialog->findChild<QLabel *>(QStringLiteral("lblPath"))->toolTip();
}

// Runs `drive` on the dialog once its modal loop runs; a watchdog ends a loop the test failed
// to end, so a fault cannot hang the run.
static void whenModal(std::function<void(TFrmDirectoryChooser *)> drive)
{
    // A zero-delay single-shot fires only once an event loop runs, which here is the dialog's
    // modal loop, so it must be queued before Choose blocks; if no chooser is the active modal
    // widget, `drive` is skipped.
    QTimer::singleShot(0, qApp, [drive] {
        if (auto *dialog = qobject_cast<TFrmDirectoryChooser *>(QApplication::activeModalWidget()))
            drive(dialog);
    });
    // After ten seconds this rejects whatever modal dialog is still up, so Choose returns and the
    // test fails instead of waiting forever.
    QTimer::singleShot(10000, qApp, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

void TestFrmDirectoryChooser::init()
{
    // A fresh directory per test, so folders deleted by one test, such as A/a1 in
    // everyEriveKeepsItsCurrentFolder, are back for the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QDir root(m_dir->path());
    // mkpath creates intermediate folders too, so A and B exist without their own entries.
    for (const char *folder : {"A/a1/a11", "A/a2", "B/b1"})
        QVERIFY(root.mkpath(QLatin1String(folder)));
}

void TestFrmDirectoryChooser::chooseReturnsFolderOrNothing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected"); // empty: nothing returned
    QTest::newRow("ok keeps the start folder") << "A/a1"
                                               << ""
                                               << "ok"
                                               << "A/a1";
    QTest::newRow("ok returns the folder clicked in the list") << "A"
                                                               << "A/a2"
                                                               << "ok"
                                                               << "A/a2";
    QTest::newRow("ok on a folder deeper down") << "A"
                                                << "A/a1/a11"
                                                << "ok"
                                                << "A/a1/a11";
    QTest::newRow("cancel returns nothing after a click") << "A"
                                                          << "A/a2"
                                                          << "cancel"
                                                          << "";
    QTest::newRow("escape returns nothing") << "A/a1"
                                            << ""
                                            << "escape"
                                            << "";
    // Neither A/gone nor A/gone/deeper exists, and the expected result A shows the dialog climbs
    // past every missing level to the nearest existing ancestor.
    QTest::newRow("missing start folder starts on its parent") << "A/gone/deeper"
                                                               << ""
                                                               << "ok"
                                                               << "A";
}

void TestFrmDirectoryChooser::chooseReturnsFolderOrNothing()
{
    QFETCH(QString, start);
    QFETCH(QString, click);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    // Captured inside the modal action, while the dialog is still open, and compared only after
    // Choose has returned.
    QString shown;
    whenModal([&](TFrmDirectoryChooser *dialog) {
        if (!click.isEmpty())
            clickFolder(dialog, path(click));
        shown = shownPath(dialog);
        if (action == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(action == QLatin1String("ok")
                                                                   ? QStringLiteral("cmdOk")
                                                                   : QStringLiteral("cmdAbbruch")),
                              Qt::LeftButton);
    });
    // Blocks until the queued action or the watchdog closes the dialog, and returns the chosen
    // folder or nothing.
    const std::optional<QString> chosen = TFrmDirectoryChooser::Choose(nullptr, path(start));

    if (expected.isEmpty()) {
        // The message prints the path that was wrongly returned.
        QVERIFY2(!chosen, qPrintable(chosen.value_or(QString())));
    } else {
        QVERIFY(chosen);
        QCOMPARE(*chosen, path(expected));
        QCOMPARE(shown, QDir::toNativeSeparators(path(expected)));
    }
}

void TestFrmDirectoryChooser::everyDriveKeepsItsCurrentFolder()
{
    TFrmDirectoryChooser dialog(nullptr, path("A/a1"));
    // Both drives are test folders; the start folder A/a1 lies under A, so A becomes the current
    // drive.
    dialog.SetDrives({path("A"), path("B")});
    QCOMPARE(dialog.Drive(), path("A"));
    QCOMPARE(dialog.Folder(), path("A/a1"));
    dialog.show();
    // The dialog is shown and exposed before its widgets are driven directly.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *drives = dialog.findChild<QComboBox *>(QStringLiteral("cboDrive"));
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("lstDirectory"));
    const auto chooseDrive = [&](const QString &drive) {
        // Drives are stored as item data, so the combo row is looked up by path.
        drives->setCurrentIndex(drives->findData(drive));
    };

    // A drive not visited yet shows its top folder, and the tree shows that drive alone, not
    // the folders beside it.
    chooseDrive(path("B"));
    QCOMPARE(dialog.Drive(), path("B"));
    QCOMPARE(dialog.Folder(), path("B"));
    QCOMPARE(shownPath(&dialog), QDir::toNativeSeparators(path("B")));
    // The view's root holds exactly one row, the drive folder itself, so A and other folders
    // beside B stay out of the tree.
    QCOMPARE(view->model()->rowCount(view->rootIndex()), 1);
    QCOMPARE(view->model()->index(0, 0, view->rootIndex()).data().toString(), QStringLiteral("B"));

    clickFolder(&dialog, path("B/b1"));
    // A click in the list updates Folder at once, and that folder becomes the one remembered for
    // drive B.
    QCOMPARE(dialog.Folder(), path("B/b1"));

    chooseDrive(path("A"));
    // Returning to A restores A/a1, the folder A had before the switch, in both Folder and the
    // path label.
    QCOMPARE(dialog.Folder(), path("A/a1"));
    QCOMPARE(shownPath(&dialog), QDir::toNativeSeparators(path("A/a1")));
    chooseDrive(path("B"));
    QCOMPARE(dialog.Folder(), path("B/b1"));

    // The folder remembered for a drive went away meanwhile: the drive's top folder instead.
    QVERIFY(QDir(path("A/a1")).removeRecursively());
    chooseDrive(path("A"));
    QCOMPARE(dialog.Folder(), path("A"));
}

void TestFrmDirectoryChooser::offeredDrivesAreFolders()
{
    // Reads the drives of the machine running the test, not the temporary tree.
    const QStringList drives = TFrmDirectoryChooser::AvailableDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), QStringLiteral("/"));
    for (const QString &drive : drives)
        QVERIFY2(QFileInfo(drive).isDir(), qPrintable(drive));
    // A set the same size as the list means no drive is offered twice.
    QCOMPARE(QSet<QString>(drives.begin(), drives.end()).size(), drives.size());
}

VX_APPLICATION_TEST_MAIN(TestFrmDirectoryChooser)
#include "tst_tfrmdirectorychooser.moc"
