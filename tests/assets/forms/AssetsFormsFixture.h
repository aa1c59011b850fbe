#pragma once

// A fresh database with the persons, assets, securities and integration tables on top of the
// persons forms' fixture (employee 7, rights from a fake provider), the securities' table
// classes and the persons' and assets' forms registered, and a second currency USD (2).
//
//   AssetsFormsFixture app(dbKind);

#include "../../persons/forms/PersonsFormsFixture.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/AssetsForms.h"
#include "integration/IntegrationSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"

class AssetsFormsFixture : public PersonsFormsFixture
{
public:
    static constexpr int UsdId = 2;

    explicit AssetsFormsFixture(const QString &kind, int rights = AuthRight::All)
        : PersonsFormsFixture(kind, true, rights,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), SecuritiesDbSchema(), IntegrationDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterAssetsForms();
        if (!exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgZeichen, VxWhrgBez, "
                   "VxWhrgAnzEinheiten) VALUES (2, 'USD', '$', 'US-Dollar', 1)"}))
            qFatal("currency not written");
    }

    // A security of the type (0: none) in the currency (0: none).
    bool addSecurity(int id, const QString &name, int typeId, int currencyId,
                     const QString &isin = QString())
    {
        const auto orNull = [](int value) {
            return value > 0 ? QString::number(value) : QStringLiteral("NULL");
        };
        return exec({QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPISIN, "
                                    "VxWPSymbol, VxWPArtId, VxWPWhrgId, VxWPKursupdate) VALUES "
                                    "(%1, '%2', 'W%1', '%3', 'S%1', %4, %5, 0)")
                         .arg(id)
                         .arg(name, isin, orNull(typeId), orNull(currencyId))});
    }
};
