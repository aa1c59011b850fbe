/*
 * Builds an SQL statement as a tree and writes it out as SQL text. The tree holds a main table
 * with its joins (tables or sub-statements), attributes made of items, conditions, SET pairs,
 * sorts, groups and a chain of UNION statements. One Writer carries every write function: without
 * a value list it formats values into the text (GetSQL and the GetXxxSQL family), and with one it
 * writes "?" and collects the values (GetBoundSql). Parameters are gathered lazily by GetParams,
 * and a dirty flag is passed up the owner chain. Copies are rebuilt by name through the same Add
 * methods, so the building rules apply to them as well.
 */
#include "sql/CStmt.h"

#include "CSqlConnection.h"
#include "FormatSettings.h"
#include "NameFold.h"
#include "VxError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Separator written between the clauses of a statement and in front of sub-statements.
const QString CrLf = QStringLiteral("\r\n");

// Doubles each single quote and wraps the text in quotes, so O'Neil becomes 'O''Neil' and cannot
// end the literal early.
QString quoted(QString text)
{
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

// Shared by floatLiteral and BindValue, so NaN and infinities reach neither the text form nor the
// bound form.
[[noreturn]] void throwNotANumber()
{
    throw VxError(QStringLiteral("Der Wert ist keine endliche Zahl und kann nicht in eine "
                                 "SQL-Anweisung übernommen werden."));
}

// 15 significant digits, fixed notation while at most 15 digits stand before the point and the
// value is at least 0.00001, otherwise "1.5E-6" / "1E20"; always a decimal point. This is the
// general float format of the program's regional settings with "," turned into ".".
QString floatLiteral(double value)
{
    // Checked first, because the digit parsing below assumes a mantissa and an exponent.
    if (!std::isfinite(value))
        throwNotANumber();
    // Also catches -0.0, which compares equal to 0.0, so no "-0" is written.
    if (value == 0.0)
        return QStringLiteral("0");
    // Scientific form with 14 decimals gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03".
    QString s = QString::number(value, 'e', 14);
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    // The exponent is the text after 'e', so "+03" parses to 3.
    const qsizetype ePos = s.indexOf(u'e');
    const int exponent = s.mid(ePos + 1).toInt();
    // The mantissa without its point and without trailing zeros: "1.23450000000000" becomes
    // "12345". At least one digit is always kept.
    QString digits = s.left(ePos);
    digits.remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString out;
    // Fixed notation covers exponents from -5 through 14. Anything outside that range goes to the
    // E form.
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // The first exponent+1 digits form the whole part, padded with zeros when the mantissa
            // is shorter. 1.5e3 gives digits "15" and exponent 3, so whole becomes "1500" and
            // there is no fraction.
            QString whole = digits.left(exponent + 1);
            whole += QString(exponent + 1 - whole.size(), u'0');
            out = whole;
            // The digits left over after the whole part form the fraction: "12345" with exponent 3
            // gives "1234" and "5", which writes "1234.5".
            const QString fraction = digits.mid(exponent + 1);
            if (!fraction.isEmpty())
                out += u'.' + fraction;
        } else {
            // For a negative exponent, -exponent-1 zeros follow "0.". 0.00012 has exponent -4 and
            // digits "12", which writes "0.00012".
            out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
        }
    } else {
        // E form: one digit, then the rest after a point, then E, an optional minus and the plain
        // exponent. 1.5e-6 writes "1.5E-6" and 1e20 writes "1E20".
        out = digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        out += u'E';
        if (exponent < 0)
            out += u'-';
        out += QString::number(std::abs(exponent));
    }
    // The sign removed before parsing is put back in front of the finished text.
    return negative ? u'-' + out : out;
}

