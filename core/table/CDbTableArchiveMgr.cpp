/*
 * Records a row together with its cascade-delete dependants in the archive table, removes such
 * records again, and builds the statement that lists archived keys for a table object to join.
 * ArchiveRow and RestoreRow go through cacheOrRun: inside the table's own transaction the request
 * is only queued, otherwise it runs at once in a server transaction. FlushCache replays the queue
 * in order inside one server transaction, and ClearCache or DropCachedBefore remove entries once
 * they are committed. archiveObject walks the detail relations recursively, numbering records with
 * the archive counter, and GetArchiveFilterStmt keeps one built statement per table in the object
 * information manager.
 */
#include "table/CDbTableArchiveMgr.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbSession.h"
#include "table/CDbTable.h"
#include "table/CDbTablePrivate.h"
#include "table/CNumberCounter.h"
#include "table/CObjectInfoMgr.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// Throws VxError instead of returning null, so every caller below can use the connection without
// checking it.
CSqlConnection &requireConnection()
{
    CSqlConnection *connection = CDbSession::Current()->Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    return *connection;
}

// Returns an empty string when the driver reports no primary key, and callers treat that as "skip
// this object". Only the first column of a composite key is used.
QString firstKeyColumn(const CDriverInfo &driver, const QString &tableName)
{
    const Variant keys = driver.GetPrimaryKeys(tableName);
    if (Var::isNullOrEmpty(keys))
        return QString();
    const QVariantList list = keys.toList();
    return list.isEmpty() ? QString() : list.first().toString();
}

// Runs a statement of the archive as every statement runs (a lost session noted, opened anew
// outside the archive's unit and told inside it).
QSqlQuery run(const QString &sql, const QVariantList &binds)
{
    // Every archive statement goes through here with the same error text. The connection's Run
    // decides what happens on failure.
    return requireConnection().Run(sql, binds,
                                   QStringLiteral("Das Archiv konnte nicht bearbeitet werden."));
}

// Integers are taken as they are, and text counts only if it parses as a whole number after
// trimming. For example, " 42 " gives 42, while "4.2", empty text or Null give false.
bool toKey(const Variant &value, qint64 &key)
{
    if (Var::isNullOrEmpty(value))
        return false;
    if (Var::isInteger(value)) {
        key = Var::toInt64(value);
        return true;
    }
    bool ok = false;
    key = value.toString().trimmed().toLongLong(&ok);
    return ok;
}

// The archive's own statements, with the identifiers quoted for the connected server.
struct ArchiveSql
{
    // The bind order of each text matters to its callers. findTop takes name and id and matches
    // only records with a Null root, findUnder takes root, name and id, and insert takes id, root,
    // name and object id.
    explicit ArchiveSql(const CDriverInfo &driver)
    {
        using namespace CoreSchema;
        const QString t = driver.QuoteIdentifier(ArchiveTable);
        const QString id = driver.QuoteIdentifier(ArchiveId);
        const QString root = driver.QuoteIdentifier(ArchiveRootId);
        const QString name = driver.QuoteIdentifier(ArchiveObjName);
        const QString obj = driver.QuoteIdentifier(ArchiveObjId);
        findTop = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS NULL AND %4 = ? AND %5 = ?")
                      .arg(id, t, root, name, obj);
        findUnder = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ?")
                        .arg(id, t, root, name, obj);
        insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                     .arg(t, id, root, name, obj);
        deleteUnder = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t, root);
        deleteOne = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t, id);
        exists = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?").arg(t, name, obj);
    }
    QString findTop, findUnder, insert, deleteUnder, deleteOne, exists;
};

} // namespace

CDbTableArchiveMgr::CDbTableArchiveMgr(CDbTable &table) : m_table(table)
{
    // Only the first primary key column is kept. A table without a name or key stays unusable, and
    // all of its archive methods then do nothing.
    if (!table.TableName().isEmpty() && !table.PrimaryKeys().isEmpty())
        m_keyField = table.PrimaryKeys().first();
    // Archive records are numbered inside the archive's server transaction.
    if (usable())
        PrepareCounter(CounterName);
}

// Both the table name and the key field are needed, because the archive record names the table and
// stores the key value.
bool CDbTableArchiveMgr::usable() const
{
    return !m_table.TableName().isEmpty() && !m_keyField.isEmpty();
}

