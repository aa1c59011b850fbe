#pragma once

#include <QString>

// Names a saved query gives to its result columns (the attributes' names) become aliases in
// the statement that runs it, so only names that no server reads as anything else pass: a
// letter or "_" followed by letters, digits and "_" (umlauts and other letters included).
// Names of views, tables and columns from the database's rows pass CheckDataTableName and
// CheckDataColumnName (persons/VxDataIdentifiers.h) instead.
namespace VxQueryNames {

inline const QString InvalidAliasText =
    QStringLiteral("Der Name „%1“ ist in einer Abfrage nicht zulässig: Er beginnt mit einem "
                   "Buchstaben oder „_“, danach folgen nur Buchstaben, Ziffern und „_“.");

} // namespace VxQueryNames

bool IsQueryAlias(const QString &name);
// Raises VxError with InvalidAliasText for a name that is no alias.
void CheckQueryAlias(const QString &name);
