#include "HtmlDocument.h"

#include "VxError.h"
#include "Windows1252.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <gumbo.h>

#include <string_view>
#include <unordered_set>

namespace {

// Deeper nesting than this is not kept (the rest of such a branch is dropped); browsers flatten
// such pages as well, and the tree walks stay within the stack.
constexpr int MaxHtmlDepth = 400;

const QSet<QString> &inlineTags()
{
    static const QSet<QString> tags{
        QStringLiteral("a"),      QStringLiteral("abbr"), QStringLiteral("b"),
        QStringLiteral("bdi"),    QStringLiteral("bdo"),  QStringLiteral("cite"),
        QStringLiteral("code"),   QStringLiteral("data"), QStringLiteral("dfn"),
        QStringLiteral("em"),     QStringLiteral("font"), QStringLiteral("i"),
        QStringLiteral("kbd"),    QStringLiteral("mark"), QStringLiteral("nobr"),
        QStringLiteral("q"),      QStringLiteral("s"),    QStringLiteral("samp"),
        QStringLiteral("small"),  QStringLiteral("span"), QStringLiteral("strike"),
        QStringLiteral("strong"), QStringLiteral("sub"),  QStringLiteral("sup"),
        QStringLiteral("time"),   QStringLiteral("tt"),   QStringLiteral("u"),
        QStringLiteral("var"),    QStringLiteral("wbr"),  QStringLiteral("label")};
    return tags;
}

// Elements whose content is no shown text.
bool isHiddenText(const QString &tag)
{
    return tag == QLatin1String("script") || tag == QLatin1String("style") ||
           tag == QLatin1String("template") || tag == QLatin1String("noscript");
}

// Elements left out of the static copy: they run code, fetch resources or embed other pages.
const QSet<QString> &droppedTags()
{
    static const QSet<QString> tags{
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("link"),
        QStringLiteral("meta"),     QStringLiteral("base"),     QStringLiteral("iframe"),
        QStringLiteral("frame"),    QStringLiteral("frameset"), QStringLiteral("object"),
        QStringLiteral("embed"),    QStringLiteral("applet"),   QStringLiteral("img"),
        QStringLiteral("image"),    QStringLiteral("picture"),  QStringLiteral("video"),
        QStringLiteral("audio"),    QStringLiteral("source"),   QStringLiteral("track"),
        QStringLiteral("svg"),      QStringLiteral("math"),     QStringLiteral("canvas"),
        QStringLiteral("noscript"), QStringLiteral("template"), QStringLiteral("input"),
        QStringLiteral("button"),   QStringLiteral("select"),   QStringLiteral("textarea"),
        QStringLiteral("head"),     QStringLiteral("title")};
    return tags;
}

// Layout attributes the copy keeps; every other attribute (links, sources, styles, handlers)
// is dropped.
const QSet<QString> &keptAttributes()
{
    static const QSet<QString> names{QStringLiteral("colspan"),     QStringLiteral("rowspan"),
                                     QStringLiteral("align"),       QStringLiteral("valign"),
                                     QStringLiteral("border"),      QStringLiteral("cellpadding"),
                                     QStringLiteral("cellspacing"), QStringLiteral("width")};
    return names;
}

bool isVoidTag(const QString &tag)
{
    static const QSet<QString> tags{QStringLiteral("br"), QStringLiteral("hr"),
                                    QStringLiteral("col"), QStringLiteral("area"),
                                    QStringLiteral("wbr")};
    return tags.contains(tag);
}

// The names of gumbo's known tags, made once: a page of many elements shares them.
const QString &knownTagName(GumboTag tag)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        list.reserve(GUMBO_TAG_LAST);
        for (int t = 0; t < GUMBO_TAG_LAST; ++t)
            list.push_back(QString::fromUtf8(gumbo_normalized_tagname(GumboTag(t))));
        return list;
    }();
    return names[size_t(tag)];
}

