#pragma once

// A relay between the programs of a test and the MariaDB test server's socket that ends one
// session at a chosen moment: once the statement whose text holds the armed text has run, the
// next statement that session sends (or a later one: `passing` statements are let through
// first) ends it instead of reaching the server, as a server restart between the two would.
// For a statement that follows another one at once, where no KILL from a second connection can
// come in between. Or the session is ended after the server has answered the armed statement,
// the answer held back: the server has done it (a COMMIT has stored the unit), the program
// learns only that its session is gone. Texts compare without regard to letter case (the client
// library sends "commit"). A statement prepared before is known by the text it was prepared
// with. Or the session is ended in the middle of the answer (`cutAnswerOf`): part of a
// result's rows arrive, then the session is gone. Half-open (`leaveHalfOpen`): a cut ends only
// the program's side; the server keeps its side of the session, with its open transaction and
// its locks, as when a network between them fails without either side learning it (until the
// server's wait_timeout). Frozen (`freezeAt`): the armed statement reaches nobody and nothing
// passes either way afterwards, both sides left open, as when a network stops carrying anything
// without closing a thing (a relay that forwards nothing, a sleeping router). The program's
// side may give up and close; the server's side stays until the server ends the session, or
// until the relay releases it after a generous limit, so that the test ends either way.
// `limitReached` says whether the program was still waiting then.
// Answered late (`delayAnswerTo`): the statement reaches the server, which does it, and its
// answer is held back for a while before it passes: a server that is only slow. Held past the
// program's answer bound, the program gives up its session before the answer comes.
// Answered with an error (`answerWithError`): a statement holding the armed text reaches no
// server and gets the error a server sends (a deadlock, a lock wait that timed out), after a
// delay, as often as asked; the session stays open.
// Far away (`addLatency`): every packet of the program reaches the server `ms` later, as over a
// link where each round trip costs that much; the commands the program sends are counted by
// kind (`commands`), so that a road's round trips can be told apart from its time.
//
//   VxSessionCutter cutter;
//   VxScopedEnv env;
//   cutter.connectTestsHere(env); // fixtures created afterwards go through the relay
//   VxTestAppDatabase app(VxTestDatabases::MariaDB, ...);
//   cutter.cutAfter("UPDATE TstKunde"); ... the statement after the UPDATE meets a lost session
//   cutter.dropAnswerTo("COMMIT");       ... the unit is stored, its COMMIT meets a lost session
//   cutter.delayAnswerTo("COMMIT", 30000);  ... the unit is stored, its answer comes 30 s later
//   cutter.answerWithError("UPDATE TstKunde", VxSessionCutter::Deadlock, 3, 500);
//                                        ... the next three runs of the UPDATE are deadlock
//                                            victims, each told half a second later

