#pragma once

// A fresh database with the persons and assets modules' tables, the test kinds of
// AssetTestKinds.h on their fixture tables, and persons 1 to 4 (person 1 in the charge of
// adviser 7).

#include "../persons/PersonsTestDatabase.h"
#include "AssetTestKinds.h"
#include "assets/AssetsSchema.h"
#include "assets/VxPersBetProvisionen.h"

#include <QSqlQuery>

class AssetsTestDatabase : public PersonsTestDatabase
{
public:
    explicit AssetsTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {AssetsDbSchema(), AssetTest::Schema()})
    {
        RegisterCommissionTableClasses();
        AssetTest::RegisterKinds();
        AssetTest::TstVertragKind::markOnPost = true;
        exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonMitarbId) VALUES "
              "(1, 'Anders', 7)",
              "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (2, 'Brandt')",
              "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (3, 'Claasen')",
              "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (4, 'Dorn')"});
    }

    ~AssetsTestDatabase()
    {
        for (const QString &name : {AssetTest::Vertrag, AssetTest::KtoVertrag, AssetTest::Konto})
            UnregisterDbTableClass(name);
    }

    // The years of the person's assessments with their changed flag, "year:flag" in year order.
    QStringList years(int personId)
    {
        QStringList list;
        QSqlQuery query(db());
        query.exec(QStringLiteral("SELECT e.VxEStVeranlagungJahr, e.VxEStVeranlagungGeaendert "
                                  "FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
                                  "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
                                  "p.VxPersEStVeranlPersId = %1 ORDER BY e.VxEStVeranlagungJahr")
                       .arg(personId));
        while (query.next())
            list << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        return list;
    }

    int count(const QString &sql) { return value(sql).toInt(); }
};
