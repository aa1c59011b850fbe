#include "integration/forms/IntegrationForms.h"

#include "CFormRegistry.h"
#include "integration/forms/TFrmVxImportKorrOutlook.h"

void RegisterIntegrationForms()
{
    RegisterFormClass<TFrmVxImportKorrOutlook>(VxMailImportDialog::FormClass);
}
