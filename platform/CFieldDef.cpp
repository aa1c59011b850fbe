/*
 * Brings values into the form each field type holds and sorts the field types into groups. convert
 * is the general entry: it passes Null and empty values through as Var::null(), keeps integers
 * that already fit, and otherwise hands the value to one helper per type group. Each helper reads
 * text first as a database writes it and then in German notation. Every failure goes through
 * badValue and invalidValue, which raise a VxError. convertLoaded adds fast paths for values just
 * read from a query and then falls back to convert. The rest builds definitions from Qt SQL
 * columns and finds definitions by name, ignoring letter case.
 */
#include "CFieldDef.h"

#include "FormatSettings.h"
#include "NameFold.h"
#include "VxError.h"

#include <QSqlField>

#include <cmath>
#include <limits>

namespace FieldTypes {

bool isText(CFieldType t)
{
    switch (t) {
    case CFieldType::Text:
    case CFieldType::WideText:
    case CFieldType::FixedText:
    case CFieldType::Guid:
    case CFieldType::Memo:
    case CFieldType::FmtMemo:
        return true;
    default:
        return false;
    }
}

bool isBlobLike(CFieldType t)
{
    return t == CFieldType::Blob || t == CFieldType::Memo || t == CFieldType::FmtMemo;
}

bool isInteger(CFieldType t)
{
    switch (t) {
    case CFieldType::SmallInt:
    case CFieldType::Integer:
    case CFieldType::Word:
    case CFieldType::AutoInc:
    case CFieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

bool isFixedPoint(CFieldType t)
{
    return t == CFieldType::Currency || t == CFieldType::Bcd || t == CFieldType::FmtBcd;
}

// Returns false without touching the value when it is not Money or the scale is out of range. Only
// values with digits beyond the scale are rebuilt, so the common case costs one division.
bool roundToScale(Variant &value, int scale)
{
    if (!Var::isMoney(value) || scale < 0 || scale >= Money::Places)
        return false;
    static constexpr std::int64_t unitsPerPlace[Money::Places] = {10000, 1000, 100, 10};
    const Money money = *static_cast<const Money *>(value.constData());
    // unitsPerPlace[scale] is the unit count of one step at that scale. With scale 2, 12345 units
    // leave 45 over, so the value is rounded; 12300 units leave 0 and the value stays as it is.
    if (money.units() % unitsPerPlace[scale] == 0) // the usual case: nothing to round
        return false;
    value = Var::fromMoney(money.rounded(scale));
    return true;
}

bool isNumeric(CFieldType t)
{
    return isInteger(t) || isFixedPoint(t) || t == CFieldType::Float;
}

bool isDateTime(CFieldType t)
{
    return t == CFieldType::Date || t == CFieldType::Time || t == CFieldType::DateTime ||
           t == CFieldType::TimeStamp;
}

// Unknown and any number outside the enumerators both end at "Unknown" after the switch.
QString name(CFieldType t)
{
    switch (t) {
    case CFieldType::Text:
        return QStringLiteral("Text");
    case CFieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case CFieldType::Integer:
        return QStringLiteral("Integer");
    case CFieldType::Word:
        return QStringLiteral("Word");
    case CFieldType::Boolean:
        return QStringLiteral("Boolean");
    case CFieldType::Float:
        return QStringLiteral("Float");
    case CFieldType::Currency:
        return QStringLiteral("Currency");
    case CFieldType::Bcd:
        return QStringLiteral("Bcd");
    case CFieldType::Date:
        return QStringLiteral("Date");
    case CFieldType::Time:
        return QStringLiteral("Time");
    case CFieldType::DateTime:
        return QStringLiteral("DateTime");
    case CFieldType::Blob:
        return QStringLiteral("Blob");
    case CFieldType::Memo:
        return QStringLiteral("Memo");
    case CFieldType::WideText:
        return QStringLiteral("WideText");
    case CFieldType::TimeStamp:
        return QStringLiteral("TimeStamp");
    case CFieldType::FmtBcd:
        return QStringLiteral("FmtBcd");
    case CFieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case CFieldType::LargeInt:
        return QStringLiteral("LargeInt");
    case CFieldType::FmtMemo:
        return QStringLiteral("FmtMemo");
    case CFieldType::FixedText:
        return QStringLiteral("FixedText");
    case CFieldType::Guid:
        return QStringLiteral("Guid");
    case CFieldType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// UInt, Long and ULong go to LargeInt because their values can exceed the 32-bit range of Integer.
CFieldType fromMetaType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::SChar:
        return CFieldType::SmallInt;
    case QMetaType::UShort:
    case QMetaType::UChar:
        return CFieldType::Word;
    case QMetaType::Int:
        return CFieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return CFieldType::LargeInt;
    case QMetaType::Bool:
        return CFieldType::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return CFieldType::Float;
    case QMetaType::QDate:
        return CFieldType::Date;
    case QMetaType::QTime:
        return CFieldType::Time;
    case QMetaType::QDateTime:
        return CFieldType::DateTime;
    case QMetaType::QByteArray:
        return CFieldType::Blob;
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Char:
        return CFieldType::Text;
    default:
        break;
    }
    // The Money type has no fixed QMetaType id, so it cannot be a switch case and is compared
    // here.
    if (type == QMetaType::fromType<Money>())
        return CFieldType::Bcd;
    return CFieldType::Unknown;
}

namespace {

// Marked noreturn, so the converters below may end on this call without a return statement.
[[noreturn]] void badValue(const Variant &value, const QString &fieldName, const QString &what)
{
    throw FieldTypes::invalidValue(Var::toDisplayText(value), what, fieldName);
}

// Digits at s[pos, pos + n) as a number; -1 when any is not a digit.
int digits(QStringView s, qsizetype pos, qsizetype n)
{
    // Guards reads past the end, so callers need not check the length before each group. For
    // example, digits("2005-12-31", 0, 4) gives 2005.
    if (pos + n > s.size())
        return -1;
    int v = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd" at the start of s, as databases write dates. Hand-rolled because it runs once
// per value when a text column is loaded into a date field.
QDate isoDate(QStringView s)
{
    // Only the separators are checked here. Characters after the tenth are ignored, and QDate
    // rejects an impossible day or month such as 2005-13-01 by staying invalid.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return QDate();
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return QDate();
    return QDate(y, m, d);
}

// "hh:mm[:ss[.zzz]]"
QTime isoTime(QStringView s)
{
    if (s.size() < 5 || s[2] != u':')
        return QTime();
    const int h = digits(s, 0, 2), mi = digits(s, 3, 2);
    int sec = 0, ms = 0;
    if (h < 0 || mi < 0)
        return QTime();
    if (s.size() >= 8 && s[5] == u':') {
        sec = digits(s, 6, 2);
        if (sec < 0)
            return QTime();
        // At least one character must follow the dot. At most three fraction digits are read, and
        // shorter fractions are padded: ".5" gives 500 ms, ".123456" gives 123 ms. Any trailing
        // text is not read.
        if (s.size() > 9 && s[8] == u'.') {
            qsizetype n = 0;
            int frac = 0;
            for (qsizetype i = 9; i < s.size() && n < 3 && s[i].isDigit(); ++i, ++n)
                frac = frac * 10 + s[i].digitValue();
            for (; n < 3; ++n)
                frac *= 10;
            ms = frac;
        }
    }
    return QTime(h, mi, sec, ms);
}

QDateTime isoDateTime(QStringView s)
{
    const QDate d = isoDate(s);
    if (!d.isValid())
        return QDateTime();
    // A bare date means midnight. Otherwise "yyyy-MM-dd hh:mm", 16 characters, is the shortest
    // form with a time, and the time may be separated by a space or a 'T'.
    if (s.size() == 10)
        return QDateTime(d, QTime(0, 0));
    if (s.size() < 16 || (s[10] != u' ' && s[10] != u'T'))
        return QDateTime();
    const QTime t = isoTime(s.mid(11));
    return t.isValid() ? QDateTime(d, t) : QDateTime();
}

std::optional<Money> germanMoney(const QString &text)
{
    const CFormatSettings &fs = CFormatSettings::german();
    // parseFloat only vouches for the text. The value itself is rebuilt from the digits through
    // Money::fromString, so no double rounding reaches the amount. For example, "1.234,56" becomes
    // "1234.56".
    if (!fs.parseFloat(text)) // validates the German notation, thousands groups included
        return std::nullopt;
    QString t = text.trimmed();
    t.remove(fs.thousandSeparator);
    t.replace(fs.decimalSeparator, u'.');
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    return Money::fromString(t);
}

Variant toInteger(const Variant &value, CFieldType type, const QString &fieldName)
{
    qint64 v = 0;
    if (Var::isInteger(value)) {
        // A ULongLong above the qint64 maximum would wrap to a negative number in toLongLong, so
        // it is refused first.
        if (Var::typeIdOf(value) == QMetaType::ULongLong &&
            value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            badValue(value, fieldName, QStringLiteral("ganzzahliger Wert"));
        v = value.toLongLong();
    } else if (Var::isMoney(value)) {
        v = Var::toInt64(value);
    } else if (Var::typeIdOf(value) == QMetaType::Double ||
               Var::typeIdOf(value) == QMetaType::Float) {
        const double d = value.toDouble();
        // 9.2e18 stays just below the qint64 maximum (about 9.22e18), where llround would
        // overflow. Fractions round half away from zero, so 2.5 gives 3.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            badValue(value, fieldName, QStringLiteral("ganzzahliger Wert"));
        v = std::llround(d);
    } else if (Var::typeIdOf(value) == QMetaType::Bool) {
        v = value.toBool() ? 1 : 0;
    } else if (Var::isText(value)) {
        const QString t = value.toString().trimmed();
        // Blank text counts as Null, not as zero.
        if (t.isEmpty())
            return Var::null();
        bool ok = false;
        v = t.toLongLong(&ok);
        if (!ok)
            badValue(value, fieldName, QStringLiteral("ganzzahliger Wert"));
    } else {
        badValue(value, fieldName, QStringLiteral("ganzzahliger Wert"));
    }
    // LargeInt and any other integer type keep the full qint64 range. For example, 70000 in a
    // SmallInt field fails with the range text "(-32768 bis 32767)".
    qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    switch (type) {
    case CFieldType::SmallInt:
        lo = -32768;
        hi = 32767;
        break;
    case CFieldType::Word:
        lo = 0;
        hi = 65535;
        break;
    case CFieldType::Integer:
    case CFieldType::AutoInc:
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
        break;
    default:
        break;
    }
    if (v < lo || v > hi) {
        const QString range = QStringLiteral("(%1 bis %2)").arg(lo).arg(hi);
        throw VxError(fieldName.isEmpty()
                          ? QStringLiteral("Der Wert %1 liegt außerhalb des zulässigen "
                                           "Bereichs %2.")
                                .arg(v)
                                .arg(range)
                          : QStringLiteral("Der Wert %1 liegt außerhalb des zulässigen Bereichs "
                                           "des Feldes '%2' %3.")
                                .arg(v)
                                .arg(fieldName, range));
    }
    return Variant(v);
}

Variant toFloat(const Variant &value, const QString &fieldName)
{
    if (Var::isNumeric(value))
        return Variant(Var::toDouble(value));
    if (Var::typeIdOf(value) == QMetaType::Bool)
        return Variant(value.toBool() ? 1.0 : 0.0);
    if (Var::isText(value)) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return Var::null();
        bool ok = false;
        // The C-locale reading is tried first, so a text with one dot, such as "1.234", is read as
        // 1.234. Only texts it rejects, such as "12,5", reach the German reading.
        const double d = t.toDouble(&ok); // as a database writes it
        if (ok)
            return Variant(d);
        if (auto g = CFormatSettings::german().parseFloat(t))
            return Variant(*g);
    }
    badValue(value, fieldName, QStringLiteral("Zahlenwert"));
}

Variant toMoney(const Variant &value, const QString &fieldName)
{
    if (Var::isMoney(value))
        return value;
    if (Var::isNumeric(value))
        return Var::fromMoney(Var::toMoney(value));
    if (Var::isText(value)) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return Var::null();
        QString plain = t;
        // A leading '+' is dropped before Money::fromString sees the text. germanMoney drops its
        // own, so it gets the untrimmed-sign text t.
        if (plain.startsWith(u'+'))
            plain.remove(0, 1);
        if (auto m = Money::fromString(plain))
            return Var::fromMoney(*m);
        if (auto m = germanMoney(t))
            return Var::fromMoney(*m);
    }
    badValue(value, fieldName, QStringLiteral("Betrag"));
}

Variant toDate(const Variant &value, const QString &fieldName)
{
    switch (Var::typeIdOf(value)) {
    case QMetaType::QDate:
        return value;
    case QMetaType::QDateTime:
        return Variant(value.toDateTime().date());
    case QMetaType::QString: {
        const QString t = value.toString();
        QDate d = isoDate(t);
        // An ISO date counts only when it is the whole text or a time follows it; the time is then
        // dropped. Anything else falls through to the German date, then the German date-time,
        // whose date part is kept.
        if (d.isValid() && (t.size() == 10 || t[10] == u' ' || t[10] == u'T'))
            return Variant(d);
        if (t.trimmed().isEmpty())
            return Var::null();
        if (auto g = CFormatSettings::german().parseDate(t))
            return Variant(*g);
        if (auto g = CFormatSettings::german().parseDateTime(t))
            return Variant(g->date());
        break;
    }
    default:
        break;
    }
    badValue(value, fieldName, QStringLiteral("Datumswert"));
}

Variant toDateTime(const Variant &value, const QString &fieldName)
{
    switch (Var::typeIdOf(value)) {
    case QMetaType::QDateTime:
        return value;
    case QMetaType::QDate:
        // A date alone is taken as midnight of that day.
        return Variant(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QString: {
        const QString t = value.toString();
        const QDateTime dt = isoDateTime(t);
        if (dt.isValid())
            return Variant(dt);
        if (t.trimmed().isEmpty())
            return Var::null();
        if (auto g = CFormatSettings::german().parseDateTime(t))
            return Variant(*g);
        break;
    }
    default:
        break;
    }
    badValue(value, fieldName, QStringLiteral("Zeitpunkt"));
}

Variant toTime(const Variant &value, const QString &fieldName)
{
    switch (Var::typeIdOf(value)) {
    case QMetaType::QTime:
        return value;
    case QMetaType::QDateTime:
        return Variant(value.toDateTime().time());
    case QMetaType::QString: {
        // The text is trimmed before the ISO reading, unlike toDate and toDateTime, so surrounding
        // blanks do not stop the ISO form here.
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return Var::null();
        const QTime iso = isoTime(t);
        if (iso.isValid())
            return Variant(iso);
        if (auto g = CFormatSettings::german().parseTime(t))
            return Variant(*g);
        break;
    }
    default:
        break;
    }
    badValue(value, fieldName, QStringLiteral("Uhrzeitwert"));
}

Variant toBoolean(const Variant &value, const QString &fieldName)
{
    if (Var::typeIdOf(value) == QMetaType::Bool)
        return value;
    if (Var::isNumeric(value))
        return Variant(Var::toDouble(value) != 0.0);
    if (Var::isText(value)) {
        const QString t = value.toString().trimmed().toLower();
        if (t.isEmpty())
            return Var::null();
        // Text is compared in lower case, so "JA" and "Wahr" count as true. Any text outside both
        // lists is refused.
        if (t == u"1" || t == u"true" || t == u"ja" || t == u"wahr" || t == u"j" || t == u"t")
            return Variant(true);
        if (t == u"0" || t == u"false" || t == u"nein" || t == u"falsch" || t == u"n" || t == u"f")
            return Variant(false);
    }
    badValue(value, fieldName, QStringLiteral("Wahrheitswert"));
}

} // namespace

Variant convert(const Variant &value, CFieldType type, const QString &fieldName)
{
    if (Var::isNullOrEmpty(value))
        return Var::null();
    if (isInteger(type)) {
        // Integers from a driver stay as they come (int or qint64), only range-checked.
        const int id = Var::typeIdOf(value);
        // A fitting int or qint64 is returned in its own type. An int in an Integer, AutoInc or
        // LargeInt field always fits. For example, qint64 40000 in a SmallInt field does not fit
        // and goes to toInteger, which raises the range error.
        if (id == QMetaType::LongLong || id == QMetaType::Int) {
            if (type == CFieldType::LargeInt)
                return value;
            if (id == QMetaType::Int && type != CFieldType::SmallInt && type != CFieldType::Word)
                return value;
            const qint64 v = value.toLongLong();
            const bool fits = type == CFieldType::SmallInt ? (v >= -32768 && v <= 32767)
                              : type == CFieldType::Word   ? (v >= 0 && v <= 65535)
                                                           : v == qint64(qint32(v));
            if (fits)
                return value;
        }
        return toInteger(value, type, fieldName);
    }
    switch (type) {
    case CFieldType::Float:
        // Only a double passes unchanged; a float is widened through toFloat.
        if (Var::typeIdOf(value) == QMetaType::Double)
            return value;
        return toFloat(value, fieldName);
    case CFieldType::Currency:
    case CFieldType::Bcd:
    case CFieldType::FmtBcd:
        return toMoney(value, fieldName);
    case CFieldType::Date:
        return toDate(value, fieldName);
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        return toDateTime(value, fieldName);
    case CFieldType::Time:
        return toTime(value, fieldName);
    case CFieldType::Boolean:
        return toBoolean(value, fieldName);
    // A null QString or QByteArray inside a valid variant is not Null to the program, but the
    // SQL drivers bind it as NULL: memory and server would differ. It is Null here as well.
    case CFieldType::Blob:
        if (Var::typeIdOf(value) == QMetaType::QByteArray)
            return value.toByteArray().isNull() ? Var::null() : value;
        if (Var::isText(value)) {
            const QString text = value.toString();
            if (text.isNull())
                return Var::null();
            // Empty text gives an empty but non-null byte array, so the field stays not Null.
            // Other text is stored as its UTF-8 bytes.
            return text.isEmpty() ? Variant(QByteArray("")) : Variant(text.toUtf8());
        }
        // badValue does not return, so control never falls into the text cases.
        badValue(value, fieldName, QStringLiteral("Binärwert"));
    case CFieldType::Text:
    case CFieldType::WideText:
    case CFieldType::FixedText:
    case CFieldType::Guid:
    case CFieldType::Memo:
    case CFieldType::FmtMemo:
        if (Var::isText(value))
            return value.toString().isNull() ? Var::null() : value;
        if (Var::typeIdOf(value) == QMetaType::QByteArray && value.toByteArray().isNull())
            return Var::null();
        // Byte arrays are decoded as UTF-8. Arrays are refused, and any other value becomes its
        // display text.
        if (Var::typeIdOf(value) == QMetaType::QByteArray)
            return Variant(QString::fromUtf8(value.toByteArray()));
        if (Var::isArray(value))
            badValue(value, fieldName, QStringLiteral("Text"));
        return Variant(Var::toDisplayText(value));
    default:
        // Unknown keeps the value as given.
        return value;
    }
}

} // namespace FieldTypes

namespace FieldTypes {

VxError invalidValue(const QString &text, const QString &what, const QString &fieldLabel)
{
    // An empty label leaves the field out of the message rather than naming it with nothing.
    if (fieldLabel.isEmpty())
        return VxError(QStringLiteral("'%1' ist kein gültiger %2.").arg(text, what));
    return VxError(
        QStringLiteral("'%1' ist kein gültiger %2 für das Feld '%3'.").arg(text, what, fieldLabel));
}

Variant convertLoaded(Variant &&value, CFieldType type, const QString &fieldName)
{
    // The common mismatches of a driver's values, without the general conversion's checks:
    // 64-bit integers in 32-bit fields and dates that come as text.
    const int id = Var::typeIdOf(value);
    // A typed null skips the fast paths, and convert then turns it into Var::null().
    if (!value.isNull()) {
        if (id == QMetaType::LongLong &&
            (type == CFieldType::Integer || type == CFieldType::AutoInc)) {
            // A qint64 that fits in 32 bits is moved on unchanged and not narrowed to int.
            const qlonglong v = *static_cast<const qlonglong *>(value.constData());
            if (v == qlonglong(qint32(v)))
                return std::move(value);
        } else if (id == QMetaType::QString && type == CFieldType::Date) {
            const QString &t = *static_cast<const QString *>(value.constData());
            // Only a text of exactly ten characters takes this path. Longer text, or an invalid
            // date, goes through convert.
            if (t.size() == 10) {
                const QDate d = isoDate(t);
                if (d.isValid())
                    return Variant(d);
            }
        } else if (id == QMetaType::QString &&
                   (type == CFieldType::DateTime || type == CFieldType::TimeStamp)) {
            const QDateTime dt = isoDateTime(*static_cast<const QString *>(value.constData()));
            if (dt.isValid())
                return Variant(dt);
        } else if (isFixedPoint(type)) {
            // SQLite hands out DECIMAL columns as REAL, or as INTEGER when the value is whole;
            // MariaDB's driver as double. Values within Money's exact range go straight in.
            if (id == QMetaType::Double) {
                const double d = *static_cast<const double *>(value.constData());
                // The 9.0e14 bound keeps the value within the range that Money::fromDouble
                // converts exactly. Larger or non-finite doubles go through convert.
                if (std::isfinite(d) && std::abs(d) < 9.0e14)
                    return Var::fromMoney(Money::fromDouble(d));
            } else if (id == QMetaType::LongLong || id == QMetaType::Int) {
                const qlonglong v = value.toLongLong();
                // Integers within ±9e14 become Money directly. Outside that range, convert
                // decides.
                if (v > -900000000000000LL && v < 900000000000000LL)
                    return Var::fromMoney(Money::fromInt(v));
            }
        }
    }
    return convert(value, type, fieldName);
}

} // namespace FieldTypes

CFieldDef CFieldDef::fromSqlField(const QSqlField &field)
{
    CFieldDef def(field.name(), FieldTypes::fromMetaType(field.metaType()));
    // A column whose type has no mapping is kept as text rather than refused.
    if (def.type == CFieldType::Unknown)
        def.type = CFieldType::Text;
    def.required = field.requiredStatus() == QSqlField::Required;
    // Size is taken only for text types and only when the driver reports a length; the driver's
    // precision is kept as the decimals.
    if (FieldTypes::isText(def.type) && field.length() > 0)
        def.size = field.length();
    if (field.precision() > 0)
        def.scale = field.precision();
    return def;
}

CFieldDef &CFieldDefs::Add(const QString &name, CFieldType type, int size, bool required)
{
    // The reference points into the list, and a later append can move the element it names.
    append(CFieldDef(name, type, size, required));
    return last();
}

int CFieldDefs::IndexOf(const QString &name) const
{
    // A linear search in which the first match wins, so a duplicate name later in the list is
    // never found. Returns -1 when no name matches.
    for (qsizetype i = 0; i < size(); ++i)
        if (NameFold::same(at(i).name, name))
            return int(i);
    return -1;
}

const CFieldDef *CFieldDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    // Returns nullptr when the name is absent. The pointer has the same lifetime limits as the
    // reference that Add returns.
    return i < 0 ? nullptr : &at(i);
}
