/*
 * Wraps one QDomDocument that becomes active through CreateDocument, OpenXml or LoadXml and is
 * then searched, extended and written back. Every parse first measures element depth in a cheap
 * pass and refuses text deeper than MaxDepth before Qt parses it. adopt rewrites a leading XML
 * declaration in double-quoted form. serialize writes the declaration itself, lets Qt write the
 * rest and turns line feeds into CR LF. EncodeAsDeclared then encodes the text in the declared
 * encoding or falls back to UTF-8 with a corrected declaration. Searches walk the tree without
 * recursion and filter elements by attribute conditions.
 */
#include "support/CXmlMgr.h"

#include "VxError.h"
#include "support/Logging.h"

#include <QDomElement>
#include <QDomProcessingInstruction>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>
#include <string_view>

namespace {

const QString kDeclarationTarget = QStringLiteral("xml");

// The pseudo-attributes of an XML declaration. Qt's parser rebuilds the declaration with single
// quotes; we keep and write it in the usual double-quoted form.
struct Declaration
{
    QString version = QStringLiteral("1.0");
    QString encoding;
    QString standalone;
};

// Example: "version='1.0' encoding='UTF-8'" gives version 1.0 and encoding UTF-8; unknown names
// are ignored, and a missing version stays "1.0".
Declaration parseDeclaration(const QString &data)
{
    // name = "value" or name = 'value'
    const QString pattern = QStringLiteral("(\\w+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')");
    static const QRegularExpression re(pattern);
    Declaration decl;
    auto it = re.globalMatch(data);
    while (it.hasNext()) {
        const auto m = it.next();
        // capturedStart tells which quote matched, so an empty "" value is still read from group
        // 2.
        const QString value = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
        const QString name = m.captured(1);
        if (name == QLatin1String("version"))
            decl.version = value;
        else if (name == QLatin1String("encoding"))
            decl.encoding = value;
        else if (name == QLatin1String("standalone"))
            decl.standalone = value;
    }
    return decl;
}

// Always version first, then encoding and standalone; empty ones are left out.
QString renderDeclaration(const Declaration &decl)
{
    QString data = QStringLiteral("version=\"%1\"").arg(decl.version);
    if (!decl.encoding.isEmpty())
        data += QStringLiteral(" encoding=\"%1\"").arg(decl.encoding);
    if (!decl.standalone.isEmpty())
        data += QStringLiteral(" standalone=\"%1\"").arg(decl.standalone);
    return data;
}

// A letter followed by letters, digits, '.', '_' or '-': "windows-1252" passes, "8bit" fails, and
// no quote can break the rendered declaration.
bool isValidEncodingName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
    return re.match(name).hasMatch();
}

