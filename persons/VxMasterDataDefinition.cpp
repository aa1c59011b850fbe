/*
 * Reads and writes the XML definition of an edited master table: its table name, primary column
 * and a field list in which each field may carry a lookup into another table. Parse returns what
 * it has read so far for blank text or a missing Fields node, but throws VxError when a lookup's
 * type, size or decimals are no whole number or its type code is out of range. ToXml writes the
 * same tags back, with every lookup child present. CheckNames passes each table and column name
 * through CheckDataTableName or CheckDataColumnName and keeps what they return.
 */
#include "persons/VxMasterDataDefinition.h"

#include "VxError.h"
#include "persons/VxDataIdentifiers.h"
#include "support/CXmlMgr.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

const QString TableNameTag = QStringLiteral("TableName");
const QString PrimaryTag = QStringLiteral("Primary");
const QString FieldsTag = QStringLiteral("Fields");
const QString FieldTag = QStringLiteral("Field");
const QString IdAttribute = QStringLiteral("ID");
const QString LookupTag = QStringLiteral("Lookup");
const QString DisplayNameTag = QStringLiteral("DisplayName");
const QString RelationFieldsTag = QStringLiteral("RelationFields");
const QString DisplayFieldTag = QStringLiteral("DisplayField");
const QString DataTypeTag = QStringLiteral("DataType");
const QString DataSizeTag = QStringLiteral("DataSize");
const QString DataDecimalsTag = QStringLiteral("DataDecimals");

QString textOf(const CXmlMgr &xml, const QDomNode &start, const QString &tag)
{
    // Starts empty, so the result stays empty unless GetNodeText fills it.
    QString text;
    xml.GetNodeText(start, tag, text);
    return text;
}

int wholeNumber(const QString &text, const QString &tag, const QString &column)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 12 " reads 12; "12a" or blank text throws, naming the
    // text, tag and column.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw VxError(VxMasterDataDefinition::NotANumberText.arg(text, tag, column));
    return value;
}

// The column-type codes of the column definitions: text to date-time.
bool knownDataType(int code)
{
    // A range check: every code from Text's through DateTime's is accepted, any other is rejected.
    return code >= int(CFieldType::Text) && code <= int(CFieldType::DateTime);
}

VxMasterDataLookup readLookup(const CXmlMgr &xml, const QDomNode &node, const QString &column)
{
    VxMasterDataLookup lookup;
    lookup.tableName = textOf(xml, node, TableNameTag).trimmed();
    lookup.relationFields = textOf(xml, node, RelationFieldsTag).trimmed();
    lookup.displayField = textOf(xml, node, DisplayFieldTag).trimmed();
    QDomNode typeNode;
    const QString type = textOf(xml, node, DataTypeTag);
    // The type is required: a missing DataType tag or blank text throws. Size and decimals are
    // read only where their tags exist and otherwise keep their defaults.
    if (!xml.FindNode(node, DataTypeTag, typeNode) || type.trimmed().isEmpty())
        throw VxError(VxMasterDataDefinition::MissingDataTypeText.arg(column));
    const int code = wholeNumber(type, DataTypeTag, column);
    if (!knownDataType(code))
        throw VxError(VxMasterDataDefinition::UnknownDataTypeText.arg(code).arg(column));
    lookup.dataType = CFieldType(code);
    QDomNode sizeNode;
    if (xml.FindNode(node, DataSizeTag, sizeNode))
        lookup.dataSize = wholeNumber(textOf(xml, node, DataSizeTag), DataSizeTag, column);
    QDomNode decimalsNode;
    if (xml.FindNode(node, DataDecimalsTag, decimalsNode))
        lookup.dataDecimals =
            wholeNumber(textOf(xml, node, DataDecimalsTag), DataDecimalsTag, column);
    return lookup;
}

QDomElement textElement(QDomDocument &doc, const QString &tag, const QString &text)
{
    QDomElement element = doc.createElement(tag);
    element.appendChild(doc.createTextNode(text));
    return element;
}

} // namespace

