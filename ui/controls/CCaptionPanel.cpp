/*
 * Builds a bold label on a sunken panel, used as a part's caption.
 */
#include "CCaptionPanel.h"

CCaptionPanel::CCaptionPanel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}
