/*
 * Holds named, typed values with a separate null flag, compares them, and sorts a table's stored
 * rows in memory. CDbTableFieldValue converts each incoming value to its field's value type and
 * stores the type's empty value while Null. CDbTableFieldValues looks entries up by position or by
 * name, and compares two lists position by position through CompareValues.
 * CDbTableSortBuffers::Sort reads every stored row (sort keys plus raw data), orders the buffers
 * with a quicksort over precomputed keys, then writes the rows back in one step and restores the
 * fields' required and read-only flags. read, QuickSort and writeBack must run in that order,
 * because writeBack consumes the raw values that read collected.
 */
#include "table/CDbTableFieldValues.h"

#include "support/GermanCollation.h"
#include "table/CDbTable.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QTime>

#include <optional>

namespace {

// The date 0 of the numeric date representation: it is the empty value of the date kinds and the
// day a bare time is placed on.
const QDate DateZero(1899, 12, 30);

// Uses only operator<, so it serves for pairs and byte arrays too; two doubles neither of which is
// less than the other (a NaN, for instance) give 0.
template <class T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool isDateKind(const Variant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QTime || id == QMetaType::QDateTime;
}

// A date, time or time stamp as day and time of day. A bare time lies on the date 0, as a
// time does in the numeric date the values stand for.
std::pair<QDate, QTime> pointInTime(const Variant &v)
{
    // A date counts as midnight of its day, so 05.03.2020 equals the time stamp 05.03.2020 00:00.
    // A time of 12:00 becomes 30.12.1899 12:00 and so comes before any later date.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return {v.toDate(), QTime(0, 0)};
    case QMetaType::QTime:
        return {DateZero, v.toTime()};
    default: {
        const QDateTime dt = v.toDateTime();
        return {dt.date(), dt.time()};
    }
    }
}

int compareNumbers(const Variant &a, const Variant &b)
{
    const bool aMoney = Var::isMoney(a);
    const bool bMoney = Var::isMoney(b);
    const bool aInt = Var::isInteger(a);
    const bool bInt = Var::isInteger(b);
    // Two integers compare directly, with no scaling.
    if (aInt && bInt)
        return threeWay(a.toLongLong(), b.toLongLong());
    // Money and integers exactly, in units of 1/10000 (wide enough for any qint64).
    if ((aMoney || aInt) && (bMoney || bInt)) {
        // Scales to 1/10000 units so integers and amounts compare exactly: integer 3 against Money
        // 2.5 becomes 30000 against 25000. The 128-bit width keeps qint64 times 10000 from
        // overflowing.
        auto units = [](const Variant &v, bool money) -> __int128 {
            return money ? __int128(v.value<Money>().units())
                         : __int128(v.toLongLong()) * Money::Scale;
        };
        return threeWay(units(a, aMoney), units(b, bMoney));
    }
    // Every other pair, any double among them, goes through double, where integers beyond 2^53 can
    // lose precision.
    return threeWay(Var::toDouble(a), Var::toDouble(b));
}

} // namespace

// --- CDbTableFieldValue ---

CDbTableFieldValue::CDbTableFieldValue(const QString &name, CFieldType fieldType, bool required)
    : m_name(name), m_fieldType(fieldType), m_valueType(ValueTypeOf(fieldType)),
      m_value(EmptyValue(fieldType)), m_required(required)
{
}

// Maps each field type to the kind of value its entries hold; field types not listed here (Unknown
// among them) map to Variant, which stores values unconverted.
CValueType CDbTableFieldValue::ValueTypeOf(CFieldType fieldType)
{
    switch (fieldType) {
    case CFieldType::Text:
    case CFieldType::Blob:
    case CFieldType::Memo:
    case CFieldType::FmtMemo:
    case CFieldType::FixedText:
    case CFieldType::WideText:
    // A GUID is text ("{8-4-4-4-12}"); as an integer no GUID value could be stored.
    case CFieldType::Guid:
        return CValueType::Text;
    case CFieldType::SmallInt:
        return CValueType::SmallInt;
    case CFieldType::Integer:
    case CFieldType::AutoInc:
    case CFieldType::LargeInt:
        return CValueType::Integer;
    case CFieldType::Word:
        return CValueType::Word;
    case CFieldType::Boolean:
        return CValueType::Boolean;
    case CFieldType::Float:
        return CValueType::Double;
    case CFieldType::Currency:
    case CFieldType::Bcd:
    case CFieldType::FmtBcd:
        return CValueType::Currency;
    case CFieldType::Date:
    case CFieldType::Time:
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        return CValueType::Date;
    default:
        return CValueType::Variant;
    }
}