VxMasterDataDefinition VxMasterDataDefinition::Parse(const QString &text)
{
    VxMasterDataDefinition definition;
    const QString trimmed = text.trimmed();
    // A blank definition parses to an empty one instead of an error.
    if (trimmed.isEmpty())
        return definition;
    CXmlMgr xml;
    xml.LoadXml(trimmed);
    const QDomNode root = xml.GetRootNode();
    definition.tableName = textOf(xml, root, TableNameTag).trimmed();
    definition.primary = textOf(xml, root, PrimaryTag).trimmed();

    QDomNode fields;
    if (!xml.FindNode(root, FieldsTag, fields))
        return definition;
    for (QDomElement child = fields.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Elements other than Field, and Field elements without an ID, are skipped silently.
        if (child.tagName() != FieldTag || !child.hasAttribute(IdAttribute))
            continue;
        VxMasterDataField field;
        field.id = child.attribute(IdAttribute).trimmed();
        QDomNode lookup;
        if (xml.FindNode(child, LookupTag, lookup))
            field.lookup = readLookup(xml, lookup, field.id);
        field.displayName = textOf(xml, child, DisplayNameTag);
        definition.fields.append(field);
    }
    return definition;
}

QString VxMasterDataDefinition::ToXml() const
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Definition"));
    doc.appendChild(root);
    root.appendChild(textElement(doc, TableNameTag, tableName));
    // An empty primary column is left out and reads back empty in Parse.
    if (!primary.isEmpty())
        root.appendChild(textElement(doc, PrimaryTag, primary));
    QDomElement list = doc.createElement(FieldsTag);
    root.appendChild(list);
    for (const VxMasterDataField &field : fields) {
        QDomElement element = doc.createElement(FieldTag);
        element.setAttribute(IdAttribute, field.id);
        if (field.lookup) {
            QDomElement lookup = doc.createElement(LookupTag);
            lookup.appendChild(textElement(doc, TableNameTag, field.lookup->tableName));
            lookup.appendChild(textElement(doc, RelationFieldsTag, field.lookup->relationFields));
            lookup.appendChild(textElement(doc, DisplayFieldTag, field.lookup->displayField));
            lookup.appendChild(
                textElement(doc, DataTypeTag, QString::number(int(field.lookup->dataType))));
            lookup.appendChild(
                textElement(doc, DataSizeTag, QString::number(field.lookup->dataSize)));
            lookup.appendChild(
                textElement(doc, DataDecimalsTag, QString::number(field.lookup->dataDecimals)));
            element.appendChild(lookup);
        }
        if (!field.displayName.isEmpty())
            element.appendChild(textElement(doc, DisplayNameTag, field.displayName));
        list.appendChild(element);
    }
    return doc.toString(2);
}

void VxMasterDataDefinition::CheckNames()
{
    // Without a table name nothing is checked, since every column check needs the table.
    if (tableName.isEmpty())
        return;
    // The table is checked first; the columns are then checked against the name it returns.
    tableName = CheckDataTableName(tableName, DataTableUse::Edited);
    if (!primary.isEmpty())
        primary = CheckDataColumnName(tableName, primary);
    for (VxMasterDataField &field : fields) {
        field.id = CheckDataColumnName(tableName, field.id);
        if (!field.lookup)
            continue;
        VxMasterDataLookup &lookup = *field.lookup;
        lookup.tableName = CheckDataTableName(lookup.tableName, DataTableUse::Lookup);
        QStringList keys;
        // Relation fields are separated by semicolons; empty parts are dropped and each key is
        // trimmed and checked, e.g. "A;;B " becomes the two checked keys joined as "A;B".
        for (const QString &key : lookup.relationFields.split(u';', Qt::SkipEmptyParts))
            keys << CheckDataColumnName(lookup.tableName, key.trimmed());
        // With no keys at all the empty name is still passed to the check, so its outcome decides
        // what an empty relation becomes.
        if (keys.isEmpty())
            keys << CheckDataColumnName(lookup.tableName, QString());
        lookup.relationFields = keys.join(u';');
        lookup.displayField = CheckDataColumnName(lookup.tableName, lookup.displayField);
    }
}
