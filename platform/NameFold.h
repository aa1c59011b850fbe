#pragma once

#include <QString>
#include <QStringView>

// Column, field and attribute names compare without regard to case, as the databases do.
// Nearly every name is ASCII: those are folded here directly instead of through Qt's general
// Unicode case folding, which costs a function call and a table lookup per character. Other
// names take Qt's way, so that the result is always that of QString::compare and
// QString::toLower.
namespace NameFold {

inline char16_t asciiLower(char16_t c) noexcept
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// a.compare(b, Qt::CaseInsensitive) == 0. Case folding keeps the length of a string of UTF-16
// code units, so names of different lengths never match.
inline bool same(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size())
        return false;
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] == y[i])
            continue;
        if (x[i] >= 0x80 || y[i] >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if (asciiLower(x[i]) != asciiLower(y[i]))
            return false;
    }
    return true;
}

// name.toLower(); a name already in lower case is shared, not copied.
inline QString lower(const QString &name)
{
    const auto *p = reinterpret_cast<const char16_t *>(name.constData());
    qsizetype first = 0;
    for (; first < name.size(); ++first) {
        if (p[first] >= 0x80)
            return name.toLower();
        if (asciiLower(p[first]) != p[first])
            break;
    }
    if (first == name.size())
        return name;
    QString out = name;
    char16_t *q = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = first; i < out.size(); ++i) {
        if (q[i] >= 0x80)
            return name.toLower();
        q[i] = asciiLower(q[i]);
    }
    return out;
}

} // namespace NameFold
