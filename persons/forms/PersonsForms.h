#pragma once

// The persons module's forms: registers the parameter, currency and master-data forms under the
// class names the main menu opens.
void RegisterPersonsForms();
