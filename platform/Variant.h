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

// The type of a value, read inline: QVariant::metaType() is a call into Qt, and values are
// asked for their type several times on every field set and every post.
inline QMetaType typeOf(const Variant &v)
{
    return v.data_ptr().type();
}
inline int typeIdOf(const Variant &v)
{
    return v.data_ptr().typeId();
}

inline bool isEmpty(const Variant &v)
{
    return !v.data_ptr().typeInterface();
}
// QVariant::isNull() inline for everything but pointer types: a typed null, or a VxNull.
inline bool isNull(const Variant &v)
{
    const QVariant::Private &d = v.data_ptr();
    const QtPrivate::QMetaTypeInterface *type = d.typeInterface();
    if (!type)
        return false;
    if (d.is_null || type == QMetaType::fromType<VxNull>().iface())
        return true;
    return (type->flags & QMetaType::IsPointer) && v.isNull();
}
// Empty or Null: the value carries nothing.
inline bool isNullOrEmpty(const Variant &v)
{
    return isEmpty(v) || isNull(v);
}
inline bool isArray(const Variant &v)
{
    return typeOf(v) == QMetaType::fromType<QVariantList>();
}
inline bool isMoney(const Variant &v)
{
    return typeOf(v) == QMetaType::fromType<Money>();
}
inline bool isText(const Variant &v)
{
    return typeOf(v) == QMetaType::fromType<QString>();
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
