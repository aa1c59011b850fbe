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
// temporary folder and passes its path to the planner as its one argument.
//
// When the planner runs already, it is only started again: nothing is written and procwatch
// is not started. A missing template or an empty result, and a planner that cannot be started,
// raise German messages.
class VxSstFPMgrBase : public VxSStExportBase
{
public:
    static inline const QString NotInstalledHint =
        QStringLiteral("Die Finanzplaner-Software ist nicht installiert bzw. falsch konfiguriert");
    static inline const QString ExeParamText =
        QStringLiteral("Der Parameter für die Anwendungsdatei ist nicht (korrekt) gesetzt");
    static inline const QString NotStartedText =
        QStringLiteral("Die Finanzplaner-Software konnte nicht gestartet werden.");

    // True with an empty hint when PrmFPExePfad names, resolved, an existing file.
    bool CanExecute(QString &hint) override;

protected:
    // The resolved program path; raises ExeParamText when it names no existing file.
    static QString RequireProgram();
    // When the planner runs already: starts it again and returns true.
    static bool RestartWhenRunning(const QString &program);
    // Starts the planner with the arguments and procwatch of the type for it.
    static void StartPlanner(const QString &program, const QStringList &arguments,
                             int procWatchType, int personId);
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
};

class VxSstFPXmlMgr : public VxSstFPMgrBase
{
public:
    static inline const QString ClassName = QStringLiteral("VxSstFPXmlMgr");

    void Execute(int personId) override;
};

// Registers both classes and their entries ("Finanzplaner.bmp"), INI first.
void RegisterPlannerExportModules();
