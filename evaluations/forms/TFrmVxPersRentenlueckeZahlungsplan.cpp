/*
 * Builds the read-only payment-plan dialog for one phase of the pension gap. The constructor lays
 * out six labelled, read-only line edits above a read-only, row-selecting grid bound to a private
 * data source. SetData then fills the edits from the phase record, binds the source to the
 * caller's plan table, rebuilds the grid's five columns and moves the plan to its first row.
 * MoneyText and RateText round the figures and format them with fixed number patterns.
 */
#include "evaluations/forms/TFrmVxPersRentenlueckeZahlungsplan.h"

#include "CDbGrid.h"
#include "CField.h"
#include "FormatSettings.h"
#include "Money.h"
#include "evaluations/VxPensionGapCalc.h"
#include "evaluations/VxPersRentenberechnungen.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// An invalid date-time, such as an unset phase bound, gives an empty text instead of a formatted
// date.
QString DateText(const QDateTime &value)
{
    return value.isValid() ? CFormatSettings::german().formatDate(value.date()) : QString();
}

} // namespace

TFrmVxPersRentenlueckeZahlungsplan::TFrmVxPersRentenlueckeZahlungsplan(QWidget *owner)
    : TFrmModalDialog(owner)
{
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);

    auto *figures = new QGroupBox(QStringLiteral(" Berechnungsdaten"), this);
    auto *form = new QFormLayout(figures);
    // Each call creates one read-only edit in the figures box, gives it the member's name as
    // object name, adds it as a labelled form row and stores it in the member passed by reference.
    const auto text = [&](QLineEdit *&target, const char *name, const QString &caption) {
        target = new QLineEdit(figures);
        target->setObjectName(QString::fromLatin1(name));
        target->setReadOnly(true);
        form->addRow(caption, target);
    };
    text(txtDatumVon, "txtDatumVon", QStringLiteral("Berechnung von:"));
    text(txtDatumBis, "txtDatumBis", QStringLiteral("bis:"));
    text(txtKapitalEinsatz, "txtKapitalEinsatz", QStringLiteral("Kapitaleinsatz:"));
    text(txtZinssatz, "txtZinssatz", QStringLiteral("Zinssatz (Durchschnitt):"));
    text(txtZinsen, "txtZinsen", QStringLiteral("Zinsen:"));
    text(txtKapitalNeu, "txtKapitalNeu", QStringLiteral("Kapital neu:"));
    // Only the four numeric edits are right-aligned; the two date edits keep the default
    // alignment.
    for (QLineEdit *edit : {txtKapitalEinsatz, txtZinssatz, txtZinsen, txtKapitalNeu})
        edit->setAlignment(Qt::AlignRight);
    layout->addWidget(figures);

    auto *planBox = new QGroupBox(QStringLiteral(" Zahlungsplan"), this);
    auto *planLayout = new QVBoxLayout(planBox);
    // Auto-edit is switched off together with the grid's read-only setting, since the plan is only
    // shown here.
    m_planSource = new CDataSource(this);
    m_planSource->SetAutoEdit(false);
    grdZahlungsplan = new CDbGrid(planBox);
    grdZahlungsplan->setObjectName(QStringLiteral("grdZahlungsplan"));
    grdZahlungsplan->SetReadOnly(true);
    grdZahlungsplan->SetRowSelect(true);
    grdZahlungsplan->SetAdjustColumnsOnResize(false);
    grdZahlungsplan->SetDataSource(m_planSource);
    planLayout->addWidget(grdZahlungsplan);
    // Stretch factor 1 gives the plan box all extra height when the dialog is resized, while the
    // figures box keeps its size.
    layout->addWidget(planBox, 1);
    resize(440, 480);
}

TFrmVxPersRentenlueckeZahlungsplan::~TFrmVxPersRentenlueckeZahlungsplan() = default;

void TFrmVxPersRentenlueckeZahlungsplan::SetData(const RPersRenteZhlg &phase, CDbTable *plan)
{
    txtDatumVon->setText(DateText(phase.DateFrom));
    txtDatumBis->setText(DateText(phase.DateTo));
    txtKapitalEinsatz->setText(MoneyText(phase.CapAvg));
    txtZinssatz->setText(RateText(phase.Rate));
    txtZinsen->setText(MoneyText(phase.Interest));
    txtKapitalNeu->setText(MoneyText(phase.Cap));

    // The source is bound before the columns are added. The plan table stays the caller's, and a
    // null plan is passed on as it is.
    m_planSource->SetDataSet(plan);
    using Calc = VxPersRentenberechnung;
    struct Column
    {
        const QString &field;
        const char *title;
        int width;
    };
    // Each column refers to one of the calculation's static plan field names; widths are in
    // pixels, in the same order as the columns are added.
    const Column columns[] = {{Calc::PlanDatum, "Datum", 60},
                              {Calc::PlanBetDesc, "Bezeichnung", 96},
                              {Calc::PlanBetrag, "Betrag", 85},
                              {Calc::PlanZinssatz, "Zinssatz", 73},
                              {Calc::PlanZins, "Zins", 77}};
    // Clearing first means a second SetData call replaces the columns instead of appending five
    // more. The index follows AddColumn's order, so each width lands on the column just added.
    grdZahlungsplan->ClearColumns();
    int index = 0;
    for (const Column &column : columns) {
        grdZahlungsplan->AddColumn(column.field, QString::fromUtf8(column.title), true);
        grdZahlungsplan->setColumnWidth(index++, column.width);
    }
    // Only an open, non-empty plan is moved to its first row; a null or closed plan is left as it
    // is.
    if (plan && plan->Active() && !plan->IsEmpty())
        plan->First();
}

QString TFrmVxPersRentenlueckeZahlungsplan::MoneyText(double value)
{
    // The value is rounded to two decimals before formatting, e.g. 1234.567 becomes 1234.57. The
    // pattern groups thousands and always shows two decimals.
    return CField::FormatNumber(Var::fromMoney(RoundToMoney(value, 2)), QStringLiteral("#,##0.00"));
}

QString TFrmVxPersRentenlueckeZahlungsplan::RateText(double value)
{
    // Rounds through PensionGap::RoundRate, then shows at least one integer digit and exactly four
    // decimals, e.g. 2.5 as 2,5000.
    return CField::FormatNumber(Var::fromMoney(PensionGap::RoundRate(value)),
                                QStringLiteral("#0.0000"));
}
