#include "persons/VxPreparedRead.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "support/AppFolders.h"
#include "support/Logging.h"
#include "table/CDbSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>

#include <unordered_map>

namespace {

const QString MarkerPrefix = QStringLiteral("\x01VxPreparedRead.Arg.");

struct Statement
{
    QString sql;
    QVariantList values;   // bound values in placeholder order; markers where an argument goes
    QList<int> argumentAt; // per placeholder: the argument number, -1 for a fixed value
    std::unique_ptr<QSqlQuery> query;
    bool prepared = false;
    int runs = 0; // since it was prepared
    int traceLevel = 0;
};

struct ConnectionStatements
{
    QPointer<CSqlConnection> connection;
    std::unordered_map<QString, Statement> statements;
};

// Per thread, as connections and sessions are; keyed by the connection object.
thread_local std::unordered_map<const CSqlConnection *, ConnectionStatements> t_cache;

ConnectionStatements &statementsOf(CSqlConnection &connection)
{
    auto it = t_cache.find(&connection);
    if (it != t_cache.end() && it->second.connection)
        return it->second;
    if (it != t_cache.end())
        t_cache.erase(it); // a new connection object at an address used before
    ConnectionStatements &entry = t_cache[&connection];
    entry.connection = &connection;
    // The queries go with the connection object. Qt keeps a query whose database went out of
    // use harmless; it only has to be gone before anything runs on it.
    QObject::connect(&connection, &QObject::destroyed, [key = &connection] { t_cache.erase(key); });
    return entry;
}

void traceQuietly(const QString &message)
{
    // A trace file that cannot be written must not turn a read into a failure.
    try {
        WriteTrace(message);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "trace not written:" << error.message();
    }
}

QString literalText(const QString &sql, const QVariantList &values)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : sql) {
        if (c == u'?' && next < values.size())
            out += CStmt::FormatValue(values.at(next++));
        else
            out += c;
    }
    return out;
}

Statement build(const VxPreparedRead::Builder &builder)
{
    const std::unique_ptr<CStmt> stmt = builder();
    const CStmtBoundSql bound = stmt->GetBoundSql();
    Statement s;
    s.sql = bound.sql;
    s.values = bound.values;
    for (const QVariant &value : bound.values) {
        const QString text =
            value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
        s.argumentAt << (text.startsWith(MarkerPrefix) ? text.mid(MarkerPrefix.size()).toInt()
                                                       : -1);
    }
    try {
        s.traceLevel = GetAppTraceLevel();
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "trace level not readable:" << error.message();
    }
    return s;
}

// MariaDB's cleanup after each run of a prepared statement over a view walks items that pile
// up with the runs, so its time per run grows with the runs before it: a statement is
// prepared anew after this many runs (one prepare more per hundred runs elsewhere).
constexpr int RunsPerPrepare = 100;

bool prepareAndRun(Statement &s, QSqlDatabase db, const QVariantList &bindValues)
{
    if (!s.prepared || !s.query || s.query->driver() != db.driver() || s.runs >= RunsPerPrepare) {
        s.query = std::make_unique<QSqlQuery>(db);
        s.query->setForwardOnly(true);
        s.runs = 0;
        s.prepared = s.query->prepare(s.sql);
        if (!s.prepared)
            return false;
    }
    ++s.runs;
    for (qsizetype i = 0; i < bindValues.size(); ++i)
        s.query->bindValue(int(i), bindValues.at(i));
    return s.query->exec();
}

} // namespace

Variant VxPreparedRead::Arg(int index)
{
    return MarkerPrefix + QString::number(index);
}

void VxPreparedRead::AddColumn(CStmt &stmt, const QString &column, const QString &alias)
{
    stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
}

void VxPreparedRead::AddCondition(CStmt &stmt, const QString &alias, const QString &column,
                                  const QString &op, const QString &literal, const Variant &value)
{
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
    stmt.SetLiteral(literal, value);
    stmt.AddCondition(column, op, literal);
}

void VxPreparedRead::AddMadeCondition(CStmt &stmt, const QString &alias, const QString &column,
                                      const QString &literal, const CMadeValue &value)
{
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, alias, column);
    stmt.SetMadeLiteral(literal, value);
    stmt.AddCondition(column, QStringLiteral("="), literal);
}

