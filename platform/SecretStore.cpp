/*
 * Holds the one installed SecretStore of the process behind a mutex. SetSecretStore swaps in a new
 * owner and returns the previous one; CurrentSecretStore hands out a non-owning pointer.
 */
#include "SecretStore.h"

#include <QMutex>

namespace {

QMutex secretStoreMutex;
std::unique_ptr<SecretStore> installedSecretStore;

} // namespace

SecretStore *CurrentSecretStore()
{
    QMutexLocker lock(&secretStoreMutex);
    return installedSecretStore.get();
}

std::unique_ptr<SecretStore> SetSecretStore(std::unique_ptr<SecretStore> store)
{
    QMutexLocker lock(&secretStoreMutex);
    std::swap(installedSecretStore, store);
    return store;
}

QString SecretKeyForLogin(const QString &parameter, const QString &login)
{
    return parameter + u'/' + login;
}
