/*
 * Registers the persons module's forms with the form registry, each under a class name. It also
 * hands the main window a filter that shows the due follow-ups through the follow-up form.
 */
#include "persons/forms/PersonsForms.h"

#include "CFormRegistry.h"
#include "TFrmVxMain.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxParameter.h"
#include "persons/forms/TFrmVxPersFAUmhaengen.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "persons/forms/TFrmVxStammdatenConfig.h"
#include "persons/forms/TFrmVxWhrg.h"

void RegisterPersonsForms()
{
    // The first six forms are registered under literal names, the last three under their classes'
    // own FormClass constants.
    RegisterFormClass<TFrmVxStammdatenConfig>(QStringLiteral("TFrmVxStammdatenConfig"));
    RegisterFormClass<TFrmVxParameter>(QStringLiteral("TFrmVxParameter"));
    RegisterFormClass<TFrmVxWhrg>(QStringLiteral("TFrmVxWhrg"));
    RegisterFormClass<TFrmVxPerson>(QStringLiteral("TFrmVxPerson"));
    RegisterFormClass<TFrmVxPersonSuchen>(QStringLiteral("TFrmVxPersonSuchen"));
    RegisterFormClass<TFrmVxBankSuche>(QStringLiteral("TFrmVxBankSuche"));
    RegisterFormClass<TFrmVxPersFAUmhaengen>(TFrmVxPersFAUmhaengen::FormClass);
    RegisterFormClass<TFrmVxPersNotizen>(TFrmVxPersNotizen::FormClass);
    RegisterFormClass<TFrmVxBenutzerWVL>(TFrmVxBenutzerWVL::FormClass);
    // The main window opens the due follow-ups at start through this module's form.
    TFrmVxMain::SetDueFollowUpsFilter([](TFrmBase *form, int days) {
        // A form that is not a follow-up form gives false. Otherwise the result is whether
        // OpenDueFollowUps read at least one follow-up for the coming days.
        auto *followUps = qobject_cast<TFrmVxBenutzerWVL *>(form);
        return followUps && followUps->OpenDueFollowUps(days);
    });
}
