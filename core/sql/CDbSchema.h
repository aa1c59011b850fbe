#pragma once

#include "Variant.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class CDriverInfo;
class CSqlConnection;

// A module's database tables and views, described once and rendered per database by its driver
// description (CDriverInfo), so that the same description creates a fresh database and
// upgrades an older one (CSchemaInstaller).
//
// Versions: a schema has a current version (1, 2, ...). Every table, column and index carries
// the version that introduced it ("since"; 0 means "with its table"). A fresh database gets
// everything at once; a database at version v gets, for each later version k in turn, the
// tables, columns and indexes of k and then the module's upgrade step for k (data moves).
// A module may refer to tables of modules registered before it, never after it.
//
// NOT NULL is not a detail here: the table objects compare every non-blob, non-memo NOT NULL
// column in the WHERE of the UPDATE and DELETE they generate, so that a row changed by somebody
// else in the meantime is not overwritten. Therefore:
//  - key columns (primary keys, references to parent rows) and flags are NOT NULL;
//  - optional data (texts, amounts, dates that may be missing) stays nullable;
//  - a column added in a later version that is NOT NULL needs a default for the existing rows.

enum class CDbColumnKind {
    Integer, // 32-bit
    BigInt,  // 64-bit
    Text,    // up to `size` characters
    Memo,    // unlimited text
    Decimal, // fixed point: `size` digits, `scale` of them after the point (amounts: 19,2)
    Double,
    Date,
    DateTime,
    Boolean,
    Blob,
};

struct CDbType
{
    CDbColumnKind kind = CDbColumnKind::Integer;
    int size = 0;  // length of Text, precision of Decimal
    int scale = 0; // scale of Decimal

    static CDbType Integer() { return {CDbColumnKind::Integer}; }
    static CDbType BigInt() { return {CDbColumnKind::BigInt}; }
    static CDbType Text(int length) { return {CDbColumnKind::Text, length}; }
    static CDbType Memo() { return {CDbColumnKind::Memo}; }
    static CDbType Decimal(int precision, int scale)
    {
        return {CDbColumnKind::Decimal, precision, scale};
    }
    // Holds every value of Money: a signed 64-bit count of 1/10000. Rates, unit counts and
    // values that are a rate or an amount depending on their row keep its four places.
    static CDbType Money() { return Decimal(19, 4); }
    // An amount of money: every value of Money rounded to the cent. The scale is what forms
    // and grids show (two decimals) and what a written value is rounded to.
    static CDbType Amount() { return Decimal(19, 2); }
    static CDbType Double() { return {CDbColumnKind::Double}; }
    static CDbType Date() { return {CDbColumnKind::Date}; }
    static CDbType DateTime() { return {CDbColumnKind::DateTime}; }
    static CDbType Boolean() { return {CDbColumnKind::Boolean}; }
    static CDbType Blob() { return {CDbColumnKind::Blob}; }

    bool isLob() const { return kind == CDbColumnKind::Memo || kind == CDbColumnKind::Blob; }
};

struct CDbColumnDef
{
    QString name;
    CDbType type;
    bool notNull = false;   // see the rule at the top of this file
    Variant defaultValue{}; // Empty: no default
    int since = 0;          // 0: with its table
    // Text only: compared without regard to letter case on every database, in every statement
    // on the column ("=" included), as names are that code and users spell differently.
    bool ignoreCase = false;
};

// The column kinds the schema modules share.
namespace SchemaColumns {

// A key or a required reference.
inline CDbColumnDef key(const QString &name)
{
    return {.name = name, .type = CDbType::Integer(), .notNull = true};
}

// An optional number or reference.
inline CDbColumnDef integer(const QString &name)
{
    return {.name = name, .type = CDbType::Integer()};
}

inline CDbColumnDef text(const QString &name, int length)
{
    return {.name = name, .type = CDbType::Text(length)};
}

// A required flag, 0 unless given.
inline CDbColumnDef flag(const QString &name, int defaultValue = 0)
{
    return {
        .name = name, .type = CDbType::Integer(), .notNull = true, .defaultValue = defaultValue};
}

inline CDbColumnDef date(const QString &name)
{
    return {.name = name, .type = CDbType::Date()};
}

// An optional amount of money (two places).
inline CDbColumnDef money(const QString &name)
{
    return {.name = name, .type = CDbType::Amount()};
}

// An optional rate, unit count or other value with four places.
inline CDbColumnDef fourPlaces(const QString &name)
{
    return {.name = name, .type = CDbType::Money()};
}

} // namespace SchemaColumns

