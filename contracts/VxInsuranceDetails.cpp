/*
 * Stores label/value pairs as XML, a DATA root with FIELDS holding one FIELD element per label (ID
 * attribute) whose content is the value, and reads them back. SplitLabels turns a semicolon list
 * with quoting into labels; BuildXml and FieldElementText share writeField and fieldsNode so a
 * search pattern renders a field exactly as a stored document does. Two predicates judge a current
 * row from its emptiness, record number and person ids.
 */
#include "contracts/VxInsuranceDetails.h"

#include "VxError.h"
#include "sql/CStmt.h"
#include "support/CXmlMgr.h"

#include <QDomCDATASection>
#include <QDomElement>

namespace InsuranceDetails {

namespace {

const QString FieldTag = QStringLiteral("FIELD");
const QString IdAttribute = QStringLiteral("ID");

// The one writer of a FIELD element: finds or creates the element of the label below the
// parent and makes the value its only content.
void writeField(CXmlMgr &xml, const QDomNode &parent, const QString &label, const QString &value)
{
    QDomNode node;
    xml.AddNode(parent, Variant(), node, {{IdAttribute, label}}, FieldTag);
    // Clearing the old content lets a repeated label replace its earlier value.
    while (node.hasChildNodes())
        node.removeChild(node.firstChild());
    if (!value.isEmpty())
        node.appendChild(xml.Document().createTextNode(value));
}

QDomNode fieldsNode(CXmlMgr &xml)
{
    QDomNode data;
    xml.AddNode(QDomNode(), Variant(), data, {}, QStringLiteral("DATA"));
    QDomNode fields;
    xml.AddNode(data, Variant(), fields, {}, QStringLiteral("FIELDS"));
    return fields;
}

// The value of a FIELD: a single CDATA section, else its text when it holds only text.
QString fieldValue(const QDomNode &field)
{
    const QDomNodeList children = field.childNodes();
    // A field holding only text or CDATA gives their concatenation; any other child, such as an
    // element, gives an empty value.
    if (children.size() == 1 && children.at(0).isCDATASection())
        return children.at(0).toCDATASection().data();
    QString text;
    for (int i = 0; i < children.size(); ++i) {
        const QDomNode child = children.at(i);
        if (child.isCDATASection())
            text += child.toCDATASection().data();
        else if (child.isText())
            text += child.toText().data();
        else
            return QString();
    }
    return text;
}

} // namespace

QStringList SplitLabels(const QString &labelText)
{
    QStringList labels;
    QString current;
    bool quoted = false;
    const auto finish = [&] {
        if (!current.isEmpty())
            labels << current;
        current.clear();
    };
    // Quotes toggle quoting and are dropped; semicolons inside quotes stay. Example: a;"b;c";;d
    // gives a, b;c and d, the empty part being skipped.
    for (const QChar c : labelText) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u';' && !quoted)
            finish();
        else
            current += c;
    }
    finish();
    return labels;
}

QString BuildXml(const QList<LabelValue> &rows)
{
    // An empty list gives an empty string, not an empty document.
    if (rows.isEmpty())
        return QString();
    CXmlMgr xml;
    xml.CreateDocument();
    xml.SetEncoding(QStringLiteral("UTF-8"));
    const QDomNode fields = fieldsNode(xml);
    for (const LabelValue &row : rows)
        writeField(xml, fields, row.first, row.second);
    return xml.GetXml();
}

QString FieldElementText(const QString &label, const QString &value)
{
    CXmlMgr xml;
    xml.CreateDocument();
    xml.SetEncoding(QStringLiteral("UTF-8"));
    const QDomNode fields = fieldsNode(xml);
    writeField(xml, fields, label, value);
    const QString text = xml.GetXml();
    const qsizetype start = text.indexOf(QStringLiteral("<FIELD "));
    // An empty value renders as a self-closing element, so the cut ends at "/>"; otherwise at the
    // closing tag.
    const QString close = value.isEmpty() ? QStringLiteral("/>") : QStringLiteral("</FIELD>");
    const qsizetype end = text.indexOf(close, start);
    return text.mid(start, end + close.size() - start);
}

QString SearchPattern(const QString &label, const QString &value)
{
    QString converted = value;
    CStmt::ConvertWildcards(converted);
    // The % on both sides let the element match anywhere within stored XML.
    return u'%' + FieldElementText(label, converted) + u'%';
}

bool ReadValues(const QString &xml, const QStringList &labels, QStringList &values, QString *error)
{
    // Every label gets a slot, empty unless its field is found, so blank XML answers true with all
    // values empty.
    values = QStringList(labels.size(), QString());
    if (xml.trimmed().isEmpty())
        return true;
    CXmlMgr doc;
    try {
        doc.LoadXml(xml);
    } catch (const VxError &e) {
        if (error)
            *error = e.message();
        // Unparseable XML answers false, with the message only when error is given.
        return false;
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QDomNode field;
        if (doc.FindNode(QDomNode(), FieldTag, field, {{IdAttribute, labels[i]}}))
            values[i] = fieldValue(field);
    }
    return true;
}

bool IsHolderView(bool empty, int rowNumber, int holderId, int openedFor)
{
    // The row must exist, be positioned, and belong to the person it was opened for.
    return !empty && rowNumber >= 1 && holderId == openedFor;
}

bool HasOtherBeneficiary(bool empty, int rowNumber, int holderId, int beneficiaryId)
{
    return !empty && rowNumber >= 1 && beneficiaryId >= 1 && beneficiaryId != holderId;
}

} // namespace InsuranceDetails
