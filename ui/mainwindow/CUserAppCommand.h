#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a user-defined menu entry starts. The menu item carries path and parameters in its hint
// as "<path>[<parameters>]". The program is started directly with its arguments, never through
// a shell: an entry stored in the shared database must not be able to run more than the one
// program it names on a colleague's computer.
struct CUserAppCommand
{
    QString path;              // program, document or web address (double quotes dropped)
    QString parameters;        // the text between "[" and "]" as stored
    QStringList arguments;     // the parameters split like a command line (quotes group)
    bool documentOnly = false; // an existing file is opened with the viewer, never started

    // Path: the text before the first "[" outside double quotes; parameters: from there to the
    // next "]".
    static CUserAppCommand FromHint(const QString &hint);
    static QString MakeHint(const QString &path, const QString &parameters);

    // The command as shown to the user before the first start.
    QString DisplayText() const;

    // What is said when the path names a local file that is not there (%1: the file).
    static inline const QString FileMissingText =
        QStringLiteral("Die Datei „%1“ wurde nicht gefunden.");

    // The local file the path names: a file: URL of this computer ("file:///…", what pasting
    // from a file manager gives) as its path, an absolute path as it stands; empty for anything
    // else (a web address, a relative name).
    QString LocalFile() const;
    // The path names a local file that is not there: nothing to start, open or hand on.
    bool NamesMissingFile() const;

    enum class Kind { Program, Document, Address };
    // An existing executable file is started, any other existing file is opened with the
    // desktop's viewer (a file named by a file: URL always, as the document it was copied as),
    // anything else is handed to the desktop as an address.
    Kind GetKind() const;

    // Starts or opens it; false when that failed (a local file that is not there included).
    // Tests replace the launcher.
    bool Launch() const;
    using Launcher = std::function<bool(const CUserAppCommand &command)>;
    static Launcher SetLauncher(Launcher launcher);
};

// Remembers, per computer and user, the commands the user agreed to run, so that the question
// comes once per entry and again when the entry's command changed.
namespace UserAppConfirmation {
bool IsConfirmed(const QString &entryKey, const QString &command);
void SetConfirmed(const QString &entryKey, const QString &command);
void Forget(const QString &entryKey);
} // namespace UserAppConfirmation
