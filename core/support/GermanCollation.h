#pragma once

#include <QStringView>

class QCollator;

// The program's order of texts, wherever it compares them: in the table object's value lists
// and sorts (CDbTableFieldValues) and in the ORDER BY of the embedded database, where the
// SQLite sessions register it as a collation (CDriverInfoSQLite), so that the server and the
// program put names in the same order. The German collation with letter case counting (lower
// before upper case), umlauts beside their base letters, punctuation and blanks not ignored.
namespace GermanCollation {

// -1, 0 or 1.
int Compare(QStringView a, QStringView b);
// The calling thread's collator (QCollator is not thread-safe), for sort keys that order as
// Compare does.
const QCollator &Collator();

// The same order without regard to letter case, where texts differing only in case count as
// equal: the grid's sorts and groups (CGroupedGrid), whose group of "Müller" holds "MÜLLER".
// Texts the collator alone would hold equal beyond case ("Straße", "Strasse") are not.
int CompareIgnoringCase(QStringView a, QStringView b);
// Its collator: sort keys equal under it are texts CompareIgnoringCase may still tell apart.
const QCollator &CollatorIgnoringCase();

} // namespace GermanCollation
