#include "support/GermanCollation.h"

#include <QCollator>
#include <QLocale>

namespace {

QCollator germanCollator(Qt::CaseSensitivity letterCase)
{
    QCollator c(QLocale(QLocale::German, QLocale::Germany));
    c.setCaseSensitivity(letterCase);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
}

int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

namespace GermanCollation {

const QCollator &Collator()
{
    thread_local const QCollator collator = germanCollator(Qt::CaseSensitive);
    return collator;
}

int Compare(QStringView a, QStringView b)
{
    return sign(Collator().compare(a, b));
}

const QCollator &CollatorIgnoringCase()
{
    thread_local const QCollator collator = germanCollator(Qt::CaseInsensitive);
    return collator;
}

int CompareIgnoringCase(QStringView a, QStringView b)
{
    // Texts the collation holds equal without regard to case but that differ in more than case
    // ("Straße", "Strasse") stay apart, in a fixed order.
    const int c = sign(CollatorIgnoringCase().compare(a, b));
    return c != 0 ? c : sign(a.compare(b, Qt::CaseInsensitive));
}

} // namespace GermanCollation
