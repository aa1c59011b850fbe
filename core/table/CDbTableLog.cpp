/*
 * Records row changes of a CDbTable in a change-log table, keyed by the table's first primary key.
 * Changes are either written at once (WriteChange, WriteChanges, LogDeletedRows) or collected in a
 * cache that FlushCache writes and ClearCache empties. DropCachedFrom and DropCachedBefore trim
 * that cache. Every write path ends in writeRows, which draws consecutive ids from a number
 * counter and inserts the rows with batched INSERT statements inside one server transaction.
 * RegisterDbTableLog installs a factory that builds a log for a given table.
 */
#include "table/CDbTableLog.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"
#include "sql/InsertRows.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// Every database access of the log goes through here; it throws a VxError when the current session
// has no connection or the connection is down.
CSqlConnection &requireLogConnection()
{
    CSqlConnection *connection = CDbSession::Current()->Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    return *connection;
}

// The key as the log keeps it: text, integers without a decimal part.
QString keyText(const Variant &key)
{
    // For example, an integer key 42 becomes "42"; every other value uses its own text form.
    if (Var::isInteger(key))
        return QString::number(Var::toInt64(key));
    return key.toString();
}

} // namespace

// m_keyField stays empty when the table has no name or no primary key, and then no counter is
// prepared and canLog is false.
CDbTableLog::CDbTableLog(CDbTable &table) : m_table(table)
{
    if (!table.TableName().isEmpty() && !table.PrimaryKeys().isEmpty())
        m_keyField = table.PrimaryKeys().first();
    // Log rows are numbered inside the write transactions of the rows they record.
    if (!m_keyField.isEmpty())
        PrepareCounter(CounterName);
}

// The key field must also exist among the table's fields, because currentKey reads its value from
// there.
bool CDbTableLog::canLog() const
{
    return !m_table.TableName().isEmpty() && !m_keyField.isEmpty() && m_table.FindField(m_keyField);
}

Variant CDbTableLog::currentKey() const
{
    return m_table.FieldByName(m_keyField).Value();
}

void CDbTableLog::WriteChange(int state)
{
    if (!canLog())
        return;
    // Writes the current row's key at once; the state is stored as a quint8.
    writeRows({{currentKey(), quint8(state)}});
}

void CDbTableLog::CacheChange(int state)
{
    if (!canLog())
        return;
    m_cache.push_back({currentKey(), quint8(state)});
}

// Needs only a table name, not a key field, because the keys come with the changes.
void CDbTableLog::WriteChanges(const std::vector<CDbRowChange> &changes)
{
    if (m_table.TableName().isEmpty())
        return;
    std::vector<CDbTableLogCache> rows;
    rows.reserve(changes.size());
    for (const CDbRowChange &change : changes)
        rows.push_back({change.key, quint8(change.state)});
    writeRows(rows);
}

void CDbTableLog::CacheChanges(const std::vector<CDbRowChange> &changes)
{
    if (m_table.TableName().isEmpty())
        return;
    for (const CDbRowChange &change : changes)
        m_cache.push_back({change.key, quint8(change.state)});
}

void CDbTableLog::FlushCache()
{
    // The entries stay cached until the server has committed (ClearCache): when a later step
    // of the same commit fails, the server drops these rows and a retried commit must write
    // them again.
    if (!m_cache.empty())
        writeRows(m_cache);
}

void CDbTableLog::ClearCache()
{
    m_cache.clear();
}

// Keeps the first `from` entries. For example, with 5 cached entries and from 2, entries 0 and 1
// remain. A negative or too large `from` leaves the cache as it is.
void CDbTableLog::DropCachedFrom(int from)
{
    if (from >= 0 && size_t(from) < m_cache.size())
        m_cache.erase(m_cache.begin() + from, m_cache.end());
}

// Removes at most the whole cache. For example, with 3 entries and count 5, the cache ends empty.
// A count of zero or less does nothing.
void CDbTableLog::DropCachedBefore(int count)
{
    if (count > 0)
        m_cache.erase(m_cache.begin(), m_cache.begin() + std::min(size_t(count), m_cache.size()));
}

