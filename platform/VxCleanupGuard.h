#pragma once

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// Logs a cleanup that raised: `what` names the cleanup, `error` is the exception's text.
void LogCleanupFailure(const QString &what, const QString &error) noexcept;

// Runs a cleanup that must not raise (a rollback step, a scope's restore): an exception from
// it is logged as a warning with its text and swallowed. A cleanup runs while a failure may be
// unwinding or from a destructor; raising there would end the program with std::terminate and
// every open window's input with it, so the failure that is shown stays the one being unwound.
template <typename Cleanup> void RunCleanup(const QString &what, Cleanup &&cleanup) noexcept
{
    try {
        std::forward<Cleanup>(cleanup)();
    } catch (const std::exception &error) {
        // VxError's what() is its German message in UTF-8.
        LogCleanupFailure(what, QString::fromUtf8(error.what()));
    } catch (...) {
        LogCleanupFailure(what, QString());
    }
}

// The scope guard for cleanups that may reach the database or a data set (cursor moves,
// EnableControls, re-reads of details): like qScopeGuard, but its destructor never raises.
template <typename Cleanup> class [[nodiscard]] VxCleanupGuard
{
public:
    explicit VxCleanupGuard(Cleanup cleanup) : m_cleanup(std::move(cleanup)) {}
    VxCleanupGuard(const VxCleanupGuard &) = delete;
    VxCleanupGuard &operator=(const VxCleanupGuard &) = delete;
    ~VxCleanupGuard()
    {
        if (m_active)
            RunCleanup(QStringLiteral("a cleanup at the end of a scope"), m_cleanup);
    }

    void dismiss() noexcept { m_active = false; }

private:
    Cleanup m_cleanup;
    bool m_active = true;
};

template <typename Cleanup>
[[nodiscard]] VxCleanupGuard<std::decay_t<Cleanup>> MakeCleanupGuard(Cleanup &&cleanup)
{
    return VxCleanupGuard<std::decay_t<Cleanup>>(std::forward<Cleanup>(cleanup));
}
