#pragma once

#include "Variant.h"

#include <QString>

class CSqlConnection;

// Texts that come from framework tables of the database. Without a connection argument they
// use the application manager's connection (VxError when it is not connected); database
// errors arrive as VxError with the server's message.

// The text with every character that table BsHtmlChr lists (BsHtmlChrChr) replaced by its
// replacement (BsHtmlChrHtml; a missing replacement removes the character); other characters
// are kept. The table is read anew on each call, so an edited table applies at once.
QString HtmlEncodeText(const QString &text);
QString HtmlEncodeText(const QString &text, CSqlConnection &connection);
inline void HtmlEncodeText(const QString &text, QString &result)
{
    result = HtmlEncodeText(text);
}

// The display text (BsTFDesc) of the yes/no value id (BsTFId) in table BsTrueFalse; empty
// when there is no such row or the id is no whole number (Null, "1abc").
QString GetYesNoText(const Variant &id);
QString GetYesNoText(const Variant &id, CSqlConnection &connection);
inline void GetYesNoText(const Variant &id, QString &text)
{
    text = GetYesNoText(id);
}