Variant CDbTableFieldValue::EmptyValue(CFieldType fieldType)
{
    // Word is not handled here, so it falls to the default and its empty value is Null.
    switch (ValueTypeOf(fieldType)) {
    case CValueType::SmallInt:
    case CValueType::Integer:
        return Variant(qint64(0));
    case CValueType::Date:
        // The shared Date kind keeps its exact representation by field type: Date gives a QDate,
        // Time gives a QTime, and DateTime and TimeStamp give a QDateTime.
        if (fieldType == CFieldType::Date)
            return Variant(DateZero);
        if (fieldType == CFieldType::Time)
            return Variant(QTime(0, 0));
        return Variant(QDateTime(DateZero, QTime(0, 0)));
    case CValueType::Double:
        return Variant(0.0);
    case CValueType::Currency:
        return Var::fromMoney(Money());
    case CValueType::Boolean:
        return Variant(false);
    case CValueType::Text:
        // Blob belongs to the Text kind but holds bytes, so its empty value is an empty byte
        // array, not a text.
        if (fieldType == CFieldType::Blob)
            return Variant(QByteArray(""));
        return Variant(QString(QLatin1String("")));
    default:
        return Var::null();
    }
}

CFieldType CDbTableFieldValue::FieldTypeOfValue(const Variant &value)
{
    // A null value gives Unknown, which ValueTypeOf maps to Variant.
    if (Var::isNullOrEmpty(value))
        return CFieldType::Unknown;
    // A value list keeps no scale, so a fixed-point value counts as currency here.
    if (Var::isMoney(value))
        return CFieldType::Currency;
    // Money is tested before the meta type, so a Money value always maps to Currency.
    return FieldTypes::fromMetaType(value.metaType());
}

void CDbTableFieldValue::SetValue(const Variant &value)
{
    // The flag is set first; each Null path below stores the empty value, so Value() never returns
    // an unconverted Null for a typed entry.
    m_null = Var::isNullOrEmpty(value);
    if (m_null) {
        m_value = EmptyValue(m_fieldType);
        return;
    }
    // Variant entries take the value exactly as given.
    if (m_valueType == CValueType::Variant) {
        m_value = value;
        return;
    }
    // Integers are kept as qint64 whatever width the driver delivered, so that equal keys
    // are equal variants.
    Variant converted = FieldTypes::convert(value, m_fieldType, m_name);
    // The conversion itself can yield Null even though the input was not Null; the entry then
    // becomes Null.
    if (Var::isNullOrEmpty(converted)) { // a null text or null bytes
        m_null = true;
        m_value = EmptyValue(m_fieldType);
        return;
    }
    // For example, an int 5 from a driver becomes qint64 5, so it compares as an equal variant
    // with a key stored as qint64.
    if (FieldTypes::isInteger(m_fieldType) && converted.metaType().id() != QMetaType::LongLong)
        converted = Variant(converted.toLongLong());
    m_value = std::move(converted);
}

// --- CDbTableFieldValues ---

CDbTableFieldValue *CDbTableFieldValues::Add(const QString &name, CFieldType fieldType,
                                             bool required)
{
    // Entries are owned through unique_ptr, so a returned pointer stays valid when more entries
    // are added, until Clear or destruction.
    m_items.push_back(std::make_unique<CDbTableFieldValue>(name, fieldType, required));
    return m_items.back().get();
}

CDbTableFieldValue *CDbTableFieldValues::AddValue(const QString &name, const Variant &value)
{
    // The entry's type comes from the value, so SetValue converts nothing except to normalise
    // integers.
    CDbTableFieldValue *entry = Add(name, CDbTableFieldValue::FieldTypeOfValue(value));
    entry->SetValue(value);
    return entry;
}

