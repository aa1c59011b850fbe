#include "table/CDbSession.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "support/CVersionInfo.h"
#include "table/CDbTableArchiveMgr.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLog.h"
#include "table/CObjectInfoMgr.h"

#include <QThread>
#include <QThreadStorage>

namespace {

CDbSession *g_mainSession = nullptr;
thread_local CDbSession *t_installed = nullptr;

// The session of a thread that has neither its own nor the main session: no connection. Held
// per thread so that its registry of live tables is only used by that thread.
CDbSession *emptySession()
{
    static QThreadStorage<CDbSession *> sessions;
    if (!sessions.hasLocalData())
        sessions.setLocalData(new CDbSession);
    return sessions.localData();
}

} // namespace

CDbTableClassRegistry &ProcessDbTableClasses()
{
    static CDbTableClassRegistry registry;
    return registry;
}

CDbSession::CDbSession()
    : m_tableClasses(&ProcessDbTableClasses()),
      m_registrySubKey(u'\\' + CVersionInfo().GetProductName()), m_thread(QThread::currentThread())
{
}

CDbSession::~CDbSession()
{
    ReleaseManagers();
    if (g_mainSession == this)
        g_mainSession = nullptr;
}

CDbSession *CDbSession::Current()
{
    if (t_installed)
        return t_installed;
    if (g_mainSession && g_mainSession->m_thread == QThread::currentThread())
        return g_mainSession;
    return emptySession();
}

void CDbSession::SetMain(CDbSession *session)
{
    g_mainSession = session;
}

CDbSession *CDbSession::Main()
{
    return g_mainSession;
}

CDriverInfo &CDbSession::RequireDriverInfo() const
{
    if (!m_driver || !m_connection || !m_connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    return *m_driver;
}

CSqlConnection &CDbSession::RequireConnection() const
{
    if (!m_connection || !m_connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    return *m_connection;
}

CObjectInfoMgr *CDbSession::GetObjectInfoMgr()
{
    if (!m_objectInfoMgr) {
        // Kept only once loaded, so that a failed load is tried again on the next request.
        auto mgr = std::make_unique<CObjectInfoMgr>([this] { return m_driver; });
        if (!m_archiveOption)
            mgr->SetOption(CObjectInfoMgr::OptShowArchived);
        mgr->LoadObjectInfos(m_loadObjectInfo);
        m_objectInfoMgr = std::move(mgr);
    }
    return m_objectInfoMgr.get();
}

CDbTableInstanceMgr *CDbSession::GetTableInstanceMgr()
{
    if (!m_tableInstanceMgr) {
        // The change log and the archive manager, unless another one was installed before.
        if (!HasDbTableChangeLoggerFactory())
            RegisterDbTableLog();
        if (!HasDbTableArchiverFactory())
            RegisterDbTableArchiveMgr();
        m_tableInstanceMgr = std::make_unique<CDbTableInstanceMgr>();
        m_tableInstanceMgr->SetRegistrySubKey(m_registrySubKey);
        m_tableInstanceMgr->SetDriverSource([this] { return m_driver; });
    }
    return m_tableInstanceMgr.get();
}

void CDbSession::ReleaseManagers()
{
    // The registry first: the change logs and archive managers it holds may still ask for
    // the object information while they go.
    m_tableInstanceMgr.reset();
    m_objectInfoMgr.reset();
}

CDbSessionScope::CDbSessionScope(CDbSession &session) : m_previous(t_installed)
{
    t_installed = &session;
}

CDbSessionScope::~CDbSessionScope()
{
    t_installed = m_previous;
}
