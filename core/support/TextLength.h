#pragma once

#include <QString>

// A text's length as the database counts it: in characters, one outside the basic plane (an
// emoji, two UTF-16 units) counting once.
inline qsizetype TextCharacterCount(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            --count;
    return count;
}

// The number of UTF-16 units the first `characters` characters of the text take, counted as
// TextCharacterCount counts them: a character outside the basic plane is never split.
inline qsizetype TextCharacterPrefixSize(QStringView text, qsizetype characters)
{
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < characters && end < text.size(); ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                       text.at(end + 1).isLowSurrogate()
                   ? 2
                   : 1;
    return end;
}
