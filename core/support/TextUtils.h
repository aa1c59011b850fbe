#pragma once

#include "FormatSettings.h"
#include "Variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Small helpers shared by every layer: splitting texts, completing typed dates and times,
// reading numbers in German or English notation, month and year arithmetic and operations on
// Variant arrays (key lists and selections).
//
// Positions taken and returned by NextToken and ReadTextLine count from 1, as the stored
// configuration and import formats they were written for do: position 1 is the first character,
// text.size() + 1 lies behind the end.

// Collects the characters from `position` up to the next `delimiter` that is not inside double
// quotes. A double quote toggles the quoted state and is not copied. On return `position` is ON
// the delimiter (or behind the end), so the caller steps over it before the next call:
//     qsizetype pos = 1;
//     while (pos <= text.size()) { fields << NextToken(text, u',', pos); ++pos; }
QString NextToken(const QString &text, QChar delimiter, qsizetype &position);

// Collects the characters from `position` up to the next line feed, dropping carriage returns.
// On return `position` is ON the line feed (or behind the end).
QString ReadTextLine(const QString &text, qsizetype &position);

// One value of a delimited text file as CSV readers take it: a value holding the separator, a
// double quote, a carriage return or a line feed would split or end its record, so it goes
// between double quotes with its own quotes doubled. Other values stay as they are.
QString QuoteCsvField(const QString &text, QChar separator);

// Splits at the first "=": key is the part before, value the part after. Without "=" both are
// empty and false is returned.
bool SplitKeyValue(const QString &text, QString &value, QString &key);

// Occurrences of `subText` in `text`, overlapping ones included ("aa" in "aaa" is 2).
qsizetype CountOccurrences(const QString &subText, const QString &text);

// Position (from 1) of the last occurrence of `subText`; 0 when there is none.
qsizetype FindLastPos(const QString &text, const QString &subText);

// Deletes every object the container owns. The container keeps its size, but its entries are
// reset to nullptr so that a second call, or a later owner, cannot delete them twice.
template <typename Container> void FreeListItems(Container &list)
{
    for (auto &item : list) {
        delete item;
        item = nullptr;
    }
}

// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hex digits.
QString NewGuidText();

// Completes a date as typed into a date field: "31122005" becomes "31.12.2005". An empty text,
// or one with as many date separators as the short date format, is returned unchanged.
// Otherwise the text is laid along the format, inserting the separators it lacks; the result is
// never longer than the format and never ends in a separator the user did not type.
QString NormalizeDateText(const QString &text,
                          const CFormatSettings &fs = CFormatSettings::german());
// The same for a time along the long time format: "1000" becomes "10:00".
QString NormalizeTimeText(const QString &text,
                          const CFormatSettings &fs = CFormatSettings::german());
// Date, or date and time split at the first blank, each completed and joined with one blank.
QString NormalizeDateTimeText(const QString &text,
                              const CFormatSettings &fs = CFormatSettings::german());

// Turns English separators into German ones: when the text holds a ".", every "." from the first
// "." on becomes "," and every "," before it becomes "." ("1,234.56" -> "1.234,56"). A text
// without "." is returned unchanged.
QString SwapDecimalSeparators(const QString &text);

// Reads a number typed or imported in German or English notation; leading and trailing blanks
// are ignored, an optional sign may lead.
//  - Both "," and "." present: the LAST of them is the decimal mark and occurs once; the other
//    one separates proper groups of three digits before it ("1,234.56" and "1.234,56" both read
//    as 1234.56).
//  - Only ",": the German decimal mark ("1234,5"; "1,234" is 1.234). Two commas fail.
//  - Only ".": German thousands separators in proper groups ("1.234" is 1234). Anything else
//    with a lone "." ("1234.56", "1.5") is not German notation and fails rather than guess.
// Returns false, with value 0, on anything malformed or ambiguous.
bool TryParseFloatAnyFormat(const QString &text, double &value);

// Reads a number in English notation: "." is the decimal mark, "," may only separate proper
// groups of three digits ("1,234.56" is 1234.56; "12,5" fails). Returns false, with value 0,
// on anything malformed.
bool TryParseFloatDot(const QString &text, double &value);

// Moves `date` by `months` (keeping the day of month, or taking the month's last day where the
// month is shorter); then, when `day` > 0 differs from the resulting day of month, sets the day
// to `day`, or to the month's last day when the month has fewer days.
QDate IncMonthToDay(int months, int day, const QDate &date);
// The same for a date with time; the time of day is kept.
QDateTime IncMonthToDay(int months, int day, const QDateTime &dateTime);

// Whole calendar years from `earlierDate` to `laterDate`: the difference of the years, less one
// while the anniversary has not been reached (an anniversary of 29 February falls on 28 February
// in other years). Negative, by the same count, when `earlierDate` lies after `laterDate`.
int WholeYearsBetween(const QDate &laterDate, const QDate &earlierDate);

// Number of whole month steps from `earlierDate` (each keeping its day of month, see
// IncMonthToDay) that do not pass `laterDate`; 0 when `earlierDate` is after `laterDate`.
int MonthsBetween(const QDate &laterDate, const QDate &earlierDate);

// In the functions below Null and Empty both mean "no value".

// `value` inserted into the elements of `arrayOrValue` (an array's elements, a single value,
// or none) at `index`, or appended when `index` is negative or beyond the end. A value of
// nothing returns `arrayOrValue` unchanged.
Variant VarArrayInsertValue(const Variant &value, const Variant &arrayOrValue, qsizetype index);

// For an array: `value` occurs in it; otherwise the two are equal. False for no value.
bool VarMatches(const Variant &value, const Variant &valueOrArray);

// True when both are arrays and every element of each occurs in the other (duplicates and
// order do not matter; two empty arrays are the same).
bool VarArraysSameElements(const Variant &a, const Variant &b);

// Index of the first element equal to `value`; -1 for no value, a non-array or no hit.
qsizetype VarArrayIndexOf(const Variant &value, const Variant &array);
