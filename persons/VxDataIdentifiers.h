#pragma once

#include <QString>

// Table and column names that come from rows of the database rather than from the program:
// the master-data definitions name the table to edit and its lookup tables, a parameter names
// the table its values are picked from. Whoever can write such a row must not reach other
// tables through it - least of all the users, roles and rights - so every such name passes
// here before a table object is built over it:
// - only letters, digits and "_" (nothing that could end a name inside a statement);
// - a table or view, or a column of it, that the database's catalogue lists; the answer is the
//   catalogue's spelling, which the statement then uses;
// - no framework table (names beginning with "Bs"): not as the edited table, and not as a
//   lookup table except the yes/no texts BsTrueFalse; and the definitions' own table
//   VxStammdatenConfig is never edited through a definition.
// Each refusal raises VxError with a German message naming the name.
enum class DataTableUse : quint8 {
    Edited, // rows are inserted, changed and deleted through it
    Lookup, // rows are only read (shown values, picked keys)
};

namespace DataIdentifiers {

inline const QString InvalidNameText =
    QStringLiteral("Der Name „%1“ ist als Tabellen- oder Spaltenname nicht zulässig: erlaubt "
                   "sind nur Buchstaben, Ziffern und „_“.");
inline const QString UnknownTableText =
    QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank nicht.");
inline const QString UnknownColumnText =
    QStringLiteral("Die Spalte „%1“ gibt es in der Tabelle „%2“ nicht.");
inline const QString ProtectedTableText =
    QStringLiteral("Die Tabelle „%1“ kann hier nicht bearbeitet werden.");
inline const QString ProtectedLookupText =
    QStringLiteral("Die Tabelle „%1“ kann nicht als Nachschlagetabelle verwendet werden.");

} // namespace DataIdentifiers

// The table's name as the catalogue of the current connection spells it.
QString CheckDataTableName(const QString &name, DataTableUse use);
// The column's name as the catalogue spells it in that table (a name CheckDataTableName
// answered).
QString CheckDataColumnName(const QString &table, const QString &column);
// Only the characters: letters, digits and "_", at most 64 of them.
bool IsPlainIdentifier(const QString &name);