// Throws VxError when the key field is missing or its value is not a whole number, so nothing is
// queued or written for such a row.
qint64 CDbTableArchiveMgr::currentKey() const
{
    qint64 key = 0;
    const CField *field = m_table.FindField(m_keyField);
    if (!field || !toKey(field->Value(), key))
        throw VxError(QStringLiteral("Der Datensatz der Tabelle „%1“ kann nicht archiviert oder "
                                     "wiederhergestellt werden: sein Schlüssel „%2“ ist keine "
                                     "ganze Zahl.")
                          .arg(m_table.TableName(), m_keyField));
    return key;
}

// The key is read now because the current row can change before the commit. Inside the table's
// transaction the request is only queued, and otherwise it runs at once in a server transaction of
// its own. An archive request starts with a Null root, which makes the row the top object.
void CDbTableArchiveMgr::cacheOrRun(quint8 kind)
{
    if (!usable())
        return;
    const qint64 key = currentKey();
    if (m_table.InTransaction()) {
        m_cache.push_back({kind, key, m_table.TableName()});
        return;
    }
    CDbServerTransaction transaction(requireConnection(), CDbSession::Current()->DriverInfo());
    if (kind == CDbTableArchiveCache::Archive)
        ArchiveObject(m_table.TableName(), key, Var::null());
    else
        RestoreObject(m_table.TableName(), key);
    transaction.Commit();
}

void CDbTableArchiveMgr::ArchiveRow()
{
    cacheOrRun(CDbTableArchiveCache::Archive);
}

void CDbTableArchiveMgr::RestoreRow()
{
    cacheOrRun(CDbTableArchiveCache::Restore);
}

// Runs every queued request in its original order inside one server transaction. If one request
// throws, Commit is not reached.
void CDbTableArchiveMgr::FlushCache()
{
    if (m_cache.empty())
        return;
    CDbServerTransaction transaction(requireConnection(), CDbSession::Current()->DriverInfo());
    for (const CDbTableArchiveCache &entry : m_cache) {
        if (entry.Kind == CDbTableArchiveCache::Archive)
            ArchiveObject(entry.TableName, entry.KeyValue, Var::null());
        else
            RestoreObject(entry.TableName, entry.KeyValue);
    }
    transaction.Commit();
    // Kept until the server has committed (ClearCache), so a retried commit runs them again.
}

void CDbTableArchiveMgr::ClearCache()
{
    m_cache.clear();
}

// Removes the first count entries, limited to the queue size. For example, a count of 5 with 3
// queued entries empties the queue, and a count of 0 or less leaves it unchanged.
void CDbTableArchiveMgr::DropCachedBefore(int count)
{
    if (count > 0)
        m_cache.erase(m_cache.begin(), m_cache.begin() + std::min(size_t(count), m_cache.size()));
}

// Returns false for an empty name or a non-integer id without querying the server. Otherwise any
// archive record for the name and id counts, whether it is a top record or one under a root.
bool CDbTableArchiveMgr::IsArchived(const QString &objectName, const Variant &objectId)
{
    qint64 key = 0;
    if (objectName.isEmpty() || !toKey(objectId, key))
        return false;
    const ArchiveSql sql(CDbSession::Current()->RequireDriverInfo());
    return run(sql.exists, {objectName, key}).next();
}

// A fresh visiting set per call means each request walks its own dependency tree exactly once.
void CDbTableArchiveMgr::ArchiveObject(const QString &objectName, qint64 objectId,
                                       const Variant &rootId)
{
    QSet<QString> visiting;
    CDbServerTransaction transaction(requireConnection(), CDbSession::Current()->DriverInfo());
    archiveObject(objectName, objectId, rootId, visiting);
    transaction.Commit();
}

