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
