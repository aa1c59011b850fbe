#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// One node of a parsed page: an element with its attributes and child nodes, or a piece of
// text. Comments, the doctype and processing instructions are not kept.
struct HtmlNode
{
    bool isElement = false;
    QString tag;                               // lower case; empty for text
    QList<QPair<QString, QString>> attributes; // in source order
    QString text;                              // text nodes only
    std::vector<std::unique_ptr<HtmlNode>> nodes;
    std::vector<HtmlNode *> elements; // the element children, in document order

    // The text the page shows for the element: the descendants' text without script and
    // style, whitespace collapsed to single blanks and trimmed. Elements that are not inline
    // (cells, rows, paragraphs, line breaks, ...) separate their text from their neighbours',
    // so two cells "1" and "2" read "1 2", never "12".
    QString InnerText() const;
};

// A price page as the program's browser layer sees it: parsed as HTML5 browsers do (implied
// html, head, body and tbody; unclosed tags closed), so location paths ">i1>i2>..." (element
// child indexes from the body) match those a browser would give. Nothing is run and nothing
// the page refers to is fetched.
//
//   HtmlDocument page = HtmlDocument::Parse(bytes);
//   if (const HtmlNode *cell = page.FindByPath(QStringLiteral(">1>0>3>2")))
//       use(cell->InnerText());
class HtmlDocument
{
public:
    HtmlDocument();
    HtmlDocument(HtmlDocument &&) noexcept;
    HtmlDocument &operator=(HtmlDocument &&) noexcept;
    ~HtmlDocument();

    // Parses the bytes, decoded by the charset the page declares in its first 1,024 bytes
    // (meta charset or http-equiv content type), else as UTF-8 (Windows-1252 when not valid
    // UTF-8). A page labelled ISO-8859-1 or US-ASCII is read as Windows-1252, as browsers do.
    // A page that nests elements deeper than MaxNesting is refused with TooDeepText (VxError)
    // before it is parsed: no price page comes near it, and parsing it would take hours.
    static HtmlDocument Parse(const QByteArray &bytes);
    static constexpr int MaxNesting = 1000;
    static QString TooDeepText();
    static QString DecodePage(const QByteArray &bytes);

    bool IsEmpty() const { return !m_body; }
    const HtmlNode *Body() const { return m_body; }

    // The element the path leads to from the body; none for an empty path, a malformed one
    // (anything but ">" followed by decimal indexes) or an index past the last child.
    const HtmlNode *FindByPath(const QString &path) const;
    // The indexes of a well-formed path; false otherwise.
    static bool SplitPath(const QString &path, std::vector<int> &indexes);

    // A static copy of the page for display: the tree written out again without scripts,
    // styles, frames, objects, forms' actions and references to other resources (images,
    // style sheets); link targets are dropped. The highlighted element (when given) gets a
    // marking style and is preceded by the anchor HighlightAnchor.
    QString StaticCopy(const HtmlNode *highlight = nullptr) const;
    static inline const QString HighlightAnchor = QStringLiteral("vx-marked-value");

private:
    std::unique_ptr<HtmlNode> m_root;
    const HtmlNode *m_body = nullptr;
};
