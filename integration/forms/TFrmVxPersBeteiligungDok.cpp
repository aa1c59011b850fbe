/*
 * Backs the "Dokumente" form with a person table reduced to id, name, first name, title and
 * salutation and sorted by the concatenated name, and a document table whose lookup column
 * "Person" resolves each document's person id through that table. Three data sources (persons,
 * documents, document content) feed the grid, the detail editors and the person combo box.
 * BeforeOpen ties the documents to the person list's conditions, and AfterInsert fills a new
 * document's person and contract. Files reach the document being edited through SetDocumentFile,
 * the folder import or the scanner's three handlers. Every dialog can be swapped through the
 * shared slot that SetDialogs replaces.
 */
#include "integration/forms/TFrmVxPersBeteiligungDok.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDocumentLauncher.h"
#include "CField.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "Scanner.h"
#include "TFrmDirectoryChooser.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxPersBeteiligungDok.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/RecordPersonLink.h"
#include "sql/CStmt.h"
#include "support/TextUtils.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

using namespace IntegrationSchema;

namespace {

// The name of the lookup column added in the constructor; the grid shows it and the form uses it
// as its caption field.
const QString DocPerson = QStringLiteral("Person");
const QString &DocPersonId = PersonsSchema::PersonId;

// One function-local static, so every instance of the form shares the same replacements; empty
// functions fall back to the standard dialogs.
TFrmVxPersBeteiligungDok::Dialogs &docDialogSlot()
{
    static TFrmVxPersBeteiligungDok::Dialogs dialogs;
    return dialogs;
}

void docInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), text,
                             QMessageBox::Ok);
}

// 0 both when the column is missing and when it is null, so a caller cannot tell a null value from
// a stored 0.
int documentInt(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// True only for an open, non-empty table positioned on a record from 1 to RecordCount; a record
// number of 0 counts as no row.
bool docHasRow(const CClientDataSet &table)
{
    return table.Active() && !table.IsEmpty() && table.RecNo() > 0 &&
           table.RecNo() <= table.RecordCount();
}

// Qt's filter notation of a "description|pattern|..." filter.
QString docQtFilter(const QString &filter)
{
    // Pairs are read two at a time, so a trailing description without a pattern is dropped;
    // "TIFF|*.tif|Bitmap|*.bmp" becomes "TIFF (*.tif);;Bitmap (*.bmp)".
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts.at(i), parts.at(i + 1));
    return entries.join(QStringLiteral(";;"));
}

} // namespace

// Returns the previous set, so a test can put it back by passing the returned value to a second
// call.
TFrmVxPersBeteiligungDok::Dialogs TFrmVxPersBeteiligungDok::SetDialogs(Dialogs dialogs)
{
    return std::exchange(docDialogSlot(), std::move(dialogs));
}

