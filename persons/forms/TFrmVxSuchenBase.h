#pragma once

#include "TFrmBase.h"

#include <QPointer>

class CDbGrid;
class CDbTable;
class CDbToolButton;
class QFormLayout;
class QGroupBox;
class QKeyEvent;
class QPushButton;
class QWidget;

// What the person and bank search dialogs share: a tool bar for the search by example
// ("Filter setzen", "Ausführen", "Abbruch"), search fields bound to the searched table, a
// read-only result grid, and the buttons "Übernehmen" (result 1) and "Abbruch" (result 2).
//
// As a picker the caller creates the dialog without owner and runs ExecutePicker: the main
// window is disabled while the dialog waits for its result, and enabled and brought to the
// front afterwards, whatever ends the wait. The close box gives result 2. Opened from another
// form through OpenForm (a caller form is set), the dialog is a read-only child window whose
// table the main window's data tool bar drives: no accept buttons, no tool bar of its own, no
// inserting, editing or deleting.
//
// Keys: Ctrl+F "Filter setzen", Ctrl+E "Ausführen", Ctrl+C "Abbruch" of the tool bar (each only
// while that button can act; otherwise the key goes on, e.g. to copy text); Return on a result
// row accepts, Escape leaves the search or cancels the dialog.
class TFrmVxSuchenBase : public TFrmBase
{
    Q_OBJECT
public:
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    // The picker protocol's wait: shows the dialog over the disabled main window until the
    // result is 1 or 2 and gives that result.
    int ExecutePicker();
    // Makes the dialog a window of its own for ExecutePicker (the constructor's owner none).
    void PrepareAsPicker();

    CDbTable *SearchTable() const { return m_table; }
    // Whether the searched table has a current row (record number > 0) that was found: the
    // example row of a search being typed is none.
    bool HasCurrentRow() const;

    CDataSource *srcSuche = nullptr;
    QWidget *tlbSuche = nullptr;
    CDbToolButton *cmdFilter = nullptr;
    CDbToolButton *cmdAusfuehren = nullptr;
    CDbToolButton *cmdAbbruchSuche = nullptr;
    QGroupBox *pnlUebersicht = nullptr;
    CDbGrid *grdUebersicht = nullptr;
    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

    void RightsApplied(bool applied) override;

signals:
    void modalResultChanged(int result);

protected:
    TFrmVxSuchenBase(QWidget *owner, const QString &objectName, const QString &caption,
                     const QString &overviewCaption);

    // Binds the searched table (owned by the derived form) to the data source.
    void SetSearchTable(CDbTable *table);
    QFormLayout *SearchFields() const { return m_fields; }
    void AddSearchEdit(const char *name, const QString &label, const QString &field);
    // Ends the construction: key handling for every control.
    void FinishLayout();

    void FormClose(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    void grdUebersichtTitleClick(int column);
    // Ctrl+F, Ctrl+E, Ctrl+C; false for every other key.
    bool FormShortCut(const QKeyEvent &key);

private:
    bool ClickIfActive(CDbToolButton *button);
    // The overview shows the rows found, never the example row of a search being typed.
    void ShowFoundRows();
    // Writes pending text of the search fields into the example row; false after an error
    // (shown to the user).
    bool FlushSearchFields();

    CDbTable *m_table = nullptr;
    QFormLayout *m_fields = nullptr;
    int m_modalResult = None;
};
