#pragma once

// Sets or removes environment variables for the lifetime of the object and puts the previous
// values back afterwards, so one test's folders do not leak into the next.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QTemporaryDir>

#include <optional>
#include <utility>

class VxScopedEnv
{
public:
    VxScopedEnv() = default;
    VxScopedEnv(const VxScopedEnv &) = delete;
    VxScopedEnv &operator=(const VxScopedEnv &) = delete;
    ~VxScopedEnv()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    // A null value removes the variable.
    void set(const char *name, const QByteArray &value)
    {
        save(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    void set(const char *name, const QString &value)
    {
        set(name, value.isNull() ? QByteArray() : value.toLocal8Bit());
    }
    void unset(const char *name) { set(name, QByteArray()); }

private:
    void save(const char *name)
    {
        std::optional<QByteArray> old;
        if (qEnvironmentVariableIsSet(name))
            old = qgetenv(name);
        m_saved.append({QByteArray(name), std::move(old)});
    }

    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// A home folder of the test's own with an empty "Documents" folder in it, which is the user's
// documents folder (QStandardPaths::DocumentsLocation) while the object lives.
class VxScopedDocumentsFolder
{
public:
    VxScopedDocumentsFolder()
    {
        m_env.set("HOME", m_home.path());
        m_env.unset("XDG_CONFIG_HOME");
        m_env.unset("XDG_DOCUMENTS_DIR");
        QDir().mkpath(path());
    }
    // The documents folder, absolute.
    QString path() const
    {
        return QDir(m_home.path()).absoluteFilePath(QStringLiteral("Documents"));
    }

private:
    QTemporaryDir m_home;
    VxScopedEnv m_env;
};
