#pragma once

#include "TFrmBase.h"

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbTable;
class QToolButton;
class TFrmVxWPChart;
class VxWertpapier;
class VxWertpapierKurs;

// "Wertpapiere": the master data of securities and the prices of each. A security and its
// prices are edited together: starting to edit or insert a security opens one cached
// transaction that the prices join, saving the security writes both (and runs the prices'
// limit checks), cancelling it discards both. Prices can be changed only while their security
// is edited; a new price takes the security's key and currency. The interest rate is offered
// for fixed-interest types only, the region for types with one. The table is filled by the
// main window's search (query-by-example). "..." beside the currency opens the currency form
// on the current currency; a currency accepted there replaces the security's. The chart button
// opens the chart window on the security.
class TFrmVxWertpapier : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxWertpapier");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString PriceCurrencyCode = QStringLiteral("VxWPKursWhrgBez");

    explicit TFrmVxWertpapier(QWidget *owner = nullptr);
    ~TFrmVxWertpapier() override;

    VxWertpapier *SecurityTable() const { return m_wp; }
    VxWertpapierKurs *PriceTable() const { return m_kurs; }
    CDbTable *TypeList() const { return m_types; }
    CDbTable *CurrencyList() const { return m_whrg; }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    TFrmVxWPChart *ChartForm() const;

    CDataSource *srcWP = nullptr;
    CDataSource *srcWPKurs = nullptr;
    CDataSource *srcWPArt = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcRisikoklasse = nullptr;
    CDataSource *srcAnlageregion = nullptr;
    CDataSource *srcAnlageschwerpunkt = nullptr;

    CDbEdit *edtWKN = nullptr;
    CDbEdit *edtISIN = nullptr;
    CDbEdit *edtSymbol = nullptr;
    CDbEdit *edtBez = nullptr;
    CDbEdit *edtFondsmanager = nullptr;
    CDbEdit *edtKAG = nullptr;
    CDbLookupComboBox *cboWPArt = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    CDbLookupComboBox *cboAnlageregion = nullptr;
    CDbEdit *edtAusgabeaufschlag = nullptr;
    CDbLookupComboBox *cboAnlageschwerpunkt = nullptr;
    CDbEdit *edtZinssatz = nullptr;
    CDbCheckBox *chkKursupdate = nullptr;
    CDbGrid *grdWPKurs = nullptr;
    QToolButton *cmdShowChart = nullptr;

    // Interest rate and region by the flags of the chosen type while the security is edited.
    void UpdateControls();

    // The published handlers.
    void srcWPStateChange();
    void cboWPArtCloseUp();
    void cmdWhrgSucheClick();
    void cmdShowChartClick();

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    bool SecurityEdited() const;
    CDbTable *openList(const QString &table, const QString &sortColumn = QString());

    VxWertpapier *m_wp = nullptr;
    VxWertpapierKurs *m_kurs = nullptr; // the security's related table
    CDbTable *m_types = nullptr;
    CDbTable *m_whrg = nullptr;
    CDbTable *m_whrgPrices = nullptr; // the lookup list of the price grid
    CDbTable *m_risks = nullptr;
    CDbTable *m_regions = nullptr;
    CDbTable *m_focuses = nullptr;
    QPointer<TFrmBase> m_currencyForm;
    QPointer<CDbTable> m_currencyFormTable;
    QPointer<TFrmBase> m_chartForm;
};
