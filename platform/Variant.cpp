#include "Variant.h"

#include "FormatSettings.h"

#include <cmath>

namespace Var {

bool isInteger(const Variant &v)
{
    // Only the built-in integer types count: bool, Double and Money are not integers here, and a
    // typed null integer is refused first.
    if (isNullOrEmpty(v))
        return false;
    switch (Var::typeIdOf(v)) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumeric(const Variant &v)
{
    // Money counts as numeric although it is neither an integer nor a floating type.
    if (isInteger(v) || isMoney(v))
        return true;
    const int id = Var::typeIdOf(v);
    return !isNullOrEmpty(v) && (id == QMetaType::Double || id == QMetaType::Float);
}

bool isDateTime(const Variant &v)
{
    const int id = Var::typeIdOf(v);
    return !isNullOrEmpty(v) && (id == QMetaType::QDate || id == QMetaType::QDateTime);
}

Money toMoney(const Variant &v)
{
    if (isNullOrEmpty(v))
        return Money();
    if (isMoney(v))
        return v.value<Money>();
    if (isInteger(v))
        return Money::fromInt(v.toLongLong());
    // Text is read as a money amount; text that Money::fromString cannot read gives Money(), as
    // Empty does, rather than an error.
    if (isText(v)) {
        if (auto m = Money::fromString(v.toString()))
            return *m;
        return Money();
    }
    return Money::fromDouble(v.toDouble());
}

double toDouble(const Variant &v)
{
    if (isNullOrEmpty(v))
        return 0.0;
    if (isMoney(v))
        return v.value<Money>().toDouble();
    return v.toDouble();
}

qint64 toInt64(const Variant &v)
{
    if (isNullOrEmpty(v))
        return 0;
    // Rounding to zero places first leaves no remainder for the division by Money::Scale.
    if (isMoney(v))
        return v.value<Money>().rounded(0).units() / Money::Scale;
    // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    if (Var::typeIdOf(v) == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

QString toDisplayText(const Variant &v)
{
    if (isNullOrEmpty(v))
        return QString();
    const CFormatSettings &fs = CFormatSettings::german();
    switch (Var::typeIdOf(v)) {
    case QMetaType::QDate:
        return fs.formatDate(v.toDate());
    case QMetaType::QDateTime:
        return fs.formatDateTime(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return fs.formatFloat(v.toDouble());
    case QMetaType::Bool:
        // Arrays fall through to the array branch below, which joins the element texts: a list of
        // 1 and true gives "1; Ja".
        return v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    default:
        break;
    }
    if (isMoney(v))
        return fs.formatMoney(v.value<Money>(), -1);
    if (isArray(v)) {
        QStringList parts;
        for (const Variant &e : v.toList())
            parts << toDisplayText(e);
        return parts.join(QStringLiteral("; "));
    }
    return v.toString();
}

bool equals(const Variant &a, const Variant &b)
{
    // Empty is tested before Null, so Empty and Null never equal each other.
    if (isEmpty(a) || isEmpty(b))
        return isEmpty(a) && isEmpty(b);
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    if (isArray(a) || isArray(b)) {
        if (!isArray(a) || !isArray(b))
            return false;
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!equals(la[i], lb[i]))
                return false;
        return true;
    }
    if (isNumeric(a) && isNumeric(b)) {
        if (isInteger(a) && isInteger(b))
            return a.toLongLong() == b.toLongLong();
        if (isMoney(a) || isMoney(b))
            return toMoney(a) == toMoney(b);
        return toDouble(a) == toDouble(b);
    }
    if (isDateTime(a) && isDateTime(b)) {
        // A QDate against a QDateTime compares through toDateTime.
        if (a.metaType() == b.metaType())
            return a == b;
        return a.toDateTime() == b.toDateTime();
    }
    // Different kinds (a text and a number, say) are different values; QVariant's own == would
    // convert one into the other.
    if (a.metaType() != b.metaType())
        return false;
    return a == b;
}

} // namespace Var
