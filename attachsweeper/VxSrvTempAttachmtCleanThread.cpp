/*
 * Implements the sweeper's worker and the service around it. The worker runs as a chain of steps
 * on one single-shot timer: wait stores the next step in m_next and arms the timer, and timerDone
 * runs that step unless the worker is paused or terminated. Execute starts the chain, startPass
 * opens and restricts the table, sweepRow handles one row per wait, and endPass schedules the next
 * startPass. The service creates the worker on its first start and forwards pause, continue and
 * stop to it.
 */
#include "VxSrvTempAttachmtCleanThread.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersNotiz.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

void SweeperTrace(const QString &message)
{
    // Flushed at once, so the line is out even if the process ends abruptly afterwards.
    const QByteArray line =
        (QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// --- worker -------------------------------------------------------------------------------------

VxSrvTempAttachmtCleanThread::VxSrvTempAttachmtCleanThread(const SweeperSettings &settings,
                                                           QObject *parent)
    : QObject(parent), m_settings(settings)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &VxSrvTempAttachmtCleanThread::timerDone);
    CAppManager *app = nullptr;
    if (settings.configDir.isEmpty()) {
        app = GetAppManager();
    } else if (const QString configFile =
                   QDir(settings.configDir).filePath(CAppManager::ConfigFileName);
               !QFileInfo::exists(configFile)) {
        // Without its configuration the manager would work on an embedded database of its own,
        // where no attachment of the office is recorded: the sweeper would run and never find
        // anything.
        m_missingConfig = configFile;
        SweeperTrace(QStringLiteral("Keine Datenbank eingestellt: die Datei „%1“ gibt es nicht. "
                                    "Es wird nichts gelöscht. Bitte tragen Sie unter ConfigDir "
                                    "in „%2“ den Ordner ein, der den Ordner „config“ mit "
                                    "hwConfig.ini und hwConnection.ini enthält, und starten Sie "
                                    "den Dienst neu.")
                         .arg(QDir::toNativeSeparators(configFile),
                              QDir::toNativeSeparators(settings.fileName)));
        // Construction still succeeds; m_missingConfig being set turns Execute into a no-op.
        return;
    } else {
        app = GetAppManager(settings.configDir);
        // Makes the destructor free the manager; a manager taken as it stands is left alone.
        m_ownsManager = true;
        app->Start(AppOptNoLogin | AppOptUsers | AppOptOpenUsers, 1);
    }
    // The throw leaves ServiceStart's make_unique without a worker, so m_worker stays null and a
    // later start tries again.
    if (!app->Connection() || !app->Connection()->IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht zustande gekommen."));
}

VxSrvTempAttachmtCleanThread::~VxSrvTempAttachmtCleanThread()
{
    // The table is released before the manager is freed.
    m_table.reset();
    if (m_ownsManager)
        FreeAppManager();
}

void VxSrvTempAttachmtCleanThread::Execute()
{
    if (!m_missingConfig.isEmpty())
        return;
    if (m_settings.folders.isEmpty()) {
        SweeperTrace(QStringLiteral("Kein Ordner zum Löschen eingestellt: es wird nichts "
                                    "gelöscht."));
        return;
    }
    // The first pass comes after both waits: with the defaults, 5 + 60 = 65 seconds.
    wait(m_settings.initialWait, [this] { wait(m_settings.passWait, [this] { startPass(); }); });
}

void VxSrvTempAttachmtCleanThread::Terminate()
{
    if (m_terminated)
        return;
    // From here wait and timerDone do nothing, so a row step already running finishes without
    // arming another wait.
    m_terminated = true;
    m_timer.stop();
    m_next = nullptr;
    SweeperTrace(QStringLiteral("Beendet."));
    emit finished();
}

void VxSrvTempAttachmtCleanThread::Suspend()
{
    if (m_paused)
        return;
    // Only sets the flag; a running timer keeps running and is held in timerDone when it fires.
    m_paused = true;
    SweeperTrace(QStringLiteral("Angehalten (beim nächsten Warten)."));
}

void VxSrvTempAttachmtCleanThread::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    SweeperTrace(QStringLiteral("Fortgesetzt."));
    // m_held is set only if a wait ended during the pause. Paused 10 s into a 60 s wait and
    // resumed at 100 s, the pass runs at once; resumed at 30 s, the timer simply fires at 60 s.
    if (m_held) {
        m_held = false;
        m_timer.start(0);
    }
}

void VxSrvTempAttachmtCleanThread::wait(double seconds, std::function<void()> next)
{
    if (m_terminated)
        return;
    // Replaces any earlier step, so at most one step is ever pending.
    m_next = std::move(next);
    if (m_paused) {
        m_held = true;
        return;
    }
    // Truncated to milliseconds: 1.5 gives 1500, and 0.0004 gives 0, an immediate timeout.
    m_timer.start(int(seconds * 1000));
}