enum class CDbFkRule { NoAction, Cascade, SetNull };

struct CDbForeignKeyDef
{
    QString name;
    QStringList columns;
    QString refTable;
    QStringList refColumns;
    CDbFkRule onUpdate = CDbFkRule::NoAction;
    CDbFkRule onDelete = CDbFkRule::NoAction;
};

// Index names must be unique in the whole database (SQLite keeps them per database, not per
// table): prefix them with the table name.
struct CDbIndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
    int since = 0; // 0: with its table
};

class CDbTableDef
{
public:
    CDbTableDef(const QString &name, int since) : m_name(name), m_since(since) {}

    CDbTableDef &Column(const CDbColumnDef &column);
    CDbTableDef &PrimaryKey(const QStringList &columns);
    // Foreign keys are created with their table.
    CDbTableDef &ForeignKey(const CDbForeignKeyDef &foreignKey);
    CDbTableDef &Index(const QString &name, const QStringList &columns, int since = 0);
    CDbTableDef &UniqueIndex(const QString &name, const QStringList &columns, int since = 0);

    const QString &Name() const { return m_name; }
    int Since() const { return m_since; }
    const QList<CDbColumnDef> &Columns() const { return m_columns; }
    const QStringList &PrimaryKeyColumns() const { return m_primaryKey; }
    const QList<CDbForeignKeyDef> &ForeignKeys() const { return m_foreignKeys; }
    const QList<CDbIndexDef> &Indexes() const { return m_indexes; }
    const CDbColumnDef *FindColumn(const QString &name) const;

    int SinceOf(const CDbColumnDef &column) const
    {
        return column.since > 0 ? column.since : m_since;
    }
    int SinceOf(const CDbIndexDef &index) const { return index.since > 0 ? index.since : m_since; }
    // The columns a table created at `version` starts with.
    QList<CDbColumnDef> ColumnsUpTo(int version) const;

private:
    QString m_name;
    int m_since;
    QList<CDbColumnDef> m_columns;
    QStringList m_primaryKey;
    QList<CDbForeignKeyDef> m_foreignKeys;
    QList<CDbIndexDef> m_indexes;
};

// The SQL dialects a view's SELECT is written for, one per driver description.
enum class CDbDialect { SQLite, MySQL, MSSQL };

// A view: its columns (names and types, in the order its SELECT gives them), the tables and
// views its SELECT reads, and the SELECT text, one shared by every dialect and overrides where
// a dialect needs its own (string concatenation, date functions). The column list goes into
// the DDL, so that every server names the columns alike and a SELECT giving another number of
// columns is refused when the view is created; table objects reading the view take the field
// types from the declared columns (Qt's SQLite driver reports DECIMAL and DATE as text).
//
// Versions: "since" introduced the view, "changed" (since by default) is the last version
// that changed its SELECT or columns. Only the current text is kept: an upgrade creates or
// replaces the view in the version of its last change, or later where a view of the same
// module that it reads was changed later (it is replaced right after that one).
class CDbViewDef
{
public:
    CDbViewDef(const QString &name, int since) : m_name(name), m_since(since), m_changed(since) {}

    CDbViewDef &Column(const QString &name, const CDbType &type);
    // Tables and views of this module or of modules registered before it.
    CDbViewDef &DependsOn(const QStringList &names);
    // The text for every dialect without an override of its own.
    CDbViewDef &Select(const QString &sql);
    CDbViewDef &Select(CDbDialect dialect, const QString &sql);
    CDbViewDef &ChangedIn(int version);

    const QString &Name() const { return m_name; }
    int Since() const { return m_since; }
    int Changed() const { return m_changed; }
    // Declared like table columns (name and type only) so that readers treat both alike.
    const QList<CDbColumnDef> &Columns() const { return m_columns; }
    const CDbColumnDef *FindColumn(const QString &name) const;
    const QStringList &Dependencies() const { return m_dependencies; }
    // The dialect's override, else the shared text; empty when there is neither.
    QString SelectFor(CDbDialect dialect) const;

private:
    QString m_name;
    int m_since;
    int m_changed;
    QList<CDbColumnDef> m_columns;
    QStringList m_dependencies;
    QString m_sharedSelect;
    QList<QPair<CDbDialect, QString>> m_dialectSelects;
};

