#pragma once

#include "CClientDataSet.h"
#include "CFieldDef.h"
#include "support/CXmlMgr.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The definition of one column of a table object: a data column (from its query, or declared
// for an in-memory table) or a declared calculated column.
class CDbTableColumn
{
public:
    CDbTableColumn(const QString &name, CFieldType fieldType, int size = 0, int decimals = 0)
        : Name(name), FieldType(fieldType), Size(size), Decimals(decimals)
    {
    }
    virtual ~CDbTableColumn() = default;

    QString Name;
    CFieldType FieldType;
    int Size;     // length of texts; precision of fixed-point decimals
    int Decimals; // scale of fixed-point decimals
    bool Required = false;
    bool Visible = true;
    // ";"-separated: the stored fields whose value the column shows (a lookup's key fields,
    // the source of a calculated column), which messages name by this column's label.
    QString KeyFields;
};

// A lookup column: shows ResultField of the row of LookupDataSet whose LookupKeyFields match
// this table's KeyFields (each ";"-separated).
class CDbTableColumnLookup : public CDbTableColumn
{
public:
    CDbTableColumnLookup(const QString &name, const QString &keyFields,
                         const QString &lookupKeyFields, const QString &resultField,
                         CFieldType fieldType, CClientDataSet *lookupDataSet, int size = 0,
                         int decimals = 0, bool cache = false)
        : CDbTableColumn(name, fieldType, size, decimals), LookupKeyFields(lookupKeyFields),
          ResultField(resultField), LookupDataSet(lookupDataSet), Cache(cache)
    {
        KeyFields = keyFields;
    }

    QString LookupKeyFields;
    QString ResultField;
    QPointer<CClientDataSet> LookupDataSet; // not owned
    bool Cache;
};

// An owning list of column definitions. Names are compared exactly, case included, and the
// first column of a name is the one found; duplicates are not refused.
class CDbTableColumns
{
public:
    CDbTableColumns() = default;
    CDbTableColumns(const CDbTableColumns &) = delete;
    CDbTableColumns &operator=(const CDbTableColumns &) = delete;

    CDbTableColumn *Add(const QString &name, CFieldType fieldType, int size = 0, int decimals = 0);
    // Takes the column over.
    CDbTableColumn *Add(std::unique_ptr<CDbTableColumn> column);

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CDbTableColumn *At(int index) const { return m_items[size_t(index)].get(); }

    int IndexOf(const QString &name) const;
    CDbTableColumn *Find(const QString &name) const;
    bool Contains(const QString &name) const { return IndexOf(name) >= 0; }
    static bool Contains(const CDbTableColumns *list, const QString &name)
    {
        return list && list->Contains(name);
    }

    // Frees the column at the index.
    void Delete(int index);
    // Frees the first column of the name; false when there is none.
    bool Remove(const QString &name);
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<CDbTableColumn>> m_items;
};

// The data packet from which a client data set creates an empty, open table with the given
// columns (CClientDataSet::CreateDataSetFromPacket). The document starts as the bare packet;
// each BuildPacket replaces its field list.
class CDbTableColumnsXML
{
public:
    CDbTableColumnsXML();

    void BuildPacket(const CDbTableColumns &columns, QString &text);
    QString BuildPacket(const CDbTableColumns &columns);

    // The word of "fieldtype" and of "SUBTYPE" (empty when the type has none).
    static QString FieldTypeWord(CFieldType type);
    static QString SubTypeWord(CFieldType type);

    const CXmlMgr &Document() const { return m_xml; }

private:
    QString render() const;

    CXmlMgr m_xml;
    // Attribute names of each FIELD element (by its attrname) in the order they were first
    // set: the document model keeps attributes unordered, the packet text must not change
    // from run to run.
    QHash<QString, QStringList> m_attributeOrder;
};
