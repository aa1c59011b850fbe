#pragma once

// The integration module's tables with their seed rows and its table classes.
void RegisterIntegrationData();
