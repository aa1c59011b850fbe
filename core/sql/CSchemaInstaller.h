#pragma once

#include "sql/CDbSchema.h"
#include "sql/CSqlSessionThread.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CDriverInfo;
class CSqlConnection;

// Shown while a start waits for the database's tables: for another program's upgrade of the
// same database (the schema lock), or for its own upgrade, whose statements may run for minutes
// over the rows of a grown office. Made with the reason when the wait begins, told by Waiting
// between the questions for the lock and between the upgrade's statements, gone once the lock
// is had or the upgrade has ended.
class CSchemaWait
{
public:
    virtual ~CSchemaWait() = default;
    virtual void Waiting() {}
    // Told every so often while a long statement runs on the window thread (the embedded
    // database), where no events may be handled: the window is drawn, nothing else runs.
    virtual void Drawing() {}
};
using SchemaWaitNotice = std::function<std::unique_ptr<CSchemaWait>(const QString &reason)>;

// Creates a module's tables and views in an empty database and upgrades an older one, version
// by version, keeping one row per module in the table "BsSchemaVersion". Running it again on a
// database that is up to date changes nothing.
//
// Each module is upgraded in one transaction where the server can roll DDL back (SQLite,
// SQL Server); on MySQL every statement commits by itself, so the version row is written
// after each version's statements and objects found already present are skipped when the
// upgrade is run again; views are never skipped but created anew, so that a rerun leaves the
// current text. Several programs starting at once wait for each other (a transaction
// taken for writing, an application lock or a named lock, depending on the server), but only
// where an upgrade is due: the versions are read first, and again under the lock.
//
// Where the server does not roll DDL back and the driver gives the upgrade an answer bound of
// its own (CDriverInfo::UpgradeAnswerBoundSeconds), the module's statements run on a session
// of their own opened with that bound: an index built over millions of rows outlasts the
// connection's answer bound, and a statement cut there would be run again at every start. That
// session holds the schema lock and writes the version and seed rows too, so that the lock
// lasts exactly as long as the statements it guards: a connection lost meanwhile gives no other
// program the lock while an index is still being built for this one. It lives on a thread of its
// own (CSqlSessionThread): the start waits for its statements in an event loop that holds back
// the user's input, so that the busy window saying why is drawn and moves all the while.
class CSchemaInstaller
{
public:
    static inline const QString VersionTable = QStringLiteral("BsSchemaVersion");
    static inline const QString ModuleColumn = QStringLiteral("BsSchemaVersionModule");
    static inline const QString NumberColumn = QStringLiteral("BsSchemaVersionNumber");

    // The driver gives the dialect; statements run on the connection as every statement does
    // (CSqlConnection::Run): a session lost before the installation is opened anew, one lost
    // during it ends the installation with the connection's message, and the next
    // installation runs on a new session.
    CSchemaInstaller(CSqlConnection &connection, const CDriverInfo &driver);
    ~CSchemaInstaller();

    // Raises VxError when the description is faulty, the database is newer than the
    // description, or the server refuses a statement (the module then stays at the last
    // version it reached completely).
    void Install(const CDbSchema &schema);
    void Install(const QList<CDbSchema> &schemas);
    // The schemas of RegisterDbSchema, in registration order.
    void InstallRegistered();

    // 0 when the module has never been installed. Read anew at every call.
    int InstalledVersion(const QString &module);
    // Reads the tables the database holds and the versions of all modules at once, so that the
    // Install calls after it pass over every module at its version without asking the server
    // again (a start asks for a few dozen modules). A module with an upgrade due reads its
    // version again under the schema lock, as without it.
    void ReadInstalledState();
    // Whether the database held no table at all when the state was read.
    bool HeldNoTables() const { return m_state && m_state->tables.isEmpty(); }
    // Asked when an installation of this process has to wait for the schema lock or upgrades a
    // module (the program shows its busy window); none: nothing is shown. Only asked on the
    // application's thread, where windows live.
    static void SetWaitNotice(SchemaWaitNotice notice);
    // The reasons of those waits as the user is told them.
    static QString LockWaitText();
    static QString UpgradeText(const QString &module);
    // The schema statements of the last Install call, in the order they ran.
    const QStringList &ExecutedStatements() const { return m_executed; }

private:
    void installLocked(const CDbSchema &schema);
    // Raises VxError when the database holds a newer version of the module than the program.
    void checkNotNewer(const CDbSchema &schema, int installed) const;
    void acquireLock(const QString &module);
    void runActions(const CDbSchema &schema, const QList<CDbSchemaAction> &actions);
    void runAction(const CDbSchema &schema, const CDbSchemaAction &action);
    void insertSeedRows(const CDbSchema &schema);
    QStringList seedKey(const CDbSchema &schema, const CDbSeedRow &row);
    bool alreadyThere(const CDbSchemaAction &action);
    void checkViewReads(const CDbSchema &schema, const QString &viewName);
    // QSql::Views: whether a view of that name exists; QSql::AllTables: a table or a view.
    bool tableExists(const QString &table, QSql::TableType type = QSql::Tables);
    // The module's version as the state read before says, else as the database holds it now.
    int knownVersion(const QString &module);
    void ensureVersionTable();
    void writeVersion(const QString &module, int version, bool firstRow);
    void installUnit(const CDbSchema &schema);
    // The database for the catalogue questions of Qt's driver, on an open session.
    QSqlDatabase database();
    void exec(const QString &sql, const QVariantList &binds = {});
    // A statement of the module's tables, views, seed and version rows, on the session of the
    // module's statements (onStatementSession).
    void execAction(const QString &sql, const QVariantList &binds = {});
    QVariant selectValue(const QString &sql, const QVariantList &binds = {});
    QVariant selectValue(CSqlConnection &session, const QString &sql,
                         const QVariantList &binds = {});
    QString refusedText() const;
    // The refusal of a statement that waited its bound for another session's hold on the
    // table or a row of it; empty table: one the statement (an upgrade step, a seed or version
    // row) does not name.
    QString tableHeldText(const QString &table) const;
    // Runs work; a lock wait of the upgrade's session that ran out meanwhile is raised as
    // tableHeldText(table).
    void toldAsHeld(const QString &table, const std::function<void()> &work);
    // The notice with the reason, when one is set and this is the application's thread.
    static std::unique_ptr<CSchemaWait> showWait(const QString &reason);
    // Runs work on the session the module's statements run on: the connection itself, or the
    // upgrade's session of its own (ownStatementSession), opened at its first use on a thread
    // of its own and closed when the module is done.
    void onStatementSession(const CSqlSessionThread::Work &work);
    bool ownStatementSession() const;

    CSqlConnection &m_connection;
    std::unique_ptr<CSqlSessionThread> m_upgradeSession;
    // How long the upgrade session's statements wait for a table or a row another session
    // holds.
    int m_tableWaitSeconds = 0;
    const CDriverInfo &m_driver;
    QString m_module; // the module being installed, for the messages
    QStringList m_executed;
    // The tables this installation of the module created: their seed rows are new.
    QSet<QString> m_createdTables;
    CSchemaWait *m_upgradeShown = nullptr; // while the module's upgrade is shown
    // What ReadInstalledState read: the tables (lower case) and the versions by module (lower
    // case), kept up to date with what this installer does.
    struct InstalledState
    {
        QStringList tables;
        QHash<QString, int> versions;
    };
    std::optional<InstalledState> m_state;
};
