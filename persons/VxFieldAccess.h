#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QString>

// Reading one column of a table's current row for the typed getters of the table classes:
// integers read 0, amounts 0, dates an invalid date and texts an empty text when the value is
// Null or the table has no such column.
inline int FieldInt(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

inline Money FieldMoney(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsMoney() : Money();
}

inline QString FieldText(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? field->AsString() : QString();
}

inline QDate FieldDate(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsDate() : QDate();
}

// Sets the column of the record being edited or inserted.
inline void SetFieldByName(CDbTable &table, const QString &column, const Variant &value)
{
    table.FieldByName(column).SetValue(value);
}
