// The program as scripts/start.sh runs it from the build tree (<build>/bin/vexaro): the export
// libraries load from where the program looks for them, procwatch is found where the program
// starts it from, and all of them lie in one folder, whose "config" folder each of them reads;
// the helper for the stored credentials lies there too.
#include "integration/VxExportLibrary.h"
#include "persons/VxDomainSupport.h"
#include "sql/StoredCredentials.h"
#include "support/AppFolders.h"

#include "VxError.h"

#include "VxApplicationTestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

class TestProgramLayout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetInstallRootOverride(QString()); }
    void librariesAndProcWatchBesideTheProgram();
};

void TestProgramLayout::librariesAndProcWatchBesideTheProgram()
{
    const QFileInfo program(QStringLiteral(VX_VEXARO_BINARY));
    QCOMPARE(program.absoluteFilePath(),
             QDir(QStringLiteral(VX_BUILD_DIR)).absoluteFilePath(QStringLiteral("bin/vexaro")));
    QVERIFY(program.isExecutable());
    // The install root the program finds from where it lies: the parent of its folder.
    QDir root = program.absoluteDir();
    QVERIFY(root.cdUp());
    SetInstallRootOverride(root.path());
    const QString programDir = program.absolutePath();

    for (const char *stored : {"planexport.dll", "dataexport.dll"}) {
        QString path;
        try {
            path = VxExportLibrary::ResolvePath(QString::fromLatin1(stored));
            VxExportLibrary library(path);
        } catch (const VxError &error) {
            QFAIL(qPrintable(error.message()));
        }
        // A library connects with the configuration beside itself.
        QCOMPARE(QFileInfo(path).absolutePath(), programDir);
    }

    const QString procwatch = ProcWatchProgram();
    QVERIFY2(!procwatch.isEmpty(), "procwatch is not where the program starts it from");
    QCOMPARE(QFileInfo(procwatch).absolutePath(), programDir);
    QVERIFY(QFileInfo(procwatch).isExecutable());
    QVERIFY(QFileInfo(QDir(programDir).filePath(QStringLiteral("attachsweeper"))).isExecutable());

    // The helper the start's messages name for the stored form of USER and PASSWORD.
    const QString helper = StoredCredentialsHelper();
    QCOMPARE(QFileInfo(helper).absolutePath(), programDir);
    QProcess run;
    run.start(helper, {});
    QVERIFY2(run.waitForStarted(), qPrintable(helper));
    run.write("abc\n\n");
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.readAllStandardOutput(), QByteArray("USER=ijk?0Ai\nPASSWORD=?0Aa\n"));
}

VX_APPLICATION_TEST_MAIN(TestProgramLayout)
#include "tst_programlayout.moc"
