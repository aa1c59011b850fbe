#pragma once

// The integration module's forms: registers their classes under the names the menus and other forms
// open them by.
void RegisterIntegrationForms();
