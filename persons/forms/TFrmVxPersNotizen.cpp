/*
 * Shows a person's notes and contacts as a list with a detail pane, their attachments, and
 * side-bar actions for the person form, correspondence filing, mail import and follow-ups. The
 * constructor opens the person list and the note kinds first, because the notes' two lookup
 * columns read from them. The attachment set is opened after that, and data sources bind all four
 * sets to the controls. The TFrmBase hooks keep a note and its attachments in one transaction,
 * from insert or edit through to post or cancel. Flags such as m_addPersonRestriction, m_sorting
 * and m_filingCorrespondence steer those hooks during sorting, refreshing and filing, and cleanup
 * guards always reset them. Printing builds an XML document from the current note, its person and
 * its attachment list.
 */
#include "persons/forms/TFrmVxPersNotizen.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbGridSpreadsheet.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDocumentLauncher.h"
#include "CField.h"
#include "CFormRegistry.h"
#include "CSideBar.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "OfficeStore.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/RecordPersonLink.h"
#include "persons/forms/VxMailImportDialog.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "support/AppFolders.h"
#include "table/ReopenKeepingRows.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QVBoxLayout>

using namespace PersonsSchema;

namespace {

// Names of the calculated lookup columns added to the notes: the person's name and the note kind's
// description. The grid columns and the caption field use the same names.
const QString NotePerson = QStringLiteral("VxPersNotizPerson");
const QString NoteKindDesc = QStringLiteral("VxPersNotizArtDesc");
// Form class names passed to OpenForm and NotifyForms.
const QString FollowUpFormClass = QStringLiteral("TFrmVxBenutzerWVL");
const QString PersonFormClass = QStringLiteral("TFrmVxPerson");

// The chooser lives in a function-local static, so it is created on first use. While it is empty,
// the attachment dialog falls back to QFileDialog.
TFrmVxPersNotizen::FileChooser &fileChooserSlot()
{
    static TFrmVxPersNotizen::FileChooser chooser;
    return chooser;
}

void information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), text,
                             QMessageBox::Ok);
}

// A missing column and a null value both give 0, so callers treat 0 as "no key". For example, a
// note with no person gives 0, and AfterScroll then leaves the person list where it is.
int intOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// A row counts as current only when the set is open and RecNo lies in 1..RecordCount. A closed
// set, an empty set or RecNo 0 all give false.
bool hasCurrentRow(const CClientDataSet &table)
{
    return table.Active() && table.RecNo() > 0 && table.RecNo() <= table.RecordCount();
}

// Binds the value to the named literal, then adds "column = literal". When the statement already
// has conditions, an And connector goes in first so the conditions chain. The two calls in
// OpenFollowUps therefore give "BetTyp = Val_BetTyp And BetId = Val_BetId".
void restrictToValue(CDbTable &table, const QString &column, const QString &literal,
                     const Variant &value, bool fixed)
{
    CStmt &stmt = *table.Stmt();
    stmt.SetLiteral(literal, value);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, fixed);
    stmt.AddCondition(column, QStringLiteral("="), literal, StmtCondKind::Compare, fixed);
}

// The person list shows only what the form needs of a person.
void selectPersonColumns(VxPerson &person)
{
    static const QStringList keep{
        PersonId,       PersonName,          PersonVorname,       PersonTitelId,
        PersonAnredeId, PersonKorrespondenz, PersonMsWordConfigId};
    // The field definitions are reloaded after the statement is trimmed, so the set's fields match
    // the kept columns before the constructor reopens the list.
    KeepOnlyColumns(*person.Stmt(), keep);
    person.LoadFieldDefs();
}

} // namespace

// Installs the new chooser and hands back the previous one, so a caller can put it back later.
// Installing an empty chooser brings the standard dialog back.
TFrmVxPersNotizen::FileChooser TFrmVxPersNotizen::SetFileChooser(FileChooser chooser)
{
    return std::exchange(fileChooserSlot(), std::move(chooser));
}

