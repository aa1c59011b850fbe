// The program on its embedded database keeps its locks on the database's files for the whole
// session, whatever its dialogs show: another program that opens and closes the database
// meanwhile must leave the program's write-ahead log in place, so that what the program saves
// afterwards reaches the file that others read.
#include "TFrmDirectoryChooser.h"
#include "TFrmVxMain.h"
#include "app/CAppManager.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"
#include "users/UserSchema.h"

#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The record locks this process holds on the file, as the kernel lists them.
int locksHeldOn(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
    int held = 0;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  READ 4711 08:01:123456 128 128"
        if (fields.size() >= 6 && fields.at(4) == pid && fields.at(5).endsWith(inode))
            ++held;
    }
    return held;
}

// Another program that opens the database, reads and closes it; what it read, or the error.
QString otherProgramReads(const QString &database, const QString &sql)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "c = sqlite3.connect(sys.argv[1])\n"
                                 "print(c.execute(sys.argv[2]).fetchone()[0])\n"
                                 "c.close()\n"),
                  database, sql});
    if (!python.waitForFinished(60000))
        return QStringLiteral("python3 did not end");
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError())
        .trimmed();
}

// A dialog's file list has taken in the folder.
void waitUntilListed(QWidget *dialog, const QString &folder, const std::function<void()> &show)
{
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    bool listed = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                     [&](const QString &path) { listed = listed || path == folder; });
    show();
    QTRY_VERIFY_WITH_TIMEOUT(listed, 30000);
}

// The user's ways to the database's folder (the working folder's parent), with a new person
// open in the person form: the "..." beside the correspondence folder opens the folder chooser,
// the tool button "Tabelle" the file dialog of the export; the user goes to the folder there.
enum class Road { FolderChooser, ExportFileDialog };

void browseDataFolder(TFrmVxMain &main, Road road, const QString &dataFolder)
{
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(&main, "mnuPerson"));
    QVERIFY(form);
    form->PersonTable()->Insert(); // a new person, whose folder may be chosen
    VxModalDriver driver;
    if (road == Road::FolderChooser) {
        driver.add("TFrmDirectoryChooser", [&](QWidget *window) {
            auto *view = window->findChild<QTreeView *>(QStringLiteral("lstDirectory"));
            auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
            auto *model = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
            waitUntilListed(window, dataFolder, [&] {
                view->setCurrentIndex(proxy->mapFromSource(model->index(dataFolder)));
                view->expand(view->currentIndex());
            });
            QTest::keyClick(window, Qt::Key_Escape);
        });
        form->findChild<QPushButton *>(QStringLiteral("cmdVerzWaehlen"))->click();
    } else {
        driver.add("QFileDialog", [&](QWidget *window) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            waitUntilListed(window, dataFolder, [&] { dialog->setDirectory(dataFolder); });
            dialog->reject();
        });
        main.findChild<QToolButton *>(QStringLiteral("tbtnXls"))->click();
    }
    QVERIFY(driver.done());
    form->PersonTable()->Cancel();
    form->close();
}

} // namespace

class TestEmbeddedDatabaseLocks : public QObject
{
    Q_OBJECT

private slots:
    void locksKeptThroughTheSession_data();
    void locksKeptThroughTheSession();
};

void TestEmbeddedDatabaseLocks::locksKeptThroughTheSession_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("folder chooser") << Road::FolderChooser;
    QTest::newRow("file dialog") << Road::ExportFileDialog;
}

void TestEmbeddedDatabaseLocks::locksKeptThroughTheSession()
{
    QFETCH(Road, road);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed");
    VxProgramRun program;
    const QString database = CAppManager::DefaultDatabaseFile();
    const QString dataFolder = QFileInfo(database).absolutePath();
    QVERIFY(program.run([&](TFrmVxMain &main) {
        QVERIFY(locksHeldOn(database) > 0);
        QVERIFY(QDir().mkpath(dataFolder + QStringLiteral("/Arbeitsverzeichnis")));

        browseDataFolder(main, road, dataFolder);
        QVERIFY2(locksHeldOn(database) > 0, "the program's locks on the database are gone");

        // Another program comes and goes; the program's log stays where others read it.
        QCOMPARE(otherProgramReads(database, QStringLiteral("SELECT COUNT(*) FROM BsUser")),
                 QStringLiteral("1"));
        QVERIFY(QFileInfo::exists(database + QStringLiteral("-wal")));
        GetAppManager()->Connection()->Run(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(UserSchema::UserTable, UserSchema::UserName, UserSchema::UserLogin),
            {QStringLiteral("Nach dem Dialog"), QStringLiteral("chef")});
        QCOMPARE(otherProgramReads(database, QStringLiteral("SELECT BsUserName FROM BsUser "
                                                            "WHERE BsUserLogin = 'chef'")),
                 QStringLiteral("Nach dem Dialog"));
    }));
}

VX_APPLICATION_TEST_MAIN(TestEmbeddedDatabaseLocks)
#include "tst_embeddeddatabaselocks.moc"
