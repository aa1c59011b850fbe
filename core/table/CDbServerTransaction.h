#pragma once

#include "table/CDbRunMark.h"

#include <QString>
#include <QtGlobal>

class CDbUnitChain;
class CDriverInfo;
class CSqlConnection;
class QString;

// A server transaction as a scope: begins one on the connection unless one is open there
// already (then the scope joins it and leaves commit and rollback to its owner), commits on
// Commit() and rolls back when it ends uncommitted, so an exception on the way out never
// leaves half a save in the database. SQLite begins with BEGIN IMMEDIATE (the driver's
// begin statement) so two programs do not both read and then fail to take the write lock.
//
// Number counters drawn inside the scope see the open transaction on the connection and
// join it, so a rolled-back save gives its numbers back as well.
//
// Where the run marks its writes (CDbRunMark: MariaDB), a scope that begins a transaction is
// marked under a new run while one of the run's answers is lost and not settled
// (CDbRunMark::PrepareWrite), and its Commit() writes the run's mark inside the transaction
// before the COMMIT: whether a COMMIT whose answer is lost stored anything is read from that
// mark (Mark(), CDbRunMark::OutcomeOf).
class CDbServerTransaction
{
public:
    // Raises VxError (German) when the connection is closed or the server refuses to begin.
    explicit CDbServerTransaction(CSqlConnection &connection, const CDriverInfo *driver = nullptr);
    // The application manager's connection and driver.
    CDbServerTransaction();
    // The next unit of a chain: it takes the transaction the chain's last commit began, or
    // begins one as above.
    explicit CDbServerTransaction(CDbUnitChain &chain);
    ~CDbServerTransaction();
    CDbServerTransaction(const CDbServerTransaction &) = delete;
    CDbServerTransaction &operator=(const CDbServerTransaction &) = delete;

    // Commits a transaction this scope began; nothing for a joined one. A refused commit is
    // rolled back and raised as VxError. A COMMIT whose session is lost before its answer
    // comes raises VxSaveOutcomeUnknownError (OutcomeUnknownMessage): the server may have
    // stored the unit, and only the run's mark tells; an owner for whom a repeat would double
    // settles it by the mark (CDbRunMark::OutcomeOf(Mark())), the others say that the outcome
    // is unknown.
    void Commit();
    static QString OutcomeUnknownMessage();
    // Rolls back a transaction this scope began, without raising.
    void Rollback();
    // Whether this scope began the transaction (false: it joined an open one).
    bool Owns() const { return m_owns; }
    // The number of the run's mark this scope's Commit() wrote (0: none).
    qint64 Mark() const { return m_mark; }
    // After Commit() raised VxSaveOutcomeUnknownError: whether the transaction is stored, read
    // from its mark (CDbRunMark::OutcomeOf, whose fence runs on a new session). Unknown where
    // the transaction wrote no mark or the fence gets no answer.
    CDbRunMark::Outcome SettleLostCommit() const;

private:
    void begin(const CDriverInfo *driver);

    CSqlConnection *m_connection = nullptr;
    CDbUnitChain *m_chain = nullptr;
    qint64 m_mark = 0;
    bool m_owns = false;
    bool m_done = false;
};

// A run of many short units one after the other on one connection, each a server transaction
// of its own with its own mark (a note for each person of a query's result). Where the server
// chains transactions (CDriverInfo::CommitAndChainSql: MariaDB's COMMIT AND CHAIN), a unit's
// commit begins the next unit's transaction in the same statement, so that a unit sends no
// BEGIN of its own: a round trip less for every unit on a server far away. Every unit still
// commits whole or not at all with its mark. A unit rolled back, or a commit that failed or lost
// its answer, leaves nothing open: the next unit begins its own. The transaction begun by the
// last commit and taken by no unit is rolled back at End (an empty one: nothing changes), which
// the run calls before anything else reads or writes on the connection: whatever runs between
// two units (the busy window's repaint) would run inside the next one.
class CDbUnitChain
{
public:
    // Plain units where the connection or its server chains none.
    CDbUnitChain(CSqlConnection &connection, const CDriverInfo *driver);
    // The application manager's connection and driver.
    CDbUnitChain();
    // Ends, without raising.
    ~CDbUnitChain();
    CDbUnitChain(const CDbUnitChain &) = delete;
    CDbUnitChain &operator=(const CDbUnitChain &) = delete;

    // Rolls back the transaction the last unit's commit began, if no unit took it; logged where
    // the server refuses (it ends with the session at the latest).
    void End();

private:
    friend class CDbServerTransaction;

    CSqlConnection *m_connection = nullptr;
    const CDriverInfo *m_driver = nullptr;
    QString m_commitSql;
    bool m_open = false; // begun by the last unit's commit, not taken yet
    qint64 m_lostAt = 0; // the run's last lost answer when it was begun
};

// A run of many short units, one after the other on one connection (a note for each person of
// a query's result). On SQLite every COMMIT waits until its log has reached the disk, which
// costs more than the unit's own rows. While this scope lives, the connection's commits do not
// wait for the disk: each unit still commits whole or not at all (the write-ahead log keeps
// the units in their order, and a crash of the machine can lose only the last units, never a
// part of one). Finish() brings what the run committed to the disk before the run tells what
// it wrote; it waits for other programs at most as long as a lock wait (the busy timeout).
// Nothing on other servers (their commit is the server's matter) and on SQLite outside the
// write-ahead log.
class CDbDeferredSync
{
public:
    // Nothing without a connection or a driver description.
    CDbDeferredSync(CSqlConnection *connection, const CDriverInfo *driver);
    // Finishes, without raising.
    ~CDbDeferredSync();
    CDbDeferredSync(const CDbDeferredSync &) = delete;
    CDbDeferredSync &operator=(const CDbDeferredSync &) = delete;

    // Whether the commits skip the wait for the disk now.
    bool Deferred() const { return !m_restore.isEmpty(); }
    // Commits wait for the disk again, and what the run committed is written through. A
    // failure is logged: every unit is committed, only its way to the disk is left to the
    // database's next checkpoint.
    void Finish();

private:
    CSqlConnection *m_connection = nullptr;
    QString m_restore; // the setting to restore; empty: nothing deferred
};
