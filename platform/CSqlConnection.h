#pragma once

#include "MadeSql.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

class CSqlConnection;
class QSqlError;

// What a failed statement means to the program. The connection's setup reads it from the
// driver's native error code, never from the message text, which servers word in their own
// language.
enum class SqlFailure {
    Other,
    ForeignKey,     // a foreign key refused the row, or the deletion of a row still referred to
    ValueTooLong,   // a value longer than its column (servers in strict mode)
    ConnectionLost, // the session is gone: killed, timed out, the server restarted
    // Another session held what the statement needed: a deadlock, a lock wait that timed out,
    // a cluster's writer that came first. The server has rolled back the statement or the
    // whole transaction; the same work may succeed when it is tried again.
    Conflict,
};

// A failed statement as the user is told of it (CSqlConnection::DescribeFailure): what it means
// to the program and the German message.
struct SqlFailureReport
{
    SqlFailure kind = SqlFailure::Other;
    QString message;
    // A lost session whose statement got no answer within the bound: its seconds.
    int answerBound = 0;

    // A conflict as VxConflictError, a lost session as VxSessionLostError, everything else as
    // VxError.
    [[noreturn]] void Raise() const;
};

// Who a session is on its server (CSqlConnectionSetup::SessionIdentity): the server's number of
// the session, when the server started and which server it is. The numbers start again after a
// restart, and the advisers may all use one account: only the same start tells that a number
// names the same session still. One address may lead to several servers (the nodes of a
// cluster behind a load balancer, started in the same second): only the same server, told by
// what sets it apart from every other (its host, port, socket, data folder, cluster node), makes
// the number that server's.
struct SqlSessionIdentity
{
    qint64 id = 0;
    qint64 serverStart = 0; // seconds since 1970, as the server counts them
    QString server;         // the server's own description; empty: not known
    // Told with it: how long the server lets a transaction of the session lie idle before it
    // ends the session, the transaction rolled back and its locks given up (seconds; 0: no
    // such bound). Not part of who the session is.
    int idleTransactionBound = 0;
    // Read with it: the largest statement the session takes (bytes; below 0: not read).
    qint64 maxStatementBytes = -1;

    bool IsKnown() const { return id > 0 && serverStart > 0 && !server.isEmpty(); }
    // Whether `later`, opened after this session, talks to the same run of the same server: the
    // same server, the same start (a second apart at most, as two questions may round it) and a
    // higher number.
    bool SameServerRun(const SqlSessionIdentity &later) const
    {
        return IsKnown() && later.IsKnown() && later.id > id && later.server == server &&
               qAbs(later.serverStart - serverStart) <= 1;
    }
};

// How long work that starts over after a conflict has waited for other sessions: no new attempt
// starts once its waits add up to CSqlConnection::LockWaitSeconds, so that a few lock waits in a
// row never add up to a frozen program. Only an attempt that waited counts, with its whole time:
// one whose statement waited for a lock until the server gave up, or got no answer
// (CSqlConnection::WaitsNoted). A conflict the server answers at once (a deadlock, a cluster's
// certification conflict at a statement or at COMMIT) waited for nobody, however long a busy
// machine took over the attempt: it is how a cluster orders concurrent writers, and the caller
// starts over up to its limit of attempts.
//
//   CSqlRetryBudget budget(connection);
//   for (int attempt = 1;; ++attempt) {
//       budget.Attempt();
//       try { ...; return; } catch (conflict) { if (attempt >= limit || budget.Spent()) throw; }
//   }
class CSqlRetryBudget
{
public:
    explicit CSqlRetryBudget(const CSqlConnection *connection) : m_connection(connection) {}
    // An attempt starts: the one before it is counted.
    void Attempt();
    // Whether the attempts so far, the running one included, have waited the bound.
    bool Spent() const;

private:
    qint64 attemptWaitedMs() const;

    const CSqlConnection *m_connection;
    QElapsedTimer m_attempt;
    quint64 m_waitsAtAttempt = 0;
    qint64 m_waitedMs = 0;
};

