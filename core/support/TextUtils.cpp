#include "support/TextUtils.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads [sign] digits [decimal mark digits]. When `groupSep` is set, it may split the integer
// digits into a first group of one to three and further groups of exactly three; a separator
// anywhere else makes the text malformed, so "12,5" is never read as 125. The digits are then
// converted in the C notation, which rounds correctly and is independent of the process locale.
std::optional<double> parseNumber(QStringView text, QChar groupSep, QChar decimalSep)
{
    const QStringView s = text.trimmed();
    QByteArray plain;
    plain.reserve(s.size() + 1);
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            plain += '-';
        ++i;
    }

    qsizetype intDigits = 0;
    qsizetype groupDigits = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isAsciiDigit(c)) {
            plain += char(c.unicode());
            ++intDigits;
            ++groupDigits;
        } else if (!groupSep.isNull() && c == groupSep) {
            if (grouped ? groupDigits != 3 : (groupDigits < 1 || groupDigits > 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;

    qsizetype fracDigits = 0;
    if (i < s.size() && !decimalSep.isNull() && s[i] == decimalSep) {
        ++i;
        for (; i < s.size() && isAsciiDigit(s[i]); ++i) {
            if (fracDigits++ == 0)
                plain += '.';
            plain += char(s[i].unicode());
        }
    }
    if (i != s.size() || intDigits + fracDigits == 0)
        return std::nullopt;
    if (intDigits == 0)
        plain.insert(plain.startsWith('-') ? 1 : 0, '0');

    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Lays a typed text along a date or time format, inserting the separators the user left out.
QString normalizeAlongFormat(const QString &text, const QString &format, QChar separator)
{
    if (text.isEmpty() || text.count(separator) == format.count(separator))
        return text;
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    for (const QChar f : format) {
        // Once the typed text is used up nothing more is written: a trailing separator would
        // turn "1000" into the unreadable time "10:00:".
        if (next >= text.size())
            break;
        if (f == separator && text[next] != separator)
            out += separator;
        else
            out += text[next++];
    }
    return out;
}

bool isNothing(const Variant &v)
{
    return Var::isNullOrEmpty(v);
}

// Integers and texts compare exactly under Var::equals, so arrays of them (the usual key lists
// and selections) can be compared through hash sets instead of element by element.
struct HashableElements
{
    QSet<qint64> integers;
    QSet<QString> texts;

    bool collect(const QVariantList &items)
    {
        for (const Variant &v : items) {
            if (isNothing(v))
                return false;
            if (Var::isInteger(v))
                integers.insert(v.toLongLong());
            else if (Var::isText(v))
                texts.insert(v.toString());
            else
                return false;
        }
        return true;
    }
};

bool allOccurIn(const QVariantList &items, const QVariantList &in)
{
    return std::all_of(items.cbegin(), items.cend(), [&in](const Variant &v) {
        return std::any_of(in.cbegin(), in.cend(),
                           [&v](const Variant &w) { return Var::equals(v, w); });
    });
}

} // namespace

QString NextToken(const QString &text, QChar delimiter, qsizetype &position)
{
    QString token;
    bool quoted = false;
    qsizetype i = std::min(std::max<qsizetype>(position, 1) - 1, text.size());
    qsizetype runStart = i;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            token += QStringView(text).sliced(runStart, i - runStart);
            runStart = i + 1;
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            break;
        }
    }
    token += QStringView(text).sliced(runStart, i - runStart);
    position = i + 1;
    return token;
}

QString ReadTextLine(const QString &text, qsizetype &position)
{
    const qsizetype start = std::min(std::max<qsizetype>(position, 1) - 1, text.size());
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        end = text.size();
    QString line = text.mid(start, end - start);
    line.remove(u'\r');
    position = end + 1;
    return line;
}

bool SplitKeyValue(const QString &text, QString &value, QString &key)
{
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) {
        value.clear();
        key.clear();
        return false;
    }
    key = text.left(eq);
    value = text.mid(eq + 1);
    return true;
}

qsizetype CountOccurrences(const QString &subText, const QString &text)
{
    if (subText.isEmpty())
        return 0;
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(subText); at >= 0; at = text.indexOf(subText, at + 1))
        ++count;
    return count;
}

qsizetype FindLastPos(const QString &text, const QString &subText)
{
    if (subText.isEmpty())
        return 0;
    return text.lastIndexOf(subText) + 1;
}

