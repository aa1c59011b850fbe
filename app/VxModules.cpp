#include "VxModules.h"

#include "TFrmVxMain.h"
#include "assets/AssetsModule.h"
#include "assets/forms/AssetsForms.h"
#include "contracts/ContractsModule.h"
#include "contracts/forms/ContractsForms.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "integration/IntegrationModule.h"
#include "integration/forms/IntegrationForms.h"
#include "persons/PersonsModule.h"
#include "persons/forms/PersonsForms.h"
#include "queries/QueriesModule.h"
#include "queries/forms/QueriesForms.h"
#include "users/FrameworkModule.h"

namespace {

// One module of the program: the registration of its data (schema with seed rows, table
// classes) and of its forms (form classes, menu rows, rights components). The order is the
// order of installation: a module's tables may refer to the tables of the modules before it.
struct VxModule
{
    const char *name;
    void (*registerData)();
    void (*registerForms)();
};

// A new module adds its line here and nothing else outside its folders.
constexpr VxModule Modules[] = {
    {"Framework", RegisterFrameworkData, RegisterFrameworkForms},
    {"Personen", RegisterPersonsData, RegisterPersonsForms},
    {"Vermögen", RegisterAssetsData, RegisterAssetsForms},
    {"Verträge", RegisterContractsData, RegisterContractsForms},
    {"Auswertungen", RegisterEvaluationsData, RegisterEvaluationsForms},
    {"Abfragen", RegisterQueriesData, RegisterQueriesForms},
    {"Schnittstellen", RegisterIntegrationData, RegisterIntegrationForms},
};

} // namespace

void RegisterVxModules()
{
    for (const VxModule &module : Modules) {
        if (module.registerData)
            module.registerData();
    }
    for (const VxModule &module : Modules) {
        if (module.registerForms)
            module.registerForms();
    }
}
