#include "evaluations/forms/EvaluationsForms.h"

#include "CFormRegistry.h"

void RegisterEvaluationsForms() {}
