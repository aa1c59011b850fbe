#pragma once

#include <QString>
#include <QStringList>

class CStmt;

// The rows of a form's table restricted to those related to the rows another list of the form
// selects: "EXISTS (<copy of the list's statement without its sort>)", related by the list's
// key = the table's column, under a condition-only attribute of the given name; with
// orColumnNull the condition reads "( <column> IS NULL OR EXISTS ... )".
//
// Present at most once: when the statement still holds the condition from an earlier open,
// only the copy is renewed (the list's restriction may have changed in between); when a search
// cleared it, it is added again.
void AddExistsRestriction(CStmt &stmt, const QString &tableAlias, const QString &column,
                          const CStmt &list, const QString &listAlias, const QString &listKey,
                          const QString &attributeName, bool orColumnNull = false);
// How often the statement's conditions use the attribute (tests and checks).
int CountConditionsOn(const CStmt &stmt, const QString &attributeName);

// Keeps of the statement's selected columns only those named (and every attribute a condition
// uses, so that restrictions stay whole).
void KeepOnlyColumns(CStmt &stmt, const QStringList &columns);