void CDbTableArchiveMgr::archiveObject(const QString &objectName, qint64 objectId,
                                       const Variant &rootId, QSet<QString> &visiting)
{
    // An object without dependants in the object information gets no archive record at all,
    // because the method returns before any statement runs.
    CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
    if (!info || !info->HasDependants(objectName))
        return;
    // Relations that lead back to an object on the way down would recurse without end.
    const QString visitKey = objectName.toLower() + u'\x1f' + QString::number(objectId);
    if (visiting.contains(visitKey))
        return;
    visiting.insert(visitKey);

    const CDriverInfo &driver = CDbSession::Current()->RequireDriverInfo();
    CSqlConnection &connection = requireConnection();
    const ArchiveSql sql(driver);
    const bool top = Var::isNullOrEmpty(rootId);

    // The object's own record, when it is archived in this way already. A top object archived
    // again keeps its id, and its dependants are recorded under that id: under a fresh number
    // they would point at a record that does not exist and could never be restored.
    Variant existing;
    {
        QSqlQuery found = top ? run(sql.findTop, {objectName, objectId})
                              : run(sql.findUnder, {Var::toInt64(rootId), objectName, objectId});
        if (found.next())
            existing = found.value(0);
    }
    qint64 archiveId = 0;
    // A new archive id comes from the counter only when the object has no matching record yet.
    // Otherwise the existing id is reused.
    if (Var::isNullOrEmpty(existing))
        archiveId = CNumberCounter(connection, driver).GetNextNumber(CounterName, false);
    else
        archiveId = Var::toInt64(existing);
    // Every record of one archiving run shares the top object's archive id as its root. For
    // example, archiving order 10 with archive id 7 records its positions with root 7, and their
    // own dependants also get root 7.
    const Variant dependantRoot = top ? Variant(archiveId) : rootId;

    // Dependants first.
    const CObjectInfoRelRefs relations = info->GetDetailRelations(objectName);
    for (const CObjectInfoRel *relation : relations) {
        // Only relations that cascade on delete, and whose related object itself has dependants,
        // are followed. The recursive call would return at once for the others anyway.
        if (!relation->cascadeDelete || !info->HasDependants(relation->relatedObject))
            continue;
        const QString related = relation->relatedObject;
        const QString key = firstKeyColumn(driver, related);
        if (key.isEmpty())
            continue;
        QStringList conditions;
        QVariantList binds;
        // Each item whose destTyp is "1" and that names a destination column adds one "column = ?"
        // condition. It binds the object's id when srcTyp is "1", and otherwise srcVal as it is.
        for (const CObjectInfoRelItem &item : relation->items) {
            if (item.destTyp != QLatin1String("1") || item.destVal.trimmed().isEmpty())
                continue;
            conditions << driver.QuoteIdentifier(item.destVal.trimmed()) + QStringLiteral(" = ?");
            if (item.srcTyp == QLatin1String("1"))
                binds << objectId;
            else
                binds << item.srcVal;
        }
        if (conditions.isEmpty())
            continue;
        // The keys are collected inside their own scope, so the query is finished before the
        // recursive calls run their own statements.
        std::vector<qint64> keys;
        {
            QSqlQuery rows =
                run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                        .arg(driver.QuoteIdentifier(key), driver.QuoteIdentifier(related),
                             conditions.join(QStringLiteral(" AND "))),
                    binds);
            while (rows.next()) {
                qint64 k = 0;
                // A single non-integer key aborts the whole archiving run with VxError before
                // Commit is reached.
                if (!toKey(rows.value(0), k))
                    throw VxError(QStringLiteral("Die abhängigen Datensätze der Tabelle „%1“ "
                                                 "können nicht archiviert werden: ihr Schlüssel "
                                                 "„%2“ ist keine ganze Zahl.")
                                      .arg(related, key));
                keys.push_back(k);
            }
        }
        for (qint64 k : keys)
            archiveObject(related, k, dependantRoot, visiting);
    }

    // The object's record is written after its dependants, and only when none exists yet. The root
    // column gets a typed Null for the top object.
    if (Var::isNullOrEmpty(existing))
        run(sql.insert,
            {archiveId,
             top ? QVariant(QMetaType::fromType<qint64>()) : QVariant(rootId.toLongLong()),
             objectName, objectId});
}

// Only top records are searched. An object that was archived only under a parent finds nothing and
// returns without deleting anything.
void CDbTableArchiveMgr::RestoreObject(const QString &objectName, qint64 objectId)
{
    const CDriverInfo &driver = CDbSession::Current()->RequireDriverInfo();
    const ArchiveSql sql(driver);
    CDbServerTransaction transaction(requireConnection(), &driver);
    Variant archiveId;
    {
        QSqlQuery found = run(sql.findTop, {objectName, objectId});
        if (!found.next())
            return;
        archiveId = found.value(0);
    }
    // Dependants first: should the second statement fail, the whole restore is rolled back
    // and the object stays archived with everything that belongs to it.
    run(sql.deleteUnder, {archiveId});
    run(sql.deleteOne, {archiveId});
    transaction.Commit();
}