// A SELECT lent out by a connection (CSqlConnection::LeaseSelect): prepared for its text and
// forward-only. When the lease goes, the query is finished and, where the connection keeps
// prepared SELECTs, given back for the next read of the same text.
class CSqlSelectLease
{
public:
    CSqlSelectLease() = default;
    CSqlSelectLease(CSqlConnection *connection, const QString &sql, QSqlQuery query, bool prepared);
    CSqlSelectLease(CSqlSelectLease &&other) noexcept;
    CSqlSelectLease &operator=(CSqlSelectLease &&other) noexcept;
    CSqlSelectLease(const CSqlSelectLease &) = delete;
    CSqlSelectLease &operator=(const CSqlSelectLease &) = delete;
    ~CSqlSelectLease();

    QSqlQuery &Query() { return m_query; }
    // False when the text could not be prepared; Query().lastError() says why.
    bool Prepared() const { return m_prepared; }

private:
    void giveBack();

    QPointer<CSqlConnection> m_connection;
    QString m_sql;
    QSqlQuery m_query;
    bool m_prepared = false;
};

// What a connection needs to know about the server it talks to: which Qt SQL driver to load,
// how its parameter lines map onto QSqlDatabase, and how a new session is prepared. The
// description of the configured database (CDriverInfo) provides it; the connection itself
// knows no dialect.
class CSqlConnectionSetup
{
public:
    virtual ~CSqlConnectionSetup() = default;

    virtual QString QtDriverName(const CSqlConnection &connection) const = 0;
    // Host, database, credentials and connect options from the connection's parameter lines.
    // Raises VxError for a parameter value that cannot be passed on safely.
    virtual void ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const = 0;
    // Right after opening, before the session statements: what no statement can set up (the
    // server library's own hooks). Raises VxError when it cannot be done.
    virtual void PrepareSession(QSqlDatabase &db) const { Q_UNUSED(db) }
    // Run right after opening, before anybody else sees the session.
    virtual QStringList SessionStatements(const CSqlConnection &connection) const = 0;
    // Asked after the session statements: who the new session is on its server. Nothing where
    // the server does not tell; a failed question fails no connect.
    virtual SqlSessionIdentity SessionIdentity(QSqlDatabase &db) const;
    // The statement that ends a session of the same run of the server by its number, its open
    // transaction rolled back and its locks given up; empty where there is none.
    virtual QString EndSessionSql(qint64 id) const;
    // What a failed statement's error means; Other for codes the setup does not know.
    virtual SqlFailure ClassifyError(const QSqlError &error) const;
    // Whether a failed statement waited for another session's lock until the server gave up (a
    // lock wait that timed out, a busy embedded file); a deadlock, told at once, did not.
    virtual bool WaitedForLock(const QSqlError &error) const;
    // How long the connection waits for an answer of the server, or for the server to take
    // what it sends, before it gives the session up as lost (seconds; 0: without end). Set
    // when the session is opened (ConfigureDatabase); a statement running longer is ended
    // with the session.
    virtual int AnswerBoundSeconds(const CSqlConnection &connection) const
    {
        Q_UNUSED(connection)
        return 0;
    }
    // The connection parameter that sets AnswerBoundSeconds, named to the user whose read the
    // bound ended; empty where there is none.
    virtual QString AnswerBoundParam() const { return QString(); }
    // The German message of a connection that could not be opened; db holds the host, database,
    // user and options that were tried. The base gives the server's text after a general
    // sentence.
    virtual QString ConnectFailureMessage(const QSqlError &error, const QSqlDatabase &db) const;
    // The largest statement, values included, that the server takes in one piece (bytes),
    // asked on the open session; 0 where the server sets no such limit, below 0 when the
    // question failed (asked again next time).
    virtual qint64 MaxStatementBytes(const QSqlDatabase &db) const;