void VxSrvTempAttachmtCleanThread::timerDone()
{
    if (m_terminated || !m_next)
        return;
    if (m_paused) {
        m_held = true;
        return;
    }
    // Moved out and cleared before the call, because the step usually calls wait, which stores a
    // new m_next.
    std::function<void()> next = std::move(m_next);
    m_next = nullptr;
    next();
}

void VxSrvTempAttachmtCleanThread::RestrictToThisComputer()
{
    if (!m_table)
        return;
    // Cleared first so that repeated passes do not pile up host-name conditions.
    m_table->ClearConditions();
    CStmt &stmt = *m_table->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_HostName"), GetLocalHostName());
    stmt.AddCondition(PersonsSchema::PersNotizAnhangTempComp, QStringLiteral("="),
                      QStringLiteral("Val_HostName"));
    m_table->Reopen();
}

void VxSrvTempAttachmtCleanThread::startPass()
{
    try {
        // After a failed pass the table is discarded and the connection reopened before anything
        // is read.
        if (m_broken) {
            // The connection may be gone with the error: open it anew.
            m_table.reset();
            CSqlConnection *connection = GetAppManager()->Connection();
            if (connection->IsConnected())
                connection->Close();
            connection->Open();
        }
        // Made at the first pass: a table that cannot be read is a pass's error, not the
        // start's.
        if (!m_table)
            m_table = std::make_unique<VxPersNotizAnhangTemp>();
        RestrictToThisComputer();
        if (m_broken)
            SweeperTrace(QStringLiteral("Die Datenbank ist wieder erreichbar."));
        m_broken = false;
    } catch (const VxError &error) {
        SweeperTrace(QStringLiteral("Fehler beim Lesen der temporären Anhänge: %1 – neuer "
                                    "Versuch im nächsten Durchlauf.")
                         .arg(error.message()));
        // The next pass reconnects; endPass still schedules it after passWait.
        m_broken = true;
        endPass();
        return;
    }
    // Record numbers start at 1.
    m_row = 1;
    if (m_table->RecordCount() == 0) {
        endPass();
        return;
    }
    wait(m_settings.rowWait, [this] { sweepRow(); });
}

void VxSrvTempAttachmtCleanThread::sweepRow()
{
    // A missing table or a row past the end, judged on the current RecordCount, ends the pass.
    if (!m_table || m_row > m_table->RecordCount()) {
        endPass();
        return;
    }
    m_table->SetRecNo(m_row);
    const QString path = m_table->GetPath();
    QString reason;
    // m_row advances only for a kept row; after a deletion the same number is swept again.
    if (m_table->SweepTempAttachmentRow(m_settings.folders, &reason)) {
        SweeperTrace(QStringLiteral("Gelöscht: %1").arg(path));
    } else {
        SweeperTrace(QStringLiteral("Behalten: %1 (%2)").arg(path, reason));
        ++m_row;
    }
    if (m_row > m_table->RecordCount())
        endPass();
    else
        wait(m_settings.rowWait, [this] { sweepRow(); });
}

void VxSrvTempAttachmtCleanThread::endPass()
{
    emit passFinished();
    wait(m_settings.passWait, [this] { startPass(); });
}

// --- service ------------------------------------------------------------------------------------

TSrvVxDelTempAttachment::TSrvVxDelTempAttachment(const SweeperSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

TSrvVxDelTempAttachment::~TSrvVxDelTempAttachment()
{
    delete m_worker;
}

void TSrvVxDelTempAttachment::ServiceStart()
{
    if (m_worker) {
        m_worker->Resume();
        return;
    }
    // If the constructor throws, m_worker stays null.
    auto worker = std::make_unique<VxSrvTempAttachmtCleanThread>(m_settings);
    m_worker = worker.release();
    // Queued, so stopped arrives only after Terminate has returned.
    connect(m_worker, &VxSrvTempAttachmtCleanThread::finished, this,
            &TSrvVxDelTempAttachment::stopped, Qt::QueuedConnection);
    SweeperTrace(QStringLiteral("%1 (%2) gestartet.").arg(DisplayName, ServiceName));
    m_worker->Execute();
}

void TSrvVxDelTempAttachment::ServiceStop()
{
    if (m_worker)
        m_worker->Terminate();
    else
        emit stopped();
}

void TSrvVxDelTempAttachment::ServicePause()
{
    if (m_worker)
        m_worker->Suspend();
}

void TSrvVxDelTempAttachment::ServiceContinue()
{
    if (m_worker)
        m_worker->Resume();
}

void TSrvVxDelTempAttachment::ServiceShutdown()
{
    ServiceStop();
}
