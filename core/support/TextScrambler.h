#pragma once

#include <QString>

// Keeps stored credentials (database login in the configuration, users' passwords) from casual
// reading. This is a reversible rotation, not encryption.
//
// Only the ASCII digits and letters take part; every other character (blanks, punctuation,
// umlauts, anything above code 127) is kept as it is and counts for nothing. Each class is
// rotated by the sum of its character codes modulo the class size.

// The rotated text; with `withSuffix` followed by "?" and the three rotation amounts as a digit,
// an upper-case and a lower-case letter, which is the form UnscrambleText reads back.
QString ScrambleText(const QString &text, bool withSuffix);

// Reverses ScrambleText(text, true) using the amounts after the last "?". Empty when there is no
// "?", fewer than three characters follow it, or they are not a digit, an upper-case and a
// lower-case letter (a password written into the configuration in plain text, say).
QString UnscrambleText(const QString &text);
