#pragma once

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
class CDbServerTransaction
{
public:
    // Raises VxError (German) when the connection is closed or the server refuses to begin.
    explicit CDbServerTransaction(CSqlConnection &connection, const CDriverInfo *driver = nullptr);
    // The application manager's connection and driver.
    CDbServerTransaction();
    ~CDbServerTransaction();
    CDbServerTransaction(const CDbServerTransaction &) = delete;
    CDbServerTransaction &operator=(const CDbServerTransaction &) = delete;

    // Commits a transaction this scope began; nothing for a joined one. A refused commit is
    // rolled back and raised as VxError. A COMMIT whose session is lost before its answer
    // comes raises VxSaveOutcomeUnknownError (OutcomeUnknownMessage): the server may have
    // stored the unit, and only a read of the database tells; an owner that can read back what
    // it wrote settles it, the others say that the outcome is unknown.
    void Commit();
    static QString OutcomeUnknownMessage();
    // Rolls back a transaction this scope began, without raising.
    void Rollback();
    // Whether this scope began the transaction (false: it joined an open one).
    bool Owns() const { return m_owns; }

private:
    void begin(const CDriverInfo *driver);

    CSqlConnection *m_connection = nullptr;
    bool m_owns = false;
    bool m_done = false;
};
