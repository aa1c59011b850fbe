/*
 * Keeps a per-thread cache that lives while at least one VxReadScope exists on the thread. It
 * holds a nesting depth, remembered values by key and parameter maps by user. Constructors and
 * destructors count the depth, and when the outermost scope ends both maps are emptied.
 */
#include "persons/VxReadScope.h"

namespace {

struct ScopedReads
{
    int depth = 0;
    QHash<int, QHash<QString, Variant>> parameters;
    QHash<QString, Variant> values;
};

ScopedReads &scopedReads()
{
    // thread_local gives each thread its own cache, so scopes opened on one thread neither fill
    // nor clear another thread's values.
    thread_local ScopedReads reads;
    return reads;
}

} // namespace

VxReadScope::VxReadScope()
{
    ++scopedReads().depth;
}

VxReadScope::~VxReadScope()
{
    if (--scopedReads().depth == 0)
        Forget();
}

bool VxReadScope::Active()
{
    return scopedReads().depth > 0;
}

Variant VxReadScope::Remembered(const QString &key, const std::function<Variant()> &work)
{
    ScopedReads &reads = scopedReads();
    if (reads.depth == 0)
        return work();
    if (const auto known = reads.values.constFind(key); known != reads.values.constEnd())
        return *known;
    const Variant value = work();
    reads.values.insert(key, value);
    return value;
}

const QHash<QString, Variant> &
VxReadScope::Parameters(int userId, const std::function<QHash<QString, Variant>()> &read)
{
    ScopedReads &reads = scopedReads();
    // The depth is not checked here. An entry stored outside a scope stays until the next Forget()
    // without a prefix.
    auto found = reads.parameters.find(userId);
    if (found == reads.parameters.end())
        found = reads.parameters.insert(userId, read());
    return *found;
}

void VxReadScope::Forget(const QString &keyPrefix)
{
    ScopedReads &reads = scopedReads();
    if (keyPrefix.isEmpty()) {
        reads.parameters.clear();
        reads.values.clear();
        return;
    }
    // A prefix removes only remembered values; parameter maps stay. For example,
    // Forget("IndexCurrencyId/") drops "IndexCurrencyId/7" but no user's parameters.
    reads.values.removeIf([&keyPrefix](const QHash<QString, Variant>::iterator &entry) {
        return entry.key().startsWith(keyPrefix);
    });
}