// These types are written through toULongLong, so values above the signed 64-bit range are not
// turned into negative numbers.
bool isUnsignedInteger(const Variant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The text of a value that is part of the statement itself (a column name, a number standing
// for a column), not a literal.
QString plainText(const Variant &v)
{
    // Null or empty writes nothing. Doubles go through floatLiteral so the decimal separator never
    // depends on the locale. Bools write 1 or 0.
    if (Var::isNullOrEmpty(v))
        return QString();
    if (Var::isMoney(v))
        return v.value<Money>().toString();
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return floatLiteral(v.toDouble());
    if (id == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// Lets ReplaceParams tell where a parameter name ends.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Depth-first, parent before children, so index 0 is always the table passed in. Children of
// shared joins are skipped because they belong to another statement. findAttributeTableAlias and
// GetTableNames rely on this order and start at index 1.
void collectTables(CStmtTable *table, std::vector<CStmtTable *> &out)
{
    out.push_back(table);
    for (const auto &join : table->Joins()) {
        if (!join->Shared() && join->ChildTable())
            collectTables(join->ChildTable(), out);
    }
}

// An Unqualified side is written bare. Any other side gets the alias in front, as in "a.ID".
QString keyColumn(const QString &alias, const QString &name, quint8 kind)
{
    return kind == RRelAttributes::Unqualified ? name : alias + u'.' + name;
}

// A static text shared by the INSERT and DELETE writers.
const QString &noTableMessage()
{
    static const QString text = QStringLiteral("NO OR MORE THAN ONE TABLE");
    return text;
}

} // namespace

// The one accumulator passed through every write function. Its fields choose between the plain
// form and the bound form and collect what the bound form yields.
struct CStmt::Writer
{
    QString sql;
    // Set for the bound form: values are collected here and written as "?".
    QVariantList *values = nullptr;
    // Positions in values of the bound values that are masked. Each position is recorded just
    // before its value is appended, so it is that value's index.
    QList<qsizetype> *maskedValues = nullptr;
    // The made values of the bound form while every value so far was made.
    CMadeValues *made = nullptr;
    // Becomes false at the first value that has no made value or is an array, and never turns true
    // again. GetBoundSql then drops the partial made list.
    bool allMade = true;
    const CStmtParams *params = nullptr;
    // Set while the right side of a typed pattern is written: texts become LikePattern.
    bool likePattern = false;

    // The bound form is chosen by the presence of a value list alone.
    bool bound() const { return values != nullptr; }
    Writer &operator<<(const QString &text)
    {
        sql += text;
        return *this;
    }
    Writer &operator<<(const char16_t *text)
    {
        sql += QStringView(text);
        return *this;
    }
};

// The kind is narrowed to quint8 and chooses the write function in writeStatement.
CStmt::CStmt(int kind) : m_kind(quint8(kind)) {}

CStmt::~CStmt()
{
    // References first, then what they point at; the owner is not told, it is going too.
    m_conditions.clear();
    // Sorts and groups hold raw pointers to attributes, so they go before the attributes they
    // point at.
    m_setPairs.clear();
    m_sorts.clear();
    m_groups.clear();
    m_attributes.clear();
    m_values.clear();
    // Destroying the main table also destroys its joins and their sub-statements, and m_next takes
    // the rest of the UNION chain with it.
    m_table.reset();
    m_next.reset();
}

// --- Building ------------------------------------------------------------------------------

CStmtTable *CStmt::adoptTable(std::unique_ptr<CStmtTable> table, const QString &alias)
{
    // Replaces and destroys any earlier main table together with its joins. The flag is marked
    // dirty because the old table or the new one may carry sub-statement parameters.
    m_table = std::move(table);
    m_table->SetStatement(this);
    m_table->SetAlias(alias);
    markParamsDirty();
    return m_table.get();
}

CStmtTable *CStmt::SetTable(const QString &tableName, const QString &alias)
{
    return adoptTable(std::make_unique<CStmtTable>(tableName), alias);
}

CStmtTable *CStmt::SetTable(std::unique_ptr<CStmt> subStmt, const QString &alias)
{
    return adoptTable(std::make_unique<CStmtTable>(std::move(subStmt)), alias);
}

CStmtAttribute *CStmt::AddAttribute(const QString &name, bool conditionOnly)
{
    // Names are compared through NameFold::same, so a repeated name reuses the entry: its spelling
    // and conditionOnly flag are overwritten and its items stay. m_attributes therefore never
    // holds two entries for one name.
    if (CStmtAttribute *existing = FindAttribute(name)) {
        existing->m_name = name;
        existing->m_conditionOnly = conditionOnly;
        return existing;
    }
    m_attributes.push_back(
        std::unique_ptr<CStmtAttribute>(new CStmtAttribute(this, name, conditionOnly)));
    return m_attributes.back().get();
}

CStmtAttribute *CStmt::AddValue(const QString &name)
{
    // No lookup here: values may repeat and keep their order, which is the order of the INSERT
    // VALUES list.
    m_values.push_back(std::unique_ptr<CStmtAttribute>(new CStmtAttribute(this, name, false)));
    return m_values.back().get();
}

CStmtAttribute *CStmt::FindAttribute(const QString &name) const
{
    // Linear search that returns the first match. m_values is not searched, so conditions, sorts
    // and groups can only use attributes.
    for (const auto &a : m_attributes) {
        if (NameFold::same(a->m_name, name))
            return a.get();
    }
    return nullptr;
}

void CStmt::detachAttributeReferences(const CStmtAttribute *attribute)
{
    // Sort and group entries for the attribute are removed. Conditions keep their place with that
    // side set to null, so their Open/AND/OR structure stays intact and writeComparison simply
    // leaves out the missing side.
    std::erase_if(m_sorts, [attribute](const CStmtSort &s) { return s.Attribute == attribute; });
    std::erase(m_groups, attribute);
    for (auto *list : {&m_conditions, &m_setPairs}) {
        for (auto &c : *list) {
            if (c->m_left == attribute)
                c->m_left = nullptr;
            if (c->m_right == attribute)
                c->m_right = nullptr;
        }
    }
}

bool CStmt::RemoveAttribute(const QString &name)
{
    // Matching follows the same NameFold rule as FindAttribute.
    auto it = std::find_if(m_attributes.begin(), m_attributes.end(),
                           [&name](const auto &a) { return NameFold::same(a->m_name, name); });
    if (it == m_attributes.end())
        return false;
    detachAttributeReferences(it->get());
    m_attributes.erase(it);
    markParamsDirty();
    return true;
}

CStmtAttribute *CStmt::SetLiteral(const QString &name, const Variant &value)
{
    // The attribute is removed first because AddAttribute would keep the old items. Conditions
    // that pointed at the old attribute lose that side, so set the literal before adding
    // conditions that use it.
    RemoveAttribute(name);
    CStmtAttribute *attribute = AddAttribute(name, true);
    attribute->AddItem(StmtItemKind::Literal, QString(), value);
    return attribute;
}

CStmtAttribute *CStmt::SetMadeLiteral(const QString &name, const CMadeValue &value)
{
    RemoveAttribute(name);
    CStmtAttribute *attribute = AddAttribute(name, true);
    attribute->AddMadeLiteral(value);
    return attribute;
}

CStmtAttribute *CStmt::SetMadeList(const QString &name, const CMadeValues &values)
{
    // An empty list throws before anything is removed, so the earlier attribute of that name
    // stays. Three values become the items "(", v1, ", ", v2, ", ", v3, ")".
    if (values.isEmpty())
        throw VxError(QStringLiteral("Die Liste „%1“ der Anweisung ist leer.").arg(name));
    RemoveAttribute(name);
    CStmtAttribute *attribute = AddAttribute(name, true);
    attribute->AddItem(StmtItemKind::OpenBracket, QString());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            attribute->AddItem(StmtItemKind::Text, QString(), QStringLiteral(", "));
        attribute->AddMadeLiteral(values[i]);
    }
    attribute->AddItem(StmtItemKind::CloseBracket, QString());
    return attribute;
}

CStmtCondition *CStmt::AddCondition(const QString &leftName, const QString &op,
                                    const QString &rightName, int kind, bool fixed)
{
    // Kinds outside the range from Compare to IsNotNull are refused with nullptr, and nothing is
    // changed.
    if (kind < StmtCondKind::Compare || kind > StmtCondKind::IsNotNull)
        return nullptr;
    CStmtAttribute *left = FindAttribute(leftName);
    CStmtAttribute *right = FindAttribute(rightName);
    const quint8 code = ParseOperator(op);
    const bool exists = code == StmtOperator::Exists || code == StmtOperator::NotExists;
    // The left side may be missing only for EXISTS and NOT EXISTS. The right side and a known
    // operator are always required. Only Compare conditions are refused when this fails; Open,
    // IsNull and the other kinds are accepted with null sides.
    const bool valid = (left || exists) && right && code != StmtOperator::None;
    if (kind == StmtCondKind::Compare && !valid)
        return nullptr;

    // Compare, Open, IsNull and IsNotNull each start a new term. If the previous entry is not
    // Open, AND or OR, an AND is inserted first: adding A=1 and then B=2 gives [A=1, AND, B=2],
    // while [A=1, OR] followed by B=2 gets no extra AND.
    const bool needsLink = kind == StmtCondKind::Compare || kind == StmtCondKind::Open ||
                           kind == StmtCondKind::IsNull || kind == StmtCondKind::IsNotNull;
    if (needsLink && !m_conditions.empty()) {
        const quint8 last = m_conditions.back()->m_kind;
        if (last != StmtCondKind::Open && last != StmtCondKind::And && last != StmtCondKind::Or) {
            // HasFixedConditions runs before the push, so it sees only earlier conditions. The
            // inserted AND is fixed only when it joins two fixed terms, which lets
            // ClearConditions(false) keep a fixed block complete.
            const bool andFixed = fixed && HasFixedConditions();
            m_conditions.push_back(std::make_unique<CStmtCondition>(
                nullptr, StmtOperator::None, nullptr, StmtCondKind::And, andFixed));
        }
    }
    m_conditions.push_back(std::make_unique<CStmtCondition>(left, code, right, kind, fixed));
    // The flag goes onto the attributes as well, so that ClearConditions(false) keeps the
    // condition-only attributes of fixed conditions.
    if (left)
        left->m_fixed = fixed;
    if (right)
        right->m_fixed = fixed;
    return m_conditions.back().get();
}

// Wraps all current conditions: [A, AND, B] becomes [(, A, AND, B, )]. A condition added after the
// Close gets an AND in front of it. The brackets are not fixed, so ClearConditions(false) removes
// them.
void CStmt::BracketConditions()
{
    if (m_conditions.empty())
        return;
    m_conditions.insert(m_conditions.begin(),
                        std::make_unique<CStmtCondition>(nullptr, StmtOperator::None, nullptr,
                                                         StmtCondKind::Open, false));
    m_conditions.push_back(std::make_unique<CStmtCondition>(nullptr, StmtOperator::None, nullptr,
                                                            StmtCondKind::Close, false));
}

// Both attributes must exist. The pair is written as "left = right" in the SET clause.
CStmtCondition *CStmt::AddSetPair(const QString &leftName, const QString &rightName)
{
    CStmtAttribute *left = FindAttribute(leftName);
    CStmtAttribute *right = FindAttribute(rightName);
    if (!left || !right)
        return nullptr;
    m_setPairs.push_back(std::make_unique<CStmtCondition>(left, StmtOperator::Equal, right,
                                                          StmtCondKind::Compare, false));
    return m_setPairs.back().get();
}

// Returns false without changes when no attribute has that name. AddGroup follows the same rule.
bool CStmt::AddSort(const QString &name, bool descending)
{
    CStmtAttribute *a = FindAttribute(name);
    if (!a)
        return false;
    m_sorts.push_back(CStmtSort{a, descending});
    return true;
}

// An index outside the sort list is ignored.
void CStmt::SetSortCollation(qsizetype index, const QString &clause)
{
    if (index >= 0 && size_t(index) < m_sorts.size())
        m_sorts[size_t(index)].Collation = clause;
}

bool CStmt::AddGroup(const QString &name)
{
    CStmtAttribute *a = FindAttribute(name);
    if (!a)
        return false;
    m_groups.push_back(a);
    return true;
}

CStmtTable *CStmt::addJoin(std::unique_ptr<CStmtTable> child, int joinType,
                           const QString &parentAlias, const QString &newAlias,
                           const Variant &parentKeys, const Variant &childKeys)
{
    // The parent is searched only among this statement's own tables. If none is found, the
    // function returns nullptr and the child is destroyed.
    CStmtTable *parent = FindTable(parentAlias, false);
    if (!parent)
        return nullptr;
    child->SetStatement(this);
    child->SetAlias(newAlias);
    // Read before the move. Only a joined sub-statement can bring parameters, so a plain table
    // leaves the cache as it is.
    const bool hasSubStmt = child->SubStmt() != nullptr;
    CStmtTableJoin *join = parent->AddJoin(std::move(child), joinType,
                                           CStmtTableJoin::ParseKeyPairs(parentKeys, childKeys));
    if (hasSubStmt)
        markParamsDirty();
    return join->ChildTable();
}

CStmtTable *CStmt::AddJoin(const QString &tableName, int joinType, const QString &parentAlias,
                           const QString &newAlias, const Variant &parentKeys,
                           const Variant &childKeys)
{
    return addJoin(std::make_unique<CStmtTable>(tableName), joinType, parentAlias, newAlias,
                   parentKeys, childKeys);
}

CStmtTable *CStmt::AddJoin(std::unique_ptr<CStmt> subStmt, int joinType, const QString &parentAlias,
                           const QString &newAlias, const Variant &parentKeys,
                           const Variant &childKeys)
{
    return addJoin(std::make_unique<CStmtTable>(std::move(subStmt)), joinType, parentAlias,
                   newAlias, parentKeys, childKeys);
}

// Joins one of this statement's tables to a table of the outer statement, searched through its
// sub-statements too. No table is copied. writeTable turns the key pairs into a LEFT OUTER JOIN
// condition or into the WHERE link of this statement.
CStmtTableJoin *CStmt::LinkTable(CStmt *outer, const QString &ownAlias, const QString &outerAlias,
                                 const Variant &ownKeys, const Variant &outerKeys)
{
    if (!outer)
        return nullptr;
    CStmtTable *own = FindTable(ownAlias, false);
    CStmtTable *outerTable = outer->FindTable(outerAlias, true);
    if (!own || !outerTable)
        return nullptr;
    return own->AddSharedJoin(outerTable, CStmtTableJoin::ParseKeyPairs(ownKeys, outerKeys));
}

// Search order: own tables depth-first, then the sub-statements of joined tables, then the
// sub-statements in attribute and value items. The first match wins, so a repeated alias resolves
// to the nearest table.
CStmtTable *CStmt::FindTable(const QString &alias, bool searchSubStatements) const
{
    std::vector<CStmtTable *> tables;
    if (m_table)
        collectTables(m_table.get(), tables);
    for (CStmtTable *t : tables) {
        if (t->Alias() == alias)
            return t;
    }
    if (!searchSubStatements)
        return nullptr;
    for (CStmtTable *t : tables) {
        if (t->SubStmt()) {
            if (CStmtTable *found = t->SubStmt()->FindTable(alias, true))
                return found;
        }
    }
    for (const auto *list : {&m_attributes, &m_values}) {
        for (const auto &a : *list) {
            for (const auto &item : a->Items()) {
                if (!item->SubStmt())
                    continue;
                if (CStmtTable *found = item->SubStmt()->FindTable(alias, true))
                    return found;
            }
        }
    }
    return nullptr;
}

// The statement is appended at the end of the chain. Its own flag records whether UNION ALL is
// written in front of it. A null statement leaves the chain as it was.
void CStmt::AddUnion(std::unique_ptr<CStmt> stmt, bool all)
{
    if (stmt)
        stmt->m_unionAll = all;
    CStmt *last = this;
    while (last->m_next)
        last = last->m_next.get();
    last->m_next = std::move(stmt);
}

// --- Parameters ----------------------------------------------------------------------------

void CStmt::markParamsDirty()
{
    // Walks up m_owner, so every statement whose GetParams includes this one's parameters rebuilds
    // on its next call.
    for (CStmt *s = this; s; s = s->m_owner)
        s->m_paramsDirty = true;
}

void CStmt::itemAdded(int kind)
{
    // Only Param and SubStmt items change the parameter set.
    if (kind == StmtItemKind::Param || kind == StmtItemKind::SubStmt)
        markParamsDirty();
}

CStmtParams &CStmt::GetParams()
{
    // Returns the cached list while nothing relevant has changed.
    if (!m_paramsDirty)
        return m_params;

    // Values set before the rebuild stay with their names: a restriction added after a caller
    // set a parameter must not silently turn that parameter into NULL.
    const CStmtParams previous = std::move(m_params);
    // Puts the moved-from list into a known empty state before it is refilled.
    m_params.Clear();
    auto add = [this, &previous](const QString &name, const Variant &value,
                                 const std::optional<CMadeValue> &made) {
        // If Prm_A held 5 before the rebuild, it keeps 5 and its made value. A new Prm_B starts
        // with an empty Variant and no made value.
        const CStmtParam *old = previous.FindParamExact(name);
        CStmtParam &param = m_params.Add(name, old ? old->Value : value);
        param.Made = old ? old->Made : made;
    };
    auto addAll = [&add](CStmt *sub) {
        for (const CStmtParam &p : sub->GetParams())
            add(p.Name, p.Value, p.Made);
    };

    // Order: parameters of attribute items (sub-statements recursively), then those of
    // sub-statements joined directly to the main table, then for an INSERT those of the value
    // items.
    for (const auto &a : m_attributes) {
        for (const auto &item : a->Items()) {
            if (item->ItemKind() == StmtItemKind::Param)
                add(item->Value().toString(), Variant(), std::nullopt);
            else if (item->ItemKind() == StmtItemKind::SubStmt && item->SubStmt())
                addAll(item->SubStmt());
        }
    }
    if (m_table) {
        for (const auto &join : m_table->Joins()) {
            if (!join->Shared() && join->ChildTable() && join->ChildTable()->SubStmt())
                addAll(join->ChildTable()->SubStmt());
        }
    }
    if (m_kind == StmtKind::Insert) {
        for (const auto &v : m_values) {
            for (const auto &item : v->Items()) {
                if (item->ItemKind() == StmtItemKind::Param)
                    add(item->Value().toString(), Variant(), std::nullopt);
            }
        }
    }
    m_paramsDirty = false;
    return m_params;
}

// Copies the text character by character. At each ':' the parameters are tried in list order and
// the first whole-name match is replaced by FormatValue of its value: ":Prm_A" with the value
// O'Neil becomes 'O''Neil'. A ':' with no match is copied unchanged.
void CStmt::ReplaceParams(const CStmtParams &params, QString &text)
{
    QString result;
    result.reserve(text.size() + 64);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'') {
            // A quoted literal is copied as it stands: a value containing ":name" must never be
            // taken for a parameter. A doubled quote inside simply ends and reopens it.
            qsizetype close = text.indexOf(u'\'', i + 1);
            // An unclosed quote runs to the end, and the rest of the text is copied unchanged.
            if (close < 0)
                close = n - 1;
            result += QStringView(text).mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        if (c == u':') {
            const QStringView rest = QStringView(text).mid(i + 1);
            const CStmtParam *match = nullptr;
            for (const CStmtParam &p : params) {
                const qsizetype len = p.Name.size();
                if (len == 0 || !rest.startsWith(p.Name))
                    continue;
                // Whole names only: ":Prm_A" is no match inside ":Prm_AB".
                if (len < rest.size() && isIdentifierChar(rest[len]))
                    continue;
                match = &p;
                break;
            }
            if (match) {
                result += FormatValue(match->Value);
                i += 1 + match->Name.size();
                continue;
            }
        }
        result += c;
        ++i;
    }
    text = result;
}

// Renders a value as an SQL literal for the text form.
QString CStmt::FormatValue(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QStringLiteral("NULL");
    // An array becomes its formatted elements joined by ", ", with no brackets. Brackets, where
    // needed, come from the surrounding items.
    if (Var::isArray(value)) {
        QStringList parts;
        for (const Variant &element : value.toList())
            parts << FormatValue(element);
        return parts.join(QStringLiteral(", "));
    }
    // Dates and times are quoted in the formats of these settings. An invalid date or time is
    // written as NULL.
    const CFormatSettings &fs = CFormatSettings::german();
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return quoted(value.toString());
    case QMetaType::QByteArray:
        return quoted(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? quoted(fs.formatDate(d)) : QStringLiteral("NULL");
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? quoted(fs.formatDateTime(dt)) : QStringLiteral("NULL");
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? quoted(fs.formatTime(t)) : QStringLiteral("NULL");
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatLiteral(value.toDouble());
    default:
        break;
    }
    if (Var::isMoney(value))
        return value.value<Money>().toString();
    // Integers are written as plain digits, unsigned ones through toULongLong.
    if (Var::isInteger(value))
        return isUnsignedInteger(value) ? QString::number(value.toULongLong())
                                        : QString::number(value.toLongLong());
    // Any other type is text to the database; unquoted it could become part of the statement.
    return quoted(value.toString());
}

// Chooses the QVariant handed to the driver. Nulls and invalid dates or times become a null
// QVariant, QChar becomes text, bools become 1 or 0, money becomes a double and non-finite numbers
// throw. writeValue expands arrays before calling this, so arrays only arrive from other callers.
QVariant CStmt::BindValue(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QVariant();
    if (Var::isArray(value))
        return value;
    switch (Var::typeIdOf(value)) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value;
    case QMetaType::QTime:
        return value.toTime().isValid() ? value : QVariant();
    case QMetaType::QChar:
        return value.toString();
    case QMetaType::QDate:
        return value.toDate().isValid() ? value : QVariant();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? value : QVariant();
    case QMetaType::Bool:
        // Drivers differ in what they make of a bool; the columns hold 1 and 0.
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throwNotANumber();
        return d;
    }
    default:
        break;
    }
    if (Var::isMoney(value))
        return value.value<Money>().toDouble();
    if (Var::isInteger(value))
        return isUnsignedInteger(value) ? QVariant(value.toULongLong())
                                        : QVariant(value.toLongLong());
    return value.toString();
}

