#include "persons/forms/PersonsForms.h"

#include "CFormRegistry.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "persons/forms/TFrmVxParameter.h"
#include "persons/forms/TFrmVxPersFAUmhaengen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "persons/forms/TFrmVxStammdatenConfig.h"
#include "persons/forms/TFrmVxWhrg.h"

void RegisterPersonsForms()
{
    RegisterFormClass<TFrmVxStammdatenConfig>(QStringLiteral("TFrmVxStammdatenConfig"));
    RegisterFormClass<TFrmVxParameter>(QStringLiteral("TFrmVxParameter"));
    RegisterFormClass<TFrmVxWhrg>(QStringLiteral("TFrmVxWhrg"));
    RegisterFormClass<TFrmVxPerson>(QStringLiteral("TFrmVxPerson"));
    RegisterFormClass<TFrmVxPersonSuchen>(QStringLiteral("TFrmVxPersonSuchen"));
    RegisterFormClass<TFrmVxBankSuche>(QStringLiteral("TFrmVxBankSuche"));
    RegisterFormClass<TFrmVxPersFAUmhaengen>(TFrmVxPersFAUmhaengen::FormClass);
}
