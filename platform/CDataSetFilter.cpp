/*
 * Compiles a filter expression into a flat vector of nodes and tests rows of Variants against it.
 * FilterParser keeps one token of lookahead and parses by recursive descent through OR, AND,
 * NOT/parentheses and comparisons. It appends each node to the output filter's m_nodes and stores
 * the root index in m_root. Field names are turned into column indexes through the caller's
 * Resolver, and literals are converted once, at compile time, to the value class they are compared
 * in. Matches then walks the nodes from m_root, reading row[index] for fields; parse errors throw
 * VxError carrying the expression and a 1-based position.
 */
#include "CDataSetFilter.h"

#include "FormatSettings.h"
#include "VxError.h"

#include <QDateTime>

using Node = CDataSetFilter::Node;
using ValueClass = CDataSetFilter::ValueClass;
using CompareOp = CDataSetFilter::CompareOp;

namespace {

// Numeric types are checked before the switch, Date and TimeStamp-like types get their own
// classes, and every other type, text included, falls back to Text.
ValueClass classOfType(CFieldType t)
{
    if (FieldTypes::isNumeric(t))
        return ValueClass::Number;
    switch (t) {
    case CFieldType::Date:
        return ValueClass::Date;
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        return ValueClass::DateTime;
    case CFieldType::Time:
        return ValueClass::Time;
    case CFieldType::Boolean:
        return ValueClass::Bool;
    case CFieldType::Blob:
        return ValueClass::Bytes;
    default:
        return ValueClass::Text;
    }
}

// Needs only operator<, so it serves QDate, QTime, QDateTime and QByteArray alike; for example
// threeWay(3, 5) gives -1 and threeWay(5, 5) gives 0.
template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// -2: the two values cannot be compared.
int compareNumbers(const Variant &a, const Variant &b)
{
    // Bool counts as numeric here so a Bool value can still be ordered against a number in the
    // Number class.
    const auto numeric = [](const Variant &v) {
        return Var::isNumeric(v) || v.metaType().id() == QMetaType::Bool;
    };
    if (!numeric(a) || !numeric(b))
        return -2;
    // Two integers compare exactly as 64-bit values; if neither side is floating both go through
    // Var::toMoney, and only when a float is involved do both become double, with Bool read as 0
    // or 1, e.g. 2 against 2.5 gives 2.0 < 2.5, so -1.
    if (Var::isInteger(a) && Var::isInteger(b))
        return threeWay(a.toLongLong(), b.toLongLong());
    const auto isFloat = [](const Variant &v) {
        return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
    };
    if (!isFloat(a) && !isFloat(b))
        return threeWay(Var::toMoney(a), Var::toMoney(b));
    const double x = a.metaType().id() == QMetaType::Bool ? double(a.toBool()) : Var::toDouble(a);
    const double y = b.metaType().id() == QMetaType::Bool ? double(b.toBool()) : Var::toDouble(b);
    return threeWay(x, y);
}

// Text values pass through unchanged; any other type is compared by its Var::toDisplayText string.
QString textOf(const Variant &v)
{
    return Var::isText(v) ? v.toString() : Var::toDisplayText(v);
}

// Only QDateTime and QDate (taken as midnight) are accepted; any other type yields an invalid
// QDateTime, which compareValues turns into -2.
QDateTime dateTimeOf(const Variant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default:
        return QDateTime();
    }
}

