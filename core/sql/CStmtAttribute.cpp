/*
 * Implements the attribute side of the statement model: StmtItemKind::FixedText gives the SQL text
 * of operator, bracket, aggregate and DISTINCT kinds, and each item built with such a kind stores
 * that text as its value. Every item is created through appendItem, which links a sub-statement to
 * the owning statement and tells that statement an item was added, so its parameter collection can
 * be rebuilt. Rendering of items and attributes is left to CStmt's literal writer, which has
 * friend access.
 */
#include "sql/CStmtAttribute.h"

#include "VxError.h"
#include "sql/CStmt.h"

// Empty for every other kind, such as literals or columns; the item constructor uses that to tell
// fixed kinds apart.
QString StmtItemKind::FixedText(int kind)
{
    switch (kind) {
    case Plus:
        return QStringLiteral("+");
    case Minus:
        return QStringLiteral("-");
    case Multiply:
        return QStringLiteral("*");
    case Divide:
        return QStringLiteral("/");
    case OpenBracket:
        return QStringLiteral("(");
    case CloseBracket:
        return QStringLiteral(")");
    case Sum:
        return QStringLiteral("SUM");
    case Max:
        return QStringLiteral("MAX");
    case Min:
        return QStringLiteral("MIN");
    case Count:
        return QStringLiteral("COUNT");
    case Avg:
        return QStringLiteral("AVG");
    case Distinct:
        return QStringLiteral("DISTINCT");
    default:
        return QString();
    }
}

CStmtAttributeItem::CStmtAttributeItem(CStmtAttribute *attribute, quint8 kind,
                                       const QString &tableAlias, const Variant &value,
                                       std::unique_ptr<CStmt> subStmt)
    : m_attribute(attribute), m_kind(kind), m_tableAlias(tableAlias), m_value(value),
      m_subStmt(std::move(subStmt))
{
    // For a fixed kind any given value is replaced, e.g. kind Sum always holds "SUM".
    const QString fixed = StmtItemKind::FixedText(kind);
    if (!fixed.isEmpty())
        m_value = fixed;
}

CStmtAttributeItem::~CStmtAttributeItem() = default;

QString CStmtAttributeItem::GetText() const
{
    return CStmt::literalText(*this);
}

CStmtAttribute::CStmtAttribute(CStmt *stmt, const QString &name, bool conditionOnly)
    : m_stmt(stmt), m_name(name), m_conditionOnly(conditionOnly)
{
}

CStmtAttribute::~CStmtAttribute() = default;

CStmtAttributeItem *CStmtAttribute::AddItem(int kind, const QString &tableAlias,
                                            const Variant &value)
{
    // A sub-statement item needs the overload taking a statement, so this one refuses the kind
    // outright.
    if (kind == StmtItemKind::SubStmt)
        throw VxError(QStringLiteral("Ein Unteranweisungs-Element des Attributs „%1“ braucht "
                                     "eine Anweisung.")
                          .arg(m_name));
    return appendItem(kind, tableAlias, value, nullptr);
}

CStmtAttributeItem *CStmtAttribute::AddItem(int kind, const QString &tableAlias,
                                            std::unique_ptr<CStmt> subStmt)
{
    if (kind != StmtItemKind::SubStmt || !subStmt)
        throw VxError(QStringLiteral("Ein Unteranweisungs-Element des Attributs „%1“ braucht "
                                     "eine Anweisung.")
                          .arg(m_name));
    return appendItem(kind, tableAlias, Variant(), std::move(subStmt));
}

CStmtAttributeItem *CStmtAttribute::AddMadeLiteral(const CMadeValue &value)
{
    // Stored as an ordinary literal, so it is bound like any other value; m_made marks it as a
    // value the program made.
    CStmtAttributeItem *item = appendItem(StmtItemKind::Literal, QString(), value.Value(), nullptr);
    item->m_made = value;
    return item;
}

CStmtAttributeItem *CStmtAttribute::appendItem(int kind, const QString &tableAlias,
                                               const Variant &value, std::unique_ptr<CStmt> subStmt)
{
    // Lets the outer statement's parameters include those of the sub-statement; an attribute
    // without a statement gives it no owner.
    if (subStmt)
        subStmt->m_owner = m_stmt;
    m_items.push_back(std::unique_ptr<CStmtAttributeItem>(
        new CStmtAttributeItem(this, quint8(kind), tableAlias, value, std::move(subStmt))));
    // GetParams is rebuilt only when an item that may hold parameters was added, so the statement
    // must hear of every new item.
    if (m_stmt)
        m_stmt->itemAdded(kind);
    return m_items.back().get();
}

QString CStmtAttribute::GetText(bool withSelectName) const
{
    return CStmt::literalText(*this, withSelectName);
}

bool CStmtAttribute::HasAggregate() const
{
    for (const auto &item : m_items) {
        if (StmtItemKind::IsAggregate(item->ItemKind()))
            return true;
    }
    return false;
}

bool CStmtAttribute::IsSingle(int kind) const
{
    // True only for exactly one item of that kind, e.g. an attribute from SetLiteral holding its
    // single literal.
    return m_items.size() == 1 && m_items.front()->ItemKind() == kind;
}
