#include "contracts/ContractsModule.h"

#include "contracts/FundsSchema.h"
#include "contracts/InsuranceModule.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersEASonstige.h"
#include "contracts/VxPersGeschlFonds.h"
#include "contracts/VxPersImmobilien.h"

// Each part of the module registers its own schema module and table classes here, one line
// each, in the order of installation.
void RegisterContractsData()
{
    RegisterOtherIncomeDbSchema();
    RegisterOtherIncomeTableClasses();
    RegisterInsuranceData();
    RegisterRealEstateDbSchema();
    RegisterRealEstateObjectClasses();
    RegisterRealEstateShareClasses();
    RegisterFundsDbSchema();
    RegisterFundTableClasses();
    RegisterFundHoldingTableClasses();
}
