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
// earlier one: not stored, and never will be. No row (removed after KeptDays without a sign of
// the run): not known, and never will be; nothing is guessed then.
//
// A run with a lost transaction pending writes no more to its row (a later number would
// replace the one that tells): the program's next writing transaction goes on under a new run
// with a row of its own, so that no write of another window waits for an outcome it does not
// depend on. The old row keeps the pending number until the one who asks settles it; settled
// outcomes are kept for the windows that ask later. The numbers go on across the runs, so a
// number alone names its transaction.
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
    // Why an outcome is Unknown (WhyUnknown).
    enum class Unsettled {
        // Not read now: the server out of reach, a transaction of a caller open on the
        // connection, or a number never marked. Asked again later, it may be settled.
        NotNow,
        // The server reachable, but the lost transaction still open there: its session could
        // not be ended (the server refused it, or a proxy in between hides it). It may still
        // commit; it is settled once the server has ended that session.
        StillOpen,
        // The row of its run is gone: whether it is stored can never be read any more.
        MarkGone,
    };

    // At login, once the schema is installed: a new run on the connection, with its row;
    // rows of runs not seen for KeptDays are removed. Nothing on a server that settles no lost
    // answers or without the table (logged).
    static void Begin(CSqlConnection &connection, const CDriverInfo &driver);
    // The connection's run ends (a new connect): no marks until the next Begin.
    static void End(CSqlConnection &connection);
    // The mark of the connection's run; nullptr where none is written.
    static CDbRunMark *Of(const CSqlConnection &connection);

    // Before a new writing transaction begins: while a lost transaction of the run is pending,
    // the writes go on under a new run, whose row is written first (in a statement of its own,
    // so that a lost answer of the next transaction finds it). Raises what that statement
    // meets (nothing may be written then).
    void PrepareWrite();
    // Inside the owner's server transaction, just before its COMMIT: the run's row is set to
    // the next number, which is returned. Raises what the statement meets (the unit is not
    // stored then).
    qint64 Write();
    // The COMMIT of the transaction with this number went without an answer.
    void NoteLost(qint64 number);
    // The number of the transaction whose answer was lost last (0: none).
    qint64 LastLost() const { return m_lastLost; }
    // Whether the transaction with this number is stored; runs the fence where it is pending.
    // Unknown where the fence gets no answer or its run's row is gone (WhyUnknown), and where
    // the number was never marked.
    Outcome OutcomeOf(qint64 number);
    // Why OutcomeOf answered Unknown for the number.
    Unsettled WhyUnknown(qint64 number) const;

    // The run the next writes are marked under.
    const QString &Run() const { return m_run; }
    // How long the row of a run not seen is kept: weeks, so that a program left open with a
    // pending outcome over a holiday still finds it. One row per program start is little.
    static constexpr int KeptDays = 42;

private:
    // What the fence read of the run's row.
    enum class Fenced { Stored, NotStored, StillOpen, MarkGone };

    CDbRunMark(CSqlConnection &connection, const CDriverInfo &driver);
    static QString newRun();
    bool start();
    void settle(qint64 number);
    Fenced fence(qint64 number, const QString &run);
    Fenced fenceOnce(qint64 number, const QString &run);

    CSqlConnection &m_connection;
    QString m_beginSql;
    QString m_run;
    qint64 m_last = 0;                // the number given last, in any run
    qint64 m_lastLost = 0;            // lost last
    QHash<qint64, QString> m_pending; // lost, not settled yet: the run that marked each
    QHash<qint64, Outcome> m_settled; // known for good (MarkGone: Unknown for good)
    QHash<qint64, Unsettled> m_why;   // why a number is not known
};
