#pragma once

#include "Variant.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CNumberCounter.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class CDbTable;
class CSqlConnection;

// A change waiting in the table's client-side transaction for the commit.
struct CDbTableLogCache
{
    Variant KeyValue;
    quint8 State = 0;
};

// The change log of one table object: every row the table inserts, updates or deletes becomes
// a row of BsChangeLog (table name, key of the row, what happened), which outside programs
// read to follow changes. The table-instance registry creates it for tables whose change-log
// flag is on while the machine's switch ChangeLogActive is set, and forwards the writes.
//
// Ids come from the number counter "BsChangeLog", drawn atomically (one draw for the rows
// written together), and every log row is
// written inside a server transaction: it joins the one that holds the data row (the table
// object opens it around a logged write), so the data row and its log row are saved or lost
// together and two programs logging at once never collide on an id.
class CDbTableLog : public CDbTableChangeLogger
{
public:
    static inline const QString CounterName = QStringLiteral("BsChangeLog");

    explicit CDbTableLog(CDbTable &table);

    // A row for the current row of the table at once, when the table has a name and the key
    // field. Raises VxError when the row cannot be written.
    void WriteChange(int state) override;
    // The same kept for the commit.
    void CacheChange(int state) override;
    // Rows for the keys given, written at once or kept for the commit.
    void WriteChanges(const std::vector<CDbRowChange> &changes) override;
    void CacheChanges(const std::vector<CDbRowChange> &changes) override;
    // Writes the kept changes in the order they were kept, all in one server transaction;
    // the cache is emptied only once they are written.
    void FlushCache() override;
    void ClearCache() override;
    // One row of state "deleted" for every row that the table's declared SELECT returns,
    // before the table deletes its whole selection with one statement.
    void LogDeletedRows() override;

    // The next id of a log row (joins a server transaction open on the connection).
    int NextChangeLogId();

    const QString &KeyFieldName() const { return m_keyField; }
    int CachedCount() const override { return int(m_cache.size()); }
    void DropCachedFrom(int from) override;
    void DropCachedBefore(int count) override;

private:
    bool canLog() const;
    Variant currentKey() const;
    void writeRows(const std::vector<CDbTableLogCache> &rows);

    CDbTable &m_table;
    QString m_keyField;
    std::vector<CDbTableLogCache> m_cache;
    // The counter of the log's ids, kept for the connection and driver it was made for.
    std::unique_ptr<CNumberCounter> m_counter;
    QPointer<CSqlConnection> m_counterConnection;
    const CDriverInfo *m_counterDriver = nullptr;
};

// Installs the change log as the registry's change logger (once at start).
void RegisterDbTableLog();
