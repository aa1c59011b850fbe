#pragma once

// The contracts module's tables with their seed rows and its table classes.
void RegisterContractsData();
