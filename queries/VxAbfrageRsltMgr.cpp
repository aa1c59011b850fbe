/*
 * Builds and runs the result of a saved query. PrepareResult checks every attribute, item kind,
 * view name and column name before sending anything. It then builds a DISTINCT select on the view,
 * or on a DISTINCT inner select aliased t1 for embedded queries, with grouping and sorting. It
 * also turns the flat condition list into a tree and creates a search table with Fld_n and Op_n
 * columns for each condition. RunResult then reads the search row into the tree and drops
 * conditions left open, together with their links. It checks LIKE pattern lengths, binds each
 * value as a literal, optionally restricts rows to the user, reopens the result and labels its
 * fields. The attribute and selectable lists are held by pointer, not owned, so they must outlive
 * the prepared result; RunResult does nothing before PrepareResult has built a result.
 */
#include "queries/VxAbfrageRsltMgr.h"

#include "VxError.h"
#include "persons/VxDataIdentifiers.h"
#include "queries/VxQueryNames.h"
#include "sql/CDriverInfo.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"
#include "table/CDbTableColumns.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {

// Alias of the inner select for embedded queries; the outer items then refer to it instead of the
// view.
const QString EmbeddedAlias = QStringLiteral("t1");
const QString DistinctName = QStringLiteral("DISTINCT");

QString ValueName(int number)
{
    // ValueName(3) gives "Val_3": each comparison binds its value under its condition's number.
    return QStringLiteral("Val_") + QString::number(number);
}

// A new unique name usable as an alias: "a" and 32 hexadecimal digits.
QString UniqueAlias()
{
    // The braces and hyphens are stripped and a letter is put in front, because an SQL identifier
    // may not start with a digit.
    QString guid = NewGuidText();
    guid.remove(u'{').remove(u'}').remove(u'-');
    return QStringLiteral("a") + guid;
}

// The item kinds an attribute of a saved query may hold; anything else (text written as it
// stands, sub-statements, parameters) would let a stored definition write its own SQL.
bool IsQueryItemKind(int kind)
{
    // The Plus to Divide test accepts every kind whose code lies between those two.
    return kind == StmtItemKind::Column ||
           (kind >= StmtItemKind::Plus && kind <= StmtItemKind::Divide) ||
           kind == StmtItemKind::Literal || kind == StmtItemKind::OpenBracket ||
           kind == StmtItemKind::CloseBracket || StmtItemKind::IsAggregate(kind);
}

const QString InvalidItemKindText =
    QStringLiteral("Das Attribut „%1“ enthält ein Element, das in einer Abfrage nicht zulässig "
                   "ist.");

const VxXMLAbfrageAttr *AttributeOf(const VxXMLAbfrageAttrs &attributes,
                                    const VxAbfrageRsltCond &node)
{
    // For an attribute node, Value holds the attribute's number; the result is null for other
    // nodes and for numbers no attribute has.
    return node.IsAttribute() ? attributes.FindByNumber(node.Value) : nullptr;
}

void AddAttributeNode(VxAbfrageRsltCond &parent, const VxXMLAbfrageCond &item)
{
    auto node = std::make_unique<VxAbfrageRsltCond>();
    // Links and comparisons alike are copied from the stored item; only brackets become group
    // nodes.
    node->Assign(item);
    node->Parent = &parent;
    parent.Children.push_back(std::move(node));
}

// Returns the position of the ")" that closes this level, or the list's length. For A, AND, (, B,
// OR, C, ) the root gets A, AND and a group; the recursion from position 3 takes B, OR and C, and
// returns 6 at the ")". The caller's increment then skips the ")" and ends at 7. A stray ")" at
// the top ends the build there. A missing ")" lets the inner level run to the end.
int BuildLevel(VxAbfrageRsltCond &node, const VxXMLAbfrageConds &conditions, int position)
{
    while (position < conditions.Count()) {
        const VxXMLAbfrageCond &item = *conditions.At(position);
        if (item.ItemType == VxAbfrageCondType::Bracket) {
            if (item.Kind != StmtCondKind::Open)
                return position; // the ")" closing this level
            auto group = std::make_unique<VxAbfrageRsltCond>();
            group->ItemType = VxAbfrageRsltCond::GroupType;
            group->Parent = &node;
            position = BuildLevel(*group, conditions, position + 1);
            node.Children.push_back(std::move(group));
        } else {
            AddAttributeNode(node, item);
        }
        ++position;
    }
    return position;
}