// Changes only a leading and a trailing '*' to '%', with no escaping: "*abc*" becomes "%abc%" and
// an inner '*' stays.
void CStmt::ConvertWildcards(QString &text)
{
    if (text.startsWith(u'*'))
        text[0] = u'%';
    if (text.endsWith(u'*'))
        text[text.size() - 1] = u'%';
}

QString CStmt::LikePattern(const QString &typedText)
{
    const qsizetype n = typedText.size();
    const bool leading = n > 0 && typedText.front() == u'*';
    // A single "*" counts as leading only, so it becomes "%".
    const bool trailing = n > (leading ? 1 : 0) && typedText.back() == u'*';
    QString pattern;
    pattern.reserve(n + 8);
    if (leading)
        pattern += u'%';
    // '%', '_', '[' and the escape character itself each get LikeEscape in front, so the typed
    // text matches literally. "*50%_off" becomes "%50", then an escaped "%", an escaped "_" and
    // "off". Inner '*' characters are copied as they are.
    for (qsizetype i = leading ? 1 : 0; i < n - (trailing ? 1 : 0); ++i) {
        const QChar c = typedText[i];
        if (c == u'%' || c == u'_' || c == u'[' || c == QChar(LikeEscape))
            pattern += QChar(LikeEscape);
        pattern += c;
    }
    if (trailing)
        pattern += u'%';
    return pattern;
}

