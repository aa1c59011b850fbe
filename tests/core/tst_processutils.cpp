/*
 * Tests the process helpers on Linux: running a command and waiting for it, starting one detached,
 * finding processes by name, probing registered office programs and handing a document to
 * xdg-open. Commands come from a copy of sleep under a random name, so a name search finds only
 * this test's child. Children left running are adopted and killed when their sleeper is destroyed.
 * Elapsed and CPU time show that waits keep the event loop live without polling.
 * applicationQuitEndsWait must run last.
 */
#include "support/ProcessUtils.h"

#include "VxScopedEnv.h"
#include "VxTestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// CPU time of the whole process, every thread included, in seconds. A helper thread spinning in a
// wait is counted too.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A copy of sleep under a name no other process has, to find it among the running processes.
class UniqueSleeper
{
public:
    UniqueSleeper()
    {
        // The random number makes the executable's name differ from every running process, so a
        // search by name finds only this copy.
        m_name = QStringLiteral("VxSchlaf%1").arg(QRandomGenerator::global()->generate());
        m_path = m_dir.filePath(m_name);
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        // The copy lies in the QTemporaryDir and is removed with the sleeper.
        QVERIFY(QFile::copy(sleep, m_path));
    }
    ~UniqueSleeper()
    {
        // After each SIGKILL, waits up to 5 s for the /proc entry to go, which needs the event
        // loop to reap the child.
        for (qint64 pid : std::as_const(m_started)) {
            ::kill(pid_t(pid), SIGKILL);
            // Our event loop reaps the child; without that it would stay a zombie.
            const QString procEntry = QStringLiteral("/proc/%1").arg(pid);
            (void)QTest::qWaitFor([&] { return !QFileInfo::exists(procEntry); }, 5000);
        }
    }
    const QString &name() const { return m_name; }
    QString commandLine(int seconds) const
    {
        // The path is quoted because the temporary folder may contain blanks. The seconds to sleep
        // follow it.
        return QStringLiteral("\"%1\" %2").arg(m_path).arg(seconds);
    }
    // Processes that the test started; they are killed by their id at the end.
    void adopt(qint64 pid) { m_started.append(pid); }

private:
    QTemporaryDir m_dir;
    QString m_name;
    QString m_path;
    QList<qint64> m_started;
};

} // namespace

class TestProcessUtils : public QObject
{
    Q_OBJECT
private slots:
    void unstartableCommandFailsAtOnce_data();
    void unstartableCommandFailsAtOnce();
    void waitsForChildWithLiveEventLoopWithoutPolling();
    void argumentsReachProgramWithoutShell_data();
    void argumentsReachProgramWithoutShell();
    void childInheritsNoDescriptors();
    void stopWaitingLeavesChildRunning();
    void startProgramAndFindIt();
    void officeProbes_data();
    void officeProbes();
    void openDocumentFollowsTheOpener_data();
    void openDocumentFollowsTheOpener();
    void applicationQuitEndsWait(); // last: leaves the application quitting
};

void TestProcessUtils::unstartableCommandFailsAtOnce_data()
{
    QTest::addColumn<QString>("commandLine");
    // Programs that cannot be found or executed, and command lines with nothing to run.
    QTest::newRow("missing program") << "/nonexistent/vx-tool -x";
    QTest::newRow("program not on the path") << "vx-tool-that-does-not-exist";
    QTest::newRow("folder instead of program") << "/tmp";
    QTest::newRow("empty command line") << "";
    QTest::newRow("blanks only") << "   ";
}

void TestProcessUtils::unstartableCommandFailsAtOnce()
{
    QFETCH(QString, commandLine);
    QElapsedTimer timer;
    timer.start();
    // Both calls must fail, and StartProgram must set the pid to 0. Both together must finish
    // within 2 s instead of waiting for a time-out.
    QVERIFY(!RunAndWait(commandLine, VxShowMode::Hidden));
    qint64 pid = -1;
    QVERIFY(!StartProgram(commandLine, VxShowMode::Normal, &pid));
    QCOMPARE(pid, 0);
    QVERIFY(timer.elapsed() < 2000);
}