// Nothing before the position but dropped nodes (and their links).
bool StandsFirst(const std::vector<std::unique_ptr<VxAbfrageRsltCond>> &children,
                 const std::vector<bool> &removed, size_t position)
{
    // For children [A, AND, B] with A removed, StandsFirst at B is true: only a dropped node and a
    // link precede it.
    for (size_t i = 0; i < position; ++i)
        if (!removed[i] && !children[i]->IsLink())
            return false;
    return true;
}

// The nearest child before (step -1) or after (+1) the position that is not removed.
std::optional<size_t> Neighbour(const std::vector<bool> &removed, size_t position, int step)
{
    // The loop stops at either end of the list, so the first and last children have no neighbour
    // on their outer side.
    for (ptrdiff_t i = ptrdiff_t(position) + step; i >= 0 && i < ptrdiff_t(removed.size());
         i += step)
        if (!removed[size_t(i)])
            return size_t(i);
    return std::nullopt;
}

bool IsPattern(const VxAbfrageRsltCond &node)
{
    return node.Comparison == VxAbfrageComparison::Like ||
           node.Comparison == VxAbfrageComparison::NotLike;
}

bool IsOpen(const VxAbfrageRsltCond &node)
{
    // A comparison without an operator is open. So is one without a value, except IS NULL and IS
    // NOT NULL, which need none.
    if (node.Comparison == VxAbfrageComparison::None)
        return true;
    return Var::isNullOrEmpty(node.RunValue) && node.Comparison != VxAbfrageComparison::IsNull &&
           node.Comparison != VxAbfrageComparison::IsNotNull;
}

} // namespace

// Memo fields cannot be compared with = or <>, so these become LIKE and NOT LIKE. Ordering
// comparisons become None, which IsOpen then treats as open, so they are dropped.
int VxAbfrageComparison::ForMemoField(int code)
{
    switch (code) {
    case Equal:
        return Like;
    case NotEqual:
        return NotLike;
    case LessOrEqual:
    case GreaterOrEqual:
    case Less:
    case Greater:
        return None;
    default:
        return code;
    }
}

std::unique_ptr<VxAbfrageRsltCond>
VxAbfrageRslt::BuildConditionTree(const VxXMLAbfrageConds &conditions)
{
    // With no conditions there is no tree: HasRunTimeConditions is false and RunResult adds no
    // conditions.
    if (conditions.Count() == 0)
        return nullptr;
    auto root = std::make_unique<VxAbfrageRsltCond>();
    root->ItemType = VxAbfrageRsltCond::GroupType;
    BuildLevel(*root, conditions, 0);
    return root;
}

void VxAbfrageRslt::DropOpenConditions(VxAbfrageRsltCond &node)
{
    auto &children = node.Children;
    // Children are only marked while the loop runs and removed together at the end, so indexes and
    // neighbour searches stay valid.
    std::vector<bool> removed(children.size(), false);
    for (size_t i = 0; i < children.size(); ++i) {
        VxAbfrageRsltCond &child = *children[i];
        bool drop = false;
        if (child.IsGroup()) {
            // The group's own children are pruned first, so a group whose comparisons were all
            // open ends up empty and is dropped here.
            DropOpenConditions(child);
            if (child.Children.empty()) {
                drop = true;
            } else if (child.Children.size() == 1) {
                // A group left with one child is replaced by that child, whose Parent moves up to
                // this node.
                std::unique_ptr<VxAbfrageRsltCond> only = std::move(child.Children.front());
                only->Parent = &node;
                children[i] = std::move(only);
            }
        } else if (child.IsAttribute()) {
            // Links are never dropped for themselves, only as the companion of a dropped
            // comparison.
            drop = IsOpen(child);
        }
        if (!drop)
            continue;
        removed[i] = true;
        // One link goes with it; the neighbours are those still standing, so that two dropped
        // comparisons in a row never leave a link at either end.
        const auto before = Neighbour(removed, i, -1);
        const auto after = Neighbour(removed, i, +1);
        const auto isLink = [&](const std::optional<size_t> &p) {
            return p && children[*p]->IsLink();
        };
        // For A AND B OR C, dropping A removes the AND after it, leaving B OR C. Dropping B
        // instead removes the AND before it, leaving A OR C. For A OR B AND C with B open, the OR
        // before is followed by an AND, so that AND goes and A OR C remains.
        if (StandsFirst(children, removed, i)) {
            if (isLink(after))
                removed[*after] = true;
        } else if (isLink(before)) {
            if (children[*before]->Kind == StmtCondKind::Or && isLink(after) &&
                children[*after]->Kind == StmtCondKind::And)
                removed[*after] = true;
            else
                removed[*before] = true;
        }
    }
    // The kept children are moved in their order; the removed ones are freed with the old vector.
    std::vector<std::unique_ptr<VxAbfrageRsltCond>> kept;
    for (size_t i = 0; i < children.size(); ++i)
        if (!removed[i])
            kept.push_back(std::move(children[i]));
    children = std::move(kept);
}

