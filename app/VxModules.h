#pragma once

// Registers every module of the program: first each module's tables (with their seed rows)
// and table classes in the order of the list, then each module's forms with their menu rows.
// Called once at start, before the application manager connects.
void RegisterVxModules();
