#pragma once

// A MariaDB server of the test's own, in a temporary folder, for a test that stops it and
// starts it again (an outage): the server all tests share is never stopped. Starting one takes
// a while: a test program keeps one for its rows. While the environment it set lives, the
// database fixtures created after it connect to this server. It starts
// scripts/mariadb-test-server.sh of the checkout, VX_SOURCE_DIR (every test program has it).
//
//   VxScopedEnv env;
//   const bool up = VxOwnMariaDbServer::use(m_server, env);
//   QVERIFY2(up, qPrintable(m_server->log()));
//   PersonFormFixture app(VxTestDatabases::MariaDB);
//   ... m_server->stop(); ... m_server->start(); ...

#include "VxScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <memory>

class VxOwnMariaDbServer
{
public:
    VxOwnMariaDbServer() { m_running = run(QStringLiteral("start")); }
    ~VxOwnMariaDbServer() { run(QStringLiteral("stop")); }
    VxOwnMariaDbServer(const VxOwnMariaDbServer &) = delete;
    VxOwnMariaDbServer &operator=(const VxOwnMariaDbServer &) = delete;

    // The server a test program keeps in `server`, started on first use and again after a
    // stop, with the fixtures created while `env` lives connecting to it. False when it does
    // not run (its log() tells why).
    static bool use(std::unique_ptr<VxOwnMariaDbServer> &server, VxScopedEnv &env)
    {
        if (!server)
            server = std::make_unique<VxOwnMariaDbServer>();
        server->connectTestsHere(env);
        return server->running() || server->start();
    }

    bool running() const { return m_running; }
    // The server's socket file.
    QString socket() const { return m_dir.filePath(QStringLiteral("mysqld.sock")); }
    // The database fixtures created while `env` lives use this server.
    void connectTestsHere(VxScopedEnv &env) const
    {
        env.set("VX_TEST_MYSQL_SOCKET", m_dir.filePath(QStringLiteral("mysqld.sock")));
        env.set("VX_TEST_MYSQL_USER", QByteArray("vxtest"));
        env.set("VX_TEST_MYSQL_PASSWORD", QByteArray("vxtest"));
    }
    // Shuts the server down; its sessions are gone. True when it has ended.
    bool stop()
    {
        m_running = false;
        return run(QStringLiteral("stop")) &&
               !QFile::exists(m_dir.filePath(QStringLiteral("mysqld.pid")));
    }
    // Starts the stopped server again on its data.
    bool start() { return m_running = run(QStringLiteral("start")); }
    // The server's error log, for a failure message.
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("error.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                              : QStringLiteral("no server log");
    }

private:
    bool run(const QString &command)
    {
        QProcess script;
        script.start(QStringLiteral("bash"), {QString::fromUtf8(VX_SOURCE_DIR) +
                                                  QStringLiteral("/scripts/mariadb-test-server.sh"),
                                              command, m_dir.path()});
        return script.waitForFinished(180000) && script.exitStatus() == QProcess::NormalExit &&
               script.exitCode() == 0;
    }

    // In memory where the computer has a memory file system with room to spare, as the server
    // all tests share (scripts/test-server.sh): its start and the tests' databases wait for no
    // disk.
    static QString parentFolder()
    {
        const QStorageInfo memory(QStringLiteral("/dev/shm"));
        if (memory.isValid() && memory.isReady() && !memory.isReadOnly() &&
            memory.fileSystemType() == "tmpfs" && memory.bytesAvailable() >= 1024LL * 1024 * 1024)
            return memory.rootPath();
        return QDir::tempPath();
    }

    QTemporaryDir m_dir{parentFolder() + QStringLiteral("/vx-server.XXXXXX")};
    bool m_running = false;
};
