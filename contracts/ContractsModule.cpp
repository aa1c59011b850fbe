#include "contracts/ContractsModule.h"

#include "contracts/InsuranceModule.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"

// Each part of the module registers its own schema module and table classes here, one line
// each, in the order of installation.
void RegisterContractsData()
{
    RegisterOtherIncomeDbSchema();
    RegisterOtherIncomeTableClasses();
    RegisterInsuranceData();
}
