#pragma once

#include "Variant.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"
#include "sql/CStmtParams.h"
#include "sql/CStmtTable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class CSqlConnection;
class QSqlQuery;

namespace StmtKind {
enum : quint8 { Select = 0, Update = 1, Insert = 2, Delete = 3 };
}

// A statement with every value as a "?" placeholder and the values to bind in their order.
// Values of masked literals (CStmtAttributeItem::Masked) are listed by their position in
// `values`; the trace writes "'***'" for them.
// Every member has an initializer, so that a designated initializer may leave any of them out.
struct CStmtBoundSql
{
    QString sql{};
    QVariantList values{};
    QList<qsizetype> maskedValues{};
    // Set by CStmt::GetBoundSql when every value is one the program made
    // (CStmt::SetMadeLiteral, CStmtParams::SetMadeValue; a statement without values too): then
    // madeValues holds them in the order of `values`.
    bool allMade = false;
    CMadeValues madeValues{};

    bool IsMasked(qsizetype index) const { return maskedValues.contains(index); }
    // Whether the statement may be sent with its values written in (MadeSql).
    bool AllMade() const { return allMade && madeValues.size() == values.size(); }
    CMadeSql MadeSql() const { return {sql, madeValues}; }
};

// One SELECT, UPDATE, INSERT or DELETE statement as an object model: a main table with joins,
// named attributes, conditions, sort and group entries, SET pairs, INSERT values, parameters
// and a UNION chain. It yields its SQL text in two forms: with every value written as a literal
// (for the trace and for comparison), and with every value as a bound placeholder, which is the
// form that is run, so that no value can change the statement.
class CStmt
{
public:
    explicit CStmt(int kind = StmtKind::Select);
    ~CStmt();
    CStmt(const CStmt &) = delete;
    CStmt &operator=(const CStmt &) = delete;

    quint8 Kind() const { return m_kind; }

    // --- Building --------------------------------------------------------------------------
    // Replaces the main table.
    CStmtTable *SetTable(const QString &tableName, const QString &alias = QString());
    CStmtTable *SetTable(std::unique_ptr<CStmt> subStmt, const QString &alias = QString());
    CStmtTable *Table() const { return m_table.get(); }

    // The attribute of that name (without regard to case) or a new one; either way it takes the
    // given name and condition-only flag.
    CStmtAttribute *AddAttribute(const QString &name, bool conditionOnly = false);
    // Always a new INSERT value.
    CStmtAttribute *AddValue(const QString &name);
    CStmtAttribute *FindAttribute(const QString &name) const;
    // Removes the attribute; sort and group entries on it go with it, conditions that used it
    // lose that operand. False when there is no such attribute.
    bool RemoveAttribute(const QString &name);
    // The one way to put a constant into a condition: a condition-only attribute of that name
    // holding just the value as a literal item (bound when the statement runs, written as an
    // SQL literal in the text). An attribute of that name is removed first (as RemoveAttribute
    // does), so a second call replaces the value instead of adding a second item. Conditions
    // are added by the caller, e.g. AddCondition(column, "=", name).
    CStmtAttribute *SetLiteral(const QString &name, const Variant &value);
    // The same for a value the program made itself (a key, a kind, a day it computed): a
    // statement whose every value is made may go as one text statement with its values written
    // in (CStmtBoundSql::allMade). Values a user typed or a file brought use SetLiteral.
    CStmtAttribute *SetMadeLiteral(const QString &name, const CMadeValue &value);
    // A bracketed list of made values for "IN" (AddCondition(column, "IN", name)), as
    // SetLiteral with a list gives one of bound values. At least one value.
    CStmtAttribute *SetMadeList(const QString &name, const CMadeValues &values);

    // Left and right are attribute names; a comparison naming an unknown attribute or operator
    // is not added (no error). Returns the entry added, or none.
    CStmtCondition *AddCondition(const QString &leftName, const QString &op,
                                 const QString &rightName, int kind = StmtCondKind::Compare,
                                 bool fixed = false);
    // Puts the conditions there are into one pair of brackets, so that a condition added
    // afterwards (linked by AND) holds for all of them, an OR among them included.
    void BracketConditions();
    CStmtCondition *AddSetPair(const QString &leftName, const QString &rightName);
    bool AddSort(const QString &name, bool descending = false);
    // The collation clause of the sort entry at the index (CStmtSort::Collation); nothing for
    // an index out of range.
    void SetSortCollation(qsizetype index, const QString &clause);
    bool AddGroup(const QString &name);

