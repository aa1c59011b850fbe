#pragma once

// A private settings store for one test: the user's and two machine-wide configuration folders
// in a temporary folder, with XDG_CONFIG_HOME and XDG_CONFIG_DIRS pointing at them.

#include "VxScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class VxTestRegistry
{
public:
    VxTestRegistry()
    {
        QDir root(m_dir.path());
        for (const char *sub : {"home", "machine1", "machine2"})
            root.mkpath(QLatin1String(sub) + QLatin1String("/Halvenwerk"));
        m_env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home")));
        m_env.set("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("machine1")) + QLatin1Char(':') +
                                         root.filePath(QStringLiteral("machine2")));
    }

    // The user's file, overriding the machine-wide ones.
    void writeUser(const QByteArray &ini) { write(QStringLiteral("home"), ini); }
    // Machine-wide file 1 (named first in XDG_CONFIG_DIRS, so it wins over 2).
    void writeMachine(int index, const QByteArray &ini)
    {
        write(QStringLiteral("machine%1").arg(index), ini);
    }

private:
    void write(const QString &sub, const QByteArray &ini)
    {
        QFile f(QDir(m_dir.path()).filePath(sub + QStringLiteral("/Halvenwerk/registry.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }

    QTemporaryDir m_dir;
    VxScopedEnv m_env;
};
