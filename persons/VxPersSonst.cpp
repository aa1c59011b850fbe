/*
 * Keeps a person's extra-data entries editable column by column. Each entry's type (VxSonstTyp)
 * lists column names, and the entry stores one text per name as XML in its data column. Whenever
 * the current entry or its type id changes, LoadValues rebuilds an in-memory value table with one
 * text column per distinct name and fills its single row from the XML. BeforePostHook turns that
 * row back into XML just before the entry is written, unless m_unreadable (set when the stored
 * text fails to parse) says to leave the stored text untouched. The type table is kept between
 * loads and is read again only for another type id.
 */
#include "persons/VxPersSonst.h"

#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "support/CXmlMgr.h"
#include "support/TextUtils.h"
#include "table/CDbTableColumns.h"
#include "table/CNumberCounter.h"

#include <QSet>

using namespace PersonsSchema;

namespace {

// Element and attribute names of the stored XML: GetValuesXml writes FIELD elements under
// DATA/FIELDS, and LoadValues looks FIELD elements up by their ID attribute.
const QString DataElement = QStringLiteral("DATA");
const QString FieldsElement = QStringLiteral("FIELDS");
const QString FieldElement = QStringLiteral("FIELD");
const QString IdAttribute = QStringLiteral("ID");

} // namespace

// --- VxSonstTyp ---------------------------------------------------------------------------------

VxSonstTyp::VxSonstTyp(QObject *parent) : CDbTable(parent)
{
    SetTableName(SonstTypTable);
    SelectAllColumns();
}

