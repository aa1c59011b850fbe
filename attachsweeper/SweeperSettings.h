#pragma once

#include <QString>
#include <QStringList>

// The settings of the attachment sweeper, an INI file readable by the sweeper's user only:
//
//   [Sweeper]
//   ConfigDir=/opt/quorvel/bin      ; holds config/hwConfig.ini and config/hwConnection.ini;
//                                   ; default the sweeper's own folder, the program's bin folder
//   Folder1=/srv/quorvel/arbeit     ; folders whose files may be deleted (Folder1, Folder2, ...)
//   InitialWait=5                   ; seconds before the first pass
//   PassWait=60                     ; seconds between passes
//   RowWait=2                       ; seconds before each row
struct SweeperSettings
{
    QString fileName; // the settings file read
    QString configDir;
    QStringList folders;
    double initialWait = 5;
    double passWait = 60;
    double rowWait = 2;

    // Needs the application object (the default ConfigDir is the program's folder). Raises
    // VxError for a file that cannot be read or a wait that is no number of seconds.
    static SweeperSettings Load(const QString &fileName);
};
