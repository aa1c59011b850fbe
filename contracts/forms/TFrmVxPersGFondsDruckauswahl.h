#pragma once

#include "TFrmModalDialog.h"

class QRadioButton;

// "Geschl. Fonds - Ausdruck wählen": which print of a fund holding, the overall view or the
// distributions. The holding form creates it directly and shows it with Execute over the
// disabled main window until "Übernehmen" (1) or "Abbruch" (2); the close box counts as
// "Abbruch" and leaves freeing the dialog to the caller.
class TFrmVxPersGFondsDruckauswahl : public TFrmModalDialog
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersGFondsDruckauswahl");
    explicit TFrmVxPersGFondsDruckauswahl(QWidget *owner = nullptr);
    ~TFrmVxPersGFondsDruckauswahl() override;

    bool DistributionsChosen() const;

    QRadioButton *rbGesamt = nullptr;
    QRadioButton *rbAusschuettungen = nullptr;
};
