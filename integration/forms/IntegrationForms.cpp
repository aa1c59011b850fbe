#include "integration/forms/IntegrationForms.h"

#include "CFormRegistry.h"

void RegisterIntegrationForms() {}
