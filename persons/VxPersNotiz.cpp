#include "persons/VxPersNotiz.h"

#include "CSqlConnection.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/PersonsSchema.h"
#include "persons/VxConfinedFileRemoval.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "table/CDbSession.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CNumberCounter.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include <optional>

namespace {

const QString &NotizTable = PersonsSchema::PersNotizTable;
const QString &NotizId = PersonsSchema::PersNotizId;
const QString &NotizPersId = PersonsSchema::PersNotizPersId;
const QString &NotizArt = PersonsSchema::PersNotizArt;
const QString &NotizBetreff = PersonsSchema::PersNotizBetreff;
const QString &NotizText = PersonsSchema::PersNotizText;
const QString &NotizDatum = PersonsSchema::PersNotizDatum;

const QString &AnhangTable = PersonsSchema::PersNotizAnhangTable;
const QString &AnhangId = PersonsSchema::PersNotizAnhangId;
const QString &AnhangNotizId = PersonsSchema::PersNotizAnhangNotizId;
const QString &AnhangIstDatei = PersonsSchema::PersNotizAnhangIstDatei;
const QString &AnhangPfad = PersonsSchema::PersNotizAnhangPfad;
const QString &AnhangDaten = PersonsSchema::PersNotizAnhangDaten;

const QString &TempTable = PersonsSchema::PersNotizAnhangTempTable;
const QString &TempId = PersonsSchema::PersNotizAnhangTempId;
const QString &TempPfad = PersonsSchema::PersNotizAnhangTempPfad;
const QString &TempComp = PersonsSchema::PersNotizAnhangTempComp;

const QString &PersonTable = PersonsSchema::PersonTable;
const QString &NotePersonId = PersonsSchema::PersonId;
const QString &PersonLetzterKontakt = PersonsSchema::PersonLetzterKontakt;

const QString DocsInDbParam = QStringLiteral("PrmDokInDB");
const QString LetterKindParam = QStringLiteral("PrmNotizTypAnschreiben");
const QString MailKindParam = QStringLiteral("PrmNotizTypEMail");

void ensureColumnAttribute(CDbTable &table, const QString &column)
{
    CStmt &stmt = *table.Stmt();
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)
            ->AddItem(StmtItemKind::Column, stmt.Table()->Alias(), column);
}

// The whole content, or nothing when the file cannot be opened or read to its end.
std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || (file.size() > 0 && data.size() != file.size()))
        return std::nullopt;
    return data;
}

} // namespace

// --- VxPersNotiz --------------------------------------------------------------------------------

VxPersNotiz::VxPersNotiz(QObject *parent) : CDbTable(parent)
{
    SetTableName(NotizTable);
    SelectAllColumns();
    m_documentsInDb = GetParamBool(DocsInDbParam, false);
}

VxPersNotiz::~VxPersNotiz()
{
    if (m_person) {
        m_person->SetMasterRelation(nullptr);
        m_person->Close();
    }
}

VxPersNotizAnhang *VxPersNotiz::GetAttachments()
{
    if (!m_attachments) {
        // Created by class name; the class must be this one, whoever registered the name.
        if (!IsDbTableClassRegistered(AnhangTable))
            RegisterDbTableClass<VxPersNotizAnhang>(AnhangTable);
        m_attachments = dynamic_cast<VxPersNotizAnhang *>(
            AddRelatedTable(AnhangTable, AnhangNotizId, NotizId, AnhangTable));
        if (!m_attachments)
            throw VxError(QStringLiteral("Die Tabelle der Anhänge ist nicht verfügbar."));
    }
    return m_attachments;
}

CDbTable *VxPersNotiz::GetPerson()
{
    if (!m_person) {
        m_person = CDbTable::CreateForTable(PersonTable, true, true);
        m_person->SelectAllColumns();
        AddRelation(m_person.get(), NotePersonId, NotizPersId, PersonTable);
    }
    return m_person.get();
}

int VxPersNotiz::GetId() const
{
    return FieldInt(*this, NotizId);
}