// Groups are shown in brackets, and a link or comparison without display text is shown as "?".
QString VxAbfrageRslt::TreeText(const VxAbfrageRsltCond &node, const VxXMLAbfrageAttrs &attributes)
{
    QStringList parts;
    for (const auto &child : node.Children) {
        if (child->IsGroup()) {
            parts << QStringLiteral("( ") + TreeText(*child, attributes) + QStringLiteral(" )");
        } else if (child->IsLink()) {
            const QString name = child->DisplayText(attributes, false);
            parts << (name.isEmpty() ? QStringLiteral("?") : name);
        } else {
            const QString name = child->DisplayText(attributes, false);
            parts << (name.isEmpty() ? QStringLiteral("?") : name);
        }
    }
    return parts.join(u' ');
}

QString VxAbfrageRslt::LikePattern(const Variant &value)
{
    // Stored queries compare with the user's wildcards as the server reads them (the value is
    // still bound): "*" anywhere, "%" and "_".
    QString text = value.toString();
    // Only "*" is translated, so "Mei*" becomes "Mei%"; "%" and "_" already mean the same to the
    // server and pass unchanged.
    text.replace(u'*', u'%');
    return text;
}

void VxAbfrageRslt::AddConditions(CStmt &stmt, const VxAbfrageRsltCond &node,
                                  const VxXMLAbfrageAttrs &attributes)
{
    for (const auto &child : node.Children) {
        if (child->IsLink()) {
            // A link adds a condition that carries nothing but its And or Or kind.
            stmt.AddCondition(QString(), QString(), QString(), child->Kind);
        } else if (child->IsGroup()) {
            // A group is written as an opening bracket, its contents and a closing bracket.
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
            AddConditions(stmt, *child, attributes);
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
        } else if (const VxXMLAbfrageAttr *attribute = AttributeOf(attributes, *child)) {
            // A comparison whose attribute the statement does not select adds no condition.
            if (!stmt.FindAttribute(attribute->Name))
                continue;
            if (child->Comparison == VxAbfrageComparison::IsNull) {
                stmt.AddCondition(attribute->Name, QString(), QString(), StmtCondKind::IsNull);
                continue;
            }
            if (child->Comparison == VxAbfrageComparison::IsNotNull) {
                stmt.AddCondition(attribute->Name, QString(), QString(), StmtCondKind::IsNotNull);
                continue;
            }
            // The value is bound as a literal under Val_ and the condition's number, never written
            // into the statement's text; patterns are translated first.
            Variant value = child->RunValue;
            if (IsPattern(*child))
                value = LikePattern(value);
            const QString valueName = ValueName(child->Number);
            stmt.SetLiteral(valueName, value);
            stmt.AddCondition(attribute->Name, VxAbfrageRsltMgr::ComparisonText(child->Comparison),
                              valueName);
        }
    }
}

void VxAbfrageRslt::AddUserRestriction(CStmt &stmt, const QString &tableAlias,
                                       const QString &userColumn, int userId)
{
    // The user column is selected under a fresh alias, with the same second argument RunResult
    // passes for search-only attributes.
    const QString column = UniqueAlias();
    stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, tableAlias, userColumn);
    const QString valueName = QStringLiteral("Val_") + column;
    // The conditions read ( alias = Val_alias OR alias IS NULL ): the user's rows and rows without
    // a user.
    stmt.SetLiteral(valueName, userId);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(column, QStringLiteral("="), valueName);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(column, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
}

VxAbfrageRsltMgr::VxAbfrageRsltMgr() = default;
VxAbfrageRsltMgr::~VxAbfrageRsltMgr() = default;

