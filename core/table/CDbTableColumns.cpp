/*
 * Keeps an owning, ordered list of column definitions and turns it into the text of an empty data
 * packet. CDbTableColumns stores each column behind a unique_ptr and finds columns by a linear,
 * exact-name search in which the first match wins. CDbTableColumnsXML starts from a fixed packet
 * skeleton. Each BuildPacket call empties its FIELDS element, adds one FIELD per distinct column
 * name and records the order in which each FIELD's attributes were set. The packet is then written
 * by hand: the recorded attributes come first, any others follow in sorted order, so the same
 * columns always give the same text.
 */
#include "table/CDbTableColumns.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QHash>

#include <algorithm>

// --- CDbTableColumns ---

CDbTableColumn *CDbTableColumns::Add(const QString &name, CFieldType fieldType, int size,
                                     int decimals)
{
    // The column is created here and owned by the list; the pointer returned stays valid until
    // Delete, Remove or Clear frees it.
    return Add(std::make_unique<CDbTableColumn>(name, fieldType, size, decimals));
}

CDbTableColumn *CDbTableColumns::Add(std::unique_ptr<CDbTableColumn> column)
{
    m_items.push_back(std::move(column));
    // Later Adds may reallocate the vector, but they move only the unique_ptrs, so this pointer
    // keeps pointing at the same column.
    return m_items.back().get();
}

int CDbTableColumns::IndexOf(const QString &name) const
{
    // A linear scan: with duplicate names only the first can be reached by name, and the later
    // ones only by index.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->Name == name)
            return int(i);
    }
    return -1;
}

