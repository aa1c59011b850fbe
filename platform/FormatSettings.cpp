/*
 * Turns dates, times, doubles and money amounts into text under the separators and formats held in
 * the settings, and reads such text back. Each parse answers std::nullopt on any malformed or
 * out-of-range part rather than a partial value. The date-time functions build on the date and
 * time functions.
 */
#include "FormatSettings.h"

#include <QRegularExpression>

const CFormatSettings &CFormatSettings::german()
{
    // Built once on the first call; the members' default values are the German formats, so nothing
    // needs setting.
    static const CFormatSettings settings;
    return settings;
}

QString CFormatSettings::formatDate(const QDate &d) const
{
    return d.isValid() ? d.toString(shortDateFormat) : QString();
}

QString CFormatSettings::formatTime(const QTime &t) const
{
    return t.isValid() ? t.toString(longTimeFormat) : QString();
}

QString CFormatSettings::formatDateTime(const QDateTime &dt) const
{
    if (!dt.isValid())
        return QString();
    // Midnight is written as the date alone, which parseDateTime reads back as the same midnight
    // value.
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return formatDate(dt.date()) + u' ' + formatTime(dt.time());
}

QString CFormatSettings::formatFloat(double value) const
{
    QString s = QString::number(value, 'g', 15);
    // Fifteen significant digits can come out in exponent form: 1e20 gives "1e+20". Fixed notation
    // with fifteen decimals, then cutting trailing zeros and a bare point, gives
    // "100000000000000000000" instead.
    if (s.contains(u'e') || s.contains(u'E'))
        s = QString::number(value, 'f', 15).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    s.replace(u'.', decimalSeparator);
    return s;
}

QString CFormatSettings::formatMoney(Money value, int places, bool groupThousands) const
{
    QString s = value.toString(places);
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    qsizetype point = s.indexOf(u'.');
    QString whole = point < 0 ? s : s.left(point);
    QString frac = point < 0 ? QString() : s.mid(point + 1);
    if (groupThousands) {
        // Groups are counted from the right after the sign is taken off: "1234567" gets a
        // separator at 4, then at 1, giving "1.234.567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, thousandSeparator);
    }
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (!frac.isEmpty())
        out += decimalSeparator + frac;
    return out;
}

std::optional<QDate> CFormatSettings::parseDate(const QString &text) const
{
    const QStringList parts = text.trimmed().split(dateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD);
    const int m = parts[1].toInt(&okM);
    int y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY || parts[2].isEmpty() || parts[2].size() > 4)
        return std::nullopt;
    // Years of one or two characters are shifted into a century: "05" gives 2005 and "99" gives
    // 1999.
    if (parts[2].size() <= 2)
        y += y < 50 ? 2000 : 1900;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> CFormatSettings::parseTime(const QString &text) const
{
    const QStringList parts = text.trimmed().split(timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // Seconds stay 0 when the text gives only hours and minutes.
    int v[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QTime t(v[0], v[1], v[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> CFormatSettings::parseDateTime(const QString &text) const
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    const auto date = parseDate(blank < 0 ? t : t.left(blank));
    if (!date)
        return std::nullopt;
    if (blank < 0)
        return QDateTime(*date, QTime(0, 0));
    const auto time = parseTime(t.mid(blank + 1));
    if (!time)
        return std::nullopt;
    return QDateTime(*date, *time);
}

std::optional<double> CFormatSettings::parseFloat(const QString &text) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString dec = QRegularExpression::escape(QString(decimalSeparator));
    const QString grp = QRegularExpression::escape(QString(thousandSeparator));
    // Grouped digits must come in full groups of three: "1.234,5" matches but "12.34" does not,
    // and ",5" is refused because digits must come before the mark.
    static const QString pattern = QStringLiteral("^[+-]?(\\d{1,3}(%1\\d{3})+|\\d+)(%2\\d*)?$");
    const QRegularExpression re(pattern.arg(grp, dec));
    if (!re.match(t).hasMatch())
        return std::nullopt;
    t.remove(thousandSeparator);
    t.replace(decimalSeparator, u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
