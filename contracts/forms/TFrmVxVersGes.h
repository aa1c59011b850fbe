#pragma once

#include "TFrmBase.h"

#include <memory>

class CDbEdit;
class CDbGrid;
class CDbMemo;
class CDbTable;
class QPushButton;
class VxAssignmentPair;
class VxVersGesellschaft;

// "Versicherungsgesellschaften": insurance companies and the commission rate of each commission
// kind at a company. A company and its commission rows are edited as one unit: editing or
// inserting the company opens a cached transaction that the rows join; saving writes both,
// cancelling discards both. Commission kinds are assigned with ">" and taken back with "<"
// only while the company is edited; the rate is typed into the assigned grid.
class TFrmVxVersGes : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxVersGes");

    explicit TFrmVxVersGes(QWidget *owner = nullptr);
    ~TFrmVxVersGes() override;

    VxVersGesellschaft *CompanyTable() const { return m_ges; }
    CDbTable *AssignedKinds() const { return m_assigned; }
    CDbTable *AvailableKinds() const { return m_available; }

    CDataSource *srcVersGes = nullptr;
    CDataSource *srcVersGesZuBetProvArt = nullptr;
    CDataSource *srcBetProvArt = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbEdit *txtStrasse = nullptr;
    CDbEdit *txtPLZ = nullptr;
    CDbEdit *txtOrt = nullptr;
    CDbEdit *txtTel = nullptr;
    CDbEdit *txtFax = nullptr;
    CDbEdit *txtAnsprechpartner = nullptr;
    CDbMemo *memoSonstiges = nullptr;
    CDbGrid *grdProvArtVerfuegbar = nullptr;
    CDbGrid *grdProvArtZugeteilt = nullptr;
    QPushButton *cmdProvArtHinzu = nullptr;
    QPushButton *cmdProvArtEntf = nullptr;

    void RefreshAvailableKinds();
    void cmdProvArtHinzuClick();
    void cmdProvArtEntfClick();
    void srcVersGesStateChange();

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;

private:
    VxVersGesellschaft *m_ges = nullptr;
    CDbTable *m_assigned = nullptr; // the company's related table
    CDbTable *m_available = nullptr;
    std::unique_ptr<VxAssignmentPair> m_pair;
};
