#pragma once

#include "VxFPWinProcWatch.h"

// The question and the file dialog of procwatch on the screen: there is no main window, so
// each comes to the front by itself. Their buttons read German, as the program's do: creating
// the asker installs Qt's German texts.
class QtProcWatchAsker : public ProcWatchAsker
{
public:
    QtProcWatchAsker();
    bool AskYesNo(const QString &question) override;
    QString ChooseFile(const QString &title, const QString &filter, const QString &folder) override;
};
