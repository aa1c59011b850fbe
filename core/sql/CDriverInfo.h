#pragma once

#include "CSqlConnection.h"
#include "Variant.h"
#include "sql/CDbSchema.h"

#include <QList>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class CIniManager;

// One foreign-key column pair, seen from the table that was asked about.
struct CTableFKInfo
{
    QString name;
    QString table;  // the table asked about
    QString column; // its column
    QString relatedTable;
    QString relatedColumn;
    bool cascadeUpdate = false;
    bool cascadeDelete = false;

    bool operator==(const CTableFKInfo &) const = default;

    // One column pair of a key, seen from the referring table (fromReferencedSide false) or
    // from the referenced one.
    static CTableFKInfo FromColumnPair(const QString &name, const QString &fkTable,
                                       const QString &fkColumn, const QString &pkTable,
                                       const QString &pkColumn, bool fromReferencedSide);
};
using CTableFKInfos = QList<CTableFKInfo>;

// A statement with its bind values, for the caller to run on its own connection.
struct CSqlText
{
    QString sql;
    QVariantList binds;
};

// A statement that raises an integer column by one in the rows its condition finds and hands
// back the new value in the same statement: as its result row, or (MariaDB) as the last insert
// id. Empty sql where the server has no such statement.
struct CIncrementSql
{
    QString sql;
    bool valueAsInsertId = false;
};

// The text written before and after an operand of a comparison (a column or a bound value):
// both empty when the operand stands as it is.
struct CSqlOperandWrap
{
    QString before;
    QString after;

    bool IsEmpty() const { return before.isEmpty() && after.isEmpty(); }
    QString Around(const QString &operand) const { return before + operand + after; }
};

// Everything that differs between the database servers the program runs on, one subclass per
// server: the connection settings of the configured database and how they reach Qt SQL, the
// session set-up, the catalogue questions (primary and foreign keys, server version, whether
// the server is local), running a script, and the SQL dialect of generated DDL. The base class
// holds the standard form; a subclass overrides only what its server does differently.
//
// The application manager creates one per connect through CreateDriverInfo and reads its
// settings right after. It becomes the connection's CSqlConnectionSetup; it must not outlive
// the application manager's connection by design, but either may be destroyed first.
class CDriverInfo : public CSqlConnectionSetup
{
public:
    // Runs a catalogue statement and returns all its rows; raises VxError on a server error.
    using QueryExecutor =
        std::function<QList<QSqlRecord>(const QString &sql, const QVariantList &binds)>;
    // Runs a program (no shell) with the given environment and waits for it to end; false
    // when it could not be started.
    using ProcessRunner = std::function<bool(const QString &program, const QStringList &arguments,
                                             const QProcessEnvironment &environment)>;

    CDriverInfo();
    ~CDriverInfo() override;
    CDriverInfo(const CDriverInfo &) = delete;
    CDriverInfo &operator=(const CDriverInfo &) = delete;

    virtual QString ClassName() const = 0;
    // Which of a view's SELECT texts this server reads.
    virtual CDbDialect Dialect() const = 0;

    CSqlConnection *Connection() const { return m_connection; }
    // Also makes this description the connection's setup.
    void SetConnection(CSqlConnection *connection);
    QString DriverName() const { return m_driverName; }
    void SetDriverName(const QString &name) { m_driverName = name; }

    // --- Settings of the configured database -------------------------------------------------

    // Reads HOST, DBPATH, USER and PASSWORD of [section] through ReadIniValue; USER and
    // PASSWORD are stored scrambled and unscrambled here: a value that is not empty and does not
    // end in the stored form's "?", digit, capital and small letter raises VxError (it would
    // read as empty). Nothing without an INI manager.
    // useMasterDatabase: connect to the server's administrative database instead of DBPATH
    // (used without user management).
    void ReadSettings(const CIniManager *ini, const QString &section, bool useMasterDatabase);
    // "HOST", "DBPATH", "USER" or "PASSWORD" (exact names); empty for any other name.
    QString GetSetting(const QString &name) const;
    void SetSetting(const QString &name, const QString &value);
    // [section] key, empty when missing.
    virtual QString ReadIniValue(const CIniManager *ini, const QString &section, const QString &key,
                                 bool useMasterDatabase) const;