TFrmVxPersNotizen::TFrmVxPersNotizen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersNotizen"));
    setWindowTitle(QStringLiteral("Notizen / Kontakte"));
    // The export writes the listed notes as a spreadsheet of its own (ExportForm's dialog).
    setProperty("vxExportSuffix", QStringLiteral("xlsx"));
    resize(820, 560);
    SetCaptionField(NotePerson);
    // While this is set, every opening of the notes is limited to the persons matched by the
    // person list's conditions (see BeforeOpen).
    m_addPersonRestriction = true;
    // Decides for the whole form whether a new attachment stores the file's bytes in the database
    // or only its absolute path.
    m_keepInDatabase = GetParamBool(QStringLiteral("PrmDokInDB"), false);

    m_person = std::make_unique<VxPerson>();
    selectPersonColumns(*m_person);
    // The person list is opened, sorted by the concatenated name and put on its first row before
    // the notes exist, so a first note insert already finds a current person.
    m_person->Reopen();
    m_person->SortBy(VxPerson::ConcatedName);
    m_person->First();

    m_kinds = CDbTable::CreateForTable(NotizartTable, true, true);
    m_kinds->SelectAllColumns(true);
    m_kinds->Reopen();

    m_notes = std::make_unique<VxPersNotiz>();
    // Each lookup maps a key column of the note to the key of another set and shows that set's
    // column under the new name. The other set must already be open, which is why m_person and
    // m_kinds come first.
    m_notes->AddLookupColumn(NotePerson, PersNotizPersId, PersonId, VxPerson::ConcatedName,
                             CFieldType::Text, m_person.get(), 105);
    m_notes->AddLookupColumn(NoteKindDesc, PersNotizArt, NotizartId, NotizartBez, CFieldType::Text,
                             m_kinds.get(), 50);
    m_attachments = m_notes->GetAttachments();

    srcPerson = new CDataSource(m_person.get(), this);
    srcPerson->setObjectName(QStringLiteral("srcPerson"));
    srcPersNotizen = new CDataSource(m_notes.get(), this);
    srcPersNotizen->setObjectName(QStringLiteral("srcPersNotizen"));
    srcNotizart = new CDataSource(m_kinds.get(), this);
    srcNotizart->setObjectName(QStringLiteral("srcNotizart"));
    srcPersNotizenAnhaenge = new CDataSource(m_attachments, this);
    srcPersNotizenAnhaenge->setObjectName(QStringLiteral("srcPersNotizenAnhaenge"));
    // Auto-edit is off on all four sources.
    for (CDataSource *source : {srcPerson, srcPersNotizen, srcNotizart, srcPersNotizenAnhaenge})
        source->SetAutoEdit(false);

    // BuildLayout binds controls to the sources, so it has to run after they are created.
    BuildLayout();
    // The attachment menu's enabled state follows every state change of the notes, such as
    // starting or ending an edit.
    connect(srcPersNotizen, &CDataSource::stateChanged, this,
            &TFrmVxPersNotizen::UpdateAttachmentMenu);

    SetDataSource(srcPersNotizen);
    // Registers the attachment set with the form as well. The hooks below receive events from both
    // sets and tell them apart by address.
    AttachDataSource(srcPersNotizenAnhaenge);
    UpdateAttachmentMenu();
}

TFrmVxPersNotizen::~TFrmVxPersNotizen()
{
    // The sources go before the tables they show.
    for (CDataSource *source : {srcPerson, srcPersNotizen, srcNotizart, srcPersNotizenAnhaenge})
        if (source)
            source->SetDataSet(nullptr);
    // The notes go before the person list and the note kinds, because their lookup columns refer
    // to those two sets.
    m_notes.reset();
    m_person.reset();
    m_kinds.reset();
}

