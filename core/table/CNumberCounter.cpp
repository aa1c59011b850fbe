#include "table/CNumberCounter.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"
#include "sql/SqlExec.h"
#include "support/Logging.h"
#include "support/WaitLoop.h"
#include "table/CDbSession.h"
#include "table/CObjectInfoMgr.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The back-off after a lost race for a lock (a deadlock victim, a cluster's certification
// conflict, a busy SQLite file): random up to a limit that doubles from the first to the last,
// so that a burst of writers on one counter row spreads out instead of meeting again.
constexpr int FirstBackOffMs = 5;
constexpr int LastBackOffMs = 1000;

enum class FailureKind { DuplicateKey, Transient, Other };

// A refused statement, classified so that the draw can tell a lost race from a real error.
// `conflict`: the server ended it for another session's work (SqlFailure::Conflict); inside a
// surrounding transaction that may have ended the whole transaction.
struct StatementFailure
{
    FailureKind kind;
    QString message;
    bool conflict = false;
};

FailureKind classify(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().trimmed().toInt(&ok);
    if (!ok)
        return FailureKind::Other;
    switch (code) {
    // MySQL/MariaDB ER_DUP_ENTRY; SQLite SQLITE_CONSTRAINT with its PRIMARYKEY and UNIQUE
    // extended codes; SQL Server's duplicate key in a primary key (2627) or unique index (2601).
    case 1062:
    case 19:
    case 1555:
    case 2067:
    case 2627:
    case 2601:
        return FailureKind::DuplicateKey;
    // MySQL/MariaDB ER_LOCK_DEADLOCK and ER_LOCK_WAIT_TIMEOUT (SQL Server's deadlock victim is
    // 1205 as well); SQLite SQLITE_BUSY and SQLITE_LOCKED with their extended codes.
    case 1213:
    case 1205:
    case 5:
    case 6:
    case 261:
    case 262:
    case 517:
        return FailureKind::Transient;
    default:
        return FailureKind::Other;
    }
}

// A lost session is noted on the connection, which opens a new one for the next statement.
StatementFailure failureOf(CSqlConnection &connection, const QSqlError &error)
{
    const SqlFailureReport failure = connection.DescribeFailure(error, QString());
    switch (failure.kind) {
    case SqlFailure::ConnectionLost:
        return {FailureKind::Other, failure.message};
    // Drawn again; the last attempt's refusal says why in the counter's own words.
    case SqlFailure::Conflict:
        return {FailureKind::Transient,
                QStringLiteral("Andere Benutzer haben gleichzeitig Nummern vergeben. Bitte "
                               "versuchen Sie es erneut."),
                true};
    default:
        return {classify(error), failure.message};
    }
}

void run(CSqlConnection &connection, QSqlQuery &query, const QString &sql,
         const QVariantList &binds)
{
    if (!ExecSql(query, sql, binds))
        throw failureOf(connection, query.lastError());
}

// A statement of the program's own values (CSqlConnection::ExecMade): one round trip on a server
// far away, prepared once per connection elsewhere.
QSqlQuery &runMade(CSqlConnection &connection, const CMadeSql &statement)
{
    try {
        const CSqlConnection::MadeRun run = connection.ExecMade(statement);
        if (!run.ok)
            throw failureOf(connection, run.query.lastError());
        return run.query;
    } catch (const VxError &error) {
        throw StatementFailure{FailureKind::Other, error.message()};
    }
}

// The statement prepared once per connection, run with the values.
QSqlQuery &runPrepared(CSqlConnection &connection, const QString &sql, const QVariantList &binds)
{
    QSqlQuery *query = nullptr;
    try {
        query = &connection.PreparedQuery(sql);
    } catch (const VxError &error) {
        throw StatementFailure{FailureKind::Other, error.message()};
    }
    for (qsizetype i = 0; i < binds.size(); ++i)
        query->bindValue(int(i), binds[i]);
    if (!query->exec())
        throw failureOf(connection, query->lastError());
    return *query;
}

int checkedValue(const QVariant &value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number <= 0 || number > std::numeric_limits<int>::max())
        throw StatementFailure{
            FailureKind::Other,
            QStringLiteral("Der Zählerstand „%1“ ist ungültig.").arg(value.toString())};
    return int(number);
}

