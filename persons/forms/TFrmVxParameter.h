#pragma once

#include "TFrmBase.h"

#include <QRect>

class BsUser;
class CCaptionPanel;
class CDbGrid;
class CSideBar;
class QFileDialog;
class VxParam;
struct CSideBarItem;

// "Parameterverwaltung": the program parameters of one group at a time, the global rows and the
// logged-in user's own rows side by side. The value can be typed, or picked: a file (type 4),
// a folder (type 5) or a row of the parameter's lookup table, through the edit button of the
// value cell. "Gültig für" turns a global value into the user's own and back (the parameter
// table writes the other row and leaves the edited one as it was).
//
// Values are changed, never added: the form allows editing and moving between rows, and
// deleting only the user's own rows, all within the user's rights on the form.
class TFrmVxParameter : public TFrmBase
{
    Q_OBJECT
public:
    // Edit and record navigation.
    static constexpr quint8 BaseRightFlags = 18;
    static inline const QString CaptionPrefix = QStringLiteral(" Einstellungen für Gruppe ");

    explicit TFrmVxParameter(QWidget *owner = nullptr);
    ~TFrmVxParameter() override;

    VxParam *ParamTable() const { return m_param; }
    BsUser *UserTable() const { return m_user; }

    CSideBar *sbrPrmGruppen = nullptr;
    CCaptionPanel *pnlPrmCaption = nullptr;
    CDbGrid *grdUebersicht = nullptr;
    QFileDialog *dlgSearchFile = nullptr;

    // The grid's columns.
    enum Column : int { ColBez = 0, ColWert = 1, ColWertBez = 2, ColGueltigFuer = 3 };

    void sbrPrmGruppenItemClick(const CSideBarItem &item);
    // The picker of the current row's value (the edit button of the value cell).
    void grdUebersichtEditButtonClick();

    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;

protected:
    void FormResize() override;

private:
    void PrepareStatement();
    bool OffersPicker() const;
    void EditCurrentRow();
    void ChoosePath();
    void ChooseLookupValue();
    void UpdateRowRights();

    VxParam *m_param = nullptr;
    BsUser *m_user = nullptr;
    CDataSource *m_srcParam = nullptr;
    int m_group = 0;
};