#include "VxScopedEnv.h"
#include "VxTestDatabases.h"

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class VxSessionCutter
{
public:
    VxSessionCutter() : m_upstream(VxTestDb::mariaDbSocket().toLocal8Bit())
    {
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("relay.sock")).toLocal8Bit();
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(m_path);
        if (m_listen < 0 ||
            ::bind(m_listen, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
            qFatal("session relay: no socket");
        m_thread = std::thread([this] { relay(); });
    }
    ~VxSessionCutter()
    {
        m_stop = true;
        [[maybe_unused]] const auto written = ::write(m_wake[1], "x", 1);
        m_thread.join();
        for (const Pair &pair : m_pairs) {
            if (pair.client >= 0)
                ::close(pair.client);
            ::close(pair.server);
        }
        for (const int server : m_halfOpen)
            ::close(server);
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    VxSessionCutter(const VxSessionCutter &) = delete;
    VxSessionCutter &operator=(const VxSessionCutter &) = delete;

    // The database fixtures created while `env` lives connect through the relay.
    void connectTestsHere(VxScopedEnv &env) const { env.set("VX_TEST_MYSQL_SOCKET", m_path); }

    // The session that next sends a statement holding `text` is ended at its following one, or
    // at the one after `passing` further statements.
    void cutAfter(const QByteArray &text, int passing = 0) { arm(text, {passing}); }
    // The session that next sends a statement holding `text` is ended instead of sending it.
    void cutAt(const QByteArray &text) { arm(text, {-1}); }
    // The session that next sends a statement holding `text` is ended once the server has
    // answered it (a prepared statement: its run), and the answer never reaches the program.
    void dropAnswerTo(const QByteArray &text) { arm(text, {0, true}); }
    // The session that next sends a statement holding `text` gets the server's answer to it (a
    // prepared statement: to its run) `delayMs` after it was sent; the session stays open.
    // Counted as a cut when the program gave up the session before the answer came.
    void delayAnswerTo(const QByteArray &text, int delayMs)
    {
        arm(text, {0, false, -1, 0, delayMs});
    }
    // The session that next sends a statement holding `text` is ended in the middle of the
    // server's answer to it (a prepared statement: its run): the first `bytes` bytes of the
    // answer reach the program, then both sides are closed, as when the server goes away while
    // it sends the rows of a result.
    void cutAnswerOf(const QByteArray &text, int bytes) { arm(text, {0, false, bytes}); }
    // The cut or drop armed next waits for a statement holding `text` first (the unit's COMMIT
    // after its UPDATE, not a number counter's before it).
    void onlyAfter(const QByteArray &text)
    {
        std::lock_guard lock(m_mutex);
        m_after = text.toLower();
    }
    // While refusing, a new session is ended as soon as it comes: the server cannot be reached.
    // Not refusing also ends a refusal armed for the next cut.
    void refuseSessions(bool refuse)
    {
        if (!refuse)
            m_refuseAfterCut = false;
        m_refusing = refuse;
    }
    // From the next cut on, sessions are refused: the server went away at that moment, between
    // two statements of the program.
    void refuseSessionsAfterCut() { m_refuseAfterCut = true; }
    // While on, a cut (not a dropped answer) leaves the server's side of the session open.
    void leaveHalfOpen(bool on) { m_leaveHalfOpen = on; }
    // The session that next sends a statement holding `text` freezes there: that statement and
    // everything after it reaches nobody, both sides stay open. After `limitMs` the relay ends
    // both sides itself.
    void freezeAt(const QByteArray &text, int limitMs) { arm(text, {-1, false, -1, limitMs}); }
    // Whether a frozen session's program side was still open when the relay released it: the
    // program waited without end.
    bool limitReached() const { return m_limitReached; }
    // Whether the server's side of a frozen session was still open when the relay released
    // it: nobody ended the session at the server.
    bool serverSideLeftOpen() const { return m_serverLeftOpen; }
    // Frozen sessions that are not released yet.
    int frozen() const { return m_frozenCount; }
    // Releases the frozen sessions now, as their limit would (limitReached and
    // serverSideLeftOpen tell the same): a test that has seen the program give up need not
    // wait for a limit set generously for a busy machine.
    void releaseFrozen()
    {
        m_releaseFrozen = true;
        [[maybe_unused]] const auto written = ::write(m_wake[1], "x", 1);
    }
    // How many sessions are waiting now for an answer held back (delayAnswerTo): the statement
    // reached the server, its answer has not yet reached the program.
    int held() const { return m_held; }
    // Lets the answers held back now pass at once, as their delay would: a test that has seen
    // what it waited for during the statement need not wait for a delay set generously.
    void releaseHeld()
    {
        m_releaseHeld = true;
        [[maybe_unused]] const auto written = ::write(m_wake[1], "x", 1);
    }
    // Disarms a cut or drop that has not happened yet.
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed.clear();
        m_after.clear();
        m_freezeLimitMs = 0;
    }
    // How many sessions were ended since cutAfter or dropAnswerTo.
    int cuts() const { return m_cuts; }

    // A server's error answer: its code, SQLSTATE and text.
    struct ServerError
    {
        quint16 code;
        QByteArray sqlState;
        QByteArray text;
    };
    // ER_LOCK_DEADLOCK (also a cluster's certification conflict) and ER_LOCK_WAIT_TIMEOUT.
    static inline const ServerError Deadlock{
        1213, "40001", "Deadlock found when trying to get lock; try restarting transaction"};
    static inline const ServerError LockWaitTimeout{
        1205, "HY000", "Lock wait timeout exceeded; try restarting transaction"};
    // The next `times` statements (of any session) holding `text` (the run of a prepared one,
    // not its prepare) are answered with `error` `delayMs` after they were sent, instead of
    // reaching the server; what follows passes again.
    void answerWithError(const QByteArray &text, const ServerError &error, int times, int delayMs)
    {
        std::lock_guard lock(m_mutex);
        m_errorText = text.toLower();
        m_errorPacket.clear();
        QByteArray payload;
        payload.append(char(0xff));
        payload.append(char(error.code & 0xff));
        payload.append(char(error.code >> 8));
        payload.append('#');
        payload.append(error.sqlState.left(5));
        payload.append(error.text);
        // The answer to a command is the second packet of its sequence.
        m_errorPacket.append(char(payload.size() & 0xff));
        m_errorPacket.append(char((payload.size() >> 8) & 0xff));
        m_errorPacket.append(char((payload.size() >> 16) & 0xff));
        m_errorPacket.append(char(1));
        m_errorPacket.append(payload);
        m_errorsLeft = times;
        m_errorDelayMs = delayMs;
        m_errorsAnswered = 0;
    }
    // How many statements were answered with the error since answerWithError.
    int errorsAnswered() const { return m_errorsAnswered; }

    // The commands the programs sent since the relay began or since resetCommands, by kind.
    // Every one but a close waits for the server's answer: a round trip.
    struct Commands
    {
        int query = 0;   // a text statement (COM_QUERY)
        int prepare = 0; // COM_STMT_PREPARE
        int execute = 0; // the run of a prepared statement (COM_STMT_EXECUTE)
        int reset = 0;   // COM_STMT_RESET, which Qt's driver sends before every run
        int close = 0;   // COM_STMT_CLOSE, not answered
        int other = 0;   // ping, change of database, quit and the rest
        int roundTrips() const { return query + prepare + execute + reset + other; }
        // "12 round trips (8 statements, 1 prepares, ...)": for a failed check's message.
        QString text() const
        {
            return QStringLiteral("%1 round trips (%2 statements, %3 prepares, %4 runs, %5 "
                                  "resets, %6 other)")
                .arg(roundTrips())
                .arg(query)
                .arg(prepare)
                .arg(execute)
                .arg(reset)
                .arg(other);
        }
    };
    Commands commands() const
    {
        std::lock_guard lock(m_countMutex);
        return m_commands;
    }
    void resetCommands()
    {
        std::lock_guard lock(m_countMutex);
        m_commands = {};
    }
    // From now on every packet a program sends reaches the server `ms` later (0: at once). Meant
    // for measuring a road far from the server; not combined with the cuts above.
    void addLatency(int ms) { m_latencyMs = ms; }

private:
    // Ran: the armed statement was sent (the next statement ends the session, after `passing`
    // others); Dropping: the armed statement was sent, its answer ends the session; Cutting: the
    // armed statement was sent, its answer ends the session after `answerLeft` bytes. Prepared,
    // PreparedDrop and PreparedCut: the armed statement was prepared, and its run is what
    // counts.
    // Delaying (PreparedDelay): the answer to the armed statement is held until `answerDue`.
    enum class State {
        Passing,
        Prepared,
        PreparedDrop,
        PreparedCut,
        PreparedDelay,
        Ran,
        Dropping,
        Cutting,
        Delaying
    };
    struct Pair
    {
        int client = -1;
        int server = -1;
        QByteArray pending; // what the client sent that is not a whole packet yet
        State state = State::Passing;
        int passing = 0;        // statements still let through before the cut
        bool preparing = false; // the server's next answer names a prepared statement
        QByteArray prepared;    // its text
        QHash<quint32, QByteArray> statements; // prepared statements by their number
        bool cut = false;                      // ended by a cut of the relay
        qint64 answerLeft = 0;                 // Cutting: bytes of the answer still passed
        // Frozen: nothing passes; released by the relay at `release` at the latest.
        bool frozen = false;
        std::chrono::steady_clock::time_point release;
        // An error answer waiting for its moment (answerWithError).
        QByteArray errorAnswer;
        std::chrono::steady_clock::time_point errorDue;
        // Delaying: what the server answered so far, and when it passes.
        QByteArray heldAnswer;
        int delayMs = 0;
        std::chrono::steady_clock::time_point answerDue;
        // Packets held back by the latency, with the moment each goes on.
        std::deque<std::pair<std::chrono::steady_clock::time_point, QByteArray>> outgoing;
    };

    // What the statement holding the armed text meets: `passing` statements let through before
    // the cut (below 0: the armed one is cut), its answer dropped, cut after `answerBytes`,
    // frozen for `freezeLimitMs` or delayed by `delayMs`.
    struct Arming
    {
        int passing = 0;
        bool drop = false;
        qint64 answerBytes = -1;
        int freezeLimitMs = 0;
        int delayMs = 0;
    };
    void arm(const QByteArray &text, const Arming &how)
    {
        std::lock_guard lock(m_mutex);
        m_armed = text.toLower();
        m_passing = how.passing;
        m_drop = how.drop;
        m_answerBytes = how.answerBytes;
        m_freezeLimitMs = how.freezeLimitMs;
        m_delayMs = how.delayMs;
        m_cuts = 0;
    }

    static sockaddr_un addressOf(const QByteArray &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            qFatal("session relay: socket path too long");
        std::copy(path.begin(), path.end(), address.sun_path);
        return address;
    }
    static bool writeAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    void noteCut()
    {
        if (m_refuseAfterCut)
            m_refusing = true;
        ++m_cuts;
    }
    static void closePair(const Pair &pair)
    {
        ::close(pair.client);
        ::close(pair.server);
    }

    // Client packets: three bytes of length, one of sequence, the payload. A command starts a
    // sequence (0); its first byte says which: a text statement (3), a statement to prepare
    // (0x16) and the run of a prepared one (0x17) are what a statement sends.
    bool forwardClient(Pair &pair)
    {
        while (pair.pending.size() >= 4) {
            const auto byte = [&pair](int i) { return uint(uchar(pair.pending.at(i))); };
            const qsizetype length = byte(0) | byte(1) << 8 | byte(2) << 16;
            if (pair.pending.size() < 4 + length)
                break;
            const QByteArray packet = pair.pending.left(4 + length);
            pair.pending.remove(0, 4 + length);
            const int command = byte(3) == 0 && length > 0 ? int(uchar(packet.at(4))) : -1;
            const bool statement = command == 0x03 || command == 0x16 || command == 0x17;
            if (command >= 0)
                countCommand(command);
            if (statement && pair.state == State::Ran) {
                if (pair.passing == 0) {
                    noteCut();
                    pair.cut = true;
                    return false;
                }
                --pair.passing;
            }
            // A statement prepared earlier runs by its number alone.
            QByteArray text;
            if (command == 0x03 || command == 0x16)
                text = packet.mid(5);
            else if (command == 0x17 && length >= 5)
                text = pair.statements.value(qFromLittleEndian<quint32>(packet.constData() + 5));
            if ((command == 0x03 || command == 0x17) && answeredWithError(pair, text))
                continue;
            if (command == 0x16) {
                pair.preparing = true;
                pair.prepared = text;
            }
            if (command == 0x17 && pair.state == State::Prepared)
                pair.state = State::Ran;
            // The answer to the run of the armed statement is dropped, not that to its prepare.
            if (command == 0x17 && pair.state == State::PreparedDrop)
                pair.state = State::Dropping;
            if (command == 0x17 && pair.state == State::PreparedCut)
                pair.state = State::Cutting;
            if (command == 0x17 && pair.state == State::PreparedDelay)
                startDelay(pair);
            if (!text.isEmpty() && pair.state == State::Passing) {
                std::lock_guard lock(m_mutex);
                const QByteArray lower = text.toLower();
                if (!m_after.isEmpty() && lower.contains(m_after))
                    m_after.clear();
                else if (m_after.isEmpty() && !m_armed.isEmpty() && lower.contains(m_armed)) {
                    m_armed.clear();
                    if (m_freezeLimitMs > 0) {
                        pair.frozen = true;
                        pair.release = std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(m_freezeLimitMs);
                        m_freezeLimitMs = 0;
                        ++m_frozenCount;
                        noteCut();
                        pair.pending.clear();
                        return true;
                    }
                    if (m_passing < 0) {
                        noteCut();
                        pair.cut = true;
                        return false;
                    }
                    pair.passing = m_passing;
                    pair.answerLeft = m_answerBytes;
                    pair.delayMs = m_delayMs;
                    if (m_delayMs > 0 && command == 0x16)
                        pair.state = State::PreparedDelay;
                    else if (m_delayMs > 0)
                        startDelay(pair);
                    else if (m_answerBytes >= 0)
                        pair.state = command == 0x16 ? State::PreparedCut : State::Cutting;
                    else
                        pair.state = command == 0x16
                                         ? (m_drop ? State::PreparedDrop : State::Prepared)
                                     : m_drop ? State::Dropping
                                              : State::Ran;
                }
            }
            if (m_latencyMs > 0 || !pair.outgoing.empty()) {
                const auto due = std::chrono::steady_clock::now() +
                                 std::chrono::milliseconds(m_latencyMs.load());
                pair.outgoing.push_back({due, packet});
                continue;
            }
            if (!writeAll(pair.server, packet.constData(), packet.size()))
                return false;
        }
        return true;
    }

    void countCommand(int command)
    {
        std::lock_guard lock(m_countMutex);
        switch (command) {
        case 0x03:
            ++m_commands.query;
            break;
        case 0x16:
            ++m_commands.prepare;
            break;
        case 0x17:
            ++m_commands.execute;
            break;
        case 0x1a:
            ++m_commands.reset;
            break;
        case 0x19:
            ++m_commands.close;
            break;
        default:
            ++m_commands.other;
            break;
        }
    }

    // Sends what is due of the packets held back by the latency, in the order they came.
    static bool sendDue(Pair &pair)
    {
        const auto now = std::chrono::steady_clock::now();
        while (!pair.outgoing.empty() && pair.outgoing.front().first <= now) {
            const QByteArray &packet = pair.outgoing.front().second;
            if (!writeAll(pair.server, packet.constData(), packet.size()))
                return false;
            pair.outgoing.pop_front();
        }
        return true;
    }

    static void startDelay(Pair &pair)
    {
        pair.state = State::Delaying;
        pair.answerDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(pair.delayMs);
    }

    // Whether the statement is answered with the armed error instead of reaching the server.
    bool answeredWithError(Pair &pair, const QByteArray &text)
    {
        std::lock_guard lock(m_mutex);
        if (m_errorsLeft <= 0 || text.isEmpty() || !text.toLower().contains(m_errorText))
            return false;
        --m_errorsLeft;
        ++m_errorsAnswered;
        pair.errorAnswer = m_errorPacket;
        pair.errorDue =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_errorDelayMs);
        return true;
    }

    // A frozen pair: what comes is read and dropped; a side that closes stays closed; released
    // at its limit. False once it is over.
    bool serveFrozen(Pair &pair, short clientEvents, short serverEvents, bool releaseNow)
    {
        char buffer[65536];
        if (pair.client >= 0 && clientEvents & (POLLIN | POLLHUP | POLLERR) &&
            ::read(pair.client, buffer, sizeof buffer) <= 0) {
            ::close(pair.client);
            pair.client = -1; // the program gave up; the server does not learn it
        }
        if (serverEvents & (POLLIN | POLLHUP | POLLERR) &&
            ::read(pair.server, buffer, sizeof buffer) <= 0) {
            // The server ended the session (a KILL from the program's new session).
            if (pair.client >= 0)
                ::close(pair.client);
            ::close(pair.server);
            --m_frozenCount;
            return false;
        }
        if (!releaseNow && std::chrono::steady_clock::now() < pair.release)
            return true;
        if (pair.client >= 0) {
            m_limitReached = true;
            ::close(pair.client);
        }
        m_serverLeftOpen = true;
        ::close(pair.server);
        --m_frozenCount;
        return false;
    }

    void relay()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            int timeout = -1;
            const auto now = std::chrono::steady_clock::now();
            for (const Pair &pair : m_pairs) {
                fds.push_back({pair.client, POLLIN, 0}); // a closed side (-1) is left out
                fds.push_back({pair.server, POLLIN, 0});
                const bool delaying = pair.state == State::Delaying;
                if (!pair.outgoing.empty()) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          pair.outgoing.front().first - now)
                                          .count();
                    const int wait = int(std::max<long long>(0, left)) + 1;
                    timeout = timeout < 0 ? wait : std::min(timeout, wait);
                }
                if (pair.frozen || !pair.errorAnswer.isEmpty() || delaying) {
                    const auto due = pair.frozen ? pair.release
                                     : delaying  ? pair.answerDue
                                                 : pair.errorDue;
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
                    const int wait = int(std::max<long long>(0, left)) + 1;
                    timeout = timeout < 0 ? wait : std::min(timeout, wait);
                }
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                char wake[64];
                [[maybe_unused]] const auto read = ::read(m_wake[0], wake, sizeof wake);
            }
            const bool releaseNow = m_releaseFrozen.exchange(false);
            if (m_releaseHeld.exchange(false)) {
                for (Pair &pair : m_pairs)
                    if (pair.state == State::Delaying)
                        pair.answerDue = std::chrono::steady_clock::now();
            }
            std::vector<Pair> kept;
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                Pair &pair = m_pairs[i];
                if (pair.frozen) {
                    if (serveFrozen(pair, fds[2 + 2 * i].revents, fds[3 + 2 * i].revents,
                                    releaseNow))
                        kept.push_back(std::move(pair));
                    continue;
                }
                bool open = sendDue(pair);
                char buffer[65536];
                if (open && !pair.errorAnswer.isEmpty() &&
                    std::chrono::steady_clock::now() >= pair.errorDue) {
                    open = writeAll(pair.client, pair.errorAnswer.constData(),
                                    pair.errorAnswer.size());
                    pair.errorAnswer.clear();
                }
                if (open && pair.state == State::Delaying &&
                    std::chrono::steady_clock::now() >= pair.answerDue) {
                    open =
                        writeAll(pair.client, pair.heldAnswer.constData(), pair.heldAnswer.size());
                    pair.heldAnswer.clear();
                    pair.state = State::Passing;
                }
                if (open && fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::read(pair.client, buffer, sizeof buffer);
                    open = n > 0;
                    // The program gave up waiting for the held answer.
                    if (!open && pair.state == State::Delaying)
                        noteCut();
                    if (open) {
                        pair.pending.append(buffer, n);
                        open = forwardClient(pair);
                    }
                }
                if (open && fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    ssize_t n = ::read(pair.server, buffer, sizeof buffer);
                    // The server has answered the armed statement: done there, never told.
                    if (pair.state == State::Dropping) {
                        noteCut();
                        n = 0;
                    }
                    // Part of the answer to the armed statement, then nothing more.
                    if (pair.state == State::Cutting && n > pair.answerLeft) {
                        if (pair.answerLeft > 0)
                            writeAll(pair.client, buffer, pair.answerLeft);
                        noteCut();
                        pair.cut = true;
                        n = 0;
                    } else if (pair.state == State::Cutting) {
                        pair.answerLeft -= n;
                    }
                    // The answer to a prepare: OK (0), then the statement's number.
                    if (pair.preparing && n >= 9 && buffer[4] == 0)
                        pair.statements.insert(qFromLittleEndian<quint32>(buffer + 5),
                                               pair.prepared);
                    pair.preparing = false;
                    if (pair.state == State::Delaying && n > 0)
                        pair.heldAnswer.append(buffer, n);
                    else
                        open = n > 0 && writeAll(pair.client, buffer, n);
                }
                if (open) {
                    kept.push_back(std::move(pair));
                } else if (pair.cut && m_leaveHalfOpen) {
                    ::close(pair.client);
                    m_halfOpen.push_back(pair.server);
                } else {
                    closePair(pair);
                }
            }
            m_pairs = std::move(kept);
            m_held = int(std::count_if(m_pairs.begin(), m_pairs.end(), [](const Pair &pair) {
                return pair.state == State::Delaying;
            }));
            if (fds[1].revents & POLLIN)
                accept();
        }
    }

    void accept()
    {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        if (m_refusing) {
            ::close(client);
            return;
        }
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(m_upstream);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        Pair pair;
        pair.client = client;
        pair.server = server;
        m_pairs.push_back(std::move(pair));
    }

    QTemporaryDir m_dir;
    QByteArray m_upstream;
    QByteArray m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::vector<Pair> m_pairs;   // the relay thread's own
    std::vector<int> m_halfOpen; // server sides of sessions left half-open
    std::mutex m_mutex;
    QByteArray m_armed;
    QByteArray m_after; // what comes first
    int m_passing = 0;
    bool m_drop = false;
    qint64 m_answerBytes = -1; // armed: the answer is cut after these bytes
    std::atomic<int> m_cuts = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_refusing = false;
    std::atomic<bool> m_refuseAfterCut = false;
    std::atomic<bool> m_leaveHalfOpen = false;
    int m_freezeLimitMs = 0; // armed: the next match freezes
    int m_delayMs = 0;       // armed: the next match's answer is held this long
    std::atomic<int> m_frozenCount = 0;
    std::atomic<bool> m_limitReached = false;
    std::atomic<bool> m_serverLeftOpen = false;
    std::atomic<bool> m_releaseFrozen = false;
    std::atomic<int> m_held = 0;
    std::atomic<bool> m_releaseHeld = false;
    QByteArray m_errorText; // armed: statements holding it are answered with m_errorPacket
    QByteArray m_errorPacket;
    int m_errorsLeft = 0;
    int m_errorDelayMs = 0;
    std::atomic<int> m_errorsAnswered = 0;
    mutable std::mutex m_countMutex;
    Commands m_commands;
    std::atomic<int> m_latencyMs = 0;
    std::thread m_thread;
};