[[noreturn]] void raiseCounterError(const QString &counterName, const StatementFailure &failure)
{
    // Counters are named after the table whose keys they give: the user is told what was being
    // created, by the table's description, rather than the table's name.
    CDbSession *session = CDbSession::Current();
    const CObjectInfoMgr *info = session ? session->GetObjectInfoMgr() : nullptr;
    const QString what = info ? info->GetObjectDescription(counterName) : QString();
    const QString message =
        what.isEmpty() ? QStringLiteral("Die nächste Nummer des Zählers „%1“ konnte nicht "
                                        "vergeben werden: %2")
                             .arg(counterName, failure.message)
                       : QStringLiteral("„%1“ konnte nicht angelegt werden: Die nächste Nummer "
                                        "konnte nicht vergeben werden. %2")
                             .arg(what, failure.message);
    if (failure.conflict)
        throw VxConflictError(message);
    throw VxError(message);
}

// Work in transactions of its own that starts over after a lost race: as long as the conflicts
// are told at once and the work has not taken its bound in all, waiting a back-off before each
// new attempt; lock waits end it once they add up to the connection's bound (CSqlRetryBudget).
class ConflictRetry
{
public:
    ConflictRetry(const CSqlConnection &connection, int boundMs)
        : m_budget(&connection), m_boundMs(boundMs)
    {
        m_started.start();
    }

    void Attempt()
    {
        m_budget.Attempt();
        ++m_attempt;
    }

    // Whether the failed attempt is followed by another one, after its back-off.
    bool Again(const StatementFailure &failure)
    {
        if (failure.kind != FailureKind::Transient || m_budget.Spent())
            return false;
        const int backOff = QRandomGenerator::global()->bounded(1, m_backOffLimitMs + 1);
        if (m_started.elapsed() + backOff > m_boundMs)
            return false;
        m_backOffLimitMs = std::min(2 * m_backOffLimitMs, LastBackOffMs);
        // Up to the bound in all: the window that drew (a "Neu") repaints meanwhile and takes
        // no input, as while a statement waits for a lock.
        WaitWithoutInput(backOff);
        return true;
    }

    int Attempts() const { return m_attempt; }

private:
    CSqlRetryBudget m_budget;
    QElapsedTimer m_started;
    int m_boundMs;
    int m_attempt = 0;
    int m_backOffLimitMs = FirstBackOffMs;
};

void requireConnected(const CSqlConnection &connection)
{
    if (!connection.IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
}

// The single key column of a table, empty when the driver reports none or several.
QString singleKeyColumn(const CDriverInfo &driver, const QString &tableName)
{
    const Variant keys = driver.GetPrimaryKeys(tableName);
    if (Var::isNullOrEmpty(keys))
        return QString();
    const QVariantList list = keys.toList();
    return list.size() == 1 ? list.first().toString() : QString();
}

} // namespace

CNumberCounter::CNumberCounter(CSqlConnection &connection, const CDriverInfo &driver)
    : m_connection(connection), m_driver(driver),
      m_table(driver.QuoteIdentifier(CoreSchema::NumberIncTable)),
      m_nameColumn(driver.QuoteIdentifier(CoreSchema::NumberIncName)),
      m_sysColumn(driver.QuoteIdentifier(CoreSchema::NumberIncSys)),
      m_valueColumn(driver.QuoteIdentifier(CoreSchema::NumberIncValue))
{
}

int CNumberCounter::GetNextNumber(const QString &counterName, bool systemCounter)
{
    return GetNextNumbers(counterName, systemCounter, 1);
}

int CNumberCounter::GetNextNumbers(const QString &counterName, bool systemCounter, int count)
{
    if (count < 1)
        throw VxError(
            QStringLiteral("Vom Zähler „%1“ sind keine Nummern verlangt.").arg(counterName));
    const int sys = systemCounter ? 1 : 0;
    const auto alone = [&]() -> std::optional<int> {
        const std::optional<int> last = increment({counterName, sys}, count);
        return last ? std::optional<int>(*last - (count - 1)) : std::nullopt;
    };
    return draw(
        counterName, [&] { return drawInTransaction(counterName, sys, count) - (count - 1); },
        incrementsInOneStatement() ? alone : std::function<std::optional<int>()>());
}

