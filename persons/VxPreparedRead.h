#pragma once

#include "MadeSql.h"
#include "Variant.h"
#include "sql/CStmt.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class CSqlConnection;

// A SELECT that the domain runs very often with other values (a parameter by name, the rate of
// a currency at a date): its text is built once per connection from a CStmt, as a table object
// would build it, prepared once, and run with fresh values on every call. Only the statement is
// kept; no value is ever answered from memory.
//
// The statement's literals that stand for the call's values hold the markers Arg(0), Arg(1),
// ...; every other literal keeps its value. Statements are kept per connection of the calling
// thread's session and key; a connection that was closed and opened again, or replaced, gets
// them prepared anew. As table objects do, the statement shows in the trace from level 1, and
// a failing one with its message at every level.
class VxPreparedRead
{
public:
    using Builder = std::function<std::unique_ptr<CStmt>()>;

    // The marker of the call's value number `index` in a built statement.
    static Variant Arg(int index);

    // Runs the statement kept under the key (built by `build` on first use on this connection)
    // with the values in the order of their markers, and hands each row to `row` (the query
    // stands on it; values in the statement's column order); `row` must not run the statement
    // of the same key again. Raises VxError in German (a lost session, a conflict as
    // VxConflictError, else with the server's message as the technical reason); without a
    // connection "Es besteht keine Verbindung zur Datenbank.".
    static void Run(const QString &key, const Builder &build, const QVariantList &values,
                    const std::function<void(const QSqlQuery &)> &row);
    // The same with values the program made itself (keys, its own names: CMadeValue). Where
    // every value of the statement is one of the call's, it runs as a statement of made values
    // (CSqlConnection::RunMade): on a server where a prepared run costs a round trip more, as
    // one text statement with the values written in. A statement with fixed values of its own
    // is prepared and bound as above.
    static void RunMade(const QString &key, const Builder &build, const CMadeValues &values,
                        const std::function<void(const QSqlQuery &)> &row);

    // Parts the builders share: `alias.column` selected under the column's name, and a
    // condition `column op literal` on `alias.column` (selected for the condition only unless
    // it is already selected), the literal holding `value` (a marker or a fixed value).
    static void AddColumn(CStmt &stmt, const QString &column, const QString &alias);
    static void AddCondition(CStmt &stmt, const QString &alias, const QString &column,
                             const QString &op, const QString &literal, const Variant &value);

    // Keeps the rows of a dated table that hold at a day, one per parent: of each parent's
    // rows (only those with a value in `valueColumn`, when it is named) the highest key among
    // those of the latest date before `dayAfter` (the day after the day asked for: dates
    // compare as days, also where SQLite keeps a time with them); with undatedWhenNoneDated
    // the undated row with the highest key when no dated row holds. The statement's table is
    // `table` under `alias`; the caller binds the day from the program's clock, never the
    // server's, and may name its parents with conditions of its own. With `outerAlias` the
    // parent is `outerAlias.outerParentColumn` of an outer statement instead of the row's own
    // (the row holding for each row of the outer statement).
    // Given by designated initializers that leave out what a read does not use.
    struct DatedRows
    {
        QString table{};
        QString alias{};
        QString keyColumn{};
        QString parentColumn{};
        QString dateColumn{};
        QString valueColumn{};
        bool undatedWhenNoneDated = false;
        QString outerAlias{};
        QString outerParentColumn{};
    };
    static void AddHoldingCondition(CStmt &stmt, const DatedRows &rows, const Variant &dayAfter);

    // The statement kept under the key for the current connection, with its markers; empty
    // before its first run. For tests and benchmarks that compare against it.
    static QString PreparedSql(const QString &key);
};
