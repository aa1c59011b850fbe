#pragma once

#include <QObject>

class QSocketNotifier;

// How the system's service manager reaches the sweeper: stop, pause and continue requests.
// The base is what tests drive directly (Request...); SignalServiceHost is the one of this
// platform.
class ServiceHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void RequestStop() { emit stopRequested(); }
    void RequestPause() { emit pauseRequested(); }
    void RequestContinue() { emit continueRequested(); }

signals:
    void stopRequested();
    void pauseRequested();
    void continueRequested();
};

// The service manager's requests as signals of the process (systemd sends SIGTERM to stop):
// SIGTERM and SIGINT stop, SIGUSR1 pauses, SIGUSR2 continues. The handlers only write the
// signal's number into a pipe; the event loop reads it and emits the request, so nothing runs
// inside a signal handler. One per process.
class SignalServiceHost : public ServiceHost
{
    Q_OBJECT
public:
    explicit SignalServiceHost(QObject *parent = nullptr);
    ~SignalServiceHost() override;

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
