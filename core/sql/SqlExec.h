#pragma once

#include <QString>
#include <QVariantList>

class QSqlError;
class QSqlQuery;

// The server's own message of a failed statement, else Qt's text of the error.
QString SqlServerMessage(const QSqlError &error);

// Runs sql on the query: prepared with the values bound in order when there are values,
// directly otherwise (statements without values, such as DDL, need no preparing). Returns
// whether it succeeded; the error is left in query.lastError().
bool ExecSql(QSqlQuery &query, const QString &sql, const QVariantList &binds);
