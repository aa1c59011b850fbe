#pragma once

#include "table/CDbTable.h"

#include <QStringList>

#include <memory>

// Types of a person's extra data (table VxSonstTyp): a name and the names of the type's
// columns, ";"-separated, a name in double quotes may hold a ";". Created directly, not by
// class name.
class VxSonstTyp : public CDbTable
{
public:
    explicit VxSonstTyp(QObject *parent = nullptr);

    // The column names of the current type in their order, without quotes and without empty
    // names; empty without a current row.
    const QStringList &GetColumnNames();
    // The same for a column list as stored.
    static QStringList ParseColumnNames(const QString &columns);

private:
    QStringList m_columnNames;
};

// A person's extra data (table VxPersSonst): entries of a type, each storing one text per
// column of its type as XML in VxPersSonstDaten:
//
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <DATA>
//     <FIELDS>
//       <FIELD ID="column name">value</FIELD>
//       ...
//
// For editing, the current entry's values stand in the value table: an in-memory table with
// one text column of 64 characters per column of the type and at most one row. Posting an
// entry writes the value table's row back as XML; a stored text that is no XML shows no values
// and is kept as it is.
class VxPersSonst : public CDbTable
{
public:
    static constexpr int ValueSize = 64;

    explicit VxPersSonst(QObject *parent = nullptr);
    ~VxPersSonst() override;

    CDbTable *GetValueTable();
    // Rebuilds the value table from the current entry: the columns of its type, filled from
    // the stored XML by column name (the first FIELD with that ID anywhere in the document; a
    // CDATA section is read as its content; a missing FIELD leaves the column empty).
    void LoadValues();
    // The XML of the value table's current row; empty when it has none.
    QString GetValuesXml();

    int GetId() const;
    int GetPersonId() const;
    int GetTypeId() const;
    QString GetData() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetTypeId(int typeId);
    void SetData(const QString &xml);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void FieldChangedHook(CField &field) override;
    void CurrentRecordChanged() override;

private:
    std::unique_ptr<CDbTable> m_values;
    std::unique_ptr<VxSonstTyp> m_type; // the type of the entry whose values are loaded
    bool m_unreadable = false;          // the current entry's stored text could not be read as XML
};

// Registers VxPersSonst under its class name (VxSonstTyp is created directly).
void RegisterPersSonstTableClasses();
