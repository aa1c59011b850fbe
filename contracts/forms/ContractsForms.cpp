/*
 * Makes the contracts forms creatable by name. Each form class is entered in the form registry
 * under the string held in its own static FormClass member, so the name a form is opened by lives
 * in one place in its class.
 */
#include "contracts/forms/ContractsForms.h"

#include "CFormRegistry.h"
#include "contracts/forms/TFrmVxDefEALfd.h"
#include "contracts/forms/TFrmVxGFonds.h"
#include "contracts/forms/TFrmVxGFondsInitiator.h"
#include "contracts/forms/TFrmVxImmoAfaSzen.h"
#include "contracts/forms/TFrmVxPersEASonstige.h"
#include "contracts/forms/TFrmVxPersGFonds.h"
#include "contracts/forms/TFrmVxPersImmobilie.h"
#include "contracts/forms/TFrmVxPersVersZahlungplanGen.h"
#include "contracts/forms/TFrmVxPersVersicherung.h"
#include "contracts/forms/TFrmVxVersArt.h"
#include "contracts/forms/TFrmVxVersGes.h"
#include "contracts/forms/TFrmVxVersRisiko.h"

void RegisterContractsForms()
{
    // Each call stands alone. Registering another form takes one more line with that form's class
    // and its FormClass constant.
    RegisterFormClass<TFrmVxVersGes>(TFrmVxVersGes::FormClass);
    RegisterFormClass<TFrmVxVersArt>(TFrmVxVersArt::FormClass);
    RegisterFormClass<TFrmVxVersRisiko>(TFrmVxVersRisiko::FormClass);
    RegisterFormClass<TFrmVxPersVersicherung>(TFrmVxPersVersicherung::FormClass);
    RegisterFormClass<TFrmVxPersGFonds>(TFrmVxPersGFonds::FormClass);
    RegisterFormClass<TFrmVxImmoAfaSzen>(TFrmVxImmoAfaSzen::FormClass);
    RegisterFormClass<TFrmVxPersImmobilie>(TFrmVxPersImmobilie::FormClass);
    RegisterFormClass<TFrmVxGFonds>(TFrmVxGFonds::FormClass);
    RegisterFormClass<TFrmVxGFondsInitiator>(TFrmVxGFondsInitiator::FormClass);
    RegisterFormClass<TFrmVxPersEASonstige>(TFrmVxPersEASonstige::FormClass);
    RegisterFormClass<TFrmVxDefEALfd>(TFrmVxDefEALfd::FormClass);
    // Created by the contract form, never opened by name from a menu.
    RegisterFormClass<TFrmVxPersVersZahlungplanGen>(TFrmVxPersVersZahlungplanGen::FormClass);
}
