#include "persons/VxPersonAssets.h"

// Out of line, so that the interfaces' type information lives once, in this library, and a
// dynamic_cast from an asset module's class finds it.
VxPersonAsset::~VxPersonAsset() = default;
VxPersonLoanAccount::~VxPersonLoanAccount() = default;