CDbTableColumn *CDbTableColumns::Find(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

void CDbTableColumns::Delete(int index)
{
    // An index out of range is ignored; erasing shifts every later column down one place, so
    // indices taken before the call no longer match.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

bool CDbTableColumns::Remove(const QString &name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    // Only the first column of the name goes; a duplicate behind it is then the one found.
    Delete(i);
    return true;
}

// --- CDbTableColumnsXML ---

namespace {

// Tag and attribute names exactly as the packet spells them; case matters to the reader, hence the
// mixed casing.
const QString FieldsTag = QStringLiteral("FIELDS");
const QString FieldTag = QStringLiteral("FIELD");
const QString AttrName = QStringLiteral("attrname");
const QString AttrFieldType = QStringLiteral("fieldtype");
const QString AttrSubType = QStringLiteral("SUBTYPE");
const QString AttrWidth = QStringLiteral("WIDTH");
const QString AttrDecimals = QStringLiteral("DECIMALS");

// Escapes &, < and > everywhere, but the double quote only in attribute values, which it delimits.
// In attributes, tab, LF and CR become character references, e.g. '\n' (10) is written "&#10;".
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\t':
        case '\n':
        case '\r':
            // Literal white space in an attribute would be normalised to a blank on reading.
            if (attribute)
                out += QStringLiteral("&#%1;").arg(int(c.unicode()));
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Writes text nodes escaped and elements recursively; comments and other node kinds are dropped. A
// FIELD lists the names recorded for its attrname first and the rest alphabetically; every other
// element lists all its attributes alphabetically.
void renderNode(const QDomNode &node, const QHash<QString, QStringList> &orderByName, QString &out)
{
    if (node.isText()) {
        out += escaped(node.nodeValue(), false);
        return;
    }
    if (!node.isElement())
        return;
    const QDomElement e = node.toElement();
    out += u'<' + e.tagName();

    QStringList names;
    if (e.tagName() == FieldTag)
        names = orderByName.value(e.attribute(AttrName));
    const QDomNamedNodeMap attributes = e.attributes();
    QStringList rest;
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        if (!names.contains(name))
            rest << name;
    }
    rest.sort();
    names += rest;
    for (const QString &name : std::as_const(names)) {
        // A recorded name missing from the element is skipped rather than written empty.
        if (e.hasAttribute(name))
            out += u' ' + name + QLatin1String("=\"") + escaped(e.attribute(name), true) + u'"';
    }

    // A childless element closes itself, e.g. "<PARAMS/>", and also FIELDS after a build with no
    // columns.
    if (!e.hasChildNodes()) {
        out += QLatin1String("/>");
        return;
    }
    out += u'>';
    for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
        renderNode(child, orderByName, out);
    out += QLatin1String("</") + e.tagName() + u'>';
}

} // namespace

CDbTableColumnsXML::CDbTableColumnsXML()
{
    // BuildPacket relies on this skeleton containing a FIELDS element.
    m_xml.OpenXml(QStringLiteral("<?xml version=\"1.0\"?>"
                                 "<DATAPACKET Version=\"2.0\">"
                                 "<METADATA>"
                                 "<FIELDS>"
                                 "</FIELDS>"
                                 "<PARAMS/>"
                                 "</METADATA>"
                                 "<ROWDATA/>"
                                 "</DATAPACKET>"));
}

// Several types share a word: AutoInc is written as i4 like Integer, FixedText and Guid as String,
// and Blob, Memo and FmtMemo as bin.hex, told apart only by SUBTYPE. Any other type gives
// "Unknown".
QString CDbTableColumnsXML::FieldTypeWord(CFieldType type)
{
    switch (type) {
    case CFieldType::Text:
        return QStringLiteral("String");
    case CFieldType::SmallInt:
        return QStringLiteral("i2");
    case CFieldType::Integer:
        return QStringLiteral("i4");
    case CFieldType::Boolean:
        return QStringLiteral("boolean");
    case CFieldType::Float:
        return QStringLiteral("r8");
    case CFieldType::Currency:
        return QStringLiteral("Float");
    case CFieldType::Bcd:
        return QStringLiteral("fixed");
    case CFieldType::Date:
        return QStringLiteral("Date");
    case CFieldType::Time:
        return QStringLiteral("time");
    case CFieldType::DateTime:
        return QStringLiteral("DateTime");
    case CFieldType::Blob:
    case CFieldType::Memo:
    case CFieldType::FmtMemo:
        return QStringLiteral("bin.hex");
    case CFieldType::TimeStamp:
        return QStringLiteral("SQLdateTime");
    case CFieldType::FmtBcd:
        return QStringLiteral("fixedFMT");
    // Types that the data set holds beyond the fixed list above (a SQLite integer column
    // arrives as a large integer): written with the words the packet reader knows, so that
    // a copied or cloned table keeps them typed instead of holding untyped values.
    case CFieldType::WideText:
        return QStringLiteral("string.uni");
    case CFieldType::Word:
        return QStringLiteral("ui2");
    case CFieldType::LargeInt:
        return QStringLiteral("i8");
    case CFieldType::AutoInc:
        return QStringLiteral("i4");
    case CFieldType::FixedText:
    case CFieldType::Guid:
        return QStringLiteral("String");
    default:
        return QStringLiteral("Unknown");
    }
}

QString CDbTableColumnsXML::SubTypeWord(CFieldType type)
{
    switch (type) {
    case CFieldType::Blob:
        return QStringLiteral("Binary");
    case CFieldType::Memo:
        return QStringLiteral("Text");
    case CFieldType::FmtMemo:
        return QStringLiteral("Formatted");
    default:
        return QString();
    }
}

void CDbTableColumnsXML::BuildPacket(const CDbTableColumns &columns, QString &text)
{
    QDomNode fieldsNode;
    m_xml.FindNode(QDomNode(), FieldsTag, fieldsNode);
    QDomElement fields = fieldsNode.toElement();
    // Emptied on each call, together with m_attributeOrder, so no field or order from an earlier
    // build remains.
    while (fields.hasChildNodes())
        fields.removeChild(fields.firstChild());

    QDomDocument doc = m_xml.Document();
    QHash<QString, QDomElement> byName;
    m_attributeOrder.clear();
    for (const auto &column : columns) {
        // A repeated name describes the first FIELD again: its attributes are overwritten.
        QDomElement field = byName.value(column->Name);
        // The entry is created the first time a name is seen and reused for its duplicates.
        QStringList &names = m_attributeOrder[column->Name];
        if (field.isNull()) {
            field = doc.createElement(FieldTag);
            field.setAttribute(AttrName, column->Name);
            names << AttrName;
            fields.appendChild(field);
            byName.insert(column->Name, field);
        }
        // A name is recorded only when first set, so a duplicate column overwrites values but
        // keeps each attribute's position.
        auto set = [&](const QString &name, const QString &value) {
            field.setAttribute(name, value);
            if (!names.contains(name))
                names << name;
        };
        set(AttrFieldType, FieldTypeWord(column->FieldType));
        const QString subType = SubTypeWord(column->FieldType);
        if (!subType.isEmpty())
            set(AttrSubType, subType);
        // A size or number of decimals of zero or below writes no WIDTH or DECIMALS. For example,
        // ("Price", Bcd, 10, 2) gives <FIELD attrname="Price" fieldtype="fixed" WIDTH="10"
        // DECIMALS="2"/>.
        if (column->Size > 0)
            set(AttrWidth, QString::number(column->Size));
        if (column->Decimals > 0)
            set(AttrDecimals, QString::number(column->Decimals));
    }
    // The text comes from render, not from the document model's own serialisation, because the
    // model does not keep attribute order.
    text = render();
}

QString CDbTableColumnsXML::BuildPacket(const CDbTableColumns &columns)
{
    QString text;
    BuildPacket(columns, text);
    return text;
}

// The text as the document writes it (the declaration on a line of its own, the packet
// compact on the next, CR LF after each), with the attributes in the order they were set.
QString CDbTableColumnsXML::render() const
{
    QString out;
    const QDomDocument doc = m_xml.Document();
    // Only top-level processing instructions and elements are written, each followed by CR LF;
    // other top-level nodes are left out.
    for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction()) {
            const QDomProcessingInstruction pi = n.toProcessingInstruction();
            out += QLatin1String("<?") + pi.target() + u' ' + pi.data() + QLatin1String("?>\r\n");
        } else if (n.isElement()) {
            renderNode(n, m_attributeOrder, out);
            out += QLatin1String("\r\n");
        }
    }
    return out;
}
