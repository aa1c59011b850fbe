#pragma once

#include "Variant.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDbTable;
class CDriverInfo;
class CStmt;

// A change of one row as the change log records it: the row's key and what happened.
struct CDbRowChange
{
    Variant key;
    int state = 0; // DbRowChange::Inserted, Updated, Deleted
};

// What the registry forwards to the change log of one table object. The change-log module
// implements it and installs its factory (SetDbTableChangeLoggerFactory).
class CDbTableChangeLogger
{
public:
    virtual ~CDbTableChangeLogger() = default;
    // States: DbRowChange::Inserted, Updated, Deleted. For the current row of the table.
    virtual void WriteChange(int state) = 0;
    virtual void CacheChange(int state) = 0;
    // The same for rows given by their keys (rows written many at a time).
    virtual void WriteChanges(const std::vector<CDbRowChange> &changes) = 0;
    virtual void CacheChanges(const std::vector<CDbRowChange> &changes) = 0;
    virtual void FlushCache() = 0;
    virtual void ClearCache() = 0;
    virtual void LogDeletedRows() = 0;
    // The entries kept for the commit, and dropping those from the given one on (a post
    // taken back), or the first ones (sent with a commit found stored after its answer was
    // lost).
    virtual int CachedCount() const { return 0; }
    virtual void DropCachedFrom(int) {}
    virtual void DropCachedBefore(int) {}
};

// What the registry forwards to the archive manager of one table object. The archive module
// implements it and installs its factory (SetDbTableArchiverFactory).
class CDbTableArchiver
{
public:
    virtual ~CDbTableArchiver() = default;
    virtual void ArchiveRow() = 0;
    virtual void RestoreRow() = 0;
    virtual void FlushCache() = 0;
    virtual void ClearCache() = 0;
    // The archive filter statement of the table, or none.
    virtual std::unique_ptr<CStmt> GetArchiveFilterStmt() = 0;
    virtual bool IsArchived(const QString &objectName, const Variant &objectId) = 0;
    // The requests kept for the commit, and dropping the first ones (sent with a commit found
    // stored after its answer was lost).
    virtual int CachedCount() const { return 0; }
    virtual void DropCachedBefore(int) {}
};

using CDbTableChangeLoggerFactory =
    std::function<std::unique_ptr<CDbTableChangeLogger>(CDbTable &table)>;
using CDbTableArchiverFactory = std::function<std::unique_ptr<CDbTableArchiver>(CDbTable &table)>;

// The modules install these once at start; until then a table that is to get a change log or
// an archive manager is only marked for it (CDbTableInstanceItem::changeLogWanted, ...).
void SetDbTableChangeLoggerFactory(CDbTableChangeLoggerFactory factory);
void SetDbTableArchiverFactory(CDbTableArchiverFactory factory);
bool HasDbTableChangeLoggerFactory();
bool HasDbTableArchiverFactory();

// The machine's change-log switches ChangeLogActive and, when that is set, ChangeLogOnlyLocal
// below the maker's key + subKey, read on the first call of the process; every later call
// answers the values read first, whatever sub-key it names. A missing value counts as 0; a
// value that is not a whole number raises VxError (and is read again next time).
bool GetChangeLogSettings(const QString &subKey, bool &onlyLocal);
// Forgets the values read, so that the next call reads them again (tests, a new start).
void ResetChangeLogSettings();

// One registered table object with what the registry attached to it.
struct CDbTableInstanceItem
{
    ~CDbTableInstanceItem()
    {
        archiveMgr.reset();
        changeLog.reset();
    }

    CDbTable *table = nullptr; // not owned
    std::unique_ptr<CDbTableArchiver> archiveMgr;
    std::unique_ptr<CDbTableChangeLogger> changeLog;
    // The decisions taken at registration, also while no factory is installed.
    bool archiveWanted = false;
    bool changeLogWanted = false;
};

