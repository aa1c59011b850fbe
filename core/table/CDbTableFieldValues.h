#pragma once

#include "CFieldDef.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class CDbTable;

// What kind of value an entry holds. Dates, times and time stamps share one kind; an entry
// keeps its field type for the exact representation (QDate, QTime or QDateTime).
enum class CValueType : quint16 {
    Variant,  // any value, stored as given
    Text,     // QString; blob contents as QByteArray
    SmallInt, // qint64 in the range of 16 bits
    Integer,  // qint64
    Word,     // qint64 in the range of 16 bits without sign
    Boolean,
    Double,
    Currency, // Money: currency and both fixed-point decimals
    Date,     // QDate, QTime or QDateTime
};

// One named, typed value with a separate null flag. A Null value is stored as the empty value
// of the type, so that it compares like that value while the flag still tells it apart.
class CDbTableFieldValue
{
public:
    CDbTableFieldValue(const QString &name, CFieldType fieldType, bool required = false);

    const QString &Name() const { return m_name; }
    CFieldType FieldType() const { return m_fieldType; }
    CValueType ValueType() const { return m_valueType; }
    // The empty value of the type while the entry is Null.
    const Variant &Value() const { return m_value; }
    bool IsNull() const { return m_null; }
    bool Required() const { return m_required; }
    void SetRequired(bool on) { m_required = on; }

    // Null (or Empty) sets the null flag and stores the empty value; any other value is
    // converted to the entry's type (VxError naming the entry when it does not fit).
    void SetValue(const Variant &value);

    static CValueType ValueTypeOf(CFieldType fieldType);
    // 0 for the integer kinds, the date 0 (30.12.1899) for the date kinds, 0.0 for Double
    // and Currency, false, an empty text; Null for Word and Variant.
    static Variant EmptyValue(CFieldType fieldType);
    // The field type that holds a value as it is (its own type): for entries made from
    // values rather than fields.
    static CFieldType FieldTypeOfValue(const Variant &value);

private:
    QString m_name;
    CFieldType m_fieldType;
    CValueType m_valueType;
    Variant m_value;
    bool m_required;
    bool m_null = true;
};

// A list of named, typed values: the snapshots of a row, sort keys and search keys.
class CDbTableFieldValues
{
public:
    // Results of Compare.
    enum : int { Less = 0, Greater = 1, NoDifference = 2 };

    CDbTableFieldValues() = default;
    CDbTableFieldValues(const CDbTableFieldValues &) = delete;
    CDbTableFieldValues &operator=(const CDbTableFieldValues &) = delete;
    CDbTableFieldValues(CDbTableFieldValues &&) = default;
    CDbTableFieldValues &operator=(CDbTableFieldValues &&) = default;

    // An entry of the field type's value type, holding the empty value, null flag set.
    CDbTableFieldValue *Add(const QString &name, CFieldType fieldType, bool required = false);
    // An entry typed after the value's own type, set to the value.
    CDbTableFieldValue *AddValue(const QString &name, const Variant &value);

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CDbTableFieldValue *At(int index) const { return m_items[size_t(index)].get(); }
    void Clear() { m_items.clear(); }

    // The first entry of the name, letter case ignored; none otherwise.
    CDbTableFieldValue *FindByName(const QString &name) const;
    // By position (from 0) for a whole number, by name for a text; none otherwise.
    CDbTableFieldValue *Find(const Variant &key) const;
    // Null when there is no such entry; the stored value otherwise (the empty value for a
    // Null entry: check IsNull first where Null matters).
    Variant GetValue(const Variant &key) const;
    void GetValue(const Variant &key, Variant &value) const { value = GetValue(key); }
    // Nothing when there is no such entry.
    void SetValue(const Variant &key, const Variant &value);

    // Less when this list's values come first, Greater when they come later, NoDifference when
    // they are alike or cannot be compared (no other list, another number of entries).
    // Entries are paired by position; positions whose names differ are skipped.
    int Compare(const CDbTableFieldValues *other) const;
    int Compare(const CDbTableFieldValues &other) const { return Compare(&other); }

    // -1, 0 or 1. Texts by the German collation, case-sensitive (lower before upper case,
    // umlauts beside their base letters); numbers by value across integers, doubles and
    // Money; dates, times and time stamps by their point in time; Null before everything;
    // values that cannot be compared count as equal. Texts compare as GermanCollation does,
    // the order the embedded database's sessions give a text's ORDER BY too.
    static int CompareValues(const Variant &a, const Variant &b);
    static int CompareTexts(const QString &a, const QString &b);

private:
    std::vector<std::unique_ptr<CDbTableFieldValue>> m_items;
};

// One stored row of a table being sorted locally.
class CDbTableSortBuffer
{
public:
    int Position = -1;        // storage position at reading
    CDbTableFieldValues Keys; // the values of the sort fields
    QVariantList RawValues;   // the row's stored data, as the data set copies it
};

// The rows of a table object while they are sorted locally: read once, ordered in memory,
// written back once.
class CDbTableSortBuffers
{
public:
    // Orders the stored rows of the table by the fields (a name or an array of names),
    // ascending or descending; nothing for fewer than two rows or while a record is edited.
    // The rows are written back as an internal update and the first row becomes current. Rows
    // with equal keys end up in no defined order.
    void Sort(CDbTable &table, const Variant &fields, bool descending);

    int Count() const { return int(m_items.size()); }
    CDbTableSortBuffer *At(int index) const { return m_items[size_t(index)].get(); }
    CDbTableSortBuffer *Add();
    void Clear() { m_items.clear(); }

    // Orders the buffers ascending by their key values (quicksort, middle pivot).
    void QuickSort();

    // ";"-separated, as noted at reading.
    const QString &RequiredFields() const { return m_requiredFields; }
    const QString &ReadOnlyFields() const { return m_readOnlyFields; }
    bool HadFilter() const { return m_hadFilter; }

private:
    void read(CDbTable &table, const Variant &fields);
    void writeBack(CDbTable &table, bool descending);

    std::vector<std::unique_ptr<CDbTableSortBuffer>> m_items;
    QString m_requiredFields;
    QString m_readOnlyFields;
    bool m_hadFilter = false;
    QStringList m_dataFieldNames;
};