int CNumberCounter::GetNextSharedNumber(const QString &counterName, bool systemCounter)
{
    const int sys = systemCounter ? 1 : 0;
    // With its own counter in place, every draw of the pair finds a row to lock first.
    EnsureCounter(counterName, systemCounter);
    return draw(counterName, [&] { return drawSharedInTransaction(counterName, sys); });
}

int CNumberCounter::draw(const QString &counterName, const std::function<int()> &drawInTransaction,
                         const std::function<std::optional<int>()> &alone)
{
    if (counterName.trimmed().isEmpty())
        throw VxError(QStringLiteral("Für den Nummernzähler ist kein Name angegeben."));
    requireConnected(m_connection);
    m_connection.RestoreSession();

    // A surrounding transaction owns commit and rollback; the draw cannot start it over.
    if (m_connection.InTransaction()) {
        try {
            return drawInTransaction();
        } catch (const StatementFailure &failure) {
            // A deadlock has rolled back the whole surrounding unit: drawn again here, the
            // number and everything after it would be written outside that unit. Its owner
            // tells the user, or runs the unit again.
            if (failure.conflict)
                throw VxConflictError(CSqlConnection::ConflictMessage());
            raiseCounterError(counterName, failure);
        }
    }

    ConflictRetry retry(m_connection, m_conflictBoundMs);
    for (;;) {
        retry.Attempt();
        bool began = false;
        try {
            // The one statement that raises an existing counter and hands back its value is a
            // transaction by itself: one round trip instead of three with its begin and COMMIT.
            // A counter that is not there yet is created in a transaction of its own.
            if (alone)
                if (const std::optional<int> value = alone())
                    return *value;
            begin();
            began = true;
            const int value = drawInTransaction();
            commit();
            return value;
        } catch (const StatementFailure &failure) {
            if (began)
                rollbackQuietly();
            if (!retry.Again(failure))
                raiseCounterError(counterName, failure);
            qCDebug(lcSql) << "counter" << counterName << "lost a lock race, attempt"
                           << retry.Attempts();
        } catch (...) {
            if (began)
                rollbackQuietly();
            throw;
        }
    }
}

// Where a statement costs a round trip (a server far away) and the server has the statement
// that raises a counter and hands back its value at once.
bool CNumberCounter::incrementsInOneStatement()
{
    prepareIncrements();
    return !m_increment.sql.isEmpty() && m_driver.StatementsCostRoundTrips();
}

void CNumberCounter::prepareIncrements()
{
    if (m_incrementKnown)
        return;
    m_condition = QStringLiteral("%1 = ? AND %2 = ?").arg(m_nameColumn, m_sysColumn);
    m_increment =
        m_driver.IncrementReturningSql(m_table, m_valueColumn, m_condition, QStringLiteral("1"));
    m_incrementBy =
        m_driver.IncrementReturningSql(m_table, m_valueColumn, m_condition, QStringLiteral("?"));
    m_incrementKnown = true;
}

