/*
 * Builds the modal dialog that collects one payout plan: start and end date, interval, amount,
 * taxable amount and the half-income flag. All six controls are bound to srcPersVersZahlungsplan,
 * which has no data set until the caller passes one through SetPayoutTable. CreatePayoutTable
 * builds a matching in-memory table with exactly those six columns. The interval combo box takes
 * its choices from a second source over the interval table, which is sorted by months and read at
 * the end of the constructor. A caller creates the table, binds it, appends a row and then runs
 * the dialog, so the controls edit that single row.
 */
#include "contracts/forms/TFrmVxPersVersZahlungplanGen.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "persons/MasterDataSchema.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QFormLayout>
#include <QVBoxLayout>

using namespace MasterDataSchema;

TFrmVxPersVersZahlungplanGen::TFrmVxPersVersZahlungplanGen(QWidget *owner) : TFrmModalDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxPersVersZahlungplanGen"));
    setWindowTitle(QStringLiteral("Auszahlungsplan generieren"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    resize(380, 240);

    // The table is taken out of its unique_ptr and made a child of the dialog, so Qt deletes it
    // together with the dialog.
    m_intervals = CDbTable::CreateForTable(IntervallTable, false, false).release();
    m_intervals->setParent(this);
    m_intervals->SelectAllColumns();
    m_intervals->Stmt()->AddSort(IntervallAnzMon);
    srcIntervall = new CDataSource(m_intervals, this);
    srcIntervall->setObjectName(QStringLiteral("srcIntervall"));
    // This source starts without a data set, so the bound controls show nothing until
    // SetPayoutTable supplies the caller's table.
    srcPersVersZahlungsplan = new CDataSource(this);
    srcPersVersZahlungsplan->setObjectName(QStringLiteral("srcPersVersZahlungsplan"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Helper that creates an edit control bound to one column of the payout table under the given
    // object name.
    const auto edit = [this](const char *name, const QString &field) {
        auto *control = new CDbEdit(this);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersVersZahlungsplan);
        control->SetDataField(field);
        return control;
    };
    txtDatumVon = edit("txtDatumVon", DatumVon);
    txtDatumBis = edit("txtDatumBis", DatumBis);
    cboIntervall = new CDbLookupComboBox(this);
    cboIntervall->setObjectName(QStringLiteral("cboIntervall"));
    cboIntervall->SetDataSource(srcPersVersZahlungsplan);
    cboIntervall->SetDataField(Intervall);
    // The box stores the chosen row's IntervallId in the Intervall column and shows its
    // IntervallBez.
    cboIntervall->SetListSource(srcIntervall);
    cboIntervall->SetKeyField(IntervallId);
    cboIntervall->SetListField(IntervallBez);
    txtBetrag = edit("txtBetrag", Betrag);
    txtSteuerbetrag = edit("txtSteuerbetrag", Steuerbetrag);
    chkHalbeinkuenfte =
        new CDbCheckBox(QStringLiteral("Voraussetzungen für Halbeinkünfteverfahren erfüllt"), this);
    chkHalbeinkuenfte->setObjectName(QStringLiteral("chkHalbeinkuenfte"));
    chkHalbeinkuenfte->SetDataSource(srcPersVersZahlungsplan);
    chkHalbeinkuenfte->SetDataField(Halbeinkuenfte);
    form->addRow(QStringLiteral("Datum von:"), txtDatumVon);
    form->addRow(QStringLiteral("bis:"), txtDatumBis);
    form->addRow(QStringLiteral("Intervall:"), cboIntervall);
    form->addRow(QStringLiteral("Betrag:"), txtBetrag);
    form->addRow(QStringLiteral("Steuerbetrag:"), txtSteuerbetrag);
    form->addRow(QString(), chkHalbeinkuenfte);
    layout->addLayout(form);
    AddButtons(layout);

    // The interval list is read last, once the list source and the combo box are wired to it.
    m_intervals->Reopen();
}

TFrmVxPersVersZahlungplanGen::~TFrmVxPersVersZahlungplanGen() = default;

std::unique_ptr<CDbTable> TFrmVxPersVersZahlungplanGen::CreatePayoutTable()
{
    auto table = std::make_unique<CDbTable>();
    table->AddColumn(DatumVon, CFieldType::Date);
    table->AddColumn(DatumBis, CFieldType::Date);
    table->AddColumn(Intervall, CFieldType::Integer);
    // Both money columns use BCD with 18 digits and 2 decimal places.
    table->AddColumn(Betrag, CFieldType::Bcd, 18, 2);
    table->AddColumn(Steuerbetrag, CFieldType::Bcd, 18, 2);
    table->AddColumn(Halbeinkuenfte, CFieldType::Integer);
    // The data set is created from the declared columns and holds no row yet; the caller must
    // Append before the controls can edit.
    table->CreateDataSetFromColumns();
    return table;
}

void TFrmVxPersVersZahlungplanGen::SetPayoutTable(CDbTable *table)
{
    // Binding the table that is already bound does nothing.
    if (srcPersVersZahlungsplan->DataSet() == table)
        return;
    srcPersVersZahlungsplan->SetDataSet(table);
}

QWidget *TFrmVxPersVersZahlungplanGen::FirstControl() const
{
    // The start date gets the focus when the dialog opens.
    return txtDatumVon;
}