int VxPersNotiz::GetPersonId() const
{
    return FieldInt(*this, NotizPersId);
}

QString VxPersNotiz::GetSubject() const
{
    return FieldText(*this, NotizBetreff);
}

QString VxPersNotiz::GetText() const
{
    return FieldText(*this, NotizText);
}

QDateTime VxPersNotiz::GetDate() const
{
    const CField *field = FindField(NotizDatum);
    return field && !field->IsNull() ? field->AsDateTime() : QDateTime();
}

void VxPersNotiz::SetId(int id)
{
    SetFieldByName(*this, NotizId, id);
}

void VxPersNotiz::SetPersonId(int personId)
{
    SetFieldByName(*this, NotizPersId, personId);
}

void VxPersNotiz::SetKind(int kind)
{
    SetFieldByName(*this, NotizArt, kind);
}

void VxPersNotiz::SetSubject(const QString &subject)
{
    // Subjects come from mails and file names: cut to the column on every database, not only
    // where the server refuses a longer text.
    CField &field = FieldByName(NotizBetreff);
    field.SetValue(TextForColumn(field, subject));
}

void VxPersNotiz::SetText(const QString &text)
{
    SetFieldByName(*this, NotizText, text);
}

void VxPersNotiz::SetDate(const QDateTime &date)
{
    SetFieldByName(*this, NotizDatum, date.isValid() ? Variant(date) : Var::null());
}

int VxPersNotiz::MailNoteKind()
{
    return GetParamInt(MailKindParam, 0);
}

void VxPersNotiz::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(m_keySource ? m_keySource() : GetNextNumber(NotizTable, false));
}

void VxPersNotiz::AfterPostHook()
{
    CDbTable::AfterPostHook();
    raiseLastContact();
}

void VxPersNotiz::raiseLastContact()
{
    const QDateTime noteDate = GetDate();
    if (!noteDate.isValid())
        return;
    if (m_raiseByStatement && raiseLastContactByStatement(noteDate))
        return;
    CDbTable &person = *GetPerson();
    // Inside a transaction the raise is written with the note, or not at all. A person table
    // that holds this person in the transaction already has the raise of an earlier note.
    if (InTransaction())
        AddToTransaction(&person);
    const bool holdsPerson = person.InTransaction() && person.Active() && !person.IsEmpty() &&
                             FieldInt(person, NotePersonId) == GetPersonId();
    if (!holdsPerson)
        person.Reopen();
    if (person.IsEmpty() || FieldInt(person, NotePersonId) != GetPersonId())
        return;
    const CField &last = person.FieldByName(PersonLetzterKontakt);
    if (!last.IsNull() && noteDate <= last.AsDateTime())
        return;
    person.Edit();
    CField &lastContact = person.FieldByName(PersonLetzterKontakt);
    lastContact.SetValue(lastContact.DataType() == CFieldType::Date ? Variant(noteDate.date())
                                                                    : Variant(noteDate));
    try {
        person.Post();
    } catch (...) {
        person.Cancel();
        throw;
    }
}

// UPDATE VxPerson SET VxPersonLetzterKontakt = day WHERE VxPersonId = person AND
// (VxPersonLetzterKontakt IS NULL OR VxPersonLetzterKontakt < day): the raise as the person's
// post writes it (the column holds the day), decided by the server on the row as it is.
bool VxPersNotiz::raiseLastContactByStatement(const QDateTime &noteDate)
{
    CSqlConnection *connection = Connection();
    const CDriverInfo *driver = Driver();
    if (!connection || !driver || !connection->InTransaction() || !personWritableByStatement())
        return false;
    const CSqlOperandWrap compared = driver->DateComparisonOperand();
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND (%2 IS NULL OR %4%2%5 < %4?%5)")
            .arg(PersonTable, PersonLetzterKontakt, NotePersonId, compared.before, compared.after);
    // The day and the key are the program's: one round trip on a server far away.
    const CMadeValue day(noteDate.date());
    connection
        ->RunMade({sql, {day, GetPersonId(), day}},
                  QStringLiteral("Der letzte Kontakt der Person konnte nicht gespeichert werden."))
        .finish();
    return true;
}

