// The program on its embedded database keeps its locks on the database's files for the whole
// session, whatever its dialogs show and whatever file the user names: another program that
// opens and closes the database meanwhile must leave the program's write-ahead log in place, so
// that what the program saves afterwards reaches the file that others read. procwatch, beside
// the program, holds nothing of the database while it waits for the user.
#include "CDocumentLauncher.h"
#include "CSqlConnection.h"
#include "TFrmDirectoryChooser.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "app/CAppManager.h"
#include "integration/VxPersBeteiligungDok.h"
#include "integration/forms/TFrmVxPersBeteiligungDok.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"
#include "procwatch/QtProcWatchAsker.h"
#include "procwatch/VxFPWinProcWatch.h"
#include "users/BsUserDirectory.h"
#include "users/UserSchema.h"

#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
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

// The descriptors this process has open on the database or its companion files.
int descriptorsOn(const QString &database)
{
    const QString real = QFileInfo(database).canonicalFilePath();
    int open = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target == real || target.startsWith(real + u'-'))
            ++open;
    }
    return open;
}

bool exec(const QString &sql)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    return q.exec(sql);
}

// The texts of the message boxes of a step, each confirmed with Return.
void collectMessage(VxModalDriver &driver, QStringList &told)
{
    driver.add("QMessageBox", [&told](QWidget *window) {
        told << static_cast<QMessageBox *>(window)->text();
        QTest::keyClick(window, Qt::Key_Return);
    });
}

const QString RefusedAsDatabaseFile = QStringLiteral("gehört zur Datenbank des Programms");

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
// Or a document kept by its path names the database (stored before such paths were refused),
// and the user opens it with "...".
enum class Road { FolderChooser, ExportFileDialog, StoredDocument };

// "Dokumente", the person's document whose path is the database, "...": the user is told why it
// does not open, and nothing opens or reads the file.
void openStoredDocument(TFrmVxMain &main, const QString &database)
{
    QVERIFY(exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '0' WHERE VxParamName = "
                                "'PrmDokInDB'")));
    QVERIFY(exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                "VxPersonVorname) VALUES (1, 'Meier', 'Anna')")));
    QVERIFY(exec(QStringLiteral("INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, "
                                "VxPersBetDokPersId, VxPersBetDokBez, VxPersBetDokPfad, "
                                "VxPersBetDokInDB) VALUES (1, 1, 'Aufstellung', '%1', 0)")
                     .arg(database)));
    QStringList opened;
    const CDocumentLauncher::Opener previous =
        CDocumentLauncher::SetOpener([&opened](const QString &path) {
            opened << path;
            return true;
        });
    const auto restore = qScopeGuard([&previous] { CDocumentLauncher::SetOpener(previous); });
    auto *form =
        qobject_cast<TFrmVxPersBeteiligungDok *>(VxMainWindow::openFromMenu(&main, "mnuDokumente"));
    QVERIFY(form);
    // As the person form opens it: the person's documents.
    VxPerson *persons = form->PersonTable();
    persons->ClearConditions();
    persons->Stmt()->SetLiteral(QStringLiteral("Val_PersonId"), 1);
    persons->Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                  QStringLiteral("Val_PersonId"));
    persons->Reopen();
    form->DocumentTable()->Reopen();
    QCOMPARE(form->DocumentTable()->GetPath(), database);

    QStringList told;
    VxModalDriver driver;
    collectMessage(driver, told);
    QTest::mouseClick(form->cmdPfadSuche, Qt::LeftButton);
    QTRY_VERIFY(driver.done());
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(RefusedAsDatabaseFile), qPrintable(told.first()));
    QCOMPARE(opened, QStringList());
    form->close();
}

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
    void exportOntoTheDatabaseRefused();
    void procWatchAsksWithoutHoldingTheDatabase();
};

void TestEmbeddedDatabaseLocks::locksKeptThroughTheSession_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("folder chooser") << Road::FolderChooser;
    QTest::newRow("file dialog") << Road::ExportFileDialog;
    QTest::newRow("document stored with the database's path") << Road::StoredDocument;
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

        if (road == Road::StoredDocument)
            openStoredDocument(main, database);
        else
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