// Returns -1, 0 or 1, or -2 when either side has no usable value for cls; cs affects only the Text
// class, and the Date class compares just the date part of each value.
int compareValues(const Variant &a, const Variant &b, ValueClass cls, Qt::CaseSensitivity cs)
{
    switch (cls) {
    case ValueClass::Number:
        return compareNumbers(a, b);
    case ValueClass::Text: {
        // QString::compare may return any negative or positive number, so it is clamped; an
        // unclamped -2 would be mistaken for the not-comparable result.
        const int c = QString::compare(textOf(a), textOf(b), cs);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueClass::Date: {
        const QDate x = dateTimeOf(a).date(), y = dateTimeOf(b).date();
        if (!x.isValid() || !y.isValid())
            return -2;
        return threeWay(x, y);
    }
    case ValueClass::DateTime: {
        const QDateTime x = dateTimeOf(a), y = dateTimeOf(b);
        if (!x.isValid() || !y.isValid())
            return -2;
        return threeWay(x, y);
    }
    case ValueClass::Time: {
        // A QDateTime contributes its time of day, so a DateTime value can be compared in the Time
        // class; other types go through toTime.
        const QTime x =
            a.metaType().id() == QMetaType::QDateTime ? a.toDateTime().time() : a.toTime();
        const QTime y =
            b.metaType().id() == QMetaType::QDateTime ? b.toDateTime().time() : b.toTime();
        if (!x.isValid() || !y.isValid())
            return -2;
        return threeWay(x, y);
    }
    case ValueClass::Bool: {
        // A non-Bool value counts as true when it is nonzero as a double, so false orders before
        // true as 0 before 1.
        const auto boolOf = [](const Variant &v) {
            return v.metaType().id() == QMetaType::Bool ? v.toBool() : Var::toDouble(v) != 0.0;
        };
        return threeWay(int(boolOf(a)), int(boolOf(b)));
    }
    case ValueClass::Bytes:
        return threeWay(a.toByteArray(), b.toByteArray());
    }
    // Reached only for a cls value outside the listed enumerators.
    return -2;
}

// Turns a three-way result into the truth of op; at match time Compare rejects a -2 result before
// calling this.
bool holds(CompareOp op, int c)
{
    switch (op) {
    case CompareOp::Eq:
        return c == 0;
    case CompareOp::Ne:
        return c != 0;
    case CompareOp::Lt:
        return c < 0;
    case CompareOp::Gt:
        return c > 0;
    case CompareOp::Le:
        return c <= 0;
    case CompareOp::Ge:
        return c >= 0;
    }
    return false;
}

// Reverses the ordering operators so that 5 < x can be stored as x > 5 with the field first; Eq
// and Ne are symmetric and come back unchanged.
CompareOp mirrored(CompareOp op)
{
    switch (op) {
    case CompareOp::Lt:
        return CompareOp::Gt;
    case CompareOp::Gt:
        return CompareOp::Lt;
    case CompareOp::Le:
        return CompareOp::Ge;
    case CompareOp::Ge:
        return CompareOp::Le;
    default:
        return op;
    }
}

} // namespace

// Recursive-descent parser producing the node list of a CDataSetFilter.
class FilterParser
{
    // The tokens are the parser's own types rather than of the anonymous namespace: where a
    // batch of the library includes this file, a member of such a type would warn
    // (-Wsubobject-linkage).
    enum class Tok : quint8 {
        End,
        Ident,  // field name
        String, // 'text'
        Number,
        LParen,
        RParen,
        Op,
        And,
        Or,
        Not,
        Null,
        Is,
        True,
        False,
    };

    // pos is the offset of the token's first character and is used for error positions; op matters
    // only for Op tokens, and text holds the unquoted content for strings and bracketed names.
    struct Token
    {
        Tok kind = Tok::End;
        QString text;
        CompareOp op = CompareOp::Eq;
        qsizetype pos = 0;
    };

public:
    // Only references are stored, so the text, resolver and output filter must outlive the parser;
    // Compile keeps all three alive for the call to Run.
    FilterParser(const QString &text, const CDataSetFilter::Resolver &resolve,
                 CFilterOptions options, CDataSetFilter &out)
        : m_text(text), m_resolve(resolve), m_options(options), m_out(out)
    {
    }

    // Loads the first lookahead token, parses the whole input at the OR level and rejects anything
    // left over, e.g. a = 1) fails at the ')'.
    void Run()
    {
        Advance();
        m_out.m_root = ParseOr();
        if (m_tok.kind != Tok::End)
            Fail(m_tok.pos, QStringLiteral("unerwartetes '%1'").arg(m_tok.text));
    }

private:
    // field is set only for an identifier that resolved; an empty field marks the operand as a
    // literal whose token is converted later.
    struct Side
    {
        Token token;
        std::optional<CDataSetFilter::FieldRef> field;
    };

