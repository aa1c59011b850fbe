#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How a started program shows itself. Hidden is for tools (the XSL-FO processor, SQL scripts):
// their console output is discarded. The other modes forward the child's output to ours; the
// window manager decides about a graphical child's first window.
enum class VxShowMode {
    Hidden,
    Normal,
    Minimized,
    Maximized,
};

// Command lines are split into program and arguments like a Windows command line (double
// quotes group, see QProcess::splitCommand) and never passed to a shell. The child gets the
// current environment and folder, no standard input, none of our open file descriptors and a
// session of its own.

// Starts the command line and waits until it ends while the event loop keeps running (without
// polling). Returns false at once when the program cannot be started. The wait also ends when
// the application quits or RequestStopWaiting() is called; the child then goes on running.
// User input is held back during the wait (support/WaitLoop.h); timers still run, so code
// started by a timer must still guard against re-entry.
bool RunAndWait(const QString &commandLine, VxShowMode showMode);
// What a program run by RunProgramAndWait came to. finished is false when the wait ended before
// the program did (the program then runs on); exitCode is -1 when the program crashed.
struct VxRunResult
{
    bool started = false;
    bool finished = false;
    int exitCode = -1;
};

// RunAndWait for a program and its arguments as they stand: nothing is split or unquoted, so
// paths with blanks or quotes reach the program unchanged. With a non-empty errorFile the
// child's error output is written to that file, also when hidden.
VxRunResult RunProgramAndWait(const QString &program, const QStringList &arguments,
                              VxShowMode showMode, const QString &errorFile = QString());

// Shows a file with the desktop's program for its type, through xdg-open as a child process
// (the desktop services' opener reports success as soon as it has handed the file on, even
// when nothing can show it), and returns at once. `done` gets xdg-open's answer from the event
// loop once it has ended: true for exit code 0, false when it cannot be started or ends
// otherwise (no program for the file's type). Looking the program up can take seconds, and
// without a desktop environment xdg-open then runs the viewer itself and ends with it, so
// nobody waits for the answer. A program that ends first never gets it.
void OpenDocument(const QString &path, std::function<void(bool shown)> done);

// Ends every RunAndWait wait in progress (the application is closing).
void RequestStopWaiting();

// Starts the command line and returns at once, leaving the child running on its own.
// processId receives its id, 0 when it could not be started.
bool StartProgram(const QString &commandLine, VxShowMode showMode, qint64 *processId = nullptr);
// StartProgram for a program and its arguments as they stand (nothing split or unquoted, so a
// path with blanks stays one argument), started in the working folder (the current one when
// empty).
bool StartProgramDetached(const QString &program, const QStringList &arguments,
                          const QString &workingDir, VxShowMode showMode,
                          qint64 *processId = nullptr);

// The first running process (lowest id) whose executable file name equals exeName exactly,
// letter case included, without folder. processId receives its id, 0 when none matches.
bool FindProcess(const QString &exeName, qint64 *processId = nullptr);
bool IsProcessRunning(const QString &exeName);

// The Office automation classes are registered in the settings store's classes root
// (RegistryStore::Root::ClassesRoot).
bool IsOutlookInstalled();
bool IsWordInstalled();
bool IsExcelInstalled();
// The number after the last "." of the default value of "Outlook.Application\CurVer"
// (e.g. "Outlook.Application.16"); 0 when missing or not an integer.
int GetOutlookVersion();

// Windows version probes: empty and false on this platform.
QString GetWindowsVersion();
bool IsWow64();
