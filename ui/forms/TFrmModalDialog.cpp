#include "TFrmModalDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>

TFrmModalDialog::TFrmModalDialog(QWidget *owner) : TFrmBase(owner) {}

void TFrmModalDialog::SetModalResult(int result)
{
    if (m_modalResult == result)
        return;
    m_modalResult = result;
    emit modalResultChanged(result);
}

int TFrmModalDialog::Execute()
{
    SetModalResult(None);
    // A dialog placed inside the main window leaves it enabled.
    QPointer<QWidget> main = MainForm();
    if (main == this || main == window())
        main = nullptr;
    const auto restore = qScopeGuard([main] {
        if (main) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
        }
    });
    if (main)
        main->setEnabled(false);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    if (QWidget *first = FirstControl())
        first->setFocus();
    ExecuteShown();
    QPointer<TFrmModalDialog> self(this);
    QEventLoop loop;
    connect(this, &TFrmModalDialog::modalResultChanged, &loop, [&loop](int result) {
        if (result == Accepted || result == Cancelled)
            loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!self)
        return Cancelled;
    ExecuteEnded();
    hide();
    return m_modalResult;
}

void TFrmModalDialog::FormClose(QCloseEvent *event)
{
    // The close box answers "Abbruch"; the waiting caller frees the dialog.
    if (m_modalResult != Accepted && m_modalResult != Cancelled) {
        SetModalResult(Cancelled);
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}
