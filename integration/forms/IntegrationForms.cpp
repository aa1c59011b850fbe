/*
 * Registers the integration module's forms, the Outlook synchronisation, the letter generator and
 * the export form, each under the name callers open it by.
 */
#include "integration/forms/IntegrationForms.h"

#include "CFormRegistry.h"
#include "integration/VxMsOutlSyncMgr.h"
#include "integration/forms/TFrmVxDatenimportBenutzer.h"
#include "integration/forms/TFrmVxImportKontaktOutlook.h"
#include "integration/forms/TFrmVxImportKorrOutlook.h"
#include "integration/forms/TFrmVxKUQuelle.h"
#include "integration/forms/TFrmVxMsWordConfig.h"
#include "integration/forms/TFrmVxNFDatenimport.h"
#include "integration/forms/TFrmVxPersBeteiligungDok.h"
#include "integration/forms/TFrmVxPersonKontaktWaehlen.h"
#include "integration/forms/TFrmVxPersonMailadrWaehlen.h"
#include "integration/forms/TFrmVxSStExport.h"
#include "integration/forms/VxLetterGenerator.h"

void RegisterIntegrationForms()
{
    // These three forms are registered under the FormClass names of other types, so code that
    // opens those names gets these classes.
    RegisterFormClass<TFrmVxImportKorrOutlook>(VxMailImportDialog::FormClass);
    RegisterFormClass<TFrmVxPersonMailadrWaehlen>(VxMailAddressPicker::FormClass);
    RegisterFormClass<TFrmVxPersonKontaktWaehlen>(VxContactPicker::FormClass);
    RegisterFormClass<TFrmVxPersBeteiligungDok>(TFrmVxPersBeteiligungDok::FormClass);
    VxMsOutlSyncMgr::Register();
    // These two forms use their class names, given as literals.
    RegisterFormClass<TFrmVxImportKontaktOutlook>(QStringLiteral("TFrmVxImportKontaktOutlook"));
    RegisterFormClass<TFrmVxMsWordConfig>(QStringLiteral("TFrmVxMsWordConfig"));
    // Registration goes on after the sync manager's own, in this fixed order.
    RegisterLetterGenerator();
    RegisterFormClass<TFrmVxKUQuelle>(TFrmVxKUQuelle::FormClass);
    RegisterFormClass<TFrmVxDatenimportBenutzer>(TFrmVxDatenimportBenutzer::FormClass);
    RegisterFormClass<TFrmVxNFDatenimport>(TFrmVxNFDatenimport::FormClass);
    RegisterExportForm();
}