// Builds the side bar on the left and, on the right, the overview grid over the detail controls
// and the attachment grid. Each side-bar item carries its Act constant as data, which RunAction
// switches on.
void TFrmVxPersNotizen::BuildLayout()
{
    auto *layout = new QHBoxLayout(this);
    sbrAktionen = new CSideBar(this);
    sbrAktionen->setObjectName(QStringLiteral("sbrAktionen"));
    const int group = sbrAktionen->AddGroup(QStringLiteral("Aktionen / Links"));
    sbrAktionen->AddItem(group, QStringLiteral("Person"), ActPerson);
    sbrAktionen->AddItem(group, QStringLiteral("Korrespondenz synchronisieren"),
                         ActSyncCorrespondence);
    // Offered only where mail folders are configured and the import dialog is there.
    if (IsMailImportAvailable() && IsFormClassRegistered(VxMailImportDialog::FormClass))
        sbrAktionen->AddItem(group, QStringLiteral("E-Mail-Import"), ActMailImport);
    sbrAktionen->AddItem(group, QStringLiteral("Wiedervorlage erzeugen/bearbeiten"), ActFollowUp);
    sbrAktionen->setMinimumWidth(190);
    ConnectSideBar(sbrAktionen, [this](const CSideBarItem &item) { sbrAktionenItemClick(item); });
    layout->addWidget(sbrAktionen);

    auto *right = new QVBoxLayout;
    right->addWidget(new CCaptionPanel(QStringLiteral(" Übersicht"), this));
    grdPersNotizenUebersicht = new CDbGrid(this);
    grdPersNotizenUebersicht->setObjectName(QStringLiteral("grdPersNotizenUebersicht"));
    grdPersNotizenUebersicht->SetDataSource(srcPersNotizen);
    grdPersNotizenUebersicht->SetReadOnly(true);
    grdPersNotizenUebersicht->SetRowSelect(true);
    grdPersNotizenUebersicht->AddColumn(PersNotizDatum, QStringLiteral("Datum"));
    grdPersNotizenUebersicht->AddColumn(NoteKindDesc, QStringLiteral("Notizart"), 84);
    grdPersNotizenUebersicht->AddColumn(PersNotizBetreff, QStringLiteral("Betreff"), 276);
    grdPersNotizenUebersicht->AddColumn(NotePerson, QStringLiteral("Person"), 137);
    // Clicking a header sorts by that column. Like every handler here, the call is wrapped in
    // RunGuarded, so an error raised while sorting is handled there instead of escaping the
    // signal.
    connect(grdPersNotizenUebersicht->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                RunGuarded(this, [this, column] { grdPersNotizenUebersichtTitleClick(column); });
            });
    right->addWidget(grdPersNotizenUebersicht, 1);

    right->addWidget(new CCaptionPanel(QStringLiteral(" Details"), this));
    auto *details = new QFormLayout;
    // Builds a lookup combo that edits a key field of the current note and offers the rows of
    // another source. Pressing Delete sets the field back to null.
    auto combo = [this](const char *name, const QString &field, CDataSource *list,
                        const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(this);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersNotizen);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    cboPerson = combo("cboPerson", PersNotizPersId, srcPerson, PersonId, VxPerson::ConcatedName);
    cboNotizart = combo("cboNotizart", PersNotizArt, srcNotizart, NotizartId, NotizartBez);
    edtDatum = new CDbEdit(this);
    edtDatum->setObjectName(QStringLiteral("edtDatum"));
    edtDatum->SetDataSource(srcPersNotizen);
    edtDatum->SetDataField(PersNotizDatum);
    edtBetreff = new CDbEdit(this);
    edtBetreff->setObjectName(QStringLiteral("edtBetreff"));
    edtBetreff->SetDataSource(srcPersNotizen);
    edtBetreff->SetDataField(PersNotizBetreff);
    memText = new CDbMemo(this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->SetDataSource(srcPersNotizen);
    memText->SetDataField(PersNotizText);
    memText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    details->addRow(QStringLiteral("Person:"), cboPerson);
    details->addRow(QStringLiteral("Notizart:"), cboNotizart);
    details->addRow(QStringLiteral("Datum:"), edtDatum);
    details->addRow(QStringLiteral("Betreff:"), edtBetreff);
    details->addRow(QStringLiteral("Text:"), memText);

    auto *attachmentsLabel = new QLabel(QStringLiteral("<u>Anhänge:</u>"), this);
    grdPersNotizenAnhaenge = new CDbGrid(this);
    grdPersNotizenAnhaenge->setObjectName(QStringLiteral("grdPersNotizenAnhaenge"));
    grdPersNotizenAnhaenge->SetDataSource(srcPersNotizenAnhaenge);
    grdPersNotizenAnhaenge->SetReadOnly(true);
    grdPersNotizenAnhaenge->SetRowSelect(true);
    grdPersNotizenAnhaenge->AddColumn(PersNotizAnhangPfad, QString(), 247);
    grdPersNotizenAnhaenge->horizontalHeader()->hide();
    grdPersNotizenAnhaenge->setMaximumHeight(110);
    connect(grdPersNotizenAnhaenge, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded(this, [this] { grdPersNotizenAnhaengeDblClick(); }); });
    pmPersNotizenAnhaenge = new QMenu(this);
    pmPersNotizenAnhaenge->setObjectName(QStringLiteral("pmPersNotizenAnhaenge"));
    mnuAnhangHinzu = pmPersNotizenAnhaenge->addAction(QStringLiteral("Anhang hinzufügen"));
    mnuAnhangHinzu->setObjectName(QStringLiteral("mnuAnhangHinzu"));
    mnuAnhangEntf = pmPersNotizenAnhaenge->addAction(QStringLiteral("Anhang entfernen"));
    mnuAnhangEntf->setObjectName(QStringLiteral("mnuAnhangEntf"));
    connect(mnuAnhangHinzu, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { mnuAnhangHinzuClick(); }); });
    connect(mnuAnhangEntf, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { mnuAnhangEntfClick(); }); });
    // The menu's enabled state is refreshed right before each popup, so it matches the current
    // note and attachment rows.
    grdPersNotizenAnhaenge->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPersNotizenAnhaenge, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) {
                UpdateAttachmentMenu();
                pmPersNotizenAnhaenge->popup(grdPersNotizenAnhaenge->mapToGlobal(pos));
            });
    // The menu's entries are reachable by keyboard on the grid as well.
    mnuAnhangHinzu->setShortcut(QKeySequence(Qt::Key_Insert));
    mnuAnhangEntf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction *action : {mnuAnhangHinzu, mnuAnhangEntf}) {
        // Insert and Ctrl+Delete fire only while the focus is in the attachment grid or its
        // children, not in the detail controls next to it.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grdPersNotizenAnhaenge->addAction(action);
    }
    details->addRow(attachmentsLabel, grdPersNotizenAnhaenge);
    right->addLayout(details);
    layout->addLayout(right, 1);
}

// --- state -------------------------------------------------------------------------------------

