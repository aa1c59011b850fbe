/*
 * Builds a fixed-size modal dialog that offers two prints of a closed-fund holding as two radio
 * buttons in one group box. Because both buttons share one parent, Qt lets only one of them be
 * checked at a time. After Execute returns, the caller reads the choice through
 * DistributionsChosen.
 */
#include "contracts/forms/TFrmVxPersGFondsDruckauswahl.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmVxPersGFondsDruckauswahl::TFrmVxPersGFondsDruckauswahl(QWidget *owner) : TFrmModalDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxPersGFondsDruckauswahl"));
    setWindowTitle(QStringLiteral("Geschl. Fonds - Ausdruck wählen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Verfügbare Ausdrucke"), this);
    group->setObjectName(QStringLiteral("grpAusdrucke"));
    auto *choices = new QVBoxLayout(group);
    rbGesamt = new QRadioButton(QStringLiteral("Geschlossene Fonds - Gesamtansicht"), group);
    rbGesamt->setObjectName(QStringLiteral("rbGesamt"));
    // The overall view starts checked, so a dialog accepted without any click makes
    // DistributionsChosen return false.
    rbGesamt->setChecked(true);
    rbAusschuettungen =
        new QRadioButton(QStringLiteral("Geschlossene Fonds - Ausschüttungen"), group);
    rbAusschuettungen->setObjectName(QStringLiteral("rbAusschuettungen"));
    choices->addWidget(rbGesamt);
    choices->addWidget(rbAusschuettungen);
    layout->addWidget(group);

    AddButtons(layout);
    // The size is fixed only after AddButtons has added the buttons, so the size hint includes
    // them.
    setFixedSize(sizeHint());
}

TFrmVxPersGFondsDruckauswahl::~TFrmVxPersGFondsDruckauswahl() = default;

bool TFrmVxPersGFondsDruckauswahl::DistributionsChosen() const
{
    // The answer is read from the live button, so it is only meaningful while the dialog object
    // still exists.
    return rbAusschuettungen->isChecked();
}
