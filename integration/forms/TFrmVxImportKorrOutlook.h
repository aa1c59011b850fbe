#pragma once

#include "OfficeStore.h"
#include "TFrmBase.h"
#include "persons/forms/VxMailImportDialog.h"

#include <QStringList>

#include <memory>

class CDbEdit;
class CDbGrid;
class CDbTable;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "E-Mail-Import" (import of correspondence): walks the folders of the configured mail store,
// lists the mails of one folder, narrowed by day, sender, recipient and subject, newest first,
// and lets the user choose mails; the notes form files each chosen mail as a note with its
// attachments (VxMailImportDialog).
//
// The tree shows every top-level folder (last first, as the store lists them) and below them
// the mail folders, except "Gelöschte Objekte"; a folder that cannot be read is left out. Filter
// values go into the store's filter with their apostrophes doubled.
class TFrmVxImportKorrOutlook : public TFrmBase, public VxMailImportDialog
{
    Q_OBJECT
public:
    static inline const QString DeletedItemsFolder = QStringLiteral("Gelöschte Objekte");
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    // Raises VxError when the mail store cannot be opened.
    explicit TFrmVxImportKorrOutlook(QWidget *owner = nullptr);
    ~TFrmVxImportKorrOutlook() override;

    CDbTable *MailFilter() const override { return m_filter.get(); }
    CDbTable *MailList() const override { return m_mails.get(); }
    int ExecuteDialog() override;
    void GetMailAttachment(int &index, QByteArray &content, QString &fileName) override;

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);

    void LoadFolderTree();
    // Lists the mails of the selected folder (nothing without a selected folder).
    void LoadMails();
    // The filter text of the filter record; false when there is no filter.
    bool BuildMailFilter(QString &filter) const;
    // The folder the path of names leads to; null when there is none.
    OfficeFolderPtr FindFolder(const QStringList &path) const;
    // Selects the tree node of the path; false when there is none.
    bool SelectFolder(const QStringList &path);
    void cmdExecuteClick();
    void cmdUebernehmenClick();

    QTreeWidget *tvFolders = nullptr;
    CDataSource *srcMailFilter = nullptr;
    CDataSource *srcMailList = nullptr;
    CDbEdit *edtGesendet = nullptr;
    CDbEdit *edtVon = nullptr;
    CDbEdit *edtAn = nullptr;
    CDbEdit *edtBetreff = nullptr;
    CDbGrid *grdOutlookMails = nullptr;
    QPushButton *cmdExecute = nullptr;
    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

signals:
    void modalResultChanged(int result);

protected:
    void FormClose(QCloseEvent *event) override;

private:
    void AddFolderNode(const OfficeFolderPtr &folder, QTreeWidgetItem *parent);

    std::shared_ptr<OfficeStore> m_store;
    std::unique_ptr<CDbTable> m_mails;
    std::unique_ptr<CDbTable> m_filter;
    int m_modalResult = None;
};