TFrmVxPersBeteiligungDok::TFrmVxPersBeteiligungDok(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersBeteiligungDok"));
    setWindowTitle(QStringLiteral("Dokumente"));
    resize(760, 520);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    SetCaptionField(DocPerson);
    // Both parameters are read once here; a later change takes effect only in a newly created
    // form.
    m_keepInDatabase = GetParamBool(QStringLiteral("PrmDokInDB"), false);
    m_showScanSettings = GetParamBool(QStringLiteral("PrmDokShowScanProp"), false);
    m_formats = ScanFileFormats();

    m_person = std::make_unique<VxPerson>();
    // The column list must be cut down before LoadFieldDefs, which reads the field definitions of
    // the reduced statement.
    KeepOnlyColumns(*m_person->Stmt(),
                    {DocPersonId, PersonsSchema::PersonName, PersonsSchema::PersonVorname,
                     PersonsSchema::PersonTitelId, PersonsSchema::PersonAnredeId});
    m_person->LoadFieldDefs();
    m_person->Reopen();
    m_person->SortBy(VxPerson::ConcatedName);
    m_person->First();

    // Field definitions only: the rows come with a search or an opener's restriction.
    m_documents = std::make_unique<VxPersBeteiligungDok>();
    // The lookup refers to m_person, which must therefore outlive m_documents; the destructor
    // resets them in that order.
    m_documents->AddLookupColumn(DocPerson, BetDokPersId, DocPersonId, VxPerson::ConcatedName,
                                 CFieldType::Text, m_person.get(), 105);
    m_documents->LoadFieldDefs();

    srcPerson = new CDataSource(m_person.get(), this);
    srcPerson->setObjectName(QStringLiteral("srcPerson"));
    srcBetDok = new CDataSource(m_documents.get(), this);
    srcBetDok->setObjectName(QStringLiteral("srcBetDok"));
    srcBetDokDatei = new CDataSource(m_documents->Content(), this);
    srcBetDokDatei->setObjectName(QStringLiteral("srcBetDokDatei"));
    // No data source starts editing on its own; edits begin only through explicit edit or insert
    // actions.
    for (CDataSource *source : {srcPerson, srcBetDok, srcBetDokDatei})
        source->SetAutoEdit(false);

    BuildLayout();
    // Keeps the "Scannen" button in step with the document table's edit state; the call after it
    // sets the initial state, since no state change has happened yet.
    connect(srcBetDok, &CDataSource::stateChanged, this,
            &TFrmVxPersBeteiligungDok::UpdateScanButton);
    SetDataSource(srcBetDok);
    AttachDataSource(srcBetDokDatei);
    UpdateScanButton();
}

// The data sources are children of the form and are deleted only after this body, so they are
// detached first and never point at the tables reset below.
TFrmVxPersBeteiligungDok::~TFrmVxPersBeteiligungDok()
{
    for (CDataSource *source : {srcPerson, srcBetDok, srcBetDokDatei})
        if (source)
            source->SetDataSet(nullptr);
    m_documents.reset();
    m_person.reset();
}

