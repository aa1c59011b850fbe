#pragma once

#include "TFrmBase.h"

#include <memory>

class CDbEdit;
class CDbGrid;
class CDbTable;
class QFileDialog;
class QPushButton;
class VxPersAuswMappe;
class VxPersAuswMappeSeite;

// "Auswertungsmappen definieren": the evaluation folders with their pages. A folder and its
// pages are saved together: editing or inserting the folder opens a client transaction on the
// folder table that the page table joins; posting the folder posts a pending page and commits
// both, cancelling it takes both back. The page grid takes input only while the folder is
// edited. The "..." of a page's value picks an evaluation kind (type 1) or a PDF file (type 2);
// on a page without a type it says that the type comes first.
class TFrmVxAuswMappeDef : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxAuswMappeDef");
    static inline const QString FileFilter = QStringLiteral("pdf-Dateien (*.pdf)");
    static inline const QString KindLabel = QStringLiteral("Auswertungsbezeichnung");
    // The "..." of a page without a type: what it picks depends on the type.
    static inline const QString TypeFirstText =
        QStringLiteral("Bitte wählen Sie zuerst in der Spalte „Typ“, ob die Seite eine "
                       "Auswertung oder eine PDF-Datei ist. Danach wählt „…“ den Inhalt.");

    explicit TFrmVxAuswMappeDef(QWidget *owner = nullptr);
    ~TFrmVxAuswMappeDef() override;

    VxPersAuswMappe *Folders() const { return m_folders; }
    VxPersAuswMappeSeite *Pages() const { return m_pages; }

    void srcVxAuswMappeStateChange();
    void srcVxAuswMappeDataChange();
    // The "..." of the grid's column `column`.
    void grdBelegungEditButtonClick(int column);
    void cmdCopyClick();

    CDataSource *srcVxAuswMappe = nullptr;
    CDataSource *srcVxAuswMappeSeite = nullptr;
    CDbEdit *txtBezeichnung = nullptr;
    QPushButton *cmdCopy = nullptr;
    CDbGrid *grdBelegung = nullptr;
    QFileDialog *dlgSearchFile = nullptr;

protected:
    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;

private:
    void chooseEvaluation();
    void chooseFile();
    bool folderEditing() const;
    void labelPageColumns();

    std::unique_ptr<CDbTable> m_types;
    VxPersAuswMappe *m_folders = nullptr;    // a child of the form
    VxPersAuswMappeSeite *m_pages = nullptr; // the folders' related table
};