bool TFrmVxPersNotizen::NotesEditing() const
{
    return m_notes->IsEditing();
}

bool TFrmVxPersNotizen::HasCurrentNote() const
{
    // An open set positioned on a row is not enough; the set must also hold at least one note.
    return hasCurrentRow(*m_notes) && !m_notes->IsEmpty();
}

// The person list must be on a row. In addition, either a note is current (AfterScroll has moved
// the list to that note's person), or the list holds exactly one person. With three persons and no
// notes this is false, and the imports refuse with NoPersonText.
bool TFrmVxPersNotizen::PersonIdentifiable() const
{
    if (!hasCurrentRow(*m_person) || m_person->IsEmpty())
        return false;
    return HasCurrentNote() || m_person->RecordCount() == 1;
}

// Replaces every person condition with one on the id, then reopens the notes. BeforeOpen then
// limits them to this person through that new condition.
void TFrmVxPersNotizen::OpenForPerson(int personId)
{
    m_person->ClearConditions();
    restrictToValue(*m_person, PersonId, QStringLiteral("Val_VxPersonId"), personId, false);
    m_person->Reopen();
    m_person->SortBy(VxPerson::ConcatedName);
    m_person->First();
    m_notes->Reopen();
}

// --- the notes' transaction -------------------------------------------------------------------

void TFrmVxPersNotizen::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmBase::BeforeOpen(dataSet);
    if (&dataSet != m_notes.get())
        return;
    // Records that the notes have been opened at least once; FormCommand ignores refresh requests
    // before that.
    m_notesRequested = true;
    // Without person conditions the notes stay unrestricted. While the flag is cleared (sorting,
    // refreshing), the statement is used as it stands.
    if (!m_addPersonRestriction || !m_person->Stmt()->HasConditions())
        return;
    // Limits the notes to those whose person column matches a person that the person list's
    // statement selects.
    AddExistsRestriction(*m_notes->Stmt(), m_notes->TableAlias(), PersNotizPersId,
                         *m_person->Stmt(), m_person->TableAlias(), PersonId, PersonRestriction);
}

void TFrmVxPersNotizen::AfterOpen(CClientDataSet &dataSet)
{
    TFrmBase::AfterOpen(dataSet);
    // Newest first, until the user sorts by another column; later opens keep the order.
    if (&dataSet != m_notes.get() || m_notes->Sorted() || m_sorting)
        return;
    // Stops a nested AfterOpen from sorting again if SortBy reopens the notes. The guard clears
    // the flag even when the sort throws.
    m_sorting = true;
    const auto done = MakeCleanupGuard([this] { m_sorting = false; });
    m_notes->SortBy(PersNotizDatum, true);
}

void TFrmVxPersNotizen::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // Each note insert starts its own transaction; BeforeEdit does the same for an edit.
    if (&dataSet == m_notes.get())
        m_notes->StartTransaction();
}

void TFrmVxPersNotizen::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_notes.get())
        m_notes->StartTransaction();
}

void TFrmVxPersNotizen::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_notes.get()) {
        // The attachment set joins the note's transaction, so attachments posted while the note is
        // open are committed or rolled back together with it.
        if (m_notes->InTransaction())
            m_notes->AddToTransaction(m_attachments);
        // A new note takes the current person when there is one, and today's date at midnight.
        if (hasCurrentRow(*m_person) && !m_person->IsEmpty())
            m_notes->SetPersonId(m_person->GetId());
        m_notes->SetDate(QDateTime(Clock::Today(), QTime(0, 0)));
    } else if (&dataSet == m_attachments) {
        // A new attachment is linked to the note that is currently being inserted or edited.
        m_attachments->SetNoteId(m_notes->GetId());
    }
}

void TFrmVxPersNotizen::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_notes.get() && m_notes->InTransaction())
        m_notes->AddToTransaction(m_attachments);
}

void TFrmVxPersNotizen::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // A pending attachment is posted before the note, so it is still inside the transaction that
    // AfterPost commits.
    if (&dataSet == m_notes.get() && m_attachments->IsEditing())
        m_attachments->Post();
}

void TFrmVxPersNotizen::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet != m_notes.get())
        return;
    // Filing correspondence writes each note with its attachment in a transaction of its own.
    if (m_notes->InTransaction() && !m_filingCorrespondence)
        m_notes->CommitPostedRecord();
    // Open person forms get command "4" after every note post, including the posts made while
    // filing correspondence.
    NotifyForms(PersonFormClass, QStringLiteral("4"));
}

void TFrmVxPersNotizen::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    if (&dataSet != m_notes.get())
        return;
    // The pending attachment is dropped first. The rollback then also undoes attachments already
    // posted and deleted within the note's transaction.
    if (m_attachments->IsEditing())
        m_attachments->Cancel();
    if (m_notes->InTransaction())
        m_notes->RollbackTransaction();
}

