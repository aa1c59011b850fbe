#pragma once

#include "SecretStore.h"

#include <chrono>

// The desktop's keyring through QtKeychain (the Secret Service, or KWallet): entries of the
// service "Quorvel", one per key. There is no fallback to a file: where no keyring answers,
// nothing is read and nothing is kept, so a secret is never stored in the clear.
//
// QtKeychain answers asynchronously. Each call waits for its job in a local event loop that
// holds back user input, at most `timeout`: a keyring service that never answers counts as
// unreachable instead of hanging the program.
class KeychainSecretStore : public SecretStore
{
public:
    static inline const QString ServiceName = QStringLiteral("Quorvel");
    static constexpr std::chrono::milliseconds DefaultTimeout{10000};

    explicit KeychainSecretStore(std::chrono::milliseconds timeout = DefaultTimeout);

    std::optional<QString> Read(const QString &key) override;
    bool Write(const QString &key, const QString &secret) override;

private:
    std::chrono::milliseconds m_timeout;
};
