/*
 * Makes the label bold, red and word-wrapped on top of its inherited font.
 */
#include "CHintLabel.h"

CHintLabel::CHintLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setStyleSheet(QStringLiteral("color: red;"));
}
