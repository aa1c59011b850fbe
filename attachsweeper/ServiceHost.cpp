/*
 * Turns process signals into queued requests on the host's event loop through a self-pipe. The
 * handler writes the signal's number as one byte into g_signalPipe; the reader thread polls that
 * pipe together with m_wakePipe and posts RequestStop, RequestPause or RequestContinue to the
 * host's thread. The destructor restores the default handlers, writes a wake byte so the reader
 * leaves its poll, joins the thread and only then closes both pipes. After a stop the reader waits
 * on the wake pipe alone and ends the process itself if the host is not destroyed within
 * StopDeadlineMs.
 */
#include "ServiceHost.h"

#include "VxError.h"
#include "VxSrvTempAttachmtCleanThread.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Global because the C signal handler can reach no object; this is why there is one host per
// process.
int g_signalPipe[2] = {-1, -1};

extern "C" void sweeperSignalHandler(int number)
{
    // write may change errno, and the interrupted code must see its own value again.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void closePipe(int (&pipe)[2])
{
    for (int &fd : pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

SignalServiceHost::SignalServiceHost(QObject *parent) : ServiceHost(parent)
{
    // Both ends are non-blocking, so the handler's write never blocks and the drain loop in
    // readSignals ends with EAGAIN once the pipe is empty.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // closePipe skips ends still at -1, so a pipe that failed half-way is cleaned up safely.
        closePipe(g_signalPipe);
        closePipe(m_wakePipe);
        throw VxError(QStringLiteral("Die Signale des Dienstes können nicht empfangen werden."));
    }
    struct sigaction action
    {
    };
    action.sa_handler = sweeperSignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        ::sigaction(number, &action, nullptr);
    m_reader = std::thread([this] { readSignals(); });
}

SignalServiceHost::~SignalServiceHost()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    for (int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        ::sigaction(number, &action, nullptr);
    const char byte = 0;
    // The wake byte makes the poll in readSignals or awaitStop return, and each treats it as the
    // host's end.
    [[maybe_unused]] const ssize_t written = ::write(m_wakePipe[1], &byte, 1);
    if (m_reader.joinable())
        m_reader.join();
    closePipe(g_signalPipe);
    closePipe(m_wakePipe);
}

// On the host's own thread: blocks until a signal arrives or the host goes.
void SignalServiceHost::readSignals()
{
    for (;;) {
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe wins over pending signal bytes, so destruction is never delayed by a
        // request.
        if (fds[1].revents != 0)
            return;
        char bytes[32];
        ssize_t count = 0;
        bool stop = false;
        // Drains every byte of this wake-up in order: SIGUSR1 followed by SIGTERM posts a pause,
        // then a stop.
        while ((count = ::read(g_signalPipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                switch (int(bytes[i])) {
                case SIGTERM:
                case SIGINT:
                    stop = true;
                    // Queued, so the request runs on the host's own thread and not on this reader
                    // thread.
                    QMetaObject::invokeMethod(
                        this, [this] { RequestStop(); }, Qt::QueuedConnection);
                    break;
                case SIGUSR1:
                    QMetaObject::invokeMethod(
                        this, [this] { RequestPause(); }, Qt::QueuedConnection);
                    break;
                case SIGUSR2:
                    QMetaObject::invokeMethod(
                        this, [this] { RequestContinue(); }, Qt::QueuedConnection);
                    break;
                default:
                    break;
                }
            }
        }
        // After a stop the thread reads no further signals and only waits for the end.
        if (stop) {
            awaitStop();
            return;
        }
    }
}

void SignalServiceHost::awaitStop()
{
    QDeadlineTimer deadline(StopDeadlineMs);
    for (;;) {
        pollfd wake{m_wakePipe[0], POLLIN, 0};
        const int ready = ::poll(&wake, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return; // the event loop has ended and the host goes
        // An interrupted poll retries with what is left of the deadline; a timeout or any other
        // error falls through to the forced end.
        if (ready < 0 && errno == EINTR && !deadline.hasExpired())
            continue;
        break;
    }
    SweeperTrace(QStringLiteral("Beendet, ohne auf die Datenbank zu warten: sie hat nicht "
                                "rechtzeitig geantwortet."));
    // std::_Exit skips destructors and atexit handlers, so nothing that might wait on the database
    // runs.
    std::_Exit(0);
}
