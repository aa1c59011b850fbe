#include "support/GermanCollation.h"

#include <QCollator>
#include <QLocale>

namespace GermanCollation {

const QCollator &Collator()
{
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::German, QLocale::Germany));
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

int Compare(QStringView a, QStringView b)
{
    const int c = Collator().compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace GermanCollation
