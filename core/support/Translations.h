#pragma once

class QCoreApplication;

// Loads Qt's own German texts (catalogue "qtbase_de"), so standard buttons and dialogs read
// "Ja", "Nein", "Abbrechen". Looks in Qt's translation folder first, then in "translations"
// beside the program for an installation that brings its own copy. Returns whether the
// catalogue was found; without it the program still runs, with Qt's English texts. Calling it
// again does not install the catalogue twice. The program and procwatch install it.
bool InstallGermanTranslations(QCoreApplication &app);
