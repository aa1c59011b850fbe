#pragma once

#include "TFrmBase.h"

class QPushButton;
class QRadioButton;

// "Geschl. Fonds - Ausdruck wählen": which print of a fund holding, the overall view or the
// distributions. The holding form creates it directly and shows it with Execute over the
// disabled main window until "Übernehmen" (1) or "Abbruch" (2); the close box counts as
// "Abbruch" and leaves freeing the dialog to the caller.
class TFrmVxPersGFondsDruckauswahl : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersGFondsDruckauswahl");
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    explicit TFrmVxPersGFondsDruckauswahl(QWidget *owner = nullptr);
    ~TFrmVxPersGFondsDruckauswahl() override;

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    // Shows the dialog until the result is 1 or 2 and gives it; the main window is enabled and
    // in front again whatever ends the wait.
    int Execute();
    bool DistributionsChosen() const;

    QRadioButton *rbGesamt = nullptr;
    QRadioButton *rbAusschuettungen = nullptr;
    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

signals:
    void modalResultChanged(int result);

protected:
    void FormClose(QCloseEvent *event) override;

private:
    int m_modalResult = None;
};
