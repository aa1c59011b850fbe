#pragma once

#include "TFrmModalDialog.h"

class QPushButton;

// The common part of the assessment form's small dialogs: the buttons "Übernehmen" (result 1)
// and "Abbruch" (result 2) and the quasi-modal wait. Execute shows the dialog over the disabled
// main window until one of the two results is set and gives it; the main window is enabled and
// in front again however the wait ends. Closing the dialog any other way (its close box) counts
// as "Abbruch" and keeps the window, which its caller frees.
class TFrmVxEStDialog : public TFrmModalDialog
{
    Q_OBJECT
public:
    explicit TFrmVxEStDialog(QWidget *owner = nullptr);

    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

protected:
    // Adds the two buttons below the dialog's controls.
    void AddButtons(QLayout *below);
    // Runs when "Übernehmen" is pressed: hands the edits' pending text to the fields. An error
    // (a text that is no number) is shown once and keeps the dialog open with the input.
    virtual void Accept();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ExecuteShown() override;
    void ExecuteEnded() override;

private:
    bool m_reporting = false;
};
