#include "support/ProcessUtils.h"

#include "RegistryStore.h"
#include "support/Logging.h"
#include "support/WaitLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QMutex waitersMutex;
QList<QEventLoop *> waiters;

bool prepareProcess(QProcess &process, const QString &program, const QStringList &arguments,
                    VxShowMode showMode)
{
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    process.setArguments(arguments);
    // A tool waiting for input would otherwise hang on a pipe nobody writes to.
    process.setStandardInputFile(QProcess::nullDevice());
    if (showMode == VxShowMode::Hidden) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // Runs in the child between fork and exec (async-signal-safe calls only). A session of its
    // own keeps the child alive when our terminal goes away or the user presses Ctrl+C there.
    // Descriptors the program or a client library opened without O_CLOEXEC (database sockets,
    // files) must not leak into the child; marking them close-on-exec instead of closing them
    // keeps QProcess's own start-up pipe working. (QProcess::startDetached() does not run this
    // modifier in Qt 6.4, which is why StartProgram does not use it.)
    process.setChildProcessModifier([] {
        ::setsid();
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    return true;
}

bool prepareProcess(QProcess &process, const QString &commandLine, VxShowMode showMode)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return prepareProcess(process, program, parts, showMode);
}

// The program only: arguments may carry passwords (sqlcmd -P).
void warnNotStarted(const QProcess &process)
{
    qCWarning(lcCore).noquote() << "Programm kann nicht gestartet werden:" << process.program()
                                << process.errorString();
}

bool startPrepared(QProcess &process)
{
    process.start();
    if (!process.waitForStarted(-1)) {
        warnNotStarted(process);
        return false;
    }
    return true;
}

std::unique_ptr<QProcess> startChild(const QString &commandLine, VxShowMode showMode)
{
    auto process = std::make_unique<QProcess>();
    if (!prepareProcess(*process, commandLine, showMode) || !startPrepared(*process))
        return nullptr;
    return process;
}

// Destroying a QProcess kills its child, so a child that is to outlive us keeps its QProcess
// until it ends (which also reaps it). Should the program end first, the object is simply never
// destroyed and the child runs on.
void letRunOn(std::unique_ptr<QProcess> process)
{
    QProcess *p = process.release();
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
}

class WaiterRegistration
{
public:
    explicit WaiterRegistration(QEventLoop *loop) : m_loop(loop)
    {
        QMutexLocker lock(&waitersMutex);
        waiters.append(m_loop);
    }
    ~WaiterRegistration()
    {
        QMutexLocker lock(&waitersMutex);
        waiters.removeOne(m_loop);
    }

private:
    QEventLoop *m_loop;
};

// Waits for a started child as RunAndWait describes, at most timeoutMs when that is not
// negative; a child still running when the wait ends is left to run on (process is then
// reset). Returns whether the child has ended.
bool waitForChild(std::unique_ptr<QProcess> &process, int timeoutMs = -1)
{
    if (!QCoreApplication::instance()) {
        process->waitForFinished(timeoutMs);
        if (process->state() == QProcess::NotRunning)
            return true;
        letRunOn(std::move(process));
        return false;
    }

    // The wait sleeps in the event dispatcher until the child's exit is reported, so the
    // window keeps painting without costing CPU time; user input waits until it has ended.
    QEventLoop loop;
    QProcess *p = process.get();
    QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(p, &QProcess::errorOccurred, &loop, [p, &loop] {
        if (p->state() == QProcess::NotRunning)
            loop.quit();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     &QEventLoop::quit);
    QTimer limit;
    if (timeoutMs >= 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(timeoutMs);
    }
    {
        const WaiterRegistration registration(&loop);
        if (p->state() != QProcess::NotRunning)
            ExecWaitLoop(loop); // returns at once when the application is already quitting
    }

    if (p->state() != QProcess::NotRunning) {
        QObject::disconnect(p, nullptr, &loop, nullptr);
        letRunOn(std::move(process));
        return false;
    }
    return true;
}

} // namespace

bool RunAndWait(const QString &commandLine, VxShowMode showMode)
{
    std::unique_ptr<QProcess> process = startChild(commandLine, showMode);
    if (!process)
        return false;
    waitForChild(process);
    return true;
}

VxRunResult RunProgramAndWait(const QString &program, const QStringList &arguments,
                              VxShowMode showMode, const QString &errorFile)
{
    VxRunResult result;
    auto process = std::make_unique<QProcess>();
    if (!prepareProcess(*process, program, arguments, showMode))
        return result;
    if (!errorFile.isEmpty())
        process->setStandardErrorFile(errorFile);
    if (!startPrepared(*process))
        return result;
    result.started = true;
    if (!waitForChild(process))
        return result;
    result.finished = true;
    if (process->exitStatus() == QProcess::NormalExit)
        result.exitCode = process->exitCode();
    return result;
}

void OpenDocument(const QString &path, std::function<void(bool shown)> done)
{
    const auto answer = [path, done = std::move(done)](const QProcess *process) {
        const bool shown =
            process && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        if (!shown)
            qCWarning(lcCore).noquote() << "xdg-open cannot show" << path;
        if (done)
            done(shown);
    };
    auto process = std::make_unique<QProcess>();
    const bool started =
        !path.isEmpty() &&
        prepareProcess(*process, QStringLiteral("xdg-open"), {path}, VxShowMode::Hidden) &&
        startPrepared(*process);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (started)
            process->waitForFinished(-1);
        answer(started ? process.get() : nullptr);
        return;
    }
    if (!started) {
        QTimer::singleShot(0, app, [answer] { answer(nullptr); });
        return;
    }
    // The process object lives until its child has ended (see letRunOn).
    QProcess *p = process.release();
    QObject::connect(p, &QProcess::finished, p, [p, answer] {
        p->deleteLater();
        answer(p);
    });
}

