#include "assets/AssetsModule.h"

#include "assets/AssetsSchema.h"
#include "assets/LoansModule.h"
#include "assets/OtherAssetsModule.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersBankanlagen.h"
#include "assets/VxPersBausparen.h"
#include "assets/VxPersBetProvisionen.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"

// Each part of the module registers its own schema module and table classes here, one line
// each, in the order of installation.
void RegisterAssetsData()
{
    RegisterAssetsDbSchema();
    RegisterCommissionTableClasses();
    RegisterLoansData();
    RegisterSecuritiesDbSchema();
    RegisterSecuritiesTableClasses();
    RegisterPersSecuritiesTableClasses();
    RegisterOtherAssetsData();
    RegisterDepositsData();
    RegisterBuildingSocietyData();
}
