/*
 * Edits evaluation folders and their pages in one form. The folder table's current record feeds
 * the name edit, and its related page table feeds the grid, whose type names are looked up in a
 * separately opened type table. The Before/After dataset hooks tie both tables into one client
 * transaction: BeforeEdit and BeforeInsert open it on the folder table, AfterEdit and AfterInsert
 * add the pages, AfterPost posts a pending page and commits, and AfterCancel rolls back. Folder
 * state changes switch the grid between read-only and auto-edit and gate the copy button. The
 * grid's "..." picks a page's content by its type.
 */
#include "evaluations/forms/TFrmVxAuswMappeDef.h"

#include "CDataSource.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAuswMappen.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "persons/forms/TFrmVxParamAuswahl.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EvaluationKindsSchema;

namespace {

// Used for both the folder and the page table; query mode is checked separately by the caller
// where it matters.
bool isEditing(const CClientDataSet &table)
{
    return table.State() == CDataSetState::Edit || table.State() == CDataSetState::Insert;
}

// A field name the opened table lacks is skipped, so labelling cannot fail on an absent column.
void labelField(CClientDataSet &table, const QString &name, const QString &label)
{
    if (CField *field = table.FindField(name))
        field->SetDisplayLabel(label);
}

void hideField(CClientDataSet &table, const QString &name)
{
    if (CField *field = table.FindField(name))
        field->SetVisible(false);
}

} // namespace

