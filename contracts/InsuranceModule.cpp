/*
 * Registers the insurance schema first, then its table classes, in that order.
 */
#include "contracts/InsuranceModule.h"

#include "contracts/InsuranceSchema.h"
#include "contracts/VxPersVersicherungen.h"

void RegisterInsuranceTableClasses()
{
    RegisterInsuranceContractTableClasses();
}

void RegisterInsuranceData()
{
    RegisterInsuranceDbSchema();
    RegisterInsuranceTableClasses();
}