void CNumberCounter::EnsureCounter(const QString &counterName, bool systemCounter)
{
    if (counterName.trimmed().isEmpty())
        throw VxError(QStringLiteral("Für den Nummernzähler ist kein Name angegeben."));
    requireConnected(m_connection);
    m_connection.RestoreSession();
    if (m_connection.InTransaction())
        return;
    const QVariantList key{counterName, systemCounter ? 1 : 0};
    try {
        if (exists(counterName, systemCounter ? 1 : 0))
            return;
    } catch (const StatementFailure &failure) {
        raiseCounterError(counterName, failure);
    }
    // Programs creating the same counter at the same moment may meet in a deadlock (or, in a
    // cluster, at the COMMIT): the loser starts over, as a draw does.
    ConflictRetry retry(m_connection, m_conflictBoundMs);
    for (;;) {
        retry.Attempt();
        try {
            begin();
            QSqlQuery insert(m_connection.Database());
            run(m_connection, insert,
                QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                    .arg(m_table, m_nameColumn, m_sysColumn, m_valueColumn),
                key + QVariantList{initialValue(counterName) - 1});
            commit();
            qCInfo(lcSql) << "created number counter" << counterName << key.at(1);
            return;
        } catch (const StatementFailure &failure) {
            rollbackQuietly();
            // Another program created it meanwhile: just as good.
            if (failure.kind == FailureKind::DuplicateKey)
                return;
            if (!retry.Again(failure))
                raiseCounterError(counterName, failure);
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }
}

// A counter named like a table (every table's key counter) is asked with its name written in,
// as a name of the program: one round trip where a bound statement costs three, at the first
// write of each table and at every start.
bool CNumberCounter::exists(const QString &counterName, int sys)
{
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?")
                            .arg(m_table, m_nameColumn, m_sysColumn);
    if (!CMadeValue::IsName(counterName)) {
        QSqlQuery select(m_connection.Database());
        select.setForwardOnly(true);
        run(m_connection, select, sql, {counterName, sys});
        return select.next();
    }
    QSqlQuery &query = runMade(m_connection, {sql, {CMadeValue::Name(counterName), sys}});
    const bool found = query.next();
    query.finish();
    return found;
}

// The increment and the read of the new value are one statement where the server allows it
// (and the statement is prepared once per connection): drawing is what every insert of a
// logged table does besides its own row. A step other than 1 is bound, in a text of its own.
std::optional<int> CNumberCounter::increment(const QVariantList &key, int step)
{
    prepareIncrements();
    const QString &condition = m_condition;
    const CIncrementSql &returning = step == 1 ? m_increment : m_incrementBy;
    const QVariantList binds = step == 1 ? key : QVariantList{step} + key;
    if (!returning.sql.isEmpty()) {
        // Counters are named after tables; a name of another shape is bound.
        const QString name = key.at(0).toString();
        CMadeValues made;
        if (CMadeValue::IsName(name)) {
            made = {CMadeValue::Name(name), key.at(1).toInt()};
            if (step != 1)
                made.prepend(step);
        }
        QSqlQuery &query = made.isEmpty() ? runPrepared(m_connection, returning.sql, binds)
                                          : runMade(m_connection, {returning.sql, made});
        if (returning.valueAsInsertId) {
            if (query.numRowsAffected() <= 0)
                return std::nullopt;
            return checkedValue(query.lastInsertId());
        }
        const bool found = query.next();
        const QVariant value = found ? query.value(0) : QVariant();
        query.finish();
        if (!found)
            return std::nullopt;
        return checkedValue(value);
    }
    QSqlQuery &update = runPrepared(m_connection,
                                    step == 1 ? QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3")
                                                    .arg(m_table, m_valueColumn, condition)
                                              : QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE %3")
                                                    .arg(m_table, m_valueColumn, condition),
                                    binds);
    if (update.numRowsAffected() <= 0)
        return std::nullopt;
    QSqlQuery &select = runPrepared(
        m_connection,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_valueColumn, m_table, condition), key);
    const bool found = select.next();
    const QVariant value = found ? select.value(0) : QVariant();
    select.finish();
    if (!found)
        throw StatementFailure{FailureKind::Other, QStringLiteral("Der Zähler ist verschwunden.")};
    return checkedValue(value);
}

int CNumberCounter::drawInTransaction(const QString &counterName, int sys, int count)
{
    QSqlDatabase db = m_connection.Database();
    const QVariantList key{counterName, sys};
    // Each round: raise the counter; when there is none, create it. A creation that collides
    // with another program's creation of the same counter is followed by another round, whose
    // increment then finds that program's row.
    for (int round = 0; round < 3; ++round) {
        if (const std::optional<int> value = increment(key, count))
            return *value;

        const int start = initialValue(counterName);
        if (start > std::numeric_limits<int>::max() - (count - 1))
            throw StatementFailure{FailureKind::Other,
                                   QStringLiteral("Die Tabelle hat bereits den größten möglichen "
                                                  "Schlüssel.")};
        const int last = start + (count - 1);
        try {
            QSqlQuery insert(db);
            run(m_connection, insert,
                QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                    .arg(m_table, m_nameColumn, m_sysColumn, m_valueColumn),
                {counterName, sys, last});
            qCInfo(lcSql) << "created number counter" << counterName << sys << "at" << last;
            return last;
        } catch (const StatementFailure &failure) {
            if (failure.kind != FailureKind::DuplicateKey)
                throw;
        }
    }
    throw StatementFailure{FailureKind::Transient,
                           QStringLiteral("Der Zähler konnte nicht angelegt werden.")};
}

