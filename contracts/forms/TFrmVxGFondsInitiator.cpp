/*
 * Builds the issuer form: one issuer table, loaded with its field definitions but not opened, a
 * data source over it, and four edits bound to that source for name, street, postal code and city.
 * Registering the source with SetDataSource lets the form's overview and data actions work on it;
 * printing and export are switched off.
 */
#include "contracts/forms/TFrmVxGFondsInitiator.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxGeschlFonds.h"

#include <QFormLayout>
#include <QVBoxLayout>

using namespace FundsSchema;

TFrmVxGFondsInitiator::TFrmVxGFondsInitiator(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxGFondsInitiator"));
    setWindowTitle(QStringLiteral("Emittenten Geschlossene Fonds"));
    resize(480, 260);
    SetScaled(true);
    SetOverviewWanted(true);
    // The field list and the caption list are both separated by semicolons and must keep the same
    // order: the third field, the city, gets the third caption "Ort".
    SetOverviewColumns(
        QStringList{InitiatorBez, InitiatorPLZ, InitiatorOrt, InitiatorStr}.join(u';'),
        QStringLiteral("Bezeichnung;PLZ;Ort;Straße"));
    SetCaptionField(InitiatorBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_issuers = new VxGFondsInitiator(this);
    m_issuers->LoadFieldDefs();
    srcGFondsInitiator = new CDataSource(m_issuers, this);
    srcGFondsInitiator->setObjectName(QStringLiteral("srcGFondsInitiator"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Emittentendaten"), this));
    auto *data = new QWidget(this);
    auto *form = new QFormLayout(data);
    // Each edit is parented to the data panel and bound to the one issuer source; only its name
    // and field differ.
    const auto edit = [this, data](const char *name, const QString &field) {
        auto *control = new CDbEdit(data);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcGFondsInitiator);
        control->SetDataField(field);
        return control;
    };
    txtBez = edit("txtBez", InitiatorBez);
    txtStr = edit("txtStr", InitiatorStr);
    txtPLZ = edit("txtPLZ", InitiatorPLZ);
    txtOrt = edit("txtOrt", InitiatorOrt);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBez);
    form->addRow(QStringLiteral("Straße:"), txtStr);
    form->addRow(QStringLiteral("PLZ:"), txtPLZ);
    form->addRow(QStringLiteral("Ort:"), txtOrt);
    layout->addWidget(data);
    layout->addStretch(1);

    SetDataSource(srcGFondsInitiator);
}

TFrmVxGFondsInitiator::~TFrmVxGFondsInitiator() = default;