// Re-runs a copy of the table's statement with the same parameter values and logs every returned
// key as Deleted. If the result has no column named like the key field, nothing is logged.
void CDbTableLog::LogDeletedRows()
{
    if (m_table.TableName().isEmpty() || m_keyField.isEmpty() || !m_table.Stmt() ||
        !m_table.Stmt()->Table())
        return;
    std::unique_ptr<CStmt> select = m_table.Stmt()->Copy();
    select->GetParams().AssignValues(m_table.Stmt()->GetParams());
    const CStmtBoundSql bound = select->GetBoundSql();

    // Read completely before writing: the log rows go through the same connection.
    std::vector<CDbTableLogCache> rows;
    {
        // The query lives only in this block, so it is finished before writeRows uses the
        // connection.
        QSqlQuery query = CStmt::ExecBound(requireLogConnection(), bound);
        const int column = query.record().indexOf(m_keyField);
        if (column < 0)
            return;
        while (query.next())
            rows.push_back({query.value(column), quint8(DbRowChange::Deleted)});
    }
    writeRows(rows);
}

// Draws one id from a fresh counter, separate from the counter that writeRows keeps.
int CDbTableLog::NextChangeLogId()
{
    CDbSession *app = CDbSession::Current();
    return CNumberCounter(requireLogConnection(), app->RequireDriverInfo())
        .GetNextNumber(CounterName, false);
}

void CDbTableLog::writeRows(const std::vector<CDbTableLogCache> &rows)
{
    // A row without key cannot be followed by anybody; the others take their ids from one draw.
    const int count =
        int(std::count_if(rows.cbegin(), rows.cend(), [](const CDbTableLogCache &row) {
            return !Var::isNullOrEmpty(row.KeyValue);
        }));
    // With no keyed rows, no transaction is opened. For example, 3 rows with one empty key give
    // count 2.
    if (count == 0)
        return;
    CSqlConnection &connection = requireLogConnection();
    const CDriverInfo &driver = CDbSession::Current()->RequireDriverInfo();
    CDbServerTransaction transaction(connection, &driver);
    // The counter is built again whenever the connection or the driver differs from the last call.
    if (!m_counter || m_counterConnection.data() != &connection || m_counterDriver != &driver) {
        m_counter = std::make_unique<CNumberCounter>(connection, driver);
        m_counterConnection = &connection;
        m_counterDriver = &driver;
    }
    // id is used as the first of count consecutive ids. For example, 100 for count 2 gives the
    // rows ids 100 and 101.
    int id = m_counter->GetNextNumbers(CounterName, false, count);
    // The rows go several to an INSERT; the program's table name and a whole-number key make
    // a row of made values, a key of another text is bound.
    const QString &table = m_table.TableName();
    const bool tableIsName = CMadeValue::IsName(table);
    QList<CInsertRow> logRows;
    logRows.reserve(count);
    for (const CDbTableLogCache &row : rows) {
        if (Var::isNullOrEmpty(row.KeyValue))
            continue;
        const QString key = keyText(row.KeyValue);
        // Every row carries bound values; made stays empty unless both the table name and the key
        // pass IsName.
        CInsertRow logRow{{id, table, int(row.State), key}, std::nullopt};
        if (tableIsName && CMadeValue::IsName(key))
            logRow.made =
                CMadeValues{id, CMadeValue::Name(table), int(row.State), CMadeValue::Name(key)};
        logRows.append(std::move(logRow));
        ++id;
    }
    using namespace CoreSchema;
    const QStringList columns{
        driver.QuoteIdentifier(ChangeLogId), driver.QuoteIdentifier(ChangeLogTableName),
        driver.QuoteIdentifier(ChangeLogState), driver.QuoteIdentifier(ChangeLogTableId)};
    const QString refused =
        QStringLiteral("Das Änderungsprotokoll der Tabelle „%1“ konnte nicht geschrieben werden.")
            .arg(table);
    for (const CInsertRowsSql &statement :
         InsertRowsSql(driver.QuoteIdentifier(ChangeLogTable), columns, logRows,
                       driver.SendsMadeSqlAsText())) {
        int affected = 0;
        if (statement.made) {
            QSqlQuery &insert = connection.RunMade(statement.MadeSql(), refused);
            affected = insert.numRowsAffected();
            insert.finish();
        } else {
            affected = connection.Run(statement.sql, driver.BindValues(statement.values), refused)
                           .numRowsAffected();
        }
        // A statement that inserted no rows raises the refusal message, so the commit below is
        // never reached.
        if (affected == 0)
            throw VxError(refused);
    }
    // Runs only after every INSERT has affected rows.
    transaction.Commit();
}

void RegisterDbTableLog()
{
    SetDbTableChangeLoggerFactory(
        [](CDbTable &table) { return std::make_unique<CDbTableLog>(table); });
}
