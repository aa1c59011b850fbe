#pragma once

// Qt's German texts for the standard buttons and dialogs, installed by every program that shows
// windows (the function lives in the core, which procwatch uses without the form framework).
#include "support/Translations.h"
