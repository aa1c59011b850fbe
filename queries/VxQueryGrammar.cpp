/*
 * Turns item groups, condition item types and statement kinds into display text, and decides which
 * items may follow in an attribute's expression or in the condition list. PossibleItemTypes and
 * PossibleCondTypes look only at the item before the current one and at the bracket counts.
 * ItemTypeMask and CondTypeMask then narrow a chosen group or type to a bit set of statement
 * kinds. Dependents works on the condition list reduced to (type, kind) pairs and returns the
 * neighbours that must be removed together with an item. None of the functions keeps state, and
 * each list is built with its texts already attached.
 */
#include "queries/VxQueryGrammar.h"

#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"

#include <algorithm>

namespace G = VxAbfrageItemGroup;
namespace C = VxAbfrageCondType;

QString VxAbfrageItemGroupText(int group)
{
    // An unknown group number gives an empty text, not an error.
    switch (group) {
    case G::Aggregate:
        return QStringLiteral("Aggregat");
    case G::Column:
        return QStringLiteral("Datenbankfeld");
    case G::Operator:
        return QStringLiteral("Operator");
    case G::Bracket:
        return QStringLiteral("Klammer");
    case G::Value:
        return QStringLiteral("Wert");
    default:
        return QString();
    }
}

QString VxAbfrageCondTypeText(int itemType)
{
    switch (itemType) {
    case C::Attribute:
        return QStringLiteral("Attribut");
    case C::Bracket:
        return QStringLiteral("Klammer");
    case C::Link:
        return QStringLiteral("Verknüpfung");
    default:
        return QString();
    }
}

QString VxAbfrageItemKindText(int kind)
{
    // All columns is written as "*" here, and every other kind is left to StmtItemKind::FixedText.
    if (kind == StmtItemKind::AllColumns)
        return QStringLiteral("*");
    return StmtItemKind::FixedText(kind);
}

QString VxAbfrageCondKindText(int kind)
{
    // The Compare kind of attribute items is not listed, so it gives an empty text; GetDisplayText
    // shows the attribute's name for those items instead.
    switch (kind) {
    case StmtCondKind::Open:
        return QStringLiteral("(");
    case StmtCondKind::Close:
        return QStringLiteral(")");
    case StmtCondKind::And:
        return QStringLiteral("AND");
    case StmtCondKind::Or:
        return QStringLiteral("OR");
    default:
        return QString();
    }
}

namespace {

VxAbfragePossibleItemTypes itemGroups(std::initializer_list<int> groups)
{
    // The result keeps the order of the argument, so each call below fixes the order in which the
    // groups are offered.
    VxAbfragePossibleItemTypes result;
    for (int group : groups)
        result.append({quint8(group), VxAbfrageItemGroupText(group)});
    return result;
}

VxAbfragePossibleCondTypes condTypes(std::initializer_list<int> types)
{
    VxAbfragePossibleCondTypes result;
    for (int type : types)
        result.append({quint8(type), VxAbfrageCondTypeText(type)});
    return result;
}

constexpr quint32 bit(int kind)
{
    // Bit n stands for kind n, so the kinds used here must be below 32 to fit a quint32.
    return quint32(1) << kind;
}

} // namespace