QString tagName(const GumboNode *node)
{
    const GumboElement &element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN && element.tag < GUMBO_TAG_LAST)
        return knownTagName(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

// Elements whose end tag the page may leave out: the parser closes them when the next one
// opens, so they add no depth however many follow each other. Void elements have no content.
bool addsNoDepth(std::string_view tag)
{
    static const std::unordered_set<std::string_view> tags{
        "p",     "li",    "dt",     "dd",    "tr",      "td",       "th",       "thead",
        "tbody", "tfoot", "option", "rp",    "rt",      "optgroup", "colgroup", "caption",
        "html",  "head",  "body",   "area",  "base",    "br",       "col",      "embed",
        "hr",    "img",   "input",  "link",  "meta",    "param",    "source",   "track",
        "wbr",   "frame", "keygen", "image", "basefont"};
    return tags.count(tag) != 0;
}

// Elements whose content is raw text up to their own end tag.
bool holdsRawText(std::string_view tag)
{
    static const std::unordered_set<std::string_view> tags{
        "script",    "style",    "textarea", "title",   "xmp",
        "plaintext", "noscript", "iframe",   "noembed", "noframes"};
    return tags.count(tag) != 0;
}

// Whether the page nests elements deeper than the limit, counted in one pass over the bytes
// before the parser sees them: the parser's time grows with the square of the depth, so a page
// of 100,000 nested elements would keep the program busy for hours. Start tags count, end tags
// take one off; comments, the content of script, style and the like, self-closing tags and
// elements whose end the parser supplies itself are passed over.
bool nestsDeeperThan(const QByteArray &page, int limit)
{
    const char *data = page.constData();
    const qsizetype size = page.size();
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == ':' || c == '_';
    };
    // Tag names longer than this are none of the special ones above; they count as elements.
    constexpr qsizetype LongestSpecial = 10;
    char lower[LongestSpecial + 1];
    int depth = 0;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype open = page.indexOf('<', i);
        if (open < 0)
            break;
        i = open + 1;
        if (i + 2 < size && data[i] == '!' && data[i + 1] == '-' && data[i + 2] == '-') {
            const qsizetype end = page.indexOf("-->", i + 3);
            i = end < 0 ? size : end + 3;
            continue;
        }
        const bool end = i < size && data[i] == '/';
        const qsizetype nameStart = end ? i + 1 : i;
        qsizetype nameEnd = nameStart;
        while (nameEnd < size && isNameChar(data[nameEnd]))
            ++nameEnd;
        if (nameEnd == nameStart) // "<!DOCTYPE", "<?", a lone "<" in text
            continue;
        std::string_view tag;
        if (nameEnd - nameStart <= LongestSpecial) {
            for (qsizetype k = nameStart; k < nameEnd; ++k)
                lower[k - nameStart] =
                    data[k] >= 'A' && data[k] <= 'Z' ? char(data[k] - 'A' + 'a') : data[k];
            tag = std::string_view(lower, size_t(nameEnd - nameStart));
        }
        // The tag's end, passing over quoted attribute values.
        char quote = 0;
        qsizetype close = nameEnd;
        for (; close < size; ++close) {
            const char c = data[close];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        i = close + 1;
        if (!tag.empty() && addsNoDepth(tag))
            continue;
        if (end) {
            depth = std::max(depth - 1, 0);
            continue;
        }
        if (close > nameEnd && close < size && data[close - 1] == '/')
            continue;
        if (!tag.empty() && holdsRawText(tag)) {
            // Raw text up to the element's end tag: no markup inside counts.
            qsizetype stop = page.indexOf("</", i);
            while (stop >= 0 && qstrnicmp(data + stop + 2, tag.data(), tag.size()) != 0)
                stop = page.indexOf("</", stop + 2);
            i = stop < 0 ? size : stop;
            continue;
        }
        if (++depth > limit)
            return true;
    }
    return false;
}

void copyChildren(const GumboNode *source, HtmlNode &target, int depth)
{
    if (depth > MaxHtmlDepth)
        return;
    const GumboVector &children = source->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        auto node = std::make_unique<HtmlNode>();
        switch (child->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            node->isElement = true;
            node->tag = tagName(child);
            const GumboVector &attributes = child->v.element.attributes;
            for (unsigned a = 0; a < attributes.length; ++a) {
                const auto *attribute = static_cast<const GumboAttribute *>(attributes.data[a]);
                node->attributes.append({QString::fromUtf8(attribute->name).toLower(),
                                         QString::fromUtf8(attribute->value)});
            }
            copyChildren(child, *node, depth + 1);
            target.elements.push_back(node.get());
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            node->text = QString::fromUtf8(child->v.text.text);
            break;
        default:
            continue; // comments and the like are no part of the page's content
        }
        target.nodes.push_back(std::move(node));
    }
}

void collectText(const HtmlNode &node, QString &out)
{
    for (const auto &child : node.nodes) {
        if (!child->isElement) {
            out += child->text;
            continue;
        }
        if (isHiddenText(child->tag))
            continue;
        const bool block = !inlineTags().contains(child->tag);
        if (block)
            out += QLatin1Char(' ');
        collectText(*child, out);
        if (block)
            out += QLatin1Char(' ');
    }
}

QString declaredCharset(const QByteArray &bytes)
{
    static const QRegularExpression pattern(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes.left(1024)));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

void writeEscaped(const QString &text, QString &out, bool attribute)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (attribute && c == QLatin1Char('"'))
            out += QStringLiteral("&quot;");
        else
            out += c;
    }
}

