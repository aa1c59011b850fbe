#pragma once

#include "Variant.h"
#include "queries/VxQueryGrammar.h"
#include "queries/VxXMLAbfrageMgr.h"

#include <QString>

#include <memory>
#include <vector>

class CDbTable;
class CStmt;

// The comparison of a run-time condition. 0: none (the condition is left out).
namespace VxAbfrageComparison {
enum : int {
    None = 0,
    Equal = 1,
    NotEqual = 2,
    LessOrEqual = 3,
    GreaterOrEqual = 4,
    Less = 5,
    Greater = 6,
    Like = 7,
    IsNull = 8,
    IsNotNull = 9,
    NotLike = 10,
};
// A comparison on a blob or memo field: "=" becomes "~", "<>" becomes "!~", the orderings
// cannot compare (0); the others stay.
int ForMemoField(int code);
} // namespace VxAbfrageComparison

// A node of the condition tree: an attribute comparison (item type 0), a link (2) or a bracket
// group (3, also the root), with the operator and value entered when the query runs.
class VxAbfrageRsltCond : public VxXMLAbfrageCond
{
public:
    static constexpr int GroupType = 3;

    VxAbfrageRsltCond *Parent = nullptr;
    int Comparison = VxAbfrageComparison::None;
    Variant RunValue = Var::null();
    // The attribute's value lookup, when the item picks its value from one.
    QString DestObject;
    QString DestIdField;
    QString DestDescField;
    std::vector<std::unique_ptr<VxAbfrageRsltCond>> Children;

    bool IsGroup() const { return ItemType == GroupType; }
    bool IsLink() const { return ItemType == VxAbfrageCondType::Link; }
    bool IsAttribute() const { return ItemType == VxAbfrageCondType::Attribute; }
    bool HasLookup() const { return !DestObject.isEmpty(); }
};

// The pure steps of a run, proven by tables of cases without a database.
namespace VxAbfrageRslt {

// The condition tree of a flat condition list: bracket pairs become group nodes, a ")" without
// its "(" ends the list. None for an empty list.
std::unique_ptr<VxAbfrageRsltCond> BuildConditionTree(const VxXMLAbfrageConds &conditions);

// Drops, below the node, the comparisons left open (no operator, or no value for an operator
// other than NULL and NOT NULL) with one link each, empty groups, and groups left with one
// child (replaced by it).
void DropOpenConditions(VxAbfrageRsltCond &node);

// The tree as text of names, links and brackets ("Name AND ( Ort OR Betrag )"); "?" for
// a comparison whose attribute is gone.
QString TreeText(const VxAbfrageRsltCond &node, const VxXMLAbfrageAttrs &attributes);

// The pattern of a "~" or "!~" value: every "*" the user typed stands for any text, wherever
// it stands ("%"); "%" and "_" keep their meaning.
QString LikePattern(const Variant &value);

// Adds the children of the node to the statement: links, bracketed groups, IS [NOT] NULL and
// comparisons of the attribute with the literal "Val_" + number (the value bound; "~" and
// "!~" values as LikePattern). A node whose attribute the statement lacks is skipped.
void AddConditions(CStmt &stmt, const VxAbfrageRsltCond &node, const VxXMLAbfrageAttrs &attributes);

// The condition of the rows of one user and the rows without user, joined by AND to the
// conditions before it.
void AddUserRestriction(CStmt &stmt, const QString &tableAlias, const QString &userColumn,
                        int userId);

} // namespace VxAbfrageRslt

// Builds a query's result table from its definition and runs it. Preparing builds the SELECT
// over the data base's view without conditions, reads its fields and creates the search
// table (one "Op_" + n and one "Fld_" + n column per attribute comparison n) that the
// conditions form edits; running adds the comparisons given a value there, the only-for-search
// flags and the user restriction, and opens the result.
//
// Every name that reaches the statement from stored rows passes a check first: the view
// (CheckDataTableName), the columns of the attributes, the key attribute and the user column
// (CheckDataColumnName), the attributes' names (CheckQueryAlias) and the item kinds (columns,
// operators, literals, brackets and aggregates only). A failing check refuses the run with its
// message before any statement is sent. Values are always bound.
class VxAbfrageRsltMgr
{
public:
    VxAbfrageRsltMgr();
    ~VxAbfrageRsltMgr();
    VxAbfrageRsltMgr(const VxAbfrageRsltMgr &) = delete;
    VxAbfrageRsltMgr &operator=(const VxAbfrageRsltMgr &) = delete;

    void PrepareResult(VxXMLAbfrageAttrs &attributes, VxXMLAbfrageConds &conditions,
                       const QString &viewName, bool embedded, const QString &keyAttribute,
                       const QString &userColumn, VxXMLAbfrageSelectables &selectables);
    // Whether the conditions form has anything to ask.
    bool HasRunTimeConditions() const;
    void RunResult(bool restrictToUser, int userId, const QString &userColumn);

    // "=", "<>", "<=", ">=", "<", ">", "~" for 1 to 7, "NULL", "NOT NULL", "!~" for 8 to 10.
    static void GetComparisonText(int code, QString &text);
    static QString ComparisonText(int code);

    CDbTable *ResultTable() const { return m_result.get(); }
    CDbTable *SearchTable() const { return m_search.get(); }
    VxAbfrageRsltCond *Root() const { return m_root.get(); }
    VxXMLAbfrageAttrs *Attributes() const { return m_attributes; }
    // The view's alias in the result statement: the view's name, or "t1" when embedded.
    const QString &TableAlias() const { return m_alias; }
    // The checked view name (the catalogue's spelling).
    const QString &ViewName() const { return m_viewName; }

private:
    void buildResultTable(const QString &viewName, bool embedded, const QString &keyAttribute,
                          const QString &userColumn);
    void addSearchColumns(VxAbfrageRsltCond &node);
    void readRunTimeValues(VxAbfrageRsltCond &node);
    // Refuses a "~" or "!~" pattern longer than the server takes, naming its attribute.
    void checkPatterns(const VxAbfrageRsltCond &node) const;

    std::unique_ptr<VxAbfrageRsltCond> m_root;
    VxXMLAbfrageAttrs *m_attributes = nullptr;
    VxXMLAbfrageSelectables *m_selectables = nullptr;
    std::unique_ptr<CDbTable> m_result;
    std::unique_ptr<CDbTable> m_search;
    QString m_alias;
    QString m_viewName;
};
