/*
 * Fixed-point money arithmetic and parsing: a Money holds a signed 64-bit count of units, with
 * Scale units to one whole and Places decimal digits. Every rounding step goes through divRound,
 * which works on a 128-bit intermediate so that products and scaled values of two 64-bit amounts
 * cannot overflow before dividing. RoundToMoney and fromString build the unit count from decimal
 * digits, so their rounding follows the decimal text, not the binary double.
 */
#include "Money.h"

#include "VxError.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Divides a 128-bit numerator by a positive divisor with the given rounding.
std::int64_t divRound(__int128 num, __int128 div, Money::Rounding mode)
{
    __int128 q = num / div;
    __int128 r = num % div;
    // Truncating division leaves q rounded toward zero; only a nonzero remainder in another mode
    // can move it.
    if (r == 0 || mode == Money::Rounding::TowardZero)
        return std::int64_t(q);
    const __int128 absR2 = (r < 0 ? -r : r) * 2;
    const bool negative = (num < 0) != (div < 0);
    const __int128 absDiv = div < 0 ? -div : div;
    bool away = absR2 > absDiv;
    // A remainder of exactly half decides by mode: HalfAwayFromZero moves away, any other mode
    // moves only when q is odd, e.g. 25/10 stays 2 while 35/10 becomes 4 and -25/10 stays -2.
    if (absR2 == absDiv)
        away = mode == Money::Rounding::HalfAwayFromZero || (q % 2 != 0);
    if (away)
        q += negative ? -1 : 1;
    return std::int64_t(q);
}

__int128 powerOfTen(int exponent)
{
    __int128 result = 1;
    for (int k = 0; k < exponent; ++k)
        result *= 10;
    return result;
}

[[noreturn]] void outOfRange()
{
    throw VxError(QStringLiteral("Der berechnete Betrag ist zu groß."));
}

} // namespace

Money RoundToMoney(double value, int places)
{
    places = std::clamp(places, 0, Money::Places);
    if (!std::isfinite(value))
        throw VxError(QStringLiteral("Das Ergebnis der Berechnung ist keine gültige Zahl."));
    // The shortest text that reads back as the same double: at most 17 significant digits.
    char text[64];
    // Rounding the shortest decimal text instead of the binary value makes 2.675 (stored as
    // 2.67499…) read as mantissa 2675, exponent -3.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    const char *p = text;
    const char *const end = written.ptr;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    __int128 mantissa = 0;
    int exponent = 0; // value = mantissa * 10^exponent
    bool afterPoint = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        mantissa = mantissa * 10 + (*p - '0');
        if (afterPoint)
            --exponent;
    }
    if (p < end && *p == 'e') {
        int e = 0;
        // from_chars accepts a leading minus but not a plus, so "e+20" needs the plus skipped.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
        exponent += e;
    }
    // Count of 1/10^places, rounded half to even on the decimal digits.
    const int shift = exponent + places;
    __int128 scaled = 0;
    if (shift >= 0) {
        if (shift > 20)
            outOfRange();
        scaled = mantissa * powerOfTen(shift);
    } else if (shift > -19) { // below that the mantissa (< 10^17) rounds to 0
        const __int128 divisor = powerOfTen(-shift);
        scaled = mantissa / divisor;
        const __int128 twiceRest = (mantissa % divisor) * 2;
        if (twiceRest > divisor || (twiceRest == divisor && scaled % 2 != 0))
            ++scaled;
    }
    const __int128 units = scaled * powerOfTen(Money::Places - places);
    if (units > INT64_MAX)
        outOfRange();
    return Money::fromUnits(negative ? -std::int64_t(units) : std::int64_t(units));
}

Money Money::fromDouble(double value)
{
    // Unlike RoundToMoney, this rounds the binary product half away from zero.
    return fromUnits(std::int64_t(std::llround(value * double(Scale))));
}

std::optional<Money> Money::fromString(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    __int128 mantissa = 0;
    int decimals = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        // Rejects any non-digit, including a second point and non-ASCII digits that isDigit
        // accepts.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        seenDigit = true;
        mantissa = mantissa * 10 + (c.unicode() - u'0');
        if (seenPoint)
            ++decimals;
        // Stopping at 2^100 keeps the next multiplication by 10 inside __int128; such amounts
        // exceed INT64_MAX anyway.
        if (mantissa > (__int128(1) << 100))
            return std::nullopt;
    }
    if (!seenDigit)
        return std::nullopt;
    __int128 units;
    if (decimals <= Places) {
        units = mantissa;
        for (int k = decimals; k < Places; ++k)
            units *= 10;
    } else {
        __int128 div = 1;
        for (int k = Places; k < decimals; ++k)
            div *= 10;
        units = divRound(mantissa, div, Rounding::HalfEven);
    }
    if (units > INT64_MAX)
        return std::nullopt;
    return fromUnits(negative ? -std::int64_t(units) : std::int64_t(units));
}

QString Money::toString(int places) const
{
    const Money value = places >= 0 && places < Places ? rounded(places) : *this;
    std::int64_t u = value.m_units;
    const bool negative = u < 0;
    // Subtracting from zero unsigned gives the magnitude of INT64_MIN, which plain negation
    // cannot.
    const unsigned long long abs = negative ? 0ULL - (unsigned long long)u : (unsigned long long)u;
    QString whole = QString::number(abs / Scale);
    QString frac = QString::number(abs % Scale).rightJustified(Places, u'0');
    // A negative places drops trailing zeros, so a whole amount prints without a point.
    if (places < 0) {
        while (!frac.isEmpty() && frac.endsWith(u'0'))
            frac.chop(1);
    } else {
        frac = frac.left(places);
    }
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (!frac.isEmpty())
        out += u'.' + frac;
    return out;
}

Money Money::rounded(int places, Rounding mode) const
{
    if (places >= Places)
        return *this;
    std::int64_t div = 1;
    for (int k = places; k < Places; ++k)
        div *= 10;
    // Dividing by 10^(Places-places) and multiplying back clears the dropped digits, keeping the
    // unit scale.
    return fromUnits(divRound(m_units, div, mode) * div);
}

Money Money::operator*(Money o) const
{
    // The raw product carries Scale twice, so one division by Scale restores the unit scale.
    return fromUnits(divRound(__int128(m_units) * o.m_units, Scale, Rounding::HalfEven));
}

Money Money::operator/(Money o) const
{
    if (o.m_units == 0)
        throw VxError(QStringLiteral("Division durch Null."));
    // Scaling the dividend first keeps all Places decimals of the quotient.
    return fromUnits(divRound(__int128(m_units) * Scale, o.m_units, Rounding::HalfEven));
}