void TestProcessUtils::waitsForChildWithLiveEventLoopWithoutPolling()
{
    QTemporaryDir temp;
    const QString marker = temp.filePath(QStringLiteral("fertig"));
    // A 20 ms timer ticks during the wait. Ten ticks within the 0.6 s sleep show the event loop
    // kept running.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);

    const double cpuBefore = processCpuSeconds();
    QElapsedTimer elapsed;
    elapsed.start();
    // The shell writes the marker only after the sleep, so the marker shows RunAndWait returned
    // after the child ended.
    QVERIFY(RunAndWait(QStringLiteral("/bin/sh -c \"sleep 0.6; echo ok > '%1'\"").arg(marker),
                       VxShowMode::Hidden));
    const qint64 ms = elapsed.elapsed();
    const double cpu = processCpuSeconds() - cpuBefore;

    QVERIFY2(QFile::exists(marker), "returned before the child ended");
    // 550 ms leaves some slack below the 600 ms sleep.
    QVERIFY(ms >= 550);
    QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("timer ran %1 times").arg(ticks)));
    // A polling wait burns the whole 0.6 s on one core.
    QVERIFY2(cpu < 0.2, qPrintable(QStringLiteral("%1 s CPU while waiting").arg(cpu)));
}

void TestProcessUtils::argumentsReachProgramWithoutShell_data()
{
    QTest::addColumn<QString>("argument"); // as written inside double quotes
    QTest::addColumn<QString>("fileName");
    QTest::newRow("blank inside quotes") << "a b"
                                         << "a b";
    QTest::newRow("semicolon is no command separator") << "x;touch y"
                                                       << "x;touch y";
    QTest::newRow("dollar is not expanded") << "$HOME"
                                            << "$HOME";
    QTest::newRow("star is not expanded") << "*"
                                          << "*";
    // The command line's own quoting decides the name, not a shell: the three quotes between the
    // q's leave one quote in the file name.
    QTest::newRow("doubled quote inside quotes") << "q\"\"\"q"
                                                 << "q\"q";
}

