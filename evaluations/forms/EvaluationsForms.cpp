/*
 * Registers the evaluation forms under their class names in the form registry, and registers the
 * asset form's parameter choices under that form's class name.
 */
#include "evaluations/forms/EvaluationsForms.h"

#include "CFormRegistry.h"
#include "evaluations/forms/TFrmPersEStVeranlagungKopieren.h"
#include "evaluations/forms/TFrmVxAuswMappeDef.h"
#include "evaluations/forms/TFrmVxPersAbsicherung.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersAuswMappeGen.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersEStVeranlPosAendern.h"
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"
#include "evaluations/forms/TFrmVxPersLQVorschau.h"
#include "evaluations/forms/TFrmVxPersLiquiditaet.h"
#include "evaluations/forms/TFrmVxPersRentenluecke.h"
#include "evaluations/forms/TFrmVxPersSA.h"
#include "evaluations/forms/TFrmVxPersVermPrognose.h"
#include "evaluations/forms/TFrmVxPersVermoegen.h"
#include "evaluations/forms/TFrmVxProgress.h"

void RegisterEvaluationsForms()
{
    // These two are registered under literal names; the others use their FormClass constants.
    RegisterFormClass<TFrmVxPersAuswertungen>(QStringLiteral("TFrmVxPersAuswertungen"));
    // Also the picker of the loan form for repayment vehicles.
    RegisterFormClass<TFrmVxPersAnlagen>(QStringLiteral("TFrmVxPersAnlagen"));
    RegisterFormClass<TFrmVxPersEstVeranlagung>(TFrmVxPersEstVeranlagung::FormClass);
    RegisterFormClass<TFrmVxPersLiquiditaet>(TFrmVxPersLiquiditaet::FormClass);
    RegisterFormClass<TFrmVxPersLQVorschau>(TFrmVxPersLQVorschau::FormClass);
    RegisterFormClass<TFrmVxPersVermPrognose>(TFrmVxPersVermPrognose::FormClass);
    RegisterFormClass<TFrmVxPersVermoegen>(TFrmVxPersVermoegen::FormClass);
    RegisterFormClass<TFrmVxPersSA>(TFrmVxPersSA::FormClass);
    RegisterFormClass<TFrmVxPersRentenluecke>(TFrmVxPersRentenluecke::FormClass);
    RegisterFormClass<TFrmVxAuswMappeDef>(TFrmVxAuswMappeDef::FormClass);
    RegisterFormClass<TFrmVxPersAbsicherung>(TFrmVxPersAbsicherung::FormClass);
    RegisterFormClass<TFrmVxPersAuswMappeGen>(TFrmVxPersAuswMappeGen::FormClass);
    // Registered through TFrmVxPersAuswBasis under the asset form's class name, so that the
    // choices are found by that name.
    TFrmVxPersAuswBasis::RegisterParameterChoices(TFrmVxPersVermoegen::FormClass,
                                                  &TFrmVxPersVermoegen::ParameterChoices);
    // The assessment form's dialogs and progress window, created by it, never from a menu.
    RegisterFormClass<TFrmVxPersEStVeranlPosAendern>(TFrmVxPersEStVeranlPosAendern::FormClass);
    // The copy dialog and the progress window are constructed directly by the copy code in
    // EStCopyIntoYears.cpp.
    RegisterFormClass<TFrmPersEStVeranlagungKopieren>(TFrmPersEStVeranlagungKopieren::FormClass);
    RegisterFormClass<TFrmVxProgress>(TFrmVxProgress::FormClass);
}
