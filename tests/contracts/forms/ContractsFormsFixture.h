#pragma once

// A fresh database for the insurance forms: the persons forms' fixture (user 7, employee or
// not, rights from a fake provider) with the persons, follow-up, assessment, asset base, loan,
// other-asset, insurance and income-tax tables and their seed rows (value units, tax
// positions), the table classes and the persons', assets' and contracts' forms registered.
//
//   ContractsFormsFixture app(dbKind);          // employee 7, all rights
//   ContractsFormsFixture app(dbKind, false);   // user 7 who is no employee

#include "../../persons/forms/PersonsFormsFixture.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersFreistellungen.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "contracts/InsuranceModule.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/forms/ContractsForms.h"
#include "evaluations/EStSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersIdent.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxPerson.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

class ContractsFormsFixture : public PersonsFormsFixture
{
public:
    explicit ContractsFormsFixture(const QString &kind, bool employee = true,
                                   int rights = AuthRight::All)
        : PersonsFormsFixture(kind, employee, rights,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), LoansDbSchema(), OtherAssetsDbSchema(),
                               InsuranceDbSchema(), EStAssessmentDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersIdentTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersSonstTableClasses();
        RegisterFollowUpTableClasses();
        RegisterLoanTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterInsuranceTableClasses();
        RegisterAssetsForms();
        RegisterContractsForms();
    }

    // Company 1 "Alpha Leben" with a rate for the seeded commission kind 2
    // ("Bestandsprovision"); the seeded kinds by name: Abschlussprovision (1),
    // Bestandsprovision (2), Bonifikation (4), Folgeprovision (3), Sonstige Provision (5).
    bool addCompany()
    {
        return exec({"INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES "
                     "(1, 'Alpha Leben')",
                     "INSERT INTO VxVersGesZuBetProvArt (VxVersGesZuBetProvArtId, "
                     "VxVersGesZuBetProvArtGesId, VxVersGesZuBetProvArtProvArtId, "
                     "VxVersGesZuBetProvArtSatz) VALUES (1, 1, 2, 1.5)"});
    }

    // Risks (in the seeded categories) 1 "Tod" (category "Tod", system), 2
    // "Berufsunfähigkeit" (category "Berufsunfähigkeit", user-defined), 3 "Feuer"
    // ("Sachschäden"); kind 1 "Kapitalleben" (capital-funded) covering
    // "Tod", kind 2 "Risikoleben" (not capital-funded) covering nothing.
    bool addRisks()
    {
        return exec(
            {"INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId, "
             "VxVersRisikoEinheitStd, VxVersRisikoBenutzer) VALUES (1, 'Tod', 1, 1, 0)",
             "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId, "
             "VxVersRisikoEinheitStd, VxVersRisikoBenutzer) VALUES (2, 'Berufsunfähigkeit', 2, "
             "2, 1)",
             "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId, "
             "VxVersRisikoBenutzer) VALUES (3, 'Feuer', 6, 1)",
             "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) "
             "VALUES (1, 'Kapitalleben', 1)",
             "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) "
             "VALUES (2, 'Risikoleben', 0)",
             "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
             "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId, "
             "VxVersArtZuVersRisikoPflicht) VALUES (11, 1, 1, 1)"});
    }

    // The rows of a query as "a:b:c" lines.
    QStringList rows(const QString &sql) const
    {
        QStringList list;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + query.lastError().text()};
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.value(i).isNull() ? QString() : query.value(i).toString());
            list << values.join(u':');
        }
        return list;
    }
};