void TFrmVxPersNotizen::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    if (&dataSet == m_attachments) {
        // Moving within the attachments can change whether "Anhang entfernen" applies.
        UpdateAttachmentMenu();
    } else if (&dataSet == m_notes.get() && HasCurrentNote() && !NotesEditing()) {
        // The person list follows the note, so that the imports act for the note's person.
        const int personId = intOf(*m_notes, PersNotizPersId);
        // Nothing is located when the note has no person (0) or the list is already on that
        // person. While a note is being edited, the person list is not moved at all.
        if (personId > 0 && (!hasCurrentRow(*m_person) || m_person->GetId() != personId))
            m_person->Locate(PersonId, personId);
    }
}

void TFrmVxPersNotizen::FormCommand(TFrmBase *sender, const QString &command)
{
    TFrmBase::FormCommand(sender, command);
    // Command "3" is acted on only once the notes have been opened, and only when no note is being
    // edited and the notes are not in query mode. Otherwise the command is ignored.
    if (command != QLatin1String("3") || !m_notesRequested || NotesEditing() ||
        m_notes->QueryMode())
        return;
    // The current note's id is remembered so the note can be found again after the reload; 0 means
    // no note was current.
    const int current = HasCurrentNote() ? m_notes->GetId() : 0;
    // With the flag cleared, BeforeOpen adds nothing on this reopen. The guard sets it again even
    // when the reading throws.
    m_addPersonRestriction = false;
    const auto restore = MakeCleanupGuard([this] { m_addPersonRestriction = true; });
    // A reading that fails keeps the notes listed with their commands, as a sorting does; a
    // list that an earlier reading left closed is read again here.
    ReopenKeepingRows(*m_notes);
    if (current > 0)
        m_notes->Locate(PersNotizId, current);
}

void TFrmVxPersNotizen::grdPersNotizenUebersichtTitleClick(int column)
{
    // Maps the clicked grid column to its field, calculated columns included. Columns without a
    // field, or a closed set, do nothing.
    const QString field = grdPersNotizenUebersicht->GridModel()->ColumnFieldName(column);
    if (field.isEmpty() || !m_notes->Active())
        return;
    m_addPersonRestriction = false;
    const auto restore = MakeCleanupGuard([this] { m_addPersonRestriction = true; });
    m_notes->SortBy(field);
}

// --- side bar ----------------------------------------------------------------------------------

void TFrmVxPersNotizen::sbrAktionenItemClick(const CSideBarItem &item)
{
    // Clicks on items without a valid action value are ignored. The action is copied into the
    // guarded call.
    if (!item.IsValid() || !item.data.isValid())
        return;
    RunGuarded(this, [this, action = item.data.toInt()] { RunAction(action); });
}

void TFrmVxPersNotizen::RunAction(int action)
{
    // Values that are not Act constants do nothing.
    switch (action) {
    case ActPerson:
        OpenPersonForm();
        break;
    case ActSyncCorrespondence:
        SyncCorrespondence();
        break;
    case ActMailImport:
        ImportFromOutlook();
        break;
    case ActFollowUp:
        OpenFollowUps();
        break;
    default:
        break;
    }
}

void TFrmVxPersNotizen::OpenPersonForm()
{
    // Passes the current note's person, or 0 when no note is current, and whether the note list is
    // empty.
    const int notePerson = HasCurrentNote() ? intOf(*m_notes, PersNotizPersId) : 0;
    ShowRecordPerson(*this, notePerson, m_notes->IsEmpty());
}

void TFrmVxPersNotizen::OpenFollowUps()
{
    if (NotesEditing()) {
        information(this, EditModeText);
        return;
    }
    if (!HasCurrentNote())
        return;
    const int noteId = m_notes->GetId();
    const int personId = intOf(*m_notes, PersNotizPersId);
    const QString text = m_notes->GetText();
    const QString subject = m_notes->GetSubject();
    // OpenForm returns null when the form could not be opened, and then no presets are applied.
    TFrmBase *form = OpenForm(FollowUpFormClass);
    if (!form)
        return;
    // The follow-up form takes its presets as properties: contract kind 1 is a note.
    form->setProperty("BetTyp", 1);
    form->setProperty("BetId", noteId);
    form->setProperty("PresetText", text);
    form->setProperty("PresetSubject", subject);
    // The follow-up form's person list is restricted to the note's person. If the source or its
    // table is not found by name and type, that step is skipped without a message.
    if (auto *source = form->findChild<CDataSource *>(QStringLiteral("srcPerson"))) {
        if (auto *persons = qobject_cast<CDbTable *>(source->DataSet())) {
            persons->ClearConditions();
            restrictToValue(*persons, PersonId, QStringLiteral("Val_VxPersonId"), personId, false);
            persons->Reopen();
        }
    }
    // The follow-up list is limited to follow-ups of kind 1 for this note id. Both conditions are
    // added with fixed set to true.
    if (auto *source = form->findChild<CDataSource *>(QStringLiteral("srcBenutzerWVL"))) {
        if (auto *followUps = qobject_cast<CDbTable *>(source->DataSet())) {
            restrictToValue(*followUps, QStringLiteral("VxBenutzerWVLBetTyp"),
                            QStringLiteral("Val_BetTyp"), 1, true);
            restrictToValue(*followUps, QStringLiteral("VxBenutzerWVLBetId"),
                            QStringLiteral("Val_BetId"), noteId, true);
            followUps->Reopen();
        }
    }
}

