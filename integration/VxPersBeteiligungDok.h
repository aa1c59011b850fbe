#pragma once

#include "table/CDbTable.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <functional>

class VxPersBeteiligungDokDatei;

// The documents of persons and their contracts (table VxPersBeteiligungDok): each row names a
// person, optionally a contract (kind and id), a description, a date, remarks and a file. The
// file is referenced by its full path (VxPersBetDokInDB 0) or kept in the database (1) with
// only its name, the bytes in the content table VxPersBeteiligungDokDatei (at most one row per
// document). Keys come from the counters named like the tables.
//
// A document and its content row are written as one unit: inserting or editing a document
// starts a cached transaction that the content joins, posting the document posts the content
// and commits both, cancelling takes both back.
class VxPersBeteiligungDok : public CDbTable
{
public:
    explicit VxPersBeteiligungDok(QObject *parent = nullptr);
    ~VxPersBeteiligungDok() override;

    VxPersBeteiligungDokDatei *Content() const { return m_content; }

    // Person and contract given to new rows by the insert hook (each only when above 0); a
    // form sets them in its own insert handler instead.
    void SetNewRowDefaults(int personId, int contractKind, int contractId);

    // Puts the file into the current document (insert or edit state): with inDatabase its bytes
    // and its file name, otherwise its full path and no content. A file that cannot be read
    // while it is to be stored raises VxError "Die Datei <Pfad> konnte nicht gelesen werden."
    // and changes nothing. An empty file stores no content row.
    void SetDocumentFile(const QString &path, bool inDatabase);
    // Puts a name and, when not empty, the bytes into the current document (insert or edit).
    void SetDocumentContent(const QString &name, const QByteArray &data, bool inDatabase);

    // Appends one document for the file (date of its last change, its name as description),
    // stores it and posts it with its content in one server transaction. The insert listeners
    // set person and contract.
    void ImportFile(const QFileInfo &file, bool inDatabase);
    // Imports every file of the folder (no sub-folders, in name order). The first failure ends
    // the import with its VxError; the documents posted before stay. between runs before each
    // file (the message loop of the form).
    void ImportFolder(const QString &folder, bool inDatabase,
                      const std::function<void()> &between = {});

    // The file to open for the current document; empty without a current row or a stored
    // name. A stored document is written into the working folder (its bytes from the content
    // row, else from VxPersBetDokDaten where the main window's transfer put them) under the
    // last part of its stored name; one whose bytes are missing opens by its name as it
    // stands. Raises VxError as SaveToWorkingDir.
    QString FileToOpen();

    int GetId() const;
    int GetPersonId() const;
    QString GetPath() const;
    bool GetInDatabase() const;

protected:
    void AfterInsertHook() override;
    void AfterEditHook() override;
    void BeforeInsertHook() override;
    void BeforeEditHook() override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void AfterCancelHook() override;
    // A file kept by its path is never one the program deletes again (CheckKeptFilePath).
    void FieldValidateHook(CField &field) override;
    // A file: URL typed or pasted as the path is kept as its local path (LocalPathOfFileUrl).
    void FieldSetTextHook(CField &field, QString &text) override;

private:
    void joinContent();

    VxPersBeteiligungDokDatei *m_content = nullptr; // owned as related table
    bool m_ownTransaction = false;
    bool m_importing = false;
    int m_defaultPerson = 0;
    int m_defaultKind = 0;
    int m_defaultContract = 0;
};

// The stored content of a document (table VxPersBeteiligungDokDatei).
class VxPersBeteiligungDokDatei : public CDbTable
{
public:
    explicit VxPersBeteiligungDokDatei(QObject *parent = nullptr);

    QByteArray GetData() const;

protected:
    void AfterInsertHook() override;
};

// The German refusal of a file that cannot be read.
QString UnreadableDocumentMessage(const QString &path);

// Registers both table classes under their table names.
void RegisterDocumentTableClasses();
