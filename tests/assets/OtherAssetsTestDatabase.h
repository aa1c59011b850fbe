#pragma once

// A fresh database with the persons module's tables, the other assets and exemption orders,
// their classes registered, persons 1 to 3, and a stand-in for the contracts module's table of
// insurance companies (VxVersGesellschaft: key and name).

#include "../persons/PersonsTestDatabase.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersFreistellungen.h"
#include "assets/VxPersSonstAnlagen.h"

inline CDbSchema insurerStandIn()
{
    using namespace OtherAssetsSchema;
    CDbSchema schema(QStringLiteral("TstInsurers"), 1);
    schema.AddTable(VersGesTable)
        .Column(SchemaColumns::key(VersGesId))
        .Column(SchemaColumns::text(VersGesBez, 100))
        .PrimaryKey({VersGesId});
    return schema;
}

class OtherAssetsTestDatabase : public PersonsTestDatabase
{
public:
    explicit OtherAssetsTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {OtherAssetsDbSchema(), insurerStandIn()})
    {
        RegisterOtherAssetTableClasses();
        addPersons({1, 2, 3});
    }
};
