#pragma once

#include "VxFPWinProcWatch.h"

#include "CFileListingGuard.h"

// The question and the file dialog of procwatch on the screen: there is no main window, so
// each comes to the front by itself. Their buttons read German, as the program's do: creating
// the asker installs Qt's German texts. The file dialog is Qt's own, never the desktop's
// in-process one, and while the asker lives the file lists of the process tell a file's type
// by its name (CFileListingGuard): the user may browse into the database's folder.
class QtProcWatchAsker : public ProcWatchAsker
{
public:
    QtProcWatchAsker();
    bool AskYesNo(const QString &question) override;
    QString ChooseFile(const QString &title, const QString &filter, const QString &folder) override;

private:
    CFileListingGuard m_fileListingGuard;
};
