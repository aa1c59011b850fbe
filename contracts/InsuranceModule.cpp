#include "contracts/InsuranceModule.h"

#include "contracts/InsuranceSchema.h"
#include "contracts/VxVersicherungen.h"

void RegisterInsuranceTableClasses()
{
    RegisterInsuranceMasterTableClasses();
}

void RegisterInsuranceData()
{
    RegisterInsuranceDbSchema();
    RegisterInsuranceTableClasses();
}
