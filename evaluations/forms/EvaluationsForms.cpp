#include "evaluations/forms/EvaluationsForms.h"

#include "CFormRegistry.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"

void RegisterEvaluationsForms()
{
    RegisterFormClass<TFrmVxPersAuswertungen>(QStringLiteral("TFrmVxPersAuswertungen"));
}
