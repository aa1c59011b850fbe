#pragma once

#include "MadeSql.h"
#include "Variant.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CStmt;
class CStmtAttribute;

// Kinds of the parts of an attribute.
namespace StmtItemKind {
enum : quint8 {
    Column = 0,
    Plus = 1,
    Minus = 2,
    Multiply = 3,
    Divide = 4,
    SubStmt = 5,
    Literal = 6,
    OpenBracket = 7,
    CloseBracket = 8,
    Param = 9,
    Sum = 10,
    Max = 11,
    Min = 12,
    Count = 13,
    Avg = 14,
    Distinct = 15,
    // Any text written as it stands (a function call around a column, a keyword).
    Text = 16,
    AllColumns = 17,
};
// The text of a kind that always writes the same text, or an empty text.
QString FixedText(int kind);
inline bool IsAggregate(int kind)
{
    return kind >= Sum && kind <= Avg;
}
} // namespace StmtItemKind

// One part of an attribute: a column, an operator, a literal, a parameter, a sub-statement...
class CStmtAttributeItem
{
public:
    ~CStmtAttributeItem();
    CStmtAttributeItem(const CStmtAttributeItem &) = delete;
    CStmtAttributeItem &operator=(const CStmtAttributeItem &) = delete;

    quint8 ItemKind() const { return m_kind; }
    const QString &TableAlias() const { return m_tableAlias; }
    void SetTableAlias(const QString &alias) { m_tableAlias = alias; }
    // The literal value, the column or parameter name, or the fixed text of the kind.
    const Variant &Value() const { return m_value; }
    // The owned sub-statement of a sub-statement item, else none.
    CStmt *SubStmt() const { return m_subStmt.get(); }
    // A sub-statement item writes brackets around its text while this is set.
    bool Bracketed() const { return m_bracketed; }
    void SetBracketed(bool bracketed) { m_bracketed = bracketed; }
    // A literal whose value never reaches the trace (a login that may be refused): the literal
    // text shows "'***'" in its place, and the bound form lists it in its masked values. The
    // value is still bound and run as it is.
    bool Masked() const { return m_masked; }
    void SetMasked(bool masked) { m_masked = masked; }
    // A literal the program made (CStmt::SetMadeLiteral): the value it was made of, else none.
    const CMadeValue *Made() const { return m_made ? &*m_made : nullptr; }
    CStmtAttribute *Attribute() const { return m_attribute; }

    // The item's SQL text with values written as literals.
    QString GetText() const;

private:
    friend class CStmtAttribute;
    CStmtAttributeItem(CStmtAttribute *attribute, quint8 kind, const QString &tableAlias,
                       const Variant &value, std::unique_ptr<CStmt> subStmt);

    CStmtAttribute *m_attribute;
    quint8 m_kind;
    QString m_tableAlias;
    Variant m_value;
    std::unique_ptr<CStmt> m_subStmt;
    bool m_bracketed = true;
    bool m_masked = false;
    std::optional<CMadeValue> m_made;
};

// A named expression of a statement: a select item, a condition operand, an UPDATE operand or
// an INSERT value. Created only by its statement (CStmt::AddAttribute, CStmt::AddValue).
class CStmtAttribute
{
public:
    ~CStmtAttribute();
    CStmtAttribute(const CStmtAttribute &) = delete;
    CStmtAttribute &operator=(const CStmtAttribute &) = delete;

    const QString &Name() const { return m_name; }
    bool ConditionOnly() const { return m_conditionOnly; }
    // Follows the fixed flag of the last condition added that uses the attribute.
    bool Fixed() const { return m_fixed; }
    CStmt *Statement() const { return m_stmt; }

    const std::vector<std::unique_ptr<CStmtAttributeItem>> &Items() const { return m_items; }
    qsizetype ItemCount() const { return qsizetype(m_items.size()); }
    CStmtAttributeItem *Item(qsizetype index) const { return m_items[size_t(index)].get(); }

    // For the kinds with a fixed text the value is replaced by that text. A sub-statement item
    // needs the overload that takes the statement.
    CStmtAttributeItem *AddItem(int kind, const QString &tableAlias,
                                const Variant &value = Variant());
    // Appends a sub-statement item; the statement is taken over.
    CStmtAttributeItem *AddItem(int kind, const QString &tableAlias,
                                std::unique_ptr<CStmt> subStmt);
    // Appends a literal item of a value the program made (CStmt::SetMadeLiteral).
    CStmtAttributeItem *AddMadeLiteral(const CMadeValue &value);

    // The attribute's SQL text with values written as literals; with the select name, " as "
    // and the name follow.
    QString GetText(bool withSelectName = false) const;
    // Some item is SUM, MAX, MIN, COUNT or AVG.
    bool HasAggregate() const;
    // Exactly one item, and that of the given kind.
    bool IsSingle(int kind) const;

private:
    friend class CStmt;
    CStmtAttribute(CStmt *stmt, const QString &name, bool conditionOnly);

    CStmtAttributeItem *appendItem(int kind, const QString &tableAlias, const Variant &value,
                                   std::unique_ptr<CStmt> subStmt);

    CStmt *m_stmt;
    QString m_name;
    bool m_conditionOnly;
    bool m_fixed = false;
    std::vector<std::unique_ptr<CStmtAttributeItem>> m_items;
};
