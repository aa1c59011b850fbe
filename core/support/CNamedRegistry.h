#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The registries of things the program finds by name: table classes, form classes, driver
// descriptions, schema modules and rights components. Every module registers its entries with
// explicit calls at start; nothing registers itself through static initialisers, so the linker
// cannot drop a registration.
//
// One case rule for all of them: names compare without regard to letter case, as class names
// did on the platform the program comes from. The spelling of the first registration is kept
// and reported (Names, Spelling); a later registration of the same name replaces the value but
// keeps the entry's place in the registration order. An empty name is never registered.
//
// Worker threads (the attachment sweeper) read registries while the main thread may still
// register, so every access takes the registry's lock; values are returned as copies.
template <class T> class CNamedRegistry
{
public:
    // False for an empty name.
    bool Register(const QString &name, T value)
    {
        if (name.isEmpty())
            return false;
        QMutexLocker lock(&m_mutex);
        const QString key = name.toLower();
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_entries[*it].second = std::move(value);
            return true;
        }
        m_index.insert(key, int(m_entries.size()));
        m_entries.append({name, std::move(value)});
        return true;
    }

    bool Remove(const QString &name)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_index.constFind(name.toLower());
        if (it == m_index.constEnd())
            return false;
        m_entries.removeAt(*it);
        rebuildIndex();
        return true;
    }

    bool Contains(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        return !name.isEmpty() && m_index.contains(name.toLower());
    }

    std::optional<T> Find(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_index.constFind(name.toLower());
        if (it == m_index.constEnd())
            return std::nullopt;
        return m_entries.at(*it).second;
    }

    // The spelling the name was first registered with; empty when it is not registered.
    QString Spelling(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_index.constFind(name.toLower());
        return it == m_index.constEnd() ? QString() : m_entries.at(*it).first;
    }

    // In registration order.
    QStringList Names() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList names;
        names.reserve(m_entries.size());
        for (const auto &entry : m_entries)
            names << entry.first;
        return names;
    }

    // In registration order.
    QList<T> Values() const
    {
        QMutexLocker lock(&m_mutex);
        QList<T> values;
        values.reserve(m_entries.size());
        for (const auto &entry : m_entries)
            values << entry.second;
        return values;
    }

    int Count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_entries.size());
    }

    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
        m_index.clear();
    }

private:
    void rebuildIndex()
    {
        m_index.clear();
        for (int i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries.at(i).first.toLower(), i);
    }

    mutable QMutex m_mutex;
    QList<std::pair<QString, T>> m_entries;
    QHash<QString, int> m_index;
};