CDbTableFieldValue *CDbTableFieldValues::FindByName(const QString &name) const
{
    for (const auto &item : m_items) {
        // With duplicate names, the first match wins.
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

CDbTableFieldValue *CDbTableFieldValues::Find(const Variant &key) const
{
    // Variant(1) finds the second entry; a negative or too large index gives nullptr. The text "1"
    // is looked up as a name.
    if (Var::isInteger(key)) {
        const qint64 index = key.toLongLong();
        return index >= 0 && index < qint64(m_items.size()) ? m_items[size_t(index)].get()
                                                            : nullptr;
    }
    if (Var::isText(key))
        return FindByName(key.toString());
    return nullptr;
}

Variant CDbTableFieldValues::GetValue(const Variant &key) const
{
    const CDbTableFieldValue *entry = Find(key);
    // A Null entry returns its type's empty value here, not Null.
    return entry ? entry->Value() : Var::null();
}

void CDbTableFieldValues::SetValue(const Variant &key, const Variant &value)
{
    // A key that matches nothing is ignored without any error.
    if (CDbTableFieldValue *entry = Find(key))
        entry->SetValue(value);
}

int CDbTableFieldValues::CompareTexts(const QString &a, const QString &b)
{
    return GermanCollation::Compare(a, b);
}

int CDbTableFieldValues::CompareValues(const Variant &a, const Variant &b)
{
    const bool aNull = Var::isNullOrEmpty(a);
    const bool bNull = Var::isNullOrEmpty(b);
    // Two Nulls are equal, and a Null sorts before any non-Null value.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (Var::isText(a) && Var::isText(b))
        return CompareTexts(a.toString(), b.toString());
    if (Var::isNumeric(a) && Var::isNumeric(b))
        return compareNumbers(a, b);
    if (isDateKind(a) && isDateKind(b))
        return threeWay(pointInTime(a), pointInTime(b));
    const int aId = a.metaType().id();
    const int bId = b.metaType().id();
    // false sorts before true.
    if (aId == QMetaType::Bool && bId == QMetaType::Bool)
        return threeWay(a.toBool(), b.toBool());
    // Byte arrays compare byte by byte.
    if (aId == QMetaType::QByteArray && bId == QMetaType::QByteArray)
        return threeWay(a.toByteArray(), b.toByteArray());
    // Mixed kinds, such as a text against a number, end here; an unordered or equivalent result
    // counts as 0.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

// Returns the Less, Greater or NoDifference enumerators, not -1, 0 or 1.
int CDbTableFieldValues::Compare(const CDbTableFieldValues *other) const
{
    // A missing list or a different count gives NoDifference, the same result as equal values.
    if (!other || other->Count() != Count())
        return NoDifference;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CDbTableFieldValue &mine = *m_items[i];
        const CDbTableFieldValue &theirs = *other->m_items[i];
        // If one list holds "A","B" and the other "A","C", only position 0 is compared.
        if (mine.Name().compare(theirs.Name(), Qt::CaseInsensitive) != 0)
            continue;
        const int c = CompareValues(mine.Value(), theirs.Value());
        if (c != 0)
            return c < 0 ? Less : Greater;
    }
    return NoDifference;
}

// --- CDbTableSortBuffers ---

CDbTableSortBuffer *CDbTableSortBuffers::Add()
{
    m_items.push_back(std::make_unique<CDbTableSortBuffer>());
    return m_items.back().get();
}

namespace {

// The key values prepared for the many comparisons of a sort: texts as collation keys (which
// order as the collator does without collating the texts again), integers, amounts and
// doubles as plain numbers. Pairs of other kinds go through CompareValues.
struct PreparedKey
{
    // Other marks values such as dates or booleans; these are compared through CompareValues.
    enum Kind : quint8 { Other, Int, Units, Real, Text };
    Kind kind = Other;
    qint64 number = 0; // Int: the value; Units: Money in 1/10000
    double real = 0;
    std::optional<QCollatorSortKey> text;
    // Points into the buffer's entry; it stays valid because the sort only permutes indices and
    // never moves the buffers.
    const Variant *value = nullptr;
};

class PreparedKeys
{
public:
    explicit PreparedKeys(const std::vector<std::unique_ptr<CDbTableSortBuffer>> &buffers)
        : m_buffers(buffers)
    {
        const size_t n = buffers.size();
        // The width comes from the first buffer; the loop below checks that every buffer has the
        // same count and names.
        m_width = n ? size_t(buffers[0]->Keys.Count()) : 0;
        m_sameNames = true;
        for (size_t b = 0; b < n && m_sameNames; ++b) {
            const CDbTableFieldValues &values = buffers[b]->Keys;
            if (size_t(values.Count()) != m_width) {
                m_sameNames = false;
                break;
            }
            for (size_t i = 0; i < m_width; ++i) {
                if (values.At(int(i))->Name().compare(buffers[0]->Keys.At(int(i))->Name(),
                                                      Qt::CaseInsensitive) != 0) {
                    m_sameNames = false;
                    break;
                }
            }
        }
        // For lists that differ in shape, nothing is precomputed and compare falls back to
        // compareLists.
        if (!m_sameNames)
            return;
        const QCollator &collator = GermanCollation::Collator();
        // The keys are stored row-major: key i of buffer b sits at b*width+i.
        m_keys.resize(n * m_width);
        for (size_t b = 0; b < n; ++b) {
            for (size_t i = 0; i < m_width; ++i) {
                PreparedKey &k = m_keys[b * m_width + i];
                const Variant &v = buffers[b]->Keys.At(int(i))->Value();
                k.value = &v;
                // The tests run in order: text, then Money, then integer, then double. Date and
                // boolean values stay Other.
                if (Var::isText(v)) {
                    k.kind = PreparedKey::Text;
                    k.text = collator.sortKey(v.toString());
                } else if (Var::isMoney(v)) {
                    k.kind = PreparedKey::Units;
                    k.number = v.value<Money>().units();
                } else if (Var::isInteger(v)) {
                    k.kind = PreparedKey::Int;
                    k.number = v.toLongLong();
                } else if (v.metaType().id() == QMetaType::Double) {
                    k.kind = PreparedKey::Real;
                    k.real = v.toDouble();
                }
            }
        }
    }

    // a and b are buffer indices, not positions in the order being sorted.
    int compare(int a, int b) const
    {
        if (!m_sameNames)
            return compareLists(m_buffers[size_t(a)]->Keys, m_buffers[size_t(b)]->Keys);
        const PreparedKey *x = &m_keys[size_t(a) * m_width];
        const PreparedKey *y = &m_keys[size_t(b) * m_width];
        for (size_t i = 0; i < m_width; ++i) {
            const int c = compareKey(x[i], y[i]);
            if (c != 0)
                return c;
        }
        return 0;
    }

private:
    static int compareKey(const PreparedKey &x, const PreparedKey &y)
    {
        // Only keys of the same kind take the fast path. An Int against a Units key goes through
        // CompareValues, which still scales them exactly.
        if (x.kind == y.kind) {
            switch (x.kind) {
            case PreparedKey::Int:
            case PreparedKey::Units:
                return threeWay(x.number, y.number);
            case PreparedKey::Real:
                return threeWay(x.real, y.real);
            case PreparedKey::Text:
                // Collation sort keys order the same way the collator orders the texts.
                return x.text->compare(*y.text);
            default:
                break;
            }
        }
        return CDbTableFieldValues::CompareValues(*x.value, *y.value);
    }

    // Lists of other shapes: as Compare pairs them, position by position.
    static int compareLists(const CDbTableFieldValues &a, const CDbTableFieldValues &b)
    {
        // When the counts differ, Compare gives NoDifference, which becomes 0 here.
        const int result = a.Compare(b);
        return result == CDbTableFieldValues::Less      ? -1
               : result == CDbTableFieldValues::Greater ? 1
                                                        : 0;
    }

    // Borrowed, so the buffers must outlive this object; QuickSort leaves m_items untouched until
    // the sort is done.
    const std::vector<std::unique_ptr<CDbTableSortBuffer>> &m_buffers;
    std::vector<PreparedKey> m_keys;
    size_t m_width = 0;
    bool m_sameNames = true;
};

// Hoare's partition around the middle element, as the classic list sort does it. It only
// needs the comparison to be reflexive to stay inside the range, whatever the values are.
void quickSort(std::vector<int> &order, const PreparedKeys &keys, int left, int right)
{
    while (left < right) {
        int i = left;
        int j = right;
        // The pivot is a buffer index, so swaps within the range do not change the value being
        // compared against.
        const int pivot = order[size_t((left + right) / 2)];
        while (i <= j) {
            // Both scans stop at the pivot at the latest, since compare(pivot, pivot) is 0; this
            // keeps i and j inside [left, right].
            while (keys.compare(order[size_t(i)], pivot) < 0)
                ++i;
            while (keys.compare(order[size_t(j)], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(order[size_t(i)], order[size_t(j)]);
                ++i;
                --j;
            }
        }
        // The smaller part recursively, the larger one in the loop: the depth stays
        // logarithmic.
        if (j - left < right - i) {
            // A part of one element or none needs no recursion.
            if (left < j)
                quickSort(order, keys, left, j);
            left = i;
        } else {
            if (i < right)
                quickSort(order, keys, i, right);
            right = j;
        }
    }
}

} // namespace

void CDbTableSortBuffers::QuickSort()
{
    // Zero or one buffer is already in order, and the code below assumes at least one.
    if (m_items.size() < 2)
        return;
    const PreparedKeys keys(m_items);
    // Only indices are sorted, so m_keys stays aligned with buffer indices during the sort.
    std::vector<int> order(m_items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    quickSort(order, keys, 0, int(order.size()) - 1);

    // The permutation is applied once, by moving the unique_ptrs into their new order.
    std::vector<std::unique_ptr<CDbTableSortBuffer>> sorted;
    sorted.reserve(m_items.size());
    for (int i : order)
        sorted.push_back(std::move(m_items[size_t(i)]));
    m_items = std::move(sorted);
}

void CDbTableSortBuffers::read(CDbTable &table, const Variant &fields)
{
    // Discards buffers left from an earlier read.
    Clear();
    // Noted only for HadFilter; the sort does not use it.
    m_hadFilter = !table.Filter().isEmpty();
    // Stored rows are read by storage position, hidden rows included, so the filter need
    // not be switched off for reading.
    CDataSetRows rows = static_cast<const CClientDataSet &>(table).CopyRows();
    m_dataFieldNames = rows.fieldNames;
    const int count = table.StoredRowCount();
    m_items.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        CDbTableSortBuffer *buffer = Add();
        // Each row's storage position as read, kept with the buffer after it is reordered.
        buffer->Position = row;
        table.ReadRowValues(fields, buffer->Keys, row);
        // Rows past the copied ones keep an empty raw value list.
        if (size_t(row) < rows.rows.size())
            buffer->RawValues = std::move(rows.rows[size_t(row)]);
    }

    // Noted here so that writeBack can apply the flags again after the rows are replaced.
    QStringList required, readOnly;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const CField *field = table.Field(i);
        if (field->Required())
            required << field->FieldName();
        if (field->ReadOnly())
            readOnly << field->FieldName();
    }
    m_requiredFields = required.join(u';');
    m_readOnlyFields = readOnly.join(u';');
}

void CDbTableSortBuffers::writeBack(CDbTable &table, bool descending)
{
    // Held until the function returns, so the entire write-back, flags included, runs as one
    // internal update.
    CDbTableInternalUpdate internal(table);
    CDataSetRows rows;
    rows.fieldNames = m_dataFieldNames;
    rows.rows.reserve(m_items.size());
    auto take = [&](CDbTableSortBuffer &buffer) {
        rows.rows.push_back(std::move(buffer.RawValues));
    };
    // Descending order is the ascending result read backwards, so equal keys also come out
    // reversed.
    if (descending) {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            take(**it);
    } else {
        for (auto &buffer : m_items)
            take(*buffer);
    }
    // The rows are replaced in one step: the filter applies to them again on the way in.
    table.RestoreRows(rows);
    // With the table open, the current row moves to the first row.
    if (table.Active()) // rows being loaded are sorted before the table opens
        table.First();

    // SkipEmptyParts makes an empty string yield no names, so every field then gets false.
    const QStringList required = m_requiredFields.split(u';', Qt::SkipEmptyParts);
    const QStringList readOnly = m_readOnlyFields.split(u';', Qt::SkipEmptyParts);
    for (int i = 0; i < table.FieldCount(); ++i) {
        CField *field = table.Field(i);
        // Every field is set, so a field not listed at reading loses its flag.
        field->SetRequired(required.contains(field->FieldName(), Qt::CaseInsensitive));
        field->SetReadOnly(readOnly.contains(field->FieldName(), Qt::CaseInsensitive));
    }
}

void CDbTableSortBuffers::Sort(CDbTable &table, const Variant &fields, bool descending)
{
    // Replacing the rows would drop a record being edited.
    if (table.StoredRowCount() < 2 || table.IsEditing())
        return;
    // The steps depend on each other: read fills the buffers, QuickSort orders them, and writeBack
    // moves their raw values out.
    read(table, fields);
    QuickSort();
    writeBack(table, descending);
    // Releases the buffers, whose raw values have already been moved into the table.
    Clear();
}
