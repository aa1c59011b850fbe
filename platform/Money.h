#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// Fixed-point decimal with four places, the range of a signed 64-bit count of 1/10000.
// Stored amounts, currency values and rates live in it; binary floating point is only used
// for the results of growth and interest formulas before they are rounded into a Money.
class Money
{
public:
    static constexpr int Places = 4;
    static constexpr std::int64_t Scale = 10000;

    enum class Rounding { HalfEven, HalfAwayFromZero, TowardZero };

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    static constexpr Money fromInt(std::int64_t value) { return fromUnits(value * Scale); }
    // Nearest representable value; ties away from zero (what a typed-in literal means).
    static Money fromDouble(double value);
    // Plain notation with "." as decimal mark and an optional leading sign, e.g. "-1234.5";
    // more than four decimals are rounded half to even. Empty on anything else.
    static std::optional<Money> fromString(const QString &text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(Scale); }
    // "." as decimal mark; places < 0 prints as few decimals as needed (at least none).
    QString toString(int places = -1) const;

    Money rounded(int places, Rounding mode = Rounding::HalfEven) const;

    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    constexpr Money operator*(std::int64_t factor) const { return fromUnits(m_units * factor); }
    // Products and quotients are exact before they are rounded half to even to four places.
    Money operator*(Money o) const;
    Money operator/(Money o) const;
    Money &operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }

    constexpr bool isZero() const { return m_units == 0; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Money)

// The result of a floating-point formula (growth, interest, a conversion at a rate) as an
// amount: rounded straight to `places` decimals (0 to 4; money takes 2, unit counts and rates
// take 4) to the nearest, a half going to the even neighbour. The half is judged on the value's
// decimal notation, the shortest decimal text that reads back as the same double, not on its
// binary value: 2.675 (a double just below 2.675) gives 2.68 and 0.125 gives 0.12, as the same
// sum worked by hand does. Rounding once, straight from the double, never through four places
// first (0.12501 gives 0.13, not 0.12). Raises VxError for a value that is no number or lies
// beyond Money's range.
Money RoundToMoney(double value, int places);