// --- attachments -------------------------------------------------------------------------------

void TFrmVxPersNotizen::UpdateAttachmentMenu()
{
    // Returns early when the menu actions do not exist yet.
    if (!mnuAnhangHinzu)
        return;
    // Adding needs a note that is being inserted or edited outside query mode. Removing also needs
    // a current attachment row.
    const bool editable = NotesEditing() && !m_notes->QueryMode();
    mnuAnhangHinzu->setEnabled(editable);
    mnuAnhangEntf->setEnabled(editable && m_attachments->Active() &&
                              hasCurrentRow(*m_attachments) && !m_attachments->IsEmpty());
}

void TFrmVxPersNotizen::mnuAnhangHinzuClick()
{
    if (!NotesEditing() || m_notes->QueryMode())
        return;
    const QString start = GetExportDialogFolder();
    QString file;
    // A chooser installed through SetFileChooser replaces the dialog. An empty result from either
    // one means the user cancelled, and nothing happens.
    if (const FileChooser &chooser = fileChooserSlot())
        file = chooser(this, start);
    else
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Anhang hinzufügen"), start);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // The chosen file goes through CheckNotEmbeddedDatabaseFile before anything is read or
    // appended.
    CheckNotEmbeddedDatabaseFile(info.absoluteFilePath());
    // A file the user adds by reference never lies in the working folder. (A filed letter
    // lies there by design and is filed by the letter generator, not through this dialog.)
    if (!m_keepInDatabase)
        CheckKeptFilePath(info.absoluteFilePath());
    // The file is read before Append, so a read failure throws without leaving an attachment row
    // in insert state.
    QByteArray content;
    if (m_keepInDatabase) {
        // Bytes as they are: every byte value survives.
        QFile input(info.absoluteFilePath());
        if (!input.open(QIODevice::ReadOnly))
            throw VxError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                              .arg(info.absoluteFilePath(), input.errorString()));
        content = input.readAll();
    }
    m_attachments->Append();
    // On any failure the half-written row is cancelled and the error rethrown. The note itself
    // stays in edit.
    try {
        // Stored bytes are marked IsFile false and keep only the file name. A reference keeps the
        // absolute path and is marked IsFile true. The double-click handler chooses how to open
        // the attachment by this flag.
        if (m_keepInDatabase) {
            m_attachments->SetData(content);
            m_attachments->SetFileName(info.fileName());
            m_attachments->SetIsFile(false);
        } else {
            m_attachments->SetPath(info.absoluteFilePath());
            m_attachments->SetIsFile(true);
        }
        m_attachments->Post();
    } catch (...) {
        if (m_attachments->IsEditing())
            m_attachments->Cancel();
        throw;
    }
    UpdateAttachmentMenu();
}

void TFrmVxPersNotizen::mnuAnhangEntfClick()
{
    if (!NotesEditing() || !hasCurrentRow(*m_attachments) || m_attachments->IsEmpty())
        return;
    // The delete happens inside the note's transaction, so cancelling the note brings the
    // attachment back.
    m_attachments->Delete();
    UpdateAttachmentMenu();
}

// Returns the path that was opened, or an empty string when nothing was opened.
QString TFrmVxPersNotizen::grdPersNotizenAnhaengeDblClick()
{
    if (!m_attachments->Active() || !hasCurrentRow(*m_attachments) || m_attachments->IsEmpty())
        return QString();
    QString path;
    if (m_attachments->GetIsFile()) {
        path = m_attachments->GetPath();
        // A referenced file that is no longer there is reported instead of being launched.
        if (!QFileInfo(path).isFile()) {
            information(this, QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(path));
            return QString();
        }
    } else {
        const QByteArray data = m_attachments->GetData();
        // Stored attachments with no bytes are reported with NoContentText.
        if (data.isEmpty()) {
            information(this, NoContentText);
            return QString();
        }
        // Only the stored name's last part, made unique inside the working folder: whatever
        // the name holds, nothing is written outside it. Recorded for the sweeper before it is
        // written, so no copy is ever left that the sweeper does not know of.
        path = VxPersNotizAnhangTemp::SaveRecordedCopy(m_attachments->GetPath(), data);
        // Execute bits are removed from the written copy before it is handed to the launcher.
        CDocumentLauncher::RemoveExecuteBits(path);
    }
    CDocumentLauncher::OpenDocument(path, this);
    return path;
}