// The NameStartChar ranges of XML 1.0, taking whole code points.
bool isNameStartChar(uint c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// The NameChar ranges of XML 1.0: start characters plus digits, '-', '.' and combining marks.
bool isNameChar(uint c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void requireValidName(const QString &name, const char *what)
{
    if (!CXmlMgr::IsValidXmlName(name))
        throw VxError(
            QStringLiteral("\"%1\" ist kein gültiger XML-%2.").arg(name, QString::fromUtf8(what)));
}

// Pre-order walk of the subtree below start (start included) without recursion, so that deep
// documents cannot exhaust the stack.
QDomNode findBelow(const QDomNode &start, const QString &name, const CXmlNodeConditions &conds)
{
    QDomNode n = start;
    while (!n.isNull()) {
        // start itself is tested first, so a start element with the name is its own result.
        if (n.isElement() && n.nodeName() == name && CXmlMgr::MatchesConditions(n, conds))
            return n;
        QDomNode next = n.firstChild();
        // Climbs until an ancestor has a next sibling; reaching start again ends the walk, so
        // nodes after start are never visited.
        while (next.isNull()) {
            if (n == start)
                return QDomNode();
            next = n.nextSibling();
            if (next.isNull())
                n = n.parentNode();
        }
        n = next;
    }
    return QDomNode();
}

// These names carry no byte order, so the encoder writes a BOM for them.
bool isGenericUnicodeName(const QString &encoding)
{
    const QString upper = encoding.toUpper();
    return upper == QLatin1String("UTF-16") || upper == QLatin1String("UTF-32");
}

} // namespace

// A new document has an ISO-8859-1 declaration and writes indented.
void CXmlMgr::CreateDocument()
{
    if (m_active)
        return;
    QDomDocument doc;
    Declaration decl;
    decl.encoding = QStringLiteral("ISO-8859-1");
    doc.appendChild(doc.createProcessingInstruction(kDeclarationTarget, renderDeclaration(decl)));
    m_doc = doc;
    m_active = true;
    m_autoIndent = true;
}

void CXmlMgr::OpenXml(const QString &text)
{
    if (m_active)
        return;
    // Empty input opens a new, empty document instead of failing to parse.
    if (text.isEmpty())
        CreateDocument();
    else
        LoadXml(text);
}

void CXmlMgr::OpenXml(const QByteArray &bytes)
{
    if (m_active)
        return;
    if (bytes.isEmpty())
        CreateDocument();
    else
        LoadXml(bytes);
}

void CXmlMgr::LoadXml(const QString &text)
{
    // Replaces an active document too; a parse error throws before adopt, so the current document
    // stays.
    if (text.isEmpty())
        return;
    QDomDocument doc;
    parseInto(doc, text);
    adopt(std::move(doc));
}

void CXmlMgr::LoadXml(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QDomDocument doc;
    parseInto(doc, bytes);
    adopt(std::move(doc));
}

void CXmlMgr::ReloadXml(const QString &text)
{
    // Does nothing until a document is active.
    if (m_active)
        LoadXml(text);
}

void CXmlMgr::ReloadXml(const QByteArray &bytes)
{
    if (m_active)
        LoadXml(bytes);
}

// The parser's own reason is English: it goes to the log, the user reads where the fault is.
static VxError parseError(const QString &message, int line, int column)
{
    qCWarning(lcCore).noquote() << "XML parse error at" << line << column << message;
    return VxError(QStringLiteral("Das XML-Dokument ist fehlerhaft (Zeile %1, Spalte %2).")
                       .arg(line)
                       .arg(column));
}

static VxError tooDeepError()
{
    return VxError(QStringLiteral("Das XML-Dokument ist tiefer als %1 Ebenen verschachtelt und "
                                  "wird nicht gelesen.")
                       .arg(CXmlMgr::MaxDepth));
}

namespace {

// The deepest nesting of elements in the text, counted in one pass without building anything,
// stopping as soon as it passes the limit: the parser's cost grows with the square of the
// depth. Comments, CDATA sections, processing instructions, the document type and quoted
// attribute values are passed over.
template <typename Char> bool deeperThan(const Char *text, qsizetype size, int limit)
{
    // Reads NUL past the end, so the lookahead needs no bounds checks.
    const auto at = [&](qsizetype i) -> char16_t { return i < size ? char16_t(text[i]) : u'\0'; };
    // Returns the index just after the end marker, or size when it is missing, which ends the
    // scan.
    const auto skipTo = [&](qsizetype from, std::u16string_view end) {
        for (qsizetype i = from; i + qsizetype(end.size()) <= size; ++i) {
            bool match = true;
            for (size_t k = 0; k < end.size() && match; ++k)
                match = char16_t(text[i + qsizetype(k)]) == end[k];
            if (match)
                return i + qsizetype(end.size());
        }
        return size;
    };
    int depth = 0;
    qsizetype i = 0;
    while (i < size) {
        if (at(i) != u'<') {
            ++i;
            continue;
        }
        const char16_t next = at(i + 1);
        if (next == u'!') {
            if (at(i + 2) == u'-' && at(i + 3) == u'-')
                i = skipTo(i + 4, u"-->");
            else if (at(i + 2) == u'[')
                i = skipTo(i + 3, u"]]>");
            else {
                // A document type, its internal subset included.
                qsizetype j = i + 2;
                while (j < size && at(j) != u'>' && at(j) != u'[')
                    ++j;
                // An internal subset in "[...]" is skipped to its "]" before the closing ">" is
                // sought.
                i = at(j) == u'[' ? skipTo(j, u"]") : j;
                i = skipTo(i, u">");
            }
            continue;
        }
        if (next == u'?') {
            i = skipTo(i + 2, u"?>");
            continue;
        }
        const bool end = next == u'/';
        char16_t quote = 0;
        char16_t last = 0;
        qsizetype j = i + 1;
        for (; j < size; ++j) {
            const char16_t c = at(j);
            // Quotes are tracked so that a '>' inside an attribute value does not end the tag.
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            } else if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
                // The last character before '>' other than white space; a '/' marks an empty
                // element, which adds no depth.
                last = c;
            }
        }
        // Example: "<a><b/><c><d>" reaches depth 3, since b is empty. Stray end tags are clamped
        // at 0.
        if (end)
            depth = std::max(depth - 1, 0);
        else if (last != u'/' && ++depth > limit)
            return true;
        i = j + 1;
    }
    return false;
}

