#pragma once

#include "Variant.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>

// One attribute an element must carry to be found: an empty value accepts any element of the
// name, an empty name is ignored.
struct CXmlNodeCondition
{
    QString name;
    QString value;
};
using CXmlNodeConditions = QList<CXmlNodeCondition>;

// Owner of one small XML document (print documents, relation definitions, query definitions,
// export templates). Adds what the DOM lacks: finding an element by name and attribute values
// anywhere below a node, and creating a path of elements on demand.
//
// Layout: whitespace-only text is dropped on loading, so the text is laid out when it is
// written: indented by two spaces while auto-indent is on (documents from CreateDocument),
// compact otherwise (documents that were loaded).
//
// Encoding: new documents declare "ISO-8859-1". GetXml returns the text as a QString; the byte
// form GetXmlBytes() writes in the declared encoding when that encoding holds every character
// of the document, and otherwise in UTF-8 with the declaration changed to say so, so that a "€"
// or any other character survives writing and reading back. The document itself keeps its
// declaration.
class CXmlMgr
{
public:
    CXmlMgr() = default;

    // Deeper nesting is refused before the text is parsed: no document of the program or of
    // its partners comes near it, and the parser's time grows with the square of the depth.
    static constexpr int MaxDepth = 256;

    bool HasDocument() const { return m_active; }

    // Creates an empty document with version "1.0", encoding "ISO-8859-1" and auto-indent on,
    // unless a document exists already.
    void CreateDocument();

    // Only when no document exists: loads the text, or creates an empty document for an empty
    // text.
    void OpenXml(const QString &text);
    void OpenXml(const QByteArray &bytes);
    // A literal in the source is UTF-8 bytes.
    void OpenXml(const char *bytes) { OpenXml(QByteArray(bytes)); }

    // Loads the text, creating the document when missing; an empty text does nothing. Bytes are
    // decoded as their BOM or declaration says (UTF-8 without either). Malformed text, and text
    // nested deeper than MaxDepth, raises VxError (with line and column where the parser says
    // so) and leaves the current document as it was. Nodes taken from
    // the earlier content do not belong to the new one.
    void LoadXml(const QString &text);
    void LoadXml(const QByteArray &bytes);
    void LoadXml(const char *bytes) { LoadXml(QByteArray(bytes)); }

    // Replaces the content of an existing document; nothing without a document or text.
    void ReloadXml(const QString &text);
    void ReloadXml(const QByteArray &bytes);
    void ReloadXml(const char *bytes) { ReloadXml(QByteArray(bytes)); }

    // The document's text, every line ended by CR LF; empty without a document.
    void GetXml(QString &xml) const;
    QString GetXml() const;
    // The text as bytes for a file or a blob, see the encoding note above.
    void GetXml(QByteArray &xml) const;
    QByteArray GetXmlBytes() const;
    // The same for an XML text made elsewhere (an export file): the bytes in the encoding its
    // declaration names when that holds every character, else UTF-8 with the declaration
    // changed to say so; UTF-8 without a declaration.
    static QByteArray EncodeAsDeclared(const QString &xml);

    // Loads the own text into the other document when there is any.
    void CopyToDocument(QDomDocument &other) const;

    // The document node (parent of the declaration and the document element); a null node
    // without a document.
    void GetRootNode(QDomNode &node) const;
    QDomNode GetRootNode() const;
    QDomDocument Document() const { return m_active ? m_doc : QDomDocument(); }

    void SetAutoIndent(bool on) { m_autoIndent = on; }
    bool AutoIndent() const { return m_autoIndent; }
    // Sets the encoding of the declaration, adding a declaration when there is none. Only with
    // a document; a name that is no valid encoding name raises VxError.
    void SetEncoding(const QString &encoding);
    // The declared encoding, empty without a declaration.
    QString Encoding() const;

    // Depth-first search in document order from the start node (the document node for a null
    // start), the start itself included: the first element of that exact name that matches the
    // conditions. Returns whether one was found; node is null otherwise.
    bool FindNode(const QDomNode &start, const QString &name, QDomNode &node,
                  const CXmlNodeConditions &conditions = {}) const;

    static bool MatchesConditions(const QDomNode &node, const CXmlNodeConditions &conditions);

    // Text of the element found as FindNode finds it when it holds only text (and CDATA);
    // empty otherwise. Returns whether an element was found.
    bool GetNodeText(const QDomNode &start, const QString &name, QString &text,
                     const CXmlNodeConditions &conditions = {}) const;

    // Finds or creates the element "name" below the place that path selects:
    //  - a QStringList (or list of texts): each name in turn is found at or below the current
    //    element, or appended to it as a new child;
    //  - Null or Empty (or an empty text): the parent itself;
    //  - one text: the first element of that name at or below the parent, or a new child.
    // Below that place the first element of the name matching the conditions is returned, or a
    // new child carrying the conditions (those with name and value) as attributes. A null parent
    // means the document node. Nothing happens without a name or without parent and document.
    // Invalid element or attribute names and a second document element raise VxError.
    bool AddNode(const QDomNode &parent, const Variant &path, QDomNode &node,
                 const CXmlNodeConditions &conditions, const QString &name);

    static CXmlNodeConditions AddCondition(const CXmlNodeConditions &conditions,
                                           const QString &name, const QString &value);

    static bool IsValidXmlName(const QString &name);

private:
    void parseInto(QDomDocument &doc, const QString &text) const;
    void parseInto(QDomDocument &doc, const QByteArray &bytes) const;
    void adopt(QDomDocument &&doc);
    QString serialize(const QString &declaredEncoding) const;
    QDomProcessingInstruction declaration() const;
    QDomNode appendElement(QDomNode parent, const QString &name);

    QDomDocument m_doc;
    bool m_active = false;
    bool m_autoIndent = false;
};
