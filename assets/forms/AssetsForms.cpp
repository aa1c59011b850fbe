#include "assets/forms/AssetsForms.h"

#include "CFormRegistry.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersFreistellung.h"
#include "assets/forms/TFrmVxPersKredit.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "assets/forms/TFrmVxPersWertpapierDtl.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "assets/forms/TFrmVxWertpapier.h"

void RegisterAssetsForms()
{
    RegisterFormClass<TFrmVxWertpapier>(TFrmVxWertpapier::FormClass);
    // Not in the menus: the securities form and the depot forms open it by class name.
    RegisterFormClass<TFrmVxWPChart>(TFrmVxWPChart::FormClass);
    RegisterFormClass<TFrmVxPersFinanzanlagen>(TFrmVxPersFinanzanlagen::FormClass);
    RegisterFormClass<TFrmVxPersFreistellung>(TFrmVxPersFreistellung::FormClass);
    // Opened from the side bar of the asset forms.
    RegisterFormClass<TFrmVxPersBeteiligungProv>(TFrmVxPersBeteiligungProv::FormClass);
    // In the main menu ("Kredite"), in the asset container and the loan picker of the contract
    // forms.
    RegisterFormClass<TFrmVxPersKredit>(TFrmVxPersKredit::FormClass);
    // The depot form is in the menu; only the depot form opens the holding details.
    RegisterFormClass<TFrmVxPersWertpapier>(TFrmVxPersWertpapier::FormClass);
    RegisterFormClass<TFrmVxPersWertpapierDtl>(TFrmVxPersWertpapierDtl::FormClass);
    // In the main menu and in the asset container (kinds 4, 5 and 7).
    RegisterFormClass<TFrmVxPersBankanlage>(TFrmVxPersBankanlage::FormClass);
    RegisterFormClass<TFrmVxPersBSV>(TFrmVxPersBSV::FormClass);
    RegisterFormClass<TFrmVxPersSonstAnlage>(TFrmVxPersSonstAnlage::FormClass);
}