int CNumberCounter::drawSharedInTransaction(const QString &counterName, int sys)
{
    const QString condition = QStringLiteral("%1 = ?").arg(m_nameColumn);
    for (int round = 0; round < 3; ++round) {
        // Both counters of the name, locked in the order of their key.
        QSqlQuery &locked = runPrepared(
            m_connection,
            m_driver.SelectForUpdateSql(QStringLiteral("%1, %2").arg(m_sysColumn, m_valueColumn),
                                        m_table, condition),
            {counterName});
        std::optional<qint64> own;
        qint64 highest = 0;
        while (locked.next()) {
            const int rowSys = locked.value(0).toInt();
            const qint64 value = locked.value(1).toLongLong();
            if (rowSys == sys)
                own = value;
            if (rowSys == 0 || rowSys == 1)
                highest = std::max(highest, value);
        }
        locked.finish();
        // The keys the table holds: rows written without either counter count as well.
        const qint64 next = std::max<qint64>(highest + 1, initialValue(counterName));
        if (next > std::numeric_limits<int>::max())
            throw StatementFailure{FailureKind::Other,
                                   QStringLiteral("Der Zähler hat den größten möglichen Wert "
                                                  "erreicht.")};
        if (own) {
            runPrepared(m_connection,
                        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?")
                            .arg(m_table, m_valueColumn, m_nameColumn, m_sysColumn),
                        {next, counterName, sys});
            return int(next);
        }
        try {
            QSqlQuery insert(m_connection.Database());
            run(m_connection, insert,
                QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                    .arg(m_table, m_nameColumn, m_sysColumn, m_valueColumn),
                {counterName, sys, next});
            qCInfo(lcSql) << "created number counter" << counterName << sys << "at" << next;
            return int(next);
        } catch (const StatementFailure &failure) {
            // Another program created the counter meanwhile: the next round locks it too.
            if (failure.kind != FailureKind::DuplicateKey)
                throw;
        }
    }
    throw StatementFailure{FailureKind::Transient,
                           QStringLiteral("Der Zähler konnte nicht angelegt werden.")};
}

int CNumberCounter::initialValue(const QString &tableName)
{
    const QString column = singleKeyColumn(m_driver, tableName);
    if (column.isEmpty())
        return 1;
    QSqlQuery query(m_connection.Database());
    query.setForwardOnly(true);
    run(m_connection, query,
        QStringLiteral("SELECT MAX(%1) FROM %2")
            .arg(m_driver.QuoteIdentifier(column), m_driver.QuoteIdentifier(tableName)),
        {});
    if (!query.next())
        return 1;
    bool ok = false;
    const qint64 largest = query.value(0).toLongLong(&ok);
    // A text key or an empty table gives nothing to start above.
    if (!ok || largest < 1)
        return 1;
    if (largest >= std::numeric_limits<int>::max())
        throw StatementFailure{FailureKind::Other,
                               QStringLiteral("Die Tabelle hat bereits den größten möglichen "
                                              "Schlüssel.")};
    return int(largest + 1);
}

void CNumberCounter::begin()
{
    // SQLite: BEGIN IMMEDIATE takes the write lock first, so two programs do not both read
    // under a shared lock and then fail to upgrade it.
    const QString beginSql = m_driver.BeginTransactionSql();
    m_beganWithSql = !beginSql.isEmpty();
    if (m_beganWithSql) {
        QSqlQuery query(m_connection.Database());
        run(m_connection, query, beginSql, {});
        return;
    }
    QSqlDatabase db = m_connection.Database();
    if (!db.transaction())
        throw failureOf(m_connection, db.lastError());
}

void CNumberCounter::commit()
{
    if (m_beganWithSql) {
        QSqlQuery query(m_connection.Database());
        run(m_connection, query, QStringLiteral("COMMIT"), {});
        return;
    }
    QSqlDatabase db = m_connection.Database();
    if (!db.commit())
        throw failureOf(m_connection, db.lastError());
}

