#pragma once

#include "COneLineEdit.h"

// True when the control sits on a window and it and every parent up to that window are shown
// and enabled: a click may give it the focus then.
bool ControlCanFocus(const QWidget *control);

// A plain edit that takes the focus when clicked, also where the platform would leave it
// elsewhere (read-only edits inside grids and tab pages).
class CEdit : public COneLineEdit
{
    Q_OBJECT
public:
    explicit CEdit(QWidget *parent = nullptr);

    bool CanFocus() const { return ControlCanFocus(this); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