CStmtCondition *CStmt::AddPatternCondition(const QString &leftName, const QString &op,
                                           const QString &rightName, bool fixed)
{
    // Only LIKE and NOT LIKE are accepted; anything else returns nullptr. The mark makes
    // writeComparison escape text on the right side and append the ESCAPE clause.
    const quint8 code = ParseOperator(op);
    if (code != StmtOperator::Like && code != StmtOperator::NotLike)
        return nullptr;
    CStmtCondition *condition = AddCondition(leftName, op, rightName, StmtCondKind::Compare, fixed);
    if (condition)
        condition->SetTypedPattern(true);
    return condition;
}

QSqlQuery CStmt::ExecBound(CSqlConnection &connection, const CStmtBoundSql &bound,
                           const QString &refused)
{
    // Every value the program's own: where a prepared run costs a round trip more, the
    // statement goes as one text with its values written in.
    const CSqlConnectionSetup *setup = connection.Setup();
    // The text path needs at least one value, all values made, and a setup that asks for it.
    // Otherwise the statement goes with its "?" placeholders and its value list.
    if (!bound.values.isEmpty() && bound.AllMade() && setup && setup->SendsMadeSqlAsText())
        return connection.Run(setup->MadeSqlText(bound.MadeSql()), {}, refused);
    return connection.Run(bound.sql, bound.values, refused);
}

