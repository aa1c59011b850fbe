#pragma once

// A fresh database for the income-tax assessment beside the contract forms that feed it (other
// income, real estate) and the asset container: the persons forms' fixture (employee 7, rights
// from a fake provider), the kinds' table classes and the assets, contracts and evaluation
// forms registered. Anna Anders (1); new income-tax years are kept up by the assets.
//
//   EStContractsFixture app(dbKind);

#include "../../persons/forms/PersonsFormsFixture.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersEASonstige.h"
#include "contracts/VxPersImmobilien.h"
#include "contracts/forms/ContractsForms.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersKto.h"
#include "persons/VxPerson.h"

class EStContractsFixture : public PersonsFormsFixture
{
public:
    // Further schemas (more contract kinds) come before the assessment's.
    explicit EStContractsFixture(const QString &kind, const QList<CDbSchema> &contracts = {})
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              QList<CDbSchema>{PersonsDbSchema(), FollowUpDbSchema(),
                                               AssessmentDbSchema(), AssetsDbSchema(),
                                               LoansDbSchema(), OtherAssetsDbSchema(),
                                               OtherIncomeDbSchema(), RealEstateDbSchema()} +
                                  contracts + QList<CDbSchema>{EStAssessmentDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterPersKtoTableClasses();
        RegisterFollowUpTableClasses();
        RegisterLoanTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterOtherIncomeTableClasses();
        RegisterRealEstateObjectClasses();
        RegisterRealEstateShareClasses();
        RegisterEStAssessmentTableClasses();
        RegisterAssetsForms();
        RegisterContractsForms();
        RegisterEvaluationsForms();
        if (!exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmEstAutoGen'",
                   "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (1, "
                   "'Anders', 'Anna')"}))
            qFatal("fixture not written");
    }
};