void RequestStopWaiting()
{
    QMutexLocker lock(&waitersMutex);
    for (QEventLoop *loop : std::as_const(waiters))
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

bool StartProgram(const QString &commandLine, VxShowMode showMode, qint64 *processId)
{
    if (processId)
        *processId = 0;
    std::unique_ptr<QProcess> process = startChild(commandLine, showMode);
    if (!process)
        return false;
    if (processId)
        *processId = process->processId();
    letRunOn(std::move(process));
    return true;
}

bool StartProgramDetached(const QString &program, const QStringList &arguments,
                          const QString &workingDir, VxShowMode showMode, qint64 *processId)
{
    if (processId)
        *processId = 0;
    auto process = std::make_unique<QProcess>();
    if (!prepareProcess(*process, program, arguments, showMode))
        return false;
    if (!workingDir.isEmpty())
        process->setWorkingDirectory(workingDir);
    if (!startPrepared(*process))
        return false;
    if (processId)
        *processId = process->processId();
    letRunOn(std::move(process));
    return true;
}

namespace {

QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The executable's file name. /proc/<pid>/exe cannot be read for other users' processes unless
// we are root; argv[0] of the command line is the fallback then.
QByteArray executableName(const char *pidText)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%s/exe", pidText);
    char target[PATH_MAX];
    const ssize_t len = ::readlink(link, target, sizeof target);
    if (len > 0 && len < ssize_t(sizeof target)) {
        QByteArray path(target, len);
        // A program file replaced while running (an update) is reported with this suffix.
        static const QByteArray deleted = " (deleted)";
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        return baseName(path);
    }

    char cmdline[64];
    std::snprintf(cmdline, sizeof cmdline, "/proc/%s/cmdline", pidText);
    const int fd = ::open(cmdline, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return QByteArray(); // kernel threads have no command line
    return baseName(QByteArray(buffer, qstrnlen(buffer, size_t(got))));
}

} // namespace

bool FindProcess(const QString &exeName, qint64 *processId)
{
    if (processId)
        *processId = 0;
    if (exeName.isEmpty())
        return false;
    const QByteArray wanted = QFile::encodeName(exeName);

    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    // The kernel lists processes in rising id order, so the first match is the lowest id.
    while (const dirent *entry = ::readdir(proc)) {
        const char *name = entry->d_name;
        if (*name < '1' || *name > '9')
            continue;
        char *end = nullptr;
        const long long pid = std::strtoll(name, &end, 10);
        if (*end != '\0')
            continue;
        if (executableName(name) == wanted) {
            if (processId)
                *processId = pid;
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

bool IsProcessRunning(const QString &exeName)
{
    return FindProcess(exeName);
}

namespace {

bool classRegistered(const char *className)
{
    return RegistryStore(RegistryStore::Root::ClassesRoot).keyExists(QLatin1String(className));
}

} // namespace

bool IsOutlookInstalled()
{
    return classRegistered("Outlook.Application");
}

bool IsWordInstalled()
{
    return classRegistered("Word.Application");
}

// Spreadsheet files are written by the program's own writer (platform/CSpreadsheetWriter.h),
// so a spreadsheet program is always there to write for.
bool IsExcelInstalled()
{
    return true;
}

int GetOutlookVersion()
{
    RegistryStore registry(RegistryStore::Root::ClassesRoot);
    if (!registry.openKeyReadOnly(QStringLiteral("Outlook.Application\\CurVer")))
        return 0;
    const QString curVer = registry.readString(QString());
    bool ok = false;
    const int version = curVer.mid(curVer.lastIndexOf(QLatin1Char('.')) + 1).toInt(&ok);
    return ok ? version : 0;
}

QString GetWindowsVersion()
{
    return QString();
}

bool IsWow64()
{
    return false;
}
