/*
 * Gives the run-time parts of made values: checks names held at run time, turns whole-number keys
 * from rows into made values and converts each value into the variant form the statement model
 * holds or the driver binds. CMadeSql::BindValues applies that binding form to a whole statement.
 */
#include "MadeSql.h"

#include "VxError.h"

#include <algorithm>
#include <limits>

// Non-ASCII letters fail too, because each UTF-16 unit is checked against ASCII ranges: "VxPerson"
// passes, while "Vx-Person" and "Größe" are refused.
bool CMadeValue::IsName(const QString &name)
{
    return !name.isEmpty() && name.size() <= MaxNameLength &&
           std::all_of(name.begin(), name.end(),
                       [](QChar c) { return isNameCharacter(c.unicode()); });
}

CMadeValue CMadeValue::Name(const QString &name)
{
    // The message quotes at most MaxNameLength characters of the refused text.
    if (!IsName(name))
        throw VxError(QStringLiteral("„%1“ ist kein Name des Programms: eine Anweisung mit "
                                     "eingesetzten Werten nimmt nur Buchstaben, Ziffern und „_“.")
                          .arg(name.left(MaxNameLength)));
    CMadeValue value;
    value.m_kind = Kind::Name;
    value.m_name = name;
    return value;
}

std::optional<CMadeValue> CMadeValue::Key(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // Only whole-number types qualify. Strings, doubles and char types fall to nullopt, so such a
    // key stays a bound value.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return CMadeValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // An unsigned value above the qint64 range, such as 2^63, cannot be held as m_integer and
        // also gives nullopt.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return CMadeValue(value.toLongLong());
        break;
    default:
        break;
    }
    return std::nullopt;
}

QString CMadeValue::NameText() const
{
    // A name made from the program's text holds m_constant; one checked by Name holds m_name.
    return m_constant ? QString::fromLatin1(m_constant) : m_name;
}

QVariant CMadeValue::Value() const
{
    switch (m_kind) {
    case Kind::Null:
        break;
    case Kind::Integer:
        return QVariant(m_integer);
    case Kind::Flag:
        return QVariant(m_integer != 0);
    case Kind::Amount:
        return QVariant::fromValue(Amount());
    case Kind::Date:
        return Date();
    case Kind::DateTime:
        return DateTime();
    case Kind::Name:
        return NameText();
    }
    return QVariant();
}

QVariant CMadeValue::BindValue() const
{
    switch (m_kind) {
    case Kind::Flag:
        // Flag columns hold 1 or 0, so the flag is bound as an int, not as a bool.
        return int(m_integer);
    case Kind::Amount:
        return Amount().toDouble();
    default:
        return Value();
    }
}

QVariantList CMadeSql::BindValues() const
{
    // One bound value per made value, in the order of the statement's "?" marks.
    QVariantList bound;
    bound.reserve(values.size());
    for (const CMadeValue &value : values)
        bound << value.BindValue();
    return bound;
}
