#pragma once

#include <QString>

#include <memory>
#include <optional>

// The desktop's keyring: secrets the program must not keep in its database (service
// passwords), kept per service and key. The program installs the desktop's store at start;
// without one installed there is no keyring: nothing is read or kept. A secret read here is
// never traced or shown.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The secret of the key; none when no entry exists or the keyring cannot be reached.
    virtual std::optional<QString> Read(const QString &key) = 0;
    // Keeps the secret under the key (an empty secret removes the entry); false when the
    // keyring cannot keep it.
    virtual bool Write(const QString &key, const QString &secret) = 0;
};

// The installed store; none without a keyring.
SecretStore *CurrentSecretStore();
// Installs the store (none: no keyring) and returns the one installed before.
std::unique_ptr<SecretStore> SetSecretStore(std::unique_ptr<SecretStore> store);

// The keyring key of a parameter's secret for a login of the program: "<parameter>/<login>".
QString SecretKeyForLogin(const QString &parameter, const QString &login);