void TestProcessUtils::argumentsReachProgramWithoutShell()
{
    QFETCH(QString, argument);
    QFETCH(QString, fileName);
    QTemporaryDir temp;
    QVERIFY(RunAndWait(QStringLiteral("touch \"%1/%2\"").arg(temp.path(), argument),
                       VxShowMode::Hidden));
    // Exactly one file, with exactly that name: no word splitting, no second command.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

void TestProcessUtils::childInheritsNoDescriptors()
{
    QTemporaryDir temp;
    const int fd = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    // Above 2, so the descriptor is not stdin, stdout or stderr, which a child gets anyway.
    QVERIFY(fd > 2);
    const QString marker = temp.filePath(QStringLiteral("geerbt"));
    const QString done = temp.filePath(QStringLiteral("fertig"));
    // The child touches the marker only if that descriptor number is open in it. It always touches
    // done, which shows the probe ran.
    const QString probe =
        QStringLiteral("/bin/sh -c \"[ -e /proc/self/fd/%1 ] && touch '%2'; touch '%3'\"")
            .arg(fd)
            .arg(marker, done);
    const bool ran = RunAndWait(probe, VxShowMode::Hidden);
    QVERIFY(ran);
    QVERIFY(QFile::exists(done));
    QVERIFY2(!QFile::exists(marker), "a waited-for child saw our descriptor");

    // The same probe, started detached. done is awaited before fd is closed, so the child checked
    // while fd was still open here.
    QFile::remove(done);
    QVERIFY(StartProgram(probe, VxShowMode::Hidden));
    QTRY_VERIFY(QFile::exists(done));
    ::close(fd);
    QVERIFY2(!QFile::exists(marker), "a detached child saw our descriptor");
}

void TestProcessUtils::stopWaitingLeavesChildRunning()
{
    UniqueSleeper sleeper;
    // The request comes from a timer inside RunAndWait's event loop. RunAndWait must return true
    // well before the 30 s sleep ends.
    QTimer::singleShot(200, [] { RequestStopWaiting(); });
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(RunAndWait(sleeper.commandLine(30), VxShowMode::Hidden));
    QVERIFY(elapsed.elapsed() < 5000);

    qint64 pid = 0;
    // The child must still be running after the wait stopped. Adopting it lets the sleeper kill it
    // at the end.
    QVERIFY2(FindProcess(sleeper.name(), &pid), "the child was ended with the wait");
    sleeper.adopt(pid);
    QVERIFY(pid > 0);
}

void TestProcessUtils::startProgramAndFindIt()
{
    UniqueSleeper sleeper;
    qint64 started = 0;
    QVERIFY(StartProgram(sleeper.commandLine(30), VxShowMode::Normal, &started));
    sleeper.adopt(started);
    QVERIFY(started > 0);

    qint64 found = -1;
    QVERIFY(FindProcess(sleeper.name(), &found));
    QCOMPARE(found, started);
    QVERIFY(IsProcessRunning(sleeper.name()));

    // The search matches the whole name with case: the lower-case name, the name short by one
    // character and an empty name find nothing. A failed FindProcess sets the pid to 0.
    found = -1;
    QVERIFY(!FindProcess(sleeper.name().toLower(), &found));
    QCOMPARE(found, 0);
    QVERIFY(!IsProcessRunning(sleeper.name().left(sleeper.name().size() - 1)));
    QVERIFY(!IsProcessRunning(QString()));

    ::kill(pid_t(started), SIGKILL);
    // A killed process stays listed until it is reaped, so the check is retried while the event
    // loop runs.
    QTRY_VERIFY(!IsProcessRunning(sleeper.name()));
}

void TestProcessUtils::officeProbes_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("outlook");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<int>("outlookVersion");
    QTest::newRow("nothing registered") << QByteArray() << false << false << false << 0;
    // The Outlook version is the number after the last point of CurVer's value, 12 for
    // Outlook.Application.12. It is 0 when CurVer is missing, is not a number or ends in a point.
    QTest::newRow("version after the last point")
        << QByteArray("[Classes/Outlook.Application/CurVer]\n@=Outlook.Application.12\n") << true
        << false << false << 12;
    QTest::newRow("registered without CurVer")
        << QByteArray("[Classes/Outlook.Application/CLSID]\n@={0006F03A}\n") << true << false
        << false << 0;
    QTest::newRow("version that is no number")
        << QByteArray("[Classes/Outlook.Application/CurVer]\n@=Outlook.Application.neu\n") << true
        << false << false << 0;
    QTest::newRow("name ending in a point")
        << QByteArray("[Classes/Outlook.Application/CurVer]\n@=Outlook.Application.\n") << true
        << false << false << 0;
    QTest::newRow("Word and Excel")
        << QByteArray("[Classes/Word.Application]\n@=Microsoft Word\n"
                      "[Classes/Excel.Application]\n@=Microsoft Excel\n")
        << false << true << true << 0;
    // Keys outside Classes register nothing.
    QTest::newRow("outside the classes root is not registered")
        << QByteArray("[Software/Excel.Application]\n@=x\n[Outlook.Application]\n@=y\n") << false
        << false << false << 0;
}

void TestProcessUtils::officeProbes()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, outlook);
    QFETCH(bool, word);
    QFETCH(bool, excel);
    QFETCH(int, outlookVersion);
    VxTestRegistry registry;
    // A null QByteArray writes nothing, which leaves the registry empty.
    if (!ini.isNull())
        registry.writeMachine(1, ini);
    QCOMPARE(IsOutlookInstalled(), outlook);
    QCOMPARE(IsWordInstalled(), word);
    // Spreadsheets are written by the program itself, whatever is registered.
    Q_UNUSED(excel);
    QVERIFY(IsExcelInstalled());
    QCOMPARE(GetOutlookVersion(), outlookVersion);
}

