#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class CDriverInfo;
class CSqlConnection;

// The mark of a program run on its connection: whether a writing transaction whose COMMIT lost
// its answer is stored is read from the run's row in BsRunMark, never guessed from the values
// the rows hold (another user may have changed them since, the unit may have written a row
// twice).
//
// One row per run (a random text chosen at login, CAppManager::Connect) holds the number of the
// run's last writing transaction. Every server transaction of the run that writes
// (CDbServerTransaction's owner: a unit's commit, a post, a delete on its own) sets the row to
// its own next number just before its COMMIT, so the data and the mark commit together or not
// at all. After a lost answer one short fencing transaction on the new session counts the
// row's fence column up and reads the number: it waits for the lost transaction's row lock,
// and on a cluster the first to certify wins, so once the fence has committed the lost
// transaction can no longer commit. The row holds the lost transaction's number: stored; an
// earlier one: not stored, and never will be.
//
// A lost transaction is settled before the run's next writing transaction begins (its number
// would replace the row's), so at most one is pending; settled outcomes are kept for the
// windows that ask later.
//
// Only where answers can be lost and are settled: MariaDB. SQLite answers every COMMIT inside
// the program, and SQL Server's driver classifies no lost session; no mark is written there,
// and Of() gives none. A database without the table (not the program's own) has none either.
// Number draws (CNumberCounter) write no mark: a lost draw only leaves a gap, and inside a
// unit the unit's mark covers it.
class CDbRunMark : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Stored, NotStored, Unknown };

    // At login, once the schema is installed: a new run on the connection, with its row;
    // rows of runs not seen for KeptDays are removed. Nothing on a server that settles no lost
    // answers or without the table (logged).
    static void Begin(CSqlConnection &connection, const CDriverInfo &driver);
    // The connection's run ends (a new connect): no marks until the next Begin.
    static void End(CSqlConnection &connection);
    // The mark of the connection's run; nullptr where none is written.
    static CDbRunMark *Of(const CSqlConnection &connection);

    // Inside the owner's server transaction, just before its COMMIT: the run's row is set to
    // the next number, which is returned. Raises what the statement meets (the unit is not
    // stored then).
    qint64 Write();
    // The COMMIT of the transaction with this number went without an answer.
    void NoteLost(qint64 number);
    // The number of the transaction whose answer was lost last (0: none).
    qint64 LastLost() const { return m_lastLost; }
    // Before a new writing transaction begins: a lost one still pending is settled first.
    // Raises what the fence meets (the server away, the lost transaction's lock not given up):
    // nothing may be written until it is known.
    void SettlePending();
    // Whether the transaction with this number is stored; runs the fence where it is pending.
    // Unknown where the fence gets no answer (the server away, its lock not given up, a
    // transaction of a caller open on the connection) or the number was never marked.
    Outcome OutcomeOf(qint64 number);

    const QString &Run() const { return m_run; }
    // How long the row of a run not seen is kept.
    static constexpr int KeptDays = 3;

private:
    CDbRunMark(CSqlConnection &connection, const CDriverInfo &driver);
    bool start();
    bool fence(qint64 number);
    bool fenceOnce(qint64 number);

    CSqlConnection &m_connection;
    QString m_beginSql;
    QString m_run;
    qint64 m_last = 0;     // the number given last
    qint64 m_pending = 0;  // lost, not settled yet
    qint64 m_lastLost = 0; // lost last
    QHash<qint64, bool> m_settled;
};