void TFrmVxPersBeteiligungDok::BuildLayout()
{
    auto *layout = new QHBoxLayout(this);
    sbrAktionen = new CSideBar(this);
    sbrAktionen->setObjectName(QStringLiteral("sbrAktionen"));
    const int group = sbrAktionen->AddGroup(QStringLiteral("Aktionen / Links"));
    // The action id becomes the item's data, which sbrAktionenItemClick reads back and passes to
    // RunAction.
    sbrAktionen->AddItem(group, QStringLiteral("Person"), ActPerson);
    sbrAktionen->AddItem(group, QStringLiteral("Ordner importieren"), ActImportFolder);
    ConnectSideBar(sbrAktionen, [this](const CSideBarItem &item) { sbrAktionenItemClick(item); });
    layout->addWidget(sbrAktionen);

    auto *right = new QVBoxLayout;
    right->addWidget(new CCaptionPanel(QStringLiteral(" Übersicht"), this));
    grdBetDokUebersicht = new CDbGrid(this);
    grdBetDokUebersicht->setObjectName(QStringLiteral("grdBetDokUebersicht"));
    grdBetDokUebersicht->SetDataSource(srcBetDok);
    grdBetDokUebersicht->SetReadOnly(true);
    grdBetDokUebersicht->SetRowSelect(true);
    grdBetDokUebersicht->AddColumn(BetDokDatum, QStringLiteral("Datum"));
    grdBetDokUebersicht->AddColumn(DocPerson, QStringLiteral("Person"), 160);
    grdBetDokUebersicht->AddColumn(BetDokBez, QStringLiteral("Bezeichnung"), 260);
    connect(grdBetDokUebersicht->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                RunGuarded(this, [this, column] {
                    const QString field = grdBetDokUebersicht->GridModel()->ColumnFieldName(column);
                    if (!field.isEmpty() && m_documents->Active())
                        m_documents->SortBy(field);
                });
            });
    connect(grdBetDokUebersicht, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded(this, [this] { OpenCurrentDocument(); }); });
    right->addWidget(grdBetDokUebersicht, 1);

    right->addWidget(new CCaptionPanel(QStringLiteral(" Details"), this));
    auto *details = new QFormLayout;
    cboPerson = new CDbLookupComboBox(this);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    cboPerson->SetDataSource(srcBetDok);
    cboPerson->SetDataField(BetDokPersId);
    cboPerson->SetListSource(srcPerson);
    cboPerson->SetKeyField(DocPersonId);
    cboPerson->SetListField(VxPerson::ConcatedName);
    // Creates a data-aware edit bound to srcBetDok and the given field.
    auto edit = [this](const char *name, const QString &field) {
        auto *control = new CDbEdit(this);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcBetDok);
        control->SetDataField(field);
        return control;
    };
    edtBezeichnung = edit("edtBezeichnung", BetDokBez);
    edtDatum = edit("edtDatum", BetDokDatum);
    edtPfad = edit("edtPfad", BetDokPfad);
    // The path is only set through SetDocumentFile, from "..." or the scanner, never typed.
    edtPfad->setReadOnly(true);
    cmdPfadSuche = new QPushButton(QStringLiteral("..."), this);
    cmdPfadSuche->setObjectName(QStringLiteral("cmdPfadSuche"));
    cmdPfadSuche->setToolTip(QStringLiteral("Pfad / Datei wählen"));
    cmdScanDok = new QPushButton(QStringLiteral("Scannen"), this);
    cmdScanDok->setObjectName(QStringLiteral("cmdScanDok"));
    cmdScanDok->setToolTip(QStringLiteral("Dokument scannen"));
    connect(cmdPfadSuche, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdPfadSucheClick(); }); });
    connect(cmdScanDok, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdScanDokClick(); }); });
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edtPfad, 1);
    pathRow->addWidget(cmdPfadSuche);
    pathRow->addWidget(cmdScanDok);
    memBemerkungen = new CDbMemo(this);
    memBemerkungen->setObjectName(QStringLiteral("memBemerkungen"));
    memBemerkungen->SetDataSource(srcBetDok);
    memBemerkungen->SetDataField(BetDokBmrkg);
    details->addRow(QStringLiteral("Person:"), cboPerson);
    details->addRow(QStringLiteral("Bezeichnung:"), edtBezeichnung);
    details->addRow(QStringLiteral("Datum:"), edtDatum);
    details->addRow(QStringLiteral("Pfad / Datei:"), pathRow);
    details->addRow(QStringLiteral("Bemerkungen:"), memBemerkungen);
    right->addLayout(details);
    layout->addLayout(right, 1);
}

// --- state ------------------------------------------------------------------------------------

bool TFrmVxPersBeteiligungDok::DocumentEditing() const
{
    // Editing in query mode does not count, so a search mask neither enables scanning nor opens
    // the file chooser.
    return m_documents->IsEditing() && !m_documents->QueryMode();
}

bool TFrmVxPersBeteiligungDok::HasCurrentDocument() const
{
    return docHasRow(*m_documents);
}

void TFrmVxPersBeteiligungDok::UpdateScanButton()
{
    if (cmdScanDok)
        cmdScanDok->setEnabled(DocumentEditing());
}

void TFrmVxPersBeteiligungDok::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmBase::BeforeOpen(dataSet);
    // Only the document table is restricted, and only when the person statement carries
    // conditions; otherwise all documents load.
    if (&dataSet != m_documents.get() || !m_person->Stmt()->HasConditions())
        return;
    // Adds an exists condition named PersonRestriction linking the document's person id to the
    // person statement, so only documents of persons the person list selects are loaded.
    AddExistsRestriction(*m_documents->Stmt(), m_documents->TableAlias(), BetDokPersId,
                         *m_person->Stmt(), m_person->TableAlias(), DocPersonId, PersonRestriction);
}