bool isWideXml(const QByteArray &bytes)
{
    // A byte-order mark of UTF-16 or UTF-32, or a zero byte among the first characters.
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           bytes.left(4).contains('\0');
}

} // namespace

void CXmlMgr::parseInto(QDomDocument &doc, const QString &text) const
{
    if (deeperThan(text.utf16(), text.size(), MaxDepth))
        throw tooDeepError();
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, false, &message, &line, &column))
        throw parseError(message, line, column);
}

void CXmlMgr::parseInto(QDomDocument &doc, const QByteArray &bytes) const
{
    // Markup is ASCII in every 8-bit encoding XML allows; UTF-16 and UTF-32 are counted as
    // the characters they decode to.
    bool tooDeep = false;
    if (isWideXml(bytes)) {
        const std::optional<QStringConverter::Encoding> wide =
            QStringConverter::encodingForData(bytes, u'<');
        QStringDecoder decoder(wide.value_or(QStringConverter::Utf16));
        const QString text = decoder.decode(bytes);
        tooDeep = deeperThan(text.utf16(), text.size(), MaxDepth);
    } else {
        // Scanned byte by byte: every markup character is ASCII in these encodings.
        tooDeep = deeperThan(bytes.constData(), bytes.size(), MaxDepth);
    }
    if (tooDeep)
        throw tooDeepError();
    QString message;
    int line = 0;
    int column = 0;
    // Parsing the bytes lets Qt honour the encoding the declaration names.
    if (!doc.setContent(bytes, false, &message, &line, &column))
        throw parseError(message, line, column);
}

void CXmlMgr::adopt(QDomDocument &&doc)
{
    QDomNode first = doc.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == kDeclarationTarget) {
        QDomProcessingInstruction pi = first.toProcessingInstruction();
        pi.setData(renderDeclaration(parseDeclaration(pi.data())));
    }
    m_doc = std::move(doc);
    m_active = true;
}

QDomProcessingInstruction CXmlMgr::declaration() const
{
    if (!m_active)
        return QDomProcessingInstruction();
    // Only a leading "xml" processing instruction counts as the declaration.
    const QDomNode first = m_doc.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == kDeclarationTarget)
        return first.toProcessingInstruction();
    return QDomProcessingInstruction();
}

QString CXmlMgr::serialize(const QString &declaredEncoding) const
{
    if (!m_active)
        return QString();
    // The declaration is written by us: Qt's writer warns about every encoding name it does
    // not know itself (e.g. "windows-1252") and cannot be told to write another name.
    QDomDocument doc = m_doc;
    QDomProcessingInstruction decl = declaration();
    QString text;
    if (!decl.isNull()) {
        Declaration d = parseDeclaration(decl.data());
        if (!declaredEncoding.isEmpty())
            d.encoding = declaredEncoding;
        text = QStringLiteral("<?xml ") + renderDeclaration(d) + QStringLiteral("?>\n");
        doc.removeChild(decl);
    }
    // Indent 2 when auto-indent is on; -1 adds no layout white space at all.
    text += doc.toString(m_autoIndent ? 2 : -1);
    if (!decl.isNull())
        doc.insertBefore(decl, doc.firstChild());

    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // Qt writes carriage returns in content as character references, so every bare line feed
    // is a line end of the layout or inside text, where a parser reads CR LF back as LF.
    // In one pass that copies the stretches between line feeds whole: QString::replace with a
    // longer text moves the string's tail again for every batch of matches, which made large
    // prints (a loan's payment plan) grow quadratically.
    const QStringView all(text);
    QString crlf;
    // Exactly the final length: one extra character per line feed. Example: "a\nb" becomes
    // "a\r\nb".
    crlf.reserve(all.size() + all.count(QLatin1Char('\n')));
    qsizetype from = 0;
    for (qsizetype at = all.indexOf(QLatin1Char('\n')); at >= 0;
         at = all.indexOf(QLatin1Char('\n'), from)) {
        crlf.append(all.mid(from, at - from));
        crlf.append(QLatin1String("\r\n"));
        from = at + 1;
    }
    crlf.append(all.mid(from));
    return crlf;
}

