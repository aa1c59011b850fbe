#pragma once

#include "TFrmBase.h"

#include <functional>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class QLabel;
class QToolButton;
class VxPersWertpapier;

// "Wertpapierdetails": one holding of a depot (security, dates, front-end load, price limits,
// savings plan, notes) with its transactions. The form works on the holding table of the depot
// form that opened it (no copy) and owns only its lists. A holding and its transactions are
// one editing unit: inserting or editing the holding starts a cached transaction that the
// transactions join; saving the holding writes both, cancelling it discards both.
// Transactions can be changed only while the holding is edited. The form has no print
// document and no export.
class TFrmVxPersWertpapierDtl : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersWertpapierDtl");
    static inline const QString SecuritiesFormClass = QStringLiteral("TFrmVxWertpapier");
    static inline const QString ChartFormClass = QStringLiteral("TFrmVxWPChart");
    static inline const QString BankBez = QStringLiteral("BankBez");
    static inline const QString CaptionFieldName = QStringLiteral("VxWPName");
    static inline const QString CurrencyCode = QStringLiteral("VxWhrgKuerzel");

    // Told with this form as sender: a security was changed in the securities form opened from
    // here; the form closes.
    using Notify = std::function<void(TFrmVxPersWertpapierDtl *sender)>;

    explicit TFrmVxPersWertpapierDtl(QWidget *owner = nullptr);
    ~TFrmVxPersWertpapierDtl() override;

    // The hint above the transactions: three lines joined by CR LF.
    static QString HintText();

    CDbTable *SecurityList() const { return m_securities; }
    CDbTable *IntervalList() const { return m_intervals; }
    CDbTable *AccountList() const { return m_accounts; }
    VxPersWertpapier *Holding() const;
    CDbTable *Transactions() const;
    TFrmBase *SecuritiesForm() const { return m_securitiesForm.data(); }
    TFrmBase *ChartForm() const { return m_chartForm.data(); }

    Notify OnSecurityChanged;
    Notify OnClosed;

    CDataSource *srcWP = nullptr;
    CDataSource *srcIntervall = nullptr;
    CDataSource *srcKonto = nullptr;
    CDataSource *srcPersWP = nullptr;
    CDataSource *srcPersWPUmsatz = nullptr;

    CDbLookupComboBox *cboWKN = nullptr;
    QToolButton *cmdWPSuche = nullptr;
    CDbLookupComboBox *cboWPName = nullptr;
    CDbEdit *edtWhrg = nullptr;
    CDbLookupComboBox *cboBank = nullptr;
    CDbLookupComboBox *cboKtoNr = nullptr;
    CDbEdit *edtBeginn = nullptr;
    QLabel *lblEnde = nullptr;
    CDbEdit *edtEnde = nullptr;
    CDbEdit *edtAusgabeaufschlag = nullptr;
    CDbMemo *memNotizen = nullptr;
    QToolButton *cmdShowChart = nullptr;
    CDbEdit *edtKursUntergrenze = nullptr;
    CDbEdit *edtKursObergrenze = nullptr;
    CDbCheckBox *chkKursgrenzen = nullptr;
    CDbEdit *edtKursAnkauf = nullptr;
    CDbEdit *edtKursVerkauf = nullptr;
    CDbEdit *edtKursDatum = nullptr;
    CDbEdit *edtSparbetrag = nullptr;
    CDbEdit *edtZahlungsdatum = nullptr;
    CDbLookupComboBox *cboSparIntervall = nullptr;
    CDbCheckBox *chkGenUmsaetze = nullptr;
    QLabel *lblHinweis = nullptr;
    CDbGrid *grdUmsatz = nullptr;

    // The depot form's depot table: the account boxes list the same depots.
    void SetDepotAccount(CDbTable *depots);
    // The depot form's holding table (not owned); its transactions newest first.
    void SetHolding(CDbTable *holdings);

    // The published handlers.
    void cmdWPSucheClick();
    void srcPersWPDataChange(const QString &fieldName);
    void srcPersWPStateChange();
    void cmdShowChartClick();

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterDelete(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    bool HoldingEdited() const;
    void ResortTransactions(const Variant &key);

    CDbTable *m_securities = nullptr;
    CDbTable *m_intervals = nullptr;
    CDbTable *m_accounts = nullptr;
    QPointer<TFrmBase> m_securitiesForm;
    QPointer<TFrmBase> m_chartForm;
    bool m_destroying = false;
};