QStringList VxSonstTyp::ParseColumnNames(const QString &columns)
{
    QStringList names;
    // Positions count from 1, as the loop bound <= size shows; after each token the increment
    // steps past the separator the token ended at, and an empty token, such as one between two
    // separators, is dropped below.
    qsizetype position = 1;
    while (position <= columns.size()) {
        const QString name = NextToken(columns, u';', position);
        ++position;
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

const QStringList &VxSonstTyp::GetColumnNames()
{
    // Recomputed on every call into one member list, so the returned reference holds only until
    // the next call; without an open table and a current row it is empty.
    m_columnNames.clear();
    if (Active() && !IsEmpty() && RecNo() > 0)
        m_columnNames = ParseColumnNames(FieldText(*this, SonstTypSpalten));
    return m_columnNames;
}

// --- VxPersSonst --------------------------------------------------------------------------------

VxPersSonst::VxPersSonst(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersSonstTable);
    SelectAllColumns();
}

VxPersSonst::~VxPersSonst() = default;

CDbTable *VxPersSonst::GetValueTable()
{
    if (!m_values)
        m_values = std::make_unique<CDbTable>();
    return m_values.get();
}

void VxPersSonst::LoadValues()
{
    CDbTable &values = *GetValueTable();
    // Reset first, because only the parse below sets it, so an entry read after an unreadable one
    // posts its values normally again.
    m_unreadable = false;
    if (values.Active())
        values.EmptyTable();
    // Stripped of its columns each time, since the next entry's type may name other columns;
    // whenever the method returns before CreateDataSetFromColumns, the value table stays closed
    // and without columns.
    values.Close();
    values.DataColumns().Clear();

    // A new entry in insert state counts as current before it has a stored row; a type id of 0
    // gives no columns to load.
    const bool hasEntry =
        Active() && (State() == CDataSetState::Insert || (!IsEmpty() && RecNo() > 0));
    const int typeId = FieldInt(*this, PersSonstTypId);
    if (!hasEntry || typeId == 0)
        return;

    // One type table for every entry shown, read again when the entry has another type.
    if (!m_type)
        m_type = std::make_unique<VxSonstTyp>();
    VxSonstTyp &type = *m_type;
    // Read again only when the kept table is closed, empty or on another type id, so moving
    // between entries of one type costs no query.
    if (!type.Active() || type.IsEmpty() || FieldInt(type, SonstTypId) != typeId) {
        const QString valTypeId = QStringLiteral("Val_VxSonstTypId");
        type.ClearConditions();
        type.Stmt()->SetLiteral(valTypeId, typeId);
        type.Stmt()->AddCondition(SonstTypId, QStringLiteral("="), valTypeId);
        type.Reopen();
    }
    // A data set holds one field per name: a name the list repeats (in any letter case) would
    // stand for the same FIELD twice.
    QSet<QString> added;
    for (const QString &name : type.GetColumnNames()) {
        // Compared in lower case, so "Betrag" and "betrag" make one column, named as it is first
        // listed.
        if (added.contains(name.toLower()))
            continue;
        added.insert(name.toLower());
        values.AddColumn(name, CFieldType::Text, ValueSize);
    }
    // A type without names leaves the value table closed, and GetValuesXml then returns an empty
    // text.
    if (values.DataColumns().IsEmpty())
        return;
    values.CreateDataSetFromColumns();

    const QString xml = FieldText(*this, PersSonstDaten);
    // An empty stored text leaves the value table open but without a row.
    if (xml.trimmed().isEmpty())
        return;
    CXmlMgr document;
    try {
        document.OpenXml(xml);
    } catch (const VxError &) {
        // Stored text that is no XML stays as it is: the entry shows no values, and posting it
        // keeps the stored text instead of replacing it by an empty document.
        m_unreadable = true;
        return;
    }
    // Exactly one row: each column takes the text of its FIELD, or the empty text when none
    // matches.
    values.EmptyTable();
    values.Append();
    for (int i = 0; i < values.FieldCount(); ++i) {
        CField *field = values.Field(i);
        QString text;
        document.GetNodeText(QDomNode(), FieldElement, text, {{IdAttribute, field->FieldName()}});
        field->SetValue(text);
    }
    values.Post();
}

QString VxPersSonst::GetValuesXml()
{
    // Only a value table with a current row yields XML; LoadValues leaves it without a row for an
    // entry without a type, without column names or without stored text.
    if (!m_values || !m_values->Active() || m_values->IsEmpty() || m_values->RecNo() <= 0)
        return QString();
    CXmlMgr document;
    document.CreateDocument();
    const Variant path(QStringList{DataElement, FieldsElement});
    for (int i = 0; i < m_values->FieldCount(); ++i) {
        const CField *field = m_values->Field(i);
        // Only data columns are written. For example, columns A and B holding "x" and "" give a
        // FIELD with ID A and text x, and an empty FIELD with ID B, under DATA/FIELDS.
        if (field->FieldKind() != CFieldKind::Data)
            continue;
        QDomNode node;
        document.AddNode(QDomNode(), path, node, {{IdAttribute, field->FieldName()}}, FieldElement);
        const QString text = field->AsString();
        if (!text.isEmpty())
            node.appendChild(document.Document().createTextNode(text));
    }
    return document.GetXml();
}

int VxPersSonst::GetId() const
{
    return FieldInt(*this, PersSonstId);
}

int VxPersSonst::GetPersonId() const
{
    return FieldInt(*this, PersSonstPersId);
}

int VxPersSonst::GetTypeId() const
{
    return FieldInt(*this, PersSonstTypId);
}

QString VxPersSonst::GetData() const
{
    return FieldText(*this, PersSonstDaten);
}

void VxPersSonst::SetId(int id)
{
    SetFieldByName(*this, PersSonstId, id);
}

void VxPersSonst::SetPersonId(int personId)
{
    SetFieldByName(*this, PersSonstPersId, personId);
}

void VxPersSonst::SetTypeId(int typeId)
{
    SetFieldByName(*this, PersSonstTypId, typeId);
}

void VxPersSonst::SetData(const QString &xml)
{
    SetFieldByName(*this, PersSonstDaten, xml);
}

void VxPersSonst::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The key is drawn from the number counter of the VxPersSonst table when the row is appended.
    SetId(GetNextNumber(PersSonstTable, false));
}

void VxPersSonst::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Skipped for an unreadable entry so that its stored text survives; otherwise the edited
    // values replace the stored XML on every post.
    if (!m_unreadable)
        SetData(GetValuesXml());
}

void VxPersSonst::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    // Internal updates are ignored, so fields set while loading cause no reload; the field name is
    // compared without letter case.
    if (!InternalUpdate() && field.FieldName().compare(PersSonstTypId, Qt::CaseInsensitive) == 0)
        LoadValues();
}

void VxPersSonst::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // Every move to another entry rebuilds the value table for that entry's type and XML.
    if (!InternalUpdate())
        LoadValues();
}

void RegisterPersSonstTableClasses()
{
    RegisterDbTableClass<VxPersSonst>(PersSonstTable);
}