    // --- Catalogue questions --------------------------------------------------------------
    // Each answers empty (Null, no keys, empty text) on a closed connection or for an empty
    // table name; a server error raises VxError.

    virtual QString GetServerInfo() const = 0;
    // Runs an SQL script file against the configured server and waits for it.
    virtual void RunScript(const QString &fileName) = 0;
    // Null when no key is known, otherwise a list of the key column names in key order (also
    // for a single column).
    virtual Variant GetPrimaryKeys(const QString &tableName) const = 0;
    // Keys of the table itself (it holds the referring columns).
    virtual CTableFKInfos GetForeignKeys(const QString &tableName) const = 0;
    // Keys of other tables that refer to this one.
    virtual CTableFKInfos GetReferencingKeys(const QString &tableName) const = 0;
    // The names of a table's or view's columns as the database holds them, in their order,
    // where the description reads them for all tables at once; nothing where it does not, or
    // for a name it did not find then (the caller asks the table itself).
    virtual std::optional<QStringList> GetTableColumns(const QString &tableName) const
    {
        Q_UNUSED(tableName)
        return std::nullopt;
    }
    // The name of a table or view as the database spells it (the spelling asked for where the
    // database holds that one), where the description reads the catalogue for all tables at
    // once (GetTableColumns); nothing where it does not, or for a name it did not find then.
    virtual std::optional<QString> GetTableName(const QString &tableName) const
    {
        Q_UNUSED(tableName)
        return std::nullopt;
    }
    virtual bool IsLocalServer() const = 0;
    // Whether every statement waits for a server's answer: there a read the program will soon
    // need is best run with those the user waits for anyway (a window's rows as it shows them).
    // False where the database runs inside the program (SQLite): a read not needed is only work.
    virtual bool StatementsCostRoundTrips() const { return true; }

    // Forgets what the description keeps of the catalogue; call it after changing tables.
    virtual void ClearCatalogueCache() const {}

    // For tests and tools: catalogue statements go to the executor instead of the
    // connection (the executor stands for a connected server, and raises VxConflictError with
    // the server's text where the server would have reported a conflict); programs to the
    // runner.
    void SetQueryExecutor(QueryExecutor executor)
    {
        m_executor = std::move(executor);
        ClearCatalogueCache();
    }
    void SetProcessRunner(ProcessRunner runner) { m_runner = std::move(runner); }

    // --- Qt SQL binding (CSqlConnectionSetup) -----------------------------------------------

    // LibraryName of the driver-information file when it names a Qt SQL driver ("QMYSQL"),
    // otherwise DefaultQtDriverName().
    QString QtDriverName(const CSqlConnection &connection) const override;
    virtual QString DefaultQtDriverName() const = 0;
    // The driver's native error code of a failed statement as a number; 0 when it has none.
    static int NativeErrorCode(const QSqlError &error);
    // HostName, Database, User_Name, Password and Port of the parameter lines, plus the
    // ConnectOptions.
    void ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const override;
    QStringList SessionStatements(const CSqlConnection &connection) const override;

    // --- SQL dialect ------------------------------------------------------------------------

