#pragma once

#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The regional formats the program works under. Every program forces the German ones
// (locale 1031) at start; they are passed around explicitly, the process C locale is untouched.
struct CFormatSettings
{
    QChar dateSeparator = u'.';
    QChar timeSeparator = u':';
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString longTimeFormat = QStringLiteral("hh:mm:ss");
    QString currencySymbol = QStringLiteral("€");

    static const CFormatSettings &german();

    QString formatDate(const QDate &d) const;
    QString formatTime(const QTime &t) const;
    // Date alone when the time is midnight, otherwise date, blank, time.
    QString formatDateTime(const QDateTime &dt) const;
    // Shortest text that reads back to the same double, with the German decimal mark.
    QString formatFloat(double value) const;
    // Fixed decimals (or as few as needed for places < 0), optionally with thousands separators.
    QString formatMoney(Money value, int places = 2, bool groupThousands = false) const;

    // "31.12.2005", "1.1.05" (two-digit years 00-49 -> 20xx, 50-99 -> 19xx).
    std::optional<QDate> parseDate(const QString &text) const;
    std::optional<QTime> parseTime(const QString &text) const;
    // "31.12.2005" or "31.12.2005 10:00[:00]".
    std::optional<QDateTime> parseDateTime(const QString &text) const;
    // German notation: "," decimal mark, "." thousands separators only in proper groups of three.
    std::optional<double> parseFloat(const QString &text) const;
};
