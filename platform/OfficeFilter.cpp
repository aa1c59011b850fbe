/*
 * Turns a filter text into a tree of And, Or and Condition nodes once, then tests items against
 * that tree. Parser reads the text by recursive descent: parseOr calls parseAnd, which calls
 * parsePrimary, so AND binds closer than OR, and a parenthesis starts again at parseOr. Each
 * condition's name is resolved to the spelling items answer to, and a date property's value is
 * parsed when the filter is built. Any syntax error throws VxError from the constructor, so an
 * OfficeFilter holds either a complete tree or, for blank text, no tree at all.
 */
#include "OfficeFilter.h"

#include "OfficeStore.h"
#include "VxError.h"

#include <QDateTime>
#include <QVariant>

#include <utility>
#include <vector>

namespace {

// Exact, case-sensitive comparison; it is only given the spelling returned by knownProperty.
bool isDateProperty(const QString &name)
{
    return name == QLatin1String("ReceivedTime") || name == QLatin1String("SentOn") ||
           name == QLatin1String("Birthday");
}

// The property's spelling as the items answer to it; empty when no item knows it.
QString knownProperty(const QString &name)
{
    // Built once, on the first call: the mail properties, then each contact field name not yet
    // listed, so "Body", which both kinds know, appears only once.
    static const QStringList names = [] {
        QStringList list{QStringLiteral("ReceivedTime"), QStringLiteral("SentOn"),
                         QStringLiteral("SenderName"),   QStringLiteral("SenderEmailAddress"),
                         QStringLiteral("To"),           QStringLiteral("Subject"),
                         QStringLiteral("Body"),         QStringLiteral("Birthday")};
        for (ContactField field : AllContactFields()) {
            if (!list.contains(ContactFieldName(field)))
                list.append(ContactFieldName(field));
        }
        return list;
    }();
    // The first case-insensitive match wins and the list's own spelling is returned, e.g.
    // "lastname" gives "LastName", because FilterValue compares names exactly.
    for (const QString &known : names) {
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    }
    return QString();
}

QDateTime parseDateValue(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yyyy hh:mm", "dd.MM.yyyy hh:mm:ss",
                               "d.M.yyyy H:mm", "d.M.yyyy H:mm:ss"}) {
        const QString f = QLatin1String(format);
        // A format without a time part is read as a QDate and set to 00:00, so a day value
        // compares as the start of that day.
        if (!f.contains(QLatin1Char(':'))) {
            const QDate date = QDate::fromString(t, f);
            if (date.isValid())
                return QDateTime(date, QTime(0, 0));
            continue;
        }
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

} // namespace

// And and Or use only children; a Condition uses property, op, text and date. A valid date marks a
// date property and makes matches compare times instead of text.
struct OfficeFilter::Node
{
    enum class Kind { And, Or, Condition } kind = Kind::Condition;
    std::vector<std::unique_ptr<Node>> children;
    QString property;
    // A type of the node's own rather than of the anonymous namespace: where a batch of the
    // library includes this file, a member of such a type would warn (-Wsubobject-linkage).
    enum class Op { Equal, Less, Greater };
    Op op = Op::Equal;
    QString text;
    QDateTime date; // for date properties

    // And stops at the first child that fails and Or at the first that matches.
    bool matches(const OfficeItem &item) const
    {
        switch (kind) {
        case Kind::And:
            for (const auto &c : children) {
                if (!c->matches(item))
                    return false;
            }
            return true;
        case Kind::Or:
            for (const auto &c : children) {
                if (c->matches(item))
                    return true;
            }
            return false;
        case Kind::Condition:
            break;
        }
        const QVariant value = item.FilterValue(property);
        // An item without the property (a contact asked for "SenderName") fails the condition
        // whatever the operator.
        if (!value.isValid())
            return false;
        int cmp = 0;
        if (date.isValid()) {
            const QDateTime v = value.toDateTime();
            if (!v.isValid())
                return false;
            cmp = v < date ? -1 : (v > date ? 1 : 0);
        } else {
            // Text order is lexical and ignores case, so for Less "10" comes before "9".
            cmp = value.toString().compare(text, Qt::CaseInsensitive);
        }
        switch (op) {
        case Op::Equal:
            return cmp == 0;
        case Op::Less:
            return cmp < 0;
        case Op::Greater:
            return cmp > 0;
        }
        return false;
    }
};

namespace {

// Keeps only a reference to the text and a position; it must not outlive the string it reads.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::unique_ptr<OfficeFilter::Node> parse()
    {
        skipBlanks();
        // Blank text gives no tree, which Matches takes as matching every item.
        if (m_pos >= m_text.size())
            return nullptr;
        auto node = parseOr();
        skipBlanks();
        // Anything left after the whole expression, such as a stray ")", is an error.
        if (m_pos < m_text.size())
            fail(QStringLiteral("„AND“, „OR“ oder das Ende"));
        return node;
    }

private:
    using NodePtr = std::unique_ptr<OfficeFilter::Node>;
    using Kind = OfficeFilter::Node::Kind;

    NodePtr parseOr()
    {
        return parseList(Kind::Or, QStringLiteral("OR"), [this] { return parseAnd(); });
    }
    NodePtr parseAnd()
    {
        return parseList(Kind::And, QStringLiteral("AND"), [this] { return parsePrimary(); });
    }

