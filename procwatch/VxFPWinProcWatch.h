#pragma once

#include "ProcWatchCommandLine.h"
#include "table/CDbRunMark.h"

#include <QString>

// What procwatch asks the user; the program shows dialogs, tests answer.
class ProcWatchAsker
{
public:
    virtual ~ProcWatchAsker() = default;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString &question) = 0;
    // A file-open dialog; empty when cancelled. filter as "Beschreibung (*.x)".
    virtual QString ChooseFile(const QString &title, const QString &filter,
                               const QString &folder) = 0;
};

// Waits for the financial-planning program to end and then files its result for the person.
// With a database index the application manager connects to that database without a login
// (the configuration files below the program's folder) and the given user counts as the
// logged-in one; without one the caller's connection is used (tests).
class VxFPWinProcWatch
{
public:
    VxFPWinProcWatch(const QString &userId, const QString &dbIndex);
    virtual ~VxFPWinProcWatch();
    VxFPWinProcWatch(const VxFPWinProcWatch &) = delete;
    VxFPWinProcWatch &operator=(const VxFPWinProcWatch &) = delete;

    // Files the result when the process has ended.
    void WatchAndNotify(qint64 processId, int personId);
    // False for a process id not above 0, else WaitForProcessEnd.
    bool WaitForProcess(qint64 processId);
    // Waits without time-out until the process has ended; true then. A process that is gone
    // already has ended as well (its result is still filed); false only when the process may
    // not be watched (traced).
    static bool WaitForProcessEnd(qint64 processId);

    virtual void ProcessEnded(int personId);

    // Whether the file is to stay where it is: a calculation the user chose to file that could
    // not be copied out of the run folder, left for the user to save.
    bool KeepsFile(const QString &path) const;

protected:
    // The connection procwatch opened itself is closed while the user is asked, and opened
    // again before anything is written; a caller's connection (tests) stays as it is.
    void ReleaseConnection();
    void Reconnect();

    bool m_ownsManager = false;
    // The calculation file that could not be copied out of the run folder.
    QString m_keptFile;
};

// INI hand-over: the planner's INI file (parameter PrmFPIniPfad) becomes the person's
// VxPersonFPIni.
class VxFPWinProcWatchIni : public VxFPWinProcWatch
{
public:
    using VxFPWinProcWatch::VxFPWinProcWatch;
    void ProcessEnded(int personId) override;
};

// XML hand-over: asks whether a saved calculation file (.fpkx) is to be attached to the
// person's contact history and files it as a note "Finanzplaner-Berechnung" with the file as
// attachment, both written as plain rows.
//
// Without PrmDokInDB the attachment keeps the file's path, and a calculation file of the private
// run folder goes when the planner's run ends (and with the user's session): such a file is
// filed as a copy in the documents folder ("Finanzplaner-Berechnung <date>.fpkx", readable by
// the user alone; the folder is made when the account has none), else in the program's data
// folder ("Finanzplaner"); when neither takes it, nothing is filed, the file is kept
// (KeepsFile) and the user is told why and where it lies.
//
// A note whose COMMIT goes without an answer is settled by its mark before procwatch ends, and
// the user is told what is stored (the texts below); the chosen calculation stays unless the
// note is known to be stored.
class VxFPWinProcWatchXml : public VxFPWinProcWatch
{
public:
    VxFPWinProcWatchXml(const QString &userId, const QString &dbIndex, ProcWatchAsker &asker);
    void ProcessEnded(int personId) override;
    // The user's documents folder; empty when there is none.
    static QString GetMyDocumentsDir();
    static QString QuestionText(const QString &name, const QString &firstName);

    // The note whose COMMIT went without an answer, as the database tells it afterwards: stored
    // (raised as VxStoredIncompleteError, told with the information icon), not stored, or not
    // known while the database cannot be reached (%1: the calculation file, which stays).
    static inline const QString NoteStoredAfterLostAnswerText =
        QStringLiteral("Die Finanzplaner-Berechnung ist in der Kontakthistorie gespeichert.\n"
                       "Die Verbindung zur Datenbank wurde dabei unterbrochen; die Datenbank hat "
                       "die Notiz mit ihrem Anhang gespeichert.");
    static inline const QString NoteNotStoredText =
        QStringLiteral("Die Finanzplaner-Berechnung wurde nicht in der Kontakthistorie "
                       "abgelegt: Die Verbindung zur Datenbank wurde beim Speichern "
                       "unterbrochen, und die Datenbank hat die Notiz nicht gespeichert. Die "
                       "Berechnungsdatei „%1“ bleibt erhalten.");
    static inline const QString NoteOutcomeUnknownText =
        QStringLiteral("Die Verbindung zur Datenbank wurde beim Speichern der "
                       "Finanzplaner-Berechnung unterbrochen, und ob sie in der Kontakthistorie "
                       "gespeichert ist, lässt sich jetzt nicht feststellen. Die Berechnungsdatei "
                       "„%1“ bleibt erhalten; bitte sehen Sie in der Kontakthistorie nach, bevor "
                       "Sie sie erneut hinzufügen.");

private:
    // Raises what the note's mark tells after its COMMIT went without an answer.
    [[noreturn]] void tellLostNote(CDbRunMark::Outcome outcome, const QString &chosen);

    // The path the attachment keeps for the chosen file: a calculation file of the private run
    // folder copied into the documents or the data folder (the copy's path also in `copy`),
    // else the file. Raises VxError when no copy could be made.
    QString filedPath(const QString &chosen, QString &copy);

    ProcWatchAsker &m_asker;
};

// The whole run for the arguments: nothing without typid and procid, or with a vxid missing
// or not a number (ends at once, without connecting); otherwise waits and files, and removes
// the calculation file named by "datei" (RemovePlannerHandOverFile) once the planner has
// ended, unless a note keeps its path. Returns the exit code.
int RunProcWatch(const QStringList &arguments, ProcWatchAsker &asker);
