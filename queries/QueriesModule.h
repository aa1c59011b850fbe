#pragma once

// The saved queries' tables with their seed row and their table classes.
void RegisterQueriesData();