void TFrmVxPersNotizen::Export(const QString &fileName)
{
    // Writes the overview grid to the spreadsheet file. This matches the xlsx suffix set in the
    // constructor.
    ExportDbGridToSpreadsheet(*grdPersNotizenUebersicht, fileName);
}

// --- correspondence folder and mail import ---------------------------------------------------

void TFrmVxPersNotizen::SyncCorrespondence()
{
    // The checks run in order: no note in edit, an identifiable person, a non-empty folder after
    // trimming, and an existing directory. Each failed check shows its own message and stops.
    if (NotesEditing()) {
        information(this, EditModeText);
        return;
    }
    if (!PersonIdentifiable()) {
        information(this, NoPersonText);
        return;
    }
    const int personId = m_person->GetId();
    const QString folder = m_person->FieldByName(PersonKorrespondenz).AsString().trimmed();
    if (folder.isEmpty()) {
        information(this, NoFolderText);
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        information(this, FolderMissingText.arg(folder));
        return;
    }
    // While this flag is set, AfterPost does not commit, because the sync writes each note in its
    // own transaction. The guard clears the flag even when the sync throws.
    m_filingCorrespondence = true;
    const auto done = MakeCleanupGuard([this] { m_filingCorrespondence = false; });
    m_notes->SyncCorrespondenceFolder(personId, folder);
}

void TFrmVxPersNotizen::ImportMailAttachments(VxMailImportDialog &dialog)
{
    // Asks the dialog for attachments until it returns an empty file name. Each one is posted
    // while the note is still being inserted, so it joins the note's transaction.
    int index = 0;
    for (;;) {
        QByteArray content;
        QString fileName;
        dialog.GetMailAttachment(index, content, fileName);
        if (fileName.isEmpty())
            break;
        m_attachments->Append();
        m_attachments->SetFileName(fileName);
        m_attachments->SetData(content);
        m_attachments->SetIsFile(false);
        m_attachments->Post();
    }
}

void TFrmVxPersNotizen::ImportFromOutlook()
{
    if (NotesEditing()) {
        information(this, EditModeText);
        return;
    }
    if (!PersonIdentifiable()) {
        information(this, NoPersonText);
        return;
    }
    // The dialog is owned here and destroyed when the function returns. If its class does not
    // resolve to VxMailImportDialog, the import fails with a VxError.
    std::unique_ptr<TFrmBase> form(CreateFormByClassName(VxMailImportDialog::FormClass, this));
    auto *dialog = dynamic_cast<VxMailImportDialog *>(form.get());
    if (!dialog)
        throw VxError(QStringLiteral("Der E-Mail-Import ist in dieser Version nicht verfügbar."));
    // Presets the sender filter with the person's name in reversed order. A row is appended only
    // when the filter is not already being edited.
    if (CDbTable *filter = dialog->MailFilter()) {
        if (!filter->IsEditing())
            filter->Append();
        filter->FieldByName(QStringLiteral("Von"))
            .SetValue(m_person->FieldByName(VxPerson::ConcatedNameReverse).AsString());
    }
    // Any result other than 1 ends the import without changes.
    if (dialog->ExecuteDialog() != 1)
        return;

    const int kind = VxPersNotiz::MailNoteKind();
    CDbTable *mails = dialog->MailList();
    QStringList failed;
    for (mails->First(); !mails->Eof(); mails->Next()) {
        const QString subject = mails->FieldByName(QStringLiteral("Betreff")).AsString();
        // Each mail is one unit: its note with all its attachments, or nothing of it.
        try {
            // Append runs BeforeInsert and AfterInsert, which start the transaction and preset the
            // person and today's date. A valid sent date then replaces that date, cut to midnight.
            m_notes->Append();
            m_notes->SetKind(kind);
            m_notes->SetSubject(subject);
            m_notes->SetText(mails->FieldByName(QStringLiteral("Daten")).AsString());
            const QDateTime sent = mails->FieldByName(QStringLiteral("Gesendet")).AsDateTime();
            if (sent.isValid())
                m_notes->SetDate(QDateTime(sent.date(), QTime(0, 0)));
            ImportMailAttachments(*dialog);
            // Post first posts the last pending attachment in BeforePost, then commits everything
            // in AfterPost.
            m_notes->Post();
        } catch (const VxError &error) {
            if (m_attachments->IsEditing())
                m_attachments->Cancel();
            if (m_notes->IsEditing())
                m_notes->Cancel();
            else if (m_notes->InTransaction())
                m_notes->RollbackTransaction();
            failed << QStringLiteral("„%1“: %2").arg(subject, error.message());
        }
    }
    // Mails that were imported stay committed. With three mails where the second fails, the first
    // and third are kept and the error lists only the second.
    if (!failed.isEmpty())
        throw VxError(QStringLiteral("Folgende E-Mails wurden nicht übernommen:\n") +
                      failed.join(u'\n'));
}

// --- printing ----------------------------------------------------------------------------------

