/*
 * Implements the fields of a CClientDataSet. Each CField keeps its own copy of its definition and
 * its index in the row, reads its value from the data set's active row and hands every write back
 * to the data set. Layout setters (visibility, label, format, alignment) notify the data set of a
 * layout change. TextOf gives the German editing text; DisplayTextOf puts display formats,
 * currency and blob handling on top of it and otherwise falls back to TextOf. Lookup fields fetch
 * their value from another data set, optionally through a cache built once from all its records
 * and cleared by RefreshLookupList. FormatNumber and FormatDateTime interpret display-format
 * strings.
 */
#include "CField.h"

#include "CClientDataSet.h"
#include "FormatSettings.h"
#include "VxError.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

CField::CField(CClientDataSet *dataSet, int index, const CFieldDef &def)
    : m_dataSet(dataSet), m_index(index), m_def(def),
      m_labelIsName(def.displayLabel.isEmpty() || def.displayLabel == def.name)
{
}

void CField::SetVisible(bool on)
{
    if (m_def.visible == on)
        return;
    m_def.visible = on;
    m_dataSet->Notify(CDataEvent::LayoutChange);
}

QString CField::DisplayLabel() const
{
    return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel;
}

QString CField::UserLabel() const
{
    // A label set by a control takes precedence over the definition's label.
    if (!m_controlLabel.isEmpty())
        return m_controlLabel;
    return m_labelIsName ? QString() : m_def.displayLabel;
}

QString CField::ShownLabel() const
{
    if (const QString own = UserLabel(); !own.isEmpty())
        return own;
    // A stored field the user sees only through another one (the key of a lookup, the person
    // number behind a calculated name) is named as that one is shown.
    const auto showsThis = [this](const CField *shown) {
        // keyFields is a ";" list whose names are compared trimmed and without regard to case, so
        // "a; B" names both field A and field b.
        const QStringList keys = shown->m_def.keyFields.split(u';', Qt::SkipEmptyParts);
        return std::any_of(keys.cbegin(), keys.cend(), [this](const QString &key) {
            return key.trimmed().compare(m_def.name, Qt::CaseInsensitive) == 0;
        });
    };
    // The first field, in field order, that names this one among its keys and has a label of its
    // own supplies the label. Without a data set the search is skipped.
    for (int i = 0; m_dataSet && i < m_dataSet->FieldCount(); ++i) {
        const CField *shown = m_dataSet->Field(i);
        if (shown == this || !showsThis(shown))
            continue;
        if (const QString label = shown->UserLabel(); !label.isEmpty())
            return label;
    }
    return QString();
}

void CField::SetDisplayLabel(const QString &label)
{
    m_def.displayLabel = label;
    m_labelIsName = label.isEmpty() || label == m_def.name;
    m_dataSet->Notify(CDataEvent::LayoutChange);
}

void CField::SetDisplayFormat(const QString &format)
{
    m_def.displayFormat = format;
    m_dataSet->Notify(CDataEvent::LayoutChange);
}

void CField::SetAlignment(CFieldAlign alignment)
{
    m_def.alignment = alignment;
    m_dataSet->Notify(CDataEvent::LayoutChange);
}

bool CField::CanModify() const
{
    return !m_def.readOnly && !IsCalculated() && m_dataSet->CanModify();
}

Variant CField::Value() const
{
    // While m_validating is set, the field reports the value under validation instead of the
    // stored one.
    if (m_validating)
        return *m_validating;
    const Variant *row = m_dataSet->ActiveValues();
    // Without an active row, the value is Null.
    return row ? row[m_index] : Var::null();
}

void CField::SetValue(const Variant &value)
{
    m_dataSet->SetFieldValue(*this, value);
}

void CField::SetText(const QString &text)
{
    m_dataSet->SetFieldText(*this, text);
}

bool CField::AsBoolean() const
{
    const Variant v = Value();
    if (Var::isNullOrEmpty(v))
        return false;
    if (Var::typeIdOf(v) == QMetaType::Bool)
        return v.toBool();
    // Any non-Bool value counts as true when it is numerically nonzero.
    return Var::toDouble(v) != 0.0;
}

QDate CField::AsDate() const
{
    const Variant v = Value();
    if (Var::typeIdOf(v) == QMetaType::QDateTime)
        return v.toDateTime().date();
    // A DateTime value gives its date part; any other type gives an invalid QDate.
    return Var::typeIdOf(v) == QMetaType::QDate ? v.toDate() : QDate();
}

