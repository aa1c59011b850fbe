#pragma once

#include "table/CDbTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class VxPersNotizAnhang;

// The contact history of a person (table VxPersNotiz): one note per contact, letter, mail or
// remark, each with any number of attachments (VxPersNotizAnhang). Posting a note raises the
// person's last contact (VxPersonLetzterKontakt) to the note's date; nothing lowers it.
//
// Correspondence files are filed as notes: the subject is the file name, the text
// "Anschreiben vom " and the file's last-write date, the kind the parameter
// PrmNotizTypAnschreiben names. With PrmDokInDB (read when the object is created) the
// attachment keeps the file's bytes, otherwise the file's full path. Note and attachment are
// written as one unit; a file that cannot be read is not filed at all (a note without its
// content would make every later run skip the file) and is reported.
class VxPersNotiz : public CDbTable
{
public:
    explicit VxPersNotiz(QObject *parent = nullptr);
    ~VxPersNotiz() override;

    // The current note's attachments, created on first request.
    VxPersNotizAnhang *GetAttachments();
    // The current note's person (plain table on VxPerson), created on first request.
    CDbTable *GetPerson();

    // Files every file of the folder (no subfolders) that is not yet the subject of a note of
    // the person. Nothing for an empty folder text or a folder without files. Files that
    // cannot be read are skipped; when there are any, a VxError lists them after the others
    // have been filed.
    void SyncCorrespondenceFolder(int personId, const QString &folder);
    // Files that one file as a note, without the duplicate check; nothing for an empty path or
    // a path that names nothing. Raises VxError when the file cannot be read.
    void ImportCorrespondenceFile(int personId, const QString &filePath);

    enum class FileResult { Filed, Skipped, Unreadable };
    // The common step: skips directories and, with the check, files the person has a note
    // with that subject of already.
    FileResult AddCorrespondenceNote(const QFileInfo &entry, const QString &folder,
                                     bool checkDuplicates, int personId);

    bool DocumentsInDatabase() const { return m_documentsInDb; }

    int GetId() const;
    int GetPersonId() const;
    QString GetSubject() const;
    QString GetText() const;
    QDateTime GetDate() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetKind(int kind);
    // Cut to what the column holds.
    void SetSubject(const QString &subject);
    void SetText(const QString &text);
    void SetDate(const QDateTime &date);

    // A run that writes notes for many persons, each note in a unit of its own: the person's
    // last contact is raised by one statement prepared once per connection (raised only when
    // the note is later, never lowered), without reading the person first. Only while the
    // person table keeps no change log and the note's unit holds a server transaction;
    // otherwise the person is read and posted as for a single note.
    void SetRaiseLastContactByStatement(bool on) { m_raiseByStatement = on; }
    // A run that draws the keys of its notes itself (many at a time) hands out the key of each
    // new note; without one each note draws its own.
    void SetKeySource(std::function<int()> nextKey) { m_keySource = std::move(nextKey); }

    // The kind of a note that files a mail: the parameter PrmNotizTypEMail, 0 when not set.
    static int MailNoteKind();

    // The German message listing files that could not be read.
    static QString UnreadableFilesMessage(const QStringList &paths);

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;

private:
    bool hasNoteWithSubject(int personId, const QString &subject);
    void raiseLastContact();
    bool raiseLastContactByStatement(const QDateTime &noteDate);
    bool personWritableByStatement();

    bool m_documentsInDb = false;
    bool m_raiseByStatement = false;
    std::optional<bool> m_personByStatement; // decided at the first raise
    std::function<int()> m_keySource;
    VxPersNotizAnhang *m_attachments = nullptr; // owned as related table
    std::unique_ptr<CDbTable> m_person;
};

// A note's attachment (table VxPersNotizAnhang): a file reference (IstDatei 1, the full path)
// or the file's bytes kept in the database (IstDatei 0, the file name only).
class VxPersNotizAnhang : public CDbTable
{
public:
    explicit VxPersNotizAnhang(QObject *parent = nullptr);

    int GetId() const;
    int GetNoteId() const;
    QString GetPath() const;
    QByteArray GetData() const;
    bool GetIsFile() const;
    void SetId(int id);
    void SetNoteId(int noteId);
    void SetPath(const QString &path);
    // The name of a file kept in the database: shortened to what the column holds (names of
    // mail attachments come from outside), its extension kept.
    void SetFileName(const QString &name);
    void SetData(const QByteArray &data);
    void SetIsFile(bool isFile);

protected:
    void AfterInsertHook() override;
};

// Temporary copies of attachments in the working folder (table VxPersNotizAnhangTemp), with the
// host name of the computer they lie on. The attachment sweeper deletes the recorded files of
// its computer and then their rows, so a row may only ever name a file inside the working
// folder (parameter PrmArbeitsVerz): posting any other path is refused.
class VxPersNotizAnhangTemp : public CDbTable
{
public:
    explicit VxPersNotizAnhangTemp(QObject *parent = nullptr);

    // Records a copy written on this computer (appends and posts a row).
    void RecordCopy(const QString &path);
    // Makes a temporary copy at the path, recorded before write makes the file: a program ended
    // while writing leaves no copy the sweeper does not know of. write raises VxError when it
    // cannot make the file and leaves none of its own then; the row goes again. Raises VxError
    // when the row cannot be made (nothing is written then) and as write does.
    static void WriteRecordedCopy(const QString &path,
                                  const std::function<void(const QString &path)> &write);
    // Writes the data as a recorded copy under NewWorkingDirPath and returns its path.
    static QString SaveRecordedCopy(const QString &fileName, const QByteArray &data);

    int GetId() const;
    QString GetPath() const;
    QString GetComputer() const;
    void SetId(int id);
    void SetPath(const QString &path);
    void SetComputer(const QString &computer);

    // The attachment sweeper's step on the current row: deletes the file the row names when it
    // is a regular file below one of the permitted folders (RemoveConfinedFile), then the row.
    // A row whose file is missing, outside, no regular file or cannot be deleted stays, and so
    // does a row whose delete fails; nothing raises. True when the row was deleted; why not in
    // reason.
    bool SweepTempAttachmentRow(const QStringList &permittedFolders, QString *reason = nullptr);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
};

// Registers VxPersNotiz, VxPersNotizAnhang and VxPersNotizAnhangTemp under their class names.
void RegisterPersNotizTableClasses();