void TFrmVxPersBeteiligungDok::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet != m_documents.get())
        return;
    // A new document takes the current person if there is one; BetTyp and BetId are set only when
    // positive, so 0 leaves those fields untouched.
    if (docHasRow(*m_person))
        m_documents->FieldByName(BetDokPersId).SetValue(m_person->GetId());
    if (m_betTyp > 0)
        m_documents->FieldByName(BetDokBetTyp).SetValue(m_betTyp);
    if (m_betId > 0)
        m_documents->FieldByName(BetDokBetId).SetValue(m_betId);
}

// --- side bar ---------------------------------------------------------------------------------

void TFrmVxPersBeteiligungDok::sbrAktionenItemClick(const CSideBarItem &item)
{
    // Items that are not valid or carry no data are ignored; the action itself runs guarded.
    if (!item.IsValid() || !item.data.isValid())
        return;
    RunGuarded(this, [this, action = item.data.toInt()] { RunAction(action); });
}

void TFrmVxPersBeteiligungDok::RunAction(int action)
{
    if (action == ActPerson)
        OpenPersonForm();
    else if (action == ActImportFolder)
        ImportFolder();
}

void TFrmVxPersBeteiligungDok::OpenPersonForm()
{
    // The current document's person id, or 0 without one; the last argument is true when the
    // document table is closed or empty.
    const int documentPerson = HasCurrentDocument() ? documentInt(*m_documents, BetDokPersId) : 0;
    ShowRecordPerson(*this, documentPerson, !m_documents->Active() || m_documents->IsEmpty());
}

