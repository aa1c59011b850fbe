/*
 * Keeps a registry of live table objects and gives each one an archive manager and a change logger
 * when it registers. Both helpers are built by factories shared across the process. The registry
 * then routes each table's logging, commit, rollback and archive calls to whichever helpers it
 * has. The factories and the cached change-log switches live in function-local statics that every
 * manager shares. Entries are owned by m_items in registration order and looked up through
 * m_byTable. Registering lists an entry before its helpers exist, and unregistering removes it
 * from both containers before freeing it.
 */
#include "table/CDbTableInstanceMgr.h"

#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "support/CRegistryManager.h"
#include "support/CVersionInfo.h"
#include "table/CDbTable.h"

#include <optional>

namespace {

CDbTableChangeLoggerFactory &changeLoggerFactory()
{
    // An empty std::function here means no factory is installed, which
    // HasDbTableChangeLoggerFactory reports as false.
    static CDbTableChangeLoggerFactory factory;
    return factory;
}

CDbTableArchiverFactory &archiverFactory()
{
    static CDbTableArchiverFactory factory;
    return factory;
}

struct ChangeLogSettings
{
    bool active = false;
    bool onlyLocal = false;
};

// An empty optional means not read yet. If readSwitch throws, the value is never assigned, so the
// next call reads the registry again.
std::optional<ChangeLogSettings> &changeLogSettings()
{
    static std::optional<ChangeLogSettings> settings;
    return settings;
}

int readSwitch(const CRegistryManager &registry, const QString &name)
{
    // A missing or blank value counts as 0, and " 1 " trims to 1. Any text that toInt rejects
    // throws VxError with the name and text.
    const QString text = registry.ReadValue(name).toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw VxError(QStringLiteral("Der Registrierungswert %1 ist keine ganze Zahl: '%2'.")
                          .arg(name, text));
    return value;
}

} // namespace

void SetDbTableChangeLoggerFactory(CDbTableChangeLoggerFactory factory)
{
    changeLoggerFactory() = std::move(factory);
}

void SetDbTableArchiverFactory(CDbTableArchiverFactory factory)
{
    archiverFactory() = std::move(factory);
}

bool HasDbTableChangeLoggerFactory()
{
    return bool(changeLoggerFactory());
}

bool HasDbTableArchiverFactory()
{
    return bool(archiverFactory());
}

bool GetChangeLogSettings(const QString &subKey, bool &onlyLocal)
{
    auto &settings = changeLogSettings();
    if (!settings) {
        CRegistryManager registry(subKey, false, true);
        ChangeLogSettings read;
        read.active = readSwitch(registry, QStringLiteral("ChangeLogActive")) != 0;
        // ChangeLogOnlyLocal is only read when the log is active; otherwise onlyLocal keeps its
        // default of false.
        if (read.active)
            read.onlyLocal = readSwitch(registry, QStringLiteral("ChangeLogOnlyLocal")) != 0;
        settings = read;
    }
    // Every later call answers these first values, whatever subKey it passes.
    onlyLocal = settings->onlyLocal;
    return settings->active;
}

void ResetChangeLogSettings()
{
    changeLogSettings().reset();
}

// The sub-key is a backslash followed by the product name, so a product named X reads its switches
// below "\X".
CDbTableInstanceMgr::CDbTableInstanceMgr(QObject *owner)
    : QObject(owner), m_registrySubKey(u'\\' + CVersionInfo().GetProductName())
{
}

// What the entries own may own table objects of its own (the change log's table), which
// unregister while they go: the lists are emptied before anything is freed.
CDbTableInstanceMgr::~CDbTableInstanceMgr()
{
    // Both containers are emptied first, so tables that helpers free while dying find no entry.
    // The disconnect stops their destroyed signal from reaching UnregisterTable. m_items is
    // cleared explicitly because a moved-from vector's state is not guaranteed.
    auto items = std::move(m_items);
    m_items.clear();
    m_byTable.clear();
    for (const auto &item : items)
        disconnect(item->table, nullptr, this, nullptr);
    items.clear();
}

CDbTableInstanceItem *CDbTableInstanceMgr::find(const QObject *table) const
{
    // A null table returns null without a hash lookup.
    return table ? m_byTable.value(table, nullptr) : nullptr;
}

