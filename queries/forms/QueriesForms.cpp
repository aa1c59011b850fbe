/*
 * Registers the three query forms under their class names, so other forms can open them by name:
 * query definition, query list and query result.
 */
#include "queries/forms/QueriesForms.h"

#include "CFormRegistry.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfragen.h"

void RegisterQueriesForms()
{
    RegisterFormClass<TFrmVxAbfrageDef>(TFrmVxAbfrageDef::FormClass);
    RegisterFormClass<TFrmVxAbfragen>(TFrmVxAbfragen::FormClass);
    RegisterFormClass<TFrmVxAbfrageErgebnis>(TFrmVxAbfrageErgebnis::FormClass);
}
