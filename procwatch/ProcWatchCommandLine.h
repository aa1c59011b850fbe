#pragma once

#include <QString>
#include <QStringList>

// The arguments procwatch is started with: "typid", "procid", "vxid", "userid" and "dbid",
// each as name=value (the writer quotes them; the quotes are gone when the program sees them),
// and after the XML hand-over "datei", the calculation file to remove once the planner has
// ended.
struct ProcWatchArguments
{
    QString typid;
    QString procid;
    QString vxid;
    QString userid;
    QString dbid;
    QString datei;
};

// Reads every argument, the program path included, except the login arguments usr, pwd and
// db: split at the first "=" (no "=" gives an empty name), the value kept when the name is
// exactly one of the six (letter case counts); a later argument of a name wins.
ProcWatchArguments ProcWatchCommandLine(const QStringList &arguments);

// A value that is a whole number above 0; 0 for an empty text, a text that is no number and a
// number not above 0.
qint64 ProcWatchNumber(const QString &value);
