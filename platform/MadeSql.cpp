#include "MadeSql.h"

#include "VxError.h"

#include <algorithm>

CMadeValue CMadeValue::Name(const QString &name)
{
    const bool shaped = !name.isEmpty() && name.size() <= MaxNameLength &&
                        std::all_of(name.begin(), name.end(),
                                    [](QChar c) { return isNameCharacter(c.unicode()); });
    if (!shaped)
        throw VxError(QStringLiteral("„%1“ ist kein Name des Programms: eine Anweisung mit "
                                     "eingesetzten Werten nimmt nur Buchstaben, Ziffern und „_“.")
                          .arg(name.left(MaxNameLength)));
    CMadeValue value;
    value.m_kind = Kind::Name;
    value.m_name = name;
    return value;
}

QString CMadeValue::NameText() const
{
    return m_constant ? QString::fromLatin1(m_constant) : m_name;
}

QVariant CMadeValue::BindValue() const
{
    switch (m_kind) {
    case Kind::Null:
        break;
    case Kind::Integer:
        return QVariant(m_integer);
    case Kind::Flag:
        return QVariant(int(m_integer));
    case Kind::Amount:
        return Amount().toDouble();
    case Kind::Date:
        return Date();
    case Kind::DateTime:
        return DateTime();
    case Kind::Name:
        return NameText();
    }
    return QVariant();
}

QVariantList CMadeSql::BindValues() const
{
    QVariantList bound;
    bound.reserve(values.size());
    for (const CMadeValue &value : values)
        bound << value.BindValue();
    return bound;
}