void VxAbfrageRsltMgr::GetComparisonText(int code, QString &text)
{
    // The comparison code indexes this list; a code outside it gives an empty text.
    static const QStringList texts{QString(),
                                   QStringLiteral("="),
                                   QStringLiteral("<>"),
                                   QStringLiteral("<="),
                                   QStringLiteral(">="),
                                   QStringLiteral("<"),
                                   QStringLiteral(">"),
                                   QStringLiteral("~"),
                                   QStringLiteral("NULL"),
                                   QStringLiteral("NOT NULL"),
                                   QStringLiteral("!~")};
    text = code >= 0 && code < texts.size() ? texts[code] : QString();
}

QString VxAbfrageRsltMgr::ComparisonText(int code)
{
    QString text;
    GetComparisonText(code, text);
    return text;
}

bool VxAbfrageRsltMgr::HasRunTimeConditions() const
{
    // True only when a tree exists and still has children at its root.
    return m_root && !m_root->Children.empty();
}

void VxAbfrageRsltMgr::PrepareResult(VxXMLAbfrageAttrs &attributes, VxXMLAbfrageConds &conditions,
                                     const QString &viewName, bool embedded,
                                     const QString &keyAttribute, const QString &userColumn,
                                     VxXMLAbfrageSelectables &selectables)
{
    // The previous tree and search table go before the new result is built, so a failed build
    // leaves neither behind.
    m_root.reset();
    m_attributes = &attributes;
    m_selectables = &selectables;
    m_search.reset();
    buildResultTable(viewName, embedded, keyAttribute, userColumn);
    m_search = std::make_unique<CDbTable>();
    // Search columns are made only when conditions exist, and a data set only when at least one
    // condition's attribute is a field of the result.
    m_root = VxAbfrageRslt::BuildConditionTree(conditions);
    if (m_root) {
        addSearchColumns(*m_root);
        if (!m_search->DataColumns().IsEmpty())
            m_search->CreateDataSetFromColumns();
    }
}

