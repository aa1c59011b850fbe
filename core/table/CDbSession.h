#pragma once

#include "support/CNamedRegistry.h"

#include <QString>

#include <functional>
#include <memory>

class CDbTable;
class CDbTableInstanceMgr;
class CDriverInfo;
class CObjectInfoMgr;
class CSqlConnection;
class QThread;

using CDbTableFactory = std::function<std::unique_ptr<CDbTable>()>;
using CDbTableClassRegistry = CNamedRegistry<CDbTableFactory>;

// The table classes of the process (RegisterDbTableClass).
CDbTableClassRegistry &ProcessDbTableClasses();

// What the data layer needs of its surroundings: the connection and the description of its
// driver, the registry of table classes, the object information, whether archived rows are
// hidden, and the registry of live table objects with the change log and the archive manager
// it attaches. Table objects, counters, the change log and the archive ask the session of the
// thread they run on (CDbSession::Current), never the application manager, so the data layer
// works the same in the program, in a library loaded by another program and on a worker thread
// with a connection of its own.
//
// The application manager owns and fills the program's session and makes it the process's
// main session. A worker thread creates its own session over its own connection and installs
// it with CDbSessionScope. Tests create sessions without any configuration file.
//
// A session belongs to the thread that created it; it has no locking.
class CDbSession
{
public:
    CDbSession();
    ~CDbSession();
    CDbSession(const CDbSession &) = delete;
    CDbSession &operator=(const CDbSession &) = delete;

    // The session of the calling thread: the one installed by a CDbSessionScope, else the main
    // session when the caller runs on the main session's thread, else an empty session of the
    // thread (no connection, no driver) so that in-memory tables still work.
    static CDbSession *Current();
    // The process's main session (the application manager's); none clears it.
    static void SetMain(CDbSession *session);
    static CDbSession *Main();

    // Not owned. The driver description changes with every connect.
    void SetConnection(CSqlConnection *connection) { m_connection = connection; }
    void SetDriverInfo(CDriverInfo *driver) { m_driver = driver; }
    CSqlConnection *Connection() const { return m_connection; }
    CDriverInfo *DriverInfo() const { return m_driver; }
    // The description of an open connection; raises VxError otherwise.
    CDriverInfo &RequireDriverInfo() const;
    // The open connection; raises VxError otherwise.
    CSqlConnection &RequireConnection() const;

    // Archived rows are hidden (the start option AppOptArchive). Read by table objects when
    // they are created.
    bool ArchiveOption() const { return m_archiveOption; }
    void SetArchiveOption(bool hideArchived) { m_archiveOption = hideArchived; }
    // Whether the object information is read from the database (otherwise only the driver's
    // foreign keys count).
    bool LoadsObjectInfo() const { return m_loadObjectInfo; }
    void SetLoadsObjectInfo(bool load) { m_loadObjectInfo = load; }
    // The settings sub-key of the change-log switches ("\" + product name).
    void SetRegistrySubKey(const QString &subKey) { m_registrySubKey = subKey; }

    CDbTableClassRegistry &TableClasses() const { return *m_tableClasses; }
    void SetTableClasses(CDbTableClassRegistry &registry) { m_tableClasses = &registry; }

    // Created on the first call; a load that fails is tried again on the next call.
    CObjectInfoMgr *GetObjectInfoMgr();
    // Created on the first call with the change log and the archive manager as the
    // attachments of tables, unless other factories were installed.
    CDbTableInstanceMgr *GetTableInstanceMgr();
    // Frees the object information and the registry of live tables (before the connection
    // they use goes).
    void ReleaseManagers();

private:
    CSqlConnection *m_connection = nullptr;
    CDriverInfo *m_driver = nullptr;
    CDbTableClassRegistry *m_tableClasses;
    QString m_registrySubKey;
    bool m_archiveOption = false;
    bool m_loadObjectInfo = false;
    std::unique_ptr<CObjectInfoMgr> m_objectInfoMgr;
    std::unique_ptr<CDbTableInstanceMgr> m_tableInstanceMgr;
    QThread *m_thread;
};

// Installs a session for the calling thread while it lives; restores the one before.
class CDbSessionScope
{
public:
    explicit CDbSessionScope(CDbSession &session);
    ~CDbSessionScope();
    CDbSessionScope(const CDbSessionScope &) = delete;
    CDbSessionScope &operator=(const CDbSessionScope &) = delete;

private:
    CDbSession *m_previous;
};
