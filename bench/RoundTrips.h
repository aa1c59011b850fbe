#pragma once

// Roads measured in round trips, which do not depend on the machine: the application manager's
// connection is moved onto the session relay of the tests (tests/common/VxSessionCutter.h) in
// front of the MariaDB test server, which counts the commands the program sends by kind and adds
// a latency to every packet, as over a VPN link from an adviser's home to the office's server.
// A command that waits for its answer (a statement, a prepare, a reset, a run of a prepared
// statement) is a round trip; a close is not answered.
//
//   Bench::RelayedConnection relay(20);             // 20 ms per answer, a new session
//   const Bench::Trips trips = relay.measure([&] { form.OpenPerson(id); });
//   Bench::tripsGoal("person-open", trips, 20);
//
// MariaDB only: the embedded database has no round trips.
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"

#include <functional>

namespace Bench {

// What one run of a road cost: the commands sent and the time taken at the relay's latency.
struct Trips
{
    VxSessionCutter::Commands commands;
    qint64 ns = 0;

    int roundTrips() const { return commands.roundTrips(); }
    // "12 round trips (3 statements, 4 prepares, 2 runs, 3 resets; 1 close), 265 ms at 20 ms"
    QString text(int latencyMs) const
    {
        return QStringLiteral("%1 round trips (%2 statements, %3 prepares, %4 runs, %5 resets, %6 "
                              "other; %7 closes), %8 ms at %9 ms")
            .arg(roundTrips())
            .arg(commands.query)
            .arg(commands.prepare)
            .arg(commands.execute)
            .arg(commands.reset)
            .arg(commands.other)
            .arg(commands.close)
            .arg(ns / 1e6, 0, 'f', 0)
            .arg(latencyMs);
    }
};

// The application manager's connection through the relay for as long as the object lives,
// opened anew on it (a new session), and back on the server's own socket afterwards (another
// new session). Open no form or table before and keep none after: their statements belong to
// the session they were prepared on.
class RelayedConnection
{
public:
    explicit RelayedConnection(int latencyMs) : m_latencyMs(latencyMs)
    {
        m_relay.connectTestsHere(m_env);
        m_socket = connection().ParamValue(QStringLiteral("Socket"));
        reconnect(qEnvironmentVariable("VX_TEST_MYSQL_SOCKET"));
        m_relay.addLatency(latencyMs);
    }
    ~RelayedConnection()
    {
        m_relay.addLatency(0);
        reconnect(m_socket);
    }
    RelayedConnection(const RelayedConnection &) = delete;
    RelayedConnection &operator=(const RelayedConnection &) = delete;

    int latencyMs() const { return m_latencyMs; }

    // The commands `road` sends and the time it takes.
    Trips measure(const std::function<void()> &road)
    {
        m_relay.resetCommands();
        QElapsedTimer t;
        t.start();
        road();
        Trips trips;
        trips.ns = t.nsecsElapsed();
        trips.commands = m_relay.commands();
        return trips;
    }

private:
    static CSqlConnection &connection() { return *GetAppManager()->Connection(); }
    static void reconnect(const QString &socket)
    {
        CSqlConnection &c = connection();
        c.Close();
        c.SetParamValue(QStringLiteral("Socket"), socket);
        c.Open();
    }

    VxSessionCutter m_relay;
    VxScopedEnv m_env;
    QString m_socket;
    int m_latencyMs;
};

// Lets the event loop run until `done` holds (a form's queued read), a minute at most.
inline void waitFor(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000) {
            out() << "waited in vain for " << what << Qt::endl;
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// States the goal of a road in round trips and prints its commands and time beside it.
inline bool tripsGoal(const QString &goalName, const Trips &trips, int latencyMs, int limit)
{
    out() << "  " << goalName << ": " << trips.text(latencyMs) << Qt::endl;
    return goal(goalName, trips.roundTrips(), QStringLiteral("round trips"), limit);
}

} // namespace Bench