void writeNode(const HtmlNode &node, const HtmlNode *highlight, QString &out)
{
    for (const auto &child : node.nodes) {
        if (!child->isElement) {
            writeEscaped(child->text, out, false);
            continue;
        }
        if (droppedTags().contains(child->tag))
            continue;
        const bool marked = child.get() == highlight;
        if (marked)
            out += QStringLiteral("<a name=\"%1\"></a>").arg(HtmlDocument::HighlightAnchor);
        out += QLatin1Char('<') + child->tag;
        for (const auto &[name, value] : child->attributes) {
            if (!keptAttributes().contains(name))
                continue;
            out += QLatin1Char(' ') + name + QStringLiteral("=\"");
            writeEscaped(value, out, true);
            out += QLatin1Char('"');
        }
        if (marked)
            out += QStringLiteral(" style=\"background-color:#ffff00;color:#000000\"");
        out += QLatin1Char('>');
        if (isVoidTag(child->tag))
            continue;
        writeNode(*child, highlight, out);
        out += QStringLiteral("</") + child->tag + QLatin1Char('>');
    }
}

} // namespace

QString HtmlNode::InnerText() const
{
    QString raw;
    collectText(*this, raw);
    return raw.simplified();
}

HtmlDocument::HtmlDocument() = default;
HtmlDocument::HtmlDocument(HtmlDocument &&) noexcept = default;
HtmlDocument &HtmlDocument::operator=(HtmlDocument &&) noexcept = default;
HtmlDocument::~HtmlDocument() = default;

QString HtmlDocument::DecodePage(const QByteArray &bytes)
{
    const QString charset = declaredCharset(bytes);
    if (!charset.isEmpty() && charset != QLatin1String("utf-8") &&
        charset != QLatin1String("utf8")) {
        if (IsWindows1252Label(charset.toLatin1()))
            return FromWindows1252(bytes);
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return FromUtf8OrWindows1252(bytes);
}

QString HtmlDocument::TooDeepText()
{
    return QStringLiteral("Die Seite ist tiefer als %1 Ebenen verschachtelt und wird nicht "
                          "gelesen.")
        .arg(MaxNesting);
}

HtmlDocument HtmlDocument::Parse(const QByteArray &bytes)
{
    if (nestsDeeperThan(bytes, MaxNesting))
        throw VxError(TooDeepText());
    HtmlDocument document;
    // A page in valid UTF-8 that declares nothing else goes to the parser as it is (without
    // its byte-order mark, as the decoder drops it); any other is decoded first.
    const QString charset = declaredCharset(bytes);
    QByteArray utf8;
    if ((charset.isEmpty() || charset == QLatin1String("utf-8") ||
         charset == QLatin1String("utf8")) &&
        QByteArrayView(bytes).isValidUtf8())
        utf8 = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    else
        utf8 = DecodePage(bytes).toUtf8();
    GumboOutput *output =
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
    if (!output)
        return document;
    document.m_root = std::make_unique<HtmlNode>();
    document.m_root->isElement = true;
    document.m_root->tag = QStringLiteral("html");
    if (output->root && output->root->type == GUMBO_NODE_ELEMENT)
        copyChildren(output->root, *document.m_root, 1);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    for (const HtmlNode *child : document.m_root->elements) {
        if (child->tag == QLatin1String("body") || child->tag == QLatin1String("frameset")) {
            document.m_body = child;
            break;
        }
    }
    return document;
}

bool HtmlDocument::SplitPath(const QString &path, std::vector<int> &indexes)
{
    indexes.clear();
    if (!path.startsWith(QLatin1Char('>')))
        return false;
    // ">" then one to nine digits, for every step.
    int digits = 0;
    int index = 0;
    for (qsizetype i = 1; i <= path.size(); ++i) {
        const QChar c = i < path.size() ? path.at(i) : QLatin1Char('>');
        if (c == QLatin1Char('>')) {
            if (digits == 0)
                return false;
            indexes.push_back(index);
            digits = index = 0;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits < 9) {
            index = index * 10 + (c.unicode() - u'0');
            ++digits;
        } else {
            return false;
        }
    }
    return true;
}

const HtmlNode *HtmlDocument::FindByPath(const QString &path) const
{
    std::vector<int> indexes;
    if (!m_body || !SplitPath(path, indexes))
        return nullptr;
    const HtmlNode *element = m_body;
    for (const int index : indexes) {
        if (index >= int(element->elements.size()))
            return nullptr;
        element = element->elements[size_t(index)];
    }
    return element;
}

QString HtmlDocument::StaticCopy(const HtmlNode *highlight) const
{
    QString out = QStringLiteral("<html><body>");
    if (m_body)
        writeNode(*m_body, highlight, out);
    out += QStringLiteral("</body></html>");
    return out;
}