// --- Text ----------------------------------------------------------------------------------

void CStmt::writeValue(Writer &w, const Variant &value, bool masked, const CMadeValue *made)
{
    // The text becomes an escaped pattern once. The flag is off during the inner call so the
    // pattern is not converted again, and it is switched back on for the further items of the
    // right side.
    if (w.likePattern && Var::isText(value)) {
        const QString pattern = LikePattern(value.toString());
        w.likePattern = false;
        writeValue(w, pattern);
        w.likePattern = true;
        return;
    }
    // In the bound form, each value with a made value and no array adds to the made list. The
    // first value without one ends the collection for good.
    if (w.bound() && w.allMade) {
        if (made && !Var::isArray(value))
            w.made->append(*made);
        else
            w.allMade = false;
    }
    if (!w.bound()) {
        // The plain form writes the masked text instead of a masked value.
        w << (masked ? MaskedValueText() : FormatValue(value));
        return;
    }
    // Each array element gets its own "?" and list entry, separated by ", ". No made value is
    // passed, since allMade is already false.
    if (Var::isArray(value)) {
        bool first = true;
        for (const Variant &element : value.toList()) {
            if (!first)
                w << u", ";
            writeValue(w, element, masked);
            first = false;
        }
        return;
    }
    w << u"?";
    // The position is taken before the append, so it is the index this value will have.
    if (masked && w.maskedValues)
        w.maskedValues->append(w.values->size());
    w.values->append(BindValue(value));
}

void CStmt::writeItem(Writer &w, const CStmtAttributeItem &item, bool allowBrackets)
{
    switch (item.ItemKind()) {
    // Written as alias.value, or as the value alone when there is no alias.
    case StmtItemKind::Column:
        if (!item.TableAlias().isEmpty())
            w << item.TableAlias() << u".";
        w << plainText(item.Value());
        break;
    case StmtItemKind::SubStmt:
        // Callers that allow it write a bracketed item as "(" and the sub-statement on a new line
        // followed by ")". writeInsert passes false, so its INSERT ... SELECT has no brackets.
        if (allowBrackets && item.Bracketed()) {
            w << u"\r\n(";
            if (item.SubStmt())
                item.SubStmt()->writeStatement(w);
            w << u")";
        } else {
            w << CrLf;
            if (item.SubStmt())
                item.SubStmt()->writeStatement(w);
        }
        break;
    case StmtItemKind::Literal:
        writeValue(w, item.Value(), item.Masked(), item.Made());
        break;
    case StmtItemKind::Param: {
        const QString name = item.Value().toString();
        // The plain form keeps ":name", which ReplaceParams can fill later. The bound form needs
        // the parameter under exactly this name and throws when it is missing.
        if (!w.bound()) {
            w << u":" << name;
            break;
        }
        const CStmtParam *p = w.params ? w.params->FindParamExact(name) : nullptr;
        if (!p)
            throw VxError(QStringLiteral("Der Parameter „%1“ fehlt in der Parameterliste der "
                                         "Anweisung.")
                              .arg(name));
        writeValue(w, p->Value, false, p->MadeValue());
        break;
    }
    case StmtItemKind::AllColumns:
        if (!item.TableAlias().isEmpty())
            w << item.TableAlias() << u".";
        w << u"*";
        break;
    default:
        w << plainText(item.Value());
        break;
    }
}

void CStmt::writeAttribute(Writer &w, const CStmtAttribute &attribute, bool withSelectName)
{
    const auto &items = attribute.Items();
    // A lone Distinct or AllColumns item is written on its own and never gets an " as" name.
    if (attribute.IsSingle(StmtItemKind::Distinct) ||
        attribute.IsSingle(StmtItemKind::AllColumns)) {
        writeItem(w, *items.front());
        return;
    }
    const qsizetype start = w.sql.size();
    for (const auto &item : items) {
        // Distinct items are skipped inside a longer attribute, so DISTINCT appears only through
        // an attribute of its own.
        if (item->ItemKind() != StmtItemKind::Distinct)
            writeItem(w, *item);
    }
    // The name is added only when the attribute wrote something and has a name.
    if (withSelectName && w.sql.size() > start && !attribute.Name().isEmpty())
        w << u" as " << attribute.Name();
}

void CStmt::writeAttributeList(Writer &w, const std::vector<CStmtAttribute *> &list,
                               bool withSelectName)
{
    // Condition-only attributes are skipped. After a Distinct attribute the separator is a space,
    // which gives "SELECT DISTINCT a,b". When nothing is written, "*" is written, whatever the
    // list is for.
    bool any = false;
    bool afterDistinct = false;
    for (const CStmtAttribute *a : list) {
        if (a->ConditionOnly())
            continue;
        if (any)
            w << (afterDistinct ? u" " : u",");
        writeAttribute(w, *a, withSelectName);
        afterDistinct = a->IsSingle(StmtItemKind::Distinct);
        any = true;
    }
    if (!any)
        w << u"*";
}

// A raw-pointer view, so the owned attribute lists and m_groups share writeAttributeList.
std::vector<CStmtAttribute *>
CStmt::attributePointers(const std::vector<std::unique_ptr<CStmtAttribute>> &list) const
{
    std::vector<CStmtAttribute *> out;
    out.reserve(list.size());
    for (const auto &a : list)
        out.push_back(a.get());
    return out;
}