QString QuoteCsvField(const QString &text, QChar separator)
{
    const bool quote = std::any_of(text.cbegin(), text.cend(), [separator](QChar c) {
        return c == separator || c == u'"' || c == u'\r' || c == u'\n';
    });
    if (!quote)
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString NormalizeDateText(const QString &text, const CFormatSettings &fs)
{
    return normalizeAlongFormat(text, fs.shortDateFormat, fs.dateSeparator);
}

QString NormalizeTimeText(const QString &text, const CFormatSettings &fs)
{
    return normalizeAlongFormat(text, fs.longTimeFormat, fs.timeSeparator);
}

QString NormalizeDateTimeText(const QString &text, const CFormatSettings &fs)
{
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return NormalizeDateText(text, fs);
    return NormalizeDateText(text.left(blank), fs) + u' ' +
           NormalizeTimeText(text.mid(blank + 1), fs);
}

QString SwapDecimalSeparators(const QString &text)
{
    const qsizetype firstDot = text.indexOf(u'.');
    if (firstDot < 0)
        return text;
    QString out = text;
    for (qsizetype i = 0; i < firstDot; ++i) {
        if (out[i] == u',')
            out[i] = u'.';
    }
    for (qsizetype i = firstDot; i < out.size(); ++i) {
        if (out[i] == u'.')
            out[i] = u',';
    }
    return out;
}

bool TryParseFloatAnyFormat(const QString &text, double &value)
{
    const qsizetype lastComma = text.lastIndexOf(u',');
    const qsizetype lastDot = text.lastIndexOf(u'.');
    std::optional<double> parsed;
    if (lastComma >= 0 && lastDot >= 0) {
        // Both marks: whichever comes last separates the decimals. Taking "." always as the
        // German thousands separator read "1,234.56" as 1.23456.
        parsed =
            lastDot > lastComma ? parseNumber(text, u',', u'.') : parseNumber(text, u'.', u',');
    } else if (lastComma >= 0) {
        parsed = parseNumber(text, QChar(), u',');
    } else {
        parsed = parseNumber(text, u'.', QChar());
    }
    value = parsed.value_or(0.0);
    return parsed.has_value();
}

bool TryParseFloatDot(const QString &text, double &value)
{
    const std::optional<double> parsed = parseNumber(text, u',', u'.');
    value = parsed.value_or(0.0);
    return parsed.has_value();
}

QDate IncMonthToDay(int months, int day, const QDate &date)
{
    if (!date.isValid())
        return date;
    QDate result = date.addMonths(months);
    if (day > 0 && day != result.day())
        result.setDate(result.year(), result.month(), std::min(day, result.daysInMonth()));
    return result;
}

QDateTime IncMonthToDay(int months, int day, const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return dateTime;
    QDateTime result = dateTime;
    result.setDate(IncMonthToDay(months, day, dateTime.date()));
    return result;
}

int WholeYearsBetween(const QDate &laterDate, const QDate &earlierDate)
{
    if (!laterDate.isValid() || !earlierDate.isValid())
        return 0;
    if (earlierDate > laterDate)
        return -WholeYearsBetween(earlierDate, laterDate);
    // Counted by the calendar: spans of 365.25 days miss the anniversary by a day depending on
    // where the leap days fall (15 May 2000 to 15 May 2010 are 3652 days, under ten such spans).
    int years = laterDate.year() - earlierDate.year();
    if (years > 0 && earlierDate.addYears(years) > laterDate)
        --years;
    return years;
}

int MonthsBetween(const QDate &laterDate, const QDate &earlierDate)
{
    if (!laterDate.isValid() || !earlierDate.isValid() || earlierDate > laterDate)
        return 0;
    // The month steps grow strictly, so the count is the calendar difference of the months,
    // less one when the last step would pass the later date.
    int months =
        (laterDate.year() - earlierDate.year()) * 12 + laterDate.month() - earlierDate.month();
    if (months > 0 && IncMonthToDay(months, earlierDate.day(), earlierDate) > laterDate)
        --months;
    return months;
}

Variant VarArrayInsertValue(const Variant &value, const Variant &arrayOrValue, qsizetype index)
{
    if (isNothing(value))
        return arrayOrValue;
    QVariantList items;
    if (Var::isArray(arrayOrValue))
        items = arrayOrValue.toList();
    else if (!isNothing(arrayOrValue))
        items.append(arrayOrValue);
    if (index < 0 || index > items.size())
        items.append(value);
    else
        items.insert(index, value);
    return Variant(items);
}

bool VarMatches(const Variant &value, const Variant &valueOrArray)
{
    if (isNothing(value))
        return false;
    if (Var::isArray(valueOrArray))
        return VarArrayIndexOf(value, valueOrArray) >= 0;
    return Var::equals(value, valueOrArray);
}

bool VarArraysSameElements(const Variant &a, const Variant &b)
{
    if (!Var::isArray(a) || !Var::isArray(b))
        return false;
    const QVariantList la = a.toList();
    const QVariantList lb = b.toList();
    HashableElements ha, hb;
    if (ha.collect(la) && hb.collect(lb))
        return ha.integers == hb.integers && ha.texts == hb.texts;
    return allOccurIn(la, lb) && allOccurIn(lb, la);
}

qsizetype VarArrayIndexOf(const Variant &value, const Variant &array)
{
    if (isNothing(value) || !Var::isArray(array))
        return -1;
    const QVariantList items = array.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (Var::equals(items[i], value))
            return i;
    }
    return -1;
}
