#pragma once

// Small statement helpers shared by the database fixtures of the tests.

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// Runs the statements; false (with a warning naming the statement) at the first failure.
inline bool VxExecAll(const QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning().noquote() << sql << "->" << q.lastError().text();
            return false;
        }
    }
    return true;
}

// The single value of a query with bound values, invalid when there is no row.
inline QVariant VxQueryValue(const QSqlDatabase &db, const QString &sql,
                             const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}