    [[noreturn]] void Fail(qsizetype pos, const QString &reason) const
    {
        // pos + 1 makes the reported position 1-based.
        throw VxError(QStringLiteral("Ungültiger Filterausdruck \"%1\" an Position %2: %3.")
                          .arg(m_text)
                          .arg(pos + 1)
                          .arg(reason));
    }

    void Advance() { m_tok = Lex(); }

    // Skips whitespace and then classifies by the first character; at the end of input it returns
    // an End token whose pos is the text length.
    Token Lex()
    {
        const QString &s = m_text;
        while (m_pos < s.size() && s[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.pos = m_pos;
        if (m_pos >= s.size())
            return t;
        const QChar c = s[m_pos];
        if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            t.text = c;
            ++m_pos;
            return t;
        }
        // Strings are single-quoted with a doubled quote as escape, so 'it''s' yields it's; an
        // unterminated string is reported at its opening quote.
        if (c == u'\'') {
            t.kind = Tok::String;
            ++m_pos;
            for (;;) {
                if (m_pos >= s.size())
                    Fail(t.pos, QStringLiteral("Text ohne schließendes Hochkomma"));
                if (s[m_pos] == u'\'') {
                    if (m_pos + 1 < s.size() && s[m_pos + 1] == u'\'') {
                        t.text += u'\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                t.text += s[m_pos++];
            }
            return t;
        }
        // Field names may be enclosed in brackets or double quotes; there is no escape, the name
        // ends at the first closing character, so [a b] gives the name a b.
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            const qsizetype end = s.indexOf(close, m_pos + 1);
            if (end < 0)
                Fail(t.pos, QStringLiteral("Feldname ohne schließendes '%1'").arg(close));
            t.kind = Tok::Ident;
            t.text = s.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return t;
        }
        // A sign belongs to a number only when a digit follows at once, so -5 is a Number while a
        // lone - reaches the operator check and fails as an unexpected character.
        const bool signedNumber =
            (c == u'-' || c == u'+') && m_pos + 1 < s.size() && s[m_pos + 1].isDigit();
        if (c.isDigit() || signedNumber) {
            qsizetype e = m_pos + 1;
            while (e < s.size() && s[e].isDigit())
                ++e;
            // At most one fractional part is taken; a letter, underscore or second dot right after
            // the digits is rejected, so 1.2.3 fails at the second dot and 12abc at the a.
            if (e < s.size() && s[e] == u'.') {
                ++e;
                while (e < s.size() && s[e].isDigit())
                    ++e;
            }
            if (e < s.size() && (s[e].isLetter() || s[e] == u'_' || s[e] == u'.'))
                Fail(e, QStringLiteral("ungültige Zahl"));
            t.kind = Tok::Number;
            t.text = s.mid(m_pos, e - m_pos);
            m_pos = e;
            return t;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype e = m_pos + 1;
            while (e < s.size() && (s[e].isLetterOrNumber() || s[e] == u'_'))
                ++e;
            t.text = s.mid(m_pos, e - m_pos);
            m_pos = e;
            // Keywords match case-insensitively through toUpper; any other word is a field name,
            // so a field named like a keyword has to be written in brackets or quotes.
            const QString k = t.text.toUpper();
            t.kind = k == u"AND"     ? Tok::And
                     : k == u"OR"    ? Tok::Or
                     : k == u"NOT"   ? Tok::Not
                     : k == u"NULL"  ? Tok::Null
                     : k == u"IS"    ? Tok::Is
                     : k == u"TRUE"  ? Tok::True
                     : k == u"FALSE" ? Tok::False
                                     : Tok::Ident;
            return t;
        }
        const auto two = s.mid(m_pos, 2);
        t.kind = Tok::Op;
        // Two-character operators are tested first so <= is not read as < followed by =; != is
        // accepted as a second spelling of <>.
        if (two == u"<>" || two == u"!=") {
            t.op = CompareOp::Ne;
        } else if (two == u"<=") {
            t.op = CompareOp::Le;
        } else if (two == u">=") {
            t.op = CompareOp::Ge;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            t.op = c == u'=' ? CompareOp::Eq : (c == u'<' ? CompareOp::Lt : CompareOp::Gt);
            t.text = c;
            ++m_pos;
            return t;
        } else {
            Fail(t.pos, QStringLiteral("unerwartetes Zeichen '%1'").arg(c));
        }
        t.text = two;
        m_pos += 2;
        return t;
    }

    // Each node is appended after its children have been parsed, so a parent's left and right
    // indexes are always lower than its own.
    int Add(Node n)
    {
        m_out.m_nodes.push_back(std::move(n));
        return int(m_out.m_nodes.size() - 1);
    }

    // OR binds looser than AND, and both levels loop to associate to the left: a OR b OR c builds
    // Or(Or(a, b), c).
    int ParseOr()
    {
        int left = ParseAnd();
        while (m_tok.kind == Tok::Or) {
            Advance();
            Node n;
            n.kind = Node::Kind::Or;
            n.left = left;
            n.right = ParseAnd();
            left = Add(std::move(n));
        }
        return left;
    }

    int ParseAnd()
    {
        int left = ParseFactor();
        while (m_tok.kind == Tok::And) {
            Advance();
            Node n;
            n.kind = Node::Kind::And;
            n.left = left;
            n.right = ParseFactor();
            left = Add(std::move(n));
        }
        return left;
    }

    int ParseFactor()
    {
        // NOT applies only to the next factor, so NOT a = 1 AND b = 2 means (NOT a = 1) AND b = 2.
        if (m_tok.kind == Tok::Not) {
            Advance();
            Node n;
            n.kind = Node::Kind::Not;
            n.left = ParseFactor();
            return Add(std::move(n));
        }
        // Parentheses add no node and just return the inner index; when input ends before the ')',
        // the error points at the opening parenthesis instead.
        if (m_tok.kind == Tok::LParen) {
            const qsizetype open = m_tok.pos;
            Advance();
            const int inner = ParseOr();
            if (m_tok.kind != Tok::RParen)
                Fail(m_tok.kind == Tok::End ? open : m_tok.pos,
                     QStringLiteral("schließende Klammer fehlt"));
            Advance();
            return inner;
        }
        return ParseComparison();
    }

    // Identifiers must resolve or parsing fails; literals stay as raw tokens until the comparison
    // knows which value class to convert them to.
    Side ParseOperand()
    {
        Side side;
        side.token = m_tok;
        switch (m_tok.kind) {
        case Tok::Ident:
            side.field = m_resolve(m_tok.text);
            if (!side.field)
                Fail(m_tok.pos, QStringLiteral("unbekanntes Feld '%1'").arg(m_tok.text));
            break;
        case Tok::String:
        case Tok::Number:
        case Tok::Null:
        case Tok::True:
        case Tok::False:
            break;
        case Tok::End:
            Fail(m_tok.pos, QStringLiteral("unerwartetes Ende des Ausdrucks"));
        default:
            Fail(m_tok.pos,
                 QStringLiteral("Feldname oder Wert erwartet statt '%1'").arg(m_tok.text));
        }
        Advance();
        return side;
    }

    // Accepts x IS NULL, x IS NOT NULL and x op y; NULL may appear only with = or <>, NULL = NULL
    // folds to true, NULL <> NULL to false, and field = NULL becomes an IsNull test.
    int ParseComparison()
    {
        const Side a = ParseOperand();
        if (m_tok.kind == Tok::Is) {
            Advance();
            bool negated = false;
            if (m_tok.kind == Tok::Not) {
                negated = true;
                Advance();
            }
            if (m_tok.kind != Tok::Null)
                Fail(m_tok.pos, QStringLiteral("NULL erwartet"));
            Advance();
            return NullTest(a, negated);
        }
        if (m_tok.kind != Tok::Op)
            Fail(m_tok.pos,
                 m_tok.kind == Tok::End
                     ? QStringLiteral("Vergleichsoperator fehlt am Ende")
                     : QStringLiteral("Vergleichsoperator erwartet statt '%1'").arg(m_tok.text));
        const Token opTok = m_tok;
        Advance();
        const Side b = ParseOperand();

        const bool aNull = a.token.kind == Tok::Null, bNull = b.token.kind == Tok::Null;
        if (aNull || bNull) {
            if (opTok.op != CompareOp::Eq && opTok.op != CompareOp::Ne)
                Fail(opTok.pos, QStringLiteral("NULL kann nur mit = oder <> verglichen werden"));
            if (aNull && bNull) {
                Node n;
                n.kind = Node::Kind::Constant;
                n.constant = opTok.op == CompareOp::Eq;
                return Add(std::move(n));
            }
            return NullTest(aNull ? b : a, opTok.op == CompareOp::Ne);
        }
        return Comparison(a, opTok, b);
    }

    // For a field the node is IsNull or IsNotNull, which Eval decides with Var::isNullOrEmpty, so
    // an empty value also counts as null.
    int NullTest(const Side &s, bool negated)
    {
        Node n;
        if (!s.field) {
            // A literal is never Null.
            n.kind = Node::Kind::Constant;
            n.constant = negated;
            return Add(std::move(n));
        }
        n.kind = negated ? Node::Kind::IsNotNull : Node::Kind::IsNull;
        n.a.field = s.field->index;
        NoteField(*s.field);
        return Add(std::move(n));
    }

    // Each path that stores a field index calls this, so m_usesCalculated ends up true when any
    // referenced field is calculated.
    void NoteField(const CDataSetFilter::FieldRef &f)
    {
        if (f.calculated)
            m_out.m_usesCalculated = true;
    }

    // The class a literal suggests on its own: Number for numbers, Bool for TRUE and FALSE, Text
    // otherwise; NULL never gets here because ParseComparison handles it first.
    static ValueClass LiteralClass(const Token &t)
    {
        switch (t.kind) {
        case Tok::Number:
            return ValueClass::Number;
        case Tok::True:
        case Tok::False:
            return ValueClass::Bool;
        default:
            return ValueClass::Text;
        }
    }

    // Converts a literal token into a Variant of cls or fails at the token's position; passing a
    // non-null prefix allows a trailing * to request prefix matching.
    Variant Literal(const Token &t, ValueClass cls, bool *prefix) const
    {
        const CFormatSettings &fs = CFormatSettings::german();
        const QString &text = t.text;
        const bool isBool = t.kind == Tok::True || t.kind == Tok::False;
        switch (cls) {
        case ValueClass::Number: {
            if (isBool)
                return Variant(qint64(t.kind == Tok::True ? 1 : 0));
            const QString s = text.trimmed();
            bool ok = false;
            const qint64 i = s.toLongLong(&ok);
            if (ok)
                return Variant(i);
            QString plain = s.startsWith(u'+') ? s.mid(1) : s;
            if (auto m = Money::fromString(plain); m && plain.size() < 20) {
                const qsizetype point = plain.indexOf(u'.');
                if (point < 0 || plain.size() - point - 1 <= Money::Places)
                    return Var::fromMoney(*m);
            }
            const double d = s.toDouble(&ok);
            if (ok)
                return Variant(d);
            if (auto g = fs.parseFloat(s))
                return Variant(*g);
            Fail(t.pos, QStringLiteral("'%1' ist keine gültige Zahl").arg(text));
        }
        case ValueClass::Text:
            if (isBool)
                Fail(t.pos, QStringLiteral("%1 kann nicht mit einem Text verglichen werden")
                                .arg(text.toUpper()));
            // A quoted string ending in * becomes a prefix test unless NoPartialCompare is set:
            // 'Ab*' stores Ab and sets *prefix; a number compared as text stays its literal
            // spelling.
            if (prefix && t.kind == Tok::String && !(m_options & CFilterOption::NoPartialCompare) &&
                text.endsWith(u'*')) {
                *prefix = true;
                return Variant(text.left(text.size() - 1));
            }
            return Variant(text);
        case ValueClass::Date:
        case ValueClass::DateTime:
        case ValueClass::Time: {
            // Date and time literals must be quoted strings; they are parsed by
            // FieldTypes::convert into the matching field type, and a thrown VxError or a null
            // result both end in the same parse error.
            if (t.kind != Tok::String)
                Fail(t.pos, QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
            const CFieldType type = cls == ValueClass::Date       ? CFieldType::Date
                                    : cls == ValueClass::DateTime ? CFieldType::DateTime
                                                                  : CFieldType::Time;
            try {
                const Variant v = FieldTypes::convert(Variant(text), type, QString());
                if (!Var::isNull(v))
                    return v;
            } catch (const VxError &) {
            }
            Fail(t.pos, cls == ValueClass::Time
                            ? QStringLiteral("'%1' ist keine gültige Uhrzeit").arg(text)
                            : QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
        }
        case ValueClass::Bool:
            // TRUE and FALSE map directly; strings and numbers are left to FieldTypes::convert for
            // the Boolean type.
            if (isBool)
                return Variant(t.kind == Tok::True);
            try {
                const Variant v =
                    FieldTypes::convert(t.kind == Tok::Number ? Variant(text) : Variant(text),
                                        CFieldType::Boolean, QString());
                if (!Var::isNull(v))
                    return v;
            } catch (const VxError &) {
            }
            Fail(t.pos, QStringLiteral("'%1' ist kein gültiger Wahrheitswert").arg(text));
        case ValueClass::Bytes:
            // Byte fields are compared against the UTF-8 encoding of the literal text.
            return Variant(text.toUtf8());
        }
        return Variant();
    }

    // Identical classes stay as they are, Date with DateTime meet as DateTime, and Number with
    // Bool meet as Bool; every other pair is incompatible.
    static bool Compatible(ValueClass a, ValueClass b, ValueClass *out)
    {
        if (a == b) {
            *out = a;
            return true;
        }
        const auto isDate = [](ValueClass c) {
            return c == ValueClass::Date || c == ValueClass::DateTime;
        };
        if (isDate(a) && isDate(b)) {
            *out = ValueClass::DateTime;
            return true;
        }
        if ((a == ValueClass::Number && b == ValueClass::Bool) ||
            (a == ValueClass::Bool && b == ValueClass::Number)) {
            *out = ValueClass::Bool;
            return true;
        }
        return false;
    }

    int Comparison(const Side &a, const Token &opTok, const Side &b)
    {
        Node n;
        n.kind = Node::Kind::Compare;
        n.op = opTok.op;
        // Two fields need compatible classes, else the error names both fields; nothing is
        // converted here since both values come from the row.
        if (a.field && b.field) {
            NoteField(*a.field);
            NoteField(*b.field);
            if (!Compatible(classOfType(a.field->type), classOfType(b.field->type), &n.cls))
                Fail(opTok.pos, QStringLiteral("die Felder '%1' und '%2' sind nicht vergleichbar")
                                    .arg(a.field->name, b.field->name));
            n.a.field = a.field->index;
            n.b.field = b.field->index;
            return Add(std::move(n));
        }
        if (!a.field && !b.field) {
            // Two literals: decided now.
            ValueClass cls;
            // Incompatible literals fall back to Number if either is a number, else Text, e.g. '5'
            // = 5 parses '5' as 5 and folds to true, while TRUE = 'abc' fails in Literal.
            if (!Compatible(LiteralClass(a.token), LiteralClass(b.token), &cls)) {
                cls = a.token.kind == Tok::Number || b.token.kind == Tok::Number
                          ? ValueClass::Number
                          : ValueClass::Text;
            }
            const Variant x = Literal(a.token, cls, nullptr);
            const Variant y = Literal(b.token, cls, nullptr);
            n.kind = Node::Kind::Constant;
            n.constant = holds(n.op, compareValues(x, y, cls, CaseSensitivity()));
            return Add(std::move(n));
        }
        // Field against literal; the field goes first.
        const Side &f = a.field ? a : b;
        const Side &lit = a.field ? b : a;
        if (!a.field)
            n.op = mirrored(n.op);
        NoteField(*f.field);
        n.cls = classOfType(f.field->type);
        n.a.field = f.field->index;
        const bool partial =
            n.cls == ValueClass::Text && (n.op == CompareOp::Eq || n.op == CompareOp::Ne);
        n.b.literal = Literal(lit.token, n.cls, partial ? &n.prefix : nullptr);
        return Add(std::move(n));
    }

    Qt::CaseSensitivity CaseSensitivity() const
    {
        return (m_options & CFilterOption::CaseInsensitive) ? Qt::CaseInsensitive
                                                            : Qt::CaseSensitive;
    }

    // The four references share the lifetime rule noted at the constructor; m_pos is the next
    // unread character and m_tok the current lookahead.
    const QString &m_text;
    const CDataSetFilter::Resolver &m_resolve;
    CFilterOptions m_options;
    CDataSetFilter &m_out;
    qsizetype m_pos = 0;
    Token m_tok;
};

CDataSetFilter::CDataSetFilter() = default;
CDataSetFilter::~CDataSetFilter() = default;
CDataSetFilter::CDataSetFilter(const CDataSetFilter &) = default;
CDataSetFilter &CDataSetFilter::operator=(const CDataSetFilter &) = default;
CDataSetFilter::CDataSetFilter(CDataSetFilter &&) noexcept = default;
CDataSetFilter &CDataSetFilter::operator=(CDataSetFilter &&) noexcept = default;

// The case option is copied into the filter because Matches runs without the options; a blank or
// whitespace-only expression skips parsing, and parse errors propagate as VxError.
CDataSetFilter CDataSetFilter::Compile(const QString &expression, const Resolver &resolve,
                                       CFilterOptions options)
{
    CDataSetFilter f;
    f.m_caseInsensitive = options.testFlag(CFilterOption::CaseInsensitive);
    if (expression.trimmed().isEmpty())
        return f;
    FilterParser(expression, resolve, options, f).Run();
    return f;
}

bool CDataSetFilter::Matches(const Variant *row) const
{
    // A negative root means there is no expression, so every row matches; otherwise row must hold
    // an entry for every field index the nodes use.
    return m_root < 0 || Eval(m_root, row);
}

bool CDataSetFilter::Eval(int index, const Variant *row) const
{
    // And and Or short-circuit, so the right subtree is not evaluated once the left one decides
    // the result.
    const Node &n = m_nodes[size_t(index)];
    switch (n.kind) {
    case Node::Kind::And:
        return Eval(n.left, row) && Eval(n.right, row);
    case Node::Kind::Or:
        return Eval(n.left, row) || Eval(n.right, row);
    case Node::Kind::Not:
        return !Eval(n.left, row);
    case Node::Kind::IsNull:
        return Var::isNullOrEmpty(row[n.a.field]);
    case Node::Kind::IsNotNull:
        return !Var::isNullOrEmpty(row[n.a.field]);
    case Node::Kind::Constant:
        return n.constant;
    case Node::Kind::Compare:
        return Compare(n, row);
    }
    return false;
}

bool CDataSetFilter::Compare(const Node &n, const Variant *row) const
{
    // A side with a non-negative field index reads the row, otherwise it uses the literal stored
    // at compile time.
    const Variant &x = n.a.field >= 0 ? row[n.a.field] : n.a.literal;
    const Variant &y = n.b.field >= 0 ? row[n.b.field] : n.b.literal;
    // An empty or null side fails every operator, <> included, so x <> 5 does not match rows where
    // x is empty.
    if (Var::isNullOrEmpty(x) || Var::isNullOrEmpty(y))
        return false;
    const Qt::CaseSensitivity cs = m_caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (n.prefix) {
        // For a prefix node, y holds the literal with its * already removed, and <> inverts the
        // result of startsWith.
        const bool starts = textOf(x).startsWith(y.toString(), cs);
        return n.op == CompareOp::Eq ? starts : !starts;
    }
    const int c = compareValues(x, y, n.cls, cs);
    // A -2 result means the values could not be compared and never counts as a match.
    return c != -2 && holds(n.op, c);
}
