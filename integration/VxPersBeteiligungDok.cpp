/*
 * Keeps a person's participation documents as table rows with a related content table that holds
 * the file's bytes when the document is stored in the database; otherwise the row keeps the file's
 * path. Inserts and edits start their own transaction unless one is already running or an import
 * is in progress, and the content table joins it. The content row is posted before the document,
 * or after it during an import, and the own transaction is committed after the post or rolled back
 * on cancel. Imports post each file under a server transaction of their own, and FileToOpen writes
 * stored bytes to the working folder so they can be opened.
 */
#include "integration/VxPersBeteiligungDok.h"

#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "integration/IntegrationSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

using namespace IntegrationSchema;

namespace {

// The whole file, or nothing when it cannot be opened or read to its end.
bool readDocumentFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    // A read that stops short, for example 100 of 4096 bytes, fails the size comparison even when
    // no error is reported.
    return file.error() == QFileDevice::NoError && data.size() == file.size();
}

} // namespace

QString UnreadableDocumentMessage(const QString &path)
{
    return QStringLiteral("Die Datei %1 konnte nicht gelesen werden.").arg(path);
}

// --- VxPersBeteiligungDok ----------------------------------------------------------------------

VxPersBeteiligungDok::VxPersBeteiligungDok(QObject *parent) : CDbTable(parent)
{
    InitForTable(BetDokTable, true, true);
    SelectAllColumns(true);
    // The cast below needs the related table to be a VxPersBeteiligungDokDatei, so the class is
    // registered when no one has registered it yet; a null result throws.
    if (!IsDbTableClassRegistered(BetDokDateiTable))
        RegisterDbTableClass<VxPersBeteiligungDokDatei>(BetDokDateiTable);
    m_content = dynamic_cast<VxPersBeteiligungDokDatei *>(
        AddRelatedTable(BetDokDateiTable, BetDokDateiDokId, BetDokId, BetDokDateiTable));
    if (!m_content)
        throw VxError(QStringLiteral("Die Tabelle der Dokumentinhalte ist nicht verfügbar."));
}

VxPersBeteiligungDok::~VxPersBeteiligungDok() = default;

int VxPersBeteiligungDok::GetId() const
{
    return FieldInt(*this, BetDokId);
}

int VxPersBeteiligungDok::GetPersonId() const
{
    return FieldInt(*this, BetDokPersId);
}

QString VxPersBeteiligungDok::GetPath() const
{
    return FieldText(*this, BetDokPfad);
}

bool VxPersBeteiligungDok::GetInDatabase() const
{
    return FieldInt(*this, BetDokInDB) == 1;
}

void VxPersBeteiligungDok::SetNewRowDefaults(int personId, int contractKind, int contractId)
{
    // Applied by AfterInsertHook to each new row; a value of 0 or below leaves its field unset.
    m_defaultPerson = personId;
    m_defaultKind = contractKind;
    m_defaultContract = contractId;
}

void VxPersBeteiligungDok::BeforeInsertHook()
{
    CDbTable::BeforeInsertHook();
    // Records whether this table started the transaction, so that only then does AfterPostHook
    // commit and AfterCancelHook roll back; during an import the server transaction of ImportFile
    // is used instead.
    m_ownTransaction = !InTransaction() && !m_importing;
    if (m_ownTransaction)
        StartTransaction();
}

void VxPersBeteiligungDok::BeforeEditHook()
{
    CDbTable::BeforeEditHook();
    m_ownTransaction = !InTransaction() && !m_importing;
    if (m_ownTransaction)
        StartTransaction();
}

void VxPersBeteiligungDok::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The id comes from the table's counter, and a new row starts as a kept file (InDB 0) until
    // SetDocumentContent says otherwise.
    SetFieldByName(*this, BetDokId, GetNextNumber(BetDokTable, false));
    SetFieldByName(*this, BetDokInDB, 0);
    if (m_defaultPerson > 0)
        SetFieldByName(*this, BetDokPersId, m_defaultPerson);
    if (m_defaultKind > 0)
        SetFieldByName(*this, BetDokBetTyp, m_defaultKind);
    if (m_defaultContract > 0)
        SetFieldByName(*this, BetDokBetId, m_defaultContract);
    joinContent();
}