    // Joins a table (or a sub-statement, taken over) to the table with the parent alias; keys
    // as CStmtTableJoin::ParseKeyPairs takes them. None when the parent alias is unknown.
    CStmtTable *AddJoin(const QString &tableName, int joinType, const QString &parentAlias,
                        const QString &newAlias, const Variant &parentKeys,
                        const Variant &childKeys);
    CStmtTable *AddJoin(std::unique_ptr<CStmt> subStmt, int joinType, const QString &parentAlias,
                        const QString &newAlias, const Variant &parentKeys,
                        const Variant &childKeys);
    // Relates the table with the own alias to the table with the outer alias of the outer
    // statement; the key pairs are written as WHERE text of this statement.
    CStmtTableJoin *LinkTable(CStmt *outer, const QString &ownAlias, const QString &outerAlias,
                              const Variant &ownKeys, const Variant &outerKeys);
    // Main table and joined tables (exact alias); with the flag also the tables of
    // sub-statement tables, then of sub-statement items of the attributes, then of the values.
    CStmtTable *FindTable(const QString &alias, bool searchSubStatements = false) const;

    // Appends the statement (taken over) at the end of the UNION chain; with all, joined by
    // UNION ALL (no duplicate removal, and a condition on the union as derived table reaches
    // every part on SQLite too).
    void AddUnion(std::unique_ptr<CStmt> stmt, bool all = false);
    CStmt *Next() const { return m_next.get(); }

    // --- Text ------------------------------------------------------------------------------
    QString GetSelectSQL() const;
    QString GetUpdateSQL() const;
    QString GetInsertSQL() const;
    QString GetDeleteSQL() const;
    // The text of the statement's kind; empty for an unknown kind.
    QString GetSQL() const;

    // The statement of its kind with "?" for every literal and parameter value; parameter
    // values come from GetParams() or from the given collection (matched by exact name).
    CStmtBoundSql GetBoundSql();
    CStmtBoundSql GetBoundSql(const CStmtParams &params) const;

    // Rebuilt only when an item that may hold parameters was added or removed.
    CStmtParams &GetParams();

    // Replaces every ":name" of a parameter by its value as a literal, outside quoted literals.
    static void ReplaceParams(const CStmtParams &params, QString &text);
    // A value as an SQL literal, the same for every database.
    static QString FormatValue(const Variant &value);
    // What the trace shows in place of a masked value.
    static QString MaskedValueText() { return QStringLiteral("'***'"); }
    // A value as it is handed to the database driver for a placeholder.
    static QVariant BindValue(const Variant &value);
    // A leading and then a trailing "*" become "%".
    static void ConvertWildcards(QString &text);
    // The escape character of the LIKE patterns the program builds from typed text; every
    // such condition carries "ESCAPE '!'", a character with no meaning in any server's string
    // literals.
    static constexpr char16_t LikeEscape = u'!';
    // Typed text as a LIKE pattern: a leading and a trailing "*" are the wildcard "%", every
    // other character stands for itself: "%", "_", "[" (SQL Server's character class) and the
    // escape character are preceded by the escape character.
    static QString LikePattern(const QString &typedText);
    // A LIKE ("~") or NOT LIKE ("!~") condition on text typed by a user; written with
    // LikePattern of the right side's value and an ESCAPE clause. None when an attribute is
    // unknown.
    CStmtCondition *AddPatternCondition(const QString &leftName, const QString &op,
                                        const QString &rightName, bool fixed = false);
    static quint8 ParseOperator(const QString &text) { return StmtOperator::Parse(text); }

    // Runs the bound statement on the connection as every statement runs
    // (CSqlConnection::Run): a lost session is noted and opened anew before the next
    // statement, or told inside its unit; a failure is raised in German, `refused` in front
    // of the server's text. The query stands before its first row.
    static QSqlQuery ExecBound(CSqlConnection &connection, const CStmtBoundSql &bound,
                               const QString &refused = QString());

