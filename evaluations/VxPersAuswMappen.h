#pragma once

#include "table/CDbTable.h"

#include <QString>

class VxPersAuswMappeSeite;

// The evaluation folders (table VxPersAuswMappe): a named, ordered list of pages that the
// folder generation turns into one PDF for a customer. The folder's pages are its related
// table, created by class name on first use and freed with the folder table.
class VxPersAuswMappe : public CDbTable
{
    Q_OBJECT
public:
    explicit VxPersAuswMappe(QObject *parent = nullptr);
    ~VxPersAuswMappe() override;

    // The pages of the current folder.
    VxPersAuswMappeSeite *GetPages();

    int GetId() const;
    void SetId(int id);
    void GetName(QString &name) const;
    void SetName(const QString &name);

    // Appends and posts a folder named "Kopie von " and the name of the source's current
    // folder (cut to what the column holds); nothing when the source stands on no row.
    void CopyFolder(CDbTable *source);

protected:
    void AfterInsertHook() override;

private:
    VxPersAuswMappeSeite *m_pages = nullptr; // owned as related table
};

// The pages of the folders (table VxPersAuswMappeSeite). A page is an evaluation (type 1, its
// value is the evaluation kind's id as text) or a PDF file (type 2, its value the path). Its
// description follows its value; posting a page whose number another page of the table has
// already moves that page one number on, and so the whole run of consecutive numbers after it.
// A page needs its number and its type: a page without either is refused when it is posted.
class VxPersAuswMappeSeite : public CDbTable
{
    Q_OBJECT
public:
    explicit VxPersAuswMappeSeite(QObject *parent = nullptr);

    // The description the value gives: the evaluation kind's name for an evaluation page (empty
    // for an unknown kind), the path for a PDF page, empty otherwise.
    void GetPageText(QString &text);
    void RenumberAfterPost();
    // Moves the first page (in the order the rows stand) that has this number and is not the
    // page `id` to number + 1. The rows keep their order and the current row stays current.
    void ShiftPageNumber(int number, int id);

    // Copies the source's current page, or every page with `all`, into the folder (folder id 0:
    // whatever the insert gives the new page).
    void CopyPages(CDbTable *source, bool all, int folderId);
    void CopyPage(CDbTable &source, int folderId);

    int GetId() const;
    void SetId(int id);
    int GetNumber() const;
    void SetNumber(int number);
    int GetTypeId() const;
    void SetTypeId(int typeId);
    void GetValue(QString &value) const;
    void SetValue(const QString &value);
    void GetDescription(QString &description) const;
    void SetDescription(const QString &description);
    void SetFolderId(int folderId);

protected:
    bool event(QEvent *e) override;
    void OpenCursor() override;
    void AfterInsertHook() override;
    void AfterPostHook() override;
    // The file of a PDF page is never one the program deletes again (CheckKeptFilePath).
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
};

// Registers both folder tables under their class names.
void RegisterEvaluationFolderTableClasses();