void CNumberCounter::rollbackQuietly()
{
    // After a deadlock the server has rolled back already; nothing to report then.
    QSqlDatabase db = m_connection.Database();
    if (!db.isOpen())
        return;
    if (m_beganWithSql)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    else
        db.rollback();
}

void CNumberCounter::SyncNumberCounters()
{
    requireConnected(m_connection);
    m_connection.RestoreSession();
    QSqlDatabase db = m_connection.Database();

    struct Counter
    {
        QString name;
        qint64 value;
    };
    QList<Counter> counters;
    try {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        run(m_connection, query,
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                .arg(m_nameColumn, m_valueColumn, m_table, m_sysColumn),
            {0});
        while (query.next())
            counters.append({query.value(0).toString(), query.value(1).toLongLong()});
    } catch (const StatementFailure &failure) {
        throw VxError(QStringLiteral("Die Nummernzähler konnten nicht gelesen werden: %1")
                          .arg(failure.message));
    }

    for (const Counter &counter : std::as_const(counters)) {
        const Variant keys = m_driver.GetPrimaryKeys(counter.name);
        if (Var::isNullOrEmpty(keys) || keys.toList().isEmpty())
            continue;
        const QString column = keys.toList().first().toString();
        try {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            run(m_connection, query,
                QStringLiteral("SELECT MAX(t.%1) AS MaxId FROM %2 t")
                    .arg(m_driver.QuoteIdentifier(column), m_driver.QuoteIdentifier(counter.name)),
                {});
            if (!query.next())
                continue;
            bool ok = false;
            const qint64 maxId = query.value(0).toLongLong(&ok);
            if (!ok || counter.value >= maxId)
                continue;
            if (maxId > std::numeric_limits<int>::max()) {
                qCWarning(lcSql) << "largest key of" << counter.name
                                 << "does not fit its counter:" << maxId;
                continue;
            }
            query.finish();
            // Compared again in the statement: a counter that another program raised past the
            // largest key meanwhile is not lowered.
            QSqlQuery update(db);
            run(m_connection, update,
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ? AND %2 < ?")
                    .arg(m_table, m_valueColumn, m_nameColumn, m_sysColumn),
                {maxId, counter.name, 0, maxId});
        } catch (const StatementFailure &failure) {
            throw VxError(QStringLiteral("Der Nummernzähler „%1“ konnte nicht abgeglichen "
                                         "werden: %2")
                              .arg(counter.name, failure.message));
        }
    }
}

int GetNextNumber(const QString &counterName, bool systemCounter)
{
    return GetNextNumbers(counterName, 1, systemCounter);
}

int GetNextNumbers(const QString &counterName, int count, bool systemCounter)
{
    CDbSession *app = CDbSession::Current();
    return CNumberCounter(*app->Connection(), app->RequireDriverInfo())
        .GetNextNumbers(counterName, systemCounter, count);
}

int GetNextSharedNumber(const QString &counterName, bool systemCounter)
{
    CDbSession *app = CDbSession::Current();
    return CNumberCounter(*app->Connection(), app->RequireDriverInfo())
        .GetNextSharedNumber(counterName, systemCounter);
}

void SyncNumberCounters()
{
    CDbSession *app = CDbSession::Current();
    CNumberCounter(*app->Connection(), app->RequireDriverInfo()).SyncNumberCounters();
}

void PrepareCounter(const QString &counterName)
{
    static QSet<QString> prepared; // connection, database and counter
    CDbSession *app = CDbSession::Current();
    CSqlConnection *connection = app->Connection();
    const CDriverInfo *driver = app->DriverInfo();
    if (!connection || !driver || !connection->IsConnected() || connection->InTransaction())
        return;
    const QString key = connection->ConnectionName() + u'|' +
                        connection->Database().databaseName() + u'|' + counterName;
    if (prepared.contains(key))
        return;
    try {
        CNumberCounter(*connection, *driver).EnsureCounter(counterName, false);
        prepared.insert(key);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote()
            << "counter" << counterName << "not prepared:" << error.message();
    }
}