    // Whether a statement whose every value the program made (CMadeSql) goes to the server as
    // one text statement with its values written in (MadeSqlText): where each run of a prepared
    // statement costs a round trip of its own besides the run (Qt's MySQL driver resets the
    // statement first). Otherwise it is prepared once per session and its values are bound.
    virtual bool SendsMadeSqlAsText() const { return false; }
    // The statement's text with every "?" replaced by its value, written by the server's rules
    // for constants. Raises VxError when the "?" and the values do not pair up.
    virtual QString MadeSqlText(const CMadeSql &statement) const;
    // The statement's values as they are bound where it is not sent as text.
    virtual QVariantList MadeBindValues(const CMadeSql &statement) const
    {
        return statement.BindValues();
    }
};

// The program's database connection: the configuration-facing settings of the connection
// component the program was designed around (driver name, name=value parameter lines, driver
// library values, login-prompt and keep-connection flags) on top of one QSqlDatabase.
//
// Each object owns a QSqlDatabase under a connection name of its own, so several connections
// (and the test fixtures' connections) never share state. As with every QSqlDatabase, use it
// only in the thread that opened it, and let every QSqlQuery on it go before the connection is
// destroyed.
class CSqlConnection : public QObject
{
    Q_OBJECT
public:
    explicit CSqlConnection(QObject *parent = nullptr);
    ~CSqlConnection() override;

    // The configured driver name ("MSSQL", "MySQL", "SQLite"); informative, the Qt driver comes
    // from the setup.
    QString DriverName() const { return m_driverName; }
    void SetDriverName(const QString &name) { m_driverName = name; }

