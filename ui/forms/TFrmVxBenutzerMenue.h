#pragma once

#include "TFrmBase.h"
#include "users/VxBenutzerMenue.h"

#include <functional>

class CDbEdit;
class CDbGrid;
class CDbTable;
class QCheckBox;
class QToolButton;

// "Benutzerdefiniertes Menü": the entries of table VxBenutzerMenue that the main window lists
// under "Benutzerdef. Anwendungen" at its next start. A new entry belongs to the computer it
// was made on; "Rechnerunabhängig" shows it on every computer, which only users with write
// right on this form may choose (the table refuses it from anyone else as well). A temporary
// copy in the working folder that the program deletes again is refused, typed or chosen, also
// as a file: URL; the entry keeps what was typed.
class TFrmVxBenutzerMenue : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString &AllComputersNeedsWriteRight =
        VxBenutzerMenue::AllComputersNeedsWriteRight;

    explicit TFrmVxBenutzerMenue(QWidget *owner = nullptr);

    CDbTable *Table() const { return m_table; }

    // Asks for the file of "..."; tests replace the dialog.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    void btnPfadClick();
    void chkIstAllgClick();

    CDbGrid *grdOverview = nullptr;
    CDbEdit *edtBez = nullptr;
    CDbEdit *edtHost = nullptr;
    CDbEdit *edtPfad = nullptr;
    QToolButton *btnPfad = nullptr;
    QCheckBox *chkIstAllg = nullptr;
    CDbEdit *edtParam = nullptr;

protected:
    void AfterInsert(CClientDataSet &dataSet) override;
    // A typed path to a temporary copy is refused (CheckKeptFilePath): the table lies
    // below the module that knows that folder.
    void BeforePost(CClientDataSet &dataSet) override;
    void RightsApplied(bool applied) override;

private:
    bool Editing() const;
    void ShowIstAllg();

    CDbTable *m_table = nullptr;
    CDataSource *m_source = nullptr;
    FileChooser m_fileChooser;
};
