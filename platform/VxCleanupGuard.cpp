#include "VxCleanupGuard.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCleanup, "vexaro.cleanup", QtInfoMsg)

void LogCleanupFailure(const QString &what, const QString &error) noexcept
{
    try {
        if (error.isEmpty())
            qCWarning(lcCleanup).noquote() << what << "failed";
        else
            qCWarning(lcCleanup).noquote() << what << "failed:" << error;
    } catch (...) {
        // Logging itself failed (out of memory): nothing is left to tell.
    }
}