void VxPersBeteiligungDok::AfterEditHook()
{
    CDbTable::AfterEditHook();
    joinContent();
}

void VxPersBeteiligungDok::joinContent()
{
    // Joining the running transaction makes the content row be saved or discarded together with
    // the document.
    if (InTransaction())
        AddToTransaction(m_content);
}

void VxPersBeteiligungDok::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // An import writes the document first and its content after it (AfterPostHook), both in
    // the import's server transaction; a cached transaction orders them itself.
    if (m_content->IsEditing() && !m_importing) {
        // The content row receives the document's id before it is posted, so it refers to the row
        // being saved.
        SetFieldByName(*m_content, BetDokDateiDokId, GetId());
        m_content->Post();
    }
}

void VxPersBeteiligungDok::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (m_importing && m_content->IsEditing()) {
        SetFieldByName(*m_content, BetDokDateiDokId, GetId());
        m_content->Post();
    }
    // The guard clears m_ownTransaction once the transaction has ended, also when
    // CommitTransaction throws.
    if (m_ownTransaction && InTransaction()) {
        // A commit refused (or without an answer) leaves the transaction open with the record
        // back in its edit: still this table's own, ended by the next save or the discard.
        const auto ended = MakeCleanupGuard([this] {
            if (!InTransaction())
                m_ownTransaction = false;
        });
        CommitTransaction();
    }
}

void VxPersBeteiligungDok::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    // The content row's pending edit is discarded first, then this table's own transaction is
    // rolled back.
    if (m_content->IsEditing())
        m_content->Cancel();
    if (m_ownTransaction && InTransaction()) {
        m_ownTransaction = false;
        RollbackTransaction();
    }
}

void VxPersBeteiligungDok::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    // A document kept in the database holds only the file's name there.
    if (field.FieldName().compare(BetDokPfad, Qt::CaseInsensitive) == 0 && !GetInDatabase() &&
        !field.IsNull())
        CheckKeptFilePath(field.AsString());
}

void VxPersBeteiligungDok::FieldSetTextHook(CField &field, QString &text)
{
    CDbTable::FieldSetTextHook(field, text);
    // For a kept file, text entered as a file URL is stored as the local path.
    if (field.FieldName().compare(BetDokPfad, Qt::CaseInsensitive) == 0 && !GetInDatabase())
        text = LocalPathOfFileUrl(text);
}

void VxPersBeteiligungDok::SetDocumentFile(const QString &path, bool inDatabase)
{
    // The path is checked before any field is changed.
    CheckNotEmbeddedDatabaseFile(path);
    const QFileInfo info(path);
    if (!inDatabase) {
        // A kept file stores its absolute path and no bytes.
        SetDocumentContent(info.absoluteFilePath(), QByteArray(), false);
        return;
    }
    // A document whose content could not be read would be stored as an empty stored file.
    QByteArray data;
    if (!readDocumentFile(path, data))
        throw VxError(UnreadableDocumentMessage(path));
    SetDocumentContent(info.fileName(), data, true);
}

void VxPersBeteiligungDok::SetDocumentContent(const QString &name, const QByteArray &data,
                                              bool inDatabase)
{
    // Precondition: the document row is in insert or edit; otherwise nothing is set and the call
    // throws.
    if (!IsEditing())
        throw VxError(QStringLiteral("Das Dokument wird nicht bearbeitet."));
    CField &pathField = FieldByName(BetDokPfad);
    const QString kept =
        inDatabase && pathField.Size() > 0 ? ShortenFileName(name, pathField.Size()) : name;
    SetFieldByName(*this, BetDokInDB, inDatabase ? 1 : 0);
    pathField.SetValue(kept);
    // Empty data leaves the content table untouched, so only stored documents with bytes write a
    // content row.
    if (data.isEmpty())
        return;
    if (!m_content->Active())
        m_content->Open();
    if (!m_content->IsEditing()) {
        // A document without content gets a new row; otherwise its existing row is edited.
        if (m_content->IsEmpty())
            m_content->Append();
        else
            m_content->Edit();
    }
    SetFieldByName(*m_content, BetDokDateiDokId, GetId());
    SetFieldByName(*m_content, BetDokDateiDaten, data);
}