QString TFrmVxPersNotizen::GetNoteKindText(int kindId)
{
    // Queries the kind on a table of its own, so the form's kind list keeps its position. A
    // missing kind, such as id 0 from a null column, gives an empty string.
    auto kinds = CDbTable::CreateForTable(NotizartTable, false, false);
    kinds->SelectAllColumns(false);
    restrictToValue(*kinds, NotizartId, QStringLiteral("Val_Id"), kindId, false);
    kinds->Reopen();
    return kinds->IsEmpty() ? QString() : kinds->FieldByName(NotizartBez).AsString();
}

void TFrmVxPersNotizen::AddPrintPerson(int personId, QDomElement &entry)
{
    // Reads the full person record. An unknown id, such as 0, adds no PERSON block at all.
    VxPerson person;
    person.SelectAllColumns(false);
    restrictToValue(person, PersonId, QStringLiteral("Val_VxPersonId"), personId, false);
    person.Reopen();
    if (person.IsEmpty())
        return;
    QDomElement block = CPrintDocument::AddElement(entry, QStringLiteral("PERSON"));
    CPrintDocument::AddTextElement(block, QStringLiteral("PERSBEZ"), QStringLiteral("Person"));
    CPrintDocument::AddAttribute(block, QStringLiteral("Name:"), person.GetName());
    CPrintDocument::AddAttribute(block, QStringLiteral("Vorname:"), person.GetFirstName());
    const QDate birth = person.GetBirthDate();
    CPrintDocument::AddOptionalAttribute(block, QStringLiteral("Geburtsdatum:"),
                                         birth.isValid() ? Variant(birth) : Variant());
    // Selects the person's rows whose standard column is 1. The text helper gives an empty string
    // when there is no such row, so address and phone are still printed, just empty.
    auto standardRow = [personId](const QString &table, const QString &personColumn,
                                  const QString &stdColumn) {
        auto rows = CDbTable::CreateForTable(table, false, false);
        rows->SelectAllColumns(false);
        restrictToValue(*rows, personColumn, QStringLiteral("Val_PersId"), personId, false);
        restrictToValue(*rows, stdColumn, QStringLiteral("Val_Std"), 1, false);
        rows->Reopen();
        return rows;
    };
    auto text = [](CDbTable &rows, const QString &column) {
        return rows.IsEmpty() ? QString() : rows.FieldByName(column).AsString();
    };
    auto address = standardRow(PersAdrTable, QStringLiteral("VxPersAdrPersId"), PersAdrStd);
    CPrintDocument::AddAttribute(block, QStringLiteral("Straße:"), text(*address, PersAdrStrasse));
    CPrintDocument::AddAttribute(block, QStringLiteral("PLZ:"), text(*address, PersAdrPLZ));
    CPrintDocument::AddAttribute(block, QStringLiteral("Ort:"), text(*address, PersAdrOrt));
    auto comm = standardRow(PersKommTable, QStringLiteral("VxPersKommPersId"), PersKommStd);
    CPrintDocument::AddAttribute(block, QStringLiteral("Telefon:"), text(*comm, PersKommTelefon));
    CPrintDocument::AddAttribute(block, QStringLiteral("eMail:"), text(*comm, PersKommEMail));
}

void TFrmVxPersNotizen::GetPrintXml(QString &xml)
{
    xml.clear();
    // Returns an empty xml when no note is listed or a note is being edited.
    if (!m_notes->Active() || m_notes->IsEmpty() || NotesEditing())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(QStringLiteral("Notiz"));
    QDomElement entry = CPrintDocument::AddEntry(doc.AddBody(QStringLiteral("DATEN")));
    const QDateTime date = m_notes->GetDate();
    CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Datum:"),
                                         date.isValid() ? Variant(date.date()) : Variant());
    CPrintDocument::AddAttribute(entry, QStringLiteral("Betreff:"), m_notes->GetSubject());
    CPrintDocument::AddAttribute(entry, QStringLiteral("Notizart:"),
                                 GetNoteKindText(intOf(*m_notes, PersNotizArt)));
    AddPrintPerson(intOf(*m_notes, PersNotizPersId), entry);
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Text:"), m_notes->GetText());
    QStringList names;
    const int position = m_attachments->RecNo();
    // Controls stay disabled while the loop walks the attachments.
    m_attachments->DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls =
        MakeCleanupGuard([this, position] { m_attachments->EnableControls(); });
    // Guards run in reverse order of creation: the cursor is restored first, while controls are
    // still disabled, and then they are re-enabled. A saved position beyond the current row count
    // is not restored.
    const auto restore = MakeCleanupGuard([this, position] {
        if (position > 0 && position <= m_attachments->RecordCount())
            m_attachments->SetRecNo(position);
    });
    // Collects each attachment's GetPath value in list order.
    for (m_attachments->First(); !m_attachments->Eof(); m_attachments->Next())
        names << m_attachments->GetPath();
    CPrintDocument::AddListAttribute(entry, QStringLiteral("Anhänge:"), names);
    xml = doc.GetXml();
}