// One thing the installer does. Creating a table, adding a column and creating an index are
// skipped when the object exists already, so that a half-finished upgrade on a server without
// transactional DDL, or a database created before it had a version row, can be completed.
// A view is always created anew: DropView (where the server cannot replace a view in one
// statement) removes it if it exists, and CreateView drops a view of that name first when
// one is found, so that a rerun leaves the current definition whatever was there.
struct CDbSchemaAction
{
    enum Kind { CreateTable, AddColumn, CreateIndex, DropView, CreateView, UpgradeStep };
    Kind kind = CreateTable;
    QString table;  // the table, or the view of DropView and CreateView
    QString object; // column or index name
    QString sql;    // empty for UpgradeStep
    int version = 0;
};

// A row a module's tables need from the start: lookup texts, parameter defaults, object
// information. The installer inserts it when no row with the same key exists, on creating the
// module and after each upgrade, and never changes a row that exists, so that what users
// changed stays. The same rows for every database.
struct CDbSeedRow
{
    QString table;
    QStringList columns;
    QList<Variant> values;
    // The columns the row is found by; empty: the primary key of the table.
    QStringList key;
    // Text keys compare byte for byte (characters that a server's collation would take for
    // one another, "ä" and "a", are different keys).
    bool binaryKey = false;
};

class CDbSchema
{
public:
    // Data moves of a version, run after its tables, columns and indexes exist, with their
    // statements on the connection (CSqlConnection::Run). Raise VxError to stop the upgrade.
    // The connection may be the upgrade's session of its own thread: a step reads and writes
    // through it alone, and asks the driver nothing that reads the database.
    using UpgradeStep = std::function<void(CSqlConnection &connection, const CDriverInfo &driver)>;

    CDbSchema(const QString &module, int version) : m_module(module), m_version(version) {}

    // The reference stays valid while the schema lives.
    CDbTableDef &AddTable(const QString &name, int since = 1);
    // Views and tables share one name space.
    CDbViewDef &AddView(const QString &name, int since = 1);
    void AddUpgradeStep(int version, UpgradeStep step);
    // `values` are column and value pairs. The table may belong to a module registered before.
    void AddSeedRow(const QString &table, const QList<QPair<QString, Variant>> &values,
                    const QStringList &key = {}, bool binaryKey = false);
    const QList<CDbSeedRow> &SeedRows() const { return m_seedRows; }

    const QString &Module() const { return m_module; }
    int Version() const { return m_version; }
    const std::deque<CDbTableDef> &Tables() const { return m_tables; }
    const CDbTableDef *FindTable(const QString &name) const;
    const std::deque<CDbViewDef> &Views() const { return m_views; }
    const CDbViewDef *FindView(const QString &name) const;
    // The declared column of a table or view of this schema; nullptr when there is none.
    const CDbColumnDef *FindColumn(const QString &tableOrView, const QString &column) const;
    // The version in whose upgrade the view is created or replaced: its last change, or the
    // later change of a view of this schema that it reads.
    int ViewReplacedIn(const CDbViewDef &view) const;
    UpgradeStep StepFor(int version) const;

    // Raises VxError naming the first mistake of the description.
    void Validate() const;

    // Everything a fresh database gets: the tables (referenced ones first), the indexes, then
    // the views (the ones read by others first).
    QList<CDbSchemaAction> CreateActions(const CDriverInfo &driver) const;
    // What brings a database from `version` - 1 to `version`.
    QList<CDbSchemaAction> UpgradeActions(const CDriverInfo &driver, int version) const;
    // The statements of the actions above (upgrade steps have none).
    QStringList CreateStatements(const CDriverInfo &driver) const;
    QStringList UpgradeStatements(const CDriverInfo &driver, int version) const;

private:
    // Tables of the schema created at `version` (all tables for 0), referenced tables first.
    QList<const CDbTableDef *> tablesInCreationOrder(int version) const;
    // Views replaced in the upgrade to `version` (all views for 0), the ones read first.
    QList<const CDbViewDef *> viewsInCreationOrder(int version) const;
    void appendViewActions(QList<CDbSchemaAction> &actions, const CDriverInfo &driver,
                           int version) const;

    QString m_module;
    int m_version;
    std::deque<CDbTableDef> m_tables;
    std::deque<CDbViewDef> m_views;
    QList<QPair<int, UpgradeStep>> m_steps;
    QList<CDbSeedRow> m_seedRows;
};

// Module schemas are registered by an explicit call of each module's registration function
// from one central place at start, in the order in which they may refer to each other (the
// framework's tables first). A CNamedRegistry by module name: registering a module again
// (letter case does not matter) replaces its description in place. A schema without a module
// name is refused with the schema check's VxError.
void RegisterDbSchema(const CDbSchema &schema);
QList<CDbSchema> RegisteredDbSchemas();
void ClearDbSchemas();