namespace {

// `alias.column` for conditions only, under the name given.
void addConditionColumn(CStmt &stmt, const QString &name, const QString &alias,
                        const QString &column)
{
    if (!stmt.FindAttribute(name))
        stmt.AddAttribute(name, true)->AddItem(StmtItemKind::Column, alias, column);
}

// SELECT MAX(alias.column) FROM the table of the rows, correlated by parent with the outer
// row, only rows with a value where one is asked for.
std::unique_ptr<CStmt> maxOfParent(const VxPreparedRead::DatedRows &rows, const QString &alias,
                                   const QString &column)
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(rows.table, alias);
    CStmtAttribute *max = stmt->AddAttribute(QStringLiteral("Max_") + column);
    max->AddItem(StmtItemKind::Max, QString());
    max->AddItem(StmtItemKind::OpenBracket, QString());
    max->AddItem(StmtItemKind::Column, alias, column);
    max->AddItem(StmtItemKind::CloseBracket, QString());
    const QString outerParent = QStringLiteral("Outer_") + rows.parentColumn;
    addConditionColumn(*stmt, rows.parentColumn, alias, rows.parentColumn);
    if (rows.outerAlias.isEmpty())
        addConditionColumn(*stmt, outerParent, rows.alias, rows.parentColumn);
    else
        addConditionColumn(*stmt, outerParent, rows.outerAlias, rows.outerParentColumn);
    stmt->AddCondition(rows.parentColumn, QStringLiteral("="), outerParent);
    if (!rows.valueColumn.isEmpty()) {
        addConditionColumn(*stmt, rows.valueColumn, alias, rows.valueColumn);
        stmt->AddCondition(rows.valueColumn, QString(), QString(), StmtCondKind::IsNotNull);
    }
    return stmt;
}

} // namespace

void VxPreparedRead::AddHoldingCondition(CStmt &stmt, const DatedRows &rows,
                                         const Variant &dayAfter)
{
    const QString latestAlias = rows.alias + QStringLiteral("_d");
    auto latestDate = maxOfParent(rows, latestAlias, rows.dateColumn);
    addConditionColumn(*latestDate, rows.dateColumn, latestAlias, rows.dateColumn);
    latestDate->SetLiteral(QStringLiteral("Val_DayAfter"), dayAfter);
    latestDate->AddCondition(rows.dateColumn, QStringLiteral("<"), QStringLiteral("Val_DayAfter"));

    const QString keyAlias = rows.alias + QStringLiteral("_k");
    auto datedKey = maxOfParent(rows, keyAlias, rows.keyColumn);
    addConditionColumn(*datedKey, rows.dateColumn, keyAlias, rows.dateColumn);
    datedKey->AddAttribute(QStringLiteral("Stmt_LatestDate"), true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(latestDate));
    datedKey->AddCondition(rows.dateColumn, QStringLiteral("="), QStringLiteral("Stmt_LatestDate"));

    const QString name = QStringLiteral("Stmt_HoldingKey");
    stmt.RemoveAttribute(name);
    CStmtAttribute *holding = stmt.AddAttribute(name, true);
    if (rows.undatedWhenNoneDated) {
        const QString undatedAlias = rows.alias + QStringLiteral("_u");
        auto undatedKey = maxOfParent(rows, undatedAlias, rows.keyColumn);
        addConditionColumn(*undatedKey, rows.dateColumn, undatedAlias, rows.dateColumn);
        undatedKey->AddCondition(rows.dateColumn, QString(), QString(), StmtCondKind::IsNull);
        // No dated row holds where the first is Null.
        holding->AddItem(StmtItemKind::Text, QString(), QStringLiteral("COALESCE("));
        holding->AddItem(StmtItemKind::SubStmt, QString(), std::move(datedKey));
        holding->AddItem(StmtItemKind::Text, QString(), QStringLiteral(", "));
        holding->AddItem(StmtItemKind::SubStmt, QString(), std::move(undatedKey));
        holding->AddItem(StmtItemKind::Text, QString(), QStringLiteral(")"));
    } else {
        holding->AddItem(StmtItemKind::SubStmt, QString(), std::move(datedKey));
    }
    addConditionColumn(stmt, rows.keyColumn, rows.alias, rows.keyColumn);
    stmt.AddCondition(rows.keyColumn, QStringLiteral("="), name);
}

