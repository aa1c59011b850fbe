#pragma once

// The assets module's forms: registers the securities form under the class name the main menu
// opens, and the chart window, a rights component of its own that other forms open by name.
void RegisterAssetsForms();