void VxAbfrageRsltMgr::buildResultTable(const QString &viewName, bool embedded,
                                        const QString &keyAttribute, const QString &userColumn)
{
    // Without a view name or attributes, nothing is built and the earlier state is kept.
    if (viewName.isEmpty() || !m_attributes)
        return;
    m_result.reset();
    m_viewName.clear();

    // Every name first, so that a refused definition sends nothing.
    m_attributes->CheckEveryAttributeCanRun();
    // The catalogue's spelling of the view is used for the statement, the alias and m_viewName.
    const QString view = CheckDataTableName(viewName, DataTableUse::Lookup);
    bool anyAggregate = false;
    QHash<QString, QString> columns; // as stored -> as the catalogue spells it
    for (const auto &attribute : m_attributes->Items()) {
        CheckQueryAlias(attribute->Name);
        for (const auto &item : attribute->Items()) {
            // One item of a refused kind rejects the whole definition before any statement is
            // built.
            if (!IsQueryItemKind(item->Kind))
                throw VxError(InvalidItemKindText.arg(attribute->Name));
            const QString column = item->Value.toString();
            // Each stored column name is checked once, on its first occurrence.
            if (item->Kind == StmtItemKind::Column && !columns.contains(column))
                columns.insert(column, CheckDataColumnName(view, column));
        }
        anyAggregate = anyAggregate || attribute->HasAggregate();
    }
    // A key column is needed only for an embedded query that names one.
    const QString key =
        embedded && !keyAttribute.isEmpty() ? CheckDataColumnName(view, keyAttribute) : QString();
    const QString user = userColumn.isEmpty() ? QString() : CheckDataColumnName(view, userColumn);

    m_result = CDbTable::CreateForTable(view, true, true);
    m_viewName = view;
    CStmt &stmt = *m_result->Stmt();
    m_alias = view;
    if (embedded) {
        // For an embedded query, the inner DISTINCT select carries the key column under a fresh
        // alias and each column the attributes read, listed once. It also carries the user column,
        // so the outer statement can filter on it through t1.
        auto inner = std::make_unique<CStmt>();
        inner->SetTable(view, view);
        inner->AddAttribute(DistinctName)->AddItem(StmtItemKind::Distinct, QString());
        if (!key.isEmpty())
            inner->AddAttribute(UniqueAlias())->AddItem(StmtItemKind::Column, QString(), key);
        for (const auto &attribute : m_attributes->Items())
            for (const auto &item : attribute->Items()) {
                const QString column = columns.value(item->Value.toString());
                if (item->Kind == StmtItemKind::Column && !inner->FindAttribute(column))
                    inner->AddAttribute(column)->AddItem(StmtItemKind::Column, view, column);
            }
        if (!user.isEmpty() && !inner->FindAttribute(user))
            inner->AddAttribute(user)->AddItem(StmtItemKind::Column, QString(), user);
        // Whatever CreateForTable put into the statement is cleared before the inner select
        // becomes its source.
        stmt.Clear();
        stmt.SetTable(std::move(inner), EmbeddedAlias);
        m_alias = EmbeddedAlias;
    }
    m_result->SetImplicitKey(true);
    stmt.AddAttribute(DistinctName)->AddItem(StmtItemKind::Distinct, QString());
    const CDriverInfo *driver = m_result->Driver();
    for (const auto &attribute : m_attributes->Items()) {
        CStmtAttribute *a = stmt.AddAttribute(attribute->Name);
        for (const auto &item : attribute->Items()) {
            Variant value = item->Value;
            if (item->Kind == StmtItemKind::Column) {
                // Columns are written as the catalogue spells them, from the map filled above.
                value = columns.value(item->Value.toString());
            } else if (item->Kind == StmtItemKind::Literal) {
                // Bound as a text, in the form the server can return as a column.
                const QString text = item->Value.toString();
                // The driver may wrap a literal in text before and after it. Without a driver the
                // literal stands alone.
                const CSqlOperandWrap wrap =
                    driver ? driver->SelectedTextOperand(int(text.size())) : CSqlOperandWrap();
                if (!wrap.before.isEmpty())
                    a->AddItem(StmtItemKind::Text, QString(), wrap.before);
                a->AddItem(StmtItemKind::Literal, m_alias, text);
                if (!wrap.after.isEmpty())
                    a->AddItem(StmtItemKind::Text, QString(), wrap.after);
                continue;
            }
            // Operators, brackets, aggregates and columns are added with the current alias: the
            // view's name, or t1 for an embedded query.
            a->AddItem(item->Kind, m_alias, value);
        }
        // With attributes Ort and COUNT(PersonId), Ort is grouped: once any attribute aggregates,
        // each non-aggregating attribute goes into GROUP BY.
        if (anyAggregate && !attribute->HasAggregate())
            stmt.AddGroup(attribute->Name);
    }
    // The field definitions are loaded here so that the sort below can look up each column's type.
    m_result->LoadFieldDefs();
    // The rows in the order of the result's columns, from the first: without an ORDER BY each
    // server gave them in an order of its own (SQLite's DISTINCT by the bytes of the texts),
    // never the one the program's sorts and the grid use. Texts are ordered as the program
    // orders them where the server needs to be told (the table's collated sorts); a memo or
    // blob column and a column of a fixed text order nothing.
    for (const auto &attribute : m_attributes->Items()) {
        const CField *field = m_result->FindField(attribute->Name);
        const bool readsData =
            std::any_of(attribute->Items().begin(), attribute->Items().end(), [](const auto &i) {
                return i->Kind == StmtItemKind::Column || StmtItemKind::IsAggregate(i->Kind);
            });
        // An attribute is sorted on only when it is shown, reads a column or aggregate, exists as
        // a field, and is not memo or blob-like.
        if (attribute->OnlyForSearch == 0 && readsData && field &&
            !FieldTypes::isBlobLike(field->DataType()))
            stmt.AddSort(attribute->Name);
    }
}

void VxAbfrageRsltMgr::addSearchColumns(VxAbfrageRsltCond &node)
{
    for (const auto &child : node.Children) {
        if (child->IsGroup()) {
            addSearchColumns(*child);
            continue;
        }
        const VxXMLAbfrageAttr *attribute = AttributeOf(*m_attributes, *child);
        if (!attribute)
            continue;
        // Only conditions marked with Select 1 take the destination object and fields of their
        // attribute's value lookup.
        if (child->Select == 1) {
            if (const VxXMLAbfrageSelectable *lookup = attribute->GetValueLookup()) {
                child->DestObject = lookup->DestObject;
                child->DestIdField = lookup->DestIdField;
                child->DestDescField = lookup->DestDescField;
            }
        }
        const CField *field = m_result ? m_result->FindField(attribute->Name) : nullptr;
        const QString number = QString::number(child->Number);
        // Fld_n takes the type of the result field, while Op_n holds the comparison code; a number
        // already present adds nothing.
        if (field && !m_search->DataColumns().Find(QStringLiteral("Fld_") + number)) {
            m_search->AddColumnLike(*field, QStringLiteral("Fld_") + number);
            m_search->AddColumn(QStringLiteral("Op_") + number, CFieldType::Integer);
        }
    }
}

