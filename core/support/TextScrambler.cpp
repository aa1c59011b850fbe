/*
 * Hides ASCII digits and letters by rotating each within its own class, so the output keeps the
 * input's length and every other character. ScrambleText sums each class's character codes and
 * reduces the sum modulo the class size to get that class's amount. It then rotates the text
 * through rotate and can append the amounts. UnscrambleText reads the amounts back after the last
 * "?" and rotates by their negatives.
 */
#include "support/TextScrambler.h"

namespace {

struct CharClass
{
    char16_t first;
    int size;

    bool contains(char16_t c) const { return c >= first && c < first + size; }
};

constexpr CharClass Digits{u'0', 10};
constexpr CharClass Upper{u'A', 26};
constexpr CharClass Lower{u'a', 26};

struct Shifts
{
    int digit = 0;
    int upper = 0;
    int lower = 0;
};

int rotated(const CharClass &cls, char16_t c, int shift)
{
    // The second modulo keeps negative shifts in range: 'B' shifted by -3 gives (1-3)%26 = -2,
    // then (-2+26)%26 = 24, which is 'Y'.
    return cls.first + ((c - cls.first + shift) % cls.size + cls.size) % cls.size;
}

// Rotates every class member forward by its class's amount (backward for negative amounts).
QString rotate(QStringView text, const Shifts &shifts)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int r = c;
        if (Digits.contains(c))
            r = rotated(Digits, c, shifts.digit);
        else if (Upper.contains(c))
            r = rotated(Upper, c, shifts.upper);
        else if (Lower.contains(c))
            r = rotated(Lower, c, shifts.lower);
        out[i] = QChar(char16_t(r));
    }
    return out;
}

} // namespace

QString ScrambleText(const QString &text, bool withSuffix)
{
    qint64 digitSum = 0, upperSum = 0, lowerSum = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (Digits.contains(c))
            digitSum += c;
        else if (Upper.contains(c))
            upperSum += c;
        else if (Lower.contains(c))
            lowerSum += c;
    }
    // For "ab" the lower-case sum is 195 and 195%26 = 13, giving "no". The amounts come from the
    // plain text, so the scrambled text's own sums cannot recover them; the suffix carries them.
    const Shifts shifts{int(digitSum % Digits.size), int(upperSum % Upper.size),
                        int(lowerSum % Lower.size)};
    QString out = rotate(text, shifts);
    if (withSuffix) {
        out += u'?';
        // Each amount is stored as its class character at that offset, so 13 for lower case
        // becomes 'n'.
        out += QChar(char16_t(Digits.first + shifts.digit));
        out += QChar(char16_t(Upper.first + shifts.upper));
        out += QChar(char16_t(Lower.first + shifts.lower));
    }
    return out;
}

QString UnscrambleText(const QString &text)
{
    // The last "?" is taken because the plain text may hold "?" itself, which rotation leaves
    // unchanged.
    const qsizetype mark = text.lastIndexOf(u'?');
    if (mark < 0 || text.size() - mark - 1 < 3)
        return QString();
    const char16_t d = text[mark + 1].unicode();
    const char16_t u = text[mark + 2].unicode();
    const char16_t l = text[mark + 3].unicode();
    // Amounts outside their class cannot come from ScrambleText; rotating by them would
    // produce characters outside the classes instead of the stored text.
    if (!Digits.contains(d) || !Upper.contains(u) || !Lower.contains(l))
        return QString();
    const Shifts back{-(d - Digits.first), -(u - Upper.first), -(l - Lower.first)};
    return rotate(QStringView(text).first(mark), back);
}
