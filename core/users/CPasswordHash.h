#pragma once

#include <QString>

// Users' login passwords as they are stored: a salted, deliberately slow hash (Argon2id with
// libsodium's interactive limits) in the self-describing text form "$argon2id$v=19$m=...".
//
// Databases of earlier versions hold the reversible scrambled form with suffix (TextScrambler.h).
// Such a value still verifies, but only so that the login can replace it by a hash at once:
// Verify reports it as NeedsUpgrade.
class CPasswordHash
{
public:
    enum class Result {
        Wrong,
        Valid,
        // Right password, but stored in the scrambled form or with weaker hash settings than
        // today's; the caller stores Hash(password) in its place.
        NeedsUpgrade,
    };

    // A new hash with a fresh random salt: hashing the same password twice gives two different
    // texts. Raises VxError when the memory for the hash cannot be had.
    static QString Hash(const QString &password);

    // Compares in constant time with respect to the stored value. An empty stored value never
    // matches, whatever was typed.
    static Result Verify(const QString &password, const QString &stored);

    // Whether the stored value is in hash form (as opposed to the scrambled form).
    static bool IsHash(const QString &stored);

    // Whether the stored value lets in whoever types an empty password: an empty value, the
    // scrambled form of an empty password or a hash of the empty text. Such an account is
    // open to anybody who knows its login.
    static bool IsEmptyPassword(const QString &stored);

    // The rules for a new password, the same in the user form and at the login: it must not be
    // empty, and the repetition must match. The German problem text, empty when it will do.
    static QString NewPasswordProblem(const QString &password, const QString &repetition);
    static inline const QString EmptyPasswordText =
        QStringLiteral("Ein leeres Passwort ist nicht zulässig. Bitte geben Sie ein Passwort ein.");
    static inline const QString RepetitionText =
        QStringLiteral("Die beiden Passwörter stimmen nicht überein.");

    // Costs as much time as verifying a real hash and always fails. Used for logins that do
    // not exist, so that the answer time does not tell which logins do.
    static void VerifyNothing(const QString &password);
};