// Writes a table, its alias if asked, and its joins recursively. link is passed down the recursion
// and collects the conditions of shared joins at every depth for the caller's WHERE clause.
void CStmt::writeTable(Writer &w, const CStmtTable &table, bool withAlias, QString &link)
{
    if (table.TableKind() == StmtTableKind::SubStmt) {
        w << u"\r\n(";
        if (table.SubStmt())
            table.SubStmt()->writeStatement(w);
        w << u")";
    } else {
        w << table.TableName();
    }
    if (withAlias)
        w << u" " << table.Alias();

    for (const auto &join : table.Joins()) {
        const CStmtTable *child = join->ChildTable();
        // A shared join whose outer table is gone has nothing left to relate.
        if (!child)
            continue;
        QString on;
        bool firstPair = true;
        // The key pairs are joined with AND: " a.ID=b.AID AND a.X=b.Y".
        for (const RRelAttributes &pair : join->KeyPairs()) {
            if (!firstPair)
                on += QStringLiteral(" AND");
            on += u' ' + keyColumn(table.Alias(), pair.LeftName, pair.LeftKind) + u'=' +
                  keyColumn(child->Alias(), pair.RightName, pair.RightKind);
            firstPair = false;
        }
        if (join->JoinType() == StmtJoinType::LeftOuter) {
            w << u" LEFT OUTER JOIN ";
            if (!join->Shared())
                writeTable(w, *child, true, link);
            w << u" ON " << on;
        } else if (!join->Shared()) {
            w << u" INNER JOIN ";
            writeTable(w, *child, true, link);
            w << u" ON " << on;
        } else if (!on.isEmpty()) {
            if (!link.isEmpty())
                link += QStringLiteral(" AND");
            link += u' ' + on;
        }
    }
}

void CStmt::writeComparison(Writer &w, const CStmtCondition &c)
{
    const bool exists =
        c.Operator() == StmtOperator::Exists || c.Operator() == StmtOperator::NotExists;
    // EXISTS and NOT EXISTS write no left side. A missing side is simply left out.
    if (c.LeftAttribute() && !exists)
        writeAttribute(w, *c.LeftAttribute(), false);
    w << u" " << StmtOperator::Text(c.Operator()) << u" ";
    const bool pattern = c.TypedPattern() && (c.Operator() == StmtOperator::Like ||
                                              c.Operator() == StmtOperator::NotLike);
    if (c.RightAttribute()) {
        // The pattern flag is on only while the right side is written.
        w.likePattern = pattern;
        writeAttribute(w, *c.RightAttribute(), false);
        w.likePattern = false;
    }
    // Explicit, so that no server's own escape character (MariaDB's backslash) applies.
    if (pattern)
        w << u" ESCAPE '" << QString(QChar(LikeEscape)) << u"'";
}

void CStmt::writeConditions(Writer &w, const std::vector<std::unique_ptr<CStmtCondition>> &list)
{
    bool first = true;
    for (const auto &c : list) {
        // Tokens are separated by single spaces, as in "( A = ? AND B = ? )".
        if (!first)
            w << u" ";
        first = false;
        switch (c->ConditionKind()) {
        case StmtCondKind::Open:
            w << u"(";
            break;
        case StmtCondKind::Close:
            w << u")";
            break;
        case StmtCondKind::And:
            w << u"AND";
            break;
        case StmtCondKind::Or:
            w << u"OR";
            break;
        case StmtCondKind::IsNull:
            writeComparison(w, *c);
            w << u"IS NULL";
            break;
        case StmtCondKind::IsNotNull:
            writeComparison(w, *c);
            w << u"IS NOT NULL";
            break;
        default:
            writeComparison(w, *c);
            break;
        }
    }
}

void CStmt::writeSelect(Writer &w) const
{
    // Clause order: SELECT list with names, FROM with joins, WHERE with shared-join link then
    // conditions, GROUP BY, ORDER BY, then the UNION tail. The tail uses the same Writer, so its
    // bound values continue the same list.
    if (!m_table)
        throw VxError(QStringLiteral("NO TABLE IN STATEMENT - ADD A TABLE BEFORE EXECUTE"));
    w << u"SELECT ";
    writeAttributeList(w, attributePointers(m_attributes), true);
    w << u" \r\n";

    w << u"FROM ";
    QString link;
    writeTable(w, *m_table, true, link);
    w << CrLf;

    if (!link.isEmpty() || !m_conditions.empty()) {
        w << u"WHERE " << link;
        if (!link.isEmpty() && !m_conditions.empty())
            w << u" AND ";
        writeConditions(w, m_conditions);
        w << CrLf;
    }
    if (!m_groups.empty()) {
        w << u"GROUP BY ";
        writeAttributeList(w, m_groups, false);
        w << CrLf;
    }
    if (!m_sorts.empty()) {
        w << u"ORDER BY ";
        bool first = true;
        for (const CStmtSort &s : m_sorts) {
            if (!first)
                w << u", ";
            first = false;
            const qsizetype start = w.sql.size();
            // An expression in brackets, so that the collation is the whole entry's.
            const bool bracketed = !s.Collation.isEmpty() && s.Attribute->ItemCount() > 1;
            if (bracketed)
                w << u"(";
            writeAttribute(w, *s.Attribute, false);
            if (bracketed)
                w << u")";
            // The collation and "desc" are added only when the attribute wrote something beyond
            // the two brackets.
            if (!s.Collation.isEmpty() && w.sql.size() > start + (bracketed ? 2 : 0))
                w << u" " << s.Collation;
            if (s.Descending && w.sql.size() > start)
                w << u" desc";
        }
    }
    if (m_next) {
        w << (m_next->m_unionAll ? u"\r\nUNION ALL\r\n" : u"\r\nUNION\r\n");
        m_next->writeStatement(w);
    }
}

void CStmt::writeUpdate(Writer &w) const
{
    // Only a single main table is allowed, and it is written without its alias.
    if (!m_table || !m_table->Joins().empty())
        throw VxError(QStringLiteral("NO OR MORE THAN ONE TABLE - IF THE STATEMENT SHOULD HAVE "
                                     "MORE TABLES USE A VIEW"));
    QString link;
    // With no name and no sub-statement the UPDATE part is left out, and the text begins at SET.
    if (m_table->TableKind() == StmtTableKind::SubStmt || !m_table->TableName().isEmpty()) {
        w << u"UPDATE ";
        writeTable(w, *m_table, false, link);
        w << CrLf;
    }
    if (!m_setPairs.empty()) {
        w << u"SET ";
        bool first = true;
        for (const auto &pair : m_setPairs) {
            if (!first)
                w << u", ";
            first = false;
            // Each pair is written as "left = right".
            writeComparison(w, *pair);
        }
        w << CrLf;
    }
    if (!m_conditions.empty()) {
        w << u"WHERE ";
        writeConditions(w, m_conditions);
    }
}

