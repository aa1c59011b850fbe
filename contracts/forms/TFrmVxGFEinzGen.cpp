/*
 * Builds a modal dialog that collects the inputs for generating payment instalments: start date,
 * interval, number of instalments and a percentage value. The controls bind to srcEinzahlungen,
 * which is created without a data set. A caller builds the in-memory table with CreatePaymentTable
 * and hands it in through SetPaymentTable. The interval lookup box lists the rows of the interval
 * table.
 */
#include "contracts/forms/TFrmVxGFEinzGen.h"

#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "persons/MasterDataSchema.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace MasterDataSchema;

TFrmVxGFEinzGen::TFrmVxGFEinzGen(QWidget *owner) : TFrmModalDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxGFEinzGen"));
    setWindowTitle(QStringLiteral("Einzahlungsraten generieren"));
    // CustomizeWindowHint with only the title, system menu and close hints leaves the dialog
    // without minimize and maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    resize(340, 200);

    m_intervals = CDbTable::CreateForTable(IntervallTable, false, false).release();
    m_intervals->setParent(this);
    m_intervals->SelectAllColumns();
    // Ordering by IntervallAnzMon lists the intervals by their number of months rather than by
    // their names.
    m_intervals->Stmt()->AddSort(IntervallAnzMon);
    srcIntervall = new CDataSource(m_intervals, this);
    srcIntervall->setObjectName(QStringLiteral("srcIntervall"));
    srcEinzahlungen = new CDataSource(this);
    srcEinzahlungen->setObjectName(QStringLiteral("srcEinzahlungen"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto edit = [this](const char *name, const QString &field) {
        auto *control = new CDbEdit(this);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcEinzahlungen);
        control->SetDataField(field);
        return control;
    };
    txtDatumAb = edit("txtDatumAb", DatumAb);
    cboIntervall = new CDbLookupComboBox(this);
    cboIntervall->setObjectName(QStringLiteral("cboIntervall"));
    cboIntervall->SetDataSource(srcEinzahlungen);
    cboIntervall->SetDataField(Intervall);
    cboIntervall->SetListSource(srcIntervall);
    cboIntervall->SetKeyField(IntervallId);
    cboIntervall->SetListField(IntervallBez);
    txtAnzRaten = edit("txtAnzRaten", AnzRaten);
    txtWert = edit("txtWert", Wert);
    auto *value = new QWidget(this);
    auto *valueRow = new QHBoxLayout(value);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->addWidget(txtWert, 1);
    valueRow->addWidget(new QLabel(QStringLiteral("%"), value));
    form->addRow(QStringLiteral("Datum ab:"), txtDatumAb);
    form->addRow(QStringLiteral("Intervall:"), cboIntervall);
    form->addRow(QStringLiteral("Anzahl Raten:"), txtAnzRaten);
    form->addRow(QStringLiteral("Wert:"), value);
    layout->addLayout(form);
    AddButtons(layout);

    m_intervals->Reopen();
}

TFrmVxGFEinzGen::~TFrmVxGFEinzGen() = default;

// The returned table belongs to the caller. Its column names are the DataField names of the
// dialog's controls, which is how the edits and the box find their fields once the table is set.
std::unique_ptr<CDbTable> TFrmVxGFEinzGen::CreatePaymentTable()
{
    auto table = std::make_unique<CDbTable>();
    table->AddColumn(DatumAb, CFieldType::Date);
    table->AddColumn(Intervall, CFieldType::Integer);
    table->AddColumn(Wert, CFieldType::Bcd, 7, 4);
    table->AddColumn(AnzRaten, CFieldType::Integer);
    // The data set is created from the columns added above, so every column must be added before
    // this call.
    table->CreateDataSetFromColumns();
    return table;
}

void TFrmVxGFEinzGen::SetPaymentTable(CDbTable *table)
{
    // Setting the table that is already bound does nothing, so the source is not rebound for no
    // reason.
    if (srcEinzahlungen->DataSet() == table)
        return;
    srcEinzahlungen->SetDataSet(table);
}

// The start date edit is the control reported as the dialog's first.
QWidget *TFrmVxGFEinzGen::FirstControl() const
{
    return txtDatumAb;
}
