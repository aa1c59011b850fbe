#include "users/CPasswordHash.h"

#include "VxError.h"
#include "support/TextScrambler.h"

#include <QByteArray>

#include <sodium.h>

namespace {

void requireSodium()
{
    // Safe to call from several threads and more than once.
    if (sodium_init() < 0)
        throw VxError(QStringLiteral("Die Bibliothek für die Passwortprüfung konnte nicht "
                                     "gestartet werden."));
}

// The UTF-8 bytes of a password, wiped when they go out of scope so that no copy of the typed
// password stays behind in freed memory.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Equal texts of any length, compared without an early exit: both sides are reduced to
// fixed-size digests first, and the digests are compared in constant time.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    unsigned char da[crypto_generichash_BYTES];
    unsigned char db[crypto_generichash_BYTES];
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char *>(a.constData()),
                       static_cast<unsigned long long>(a.size()), nullptr, 0);
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char *>(b.constData()),
                       static_cast<unsigned long long>(b.size()), nullptr, 0);
    return sodium_memcmp(da, db, sizeof da) == 0;
}

} // namespace

QString CPasswordHash::Hash(const QString &password)
{
    requireSodium();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw VxError(QStringLiteral("Das Passwort konnte nicht gesichert werden: es steht nicht "
                                     "genug Arbeitsspeicher zur Verfügung."));
    return QString::fromLatin1(out);
}

bool CPasswordHash::IsHash(const QString &stored)
{
    // crypto_pwhash_str_verify reads Argon2i hashes as well as Argon2id ones.
    return stored.startsWith(QLatin1String("$argon2"));
}

CPasswordHash::Result CPasswordHash::Verify(const QString &password, const QString &stored)
{
    requireSodium();
    if (stored.isEmpty())
        return Result::Wrong;

    if (IsHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        // The hash form has a fixed upper length; anything longer is damaged, not a hash.
        if (hash.size() >= crypto_pwhash_STRBYTES)
            return Result::Wrong;
        const SecretBytes secret(password);
        if (crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) != 0)
            return Result::Wrong;
        const int weaker =
            crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                           crypto_pwhash_MEMLIMIT_INTERACTIVE);
        return weaker == 0 ? Result::Valid : Result::NeedsUpgrade;
    }

    // The scrambled form carries its suffix, so it is never empty for a typed password and an
    // empty stored value (handled above) can never log in.
    const QByteArray typed = ScrambleText(password, true).toUtf8();
    const bool same = equalInConstantTime(typed, stored.toUtf8());
    return same ? Result::NeedsUpgrade : Result::Wrong;
}

bool CPasswordHash::IsEmptyPassword(const QString &stored)
{
    return stored.isEmpty() || Verify(QString(), stored) != Result::Wrong;
}

QString CPasswordHash::NewPasswordProblem(const QString &password, const QString &repetition)
{
    if (password.isEmpty())
        return EmptyPasswordText;
    if (password != repetition)
        return RepetitionText;
    return QString();
}

void CPasswordHash::VerifyNothing(const QString &password)
{
    static const QString dummy = Hash(QStringLiteral("keine Anmeldung mit diesem Wert"));
    Verify(password, dummy);
}
