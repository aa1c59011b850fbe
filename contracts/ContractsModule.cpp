#include "contracts/ContractsModule.h"

#include "contracts/FundsSchema.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersEASonstige.h"
#include "contracts/VxPersGeschlFonds.h"

// Each part of the module registers its own schema module and table classes here, one line
// each, in the order of installation.
void RegisterContractsData()
{
    RegisterOtherIncomeDbSchema();
    RegisterOtherIncomeTableClasses();
    RegisterFundsDbSchema();
    RegisterFundTableClasses();
    RegisterFundHoldingTableClasses();
}