// The key column is the table's own key field when the name matches the table's name
// case-insensitively, and otherwise the driver's first key column. Without a key column the method
// returns null.
std::unique_ptr<CStmt> CDbTableArchiveMgr::BuildArchiveFilterStmt(const QString &objectName) const
{
    const CDriverInfo *driver = CDbSession::Current()->DriverInfo();
    const QString key = objectName.compare(m_table.TableName(), Qt::CaseInsensitive) == 0
                            ? m_keyField
                            : (driver ? firstKeyColumn(*driver, objectName) : QString());
    if (key.isEmpty())
        return nullptr;

    using namespace CoreSchema;
    // Each pass selects from the archive table under the given alias. It yields the object id
    // under the object's key column name, an archived flag of 1 and a direct flag equal to number,
    // and keeps rows of this object name whose root is not Null (pass 0) or Null (pass 1).
    auto pass = [&](int number, const QString &alias) {
        auto stmt = std::make_unique<CStmt>(StmtKind::Select);
        stmt->SetTable(ArchiveTable, alias);
        stmt->AddAttribute(key)->AddItem(StmtItemKind::Column, alias, ArchiveObjId);
        // The two flags are written into the text as constant numbers, not bound: MariaDB
        // types a bound value of a UNION's select list as binary text, and the table objects
        // read the flags as integers.
        stmt->AddAttribute(DbTableDetail::ArchivedColumn)
            ->AddItem(StmtItemKind::Column, QString(), QStringLiteral("1"));
        stmt->AddAttribute(DbTableDetail::ArchivedDirectColumn)
            ->AddItem(StmtItemKind::Column, QString(), QString::number(number));
        stmt->AddAttribute(ArchiveObjName, true)
            ->AddItem(StmtItemKind::Column, alias, ArchiveObjName);
        // The name of a table of the program: made by it, unless it is no plain name.
        if (CMadeValue::IsName(objectName))
            stmt->SetMadeLiteral(QStringLiteral("Val_ObjName"), CMadeValue::Name(objectName));
        else
            stmt->SetLiteral(QStringLiteral("Val_ObjName"), objectName);
        stmt->AddCondition(ArchiveObjName, QStringLiteral("="), QStringLiteral("Val_ObjName"));
        // A condition with empty fields and the And kind only joins the conditions around it.
        stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt->AddAttribute(ArchiveRootId, true)
            ->AddItem(StmtItemKind::Column, alias, ArchiveRootId);
        stmt->AddCondition(ArchiveRootId, QString(), QString(),
                           number == 0 ? StmtCondKind::IsNotNull : StmtCondKind::IsNull);
        return stmt;
    };

    // Pass 0: objects archived with a parent; pass 1: objects archived by themselves and not
    // also with a parent. The NOT EXISTS links the two on the archived object: linked on the
    // archive record's own id it would always hold, and an object archived both ways would
    // come twice and double every row joined to it.
    std::unique_ptr<CStmt> withParent = pass(0, QStringLiteral("t1"));
    std::unique_ptr<CStmt> direct = pass(1, QStringLiteral("t1"));
    // The subquery is pass 0 again under the alias t1a, tied to the outer t1 row by object id.
    // Take an object 5 archived both directly and under root 7: pass 0 gives one row with direct
    // flag 0, and pass 1 drops its row through the NOT EXISTS.
    std::unique_ptr<CStmt> sub = pass(0, QStringLiteral("t1a"));
    sub->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    sub->AddAttribute(QStringLiteral("Link_ObjId"), true)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t1a"), ArchiveObjId);
    sub->AddAttribute(QStringLiteral("Outer_ObjId"), true)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t1"), ArchiveObjId);
    sub->AddCondition(QStringLiteral("Link_ObjId"), QStringLiteral("="),
                      QStringLiteral("Outer_ObjId"));
    direct->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    direct->AddAttribute(QStringLiteral("SubStmt"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(sub));
    direct->AddCondition(QString(), QStringLiteral("NOT EXISTS"), QStringLiteral("SubStmt"));
    // The direct pass is attached as a union to the pass with a parent, and that one statement is
    // returned.
    withParent->AddUnion(std::move(direct));
    return withParent;
}

// Returns null when the table is unusable, there is no object information manager, or the table
// has no dependants. The built statement is stored per table name, and each caller gets its own
// copy, so changing the returned statement leaves the stored one untouched.
std::unique_ptr<CStmt> CDbTableArchiveMgr::GetArchiveFilterStmt()
{
    if (!usable())
        return nullptr;
    CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
    if (!info)
        return nullptr;
    const QString &name = m_table.TableName();
    if (const CStmt *cached = info->GetArchiveStmt(name)) {
        return cached->Copy();
    }
    if (!info->HasDependants(name))
        return nullptr;
    std::unique_ptr<CStmt> built = BuildArchiveFilterStmt(name);
    if (!built)
        return nullptr;
    info->SetArchiveStmt(name, built->Copy());
    return built;
}

void RegisterDbTableArchiveMgr()
{
    // The factory creates one manager for each table object it is handed.
    SetDbTableArchiverFactory(
        [](CDbTable &table) { return std::make_unique<CDbTableArchiveMgr>(table); });
}