QDateTime CField::AsDateTime() const
{
    const Variant v = Value();
    if (Var::typeIdOf(v) == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return Var::typeIdOf(v) == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QByteArray CField::AsBytes() const
{
    const Variant v = Value();
    if (Var::isNullOrEmpty(v))
        return QByteArray();
    // A text value is returned as its UTF-8 bytes.
    return Var::isText(v) ? v.toString().toUtf8() : v.toByteArray();
}

namespace {

const QString &yes()
{
    static const QString s = QStringLiteral("Ja");
    return s;
}

const QString &no()
{
    static const QString s = QStringLiteral("Nein");
    return s;
}

QDateTime fieldDateTimeOf(const Variant &v)
{
    switch (Var::typeIdOf(v)) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is placed on 1899-12-30, so that time values can take the same path as dates
        // and datetimes.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    default:
        return QDateTime();
    }
}

} // namespace

QString CField::TextOf(const Variant &v) const
{
    if (Var::isNullOrEmpty(v))
        return QString();
    const CFormatSettings &fs = CFormatSettings::german();
    const CFieldType t = m_def.type;
    // A value whose type does not suit the field's type falls through every case to the generic
    // text at the end.
    if (FieldTypes::isInteger(t) && Var::isNumeric(v))
        return QString::number(Var::toInt64(v));
    if (FieldTypes::isFixedPoint(t) && Var::isNumeric(v))
        return fs.formatMoney(Var::toMoney(v), -1);
    switch (t) {
    case CFieldType::Float:
        if (Var::isNumeric(v))
            return fs.formatFloat(Var::toDouble(v));
        break;
    case CFieldType::Date:
        if (const QDateTime dt = fieldDateTimeOf(v); dt.isValid())
            return fs.formatDate(dt.date());
        break;
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        if (const QDateTime dt = fieldDateTimeOf(v); dt.isValid())
            return fs.formatDateTime(dt);
        break;
    case CFieldType::Time:
        if (const QDateTime dt = fieldDateTimeOf(v); dt.isValid())
            return fs.formatTime(dt.time());
        break;
    case CFieldType::Boolean:
        if (Var::typeIdOf(v) == QMetaType::Bool)
            return v.toBool() ? yes() : no();
        break;
    case CFieldType::Blob:
        // Byte for byte, so that the text of a blob can be set back without loss.
        if (Var::typeIdOf(v) == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray());
        break;
    default:
        break;
    }
    return Var::isText(v) ? v.toString() : Var::toDisplayText(v);
}

QString CField::DisplayTextOf(const Variant &v) const
{
    if (Var::isNullOrEmpty(v))
        return QString();
    const CFieldType t = m_def.type;
    // A display format is used only when the value suits the field's type; otherwise the default
    // text applies.
    if (!m_def.displayFormat.isEmpty()) {
        if (FieldTypes::isNumeric(t) && Var::isNumeric(v))
            return FormatNumber(v, m_def.displayFormat);
        if (FieldTypes::isDateTime(t)) {
            if (const QDateTime dt = fieldDateTimeOf(v); dt.isValid())
                return FormatDateTime(dt, m_def.displayFormat);
        }
    }
    if (t == CFieldType::Currency && Var::isNumeric(v)) {
        // The amount is rounded to two places before formatting, so 1234.567 is shown from
        // 1234.57, followed by a space and the currency symbol.
        return CFormatSettings::german().formatMoney(Var::toMoney(v).rounded(2), 2, true) + u' ' +
               CFormatSettings::german().currencySymbol;
    }
    // A blob shows a fixed marker instead of its bytes.
    if (t == CFieldType::Blob)
        return QStringLiteral("(BLOB)");
    return TextOf(v);
}

void CField::RefreshLookupList()
{
    m_lookupCache.clear();
    m_lookupCacheFilled = false;
    // Calculated values that used the old cache must be computed again.
    m_dataSet->InvalidateCalcFields();
}

Variant CField::LookupValue(const Variant *row)
{
    CClientDataSet *lookup = m_def.lookupDataSet.data();
    if (!lookup || !lookup->Active() || m_def.keyFields.isEmpty())
        return Var::null();
    QVariantList keys;
    for (const QString &name : m_def.keyFields.split(u';', Qt::SkipEmptyParts)) {
        const int i = m_dataSet->FieldIndex(name.trimmed());
        // A missing or null key yields Null without any search.
        if (i < 0 || Var::isNullOrEmpty(row[i]))
            return Var::null();
        keys << row[i];
    }
    const auto keyText = [this](const QVariantList &values) {
        QStringList parts;
        for (const Variant &v : values)
            parts << Var::toDisplayText(v);
        // Several key values are joined by the control character U+001F into one string, which
        // serves as the cache key.
        return parts.join(QChar(0x1f));
    };
    if (m_def.lookupCache) {
        // The cache is filled on first use from every record of the lookup data set and stays
        // filled until RefreshLookupList.
        if (!m_lookupCacheFilled) {
            const QStringList lookupKeys = m_def.lookupKeyFields.split(u';', Qt::SkipEmptyParts);
            std::vector<int> keyIdx;
            for (const QString &n : lookupKeys)
                keyIdx.push_back(lookup->FieldIndex(n.trimmed()));
            const int result = lookup->FieldIndex(m_def.lookupResultField);
            // An unknown result field or key field leaves the cache empty but marked as filled, so
            // every lookup yields Null.
            const bool usable =
                result >= 0 && std::find(keyIdx.begin(), keyIdx.end(), -1) == keyIdx.end();
            for (int r = 0, n = usable ? lookup->RecordCount() : 0; r < n; ++r) {
                QVariantList k;
                for (int i : keyIdx)
                    k << lookup->RecordValue(r, i);
                const QString text = keyText(k);
                // For duplicate keys, the first record wins.
                if (!m_lookupCache.contains(text))
                    m_lookupCache.insert(text, lookup->RecordValue(r, result));
            }
            m_lookupCacheFilled = true;
        }
        return m_lookupCache.value(keyText(keys), Var::null());
    }
    try {
        return lookup->Lookup(m_def.lookupKeyFields,
                              keys.size() == 1 ? keys.first() : Variant(keys),
                              m_def.lookupResultField);
    } catch (const VxError &) {
        // A key that the lookup data set cannot even hold matches nothing there.
        return Var::null();
    }
}

// --- display formats ---

namespace {

// Splits a format at ";" outside quotes.
QStringList sections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    // Quoted text keeps its ";". An unclosed quote keeps the rest of the format in the current
    // section.
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Decimal digits of |value| and the position of the decimal point within them.
void decimalDigits(const Variant &value, QString &digits, qsizetype &point, bool &negative)
{
    if (Var::isMoney(value)) {
        const qint64 units = value.value<Money>().units();
        negative = units < 0;
        // The negation is done in unsigned arithmetic, so the smallest qint64 does not overflow.
        const quint64 a = negative ? quint64(0) - quint64(units) : quint64(units);
        // The digits are padded to at least Money::Places + 1 characters, so one integer digit
        // always precedes the point: units 5 become "0…05" with the point after the first digit.
        digits = QString::number(a).rightJustified(Money::Places + 1, u'0');
        point = digits.size() - Money::Places;
    } else if (Var::isInteger(value)) {
        const qint64 i = value.toLongLong();
        negative = i < 0;
        digits = QString::number(negative ? quint64(0) - quint64(i) : quint64(i));
        point = digits.size();
    } else {
        const double d = Var::toDouble(value);
        negative = d < 0;
        // Fifteen significant digits first, so that 2.675 rounds like the decimal it stands for.
        const QString e = QString::number(std::fabs(d), 'e', 14);
        const qsizetype ePos = e.indexOf(u'e');
        digits = e.left(ePos).remove(u'.');
        // For 2.675, e is "2.67500000000000e+00", so digits is "267500000000000" and point is 1.
        // For 0.005 the exponent is -3, so point is -2.
        point = e.mid(ePos + 1).toInt() + 1;
    }
}

} // namespace

QString CField::FormatNumber(const Variant &value, const QString &format)
{
    const CFormatSettings &fs = CFormatSettings::german();
    QString digits;
    qsizetype point = 0;
    bool negative = false;
    decimalDigits(value, digits, point, negative);
    // This is tested before rounding, so the zero section applies only to a value that is exactly
    // zero.
    const bool isZero =
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });

    const QStringList secs = sections(format);
    QString sec = secs.value(0);
    bool sign = negative;
    // The negative section is used without a minus sign, so that section must carry any sign
    // itself.
    if (negative && secs.size() >= 2 && !secs[1].isEmpty()) {
        sec = secs[1];
        sign = false;
    } else if (isZero && secs.size() >= 3 && !secs[2].isEmpty()) {
        sec = secs[2];
    }

    QString prefix, suffix;
    int minInt = 0, minDec = 0, maxDec = 0;
    bool group = false, seenPoint = false, seenPlaceholder = false;
    QChar quote;
    // Literal characters and quoted text go to the prefix until the first placeholder and to the
    // suffix after it. "#,##0.0#" gives group on, minInt 1, maxDec 2 and minDec 1.
    for (QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPlaceholder ? suffix : prefix) += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            seenPlaceholder = true;
            if (seenPoint) {
                ++maxDec;
                if (c == u'0')
                    minDec = maxDec;
            } else if (c == u'0') {
                ++minInt;
            }
        } else if (c == u'.' && !seenPoint) {
            // The point counts as a placeholder, so anything after it belongs to the suffix. A
            // second "." or a "," after the point is literal text.
            seenPoint = true;
            seenPlaceholder = true;
        } else if (c == u',' && !seenPoint) {
            group = true;
        } else {
            (seenPlaceholder ? suffix : prefix) += c;
        }
    }

    // Round half away from zero at maxDec decimals.
    qsizetype keep = point + maxDec;
    // The first digit lies beyond the rounding place, so the value rounds to 0.
    if (keep < 0) {
        digits = QStringLiteral("0");
        point = 1;
    } else if (keep < digits.size()) {
        // A digit of 5 or more at the cut carries upward. For 9.996 with "0.00", "999" carries to
        // "000", a "1" is prepended and point becomes 2, giving "10,00".
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        if (up) {
            qsizetype i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[i] == u'9') {
                    digits[i] = u'0';
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            // For 0.005 with "0.00", keep is 0, the digits empty out and the carry yields "1" with
            // point -1. The padding below turns this into "01" with point 0, which prints as
            // "0,01".
            if (i < 0) {
                digits.prepend(u'1');
                ++point;
            }
        }
    }
    if (point < 0) {
        digits.prepend(QString(-point, u'0'));
        point = 0;
    }
    // Large values have fewer digits than integer places, so zeros fill the gap.
    if (digits.size() < point)
        digits.append(QString(point - digits.size(), u'0'));

    QString intPart = digits.left(point);
    QString frac = digits.mid(point, maxDec).leftJustified(maxDec, u'0');
    // Optional decimals ("#") are dropped while they are zero, down to minDec.
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    // Without a "0" before the point, a zero integer part is left out: "#.00" shows 0.5 as ",50".
    if (intPart == u"0" && minInt == 0)
        intPart.clear();
    if (intPart.size() < minInt)
        intPart.prepend(QString(minInt - intPart.size(), u'0'));
    if (group)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.thousandSeparator);

    // A value that rounds to all zeros, such as -0.001 with "0.00", is shown without a minus sign.
    const bool allZero = std::all_of(intPart.begin(), intPart.end(),
                                     [](QChar c) { return !c.isDigit() || c == u'0'; }) &&
                         std::all_of(frac.begin(), frac.end(), [](QChar c) { return c == u'0'; });
    QString out = prefix;
    if (sign && !allZero)
        out += u'-';
    out += intPart;
    if (!frac.isEmpty())
        out += fs.decimalSeparator + frac;
    return out + suffix;
}

