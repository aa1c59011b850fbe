/*
 * Registers the other-assets module: first its database schema, then its table classes.
 */
#include "assets/OtherAssetsModule.h"

#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersSonstAnlagen.h"

void RegisterOtherAssetsData()
{
    RegisterOtherAssetsDbSchema();
    RegisterOtherAssetTableClasses();
}
