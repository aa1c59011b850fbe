#include "contracts/InsuranceModule.h"

#include "contracts/InsuranceSchema.h"

void RegisterInsuranceTableClasses()
{
}

void RegisterInsuranceData()
{
    RegisterInsuranceDbSchema();
    RegisterInsuranceTableClasses();
}