    // --- Copying and clearing --------------------------------------------------------------
    // A new statement of the same kind; the outer statement, against which shared joins are
    // re-pointed, defaults to the new statement.
    std::unique_ptr<CStmt> Copy(CStmt *outer = nullptr, bool copyTables = true,
                                bool copyAll = true) const;
    static void CopyTables(CStmt *outer, const CStmt *source, CStmt *target);
    static void CopyDefinition(CStmt *outer, const CStmt *source, CStmt *target, bool withTables);
    void Clear();
    void ClearConditions(bool all);
    void ClearSort();

    // --- Aliases ---------------------------------------------------------------------------
    QString GetAttributeTableAlias(const QString &name) const;
    void RenameTableAlias(const QString &oldAlias, const QString &newAlias);
    QStringList GetTableNames() const;

    bool HasConditions() const { return !m_conditions.empty(); }
    bool HasFixedConditions() const;
    bool HasVisibleAttributes() const;
    bool HasAggregates() const;

    const std::vector<std::unique_ptr<CStmtAttribute>> &Attributes() const { return m_attributes; }
    const std::vector<std::unique_ptr<CStmtAttribute>> &Values() const { return m_values; }
    const std::vector<std::unique_ptr<CStmtCondition>> &Conditions() const { return m_conditions; }
    const std::vector<std::unique_ptr<CStmtCondition>> &SetPairs() const { return m_setPairs; }
    const std::vector<CStmtSort> &Sorts() const { return m_sorts; }
    const std::vector<CStmtAttribute *> &Groups() const { return m_groups; }

private:
    friend class CStmtAttribute;
    friend class CStmtAttributeItem;
    friend class CStmtTable;
    struct Writer;

    void markParamsDirty();
    void itemAdded(int kind);
    CStmtTable *adoptTable(std::unique_ptr<CStmtTable> table, const QString &alias);
    CStmtTable *addJoin(std::unique_ptr<CStmtTable> child, int joinType, const QString &parentAlias,
                        const QString &newAlias, const Variant &parentKeys,
                        const Variant &childKeys);
    void detachAttributeReferences(const CStmtAttribute *attribute);
    static void copyJoins(CStmt *outer, const CStmtTable &source, CStmtTable &target,
                          CStmt *targetStmt);
    static std::unique_ptr<CStmtTable> copyTable(CStmt *outer, const CStmtTable &source);
    static void copyItems(CStmt *outer, const CStmtAttribute &source, CStmtAttribute &target);
    bool findAttributeTableAlias(const QString &name, QString &alias) const;

    // Rendering; the writer decides between literal and bound values.
    void writeStatement(Writer &w) const;
    void writeSelect(Writer &w) const;
    void writeUpdate(Writer &w) const;
    void writeInsert(Writer &w) const;
    void writeDelete(Writer &w) const;
    static void writeItem(Writer &w, const CStmtAttributeItem &item, bool allowBrackets = true);
    static void writeAttribute(Writer &w, const CStmtAttribute &attribute, bool withSelectName);
    static void writeAttributeList(Writer &w, const std::vector<CStmtAttribute *> &list,
                                   bool withSelectName);
    static void writeTable(Writer &w, const CStmtTable &table, bool withAlias, QString &link);
    static void writeComparison(Writer &w, const CStmtCondition &c);
    static void writeConditions(Writer &w,
                                const std::vector<std::unique_ptr<CStmtCondition>> &list);
    static void writeValue(Writer &w, const Variant &value, bool masked = false,
                           const CMadeValue *made = nullptr);
    static QString literalText(const CStmtAttributeItem &item);
    static QString literalText(const CStmtAttribute &attribute, bool withSelectName);
    std::vector<CStmtAttribute *>
    attributePointers(const std::vector<std::unique_ptr<CStmtAttribute>> &list) const;

    quint8 m_kind;
    std::unique_ptr<CStmtTable> m_table;
    std::vector<std::unique_ptr<CStmtAttribute>> m_attributes;
    std::vector<std::unique_ptr<CStmtCondition>> m_conditions;
    std::vector<CStmtSort> m_sorts;
    std::vector<CStmtAttribute *> m_groups;
    std::vector<std::unique_ptr<CStmtCondition>> m_setPairs;
    std::vector<std::unique_ptr<CStmtAttribute>> m_values;
    CStmtParams m_params;
    bool m_paramsDirty = true;
    std::unique_ptr<CStmt> m_next;
    bool m_unionAll = false; // joined to the statement before it by UNION ALL
    // The statement that holds this one as a sub-statement; its parameters include ours.
    CStmt *m_owner = nullptr;
};
