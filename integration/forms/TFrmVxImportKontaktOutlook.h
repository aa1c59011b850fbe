#pragma once

#include "TFrmBase.h"

#include <QStringList>

#include <memory>

class CDbGrid;
class CDbTable;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class VxMsOutlSyncMgr;
struct VxContactFolderEntry;

// "Kontakte importieren": shows the folders of the contact store as a tree, lists the
// contacts of the chosen folder by last name and imports all listed or the selected ones as
// new persons; a contact whose person (name, first name and birthday) exists is passed over.
class TFrmVxImportKontaktOutlook : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("Name");
    static inline const QString Vorname = QStringLiteral("Vorname");
    static inline const QString Firma = QStringLiteral("Firma");
    static inline const QString Geburtsdatum = QStringLiteral("Geburtsdatum");
    static inline const QString PLZ = QStringLiteral("PLZ");
    static inline const QString Ort = QStringLiteral("Ort");
    static inline const QString ItemRef = QStringLiteral("ItemRef");
    static inline const QString FolderRef = QStringLiteral("FolderRef");

    // Raises VxError when the contact store cannot be opened.
    explicit TFrmVxImportKontaktOutlook(QWidget *owner = nullptr);
    ~TFrmVxImportKontaktOutlook() override;

    CDbTable *ContactList() const { return m_contacts.get(); }

    void LoadFolderTree();
    // Lists the contacts of the selected node's folder (empty without one) and names the files
    // of it that could not be read.
    void tvOutlookFoldersChange();
    void cmdUebernehmenAlleClick();
    void cmdUebernehmenMarkiertClick();
    // Imports the current row of the list; nothing without one.
    void ImportRow();

    QTreeWidget *tvOutlookFolders = nullptr;
    CDataSource *srcContacts = nullptr;
    CDbGrid *grdOutlookContacts = nullptr;
    QPushButton *cmdUebernehmenAlle = nullptr;
    QPushButton *cmdUebernehmenMarkiert = nullptr;

private:
    // The listing itself; returns the unreadable files with their reasons.
    QStringList LoadContacts();
    void AddFolderNodes(const QList<VxContactFolderEntry> &entries, QTreeWidgetItem *parent);

    std::unique_ptr<VxMsOutlSyncMgr> m_manager;
    std::unique_ptr<CDbTable> m_contacts;
};