void TestProcessUtils::openDocumentFollowsTheOpener_data()
{
    QTest::addColumn<QByteArray>("opener"); // script body of xdg-open; empty: none on the path
    QTest::addColumn<int>("answer");        // 1 shown, 0 not shown, -1 none while it runs
    QTest::newRow("handed to the desktop") << QByteArray("exit 0") << 1;
    QTest::newRow("no program for the file type") << QByteArray("exit 3") << 0;
    QTest::newRow("no program, found out after a slow lookup")
        << QByteArray("sleep 1\nexit 3") << 0;
    // The script writes its pid beside itself and turns into sleep 30, so the opener does not exit
    // while the test runs.
    QTest::newRow("viewer runs in the opener's place")
        << QByteArray("echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 30") << -1;
    QTest::newRow("no xdg-open installed") << QByteArray() << 0;
}

// A PDF nobody can show must not count as shown: the opener's exit code decides, however long
// its lookup takes, and nobody waits for it meanwhile.
void TestProcessUtils::openDocumentFollowsTheOpener()
{
    QFETCH(QByteArray, opener);
    QFETCH(int, answer);
    QTemporaryDir bin;
    const QString received = bin.filePath(QStringLiteral("received"));
    if (!opener.isEmpty()) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The fake xdg-open writes its first argument to received, then runs the row's body. It
        // needs the execute bit to be found on PATH.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/received\"\n" + opener +
                     "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    VxScopedEnv env;
    // With a script, PATH also holds the system folders for dirname and sleep. Without one, PATH
    // is only the empty bin folder, so no xdg-open is found.
    env.set("PATH", bin.path() + QStringLiteral(":/usr/bin:/bin"));
    if (opener.isEmpty())
        env.set("PATH", bin.path());

    // The blank in the path must reach the opener as part of one argument, which the received file
    // checks.
    const QString pdf = QStringLiteral("/tmp/Quorvel Druck/TFrmBsUser.pdf");
    // Shared: the answer of the killed viewer comes after this test.
    const auto answers = std::make_shared<QList<bool>>();
    QElapsedTimer clock;
    clock.start();
    OpenDocument(pdf, [answers](bool shown) { *answers << shown; });
    // OpenDocument must return within 1 s even when the lookup is slow. The answer comes later,
    // from the event loop.
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(answers->isEmpty()); // from the event loop, never before the call returns
    if (answer >= 0) {
        // 15 s covers the row that sleeps one second.
        QTRY_COMPARE_WITH_TIMEOUT(answers->size(), 1, 15000);
        QCOMPARE(answers->first(), answer == 1);
    } else {
        // Once the pid file exists the viewer is running. Half a second more without an answer
        // shows that none comes while the opener lives.
        QTRY_VERIFY(QFileInfo::exists(bin.filePath(QStringLiteral("pid"))));
        QTest::qWait(500);
        QVERIFY(answers->isEmpty());
    }
    if (!opener.isEmpty()) {
        QFile file(received);
        QTRY_VERIFY(file.exists());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), pdf);
    }
    // Kills the viewer left sleeping by the -1 row; no other row writes a pid file.
    QFile pidFile(bin.filePath(QStringLiteral("pid")));
    if (pidFile.open(QIODevice::ReadOnly))
        ::kill(pid_t(pidFile.readAll().trimmed().toLongLong()), SIGKILL);
}

void TestProcessUtils::applicationQuitEndsWait()
{
    UniqueSleeper sleeper;
    // Exiting the application from a timer inside the wait must end RunAndWait with true. The
    // child keeps running and is adopted below.
    QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(RunAndWait(sleeper.commandLine(30), VxShowMode::Hidden));
    QVERIFY(elapsed.elapsed() < 5000);
    qint64 pid = 0;
    QVERIFY(FindProcess(sleeper.name(), &pid));
    sleeper.adopt(pid);
}

QTEST_GUILESS_MAIN(TestProcessUtils)
#include "tst_processutils.moc"
