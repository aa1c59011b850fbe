#pragma once

#include <QString>

// The program's folders, the path placeholders users and parameters write in front of paths,
// the optional trace file and small whole-file helpers. Every deliverable uses them.
//
// Install layout: the programs live in <root>/bin. The root is returned with a trailing "/",
// the folders below it without.

QString GetRootDir();
QString GetPrintDir();    // root + "print"
QString GetToolsDir();    // root + "Tools"
QString GetSamplesDir();  // root + "Beispiele"
QString GetRootTempDir(); // root + "Temp"
QString GetAviDir();      // root + "src/Avi"

// Development and tests run from a build tree, not an install: a non-empty override (or the
// environment variable VX_INSTALL_DIR, which the override beats) names the root instead.
void SetInstallRootOverride(const QString &dir);

// Expands one placeholder at the very start of the path (exact letter case); the rest of the
// path is kept as it stands. A placeholder anywhere else is left alone.
QString ResolvePathPlaceholders(const QString &path);

// The trace file "QuorvelTrace.txt" in the temporary folder ($TEMP, else the system's).
QString GetTraceFileName();
// Appends CR LF and the message to the trace file, with secrets masked. A file error raises
// VxError.
void WriteTrace(const QString &message);
// The message with passwords replaced by "***": values of "pwd=" / "Password=" style arguments
// and SQL literals assigned to or compared with a column whose name contains "Passw" or "Pwd".
QString MaskTraceSecrets(const QString &message);

// The value "TraceLevel" below "\Software\Halvenwerk" + subKey; 0 when missing or empty. A
// value that is not an integer raises VxError.
int GetTraceLevel(const QString &subKey);
// GetTraceLevel("\" + product name).
int GetAppTraceLevel();

// Creates or overwrites the file with the text in UTF-8. A file error raises VxError.
void WriteTextFile(const QString &text, const QString &fileName);
// The whole file as text, "" when it does not exist. Files that are not valid UTF-8 are read as
// Windows-1252, the encoding older files of the program were written in.
QString ReadTextFile(const QString &fileName);

// When a file of that name exists in the folder, renames fileName to "<n>_<name>" with the
// smallest n from 0 that is free and returns true; otherwise leaves it and returns false.
bool MakeUniqueFileName(const QString &folder, QString &fileName);

QString GetLocalHostName();
