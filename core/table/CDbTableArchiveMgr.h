#pragma once

#include "Variant.h"
#include "table/CDbTableInstanceMgr.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class CDbTable;
class CStmt;

// An archive or restore request waiting in the table's client-side transaction.
struct CDbTableArchiveCache
{
    enum : quint8 { Restore = 0, Archive = 1 };
    quint8 Kind = Archive;
    qint64 KeyValue = 0;
    QString TableName;
};

// The archive of one table object: archiving a row records it, and every dependent row that
// goes with it, in BsArchive; the rows stay in their tables and the table objects hide them
// through the archive filter statement. Only objects that the object information marks as
// having dependants take part. The table-instance registry creates it for tables whose
// archive flag is on.
//
// Archiving and restoring run in one server transaction, dependants first, so a failure on the
// way leaves the archive as it was.
class CDbTableArchiveMgr : public CDbTableArchiver
{
public:
    static inline const QString CounterName = QStringLiteral("BsArchive");

    explicit CDbTableArchiveMgr(CDbTable &table);

    // Archives (restores) the current row; inside the table's transaction only kept for the
    // commit. Raises VxError for a key that is not a whole number.
    void ArchiveRow() override;
    void RestoreRow() override;
    void FlushCache() override;
    void ClearCache() override;
    std::unique_ptr<CStmt> GetArchiveFilterStmt() override;
    bool IsArchived(const QString &objectName, const Variant &objectId) override;

    // Records the object and, first, its dependants (Null root: the object the user archived).
    void ArchiveObject(const QString &objectName, qint64 objectId, const Variant &rootId);
    // Removes the object's own archive record and everything archived with it; nothing for an
    // object that was archived only together with a parent.
    void RestoreObject(const QString &objectName, qint64 objectId);
    // The UNION over BsArchive that lists the archived keys of the object with the columns
    // DbTableRowArchived and DbTableRowArchivedDirect, each key once. None without key column.
    std::unique_ptr<CStmt> BuildArchiveFilterStmt(const QString &objectName) const;

    const QString &GetArchiveKeyName() const { return m_keyField; }
    int CachedCount() const override { return int(m_cache.size()); }
    void DropCachedBefore(int count) override;

private:
    bool usable() const;
    qint64 currentKey() const;
    void cacheOrRun(quint8 kind);
    void archiveObject(const QString &objectName, qint64 objectId, const Variant &rootId,
                       QSet<QString> &visiting);

    CDbTable &m_table;
    QString m_keyField;
    std::vector<CDbTableArchiveCache> m_cache;
};

// Installs the archive manager as the registry's archiver (once at start).
void RegisterDbTableArchiveMgr();
