#include "sql/CSqlSessionThread.h"

#include "CSqlConnection.h"
#include "support/Logging.h"
#include "support/WaitLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <exception>

CSqlSessionThread::CSqlSessionThread(const Work &open) : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("vx_session"));
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_thread->start();
    try {
        onThread([this, &open] {
            m_session = std::make_unique<CSqlConnection>();
            open(*m_session);
        });
    } catch (...) {
        end();
        throw;
    }
}

CSqlSessionThread::~CSqlSessionThread()
{
    end();
}

void CSqlSessionThread::Run(const Work &work)
{
    onThread([this, &work] { work(*m_session); });
}

void CSqlSessionThread::onThread(const std::function<void()> &work)
{
    const QCoreApplication *app = QCoreApplication::instance();
    const bool windows = app && QThread::currentThread() == app->thread();
    std::exception_ptr failure;
    QSemaphore done;
    QEventLoop loop;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            // Told before the semaphore lets the caller go on and drop the loop.
            if (windows)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            done.release();
        },
        Qt::QueuedConnection);
    // The loop ends with the work; one that ends earlier (the application quitting) leaves the
    // rest of the wait to the semaphore.
    if (windows)
        ExecWaitLoop(loop);
    done.acquire();
    if (failure)
        std::rethrow_exception(failure);
}

void CSqlSessionThread::end()
{
    if (!m_thread)
        return;
    try {
        onThread([this] { m_session.reset(); });
    } catch (...) {
        qCWarning(lcSql) << "the session of its own thread was not closed cleanly";
    }
    m_thread->quit();
    m_thread->wait();
    // Its thread has ended: nothing runs on it any more.
    delete m_context;
    m_context = nullptr;
    m_thread.reset();
}
