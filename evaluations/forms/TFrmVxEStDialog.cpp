#include "evaluations/forms/TFrmVxEStDialog.h"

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
