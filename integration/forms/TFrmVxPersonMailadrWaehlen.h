#pragma once

#include "TFrmBase.h"
#include "persons/forms/VxMailAddressPicker.h"

#include <memory>

class CDbGrid;
class CDbTable;
class QPushButton;

// "eMail-Adresse auswählen": the e-mail addresses of a person, one of which the user takes
// ("Übernehmen", result 1) or none ("Abbruch" or the close box, result 2).
class TFrmVxPersonMailadrWaehlen : public TFrmBase, public VxMailAddressPicker
{
    Q_OBJECT
public:
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    explicit TFrmVxPersonMailadrWaehlen(QWidget *owner = nullptr);
    ~TFrmVxPersonMailadrWaehlen() override;

    void SetMailAddresses(const Variant &addresses) override;
    CDbTable *GetMailDataSet() const override { return m_addresses.get(); }
    int ExecuteDialog() override;

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);

    CDataSource *srcMailadr = nullptr;
    CDbGrid *grdMailadr = nullptr;
    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

signals:
    void modalResultChanged(int result);

protected:
    void FormClose(QCloseEvent *event) override;

private:
    std::unique_ptr<CDbTable> m_addresses;
    int m_modalResult = None;
};

// Runs `dialog` as the pickers run: over the disabled main window, until `finished` says the
// result is final; the main window is enabled and raised again whatever ends the wait.
int RunPickerDialog(TFrmBase *dialog, const std::function<int()> &result,
                    const std::function<bool(int)> &finished);
