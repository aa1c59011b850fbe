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

// The text cut to what the field's column holds (its size in characters; none: all of it),
// without splitting a character outside the basic plane: for text from outside the program
// (mail subjects, contact names, file names), which may be longer than any column.
inline QString TextForColumn(const CField &field, const QString &text)
{
    if (field.Size() <= 0 || text.size() <= field.Size())
        return text;
    QString cut = text.left(field.Size());
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// Sets the column of the record being edited or inserted.
inline void SetFieldByName(CDbTable &table, const QString &column, const Variant &value)
{
    table.FieldByName(column).SetValue(value);
}
