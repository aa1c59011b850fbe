#pragma once

#include "TFrmModalDialog.h"

// The common part of the assessment form's small dialogs: a fixed-size window that its caller
// owns and frees after the wait (Execute), with the buttons "Übernehmen" (result 1) and
// "Abbruch" (result 2) of the modal-dialog base.
class TFrmVxEStDialog : public TFrmModalDialog
{
    Q_OBJECT
public:
    explicit TFrmVxEStDialog(QWidget *owner = nullptr);
};