void TFrmVxPersBeteiligungDok::ImportFolder()
{
    if (m_documents->IsEditing()) {
        docInformation(this, EditModeText);
        return;
    }
    // Needs a current person, or a person list with exactly one record; for the latter, First
    // below positions on it (record number 0 becomes 1).
    if (!docHasRow(*m_person) && !(m_person->Active() && m_person->RecordCount() == 1)) {
        docInformation(this, NoPersonText);
        return;
    }
    if (m_person->RecNo() < 1)
        m_person->First();
    QString folder;
    // The replacement chooser, or the directory chooser; an empty result means cancelled and ends
    // the import.
    if (const auto &choose = docDialogSlot().chooseFolder)
        folder = choose(this);
    else
        folder = TFrmDirectoryChooser::Choose(this).value_or(QString());
    if (folder.isEmpty())
        return;
    // The import adds rows, so a closed document table is opened first.
    if (!m_documents->Active())
        m_documents->Open();
    m_documents->DisableControls();
    // Controls are re-enabled on every exit, including when the import throws.
    const auto restore = MakeCleanupGuard([this] { m_documents->EnableControls(); });
    // Called during the import so the window repaints while user input stays excluded.
    m_documents->ImportFolder(folder, m_keepInDatabase, [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

// --- files ------------------------------------------------------------------------------------

void TFrmVxPersBeteiligungDok::SetDocumentFile(const QString &path)
{
    m_documents->SetDocumentFile(path, m_keepInDatabase);
}

void TFrmVxPersBeteiligungDok::cmdPfadSucheClick()
{
    // While editing, "..." picks a file for the document; outside editing it opens the current
    // document; in query mode it does nothing.
    if (DocumentEditing()) {
        QString file;
        if (const auto &open = docDialogSlot().openFile)
            file = open(this, QStringLiteral("Pfad / Datei wählen"));
        else
            // Not the working folder: it lists the temporary copies of opened attachments,
            // which the attachment sweeper deletes, and a copy kept by reference would go too.
            file = QFileDialog::getOpenFileName(this, QStringLiteral("Pfad / Datei wählen"),
                                                GetExportDialogFolder());
        if (!file.isEmpty())
            SetDocumentFile(file);
        return;
    }
    if (!m_documents->IsEditing())
        OpenCurrentDocument();
}

QString TFrmVxPersBeteiligungDok::OpenCurrentDocument()
{
    // Nothing is opened without a current row or while the table is being edited.
    if (!HasCurrentDocument() || m_documents->IsEditing())
        return QString();
    const QString stored = m_documents->GetPath();
    // FileToOpen can differ from the stored path, as when the content kept in the database is
    // written out to a file.
    const QString path = m_documents->FileToOpen();
    // Nothing to open: the user learns why instead of seeing nothing happen.
    if (path.isEmpty()) {
        docInformation(this, NoFileText);
        return QString();
    }
    // A missing file is reported with its path instead of being handed to the launcher.
    if (!QFileInfo(path).isFile()) {
        docInformation(this, FileMissingText.arg(path));
        return QString();
    }
    // A copy written from the database never runs as a program.
    if (path != stored)
        CDocumentLauncher::RemoveExecuteBits(path);
    CDocumentLauncher::OpenDocument(path, this);
    return path;
}

// --- scanning ---------------------------------------------------------------------------------

void TFrmVxPersBeteiligungDok::cmdScanDokClick()
{
    // Scanning only fills the document being edited.
    if (!DocumentEditing())
        return;
    std::unique_ptr<ScanDevice> scanner = OpenScanner();
    // A missing scanner or a failed load ends here without a message; an empty source list is
    // reported.
    if (!scanner || !scanner->Load())
        return;
    const QStringList sources = scanner->Sources();
    if (sources.isEmpty()) {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), NoScannerText);
        return;
    }
    // The main window stays disabled for the whole scan; the guard re-enables it on every return,
    // a cancelled source choice and an exception included.
    QWidget *main = Owner() ? Owner()->window() : nullptr;
    if (main)
        main->setEnabled(false);
    const auto enable = MakeCleanupGuard([main] {
        if (main)
            main->setEnabled(true);
    });
    // With a single source that source is used without asking.
    int index = 0;
    if (sources.size() > 1) {
        if (const auto &choose = docDialogSlot().chooseSource) {
            index = choose(this, sources);
        } else {
            bool ok = false;
            const QString chosen =
                QInputDialog::getItem(this, QStringLiteral("Scanner auswählen"),
                                      QStringLiteral("Scanner:"), sources, 0, false, &ok);
            // A cancelled dialog or a name not in the list gives -1, which ends the scan below.
            index = ok ? int(sources.indexOf(chosen)) : -1;
        }
        if (index < 0)
            return;
    }
    ScanHandlers handlers;
    handlers.imageAcquired = [this](const QByteArray &bmp, bool &cancel) {
        scnDokTwainAcquire(bmp, cancel);
    };
    handlers.fileSetup = [this](int source) { return scnDokFileTransferSetup(source); };
    handlers.fileTransferred = [this](const QString &name) { scnDokFileTransferred(name); };
    // The image arrives in memory through imageAcquired; the file handlers are passed along as
    // well.
    scanner->Acquire(index, ScanTransferMode::Memory, m_showScanSettings, handlers);
}

QString TFrmVxPersBeteiligungDok::BitmapFileName(const QString &chosenName)
{
    // Compares the last four characters case-insensitively: "scan.BMP" stays, "scan" becomes
    // "scan.bmp", "scan.bmp.txt" becomes "scan.bmp.txt.bmp".
    if (chosenName.right(4).toUpper() == QLatin1String(".BMP"))
        return chosenName;
    return chosenName + QStringLiteral(".bmp");
}

void TFrmVxPersBeteiligungDok::scnDokTwainAcquire(const QByteArray &bmp, bool &cancel)
{
    cancel = true;
    if (!DocumentEditing())
        return;
    if (m_keepInDatabase) {
        // With database storage no dialog appears: the bitmap is stored under a fresh GUID name
        // ending in ".bmp".
        m_documents->SetDocumentContent(NewGuidText() + QStringLiteral(".bmp"), bmp, true);
        return;
    }
    QString name;
    int filterIndex = 1;
    if (const auto &save = docDialogSlot().saveFile)
        name = save(this, QStringLiteral("Bitmap|*.bmp"), &filterIndex);
    else
        name = QFileDialog::getSaveFileName(this, QString(), GetExportDialogFolder(),
                                            docQtFilter(QStringLiteral("Bitmap|*.bmp")));
    if (!name.isEmpty()) {
        name = BitmapFileName(name);
        // Refused before anything is written there.
        CheckKeptFilePath(name);
        QSaveFile file(name);
        // QSaveFile writes to a temporary file and replaces the target only on commit; a failed
        // open, a short write or a failed commit throws.
        if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() || !file.commit())
            throw VxError(
                QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(name));
    }
    m_documents->SetDocumentContent(name, QByteArray(), false);
}