const CDbTableInstanceItem *CDbTableInstanceMgr::Item(const QObject *table) const
{
    return find(table);
}

bool CDbTableInstanceMgr::wantsChangeLog(CDbTable &table) const
{
    if (!table.ChangeLogEnabled())
        return false;
    bool onlyLocal = false;
    if (!GetChangeLogSettings(m_registrySubKey, onlyLocal))
        return false;
    // When the change log is active for all servers, the driver is never consulted.
    if (!onlyLocal)
        return true;
    // Without a driver description nobody can tell that the server is local.
    const CDriverInfo *driver = m_driverSource ? m_driverSource() : table.Driver();
    return driver && driver->IsLocalServer();
}

void CDbTableInstanceMgr::RegisterTable(QObject *object)
{
    CDbTable *table = qobject_cast<CDbTable *>(object);
    // A duplicate is ignored, so the destroyed connection is made only once per table.
    if (!table || m_byTable.contains(table))
        return;

    auto item = std::make_unique<CDbTableInstanceItem>();
    item->table = table;
    item->archiveWanted = table->ArchiveEnabled();
    item->changeLogWanted = wantsChangeLog(*table);

    // The entry is listed before its helpers are made: a helper may create and register
    // table objects of its own, and this table must count as registered meanwhile.
    CDbTableInstanceItem *entry = item.get();
    m_items.push_back(std::move(item));
    m_byTable.insert(table, entry);
    // The lambda captures this. UnregisterTable and the destructor disconnect it before the entry
    // goes.
    connect(table, &QObject::destroyed, this, [this](QObject *gone) { UnregisterTable(gone); });
    try {
        // Without an installed factory, the wanted flags stay set but no helper is made.
        if (entry->archiveWanted && archiverFactory())
            entry->archiveMgr = archiverFactory()(*table);
        if (entry->changeLogWanted && changeLoggerFactory())
            entry->changeLog = changeLoggerFactory()(*table);
    } catch (...) {
        // Frees the entry and any helper already built, then rethrows, so a half-registered table
        // never stays listed.
        UnregisterTable(table);
        throw;
    }
}

void CDbTableInstanceMgr::UnregisterTable(QObject *table)
{
    CDbTableInstanceItem *entry = find(table);
    if (!entry)
        return;
    // The hash entry goes first, so a re-entrant unregister of the same table from a helper's
    // destruction returns at find.
    m_byTable.remove(table);
    std::unique_ptr<CDbTableInstanceItem> item;
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == entry) {
            item = std::move(*it);
            m_items.erase(it);
            break;
        }
    }
    // Stops a later destroyed signal from calling back for a table that is already gone from the
    // lists.
    disconnect(table, nullptr, this, nullptr);
    // Freed last: see the destructor.
    item.reset();
}

void CDbTableInstanceMgr::LogRowChange(CDbTable *table, int state, bool cached)
{
    CDbTableInstanceItem *entry = find(table);
    if (!entry || !entry->changeLog)
        return;
    // Cached changes wait for CommitTable to flush them; uncached ones go straight to the logger.
    if (cached)
        entry->changeLog->CacheChange(state);
    else
        entry->changeLog->WriteChange(state);
}

void CDbTableInstanceMgr::LogRowChanges(CDbTable *table, const std::vector<CDbRowChange> &changes,
                                        bool cached)
{
    CDbTableInstanceItem *entry = find(table);
    // An empty change list reaches neither WriteChanges nor CacheChanges.
    if (!entry || !entry->changeLog || changes.empty())
        return;
    if (cached)
        entry->changeLog->CacheChanges(changes);
    else
        entry->changeLog->WriteChanges(changes);
}

void CDbTableInstanceMgr::CommitTable(CDbTable *table)
{
    CDbTableInstanceItem *entry = find(table);
    if (!entry)
        return;
    // Flushing writes the cached entries without clearing them. The change log is flushed before
    // the archive.
    if (entry->changeLog)
        entry->changeLog->FlushCache();
    if (entry->archiveMgr)
        entry->archiveMgr->FlushCache();
}

