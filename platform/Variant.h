#pragma once

#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The dynamically typed value of field values, statement values, parameters and key lists.
//
//  - Empty: an invalid QVariant (nothing assigned yet).
//  - Null:  a VxNull value, or any typed null QVariant as the SQL driver delivers it.
//  - integers (qint64/int), double, Money (currency and BCD), QDate/QDateTime, QString, bool,
//    and arrays as QVariantList.
using Variant = QVariant;

struct VxNull
{
    bool operator==(const VxNull &) const { return true; }
};
Q_DECLARE_METATYPE(VxNull)

namespace Var {

inline Variant null()
{
    return QVariant::fromValue(VxNull{});
}
inline Variant empty()
{
    return QVariant();
}

inline bool isEmpty(const Variant &v)
{
    return !v.isValid();
}
inline bool isNull(const Variant &v)
{
    return v.isValid() && (v.metaType() == QMetaType::fromType<VxNull>() || v.isNull());
}
// Empty or Null: the value carries nothing.
inline bool isNullOrEmpty(const Variant &v)
{
    return !v.isValid() || isNull(v);
}
inline bool isArray(const Variant &v)
{
    return v.metaType() == QMetaType::fromType<QVariantList>();
}
inline bool isMoney(const Variant &v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}
inline bool isText(const Variant &v)
{
    return v.metaType() == QMetaType::fromType<QString>();
}
bool isInteger(const Variant &v);
bool isNumeric(const Variant &v);
bool isDateTime(const Variant &v);

inline Variant fromMoney(Money m)
{
    return QVariant::fromValue(m);
}
// Money value of a numeric Variant (integers exactly, doubles rounded to four places).
Money toMoney(const Variant &v);
double toDouble(const Variant &v);
qint64 toInt64(const Variant &v);
// Text of a value as the program writes it for the user: German formats, "" for Empty/Null.
QString toDisplayText(const Variant &v);

// Equality as the program compares values: Empty equals Empty, Null equals Null, numbers compare
// by value across integer, double and Money, texts exactly, arrays element by element.
bool equals(const Variant &a, const Variant &b);

} // namespace Var
