#pragma once

#include <QList>
#include <QString>

#include <optional>

// The vocabulary of a query definition and the grammar that keeps its expressions and its
// condition list well-formed: which item group or condition item type may follow the item
// before, which kinds a group or item type offers, and which condition items must go with one
// that is removed. Pure functions over (group or item type, kind) pairs; the editing tables
// (VxObjAbfrageAttrDefs, VxObjAbfrageConds) apply them to the rows being edited.

// The groups in which the definition form offers the items of an attribute's expression.
namespace VxAbfrageItemGroup {
enum : int { Aggregate = 0, Column = 1, Operator = 2, Bracket = 3, Value = 4 };
}

// The item types of the condition list.
namespace VxAbfrageCondType {
enum : int { Attribute = 0, Bracket = 1, Link = 2 };
}

// "Aggregat", "Datenbankfeld", "Operator", "Klammer", "Wert"; empty outside 0..4.
QString VxAbfrageItemGroupText(int group);
// "Attribut", "Klammer", "Verknüpfung"; empty outside 0..2.
QString VxAbfrageCondTypeText(int itemType);
// The text of a statement item kind: "+", "-", "*", "/", "(", ")", "SUM", "MAX", "MIN",
// "COUNT", "AVG", "DISTINCT", "*" for all columns; empty for the other kinds.
QString VxAbfrageItemKindText(int kind);
// The text of a statement condition kind: "(", ")", "AND", "OR" for 1 to 4, else empty.
QString VxAbfrageCondKindText(int kind);

// One group (with its text) that may follow.
struct VxAbfragePossibleItemType
{
    quint8 Group = 0;
    QString Text;
    bool operator==(const VxAbfragePossibleItemType &) const = default;
};
using VxAbfragePossibleItemTypes = QList<VxAbfragePossibleItemType>;

// One condition item type (with its text) that may follow.
struct VxAbfragePossibleCondType
{
    quint8 ItemType = 0;
    QString Text;
    bool operator==(const VxAbfragePossibleCondType &) const = default;
};
using VxAbfragePossibleCondTypes = QList<VxAbfragePossibleCondType>;

// An item of an expression or of the condition list as the grammar sees it: its group (items)
// or item type (conditions) and its kind; -1 where the row holds none.
struct VxAbfrageGrammarItem
{
    int Type = -1;
    int Kind = -1;
};

namespace VxQueryGrammar {

// The groups that may follow the previous item of an expression (none: the first item). A
// bracket is offered after a column only while the expression holds fewer ")" than "(".
VxAbfragePossibleItemTypes PossibleItemTypes(const std::optional<VxAbfrageGrammarItem> &previous,
                                             int openBrackets, int closeBrackets);
// The item kinds of a group as a bit set (bit n: kind n); the bracket group offers "(" or ")"
// by the previous item.
quint32 ItemTypeMask(int group, const std::optional<VxAbfrageGrammarItem> &previous);

// The condition item types that may follow the previous condition item.
VxAbfragePossibleCondTypes PossibleCondTypes(const std::optional<VxAbfrageGrammarItem> &previous,
                                             int openBrackets, int closeBrackets);
// The condition kinds of an item type as a bit set; the bracket type offers ")" after an
// attribute item and "(" otherwise.
quint32 CondTypeMask(int itemType, const std::optional<VxAbfrageGrammarItem> &previous);

// The positions of the condition items that must go with the one at `position` so that the
// rest of the list stays well-formed. The part removed is the item, or the item with the
// bracket pair around it when it is the pair's only item. With it goes the link before the
// part (in "a OR x AND b" the AND after it instead, leaving "a OR b"); a part that opens the
// list or a bracket group takes the link after it. In ascending order, without `position`.
QList<int> Dependents(const QList<VxAbfrageGrammarItem> &conditions, int position);

} // namespace VxQueryGrammar
