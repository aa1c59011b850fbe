/*
 * Builds the table tree of a statement: each table owns its ordinary joins and their child tables,
 * while a shared join only points at a table of an outer statement. That outer table lists such
 * joins in m_linkedBy. Whichever side is destroyed first unhooks the other: the join removes
 * itself from the list, or the table sets the join's child to none. ParseKeyPairs turns key name
 * texts into the pairs a join is built with.
 */
#include "sql/CStmtTable.h"

#include "sql/CStmt.h"

#include <algorithm>

namespace {

// "name" or "kind|name"; a kind that is not a number counts as 0.
void parseKeyName(const QString &text, QString &name, quint8 &kind)
{
    const qsizetype bar = text.indexOf(u'|');
    if (bar < 0) {
        name = text;
        kind = 0;
        return;
    }
    // "2|Id" gives kind 2 and name "Id"; "x|Id" fails the number parse and gives kind 0; only the
    // kind part is trimmed, so the name keeps any spaces after the bar.
    bool ok = false;
    const int k = text.left(bar).trimmed().toInt(&ok);
    kind = ok ? quint8(k) : quint8(0);
    name = text.mid(bar + 1);
}

} // namespace

CStmtTableJoin::CStmtTableJoin(CStmtTable *parent, int joinType, QList<RRelAttributes> keyPairs)
    : m_parent(parent), m_joinType(quint8(joinType)), m_keyPairs(std::move(keyPairs))
{
}

CStmtTableJoin::~CStmtTableJoin()
{
    // Only a shared join is listed in its child's m_linkedBy, and m_child is none when that table
    // was destroyed first.
    if (m_shared && m_child) {
        auto &links = m_child->m_linkedBy;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
}

QList<RRelAttributes> CStmtTableJoin::ParseKeyPairs(const Variant &parentKeys,
                                                    const Variant &childKeys)
{
    QList<RRelAttributes> pairs;
    auto addPair = [&pairs](const QString &left, const QString &right) {
        RRelAttributes pair;
        parseKeyName(left, pair.LeftName, pair.LeftKind);
        parseKeyName(right, pair.RightName, pair.RightKind);
        pairs.append(pair);
    };
    if (Var::isText(parentKeys) && Var::isText(childKeys)) {
        const QString left = parentKeys.toString();
        const QString right = childKeys.toString();
        if (!left.isEmpty() && !right.isEmpty())
            addPair(left, right);
    } else if (Var::isArray(parentKeys) && Var::isArray(childKeys)) {
        const QVariantList left = parentKeys.toList();
        const QVariantList right = childKeys.toList();
        // Arrays of differing length give no pairs at all; no shorter prefix is paired.
        if (left.size() != right.size())
            return pairs;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (Var::isText(left[i]) && Var::isText(right[i]))
                addPair(left[i].toString(), right[i].toString());
        }
    }
    return pairs;
}

CStmtTable::CStmtTable(const QString &tableName)
    : m_kind(StmtTableKind::Name), m_tableName(tableName)
{
}

CStmtTable::CStmtTable(std::unique_ptr<CStmt> subStmt)
    : m_kind(StmtTableKind::SubStmt), m_subStmt(std::move(subStmt))
{
}

CStmtTable::~CStmtTable()
{
    for (CStmtTableJoin *join : m_linkedBy)
        join->m_child = nullptr;
    m_linkedBy.clear();
    m_joins.clear();
}

void CStmtTable::SetAlias(const QString &alias)
{
    // Renames only when a non-empty alias is replaced and the table already belongs to a
    // statement; setting a first alias has nothing to carry over.
    if (!m_alias.isEmpty() && m_alias != alias && m_stmt)
        m_stmt->RenameTableAlias(m_alias, alias);
    m_alias = alias;
}

void CStmtTable::SetStatement(CStmt *stmt)
{
    m_stmt = stmt;
    if (m_subStmt)
        m_subStmt->m_owner = stmt;
}

CStmtTableJoin *CStmtTable::AddJoin(std::unique_ptr<CStmtTable> child, int joinType,
                                    QList<RRelAttributes> keyPairs)
{
    auto join =
        std::unique_ptr<CStmtTableJoin>(new CStmtTableJoin(this, joinType, std::move(keyPairs)));
    // The raw pointer is taken before the move, since child is empty afterwards.
    join->m_child = child.get();
    join->m_ownedChild = std::move(child);
    m_joins.push_back(std::move(join));
    return m_joins.back().get();
}

CStmtTableJoin *CStmtTable::AddSharedJoin(CStmtTable *outerTable, QList<RRelAttributes> keyPairs,
                                          int joinType)
{
    auto join =
        std::unique_ptr<CStmtTableJoin>(new CStmtTableJoin(this, joinType, std::move(keyPairs)));
    join->m_shared = true;
    join->m_child = outerTable;
    // Registering here lets the outer table's destructor set m_child to none if it goes first.
    outerTable->m_linkedBy.push_back(join.get());
    m_joins.push_back(std::move(join));
    return m_joins.back().get();
}
