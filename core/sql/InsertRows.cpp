/*
 * Turns new rows of one table into as few INSERT statements as the limits allow, each holding a
 * run of neighbouring rows. GeneratedMadeValue converts one value into a made value where its type
 * allows. GeneratedInsertRow keeps a row's made values only when every value converts.
 * InsertRowsSql walks the rows in order and closes a statement at the row count limit, at a change
 * between made and bound rows, or at the limit on bound values or on text size.
 */
#include "sql/InsertRows.h"

#include "sql/CStmt.h"

#include <algorithm>

namespace {

// InsertRowsSql checks the first limit for statements with bound values, the third for made rows
// sent as text, and the second for both.
constexpr qsizetype BoundValuesPerInsert = 900;
constexpr int RowsPerInsert = 1000;
constexpr qsizetype TextBytesPerInsert = 256 * 1024;

// What a made value's literal takes at most in a statement's text.
qsizetype literalBytesAtMost(const CMadeValue &value)
{
    // Each case gives the longest text a literal of that kind can take, so adding up a row gives
    // an upper bound rather than its exact length.
    switch (value.kind()) {
    case CMadeValue::Kind::Null:
        return 4;
    case CMadeValue::Kind::Integer:
        return 20;
    case CMadeValue::Kind::Flag:
        return 5;
    case CMadeValue::Kind::Amount:
        return 32;
    case CMadeValue::Kind::Date:
        return 24;
    case CMadeValue::Kind::DateTime:
        return 40;
    case CMadeValue::Kind::Name:
        return 2 * CMadeValue::MaxNameLength + 8;
    }
    // This is reached only for a kind that none of the cases lists.
    return 64;
}

} // namespace

// The checks run in order and the first that applies wins: empty or null values become Null, then
// anything CMadeValue::Key accepts as a whole number, then bool, day and point in time, then
// Money. Any other type gives none, so the value stays bound.
std::optional<CMadeValue> GeneratedMadeValue(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return CMadeValue();
    if (const std::optional<CMadeValue> number = CMadeValue::Key(value))
        return number;
    switch (Var::typeIdOf(value)) {
    case QMetaType::Bool:
        return CMadeValue(value.toBool());
    case QMetaType::QDate:
        return CMadeValue(value.toDate());
    case QMetaType::QDateTime:
        return CMadeValue(value.toDateTime());
    default:
        break;
    }
    if (Var::isMoney(value))
        return CMadeValue(value.value<Money>());
    return std::nullopt;
}

// Made starts as an empty list and is dropped entirely at the first value that does not convert,
// so it is all or nothing. An empty values list keeps an empty made list.
CInsertRow GeneratedInsertRow(const QVariantList &values)
{
    CInsertRow row{values, CMadeValues()};
    for (const Variant &value : values) {
        const std::optional<CMadeValue> made = GeneratedMadeValue(value);
        if (!made) {
            row.made.reset();
            break;
        }
        row.made->append(*made);
    }
    return row;
}

QList<CInsertRowsSql> InsertRowsSql(const QString &table, const QStringList &columns,
                                    const QList<CInsertRow> &rows, bool madeAsText)
{
    // The same head starts every statement; each row then adds one parenthesised list of marks.
    const QString head = QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') +
                         QStringLiteral(")\r\nVALUES");
    // With three columns marks is "( ?,?,?)": three characters for the parentheses and the space,
    // and one per column for the marks and commas.
    const QString marks =
        QStringLiteral("( ") + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    // The value is at least 1, so the bound-value limit still closes statements when no columns
    // are given.
    const qsizetype valuesPerRow = std::max<qsizetype>(1, columns.size());
    QList<CInsertRowsSql> statements;
    // Each pass builds one statement from start. The first row is never refused, because both
    // breaks need end > start, so end always moves forward and the loop ends.
    for (qsizetype start = 0; start < rows.size();) {
        // The kind of the first row decides the statement's kind. The inner loop's condition stops
        // at the first row of the other kind, so bound and made rows never share a statement.
        const bool made = rows[start].made.has_value();
        const bool asText = made && madeAsText;
        CInsertRowsSql statement;
        statement.made = made;
        statement.sql = head;
        qsizetype bytes = head.size();
        qsizetype end = start;
        for (;
             end < rows.size() && end - start < RowsPerInsert && rows[end].made.has_value() == made;
             ++end) {
            const CInsertRow &row = rows[end];
            if (asText) {
                // The 4 covers the row's parentheses, the space and the comma before it; each
                // value adds its bound plus one for its separator. Two Integer values give 4 + 21
                // + 21 = 46.
                qsizetype rowBytes = 4;
                for (const CMadeValue &value : *row.made)
                    rowBytes += literalBytesAtMost(value) + 1;
                // The first row is taken even when it alone goes over the text limit.
                if (end > start && bytes + rowBytes > TextBytesPerInsert)
                    break;
                bytes += rowBytes;
            } else if (end > start && (end - start + 1) * valuesPerRow > BoundValuesPerInsert) {
                break;
            }
            // A comma goes before every row but the first.
            statement.sql += (end > start ? QStringLiteral(",") : QString()) + marks;
            if (made) {
                statement.madeValues += *row.made;
            } else {
                for (const Variant &value : row.values)
                    statement.values.append(CStmt::BindValue(value));
            }
        }
        // The statement holds rows from start up to but not including end, which is where the next
        // statement begins.
        statement.rows = int(end - start);
        statements.append(std::move(statement));
        start = end;
    }
    return statements;
}
