#include "evaluations/forms/EvaluationsForms.h"

#include "CFormRegistry.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"

void RegisterEvaluationsForms()
{
    RegisterFormClass<TFrmVxPersAuswertungen>(QStringLiteral("TFrmVxPersAuswertungen"));
    // Also the picker of the loan form for repayment vehicles.
    RegisterFormClass<TFrmVxPersAnlagen>(QStringLiteral("TFrmVxPersAnlagen"));
    RegisterFormClass<TFrmVxPersEstVeranlagung>(TFrmVxPersEstVeranlagung::FormClass);
}
