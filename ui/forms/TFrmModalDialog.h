#pragma once

#include "TFrmBase.h"

// A small dialog its caller shows with Execute over the disabled main window until the result is
// "Übernehmen" (1) or "Abbruch" (2); the main window is enabled and in front again however the
// wait ends. The close box counts as "Abbruch" and keeps the window, which its caller frees.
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

signals:
    void modalResultChanged(int result);

protected:
    // The control that has the focus when the dialog shows.
    virtual QWidget *FirstControl() const { return nullptr; }
    // Runs once the dialog shows, before the wait.
    virtual void ExecuteShown() {}
    // Runs after the wait while the dialog still shows.
    virtual void ExecuteEnded() {}
    void FormClose(QCloseEvent *event) override;

private:
    int m_modalResult = None;
};