// A person table that logs its changes writes the raise with its log row. Asked once, of a
// person table object of its own: the note's person (GetPerson) follows the note and would be
// read again at every note posted.
bool VxPersNotiz::personWritableByStatement()
{
    if (!m_personByStatement) {
        const std::unique_ptr<CDbTable> person = CDbTable::CreateForTable(PersonTable, true, true);
        const CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr();
        const CDbTableInstanceItem *item = registry ? registry->Item(person.get()) : nullptr;
        m_personByStatement = item && !item->changeLog;
    }
    return *m_personByStatement;
}

QString VxPersNotiz::UnreadableFilesMessage(const QStringList &paths)
{
    return QStringLiteral("Die folgenden Dateien konnten nicht gelesen werden und wurden nicht "
                          "abgelegt:\n%1")
        .arg(paths.join(u'\n'));
}

void VxPersNotiz::SyncCorrespondenceFolder(int personId, const QString &folder)
{
    if (folder.isEmpty())
        return;
    DisableControls();
    auto enable = MakeCleanupGuard([this] { EnableControls(); });
    // Regular files only (hidden ones included); devices, pipes and sockets are no
    // correspondence and could block the read.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    // The database's folder is refused before the first file is read.
    for (const QFileInfo &entry : entries)
        CheckNotEmbeddedDatabaseFile(entry.absoluteFilePath());
    QStringList unreadable;
    for (const QFileInfo &entry : entries) {
        if (AddCorrespondenceNote(entry, folder, true, personId) == FileResult::Unreadable)
            unreadable << QDir(folder).filePath(entry.fileName());
    }
    if (!unreadable.isEmpty())
        throw VxError(UnreadableFilesMessage(unreadable));
}

void VxPersNotiz::ImportCorrespondenceFile(int personId, const QString &filePath)
{
    if (filePath.isEmpty())
        return;
    const QFileInfo entry(filePath);
    if (!entry.exists())
        return;
    CheckNotEmbeddedDatabaseFile(entry.absoluteFilePath());
    if (AddCorrespondenceNote(entry, entry.absolutePath(), false, personId) ==
        FileResult::Unreadable)
        throw VxError(UnreadableFilesMessage({entry.absoluteFilePath()}));
}

bool VxPersNotiz::hasNoteWithSubject(int personId, const QString &subject)
{
    std::unique_ptr<CDbTable> notes = CDbTable::CreateForTable(NotizTable, true, true);
    CStmt &stmt = *notes->Stmt();
    ensureColumnAttribute(*notes, NotizPersId);
    ensureColumnAttribute(*notes, NotizBetreff);
    const QString personValue = QStringLiteral("Val_VxPersonId");
    const QString subjectValue = QStringLiteral("Val_VxPersNotizBetreff");
    stmt.SetLiteral(personValue, personId);
    stmt.SetLiteral(subjectValue, subject);
    stmt.AddCondition(NotizPersId, QStringLiteral("="), personValue);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(NotizBetreff, QStringLiteral("="), subjectValue);
    notes->Reopen();
    const bool found = !notes->IsEmpty();
    notes->Close();
    return found;
}

