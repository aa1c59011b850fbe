#include "assets/AssetsModule.h"

#include "assets/LoansModule.h"

// Each part of the module registers its own schema module and table classes here, one line
// each, in the order of installation.
void RegisterAssetsData()
{
    RegisterLoansData();
}
