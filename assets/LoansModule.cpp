/*
 * Registers the loans schema first, then the loan table classes.
 */
#include "assets/LoansModule.h"

#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"

void RegisterLoansData()
{
    RegisterLoansDbSchema();
    RegisterLoanTableClasses();
}