void VxPersBeteiligungDok::ImportFile(const QFileInfo &file, bool inDatabase)
{
    if (!Active())
        Open();
    // One server transaction per file: a cached transaction would copy every row shown
    // before each file, and an import shows all the files it has posted.
    const bool direct = !InTransaction();
    // Only when no transaction is running does the import open a server transaction and set
    // m_importing, which makes the hooks skip their own transaction and post the content after the
    // document.
    std::optional<CDbServerTransaction> unit;
    if (direct)
        unit.emplace();
    m_importing = direct;
    // m_importing is reset on every exit, including a thrown error.
    const auto done = MakeCleanupGuard([this] { m_importing = false; });
    Append();
    try {
        SetFieldByName(*this, BetDokDatum, file.lastModified().date());
        FieldByName(BetDokBez).SetValue(TextForColumn(FieldByName(BetDokBez), file.fileName()));
        SetDocumentFile(file.absoluteFilePath(), inDatabase);
        Post();
        if (unit)
            unit->Commit();
    } catch (...) {
        // On failure the pending edits are cancelled; if the post had already succeeded in memory,
        // the server transaction is rolled back, m_importing is cleared and the table is reopened
        // before the error is passed on.
        if (m_content->IsEditing())
            m_content->Cancel();
        if (IsEditing()) {
            Cancel();
        } else if (unit) {
            // Posted in memory but rolled back on the server: show what the database holds.
            unit->Rollback();
            m_importing = false;
            Reopen();
        }
        throw;
    }
}

void VxPersBeteiligungDok::ImportFolder(const QString &folder, bool inDatabase,
                                        const std::function<void()> &between)
{
    QDir dir(folder);
    if (!dir.exists())
        throw VxError(QStringLiteral("Das Verzeichnis %1 gibt es nicht.").arg(folder));
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The database's folder is refused before the first file is read.
    for (const QFileInfo &entry : entries)
        CheckNotEmbeddedDatabaseFile(entry.absoluteFilePath());
    for (const QFileInfo &entry : entries) {
        // The callback runs before each file, in name order.
        if (between)
            between();
        ImportFile(entry, inDatabase);
    }
}

QString VxPersBeteiligungDok::FileToOpen()
{
    // Without a current record there is nothing to open, and an empty string is returned.
    if (!Active() || IsEmpty() || RecNo() < 1)
        return QString();
    const QString path = GetPath();
    // A kept file opens at its own path; only stored documents need their bytes written out.
    if (path.isEmpty() || !GetInDatabase())
        return path;
    QByteArray data;
    if (m_content->Active() && !m_content->IsEmpty())
        data = m_content->GetData();
    if (data.isEmpty()) {
        // Stored by the main window's transfer of referenced files.
        const CField *bytes = FindField(BetDokDaten);
        if (bytes && !bytes->IsNull())
            data = bytes->AsBytes();
    }
    // With no bytes found, the stored name is returned as it is.
    if (data.isEmpty())
        return path;
    // The bytes are written to the working folder and that file's path is returned.
    return SaveToWorkingDir(path, data);
}

// --- VxPersBeteiligungDokDatei -----------------------------------------------------------------

VxPersBeteiligungDokDatei::VxPersBeteiligungDokDatei(QObject *parent) : CDbTable(parent)
{
    SetTableName(BetDokDateiTable);
    SelectAllColumns(true);
}

QByteArray VxPersBeteiligungDokDatei::GetData() const
{
    const CField *field = FindField(BetDokDateiDaten);
    // A missing or Null field gives empty bytes.
    return field && !field->IsNull() ? field->AsBytes() : QByteArray();
}

void VxPersBeteiligungDokDatei::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The content row's id comes from its own counter, separate from the document's.
    SetFieldByName(*this, BetDokDateiId, GetNextNumber(BetDokDateiTable, false));
}

void RegisterDocumentTableClasses()
{
    // Registers both classes so that tables created by these names use the hooks above.
    RegisterDbTableClass<VxPersBeteiligungDok>(BetDokTable);
    RegisterDbTableClass<VxPersBeteiligungDokDatei>(BetDokDateiTable);
}