    // Without the keyword after the first operand, that operand is returned as is. "a AND b AND c"
    // becomes one And node with three children rather than nested pairs.
    template <typename Next> NodePtr parseList(Kind kind, const QString &keyword, Next next)
    {
        NodePtr first = next();
        if (!atKeyword(keyword))
            return first;
        auto list = std::make_unique<OfficeFilter::Node>();
        list->kind = kind;
        list->children.push_back(std::move(first));
        while (atKeyword(keyword)) {
            // atKeyword has already skipped the blanks, so m_pos stands on the keyword.
            m_pos += keyword.size();
            list->children.push_back(next());
        }
        return list;
    }

    NodePtr parsePrimary()
    {
        skipBlanks();
        // A group adds no node of its own; the inner expression's node is returned.
        if (peek() == u'(') {
            ++m_pos;
            NodePtr inner = parseOr();
            skipBlanks();
            expect(u')');
            return inner;
        }
        return parseCondition();
    }

    NodePtr parseCondition()
    {
        skipBlanks();
        expect(u'[');
        // The name ends at the first "]" and is trimmed, so "[ Subject ]" is accepted.
        const qsizetype close = m_text.indexOf(u']', m_pos);
        if (close < 0)
            fail(QStringLiteral("„]“"));
        const QString name = m_text.mid(m_pos, close - m_pos).trimmed();
        const QString property = knownProperty(name);
        if (property.isEmpty()) {
            throw VxError(QStringLiteral("Der Filter „%1“ nennt die unbekannte Eigenschaft „%2“.")
                              .arg(m_text, name));
        }
        m_pos = close + 1;
        skipBlanks();
        auto node = std::make_unique<OfficeFilter::Node>();
        node->property = property;
        // At the end of the text peek gives a null QChar and falls to the error. Only one
        // character is read as the operator: "<=" takes "<", then parseQuoted finds "=" instead of
        // an apostrophe and fails.
        switch (peek().unicode()) {
        case '=':
            node->op = OfficeFilter::Node::Op::Equal;
            break;
        case '<':
            node->op = OfficeFilter::Node::Op::Less;
            break;
        case '>':
            node->op = OfficeFilter::Node::Op::Greater;
            break;
        default:
            fail(QStringLiteral("„=“, „<“ oder „>“"));
        }
        ++m_pos;
        skipBlanks();
        node->text = parseQuoted();
        // A date value is checked here, so a bad date fails when the filter is built rather than
        // while items are tested.
        if (isDateProperty(property)) {
            node->date = parseDateValue(node->text);
            if (!node->date.isValid()) {
                throw VxError(QStringLiteral("Der Filter „%1“ vergleicht „%2“ mit „%3“, das "
                                             "kein Datum ist.")
                                  .arg(m_text, property, node->text));
            }
        }
        return node;
    }

    // 'text' with '' standing for one apostrophe. An apostrophe that is not doubled ends the
    // value, so an unquoted O'Neill leaves "Neill'" behind, which the caller rejects.
    QString parseQuoted()
    {
        expect(u'\'');
        QString value;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c != u'\'') {
                value += c;
                continue;
            }
            // A doubled apostrophe adds one apostrophe and reading goes on.
            if (peek() == u'\'') {
                value += c;
                ++m_pos;
                continue;
            }
            return value;
        }
        // Reached only when the text ends before a closing apostrophe.
        fail(QStringLiteral("das schließende Hochkomma"));
    }

    // Leaves the position after any blanks but does not consume the keyword. Requiring a blank,
    // "(" or "[" after it keeps a word such as "ORDER" from being read as OR.
    bool atKeyword(const QString &keyword)
    {
        skipBlanks();
        if (m_text.mid(m_pos, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = m_pos + keyword.size();
        if (after >= m_text.size())
            return false; // a keyword needs something after it
        const QChar next = m_text.at(after);
        return next.isSpace() || next == u'(' || next == u'[';
    }

    // A null QChar past the end, so comparisons with it simply fail.
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    void expect(QChar c)
    {
        if (peek() != c)
            fail(QStringLiteral("„%1“").arg(c));
        ++m_pos;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // The message gives the 1-based position and up to 20 characters from there, or "das Ende".
    [[noreturn]] void fail(const QString &expected) const
    {
        const QString found = m_pos < m_text.size()
                                  ? QStringLiteral("„%1“").arg(m_text.mid(m_pos, 20))
                                  : QStringLiteral("das Ende");
        throw VxError(QStringLiteral("Der Filter „%1“ ist ungültig: an Stelle %2 wird %3 "
                                     "erwartet, nicht %4.")
                          .arg(m_text)
                          .arg(m_pos + 1)
                          .arg(expected, found));
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

// The Parser temporary lives until the end of this full expression, so its reference to text stays
// valid while parsing.
OfficeFilter::OfficeFilter(const QString &text) : m_root(Parser(text).parse()) {}

// Defined here, where Node is complete, because destroying the unique_ptr<Node> needs its full
// type.
OfficeFilter::~OfficeFilter() = default;
OfficeFilter::OfficeFilter(OfficeFilter &&) noexcept = default;
OfficeFilter &OfficeFilter::operator=(OfficeFilter &&) noexcept = default;

bool OfficeFilter::Matches(const OfficeItem &item) const
{
    return !m_root || m_root->matches(item);
}

bool OfficeFilter::IsEmpty() const
{
    return !m_root;
}

// "O'Neill" becomes "'O''Neill'", which parseQuoted reads back as the original.
QString OfficeFilterQuote(const QString &value)
{
    return QLatin1Char('\'') + QString(value).replace(u'\'', QStringLiteral("''")) +
           QLatin1Char('\'');
}
