#include "evaluations/forms/TFrmVxProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TFrmVxProgress::TFrmVxProgress(QWidget *owner, int step, int maximum, const QString &caption)
    : TFrmBase(owner), m_step(step)
{
    setObjectName(QStringLiteral("FrmVxProgress"));
    // Owned by its creator, which frees it when the work is done.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Progress") : caption);
    SetFormStyle(CFormStyle::Normal);
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    resize(360, 80);

    auto *layout = new QVBoxLayout(this);
    pnlProgressText = new QLabel(this);
    pnlProgressText->setObjectName(QStringLiteral("pnlProgressText"));
    prgProgress = new QProgressBar(this);
    prgProgress->setObjectName(QStringLiteral("prgProgress"));
    prgProgress->setRange(0, qMax(0, maximum));
    prgProgress->setValue(0);
    layout->addWidget(pnlProgressText);
    layout->addWidget(prgProgress);
}

void TFrmVxProgress::Step(const QString &text)
{
    // The bar repaints itself at once when its percentage changes, which after a short step
    // costs more than the step: it is painted with the window's next events, as the text is.
    prgProgress->setUpdatesEnabled(false);
    prgProgress->setValue(qMin(prgProgress->maximum(), prgProgress->value() + m_step));
    prgProgress->setUpdatesEnabled(true);
    pnlProgressText->setText(text);
}

void TFrmVxProgress::FormClose(QCloseEvent *event)
{
    // The work it shows cannot be stopped half-way; it ends the window itself.
    if (isVisible()) {
        event->ignore();
        return;
    }
    TFrmBase::FormClose(event);
}