VxPersNotiz::FileResult VxPersNotiz::AddCorrespondenceNote(const QFileInfo &entry,
                                                           const QString &folder,
                                                           bool checkDuplicates, int personId)
{
    const QString name = entry.fileName();
    if (name.isEmpty() || name == u"." || name == u".." || entry.isDir())
        return FileResult::Skipped;
    if (checkDuplicates && hasNoteWithSubject(personId, name))
        return FileResult::Skipped;

    const QString path = QDir(folder).filePath(name);
    QByteArray content;
    if (m_documentsInDb) {
        std::optional<QByteArray> read = readWholeFile(path);
        if (!read)
            return FileResult::Unreadable;
        content = std::move(*read);
    }

    const QDateTime written = entry.lastModified();
    const QDate day = written.date();
    VxPersNotizAnhang &attachments = *GetAttachments();

    // Note and attachment are one unit: a note without its attachment would be found by its
    // subject on the next run and the file would never be filed. Inside a caller's
    // transaction they become part of it.
    const bool ownTransaction = !InTransaction();
    if (ownTransaction)
        StartTransaction();
    int noteId = 0;
    try {
        AddToTransaction(&attachments);
        Append();
        SetPersonId(personId);
        SetKind(GetParamInt(LetterKindParam, 0));
        SetSubject(name);
        SetText(QStringLiteral("Anschreiben vom ") + CFormatSettings::german().formatDate(day));
        SetDate(QDateTime(day, QTime(0, 0)));
        Post();
        noteId = GetId();

        attachments.Append();
        attachments.SetNoteId(noteId);
        if (m_documentsInDb) {
            attachments.SetFileName(name);
            attachments.SetData(content);
            attachments.SetIsFile(false);
        } else {
            attachments.SetPath(path);
            attachments.SetIsFile(true);
        }
        attachments.Post();
        if (ownTransaction)
            CommitTransaction();
    } catch (...) {
        if (attachments.IsEditing())
            attachments.Cancel();
        if (IsEditing())
            Cancel();
        if (ownTransaction) {
            RollbackTransaction();
        } else if (noteId != 0 && Locate(NotizId, noteId)) {
            // In the caller's transaction the note's INSERT waits in the cache: deleting the
            // note there leaves nothing of it to the commit.
            Delete();
        }
        throw;
    }
    return FileResult::Filed;
}

// --- VxPersNotizAnhang --------------------------------------------------------------------------

VxPersNotizAnhang::VxPersNotizAnhang(QObject *parent) : CDbTable(parent)
{
    SetTableName(AnhangTable);
    SelectAllColumns();
}

int VxPersNotizAnhang::GetId() const
{
    return FieldInt(*this, AnhangId);
}

int VxPersNotizAnhang::GetNoteId() const
{
    return FieldInt(*this, AnhangNotizId);
}

QString VxPersNotizAnhang::GetPath() const
{
    return FieldText(*this, AnhangPfad);
}

QByteArray VxPersNotizAnhang::GetData() const
{
    const CField *field = FindField(AnhangDaten);
    return field && !field->IsNull() ? field->AsBytes() : QByteArray();
}

bool VxPersNotizAnhang::GetIsFile() const
{
    return FieldInt(*this, AnhangIstDatei) != 0;
}

void VxPersNotizAnhang::SetId(int id)
{
    SetFieldByName(*this, AnhangId, id);
}

void VxPersNotizAnhang::SetNoteId(int noteId)
{
    SetFieldByName(*this, AnhangNotizId, noteId);
}

void VxPersNotizAnhang::SetPath(const QString &path)
{
    SetFieldByName(*this, AnhangPfad, path);
}

void VxPersNotizAnhang::SetFileName(const QString &name)
{
    CField &field = FieldByName(AnhangPfad);
    // Bytes are never fewer than characters: cut to bytes, the name fits the column.
    field.SetValue(field.Size() > 0 ? ShortenFileName(name, field.Size()) : name);
}

void VxPersNotizAnhang::SetData(const QByteArray &data)
{
    SetFieldByName(*this, AnhangDaten, data);
}

void VxPersNotizAnhang::SetIsFile(bool isFile)
{
    SetFieldByName(*this, AnhangIstDatei, isFile ? 1 : 0);
}

void VxPersNotizAnhang::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(AnhangTable, false));
    SetIsFile(true);
}

// --- VxPersNotizAnhangTemp ----------------------------------------------------------------------

VxPersNotizAnhangTemp::VxPersNotizAnhangTemp(QObject *parent) : CDbTable(parent)
{
    SetTableName(TempTable);
    SelectAllColumns();
}

