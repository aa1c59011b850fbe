#pragma once

// The contracts module's forms: registers their classes under the names the menus and other forms
// open them by.
void RegisterContractsForms();
