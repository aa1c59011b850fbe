/*
 * Writes an evaluation folder and its pages straight into a test database with prepared
 * statements, and reads the pages back as text rows for comparison. AddTestFolder inserts the
 * folder row, then one page row per FolderTestPage with the folder's id as parent; TestFolderPages
 * reads those pages back ordered by page number.
 */
#pragma once

// Folder rows written straight into a test database, and the page numbers read back.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

struct FolderTestPage
{
    int id;
    int number;
    int type;
    QString value;
    QString description;
};

inline bool AddTestFolder(QSqlDatabase db, int id, const QString &name,
                          const QList<FolderTestPage> &pages)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO VxPersAuswMappe (VxPersAuswMappeId, "
                             "VxPersAuswMappeBez) VALUES (?, ?)"));
    q.addBindValue(id);
    q.addBindValue(name);
    // If the folder row fails, nothing is written; a later failing page returns false but leaves
    // the folder and the earlier pages in place.
    if (!q.exec())
        return false;
    for (const FolderTestPage &page : pages) {
        q.prepare(QStringLiteral(
            "INSERT INTO VxPersAuswMappeSeite (VxPersAuswMappeSeiteId, "
            "VxPersAuswMappeSeiteMappeId, VxPersAuswMappeSeiteNr, VxPersAuswMappeSeiteTypId, "
            "VxPersAuswMappeSeiteWert, VxPersAuswMappeSeiteBez) VALUES (?, ?, ?, ?, ?, ?)"));
        // The six values follow the insert's column order, the folder's id second as each page's
        // parent.
        for (const QVariant &v :
             {QVariant(page.id), QVariant(id), QVariant(page.number), QVariant(page.type),
              QVariant(page.value), QVariant(page.description)})
            q.addBindValue(v);
        if (!q.exec())
            return false;
    }
    return true;
}

// "number|type|value|description" of the folder's pages in the order of their numbers.
inline QStringList TestFolderPages(QSqlDatabase db, int folderId)
{
    QStringList rows;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VxPersAuswMappeSeiteNr, VxPersAuswMappeSeiteTypId, "
                             "VxPersAuswMappeSeiteWert, VxPersAuswMappeSeiteBez FROM "
                             "VxPersAuswMappeSeite WHERE VxPersAuswMappeSeiteMappeId = ? "
                             "ORDER BY 1"));
    q.addBindValue(folderId);
    // A failed query gives the single row "query failed", so a comparison with expected rows fails
    // visibly.
    if (!q.exec())
        return {QStringLiteral("query failed")};
    // For example, number 1, type 1, value "2" and description "Liquidität" give
    // "1|1|2|Liquidität".
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toString(), q.value(3).toString());
    return rows;
}
