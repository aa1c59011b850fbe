#pragma once

#include <QLabel>

// The hint on a form that says why one of its functions is unavailable or what is wrong with
// the row shown ("Kein Vermittler ..."): bold red text, wrapped to the form's width.
class CHintLabel : public QLabel
{
public:
    explicit CHintLabel(const QString &text, QWidget *parent = nullptr);
};