ScanFileTarget TFrmVxPersBeteiligungDok::FileTransferTarget(const QString &filter, int filterIndex,
                                                            const QString &chosenName,
                                                            const QStringList &formats)
{
    ScanFileTarget target;
    // An empty name, as from a cancelled dialog, gives a default target.
    if (chosenName.isEmpty())
        return target;
    const QStringList parts = filter.split(u'|');
    QString description;
    QString extension;
    // Pairs sit at 2*(index-1): with FileTransferFilter and index 3 that is 4, so description
    // "JPEG" and extension ".jpg" once the star is removed.
    const int at = 2 * (filterIndex - 1);
    if (filterIndex > 0 && at + 1 < parts.size()) {
        description = parts.at(at);
        extension = parts.at(at + 1);
        if (extension.startsWith(u'*'))
            extension.remove(0, 1);
    }
    target.fileName = chosenName;
    const QString current = QFileInfo(chosenName).suffix();
    // With ".jpg": "scan" gives "scan.jpg", "scan.JPG" stays as it is, and "scan.png" becomes
    // "scan.png.jpg".
    if (!extension.isEmpty() && (u'.' + current).toLower() != extension.toLower())
        target.fileName += extension;
    // The format code is the description's position in the scanner's format list, or
    // ScanFormatUnknown when there is no description or the list lacks it.
    const int code = description.isEmpty() ? -1 : int(formats.indexOf(description));
    target.formatCode = code >= 0 ? code : ScanFormatUnknown;
    return target;
}

ScanFileTarget TFrmVxPersBeteiligungDok::scnDokFileTransferSetup(int)
{
    // With database storage an empty target is returned, so no file is set up.
    if (m_keepInDatabase)
        return {};
    int filterIndex = 1;
    QString name;
    if (const auto &save = docDialogSlot().saveFile) {
        name = save(this, FileTransferFilter, &filterIndex);
    } else {
        const QString filters = docQtFilter(FileTransferFilter);
        QString selected;
        name = QFileDialog::getSaveFileName(this, QString(), GetExportDialogFolder(), filters,
                                            &selected);
        // The chosen filter's 1-based position; a selection not found gives 0, which
        // FileTransferTarget treats as no filter, appending no extension and giving the unknown
        // format.
        filterIndex = int(filters.split(QStringLiteral(";;")).indexOf(selected)) + 1;
    }
    ScanFileTarget target = FileTransferTarget(FileTransferFilter, filterIndex, name, m_formats);
    // The scanner writes the file: never over the database (told, and nothing scanned).
    if (!target.fileName.isEmpty() && IsEmbeddedDatabaseFile(target.fileName)) {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(),
                              EmbeddedDatabaseFileMessage(target.fileName));
        return {};
    }
    return target;
}

void TFrmVxPersBeteiligungDok::scnDokFileTransferred(const QString &fileName)
{
    // Ignored with database storage, for a name that is not an existing file, or when no document
    // is being edited.
    if (m_keepInDatabase || !QFileInfo(fileName).isFile() || !DocumentEditing())
        return;
    // Only the first 255 characters of the name are passed on.
    m_documents->SetDocumentContent(fileName.left(255), QByteArray(), false);
}
