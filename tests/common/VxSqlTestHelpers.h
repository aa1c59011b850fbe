#pragma once

// Small statement helpers shared by the database fixtures of the tests.

#include <QDate>
#include <QDeadlineTimer>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <QVariant>

// MariaDB, on the connection of another session: waits until a session on the same database
// waits for a lock (the program held up by what that session holds). Sessions of other test
// programs, which share the server with their own databases, do not count. Empty when one
// did; else why not: "the program never waited" after `ms`, or the failing query's error.
inline QString VxAwaitLockWait(QSqlQuery &q, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX t "
                                   "JOIN information_schema.PROCESSLIST p "
                                   "ON p.ID = t.trx_mysql_thread_id "
                                   "WHERE t.trx_state = 'LOCK WAIT' AND p.DB = DATABASE()")) ||
            !q.next())
            return QStringLiteral("waiting sessions: ") + q.lastError().text();
        if (q.value(0).toInt() > 0)
            return QString();
        if (deadline.hasExpired())
            return QStringLiteral("the program never waited");
        // The server renews its table of transactions only when it was not read for a tenth
        // of a second.
        QThread::msleep(150);
    }
}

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

// The rows of a query, each as its fields joined by "|": NULL as empty, dates as ISO dates,
// decimal and floating columns as the shortest number (10 and -2.5, whatever scale the column
// has and whichever type the driver hands it in), anything else as text. A failing query
// gives its error as the only row.
inline QStringList VxQueryRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            const int type = q.record().field(i).metaType().id();
            if (v.isNull())
                fields << QString();
            else if (type == QMetaType::QDate || type == QMetaType::QDateTime ||
                     v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                fields << v.toDate().toString(Qt::ISODate);
            else if (type == QMetaType::Double || v.typeId() == QMetaType::Double)
                fields << QString::number(v.toDouble(), 'g', 15);
            else
                fields << v.toString();
        }
        rows << fields.join(u'|');
    }
    return rows;
}