void CStmt::writeInsert(Writer &w) const
{
    if (!m_table || !m_table->Joins().empty())
        throw VxError(noTableMessage());
    QString link;
    w << u"INSERT INTO ";
    writeTable(w, *m_table, false, link);
    w << u"(";
    writeAttributeList(w, attributePointers(m_attributes), false);
    w << u")\r\n";
    // A single value holding only a sub-statement gives INSERT INTO T(a,b) followed by the SELECT.
    // Otherwise the result is "INSERT INTO T(a,b)" followed by "VALUES( ?,?)".
    if (m_values.size() == 1 && m_values.front()->IsSingle(StmtItemKind::SubStmt)) {
        w << u" ";
        writeItem(w, *m_values.front()->Item(0), false);
        return;
    }
    w << u"VALUES( ";
    writeAttributeList(w, attributePointers(m_values), false);
    w << u")";
}

void CStmt::writeDelete(Writer &w) const
{
    if (!m_table || !m_table->Joins().empty())
        throw VxError(noTableMessage());
    w << u"DELETE ";
    // The FROM part is left out for a main table with no name and no sub-statement.
    if (m_table->TableKind() == StmtTableKind::SubStmt || !m_table->TableName().isEmpty()) {
        QString link;
        w << u"FROM ";
        writeTable(w, *m_table, false, link);
        w << CrLf;
    }
    if (!m_conditions.empty()) {
        w << u"WHERE ";
        writeConditions(w, m_conditions);
    }
}

void CStmt::writeStatement(Writer &w) const
{
    // A kind not listed here writes nothing.
    switch (m_kind) {
    case StmtKind::Select:
        writeSelect(w);
        break;
    case StmtKind::Update:
        writeUpdate(w);
        break;
    case StmtKind::Insert:
        writeInsert(w);
        break;
    case StmtKind::Delete:
        writeDelete(w);
        break;
    default:
        break;
    }
}

QString CStmt::literalText(const CStmtAttributeItem &item)
{
    // A plain Writer: values are formatted in and parameters stay as ":name".
    Writer w;
    writeItem(w, item);
    return w.sql;
}

QString CStmt::literalText(const CStmtAttribute &attribute, bool withSelectName)
{
    Writer w;
    writeAttribute(w, attribute, withSelectName);
    return w.sql;
}

QString CStmt::GetSelectSQL() const
{
    // The plain form, so parameters stay as ":name" for ReplaceParams.
    Writer w;
    writeSelect(w);
    return w.sql;
}

QString CStmt::GetUpdateSQL() const
{
    Writer w;
    writeUpdate(w);
    return w.sql;
}

QString CStmt::GetInsertSQL() const
{
    Writer w;
    writeInsert(w);
    return w.sql;
}

QString CStmt::GetDeleteSQL() const
{
    Writer w;
    writeDelete(w);
    return w.sql;
}

QString CStmt::GetSQL() const
{
    Writer w;
    writeStatement(w);
    return w.sql;
}

CStmtBoundSql CStmt::GetBoundSql()
{
    // Rebuilds the parameter list if needed, then writes with it.
    return GetBoundSql(GetParams());
}

CStmtBoundSql CStmt::GetBoundSql(const CStmtParams &params) const
{
    CStmtBoundSql result;
    Writer w;
    w.values = &result.values;
    w.maskedValues = &result.maskedValues;
    w.made = &result.madeValues;
    w.params = &params;
    writeStatement(w);
    result.sql = std::move(w.sql);
    result.allMade = w.allMade;
    // A partial made list is never handed on. ExecBound checks AllMade before it uses the made
    // SQL.
    if (!w.allMade)
        result.madeValues.clear();
    return result;
}

// --- Copying and clearing ------------------------------------------------------------------

std::unique_ptr<CStmt> CStmt::Copy(CStmt *outer, bool copyTables, bool copyAll) const
{
    // Without an outer statement the copy serves as its own outer one, for resolving shared joins.
    // Without copyAll or copyTables the result is an empty statement of the same kind.
    auto copy = std::make_unique<CStmt>(m_kind);
    CStmt *o = outer ? outer : copy.get();
    if (copyAll)
        CopyDefinition(o, this, copy.get(), copyTables);
    else if (copyTables)
        CopyTables(o, this, copy.get());
    return copy;
}

std::unique_ptr<CStmtTable> CStmt::copyTable(CStmt *outer, const CStmtTable &source)
{
    // A plain table is copied by name. A sub-statement is copied in full under the same outer
    // statement, and a missing one becomes an empty CStmt.
    if (source.TableKind() != StmtTableKind::SubStmt)
        return std::make_unique<CStmtTable>(source.TableName());
    std::unique_ptr<CStmt> sub =
        source.SubStmt() ? source.SubStmt()->Copy(outer, true, true) : std::make_unique<CStmt>();
    return std::make_unique<CStmtTable>(std::move(sub));
}

void CStmt::copyJoins(CStmt *outer, const CStmtTable &source, CStmtTable &target, CStmt *targetStmt)
{
    for (const auto &join : source.Joins()) {
        const CStmtTable *child = join->ChildTable();
        if (!child)
            continue;
        // A shared join is pointed at the table with the same alias found through outer. It is
        // dropped when no such table exists.
        if (join->Shared()) {
            if (CStmtTable *outerTable = outer->FindTable(child->Alias(), true))
                target.AddSharedJoin(outerTable, join->KeyPairs(), join->JoinType());
            continue;
        }
        // The copied table belongs to the statement that holds it, so that a later alias change
        // renames the items of that statement.
        auto newChild = copyTable(outer, *child);
        newChild->SetStatement(targetStmt);
        newChild->SetAlias(child->Alias());
        CStmtTableJoin *newJoin =
            target.AddJoin(std::move(newChild), join->JoinType(), join->KeyPairs());
        copyJoins(outer, *child, *newJoin->ChildTable(), targetStmt);
    }
}

void CStmt::CopyTables(CStmt *outer, const CStmt *source, CStmt *target)
{
    if (!source || !target || source == target)
        return;
    if (!outer)
        outer = target;
    // Clears everything in the target, attributes and conditions included. CopyDefinition
    // therefore calls this before it adds the rest.
    target->Clear();
    if (!source->m_table)
        return;
    CStmtTable *table =
        target->adoptTable(copyTable(outer, *source->m_table), source->m_table->Alias());
    copyJoins(outer, *source->m_table, *table, target);
    target->markParamsDirty();
}

void CStmt::copyItems(CStmt *outer, const CStmtAttribute &source, CStmtAttribute &target)
{
    for (const auto &item : source.Items()) {
        CStmtAttributeItem *added = nullptr;
        // A SubStmt item without a statement is dropped. A made literal is copied as a made
        // literal, so it still counts toward AllMade.
        if (item->ItemKind() == StmtItemKind::SubStmt && item->SubStmt()) {
            const CStmt *sub = item->SubStmt();
            // Attached before it is filled, so that links of deeper sub-statements to this one
            // find its tables through the outer statement.
            auto copy = std::make_unique<CStmt>(sub->Kind());
            CStmt *raw = copy.get();
            added = target.AddItem(StmtItemKind::SubStmt, item->TableAlias(), std::move(copy));
            CopyTables(outer, sub, raw);
            CopyDefinition(outer, sub, raw, false);
        } else if (item->ItemKind() == StmtItemKind::SubStmt) {
            continue;
        } else if (item->Made()) {
            added = target.AddMadeLiteral(*item->Made());
        } else {
            added = target.AddItem(item->ItemKind(), item->TableAlias(), item->Value());
        }
        // The bracket and mask flags carry over onto every copied item.
        added->SetBracketed(item->Bracketed());
        added->SetMasked(item->Masked());
    }
}

