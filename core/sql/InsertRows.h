#pragma once

// New rows of one table with the same columns written several to an INSERT: the rows of a plan
// the program generates, the change-log rows of its writes. Each row sent on its own would cost
// a round trip on a server far away; one statement for all of them could exceed what a server
// takes in one statement.

#include "MadeSql.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// A value of a row the program generated, as a made value (CMadeValue): a whole number, a flag,
// a fixed-point amount, a day or a point in time, or Null. None for anything that could carry
// text or binary floating point: such a value stays bound.
std::optional<CMadeValue> GeneratedMadeValue(const Variant &value);

// One new row: its values in the columns' order, and the same as made values where the program
// made every one of them (none otherwise).
struct CInsertRow
{
    QVariantList values;
    std::optional<CMadeValues> made;
};

// A row whose values the program generated: made where GeneratedMadeValue takes every value.
CInsertRow GeneratedInsertRow(const QVariantList &values);

// One INSERT of several of the rows: its text with a "?" for each value, how many rows it
// writes, and its values, made (`made`: every value of every row) or to be bound (as the
// statement model binds them, CStmt::BindValue).
struct CInsertRowsSql
{
    QString sql;
    int rows = 0;
    bool made = false;
    CMadeValues madeValues;
    QVariantList values;

    CMadeSql MadeSql() const { return {sql, madeValues}; }
};

// The INSERTs that write the rows into the table (names as the statement is to hold them) in
// their order: a statement binds at most 900 values (SQLite takes 999 unless compiled otherwise,
// SQL Server 2,100), holds at most 1,000 rows (SQL Server's limit of a VALUES list), and rows of
// made values share a statement only with each other; where the driver sends those as text
// (`madeAsText`), their statement stays below 256 KiB instead of the limit of bound values, far
// below the packet limit of a server as offices set it up (MariaDB's default is 16 MiB).
QList<CInsertRowsSql> InsertRowsSql(const QString &table, const QStringList &columns,
                                    const QList<CInsertRow> &rows, bool madeAsText);