    virtual QString QuoteIdentifier(const QString &name) const;
    virtual QString ColumnTypeSql(const CDbType &type) const;
    // A constant as SQL text: NULL, numbers with "." as decimal mark, texts quoted with inner
    // quotes doubled, dates and booleans in the server's notation.
    virtual QString LiteralSql(const Variant &value, const CDbType &type) const;
    virtual QString DateLiteral(const QDate &date) const;
    virtual QString DateTimeLiteral(const QDateTime &dateTime) const;
    // 'yyyy-MM-dd HH:mm:ss', with '.zzz' only when there are milliseconds (without quotes).
    static QString DateTimeText(const QDateTime &dateTime);
    virtual QString BooleanLiteral(bool value) const;
    virtual QString ColumnDefinitionSql(const CDbColumnDef &column) const;
    // The collation clause of a text column compared without regard to letter case; empty
    // where the server's collation does that anyway (MariaDB's utf8mb4_unicode_ci tables).
    virtual QString IgnoreCaseCollationSql() const { return QString(); }
    // The collation clause written after a text entry of ORDER BY (CStmtSort::Collation) where
    // the server's own order of texts is not the program's (GermanCollation); empty where the
    // server orders by its columns' collation. Never part of DDL: other programs read the
    // database without it.
    virtual QString TextSortCollationSql() const { return QString(); }
    // The table with the given columns, its primary key and foreign keys.
    virtual QString CreateTableSql(const CDbTableDef &table,
                                   const QList<CDbColumnDef> &columns) const;
    virtual QString AddColumnSql(const QString &table, const CDbColumnDef &column) const;
    virtual QString CreateIndexSql(const CDbTableDef &table, const CDbIndexDef &index) const;
    // The view with its declared column list and the dialect's SELECT text.
    virtual QString CreateViewSql(const CDbViewDef &view) const;
    // Removes the view if it exists; empty where CreateViewSql replaces an existing view.
    virtual QString DropViewSql(const QString &view) const;
    // A query giving one row when the index exists; empty sql when the server cannot tell.
    virtual CSqlText IndexExistsQuery(const QString &table, const QString &index) const;

    // A value bound to a statement, as this server is to receive it (the statement model
    // binds the same values for every server). The base hands it on unchanged.
    virtual QVariant BindValue(const QVariant &value) const { return value; }
    QVariantList BindValues(const QVariantList &values) const;

    // A value the program made as a constant of this server (LiteralSql's rules): NULL,
    // integers and flags as numbers, amounts in fixed point with "." as decimal mark, days and
    // points in time in the server's notation, names quoted.
    QString MadeLiteral(const CMadeValue &value) const;
    // The statement with every "?" outside quoted text and names replaced by MadeLiteral of its
    // value, in order (CSqlConnectionSetup).
    QString MadeSqlText(const CMadeSql &statement) const override;
    QVariantList MadeBindValues(const CMadeSql &statement) const override;
    // How a date or time column and the value it is compared with are written in "=" so that
    // equal points in time compare equal however the column's text is written; empty where
    // the server compares such values by value itself.
    virtual CSqlOperandWrap DateComparisonOperand() const { return {}; }

    // How a text of the given length bound as a column of the select list is written (a
    // literal attribute of a saved query): the base takes the bare "?".
    virtual CSqlOperandWrap SelectedTextOperand(int length) const
    {
        Q_UNUSED(length)
        return {};
    }
    // The longest LIKE pattern the server takes, in bytes of UTF-8; 0: no limit of its own.
    virtual int MaxLikePatternBytes() const { return 0; }
    // Refuses a LIKE pattern longer than that before it is sent, with a German message naming
    // the field by its label (none: "Ein Suchtext"): the server's own message ("LIKE or GLOB
    // pattern too complex") would not say which field it meant.
    void CheckLikePatternLength(const QString &pattern, const QString &label) const;
    // UPDATE table SET column = column + step WHERE condition, returning the new value (the
    // names quoted by the caller, the condition with "?" placeholders; the step "1", or "?"
    // bound before the condition's values). The base has none.
    virtual CIncrementSql IncrementReturningSql(const QString &table, const QString &column,
                                                const QString &condition, const QString &step) const
    {
        Q_UNUSED(table)
        Q_UNUSED(column)
        Q_UNUSED(condition)
        Q_UNUSED(step)
        return {};
    }

