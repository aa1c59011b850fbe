#include "contracts/forms/ContractsForms.h"

#include "CFormRegistry.h"

void RegisterContractsForms() {}