int CDbTableInstanceMgr::CachedChangeCount(CDbTable *table)
{
    const CDbTableInstanceItem *entry = find(table);
    // Without an entry or a change log the count is 0, so a caller can store it and later pass it
    // to DropCachedChanges unchanged.
    return entry && entry->changeLog ? entry->changeLog->CachedCount() : 0;
}

void CDbTableInstanceMgr::DropCachedChanges(CDbTable *table, int from)
{
    CDbTableInstanceItem *entry = find(table);
    if (entry && entry->changeLog)
        entry->changeLog->DropCachedFrom(from);
}

int CDbTableInstanceMgr::CachedArchiveCount(CDbTable *table)
{
    const CDbTableInstanceItem *entry = find(table);
    return entry && entry->archiveMgr ? entry->archiveMgr->CachedCount() : 0;
}

// The two counts are taken separately because the change log and archive caches grow
// independently. For example, 3 and 1 drop the first three change-log entries and the first
// archive request.
void CDbTableInstanceMgr::DropSentChanges(CDbTable *table, int changeLog, int archive)
{
    CDbTableInstanceItem *entry = find(table);
    if (!entry)
        return;
    if (entry->changeLog)
        entry->changeLog->DropCachedBefore(changeLog);
    if (entry->archiveMgr)
        entry->archiveMgr->DropCachedBefore(archive);
}

void CDbTableInstanceMgr::CommittedTable(CDbTable *table)
{
    // A successful commit and a rollback both discard the caches the same way through clearCaches.
    clearCaches(table);
}

void CDbTableInstanceMgr::RollbackTable(CDbTable *table)
{
    clearCaches(table);
}

void CDbTableInstanceMgr::clearCaches(CDbTable *table)
{
    CDbTableInstanceItem *entry = find(table);
    if (!entry)
        return;
    if (entry->changeLog)
        entry->changeLog->ClearCache();
    if (entry->archiveMgr)
        entry->archiveMgr->ClearCache();
}

void CDbTableInstanceMgr::LogDeletedRows(CDbTable *table)
{
    CDbTableInstanceItem *entry = find(table);
    if (entry && entry->changeLog)
        entry->changeLog->LogDeletedRows();
}

void CDbTableInstanceMgr::ArchiveRow(CDbTable *table)
{
    CDbTableInstanceItem *entry = find(table);
    if (entry && entry->archiveMgr)
        entry->archiveMgr->ArchiveRow();
}

void CDbTableInstanceMgr::RestoreRow(CDbTable *table)
{
    CDbTableInstanceItem *entry = find(table);
    if (entry && entry->archiveMgr)
        entry->archiveMgr->RestoreRow();
}

void CDbTableInstanceMgr::GetArchiveFilterStmt(CDbTable *table, std::unique_ptr<CStmt> &stmt)
{
    CDbTableInstanceItem *entry = find(table);
    if (entry && entry->archiveMgr)
        stmt = entry->archiveMgr->GetArchiveFilterStmt();
}

void CDbTableInstanceMgr::IsArchived(CDbTable *table, const QString &objectName,
                                     const Variant &objectId, bool &archived)
{
    // An empty name or a null/empty id returns before the lookup, leaving archived untouched.
    if (objectName.isEmpty() || Var::isNullOrEmpty(objectId))
        return;
    CDbTableInstanceItem *entry = find(table);
    if (entry && entry->archiveMgr)
        archived = entry->archiveMgr->IsArchived(objectName, objectId);
}

void CDbTableInstanceMgr::RefreshAllTables(bool showArchived)
{
    // Reopening a table may create or free others: walk a copy that notices freed tables.
    QList<QPointer<CDbTable>> tables;
    // The copy holds QPointers, which become null when their table is destroyed during an earlier
    // ShowArchivedRows.
    tables.reserve(qsizetype(m_items.size()));
    for (const auto &item : m_items)
        tables << QPointer<CDbTable>(item->table);
    for (const QPointer<CDbTable> &table : std::as_const(tables)) {
        // The contains check also skips a table that was unregistered meanwhile but is still
        // alive.
        if (table && m_byTable.contains(table.data()))
            table->ShowArchivedRows(showArchived, true);
    }
}
