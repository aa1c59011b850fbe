#pragma once

#include <QString>

class CStmtAttribute;

namespace StmtCondKind {
enum : quint8 { Compare = 0, Open = 1, Close = 2, And = 3, Or = 4, IsNull = 5, IsNotNull = 6 };
}

namespace StmtOperator {
enum : quint8 {
    Equal = 0,
    NotEqual = 1,
    LessOrEqual = 2,
    GreaterOrEqual = 3,
    Less = 4,
    Greater = 5,
    Like = 6,
    NotLike = 7,
    In = 8,
    NotIn = 9,
    Exists = 10,
    NotExists = 11,
    None = 12,
};
// Reads "=", "<>", "<=", ">=", "<", ">", "~" or "LIKE", "!~" or "NOT LIKE", "IN", "NOT IN",
// "EXISTS", "NOT EXISTS" exactly as written (upper case); anything else is None.
quint8 Parse(const QString &text);
// The text written for a code; empty for None.
QString Text(int code);
} // namespace StmtOperator

// An entry of the condition list (comparison, bracket, AND, OR, IS [NOT] NULL) or of the SET
// list of an UPDATE. The attributes belong to the statement.
class CStmtCondition
{
public:
    CStmtCondition(CStmtAttribute *left, int op, CStmtAttribute *right, int kind, bool fixed)
        : m_left(left), m_right(right), m_operator(quint8(op)), m_kind(quint8(kind)), m_fixed(fixed)
    {
    }

    CStmtAttribute *LeftAttribute() const { return m_left; }
    CStmtAttribute *RightAttribute() const { return m_right; }
    quint8 Operator() const { return m_operator; }
    quint8 ConditionKind() const { return m_kind; }
    // Fixed entries survive CStmt::ClearConditions(false).
    bool Fixed() const { return m_fixed; }
    // A LIKE or NOT LIKE whose right side is text a user typed: a "*" at its start or end is
    // the wildcard, everything else stands for itself (CStmt::LikePattern).
    bool TypedPattern() const { return m_typedPattern; }
    void SetTypedPattern(bool on) { m_typedPattern = on; }

private:
    friend class CStmt;

    CStmtAttribute *m_left;
    CStmtAttribute *m_right;
    quint8 m_operator;
    quint8 m_kind;
    bool m_fixed;
    bool m_typedPattern = false;
};

// An ORDER BY entry.
struct CStmtSort
{
    CStmtAttribute *Attribute = nullptr;
    bool Descending = false;
    // The collation clause written after the entry ("COLLATE ..."), set by the table object
    // for a text entry where the dialect asks for one (CDriverInfo::TextSortCollationSql);
    // empty: the server's own order.
    QString Collation = QString();
};
