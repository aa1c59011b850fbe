#pragma once

#include "TFrmBase.h"
#include "persons/VxContactComparison.h"

#include <memory>

class CDbGrid;
class CDbTable;
class QPushButton;

// "Kontakt auswählen": the contacts found for a person that differ from it. The user creates
// a new contact (5), overwrites the chosen contact from the person (6), overwrites the person
// from the chosen contact (7) or cancels (2, also the close box).
class TFrmVxPersonKontaktWaehlen : public TFrmBase, public VxContactPicker
{
    Q_OBJECT
public:
    explicit TFrmVxPersonKontaktWaehlen(QWidget *owner = nullptr);
    ~TFrmVxPersonKontaktWaehlen() override;

    void SetContacts(const ArPersOutlookKontakte &contacts) override;
    CDbTable *GetContactDataSet() const override { return m_contacts.get(); }
    int ExecuteDialog() override;

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);

    CDataSource *srcKontakte = nullptr;
    CDbGrid *grdOutlKontakte = nullptr;
    QPushButton *cmdNeu = nullptr;
    QPushButton *cmdAnpassen = nullptr;
    QPushButton *cmdImportieren = nullptr;
    QPushButton *cmdAbbruch = nullptr;

protected:
    void FormClose(QCloseEvent *event) override;

private:
    std::unique_ptr<CDbTable> m_contacts;
    int m_modalResult = 0;
};
