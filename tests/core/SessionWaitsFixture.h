#pragma once

// What the tests of the program's waits on the server share: the customers' table they save (its
// second version adds an index on the name) and the name of customer 1 as another program reads
// it. A test file takes them with `using namespace SessionWaits;`: other test files of the folder
// have helpers of their own under the same names.

#include "VxTestAppDatabase.h"
#include "sql/CDbSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace SessionWaits {

inline const QString Kunde = QStringLiteral("TstSwKunde");

// Version 2 adds an index on the name.
inline CDbSchema testSchema(int version = 1)
{
    CDbSchema schema(QStringLiteral("SessionWaitTests"), version);
    CDbTableDef &table = schema.AddTable(Kunde)
                             .Column({QStringLiteral("KId"), CDbType::Integer(), true})
                             .Column({QStringLiteral("KName"), CDbType::Text(40), true})
                             .PrimaryKey({QStringLiteral("KId")});
    if (version >= 2)
        table.Index(QStringLiteral("TstSwKunde_Name"), {QStringLiteral("KName")}, 2);
    return schema;
}

// What another program sees.
inline QString storedName(VxTestAppDatabase &app)
{
    static int connections = 0;
    QSqlDatabase other =
        app.testDb().openSecondConnection(QStringLiteral("name%1").arg(++connections));
    QSqlQuery q(other);
    if (!q.exec(QStringLiteral("SELECT KName FROM TstSwKunde WHERE KId = 1")) || !q.next())
        return QStringLiteral("(%1)").arg(q.lastError().text());
    return q.value(0).toString();
}

} // namespace SessionWaits
