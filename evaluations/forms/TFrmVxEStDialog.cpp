#include "evaluations/forms/TFrmVxEStDialog.h"

#include "CFieldBinding.h"
#include "ErrorBoundary.h"
#include "VxError.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>

TFrmVxEStDialog::TFrmVxEStDialog(QWidget *owner) : TFrmModalDialog(owner)
{
    // The caller owns the dialog and frees it after the wait.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);
}

void TFrmVxEStDialog::AddButtons(QLayout *below)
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
    if (auto *box = qobject_cast<QBoxLayout *>(below))
        box->addLayout(buttons);
    connect(cmdUebernehmen, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Accept(); }); });
    connect(cmdAbbruch, &QPushButton::clicked, this, [this] { SetModalResult(Cancelled); });
}

void TFrmVxEStDialog::Accept()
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
            const auto done = qScopeGuard([this] { m_reporting = false; });
            ShowErrorMessage(this, error.message());
            return;
        }
    }
    SetModalResult(Accepted);
}

bool TFrmVxEStDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_reporting && event->type() == QEvent::FocusOut &&
        watched->findChild<CFieldBinding *>(QString(), Qt::FindDirectChildrenOnly))
        return true;
    return TFrmBase::eventFilter(watched, event);
}

void TFrmVxEStDialog::ExecuteShown()
{
    for (CFieldBinding *binding : findChildren<CFieldBinding *>())
        if (binding->parent())
            binding->parent()->installEventFilter(this);
}

void TFrmVxEStDialog::ExecuteEnded()
{
    // Text typed and then cancelled is dropped, so that leaving the edit does not write it
    // (nor report it as no number) after the caller has cancelled the row.
    if (ModalResult() != Accepted)
        for (CFieldBinding *binding : findChildren<CFieldBinding *>())
            binding->Reset();
}
