#pragma once

#include "TFrmBase.h"

#include <QStringList>

#include <functional>
#include <memory>

class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbEdit;
class CDbTable;
class CSideBar;
struct CSideBarItem;
class QAction;
class QMenu;
class VxPerson;
class VxPersNotiz;
class VxPersNotizAnhang;
class QDomElement;

// "Notizen / Kontakte": the contact history of the persons the person list selects (one person
// when a person form opened it), newest first, each note with date, kind, subject, text and
// attachments. A note and its attachments are written together: editing or inserting a note
// opens one cached transaction that the attachments join, saving the note commits it (and tells
// open person forms with command "4"), cancelling discards both. Command "3" reloads the notes
// and stays on the current one.
//
// Attachments are file references or copies kept in the database (parameter PrmDokInDB). A
// stored one opens as a new copy in the working folder, recorded for the attachment sweeper;
// every file opens through the document launcher, never as a program.
//
// The side bar's items carry their action as item data: person, correspondence folder, mail
// import (only when mail folders are configured and the import dialog is registered) and
// follow-ups of the note.
class TFrmVxPersNotizen : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersNotizen");
    static inline const QString EditModeText =
        QStringLiteral("Um diese Aktion ausführen zu können, darf \r\nder aktuelle Datensatz "
                       "nicht im Bearbeitungsmodus sein");
    static inline const QString NoPersonText =
        QStringLiteral("Um diese Funktion zu verwenden muß eine Person zugeordnet werden "
                       "können.\r\nWählen Sie daher in der Maske \"Person\" eine Person "
                       "aus\r\nund rufen die Notizen von dort auf.");
    static inline const QString NoFolderText =
        QStringLiteral("Für diese Person ist kein Korrespondenz-Verzeichnis eingetragen, es gibt "
                       "nichts zu synchronisieren. Sie können es in der Maske \"Person\" auf der "
                       "Seite \"Personendetails\" eintragen.");
    // %1: the folder.
    static inline const QString FolderMissingText =
        QStringLiteral("Das Korrespondenz-Verzeichnis „%1“ ist nicht vorhanden oder nicht "
                       "erreichbar, es gibt nichts zu synchronisieren.");
    static inline const QString NoContentText =
        QStringLiteral("Zu diesem Anhang ist keine Datei gespeichert, er kann nicht geöffnet "
                       "werden.");
    static inline const QString PersonRestriction = QStringLiteral("Stmt_VxPerson");

    enum Action : int {
        ActPerson = 0,
        ActSyncCorrespondence = 1,
        ActMailImport = 2,
        ActFollowUp = 3
    };

    explicit TFrmVxPersNotizen(QWidget *owner = nullptr);
    ~TFrmVxPersNotizen() override;

    VxPerson *PersonTable() const { return m_person.get(); }
    VxPersNotiz *NotesTable() const { return m_notes.get(); }
    VxPersNotizAnhang *AttachmentTable() const { return m_attachments; }
    CDbTable *KindTable() const { return m_kinds.get(); }
    bool KeepInDatabase() const { return m_keepInDatabase; }
    bool AddPersonRestriction() const { return m_addPersonRestriction; }

    // The person list restricted to one person; the notes reopened.
    void OpenForPerson(int personId);

    CSideBar *sbrAktionen = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcPersNotizen = nullptr;
    CDataSource *srcNotizart = nullptr;
    CDataSource *srcPersNotizenAnhaenge = nullptr;
    CDbGrid *grdPersNotizenUebersicht = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbLookupComboBox *cboNotizart = nullptr;
    CDbEdit *edtDatum = nullptr;
    CDbEdit *edtBetreff = nullptr;
    CDbMemo *memText = nullptr;
    CDbGrid *grdPersNotizenAnhaenge = nullptr;
    QMenu *pmPersNotizenAnhaenge = nullptr;
    QAction *mnuAnhangHinzu = nullptr;
    QAction *mnuAnhangEntf = nullptr;

    // The side bar's dispatch by action.
    void sbrAktionenItemClick(const CSideBarItem &item);
    void RunAction(int action);
    void grdPersNotizenUebersichtTitleClick(int column);
    void UpdateAttachmentMenu();
    void mnuAnhangHinzuClick();
    void mnuAnhangEntfClick();
    // Opens the current attachment; the path of the file opened (empty when none was).
    QString grdPersNotizenAnhaengeDblClick();
    void SyncCorrespondence();
    void ImportFromOutlook();
    // The kind's text; empty when not found.
    static QString GetNoteKindText(int kindId);
    // The PERSON block of the print document (also used by the follow-up form).
    static void AddPrintPerson(int personId, QDomElement &entry);

    // Tests: the file dialog of "Anhang hinzufügen" (empty: cancelled).
    using FileChooser = std::function<QString(QWidget *parent, const QString &startFolder)>;
    static FileChooser SetFileChooser(FileChooser chooser);

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void FormCommand(TFrmBase *sender, const QString &command) override;
    void GetPrintXml(QString &xml) override;
    // The listed notes as a spreadsheet file (.xlsx).
    void Export(const QString &fileName) override;

private:
    void BuildLayout();
    bool NotesEditing() const;
    bool PersonIdentifiable() const;
    bool HasCurrentNote() const;
    void OpenPersonForm();
    void OpenFollowUps();
    // The attachments of one mail, appended to the note being inserted.
    void ImportMailAttachments(class VxMailImportDialog &dialog);

    std::unique_ptr<VxPerson> m_person;
    std::unique_ptr<VxPersNotiz> m_notes;
    std::unique_ptr<CDbTable> m_kinds;
    VxPersNotizAnhang *m_attachments = nullptr; // owned by the notes
    bool m_addPersonRestriction = true;
    bool m_keepInDatabase = false;
    bool m_sorting = false;
    bool m_filingCorrespondence = false;
    // The opener has had the notes read (they are not read before): a list that a failed
    // reading left closed is read again at the next command "3".
    bool m_notesRequested = false;
};
