#pragma once

#include "TFrmBase.h"

class QBoxLayout;
class QPushButton;

// A small dialog its caller shows with Execute over the disabled main window until the result is
// "Übernehmen" (1) or "Abbruch" (2); the main window is enabled and in front again however the
// wait ends. The close box counts as "Abbruch" and keeps the window, which its caller frees.
//
// "Übernehmen" hands the pending text of every data-aware control to its field first: a text
// that a field refuses (no number, no date) is reported once and keeps the dialog open with the
// input. After "Abbruch" the text typed is dropped, so nothing reaches the caller's row later.
// Keys as in every dialog: Escape is "Abbruch", Return and Enter are "Übernehmen" (where the
// dialog has it, and unless a multi-line text or an open list takes the key).
class TFrmModalDialog : public TFrmBase
{
    Q_OBJECT
public:
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    explicit TFrmModalDialog(QWidget *owner = nullptr);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    // Gives the result, or "Abbruch" when the dialog was destroyed while waiting.
    int Execute();

    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

signals:
    void modalResultChanged(int result);

protected:
    // Adds the buttons "Übernehmen" (the default button, Accept) and "Abbruch" below the
    // dialog's controls.
    void AddButtons(QBoxLayout *below);
    // "Übernehmen": the pending texts reach their fields, then the result is Accepted.
    virtual void Accept();
    // The control that has the focus when the dialog shows.
    virtual QWidget *FirstControl() const { return nullptr; }
    void FormClose(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Escape, Return and Enter as the dialog's buttons; false for any other key.
    bool DialogKey(const QKeyEvent &key);

    int m_modalResult = None;
    bool m_reporting = false;
};
