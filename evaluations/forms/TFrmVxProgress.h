#pragma once

#include "TFrmBase.h"

class QLabel;
class QProgressBar;

// A progress window for long work on the window thread: a text and a bar from 0 to the
// maximum. It has no close box and refuses to be closed while it is shown; its creator frees
// it when the work ends.
class TFrmVxProgress : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxProgress");

    // The caption, and a bar from 0 to the maximum moving by the step; position 0, no text.
    explicit TFrmVxProgress(QWidget *owner = nullptr, int step = 1, int maximum = 0,
                            const QString &caption = QString());

    // Advances the bar one step (not beyond the maximum) and shows the text.
    void Step(const QString &text);

    QLabel *pnlProgressText = nullptr;
    QProgressBar *prgProgress = nullptr;

protected:
    void FormClose(QCloseEvent *event) override;

private:
    int m_step = 1;
};
