#pragma once

#include "TFrmBase.h"

class CDbEdit;
class CDbLookupComboBox;
class CDbTable;

// "Versicherungsrisiken": the catalogue of risks. A risk entered by an employee is
// user-defined (VxVersRisikoBenutzer 1, key from the ordinary counter); one entered by another
// user is a system risk (key from the system counter). Once the opener has applied the form's
// rights, a system risk can be neither deleted nor renamed: its rights lose the delete right
// and the name edit is disabled while it is the current row.
class TFrmVxVersRisiko : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxVersRisiko");
    static inline const QString CategoryName = QStringLiteral("VxVersRisikoKatBez");
    static inline const QString UnitName = QStringLiteral("VxVersRisikoEinheitStdBez");
    static inline const QString IntervalName = QStringLiteral("VxVersRisikoIntervallBez");

    explicit TFrmVxVersRisiko(QWidget *owner = nullptr);
    ~TFrmVxVersRisiko() override;

    CDbTable *RiskTable() const { return m_risks; }

    CDataSource *srcVersRisiko = nullptr;
    CDataSource *srcVersRisikoKat = nullptr;
    CDataSource *srcValueUnit = nullptr;
    CDataSource *srcIntervall = nullptr;
    CDbLookupComboBox *cboKategorie = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbLookupComboBox *cboEinheitStd = nullptr;
    CDbLookupComboBox *cboIntervall = nullptr;

    void ApplyRiskRights();

    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void RightsApplied(bool applied) override;

private:
    CDbTable *m_risks = nullptr;
    CDbTable *m_categories = nullptr;
    CDbTable *m_units = nullptr;
    CDbTable *m_intervals = nullptr;
    quint8 m_keptRights = AllRightFlags;
    bool m_rightsKept = false;
    bool m_applyingRights = false;
};