void VxAbfrageRsltMgr::readRunTimeValues(VxAbfrageRsltCond &node)
{
    for (const auto &child : node.Children) {
        if (child->IsGroup()) {
            readRunTimeValues(*child);
            continue;
        }
        const VxXMLAbfrageAttr *attribute = AttributeOf(*m_attributes, *child);
        // The conditions form posts its row; a row still being entered counts as well.
        if (!attribute || !m_search || !m_search->Active() ||
            (m_search->IsEmpty() && m_search->State() != CDataSetState::Insert))
            continue;
        const QString number = QString::number(child->Number);
        const CField *op = m_search->FindField(QStringLiteral("Op_") + number);
        // A null operator or value in the search row leaves the comparison or value stored in the
        // tree unchanged.
        if (op && !op->IsNull()) {
            child->Comparison = int(op->AsInteger());
            const CField *field = m_result ? m_result->FindField(attribute->Name) : nullptr;
            // For memo and blob-like fields, the chosen comparison is mapped by ForMemoField.
            if (field && FieldTypes::isBlobLike(field->DataType()))
                child->Comparison = VxAbfrageComparison::ForMemoField(child->Comparison);
        }
        const CField *value = m_search->FindField(QStringLiteral("Fld_") + number);
        if (value && !value->IsNull())
            child->RunValue = value->Value();
    }
}

void VxAbfrageRsltMgr::checkPatterns(const VxAbfrageRsltCond &node) const
{
    const CDriverInfo *driver = m_result->Driver();
    // Without a driver, pattern lengths are not checked.
    if (!driver)
        return;
    for (const auto &child : node.Children) {
        if (child->IsGroup()) {
            checkPatterns(*child);
            continue;
        }
        const VxXMLAbfrageAttr *attribute = AttributeOf(*m_attributes, *child);
        // The length is checked on the translated pattern, and any message names the attribute by
        // its description or else its name.
        if (attribute && IsPattern(*child))
            driver->CheckLikePatternLength(
                VxAbfrageRslt::LikePattern(child->RunValue),
                attribute->Description.isEmpty() ? attribute->Name : attribute->Description);
    }
}

void VxAbfrageRsltMgr::RunResult(bool restrictToUser, int userId, const QString &userColumn)
{
    if (!m_result || !m_attributes)
        return;
    CStmt &stmt = *m_result->Stmt();
    // The order matters: values are read first, then open conditions dropped, then only the
    // remaining patterns checked and added.
    if (m_root) {
        readRunTimeValues(*m_root);
        VxAbfrageRslt::DropOpenConditions(*m_root);
        checkPatterns(*m_root);
        VxAbfrageRslt::AddConditions(stmt, *m_root, *m_attributes);
    }
    // Each attribute the statement selects is added again under its own name, with its
    // OnlyForSearch flag as the second argument.
    for (const auto &attribute : m_attributes->Items())
        if (CStmtAttribute *a = stmt.FindAttribute(attribute->Name))
            stmt.AddAttribute(a->Name(), attribute->OnlyForSearch != 0);
    // No restriction is added for a user id of zero or less, or when the data base names no user
    // column.
    if (restrictToUser && !userColumn.isEmpty() && userId > 0)
        VxAbfrageRslt::AddUserRestriction(stmt, m_alias,
                                          CheckDataColumnName(m_viewName, userColumn), userId);
    // The reopen runs the statement with every condition and literal added above.
    m_result->Reopen();
    for (const auto &attribute : m_attributes->Items()) {
        CField *field = m_result->FindField(attribute->Name);
        if (!field)
            continue;
        // Search-only attributes stay in the result but are hidden; the others are labelled with
        // their description, or else their name.
        if (attribute->OnlyForSearch != 0)
            field->SetVisible(false);
        else
            field->SetDisplayLabel(attribute->Description.isEmpty() ? attribute->Name
                                                                    : attribute->Description);
    }
}