void VxPersNotizAnhangTemp::RecordCopy(const QString &path)
{
    if (!Active())
        Open();
    Append();
    SetPath(path);
    SetComputer(QSysInfo::machineHostName());
    try {
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void VxPersNotizAnhangTemp::WriteRecordedCopy(const QString &path,
                                              const std::function<void(const QString &path)> &write)
{
    // Made inside the guard: reading the table's columns fails as well when it is missing.
    std::optional<VxPersNotizAnhangTemp> temp;
    try {
        temp.emplace();
        // Opened without rows: only the new one is needed, not every copy recorded so far.
        temp->Stmt()->SetLiteral(QStringLiteral("Val_None"), 0);
        temp->Stmt()->AddCondition(TempId, QStringLiteral("="), QStringLiteral("Val_None"));
        temp->RecordCopy(path);
    } catch (const VxError &error) {
        throw VxError(QStringLiteral("Die temporäre Kopie „%1“ wird nicht angelegt, weil sie "
                                     "nicht zum Aufräumen vermerkt werden kann. %2")
                          .arg(path, error.message()));
    }
    try {
        write(path);
    } catch (...) {
        // The failed write is what the user is told; a row left behind names no file.
        try {
            temp->Delete();
        } catch (const VxError &) {
        }
        throw;
    }
}

QString VxPersNotizAnhangTemp::SaveRecordedCopy(const QString &fileName, const QByteArray &data)
{
    const QString path = NewWorkingDirPath(fileName);
    WriteRecordedCopy(path, [&data](const QString &target) { WriteNewFile(target, data); });
    return path;
}

int VxPersNotizAnhangTemp::GetId() const
{
    return FieldInt(*this, TempId);
}

QString VxPersNotizAnhangTemp::GetPath() const
{
    return FieldText(*this, TempPfad);
}

QString VxPersNotizAnhangTemp::GetComputer() const
{
    return FieldText(*this, TempComp);
}

void VxPersNotizAnhangTemp::SetId(int id)
{
    SetFieldByName(*this, TempId, id);
}

void VxPersNotizAnhangTemp::SetPath(const QString &path)
{
    SetFieldByName(*this, TempPfad, path);
}

void VxPersNotizAnhangTemp::SetComputer(const QString &computer)
{
    SetFieldByName(*this, TempComp, computer);
}

bool VxPersNotizAnhangTemp::SweepTempAttachmentRow(const QStringList &permittedFolders,
                                                   QString *reason)
{
    if (!Active() || RecNo() < 1 || RecNo() > RecordCount()) {
        if (reason)
            *reason = QStringLiteral("keine aktuelle Zeile");
        return false;
    }
    const ConfinedRemoval result = RemoveConfinedFile(GetPath(), permittedFolders);
    if (reason)
        *reason = ConfinedRemovalText(result);
    if (result != ConfinedRemoval::Deleted)
        return false;
    try {
        Delete();
        return true;
    } catch (const VxError &error) {
        if (reason)
            *reason = QStringLiteral("Datei gelöscht, Zeile nicht: ") + error.message();
    } catch (...) {
        if (reason)
            *reason = QStringLiteral("Datei gelöscht, Zeile nicht");
    }
    return false;
}

void VxPersNotizAnhangTemp::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(TempTable, false));
}

void VxPersNotizAnhangTemp::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // The sweeper deletes whatever file a row names: a path outside the working folder (a
    // document of the user, a system file) must never get there.
    const QString path = GetPath();
    if (!IsInsideWorkingDir(path))
        throw VxError(QStringLiteral("Die temporäre Kopie „%1“ liegt nicht im "
                                     "Arbeitsverzeichnis „%2“ und wird nicht vermerkt.")
                          .arg(path, GetWorkingDir()));
}

void RegisterPersNotizTableClasses()
{
    RegisterDbTableClass<VxPersNotiz>(NotizTable);
    RegisterDbTableClass<VxPersNotizAnhang>(AnhangTable);
    RegisterDbTableClass<VxPersNotizAnhangTemp>(TempTable);
}
