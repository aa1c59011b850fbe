#pragma once

#include "CFieldDef.h"

#include <QList>
#include <QString>

#include <optional>

// How the master-data editor shows one column through another table: the column holds a key
// of the lookup table, the grid shows that row's DisplayField.
struct VxMasterDataLookup
{
    QString tableName;
    QString relationFields; // key column(s) of the lookup table, ";"-separated
    QString displayField;
    CFieldType dataType = CFieldType::Text;
    int dataSize = 0;
    int dataDecimals = 0;
};

// One grid column of a definition: a column of the edited table, shown itself or through a
// lookup, with an optional caption.
struct VxMasterDataField
{
    QString id;
    QString displayName; // empty: the column's own name
    std::optional<VxMasterDataLookup> lookup;

    // The field the grid shows: the column, or for a lookup the column's name followed
    // directly by the display field.
    QString GridFieldName() const { return lookup ? id + lookup->displayField : id; }
};

// A master-data definition: the XML held in VxStammdatenConfig.VxSdConfigDaten that says which
// table the master-data editor offers and how it shows it.
//
//   <Definition>
//     <TableName>VxAnrede</TableName>
//     <Primary>VxAnredeId</Primary>
//     <Fields>
//       <Field ID="VxAnredeBez"><DisplayName>Anrede</DisplayName></Field>
//       <Field ID="VxWPArtFestverz">
//         <Lookup><TableName>BsTrueFalse</TableName><RelationFields>BsTFId</RelationFields>
//           <DisplayField>BsTFDesc</DisplayField><DataType>1</DataType>
//           <DataSize>50</DataSize></Lookup>
//       </Field>
//     </Fields>
//   </Definition>
//
// Elements are found by name, the first in document order at any depth (so the table's own
// TableName must come before the Fields and their lookups); the root's name is free. Only
// direct children of Fields named exactly "Field" with an ID attribute are columns.
struct VxMasterDataDefinition
{
    static inline const QString MissingDataTypeText =
        QStringLiteral("Für die Spalte „%1“ ist kein Datentyp (DataType) angegeben.");
    static inline const QString NotANumberText =
        QStringLiteral("Der Wert „%1“ von %2 der Spalte „%3“ ist keine ganze Zahl.");
    static inline const QString UnknownDataTypeText =
        QStringLiteral("Der Datentyp %1 der Spalte „%2“ ist unbekannt.");

    QString tableName; // empty: the definition shows nothing
    QString primary;   // key column drawn from the counter on insert; empty: none
    QList<VxMasterDataField> fields;

    // Reads the XML. Raises VxError for text that is no XML, and for a lookup without DataType
    // or with a DataType, DataSize or DataDecimals that is no whole number (or no known type).
    static VxMasterDataDefinition Parse(const QString &xml);
    // The XML of the definition, as Parse reads it.
    QString ToXml() const;

    // Checks every table and column name against the database's catalogue (the rules of
    // CheckDataTableName) and replaces each by the catalogue's spelling. Raises VxError with
    // the first name refused.
    void CheckNames();
};
