#pragma once

#include "Variant.h"

#include <QHash>
#include <QString>

#include <functional>

// While one lives on the thread (a window being made, an evaluation run), what the rules of the
// program read again and again without it changing meanwhile is read once: the parameters (the
// first one asked for a user reads that user's rows and the global rows of all parameters with
// one statement), the index currency and the balances of deposits. One rule asks the same again
// and again (each contract of nine kinds its parameters, each year the balance of each
// deposit), each question a round trip of its own to a server far away. Whatever the program
// writes that such a value comes from forgets what the scopes hold (Forget), so that it is read
// anew. Scopes nest: the outermost one keeps the values; outside any scope everything is read
// on every call, as before.
class VxReadScope
{
public:
    VxReadScope();
    ~VxReadScope();
    VxReadScope(const VxReadScope &) = delete;
    VxReadScope &operator=(const VxReadScope &) = delete;

    static bool Active();
    // The value under the key: within a scope worked out once by `work`, outside one by `work`
    // on every call.
    static Variant Remembered(const QString &key, const std::function<Variant()> &work);
    // The values of all parameters for the user by name in lower case, read by `read` once per
    // scope; only within a scope.
    static const QHash<QString, Variant> &
    Parameters(int userId, const std::function<QHash<QString, Variant>()> &read);
    // What the scopes of the thread hold is read anew: everything, or the values whose keys
    // begin with the prefix.
    static void Forget(const QString &keyPrefix = QString());
};