// "Tabelle" in the person form; in the save dialog the user picks a file that is a link to the
// database and answers the question whether to replace it with "Ja": the export is refused with
// the reason, and the database is the file it was, which others read.
void TestEmbeddedDatabaseLocks::exportOntoTheDatabaseRefused()
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed");
    VxProgramRun program;
    const QString database = CAppManager::DefaultDatabaseFile();
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("Kundenliste.xls"));
    QVERIFY(program.run([&](TFrmVxMain &main) {
        QVERIFY(QFile::link(database, link));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(database).constData(), &before), 0);
        auto *form = VxMainWindow::openFromMenu(&main, "mnuPerson");
        QVERIFY(form);
        VxModalDriver dialog;
        dialog.add("QFileDialog", [&link](QWidget *window) { VxChooseFileInDialog(window, link); });
        // The dialog's question whether to replace the file comes while it accepts the name.
        QStringList told;
        VxModalDriver messages;
        messages.add("QMessageBox", [&told](QWidget *window) {
            auto *box = static_cast<QMessageBox *>(window);
            told << box->text();
            box->button(QMessageBox::Yes)->click();
        });
        collectMessage(messages, told);
        main.findChild<QToolButton *>(QStringLiteral("tbtnXls"))->click();
        QTRY_VERIFY(dialog.done() && messages.done());
        QCOMPARE(told.size(), 2);
        QVERIFY2(told.last().contains(RefusedAsDatabaseFile), qPrintable(told.last()));
        form->close();

        // The database is the file it was, its locks the program's, and others read it.
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(database).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY2(locksHeldOn(database) > 0, "the program's locks on the database are gone");
        QCOMPARE(otherProgramReads(database, QStringLiteral("SELECT COUNT(*) FROM BsUser")),
                 QStringLiteral("1"));
    }));
}

// procwatch is asked for the planner's calculation: its dialog (the real one) lists the
// database's folder while procwatch has no descriptor of the database open; the program ends
// and starts again meanwhile (another program opens and closes the database: the last to close
// removes the log); then the file is chosen, and the note is stored where every reader sees it.
void TestEmbeddedDatabaseLocks::procWatchAsksWithoutHoldingTheDatabase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed");
    VxProgramRun program;
    const QString database = CAppManager::DefaultDatabaseFile();
    const QString dataFolder = QFileInfo(database).absolutePath();
    int userId = 0;
    QVERIFY(program.run([&](TFrmVxMain &) {
        userId = GetAppManager()->GetUserId();
        QVERIFY(exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                    "VxPersonVorname) VALUES (7, 'Meier', 'Anna')")));
    }));
    QTemporaryDir saved;
    const QString calculation = saved.filePath(QStringLiteral("Meier.fpkx"));
    {
        QFile file(calculation);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<FP/>") == 5);
    }

    // procwatch's own folder holds no configuration: the embedded database of the user.
    QTemporaryDir procWatchFolder;
    BsUserDirectory::Install(*GetAppManager(procWatchFolder.path()));
    QtProcWatchAsker asker;
    int heldWhileAsking = -1;
    QString otherProgram;
    VxModalDriver driver;
    driver.add("QMessageBox", [](QWidget *window) {
        static_cast<QMessageBox *>(window)->button(QMessageBox::Yes)->click();
    });
    driver.add("QFileDialog", [&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        waitUntilListed(window, dataFolder, [&] { dialog->setDirectory(dataFolder); });
        heldWhileAsking = descriptorsOn(database);
        otherProgram = otherProgramReads(database, QStringLiteral("SELECT COUNT(*) FROM BsUser"));
        VxChooseFileInDialog(window, calculation);
    });
    const int exitCode =
        RunProcWatch({QStringLiteral("procwatch"), QStringLiteral("typid=2"),
                      QStringLiteral("procid=4194303"), QStringLiteral("vxid=7"),
                      QStringLiteral("userid=%1").arg(userId), QStringLiteral("dbid=1")},
                     asker);
    FreeAppManager();
    QCOMPARE(exitCode, 0);
    QVERIFY(driver.done());
    QCOMPARE(heldWhileAsking, 0);
    QCOMPARE(otherProgram, QStringLiteral("1"));
    QCOMPARE(otherProgramReads(database, QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz WHERE "
                                                        "VxPersNotizPersId = 7 AND "
                                                        "VxPersNotizBetreff = "
                                                        "'Finanzplaner-Berechnung'")),
             QStringLiteral("1"));
}

VX_APPLICATION_TEST_MAIN(TestEmbeddedDatabaseLocks)
#include "tst_embeddeddatabaselocks.moc"