namespace VxQueryGrammar {

VxAbfragePossibleItemTypes PossibleItemTypes(const std::optional<VxAbfrageGrammarItem> &previous,
                                             int openBrackets, int closeBrackets)
{
    // With no previous item the expression is empty, so it may begin with any operand or with a
    // bracket, but never with an operator.
    if (!previous)
        return itemGroups({G::Aggregate, G::Column, G::Value, G::Bracket});
    switch (previous->Type) {
    case G::Aggregate:
        return itemGroups({G::Bracket});
    case G::Column:
        // Example: in "SUM ( a" the previous item is a column, with open 1 and close 0, so
        // Operator and Bracket are offered. For "a" alone, open and close are both 0, so only
        // Operator is offered.
        if (closeBrackets < openBrackets)
            return itemGroups({G::Operator, G::Bracket});
        return itemGroups({G::Operator});
    case G::Operator:
        return itemGroups({G::Aggregate, G::Column, G::Value, G::Bracket});
    case G::Bracket:
        // A ")" ends an operand, so only an operator can continue; after a "(" a new operand or
        // another "(" may start.
        if (previous->Kind == StmtItemKind::CloseBracket)
            return itemGroups({G::Operator});
        return itemGroups({G::Column, G::Value, G::Aggregate, G::Bracket});
    case G::Value:
        return itemGroups({G::Operator, G::Bracket});
    // A previous item of an unknown group offers nothing, so nothing can follow it.
    default:
        return {};
    }
}

quint32 ItemTypeMask(int group, const std::optional<VxAbfrageGrammarItem> &previous)
{
    // The bracket counts play no part here. The bracket group gets "(" after nothing, an
    // aggregate, an operator or a bracket, and ")" after a column or a value. For example, after
    // an operator Bracket means "(" only.
    switch (group) {
    case G::Aggregate:
        return bit(StmtItemKind::Sum) | bit(StmtItemKind::Max) | bit(StmtItemKind::Min) |
               bit(StmtItemKind::Count) | bit(StmtItemKind::Avg);
    case G::Column:
        return bit(StmtItemKind::Column);
    case G::Operator:
        return bit(StmtItemKind::Plus) | bit(StmtItemKind::Minus) | bit(StmtItemKind::Multiply) |
               bit(StmtItemKind::Divide);
    case G::Bracket:
        if (!previous || previous->Type == G::Aggregate || previous->Type == G::Operator ||
            previous->Type == G::Bracket)
            return bit(StmtItemKind::OpenBracket);
        if (previous->Type == G::Column || previous->Type == G::Value)
            return bit(StmtItemKind::CloseBracket);
        // A previous item of an unknown group leaves the bracket group with no kind at all.
        return 0;
    case G::Value:
        return bit(StmtItemKind::Literal);
    default:
        return 0;
    }
}

VxAbfragePossibleCondTypes PossibleCondTypes(const std::optional<VxAbfrageGrammarItem> &previous,
                                             int openBrackets, int closeBrackets)
{
    // The same shape as PossibleItemTypes: an attribute item works like an operand and a link like
    // an operator. An empty list may start with an attribute item or a "(".
    if (!previous)
        return condTypes({C::Attribute, C::Bracket});
    switch (previous->Type) {
    case C::Attribute:
        // Example: for "( a" (open 1, close 0) the choice is Link or Bracket; for "a" alone it is
        // Link only.
        if (closeBrackets < openBrackets)
            return condTypes({C::Link, C::Bracket});
        return condTypes({C::Link});
    case C::Bracket:
        if (previous->Kind == StmtCondKind::Close)
            return condTypes({C::Link});
        return condTypes({C::Attribute, C::Bracket});
    case C::Link:
        return condTypes({C::Attribute, C::Bracket});
    default:
        return {};
    }
}

quint32 CondTypeMask(int itemType, const std::optional<VxAbfrageGrammarItem> &previous)
{
    switch (itemType) {
    case C::Attribute:
        return bit(StmtCondKind::Compare);
    case C::Link:
        return bit(StmtCondKind::And) | bit(StmtCondKind::Or);
    case C::Bracket:
        // After an attribute item a bracket can only close. After a link, a "(" or at the start it
        // opens, so "(" is the answer whenever previous is not an attribute.
        if (previous && previous->Type == C::Attribute)
            return bit(StmtCondKind::Close);
        return bit(StmtCondKind::Open);
    default:
        return 0;
    }
}

QList<int> Dependents(const QList<VxAbfrageGrammarItem> &conditions, int position)
{
    const int count = int(conditions.size());
    // is() checks the bounds, so probing before the first or after the last item just gives false.
    // A kind of -1 matches any kind.
    auto is = [&](int at, int type, int kind) {
        return at >= 0 && at < count && conditions[at].Type == type &&
               (kind < 0 || conditions[at].Kind == kind);
    };
    auto isLink = [&](int at) { return is(at, C::Link, -1); };
    // The link before a removed part goes with it, except in "a OR x AND b": there the AND
    // after it goes, so that "a OR b" remains rather than "a AND b".
    auto linkBefore = [&](int before, int after) {
        if (is(before, C::Link, StmtCondKind::Or) && is(after, C::Link, StmtCondKind::And))
            return after;
        return before;
    };

    QList<int> result;
    // An out-of-range position gives an empty list.
    if (position < 0 || position >= count)
        return result;
    // The part that goes: the item, or the bracket pair around it together with it.
    int start = position;
    int end = position;
    // The brackets go along only when the item is alone inside them. Example: [Open, Attr, Close,
    // And, Attr] with position 1 gives start 0 and end 2, then the And at 3 because the part
    // opened the list. The result is [0, 2, 3] and leaves "b".
    if (is(position - 1, C::Bracket, StmtCondKind::Open) &&
        is(position + 1, C::Bracket, StmtCondKind::Close)) {
        start = position - 1;
        end = position + 1;
        result << start << end;
    }
    // Example: [Attr, Or, Attr, And, Attr], position 2, has no brackets around it. There is a link
    // at 1, but it is OR and the item at 3 is AND, so 3 goes, leaving "a OR b". In "( a AND b )",
    // removing a finds an Open at 0, so the And at 2 goes and "( b )" remains.
    if (isLink(start - 1)) {
        result << linkBefore(start - 1, end + 1);
    } else if (start == 0 || is(start - 1, C::Bracket, StmtCondKind::Open)) {
        // The part opened the list or a bracket group: the link after it would open it now.
        if (isLink(end + 1))
            result << end + 1;
    }
    // The positions are collected as start, end, then the link, and the link can lie before start,
    // so sorting gives the ascending order the caller relies on.
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace VxQueryGrammar
