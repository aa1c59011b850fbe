#pragma once

#include "Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// A value the program made itself: a key, a counter, a flag, a date or a point in time it
// computed, an amount it computed, or one of its own names. Statements whose every value is
// such a value (CMadeSql) may go to the server as one text statement with the values written in
// by the server's literal rules (CSqlConnection::RunMade), where a prepared statement would cost
// a round trip more on every run. Text a user typed or a file brought has no way in: there is no
// constructor from QString, QVariant, a byte array or a binary floating-point number, a name in
// the program's text must be a constant of it (checked when it is compiled), and a name held at
// run time passes Name's check.
//
//   connection.RunMade({"UPDATE VxPerson SET VxPersonLetzterKontakt = ? WHERE VxPersonId = ?",
//                       {day, personId}});
class CMadeValue
{
public:
    enum class Kind : quint8 { Null, Integer, Flag, Amount, Date, DateTime, Name };

    // NULL.
    constexpr CMadeValue() = default;
    // A key, a counter, a number the program counted. Characters are no numbers.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
             !std::same_as<T, wchar_t> &&
             (std::is_signed_v<T> || sizeof(T) < sizeof(qint64))) constexpr CMadeValue(T number)
        : m_kind(Kind::Integer), m_integer(qint64(number))
    {
    }
    // A flag, written as 1 or 0 as the flag columns hold it.
    constexpr CMadeValue(bool flag) : m_kind(Kind::Flag), m_integer(flag ? 1 : 0) {}
    // An amount, rate or count in fixed point.
    CMadeValue(Money amount) : m_kind(Kind::Amount), m_integer(amount.units()) {}
    // A day; an invalid date is NULL.
    CMadeValue(const QDate &date)
        : m_kind(date.isValid() ? Kind::Date : Kind::Null), m_integer(date.toJulianDay())
    {
    }
    // A point in time, as its day and time read; an invalid one is NULL.
    CMadeValue(const QDateTime &dateTime)
        : m_kind(dateTime.isValid() ? Kind::DateTime : Kind::Null),
          m_integer(dateTime.date().toJulianDay()), m_time(dateTime.time().msecsSinceStartOfDay())
    {
    }
    // One of the program's own names written in its text ("VxPerson"): letters, digits and "_"
    // only, or it does not compile.
    consteval CMadeValue(const char *name) : m_kind(Kind::Name), m_constant(checkedConstant(name))
    {
    }
    // A name or code the program holds at run time (a table's name, a random code it drew):
    // refused with VxError unless it consists of letters, digits and "_" (at most MaxNameLength),
    // so that no text can leave its quotes whatever the server's rules for them.
    static CMadeValue Name(const QString &name);
    // Whether Name takes the text.
    static bool IsName(const QString &name);
    // A key as a row holds it (a field's value): a made value when it is a whole number,
    // nothing otherwise (a text key stays bound).
    static std::optional<CMadeValue> Key(const QVariant &value);
    static constexpr int MaxNameLength = 128;

    // Whatever else could carry text from outside or binary floating point.
    CMadeValue(const QString &) = delete;
    CMadeValue(QStringView) = delete;
    CMadeValue(QLatin1StringView) = delete;
    CMadeValue(const QByteArray &) = delete;
    CMadeValue(const std::string &) = delete;
    CMadeValue(std::string_view) = delete;
    CMadeValue(const QVariant &) = delete;
    CMadeValue(QChar) = delete;
    CMadeValue(double) = delete;
    CMadeValue(float) = delete;
    CMadeValue(long double) = delete;
    CMadeValue(std::nullptr_t) = delete;

    Kind kind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    // Integer and Flag: the number; Amount: Money's units; Date and DateTime: the Julian day.
    qint64 Integer() const { return m_integer; }
    Money Amount() const { return Money::fromUnits(m_integer); }
    QDate Date() const { return QDate::fromJulianDay(m_integer); }
    QDateTime DateTime() const
    {
        return QDateTime(Date(), QTime::fromMSecsSinceStartOfDay(m_time));
    }
    QString NameText() const;
    // The value as the statement model holds its values: a number, a flag as bool, an amount as
    // Money, a day, a point in time, a name as text; NULL as a null variant.
    QVariant Value() const;
    // The value as a bound value is handed to the driver, as the statement model binds it
    // (an amount as a double, a flag as 1 or 0).
    QVariant BindValue() const;

private:
    static consteval const char *checkedConstant(const char *name)
    {
        if (!name || !*name)
            throw "a name of the program is not empty";
        int length = 0;
        for (const char *c = name; *c; ++c, ++length)
            if (!isNameCharacter(*c) || length >= MaxNameLength)
                throw "a name of the program consists of letters, digits and _";
        return name;
    }
    static constexpr bool isNameCharacter(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    }

    Kind m_kind = Kind::Null;
    qint64 m_integer = 0;             // a day: its Julian day
    int m_time = 0;                   // a point in time: milliseconds since the start of its day
    const char *m_constant = nullptr; // a constant name of the program's text
    QString m_name;                   // a name checked at run time
};

using CMadeValues = QList<CMadeValue>;

// A statement with a "?" for each value, every value one the program made (CMadeValue). The
// text with "?" is the statement's identity: it names it in the trace, to the session relay of
// the tests and as the key of what the connection keeps of it.
struct CMadeSql
{
    QString sql;
    CMadeValues values;

    QVariantList BindValues() const;
};
