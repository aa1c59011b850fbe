#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Windows-1252, the code page in which mail programs and browsers read text labelled
// ISO-8859-1, Latin-1 or US-ASCII, and 8-bit text without a label that is no UTF-8. It differs
// from ISO-8859-1 only in 0x80..0x9F, where ISO-8859-1 has control codes that are never text
// and Windows-1252 has "€", "–", „, “ and their kin. The five bytes it leaves undefined stay the
// control codes of the same number, so every byte survives reading and writing.

// Whether the charset label is read as Windows-1252: the labels browsers read so ("iso-8859-1",
// "latin1", "us-ascii", "windows-1252", "cp1252", ...). Case and surrounding blanks do not
// matter.
bool IsWindows1252Label(QByteArrayView label);
// Whether the label names ISO-8859-1 (Latin-1) or US-ASCII, the labels that mail programs put on
// text whatever it holds; such text is read as UTF-8 when it is valid UTF-8, else as
// Windows-1252 (FromUtf8OrWindows1252).
bool IsLatin1OrAsciiLabel(QByteArrayView label);
// Whether the label names UTF-8 ("utf-8", "utf8"); case and surrounding blanks do not matter.
bool IsUtf8Label(QByteArrayView label);

QString FromWindows1252(QByteArrayView bytes);
// Nothing when some character has no byte in Windows-1252.
std::optional<QByteArray> ToWindows1252(QStringView text);

// The bytes as UTF-8 when they are valid UTF-8 (a byte-order mark in front dropped), else as
// Windows-1252.
QString FromUtf8OrWindows1252(QByteArrayView bytes);
// The bytes with each valid UTF-8 sequence read as UTF-8 and every other byte as Windows-1252 (a
// byte-order mark in front dropped): text labelled UTF-8 that holds Latin-1 bytes, as a mail
// program writes what it quoted or pasted without converting it, keeps all its letters.
QString FromUtf8WithWindows1252(QByteArrayView bytes);