    // SELECT columns FROM table WHERE condition, reading the rows as last committed and keeping
    // them locked against other writers until the transaction ends (names quoted by the
    // caller, the condition with "?" placeholders). The base locks nothing of its own: a
    // server whose writing transactions exclude each other, as SQLite's do, needs nothing more.
    virtual QString SelectForUpdateSql(const QString &columns, const QString &table,
                                       const QString &condition) const
    {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, table, condition);
    }

    // Whether CREATE and ALTER TABLE take part in transactions (and roll back with them).
    virtual bool SupportsTransactionalDdl() const { return true; }
    // How a schema change transaction starts; empty: QSqlDatabase::transaction().
    virtual QString BeginTransactionSql() const { return QString(); }
    // The COMMIT that begins the next transaction in the same statement (CDbUnitChain); empty
    // where the server has none.
    virtual QString CommitAndChainSql() const { return QString(); }
    // The condition "column equals the bound value" by which a seed row is looked for; binary:
    // byte for byte, whatever the column's collation says. SQLite compares text bytes anyway.
    virtual QString SeedKeyCondition(const QString &quotedColumn, bool binary) const
    {
        Q_UNUSED(binary)
        return quotedColumn + QStringLiteral(" = ?");
    }
    // The condition that a memo or blob column holds exactly `value` (bytes where `binary`,
    // else text): letter case, accents and trailing blanks count, whatever the column's collation
    // says, and a large value is not sent a second time where the server can compare a digest.
    // A Null or empty value: the column is Null or empty (the program stores an empty memo as
    // Null, another program may have left it empty). Placeholders "?" with their values in
    // order. The base compares byte for byte with "=", as SQLite's columns without a collation
    // of their own do.
    virtual CSqlText StoredValueCondition(const QString &quotedColumn, const QVariant &value,
                                          bool binary) const;
    // Serialises schema changes of several programs: a query whose single value is 1 when the
    // lock was obtained within waitSeconds (run after the transaction began, if there is one),
    // and the statement giving it back; empty when the transaction itself is the lock.
    virtual QString AcquireSchemaLockSql(int waitSeconds) const
    {
        Q_UNUSED(waitSeconds)
        return QString();
    }
    virtual QString ReleaseSchemaLockSql() const { return QString(); }
    // The answer bound (seconds) of the session a schema installation runs its statements on
    // where the server does not roll DDL back: building an index over a large table takes
    // longer than any ordinary answer. 0: they run on the connection, under its bound.
    virtual int UpgradeAnswerBoundSeconds(const CSqlConnection &connection) const
    {
        Q_UNUSED(connection)
        return 0;
    }
    // Run on that session once it is open, after the session statements.
    virtual QStringList UpgradeSessionStatements(int boundSeconds) const
    {
        Q_UNUSED(boundSeconds)
        return {};
    }
    // How long that session's statements wait for a table or a row another session holds
    // (seconds, as UpgradeSessionStatements sets it); 0 without such a session.
    virtual int UpgradeTableWaitSeconds(int boundSeconds) const
    {
        Q_UNUSED(boundSeconds)
        return 0;
    }
    // How long a start waits for another program's upgrade of the same database (the schema
    // lock), in seconds: at least as long as a table or row another session holds may keep that
    // upgrade waiting with this computer's settings, and as long again for the rest of it. Here
    // a minute: the upgrade runs on the connection, whose lock waits end within seconds.
    virtual int SchemaLockWaitSeconds(const CSqlConnection &connection) const
    {
        Q_UNUSED(connection)
        return 60;
    }
    // Where statements run on the connection's own thread and the server lets them be
    // interrupted for a moment (SQLite, in this process), `tick` is called every so often while
    // one runs, for as long as the guard returned lives: an upgrade's long statement on the
    // window thread draws its busy window from there. `tick` must not touch the connection nor
    // handle events. None where the server offers no such moment.
    class StatementTicks
    {
    public:
        virtual ~StatementTicks() = default;
    };
    virtual std::unique_ptr<StatementTicks> TickWhileStatementsRun(CSqlConnection &connection,
                                                                   std::function<void()> tick) const
    {
        Q_UNUSED(connection)
        Q_UNUSED(tick)
        return nullptr;
    }

