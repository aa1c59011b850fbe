/*
 * Builds the form for user-defined menu entries: a read-only grid and detail edits, all bound to
 * one CDataSource over a VxBenutzerMenue table. A check box and a path button write to the table
 * by hand. The check box has no binding, so ShowIstAllg sets it from MenuIstAllg, with its signals
 * blocked, whenever the source reports a new record, data or state. An inserted row gets its id
 * from GetNextNumber and MenuIstAllg 0. Before posting, the path goes through CheckKeptFilePath,
 * and so does a file picked with the button before it is stored.
 */
#include "TFrmVxBenutzerMenue.h"

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "app/CAuthRights.h"
#include "persons/VxDomainSupport.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"
#include "users/UserMenuSchema.h"
#include "users/VxBenutzerMenue.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace UserMenuSchema;

TFrmVxBenutzerMenue::TFrmVxBenutzerMenue(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxBenutzerMenue"));
    setWindowTitle(QStringLiteral("Benutzerdefiniertes Menü"));
    resize(560, 460);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    // The default chooser opens the file dialog in the export folder; SetFileChooser replaces it.
    m_fileChooser = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Datei auswählen"),
                                            GetExportDialogFolder());
    };

    m_table = new VxBenutzerMenue(this);
    m_source = new CDataSource(m_table, this);

    auto *layout = new QVBoxLayout(this);
    auto *overview = new QGroupBox(QStringLiteral(" Übersicht"), this);
    overview->setObjectName(QStringLiteral("pnlOverview"));
    auto *overviewLayout = new QVBoxLayout(overview);
    grdOverview = new CDbGrid(overview);
    grdOverview->setObjectName(QStringLiteral("grdOverview"));
    grdOverview->SetDataSource(m_source);
    grdOverview->SetReadOnly(true);
    grdOverview->SetDBActionAutoPopup(false);
    grdOverview->SetAdjustColumnsOnResize(true);
    overviewLayout->addWidget(grdOverview);
    layout->addWidget(overview, 1);

    auto *detail = new QGroupBox(QStringLiteral(" Detailansicht"), this);
    detail->setObjectName(QStringLiteral("pnlDetail"));
    auto *form = new QFormLayout(detail);
    auto edit = [this, detail](const char *name, const QString &field) {
        auto *control = new CDbEdit(detail);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(m_source);
        control->SetDataField(field);
        return control;
    };
    edtBez = edit("edtBez", MenuBez);
    edtHost = edit("edtHost", MenuHost);
    edtHost->setReadOnly(true);
    edtHost->setFocusPolicy(Qt::NoFocus);
    edtPfad = edit("edtPfad", MenuPfad);
    btnPfad = new QToolButton(detail);
    btnPfad->setObjectName(QStringLiteral("btnPfad"));
    btnPfad->setText(QStringLiteral("..."));
    btnPfad->setToolTip(QStringLiteral("Datei auswählen"));
    connect(btnPfad, &QToolButton::clicked, this, &TFrmVxBenutzerMenue::btnPfadClick);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edtPfad, 1);
    pathRow->addWidget(btnPfad);
    chkIstAllg = new QCheckBox(QStringLiteral("Rechnerunabhängig"), detail);
    chkIstAllg->setObjectName(QStringLiteral("chkIstAllg"));
    connect(chkIstAllg, &QCheckBox::clicked, this, &TFrmVxBenutzerMenue::chkIstAllgClick);
    edtParam = edit("edtParam", MenuParam);
    form->addRow(QStringLiteral("Bezeichnung:"), edtBez);
    form->addRow(QStringLiteral("Rechnername:"), edtHost);
    form->addRow(QStringLiteral("Pfad/URL:"), pathRow);
    form->addRow(QString(), chkIstAllg);
    form->addRow(QStringLiteral("Parameter:"), edtParam);
    layout->addWidget(detail);

    connect(m_source, &CDataSource::recordChanged, this, &TFrmVxBenutzerMenue::ShowIstAllg);
    connect(m_source, &CDataSource::dataChanged, this, &TFrmVxBenutzerMenue::ShowIstAllg);
    connect(m_source, &CDataSource::stateChanged, this, &TFrmVxBenutzerMenue::ShowIstAllg);

    // With the table open, the first ShowIstAllg reads the current record's flag; on an inactive
    // table it finds no field and shows the box unchecked.
    m_table->Reopen();
    SetDataSource(m_source);
    ShowIstAllg();
}

bool TFrmVxBenutzerMenue::Editing() const
{
    return m_table->State() == CDataSetState::Edit || m_table->State() == CDataSetState::Insert;
}

void TFrmVxBenutzerMenue::ShowIstAllg()
{
    // The box is checked only for a non-null value of exactly 1; null, 0 or any other number
    // leaves it unchecked.
    const CField *field = m_table->Active() ? m_table->FindField(MenuIstAllg) : nullptr;
    const QSignalBlocker block(chkIstAllg);
    chkIstAllg->setChecked(field && !field->IsNull() && field->AsInteger() == 1);
}

void TFrmVxBenutzerMenue::RightsApplied(bool applied)
{
    TFrmBase::RightsApplied(applied);
    // Whatever the base class did with the rights, the box is enabled only when
    // VxBenutzerMenue::MayDefineForAllComputers allows it.
    chkIstAllg->setEnabled(VxBenutzerMenue::MayDefineForAllComputers());
}

void TFrmVxBenutzerMenue::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    // Other data sets of the form get only the base handling.
    if (&dataSet != m_table)
        return;
    // A new entry starts with the next number for MenuTable as its id and with MenuIstAllg 0, so
    // it is tied to this computer until the box is checked.
    m_table->FieldByName(MenuId).SetValue(GetNextNumber(MenuTable, false));
    m_table->FieldByName(MenuIstAllg).SetValue(0);
}

void TFrmVxBenutzerMenue::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    if (&dataSet != m_table)
        return;
    const CField &path = m_table->FieldByName(MenuPfad);
    // A null path skips the check.
    if (!path.IsNull())
        CheckKeptFilePath(path.AsString());
}

void TFrmVxBenutzerMenue::chkIstAllgClick()
{
    // Outside Edit and Insert the click is undone by showing the stored value again, so the box
    // never differs from the record.
    if (!Editing()) {
        ShowIstAllg();
        return;
    }
    const bool checked = chkIstAllg->isChecked();
    // When RunGuarded reports a failure, for example the table refusing 1 from a user without the
    // right, the box falls back to the stored value.
    if (!RunGuarded(
            this, [this, checked] { m_table->FieldByName(MenuIstAllg).SetValue(checked ? 1 : 0); }))
        ShowIstAllg();
}

void TFrmVxBenutzerMenue::btnPfadClick()
{
    // Does nothing outside editing or without a chooser; an empty result, as from a cancelled
    // dialog, stores nothing.
    if (!Editing() || !m_fileChooser)
        return;
    const QString file = m_fileChooser(this);
    if (!file.isEmpty())
        RunGuarded(this, [this, &file] {
            // The file is checked before it is written, so a refused file leaves MenuPfad as it
            // was.
            CheckKeptFilePath(file);
            m_table->FieldByName(MenuPfad).SetValue(file);
        });
}
