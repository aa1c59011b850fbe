/*
 * ControlCanFocus walks up from the control to its window and refuses at the first hidden or
 * disabled widget; CEdit runs it after Qt's own press handling and takes the focus on a click.
 */
#include "CEdit.h"

bool ControlCanFocus(const QWidget *control)
{
    if (!control || control->isWindow())
        return false;
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (w->isHidden() || !w->isEnabled())
            return false;
        if (w->isWindow())
            return true;
    }
    return false;
}

CEdit::CEdit(QWidget *parent) : COneLineEdit(parent) {}

void CEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (CanFocus() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}
