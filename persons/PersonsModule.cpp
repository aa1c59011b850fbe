#include "persons/PersonsModule.h"

#include "persons/ParamSchema.h"
#include "persons/VxParam.h"

void RegisterPersonsData()
{
    RegisterParamDbSchema();
    RegisterParamTableClasses();
}