// The registry of live table objects. Every table object registers when it gets its table
// name; the registry decides whether it gets an archive manager and a change log, forwards
// the table's write, commit, rollback and archive requests to them, and switches the display
// of archived rows of all live tables at once. A table leaves the registry when it is
// destroyed (the registry watches for that) or unregisters.
//
// Only the thread that owns the table objects uses it.
class CDbTableInstanceMgr : public QObject
{
    Q_OBJECT
public:
    // The description of the connected database, asked whether the server is local.
    using DriverSource = std::function<const CDriverInfo *()>;

    explicit CDbTableInstanceMgr(QObject *owner = nullptr);
    ~CDbTableInstanceMgr() override;

    // Without a source the table's own driver description is asked.
    void SetDriverSource(DriverSource source) { m_driverSource = std::move(source); }

    // The settings sub-key of the change-log switches: "\" + the product name of the version
    // block. The application manager sets it from its version information.
    const QString &RegistrySubKey() const { return m_registrySubKey; }
    void SetRegistrySubKey(const QString &subKey) { m_registrySubKey = subKey; }

    // Ignored for an object that is not a table object or is registered already.
    void RegisterTable(QObject *table);
    // Removes the entry and frees what the registry attached to the table.
    void UnregisterTable(QObject *table);

    bool IsRegistered(const QObject *table) const { return m_byTable.contains(table); }
    int Count() const { return int(m_items.size()); }
    // The entry of the table; none when it is not registered.
    const CDbTableInstanceItem *Item(const QObject *table) const;

    // Each of the following does nothing for a table that is not registered.

    // Through the table's change log: cached while the table's transaction is open (cached
    // true), written at once otherwise. Nothing without change log.
    void LogRowChange(CDbTable *table, int state, bool cached);
    // The same for rows given by their keys.
    void LogRowChanges(CDbTable *table, const std::vector<CDbRowChange> &changes, bool cached);
    // Writes the cached change-log and archive entries inside the commit's server
    // transaction; they stay cached until CommittedTable (the server committed) or
    // RollbackTable drops them, so a commit that fails later can be retried whole.
    void CommitTable(CDbTable *table);
    void CommittedTable(CDbTable *table);
    void RollbackTable(CDbTable *table);
    // The change-log entries the table's transaction keeps; those from `from` on are dropped
    // when the post that cached them is taken back.
    int CachedChangeCount(CDbTable *table);
    void DropCachedChanges(CDbTable *table, int from);
    // The archive requests kept the same way.
    int CachedArchiveCount(CDbTable *table);
    // A commit whose lost answer was found stored: the first change-log entries and archive
    // requests it sent leave the caches; those kept since stay for the next commit.
    void DropSentChanges(CDbTable *table, int changeLog, int archive);
    void LogDeletedRows(CDbTable *table);
    void ArchiveRow(CDbTable *table);
    void RestoreRow(CDbTable *table);
    // The archive manager's statement; `stmt` stays as it was when the table has none.
    void GetArchiveFilterStmt(CDbTable *table, std::unique_ptr<CStmt> &stmt);
    // The archive manager's answer; `archived` stays as it was when either value is Null or
    // the table has no archive manager.
    void IsArchived(CDbTable *table, const QString &objectName, const Variant &objectId,
                    bool &archived);

    // ShowArchivedRows(showArchived, refresh lookups) on every registered table, in
    // registration order. Tables created or destroyed meanwhile are left out.
    void RefreshAllTables(bool showArchived);

private:
    CDbTableInstanceItem *find(const QObject *table) const;
    void clearCaches(CDbTable *table);
    bool wantsChangeLog(CDbTable &table) const;

    QString m_registrySubKey;
    DriverSource m_driverSource;
    // Registration order; the entries keep their address.
    std::vector<std::unique_ptr<CDbTableInstanceItem>> m_items;
    QHash<const QObject *, CDbTableInstanceItem *> m_byTable;
};
