/*
 * Registers the queries' database schemas first, then their table classes.
 */
#include "queries/QueriesModule.h"

#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"

void RegisterQueriesData()
{
    RegisterQueriesDbSchema();
    RegisterQueriesTableClasses();
}
