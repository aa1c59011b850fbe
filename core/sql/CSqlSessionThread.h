#pragma once

#include <functional>
#include <memory>

class CSqlConnection;
class QObject;
class QThread;

// A database session on a thread of its own: made, opened, used and closed there, since a
// connection serves only the thread that opened it. Work handed to it (Run) runs there while
// the calling thread waits for it to end: the application's thread in a local event loop that
// holds back the user's input (support/WaitLoop.h), so that its windows repaint and their
// animations move while a statement runs for minutes; any other thread blocked. The wait lasts
// as long as the work, whose statements the session's own answer bound ends at the latest.
class CSqlSessionThread
{
public:
    using Work = std::function<void(CSqlConnection &session)>;

    // Makes the session on its thread and runs `open` there (its parameters, Open, the
    // statements of its set-up); raises what `open` raised.
    explicit CSqlSessionThread(const Work &open);
    // The session closed on its thread, the thread ended.
    ~CSqlSessionThread();
    CSqlSessionThread(const CSqlSessionThread &) = delete;
    CSqlSessionThread &operator=(const CSqlSessionThread &) = delete;

    // Runs the work with the session on its thread; raises what the work raised.
    void Run(const Work &work);

private:
    void onThread(const std::function<void()> &work);
    void end();

    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    // Made, used and deleted on m_thread only.
    std::unique_ptr<CSqlConnection> m_session;
};