TFrmVxAuswMappeDef::TFrmVxAuswMappeDef(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxAuswMappeDef"));
    setWindowTitle(QStringLiteral("Auswertungsmappen definieren"));
    SetOverviewWanted(true);
    SetOverviewColumns(MappeBez, QStringLiteral("Bezeichnung"));
    SetCaptionField(MappeBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // Opened once in full and kept for the pages' lookup column; the destructor frees it only
    // after the folders and pages are gone.
    m_types = CDbTable::CreateForTable(SeiteTypTable, false, false);
    m_types->SelectAllColumns();
    m_types->Reopen();
    // Rows come through the data tool bar's search or a caller that restricts and reopens.
    m_folders = new VxPersAuswMappe(this);
    m_folders->LoadFieldDefs();
    // The page table belongs to the folder object; the form holds it only as a pointer and never
    // deletes it itself.
    m_pages = m_folders->GetPages();
    // Adds the type name column SeiteTypBez, filled by matching the page's SeiteTypId against the
    // type table, 50 characters wide.
    m_pages->AddLookupColumn(SeiteTypBez, SeiteTypId, SeiteTypId, SeiteTypBez, CFieldType::Text,
                             m_types.get(), 50);
    // The sort goes on the statement before the field definitions load, so the grid lists pages by
    // page number.
    m_pages->Stmt()->AddSort(SeiteNr);
    m_pages->LoadFieldDefs();
    // Runs here for the first field set; AfterOpen repeats it on every later opening.
    labelPageColumns();

    srcVxAuswMappe = new CDataSource(m_folders, this);
    srcVxAuswMappe->setObjectName(QStringLiteral("srcVxAuswMappe"));
    srcVxAuswMappeSeite = new CDataSource(m_pages, this);
    srcVxAuswMappeSeite->setObjectName(QStringLiteral("srcVxAuswMappeSeite"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    txtBezeichnung = new CDbEdit(this);
    txtBezeichnung->setObjectName(QStringLiteral("txtBezeichnung"));
    txtBezeichnung->SetDataSource(srcVxAuswMappe);
    txtBezeichnung->SetDataField(MappeBez);
    form->addRow(QStringLiteral("Bezeichnung:"), txtBezeichnung);
    top->addLayout(form, 1);
    cmdCopy = new QPushButton(QStringLiteral("Kopieren"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setToolTip(QStringLiteral("Mappe kopieren"));
    top->addWidget(cmdCopy);
    layout->addLayout(top);
    auto *caption = new QLabel(QStringLiteral(" Definition der Seiten"), this);
    caption->setObjectName(QStringLiteral("pnlSeiten"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    grdBelegung = new CDbGrid(this);
    grdBelegung->setObjectName(QStringLiteral("grdBelegung"));
    grdBelegung->SetDataSource(srcVxAuswMappeSeite);
    grdBelegung->SetDBActionAutoPopup(true);
    grdBelegung->SetAdjustColumnsOnResize(true);
    // The form keeps its size: a long path is cut, and "Typ" stays in view beside it.
    grdBelegung->SetColumnsWithinWidth(true);
    // The "..." shows only in the page value column and only while the grid takes input.
    grdBelegung->SetEditButtonRule([this](int column) {
        return !grdBelegung->ReadOnly() && grdBelegung->ColumnFieldName(column) == SeiteWert;
    });
    layout->addWidget(grdBelegung, 1);

    dlgSearchFile = new QFileDialog(this, QStringLiteral("PDF-Datei auswählen"));
    dlgSearchFile->setObjectName(QStringLiteral("dlgSearchFile"));
    dlgSearchFile->setFileMode(QFileDialog::ExistingFile);
    dlgSearchFile->setAcceptMode(QFileDialog::AcceptOpen);
    dlgSearchFile->setDirectory(GetExportDialogFolder());
    dlgSearchFile->setNameFilter(FileFilter);

    connect(srcVxAuswMappe, &CDataSource::stateChanged, this,
            [this] { srcVxAuswMappeStateChange(); });
    connect(srcVxAuswMappe, &CDataSource::dataChanged, this,
            [this] { srcVxAuswMappeDataChange(); });
    connect(grdBelegung, &CDbGrid::editButtonClick, this, [this](int column) {
        RunGuarded(this, [this, column] { grdBelegungEditButtonClick(column); });
    });
    connect(cmdCopy, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdCopyClick(); }); });

    SetDataSource(srcVxAuswMappe);
    AttachDataSource(srcVxAuswMappeSeite);
    // Called once by hand so the grid's read-only flag and the copy button match the starting
    // state before any state signal arrives.
    srcVxAuswMappeStateChange();
    resize(480, 400);
    setFixedSize(size());
}

TFrmVxAuswMappeDef::~TFrmVxAuswMappeDef()
{
    // The data sources let go of the tables before those are deleted, so no bound control is left
    // pointing at a freed table.
    srcVxAuswMappeSeite->SetDataSet(nullptr);
    srcVxAuswMappe->SetDataSet(nullptr);
    // The pages' type names look into the type table: the folders (with their pages) go first.
    delete m_folders;
    m_folders = nullptr;
    m_pages = nullptr;
    m_types.reset();
}

// Every opening of the page table makes its fields anew (a copied folder, a folder the
// generation form chose): the grid's titles and hidden keys are set again each time.
void TFrmVxAuswMappeDef::labelPageColumns()
{
    for (const QString &key : {SeiteId, SeiteMappeId, SeiteTypId})
        hideField(*m_pages, key);
    labelField(*m_pages, SeiteNr, QStringLiteral("Seite"));
    labelField(*m_pages, SeiteTypBez, QStringLiteral("Typ"));
    labelField(*m_pages, SeiteWert, QStringLiteral("Inhalt"));
    labelField(*m_pages, SeiteBez, QStringLiteral("Beschreibung"));
}

bool TFrmVxAuswMappeDef::folderEditing() const
{
    return isEditing(*m_folders);
}

void TFrmVxAuswMappeDef::srcVxAuswMappeStateChange()
{
    // Read-only unless the folder is in Edit or Insert and not in query mode; while browsing,
    // readOnly is true and auto-edit is off.
    const bool readOnly = !folderEditing() || m_folders->QueryMode();
    grdBelegung->SetReadOnly(readOnly);
    srcVxAuswMappeSeite->SetAutoEdit(!readOnly);
    // Copying works only from a posted folder: the button is off while editing and when the folder
    // table is closed or empty.
    cmdCopy->setEnabled(!folderEditing() && m_folders->Active() && !m_folders->IsEmpty());
    grdBelegung->UpdateEditButton();
}

void TFrmVxAuswMappeDef::srcVxAuswMappeDataChange()
{
    // While editing, the state handler keeps the button off, so data changes only refresh it while
    // browsing.
    if (!folderEditing())
        cmdCopy->setEnabled(m_folders->Active() && !m_folders->IsEmpty());
}

void TFrmVxAuswMappeDef::grdBelegungEditButtonClick(int column)
{
    if (grdBelegung->ReadOnly() || grdBelegung->ColumnFieldName(column) != SeiteWert)
        return;
    // The page row must be in edit or insert so the chosen value can be written with SetValue; an
    // empty grid gets its first page appended.
    if (!isEditing(*m_pages)) {
        if (m_pages->IsEmpty())
            m_pages->Append();
        else
            m_pages->Edit();
    }
    // Dispatches on the page's type id; a positive id other than the two handled ones does
    // nothing, and 0 or below shows the "type first" hint.
    switch (m_pages->GetTypeId()) {
    case PageType::Evaluation:
        chooseEvaluation();
        break;
    case PageType::PdfFile:
        chooseFile();
        break;
    default:
        if (m_pages->GetTypeId() <= 0)
            QMessageBox::information(this, QGuiApplication::applicationDisplayName(), TypeFirstText,
                                     QMessageBox::Ok);
        break;
    }
}

void TFrmVxAuswMappeDef::chooseEvaluation()
{
    // A fresh kinds table for each pick; its key and internal columns are hidden so the picker
    // shows only the name under KindLabel.
    auto kinds = CDbTable::CreateForTable(AuswArtTable, false, false);
    kinds->SelectAllColumns(false);
    kinds->Reopen();
    for (const QString &name : {AuswArtId, AuswArtClsName, AuswArtPersSpezifisch, AuswArtDef})
        hideField(*kinds, name);
    labelField(*kinds, AuswArtBez, KindLabel);

    // The picker's parent is the main form, or this form's own top window when there is none.
    QWidget *main = MainForm() ? MainForm() : window();
    auto *picker = new TFrmVxParamAuswahl(main);
    // The picker goes before the table it shows, whatever happens meanwhile; the main window
    // comes to the front again.
    const std::unique_ptr<TFrmVxParamAuswahl, void (*)(TFrmVxParamAuswahl *)> owned(
        picker, [](TFrmVxParamAuswahl *form) {
            // The deleter runs before kinds is destroyed, since kinds was declared first, so the
            // picker's source is detached while the table still exists; deleteLater defers the
            // widget's deletion.
            form->srcPrmAuswahl->SetDataSet(nullptr);
            form->hide();
            form->deleteLater();
            if (QWidget *front = TFrmBase::MainForm()) {
                front->raise();
                front->activateWindow();
            }
        });
    picker->srcPrmAuswahl->SetDataSet(kinds.get());
    // Over the page grid.
    picker->move(grdBelegung->mapToGlobal(QPoint(0, 0)));
    // On acceptance the picker's current kinds row supplies the id, written as text into the page
    // value; a cancel or an empty kinds table leaves the value unchanged.
    if (picker->Execute() == TFrmVxParamAuswahl::Accepted && !kinds->IsEmpty())
        m_pages->SetValue(QString::number(FieldInt(*kinds, AuswArtId)));
}

void TFrmVxAuswMappeDef::chooseFile()
{
    if (dlgSearchFile->exec() != QDialog::Accepted)
        return;
    const QStringList files = dlgSearchFile->selectedFiles();
    // Only a non-empty first path is taken; with ExistingFile mode there is at most one.
    if (!files.isEmpty() && !files.first().isEmpty())
        m_pages->SetValue(files.first());
}

void TFrmVxAuswMappeDef::cmdCopyClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every exit from the method, including an exception thrown
    // by the copy.
    const auto restore = MakeCleanupGuard([] { QApplication::restoreOverrideCursor(); });
    // The current record number is read before cloning and set on the folder clone when it
    // differs; a number below 1 is left alone.
    const int recNo = m_folders->RecNo();
    std::unique_ptr<CDbTable> folderCopy = CDbTable::CloneTable(*m_folders, true, false);
    std::unique_ptr<CDbTable> pageCopy = CDbTable::CloneTable(*m_pages, true, false);
    // The clones are freed in reverse order of creation, pages first, on every exit.
    const auto free = MakeCleanupGuard([&] {
        FreeDbTable(pageCopy);
        FreeDbTable(folderCopy);
    });
    if (recNo >= 1 && folderCopy->RecNo() != recNo)
        folderCopy->SetRecNo(recNo);
    m_folders->CopyFolder(folderCopy.get());
    // The pages join the new folder's transaction and take its id as they are inserted.
    m_folders->Edit();
    // Each copied page passes through AfterInsert, which stamps it with the current folder's id.
    m_pages->CopyPages(pageCopy.get(), true, 0);
    m_pages->First();
    // Posting the folder triggers AfterPost, which posts the last pending page and commits folder
    // and pages together.
    m_folders->Post();
}

void TFrmVxAuswMappeDef::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // Only a cancel on the folder rolls back; cancelling a single page row leaves the transaction
    // open.
    if (&dataSet == m_folders && m_folders->InTransaction())
        m_folders->RollbackTransaction();
}

void TFrmVxAuswMappeDef::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    // The pages join the folder's open transaction, so page changes commit or roll back with the
    // folder.
    if (&dataSet == m_folders && m_folders->InTransaction())
        m_folders->AddToTransaction(m_pages);
}

void TFrmVxAuswMappeDef::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_folders && m_folders->InTransaction())
        m_folders->AddToTransaction(m_pages);
    else if (&dataSet == m_pages) {
        // Every new page takes the id of the folder the form currently stands on.
        m_pages->SetFolderId(m_folders->GetId());
        // The grid's cursor goes to the new page, where the user types on; the view kept it on
        // the row it stood on, which the new one pushed down.
        const int row = grdBelegung->GridModel()->RowOfSource(m_pages->InsertRow());
        const QModelIndex current = grdBelegung->currentIndex();
        // The cursor moves only when it is elsewhere, keeping its column, or using column 0 when
        // no cell is current.
        if (row >= 0 && (!current.isValid() || current.row() != row))
            grdBelegung->setCurrentIndex(
                grdBelegung->model()->index(row, current.isValid() ? current.column() : 0));
    }
}

void TFrmVxAuswMappeDef::AfterOpen(CClientDataSet &dataSet)
{
    TFrmBase::AfterOpen(dataSet);
    if (&dataSet == m_pages)
        labelPageColumns();
}

void TFrmVxAuswMappeDef::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet != m_folders || !m_folders->InTransaction())
        return;
    // A page still being edited is posted first so its change is part of the commit.
    if (isEditing(*m_pages))
        m_pages->Post();
    m_folders->CommitPostedRecord();
}

void TFrmVxAuswMappeDef::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    // A transaction is opened only if none is running; an Edit while one is already open, as in a
    // copy, reuses it.
    if (&dataSet == m_folders && !m_folders->InTransaction())
        m_folders->StartTransaction();
}

void TFrmVxAuswMappeDef::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    if (&dataSet == m_folders && !m_folders->InTransaction())
        m_folders->StartTransaction();
}
