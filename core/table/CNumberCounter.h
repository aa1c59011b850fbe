#pragma once

#include "sql/CDriverInfo.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class CSqlConnection;

// Named number counters (table BsNumberInc) that hand out the keys of new rows. A counter is
// identified by its name and its system flag: 0 for a table's key counter (named after the
// table and kept in step with it by SyncNumberCounters), 1 for any other counter.
//
// Drawing is atomic across programs: the increment, the check that it hit a row and the read
// of the new value run in one server transaction (where the server does all of it in one
// statement, that statement alone), so two programs never receive the same number. A counter
// that does not exist yet is created rather than handing out 0.
class CNumberCounter
{
public:
    // Statements run on the connection; the driver description supplies the dialect and the
    // primary keys of tables (on its own connection, normally the same one).
    CNumberCounter(CSqlConnection &connection, const CDriverInfo &driver);

    // The next number of the counter. A missing counter starts above the largest key of the
    // table of that name when the table has a single-column primary key, otherwise at 1.
    // Inside a transaction already open on the connection the draw joins it; otherwise it runs
    // in a transaction of its own. Raises VxError on a database error.
    int GetNextNumber(const QString &counterName, bool systemCounter);
    // The first of `count` consecutive numbers (at least 1), drawn with one increment: what
    // `count` draws of GetNextNumber would hand out when nobody draws in between.
    int GetNextNumbers(const QString &counterName, bool systemCounter, int count);

    // The next number of one of the two counters of a table that takes its keys from both: the
    // table counter (system flag 0) and the system counter (flag 1) of the same name, as master
    // data that both the system and the users add to. Each counter keeps its own value, but
    // the number lies above the other counter's value and above the largest key of the table,
    // so that a new row never meets a key that the other counter handed out or that is stored
    // already. The two counters are locked together, in one order, while the number is taken:
    // two programs never receive the same number, whichever of the two they draw from.
    // Transactions as GetNextNumber; the counter's table must have a single-column key.
    int GetNextSharedNumber(const QString &counterName, bool systemCounter);

    // Creates a missing counter, standing at the largest key of its table (as GetNextNumber
    // would start it), in a transaction of its own. Callers that draw inside their write
    // transactions call it before them: programs racing to create the same counter inside
    // their own write transactions deadlock on MariaDB (the duplicate key takes a shared lock
    // that each then waits to upgrade). Nothing while a transaction is open on the connection.
    void EnsureCounter(const QString &counterName, bool systemCounter);

    // How long a draw (or a creation) that meets conflicts told at once (a deadlock, a
    // cluster's certification conflict) goes on drawing again, its back-offs included: a burst
    // of writers on one counter row resolves within it. Lock waits end the draw at the
    // connection's bound already. Settable for tests.
    static constexpr int DefaultConflictBoundMs = 30000;
    void SetConflictBoundMs(int boundMs) { m_conflictBoundMs = boundMs; }

    // Raises every table counter (system flag 0) that lies below the largest key of its table
    // to that key. Higher counters, counters of empty tables and counters whose table has no
    // primary key the driver can report stay as they are.
    void SyncNumberCounters();

private:
    // Runs the draw in the open transaction, or in transactions of its own, started over after
    // a lost lock race; there `alone`, where given, is tried first as the draw's only statement
    // (none: the counter is not there yet).
    int draw(const QString &counterName, const std::function<int()> &drawInTransaction,
             const std::function<std::optional<int>()> &alone = {});
    bool incrementsInOneStatement();
    void prepareIncrements();
    // The last number of a block of `count`.
    int drawInTransaction(const QString &counterName, int sys, int count);
    int drawSharedInTransaction(const QString &counterName, int sys);
    // The counter raised by `step` and its new value; none when there is no such counter.
    std::optional<int> increment(const QVariantList &key, int step);
    int initialValue(const QString &tableName);
    // Whether the counter's row exists.
    bool exists(const QString &counterName, int sys);
    void begin();
    void commit();
    void rollbackQuietly();

    CSqlConnection &m_connection;
    const CDriverInfo &m_driver;
    QString m_table;
    QString m_nameColumn;
    QString m_sysColumn;
    QString m_valueColumn;
    bool m_beganWithSql = false;
    QString m_condition;
    CIncrementSql m_increment;   // built on the first draw
    CIncrementSql m_incrementBy; // the same with the step bound first
    bool m_incrementKnown = false;
    int m_conflictBoundMs = DefaultConflictBoundMs;
};

// The same on the application manager's connection; raises VxError when it is not connected.
int GetNextNumber(const QString &counterName, bool systemCounter = false);
int GetNextNumbers(const QString &counterName, int count, bool systemCounter = false);
int GetNextSharedNumber(const QString &counterName, bool systemCounter);
void SyncNumberCounters();
// EnsureCounter of a table counter on the application manager's connection, once per
// connection and counter; best effort: when it cannot be done now (no connection, a transaction
// open, a database error) the first draw creates the counter instead.
void PrepareCounter(const QString &counterName);