void CStmt::CopyDefinition(CStmt *outer, const CStmt *source, CStmt *target, bool withTables)
{
    if (!source || !target || source == target)
        return;
    if (!outer)
        outer = target;
    if (withTables)
        CopyTables(outer, source, target);
    // Everything is rebuilt by name through the Add methods. Copied AND entries go in as they
    // stand, and since AddCondition adds no AND after an AND, [A, AND, B] is copied unchanged. A
    // comparison whose side was detached has no name, so its copy is refused and left out.
    for (const auto &a : source->m_attributes)
        copyItems(outer, *a, *target->AddAttribute(a->Name(), a->ConditionOnly()));
    for (const auto &v : source->m_values)
        copyItems(outer, *v, *target->AddValue(v->Name()));
    auto nameOf = [](const CStmtAttribute *a) { return a ? a->Name() : QString(); };
    for (const auto &c : source->m_conditions) {
        CStmtCondition *copy =
            target->AddCondition(nameOf(c->m_left), StmtOperator::Text(c->m_operator),
                                 nameOf(c->m_right), c->m_kind, c->m_fixed);
        if (copy)
            copy->SetTypedPattern(c->m_typedPattern);
    }
    for (const auto &p : source->m_setPairs)
        target->AddSetPair(nameOf(p->m_left), nameOf(p->m_right));
    for (const CStmtSort &s : source->m_sorts)
        if (target->AddSort(s.Attribute->Name(), s.Descending))
            target->m_sorts.back().Collation = s.Collation;
    for (const CStmtAttribute *g : source->m_groups)
        target->AddGroup(g->Name());
    // The UNION tail is copied in full under the same outer statement and keeps its ALL flag.
    if (source->m_next)
        target->AddUnion(source->m_next->Copy(outer, true, true), source->m_next->m_unionAll);
}

void CStmt::Clear()
{
    // Same order as the destructor. The parameter list is emptied too, and the owners are marked
    // dirty.
    m_conditions.clear();
    m_setPairs.clear();
    m_sorts.clear();
    m_groups.clear();
    m_attributes.clear();
    m_values.clear();
    m_table.reset();
    m_next.reset();
    m_params.Clear();
    markParamsDirty();
}

void CStmt::ClearConditions(bool all)
{
    // all=true removes every condition, and false keeps the fixed ones. SET pairs are always
    // cleared.
    std::erase_if(m_conditions, [all](const auto &c) { return all || !c->m_fixed; });
    m_setPairs.clear();

    // A condition-only attribute that a remaining condition, sort or group entry still uses
    // stays, so that no entry is left pointing at a removed attribute.
    std::vector<const CStmtAttribute *> used;
    for (const auto &c : m_conditions) {
        used.push_back(c->m_left);
        used.push_back(c->m_right);
    }
    for (const CStmtSort &s : m_sorts)
        used.push_back(s.Attribute);
    for (const CStmtAttribute *g : m_groups)
        used.push_back(g);
    // An attribute is removed only if it is condition-only, not fixed (unless all is set) and
    // unused. Null sides in used match no attribute.
    std::erase_if(m_attributes, [all, &used](const auto &a) {
        if (!a->ConditionOnly() || (!all && a->Fixed()))
            return false;
        return std::find(used.begin(), used.end(), a.get()) == used.end();
    });
    markParamsDirty();
}

void CStmt::ClearSort()
{
    // Parameters are unaffected, so the cache stays valid.
    m_sorts.clear();
}

// --- Aliases -------------------------------------------------------------------------------

bool CStmt::findAttributeTableAlias(const QString &name, QString &alias) const
{
    for (const auto *list : {&m_attributes, &m_values}) {
        for (const auto &a : *list) {
            // Exact comparison, unlike FindAttribute's NameFold match. An attribute of one item
            // yields that item's alias. With several items it is still found, but the alias is
            // empty.
            if (a->Name() != name)
                continue;
            alias = a->ItemCount() == 1 ? a->Item(0)->TableAlias() : QString();
            return true;
        }
    }
    if (!m_table)
        return false;
    // Only a joined sub-statement that really has the attribute answers for it; its own main
    // alias is no answer.
    std::vector<CStmtTable *> tables;
    collectTables(m_table.get(), tables);
    // Index 0 is the main table, so only joined tables are asked here.
    for (size_t i = 1; i < tables.size(); ++i) {
        const CStmtTable *t = tables[i];
        QString inner;
        if (t->SubStmt() && t->SubStmt()->findAttributeTableAlias(name, inner) &&
            !inner.isEmpty()) {
            alias = t->Alias();
            return true;
        }
    }
    return false;
}

QString CStmt::GetAttributeTableAlias(const QString &name) const
{
    QString alias;
    // Not found falls back to the main table's alias. Found with an empty alias returns empty.
    if (findAttributeTableAlias(name, alias))
        return alias;
    return m_table ? m_table->Alias() : QString();
}

void CStmt::RenameTableAlias(const QString &oldAlias, const QString &newAlias)
{
    // Only items of m_attributes are renamed; value items keep their aliases.
    for (const auto &a : m_attributes) {
        for (const auto &item : a->Items()) {
            if (item->TableAlias() == oldAlias)
                item->SetTableAlias(newAlias);
        }
    }
}

QStringList CStmt::GetTableNames() const
{
    QStringList names;
    if (!m_table)
        return names;
    std::vector<CStmtTable *> tables;
    collectTables(m_table.get(), tables);
    // The main alias is listed only when it is not empty. Joined aliases always follow, in
    // depth-first order.
    if (!m_table->Alias().isEmpty())
        names << m_table->Alias();
    for (size_t i = 1; i < tables.size(); ++i)
        names << tables[i]->Alias();
    return names;
}

bool CStmt::HasFixedConditions() const
{
    // True when any condition is fixed, AND entries included.
    return std::any_of(m_conditions.begin(), m_conditions.end(),
                       [](const auto &c) { return c->m_fixed; });
}

bool CStmt::HasVisibleAttributes() const
{
    return std::any_of(m_attributes.begin(), m_attributes.end(),
                       [](const auto &a) { return !a->ConditionOnly(); });
}

bool CStmt::HasAggregates() const
{
    // Only visible attributes count, so an aggregate in a condition-only attribute does not.
    return std::any_of(m_attributes.begin(), m_attributes.end(),
                       [](const auto &a) { return !a->ConditionOnly() && a->HasAggregate(); });
}
