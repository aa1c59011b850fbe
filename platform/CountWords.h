#pragma once

#include <QString>

// A number in a message with the words that follow it in the form that fits it: "1 Eintrag",
// "0 Einträgen", "3 Einträgen"; "1 weiteren Vertrag", "2 weiteren Verträgen".
inline QString CountWords(qint64 count, const QString &one, const QString &more)
{
    return QString::number(count) + u' ' + (count == 1 ? one : more);
}
