#pragma once

#include "TFrmBase.h"

class CDbEdit;
class CDbGrid;
class CDbMemo;
class CDbTable;
class VxImmoAfaSatz;
class VxImmoAfaSzenario;

// "Abschreibunsszenarien": the depreciation scenarios and their ordered rates. A scenario and
// its rates are saved or discarded together; the rates can be typed into only while the
// scenario is edited. The real-estate form opens it to pick an object's scenario. Printing and
// export are off.
class TFrmVxImmoAfaSzen : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxImmoAfaSzen");
    static inline const QString KindName = QStringLiteral("VxImmoAfaArtBez");

    explicit TFrmVxImmoAfaSzen(QWidget *owner = nullptr);
    ~TFrmVxImmoAfaSzen() override;

    VxImmoAfaSzenario *ScenarioTable() const { return m_scenario; }
    VxImmoAfaSatz *RateTable() const { return m_rates; }
    CDbTable *KindList() const { return m_kinds; }

    CDataSource *srcVxImmoAfaSzen = nullptr;
    CDataSource *srcVxImmoAfaSatz = nullptr;
    CDataSource *srcVxImmoAfaArt = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbMemo *memoBeschreibung = nullptr;
    CDbGrid *grdVxImmoAfaSatz = nullptr;

    void srcVxImmoAfaSzenStateChange();

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;

private:
    bool ScenarioEditable() const;

    VxImmoAfaSzenario *m_scenario = nullptr;
    VxImmoAfaSatz *m_rates = nullptr;
    CDbTable *m_kinds = nullptr;
};
