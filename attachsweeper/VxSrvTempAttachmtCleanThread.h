#pragma once

#include "SweeperSettings.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class VxPersNotizAnhangTemp;

// A trace line on the standard error output (systemd's journal keeps it).
void SweeperTrace(const QString &message);

// The sweeper's worker, on the program's one thread and event loop: after the initial wait,
// and then after every pass wait, a pass restricts the temporary-attachment rows to this
// computer and, waiting before each row, deletes each row's file (confined to the permitted
// folders) and then the row. Every wait is a timer, so a stop ends a wait at once; a row is
// one step of the loop and always finished. A pause holds the worker at its next wait.
//
// Creating it connects to the first configured database (the configuration folder of the
// settings) and raises VxError when that fails; without a configuration folder it works on the
// connection of the process's application manager as it stands (benchmarks). A configuration
// folder without config/hwConfig.ini is traced, naming the file, and the worker sweeps nothing
// (it never connects) until the service is started again. A database error
// of a later pass is traced; the next pass connects anew and tries again.
class VxSrvTempAttachmtCleanThread : public QObject
{
    Q_OBJECT
public:
    explicit VxSrvTempAttachmtCleanThread(const SweeperSettings &settings,
                                          QObject *parent = nullptr);
    ~VxSrvTempAttachmtCleanThread() override;

    void Execute();
    // Ends the current wait at once, or the current row's step first; emits finished.
    void Terminate();
    void Suspend();
    void Resume();
    // Restricts the table to the rows of this computer and reopens it. Raises VxError.
    void RestrictToThisComputer();

signals:
    void finished();
    // After every pass, before its wait.
    void passFinished();

private:
    void wait(double seconds, std::function<void()> next);
    void timerDone();
    void startPass();
    void sweepRow();
    void endPass();

    SweeperSettings m_settings;
    std::unique_ptr<VxPersNotizAnhangTemp> m_table;
    QTimer m_timer;
    std::function<void()> m_next;
    int m_row = 0;
    bool m_paused = false;
    bool m_held = false;
    bool m_terminated = false;
    bool m_broken = false;
    bool m_ownsManager = false;
    // The configuration file the settings' folder lacks; empty when it is there.
    QString m_missingConfig;
};

// The service: its name and display name, and the handlers the service manager's requests
// reach. A start while a worker is held only resumes it; a stop ends the worker and, with it,
// the process's event loop.
class TSrvVxDelTempAttachment : public QObject
{
    Q_OBJECT
public:
    static inline const QString ServiceName = QStringLiteral("SrvVxDelTempAttachment");
    static inline const QString DisplayName = QStringLiteral("Vx - Delete temp. Attachments");

    explicit TSrvVxDelTempAttachment(const SweeperSettings &settings, QObject *parent = nullptr);
    ~TSrvVxDelTempAttachment() override;

    // Raises VxError when the worker cannot connect.
    void ServiceStart();
    void ServiceStop();
    void ServicePause();
    void ServiceContinue();
    void ServiceShutdown();

signals:
    void stopped();

private:
    SweeperSettings m_settings;
    VxSrvTempAttachmtCleanThread *m_worker = nullptr;
};
