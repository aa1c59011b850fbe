#pragma once

#include "TFrmBase.h"
#include "integration/VxMsWordMgr.h"

#include <functional>

class CDbGrid;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// "Brief anhand Vorlage erzeugen": the wizard of one letter generator. The user chooses the
// template group and the template, and for the data objects the records the letter is about:
// a picker row opens a form whose accepted record gives the values, a list row drops down a
// grid of the object's rows. The rows are built by the generator (VxMsWordMgr) for each run;
// a group change builds them anew. "Übernehmen" writes the letter after the wizard closed.
class TFrmVxMsWrdDotExecute : public TFrmBase, public VxMsWordWizard
{
    Q_OBJECT
public:
    static constexpr int PreparedHeight = 190;
    static constexpr int FirstRowHeight = 260;
    static constexpr int RowPitch = 32;

    TFrmVxMsWrdDotExecute(VxMsWordMgr &manager, QWidget *owner = nullptr);
    ~TFrmVxMsWrdDotExecute() override;

    // VxMsWordWizard
    void Prepare(const QString &title) override;
    void AddSourceRow(CDbTable *table, const QString &label, int row, int buttonIndex,
                      const QString &displayField) override;
    void AddPickListRow(CDbTable *table, const QString &label, int row, const QString &titles,
                        const QString &fields, const QString &displayField) override;
    void SetAcceptEnabled(bool enabled) override;
    void ShowWizard() override;

    // Called with the child form when a form opened from a picker row is accepted.
    std::function<void(TFrmBase *child)> OnChildAccepted;
    // Called when the wizard closes.
    std::function<void(TFrmVxMsWrdDotExecute *wizard)> OnWizardClose;

    // The top of row n on the parameter panel; the first row shows the panels.
    int LayoutRow(int row);
    int GetEditLeft() const;
    TFrmBase *OpenFormByName(const QString &className);
    CDbGrid *CreatePickGrid(CDataSource *source, const QString &fields, const QString &titles);
    void ClearPanel(QWidget *panel);
    void RemoveDynamicSources();
    static CDataSource *FindDataSource(QObject *form, const QString &name);

    void OpenSourceForm(QPushButton *button);
    void WizardButtonClick(QPushButton *button);
    void GroupComboChange();
    void TemplateComboChange();

    QComboBox *cboWrdDotExecGrp = nullptr;
    QComboBox *cboWrdDotExecTmpl = nullptr;
    QLabel *pnlWrdDotExecPrmCaption = nullptr;
    QFrame *pnlWrdDotExecPrmData = nullptr;
    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

    void ChildFormClosed(TFrmBase *child, int reason) override;

protected:
    void FormClose(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDataSource *AddDynamicSource(CDbTable *table);
    QLabel *AddRowLabel(const QString &text, int top);
    void FillCombo(QComboBox *combo, CDbTable *table, const QString &column);
    // Moves the table to the combo's choice; false when the choice is none of its rows.
    bool MoveToChoice(CDbTable &table, QComboBox *combo, int &shownIndex);

    VxMsWordMgr &m_manager;
    bool m_destroying = false;
    int m_groupIndex = -1;
    int m_templateIndex = -1;
};
