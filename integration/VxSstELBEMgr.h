#pragma once

#include "integration/VxSStExportBase.h"

// The hand-over to the advice-documentation program ELBE: the customer's CSV file from export
// template 3 is written over the file at PrmElbeCsvPfad, then the program (PrmElbeExePfad) is
// started from its own folder without arguments, never through a shell. Missing parameters, a
// missing template or an empty result and a file that cannot be written raise German messages;
// nothing is started then.
class VxSstELBEMgr : public VxSStExportBase
{
public:
    static inline const QString ClassName = QStringLiteral("VxSstELBEMgr");
    static inline const QString NotInstalledHint =
        QStringLiteral("ELBE ist nicht installiert bzw. falsch konfiguriert");
    static inline const QString CsvParamText =
        QStringLiteral("Der Parameter für die csv-Datei ist nicht gesetzt");
    static inline const QString ExeParamText =
        QStringLiteral("Der Parameter für die Anwendungsdatei ist nicht (korrekt) gesetzt");
    static inline const QString NotStartedText =
        QStringLiteral("ELBE konnte nicht gestartet werden.");

    void Execute(int personId) override;
    // True with an empty hint when PrmElbeExePfad names, resolved, an existing file and
    // template 3 exists.
    bool CanExecute(QString &hint) override;
};

// Registers the class and its entry ("elbe.bmp").
void RegisterAdviceDocumentationExportModule();