QString CField::FormatDateTime(const QDateTime &value, const QString &format)
{
    const CFormatSettings &fs = CFormatSettings::german();
    // Day and month names are German.
    static const QLocale german(QLocale::German, QLocale::Germany);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const char16_t lc = c.toLower().unicode();
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype n = 1;
        // A run of the same letter, in either case, forms one token: "dd" gives n = 2.
        while (i + n < format.size() && format[i + n].toLower() == c.toLower())
            ++n;
        switch (lc) {
        case u'd':
            // d and dd give the day, dd padded; ddd gives the short day name and longer runs the
            // long name.
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QString::number(d.day()).rightJustified(2, u'0');
            else
                out += german.dayName(d.dayOfWeek(),
                                      n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'm':
            // m or mm right after an hour, possibly across ":", means minutes; otherwise m means
            // the month. "hh:mm" gives minutes, while "hh mm" gives the month, because the space
            // clears the flag.
            if (afterHour && n <= 2) {
                out += n == 2 ? QString::number(t.minute()).rightJustified(2, u'0')
                              : QString::number(t.minute());
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QString::number(d.month()).rightJustified(2, u'0');
            } else {
                out += german.monthName(d.month(),
                                        n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            afterHour = false;
            break;
        case u'y':
            // Up to two letters give the year modulo 100, so 2005 gives "05"; longer runs give
            // four digits.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0')
                          : QString::number(d.year()).rightJustified(4, u'0');
            break;
        case u'h':
            out += n >= 2 ? QString::number(t.hour()).rightJustified(2, u'0')
                          : QString::number(t.hour());
            // Skips the reset at the end of the loop so that a following m reads as minutes.
            afterHour = true;
            i += n;
            continue;
        case u'n':
            out += n >= 2 ? QString::number(t.minute()).rightJustified(2, u'0')
                          : QString::number(t.minute());
            break;
        case u's':
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, u'0')
                          : QString::number(t.second());
            break;
        case u'z':
            // Three or more letters pad the milliseconds to three digits.
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, u'0')
                          : QString::number(t.msec());
            break;
        case u'/':
            // "/" and ":" stand for the separators of the format settings.
            out += QString(n, fs.dateSeparator);
            break;
        case u':':
            out += QString(n, fs.timeSeparator);
            i += n;
            continue; // "hh:mm": the minutes follow the hour across the separator
        default:
            out += format.mid(i, n);
            afterHour = false;
            break;
        }
        // d, y and "/" leave afterHour as it is; every other token clears it.
        if (lc != u'd' && lc != u'y' && lc != u'/')
            afterHour = false;
        i += n;
    }
    return out;
}