void CXmlMgr::GetXml(QString &xml) const
{
    xml = serialize(QString());
}

QString CXmlMgr::GetXml() const
{
    return serialize(QString());
}

void CXmlMgr::GetXml(QByteArray &xml) const
{
    xml = GetXmlBytes();
}

QByteArray CXmlMgr::GetXmlBytes() const
{
    return m_active ? EncodeAsDeclared(serialize(QString())) : QByteArray();
}

QByteArray CXmlMgr::EncodeAsDeclared(const QString &xml)
{
    static const QRegularExpression declarationPattern(
        QStringLiteral("^\\s*<\\?xml\\s([^?]*)\\?>"));
    // Only a declaration at the very start (after white space) counts.
    const QRegularExpressionMatch found = declarationPattern.match(xml);
    // Without an encoding declaration XML is UTF-8.
    if (!found.hasMatch())
        return xml.toUtf8();
    Declaration declaration = parseDeclaration(found.captured(1));
    const QString encoding = declaration.encoding;
    if (encoding.isEmpty())
        return xml.toUtf8();
    // Invalid when Qt does not know the name.
    QStringEncoder encoder(encoding.toLatin1().constData(), isGenericUnicodeName(encoding)
                                                                ? QStringConverter::Flag::WriteBom
                                                                : QStringConverter::Flag::Default);
    if (encoder.isValid()) {
        const QByteArray bytes = encoder.encode(xml);
        if (!encoder.hasError())
            return bytes;
    }
    // The declared encoding cannot hold some character (or is unknown): UTF-8 holds all.
    declaration.encoding = QStringLiteral("UTF-8");
    QString text = xml;
    // Only the pseudo-attributes between "<?xml " and "?>" are replaced. Example: a '€' under
    // encoding="ISO-8859-1" fails to encode, and the text goes out as UTF-8 declared as UTF-8.
    text.replace(found.capturedStart(1), found.capturedLength(1), renderDeclaration(declaration));
    return text.toUtf8();
}

void CXmlMgr::CopyToDocument(QDomDocument &other) const
{
    // The other document gets its own parsed copy, not shared nodes; parse failures are ignored,
    // and an inactive manager leaves it unchanged.
    const QString xml = GetXml();
    if (!xml.isEmpty())
        other.setContent(xml);
}

void CXmlMgr::GetRootNode(QDomNode &node) const
{
    node = GetRootNode();
}

QDomNode CXmlMgr::GetRootNode() const
{
    // The document node itself, not its root element.
    return m_active ? QDomNode(m_doc) : QDomNode();
}

void CXmlMgr::SetEncoding(const QString &encoding)
{
    if (!m_active)
        return;
    // Validated so the name cannot break the declaration's quoting.
    if (!isValidEncodingName(encoding))
        throw VxError(
            QStringLiteral("\"%1\" ist kein gültiger Name einer Zeichenkodierung.").arg(encoding));
    QDomProcessingInstruction decl = declaration();
    // Without a declaration one is put in front, with version 1.0.
    if (decl.isNull()) {
        Declaration d;
        d.encoding = encoding;
        m_doc.insertBefore(
            m_doc.createProcessingInstruction(kDeclarationTarget, renderDeclaration(d)),
            m_doc.firstChild());
        return;
    }
    Declaration d = parseDeclaration(decl.data());
    d.encoding = encoding;
    decl.setData(renderDeclaration(d));
}

QString CXmlMgr::Encoding() const
{
    const QDomProcessingInstruction decl = declaration();
    return decl.isNull() ? QString() : parseDeclaration(decl.data()).encoding;
}

bool CXmlMgr::FindNode(const QDomNode &start, const QString &name, QDomNode &node,
                       const CXmlNodeConditions &conditions) const
{
    node = QDomNode();
    QDomNode from = start;
    // A null start searches the whole document.
    if (from.isNull()) {
        if (!m_active)
            return false;
        from = m_doc;
    }
    node = findBelow(from, name, conditions);
    return !node.isNull();
}

