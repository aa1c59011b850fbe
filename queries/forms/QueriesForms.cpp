#include "queries/forms/QueriesForms.h"

#include "CFormRegistry.h"
#include "queries/forms/TFrmVxAbfrageDef.h"

void RegisterQueriesForms()
{
    RegisterFormClass<TFrmVxAbfrageDef>(TFrmVxAbfrageDef::FormClass);
}
