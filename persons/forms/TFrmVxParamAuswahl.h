#pragma once

#include "TFrmBase.h"

class CDbGrid;

// "Wert auswählen": the small grid from which a value is picked. The caller binds srcPrmAuswahl
// to its table, places the dialog and runs Execute; afterwards it reads the current row of its
// table when the result is Accepted.
//
// The result is Accepted (1) after a double click (or Return) in the grid and Cancelled (2)
// after Escape or the window's close box; the close box only sets the result, the caller
// closes the dialog itself.
class TFrmVxParamAuswahl : public TFrmBase
{
    Q_OBJECT
public:
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    explicit TFrmVxParamAuswahl(QWidget *parent = nullptr);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);

    // Shows the dialog blocking the other windows and waits until it has a result; the result.
    int Execute();

    CDataSource *srcPrmAuswahl = nullptr;
    CDbGrid *grdPrmAuswahl = nullptr;

signals:
    void modalResultChanged(int result);

protected:
    void FormClose(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FitToContent();

    int m_modalResult = None;
};
