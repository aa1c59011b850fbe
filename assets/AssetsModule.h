#pragma once

// The assets module's tables with their seed rows and its table classes.
void RegisterAssetsData();
