#include "persons/PersonsModule.h"

#include "persons/CurrencySchema.h"
#include "persons/MasterDataEditorSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"

void RegisterPersonsData()
{
    RegisterParamDbSchema();
    RegisterCurrencyDbSchema();
    RegisterMasterDataDbSchema();
    RegisterMasterDataEditorDbSchema();
    RegisterParamTableClasses();
    RegisterCurrencyTableClasses();
}