void VxPreparedRead::Run(const QString &key, const Builder &builder, const QVariantList &values,
                         const std::function<void(const QSqlQuery &)> &row)
{
    CSqlConnection *connection = CDbSession::Current()->Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    // A session the server ended is opened anew first, as for every other statement.
    connection->RestoreSession();
    ConnectionStatements &statements = statementsOf(*connection);
    auto it = statements.statements.find(key);
    if (it == statements.statements.end())
        it = statements.statements.emplace(key, build(builder)).first;
    Statement &s = it->second;

    QVariantList bindValues = s.values;
    for (qsizetype i = 0; i < bindValues.size(); ++i) {
        const int argument = s.argumentAt.at(i);
        if (argument >= 0)
            bindValues[i] = CStmt::BindValue(values.value(argument));
    }
    if (s.traceLevel >= 1)
        traceQuietly(literalText(s.sql, bindValues));

    const QSqlDatabase db = connection->Database();
    QElapsedTimer waited;
    waited.start();
    bool ok = prepareAndRun(s, db, bindValues);
    if (!ok && s.prepared) {
        // A statement prepared on a session that was closed meanwhile is gone on the server;
        // prepared anew once, it runs, unless the fault lies in the statement itself.
        s.prepared = false;
        ok = prepareAndRun(s, db, bindValues);
    }
    // Its session lost (a restart, the idle timeout): run once more on a new one where nothing
    // ties the read to the old (CSqlConnection::MayRunAgain).
    if (!ok && s.query && connection->MayRunAgain(s.query->lastError(), s.sql, waited.elapsed())) {
        s.prepared = false;
        ok = prepareAndRun(s, connection->Database(), bindValues);
    }
    if (!ok) {
        const QSqlError error = s.query ? s.query->lastError() : QSqlError();
        s.prepared = false;
        traceQuietly(error.text() + QStringLiteral("\r\n") + literalText(s.sql, bindValues));
        // Told as the connection tells any statement's failure (a lost session is opened
        // again before the next statement).
        connection->RaiseFailure(
            error, QStringLiteral("Die Daten konnten nicht aus der Datenbank gelesen werden."),
            s.sql, waited.elapsed());
    }
    // The session ended in the middle of the rows.
    if (connection->NoteResultCut(*s.query, s.sql)) {
        s.prepared = false;
        throw VxSessionLostError(CSqlConnection::SessionLostMessage());
    }
    // Read to the end and release the result: an SQLite statement left open holds its read
    // transaction and keeps other programs from writing.
    try {
        while (s.query->next())
            row(*s.query);
    } catch (...) {
        s.query->finish();
        throw;
    }
    s.query->finish();
}

void VxPreparedRead::RunMade(const QString &key, const Builder &builder, const CMadeValues &values,
                             const std::function<void(const QSqlQuery &)> &row)
{
    CSqlConnection *connection = CDbSession::Current()->Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    ConnectionStatements &statements = statementsOf(*connection);
    auto it = statements.statements.find(key);
    if (it == statements.statements.end())
        it = statements.statements.emplace(key, build(builder)).first;
    const Statement &s = it->second;
    CMadeSql made{s.sql, {}};
    for (const int argument : s.argumentAt) {
        if (argument < 0 || argument >= values.size()) {
            // A value of the statement's own: bound, as every value that is not the program's.
            QVariantList bound;
            for (const CMadeValue &value : values)
                bound << value.Value();
            Run(key, builder, bound, row);
            return;
        }
        made.values << values.at(argument);
    }
    if (s.traceLevel >= 1)
        traceQuietly(literalText(s.sql, made.BindValues()));
    QSqlQuery &query = connection->RunMade(
        made, QStringLiteral("Die Daten konnten nicht aus der Datenbank gelesen werden."));
    // Read to the end and release the result, as above.
    try {
        while (query.next())
            row(query);
    } catch (...) {
        query.finish();
        throw;
    }
    query.finish();
}

QString VxPreparedRead::PreparedSql(const QString &key)
{
    CSqlConnection *connection = CDbSession::Current()->Connection();
    if (!connection)
        return QString();
    const auto entry = t_cache.find(connection);
    if (entry == t_cache.end())
        return QString();
    const auto it = entry->second.statements.find(key);
    return it == entry->second.statements.end() ? QString() : it->second.sql;
}