    // name=value lines; names compare without regard to letter case, like the original
    // component's parameter list.
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList &params) { m_params = params; }
    QString ParamValue(const QString &name) const;
    bool HasParam(const QString &name) const;
    void SetParamValue(const QString &name, const QString &value);
    // Replaces the parameters with the lines of [connectionName] of an INI file (section name
    // compared without regard to letter case). A missing file or section gives no parameters.
    void LoadParamsFromIniFile(const QString &fileName, const QString &connectionName);

    // Values of the driver-information file. LibraryName may name a Qt SQL driver ("QMYSQL",
    // "QMARIADB", ...) to override the setup's choice; a client library file name of older
    // configurations is ignored. GetDriverFunc and VendorLib have no counterpart on Qt SQL
    // and are only kept (the ODBC driver for SQL Server is the OdbcDriver parameter).
    QString LibraryName() const { return m_libraryName; }
    void SetLibraryName(const QString &name) { m_libraryName = name; }
    QString GetDriverFunc() const { return m_getDriverFunc; }
    void SetGetDriverFunc(const QString &name) { m_getDriverFunc = name; }
    QString VendorLib() const { return m_vendorLib; }
    void SetVendorLib(const QString &name) { m_vendorLib = name; }

    // Kept for the configuration's sake: the connection never prompts (the login dialog asks
    // for credentials before connecting) and always stays open until closed.
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool on) { m_loginPrompt = on; }
    bool KeepConnection() const { return m_keepConnection; }
    void SetKeepConnection(bool on) { m_keepConnection = on; }
    // Every connection object is one session already; there is nothing to clone.
    bool AutoClone() const { return m_autoClone; }
    void SetAutoClone(bool on) { m_autoClone = on; }

    // Not owned. Usually the driver description, which registers itself here.
    const CSqlConnectionSetup *Setup() const { return m_setup; }
    void SetSetup(const CSqlConnectionSetup *setup) { m_setup = setup; }

    // Opens the database and prepares the session; raises VxError with the server's message
    // when either fails (the connection is closed again then). Nothing when already open.
    void Open();
    void Close();
    // Open, or lost and opened again at the next statement (RestoreSession).
    bool IsConnected() const;
    void SetConnected(bool connected);

    // The Qt connection name, unique per object.
    QString ConnectionName() const { return m_connectionName; }
    // The underlying database; invalid before the first Open.
    QSqlDatabase Database() const;

    // Runs one statement as every statement of the program runs: a lost session is opened
    // anew first (RestoreSession: inside the lost session's transaction the loss is told
    // instead), the values are bound in their order (the text is prepared only when there are
    // values), and a failure is raised as RaiseFailure tells it, `refused` being the sentence
    // of a refusal. The query is forward-only and stands before its first row.
    QSqlQuery Run(const QString &sql, const QVariantList &values = {},
                  const QString &refused = QString());
    // Runs one statement without a result set (Run) and returns the number of rows it affected
    // (-1 when the server does not say).
    int ExecuteDirect(const QString &sql);
    // Runs a statement whose every value the program made, as Run runs a statement (a lost
    // session, a read run again, the answer bound, the failure raised with `refused`), in one
    // round trip where the setup sends such statements as text (SendsMadeSqlAsText), else
    // prepared once per session and bound. The query is kept per text of the statement (with
    // "?"): the caller reads it to its end or finishes it before it runs the next statement of
    // made values, and does not keep the reference longer.
    QSqlQuery &RunMade(const CMadeSql &statement, const QString &refused = QString());
    // The same without the failure handling, for a caller that sorts failures itself: the kept
    // query, and whether it ran (else its lastError() says why; nothing is noted). Raises
    // VxError only when a statement to be bound cannot be prepared.
    struct MadeRun
    {
        QSqlQuery &query;
        bool ok;
    };
    MadeRun ExecMade(const CMadeSql &statement);

    // The query prepared for the text on this connection, prepared on first use and kept
    // until the connection closes: for the statements that run again and again (counters,
    // change-log rows). The caller binds, runs and, for a result, reads it to the end or
    // finishes it; it must not keep the reference past the next call. Raises VxError with the
    // server's message when the text cannot be prepared.
    QSqlQuery &PreparedQuery(const QString &sql);

    // A forward-only query prepared for the SELECT text. Where compiling a statement is a large
    // part of a small read (SQLite, in the process), finished queries of texts that name their
    // columns are kept per text and lent out again. A text in use is never lent twice: a
    // nested read of the same text gets a query of its own. Elsewhere every lease prepares
    // anew.
    CSqlSelectLease LeaseSelect(const QString &sql);
    bool KeepsPreparedSelects() const;

    // --- failures and a lost session ---
    // Classifies a failed statement of this connection. A lost session is noted, and the next
    // statement opens a new one (RestoreSession); while a transaction of the lost session is
    // open, nothing runs until its owner has ended it (Rollback), so no part of it continues
    // on the new session.
    SqlFailure NoteFailure(const QSqlError &error);
    // The one place where a failed statement of this connection is sorted (NoteFailure) and
    // put into the user's words, for every road to the server: a lost session is told with
    // SessionLostMessage (raised as VxSessionLostError, which carries the kind of the loss),
    // a conflict with ConflictMessage, anything else with `refused` followed by the server's
    // text after "Technischer Grund:" (the server's text alone when `refused` is empty). A
    // server that cannot be reached is told by the statement after a loss, when
    // RestoreSession cannot open a new session (the setup's connect message). Given the
    // statement (`sql`) and how long its run waited (`waitedMs`), a session ended by the
    // answer bound is told with AnswerBoundMessage (the server may only be slow), and a read
    // speaks of reading: its conflict is told with ReadConflictMessage.
    SqlFailureReport DescribeFailure(const QSqlError &error, const QString &refused,
                                     const QString &sql = QString(), qint64 waitedMs = -1);
    // The same raised (SqlFailureReport::Raise).
    [[noreturn]] void RaiseFailure(const QSqlError &error, const QString &refused,
                                   const QString &sql = QString(), qint64 waitedMs = -1);
    // Whether the run of a read ended without its rows and without a failure: the client
    // library lost the session in the middle of the result and the driver reports a statement
    // without a result set. The session is noted as lost then (the caller tells
    // SessionLostMessage); the next statement opens a new one.
    bool NoteResultCut(const QSqlQuery &query, const QString &sql);
    bool SessionLost() const { return m_lost; }
    // The answer bound (seconds) when the session was lost last because a statement got no
    // answer within it; 0 when it was lost otherwise. Kept after a new session is opened, for
    // the words of the lost answer that the new session settles.
    int LostAtAnswerBound() const { return m_lostAtBound; }
    // Counts the failed statements of this connection that waited for another session before
    // they ended: a lock wait the server gave up (CSqlConnectionSetup::WaitedForLock) and a
    // statement whose session was lost, perhaps after waiting for its answer (CSqlRetryBudget).
    quint64 WaitsNoted() const { return m_waitsNoted; }
    // Opens a new session after a loss; nothing otherwise. Raises VxError (German) while the
    // lost session's transaction is open and when the server cannot be reached (the next
    // statement tries again then). The lost session may live on at the server (its COMMIT never
    // arrived, or the network failed without the server learning it), keeping the rows of its
    // open transaction locked for hours: it is ended once the new session shows that the
    // server has not been restarted since, so that its number names it still.
    void RestoreSession();
    // Ends the session lost last once more (as RestoreSession does), for a caller that found
    // its transaction still open on the server after the new session was opened: a half-open
    // session whose end the server had not taken yet. Nothing unless the open session shows the
    // same run of the same server; a failure is only logged. True when the server ended it now.
    bool EndLostSession();
    // Who the open session is on its server (not known: empty).
    const SqlSessionIdentity &SessionIdentity() const { return m_identity; }
    // Counts the sessions opened: a statement prepared on an earlier one is not valid.
    quint64 SessionNumber() const { return m_sessionNumber; }
    // Raises VxError (German) naming both sizes when the statement with these values is larger
    // than the server takes in one piece (asked once per session); nothing where there is no
    // such limit. Nothing is sent then, so the session and any open transaction stay intact.
    void CheckStatementSize(const QString &sql, const QVariantList &values);
    static QString SessionLostMessage();
    // What the user is told of a unit the server ended for a conflict (SqlFailure::Conflict).
    static QString ConflictMessage();
    // What the user is told of a save whose row another session held until the wait ran out,
    // where the server ends this program's idle transactions after `idleBoundSeconds`: the row
    // is free once the holder ends its work or its session; a session of this program that does
    // nothing is ended after this computer's bound (another client's may have none).
    static QString HeldRowMessage(int idleBoundSeconds);
    // Whether a message tells a conflict (ConflictMessage, HeldRowMessage,
    // ReadConflictMessage), also within a longer text.
    static bool TellsConflict(const QString &message);
    // What the user is told of a read the server refused for another session's lock.
    static QString ReadConflictMessage();
    // What the user is told of a statement (a read, or a write: `read` false) that got no
    // answer within the session's answer bound: its seconds and the parameter that sets them.
    QString AnswerBoundMessage(bool read = true) const;
    // The sentence that names the setting of the answer bound (AnswerBoundParam) and its file;
    // empty where the setup has no such setting.
    QString AnswerBoundSettingNote() const;
    // What the user is told of a statement with an effect of its own, run outside a server
    // transaction, that got no answer within the connection's bound: the server may have done
    // it or may still be doing it (VxSaveOutcomeUnknownError).
    static QString NoAnswerMessage();

    // The longest a statement waits for another session's lock (the setup's session
    // statements set it) before it is ended as a conflict; well below every answer bound, so
    // that a lock wait is told as the conflict it is and never as a lost session. Work that
    // starts over after a conflict starts no new attempt once it has waited this long in all:
    // retries never multiply the wait of an action.
    static constexpr int LockWaitSeconds = 5;
    // The answer bound of the open session (CSqlConnectionSetup::AnswerBoundSeconds).
    int AnswerBoundSeconds() const { return m_answerBound; }

    // --- a read run again on a new session ---
    // Whether the statement has no effect of its own: a plain read (SELECT, SHOW, ...) that
    // takes no named lock, sets no variable and draws no number. Run again, it does nothing
    // twice.
    static bool HasNoEffectOfItsOwn(const QString &sql);
    // A read whose session turned out to be lost (the server restarted, the idle timeout ended
    // it) is run again once on a new session, unseen by the user, when nothing ties it to the
    // lost session: no server transaction is open, nothing bound to the session is held
    // (HoldSessionState), it has no effect of its own, and no row of it has been handed on
    // (the caller asks only for a failure of its run). True when the failure is such a loss
    // and a new session is open: the caller runs the statement once more on a new query. False
    // otherwise, also when no new session could be opened; the caller then tells the failure
    // as ever (a lost session).
    // A loss found only once the answer bound had passed (waitedMs: how long the run waited) is
    // not run again: the new session would wait that long once more.
    bool MayRunAgain(const QSqlError &error, const QString &sql, qint64 waitedMs);
    // Whether a run that waited this long (milliseconds) was ended by the answer bound.
    bool WaitedForAnswerBound(qint64 waitedMs) const
    {
        return m_answerBound > 0 && waitedMs >= qint64(m_answerBound) * 1000 - 500;
    }
    // While held, the session holds what another session would not have (a named lock): no
    // read is run again on a new session (MayRunAgain). Nested holds count.
    void HoldSessionState(bool held) { m_sessionStateHeld += held ? 1 : -1; }
    bool HoldsSessionState() const { return m_sessionStateHeld > 0; }

    // beginSql: the statement that starts a transaction on this server (SQLite's BEGIN
    // IMMEDIATE); empty for the driver's own begin.
    void StartTransaction(const QString &beginSql = QString());
    void Commit();
    // The COMMIT that begins the next transaction in the same statement (chainSql: the
    // server's, MariaDB's COMMIT AND CHAIN): the transaction after it is open when it returns
    // true. Without chainSql a plain COMMIT, and false. Raises as Commit, with no transaction
    // open then.
    bool CommitAndChain(const QString &chainSql);
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

