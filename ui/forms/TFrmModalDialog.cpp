#include "TFrmModalDialog.h"

#include "CFieldBinding.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "WindowPlacement.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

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
    const auto restore = MakeCleanupGuard([main] {
        if (main) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
        }
    });
    if (main) {
        main->setEnabled(false);
        // Disabling a window disables the windows it owns too: a dialog owned by the main
        // window, or by a form inside it, would wait with every control dead. Enabled on its
        // own, it takes input while the main window waits for it.
        for (QWidget *owner = parentWidget(); owner; owner = owner->parentWidget())
            if (owner == main) {
                setEnabled(true);
                break;
            }
    }
    setWindowModality(Qt::ApplicationModal);
    // Over the window it belongs to, not in the screen's corner; where its caller or the user
    // placed it, it stays.
    if (isWindow() && !testAttribute(Qt::WA_Moved))
        CentreWindowOver(this);
    show();
    raise();
    activateWindow();
    if (QWidget *first = FirstControl())
        first->setFocus();
    for (CFieldBinding *binding : findChildren<CFieldBinding *>())
        if (binding->parent())
            binding->parent()->installEventFilter(this);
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
    // Text typed and then cancelled is dropped, so that leaving the edit does not write it
    // (nor report it as no number) after the caller has cancelled the row.
    if (m_modalResult != Accepted)
        for (CFieldBinding *binding : findChildren<CFieldBinding *>())
            binding->Reset();
    hide();
    return m_modalResult;
}

void TFrmModalDialog::AddButtons(QBoxLayout *below)
{
    auto *buttons = new QHBoxLayout;
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    cmdUebernehmen->setObjectName(QStringLiteral("cmdUebernehmen"));
    cmdUebernehmen->setDefault(true);
    cmdAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    cmdAbbruch->setObjectName(QStringLiteral("cmdAbbruch"));
    buttons->addStretch(1);
    buttons->addWidget(cmdUebernehmen);
    buttons->addWidget(cmdAbbruch);
    below->addLayout(buttons);
    connect(cmdUebernehmen, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Accept(); }); });
    connect(cmdAbbruch, &QPushButton::clicked, this, [this] { SetModalResult(Cancelled); });
}

void TFrmModalDialog::Accept()
{
    for (CFieldBinding *binding : findChildren<CFieldBinding *>()) {
        try {
            binding->UpdateRecord();
        } catch (const VxError &error) {
            // A click on the button has left the edit, which tried the text and reports it
            // already; otherwise the message box takes the focus from the edit, and leaving it
            // then must not report the text a second time.
            auto *control = qobject_cast<QWidget *>(binding->parent());
            if (control && !control->hasFocus() && control->isActiveWindow())
                return;
            m_reporting = true;
            const auto done = MakeCleanupGuard([this] { m_reporting = false; });
            ShowErrorMessage(this, error.message());
            return;
        }
    }
    SetModalResult(Accepted);
}

bool TFrmModalDialog::DialogKey(const QKeyEvent &key)
{
    // Once answered (an edit's own Return may have clicked "Übernehmen" already) a key changes
    // nothing.
    if (m_modalResult == Accepted || m_modalResult == Cancelled ||
        (key.modifiers() & ~Qt::KeypadModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Escape:
        SetModalResult(Cancelled);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!cmdUebernehmen || !cmdUebernehmen->isEnabled())
            return false;
        RunGuarded(this, [this] { Accept(); });
        return true;
    default:
        return false;
    }
}

bool TFrmModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_reporting && event->type() == QEvent::FocusOut &&
        watched->findChild<CFieldBinding *>(QString(), Qt::FindDirectChildrenOnly))
        return true;
    // The keys of the dialog before a one-line edit of it sees them: its own Return would hand
    // the text to the field and report a refused one, and the message box taking the focus
    // would report it a second time; its own Escape would only drop the text typed.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched) &&
        DialogKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return TFrmBase::eventFilter(watched, event);
}

void TFrmModalDialog::keyPressEvent(QKeyEvent *event)
{
    // Keys no control of the dialog took.
    if (DialogKey(*event)) {
        event->accept();
        return;
    }
    TFrmBase::keyPressEvent(event);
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
