/*
 * Reads and writes the two XML documents of an assessment template. findRoot loads the trimmed
 * text into a CXmlMgr and finds the named root. posList and structureList then collect its direct
 * "Pos" children. The Cached variants keep one parsed result per distinct text in a per-thread
 * TextCache and hand out shared read-only results. The writers build documents with the same tag
 * names, so their output parses back to the same lists.
 */
#include "evaluations/EStTemplate.h"

#include "VxError.h"
#include "support/CXmlMgr.h"

#include <QDomElement>
#include <QHash>

namespace {

// These names are shared by the parsers and the writers; renaming one makes written templates
// unreadable by the parsers.
const QString VeranlagungTag = QStringLiteral("Veranlagung");
const QString StructureTag = QStringLiteral("Structure");
const QString PosTag = QStringLiteral("Pos");
const QString PersonTag = QStringLiteral("Person");
const QString PosIdTag = QStringLiteral("PosId");
const QString OpTag = QStringLiteral("Op");

// Only direct "Pos" children count, and one bad text throws and aborts the whole parse. For
// example, <Person><Pos>4</Pos><X/><Pos> 7 </Pos></Person> gives {4, 7}.
QList<int> posList(const QDomElement &parent)
{
    QList<int> ids;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == PosTag)
            ids << EStTemplate::ToInteger(e.text());
    return ids;
}

QList<EStStructureItem> structureList(const QDomElement &parent)
{
    QList<EStStructureItem> items;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != PosTag)
            continue;
        // A "Pos" without "PosId" is skipped silently, whereas a "PosId" whose text is not an
        // integer still throws. Only the first "PosId" and the first "Op" of each "Pos" are read.
        const QDomElement id = e.firstChildElement(PosIdTag);
        if (id.isNull())
            continue;
        EStStructureItem item;
        item.posId = EStTemplate::ToInteger(id.text());
        const QDomElement op = e.firstChildElement(OpTag);
        if (!op.isNull())
            item.op = op.text();
        items << item;
    }
    return items;
}

// The first element of the name in the trimmed text; null for an empty text.
QDomElement findRoot(CXmlMgr &xml, const QString &text, const QString &name)
{
    const QString trimmed = text.trimmed();
    // Empty or blank text returns a null element without touching the parser, so callers see
    // present == false.
    if (trimmed.isEmpty())
        return {};
    xml.LoadXml(trimmed);
    QDomNode node;
    if (!xml.FindNode(QDomNode(), name, node))
        return {};
    return node.toElement();
}

// Keyed by the full text, so equal texts share one parsed object. When the 64-entry bound is hit
// the whole map is dropped, but pointers already handed out stay valid through shared ownership.
template <class T> struct TextCache
{
    QHash<QString, std::shared_ptr<const T>> entries;

    template <class Parse> std::shared_ptr<const T> get(const QString &text, Parse parse)
    {
        auto it = entries.constFind(text);
        if (it != entries.constEnd())
            return *it;
        // A handful of templates exist; a bound keeps odd texts from piling up.
        if (entries.size() >= 64)
            entries.clear();
        // If parse throws, nothing is inserted, so a failing text is parsed again and throws again
        // on every call.
        auto parsed = std::make_shared<const T>(parse(text));
        entries.insert(text, parsed);
        return parsed;
    }
};

} // namespace

QString EStStructureItem::Caption(const QString &positionName) const
{
    // For example, op "+" and name "Income" give "+ Income".
    return op.isEmpty() ? positionName : op + u' ' + positionName;
}

int EStTemplate::ToInteger(const QString &text)
{
    bool ok = false;
    // Base 10 only: " 12 " gives 12, while "", "1.5", "0x1F" or a value outside int fail.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw VxError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text));
    return value;
}

EStTemplatePositions EStTemplate::ParsePositions(const QString &text)
{
    EStTemplatePositions result;
    CXmlMgr xml;
    const QDomElement root = findRoot(xml, text, VeranlagungTag);
    if (root.isNull())
        return result;
    // This is set before the loop, so a root without children still counts as present, with empty
    // lists.
    result.present = true;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == PosTag)
            result.household << ToInteger(e.text());
        else if (e.tagName() == PersonTag)
            result.personLists << posList(e);
    }
    return result;
}

EStStructureDoc EStTemplate::ParseStructure(const QString &text)
{
    EStStructureDoc result;
    CXmlMgr xml;
    const QDomElement root = findRoot(xml, text, StructureTag);
    if (root.isNull())
        return result;
    result.present = true;
    result.household = structureList(root);
    // The rows of all "Person" elements are appended to the single person list in document order.
    for (QDomElement e = root.firstChildElement(PersonTag); !e.isNull();
         e = e.nextSiblingElement(PersonTag))
        result.person << structureList(e);
    return result;
}

std::shared_ptr<const EStTemplatePositions> EStTemplate::CachedPositions(const QString &text)
{
    // Each thread has its own cache, so no locking is needed, and each thread parses a given text
    // once.
    thread_local TextCache<EStTemplatePositions> cache;
    return cache.get(text, ParsePositions);
}

std::shared_ptr<const EStStructureDoc> EStTemplate::CachedStructure(const QString &text)
{
    thread_local TextCache<EStStructureDoc> cache;
    return cache.get(text, ParseStructure);
}

namespace {

QDomElement appendText(QDomDocument &doc, QDomNode parent, const QString &name, const QString &text)
{
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(text));
    parent.appendChild(e);
    return e;
}

void appendStructure(QDomDocument &doc, QDomNode parent, const QList<EStStructureItem> &items)
{
    for (const EStStructureItem &item : items) {
        QDomElement pos = doc.createElement(PosTag);
        appendText(doc, pos, PosIdTag, QString::number(item.posId));
        // An empty op is left out, and parsing leaves op empty when "Op" is missing, so the value
        // survives a round trip.
        if (!item.op.isEmpty())
            appendText(doc, pos, OpTag, item.op);
        parent.appendChild(pos);
    }
}

} // namespace

QString EStTemplate::WritePositions(const QList<int> &household, const QList<int> &person)
{
    CXmlMgr xml;
    xml.CreateDocument();
    QDomDocument doc = xml.Document();
    QDomElement root = doc.createElement(VeranlagungTag);
    doc.appendChild(root);
    for (int id : household)
        appendText(doc, root, PosTag, QString::number(id));
    // The "Person" element is always written, even for an empty list, so ParsePositions on this
    // output yields exactly one person list.
    QDomElement personElement = doc.createElement(PersonTag);
    root.appendChild(personElement);
    for (int id : person)
        appendText(doc, personElement, PosTag, QString::number(id));
    return xml.GetXml();
}

QString EStTemplate::WriteStructure(const QList<EStStructureItem> &household,
                                    const QList<EStStructureItem> &person)
{
    CXmlMgr xml;
    xml.CreateDocument();
    QDomDocument doc = xml.Document();
    QDomElement root = doc.createElement(StructureTag);
    doc.appendChild(root);
    appendStructure(doc, root, household);
    QDomElement personElement = doc.createElement(PersonTag);
    root.appendChild(personElement);
    appendStructure(doc, personElement, person);
    return xml.GetXml();
}