private:
    friend class CSqlSelectLease;
    bool keepsSelect(const QString &sql) const;
    QSqlQuery &madeTextQuery(const QString &sql);
    [[noreturn]] void raiseRunFailure(const QSqlError &error, const QString &sql,
                                      const QString &refused, bool inTransaction, qint64 waitedMs);
    void giveBackSelect(const QString &sql, QSqlQuery &query);
    void removeDatabase();
    void dropSessionState();
    bool endLostSession(const SqlSessionIdentity &lost);

    QString m_connectionName;
    QString m_qtDriver; // driver the QSqlDatabase was added with; empty before the first Open
    QString m_driverName;
    QStringList m_params;
    QString m_libraryName;
    QString m_getDriverFunc;
    QString m_vendorLib;
    bool m_loginPrompt = false;
    bool m_keepConnection = true;
    bool m_autoClone = false;
    bool m_inTransaction = false;
    bool m_lost = false;
    quint64 m_sessionNumber = 0;
    quint64 m_waitsNoted = 0;
    SqlSessionIdentity m_identity;
    SqlSessionIdentity m_lostIdentity; // the session lost last, once a new one is open
    qint64 m_maxStatementBytes = -1;   // below 0: not known on this session yet
    int m_answerBound = 0;             // seconds; 0: without end
    int m_lostAtBound = 0;             // LostAtAnswerBound
    int m_sessionStateHeld = 0;
    const CSqlConnectionSetup *m_setup = nullptr;
    QSqlDatabase m_db; // the connection m_connectionName, once added
    QHash<QString, QSqlQuery> m_prepared;
    QHash<QString, QSqlQuery> m_madeText; // RunMade's queries of texts sent with their values
    QHash<QString, QList<QSqlQuery>> m_freeSelects; // finished, ready to be lent again
    int m_freeSelectCount = 0;
};
