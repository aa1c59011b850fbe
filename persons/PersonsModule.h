#pragma once

// The persons module's tables with their seed rows and its table classes.
void RegisterPersonsData();
