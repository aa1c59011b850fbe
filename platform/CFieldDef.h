#pragma once

#include "Variant.h"

#include <QList>
#include <QPointer>
#include <QString>

class CClientDataSet;
class QSqlField;
class VxError;

// Data types of data-set fields. The numbers of the types that appear in stored column
// descriptions (in-memory table packets) are fixed; the others are only used in memory.
enum class CFieldType : quint8 {
    Unknown = 0,
    Text = 1,
    SmallInt = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    Bcd = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Blob = 15,
    Memo = 16,
    WideText = 24,
    TimeStamp = 36,
    FmtBcd = 37,
    AutoInc = 40,
    LargeInt = 41,
    FmtMemo = 42,
    FixedText = 43,
    Guid = 44,
};

// Where a field's value comes from.
enum class CFieldKind : quint8 {
    Data,         // stored in the row, loaded and written
    Calculated,   // computed by the calculated-fields event, never stored by a load
    Lookup,       // result field of the row that the key fields find in another data set
    InternalCalc, // computed like Calculated but kept with the row
};

namespace FieldTypes {
bool isText(CFieldType t);       // Text, WideText, FixedText, Guid, Memo, FmtMemo
bool isBlobLike(CFieldType t);   // Blob, Memo, FmtMemo
bool isInteger(CFieldType t);    // SmallInt, Integer, Word, AutoInc, LargeInt
bool isFixedPoint(CFieldType t); // Currency, Bcd, FmtBcd: held as Money
bool isNumeric(CFieldType t);    // integers, Float and the fixed-point types
bool isDateTime(CFieldType t);   // Date, Time, DateTime, TimeStamp
QString name(CFieldType t);

// The field type a column of a Qt SQL result gets.
CFieldType fromMetaType(QMetaType type);

// A value converted to what a field of the type holds: qint64 for integers, double, Money,
// QDate, QTime, QDateTime, bool, QString, QByteArray. Empty and Null (also a driver's typed
// null) become Var::null(). Texts are read as the database writes them ("2005-12-31",
// "12.5") or in German notation ("31.12.2005", "12,5"). Raises VxError naming the field for a
// value that does not fit (an empty name leaves the field unnamed).
Variant convert(const Variant &value, CFieldType type, const QString &fieldName);
// The same for a value just read from a query, with fast paths for what drivers deliver.
Variant convertLoaded(Variant &&value, CFieldType type, const QString &fieldName);

// A fixed-point value (Money) brought to `scale` decimals, 0 to 3, to the nearest with a half
// going to the even neighbour, as money is rounded everywhere; other values and scales stay.
// True when the value changed.
bool roundToScale(Variant &value, int scale);

// The error for a text or value a field does not take: "'31.02.2027' ist kein gültiger
// Datumswert für das Feld 'Geburtsdatum'." A message names a field only by what the user sees
// (CField::UserLabel): with an empty label the field is left unnamed.
VxError invalidValue(const QString &text, const QString &what, const QString &fieldLabel);
} // namespace FieldTypes

// How a grid shows a field's values: Default right-aligns numbers and left-aligns the rest.
enum class CFieldAlign : quint8 { Default, Left, Right, Center };

// The definition of one field: what a column description, a packet or a query says about it,
// plus the display properties the field starts with.
struct CFieldDef
{
    QString name;
    CFieldType type = CFieldType::Unknown;
    int size = 0;      // length of texts; precision of fixed-point decimals
    int precision = 0; // total digits of fixed-point decimals (size when 0)
    int scale = 0;     // decimals of fixed-point decimals
    bool required = false;
    bool readOnly = false;
    bool visible = true;
    QString displayLabel; // the name when empty
    QString displayFormat;
    CFieldAlign alignment = CFieldAlign::Default;
    CFieldKind kind = CFieldKind::Data;

    // Lookup fields: this data set's key field(s) and the lookup data set's key field(s), each
    // ";"-separated, and the lookup data set's field whose value is shown. A calculated field
    // may name in keyFields the stored field(s) whose value it shows (a name for a number).
    QString keyFields;
    QString lookupKeyFields;
    QString lookupResultField;
    QPointer<CClientDataSet> lookupDataSet;
    bool lookupCache = false;

    CFieldDef() = default;
    CFieldDef(const QString &name, CFieldType type, int size = 0, bool required = false)
        : name(name), type(type), size(size), required(required)
    {
    }

    // Name, type, size, precision and scale of a column of a Qt SQL result; required when the
    // driver reports the column as NOT NULL.
    static CFieldDef fromSqlField(const QSqlField &field);
};

// Field definitions in field order; names compare without regard to letter case.
class CFieldDefs : public QList<CFieldDef>
{
public:
    using QList<CFieldDef>::QList;

    CFieldDef &Add(const QString &name, CFieldType type, int size = 0, bool required = false);
    int IndexOf(const QString &name) const;
    const CFieldDef *Find(const QString &name) const;
};
