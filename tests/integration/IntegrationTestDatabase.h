#pragma once

// A fresh database with the persons, assets and securities tables and the integration
// module's, the application manager connected to it and a logged-in user (7 unless the test
// chooses).
//
//   IntegrationTestDatabase db(dbKind);

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "integration/IntegrationSchema.h"

class IntegrationTestDatabase : public PersonsTestDatabase
{
public:
    // Schemas of the test's own tables come after the module's.
    explicit IntegrationTestDatabase(const QString &kind, int userId = 7,
                                     const QList<CDbSchema> &testSchemas = {})
        : PersonsTestDatabase(
              kind, userId,
              QList<CDbSchema>{AssetsDbSchema(), SecuritiesDbSchema(), IntegrationDbSchema()} +
                  testSchemas)
    {
        RegisterSecuritiesTableClasses();
        RegisterPersSecuritiesTableClasses();
        RegisterSecuritiesTransactionTableClass();
    }
};
