#pragma once

#include <QObject>

#include <thread>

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
// signal's number into a pipe; a thread of the host reads it and hands the request to the
// event loop, so nothing runs inside a signal handler. One per process.
//
// A stop ends the process within StopDeadlineMs whatever the event loop is doing: while it
// waits for a database that does not answer (a server gone, a lock held elsewhere), the request
// cannot reach it, and the process ends from the reading thread (exit code 0). Whatever the
// database had of an unfinished unit, it rolls back when the connection drops.
class SignalServiceHost : public ServiceHost
{
    Q_OBJECT
public:
    static constexpr int StopDeadlineMs = 800;

    explicit SignalServiceHost(QObject *parent = nullptr);
    ~SignalServiceHost() override;

private:
    void readSignals();
    // After a stop: waits for the host's end, at most StopDeadlineMs, then ends the process.
    void awaitStop();

    int m_wakePipe[2] = {-1, -1};
    std::thread m_reader;
};
