#pragma once

// Other assets and tax exemption orders: their schema module and table classes.
void RegisterOtherAssetsData();
