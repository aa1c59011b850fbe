#pragma once

// The saved queries' forms: registers the queries form (the menu row "Abfragen") and the forms
// it opens by class name.
void RegisterQueriesForms();
