#include "ServiceHost.h"

#include "VxError.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void sweeperSignalHandler(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalServiceHost::SignalServiceHost(QObject *parent) : ServiceHost(parent)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw VxError(QStringLiteral("Die Signale des Dienstes können nicht empfangen werden."));
    struct sigaction action
    {
    };
    action.sa_handler = sweeperSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        ::sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalServiceHost::readSignals);
}

SignalServiceHost::~SignalServiceHost()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    for (int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        ::sigaction(number, &action, nullptr);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void SignalServiceHost::readSignals()
{
    char bytes[32];
    ssize_t count = 0;
    while ((count = ::read(g_signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            switch (int(bytes[i])) {
            case SIGTERM:
            case SIGINT:
                RequestStop();
                break;
            case SIGUSR1:
                RequestPause();
                break;
            case SIGUSR2:
                RequestContinue();
                break;
            default:
                break;
            }
        }
    }
}