bool CXmlMgr::MatchesConditions(const QDomNode &node, const CXmlNodeConditions &conditions)
{
    if (node.isNull())
        return false;
    const QDomElement element = node.toElement();
    for (const CXmlNodeCondition &c : conditions) {
        // A condition with an empty name or value is ignored, so an empty list matches any node.
        if (c.name.isEmpty() || c.value.isEmpty())
            continue;
        // A non-element fails as soon as one real condition exists.
        if (element.isNull() || element.attribute(c.name) != c.value)
            return false;
    }
    return true;
}

bool CXmlMgr::GetNodeText(const QDomNode &start, const QString &name, QString &text,
                          const CXmlNodeConditions &conditions) const
{
    text.clear();
    QDomNode node;
    if (!FindNode(start, name, node, conditions))
        return false;
    QString collected;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // A CDATA section is a text node to the DOM, so both are caught here.
        if (!child.isText())
            return true;
        collected += child.nodeValue();
    }
    text = collected;
    return true;
}

QDomNode CXmlMgr::appendElement(QDomNode parent, const QString &name)
{
    // A document holds one root element, so a second one is refused.
    if (parent.isDocument()) {
        const QDomElement root = parent.toDocument().documentElement();
        if (!root.isNull())
            throw VxError(QStringLiteral("Das XML-Dokument hat bereits das Wurzelelement \"%1\"; "
                                         "\"%2\" kann nicht als zweites angelegt werden.")
                              .arg(root.tagName(), name));
    }
    QDomDocument owner = parent.isDocument() ? parent.toDocument() : parent.ownerDocument();
    const QDomNode added = parent.appendChild(owner.createElement(name));
    // appendChild returns a null node when Qt refuses the child.
    if (added.isNull())
        throw VxError(QStringLiteral("Unter dem Knoten \"%1\" kann kein Element \"%2\" "
                                     "angelegt werden.")
                          .arg(parent.nodeName(), name));
    return added;
}

bool CXmlMgr::AddNode(const QDomNode &parent, const Variant &path, QDomNode &node,
                      const CXmlNodeConditions &conditions, const QString &name)
{
    node = QDomNode();
    if (name.isEmpty())
        return false;
    QDomNode current = parent;
    if (current.isNull()) {
        if (!m_active)
            return false;
        current = m_doc;
    }

    QStringList names;
    if (Var::isArray(path) || path.metaType() == QMetaType::fromType<QStringList>())
        names = path.toStringList();
    else if (!Var::isNullOrEmpty(path))
        names.append(path.toString());
    // Empty names are dropped, so path {"a", "", "b"} acts as {"a", "b"}.
    names.removeAll(QString());

    // Checked before anything is added, so that a bad name leaves the document unchanged.
    for (const QString &n : std::as_const(names))
        requireValidName(n, "Elementname");
    requireValidName(name, "Elementname");
    for (const CXmlNodeCondition &c : conditions) {
        if (!c.name.isEmpty() && !c.value.isEmpty())
            requireValidName(c.name, "Attributname");
    }

    // Each name is sought in the whole subtree under current, current included, and created only
    // when absent. Example: path {"a", "b"} and name "c" on an empty document give
    // <a><b><c/></b></a>.
    for (const QString &n : std::as_const(names)) {
        const QDomNode found = findBelow(current, n, {});
        current = found.isNull() ? appendElement(current, n) : found;
    }

    // An element with matching conditions is returned instead of adding a duplicate.
    const QDomNode found = findBelow(current, name, conditions);
    if (!found.isNull()) {
        node = found;
        return true;
    }
    QDomElement element = appendElement(current, name).toElement();
    for (const CXmlNodeCondition &c : conditions) {
        if (!c.name.isEmpty() && !c.value.isEmpty())
            element.setAttribute(c.name, c.value);
    }
    node = element;
    return true;
}

CXmlNodeConditions CXmlMgr::AddCondition(const CXmlNodeConditions &conditions, const QString &name,
                                         const QString &value)
{
    // Returns a new list; the one passed in stays unchanged.
    CXmlNodeConditions result = conditions;
    result.append(CXmlNodeCondition{name, value});
    return result;
}

bool CXmlMgr::IsValidXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    bool first = true;
    for (auto it = name.cbegin(); it != name.cend(); ++it) {
        uint c = it->unicode();
        // A surrogate pair is checked as one code point. A lone surrogate is checked as its own
        // unit and fails, since no range covers it.
        if (it->isHighSurrogate() && it + 1 != name.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (first ? !isNameStartChar(c) : !isNameChar(c))
            return false;
        first = false;
    }
    return true;
}
