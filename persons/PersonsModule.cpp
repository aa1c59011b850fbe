/*
 * Registers the persons module's database schemas (tables, seed rows, views), each by its own
 * call, followed by the table classes that work on those tables.
 */
#include "persons/PersonsModule.h"

#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataEditorSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxWaehrungen.h"

void RegisterPersonsData()
{
    RegisterParamDbSchema();
    RegisterCurrencyDbSchema();
    RegisterMasterDataDbSchema();
    // The persons schema seeds the lookup rows whose ids parameters name, such as
    // ParamSchema::AdrTypPrivat and ParamSchema::BezTypKind.
    RegisterPersonsDbSchema();
    RegisterFollowUpDbSchema();
    RegisterMasterDataEditorDbSchema();
    RegisterAssessmentDbSchema();
    RegisterParamTableClasses();
    RegisterCurrencyTableClasses();
    RegisterPersAdrTableClasses();
    RegisterPersKtoTableClasses();
    RegisterPersSonstTableClasses();
    RegisterFollowUpTableClasses();
}
