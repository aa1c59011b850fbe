#pragma once

#include "TFrmBase.h"

class CDbEdit;
class CDbGrid;
class VxWhrg;
class VxWhrgKurs;

// "Währungen": a currency and its dated rates in the index currency. A currency and its rates
// are edited together: starting to edit or insert a currency opens one cached transaction that
// the rates join, saving the currency writes both, cancelling it discards both. Rates can be
// changed only while their currency is edited.
class TFrmVxWhrg : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString RateTitle = QStringLiteral("Betrag in Indexwährung");

    explicit TFrmVxWhrg(QWidget *owner = nullptr);
    ~TFrmVxWhrg() override;

    VxWhrg *CurrencyTable() const { return m_whrg; }
    VxWhrgKurs *RateTable() const { return m_kurs; }

    CDataSource *srcWhrg = nullptr;
    CDataSource *srcWhrgKurs = nullptr;
    CDbEdit *edtKuerzel = nullptr;
    CDbEdit *edtZeichen = nullptr;
    CDbEdit *edtBez = nullptr;
    CDbEdit *edtAnzEinheiten = nullptr;
    CDbGrid *grdVxWhrgKurs = nullptr;

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;

private:
    void srcWhrgStateChange();
    bool CurrencyEdited() const;

    VxWhrg *m_whrg = nullptr;
    VxWhrgKurs *m_kurs = nullptr;
};
