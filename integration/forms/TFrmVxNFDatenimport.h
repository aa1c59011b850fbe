#pragma once

#include "integration/forms/TFrmVxDatenimportBasis.h"

class QCheckBox;
class VxSstNFObjBasis;

// "Datenimport von Netfonds": the fund platform's import (origin 1, module 1) for the broker
// named in PrmNFVermittler, who is also the user name at the platform. The page "Import" runs
// the ticked types that are due (a type runs at most once a day: only when its last import
// lies before today): exchange rates, fund master data, fund prices, customers and depots; the
// date is stored for every part that succeeded. The page "Funktionen" asks the platform to
// deliver everything again at the next import.
class TFrmVxNFDatenimport : public TFrmVxDatenimportBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxNFDatenimport");
    static inline const QString ResetDoneText =
        QStringLiteral("Funktion wurde erfolgreich ausgeführt.");
    static inline const QString ResetFailedText =
        QStringLiteral("Bei der Ausführung ist ein Fehler aufgetreten.");
    static inline const QString NothingTickedText = QStringLiteral(
        "Es ist kein Importtyp angehakt. Bitte haken Sie in der Liste die Typen "
        "an, die importiert werden sollen, und klicken Sie erneut auf „Import / Start“.");
    static inline const QString NoBrokerText = QStringLiteral(
        "Es ist keine Vermittlerkennung für Netfonds hinterlegt. Bitte tragen Sie sie in der "
        "Parameterverwaltung unter „Schnittstellen“ beim Parameter „NETFONDS: Kennung des "
        "Vermittlers“ (PrmNFVermittler) ein und öffnen Sie den Import erneut.");

    explicit TFrmVxNFDatenimport(QWidget *owner = nullptr);
    ~TFrmVxNFDatenimport() override;

    void RunPlatformImport();
    // Only with the box ticked and the password given; the box keeps its state.
    void RunReset();
    // The credentials dialog over the disabled main window, the broker shown and fixed; false
    // on "Abbruch" (or the close box), and the password stays empty.
    bool AskPassword(QString &password);

    // The clients' progress: a record read, an answer loaded, a reader at work.
    void StepNode(VxSstNFMgr &manager);
    void StepLoad(VxSstNFMgr &manager);
    void KeepResponsive(VxSstNFObjBasis &reader);

    QWidget *tsFunktionen = nullptr;
    QCheckBox *chkFlagZurueck = nullptr;

protected:
    int GetOriginId() override;
    int GetImportModuleId() override;
    void GetBrokerName(QString &name) override;
    QString MissingBrokerHint() override;
    void RunImport() override;
};
