#pragma once

#include "Variant.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class CStmt;
class CStmtTable;

namespace StmtTableKind {
enum : quint8 { Name = 0, SubStmt = 1 };
}

namespace StmtJoinType {
enum : quint8 { Inner = 0, LeftOuter = 1 };
}

// One key pair of a join. Kind 2 writes the name as it stands, any other kind with the alias
// of its table.
struct RRelAttributes
{
    QString LeftName;
    QString RightName;
    quint8 LeftKind = 0;
    quint8 RightKind = 0;

    static constexpr quint8 Unqualified = 2;
};

// A table joined to another table of a statement. A shared join relates a table of a
// sub-statement to a table of an outer statement: it does not own that table and writes its key
// pairs into the WHERE text of the sub-statement instead of a JOIN.
class CStmtTableJoin
{
public:
    ~CStmtTableJoin();
    CStmtTableJoin(const CStmtTableJoin &) = delete;
    CStmtTableJoin &operator=(const CStmtTableJoin &) = delete;

    quint8 JoinType() const { return m_joinType; }
    CStmtTable *ParentTable() const { return m_parent; }
    // None for a shared join whose outer table no longer exists.
    CStmtTable *ChildTable() const { return m_child; }
    bool Shared() const { return m_shared; }
    const QList<RRelAttributes> &KeyPairs() const { return m_keyPairs; }

    // Key lists are two single non-empty texts or two arrays of the same length; each name is
    // "name" or "kind|name". Anything else gives no pair; array elements that are not both
    // texts are skipped.
    static QList<RRelAttributes> ParseKeyPairs(const Variant &parentKeys, const Variant &childKeys);

private:
    friend class CStmtTable;
    CStmtTableJoin(CStmtTable *parent, int joinType, QList<RRelAttributes> keyPairs);

    CStmtTable *m_parent;
    CStmtTable *m_child = nullptr;
    std::unique_ptr<CStmtTable> m_ownedChild;
    quint8 m_joinType;
    bool m_shared = false;
    QList<RRelAttributes> m_keyPairs;
};

// A table of a statement: a table or view name, or a sub-statement as derived table, with the
// tables joined to it.
class CStmtTable
{
public:
    explicit CStmtTable(const QString &tableName);
    explicit CStmtTable(std::unique_ptr<CStmt> subStmt);
    ~CStmtTable();
    CStmtTable(const CStmtTable &) = delete;
    CStmtTable &operator=(const CStmtTable &) = delete;

    quint8 TableKind() const { return m_kind; }
    const QString &TableName() const { return m_tableName; }
    CStmt *SubStmt() const { return m_subStmt.get(); }
    const QString &Alias() const { return m_alias; }
    // A changed alias is carried into the attribute items of the table's statement that used
    // the old one.
    void SetAlias(const QString &alias);
    CStmt *Statement() const { return m_stmt; }
    void SetStatement(CStmt *stmt);

    const std::vector<std::unique_ptr<CStmtTableJoin>> &Joins() const { return m_joins; }
    CStmtTableJoin *AddJoin(std::unique_ptr<CStmtTable> child, int joinType,
                            QList<RRelAttributes> keyPairs);
    CStmtTableJoin *AddSharedJoin(CStmtTable *outerTable, QList<RRelAttributes> keyPairs,
                                  int joinType = StmtJoinType::Inner);

private:
    friend class CStmtTableJoin;

    quint8 m_kind;
    QString m_tableName;
    std::unique_ptr<CStmt> m_subStmt;
    QString m_alias;
    CStmt *m_stmt = nullptr;
    std::vector<std::unique_ptr<CStmtTableJoin>> m_joins;
    // Shared joins of other statements that point here; they are cut when this table goes, so
    // that a sub-statement never reaches a freed outer table.
    std::vector<CStmtTableJoin *> m_linkedBy;
};
