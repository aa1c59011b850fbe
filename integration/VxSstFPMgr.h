#pragma once

#include "integration/VxSStExportBase.h"

// The hand-overs to the financial-planning program ("Finanzplaner-Software"): both start the
// planner from its program file (parameter PrmFPExePfad) and then procwatch, which waits for
// the planner and files its result. Programs are started from program and argument list,
// never through a shell.
//
// VxSstFPIniMgr ("bis 2009R3") writes the INI hand-over file (PrmFPIniPfad) from template 1,
// on top of the INI text the planner left the last time (VxPersonFPIni, stored by procwatch).
// VxSstFPXmlMgr ("ab 2009R4") writes a calculation file "<GUID>.fpkx" from template 4 into the
// user's private run folder (readable by the user alone, in the encoding its declaration
// names) and passes its path to the planner as its one argument; procwatch removes the file
// once the planner has ended.
//
// When the planner runs already, it is only started again: nothing is written and procwatch
// is not started. Without the procwatch program the user is asked first whether to start the
// planner all the same (nobody would file its result). A missing template or an empty result,
// and a planner that cannot be started, raise German messages.
class VxSstFPMgrBase : public VxSStExportBase
{
public:
    static inline const QString NotInstalledHint =
        QStringLiteral("Die Finanzplaner-Software ist nicht installiert bzw. falsch konfiguriert");
    static inline const QString ExeParamText =
        QStringLiteral("Der Parameter für die Anwendungsdatei ist nicht (korrekt) gesetzt");
    static inline const QString NotStartedText =
        QStringLiteral("Die Finanzplaner-Software konnte nicht gestartet werden.");
    // Asked before the planner starts when procwatch is not installed.
    static QString ProcWatchMissingQuestion();

    // True with an empty hint when PrmFPExePfad names, resolved, an existing file and the
    // module's template exists.
    bool CanExecute(QString &hint) override;

protected:
    virtual int TemplateId() const = 0;
    // The resolved program path; raises ExeParamText when it names no existing file.
    static QString RequireProgram();
    // When the planner runs already: starts it again and returns true.
    static bool RestartWhenRunning(const QString &program);
    // False when procwatch is missing and the user chose not to start the planner.
    bool ConfirmWithoutProcWatch() const;
    // Starts the planner with the arguments and procwatch of the type for it.
    static void StartPlanner(const QString &program, const QStringList &arguments,
                             int procWatchType, int personId,
                             const QString &handOverFile = QString());
};

class VxSstFPIniMgr : public VxSstFPMgrBase
{
public:
    static inline const QString ClassName = QStringLiteral("VxSstFPIniMgr");
    static inline const QString IniParamText =
        QStringLiteral("Der Parameter für die Programmdatei ist nicht (korrekt) gesetzt");

    void Execute(int personId) override;

    // VxPersonFPIni of the person; empty without a row.
    static QString ReadStoredIni(int personId);
    static QString GetRefreshQuestion();

protected:
    int TemplateId() const override;
};

class VxSstFPXmlMgr : public VxSstFPMgrBase
{
public:
    static inline const QString ClassName = QStringLiteral("VxSstFPXmlMgr");

    void Execute(int personId) override;
    // Writes the calculation file (new, mode 0600) into PlannerHandOverFolder; its path.
    static QString WriteCalculationFile(const QString &xml);

protected:
    int TemplateId() const override;
};

// Registers both classes and their entries ("Finanzplaner.bmp"), INI first.
void RegisterPlannerExportModules();
