#include "integration/IntegrationModule.h"

#include "integration/IntegrationSchema.h"
#include "integration/VxExportTmpl.h"
#include "integration/VxKursUpdateDef.h"
#include "integration/VxMsWordConfig.h"
#include "integration/VxPersBeteiligungDok.h"
#include "integration/VxSStExportBase.h"

// Each part of the module registers its own schema module and table classes here, one line
// each, in the order of installation.
void RegisterIntegrationData()
{
    RegisterIntegrationDbSchema();
    RegisterExportTemplateTableClasses();
    RegisterDocumentTableClasses();
    RegisterMsWordConfigTableClasses();
    RegisterPriceSourceTableClasses();
    RegisterExportModules();
}
