#include "KeychainSecretStore.h"

#include "support/WaitLoop.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <functional>

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "vexaro.keyring")

// Starts the job and waits for its end; false when it has not ended in time. The job deletes
// itself once it ends, also when the wait has given up on it; `ended` runs only within the wait.
bool runJob(QKeychain::Job *job, std::chrono::milliseconds timeout,
            const std::function<void(QKeychain::Job &)> &ended)
{
    job->setAutoDelete(true);
    // QtKeychain would otherwise keep the secret in a plain settings file where no keyring
    // is reachable.
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    const QMetaObject::Connection connection =
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
            finished = true;
            ended(*done);
            loop.quit();
        });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    ExecWaitLoop(loop);
    QObject::disconnect(connection);
    if (!finished)
        qCWarning(lcKeyring).noquote()
            << "the keyring did not answer within" << timeout.count() << "ms for" << job->key();
    return finished;
}

// The key only: a secret never reaches the log.
void logError(const QKeychain::Job &job)
{
    qCWarning(lcKeyring).noquote()
        << "keyring error" << int(job.error()) << "for" << job.key() << ":" << job.errorString();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

std::optional<QString> KeychainSecretStore::Read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(ServiceName);
    job->setKey(key);
    std::optional<QString> secret;
    runJob(job, m_timeout, [&secret](QKeychain::Job &done) {
        if (done.error() == QKeychain::NoError)
            secret = static_cast<QKeychain::ReadPasswordJob &>(done).textData();
        else if (done.error() != QKeychain::EntryNotFound)
            logError(done);
    });
    return secret;
}

bool KeychainSecretStore::Write(const QString &key, const QString &secret)
{
    bool kept = false;
    if (secret.isEmpty()) {
        auto *job = new QKeychain::DeletePasswordJob(ServiceName);
        job->setKey(key);
        runJob(job, m_timeout, [&kept](QKeychain::Job &done) {
            // No entry to remove is what was asked for.
            kept = done.error() == QKeychain::NoError || done.error() == QKeychain::EntryNotFound;
            if (!kept)
                logError(done);
        });
        return kept;
    }
    auto *job = new QKeychain::WritePasswordJob(ServiceName);
    job->setKey(key);
    job->setTextData(secret);
    runJob(job, m_timeout, [&kept](QKeychain::Job &done) {
        kept = done.error() == QKeychain::NoError;
        if (!kept)
            logError(done);
    });
    return kept;
}