protected:
    // Connect options ("NAME=value") for QSqlDatabase::setConnectOptions.
    virtual QStringList ConnectOptions(const CSqlConnection &connection) const;
    // Whether catalogue questions can be asked: an executor is set or the connection is open.
    bool CanQuery() const;
    // All rows of a catalogue statement. A conflict with another session (a deadlock, a lock
    // wait that timed out) is tried again up to CatalogueAttempts times outside a transaction;
    // then, and for any other refusal, VxError says in German what failed, with the server's
    // text after "Technischer Grund:".
    QList<QSqlRecord> Select(const QString &sql, const QVariantList &binds = {}) const;
    static constexpr int CatalogueAttempts = 5;
    bool RunProgram(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment) const;
    QString ForeignKeyRuleSql(CDbFkRule rule) const;
    // Whether a foreign key's update or delete rule, as a catalogue names it, is "CASCADE".
    static bool IsCascadeRuleName(const QVariant &rule);
    // What follows the CREATE ... VIEW keywords: name, column list, AS and the SELECT.
    QString ViewDefinitionSql(const CDbViewDef &view) const;
    // The connection's parameter value; empty without a connection.
    QString ConnectionParam(const QString &name) const;
    // The connection's Port parameter; -1 when not set. Raises VxError for anything but a
    // port number.
    static int PortParam(const CSqlConnection &connection);

    QString m_host;
    QString m_databasePath;
    QString m_user;
    QString m_password;

private:
    // One try of Select: a conflict raises VxConflictError with the server's text alone.
    QList<QSqlRecord> selectOnce(const QString &sql, const QVariantList &binds) const;
    // USER or PASSWORD of [section], unscrambled; raises VxError, naming the file, section and
    // key, for a value that is not empty and not in the stored form.
    QString readCredential(const CIniManager *ini, const QString &section, const QString &key,
                           bool useMasterDatabase) const;

    QPointer<CSqlConnection> m_connection;
    QString m_driverName;
    QueryExecutor m_executor;
    ProcessRunner m_runner;
};

// --- Driver registry ---------------------------------------------------------------------------

struct CDriverInfoClassDef
{
    QString className;
    QString driverName;
};

using CDriverInfoFactory = std::function<std::unique_ptr<CDriverInfo>()>;

// Appends an entry unless one with both names exists already.
void RegisterDriverInfoClass(const QString &className, const QString &driverName);
// The first entry matching both names when both are given, otherwise the one given; names
// compare exactly. False for an empty registry or when nothing matches.
bool FindDriverInfoClass(const QString &className, const QString &driverName, int *index);
QList<CDriverInfoClassDef> DriverInfoClassDefs();
// Makes a class creatable by its name. The factories are a CNamedRegistry: the class name is
// looked up without regard to letter case, and registering a name again replaces its factory.
void RegisterDriverInfoFactory(const QString &className, const CDriverInfoFactory &factory);
// The description registered for the driver name, with the connection and driver name set;
// nullptr when the name is not registered or its class is unknown. The caller owns it.
std::unique_ptr<CDriverInfo> CreateDriverInfo(CSqlConnection *connection,
                                              const QString &driverName);

// Registers the classes of this module: "CDriverInfoMSSQL" as "MSSQL", "CDriverInfoMySQL" as
// "MySQL" and "CDriverInfoSQLite" as "SQLite", in this order. Called once at start.
void RegisterDriverInfoClasses();
// Empties both registries (at exit, and in tests).
void ClearDriverInfoClasses();
