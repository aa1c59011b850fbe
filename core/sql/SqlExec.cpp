/*
 * Runs one statement on a QSqlQuery, preparing and binding positionally only when there are
 * values, and picks the server's own error text for messages when it has one.
 */
#include "sql/SqlExec.h"

#include <QSqlError>
#include <QSqlQuery>

QString SqlServerMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

bool ExecSql(QSqlQuery &query, const QString &sql, const QVariantList &binds)
{
    if (binds.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : binds)
        query.addBindValue(value);
    return query.exec();
}
